// The alternate outfits, the hair fitting and the randomize button, over the sample installation's
// character and catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/JQHairFitting.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/internal/JQHairChoice.h"
#include "app/editor/tests/JQEditorCharacters.h"
#include "app/editor/tests/JQEditorRecorders.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "family/charcore/outfits/QVOutfitRandom.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQUICreateKivo;
using nQVMKRCore::cIQVKivoOutfitData;
using nQVMKRCore::cQVHairToneEntry;
using nQVMKRCore::cQVSkinEntry;
using Instances = std::vector<uint32_t>;

// Used twice in one test, to draw the same outfits for a second editor.
constexpr uint32_t kSeed = 0x5EED;
constexpr uint32_t kSkinToneMode = 0x4211;

// Lets the tables below name skeletons by text while the comparison is made on resource keys, the
// form in which an outfit holds them.
cVXPersistResourceKey Skeleton(const char* name) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    return key;
}

class EditorOutfits : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(UseSampleCharacter(*program, mSamplePackage)) << "the sample character did not load";
        nQVMKRCore::SetOutfitRandomSeed(kSeed);
        Log().clear();
    }
    // The count is read after the base tear-down, when the editor and its history are expected to
    // be gone. The tests hand over actions made with new and never delete them, so a remaining one
    // means that a reference was not released.
    void TearDown() override {
        EditorTest::TearDown();
        EXPECT_EQ(RecordingAction::sLiving, 0);
    }
    cKJAutoRefCount<cIVXPersistDBSegment> mSamplePackage;
    // Returns texts rather than pointers, so the result can still be compared after the editor
    // that owned the outfits has been destroyed.
    std::vector<std::string> Outfits() const {
        std::vector<std::string> all;
        for (std::size_t index = 0; index < editor->GetAlternateOutfitCount(); ++index) {
            all.push_back(Snapshot(*editor->GetAlternateOutfit(index)));
        }
        return all;
    }
};

TEST_F(EditorOutfits, SetupOutfitsMakesTenOutfitsAndCopiesTheCharactersOwn) {
    // Read before the editor is made, to be compared at the end with what its set-up leaves
    // behind.
    const uint16_t previewParts = controller().mPreview->ValidParts();
    MakeEditor();
    ASSERT_EQ(editor->GetAlternateOutfitCount(), 10u);
    struct tSkeleton {
        uint32_t age;
        const char* name;
        float stretch;
    };
    // One row for two outfits: index / 2 picks the row and index % 2 + 1 the gender. Index 7 gives
    // row 3, age 8, and gender 2. Age 4 shares its skeleton with ages 8 and 16 and differs by the
    // stretch.
    const tSkeleton skeletons[] = {
        {1, "puskel_cres", 1.0F}, {2, "cuskel_cres", 1.0F},  {4, "auskel_cres", 0.94F},
        {8, "auskel_cres", 1.0F}, {16, "auskel_cres", 1.0F},
    };
    for (std::size_t index = 0; index < 10; ++index) {
        const cIQVKivoOutfitData& outfit = *editor->GetAlternateOutfit(index);
        const tSkeleton& expected = skeletons[index / 2];
        SCOPED_TRACE(Snapshot(outfit));
        EXPECT_EQ(outfit.Age(), expected.age);
        EXPECT_EQ(outfit.Gender(), index % 2 + 1);
        EXPECT_EQ(outfit.SkeletonKey(), Skeleton(expected.name));
        EXPECT_FLOAT_EQ(outfit.Stretch(), expected.stretch);
        EXPECT_EQ(outfit.ValidParts(), 0xFFF7) << "all but the face";
        EXPECT_EQ(outfit.Species(), 1);
        EXPECT_EQ(outfit.EyeColor(), SampleId(21));
        EXPECT_EQ(outfit.SkinColor(), controller().mPreview->SkinColor());
        EXPECT_EQ(outfit.ActiveCategory(), 0x001);
    }
    // Index 6 is age 8 with gender 1, the pair the sample character has, so this outfit is copied
    // instead of drawn.
    const cIQVKivoOutfitData& own = *editor->GetAlternateOutfit(6);
    EXPECT_EQ(Worn(own, 4, 0x001), (Instances{16}));
    EXPECT_EQ(Worn(own, 16, 0x001), (Instances{17}));
    EXPECT_EQ(Worn(own, 1, 0x001), (Instances{13}));
    // Not randomised: the clothing of every category is the character's (a random adult also wears the
    // suit of Formal).
    for (uint16_t part : {4, 8, 16}) {
        for (uint16_t category = 1; category <= 0x400; category <<= 1) {
            if (category != 0x080) {
                EXPECT_EQ(Worn(own, part, category), Worn(*controller().mPreview, part, category))
                    << "part " << part << " category " << category;
            }
        }
    }
    // The neighbour of the same age but gender 2 is a drawn one and does wear the suit, which
    // gives the comparison above its contrast.
    EXPECT_EQ(Worn(*editor->GetAlternateOutfit(7), 8, 0x020), (Instances{18}));
    EXPECT_EQ(controller().mPreview->ValidParts(), previewParts) << "the preview's valid parts are put back";

    // The same seed gives the same nine random outfits, and the character's own again.
    const std::vector<std::string> first = Outfits();
    DestroyEditor();
    // Drawing moves the generator on, so it has to be seeded again before the second editor is
    // made; otherwise the nine drawn outfits would come from a later point of the sequence.
    nQVMKRCore::SetOutfitRandomSeed(kSeed);
    MakeEditor();
    EXPECT_EQ(Outfits(), first);
}

TEST_F(EditorOutfits, WithoutAPreviewCharacterNoOutfitIsMadeAndRandomizeKeepsTheHistory) {
    // Cleared before the editor is made, so the set-up itself finds no character to build outfits
    // from.
    controller().mPreview = nullptr;
    MakeEditor();
    EXPECT_EQ(editor->GetAlternateOutfitCount(), 0u);
    editor->AddAction(new RecordingAction("kept"));
    editor->RandomizeKivo();
    // The entry the editor starts with and the added action. A randomize that went through would
    // leave a fresh history of one entry.
    EXPECT_EQ(editor->GetHistorySize(), 2u);
    EXPECT_EQ(controller().mMerges, 0);
}

TEST_F(EditorOutfits, HairIsFittedIntoEveryCategoryButTheNakedOneAndTryOn) {
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> hair = LoadSkin(SampleSkinKey(13));
    ASSERT_NE(hair, nullptr);
    struct tCase {
        uint8_t age;
        Instances fitted;
    };
    // Toddlers wear no sample hair: every category but the two skipped ones is left without.
    for (const tCase& item : {tCase{8, {13}}, tCase{16, {13}}, tCase{1, {}}}) {
        SCOPED_TRACE("age " + std::to_string(item.age));
        cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> outfit(new nQVMKRCore::cQVKivoOutfitData());
        outfit->SetAge(item.age);
        outfit->SetGender(1);
        outfit->SetSpecies(1);
        for (uint16_t category = 1; category <= 0x400; category <<= 1) {
            // Hair 14 serves as a marker that differs from the fitted hair 13. Afterwards 14 means
            // untouched, 13 means fitted, and nothing means cleared.
            outfit->AddEntry(1, category, SampleSkinKey(14));
        }
        nPendra::ApplyHairToOutfit(outfit, hair);
        for (uint16_t category = 1; category <= 0x400; category <<= 1) {
            SCOPED_TRACE("category " + std::to_string(category));
            // In these two categories the marker must survive even at age 1, where the others are
            // emptied.
            const bool skipped = category == 0x080 || category == 0x400;
            EXPECT_EQ(Worn(*outfit, 1, category), skipped ? Instances{14} : item.fitted);
        }
        if (!item.fitted.empty()) {
            // No hair tone was set on this outfit, and the default one is expected once a hair has
            // been fitted.
            EXPECT_EQ(outfit->HairColor(), nPendra::kDefaultHairTone);
        }
    }
    // Nothing is asked of a missing outfit or hair.
    nPendra::ApplyHairToOutfit(nullptr, hair);
    // A missing hair does not clear the old one: the preview keeps its 13.
    nPendra::ApplyHairToOutfit(controller().mPreview, nullptr);
    EXPECT_EQ(Worn(*controller().mPreview, 1, 0x001), (Instances{13}));
}

// In-memory entries for the two hair choices.
class HairChoice : public ::testing::Test {
protected:
    // The fixture keeps a reference to each entry, so the returned plain pointer stays valid for
    // the whole test and must not be released by the caller.
    const nQVMKRCore::cIQVSkinEntry* Skin(uint32_t instance, const cQVLID& family, const cQVLID& tone,
                                          uint32_t flags = 0) {
        auto* skin = new cQVSkinEntry();
        skin->SetKey(SampleSkinKey(instance));
        skin->SetFamilyId(family);
        skin->SetHairTone(tone);
        skin->SetFlags(flags);
        mHeld.emplace_back(skin);
        return skin;
    }
    // The ages are a mask of age bits: 0x0F covers 1, 2, 4 and 8, 0x10 covers 16 alone, and 0x3F
    // covers all five ages used here. The fixture holds the entry, as with the skins.
    const nQVMKRCore::cIQVHairToneEntry* Tone(const cQVLID& family, uint8_t ages) {
        auto* tone = new cQVHairToneEntry();
        tone->SetFamilyId(family);
        tone->SetAge(ages);
        mHeldTones.emplace_back(tone);
        return tone;
    }

    // The family and tone asked for in the tests; mOther is a family that must not match.
    const cQVLID mFamily = SampleId(13);
    const cQVLID mOther = SampleId(99);
    const cQVLID mTone = SampleId(6);
    const cQVLID mElder = nPendra::kElderHairTone;
    const cQVLID mDefault = nPendra::kDefaultHairTone;
    std::vector<cKJAutoRefCount<cQVSkinEntry>> mHeld;
    std::vector<cKJAutoRefCount<cQVHairToneEntry>> mHeldTones;
};

TEST_F(HairChoice, TheFirstRuleThatYieldsASkinChoosesIt) {
    struct tCase {
        const char* name;
        std::vector<const nQVMKRCore::cIQVSkinEntry*> skins;
        bool elder;
        uint32_t chosen; // 0: none
    };
    // The key asked for is that of skin 2 in each case, yet a matching key is not enough: under
    // "no rule" skin 2 is present in tone 7 and nothing is chosen. The two elder cases use the
    // same skins, and the flag alone turns the answer from 2 to 1. In "the last in the tone or the
    // elder tone", 2 wins over 1 by coming later, while 3 does not count because its tone is the
    // default.
    const tCase cases[] = {
        {"the hair itself", {Skin(1, mFamily, mTone), Skin(2, mFamily, mTone)}, false, 2},
        {"family and tone",
         {Skin(1, mOther, mTone, 4), Skin(2, mFamily, mTone), Skin(3, mFamily, mTone)},
         false,
         2},
        {"an elder's family in the elder tone",
         {Skin(1, mOther, mElder, 4), Skin(2, mFamily, mElder)},
         true,
         2},
        {"not for a younger one", {Skin(1, mOther, mElder, 4), Skin(2, mFamily, mElder)}, false, 1},
        {"a replacement in the tone", {Skin(1, mOther, mTone), Skin(2, mOther, mTone, 4)}, false, 2},
        {"the last in the tone or the elder tone",
         {Skin(1, mOther, mTone), Skin(2, mOther, mElder), Skin(3, mFamily, mDefault)},
         false,
         2},
        {"the family in the default tone",
         {Skin(1, mOther, mDefault, 4), Skin(2, mFamily, mDefault)},
         false,
         2},
        {"a replacement in the default tone",
         {Skin(1, mOther, mDefault), Skin(2, mOther, mDefault, 4)},
         false,
         2},
        {"no rule", {Skin(1, mOther, mDefault), Skin(2, mFamily, SampleId(7))}, false, 0},
        {"an empty list", {}, false, 0},
    };
    for (const tCase& item : cases) {
        SCOPED_TRACE(item.name);
        ivector<const nQVMKRCore::cIQVSkinEntry*> skins(item.skins.begin(), item.skins.end());
        const nQVMKRCore::cIQVSkinEntry* chosen =
            nPendra::ChooseHair(skins, mFamily, mTone, SampleSkinKey(2), item.elder);
        if (item.chosen == 0) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            // The cast is needed because the base accessor cannot be called on a const entry;
            // nothing is modified through it.
            EXPECT_EQ(const_cast<nQVMKRCore::cIQVSkinEntry*>(chosen)->AsIQVSkinEntryBase()->GetKey(),
                      SampleSkinKey(item.chosen));
        }
    }
}

TEST_F(HairChoice, ATheToneNotMadeForTheAgeFallsBackUnlessTheFamilyHasTheAgesOwnTone) {
    // At age 4 the first tone fits, since 0x0F contains bit 4. At age 16 it does not, since 0x0F
    // and 0x10 share no bit, and a fallback has to be found.
    ivector<const nQVMKRCore::cIQVHairToneEntry*> tones{Tone(mTone, 0x0F), Tone(mElder, 0x10),
                                                        Tone(mDefault, 0x3F)};
    int queries = 0;
    // Stands in for the catalog query, finds no skins and counts its calls, so the test can tell
    // whether a query was made at all.
    const auto none = [&queries](ivector<const nQVMKRCore::cIQVSkinEntry*>& skins) {
        ++queries;
        skins.clear();
    };
    EXPECT_EQ(nPendra::HairToneForAge(tones, mFamily, mTone, 4, none), mTone) << "made for teens";
    EXPECT_EQ(queries, 0) << "no query while the tone fits";
    EXPECT_EQ(nPendra::HairToneForAge(tones, mFamily, mTone, 16, none), mElder);
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(nPendra::HairToneForAge(tones, mFamily, SampleId(98), 8, none), mDefault) << "an unknown tone";

    const nQVMKRCore::cIQVSkinEntry* elderSkin = Skin(5, mFamily, mElder);
    const nQVMKRCore::cIQVSkinEntry* otherElder = Skin(6, mOther, mElder);
    const auto withElder = [&](ivector<const nQVMKRCore::cIQVSkinEntry*>& skins) {
        // The matching skin comes second on purpose of the check: a search that looked at the
        // first entry alone would find the other family and give the elder tone.
        skins = {otherElder, elderSkin};
    };
    EXPECT_EQ(nPendra::HairToneForAge(tones, mFamily, mTone, 16, withElder), mTone)
        << "the family's elder skin keeps the tone";
    // An elder skin of another family does not count, so the result is the same as with no skins.
    const auto otherOnly = [&](ivector<const nQVMKRCore::cIQVSkinEntry*>& skins) { skins = {otherElder}; };
    EXPECT_EQ(nPendra::HairToneForAge(tones, mFamily, mTone, 16, otherOnly), mElder);
}

// Adds the row override to the outfit fixture, so that randomizing can be watched with a current
// panel that records its notices.
class EditorRandomize : public EditorOutfits {
protected:
    TaskRowOverride mRow{kSkinToneMode};
};

TEST_F(EditorRandomize, ATeenIsRedrawnWithItsAgeGenderFitnessAndCategoryInAFreshHistory) {
    cIQVKivoOutfitData* preview = controller().mPreview;
    // Age, fitness and category are all moved off the values the sample starts with, and before
    // the editor is made, so keeping them can be told from falling back to the sample's own.
    preview->SetAge(4);
    preview->SetFitnessLevel(2);
    preview->SetActiveCategory(0x020);
    MakeEditor();
    editor->SetUIMode(kSkinToneMode);
    ASSERT_TRUE(editor->VXPaint());
    ASSERT_NE(editor->GetCurrentTask(), nullptr);
    // Makes the history two entries long, so that its restart can be seen.
    editor->AddAction(new RecordingAction("before"));
    // The reference keeps the old check point alive. Without it the new one could be given the
    // same address, and the comparison of pointers below would prove nothing.
    cKJAutoRefCount<nPendra::cIJQUndoable> oldCheckPoint(editor->GetHistoryAction(0));
    controller().Clear();
    Log().clear();

    editor->RandomizeKivo();
    // Fetched again from the controller, because the pointer taken before the call is not assumed
    // to be still the current one.
    preview = controller().mPreview;
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->SkeletonKey(), Skeleton("auskel_cres"));
    EXPECT_FLOAT_EQ(preview->Stretch(), 0.94F);
    EXPECT_EQ(preview->Age(), 4);
    EXPECT_EQ(preview->Gender(), 1);
    EXPECT_EQ(preview->FitnessLevel(), 2u);
    EXPECT_EQ(preview->ActiveCategory(), 0x020);
    ASSERT_EQ(editor->GetAlternateOutfitCount(), 10u);
    for (std::size_t index = 0; index < 10; ++index) {
        // This includes the outfits of age 1, which a clothing choice in 0x020 puts into 0x001
        // instead.
        EXPECT_EQ(editor->GetAlternateOutfit(index)->ActiveCategory(), 0x020);
    }
    ASSERT_EQ(editor->GetHistorySize(), 1u);
    EXPECT_NE(editor->GetHistoryAction(0), static_cast<nPendra::cIJQUndoable*>(oldCheckPoint));
    cKJAutoRefCount<nPendra::cIJQUndoable> checkPoint;
    // Asks the object for its interface, so the one remaining entry is known to be a check point
    // and not just some action.
    EXPECT_TRUE(editor->CurrentAction()->QueryInterface(nPendra::cJQActionCheckPoint::kIID,
                                                        checkPoint.AsPPVoidParam()));
    // A history of a lone check point has nothing to undo or redo, so both buttons must be off.
    EXPECT_FALSE(IsEnabled(cJQUICreateKivo::kUndoButton));
    EXPECT_FALSE(IsEnabled(cJQUICreateKivo::kRedoButton));
    // One notice, one look-at, one indicator refresh and one update: the redraw is reported as a
    // single change, although all ten outfits were made anew.
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "task.OnChange"), 1);
    EXPECT_EQ(controller().mLookAts.size(), 1u);
    EXPECT_EQ(controller().mIndicators, 1);
    EXPECT_EQ(controller().mUpdates, (std::vector<RecordingController::tUpdate>{{0x020, true, true}}));
}

} // namespace
} // namespace nJQEditorTest
