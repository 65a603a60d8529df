// Completing a character at random and finding its entry keys, over the sample installation's catalog
// with the skin catalog and the face system running.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitRandom.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

// The category bit of the naked entries, which are rebuilt from age, gender and fitness and are
// not drawn.
constexpr uint16_t kNaked = 0x080;
constexpr const char* kFallbackSkin = "b9a94827-7544-450c-a8f4-6f643ae89a71";
constexpr const char* kFallbackHair = "00000001-0000-0000-0000-000000000000";
constexpr const char* kElderHair = "00000005-0000-0000-0000-000000000000";
constexpr const char* kBeard = "7f00c001-0000-0000-0000-000000000017";
// One bit per category, the naked one included, so a loop over it covers each category once.
const uint16_t kAllCategories[] = {0x001, 0x002, 0x004, 0x008, 0x010, 0x020,
                                   0x040, 0x080, 0x100, 0x200, 0x400};

// Key of a skin entry in the sample's character group. The numbers in the tests and their
// comments, such as hair 13, are this instance.
Key Skin(uint32_t number) {
    return Key(0xEBCF3E27, nQVSampleGame::kCharacterGroup, number);
}

cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// Steers every draw: the answer of `pick`(n, index of the draw), with each n noted.
class RecordingRandom {
public:
    explicit RecordingRandom(std::function<uint32_t(uint32_t, size_t)> pick) : mPick(std::move(pick)) {
        // The callback holds `this`, so the object must stay where it is until the destructor
        // takes the callback out.
        SetOutfitRandomSource([this](uint32_t n) {
            mDraws.push_back(n);
            // The draw is noted before the answer is asked for, so the first draw has index 0.
            return mPick(n, mDraws.size() - 1);
        });
    }
    ~RecordingRandom() { SetOutfitRandomSource({}); }
    // A copy would leave the callback pointing at the first object, and whichever went first would
    // remove the source for both.
    RecordingRandom(const RecordingRandom&) = delete;
    RecordingRandom& operator=(const RecordingRandom&) = delete;

    // Since n is the number of choices, this tells how often something was drawn from n
    // candidates.
    size_t Count(uint32_t n) const { return size_t(std::count(mDraws.begin(), mDraws.end(), n)); }

private:
    std::function<uint32_t(uint32_t, size_t)> mPick;
    std::vector<uint32_t> mDraws;
};

class OutfitRandomize : public nQVFaceTest::SampleFace {
protected:
    void SetUp() override {
        SampleFace::SetUp();
        // Made after the base setup, so the skin catalog and face system are already running when
        // the outfit is used.
        mOutfit = new cQVKivoOutfitData();
        mOutfit->SetSpecies(1);
    }
    void TearDown() override {
        // The outfit is released before the systems it uses are torn down.
        mOutfit = nullptr;
        SampleFace::TearDown();
    }

    // A set bit in `validParts` means the part is already decided. Randomize fills in the cleared
    // ones, so 0xFFFF & ~kValidHair asks for new hair and nothing else.
    void Person(uint32_t age, uint32_t gender, uint32_t validParts) {
        mOutfit->SetAge(age);
        mOutfit->SetGender(gender);
        mOutfit->SetValidParts(validParts);
    }

    // Returns an empty vector for a missing list as well as for an empty one; Has tells the two
    // apart.
    std::vector<Key> List(uint16_t part, uint16_t category) const {
        const tResourceKeyList* list = mOutfit->GetEntryList(part, category);
        return list != nullptr ? std::vector<Key>(list->begin(), list->end()) : std::vector<Key>{};
    }
    bool Has(uint16_t part, uint16_t category) const {
        return mOutfit->GetEntryList(part, category) != nullptr;
    }

    cKJAutoRefCount<cQVKivoOutfitData> mOutfit;
};

// With all parts valid nothing is drawn, but the naked body is still looked up again: the made-up
// Skin(99) is replaced by 10, and part 2 gets 12.
TEST_F(OutfitRandomize, ACompleteRecordOnlyGetsItsNakedEntriesRebuilt) {
    Person(0x08, 1, 0xFFFF);
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(8, kNaked), {Skin(99)});
    mOutfit->Randomize(0xFFFFFFFF, 0);
    EXPECT_EQ(List(8, kNaked), std::vector<Key>{Skin(10)});
    EXPECT_EQ(List(2, kNaked), std::vector<Key>{Skin(12)});
    for (uint16_t part : {1, 4, 16}) {
        EXPECT_FALSE(Has(part, kNaked)) << part;
    }
    EXPECT_EQ(mOutfit->ValidParts(), 0xFFFF);
    EXPECT_EQ(mOutfit->EntryKeys().size(), 2U);
}

// Level 2 selects body 11 where the same adult at normal fitness gets 10.
TEST_F(OutfitRandomize, TheFatNakedBodyFollowsTheFitnessLevel) {
    Person(0x08, 1, 0xFFFF);
    mOutfit->SetFitnessLevel(2);
    mOutfit->SetupNakedEntries();
    EXPECT_EQ(List(8, kNaked), std::vector<Key>{Skin(11)});
}

TEST_F(OutfitRandomize, NothingRequiredTakesEverySkinButNoTone) {
    // Adult (index 4 of six), male (r < 50), normal fitness, every list pick at index 0, every r 0 so that
    // each category gets a top and a bottom where it has them.
    RecordingRandom random([](uint32_t n, size_t) { return n == 6 ? 4U : 0U; });
    // No part is valid, so age, gender, tones, hair and clothing all have to be filled in.
    mOutfit->SetValidParts(0);
    mOutfit->Randomize(0, 0);
    EXPECT_EQ(mOutfit->Age(), 0x08);
    EXPECT_EQ(mOutfit->Gender(), 2);
    EXPECT_EQ(mOutfit->FitnessLevel(), 0U);
    EXPECT_EQ(mOutfit->Stretch(), 1.0F);
    // With no flags asked for, no tone is a candidate, so both colours are the fallbacks, although
    // skins are still picked.
    EXPECT_EQ(mOutfit->SkinColor(), Id(kFallbackSkin));
    EXPECT_EQ(mOutfit->HairColor(), Id(kFallbackHair));
    EXPECT_EQ(mOutfit->ValidParts(), 0x1FF);
    Key skeleton;
    nKJSceneGraph::CreateKeyFromName(&skeleton, "auskel_cres", 0, nullptr);
    EXPECT_EQ(mOutfit->SkeletonKey(), skeleton);
    // Hair 13 (flags 4) is a candidate with nothing asked for; every category but the naked one wears it.
    for (uint16_t category : kAllCategories) {
        EXPECT_EQ(List(1, category), category == kNaked ? std::vector<Key>{} : std::vector<Key>{Skin(13)})
            << category;
    }
    // Category 0x001 is dressed with a top (part 4) and a bottom (part 16), while 0x020 below gets
    // one full body (part 8).
    EXPECT_EQ(List(4, 0x001), std::vector<Key>{Skin(16)});
    EXPECT_EQ(List(16, 0x001), std::vector<Key>{Skin(17)});
    EXPECT_EQ(List(8, 0x020), std::vector<Key>{Skin(18)});
    EXPECT_FALSE(Has(4, 0x400));
}

// Uses the built-in source instead of a steered one. Seeding at the start of each round with a new
// outfit makes both rounds begin from the same state.
TEST_F(OutfitRandomize, TheSameSeedGivesTheSameCharacter) {
    std::vector<std::string> outcomes;
    for (int round = 0; round < 2; ++round) {
        SetOutfitRandomSeed(0x5EED1234);
        mOutfit = new cQVKivoOutfitData();
        mOutfit->SetValidParts(0);
        mOutfit->Randomize(0xFFFFFFFF, 0);
        outcomes.push_back(std::to_string(mOutfit->Age()) + " " + std::to_string(mOutfit->Gender()) + " " +
                           std::to_string(mOutfit->FitnessLevel()) + " " + mOutfit->SkinColor().ToString() +
                           " " + mOutfit->HairColor().ToString() + " " +
                           std::to_string(mOutfit->EntryKeys().size()));
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
}

// The flags passed to Randomize filter hair and clothing just as they filter tones.
TEST_F(OutfitRandomize, RequiredFlagsLimitTheSkinsAsWell) {
    RecordingRandom random([](uint32_t, size_t) { return 0U; });
    Person(0x08, 1, 0xFFFF & ~(kValidHair | kValidClothing));
    mOutfit->Randomize(1, 0);
    // Hair 13 has flags 4 and 14 flags 0: neither is asked for, and no clothing has flags 1.
    EXPECT_FALSE(Has(1, 0x001));
    EXPECT_FALSE(Has(4, 0x001));
    // A part counts as valid once it has been tried, even if no candidate was found for it.
    EXPECT_EQ(mOutfit->ValidParts(), 0xFFFF);
}

// Runs an elder through both possible picks and collects the tones, so the two sets show the whole
// candidate lists.
TEST_F(OutfitRandomize, AnElderDrawsOnlyTheAskedForTones) {
    std::set<std::string> skins;
    std::set<std::string> hairs;
    // Both candidate lists hold two tones (tone 3 and hair tone 6 have flags 2 only); each index is drawn.
    for (uint32_t index : {0U, 1U}) {
        RecordingRandom random([&](uint32_t, size_t) { return index; });
        Person(0x10, 1, 0xFFFF & ~(kValidSkinColor | kValidHairColor));
        mOutfit->Randomize(1, 0);
        // One draw for the skin tone and one for the hair tone, each out of two. A third candidate
        // in either list would change the n and fail here.
        EXPECT_EQ(random.Count(2), 2U);
        skins.insert(mOutfit->SkinColor().ToString());
        hairs.insert(mOutfit->HairColor().ToString());
    }
    EXPECT_EQ(skins, (std::set<std::string>{"00000002-0000-0000-0000-000000000000", kFallbackSkin}));
    EXPECT_EQ(hairs, (std::set<std::string>{kFallbackHair, kElderHair}));
}

// A baby without hair gets the naked face skin, 12, in the hair part of every category, the naked
// one included.
TEST_F(OutfitRandomize, ABaldBabyWearsItsFaceSkinAsHair) {
    RecordingRandom random([](uint32_t, size_t) { return 0U; });
    Person(0x20, 1, 0xFFFF & ~(kValidHair | kValidFace | kValidEyeColor));
    mOutfit->Randomize(0xFFFFFFFF, 0);
    for (uint16_t category : kAllCategories) {
        EXPECT_EQ(List(1, category), std::vector<Key>{Skin(12)}) << category;
    }
    // Only the hair bit is added: for a baby the face and eye colour stay undecided, and the undo
    // count of 0 below shows that the face system was not changed.
    EXPECT_EQ(mOutfit->ValidParts(), 0xFFFF & ~(kValidFace | kValidEyeColor));
    EXPECT_EQ(mSystem->UndoCount(), 0U);
}

TEST_F(OutfitRandomize, EmptyCandidateListsGiveNoPick) {
    // A draw out of zero choices would have no valid index, so an empty list must be noticed
    // before the random source is called.
    RecordingRandom random([](uint32_t n, size_t) {
        EXPECT_GT(n, 0U);
        return 0U;
    });
    // No overlay has flag 1: the blush and eye lists are empty, and the eye colour stays.
    const cQVLID eyes = Id("7f00c001-0000-0000-0000-0000000000aa");
    Person(0x08, 2, 0xFFFF & ~(kValidFace | kValidEyeColor));
    mOutfit->SetEyeColor(eyes);
    mOutfit->Randomize(1, 0);
    EXPECT_EQ(mOutfit->EyeColor(), eyes);
    // The bits are set although nothing was picked.
    EXPECT_EQ(mOutfit->ValidParts(), 0xFFFF);

    // A baby of a species without a naked face: bald, and nothing stands in for its hair.
    Person(0x20, 1, 0xFFFF & ~kValidHair);
    mOutfit->SetSpecies(2);
    mOutfit->Randomize(0, 0);
    for (uint16_t category : kAllCategories) {
        EXPECT_FALSE(Has(1, category)) << category;
    }
    EXPECT_EQ(mOutfit->ValidParts(), 0xFFFF);
}

// Only adult and elder men make the extra draw out of 100 for the beard. It has to exceed 25: 25
// gives none and 26 gives one, so 74 of the 100 values do.
TEST_F(OutfitRandomize, OnlyMenPastChildhoodDrawForTheBeard) {
    struct Case {
        uint32_t age;
        uint32_t gender;
        uint32_t r;
        // Two draws of 100 where the beard is drawn for, one where only the glasses are.
        size_t hundredDraws;
        bool beard;
    } const cases[] = {
        {0x08, 2, 25, 2, false}, {0x08, 2, 26, 2, true},  {0x08, 2, 99, 2, true},  {0x10, 2, 26, 2, true},
        {0x08, 1, 99, 1, false}, {0x01, 2, 99, 1, false}, {0x02, 2, 99, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.age << " " << c.gender << " " << c.r);
        // The first draw of 100 is the beard's when there is one; the glasses (r > 90) stay off.
        bool first = true;
        RecordingRandom random([&](uint32_t n, size_t) {
            if (n != 100) {
                return 0U;
            }
            const uint32_t r = first ? c.r : 0U;
            first = false;
            return r;
        });
        Person(c.age, c.gender, 0xFFFF & ~(kValidFace | kValidEyeColor));
        mOutfit->Randomize(0, 0);
        EXPECT_EQ(random.Count(100), c.hundredDraws);
        // The cases share one face system, so a false after a true also shows that the beard of
        // the case before was taken off.
        EXPECT_EQ(mSystem->OverlayOperation(3, 0, kBeard), c.beard);
        EXPECT_EQ(mOutfit->ValidParts(), 0xFFFF);
        // Eye colour: the first sub-type 3 overlay.
        EXPECT_EQ(mOutfit->EyeColor(), Id("7f00c001-0000-0000-0000-000000000015"));
    }
}

// Category 0x400 is passed over with these flags, so its clothing must survive even though new
// clothing is asked for; 0x001 is dressed as usual.
TEST_F(OutfitRandomize, CategoriesSkippedByTheirFlagsKeepTheirClothing) {
    RecordingRandom random([](uint32_t, size_t) { return 0U; });
    Person(0x08, 1, 0xFFFF & ~kValidClothing);
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(4, 0x400), {Skin(16)});
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(8, 0x400), {Skin(18)});
    mOutfit->Randomize(0, 0);
    EXPECT_EQ(List(4, 0x400), std::vector<Key>{Skin(16)});
    EXPECT_EQ(List(8, 0x400), std::vector<Key>{Skin(18)});
    EXPECT_EQ(List(4, 0x001), std::vector<Key>{Skin(16)});
}

// Part 8 covers both halves of the body, 4 the upper and 16 the lower. The naked body stands in
// only if the category has nothing in any of them, so that it never covers up for half an outfit.
TEST_F(OutfitRandomize, OutfitKeysFallBackOnlyWhereTheOtherHalfIsMissing) {
    Person(0x08, 1, 0xFFFF);
    mOutfit->SetupNakedEntries();
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(8, 0x001), {Skin(18)});
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(4, 0x002), {Skin(16)});
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(1, 0x002), {Skin(14), Skin(13)});
    struct Case {
        uint32_t category;
        uint32_t part;
        bool allowDefaults;
        bool found;
        bool usedDefault;
        std::vector<Key> keys;
    } const cases[] = {
        {0x001, 16, true, false, false, {Skin(77)}}, // a full body and no bottom: no default
        {0x001, 4, true, false, false, {Skin(77)}},
        {0x002, 8, true, false, false, {Skin(77)}}, // a top and no full body
        {0x004, 8, true, true, true, {Skin(10)}},   // nothing of either half: the naked body
        {0x004, 8, false, false, false, {Skin(77)}},
        {0x002, 1, true, true, false, {Skin(14), Skin(13)}},
        {0x001, 8, false, true, false, {Skin(18)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << " " << c.part << " " << c.allowDefaults);
        // Filled beforehand to tell the results apart: a miss leaves Skin(77) in the list, a hit
        // replaces it.
        tResourceKeyList keys{Skin(77)};
        bool usedDefault = false;
        EXPECT_EQ(mOutfit->GetOutfitKeysByCategory(c.category, c.part, keys, c.allowDefaults, usedDefault),
                  c.found);
        EXPECT_EQ(usedDefault, c.usedDefault);
        EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), c.keys);
    }
}

// Both lists stay stored for the same part and category. The switch only chooses which one is
// returned, so turning it off brings 16 back.
TEST_F(OutfitRandomize, OverrideListsWinWhileTheyAreUsed) {
    Person(0x08, 1, 0xFFFF);
    mOutfit->SetEntryList(cQVKivoOutfitData::EntryKey(4, 0x001), {Skin(16)});
    mOutfit->AddOverrideEntry(4, 0x001, Skin(18));
    for (bool use : {true, false}) {
        mOutfit->SetUseSkinOverrides(use);
        tResourceKeyList keys;
        bool usedDefault = false;
        EXPECT_TRUE(mOutfit->GetOutfitKeysByCategory(0x001, 4, keys, false, usedDefault));
        EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), std::vector<Key>{Skin(use ? 18 : 16)});
    }
}

// Looks for default skins in the current hair tone and, if candidates exist but none is a default,
// changes the outfit to the fallback tone and tries once more. The changed colour stays, whether
// the second try succeeds or not.
TEST_F(OutfitRandomize, DefaultKeysRetryOnceWithTheFallbackHairTone) {
    Person(0x08, 1, 0xFFFF);
    // Hair tone C-06 finds only hair 14, which is no default; the fallback tone finds 13 (flags 4).
    mOutfit->SetHairColor(Id("7f00c001-0000-0000-0000-000000000006"));
    tResourceKeyList keys{Skin(77)};
    EXPECT_TRUE(mOutfit->GetDefaultOutfitKeysByCategory(0x001, 1, keys));
    // The found key is added after Skin(77), unlike GetOutfitKeysByCategory, which replaces what
    // the list held.
    EXPECT_EQ(std::vector<Key>(keys.begin(), keys.end()), (std::vector<Key>{Skin(77), Skin(13)}));
    EXPECT_EQ(mOutfit->HairColor(), Id(kFallbackHair));

    // No bottom is a default: the colour changes, the second miss answers false.
    mOutfit->SetAge(0x10);
    keys.clear();
    EXPECT_FALSE(mOutfit->GetDefaultOutfitKeysByCategory(0x001, 16, keys));
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(mOutfit->HairColor(), Id(kElderHair));
    // Nothing at all in the category: false, the colour left.
    EXPECT_FALSE(mOutfit->GetDefaultOutfitKeysByCategory(0x400, 16, keys));
    EXPECT_EQ(mOutfit->HairColor(), Id(kElderHair));
}

// An empty list is valid because there is nothing in it that could be absent; one key without a
// resource is enough to make a list invalid.
TEST_F(OutfitRandomize, KeyListsAreValidOnlyWhenEveryResourceExists) {
    EXPECT_TRUE(mOutfit->IsOutfitKeyListValid({}));
    EXPECT_FALSE(mOutfit->IsOutfitKeyListValid({Skin(77)}));
    EXPECT_FALSE(mOutfit->IsOutfitKeyListValid({Key(0x49596978, 0, 1)}));
}

} // namespace
