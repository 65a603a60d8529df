/*
 * Tests the ways records leave and enter a package: raw reads of the stored bytes, copies and
 * moves between segments, export to and import from plain files, and the checks and figures over
 * the whole package. Each test starts from a source segment that is open for writing and holds one
 * record that compresses and one that does not. What arrives is compared with the known contents,
 * and the compression state is checked where the route decides it.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/internal/VXDBPFFileTransfer.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "resdb/tests/VXDBPackageTestBytes.h"
#include "testing/VXTempHome.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;
using nVXDBPackageTestBytes::Noise;
using nVXDBPackageTestBytes::ReadFile;
using nVXDBPackageTestBytes::WriteFile;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;

bool Exists(const std::string& path) {
    return std::ifstream(path).good();
}

// The 13 characters repeat, so the text shrinks well under compression.
Bytes Text(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>("package text "[i % 13]);
    }
    return bytes;
}

// The key must be present: for an absent one GetRecordSize answers 0xFFFFFFFF, which would be
// taken as the buffer's length.
Bytes Read(cIVXPersistDBSegment& segment, const Key& key) {
    Bytes bytes(segment.GetRecordSize(key));
    uint32_t size = static_cast<uint32_t>(bytes.size());
    if (segment.ReadRecord(key, bytes.data(), size) != bytes.size()) {
        return {};
    }
    return bytes;
}

// A serial record that remembers the size of every read.
class cCountingRecord : public cVXMemoryRecord {
public:
    using cVXMemoryRecord::cVXMemoryRecord;
    // The size is noted before the read is passed on, so failed reads are recorded too.
    bool GetFieldVoid(void* buffer, uint32_t size) override {
        mReads.push_back(size);
        return cVXMemoryRecord::GetFieldVoid(buffer, size);
    }
    std::vector<uint32_t> mReads;
};

// A package with one compressed record and one that does not compress.
class VXDBSegmentPackedFileTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSource = Make(mDir / "source.package");
        ASSERT_TRUE(mSource->Open(true, true));
        // Neither record is flushed here, so a test that looks at the file on disk has to call
        // Flush or Close first.
        ASSERT_TRUE(mSource->WriteRecord(kCompressed, mText.data(), static_cast<uint32_t>(mText.size())));
        ASSERT_TRUE(mSource->WriteRecord(kPlain, mNoise.data(), static_cast<uint32_t>(mNoise.size())));
        ASSERT_TRUE(mSource->GetRecordCompressed(kCompressed));
        ASSERT_FALSE(mSource->GetRecordCompressed(kPlain));
    }
    Segment Make(const std::string& path) {
        Segment segment(new cVXDBSegmentPackedFile);
        segment->Init();
        segment->SetPath(cKJString(path.c_str()));
        return segment;
    }

    const Key kCompressed{1, 2, 3};
    const Key kPlain{1, 2, 4};
    const Key kAbsent{9, 9, 9};
    const Bytes mText = Text(3000);
    const Bytes mNoise = Noise(2500, 7);
    // Declared before mSource, so that the segment is released first and the folder goes only
    // after it: members are destroyed in reverse order.
    vx::testing::TempDir mDir;
    Segment mSource;
};

TEST_F(VXDBSegmentPackedFileTransferTest, RawAccessGivesTheStoredBytes) {
    const int32_t stored = mSource->GetRecordSizeRaw(kCompressed);
    ASSERT_GT(stored, 0);
    ASSERT_LT(stored, 3000);
    EXPECT_EQ(stored, mSource->GetCompressedRecordLength(kCompressed));
    // Ten bytes too many are offered, so a length that comes back equal to the stored size was set
    // by the call.
    Bytes raw(stored + 10);
    uint32_t length = static_cast<uint32_t>(raw.size());
    ASSERT_EQ(mSource->ReadRecordRaw(kCompressed, raw.data(), length), stored);
    EXPECT_EQ(length, static_cast<uint32_t>(stored));
    raw.resize(length);
    // The same bytes as in the file at the record's position.
    ASSERT_TRUE(mSource->Flush());
    const Bytes file = ReadFile(mDir / "source.package");
    const int32_t position = mSource->GetRecordPosition(kCompressed);
    // The header takes the first 96 bytes, 0 to 95, so no record can start there.
    ASSERT_GT(position, 95);
    EXPECT_EQ(Bytes(file.begin() + position, file.begin() + position + stored), raw);
    EXPECT_NE(raw, Bytes(mText.begin(), mText.begin() + stored));

    length = 77;
    EXPECT_EQ(mSource->ReadRecordRaw(kCompressed, nullptr, length), 3000) << "the decompressed size";
    EXPECT_EQ(length, 0u);
    struct Case {
        const char* name;
        int32_t value;
    };
    length = 10;
    // The three calls run while the array is being built; the loop only compares their results.
    const Case kAbsentCases[] = {
        {"position", mSource->GetRecordPosition(kAbsent)},
        {"raw size", mSource->GetRecordSizeRaw(kAbsent)},
        {"raw read", mSource->ReadRecordRaw(kAbsent, raw.data(), length)},
    };
    for (const Case& c : kAbsentCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, -1);
    }
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(mSource->OpenRecord(kPlain, &record, cIVXPersistDBSegment::kAccessReadWrite));
    length = 10;
    EXPECT_EQ(mSource->ReadRecordRaw(kPlain, raw.data(), length), -1) << "open for writing";
    EXPECT_FALSE(mSource->WriteRecordRaw(kPlain, raw.data(), 5));
    mSource->AbortRecord(record);
    record->Release();
}

TEST_F(VXDBSegmentPackedFileTransferTest, ACompressedRecordCopiedToAPackageStaysCompressed) {
    Segment target = Make(mDir / "target.package");
    ASSERT_TRUE(target->Open(true, true));
    // The target would store a rewritten record uncompressed: only the raw copy keeps it compressed.
    target->EnableCompressionForAllRecords(false);
    // The third argument gives the direction, false from mSource to the target; the last one,
    // true, leaves the records in the source.
    EXPECT_EQ(mSource->CopyDatabaseRecords(target->AsIVXPersistDBSegment(), nullptr, false, true), 2);
    EXPECT_TRUE(target->GetRecordCompressed(kCompressed));
    EXPECT_EQ(target->GetCompressedRecordLength(kCompressed),
              mSource->GetCompressedRecordLength(kCompressed));
    EXPECT_FALSE(target->GetRecordCompressed(kPlain));
    // Reading after a reopening shows that the compression marks are in the file and not just in
    // memory.
    ASSERT_TRUE(target->Close());
    ASSERT_TRUE(target->Open(true, false));
    EXPECT_EQ(Read(*target, kCompressed), mText);
    EXPECT_EQ(Read(*target, kPlain), mNoise);
    EXPECT_TRUE(target->VerifyDatabase());
    EXPECT_TRUE(mSource->TestForRecord(kCompressed)) << "kept in the source";
}

TEST_F(VXDBSegmentPackedFileTransferTest, CopiesToAndFromOtherSegmentsMoveDecompressedBytes) {
    cKJAutoRefCount<cVXMemorySegment> memory(new cVXMemorySegment);
    memory->Open(true, true);
    EXPECT_EQ(mSource->CopyDatabaseRecords(memory, nullptr, false, true), 2);
    Bytes bytes;
    ASSERT_TRUE(memory->GetRecordBytes(kCompressed, bytes));
    EXPECT_EQ(bytes, mText) << "stored decompressed";

    const Key fromMemory(5, 5, 5);
    memory->PutRecord(fromMemory, Text(800));
    // True as third argument turns the copy round, from memory into the package. Memory now holds
    // the two copied records and the new one, so three arrive, two of them over existing keys.
    EXPECT_EQ(mSource->CopyDatabaseRecords(memory, nullptr, true, true), 3);
    EXPECT_EQ(Read(*mSource, fromMemory), Text(800));
    EXPECT_TRUE(mSource->GetRecordCompressed(fromMemory)) << "compressed by the package's own rules";
}

TEST_F(VXDBSegmentPackedFileTransferTest, AMoveDeletesTheSourceRecordsOnlyWhenTheTargetHoldsThem) {
    const std::string targetPath = mDir / "target.package";
    {
        Segment readOnly = Make(targetPath);
        // The first open creates a valid empty package; only then can the read-only open succeed
        // and the copy be refused for lack of write access.
        ASSERT_TRUE(readOnly->Open(true, true));
        ASSERT_TRUE(readOnly->Close());
        ASSERT_TRUE(readOnly->Open(true, false));
        EXPECT_EQ(mSource->CopyDatabaseRecords(readOnly->AsIVXPersistDBSegment(), nullptr, false, false), 0);
        EXPECT_TRUE(mSource->TestForRecord(kCompressed) && mSource->TestForRecord(kPlain))
            << "a target that refuses the records leaves them in the source";
    }
    // This form takes a path and opens the target itself. The block above has ended, so no other
    // segment of this test has the file open.
    EXPECT_EQ(mSource->CopyDatabaseRecords(cKJString(targetPath.c_str()), nullptr, false, false), 2);
    EXPECT_FALSE(mSource->TestForRecord(kCompressed));
    EXPECT_FALSE(mSource->TestForRecord(kPlain));
    Segment target = Make(targetPath);
    ASSERT_TRUE(target->Open(true, false));
    EXPECT_EQ(Read(*target, kCompressed), mText) << "the target was flushed before the source lost them";
    EXPECT_EQ(Read(*target, kPlain), mNoise);

    EXPECT_EQ(
        mSource->CopyDatabaseRecords(cKJString((mDir / "missing.package").c_str()), nullptr, true, true), -1)
        << "a package only read must exist";
}

TEST_F(VXDBSegmentPackedFileTransferTest, ExportWritesTheRecordInPiecesAndLeavesNothingOnFailure) {
    const std::string path = mDir / "out/sub/plain.bin";
    ASSERT_TRUE(mSource->DoReadRecord(kPlain, cKJString(path.c_str()))) << "missing folders are made";
    EXPECT_EQ(ReadFile(path), mNoise);
    ASSERT_TRUE(mSource->DoReadRecord(kCompressed, cKJString(path.c_str())));
    EXPECT_EQ(ReadFile(path), mText) << "exported decompressed, over the old file";

    EXPECT_FALSE(mSource->DoReadRecord(kAbsent, cKJString(path.c_str())));
    EXPECT_EQ(ReadFile(path), mText) << "a failed export leaves the file as it was";
    EXPECT_FALSE(mSource->DoReadRecord(kAbsent, cKJString((mDir / "none.bin").c_str())));
    EXPECT_FALSE(Exists(mDir / "none.bin"));

    cKJAutoRefCount<cCountingRecord> record(new cCountingRecord(mNoise));
    cKJFile file(cKJString((mDir / "pieces.bin").c_str()));
    ASSERT_TRUE(file.Open(cIVXFile::kAccessWrite, cIVXFile::kOpenAlways, cIVXFile::kShareRead));
    // 2500 bytes go over in steps of 1024: two full pieces and the remaining 2500 - 2048 = 452.
    ASSERT_TRUE(nVXDBPFFileTransfer::CopyRecordIntoFile(*record, 2500, file));
    file.Close();
    EXPECT_EQ(record->mReads, (std::vector<uint32_t>{1024, 1024, 452}));
    EXPECT_EQ(ReadFile(mDir / "pieces.bin"), mNoise);
}

TEST_F(VXDBSegmentPackedFileTransferTest, ImportStoresTheFileByTheCompressionRules) {
    const std::string textPath = mDir / "text.bin";
    const std::string largePath = mDir / "large.bin";
    const std::string emptyPath = mDir / "empty.bin";
    WriteFile(textPath, Text(5000));
    WriteFile(largePath, Noise(40000, 3));
    WriteFile(emptyPath, {});
    const Key imported(7, 7, 7);
    ASSERT_TRUE(mSource->DoWriteRecord(imported, cKJString(textPath.c_str())));
    EXPECT_TRUE(mSource->GetRecordCompressed(imported));
    EXPECT_EQ(Read(*mSource, imported), Text(5000));
    // Noise replaces text under the same key, so the record must also lose its compressed mark, or
    // the read would try to expand plain bytes.
    ASSERT_TRUE(mSource->DoWriteRecord(imported, cKJString(largePath.c_str())));
    EXPECT_FALSE(mSource->GetRecordCompressed(imported));
    EXPECT_EQ(Read(*mSource, imported), Noise(40000, 3)) << "copied in pieces, replacing the old record";

    EXPECT_FALSE(mSource->DoWriteRecord(imported, cKJString((mDir / "missing.bin").c_str())));
    EXPECT_EQ(Read(*mSource, imported), Noise(40000, 3)) << "a file that cannot be read keeps the record";
    // The result is false although the package has changed: false does not mean that the record
    // was kept.
    EXPECT_FALSE(mSource->DoWriteRecord(imported, cKJString(emptyPath.c_str())));
    EXPECT_FALSE(mSource->TestForRecord(imported)) << "an empty file removes the record";

    ASSERT_TRUE(mSource->Close());
    ASSERT_TRUE(mSource->Open(true, false));
    EXPECT_FALSE(mSource->DoWriteRecord(imported, cKJString(textPath.c_str()))) << "read only";
}

TEST_F(VXDBSegmentPackedFileTransferTest, VerificationFindsACorruptedCompressedRecord) {
    ASSERT_TRUE(mSource->VerifyDatabase());
    // Asked before Close, because the index that knows the position is gone afterwards.
    const int32_t position = mSource->GetRecordPosition(kCompressed);
    ASSERT_TRUE(mSource->Close());
    const std::string path = mDir / "source.package";
    Bytes file = ReadFile(path);
    for (int32_t i = 0; i < 6; ++i) {
        // XOR with 0xFF changes each byte whatever its value, so the first six stored bytes are
        // certain to differ.
        file[position + i] ^= 0xFF;
    }
    WriteFile(path, file);
    ASSERT_TRUE(mSource->Open(true, false));
    EXPECT_FALSE(mSource->VerifyDatabase());
    EXPECT_EQ(Read(*mSource, kPlain), mNoise) << "the other records stay readable";
    mSource->Close();
    EXPECT_FALSE(mSource->VerifyDatabase()) << "no index loaded";
}

TEST_F(VXDBSegmentPackedFileTransferTest, DebugInfoDescribesTheLayout) {
    // The records must be committed first: the space of a flushed record waits for the next flush
    // when it is deleted, and that waiting hole is what the test looks at.
    ASSERT_TRUE(mSource->Flush());
    ASSERT_TRUE(mSource->DeleteRecord(kPlain));
    cIVXDBSegmentPackedFile::DebugInfo info;
    ASSERT_TRUE(mSource->GetDebugInfo(info));
    EXPECT_EQ(info.fileLength, ReadFile(mDir / "source.package").size());
    EXPECT_EQ(info.headerSize, 96u);
    // Only the compressed record is left: its stored size counts here and its full 3000 bytes in
    // the decompressed total.
    EXPECT_EQ(info.storedBytes, static_cast<uint64_t>(mSource->GetRecordSizeRaw(kCompressed)));
    EXPECT_EQ(info.decompressedBytes, 3000u);
    ASSERT_GT(info.compressedSetSize, 0u);
    EXPECT_GT(info.indexSize, 0u);
    ASSERT_EQ(info.pendingHoles.size(), 1u) << "the deleted record waits for the flush";
    // The noise was stored as it is, so the hole has the full 2500 bytes.
    EXPECT_EQ(info.pendingHoles[0].size, mNoise.size());
    EXPECT_EQ(info.pendingHoleBytes, mNoise.size());
}

} // namespace
