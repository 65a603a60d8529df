#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/tests/QVCommonTestSupport.h"
#include "resdb/VXDBSegmentPackedFile.h"

using namespace nQVCommonTest;

namespace {

class QVArchiveReaderThreaded : public Components {
protected:
    void SetUp() override {
        Components::SetUp();
        mOut = mDir / "out";
    }
    std::string mOut;
};

} // namespace

// Several files extracted at once, their checks on threads of their own: all of them take their names
// or none does, and a destination that is there already stays as it is.
TEST_F(QVArchiveReaderThreaded, ExtractsSeveralFilesTogetherAllOrNothing) {
    constexpr uint32_t kPackages = 6;
    std::vector<std::string> sources;
    std::vector<cQVCrc128> checksums;
    for (uint32_t i = 0; i < kPackages; ++i) {
        sources.push_back(mDir / ("p" + std::to_string(i) + ".package"));
        const uint32_t instances[] = {1, 2, 3, 4 + i};
        ASSERT_TRUE(
            nQVSampleGame::WriteSamplePackage(sources.back(), 0x53414D50, 0x7F000010 + i, instances, 4));
        cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
        cQVCrc128 crc;
        ASSERT_TRUE(segment->Init() && segment->SetPath(cKJString(sources.back())) &&
                    segment->Open(true, false));
        ASSERT_TRUE(nQVContentChecksum::ComputeForSegment(segment->AsIVXPersistDBSegment(), crc));
        segment->Shutdown();
        checksums.push_back(crc);
    }
    // A file that is no package carries the checksum of its bytes.
    sources.push_back(mDir / "notes.txt");
    WriteFile(sources.back(), Text("plain bytes, no records"));
    checksums.push_back(BytesCrc(Text("plain bytes, no records")));
    struct Case {
        const char* name;
        int wrongChecksum; // the file whose manifest checksum is off by one bit, or -1
        int existing;      // the file whose destination is there before, or -1
        bool extracted;
    };
    const Case cases[] = {
        {"every checksum right", -1, -1, true},
        {"the fourth package's checksum wrong", 3, -1, false},
        {"the plain file's checksum wrong", int(kPackages), -1, false},
        {"the second file's destination there already", -1, 1, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(mOut);
        ::mkdir(mOut.c_str(), 0755);
        auto writer = NewWriter();
        ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "several")));
        for (size_t i = 0; i < sources.size(); ++i) {
            cQVCrc128 crc = checksums[i];
            if (int(i) == test.wrongChecksum) {
                crc.SetWord(3, crc.Word(3) ^ 1);
            }
            ASSERT_TRUE(writer->AddPackageFile(cKJString("kivo"), cKJString(sources[i]), crc, cKJString("")));
        }
        ASSERT_TRUE(writer->SaveArchive(true));
        const Bytes kept = Text("kept");
        if (test.existing >= 0) {
            WriteFile(mOut + "/f" + std::to_string(test.existing), kept);
        }
        auto reader = NewReader(mDir / "several.Kivos2Pack");
        auto* archiveReader = dynamic_cast<cQVArchiveReader*>(static_cast<cIQVArchiveReader*>(reader));
        ASSERT_NE(archiveReader, nullptr);
        std::vector<cQVArchiveReader::tExtraction> extractions;
        for (uint32_t i = 0; i < sources.size(); ++i) {
            extractions.push_back({i, cKJString(mOut + "/f" + std::to_string(i))});
        }
        EXPECT_EQ(archiveReader->ExtractPackages(extractions), test.extracted);
        if (!test.extracted) {
            EXPECT_EQ(EntryCount(mOut), 0u);
            continue;
        }
        EXPECT_EQ(EntryCount(mOut), sources.size());
        for (size_t i = 0; i < sources.size(); ++i) {
            EXPECT_EQ(ReadFile(mOut + "/f" + std::to_string(i)),
                      int(i) == test.existing ? kept : ReadFile(sources[i]))
                << "file " << i;
        }
    }
}
