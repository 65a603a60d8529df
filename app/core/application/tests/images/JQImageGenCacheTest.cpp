// The image-generation cache on the sample game: the stored index record byte for byte and its checks,
// look-ups and renders through the brushes on the windowed device, and a reload of the package.

#include "app/core/application/JQImageGenCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/JQAppFW.h"
#include "app/core/application/tests/images/JQImageGenTestSupport.h"
#include "app/core/tests/JQUIControllerStandIn.h"
#include "draw/VXBuffer.h"
#include "framework/VXApp.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTestFiles.h"

namespace {

using namespace nJQImageGenTest;
using nPendra::cJQImageGenCache;

// Written out in text order, these digits are the sixteen bytes b9 a9 48 27 to 89 a7 1 that the
// byte test expects at offsets 52 to 67 of a stored entry, so a change here has to be made in that
// list too.
constexpr const char* kSkin = "b9a94827-7544-450c-a8f4-6f643ae89a71";

cVXPersistResourceKey Entry(uint32_t type, uint32_t number) {
    return cVXPersistResourceKey(type, nQVSampleGame::kCharacterGroup, number);
}

// Gives the record's field-by-field interface as a counted reference. A null record gives an empty
// reference, so a caller that may hold none has to test the result before using it.
cKJAutoRefCount<cIVXPersistDBSerialRecord> Serial(cIVXPersistDBRecord* record) {
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    if (record != nullptr) {
        record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    }
    return serial;
}

// The picture's pixels as 0xAARRGGBB words; empty when it cannot be read.
vx::testing::BackBufferPicture Pixels(cIVXBuffer* buffer) {
    vx::testing::BackBufferPicture picture;
    // The null test comes first so that Lock is not called through a null pointer. A failed lock
    // leaves the picture without pixels, which a comparison against a real picture then reports.
    if (buffer == nullptr || !buffer->Lock(cIVXBuffer::kLockReadPixels)) {
        return picture;
    }
    picture.width = buffer->Width();
    picture.height = buffer->Height();
    // Rows are read from y = 0 and each row from x = 0, so pixel (x, y) ends up at index y * width
    // + x: in a picture 128 wide, (3, 2) is at 259.
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            picture.pixels.push_back(buffer->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        }
    }
    // Ends the lock with the same flag it was taken with; the early return above needs no unlock,
    // because no lock was obtained there.
    buffer->Unlock(cIVXBuffer::kLockReadPixels);
    return picture;
}

// A UI controller that records the render-target sizes the brushes ask for and hands out none, so that
// each brush makes its own target of that size.
class cTargetSizeController : public nPendra::testing::UIControllerStandInBase {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // Fixed counts: the controller is a member of the application object below and lives exactly
    // as long as it, whatever references are taken or dropped.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Notes the size and returns an empty handle. The note is made before the return, so a request
    // counts even though it is not served.
    nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t width, uint32_t height) override {
        sizes.emplace_back(width, height);
        return {};
    }

    // One pair for each call, in call order, repeats included, so the length also tells how many
    // targets were asked for.
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
};

// The sample's application object with that controller: the controller through cIJQAppFW, every other
// interface (the registered directories among them) from the sample's application.
class cControllerApp : public cVXApp, public nPendra::cIJQAppFW {
public:
    // Keeps a reference to the sample's application and does not own it, so the sample has to
    // outlive this object.
    explicit cControllerApp(cVXApp& sample) : cVXApp(0x0D2D0079, "ImageGenCacheTest"), mSample(sample) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        // The class has two bases, so the cast picks the cIJQAppFW part of the object; handing out
        // plain `this` could give the caller the address of the wrong base. No AddRef is needed,
        // as the count is fixed.
        if (out != nullptr && iid == nPendra::cIJQAppFW::kIID) {
            *out = static_cast<nPendra::cIJQAppFW*>(this);
            return true;
        }
        // Takes every other id, and also a null `out`, which is passed on for the sample to deal
        // with.
        return mSample.QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nPendra::cIJQUIController* GetUIController() override { return &controller; }
    cIQVConfigurationChangeManager* GetConfigurationChangeManager() override { return nullptr; }

    cTargetSizeController controller;

private:
    cVXApp& mSample;
};

// Fixture helpers for working on the cache's package directly. They go through mCache and its
// segment without a test, so a test calls LoadCache before using them.
class ImageGenCache : public ImageGen {
protected:
    cIVXPersistDBSegment* Package() { return mCache->CacheSegment()->AsIVXPersistDBSegment(); }
    // The index has one fixed key in the package: the index type, the package's own default group
    // and number 1. The save, the loader and WriteIndex have to agree on it.
    cVXPersistResourceKey IndexKey() {
        return cVXPersistResourceKey(nPendra::kImageGenIndexType, mCache->CacheSegment()->GetDefaultGroupId(),
                                     1, 0);
    }
    // Replaces the package's index record with the version, the count and the entries' bytes.
    void WriteIndex(uint32_t version, uint32_t count, const std::vector<uint8_t>& entries) {
        // The old index goes first so that the new one can be created under the same key. The
        // result is not checked, so this also serves a package that holds no index yet.
        Package()->DeleteRecord(IndexKey());
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        ASSERT_TRUE(Package()->CreateNewRecord(IndexKey(), record.AsPPTypeParam()));
        cKJAutoRefCount<cIVXPersistDBSerialRecord> serial = Serial(record);
        // The order is the stored layout: version, count, then the entries back to back. The count
        // is written as given, and may disagree with the bytes that follow.
        ASSERT_TRUE(serial->SetFieldUint32(version));
        ASSERT_TRUE(serial->SetFieldUint32(count));
        ASSERT_TRUE(serial->SetFieldVoid(entries.data(), static_cast<uint32_t>(entries.size())));
        // An ASSERT that fails in this helper returns from the helper alone; the calling test goes
        // on with the index as it was left.
        ASSERT_TRUE(record->Close());
    }
    // The entry of the byte test, with a picture record of its own in the package.
    cJQImageGenData StoredEntry() {
        cJQImageGenData entry;
        entry.cameraSetting = 15;
        entry.imageKind = 1;
        entry.itemKey = cVXPersistResourceKey(0xEBCF3E27, 0x7F00C001, 0x32, 0);
        entry.imageKey =
            cVXPersistResourceKey(0x856DDBAC, mCache->CacheSegment()->GetDefaultGroupId(), 0x5EED, 0);
        entry.width = 256;
        entry.height = 128;
        entry.age = 8;
        entry.gender = 2;
        entry.categoryFlags = 1;
        entry.outfitPart = 4;
        entry.skinToneId = IdOf(kSkin);
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        EXPECT_TRUE(Package()->CreateNewRecord(entry.imageKey, record.AsPPTypeParam()));
        // Four arbitrary bytes and not an image: enough for a record to exist under the key, but
        // an entry made here is not fit for a test that decodes its picture.
        const uint8_t bytes[4] = {1, 2, 3, 4};
        record->SetFieldVoid(bytes, sizeof bytes);
        record->Close();
        return entry;
    }
};

TEST_F(ImageGenCache, TheIndexRecordHoldsEachEntryAsBigEndianFields) {
    cJQImageGenCache& cache = LoadCache();
    ASSERT_NE(cache.CacheSegment(), nullptr);
    const cJQImageGenData entry = StoredEntry();
    // The array comes back by reference, so the push goes into the cache itself and the save below
    // sees it.
    cache.GetIGenArray(entry.itemKey).push_back(entry);
    // An entry without a stored picture is not saved.
    cJQImageGenData unsaved = entry;
    // A default key marks an entry without a picture. The array now holds two entries, and the
    // count of 1 and the single 104-byte block below show that this one was left out.
    unsaved.imageKey = cVXPersistResourceKey();
    cache.GetIGenArray(entry.itemKey).push_back(unsaved);
    // Copied by value, so that the comparison after the second load does not read through a
    // pointer taken from the first cache.
    const cQVLID creator = *cache.GetCreatorId();
    cache.SaveImageGenCache();

    cKJAutoRefCount<cIVXPersistDBRecord> record;
    ASSERT_TRUE(Package()->OpenRecord(IndexKey(), record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead));
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial = Serial(record);
    // Two 32-bit header fields make 8 bytes and one entry takes 104, so the record has 112; a
    // second saved entry would make it 216.
    ASSERT_EQ(serial->GetSize(), 8u + 104u);
    uint32_t version = 0;
    uint32_t count = 0;
    ASSERT_TRUE(serial->GetFieldUint32(version));
    ASSERT_TRUE(serial->GetFieldUint32(count));
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(count, 1u);
    std::vector<uint8_t> bytes(104);
    ASSERT_TRUE(serial->GetFieldVoid(bytes.data(), 104));
    const uint32_t group = cache.CacheSegment()->GetDefaultGroupId();
    // Offsets: 0 camera setting, 1 image kind, 4 the item key as four 32-bit words, 20 the picture
    // key likewise, 36 width (256 is 01 00), 38 height (128 is 00 80), 40 age, 41 gender, 44
    // category flags, 48 outfit part, 52 the skin tone id. The gaps between them hold zeros. The
    // group is taken from the package, as it is not a constant of the test.
    std::vector<uint8_t> expected = {0x0F,
                                     0x01,
                                     0,
                                     0,
                                     0xEB,
                                     0xCF,
                                     0x3E,
                                     0x27,
                                     0x7F,
                                     0x00,
                                     0xC0,
                                     0x01,
                                     0,
                                     0,
                                     0,
                                     0x32,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0x85,
                                     0x6D,
                                     0xDB,
                                     0xAC,
                                     static_cast<uint8_t>(group >> 24),
                                     static_cast<uint8_t>(group >> 16),
                                     static_cast<uint8_t>(group >> 8),
                                     static_cast<uint8_t>(group),
                                     0,
                                     0,
                                     0x5E,
                                     0xED,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0x01,
                                     0x00,
                                     0x00,
                                     0x80,
                                     8,
                                     2,
                                     0,
                                     0,
                                     0,
                                     0,
                                     0,
                                     1,
                                     4,
                                     0,
                                     0,
                                     0,
                                     0xB9,
                                     0xA9,
                                     0x48,
                                     0x27,
                                     0x75,
                                     0x44,
                                     0x45,
                                     0x0C,
                                     0xA8,
                                     0xF4,
                                     0x6F,
                                     0x64,
                                     0x3A,
                                     0xE8,
                                     0x9A,
                                     0x71};
    // The fields end at byte 68; the remaining 36 bytes of the entry have to be zero.
    expected.resize(104, 0);
    EXPECT_EQ(bytes, expected);
    // The index is let go in full, the field interface, the record's contents and then the record
    // itself, before the next load opens it again.
    serial = nullptr;
    record->Close();
    record = nullptr;

    // A loaded record gives the same entry, and the creator id comes back.
    cJQImageGenCache& loaded = LoadCache();
    ASSERT_EQ(loaded.Entries().size(), 1u);
    const auto& entries = loaded.Entries().begin()->second;
    ASSERT_EQ(entries.size(), 1u);
    // memcmp covers the whole object, any padding included, so both sides need the bytes between
    // the fields set alike. A field the loader forgot shows up here without a check of its own.
    EXPECT_EQ(std::memcmp(&entries[0], &entry, sizeof entry), 0);
    EXPECT_EQ(*loaded.GetCreatorId(), creator);
}

TEST_F(ImageGenCache, IndexRecordsOfAnotherVersionOrWithTooLargeACountAreSkipped) {
    struct Case {
        const char* name;
        uint32_t version;
        // The number written into the header. It is separate from `entries`, the number of
        // 104-byte blocks that really follow, so that the two can disagree.
        uint32_t count;
        size_t entries;
        size_t loaded;
    };
    // Each record holds one block of 104 bytes. A count of 2 would need 208 and a count of 1000
    // would need 104000. For 0xFFFFFFFF the product with 104 does not fit 32 bits, so a bounds
    // check that multiplies in 32 bits would work on a wrapped value. A count that is too large
    // drops the whole index: the one good entry is not loaded either.
    const std::vector<Case> cases = {
        {"version 2", 2, 1, 1, 1},
        {"version 1", 1, 1, 1, 0},
        {"count beyond the record", 2, 1000, 1, 0},
        {"count of one more entry than stored", 2, 2, 1, 0},
        {"huge count", 2, 0xFFFFFFFF, 1, 0},
    };
    // StoredEntry creates its record in the package, so a cache has to be loaded before it is
    // called.
    LoadCache();
    const cJQImageGenData entry = StoredEntry();
    std::vector<uint8_t> one(104);
    // The entry is encoded once, into a buffer of exactly the 104 bytes it fills, and the cases
    // reuse these bytes.
    nPendra::StoreImageGenEntry(entry, one.data());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WriteIndex puts the record into the package of the cache loaded here; the load after it
        // is the one that reads the record and is judged.
        LoadCache();
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < c.entries; ++i) {
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        WriteIndex(c.version, c.count, bytes);
        // Entries() is grouped by item key, so this counts keys; with one entry at most that
        // equals the number of entries.
        EXPECT_EQ(LoadCache().Entries().size(), c.loaded);
    }
}

TEST_F(ImageGenCache, AStoredPictureIsReturnedUntilARefreshRendersItAgain) {
    cJQImageGenCache& cache = LoadCache();
    cJQImageGenData request = TopRequest(128, 128);
    cKJAutoRefCount<cIVXBuffer> first;
    // GetImage returns true when it rendered the picture in this call. False together with a
    // picture means that a stored one was used, and false with null means that there is none.
    ASSERT_TRUE(cache.GetImage(request, false, first.AsPPTypeParam(), 0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), 128u);
    // A reference and not a copy, so that the checks after the refresh and after the larger
    // request see the array as it then stands.
    const auto& entries = cache.Entries().at(request.itemKey);
    ASSERT_EQ(entries.size(), 1u);
    // This one is copied, because the refresh puts a new key into the same entry and the old one
    // is needed to look for its record.
    const cVXPersistResourceKey stored = entries[0].imageKey;
    EXPECT_EQ(stored.type, 0x856DDBACu);
    EXPECT_EQ(stored.group, cache.CacheSegment()->GetDefaultGroupId());
    EXPECT_TRUE(Manager()->TestForKey(stored));

    cKJAutoRefCount<cIVXBuffer> second;
    EXPECT_FALSE(cache.GetImage(request, false, second.AsPPTypeParam(), 0));
    ASSERT_NE(second, nullptr);
    // The stored form is a JPEG; the decoded pixels are those of the stored record.
    cKJAutoRefCount<cIVXBuffer> third;
    EXPECT_FALSE(cache.GetImage(request, false, third.AsPPTypeParam(), 0));
    // Two decoded pictures are compared with each other and not with the first, freshly rendered
    // one: JPEG is lossy, so that pair could differ in small amounts.
    EXPECT_EQ(Pixels(second).pixels, Pixels(third).pixels);
    EXPECT_EQ(second->Width(), 128u);

    cKJAutoRefCount<cIVXBuffer> refreshed;
    // With the refresh flag set, a matching entry does not stop the render. The entry is reused
    // with a new picture key, so the array keeps its length of 1.
    EXPECT_TRUE(cache.GetImage(request, true, refreshed.AsPPTypeParam(), 0));
    ASSERT_NE(refreshed, nullptr);
    EXPECT_FALSE(Manager()->TestForKey(stored)) << "the old picture record is deleted";
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].imageKey, stored);
    EXPECT_TRUE(Manager()->TestForKey(entries[0].imageKey));

    // A smaller request takes the larger picture as it is stored; a larger one is a new entry.
    cJQImageGenData smaller = TopRequest(64, 64);
    cKJAutoRefCount<cIVXBuffer> small;
    // The 128 x 128 entry covers 64 x 64 and is returned unscaled, so a caller has to read the
    // size from the picture and not assume the one it asked for.
    EXPECT_FALSE(cache.GetImage(smaller, false, small.AsPPTypeParam(), 0));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->Width(), 128u);
    cJQImageGenData larger = TopRequest(256, 256);
    cKJAutoRefCount<cIVXBuffer> large;
    // 256 is more than the stored 128, so that entry cannot serve. The new picture is added beside
    // it, which makes two entries for the item.
    EXPECT_TRUE(cache.GetImage(larger, false, large.AsPPTypeParam(), 0));
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->Width(), 256u);
    EXPECT_EQ(entries.size(), 2u);
}

TEST_F(ImageGenCache, ASideOfZeroTakesAStoredPictureOfAnySize) {
    cJQImageGenCache& cache = LoadCache();
    cJQImageGenData stored = TopRequest(128, 64);
    cKJAutoRefCount<cIVXBuffer> rendered;
    ASSERT_TRUE(cache.GetImage(stored, false, rendered.AsPPTypeParam(), 0));
    struct Case {
        const char* name;
        uint16_t width, height;
    };
    // A side of 0 sets no lower limit for that side, while the other still has to fit: height 64
    // and width 128 are met exactly by the stored 128 x 64.
    const std::vector<Case> cases = {
        {"0 x 0", 0, 0},
        {"width 0", 0, 64},
        {"height 0", 128, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cJQImageGenData request = TopRequest(c.width, c.height);
        cKJAutoRefCount<cIVXBuffer> picture;
        EXPECT_FALSE(cache.GetImage(request, false, picture.AsPPTypeParam(), 0)) << "taken from the cache";
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), 128u);
        EXPECT_EQ(picture->Height(), 64u);
        EXPECT_EQ(cache.Entries().at(request.itemKey).size(), 1u);
    }
    // With no stored entry to take, a side of 0 still draws nothing.
    cJQImageGenData other = TopRequest(0, 0);
    // 0x20 has no bit in common with the stored entry's flags, which rules that entry out although
    // the size of 0 x 0 would accept it.
    other.categoryFlags = 0x20;
    // Starts as a non-null value that is not a real buffer, so the null found afterwards proves
    // that GetImage cleared it. A plain pointer is used because a counted reference would try to
    // release that value.
    cIVXBuffer* none = reinterpret_cast<cIVXBuffer*>(1);
    EXPECT_FALSE(cache.GetImage(other, false, &none, 0));
    EXPECT_EQ(none, nullptr);
    // The refused request left no entry of its own: the one counted is the 128 x 64 picture.
    EXPECT_EQ(cache.Entries().at(other.itemKey).size(), 1u);
}

TEST_F(ImageGenCache, APictureIsResampledFromItsPowerOfTwoTextureToTheAskedSize) {
    cJQImageGenCache& cache = LoadCache();
    cControllerApp app(mSample.App());
    // The application is swapped for the duration of one render, so that the sizes recorded belong
    // to this request.
    mFramework.SetApplication(&app);
    cJQImageGenData request = TopRequest(100, 60);
    cKJAutoRefCount<cIVXBuffer> picture;
    const bool rendered = cache.GetImage(request, false, picture.AsPPTypeParam(), 0);
    // Put back before the result is asserted: a failing ASSERT returns at once, and the framework
    // would be left with a pointer to the local `app` after its end.
    mFramework.SetApplication(&mSample.App());
    ASSERT_TRUE(rendered);
    // Each side is rounded up by itself: 100 becomes 128 and 60 becomes 64. A single pair also
    // shows that one target was asked for.
    EXPECT_EQ(app.controller.sizes, (std::vector<std::pair<uint32_t, uint32_t>>{{128, 64}}))
        << "one brush, its texture the powers of two at least the size";
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 100u);
    EXPECT_EQ(picture->Height(), 60u);
    cKJAutoRefCount<cIVXBuffer> again;
    EXPECT_FALSE(cache.GetImage(request, false, again.AsPPTypeParam(), 0));
    ASSERT_NE(again, nullptr);
    // The stored picture has the asked width of 100 and not the texture's 128, so the resampling
    // comes before the picture is stored.
    EXPECT_EQ(again->Width(), 100u);
}

TEST_F(ImageGenCache, CategoryFlagsZeroRenderCategoryOneAndMatchEveryCategory) {
    cJQImageGenCache& cache = LoadCache();
    cJQImageGenData categoryOne = TopRequest(64, 64);
    cKJAutoRefCount<cIVXBuffer> one;
    ASSERT_TRUE(cache.GetImage(categoryOne, false, one.AsPPTypeParam(), 0));
    cJQImageGenData none = TopRequest(64, 64);
    // Flags of 0 work differently on the two sides of the match. In a request they share no bit
    // with an entry's flags of 1, so a new picture is rendered; in a stored entry they accept a
    // request for any category, as the 0x20 request below shows.
    none.categoryFlags = 0;
    cKJAutoRefCount<cIVXBuffer> zero;
    ASSERT_TRUE(cache.GetImage(none, false, zero.AsPPTypeParam(), 0)) << "flags 0 share no bit with 1";
    EXPECT_EQ(Pixels(zero).pixels, Pixels(one).pixels) << "flags 0 are drawn in category 1";
    cJQImageGenData other = TopRequest(64, 64);
    other.categoryFlags = 0x20;
    cKJAutoRefCount<cIVXBuffer> any;
    EXPECT_FALSE(cache.GetImage(other, false, any.AsPPTypeParam(), 0)) << "the entry of flags 0 matches";
    EXPECT_NE(any, nullptr);
    // The first two requests made an entry each; the third was answered from the second one and
    // added none.
    EXPECT_EQ(cache.Entries().at(other.itemKey).size(), 2u);
}

TEST_F(ImageGenCache, RequestsThatCannotBeDrawnGiveFalseAndNoPicture) {
    struct Case {
        const char* name;
        uint8_t kind;
        uint16_t width, height;
        uint32_t type;
        // The entries left under the item key after the failure. A request with a bad size or key
        // is turned away before an entry is made, while one that fails later, in the drawing,
        // leaves its entry behind.
        size_t entries;
    };
    const std::vector<Case> cases = {
        {"unknown kind", 9, 64, 64, 0xEBCF3E27, 1},
        {"width 0", 1, 0, 64, 0xEBCF3E27, 0},
        {"height above 4096", 1, 64, 5000, 0xEBCF3E27, 0},
        {"item key of type 0", 1, 64, 64, 0, 0},
        {"saved character that does not load", 0, 64, 64, 0xAC598EAC, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A newly loaded cache for each case; none of them saves, so entries left by one case do
        // not enter the count of the next.
        cJQImageGenCache& cache = LoadCache();
        cJQImageGenData request = TopRequest(c.width, c.height);
        request.imageKind = c.kind;
        // The type alone is replaced and the group and number stay those of the top, so the key
        // with the saved character's type leads to no character that loads.
        request.itemKey.type = c.type;
        cIVXBuffer* picture = reinterpret_cast<cIVXBuffer*>(1);
        EXPECT_FALSE(cache.GetImage(request, false, &picture, 0));
        EXPECT_EQ(picture, nullptr);
        auto found = cache.Entries().find(request.itemKey);
        // Looked up with find, because a request that was turned away may leave no array for its
        // key, and `at` would throw; a missing array counts as 0.
        EXPECT_EQ(found != cache.Entries().end() ? found->second.size() : 0u, c.entries);
    }
}

TEST_F(ImageGenCache, CharactersAndFacesAreRenderedByKind) {
    // Holds the package of saved characters open for the whole test; the first case takes its
    // character from there.
    cKJAutoRefCount<cIVXPersistDBSegment> saved;
    Open(mSample.Layout().userDataDir + "SavedKivos/", "SampleKivo", saved);
    cJQImageGenCache& cache = LoadCache();
    struct Case {
        const char* name;
        uint8_t kind;
        uint8_t camera;
        cVXPersistResourceKey item;
        // The reviewed picture in tests/data/refs/, or null.
        const char* reference;
    };
    const std::vector<Case> cases = {
        {"bin character", 0, 18, cVXPersistResourceKey(0xAC598EAC, nQVSampleGame::kSavedKivoGroup, 1),
         "imagegen_bin_character"},
        {"face overlay", 2, 17, Entry(nQVMKRCore::kTextureOverlayResourceType, 20), nullptr},
        {"face archetype", 3, 17, Entry(nQVMKRCore::kFaceArchetypeResourceType, 37),
         "imagegen_face_archetype"},
        {"eye colour", 4, 9, nJQCharacterTest::Skin(58), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built from a default entry and not from TopRequest, so the fields not set below keep
        // their default values in every case.
        cJQImageGenData request;
        request.imageKind = c.kind;
        request.cameraSetting = c.camera;
        request.itemKey = c.item;
        request.width = 64;
        request.height = 64;
        request.age = 8;
        request.gender = 1;
        request.categoryFlags = 1;
        request.skinToneId = IdOf(kSkin);
        cKJAutoRefCount<cIVXBuffer> picture;
        ASSERT_TRUE(cache.GetImage(request, false, picture.AsPPTypeParam(), 0));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Width(), 64u);
        if (c.reference != nullptr) {
            vx::testing::ExpectPicture(Pixels(picture), c.reference, 2);
        }
        // The picture just rendered is the newest entry, at the back of the item's array, and its
        // record has to be findable under the key kept there.
        EXPECT_TRUE(Manager()->TestForKey(cache.Entries().at(c.item).back().imageKey));
        // The brush is gone with its scenes and animation manager.
        EXPECT_EQ(mScenes->LentCount(), 0u);
        EXPECT_EQ(mAnimation->NumAnimManagers(), 0u);
    }
}

TEST_F(ImageGenCache, AReloadedEntryWhosePictureWasDeletedIsRenderedAgain) {
    // Both values are carried from the first load to the second, so they are declared outside the
    // two scopes that keep the cache references apart.
    cQVLID creator;
    cVXPersistResourceKey stored;
    {
        cJQImageGenCache& cache = LoadCache();
        creator = *cache.GetCreatorId();
        cJQImageGenData request = TopRequest(64, 64);
        cKJAutoRefCount<cIVXBuffer> picture;
        ASSERT_TRUE(cache.GetImage(request, false, picture.AsPPTypeParam(), 0));
        stored = cache.Entries().at(request.itemKey)[0].imageKey;
        // Writes the index; the second load finds the entry and its picture key through it.
        cache.SaveImageGenCache();
    }
    {
        cJQImageGenCache& cache = LoadCache();
        EXPECT_EQ(*cache.GetCreatorId(), creator);
        cJQImageGenData request = TopRequest(64, 64);
        ASSERT_EQ(cache.Entries().at(request.itemKey).size(), 1u);
        EXPECT_EQ(cache.Entries().at(request.itemKey)[0].imageKey, stored);
        cKJAutoRefCount<cIVXBuffer> picture;
        EXPECT_FALSE(cache.GetImage(request, false, picture.AsPPTypeParam(), 0));
        // The picture record goes; the entry stays and renders again.
        ASSERT_TRUE(cache.CacheSegment()->AsIVXPersistDBSegment()->DeleteRecord(stored));
        cKJAutoRefCount<cIVXBuffer> again;
        // The entry still matches but its picture cannot be found, so it is rendered without the
        // refresh flag being set. The new picture goes into the same entry, which keeps the count
        // at 1.
        EXPECT_TRUE(cache.GetImage(request, false, again.AsPPTypeParam(), 0));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(cache.Entries().at(request.itemKey).size(), 1u);
    }
}

// Two runs of the persistence system over one home: the second reads the package the first saved.
TEST(ImageGenCacheRuns, EntriesAndTheCreatorIdComeBackFromTheSavedPackage) {
    vx::testing::FakeFrameWork framework;
    // This test uses a framework of its own, so the one before is kept and put back at the end.
    // The cached service pointers are reset at each change, as they could otherwise refer to the
    // services of the earlier framework.
    cIVXFrameWork* previous = KJGetFramework();
    KJSetFramework(&framework);
    KJ::ResetServiceCaches();
    QV::ResetServiceCaches();
    {
        nQVPersistTest::SampleGamePersistence sample(framework);
        ASSERT_TRUE(sample.StartComponents());
        sample.StartApplication();
        ASSERT_TRUE(sample.StartPersistence());
        cJQImageGenData entry;
        entry.imageKind = 3;
        entry.cameraSetting = 11;
        entry.itemKey = cVXPersistResourceKey(0x8C93E35C, 0x7F00C001, 37);
        entry.width = 256;
        entry.height = 256;
        cQVLID creator;
        {
            // The cache and the record live in an inner scope, so both are gone before the
            // persistence system is shut down.
            cJQImageGenCache cache;
            cache.LoadImageGenCache();
            ASSERT_NE(cache.CacheSegment(), nullptr);
            creator = *cache.GetCreatorId();
            entry.imageKey =
                cVXPersistResourceKey(0x856DDBAC, cache.CacheSegment()->GetDefaultGroupId(), 7, 0);
            cKJAutoRefCount<cIVXPersistDBRecord> record;
            ASSERT_TRUE(cache.CacheSegment()->AsIVXPersistDBSegment()->CreateNewRecord(
                entry.imageKey, record.AsPPTypeParam()));
            const uint8_t bytes[2] = {1, 2};
            record->SetFieldVoid(bytes, sizeof bytes);
            record->Close();
            cache.GetIGenArray(entry.itemKey).push_back(entry);
            cache.SaveImageGenCache();
        }
        // The first run ends: its persistence system closes the package; a new one opens the home again.
        cQVPersistSystem* first = sample.Persistence();
        // Shut down first, then taken out of the framework, and the caches reset, so that the
        // second persistence system starts with no trace of the first and has to read the package
        // from disk.
        first->Shutdown();
        framework.RemoveSystemService(first);
        KJ::ResetServiceCaches();
        ASSERT_TRUE(sample.StartPersistence());
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        cJQImageGenCache cache;
        cache.LoadImageGenCache();
        // The id is compared with the one read in the first run, so a cache that made a new one on
        // loading would fail here.
        EXPECT_EQ(*cache.GetCreatorId(), creator);
        ASSERT_EQ(cache.Entries().size(), 1u);
        const auto& entries = cache.Entries().begin()->second;
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(std::memcmp(&entries[0], &entry, sizeof entry), 0);
    }
    KJSetFramework(previous);
    KJ::ResetServiceCaches();
    QV::ResetServiceCaches();
}

// Runs of the persistence system over one home, each as the program's start makes it: the user data scanned,
// then the cache loaded; an entry with its picture stored and the cache saved before the run ends.
class cCacheRuns {
public:
    explicit cCacheRuns(vx::testing::FakeFrameWork& framework) : mSample(framework), mFramework(framework) {}

    // Called once, before the first Run. It leaves the persistence system out, since each run
    // starts and ends one of its own over the same home.
    bool Start() {
        if (!mSample.StartComponents()) {
            return false;
        }
        mSample.StartApplication();
        return true;
    }
    std::string Package() const { return mSample.Layout().userDataDir + "cigen.package"; }
    std::string UserData() const { return mSample.Layout().userDataDir; }

    // One run: the number of entries the cache loaded, or -1 when it has no package; `stored` then goes in
    // with a picture record and the cache is saved.
    int Run(uint32_t stored) {
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        if (!mSample.StartPersistence()) {
            return -1;
        }
        // A second reset, now that the new persistence system is registered: look-ups made while
        // it was starting may have been cached.
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        mSample.Persistence()->BuildGroupMap(cIQVPersistSystem::kDirType2);
        int loaded = -1;
        {
            cJQImageGenCache cache;
            cache.LoadImageGenCache();
            if (cache.CacheSegment() != nullptr) {
                loaded = 0;
                // Entries() maps an item key to an array, so the arrays' lengths are added up; the
                // number of keys alone would miss a second entry for one item.
                for (const auto& [key, entries] : cache.Entries()) {
                    loaded += static_cast<int>(entries.size());
                }
                cJQImageGenData entry;
                entry.imageKind = 3;
                entry.itemKey = cVXPersistResourceKey(0x8C93E35C, 0x7F00C001, stored);
                entry.width = 64;
                entry.height = 64;
                entry.imageKey =
                    cVXPersistResourceKey(0x856DDBAC, cache.CacheSegment()->GetDefaultGroupId(), stored, 0);
                cKJAutoRefCount<cIVXPersistDBRecord> record;
                if (cache.CacheSegment()->AsIVXPersistDBSegment()->CreateNewRecord(entry.imageKey,
                                                                                   record.AsPPTypeParam())) {
                    const uint8_t bytes[2] = {1, 2};
                    record->SetFieldVoid(bytes, sizeof bytes);
                    record->Close();
                }
                cache.GetIGenArray(entry.itemKey).push_back(entry);
                cache.SaveImageGenCache();
            }
        }
        cQVPersistSystem* system = mSample.Persistence();
        // Reached whether or not the cache had a package, so that the next run can start a
        // persistence system of its own.
        system->Shutdown();
        mFramework.RemoveSystemService(system);
        return loaded;
    }

private:
    nQVPersistTest::SampleGamePersistence mSample;
    vx::testing::FakeFrameWork& mFramework;
};

// A package that does not read whole is set aside under a name of its own and the cache starts anew in a
// new package, where what it stores is kept for the next run; an empty package is made whole again.
TEST(ImageGenCacheRuns, ADamagedPackageIsSetAsideAndTheCacheStartsAnew) {
    vx::testing::FakeFrameWork framework;
    cIVXFrameWork* previous = KJGetFramework();
    KJSetFramework(&framework);
    {
        // The runs live in an inner scope, so the sample is taken down while its own framework is
        // still the current one.
        cCacheRuns runs(framework);
        ASSERT_TRUE(runs.Start());
        ASSERT_EQ(runs.Run(1), 0);
        ASSERT_EQ(runs.Run(2), 1) << "the stored entry is loaded again";
        // Numbers 1 and 2 are taken by the runs above. Each damage case uses two more, 3 and 4 for
        // the first, 5 and 6 for the next, so no key is stored twice.
        uint32_t next = 3;
        for (const vx::testing::tDamageCase& c : vx::testing::PackageDamages("cigen.package")) {
            SCOPED_TRACE(c.name);
            // Listed before the damage is done, so that a name which appears during the run can be
            // told from those that were there.
            const std::vector<std::string> before = vx::testing::FolderNames(runs.UserData());
            vx::testing::DamageFile(runs.Package(), c.damage, c.at);
            // Read before the run, while the damaged file still has its usual name; these bytes
            // are what the file set aside is compared with.
            const std::vector<uint8_t> damaged = vx::testing::ReadFileBytes(runs.Package());
            EXPECT_EQ(runs.Run(next++), 0) << "a cache whose package was lost starts empty";
            EXPECT_EQ(vx::testing::SetAsideProblem(runs.UserData(), before, c, damaged), "");
            // Opened directly, between two runs, when no persistence system holds it. It is shut
            // down again before the next run opens the same file.
            cKJAutoRefCount<cVXDBSegmentPackedFile> made = nQVPersistTest::OpenPackage(runs.Package());
            EXPECT_TRUE(made->VerifyDatabase());
            made->Shutdown();
            // Finds the entry stored by the run before and adds its own, so the next case again
            // damages a package that holds two entries.
            EXPECT_EQ(runs.Run(next++), 1) << "what the new package stored";
        }
    }
    KJSetFramework(previous);
    KJ::ResetServiceCaches();
    QV::ResetServiceCaches();
}

} // namespace
