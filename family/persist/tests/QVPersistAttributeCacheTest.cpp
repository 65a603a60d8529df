/*
 * Checks that values cached under a resource key and a change id survive storage in a package
 * record and are served only while that change id still matches. The first fixture drives the
 * cache alone, passing it through a single record by way of Write and Read, or planting raw bytes
 * there to see damaged input refused. The second drives it through the persistence system, which
 * takes the change id from the segment holding the key. There a flush carries the cache into the
 * segment-cache package, where another system can pick it up.
 */
#include "family/persist/QVPersistAttributeCache.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJString.h"
#include "text/KJVariant.h"

namespace {

// Everything the first fixture stores goes under this one key, so each write within a test
// replaces what the previous one left.
const cVXPersistResourceKey kRecordKey(0xAD1A6720, 0, 42, 0);

class AttributeCache : public ::testing::Test {
protected:
    void SetUp() override { mPackage = nQVPersistTest::OpenPackage(mDir.Path() + "/cache.package"); }
    void TearDown() override { mPackage->Shutdown(); }

    // Writes through a record of the package, as the persistence system does.
    bool Write(cQVPersistAttributeCache& cache) {
        // Opening comes first and creation is the fallback: the first write in a test finds no
        // record, later ones reuse it. If both fail there is nothing to close or release.
        cIVXPersistDBRecord* record = nullptr;
        if (!mPackage->OpenRecord(kRecordKey, &record, cIVXPersistDBSegment::kAccessWrite) &&
            !mPackage->CreateNewRecord(kRecordKey, &record)) {
            return false;
        }
        cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
        bool written = record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam()) &&
                       cache.Write(*serial);
        // Cuts the record at the last byte written. Without this, a shorter cache written over a
        // longer one would leave the old tail behind it.
        record->SetSize(record->GetPosition());
        // The serial interface belongs to the record, so its reference is dropped before the
        // record is closed and released.
        serial = nullptr;
        // Close stands on the left of the && so that it runs even when the cache failed to write;
        // either failure makes the result false.
        written = record->Close() && written;
        record->Release();
        return written;
    }
    bool Read(cQVPersistAttributeCache& cache) {
        cIVXPersistDBRecord* record = nullptr;
        EXPECT_TRUE(mPackage->OpenRecord(kRecordKey, &record, cIVXPersistDBSegment::kAccessRead));
        cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
        EXPECT_TRUE(record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam()));
        // The result is handed back instead of being expected here, because the damaged-record
        // test needs a false.
        const bool read = cache.Read(*serial);
        serial = nullptr;
        record->Close();
        record->Release();
        return read;
    }
    // Bypasses the cache's own writer, so a test can store bytes that the writer would not
    // produce.
    void WriteBytes(const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(mPackage->WriteRecord(kRecordKey, bytes.data(), uint32_t(bytes.size())));
    }

    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mPackage;
};

// Returns 0xDEAD for a miss, so no test may store that number as a value. A lookup is not passive:
// asking with an outdated change id removes the entry.
uint32_t ValueOf(cQVPersistAttributeCache& cache, const cVXPersistResourceKey& key, uint32_t changeId) {
    cKJAutoRefCount<cIVXVariant> value;
    if (!cache.GetAttribute(key, changeId, value.AsPPTypeParam())) {
        return 0xDEAD;
    }
    return value->GetValUint32();
}

} // namespace

TEST_F(AttributeCache, RoundTripsKeysChangeIdsAndValues) {
    cQVPersistAttributeCache cache;
    EXPECT_FALSE(cache.IsDirty());
    cache.SetAttribute({1, 2, 3, 0}, 100, cKJVariant(uint32_t(11)));
    cache.SetAttribute({4, 5, 6, 0}, 200, cKJVariant(uint32_t(22)));
    // Same key as the line before with a newer change id: this replaces the entry instead of
    // adding a second one.
    cache.SetAttribute({4, 5, 6, 0}, 201, cKJVariant(uint32_t(23)));
    // A key with a fourth word would come back as another key: it stays out of the record.
    cache.SetAttribute({7, 8, 9, 5}, 300, cKJVariant(uint32_t(33)));
    EXPECT_TRUE(cache.IsDirty());
    ASSERT_TRUE(Write(cache));
    EXPECT_FALSE(cache.IsDirty());

    cQVPersistAttributeCache back;
    // Seeded so that the read has something to discard; the lookup of 9 9 9 at the end shows that
    // reading replaces the contents and does not merge.
    back.SetAttribute({9, 9, 9, 0}, 1, cKJVariant(uint32_t(1)));
    ASSERT_TRUE(Read(back));
    // Four calls set three distinct keys; the one with fourth word 5 is not written, which leaves
    // 2.
    EXPECT_EQ(back.GetCount(), 2u);
    // Reading leaves the dirty flag as it was.
    EXPECT_TRUE(back.IsDirty());
    EXPECT_EQ(ValueOf(back, {1, 2, 3, 0}, 100), 11u);
    EXPECT_EQ(ValueOf(back, {4, 5, 6, 0}, 201), 23u);
    EXPECT_EQ(ValueOf(back, {7, 8, 9, 5}, 300), 0xDEADu);
    // Guards against the entry being stored with its fourth word dropped, which would bring it
    // back as 7 8 9 0.
    EXPECT_EQ(ValueOf(back, {7, 8, 9, 0}, 300), 0xDEADu);
    EXPECT_EQ(ValueOf(back, {9, 9, 9, 0}, 1), 0xDEADu);

    // Text values too.
    cQVPersistAttributeCache text;
    text.SetAttribute({1, 1, 1, 0}, 5, cKJVariant(cKJString("hello")));
    ASSERT_TRUE(Write(text));
    cQVPersistAttributeCache textBack;
    ASSERT_TRUE(Read(textBack));
    cKJAutoRefCount<cIVXVariant> value;
    ASSERT_TRUE(textBack.GetAttribute({1, 1, 1, 0}, 5, value.AsPPTypeParam()));
    cKJString read;
    ASSERT_TRUE(value->GetValString(read, 0, ','));
    EXPECT_STREQ(read.Data(), "hello");
}

TEST_F(AttributeCache, AnOutdatedChangeIdDropsTheEntry) {
    cQVPersistAttributeCache cache;
    cache.SetAttribute({1, 2, 3, 0}, 100, cKJVariant(uint32_t(11)));
    // Writing clears the dirty flag, so the flag seen after the next lookup can come only from the
    // dropped entry.
    ASSERT_TRUE(Write(cache));
    EXPECT_EQ(ValueOf(cache, {1, 2, 3, 0}, 101), 0xDEADu);
    EXPECT_TRUE(cache.IsDirty());
    // Even the change id that was stored misses now, since the lookup with 101 removed the entry.
    EXPECT_EQ(ValueOf(cache, {1, 2, 3, 0}, 100), 0xDEADu);
    EXPECT_EQ(cache.GetCount(), 0u);
    cache.SetAttribute({1, 2, 3, 0}, 100, cKJVariant(uint32_t(12)));
    cache.DeleteAttribute({1, 2, 3, 0});
    EXPECT_EQ(cache.GetCount(), 0u);
}

TEST_F(AttributeCache, OtherVersionsAndCutRecordsAreRefused) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        size_t kept;
    };
    // One whole entry: key 1 2 3, change id 100, a 32-bit unsigned variant (stored type 6) of 11.
    std::vector<uint8_t> entry = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 100, 0, 0, 0};
    cQVPersistAttributeCache probe;
    probe.SetAttribute({1, 2, 3, 0}, 100, cKJVariant(uint32_t(11)));
    ASSERT_TRUE(Write(probe));
    std::vector<uint8_t> whole(mPackage->GetRecordSize(kRecordKey));
    uint32_t size = uint32_t(whole.size());
    mPackage->ReadRecord(kRecordKey, whole.data(), size);
    // Two leading words take 8 bytes, and the three key words plus the change id take 16, making
    // 24; anything beyond that is the variant.
    ASSERT_GT(whole.size(), 24u);
    std::vector<uint8_t> two = whole;
    two[0] = 2;
    std::vector<uint8_t> huge = whole;
    // Bytes 4 to 7 hold the entry count, which becomes 4294967295 while the record still carries
    // one entry.
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
    // The last number is how many entries remain after the refusal. An impossible count is
    // rejected before the old contents are cleared, so the seeded entry stays; in the other cases
    // it is gone, and the cut record leaves no partial entry either.
    const Case cases[] = {{"version 2", two, 0}, {"empty", {}, 0}, {"huge count", huge, 1}, {"cut", cut, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(c.bytes);
        cQVPersistAttributeCache cache;
        cache.SetAttribute({5, 5, 5, 0}, 1, cKJVariant(uint32_t(1)));
        EXPECT_FALSE(Read(cache));
        EXPECT_EQ(cache.GetCount(), c.kept);
    }
}

namespace {

// The persistence system over the sample installation, with a package of its own registered and a
// segment-cache segment.
class CachedAttributes : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        nQVPersistTest::AddTestDirector();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        mSystem = new cQVPersistSystem();
        ASSERT_TRUE(mSystem->Init());
        mCache = nQVPersistTest::OpenPackage(mHome->Home() + "/segment.cache");
        mSystem->SetSegmentCacheSegment(mCache->AsIVXPersistDBSegment());
        mDataPath = mHome->Home() + "/data.package";
        mData = nQVPersistTest::OpenPackage(mDataPath);
        // The record has to exist in a registered segment, because an attribute can be cached only
        // for a key that some segment holds.
        ASSERT_TRUE(mData->WriteRecord(kKey, "abc", 3));
        ASSERT_TRUE(mData->Flush());
        ASSERT_TRUE(mSystem->RegisterDBSegment(mData->AsIVXPersistDBSegment()));
    }
    void TearDown() override {
        if (mSystem != nullptr) {
            // The segment leaves the system while both are still running; the packages are shut
            // down only after the system that uses them.
            mSystem->UnregisterDBSegment(mData->AsIVXPersistDBSegment());
            mSystem->Shutdown();
        }
        mData->Shutdown();
        mCache->Shutdown();
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    static constexpr cVXPersistResourceKey kKey{0x53414D50, 0x7F00AB02, 7, 0};
    nQVPersistTest::ListFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cQVPersistSystem> mSystem;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mCache;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mData;
    std::string mDataPath;
};

} // namespace

TEST_F(CachedAttributes, ServeWhileTheRecordIsUnchangedAndPersistInTheCacheSegment) {
    cKJAutoRefCount<cIVXVariant> value;
    EXPECT_FALSE(mSystem->GetCachedAttribute(9, kKey, value.AsPPTypeParam()));
    // A key that no segment holds stores nothing.
    EXPECT_FALSE(mSystem->SetCachedAttribute(9, {0x53414D50, 0x7F00AB02, 8, 0}, cKJVariant(uint32_t(5))));
    // No change id is passed: the system has to get it from the segment that holds the key.
    ASSERT_TRUE(mSystem->SetCachedAttribute(9, kKey, cKJVariant(uint32_t(77))));
    ASSERT_TRUE(mSystem->GetCachedAttribute(9, kKey, value.AsPPTypeParam()));
    EXPECT_EQ(value->GetValUint32(), 77u);
    mSystem->FlushAttributeCaches();
    // The third word of the record key is the cache number, 9 here, so each cache number has its
    // own record.
    EXPECT_TRUE(mCache->TestForRecord(cVXPersistResourceKey(0xAD1A6720, 0, 9, 0)));

    // A second system reads the stored cache.
    {
        // Nothing is set on this system, so the 77 it returns can only have come from the flushed
        // record.
        cKJAutoRefCount<cQVPersistSystem> second(new cQVPersistSystem());
        ASSERT_TRUE(second->Init());
        second->SetSegmentCacheSegment(mCache->AsIVXPersistDBSegment());
        ASSERT_TRUE(second->RegisterDBSegment(mData->AsIVXPersistDBSegment()));
        cKJAutoRefCount<cIVXVariant> stored;
        ASSERT_TRUE(second->GetCachedAttribute(9, kKey, stored.AsPPTypeParam()));
        EXPECT_EQ(stored->GetValUint32(), 77u);
        second->UnregisterDBSegment(mData->AsIVXPersistDBSegment());
        // Detached before shutdown, as the first system goes on using the same cache segment.
        second->SetSegmentCacheSegment(nullptr);
        second->Shutdown();
    }

    // Rewriting the record changes its change id: the value no longer serves.
    ::sleep(1);
    ASSERT_TRUE(mData->WriteRecord(kKey, "abcdef", 6));
    ASSERT_TRUE(mData->Flush());
    // The same lookup returned 77 earlier; only the record behind the key has changed since.
    EXPECT_FALSE(mSystem->GetCachedAttribute(9, kKey, value.AsPPTypeParam()));
}
