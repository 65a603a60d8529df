// The editor screen: Init, the editor modes over the sample UI package's 97 controls, the outfit-category
// rule, the save button, the keys and the question before leaving.
#include "app/editor/JQUICreateKivo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/editor/tests/JQEditorRecorders.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/screens/JQConfirmationDialog.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXQueryInterfaceCases.h"
#include "ui/core/library/VXWinUtils.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQUICreateKivo;
using nPendra::kSelectPartRows;
using Modes = std::vector<cIJQUIController::eUIModes>;
using LookAts = std::vector<std::vector<uint32_t>>;
using Ids = std::vector<uint32_t>;

// The pressed, shown and disabled lists of the tables are read through this, so the order of their
// ids has no meaning.
bool Contains(const Ids& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The toggle, visible and enabled bits of one control.
struct tBits {
    bool on = false;
    bool visible = false;
    bool enabled = false;
    // Lets two whole snapshots be compared in one expectation, as the test of mode 99 does.
    friend bool operator==(const tBits&, const tBits&) = default;
};

// Base of the screen tests, plain and parameterised. They drive the editor through clicks, mode
// changes, keys and messages, then read the outcome from two places: the bits of the controls, and
// the calls that controller() recorded. Because Init itself makes such calls, a test that checks
// later ones clears the records first.
class EditorScreen : public EditorTest {
protected:
    // Covers each control of kSelectPartRows, keyed by id, so a pair taken before and after a step
    // also exposes changes in controls the test does not name.
    std::map<uint32_t, tBits> Snapshot() {
        std::map<uint32_t, tBits> bits;
        for (const nPendra::tSelectPartRow& row : kSelectPartRows) {
            bits[row.id] = tBits{IsOn(row.id), IsShown(row.id), IsEnabled(row.id)};
        }
        return bits;
    }
};

TEST_F(EditorScreen, InitFillsTheRecordStartsTheHistoryAndASecondInitAddsNothing) {
    MakeEditor();
    // MakeEditor has already run Init, so this is the second run. The checks below therefore
    // describe the state after two.
    EXPECT_TRUE(editor->Init()) << "a second Init";
    nPendra::cJQUISelectParts* controls = editor->GetControls();
    ASSERT_NE(controls, nullptr);
    for (std::size_t index = 0; index < kSelectPartRows.size(); ++index) {
        const nPendra::tSelectPartRow& row = kSelectPartRows[index];
        SCOPED_TRACE(std::to_string(index + 1) + ": " + std::to_string(row.id));
        EXPECT_TRUE(controls->IsFilled(index));
        ASSERT_EQ(controls->Window(row.id), Control(row.id));
        // Each row has a window, but a button interface is expected only where the row says so;
        // for the others Button gives null.
        EXPECT_EQ(controls->Button(row.id) != nullptr, row.button) << "buttons answer 0x8810";
    }
    EXPECT_EQ(editor->GetEditorMode(), 1u);
    ASSERT_EQ(editor->GetHistorySize(), 1u);
    cKJAutoRefCount<nPendra::cIJQUndoable> checkPoint;
    EXPECT_TRUE(editor->CurrentAction()->QueryInterface(nPendra::cJQActionCheckPoint::kIID,
                                                        checkPoint.AsPPVoidParam()));
    EXPECT_FALSE(IsEnabled(cJQUICreateKivo::kUndoButton));
    EXPECT_FALSE(IsEnabled(cJQUICreateKivo::kRedoButton));
    // The check point is the single entry and cannot be undone, so there is nothing to go back to
    // and both buttons start disabled.
    EXPECT_FALSE(editor->UndoAction());
    EXPECT_EQ(editor->GetUIController(), &controller());
    // One lighting call and one aim in spite of two Init calls: the second run returned true
    // without repeating the work.
    EXPECT_EQ(controller().mLighting, (std::vector<bool>{true}));
    EXPECT_EQ(controller().mLookAts, (LookAts{{8, 1, 8}}));

    EXPECT_TRUE(editor->Init());
    EXPECT_EQ(editor->GetHistorySize(), 1u);
    EXPECT_EQ(controller().mLighting.size(), 1u);
}

TEST_F(EditorScreen, WithoutAControllerInitFailsAndCommandsKeysAndPaintsChangeNothing) {
    // Only the application's pointer is cleared. The recording controller itself still exists, so
    // its empty records at the end show that the editor did not reach it some other way.
    program->App().mController = nullptr;
    MakeEditor(false);
    EXPECT_FALSE(editor->Init());
    EXPECT_EQ(editor->GetControls(), nullptr);
    EXPECT_EQ(editor->GetHistorySize(), 0u);
    EXPECT_EQ(editor->GetChildWindowFromIDRecursive(0x4001), nullptr) << "no script was loaded";
    // The clicks still count as handled although there is no screen to change. The ids cover a
    // step, a skin-tone, a region and a category button, the undo and redo buttons and the two
    // that ask before leaving.
    for (uint32_t id : {0x4101u, 0x4211u, 0x4223u, 0x4243u, 0x40B000u, 0x40B001u, 0x503u, 0x4D00u}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Click(id));
    }
    EXPECT_TRUE(editor->VXOnKeyDown(0x5A, cIVXWin::kKeyFlagControl));
    EXPECT_TRUE(editor->VXPaint());
    // Init failed before it put a check point into the history, so this action makes the size 1
    // and not 2.
    editor->AddAction(new RecordingAction("A"));
    EXPECT_EQ(editor->GetHistorySize(), 1u) << "the history works without the screen";
    EXPECT_TRUE(controller().mModes.empty());
    EXPECT_TRUE(controller().mLookAts.empty());
    EXPECT_TRUE(editor->Shutdown());
}

TEST_F(EditorScreen, AfterShutdownCommandsKeysMessagesAndPaintsSkipTheScreenAndTheController) {
    // With a recording maker in the 0x4211 row, a panel made after Shutdown would be counted in
    // sMade.
    const TaskRowOverride row(0x4211);
    MakeEditor();
    ASSERT_TRUE(editor->Shutdown());
    EXPECT_EQ(editor->GetControls(), nullptr);
    EXPECT_EQ(editor->GetUIController(), nullptr);
    // Init and Shutdown may have left records of their own; from here on none may be added.
    controller().Clear();
    for (uint32_t id : {0x4211u, 0x4105u, 0x4223u, 0x40B000u, 0x503u, 0x4D00u}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(Click(id));
    }
    editor->VXPaint();
    EXPECT_EQ(editor->GetCurrentTask(), nullptr) << "a panel was made after Shutdown";
    cVXMessage changed{cJQUICreateKivo::kCatalogsChangedMessage, 0, 0, 0};
    // Handed to the editor directly, so the handler runs whether or not the message server would
    // still deliver to an editor that was shut down.
    EXPECT_TRUE(editor->DoMessage(changed));
    EXPECT_TRUE(editor->VXOnKeyDown(0x59, cIVXWin::kKeyFlagControl));
    EXPECT_TRUE(controller().mModes.empty());
    EXPECT_TRUE(controller().mLookAts.empty());
    EXPECT_EQ(RecordingTask::sMade, 0);
}

// The editor and its three actions in one table: each answers its ids with the interface given and
// refuses the others' ids and a missing out pointer; the editor leaves every other id to its window.
TEST_F(EditorScreen, TheEditorAndItsThreeActionsAnswerTheirIdsAndRefuseTheOthers) {
    using nPendra::cJQActionAgeGender;
    using nPendra::cJQActionCheckPoint;
    using nPendra::cJQActionFitness;
    using vx::testing::QueryCase;
    // Alone, so that the fixture's holder is its one reference.
    MakeEditor(false);
    cKJAutoRefCount<nPendra::cIJQUndoable> checkPoint(new cJQActionCheckPoint());
    cKJAutoRefCount<nPendra::cIJQUndoable> ageGender(new cJQActionAgeGender(8, 1, 4, 1));
    cKJAutoRefCount<nPendra::cIJQUndoable> fitness(new cJQActionFitness(2, 1));
    // The editor has several base classes, and a pointer to one base need not equal a pointer to
    // another. This conversion fixes the address that the queries are expected to return.
    nPendra::cIJQUICreateKivo* editorInterface = editor;
    struct tRow {
        const char* name;
        cIVXUnknown* object;
        // Compared as a raw address, so an answer that points at the wrong base of the right
        // object fails too.
        const void* expected;
        // The list only refers to an array that lives as long as the row it was written in, so a
        // row must not be copied out of this test.
        std::initializer_list<QueryCase> cases;
    };
    // The editor has two rows because its window interface is expected at the address of its
    // window base, while the age and gender callback is expected at the same address as the editor
    // interface.
    const tRow kRows[] = {
        {"editor",
         editorInterface,
         editorInterface,
         {QueryCase{"editor", nPendra::cIJQUICreateKivo::kIID, true, true},
          QueryCase{"age and gender callback", nPendra::cIJQAgeGenderCallback::kIID, true, true},
          QueryCase{"an action's", cJQActionCheckPoint::kIID, true, false},
          QueryCase{"the actions' and panels'", nPendra::cIJQUndoable::kIID, true, false},
          QueryCase{"no out pointer", nPendra::cIJQUICreateKivo::kIID, false, false}}},
        {"editor as its window",
         static_cast<cIVXWin*>(editor),
         static_cast<cIVXWin*>(editor),
         {QueryCase{"window", cIVXWin::kIID, true, true}}},
        {"check point",
         checkPoint,
         checkPoint,
         {QueryCase{"unknown", 1, true, true}, QueryCase{"action", nPendra::cIJQUndoable::kIID, true, true},
          QueryCase{"own", cJQActionCheckPoint::kIID, true, true},
          QueryCase{"another action's", cJQActionFitness::kIID, true, false},
          QueryCase{"the editor's", nPendra::cIJQUICreateKivo::kIID, true, false},
          QueryCase{"no out pointer", cJQActionCheckPoint::kIID, false, false}}},
        {"age and gender",
         ageGender,
         ageGender,
         {QueryCase{"unknown", 1, true, true}, QueryCase{"action", nPendra::cIJQUndoable::kIID, true, true},
          QueryCase{"own", cJQActionAgeGender::kIID, true, true},
          QueryCase{"another action's", cJQActionCheckPoint::kIID, true, false},
          QueryCase{"no out pointer", cJQActionAgeGender::kIID, false, false}}},
        {"fitness",
         fitness,
         fitness,
         {QueryCase{"unknown", 1, true, true}, QueryCase{"action", nPendra::cIJQUndoable::kIID, true, true},
          QueryCase{"own", cJQActionFitness::kIID, true, true},
          QueryCase{"another action's", cJQActionAgeGender::kIID, true, false},
          QueryCase{"no out pointer", cJQActionFitness::kIID, false, false}}},
    };
    for (const tRow& row : kRows) {
        SCOPED_TRACE(row.name);
        vx::testing::ExpectQueryInterface(row.object, row.expected, row.cases);
    }
    EXPECT_EQ(editorInterface->AsIVXWin(), static_cast<cIVXWin*>(editor));
    // What the history reads of each action.
    EXPECT_FALSE(checkPoint->IsUndoable());
    // A check point is the opposite of the other two actions in both answers: not undoable but
    // collapsible, where they are undoable and not collapsible.
    EXPECT_TRUE(checkPoint->IsCollapsible());
    for (nPendra::cIJQUndoable* action : {ageGender.operator->(), fitness.operator->()}) {
        EXPECT_TRUE(action->IsUndoable());
        EXPECT_FALSE(action->IsCollapsible());
    }
}

// One switch from mode 1: the buttons clicked, the mode reached, what is pressed and shown afterwards
// among the windows the clean-ups touch, the variant buttons' enabled bits and the camera aims.
struct tModeCase {
    const char* name;
    // Clicked in this order; an earlier click can change what a later one leads to.
    Ids clicks;
    uint32_t mode;
    // The complete list: a control that is not named here must be released after the switch.
    Ids pressed;
    Ids shown;
    // 0x4B07, 0x4B08, 0x4B09 enabled, for the clothing modes.
    bool variants[3] = {true, true, true};
    // All aims made during the clicks, in order. An empty list means that the camera must stay
    // where it was.
    LookAts lookAts;
};

// The windows the clean-ups show or hide; every other control keeps its bits.
const Ids kSwitched = {0x4100, 0x4200, 0x4300, 0x4B00, 0x4500, 0x4400, 0x4600, 0x4700,
                       0x4800, 0x4A00, 0x4900, 0x4210, 0x4220, 0x4230, 0x4240};
// The accessory buttons, whose enabled bits the cosmetics rule sets from the catalogs.
const Ids kCosmetics = {0x4232, 0x4233, 0x4234, 0x4235, 0x4236};

// The region buttons 0x4221 to 0x4226 lead to 10 to 15 after step 0x4102, and to 20 to 25 when
// clicked straight from mode 1, which also presses 0x4103. So 0x4223, two past the first, gives 12
// with window 0x4700 or 22 with window 0x4800. The accessories do not follow their ids: 0x4236
// gives 33, while 0x4234 and 0x4235 give 34 and 35. In the clothing step 0x4241 gives 40 and keeps
// the three variant buttons enabled; 0x4242 to 0x4246 give 44 to 48 and leave just 0x4B09 enabled.
const tModeCase kModeCases[] = {
    {"step 0x4101", {0x4101}, 0x4101, {0x4101}, {0x4100, 0x4200, 0x4210}, {true, true, true}, {}},
    {"step 0x4102", {0x4102}, 0x4102, {0x4102}, {0x4100, 0x4200, 0x4220}, {true, true, true}, {}},
    {"step 0x4103", {0x4103}, 0x4103, {0x4103}, {0x4100, 0x4200, 0x4220}, {true, true, true}, {}},
    {"step 0x4104", {0x4104}, 0x4104, {0x4104}, {0x4100, 0x4200, 0x4230}, {true, true, true}, {}},
    {"step 0x4105", {0x4105}, 0x4105, {0x4105}, {0x4100, 0x4200, 0x4240}, {true, true, true}, {}},
    {"skin tone",
     {0x4211},
     0x4211,
     {0x4101, 0x4211},
     {0x4100, 0x4200, 0x4300, 0x4210, 0x4400},
     {true, true, true},
     {{8, 1, 8}}},
    {"eye colour",
     {0x4212},
     0x4212,
     {0x4101, 0x4212},
     {0x4100, 0x4200, 0x4300, 0x4210, 0x4500},
     {true, true, true},
     {{8, 1, 2}}},
    {"hair",
     {0x4213},
     0x4213,
     {0x4101, 0x4213},
     {0x4100, 0x4200, 0x4300, 0x4210, 0x4600},
     {true, true, true},
     {{8, 1, 2}}},
    {"eyes region with the archetype step",
     {0x4102, 0x4223},
     12,
     {0x4102, 0x4223},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4700},
     {true, true, true},
     {{8, 1, 2}}},
    {"eyes region without it",
     {0x4223},
     22,
     {0x4103, 0x4223},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4800},
     {true, true, true},
     {{8, 1, 2}}},
    {"head region with the archetype step",
     {0x4102, 0x4221},
     10,
     {0x4102, 0x4221},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4700},
     {true, true, true},
     {{8, 1, 2}}},
    {"brow region with the archetype step",
     {0x4102, 0x4222},
     11,
     {0x4102, 0x4222},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4700},
     {true, true, true},
     {{8, 1, 2}}},
    {"nose region with the archetype step",
     {0x4102, 0x4224},
     13,
     {0x4102, 0x4224},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4700},
     {true, true, true},
     {{8, 1, 2}}},
    {"mouth region with the archetype step",
     {0x4102, 0x4225},
     14,
     {0x4102, 0x4225},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4700},
     {true, true, true},
     {{8, 1, 2}}},
    {"head region without it",
     {0x4221},
     20,
     {0x4103, 0x4221},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4800},
     {true, true, true},
     {{8, 1, 2}}},
    {"brow region without it",
     {0x4222},
     21,
     {0x4103, 0x4222},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4800},
     {true, true, true},
     {{8, 1, 2}}},
    {"mouth region without it",
     {0x4225},
     24,
     {0x4103, 0x4225},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4800},
     {true, true, true},
     {{8, 1, 2}}},
    {"jaw region without it",
     {0x4226},
     25,
     {0x4103, 0x4226},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4800},
     {true, true, true},
     {{8, 1, 2}}},
    {"accessory 0x4232",
     {0x4232},
     31,
     {0x4104, 0x4232},
     {0x4100, 0x4200, 0x4230, 0x4300, 0x4900},
     {true, true, true},
     {{8, 1, 2}}},
    {"accessory 0x4233",
     {0x4233},
     32,
     {0x4104, 0x4233},
     {0x4100, 0x4200, 0x4230, 0x4300, 0x4900},
     {true, true, true},
     {{8, 1, 2}}},
    {"category 0x4243",
     {0x4243},
     45,
     {0x4105, 0x4243, 0x4B09},
     {0x4100, 0x4200, 0x4300, 0x4240, 0x4B00},
     {false, false, true},
     {{8, 1, 8}}},
    {"category 0x4244",
     {0x4244},
     46,
     {0x4105, 0x4244, 0x4B09},
     {0x4100, 0x4200, 0x4300, 0x4240, 0x4B00},
     {false, false, true},
     {{8, 1, 8}}},
    {"category 0x4245",
     {0x4245},
     47,
     {0x4105, 0x4245, 0x4B09},
     {0x4100, 0x4200, 0x4300, 0x4240, 0x4B00},
     {false, false, true},
     {{8, 1, 8}}},
    {"nose region without the archetype step",
     {0x4224},
     23,
     {0x4103, 0x4224},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4800},
     {true, true, true},
     {{8, 1, 2}}},
    {"jaw region",
     {0x4102, 0x4226},
     15,
     {0x4102, 0x4226},
     {0x4100, 0x4200, 0x4220, 0x4300, 0x4700},
     {true, true, true},
     {{8, 1, 2}}},
    {"make-up",
     {0x4231},
     30,
     {0x4104, 0x4231},
     {0x4100, 0x4200, 0x4230, 0x4300, 0x4A00},
     {true, true, true},
     {{8, 1, 2}}},
    {"accessory 0x4236",
     {0x4236},
     33,
     {0x4104, 0x4236},
     {0x4100, 0x4200, 0x4230, 0x4300, 0x4900},
     {true, true, true},
     {{8, 1, 2}}},
    {"accessory 0x4234",
     {0x4234},
     34,
     {0x4104, 0x4234},
     {0x4100, 0x4200, 0x4230, 0x4300, 0x4900},
     {true, true, true},
     {}},
    {"accessory 0x4235",
     {0x4235},
     35,
     {0x4104, 0x4235},
     {0x4100, 0x4200, 0x4230, 0x4300, 0x4900},
     {true, true, true},
     {}},
    {"everyday clothing",
     {0x4241},
     40,
     {0x4105, 0x4241, 0x4B09},
     {0x4100, 0x4200, 0x4300, 0x4240, 0x4B00},
     {true, true, true},
     {{8, 1, 8}}},
    {"category 0x4242",
     {0x4242},
     44,
     {0x4105, 0x4242, 0x4B09},
     {0x4100, 0x4200, 0x4300, 0x4240, 0x4B00},
     {false, false, true},
     {{8, 1, 8}}},
    {"category 0x4246",
     {0x4246},
     48,
     {0x4105, 0x4246, 0x4B09},
     {0x4100, 0x4200, 0x4300, 0x4240, 0x4B00},
     {false, false, true},
     {{8, 1, 8}}},
};

class EditorScreenModes : public EditorScreen, public ::testing::WithParamInterface<tModeCase> {};

// Each case starts from a fresh editor in mode 1 and judges all the controls: those the switch may
// touch against the table, the rest against their bits from before the clicks. A new side effect
// on an unrelated control therefore fails too.
TEST_P(EditorScreenModes, ASwitchFromModeOneSetsTheControlsTheTableSays) {
    const tModeCase& c = GetParam();
    MakeEditor();
    const std::map<uint32_t, tBits> before = Snapshot();
    // Init has already aimed the camera once, and that aim must not be counted with those of the
    // clicks.
    controller().Clear();
    for (uint32_t id : c.clicks) {
        ASSERT_TRUE(Click(id));
    }
    EXPECT_EQ(editor->GetEditorMode(), c.mode);
    EXPECT_EQ(controller().mLookAts, c.lookAts);
    const std::map<uint32_t, tBits> after = Snapshot();
    for (const nPendra::tSelectPartRow& row : kSelectPartRows) {
        SCOPED_TRACE(row.id);
        const tBits& old = before.at(row.id);
        const tBits& now = after.at(row.id);
        EXPECT_EQ(now.on, Contains(c.pressed, row.id));
        // The switched windows must match the shown list exactly. Of the others, 0x4701 and 0x4801
        // are left out of the visibility check, and the rest must look as they did before.
        if (Contains(kSwitched, row.id)) {
            EXPECT_EQ(now.visible, Contains(c.shown, row.id));
        } else if (row.id != 0x4701 && row.id != 0x4801) {
            EXPECT_EQ(now.visible, old.visible);
        }
        if (row.id >= 0x4B07 && row.id <= 0x4B09) {
            // The offset from 0x4B07 is the index into the case's array: 0x4B08 reads variants[1].
            // The accessory buttons are skipped below, since their bits depend on the catalogs and
            // not on the mode.
            EXPECT_EQ(now.enabled, c.variants[row.id - 0x4B07]);
        } else if (!Contains(kCosmetics, row.id)) {
            EXPECT_EQ(now.enabled, old.enabled);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, EditorScreenModes, ::testing::ValuesIn(kModeCases),
                         [](const ::testing::TestParamInfo<tModeCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p != '\0'; ++p) {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "step 0x4101" becomes "step_0x4101". Two case names must still
                                 // differ after this. The cast is needed because isalnum is
                                 // undefined for negative char values.
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

TEST_F(EditorScreen, AModeOutsideTheTableChangesNothingButTheMode) {
    MakeEditor();
    // Starting from a panel mode leaves buttons pressed and areas open, so an unwanted clean-up
    // for the unknown mode would show in the snapshot.
    ASSERT_TRUE(Click(0x4211));
    const std::map<uint32_t, tBits> before = Snapshot();
    controller().Clear();
    editor->SetUIMode(99);
    EXPECT_EQ(editor->GetEditorMode(), 99u);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(controller().mLookAts.empty());
}

TEST_F(EditorScreen, TheAccessoryButtonsFollowTheCatalogsForThePreviewCharacter) {
    MakeEditor();
    // Entering this step applies the cosmetics rule, and the resulting bits are the editor's
    // answer to compare with.
    ASSERT_TRUE(Click(0x4104));
    std::map<uint32_t, bool> editorBits;
    for (uint32_t id : kCosmetics) {
        editorBits[id] = IsEnabled(id);
        // Each bit is turned round, so the helper has to write every button again. Without this,
        // bits left over from the editor would match even if the helper did nothing.
        Control(id)->SetFlag(cIVXWin::kWinFlagEnabled, !editorBits[id]);
    }
    // The helper over the same buttons, in its own order, for the same character.
    nPendra::tCosmeticButtons buttons;
    editor->GetControls()->GetCosmeticButtons(buttons);
    nPendra::UpdateCosmeticsOptions(&controller(), &buttons, controller().mPreview, false);
    for (uint32_t id : kCosmetics) {
        SCOPED_TRACE(id);
        EXPECT_EQ(IsEnabled(id), editorBits[id]);
    }
    // The slots follow the order of modes 31 to 35 and not that of the ids: 0x4236 comes third,
    // ahead of 0x4234 and 0x4235.
    EXPECT_EQ(buttons.buttons[0], Control(0x4232));
    EXPECT_EQ(buttons.buttons[1], Control(0x4233));
    EXPECT_EQ(buttons.buttons[2], Control(0x4236));
    EXPECT_EQ(buttons.buttons[3], Control(0x4234));
    EXPECT_EQ(buttons.buttons[4], Control(0x4235));
}

// The outfit categories a character of the age may wear, and what a pressed category it may not wear
// does to the clothing area when the rule runs again (on an undo in the clothing step).
struct tAgeCase {
    uint8_t age;
    // The categories this age may not wear. Those not listed must be enabled, so an empty list
    // allows all six.
    Ids disabled;
    // A category pressed before the age changes, and whether the clothing area closes then.
    uint32_t pressedCategory;
    bool closes;
};

class EditorScreenAges : public EditorScreen, public ::testing::WithParamInterface<tAgeCase> {};

TEST_P(EditorScreenAges, TheOutfitCategoriesFollowTheAge) {
    const tAgeCase& c = GetParam();
    // Set before the editor is made, so the first run of the rule in the clothing step already
    // sees this age.
    controller().NewPreview(c.age, 1);
    MakeEditor();
    ASSERT_TRUE(Click(0x4105));
    for (uint32_t id = 0x4241; id <= 0x4246; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(IsEnabled(id), !Contains(c.disabled, id));
    }

    // Chosen while an adult, then the character takes the age and an undo applies the rule again.
    DestroyEditor();
    controller().NewPreview(8, 1);
    MakeEditor();
    ASSERT_TRUE(Click(c.pressedCategory));
    ASSERT_TRUE(IsOn(c.pressedCategory));
    // The check point alone cannot be undone, so an undoable action is needed to give the undo
    // below something to do.
    editor->AddAction(new RecordingAction("A"));
    // Changes the character behind the editor's back. The controls follow when the undo runs the
    // rule again.
    controller().mPreview->SetAge(c.age);
    ASSERT_TRUE(editor->UndoAction());
    // A pressed category that is no longer allowed is released and takes the windows 0x4300 and
    // 0x4B00 with it. At age 1, 0x4243 is in the disabled list, so the area closes; 0x4244 is not,
    // so it stays pressed and open.
    EXPECT_EQ(IsOn(c.pressedCategory), !c.closes);
    EXPECT_EQ(IsShown(0x4300), !c.closes);
    EXPECT_EQ(IsShown(0x4B00), !c.closes);
    for (uint32_t id = 0x4241; id <= 0x4246; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(IsEnabled(id), !Contains(c.disabled, id));
    }
}

// Ages 1 and 2 each come once with a category they lose and once with one they keep. Age 8 loses
// none, so its undo must leave the area open.
INSTANTIATE_TEST_SUITE_P(Table, EditorScreenAges,
                         ::testing::Values(tAgeCase{1, {0x4242, 0x4243, 0x4246}, 0x4243, true},
                                           tAgeCase{1, {0x4242, 0x4243, 0x4246}, 0x4244, false},
                                           tAgeCase{2, {0x4246}, 0x4246, true},
                                           tAgeCase{2, {0x4246}, 0x4243, false},
                                           tAgeCase{8, {}, 0x4246, false}));

// Two clicks on the save button, put into SDL's queue as the device makes them and carried through the
// host queue, the canvas and the bridge, reach the editor as two commands; one save message is posted,
// delivered by the message server's next tick and not during the clicks.
TEST_F(EditorScreen, TheSaveButtonClickedTwicePostsOneSaveDeliveredOnALaterTick) {
    vx::testing::WindowProgram& windows = program->Windows();
    // The recording editor counts the commands and messages that reach it, which is how two clicks
    // are told from one save.
    auto* recording = MakeEditor<RecordingEditor>();
    cIVXWin* save = Control(0x4C00);
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->IsVisible());
    const cKJRect area = save->GetAreaAbsolute();
    const int32_t x = (area.left + area.right) / 2;
    const int32_t y = (area.top + area.bottom) / 2;
    // Input goes to whatever window lies under the point, so the middle of the button must not be
    // covered by another control.
    ASSERT_EQ(main->GetWindowFromPoint(x, y), save);
    cVXWinMgrW32* manager = windows.Manager();
    for (int click = 0; click < 2; ++click) {
        ASSERT_TRUE(windows.PushInput(vx::host::EventKind::kMouseMoved, x, y));
        ASSERT_TRUE(windows.PushInput(vx::host::EventKind::kMouseDown, x, y, 1));
        ASSERT_TRUE(windows.PushInput(vx::host::EventKind::kMouseUp, x, y, 1));
        manager->OnTick(1);
        // Apart, so that the second is no double click.
        windows.PushInput(vx::host::EventKind::kMouseMoved, x + 1, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
    }
    // Carries the pointer move that was queued after the second click, so no input is left over
    // when the counts are read.
    manager->OnTick(1);
    EXPECT_EQ(recording->Commands(0x4C00), 2);
    EXPECT_EQ(recording->Received(cJQUICreateKivo::kSaveMessage), 0) << "delivered during the clicks";
    // The save is delivered here, by the message server's tick; the ticks of the window manager
    // above did not deliver it.
    program->TickMessages();
    EXPECT_EQ(recording->Received(cJQUICreateKivo::kSaveMessage), 1);
    // A further tick must add nothing. If the second click had posted a message of its own, or the
    // first were delivered again, the count would rise to 2.
    program->TickMessages();
    EXPECT_EQ(recording->Received(cJQUICreateKivo::kSaveMessage), 1);
}

TEST_F(EditorScreen, ShutdownAndDestructionCancelThePostedSave) {
    auto* recording = MakeEditor<RecordingEditor>();
    ASSERT_TRUE(Click(0x4C00));
    // The save is posted but not yet delivered at this point. Shutdown has to withdraw it, so the
    // tick that follows finds nothing for the editor.
    ASSERT_TRUE(recording->Shutdown());
    program->TickMessages();
    EXPECT_EQ(recording->Received(cJQUICreateKivo::kSaveMessage), 0);

    // A save still queued when the editor goes reaches nothing (the sanitizers see a late delivery).
    MakeEditor();
    // The second half leaves Shutdown out of the test's own steps: the editor is destroyed with
    // the save still queued.
    ASSERT_TRUE(Click(0x4C00));
    DestroyEditor();
    program->TickMessages();
}

TEST_F(EditorScreen, ControlZAndControlYTypedIntoTheEditorUndoAndRedo) {
    vx::testing::WindowProgram& windows = program->Windows();
    ASSERT_TRUE(windows.PrepareXInput()) << "xdotool is needed";
    MakeEditor();
    editor->AddAction(new RecordingAction("A"));
    editor->AddAction(new RecordingAction("B"));
    // Typed keys go to the window that has the focus, so without this the editor would not receive
    // them.
    ASSERT_TRUE(windows.Manager()->VXSetFocus(editor));
    // The check point is at position 0, A at 1 and B at 2, so the undo must arrive at 1 and the
    // redo at 2. The condition tells when the key has taken effect, and the expectation after it
    // reports the real position if it has not.
    EXPECT_TRUE(windows.XInput("key ctrl+z", [&] { return editor->GetHistoryPosition() == 1; }));
    EXPECT_EQ(editor->GetHistoryPosition(), 1u);
    EXPECT_TRUE(windows.XInput("key ctrl+y", [&] { return editor->GetHistoryPosition() == 2; }));
    EXPECT_EQ(editor->GetHistoryPosition(), 2u);

    // A plain "z" goes to the window base, which leaves it unhandled.
    EXPECT_FALSE(editor->VXOnKeyDown(0x5A, 0));
    EXPECT_FALSE(editor->VXOnKeyDown(0x59, cIVXWin::kKeyFlagShift));
    EXPECT_EQ(editor->GetHistoryPosition(), 2u);
    // The same key code as the plain "z" above, now with Control: the modifier alone decides
    // whether the editor takes it.
    EXPECT_TRUE(editor->VXOnKeyDown(0x5A, cIVXWin::kKeyFlagControl));
    EXPECT_EQ(editor->GetHistoryPosition(), 1u);
}

// The question of the parts button 0x503 and the bin button 0x4D00, answered from inside its modal loop.
struct tQuestionCase {
    const char* name;
    uint32_t button;
    // The id of the dialog button to press, or kCancel to end the loop without pressing one.
    uint32_t answer;
    // The modes the controller is asked for. Empty means that the user stays in the editor.
    Modes modes;
    bool purged;
    // Whether the parts button ends up released. It is checked just for the cases that click
    // 0x503.
    bool partsReleased;
};

// No button answers this: the loop is ended with the cancel result instead.
constexpr uint32_t kCancel = 0x10001;

class EditorScreenQuestion : public EditorScreen, public ::testing::WithParamInterface<tQuestionCase> {};

// The click does not return until the question is closed, so the answer and the checks inside the
// modal loop are set up beforehand as hooks, and the outcome is read afterwards. Cancel leads to
// the same result as Yes; No is the one answer that requests no mode.
TEST_P(EditorScreenQuestion, OnlyNoKeepsTheUserInTheEditor) {
    const tQuestionCase& c = GetParam();
    MakeEditor();
    // Pressed beforehand, so that a release after No can be seen.
    nsVXWinUtils::SetButtonToggleState(editor, 0x503, true);
    program->Faces()->RemoveAllOperations();
    // Exactly one operation is in the face system, so an undo count of zero later can only mean a
    // purge.
    program->Faces()->PushNullOperation();
    ASSERT_GT(program->Faces()->UndoCount(), 0u);
    vx::testing::AnswerNextDialog answer(c.answer);
    int nestedClicks = 0;
    answer.beforePress = [&](cIVXWin* dialog) {
        EXPECT_EQ(dialog->GetID(), nPendra::cConfirmationDialog::kDialogWindowID);
        // A second click of the parts button while the question is open is ignored.
        if (c.button == 0x503) {
            // The nested click counts as handled, but it must neither open a second question nor
            // request a mode, which the single entry in the mode list confirms.
            nestedClicks += Click(0x503) ? 1 : 0;
        }
        // The question has no cancel button: the loop ends with the cancel result, as closing it does.
        if (c.answer == kCancel) {
            nQVUI::VXEndDialog(dialog, nPendra::cConfirmationDialog::kResultCancel);
        }
    };
    // The face system is purged before the switch to the bin.
    std::vector<bool> purgedAtSwitch;
    // Records at the very moment of the switch whether the purge has already happened. The state
    // after the click could not show which came first.
    controller().mOnSetUIMode = [&] { purgedAtSwitch.push_back(program->Faces()->UndoCount() == 0); };
    ASSERT_TRUE(Click(c.button));
    // The hook refers to a local vector, so it has to be gone before the test returns.
    controller().mOnSetUIMode = nullptr;
    // One entry for each expected switch: empty after No, {false} for the parts screen, and {true}
    // for the bin, which is entered with the undo list already purged.
    EXPECT_EQ(purgedAtSwitch, std::vector<bool>(c.modes.size(), c.purged));
    EXPECT_EQ(answer.Pressed(), c.answer != kCancel);
    EXPECT_EQ(controller().mModes, c.modes);
    EXPECT_EQ(program->Faces()->UndoCount() == 0, c.purged);
    if (c.button == 0x503) {
        EXPECT_EQ(nestedClicks, 1);
        EXPECT_EQ(IsOn(0x503), !c.partsReleased);
    }
    // The cases that do not purge still hold the operation pushed above, so it is removed here.
    program->Faces()->RemoveAllOperations();
}

// Here 0x10002 is No and 0x10003 is Yes. Just the two bin cases that leave the editor purge the
// face system, and just PartsNo releases the parts button.
INSTANTIATE_TEST_SUITE_P(
    Table, EditorScreenQuestion,
    ::testing::Values(
        tQuestionCase{"PartsNo", 0x503, 0x10002, {}, false, true},
        tQuestionCase{"PartsYes", 0x503, 0x10003, {cIJQUIController::kUIModeParts}, false, false},
        tQuestionCase{"PartsCancel", 0x503, 0x10001, {cIJQUIController::kUIModeParts}, false, false},
        tQuestionCase{"BinNo", 0x4D00, 0x10002, {}, false, false},
        tQuestionCase{"BinYes", 0x4D00, 0x10003, {cIJQUIController::kUIModeKivoBin}, true, false},
        tQuestionCase{"BinCancel", 0x4D00, 0x10001, {cIJQUIController::kUIModeKivoBin}, true, false}),
    [](const ::testing::TestParamInfo<tQuestionCase>& info) { return std::string(info.param.name); });

// A question that fails to open counts as No: no mode is requested, nothing is purged and the
// parts button is released. The clicks still report that they were handled.
TEST_F(EditorScreen, AQuestionThatCannotBeShownKeepsTheUserInTheEditor) {
    MakeEditor();
    nsVXWinUtils::SetButtonToggleState(editor, 0x503, true);
    program->Faces()->PushNullOperation();
    // Without the controller's window the dialog has no owner to be shown over.
    controller().mWindow = nullptr;
    ASSERT_TRUE(Click(0x503));
    ASSERT_TRUE(Click(0x4D00));
    // Put back before the checks, so the rest of the test and the teardown have the controller's
    // window again.
    controller().mWindow = main;
    EXPECT_TRUE(controller().mModes.empty());
    EXPECT_FALSE(IsOn(0x503));
    EXPECT_GT(program->Faces()->UndoCount(), 0u) << "the face system was purged";
    program->Faces()->RemoveAllOperations();
}

} // namespace
} // namespace nJQEditorTest
