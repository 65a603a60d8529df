/*
 * Tests the packed-file segment through its public calls and, where the layout matters, through
 * the raw bytes on disk. Several tests write records with one segment, then open the same path
 * with another and compare, so that the index and the stored bytes are checked and not just what
 * the writer still holds in memory. Others cover records opened as objects, changes that wait for
 * a flush, undo, and use from several threads. The fixture gives each test its own folder and
 * package path.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "files/KJByteOrder.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFFormat.h"
#include "resdb/VXDBReadRecordPackedFile.h"
#include "resdb/VXDBReadRecordRAM.h"
#include "resdb/VXDBRecordPackedFile.h"
#include "resdb/VXDBWriteRecordPackedFile.h"
#include "testing/VXTempHome.h"
#include "resdb/tests/VXDBPackageTestBytes.h"

namespace {

using Key = cVXPersistResourceKey;
using nVXDBPackageTestBytes::Bytes;
using nVXDBPackageTestBytes::Noise;
using nVXDBPackageTestBytes::ReadFile;
using nVXDBPackageTestBytes::WriteFile;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;

// Reads four bytes, so at + 4 must not pass the end of the buffer.
uint32_t Word(const Bytes& bytes, size_t at) {
    return nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + at);
}

class VXDBSegmentPackedFileTest : public ::testing::Test {
protected:
    Segment Make() {
        Segment segment(new cVXDBSegmentPackedFile);
        segment->Init();
        segment->SetPath(cKJString(mPath.c_str()));
        return segment;
    }
    // The file need not exist: a writable open creates it. EXPECT is used because the ASSERT
    // macros return without a value and cannot stand in a function that returns one.
    Segment OpenWritable() {
        Segment segment = Make();
        EXPECT_TRUE(segment->Open(true, true));
        return segment;
    }
    Bytes Read(cVXDBSegmentPackedFile& segment, const Key& key) {
        uint32_t size = 0;
        // A null buffer with size 0 asks only for the length; the second call then reads into a
        // buffer of exactly that size.
        const uint32_t total = segment.ReadRecord(key, nullptr, size);
        if (total == 0xFFFFFFFF) {
            ADD_FAILURE() << "record absent";
            return {};
        }
        Bytes bytes(total);
        size = total;
        EXPECT_EQ(segment.ReadRecord(key, bytes.data(), size), total);
        return bytes;
    }

    vx::testing::TempDir mDir;
    std::string mPath = mDir / "test.package";
};

TEST_F(VXDBSegmentPackedFileTest, WritableOpenOfEmptyFileWritesTheNewHeader) {
    WriteFile(mPath, {});
    Segment segment = Make();
    // Set before Open because Open writes the header of an empty file; the values 3 and 4 land in
    // the words at +12 and +16.
    segment->SetNextUserVersion(3, 4);
    ASSERT_TRUE(segment->Open(true, true));
    EXPECT_TRUE(segment->Close());
    const Bytes bytes = ReadFile(mPath);
    ASSERT_EQ(bytes.size(), 96u);
    EXPECT_EQ(std::memcmp(bytes.data(), "DBPF", 4), 0);
    // Fifteen words follow the four letters, so they cover +4 to +63; the remaining 32 bytes up to
    // 96 are compared with zero below.
    const uint32_t expected[] = {1, 1, 3, 4, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 1};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Word(bytes, 4 + 4 * i), expected[i]) << "word at +" << 4 + 4 * i;
    }
    EXPECT_EQ(Bytes(bytes.begin() + 64, bytes.end()), Bytes(32, 0));
}

TEST_F(VXDBSegmentPackedFileTest, OpenModesAndSettingsWhileOpen) {
    Segment segment = Make();
    EXPECT_FALSE(segment->Open(false, false));
    EXPECT_FALSE(segment->Open(true, false)) << "a missing file is not created by a read-only open";
    WriteFile(mPath, {});
    EXPECT_FALSE(segment->Open(true, false)) << "an empty file is no package";
    EXPECT_EQ(ReadFile(mPath).size(), 0u);
    ASSERT_TRUE(segment->Open(true, true));
    EXPECT_TRUE(segment->IsOpen());
    EXPECT_TRUE(segment->IsWritable());
    EXPECT_FALSE(segment->Open(true, true));
    EXPECT_FALSE(segment->SetPath(cKJString("other.package")));
    EXPECT_FALSE(segment->SetFileStartingOffset(4));
    EXPECT_TRUE(segment->Close());
    EXPECT_FALSE(segment->IsOpen());

    // The segment above is closed and has left a real package at the path, so the missing Init is
    // the only reason for this open to fail.
    Segment uninitialised(new cVXDBSegmentPackedFile);
    uninitialised->SetPath(cKJString(mPath.c_str()));
    EXPECT_FALSE(uninitialised->Open(true, false));
}

TEST_F(VXDBSegmentPackedFileTest, RecordsSurviveFlushAndReopen) {
    const Key plain(1, 2, 3);
    const Key empty(1, 2, 4);
    const Key compressible(7, 8, 9);
    const Bytes noise = Noise(700, 1);
    const Bytes zeros(5000, 'z');
    {
        Segment segment = OpenWritable();
        EXPECT_TRUE(segment->WriteRecord(plain, noise.data(), static_cast<uint32_t>(noise.size())));
        EXPECT_TRUE(segment->WriteRecord(empty, nullptr, 0));
        EXPECT_TRUE(segment->WriteRecord(compressible, zeros.data(), static_cast<uint32_t>(zeros.size())));
        EXPECT_TRUE(segment->IsDirty());
        EXPECT_EQ(segment->GetSegmentChangeID(), 0u) << "a dirty segment has no change id";
        EXPECT_FALSE(segment->IsRecordCommitted(plain));
        EXPECT_TRUE(segment->Flush());
        EXPECT_FALSE(segment->IsDirty());
        EXPECT_TRUE(segment->IsRecordCommitted(plain));
        EXPECT_NE(segment->GetSegmentChangeID(), 0u);
    }
    Segment segment = Make();
    ASSERT_TRUE(segment->Open(true, false));
    EXPECT_FALSE(segment->IsWritable());
    EXPECT_EQ(Read(*segment, plain), noise);
    EXPECT_EQ(Read(*segment, compressible), zeros);
    EXPECT_TRUE(segment->GetRecordCompressed(compressible));
    EXPECT_FALSE(segment->GetRecordCompressed(plain));
    EXPECT_LT(segment->GetCompressedRecordLength(compressible), 5000);
    EXPECT_EQ(segment->GetRecordSize(compressible), 5000u);
    EXPECT_EQ(segment->GetRecordSize(empty), 0u);
    EXPECT_EQ(segment->GetRecordSize(Key(9, 9, 9)), 0xFFFFFFFFu);
    // The compressed-set record counts as a record but is never listed.
    EXPECT_EQ(segment->GetRecordCount(nullptr), 4u);
    cVXPersistResourceKeyList keys;
    EXPECT_EQ(segment->GetResourceKeyList(&keys, nullptr), 3u);
    EXPECT_FALSE(segment->WriteRecord(Key(5, 5, 5), noise.data(), 10)) << "read-only";
}

TEST_F(VXDBSegmentPackedFileTest, RecordsAreStoredCompressedByTheSettings) {
    struct Case {
        const char* name;
        Bytes data;
        bool compressAll;
        uint32_t compressedType;
        bool compressed;
    };
    // 49 and 50 sit on either side of the smallest size considered. A compressedType of 0 means no
    // call for a type; the records below have type 1, so 1 matches and 2 does not.
    const Case cases[] = {
        {"49 bytes are never compressed", Bytes(49, 'a'), true, 0, false},
        {"50 bytes are a candidate", Bytes(50, 'a'), true, 0, true},
        {"data that does not shrink is stored as it is", Noise(5000, 9), true, 0, false},
        {"compression off", Bytes(5000, 'a'), false, 0, false},
        {"compression for the record's type", Bytes(5000, 'a'), false, 1, true},
        {"compression for another type", Bytes(5000, 'a'), false, 2, false},
    };
    uint32_t instance = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one package file that keeps growing, so each needs a key of its own.
        const Key key(1, 1, ++instance);
        {
            Segment segment = OpenWritable();
            // The settings come before the write because the choice to compress is made when the
            // record is stored.
            segment->EnableCompressionForAllRecords(c.compressAll);
            if (c.compressedType != 0) {
                segment->EnableCompressionByType(c.compressedType, true);
            }
            // The block ends with neither Flush nor Close, and the next open must find the record:
            // letting go of the last reference has to save the package.
            ASSERT_TRUE(segment->WriteRecord(key, c.data.data(), static_cast<uint32_t>(c.data.size())));
            EXPECT_EQ(segment->GetRecordCompressed(key), c.compressed);
        }
        Segment segment = Make();
        ASSERT_TRUE(segment->Open(true, false));
        EXPECT_EQ(segment->GetRecordCompressed(key), c.compressed);
        EXPECT_EQ(Read(*segment, key), c.data);
    }
}

TEST_F(VXDBSegmentPackedFileTest, ReadRecordIntoShortBuffers) {
    const Key plain(1, 1, 1);
    const Key compressed(1, 1, 2);
    const Bytes noise = Noise(100, 2);
    const Bytes zeros(400, 0);
    Segment segment = OpenWritable();
    segment->WriteRecord(plain, noise.data(), 100);
    segment->WriteRecord(compressed, zeros.data(), 400);
    ASSERT_TRUE(segment->GetRecordCompressed(compressed));
    Bytes buffer(50);
    uint32_t size = 50;
    // The stored bytes are the record's own bytes here, so a short buffer simply gets the first 50
    // of 100, and size reports 50.
    EXPECT_EQ(segment->ReadRecord(plain, buffer.data(), size), 50u);
    EXPECT_EQ(size, 50u);
    EXPECT_EQ(buffer, Bytes(noise.begin(), noise.begin() + 50));
    size = 50;
    EXPECT_EQ(segment->ReadRecord(compressed, buffer.data(), size), 0u)
        << "a compressed record fits whole or not";
    size = 50;
    EXPECT_EQ(segment->ReadRecord(Key(3, 3, 3), buffer.data(), size), 0xFFFFFFFFu);
    // An absent record also clears size, so a caller that looks only at size does not take the
    // buffer for data.
    EXPECT_EQ(size, 0u);
}

TEST_F(VXDBSegmentPackedFileTest, ReadRecordKindsFollowTheInMemoryLimit) {
    struct Case {
        const char* name;
        uint32_t size;
        bool compressible;
        uint32_t kind;
    };
    // 512 is the largest uncompressed size held in memory, 513 the first that is read from the
    // file. The 9000-byte record shows that compression overrides the limit.
    const Case cases[] = {
        {"512 bytes in memory", 512, false, cVXDBRecordPackedFile::kKindRAM},
        {"513 bytes through the window", 513, false, cVXDBRecordPackedFile::kKindFile},
        {"compressed records expand into memory", 9000, true, cVXDBRecordPackedFile::kKindRAM},
        {"an empty record", 0, false, cVXDBRecordPackedFile::kKindRAM},
    };
    Segment segment = OpenWritable();
    uint32_t instance = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Key key(2, 2, ++instance);
        const Bytes data = c.compressible ? Bytes(c.size, 'a') : Noise(c.size, instance);
        ASSERT_TRUE(segment->WriteRecord(key, data.data(), c.size));
        cIVXPersistDBRecord* record = nullptr;
        ASSERT_TRUE(segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead));
        auto* packed = dynamic_cast<cVXDBRecordPackedFile*>(record);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed->GetKind(), c.kind);
        EXPECT_EQ(record->GetSize(), c.size);
        Bytes back(c.size);
        EXPECT_TRUE(c.size == 0 || record->GetFieldVoid(back.data(), c.size));
        EXPECT_EQ(back, data);
        // A second reader of an open record reads the same bytes.
        cIVXPersistDBRecord* second = nullptr;
        ASSERT_TRUE(segment->OpenRecord(key, &second, cIVXPersistDBSegment::kAccessRead));
        EXPECT_EQ(dynamic_cast<cVXDBRecordPackedFile*>(second)->GetKind(), c.kind);
        // Two readers hold the record here; the key is free again once both are closed, as the
        // check after the releases shows.
        EXPECT_FALSE(segment->DeleteRecord(key)) << "open records cannot be deleted";
        EXPECT_TRUE(record->Close());
        EXPECT_TRUE(second->Close());
        record->Release();
        second->Release();
        EXPECT_FALSE(segment->IsRecordOpen(key));
    }
}

TEST_F(VXDBSegmentPackedFileTest, WriteRecordsReplaceOnCloseAndDropOnAbort) {
    const Key key(4, 4, 4);
    const Bytes first = Noise(600, 3);
    Segment segment = OpenWritable();
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(key, &record));
    EXPECT_TRUE(segment->IsRecordOpen(key));
    cIVXPersistDBRecord* reader = nullptr;
    EXPECT_FALSE(segment->OpenRecord(key, &reader, cIVXPersistDBSegment::kAccessRead))
        << "a key open for writing cannot be read";
    uint32_t size = 0;
    // The open write record hides the key from whole reads too: the answer is the one for an
    // absent record.
    EXPECT_EQ(segment->ReadRecord(key, nullptr, size), 0xFFFFFFFFu);
    ASSERT_TRUE(record->SetFieldVoid(first.data(), 600));
    EXPECT_EQ(segment->GetRecordSize(key), 600u) << "an open write record answers with its current size";
    EXPECT_TRUE(record->Close());
    record->Release();
    EXPECT_EQ(Read(*segment, key), first);

    // Rewriting keeps the old bytes until the new ones are stored.
    ASSERT_TRUE(segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessReadWrite));
    EXPECT_EQ(record->GetSize(), 600u);
    // Opening for read and write starts from the 600 stored bytes. The seek puts the write
    // position behind them, so the four bytes extend the record to 604.
    ASSERT_TRUE(record->SeekAbsolute(600));
    ASSERT_TRUE(record->SetFieldVoid("tail", 4));
    EXPECT_TRUE(record->Close());
    record->Release();
    Bytes extended = first;
    extended.insert(extended.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(Read(*segment, key), extended);

    ASSERT_TRUE(segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessReadWrite));
    // The record is emptied only in its open copy; Abort throws that away, so the 604 bytes stay.
    record->SetSize(0);
    EXPECT_TRUE(record->Abort());
    record->Release();
    EXPECT_EQ(Read(*segment, key), extended);
    EXPECT_FALSE(segment->CreateNewRecord(key, &record)) << "the key exists";
}

TEST_F(VXDBSegmentPackedFileTest, AFailedStoreKeepsTheOldRecord) {
    const Key key(6, 6, 6);
    const Bytes old = Noise(800, 7);
    Segment segment = OpenWritable();
    ASSERT_TRUE(segment->WriteRecord(key, old.data(), 800));
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessReadWrite));
    // A record larger than a package can address: its space cannot be allocated.
    const Bytes piece = Noise(cVXDBWriteRecordPackedFile::kSpillSize, 8);
    ASSERT_TRUE(record->SetFieldVoid(piece.data(), static_cast<uint32_t>(piece.size())));
    // 0x7FFFFF00 is 2147483392, 256 below 2 to the power of 31. The write record itself accepts
    // the size, so the failure comes only at Close, when the contents have to find room in the
    // package.
    ASSERT_TRUE(record->SetSize(0x7FFFFF00));
    EXPECT_FALSE(record->Close()) << "the failure is reported";
    record->Release();
    EXPECT_FALSE(segment->IsRecordOpen(key));
    EXPECT_EQ(Read(*segment, key), old);
}

TEST_F(VXDBSegmentPackedFileTest, ChangesBeforeAFlushLeaveThePackageOnDiskWhole) {
    Segment segment = OpenWritable();
    std::vector<Bytes> contents;
    for (uint32_t i = 0; i < 20; ++i) {
        // Lengths run from 100 to 803 bytes, and the index is the seed, so no two records match.
        contents.push_back(Noise(100 + 37 * i, i));
        segment->WriteRecord(Key(1, 1, i), contents[i].data(), static_cast<uint32_t>(contents[i].size()));
    }
    ASSERT_TRUE(segment->Flush());
    const Bytes before = ReadFile(mPath);
    // Deletions, replacements and additions go into free space only; the header on disk still describes the
    // package of the last flush, whose bytes are all in place.
    for (uint32_t i = 0; i < 20; i += 2) {
        // Even keys are deleted, odd ones replaced and ten new ones added, so all three kinds of
        // change are pending while the file is compared.
        segment->DeleteRecord(Key(1, 1, i));
        const Bytes replacement = Noise(300, 100 + i);
        segment->WriteRecord(Key(1, 1, i + 1), replacement.data(), 300);
        segment->WriteRecord(Key(2, 2, i), replacement.data(), 300);
    }
    const Bytes during = ReadFile(mPath);
    ASSERT_GE(during.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), during.begin()));
    Segment reader = Make();
    // A second segment opens the same file while the first still has unsaved changes, and must see
    // the state of the last flush.
    ASSERT_TRUE(reader->Open(true, false));
    for (uint32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(Read(*reader, Key(1, 1, i)), contents[i]);
    }
    EXPECT_FALSE(reader->TestForRecord(Key(2, 2, 0)));
    reader->Close();
    ASSERT_TRUE(segment->Flush());
    ASSERT_TRUE(reader->Open(true, false));
    EXPECT_FALSE(reader->TestForRecord(Key(1, 1, 0)));
    EXPECT_EQ(Read(*reader, Key(2, 2, 0)), Noise(300, 100));
}

TEST_F(VXDBSegmentPackedFileTest, KeyTypeFollowsResourceNumbersAtEveryFlush) {
    const Key withResource(1, 2, 3, 9);
    // 40 bytes stay below the compression limit, so no compressed-set record is added and the
    // index sizes below count just the written records.
    const Bytes data = Noise(40, 4);
    Segment segment = OpenWritable();
    segment->WriteRecord(Key(1, 2, 3), data.data(), 40);
    ASSERT_TRUE(segment->Flush());
    EXPECT_EQ(Word(ReadFile(mPath), 60), 1u);
    // The word at +44 is the size of the index: one entry of 20 bytes now, two entries of 24 bytes
    // after the second record, 48 in all, because the resource number adds four bytes to each
    // entry.
    EXPECT_EQ(Word(ReadFile(mPath), 44), 20u);
    segment->WriteRecord(withResource, data.data(), 40);
    ASSERT_TRUE(segment->Flush());
    EXPECT_EQ(segment->GetKeyType(), 2u);
    EXPECT_EQ(Word(ReadFile(mPath), 60), 2u);
    EXPECT_EQ(Word(ReadFile(mPath), 44), 48u);
    segment->DeleteRecord(withResource);
    // With the only four-part key gone, the writing at Close goes back to key type 1.
    ASSERT_TRUE(segment->Close());
    EXPECT_EQ(Word(ReadFile(mPath), 60), 1u);

    Segment reopened = Make();
    ASSERT_TRUE(reopened->Open(true, false));
    EXPECT_EQ(Read(*reopened, Key(1, 2, 3)), data);
    EXPECT_FALSE(reopened->TestForRecord(withResource));
}

TEST_F(VXDBSegmentPackedFileTest, LazyOpenUndoAndUseCounts) {
    const Bytes data = Noise(60, 5);
    {
        Segment segment = OpenWritable();
        segment->WriteRecord(Key(1, 10, 1), data.data(), 60);
        segment->WriteRecord(Key(1, 11, 2), data.data(), 60);
        segment->WriteRecord(Key(2, 10, 3), data.data(), 60);
    }
    Segment segment = Make();
    // AutoOpen only notes the flags; the file is opened by the first call that needs it, here
    // TestForRecord.
    segment->AutoOpen(true, true);
    EXPECT_FALSE(segment->IsOpen());
    EXPECT_TRUE(segment->TestForRecord(Key(1, 10, 1)));
    EXPECT_TRUE(segment->IsWritable());
    EXPECT_EQ(segment->GetUsedTypeCount(), 2u);
    EXPECT_EQ(segment->GetUsedGroupCount(), 2u);
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->CreateNewRecord(Key(3, 12, 4), &record));
    EXPECT_EQ(segment->GetUsedTypeCount(), 3u) << "an open new record counts with counting off";
    record->Abort();
    record->Release();
    segment->EnableUsedTypeAndGroupCounting(true);
    segment->DeleteRecord(Key(2, 10, 3));
    // The deleted record was the only one of type 2, but group 10 is still used by the first
    // record, so one type and two groups remain.
    EXPECT_EQ(segment->GetUsedTypeCount(), 1u);
    EXPECT_EQ(segment->GetUsedGroupCount(), 2u);

    ASSERT_TRUE(segment->IsDirty());
    // Nothing was flushed since the deletion, so the package on disk still holds the record and
    // undo can bring it back.
    EXPECT_TRUE(segment->UndoAllChanges());
    EXPECT_FALSE(segment->IsDirty());
    EXPECT_TRUE(segment->TestForRecord(Key(2, 10, 3)));
    EXPECT_EQ(segment->GetUsedTypeCount(), 2u);

    // Without deferred release the space of a deleted record can be handed out at once, so its old
    // bytes can no longer be relied on and undo refuses.
    segment->SetHoleUseFlags(cIVXDBSegmentPackedFile::kHoleUseReuseHoles);
    segment->DeleteRecord(Key(2, 10, 3));
    EXPECT_FALSE(segment->UndoAllChanges()) << "undo needs deferred release";
    EXPECT_FALSE(segment->TestForRecord(Key(2, 10, 3)));
}

TEST_F(VXDBSegmentPackedFileTest, ThreadedReadersAndAWriterShareTheSegment) {
    Segment segment = OpenWritable();
    std::vector<Bytes> contents;
    for (uint32_t i = 0; i < 8; ++i) {
        // 3000 to 6500 bytes of noise are over the 512-byte limit, so the readers go back to the
        // file for their pieces and do not read from a copy in memory.
        contents.push_back(Noise(3000 + 500 * i, i));
        ASSERT_TRUE(segment->WriteRecord(Key(1, 1, i), contents[i].data(),
                                         static_cast<uint32_t>(contents[i].size())));
    }
    // The threads only count; the check runs in the main thread after the joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop changes it while the thread is
        // running; the rest outlives the threads and is taken by reference.
        threads.emplace_back([&, t] {
            for (uint32_t round = 0; round < 50; ++round) {
                // Each thread starts at another record, and with 50 rounds each of them goes
                // through all eight several times.
                const uint32_t i = (t + round) % 8;
                cIVXPersistDBRecord* record = nullptr;
                if (!segment->OpenRecord(Key(1, 1, i), &record, cIVXPersistDBSegment::kAccessRead)) {
                    ++failures;
                    continue;
                }
                // Small reads through the record's window, each one a locked read of the package.
                Bytes back(contents[i].size());
                for (size_t at = 0; at < back.size(); at += 100) {
                    const auto piece = static_cast<uint32_t>(std::min<size_t>(100, back.size() - at));
                    failures += record->GetFieldVoid(back.data() + at, piece) ? 0 : 1;
                }
                failures += back == contents[i] ? 0 : 1;
                record->Close();
                record->Release();
            }
        });
    }
    threads.emplace_back([&] {
        // The writer uses keys of its own, so the readers' records stay unchanged while the
        // package grows around them.
        const Bytes data = Noise(700, 99);
        for (uint32_t i = 0; i < 100; ++i) {
            failures += segment->WriteRecord(Key(2, 2, i), data.data(), 700) ? 0 : 1;
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(segment->Close());
}

TEST_F(VXDBSegmentPackedFileTest, RecordAsFileReadsTheRecord) {
    const Bytes data = Noise(30, 6);
    Segment segment = OpenWritable();
    segment->WriteRecord(Key(1, 1, 1), data.data(), 30);
    cIVXPersistDBRecord* record = nullptr;
    ASSERT_TRUE(segment->OpenRecord(Key(1, 1, 1), &record, cIVXPersistDBSegment::kAccessRead));
    cIVXFile* file = nullptr;
    ASSERT_TRUE(segment->GetRecordAsIVXFile(record, &file));
    // The file keeps what it needs of the record, so our reference can go at once; the key is no
    // longer open once the file is closed and released.
    record->Release();
    EXPECT_EQ(file->Length(), 30);
    Bytes back(30);
    EXPECT_TRUE(file->Read(back.data(), 30));
    EXPECT_EQ(back, data);
    EXPECT_TRUE(file->Close());
    file->Release();
    EXPECT_FALSE(segment->IsRecordOpen(Key(1, 1, 1)));
}

} // namespace
