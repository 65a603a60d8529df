// The outfit data's skin cache on a dressed skeleton, and the loading questions and requests of a part's
// entries over the sample installation.

#include <gtest/gtest.h>

#include <vector>

#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "system/KJTime.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;
using Key = cVXPersistResourceKey;

// Checks the outfit data's cache of skins taken off a skeleton, and which meshes it reports as
// loaded or asks to have loaded. In the cache tests Wear binds a new shape to the skeleton,
// CacheSkin notes the skin under a resource key, CacheSkinByType takes skins off and
// SkinCachedEntry puts one back. The cache works only while it is switched on and has a skeleton,
// which the fixture's SetUp arranges. The preload test runs on a recording persistence system
// instead and compares the requests it received.
Key Skin(uint32_t number) {
    return Key(0xEBCF3E27, nQVSampleGame::kCharacterGroup, number);
}

Key KeyOf(const char* name) {
    Key key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    return key;
}

// The cache's clock counts the processor time the program used: it is run until it moves on.
void NextMillisecond() {
    const uint32_t start = cKJTime::GetMillisecondSystemTime();
    // The wait has to be a busy one: a sleeping thread uses no processor time, so a sleep would
    // not move this clock.
    while (cKJTime::GetMillisecondSystemTime() == start) {
    }
}

class OutfitSkinCache : public nQVFaceTest::SampleFace {
protected:
    void SetUp() override {
        SampleFace::SetUp();
        mOutfit = new cQVKivoOutfitData();
        mOutfit->SetAge(0x08);
        mOutfit->SetGender(1);
        mOutfit->SetSkeletonKey(KeyOf("auskel_cres"));
        // The age and the skeleton key must be set before this call, which makes the copy from
        // them.
        mOutfit->CreateEmptySkeleton(mSkeleton.AsPPTypeParam());
        ASSERT_NE(mSkeleton, nullptr);
        mOutfit->SetCacheSkeleton(mSkeleton);
        mOutfit->SetCacheEnable(true);
    }
    void TearDown() override {
        mOutfit = nullptr;
        mSkeleton = nullptr;
        SampleFace::TearDown();
    }

    // A skin of the type on the skeleton with one new shape bound.
    cISkinExtension* Wear(const char* name, uint32_t type) {
        // The shape outlives this local reference because the skin and the shape node keep it.
        // Existing skins of the type are not replaced, so many skins of one type can be worn at
        // once. The result is looked up by name and is not counted: it stays valid only while the
        // skeleton or the cache holds the skin.
        cKJAutoRefCount<cShape> shape(new cShape());
        mOutfit->SkinShape(mSkeleton, mSkeleton, shape, type, name, false);
        return nKJSceneGraph::NextSkin(mSkeleton, name, nullptr);
    }
    uint32_t ShapesWorn() { return nKJSceneGraph::FindFirstShapeRef(mSkeleton)->NumShapes(); }

    cKJAutoRefCount<cQVKivoOutfitData> mOutfit;
    cKJAutoRefCount<cICompositionTreeNode> mSkeleton;
};

// The cache holds at most 11 keys, here 100 to 110 at first. The clock is moved on between uses so
// that no two entries share a time and the oldest one is certain.
TEST_F(OutfitSkinCache, ATwelfthKeyRemovesTheLeastRecentlyUsed) {
    for (uint32_t i = 0; i < 11; ++i) {
        mOutfit->CacheSkin(Skin(100 + i), Wear(std::to_string(i).c_str(), 7));
        NextMillisecond();
    }
    ASSERT_EQ(mOutfit->SkinCache().size(), 11U);
    // Using key 100 again makes 101 the oldest; a cached key removes nothing.
    mOutfit->CacheSkin(Skin(100), nKJSceneGraph::NextSkin(mSkeleton, "0", nullptr));
    EXPECT_EQ(mOutfit->SkinCache().size(), 11U);
    NextMillisecond();
    // Key 200 would be the twelfth. Key 100 was used again a moment ago, so 101 now has the
    // earliest time and makes room, leaving the size at 11.
    mOutfit->CacheSkin(Skin(200), Wear("new", 7));
    EXPECT_EQ(mOutfit->SkinCache().size(), 11U);
    EXPECT_EQ(mOutfit->SkinCache().count(Skin(101)), 0U);
    EXPECT_EQ(mOutfit->SkinCache().count(Skin(100)), 1U);
    // An entry also records the skeleton its skin was worn on.
    EXPECT_EQ(mOutfit->SkinCache().at(Skin(200)).skeleton, mSkeleton.operator->());
}

TEST_F(OutfitSkinCache, SwitchingOffOrANewSkeletonOrSkinColourLosesTheParkedSkins) {
    // Each call expects an empty cache, as it checks for a size of exactly 1. A failing assertion
    // in here leaves only the lambda, and the test goes on.
    const auto fill = [&] {
        mOutfit->CacheSkin(Skin(16), Wear("16", 7));
        ASSERT_EQ(mOutfit->SkinCache().size(), 1U);
    };
    fill();
    mOutfit->SetCacheEnable(false);
    mOutfit->SetCacheEnable(true);
    EXPECT_TRUE(mOutfit->SkinCache().empty());

    fill();
    // Setting the skeleton or the skin colour that is already set keeps the entries; only a real
    // change drops them.
    mOutfit->SetCacheSkeleton(mSkeleton);
    EXPECT_EQ(mOutfit->SkinCache().size(), 1U);
    cKJAutoRefCount<cQVKivoOutfitData> other(new cQVKivoOutfitData());
    other->CopyCacheData(mOutfit);
    EXPECT_EQ(other->SkinCache().size(), 1U);
    mOutfit->SetSkinColor(mOutfit->SkinColor());
    EXPECT_EQ(mOutfit->SkinCache().size(), 1U);
    cQVLID tone;
    tone.FromString("00000002-0000-0000-0000-000000000000");
    mOutfit->SetSkinColor(tone);
    EXPECT_TRUE(mOutfit->SkinCache().empty());

    fill();
    cKJAutoRefCount<cICompositionTreeNode> another;
    // This copy comes from the same stored skeleton but is another object, and that is enough to
    // empty the cache.
    mOutfit->CreateEmptySkeleton(another.AsPPTypeParam());
    mOutfit->SetCacheSkeleton(another);
    EXPECT_TRUE(mOutfit->SkinCache().empty());
    EXPECT_EQ(mOutfit->CacheSkeleton(), another.operator->());

    // Without a cache skeleton, or with the cache off, nothing is noted.
    mOutfit->SetCacheEnable(false);
    mOutfit->CacheSkin(Skin(16), Wear("off", 7));
    EXPECT_TRUE(mOutfit->SkinCache().empty());
}

TEST_F(OutfitSkinCache, ParkedSkinsComeBackWithTheirShapes) {
    cISkinExtension* top = Wear("16", 7);
    mOutfit->CacheSkin(Skin(16), top);
    Wear("17", 8);
    Wear("13", 10);
    ASSERT_EQ(ShapesWorn(), 3U);

    // Taking off type 7 removes both the skin and its shape, so the count goes from 3 to 2. The
    // cache entry keeps the skin alive meanwhile.
    mOutfit->CacheSkinByType(mSkeleton, 7);
    EXPECT_EQ(nKJSceneGraph::NextSkin(mSkeleton, "16", nullptr), nullptr);
    EXPECT_NE(nKJSceneGraph::NextSkin(mSkeleton, "17", nullptr), nullptr);
    EXPECT_EQ(ShapesWorn(), 2U);

    // This is a copy of the entry, so the time written to it below does not reach the cache.
    cSkinCacheEntry entry = mOutfit->SkinCache().at(Skin(16));
    mOutfit->SkinCachedEntry(mSkeleton, entry);
    // The very same extension object comes back; it is not built anew.
    EXPECT_EQ(nKJSceneGraph::NextSkin(mSkeleton, "16", nullptr), top);
    EXPECT_EQ(ShapesWorn(), 3U);

    // Still attached: nothing changes, not even the time.
    entry.lastUse = 5;
    mOutfit->SkinCachedEntry(mSkeleton, entry);
    EXPECT_EQ(entry.lastUse, 5U);
    EXPECT_EQ(ShapesWorn(), 3U);

    // A skin no entry holds is removed for good.
    mOutfit->CacheSkinByType(mSkeleton, 8);
    EXPECT_EQ(nKJSceneGraph::NextSkin(mSkeleton, "17", nullptr), nullptr);
    EXPECT_EQ(ShapesWorn(), 2U);
    EXPECT_EQ(mOutfit->SkinCache().size(), 1U);
}

// True means that there is nothing left to wait for, so a part without entries counts as loaded.
// Note the order of the arguments: EntryKey takes the part first, ResourcesLoaded the category.
TEST_F(OutfitSkinCache, APartIsLoadedUntilAnEntryMeshIsMissing) {
    mOutfit->SetupNakedEntries();
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(4, 0x002), {Skin(16)});
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(1, 0x008), {Skin(13)});
    struct Case {
        uint32_t category;
        uint32_t part;
        bool loaded;
    } const cases[] = {
        {0x001, 4, true},  // no list
        {0x002, 4, true},  // only an entry of another category
        {0x080, 8, false}, // the naked body's mesh is not in memory
        {0x080, 1, false}, // the naked hair is looked for in the hair category
        {0x008, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << " " << c.part);
        EXPECT_EQ(mOutfit->ResourcesLoaded(c.category, c.part), c.loaded);
    }
}

class OutfitPreload : public nQVOutfitTest::CharacterServices {
protected:
    // The character data is written as well, because the skin numbers used below have to lead to
    // real meshes and materials.
    void SetUp() override { StartServices(true); }
};

TEST_F(OutfitPreload, AllPartsOfTheDefaultClothingAreRequestedInPartOrder) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit(new cQVKivoOutfitData());
    outfit->SetAge(0x08);
    outfit->SetGender(1);
    outfit->SetupNakedEntries();
    outfit->SetEntryList(cQVKivoOutfitData::EntryKey(1, 0x001), {Skin(13)});
    outfit->SetEntryList(cQVKivoOutfitData::EntryKey(2, 0x001), {Skin(17), Skin(12)});
    outfit->SetEntryList(cQVKivoOutfitData::EntryKey(4, 0x001), {Skin(16)});
    outfit->SetEntryList(cQVKivoOutfitData::EntryKey(16, 0x001), {Skin(17)});
    outfit->SetEntryList(cQVKivoOutfitData::EntryKey(8, 0x001), {Skin(16)});
    // Requests made during the setup are dropped, so that only those of PreloadShapes are
    // compared.
    mSystem->Preloads().clear();
    outfit->PreloadShapes(0xFFFFFFFF, 0);
    std::vector<Key> requested;
    for (const auto& preload : mSystem->Preloads()) {
        // Texture preloads (none here: no material reader is registered) go with other arguments.
        if (preload.secondFlag) {
            EXPECT_EQ(preload.first, 0U);
            EXPECT_EQ(preload.second, 60000U);
            EXPECT_FALSE(preload.firstFlag);
            requested.push_back(preload.key);
        }
    }
    // Face skin 12 is of the naked category only and is passed over.
    const std::vector<Key> expected = {
        KeyOf("kvhair_short_cres"), KeyOf("kvbottom_jeans_cres"), KeyOf("kvface_naked_txmt"),
        KeyOf("kvtop_tee_cres"),    KeyOf("kvbody_naked_txmt"),   KeyOf("kvbottom_jeans_cres"),
        KeyOf("kvbody_naked_txmt"), KeyOf("kvtop_tee_cres"),      KeyOf("kvbody_naked_txmt"),
    };
    // The parts come in the order 1, 2, 4, 16, 8, not by number. The hair gives only its mesh,
    // while the four other skins give a mesh followed by a material: 1 + 4 * 2 = 9 requests.
    // Repeats are kept, so the body material is asked for three times.
    EXPECT_EQ(requested, expected);

    mSystem->Preloads().clear();
    // The second argument is a set of parts: 0x14 is 4 and 16. Part 4 comes first, so its top
    // leads the requests.
    outfit->PreloadShapes(0x001, 0x14);
    ASSERT_GE(mSystem->Preloads().size(), 1U);
    EXPECT_EQ(mSystem->Preloads().front().key, KeyOf("kvtop_tee_cres"));
}

} // namespace
