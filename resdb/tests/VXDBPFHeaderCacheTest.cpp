/*
 * Tests the cache that keeps a package's header, index and holes as one record in another segment,
 * so they can be restored without parsing the package. Most tests build a consistent package
 * state, write a file of matching length, store the record and read it back through a new cache
 * object. A record counts only while the full file stamp and the path still match, so the tests
 * change the file, the path or the stored bytes and expect a refusal. Storing must follow the file
 * write, because the stamp is taken from the file on disk.
 */
#include "resdb/VXDBPFHeaderCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/KJByteOrder.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/internal/VXDBPFIndexCompressed.h"
#include "resdb/internal/VXDBPFIndexStatic.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"
#include "resdb/tests/VXDBPFIndexTestSupport.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;
using Records = std::vector<cVXDBPFIndexRecordTGI>;
using HoleSet = cVXDBPFHeaderCache::tHoleSet;

constexpr uint32_t kRecordSize = 40;
// With 16-byte holes starting every 32 bytes, a gap of 16 bytes keeps neighbouring holes from
// touching.
constexpr uint32_t kHoleSpacing = 32;
constexpr uint32_t kHoleSize = 16;

// A package state that fits a file: holes first, then records, then the index and hole tables.
struct PackageState {
    tVXDBPFHeader header;
    Records records;
    HoleSet holes;
    uint32_t fileLength = 0;
};

// One cursor lays out all parts so that none overlap and the file ends right after the hole table.
// For 5 records and 2 holes, the holes start at 96 and 128, the records at 160 to 320, the index
// at 360 with 5 * 24 = 120 bytes, and the hole table at 480 with 16 bytes, which gives a length of
// 496.
PackageState MakeState(uint32_t recordCount, uint32_t holeCount) {
    PackageState state;
    state.header = nVXDBPFFormat::MakeNewHeader(3, 4);
    uint32_t cursor = nVXDBPFFormat::kHeaderSize;
    for (uint32_t i = 0; i < holeCount; ++i) {
        state.holes.insert({cursor, kHoleSize});
        cursor += kHoleSpacing;
    }
    for (uint32_t i = 0; i < recordCount; ++i) {
        // Every third record is stored compressed.
        const uint32_t decompressed = i % 3 == 0 ? kRecordSize * 5 : kRecordSize;
        // The third key part grows with i and so makes each key unique; the other parts repeat,
        // which gives the index shared values to group or pack.
        state.records.push_back({cVXDBPFKeyTGI(0x1000 + i % 4, 7 + i % 3, 0x100 + i * 7, i % 2),
                                 cVXDBPFRecordDataInfo(cursor, kRecordSize, decompressed, true)});
        cursor += kRecordSize;
    }
    // From the second record on, the fourth key part can be 1, and that needs key type 2.
    state.header.keyType = recordCount > 1 ? 2 : 1;
    state.header.indexEntryCount = recordCount;
    // An empty table gets offset 0 rather than the cursor, here and for the holes below.
    state.header.indexOffset = recordCount != 0 ? cursor : 0;
    state.header.indexSize = recordCount * nVXDBPFFormat::kIndexEntrySizeKeyType2;
    cursor += state.header.indexSize;
    state.header.holeCount = holeCount;
    state.header.holeTableOffset = holeCount != 0 ? cursor : 0;
    state.header.holeTableSize = holeCount * nVXDBPFFormat::kHoleEntrySize;
    cursor += state.header.holeTableSize;
    // A non-zero reserved byte makes the header comparisons notice if reserved bytes are lost.
    state.header.reserved[5] = 0xA5;
    state.fileLength = cursor;
    return state;
}

// Callers compare indexes through a sorted list, so the order in which records are added here does
// not matter to them.
std::unique_ptr<cIVXDBPFIndex> MakeIndex(const Records& records) {
    std::unique_ptr<cIVXDBPFIndex> index = nVXDBPFIndex::CreateModifiable();
    for (const cVXDBPFIndexRecordTGI& record : records) {
        index->AddRecord(record.key.ToKey(), record.data);
    }
    return index;
}

using vx::testing::SortedIndexRecords;

// The file holds nothing but zeros and has no valid header, so whatever a test reads back can only
// have come from the cache record.
void WriteFile(const std::string& path, uint32_t length) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes(length, '\0');
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct timespec ModificationTime(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mtim;
}

void SetModificationTime(const std::string& path, const struct timespec& time) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Global keys have their group raised by 1000.
class cShiftNamespace : public cIVXPersistDBSegmentNamespace {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The object lives on a test's stack, so the reference count is a fixed 1 and Release deletes
    // nothing.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool TranslateToLocalKey(const Key& key, Key& local) override {
        // Test groups are 7 to 9, so the unsigned subtraction wraps: 7 - 1000 gives 4294966303.
        // Adding 1000 wraps back to 7, so the translation is still reversible.
        local = Key(key.type, key.group - 1000, key.instance, key.resource);
        return true;
    }
    bool TranslateToGlobalKey(const Key& key, Key& global) override {
        global = Key(key.type, key.group + 1000, key.instance, key.resource);
        return true;
    }
    uint32_t GetNamespaceID() override { return 0xFFFFFFFF; }
    void SetNamespaceID(uint32_t) override {}
};

// The fixture holds one package path and an in-memory cache segment. Store, Cache and StoredRecord
// all work on these unless a test passes another cache segment.
class VXDBPFHeaderCacheTest : public ::testing::Test {
protected:
    void SetUp() override { mPath.FromChar(mPackagePath.c_str()); }

    // Writes a package file of the state's length and its cache record.
    bool Store(const PackageState& state, cIVXPersistDBSegment* cacheSegment = nullptr,
               cIVXPersistDBSegmentNamespace* keyNamespace = nullptr) {
        // The file must exist at its final length before the update, which records its size, time
        // and inode.
        WriteFile(mPackagePath, state.fileLength);
        const std::unique_ptr<cIVXDBPFIndex> index = MakeIndex(state.records);
        return Cache(cacheSegment, keyNamespace).UpdateHeaderCache(state.header, index.get(), state.holes, 0);
    }
    cVXDBPFHeaderCache Cache(cIVXPersistDBSegment* cacheSegment = nullptr,
                             cIVXPersistDBSegmentNamespace* keyNamespace = nullptr) {
        // Each call builds a new cache object, so a later read depends on what the segment stores
        // and not on anything kept from the write.
        return cVXDBPFHeaderCache(cacheSegment != nullptr ? cacheSegment : mCache.operator->(), mPath,
                                  keyNamespace);
    }
    Bytes StoredRecord() {
        Bytes bytes;
        // EXPECT is used because ASSERT cannot return from a function with a result; a missing
        // record leaves the bytes empty.
        EXPECT_TRUE(mCache->GetRecordBytes(cVXDBPFHeaderCache::MakeRecordKey(mPath), bytes));
        return bytes;
    }

    vx::testing::TempDir mDir;
    std::string mPackagePath = mDir / "Data.package";
    cKJString mPath;
    cKJAutoRefCount<cVXMemorySegment> mCache{new cVXMemorySegment};
};

TEST_F(VXDBPFHeaderCacheTest, RoundTripRestoresHeaderIndexAndHoles) {
    enum class eKind { kModifiable, kStatic, kCompressed };
    struct Case {
        const char* name;
        uint32_t records;
        uint32_t holes;
        eKind kind;
    };
    // The kind of index that comes back depends on the record count: modifiable for none, static
    // at 63 and compressed at 64, so the last two cases sit on either side of the switch.
    const Case kCases[] = {
        {"no records, no holes", 0, 0, eKind::kModifiable},
        {"no records, holes", 0, 3, eKind::kModifiable},
        {"63 records", 63, 2, eKind::kStatic},
        {"64 records", 64, 1, eKind::kCompressed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PackageState state = MakeState(c.records, c.holes);
        ASSERT_TRUE(Store(state));
        tVXDBPFCachedPackage package;
        ASSERT_TRUE(Cache().ReadCachedHeaders(0, package));
        EXPECT_EQ(package.header, state.header);
        // The next check dereferences the index, so a null one has to end the test here. Even a
        // package without records gets an index object.
        ASSERT_NE(package.index, nullptr);
        EXPECT_EQ(SortedIndexRecords(*package.index), SortedIndexRecords(*MakeIndex(state.records)));
        EXPECT_EQ(package.committedHoles, state.holes);
        switch (c.kind) {
        case eKind::kModifiable:
            EXPECT_TRUE(package.index->IsModifiable());
            break;
        case eKind::kStatic:
            EXPECT_NE(dynamic_cast<cVXDBPFIndexStatic*>(package.index.get()), nullptr);
            break;
        case eKind::kCompressed:
            EXPECT_NE(dynamic_cast<cVXDBPFIndexCompressed*>(package.index.get()), nullptr);
            break;
        }
        tVXDBPFFileStamp stamp;
        ASSERT_TRUE(cVXDBPFHeaderCache::GetFileStamp(mPath, stamp));
        EXPECT_EQ(package.changeId, cVXDBPFHeaderCache::MakeChangeId(stamp));
        // The read must close the cache record it opened, or the cache segment would keep it open.
        EXPECT_EQ(mCache->GetOpenRecordCount(), 0);
    }
}

TEST_F(VXDBPFHeaderCacheTest, RoundTripThroughPackageSegmentCache) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> cacheSegment(new cVXDBSegmentPackedFile);
    cacheSegment->Init();
    cacheSegment->SetPath(cKJString((mDir / "Cache.package").c_str()));
    ASSERT_TRUE(cacheSegment->Open(true, true));
    const PackageState first = MakeState(10, 2);
    ASSERT_TRUE(Store(first, cacheSegment->AsIVXPersistDBSegment()));
    // A second state replaces the record of the same key.
    const PackageState second = MakeState(70, 1);
    // The second state has 70 records against 10, so its cache record is longer than the one it
    // replaces.
    ASSERT_TRUE(Store(second, cacheSegment->AsIVXPersistDBSegment()));
    ASSERT_TRUE(cacheSegment->Close());
    // Closing and opening again for reading makes the record come from the cache package's file.
    ASSERT_TRUE(cacheSegment->Open(true, false));

    tVXDBPFCachedPackage package;
    ASSERT_TRUE(Cache(cacheSegment->AsIVXPersistDBSegment()).ReadCachedHeaders(0, package));
    EXPECT_EQ(package.header, second.header);
    EXPECT_EQ(SortedIndexRecords(*package.index), SortedIndexRecords(*MakeIndex(second.records)));
    EXPECT_EQ(package.committedHoles, second.holes);
}

TEST_F(VXDBPFHeaderCacheTest, NamespaceKeysAreStoredLocalAndRestoredGlobal) {
    cShiftNamespace keyNamespace;
    const PackageState state = MakeState(4, 0);
    ASSERT_TRUE(Store(state, nullptr, &keyNamespace));
    const Bytes bytes = StoredRecord();
    // The first entry's group as stored.
    const uint32_t storedGroup = nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + 104 + 4);
    const Records expected = SortedIndexRecords(*MakeIndex(state.records));
    bool foundLocal = false;
    // Which record comes first in the stored index is not fixed, so the stored group may be the
    // local form of any of them.
    for (const cVXDBPFIndexRecordTGI& record : expected) {
        foundLocal = foundLocal || record.key.group - 1000 == storedGroup;
    }
    EXPECT_TRUE(foundLocal);

    tVXDBPFCachedPackage package;
    ASSERT_TRUE(Cache(nullptr, &keyNamespace).ReadCachedHeaders(0, package));
    EXPECT_EQ(SortedIndexRecords(*package.index), expected);
}

TEST_F(VXDBPFHeaderCacheTest, PackageWithoutRecordsStoresHeaderHolesStampAndPath) {
    const PackageState state = MakeState(0, 2);
    ASSERT_TRUE(Store(state));
    const Bytes bytes = StoredRecord();
    const uint32_t pathLength = mPath.Strlen();
    // The parts are the version and change id (8), the header (96), the hole count (4), two holes
    // (16), and the stamp with the path length (8 + 8 + 4 + 8 + 8 + 4 = 40), followed by the path
    // without a terminator.
    ASSERT_EQ(bytes.size(), 8 + 96 + 4 + 8 * 2 + 40 + pathLength);
    tVXDBPFFileStamp stamp;
    ASSERT_TRUE(cVXDBPFHeaderCache::GetFileStamp(mPath, stamp));
    auto word = [&](size_t at) { return nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + at); };
    auto wide = [&](size_t at) { return nKJByteOrder::LoadLittleEndian<uint64_t>(bytes.data() + at); };
    EXPECT_EQ(word(0), 3u);
    EXPECT_EQ(word(4), cVXDBPFHeaderCache::MakeChangeId(stamp));
    uint8_t header[96];
    nVXDBPFFormat::EncodeHeader(state.header, header);
    EXPECT_TRUE(std::equal(header, header + 96, bytes.begin() + 8));
    // With no index entries the hole count follows the header directly. Each index entry would
    // push it back by 28 bytes.
    EXPECT_EQ(word(104), 2u);
    const HoleSet::const_iterator hole = state.holes.begin();
    EXPECT_EQ(word(108), hole->offset);
    EXPECT_EQ(word(112), hole->size);
    EXPECT_EQ(wide(124), stamp.size);
    EXPECT_EQ(wide(124), state.fileLength);
    EXPECT_EQ(wide(132), static_cast<uint64_t>(stamp.modificationSeconds));
    EXPECT_EQ(word(140), stamp.modificationNanoseconds);
    EXPECT_EQ(wide(144), stamp.inode);
    EXPECT_EQ(wide(152), stamp.device);
    EXPECT_EQ(word(160), pathLength);
    EXPECT_EQ(std::string(bytes.begin() + 164, bytes.end()), mPackagePath);
}

TEST_F(VXDBPFHeaderCacheTest, ChangedFileMakesRecordStale) {
    // Each change keeps the 32-bit change id the same, so only the full stamp tells them apart.
    struct Case {
        const char* name;
        std::function<void(const std::string&)> change;
    };
    const Case kCases[] = {
        {"modification nanoseconds",
         [](const std::string& path) {
             struct timespec time = ModificationTime(path);
             // One nanosecond is too small a step to alter the change id, yet the full stamp
             // stores it.
             time.tv_nsec ^= 1;
             SetModificationTime(path, time);
         }},
        {"length by 65536, same time",
         [](const std::string& path) {
             const struct timespec time = ModificationTime(path);
             struct stat status {};
             ASSERT_EQ(::stat(path.c_str(), &status), 0);
             ASSERT_EQ(::truncate(path.c_str(), status.st_size + 65536), 0);
             // Truncating moved the modification time, so it is restored to leave the length as
             // the only difference in the stamp.
             SetModificationTime(path, time);
         }},
        {"replaced by rename, same length and time",
         [](const std::string& path) {
             const struct timespec time = ModificationTime(path);
             struct stat status {};
             ASSERT_EQ(::stat(path.c_str(), &status), 0);
             // The replacement is created while the old file still exists, so the two must have
             // different inodes. After the rename, size, time and path all match and the inode
             // alone gives the change away.
             const std::string replacement = path + ".new";
             WriteFile(replacement, static_cast<uint32_t>(status.st_size));
             SetModificationTime(replacement, time);
             ASSERT_EQ(::rename(replacement.c_str(), path.c_str()), 0);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const PackageState state = MakeState(5, 1);
        ASSERT_TRUE(Store(state));
        tVXDBPFCachedPackage package;
        ASSERT_TRUE(Cache().ReadCachedHeaders(0, package));
        tVXDBPFFileStamp before;
        ASSERT_TRUE(cVXDBPFHeaderCache::GetFileStamp(mPath, before));

        c.change(mPackagePath);
        tVXDBPFFileStamp after;
        ASSERT_TRUE(cVXDBPFHeaderCache::GetFileStamp(mPath, after));
        // Equal ids are a precondition of the test: if they differed, the refusal below could come
        // from the id and would say nothing about the full stamp.
        EXPECT_EQ(cVXDBPFHeaderCache::MakeChangeId(after), cVXDBPFHeaderCache::MakeChangeId(before));
        tVXDBPFCachedPackage stale;
        EXPECT_FALSE(Cache().ReadCachedHeaders(0, stale));
        EXPECT_EQ(stale.index, nullptr);

        // Written again for the file as it is now, the record is valid again.
        const std::unique_ptr<cIVXDBPFIndex> index = MakeIndex(state.records);
        // The file's contents play no part in this update; it stores the same state with the new
        // stamp.
        ASSERT_TRUE(Cache().UpdateHeaderCache(state.header, index.get(), state.holes, 0));
        EXPECT_TRUE(Cache().ReadCachedHeaders(0, stale));
    }
}

TEST_F(VXDBPFHeaderCacheTest, PathsDifferingInCaseShareTheKeyButNotTheState) {
    const std::string otherPackagePath = mDir / "DATA.package";
    const cKJString otherPath(otherPackagePath.c_str());
    // The key ignores letter case, so both paths use the same record, and the path stored inside
    // it decides whose state it is.
    ASSERT_EQ(cVXDBPFHeaderCache::MakeRecordKey(mPath), cVXDBPFHeaderCache::MakeRecordKey(otherPath));
    EXPECT_EQ(cVXDBPFHeaderCache::MakeRecordKey(mPath).type, 0x086D4A89u);
    EXPECT_EQ(cVXDBPFHeaderCache::MakeRecordKey(mPath).group, 0u);

    // Two files of the same length and time: only the path tells them apart.
    const PackageState state = MakeState(5, 1);
    ASSERT_TRUE(Store(state));
    WriteFile(otherPackagePath, state.fileLength);
    SetModificationTime(otherPackagePath, ModificationTime(mPackagePath));

    const cVXDBPFHeaderCache other(mCache, otherPath, nullptr);
    tVXDBPFCachedPackage package;
    EXPECT_FALSE(other.ReadCachedHeaders(0, package));
    const PackageState otherState = MakeState(2, 0);
    const std::unique_ptr<cIVXDBPFIndex> index = MakeIndex(otherState.records);
    ASSERT_TRUE(other.UpdateHeaderCache(otherState.header, index.get(), otherState.holes, 0));
    // The update for the other path replaced the shared record, so the first package has lost its
    // cached state. Paths that differ in case push each other out but never receive each other's
    // headers.
    EXPECT_FALSE(Cache().ReadCachedHeaders(0, package));
    ASSERT_TRUE(other.ReadCachedHeaders(0, package));
    EXPECT_EQ(package.header, otherState.header);
}

TEST_F(VXDBPFHeaderCacheTest, DamagedRecordsAreIgnored) {
    // Five records and two holes: entries at 104, hole count at 244, holes at 248, stamp at 264.
    constexpr size_t kHoleCountAt = 104 + 5 * 28;
    // The hole count takes 4 bytes and the two holes 16, so the stamp starts at 244 + 20 = 264.
    constexpr size_t kStampAt = kHoleCountAt + 4 + 2 * 8;
    auto setWord = [](Bytes& bytes, size_t at, uint32_t value) {
        nKJByteOrder::StoreLittleEndian(value, bytes.data() + at);
    };
    auto word = [](const Bytes& bytes, size_t at) {
        return nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + at);
    };
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // The largest entry count the header check accepts, 0x07FFFFFE, must still fail against the
    // record's length. The huge path length would wrap in 32 bits: 304 + 0xFFFFFFF0 gives 288.
    // Changing the last path byte by 0x20 turns e into E, so the path comparison respects case.
    // Within an entry the key fills 16 bytes, then come the record's offset at +16 and its size at
    // +20. The last three cases use this to place a hole on a record, stretch a record to 65536
    // bytes and copy the first key over the second.
    const Case kCases[] = {
        {"version 2", [&](Bytes& b) { setWord(b, 0, 2); }},
        {"other change id", [&](Bytes& b) { setWord(b, 4, word(b, 4) + 1); }},
        {"empty", [](Bytes& b) { b.clear(); }},
        {"cut inside the header", [](Bytes& b) { b.resize(60); }},
        {"cut inside the entries", [](Bytes& b) { b.resize(200); }},
        {"cut before the stamp", [](Bytes& b) { b.resize(kStampAt); }},
        {"one byte short", [](Bytes& b) { b.pop_back(); }},
        {"one byte too many", [](Bytes& b) { b.push_back(0); }},
        {"bad magic", [&](Bytes& b) { setWord(b, 8, nVXDBPFFormat::kBusyMagic); }},
        {"huge entry count", [&](Bytes& b) { setWord(b, 8 + 36, 0x07FFFFFE); }},
        {"huge hole count", [&](Bytes& b) { setWord(b, kHoleCountAt, 0xFFFFFFF0); }},
        {"huge path length", [&](Bytes& b) { setWord(b, kStampAt + 36, 0xFFFFFFF0); }},
        {"other path", [](Bytes& b) { b.back() ^= 0x20; }},
        {"other inode", [](Bytes& b) { b[kStampAt + 20] ^= 1; }},
        {"hole over a record", [&](Bytes& b) { setWord(b, kHoleCountAt + 4, word(b, 104 + 16)); }},
        {"record past the end", [&](Bytes& b) { setWord(b, 104 + 20, 0x10000); }},
        {"key listed twice", [](Bytes& b) { std::copy(b.begin() + 104, b.begin() + 120, b.begin() + 132); }},
    };
    // The byte offsets above hold only for five records and two holes, so these counts must change
    // together with them.
    const PackageState state = MakeState(5, 2);
    ASSERT_TRUE(Store(state));
    const Key key = cVXDBPFHeaderCache::MakeRecordKey(mPath);
    const Bytes good = StoredRecord();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case damages a new copy, so no damage carries over to the next one.
        Bytes bytes = good;
        c.damage(bytes);
        mCache->PutRecord(key, bytes);
        tVXDBPFCachedPackage package;
        package.changeId = 0xDEADBEEF;
        EXPECT_FALSE(Cache().ReadCachedHeaders(0, package));
        // A refused read must leave the caller's package as it was, so the seeded id is still
        // there and nothing is half filled in.
        EXPECT_EQ(package.changeId, 0xDEADBEEFu);
        EXPECT_EQ(package.index, nullptr);
        EXPECT_TRUE(package.committedHoles.empty());
        // The record has to be closed on every refusal path as well.
        EXPECT_EQ(mCache->GetOpenRecordCount(), 0);
    }
    // Putting the undamaged bytes back makes the read succeed again, which shows that the refusals
    // came from the damage and not from the setup.
    mCache->PutRecord(key, good);
    tVXDBPFCachedPackage package;
    EXPECT_TRUE(Cache().ReadCachedHeaders(0, package));
}

TEST_F(VXDBPFHeaderCacheTest, WhatCannotBeCachedIsRefused) {
    const PackageState state = MakeState(3, 1);
    WriteFile(mPackagePath, state.fileLength);
    const std::unique_ptr<cIVXDBPFIndex> index = MakeIndex(state.records);
    tVXDBPFHeader wrongCount = state.header;
    // The index holds 3 records, so a header that claims 4 disagrees with it and must not be
    // stored.
    wrongCount.indexEntryCount = 4;
    const cVXDBPFHeaderCache noCache(nullptr, mPath, nullptr);
    tVXDBPFCachedPackage package;

    // Without a cache segment each operation simply reports failure, so callers need no separate
    // null test.
    EXPECT_FALSE(noCache.UpdateHeaderCache(state.header, index.get(), state.holes, 0));
    EXPECT_FALSE(noCache.ReadCachedHeaders(0, package));
    EXPECT_FALSE(noCache.InvalidateCachedHeaders());
    // A package inside a larger file would come back at offset 0.
    EXPECT_FALSE(Cache().UpdateHeaderCache(state.header, index.get(), state.holes, 512));
    EXPECT_FALSE(Cache().UpdateHeaderCache(wrongCount, index.get(), state.holes, 0));
    EXPECT_FALSE(Cache().UpdateHeaderCache(state.header, nullptr, state.holes, 0));
    // The refused updates must leave no partial record behind.
    EXPECT_TRUE(mCache->GetRecordMap().empty());

    ASSERT_TRUE(Cache().UpdateHeaderCache(state.header, index.get(), state.holes, 0));
    // The record is valid at this point, so the offset alone causes the refusal.
    EXPECT_FALSE(Cache().ReadCachedHeaders(512, package));
    ::unlink(mPackagePath.c_str());
    // With the file gone there is no stamp to compare, so the remaining record cannot be used.
    EXPECT_FALSE(Cache().ReadCachedHeaders(0, package));
    EXPECT_EQ(package.index, nullptr);
}

TEST_F(VXDBPFHeaderCacheTest, InvalidateDeletesTheRecord) {
    ASSERT_TRUE(Store(MakeState(3, 0)));
    EXPECT_TRUE(Cache().InvalidateCachedHeaders());
    EXPECT_TRUE(mCache->GetRecordMap().empty());
    // The first call removed the record, so the second finds nothing to delete and returns false.
    EXPECT_FALSE(Cache().InvalidateCachedHeaders());
    tVXDBPFCachedPackage package;
    EXPECT_FALSE(Cache().ReadCachedHeaders(0, package));
}

} // namespace
