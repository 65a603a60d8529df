#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/QVTemporaryFiles.h"
#include "family/common/tests/QVCommonTestSupport.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXChildProcess.h"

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

// Under the installer's open-file limit, thousands of files extracted together still all take their names,
// a destination named many times is written once, and no temporary entry is left.
TEST_F(QVArchiveReaderThreaded, ExtractsThousandsOfFilesTogetherUnderTheOpenFileLimit) {
    constexpr rlim_t kOpenFileLimit = 2048;
    constexpr uint32_t kFiles = 3000;
    auto writer = NewWriter();
    ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "many")));
    const std::string sources = mDir / "sources";
    ::mkdir(sources.c_str(), 0755);
    for (uint32_t i = 0; i < kFiles; ++i) {
        const std::string source = sources + "/s" + std::to_string(i);
        const Bytes bytes = Text("file " + std::to_string(i));
        WriteFile(source, bytes);
        ASSERT_TRUE(
            writer->AddPackageFile(cKJString("kivo"), cKJString(source), BytesCrc(bytes), cKJString("")));
    }
    ASSERT_TRUE(writer->SaveArchive(true));
    struct Case {
        const char* name;
        uint32_t extractions; // extraction k takes file k % files to destination "f<k % files>"
        uint32_t files;
    };
    const Case cases[] = {
        {"3,000 different files", kFiles, kFiles},
        {"one file 20,000 times to the same destination", 20000, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::filesystem::remove_all(mOut);
        ::mkdir(mOut.c_str(), 0755);
        auto reader = NewReader(mDir / "many.Kivos2Pack");
        auto* archiveReader = dynamic_cast<cQVArchiveReader*>(static_cast<cIQVArchiveReader*>(reader));
        ASSERT_NE(archiveReader, nullptr);
        std::vector<cQVArchiveReader::tExtraction> extractions;
        for (uint32_t k = 0; k < test.extractions; ++k) {
            extractions.push_back({k % test.files, cKJString(mOut + "/f" + std::to_string(k % test.files))});
        }
        const int status = vx::testing::RunInChild([&] {
            const rlimit limit{kOpenFileLimit, kOpenFileLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                return 2;
            }
            // As under the installer, the files' flushes are left to the caller: the disk's waits for
            // thousands of files are not what this test is about.
            nQVHostFiles::cDeferredSyncs deferredSyncs;
            return archiveReader->ExtractPackages(extractions) ? 0 : 1;
        });
        EXPECT_EQ(status, 0) << "0: extracted, 1: failed";
        EXPECT_EQ(EntryCount(mOut), size_t(test.files)) << "one entry per destination, no temporary one";
        std::vector<uint32_t> wrong;
        for (uint32_t i = 0; i < test.files; ++i) {
            if (ReadFile(mOut + "/f" + std::to_string(i)) != Text("file " + std::to_string(i))) {
                wrong.push_back(i);
            }
        }
        EXPECT_EQ(wrong, std::vector<uint32_t>{}) << "files missing or with other bytes";
    }
}
