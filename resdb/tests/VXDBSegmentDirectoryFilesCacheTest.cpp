/*
 * Checks how a folder segment keeps its list of keys in a record of a package segment, so that a
 * later open can skip listing the folder. The record starts with the folder's modification time
 * and the number of files, and the list counts only while that time equals the folder's. The tests
 * steer this by setting the folder's time by hand and then look at the keys found and at the head
 * of the record. The last test needs no cache: it changes a folder on one thread while another
 * runs refresh passes over the same segment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "files/KJHash.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/tests/VXLooseFileTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

using vx::testing::SetHostModificationTime;
using vx::testing::WriteHostFile;
using Key = cVXPersistResourceKey;
using Words = std::vector<uint32_t>;

constexpr uint32_t kType = 0x10;
constexpr uint32_t kGroup = 0x77;

// The key-list cache of a folder lives in a package segment, as the resource manager's segment cache does.
class VXDBSegmentDirectoryFilesCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        mCache = new cVXDBSegmentPackedFile();
        mCache->Init();
        mCache->SetPath(cKJString(mCacheDir / "cache.package"));
        ASSERT_TRUE(mCache->Open(true, true));
        // Well in the past, because a list is kept only when the second of the folder's stamp is
        // over.
        mPast = static_cast<int64_t>(std::time(nullptr)) - 1000;
    }
    void TearDown() override {
        mCache->Close();
        mCache->Shutdown();
    }

    // Makes a fresh segment for each opening, so what it knows comes from the folder or the cache.
    // The path, the extension and the cache are set before Open(), which already needs them to
    // find the keys. It opens for reading only; the cache record is written all the same.
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> OpenSegment() {
        cKJAutoRefCount<cVXDBSegmentDirectoryFiles> segment(new cVXDBSegmentDirectoryFiles());
        segment->Init();
        segment->SetPath(cKJString(mDir.Path()));
        segment->SetDefaultGroupId(kGroup);
        segment->AddExtensionAssociation(kType, cKJString("dat"));
        segment->SetSegmentCache(mCache);
        EXPECT_TRUE(segment->Open(true, false));
        return segment;
    }

    // Has to build the same key as the segment does: the folder path with a closing backslash,
    // hashed without regard to case, is the instance.
    Key CacheKey() const {
        const std::string path = mDir.Path() + "\\";
        return Key(cVXDBSegmentDirectoryFiles::kKeyListCacheType, 0,
                   nKJHash::CRC32(path.c_str(), nKJHash::kFoldCase), 0);
    }

    // The cache record's stamp and count; empty when there is none.
    Words CacheHead() {
        uint32_t size = 0;
        // With no buffer the call returns the record's length, or 0xFFFFFFFF when there is no such
        // record. Less than 8 bytes cannot hold the stamp and the count.
        const uint32_t length = mCache->ReadRecord(CacheKey(), nullptr, size);
        if (length == 0xFFFFFFFF || length < 8) {
            return {};
        }
        // Rounds up to whole words, as names of any length make the record end anywhere: 30 bytes
        // need 8 words.
        Words words((length + 3) / 4);
        size = length;
        if (mCache->ReadRecord(CacheKey(), words.data(), size) != length) {
            return {};
        }
        return {words[0], words[1]};
    }

    static std::vector<Key> Keys(cVXDBSegmentDirectoryFiles* segment) {
        cVXPersistResourceKeyList list;
        segment->GetResourceKeyList(&list, nullptr);
        std::vector<Key> keys(list.begin(), list.end());
        // The list has no promised order, so it is sorted before a test compares it.
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    vx::testing::TempDir mDir;
    vx::testing::TempDir mCacheDir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mCache;
    int64_t mPast = 0;
};

TEST_F(VXDBSegmentDirectoryFilesCacheTest, ValidListSparesTheListingAndAStaleOneIsRewritten) {
    WriteHostFile(mDir / "0000002a.dat", "a");
    ASSERT_TRUE(SetHostModificationTime(mDir.Path(), mPast));
    // The first open finds no cache record, lists the folder and leaves a list with the stamp and
    // one file.
    OpenSegment()->Shutdown();
    EXPECT_EQ(CacheHead(), (Words{static_cast<uint32_t>(mPast), 1}));

    // A file added without a new stamp is not seen: the list came from the cache.
    WriteHostFile(mDir / "0000002b.dat", "b");
    // Writing the file changed the folder's time. Setting it back makes the cached list look
    // current, so the missing second key proves that the folder was not listed.
    ASSERT_TRUE(SetHostModificationTime(mDir.Path(), mPast));
    {
        auto segment = OpenSegment();
        EXPECT_EQ(Keys(segment), std::vector<Key>{Key(kType, kGroup, 0x2A)});
        segment->Shutdown();
    }

    // A stamp other than the cached one makes the list stale: the folder is listed again, both
    // files turn up, and the record gets the new stamp.
    ASSERT_TRUE(SetHostModificationTime(mDir.Path(), mPast + 10));
    auto segment = OpenSegment();
    EXPECT_EQ(Keys(segment), (std::vector<Key>{Key(kType, kGroup, 0x2A), Key(kType, kGroup, 0x2B)}));
    segment->Shutdown();
    EXPECT_EQ(CacheHead(), (Words{static_cast<uint32_t>(mPast + 10), 2}));
}

TEST_F(VXDBSegmentDirectoryFilesCacheTest, ListOfAFolderChangedInTheSameSecondIsNotKept) {
    WriteHostFile(mDir / "0000002a.dat", "a");
    // A stamp that is not yet over: the folder may still change within its second.
    ASSERT_TRUE(SetHostModificationTime(mDir.Path(), static_cast<int64_t>(std::time(nullptr)) + 100));
    auto segment = OpenSegment();
    EXPECT_EQ(Keys(segment), std::vector<Key>{Key(kType, kGroup, 0x2A)});
    segment->Shutdown();
    EXPECT_FALSE(mCache->TestForRecord(CacheKey()));
}

TEST_F(VXDBSegmentDirectoryFilesCacheTest, NamesFromTheCacheMustBePlainFileNames) {
    WriteHostFile(mDir / "0000002a.dat", "a");
    WriteHostFile(mDir / "00000031.dat", "b");
    ASSERT_TRUE(SetHostModificationTime(mDir.Path(), mPast));
    const std::string good = "0000002a.dat";
    const std::string escaping = "..\\..\\etc\\passwd";
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    ASSERT_TRUE(mCache->CreateNewRecord(CacheKey(), record.AsPPTypeParam()));
    // A list made by hand: the folder's stamp, two entries, then for each entry type, group,
    // instance and name length, followed by the name. The stamp is the current one, so only the
    // names can make the segment refuse the list.
    const Words head = {static_cast<uint32_t>(mPast),      2, kType, kGroup, 0x2A,
                        static_cast<uint32_t>(good.size())};
    ASSERT_TRUE(record->SetFieldVoid(head.data(), static_cast<uint32_t>(head.size() * 4)));
    ASSERT_TRUE(record->SetFieldVoid(good.data(), static_cast<uint32_t>(good.size())));
    const Words bad = {kType, kGroup, 0x66, static_cast<uint32_t>(escaping.size())};
    ASSERT_TRUE(record->SetFieldVoid(bad.data(), static_cast<uint32_t>(bad.size() * 4)));
    ASSERT_TRUE(record->SetFieldVoid(escaping.data(), static_cast<uint32_t>(escaping.size())));
    ASSERT_TRUE(record->Close());

    auto segment = OpenSegment();
    // Key 0x31 was not in the list, so the folder must have been listed; one bad name makes the
    // whole list void, and its key 0x66 does not appear.
    EXPECT_EQ(Keys(segment), (std::vector<Key>{Key(kType, kGroup, 0x2A), Key(kType, kGroup, 0x31)}));
    segment->Shutdown();
    EXPECT_EQ(CacheHead(), (Words{static_cast<uint32_t>(mPast), 2}))
        << "the folder was listed and the list rewritten";
}

// Runs record creation, reading and counting against refresh passes on a second thread, which use
// the same tables. While both run only the creation is checked; the exact outcome is checked after
// the threads have met.
TEST(VXDBSegmentDirectoryFilesThreaded, RefreshPassesOnAnotherThreadMeetConsistentTables) {
    vx::testing::TempDir dir;
    for (int i = 0; i < 20; ++i) {
        char name[32];
        // The seed files are 00000100 to 00000113, and the loop below removes them all in its
        // first 20 rounds.
        std::snprintf(name, sizeof(name), "%08x.dat", 0x100 + i);
        WriteHostFile(dir / name, "seed");
    }
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> segment(new cVXDBSegmentDirectoryFiles());
    segment->Init();
    segment->SetPath(cKJString(dir.Path()));
    segment->AddExtensionAssociation(kType, cKJString("dat"));
    ASSERT_TRUE(segment->Open(true, true));

    std::atomic<bool> done{false};
    std::thread refresher([&] {
        while (!done.load()) {
            segment->DoFileChangeCheck();
        }
    });
    for (uint32_t round = 0; round < 200; ++round) {
        const Key created(kType, 0, 0x1000 + round);
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        ASSERT_TRUE(segment->CreateNewRecord(created, record.AsPPTypeParam()));
        ASSERT_TRUE(record->SetFieldVoid("data", 4));
        ASSERT_TRUE(record->Close());
        // Files appearing and going behind the segment's back, for the refresh pass to find.
        char name[32];
        std::snprintf(name, sizeof(name), "%08x.dat", 0x5000 + round);
        WriteHostFile(dir / name, "outside");
        std::snprintf(name, sizeof(name), "%08x.dat", 0x100 + round % 20);
        // From round 20 on the file is already gone and the call fails, which does not matter
        // here.
        std::remove((dir / name).c_str());
        uint32_t size = 4;
        char bytes[4];
        // The results are left unchecked; the calls are here to walk the tables while the other
        // thread may be changing them.
        segment->ReadRecord(created, bytes, size);
        segment->GetRecordCount(nullptr);
    }
    done = true;
    refresher.join();
    // The other thread's last pass may have come before the last files, so one more pass is made
    // after the join.
    segment->DoFileChangeCheck();
    // Every file on disk is known now, and nothing else: 200 made here, 200 from outside.
    EXPECT_EQ(segment->GetRecordCount(nullptr), 400u);
    segment->Shutdown();
}

} // namespace
