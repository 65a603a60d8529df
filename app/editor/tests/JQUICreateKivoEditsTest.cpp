// The character edits: the age, gender and fitness callbacks, the set-current operations, the face
// rebuilds and the replace operations, over the sample character and catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/JQActionKinds.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/tests/JQEditorCharacters.h"
#include "app/editor/tests/JQEditorRecorders.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "family/charcore/outfits/QVOutfitRandom.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQUICreateKivo;
using nQVMKRCore::cIQVKivoOutfitData;
using Instances = std::vector<uint32_t>;
using Strings = std::vector<std::string>;
using Updates = std::vector<RecordingController::tUpdate>;

// The fixture's row override and the SetUIMode call share this number, so the row that is
// overridden is the one the editor then opens.
constexpr uint32_t kSkinToneMode = 0x4211;
// Alternate outfits lie in pairs for the ages 1, 2, 4, 8 and 16, gender 1 first in each pair.
// Index 4 is therefore age 4 and index 6 is age 8, both of gender 1.
constexpr std::size_t kTeenFemale = 4;
constexpr std::size_t kAdultFemale = 6;

class EditorEdits : public EditorTest {
protected:
    // The random seed is fixed before a test makes its editor, because most alternate outfits are
    // drawn at random and would otherwise differ from run to run.
    void SetUp() override {
        EditorTest::SetUp();
        ASSERT_TRUE(UseSampleCharacter(*program, mSamplePackage)) << "the sample character did not load";
        nQVMKRCore::SetOutfitRandomSeed(0x5EED);
        Log().clear();
    }
    // The face system is still reachable after the base has torn down, and operations pushed by a
    // test would stay in it. They are removed here so that the next test does not start with them;
    // a program without a face system is accepted.
    void TearDown() override {
        EditorTest::TearDown();
        if (nQVMKRCore::cQVMKRFaceSystem* faces = program->Faces()) {
            faces->RemoveAllOperations();
        }
    }
    // An initialised editor with the recording panel current.
    void MakeEditorWithPanel() {
        // The task is checked after the mode is set and a paint has run. A failed ASSERT in this
        // helper returns from the helper alone, so the calling test goes on.
        MakeEditor();
        editor->SetUIMode(kSkinToneMode);
        ASSERT_TRUE(editor->VXPaint());
        ASSERT_NE(editor->GetCurrentTask(), nullptr);
        // Making the editor and painting leave their own records. Clearing them last lets a test
        // compare exact counts and whole update lists; the preview character survives the
        // clearing.
        controller().Clear();
        Log().clear();
    }
    // Looks the preview up again on each call, so it follows a change of the controller's pointer.
    // It must not be called once a test has set that pointer to null.
    cIQVKivoOutfitData& Preview() { return *controller().mPreview; }
    cIQVKivoOutfitData& Outfit(std::size_t index) { return *editor->GetAlternateOutfit(index); }
    // Counts from the last Log().clear(), so a test that clears the log midway starts again from
    // zero.
    int Notices() const { return int(std::count(Log().begin(), Log().end(), "task.OnChange")); }
    // The clothing and hair the outfit wears outside the naked category.
    static std::string Dressed(const cIQVKivoOutfitData& outfit) {
        std::string text;
        for (uint16_t part : {1, 4, 8, 16}) {
            // The categories are single bits, 0x001 to 0x400, eleven in all. Doubling 0x400 gives
            // 0x800, which still fits the 16-bit counter and ends the loop.
            for (uint16_t category = 1; category <= 0x400; category <<= 1) {
                // Category 0x080 is left out because what is worn there follows the fitness, not
                // the choice of clothes. Both numbers are written in decimal: instance 18 on part
                // 8 in category 0x020 becomes "8/32:18 ".
                for (uint32_t instance : category == 0x080 ? Instances{} : Worn(outfit, part, category)) {
                    text += std::to_string(part) + "/" + std::to_string(category) + ":" +
                            std::to_string(instance) + " ";
                }
            }
        }
        return text;
    }

    // Holds a reference to the sample's segment until the fixture is destroyed, which comes after
    // TearDown.
    cKJAutoRefCount<cIVXPersistDBSegment> mSamplePackage;
    // Being a member, the override is in place before SetUp runs and lasts until after TearDown,
    // so it covers the editor's whole life.
    TaskRowOverride mRow{kSkinToneMode};
};

TEST_F(EditorEdits, AnAgeChangeAddsOneActionAndShowsThatAgesOutfit) {
    MakeEditorWithPanel();
    // The new age and gender come first, then the old ones: from 8 to 4 with gender 1 kept. The
    // history already held one entry, so one added action makes two.
    editor->AgeGenderChanged(4, 1, 8, 1);
    ASSERT_EQ(editor->GetHistorySize(), 2u);
    EXPECT_EQ(Preview().Age(), 4);
    EXPECT_EQ(Preview().Gender(), 1);
    EXPECT_EQ(Dressed(Preview()), Dressed(Outfit(kTeenFemale)));
    EXPECT_EQ(Preview().SkeletonKey(), Outfit(kTeenFemale).SkeletonKey());
    EXPECT_EQ(controller().mUpdates, (Updates{{0x001, false, true}}));
    EXPECT_EQ(controller().mIndicators, 1);
    EXPECT_EQ(Notices(), 1);
    EXPECT_EQ(controller().mLookAts.size(), 1u);

    // Two different reasons to add nothing: in the first call the preview already has age 4, and
    // in the second the new pair equals the old pair although the preview still shows age 4.
    editor->AgeGenderChanged(4, 1, 8, 1);
    editor->AgeGenderChanged(8, 1, 8, 1);
    EXPECT_EQ(editor->GetHistorySize(), 2u) << "the same age again and no change add nothing";

    // One undo is enough to reach age 8 again, and the clothes come back from the alternate outfit
    // of that age.
    EXPECT_TRUE(editor->UndoAction());
    EXPECT_EQ(Preview().Age(), 8);
    EXPECT_EQ(Dressed(Preview()), Dressed(Outfit(kAdultFemale)));
}

TEST_F(EditorEdits, AToddlerShowsCasualForSwimAndCannotChooseItsCategories) {
    // Set before the editor is made, so that it starts in 0x008. The update expected below names
    // 0x001, which shows that the category was changed for age 1 and not carried over.
    Preview().SetActiveCategory(0x008);
    MakeEditorWithPanel();
    editor->AgeGenderChanged(1, 1, 8, 1);
    EXPECT_EQ(Preview().Age(), 1);
    EXPECT_EQ(controller().mUpdates, (Updates{{0x001, false, true}}));
    for (uint32_t id : {0x4242u, 0x4243u, 0x4246u}) {
        EXPECT_FALSE(IsEnabled(id)) << id;
    }
    EXPECT_TRUE(IsEnabled(0x4241));
}

TEST_F(EditorEdits, AFitnessChangeRefreshesTheIndicatorsAndDressesEveryOutfitInTheFatBody) {
    MakeEditorWithPanel();
    // The indicators come in pairs: fitness 0 goes with 0x411 and 0x401, fitness 2 with 0x412 and
    // 0x402. Both members of a pair are checked, as the old one has to go off too.
    editor->FitnessChanged(2);
    EXPECT_TRUE(IsShown(0x412));
    EXPECT_FALSE(IsShown(0x411));
    EXPECT_TRUE(IsOn(0x402));
    EXPECT_FALSE(IsOn(0x401));
    ASSERT_EQ(editor->GetHistorySize(), 2u);
    EXPECT_EQ(Preview().FitnessLevel(), 2u);
    // The body is the entry of part 8 in category 0x080: instance 10 at fitness 0 and instance 11
    // at fitness 2.
    EXPECT_EQ(Worn(Preview(), 8, 0x080), (Instances{11}));
    for (std::size_t index = 0; index < editor->GetAlternateOutfitCount(); ++index) {
        SCOPED_TRACE(Snapshot(Outfit(index)));
        EXPECT_EQ(Outfit(index).FitnessLevel(), 2u);
        EXPECT_EQ(Worn(Outfit(index), 8, 0x080), (Instances{11}));
    }
    // All category bits are set here, where an age change names one category. Unlike an age
    // change, a fitness change sends the panel no notice.
    EXPECT_EQ(controller().mUpdates, (Updates{{0xFFFFFFFF, false, true}}));
    EXPECT_EQ(controller().mIndicators, 1);
    EXPECT_EQ(Notices(), 0);

    editor->FitnessChanged(2);
    EXPECT_EQ(editor->GetHistorySize(), 2u) << "the same fitness again";
    EXPECT_TRUE(IsOn(0x402));

    EXPECT_TRUE(editor->UndoAction());
    EXPECT_EQ(Preview().FitnessLevel(), 0u);
    EXPECT_EQ(Worn(Preview(), 8, 0x080), (Instances{10}));
    EXPECT_EQ(Worn(Outfit(0), 8, 0x080), (Instances{10}));
    // The undone action still counts in the history, hence the size of 2. The call adds nothing
    // but must still set the indicators, since it does so before or regardless of the comparison
    // with the preview.
    editor->FitnessChanged(0);
    EXPECT_TRUE(IsShown(0x411));
    EXPECT_FALSE(IsShown(0x412));
    EXPECT_TRUE(IsOn(0x401));
    EXPECT_EQ(editor->GetHistorySize(), 2u) << "the preview has that fitness already";
}

TEST_F(EditorEdits, AnEyeColourSwitchesTheOldOverlayOffAndTheNewOneOnAndUndoReversesIt) {
    nQVMKRCore::cQVMKRFaceSystem* faces = program->Faces();
    // The face as the controller's preview leaves it: the character's tones and its eye colour on.
    faces->RemoveAllOperations();
    faces->SetSkinTone(Preview().SkinColor());
    faces->SetHairTone(Preview().HairColor());
    // The old overlay has to be on beforehand, or its switching off could not be seen.
    faces->PushOverlayOperation(SampleId(21).ToString().c_str(), true);
    MakeEditorWithPanel();
    const auto on = [faces](uint32_t number) {
        return faces->OverlayOperation(3, 1, SampleId(number).ToString().c_str());
    };
    // Checks the starting point after the editor is made, so the later results can be put down to
    // the action.
    ASSERT_TRUE(on(21));
    ASSERT_FALSE(on(22));

    // The new colour is the first id and the old one the second. AddAction also carries the action
    // out, so the face, the preview and the alternate outfits can be checked at once.
    editor->AddAction(new EyeColorAction("eyes", SampleId(22), SampleId(21)));
    EXPECT_EQ(Notices(), 1) << "the panel hears of it before AddAction returns";
    EXPECT_FALSE(on(21));
    EXPECT_TRUE(on(22));
    EXPECT_EQ(Preview().EyeColor(), SampleId(22));
    for (std::size_t index = 0; index < editor->GetAlternateOutfitCount(); ++index) {
        EXPECT_EQ(Outfit(index).EyeColor(), SampleId(22));
    }
    EXPECT_EQ(controller().mFades, 1);

    EXPECT_TRUE(editor->UndoAction());
    EXPECT_TRUE(on(21));
    EXPECT_FALSE(on(22));
    EXPECT_EQ(Preview().EyeColor(), SampleId(21));
    EXPECT_EQ(Outfit(0).EyeColor(), SampleId(21));
}

TEST_F(EditorEdits, ClothingReplacesTheCategorysItemsOfTheCharactersOwnOutfit) {
    Preview().SetActiveCategory(0x020);
    MakeEditorWithPanel();
    // These two entries are there to be removed: 18 on part 8 must vanish although no full body is
    // passed, and 17 on part 4 must give way to 16.
    Outfit(kAdultFemale).AddEntry(8, 0x001, SampleSkinKey(18));
    Outfit(kAdultFemale).AddEntry(4, 0x001, SampleSkinKey(17));
    std::vector<cVXPersistResourceKey> tops{SampleSkinKey(16)};
    std::vector<cVXPersistResourceKey> bottoms{SampleSkinKey(17)};
    std::vector<cVXPersistResourceKey> fullBodies;
    editor->SetCurrentClothing(0x001, 0x001, tops, bottoms, fullBodies);
    // The preview is a separate object from the alternate outfit of its age and gender, and both
    // must end with the same items.
    for (const cIQVKivoOutfitData* outfit : {&Outfit(kAdultFemale), &Preview()}) {
        EXPECT_EQ(Worn(*outfit, 4, 0x001), (Instances{16}));
        EXPECT_EQ(Worn(*outfit, 16, 0x001), (Instances{17}));
        EXPECT_EQ(Worn(*outfit, 8, 0x001), (Instances{}));
    }
    EXPECT_EQ(Preview().ActiveCategory(), 0x001);
    EXPECT_EQ(controller().mUpdates, (Updates{{0x001, true, true}}));
    EXPECT_EQ(Notices(), 1);

    // Formal for all: toddlers wear Casual1 instead; only the character's own outfit changes its items.
    fullBodies = {SampleSkinKey(18)};
    editor->SetCurrentClothing(0x020, 0x020, tops, bottoms, fullBodies);
    EXPECT_EQ(Outfit(0).ActiveCategory(), 0x001);
    EXPECT_EQ(Outfit(2).ActiveCategory(), 0x020);
    EXPECT_EQ(Worn(Outfit(kAdultFemale), 8, 0x020), (Instances{18}));
    EXPECT_EQ(Preview().ActiveCategory(), 0x020);
}

TEST_F(EditorEdits, AHairIsFittedIntoEveryOutfitOfItsGendersAndANullOneChangesNothing) {
    MakeEditorWithPanel();
    const std::string before = Snapshot(Preview());
    editor->SetCurrentHair(nullptr);
    EXPECT_EQ(Snapshot(Preview()), before);
    EXPECT_EQ(Notices(), 0);

    // Checked for null before use, because a hair that failed to load would pass for the null case
    // above and change nothing.
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> hair = LoadSkin(SampleSkinKey(14));
    ASSERT_NE(hair, nullptr);
    editor->SetCurrentHair(hair);
    EXPECT_EQ(Worn(Preview(), 1, 0x001), (Instances{14}));
    EXPECT_EQ(Worn(Outfit(kTeenFemale), 1, 0x020), (Instances{14}));
    EXPECT_EQ(Worn(Outfit(0), 1, 0x001), (Instances{})) << "toddlers wear no sample hair";
    // Nothing was cleared after the null call, so a single update and a single notice also prove
    // that the null call caused neither.
    EXPECT_EQ(controller().mUpdates, (Updates{{0x001, true, true}}));
    EXPECT_EQ(Notices(), 1);
}

TEST_F(EditorEdits, RebuildFaceNotifiesAndShowsTheBusyCursorOnlyWhenFull) {
    MakeEditorWithPanel();
    cIVXCursorManager* cursors = program->Cursors();
    ASSERT_NE(cursors, nullptr);
    // The text beam: neither the arrow nor the wait cursor.
    ASSERT_TRUE(cursors->SetCursor(3));
    editor->RebuildFace(false);
    EXPECT_EQ(Notices(), 0);
    EXPECT_TRUE(ShowsCursor(3));
    EXPECT_EQ(controller().mUpdates, (Updates{{0x001, false, false}}));

    // By the time the call returns the wait cursor is gone and the arrow is back. Starting from a
    // third cursor is what makes the change visible; starting from the arrow would hide it.
    editor->RebuildFace(true);
    EXPECT_EQ(Notices(), 1);
    EXPECT_TRUE(ShowsCursor(cJQUICreateKivo::kArrowCursor));
    EXPECT_EQ(controller().mUpdates, (Updates{{0x001, false, false}, {0xFFFFFFFF, false, true}}));
}

// Adds nothing to the fixture but a suite name of its own; a test filter of "EditorEdits.*" does
// not select these tests.
class EditorEditsReplace : public EditorEdits {};

TEST_F(EditorEditsReplace, TonesEqualToTheOldIdAreRewrittenInTheirOwnKindAndTheCurrentActionMadeAgain) {
    MakeEditorWithPanel();
    const cQVLID old = SampleId(40);
    const cQVLID replacement = SampleId(3);
    // The new tone comes before the old one. The searched id stands as new in the first action, as
    // old in the last and as both in the eye action, so each position is covered.
    auto* first = new SkinToneAction("first", old, SampleId(1));
    auto* eyes = new EyeColorAction("eyes", old, old);
    auto* last = new SkinToneAction("last", SampleId(2), old);
    // The list's type is spelled out because the pointers have different types, from which a bare
    // braced list could not deduce one.
    for (nPendra::cIJQUndoable* action : std::initializer_list<nPendra::cIJQUndoable*>{first, eyes, last}) {
        editor->AddAction(action);
    }
    Log().clear();
    editor->ReplaceSkinToneItem(old, replacement);
    EXPECT_EQ(first->NewTone(), replacement);
    EXPECT_EQ(first->OldTone(), SampleId(1));
    EXPECT_EQ(last->OldTone(), replacement);
    EXPECT_EQ(last->NewTone(), SampleId(2));
    EXPECT_EQ(eyes->NewTone(), old) << "another kind";
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "last.Redo"), 1);
    EXPECT_EQ(Preview().SkinColor(), SampleId(2));

    Log().clear();
    // The current action is a skin tone one and holds no eye colour, yet it is made again once
    // here as well.
    editor->ReplaceEyeColorItem(old, replacement);
    EXPECT_EQ(eyes->NewTone(), replacement);
    EXPECT_EQ(eyes->OldTone(), replacement);
    EXPECT_EQ(std::count(Log().begin(), Log().end(), "last.Redo"), 1);
}

TEST_F(EditorEditsReplace, HairAndClothingKeysAreRewrittenAndAnUnloadableHairChangesNothing) {
    MakeEditorWithPanel();
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> h13 = LoadSkin(SampleSkinKey(13));
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> h14 = LoadSkin(SampleSkinKey(14));
    ASSERT_NE(h13, nullptr);
    ASSERT_NE(h14, nullptr);
    auto* both = new HairAction("both", h14, h14);
    // Key 17 appears alone, second in a list and twice in one list, next to an empty list and one
    // without it. This shows that each occurrence is replaced and that order and length are kept.
    auto* clothing = new ClothingAction("clothing", {{SampleSkinKey(16), SampleSkinKey(17)},
                                                     {SampleSkinKey(17)},
                                                     {},
                                                     {SampleSkinKey(17), SampleSkinKey(17)},
                                                     {SampleSkinKey(18)},
                                                     {SampleSkinKey(17)}});
    auto* newOnly = new HairAction("new", h13, h14);
    for (nPendra::cIJQUndoable* action :
         std::initializer_list<nPendra::cIJQUndoable*>{both, clothing, newOnly}) {
        editor->AddAction(action);
    }
    Log().clear();

    editor->ReplaceHairItem(SampleSkinKey(14), SampleSkinKey(77));
    EXPECT_EQ(both->NewEntry(), static_cast<nQVMKRCore::cIQVSkinEntry*>(h14));
    EXPECT_EQ(Log(), Strings{}) << "a key that does not load: no change, no Redo";

    editor->ReplaceHairItem(SampleSkinKey(14), SampleSkinKey(13));
    // Entries are compared by address: the one put in for key 13 must be the same object that h13
    // holds.
    EXPECT_EQ(both->NewEntry(), static_cast<nQVMKRCore::cIQVSkinEntry*>(h13));
    EXPECT_EQ(both->OldEntry(), static_cast<nQVMKRCore::cIQVSkinEntry*>(h13));
    EXPECT_EQ(newOnly->NewEntry(), static_cast<nQVMKRCore::cIQVSkinEntry*>(h13));
    EXPECT_EQ(newOnly->OldEntry(), static_cast<nQVMKRCore::cIQVSkinEntry*>(h13));
    // The whole log is compared, so besides the one Redo of the current action there is also no
    // notice to the panel.
    EXPECT_EQ(Log(), Strings{"new.Redo"});

    Log().clear();
    editor->ReplaceClothingItem(SampleSkinKey(17), SampleSkinKey(19));
    using Keys = std::vector<cVXPersistResourceKey>;
    EXPECT_EQ(clothing->All(), (std::vector<Keys>{{SampleSkinKey(16), SampleSkinKey(19)},
                                                  {SampleSkinKey(19)},
                                                  {},
                                                  {SampleSkinKey(19), SampleSkinKey(19)},
                                                  {SampleSkinKey(18)},
                                                  {SampleSkinKey(19)}}));
    EXPECT_EQ(Log(), Strings{"new.Redo"});

    // An item no action holds still makes the current action again, once.
    Log().clear();
    editor->ReplaceHairItem(SampleSkinKey(16), SampleSkinKey(14));
    EXPECT_EQ(Log(), Strings{"new.Redo"});
    EXPECT_EQ(newOnly->NewEntry(), static_cast<nQVMKRCore::cIQVSkinEntry*>(h13));
}

TEST_F(EditorEdits, WithoutAPreviewCharacterTheOperationsDoNothing) {
    MakeEditorWithPanel();
    // Taken away after the editor was made, so the alternate outfits exist and can show that they
    // were left alone.
    controller().mPreview = nullptr;
    editor->AgeGenderChanged(4, 1, 8, 1);
    editor->FitnessChanged(2);
    EXPECT_EQ(editor->GetHistorySize(), 1u);
    std::vector<cVXPersistResourceKey> none;
    editor->SetCurrentOutfit(4, 1);
    editor->SetCurrentFitness(2);
    editor->SetCurrentSkinTone(SampleId(3));
    editor->SetCurrentEyeColor(SampleId(22));
    editor->SetCurrentClothing(1, 1, none, none, none);
    editor->UpdateFaceGeometry();
    editor->UpdateFaceMaterial();
    editor->RebuildFace(true);
    EXPECT_EQ(Notices(), 0);
    EXPECT_EQ(controller().mMerges, 0);
    EXPECT_EQ(controller().mUpdates, Updates{});
    // Fitness 2 and eye colour 22 were asked for above. The outfits keep 0 and 21, so the
    // operations stop before they reach the alternates too.
    EXPECT_EQ(Outfit(0).FitnessLevel(), 0u);
    EXPECT_EQ(Outfit(0).EyeColor(), SampleId(21));
}

} // namespace
} // namespace nJQEditorTest
