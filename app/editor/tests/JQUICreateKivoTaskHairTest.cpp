// The hair panel on the editor, over the sample's editor content, for the sample character (an adult
// female wearing hair 13 in tone 1).
#include "app/editor/JQUICreateKivoTaskHair.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/editor/JQHairAction.h"
#include "app/editor/JQHairTones.h"
#include "app/editor/tests/JQEditorCharacters.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "app/screens/JQConfirmationDialog.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleEditorHair.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQUICreateKivoTaskHair;
using Names = std::vector<std::string>;

// Clicked by Open to enter the hair mode; the panel itself exists after the next paint.
constexpr uint32_t kHairMode = 0x4213;
// A cell button's id is this value combined with its index, so the third cell is 0xF0000002.
constexpr uint32_t kFirstCell = 0xF0000000;
constexpr uint32_t kDelete = 0x4605;
// PressedTones and EnabledTones report in this order, and the expected lists must follow it.
// 0x4616 stands before 0x4615 here, which is why the elder case reads 0x4616, 0x4615.
constexpr uint32_t kToneButtons[6] = {0x4611, 0x4612, 0x4613, 0x4614, 0x4616, 0x4615};

// "13" for the sample catalog's hairs, "E-C0" for the editor's.
std::string Name(const cVXPersistResourceKey& key) {
    // The group decides the form: instance 13 of the character group becomes "13", and instance
    // 0xC0 of another group becomes "E-C0".
    if (key.group == nQVSampleGame::kCharacterGroup) {
        return std::to_string(key.instance);
    }
    char text[16];
    // The longest result is the two-character prefix, eight hex digits and the terminator, 11
    // bytes in all, so it fits the buffer.
    std::snprintf(text, sizeof text, "E-%02X", key.instance);
    return text;
}
std::string Name(nQVMKRCore::cIQVSkinEntry* entry) {
    return entry != nullptr ? Name(entry->AsIQVSkinEntryBase()->GetKey()) : "<none>";
}

// Puts the sample character into an editor and turns what the hair panel does into short names
// that tests can compare. Open swaps in the recording controller, enters the hair mode and paints
// once to get the panel; Close leaves the mode so that the next Open builds a fresh one. In
// between, clicks and direct edits of the preview change the state, and Listed, Worn, PressedTones
// and CurrentHairAction read it back from the list, the outfit, the buttons and the history. These
// helpers, apart from Worn and CurrentHairAction, need an open panel or the editor's controls.
class EditorHairPanel : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // The character goes into the program before the editor is made at the end. The assertion
        // leaves SetUp early, so no editor is made without the character.
        ASSERT_TRUE(UseSampleCharacter(*program, samplePackage)) << "the sample character did not load";
        panelController = std::make_unique<PanelController>(controller());
        MakeEditor();
    }
    void TearDown() override {
        EditorTest::TearDown();
        // Open pointed the program at panelController, which goes away with this fixture. The
        // lasting controller is put back so that the program keeps no pointer to a destroyed
        // object.
        program->App().mController = &controller();
    }

    // The panel, made by the editor on the paint after the mode.
    cJQUICreateKivoTaskHair* Open() {
        // Swapped before the mode is entered, so that requests the panel makes from its first
        // moment reach the recorder.
        program->App().mController = panelController.get();
        EXPECT_TRUE(Click(kHairMode));
        editor->VXPaint();
        // The cast gives null if the editor made some other task. The failure is recorded here,
        // but the test goes on, so callers assert the returned pointer as well.
        panel = dynamic_cast<cJQUICreateKivoTaskHair*>(editor->GetCurrentTask());
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    // The mode change takes effect on the paint, as in Open. The pointer is cleared because the
    // editor has then left the hair task and the old panel must not be used.
    void Close() {
        editor->SetUIMode(0x4104);
        editor->VXPaint();
        panel = nullptr;
    }
    // Keeps the panel's own order, since several tests check the order as well as the content.
    Names Listed() const {
        Names names;
        for (nQVMKRCore::cIQVSkinEntry* entry : panel->Entries()) {
            names.push_back(Name(entry));
        }
        return names;
    }
    nQVMKRCore::cIQVKivoOutfitData& Preview() { return *controller().mPreview; }
    Names Worn() {
        Names names;
        // The shared helper yields bare instance numbers, so the group is added again here: 13 and
        // 14 belong to the character group and the rest to the editor's. A new sample hair in the
        // character group has to be added to this condition. The qualified name is needed because
        // this member hides the function of the same name.
        for (uint32_t instance : nJQEditorTest::Worn(Preview(), 1, 0x001)) {
            names.push_back(
                Name(cVXPersistResourceKey(nQVMKRCore::kSkinResourceType,
                                           instance == 13 || instance == 14 ? nQVSampleGame::kCharacterGroup
                                                                            : nQVSampleGame::kEditorGroup,
                                           instance, 0)));
        }
        return names;
    }
    // The cell is the button's parent window; it carries the visible flag, the picture and the
    // badge.
    cIVXWin* Cell(std::size_t index) { return panel->CellButtons()[index]->GetParentWin(); }
    // The tone buttons pressed, in kToneButtons order.
    std::vector<uint32_t> PressedTones() {
        std::vector<uint32_t> pressed;
        for (uint32_t id : kToneButtons) {
            if (IsOn(id)) {
                pressed.push_back(id);
            }
        }
        return pressed;
    }
    std::vector<uint32_t> EnabledTones() {
        std::vector<uint32_t> enabled;
        for (uint32_t id : kToneButtons) {
            if (IsEnabled(id)) {
                enabled.push_back(id);
            }
        }
        return enabled;
    }
    std::string TipText(std::size_t index) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cKJString tip;
        if (!panel->CellButtons()[index]->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) ||
            !button->GetTipText(tip)) {
            return "<none>";
        }
        return std::string(tip);
    }
    // The hair action current in the history as "new/old", or "<none>".
    std::string CurrentHairAction() {
        cKJAutoRefCount<nPendra::cIJQActionChangeHair> hair;
        nPendra::cIJQUndoable* current = editor->CurrentAction();
        if (current == nullptr ||
            !current->QueryInterface(nPendra::cIJQActionChangeHair::kIID, hair.AsPPVoidParam())) {
            return "<none>";
        }
        return Name(hair->NewEntry()) + "/" + Name(hair->OldEntry());
    }
    // Paints until the thumbnail queue is empty.
    void DrainQueue() {
        // One request takes two paints, so 64 paints are enough for 32 requests. The limit ends
        // the loop if the queue stops shrinking, and the assertion below then reports it.
        for (int paint = 0; paint < 64 && panel->QueuedRequests() != 0; ++paint) {
            panel->Paint(editor);
        }
        // A fatal assertion in a helper leaves the helper and not the test, which carries on after
        // recording the failure.
        ASSERT_EQ(panel->QueuedRequests(), 0u);
    }

    // Holds the character's package for as long as the fixture lives.
    cKJAutoRefCount<cIVXPersistDBSegment> samplePackage;
    std::unique_ptr<PanelController> panelController;
    // Borrowed from the editor: set by Open, null again after Close.
    cJQUICreateKivoTaskHair* panel = nullptr;
};

TEST_F(EditorHairPanel, TheToneButtonsFollowTheHairColourAndTheAge) {
    struct tCase {
        const char* name;
        cQVLID hairColour;
        uint8_t age;
        std::vector<uint32_t> pressed;
        std::vector<uint32_t> enabled;
        // The panel's number for the tone, which is not the button's position: 0x4611 gives 2,
        // 0x4616 gives 6, 0x4615 gives 7, and 1 means that no tone is chosen.
        int tone;
    };
    // 0x4616 is missing here, yet the grey case expects it pressed for an adult: the hair colour
    // presses a button even when the age leaves it disabled.
    const std::vector<uint32_t> kAdult = {0x4611, 0x4612, 0x4613, 0x4614, 0x4615};
    const tCase kCases[] = {
        {"tone 1", cQVLID(1, 0, 0, 0), 8, {0x4611}, kAdult, 2},
        {"grey", cQVLID(5, 0, 0, 0), 8, {0x4616}, kAdult, 6},
        {"custom", cQVLID(0x7F00C001, 0, 0, 1), 8, {0x4615}, kAdult, 7},
        {"none", cQVLID(), 8, {}, kAdult, 1},
        // Hair 14 of the custom tone C-06 is made for elders too.
        {"elder", cQVLID(5, 0, 0, 0), 16, {0x4616}, {0x4616, 0x4615}, 6},
        // No custom-tone hair is made for toddlers.
        {"toddler", cQVLID(1, 0, 0, 0), 1, {0x4611}, {0x4611, 0x4612, 0x4613, 0x4614}, 2},
    };
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Colour and age are set while the panel is closed, so each case checks what a new panel
        // makes of them and not how it reacts to a change.
        Preview().SetHairColor(c.hairColour);
        Preview().SetAge(c.age);
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(PressedTones(), c.pressed);
        EXPECT_EQ(EnabledTones(), c.enabled);
        EXPECT_EQ(panel->ActiveTone(), c.tone);
        EXPECT_EQ(panel->ListedTone(), c.tone);
        if (c.tone == 1) {
            EXPECT_TRUE(panel->Entries().empty()) << "no tone lists nothing";
            EXPECT_EQ(panel->MappedCells(), 0u);
        }
        Close();
    }
}

TEST_F(EditorHairPanel, TheListHoldsTheFittingHairsOfTheToneInBinOrderEachOnce) {
    ASSERT_NE(Open(), nullptr);
    // E-C4 has two fragments; E-C6 is made for skin tone 3 only; 14 and E-C1 to E-C3 are other tones.
    EXPECT_EQ(Listed(), (Names{"13", "E-C0", "E-C4"}));
    // The selection is taken from the worn hair without a click.
    EXPECT_EQ(Name(panel->Selected()), "13");
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(IsOn(kFirstCell | uint32_t(index)), index == 0) << "the worn hair is pressed";
        // The badge is child 5 of the cell. Index 2 is E-C4, the one user-made hair in this list.
        cIVXWin* badge = Cell(index)->GetChildWindowFromIDRecursive(5);
        ASSERT_NE(badge, nullptr);
        EXPECT_EQ(badge->GetFlag(cIVXWin::kWinFlagVisible), index == 2)
            << "the badge marks the user-made hair";
        EXPECT_EQ(TipText(index), index == 2 ? "Downloaded hair" : "") << "the first fragment's caption";
    }
    EXPECT_FALSE(IsEnabled(kDelete)) << "a built-in hair cannot be deleted";
    // The delete button follows the hair being worn: clicking the user-made E-C4 enables it, and
    // going back to 13 disables it.
    ASSERT_TRUE(Click(kFirstCell | 2));
    EXPECT_TRUE(IsEnabled(kDelete));
    ASSERT_TRUE(Click(kFirstCell | 0));
    EXPECT_FALSE(IsEnabled(kDelete));

    // With skin tone 3 the hair made for it fits as well.
    Close();
    // Changed between Close and Open, so the list is built from the start with the new skin tone.
    Preview().SetSkinColor(cQVLID(3, 0, 0, 0));
    ASSERT_NE(Open(), nullptr);
    // E-C6 appears before E-C4 and not at the end, because a newly fitting hair takes its place in
    // bin order.
    EXPECT_EQ(Listed(), (Names{"13", "E-C0", "E-C6", "E-C4"}));
}

TEST_F(EditorHairPanel, AClickAddsOneHairActionAndTheChangeMovesTheSelectionWithoutListingAgain) {
    ASSERT_NE(Open(), nullptr);
    // With the queue empty, the zero checked after the click shows that selecting a hair did not
    // list the strip anew.
    DrainQueue();
    const std::size_t before = editor->GetHistorySize();
    ASSERT_TRUE(Click(kFirstCell | 1));
    ASSERT_EQ(editor->GetHistorySize(), before + 1);
    // Read as new/old: E-C0 is put on and 13 is what undo returns to.
    EXPECT_EQ(CurrentHairAction(), "E-C0/13");
    EXPECT_EQ(Worn(), (Names{"E-C0"}));
    EXPECT_EQ(Name(panel->Selected()), "E-C0");
    EXPECT_TRUE(IsOn(kFirstCell | 1));
    EXPECT_FALSE(IsOn(kFirstCell | 0));
    EXPECT_EQ(panel->QueuedRequests(), 0u) << "the strip was listed again";
    EXPECT_EQ(Listed(), (Names{"13", "E-C0", "E-C4"}));

    ASSERT_TRUE(Click(kFirstCell | 1));
    EXPECT_EQ(editor->GetHistorySize(), before + 1) << "the worn hair's own cell added an action";
    EXPECT_TRUE(IsOn(kFirstCell | 1));
    // This id is cell index 255, far beyond the three listed hairs. The click still counts as
    // handled, but it must not add an action.
    EXPECT_TRUE(Click(0xF00000FF)) << "an empty cell is handled";
    EXPECT_EQ(editor->GetHistorySize(), before + 1);

    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(Worn(), (Names{"13"}));
    // Undo changes the outfit without a click on the strip, so the pressed cell has to follow the
    // preview.
    EXPECT_TRUE(IsOn(kFirstCell | 0));
    EXPECT_FALSE(IsOn(kFirstCell | 1));
}

TEST_F(EditorHairPanel, AToneButtonGivesTheStyleInThatToneOrTheToneDefault) {
    ASSERT_NE(Open(), nullptr);
    const std::size_t start = editor->GetHistorySize();
    // 13's family (C-13) in tone 2 is E-C2 alone.
    ASSERT_TRUE(Click(0x4612));
    EXPECT_EQ(CurrentHairAction(), "E-C2/13");
    EXPECT_EQ(Worn(), (Names{"E-C2"}));
    EXPECT_EQ(PressedTones(), (std::vector<uint32_t>{0x4612}));
    EXPECT_EQ(Listed(), (Names{"E-C1", "E-C2"}));
    // E-C1 comes first in the tone 2 list, but E-C2 is chosen: belonging to the same family as the
    // worn hair goes before list order.
    EXPECT_EQ(Name(panel->Selected()), "E-C2");

    // From E-C0 (family E-D0): no E-D0 in tone 3, so the first default of tone 3.
    ASSERT_TRUE(Click(0x4611));
    // Back in tone 1, the list again has E-C0 at index 1, which the next click relies on.
    ASSERT_EQ(Listed(), (Names{"13", "E-C0", "E-C4"}));
    ASSERT_TRUE(Click(kFirstCell | 1));
    ASSERT_EQ(Worn(), (Names{"E-C0"}));
    ASSERT_TRUE(Click(0x4613));
    // E-C0 is recorded as the old hair although another tone is listed by now, so undo can cross
    // from one tone to the other.
    EXPECT_EQ(CurrentHairAction(), "E-C5/E-C0");
    EXPECT_EQ(Worn(), (Names{"E-C5"}));

    // Nothing in tone 4: the hair stays and the buttons keep the tone asked for.
    const std::size_t history = editor->GetHistorySize();
    // The four actions are the tone 2 button, the tone 1 button, the click on E-C0 and the tone 3
    // button.
    EXPECT_EQ(history, start + 4);
    ASSERT_TRUE(Click(0x4614));
    EXPECT_EQ(editor->GetHistorySize(), history);
    EXPECT_EQ(Worn(), (Names{"E-C5"}));
    // The pressed tone and the worn hair may differ: the button shows the tone asked for, while
    // E-C5 is of tone 3.
    EXPECT_EQ(PressedTones(), (std::vector<uint32_t>{0x4614}));
}

TEST_F(EditorHairPanel, TheCustomButtonListsOnlyWhenTheListIsForAnotherTone) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Click(0x4615));
    EXPECT_EQ(Listed(), (Names{"14"}));
    // 7 is the panel's number for the custom tone, whose button is 0x4615.
    EXPECT_EQ(panel->ListedTone(), 7);
    EXPECT_EQ(PressedTones(), (std::vector<uint32_t>{0x4615}));
    // Emptied so that a second listing would show up, either as new entries in the queue or as
    // further requests at the controller.
    DrainQueue();
    const std::size_t requests = panelController->mRequests.size();
    ASSERT_TRUE(Click(0x4615));
    EXPECT_EQ(panel->QueuedRequests(), 0u) << "listed again";
    EXPECT_EQ(panelController->mRequests.size(), requests);
    EXPECT_EQ(Listed(), (Names{"14"}));
}

TEST_F(EditorHairPanel, AnAgeChangeKeepsTheToneButtonUnlessItCrossesElderAsAGenderChangeDoes) {
    struct tCase {
        const char* name;
        uint8_t age;
        uint8_t gender;
        uint32_t pressed;
    };
    // The custom button is pressed first; a reset presses the hair colour's (tone 1) instead.
    const tCase kCases[] = {
        {"adult to teen", 4, 1, 0x4615}, {"adult to elder", 16, 1, 0x4611}, {"gender", 8, 2, 0x4611}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Puts back the adult of gender 1 that the sample starts with, because the previous case
        // left its own age or gender on the preview.
        Preview().SetAge(8);
        Preview().SetGender(1);
        ASSERT_NE(Open(), nullptr);
        ASSERT_TRUE(Click(0x4615));
        // Both values are set before the single OnChange, so the panel sees one change from age 8
        // and gender 1. Going from 8 to 4 keeps the custom tone, while 8 to 16 or gender 1 to 2
        // falls back to the hair colour.
        Preview().SetAge(c.age);
        Preview().SetGender(c.gender);
        panel->OnChange(editor);
        EXPECT_EQ(PressedTones(), (std::vector<uint32_t>{c.pressed}));
        // The list has to move with the button: 7 while the custom tone is kept, 2 once tone 1 is
        // pressed again.
        EXPECT_EQ(panel->ListedTone(), c.pressed == 0x4615 ? 7 : 2);
        Close();
    }
}

TEST_F(EditorHairPanel, ThumbnailsAreAskedInPageOrderOneEverySecondPaintAndThePreviewIsPutBack) {
    ASSERT_NE(Open(), nullptr);
    // Queues the page afresh. The records are cleared after that, so the paints counted from 1
    // below start from a known state.
    panel->UpdateThumbnails();
    panelController->mRequests.clear();
    panelController->mRequestPaints.clear();
    controller().mUpdates.clear();
    // A tone that differs from the character's, so the comparison at the end can hold only if the
    // panel put the preview's own tone back.
    program->Faces()->SetSkinTone(cQVLID(9, 0, 0, 0));
    std::vector<std::vector<bool>> shown;
    for (int paint = 1; paint <= 6; ++paint) {
        panelController->mPaints = paint;
        EXPECT_TRUE(panel->Paint(editor));
        // One row per paint, read after it. A cell turns visible in the same paint that asks for
        // its picture, so the rows change at paints 2, 4 and 6.
        shown.push_back({Cell(0)->GetFlag(cIVXWin::kWinFlagVisible),
                         Cell(1)->GetFlag(cIVXWin::kWinFlagVisible),
                         Cell(2)->GetFlag(cIVXWin::kWinFlagVisible)});
    }
    EXPECT_EQ(panelController->mRequestPaints, (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(shown, (std::vector<std::vector<bool>>{{false, false, false},
                                                     {true, false, false},
                                                     {true, false, false},
                                                     {true, true, false},
                                                     {true, true, false},
                                                     {true, true, true}}));
    ASSERT_EQ(panelController->mRequests.size(), 3u);
    const Names kOrder = {"13", "E-C0", "E-C4"};
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        nPendra::cJQImageGenData expected;
        expected.cameraSetting = 15;
        expected.imageKind = 1;
        expected.itemKey = panel->Entries()[index]->AsIQVSkinEntryBase()->GetKey();
        // The size is taken from the request itself, because either of two widths is accepted;
        // setting the height to match still requires the picture to be square.
        expected.width = panelController->mRequests[index].width;
        expected.height = expected.width;
        expected.age = 8;
        expected.gender = 1;
        expected.categoryFlags = 0x37F;
        expected.outfitPart = 1;
        EXPECT_EQ(Name(panelController->mRequests[index].itemKey), kOrder[index]);
        EXPECT_TRUE(expected.width == 128 || expected.width == 256);
        // Comparing the whole structure also catches a value in a field that this test does not
        // list.
        EXPECT_EQ(std::memcmp(&expected, &panelController->mRequests[index], sizeof expected), 0)
            << "a field other than camera, kind, key, size, age, gender, category and part is set";
    }
    // Each render changed the face: the character's skin tone is back and the preview rebuilt.
    EXPECT_EQ(program->Faces()->GetSkinTone(), Preview().SkinColor());
    // Three renders give three equal updates: the preview is put back after each picture and not
    // once at the end.
    EXPECT_EQ(controller().mUpdates, (std::vector<RecordingController::tUpdate>(3, {0x001, false, false})));
}

TEST_F(EditorHairPanel, AKeptThumbnailIsShownWithoutPuttingThePreviewBack) {
    ASSERT_NE(Open(), nullptr);
    panelController->mKept = true;
    // The page is queued again with the flag already set, so the requests drained below are
    // answered with kept pictures.
    panel->UpdateThumbnails();
    controller().mUpdates.clear();
    DrainQueue();
    panelController->mKept = false;
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        cKJAutoRefCount<cIVXWinBMP> picture;
        cKJAutoRefCount<cIVXBuffer> shown;
        ASSERT_TRUE(Cell(index)->GetChildAsRecursive(4, cIVXWinBMP::kIID, picture.AsPPVoidParam()));
        // Both parts are needed: the call has to succeed and the buffer it returns must not be
        // null, or the cell would be visible without a picture.
        EXPECT_TRUE(picture->GetBMP(cIVXBuffer::kIID, shown.AsPPVoidParam()) && shown != nullptr)
            << "the kept image was dropped";
    }
    // The counterpart of the test above, where each rendered picture caused one update.
    EXPECT_TRUE(controller().mUpdates.empty()) << "nothing was rendered, so nothing needs putting back";
}

TEST_F(EditorHairPanel, NoToTheDeleteQuestionChangesNothing) {
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Click(kFirstCell | 2));
    ASSERT_EQ(Worn(), (Names{"E-C4"}));
    const std::size_t history = editor->GetHistorySize();
    // Has to exist before the click, since the question is answered while Click is still running.
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kNoButtonID);
    EXPECT_TRUE(Click(kDelete));
    EXPECT_TRUE(answer.Pressed());
    EXPECT_EQ(editor->GetHistorySize(), history);
    EXPECT_EQ(Worn(), (Names{"E-C4"}));
    EXPECT_TRUE(std::filesystem::exists(program->Layout().userDataDir + nQVSampleGame::kEditorHairPackage));
    EXPECT_EQ(Listed(), (Names{"13", "E-C0", "E-C4"}));
}

// Deletes a package of the sample, so it runs in a program of its own.
TEST_F(EditorHairPanel, YesToTheDeleteMovesTheWholeHistoryOntoADefaultAndDeletesThePackage) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(Click(kFirstCell | 2));
    ASSERT_EQ(CurrentHairAction(), "E-C4/13");
    // Another kind of action current: the delete first adds a hair action of the deleted hair to itself.
    editor->AddAction(new ClothingAction("clothing", {}));
    // Taken with the clothing action already on top, so the one extra entry expected below is the
    // hair action added by the delete.
    const std::size_t history = editor->GetHistorySize();
    vx::testing::AnswerNextDialog answer(nPendra::cConfirmationDialog::kYesOKButtonID);
    EXPECT_TRUE(Click(kDelete));
    EXPECT_TRUE(answer.Pressed());
    ASSERT_EQ(editor->GetHistorySize(), history + 1);
    // E-C4 is itself a user-made default of tone 1 sorting first: the replacement must pass over it.
    EXPECT_EQ(CurrentHairAction(), "13/13");
    EXPECT_EQ(Worn(), (Names{"13"}));
    Names held;
    // Goes through the whole history and collects the hair actions; the query fails for the
    // clothing action, which is passed over.
    for (std::size_t index = 0; index < editor->GetHistorySize(); ++index) {
        cKJAutoRefCount<nPendra::cIJQActionChangeHair> hair;
        if (editor->GetHistoryAction(index)->QueryInterface(nPendra::cIJQActionChangeHair::kIID,
                                                            hair.AsPPVoidParam())) {
            held.push_back(Name(hair->NewEntry()) + "/" + Name(hair->OldEntry()));
        }
    }
    // The first pair was E-C4/13 and the second, added by the delete, E-C4/E-C4. With 13 in place
    // of E-C4 on both sides of the slash, the two read 13/13.
    EXPECT_EQ(held, (Names{"13/13", "13/13"}));
    EXPECT_EQ(PressedTones(), (std::vector<uint32_t>{0x4611}));
    EXPECT_FALSE(std::filesystem::exists(program->Layout().userDataDir + nQVSampleGame::kEditorHairPackage));
    EXPECT_EQ(Listed(), (Names{"13", "E-C0"})) << "the fragment left in the bins loads no hair";
    // The skin left the catalog and its fragment the bin.
    const cQVLID tone(1, 0, 0, 0);
    ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
    // The query is narrowed to tone 1, the tone of the deleted hair, so E-C4 would be among the
    // results if the catalog still held it.
    nQVMKRCore::OutfitSkinCatalog()->QuerySkins(&skins, 0xFF, 0xFF, nullptr, &tone, 0xFF, 0xFF, 0xFFFF,
                                                nullptr);
    for (const nQVMKRCore::cIQVSkinEntry* skin : skins) {
        // The cast is there because Name takes a pointer to a non-const entry; it just reads the
        // key.
        EXPECT_NE(Name(const_cast<nQVMKRCore::cIQVSkinEntry*>(skin)), "E-C4");
    }
    const cVXPersistResourceKey bin(nQVMKRCore::cQVBinInfo::kCLSID, nQVSampleGame::kEditorBinGroup,
                                    nQVSampleGame::kEditorHairBin, 0);
    // E-C4 had two fragments. The one with instance 0xC8 has to be gone from this bin, while the
    // other may stay, as it no longer leads to a hair.
    for (const auto& fragment : panelController->GetBinFragments(bin)) {
        EXPECT_NE(fragment->GetKey().instance, 0xC8u) << "its fragment stayed";
    }
    // Undo and redo walk the whole history without the deleted hair.
    while (editor->UndoAction()) {
        // Each step back must leave 13 on, which covers the old side of the actions; the loop ends
        // when there is nothing more to undo. The redo loop below covers the new side in the same
        // way.
        EXPECT_EQ(Worn(), (Names{"13"}));
    }
    while (editor->RedoAction()) {
        EXPECT_EQ(Worn(), (Names{"13"}));
    }
}

TEST_F(EditorHairPanel, EverySampleHairNamesAMaterialOfItsOwnThatIsWritten) {
    // The package file is opened on its own, so the key list shows what was written to that file
    // and not what the program can find elsewhere.
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(
        cKJString((program->Layout().resDir + nQVSampleGame::kEditorHairResourcesPackage).c_str()));
    ASSERT_TRUE(package->Open(true, false));
    cVXPersistResourceKeyList keys;
    package->AsIVXPersistDBSegment()->GetResourceKeyList(&keys, nullptr);
    // A set, because the keys are looked up once per hair in the loop.
    std::set<cVXPersistResourceKey> written(keys.begin(), keys.end());
    std::set<cVXPersistResourceKey> materials;
    for (uint32_t instance : {0xC0u, 0xC1u, 0xC2u, 0xC3u, 0xC5u, 0xC6u, 0xC4u}) {
        SCOPED_TRACE(instance);
        // The user-made hair is stored under a different group from the others, so its key has to
        // be built separately.
        const uint32_t group = instance == nQVSampleGame::kUserHair ? nQVSampleGame::kEditorSkinGroup
                                                                    : nQVSampleGame::kEditorGroup;
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> hair =
            LoadSkin(cVXPersistResourceKey(nQVMKRCore::kSkinResourceType, group, instance, 0));
        ASSERT_NE(hair, nullptr);
        nQVMKRCore::tMaterialOverrideList overrides;
        hair->MaterialOverrides(&overrides);
        ASSERT_EQ(overrides.size(), 1u);
        EXPECT_STREQ(overrides[0]->Subset(), "hair");
        // The key is compared with the package's list without loading the material, so the check
        // concerns whether it was written.
        const cVXPersistResourceKey material = overrides[0]->ResourceKey();
        EXPECT_EQ(material.type, nVXSceneGraph::cMaterialDefinition::kCLSID);
        EXPECT_EQ(written.count(material), 1u) << "its material was not written";
        materials.insert(material);
    }
    // Equal keys collapse in the set, so seven hairs give seven entries just when no two of them
    // share a material.
    EXPECT_EQ(materials.size(), 7u) << "two hairs share a material";
    package->Close();
}

TEST(EditorHairAction, ApplyAndUndoGiveTheirHairsAndTheSettersKeepOneReferenceEach) {
    // Both slots start out null, so the counts below come from the setters alone.
    nPendra::cJQActionChangeHair action(nullptr, nullptr);
    EXPECT_TRUE(action.IsUndoable());
    EXPECT_FALSE(action.IsCollapsible());
    void* out = nullptr;
    EXPECT_TRUE(action.QueryInterface(nPendra::cIJQActionChangeHair::kIID, &out));
    EXPECT_TRUE(action.QueryInterface(nPendra::cIJQUndoable::kIID, &out));
    // A different action interface has to be refused, since the query is how the history tells one
    // kind of action from another.
    EXPECT_FALSE(action.QueryInterface(nPendra::cIJQActionEyeColor::kIID, &out));
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> hair(new nQVMKRCore::cQVSkinEntry());
    action.SetNewEntry(hair);
    // Setting the same entry again must leave the slot with one reference: the new one is taken
    // and the old one given back.
    action.SetNewEntry(hair);
    action.SetOldEntry(hair);
    EXPECT_EQ(action.NewEntry(), hair.operator->());
    // AddRef returns the new count: one for the holder, one for each of the two slots and one for
    // this call make 4. The Release below takes the probe's own reference away again.
    EXPECT_EQ(hair->AddRef(), 4u) << "the holder's and one per slot";
    hair->Release();
    action.SetOldEntry(nullptr);
    EXPECT_EQ(action.OldEntry(), nullptr);
    // Clearing the old slot gave its reference back, so the holder, the new slot and this call
    // make 3.
    EXPECT_EQ(hair->AddRef(), 3u);
    hair->Release();
}

} // namespace
} // namespace nJQEditorTest
