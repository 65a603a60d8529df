// The task-panel contract from the editor's side, with a recording panel in the skin-tone row.
#include "app/editor/JQUICreateKivoTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/tests/JQEditorRecorders.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "framework/VXMessageServer.h"
#include "testing/VXQueryInterfaceCases.h"
#include "ui/controls/VXWinScrollbar2.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQUICreateKivo;
using Strings = std::vector<std::string>;
using Commands = std::vector<RecordingTask::tCommand>;

// One number serves both as the button's id and as the mode the button leads to, so the tests hand
// it to Click and to SetUIMode alike.
constexpr uint32_t kSkinToneMode = 0x4211;

// Runs each test with a recording panel and reads what happened from the recorders' static
// counters and from Log(). The editor is driven by clicks, mode changes, paints and messages, and
// the panel appears in GetCurrentTask() once a paint has made it.
class EditorTaskContract : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Log().clear();
    }
    void TearDown() override {
        // The base goes first: a test may end with its editor and panel still alive, and the
        // living counts can drop to zero only after those are gone.
        EditorTest::TearDown();
        EXPECT_EQ(RecordingTask::sLiving, 0) << "a panel outlived its editor";
        EXPECT_EQ(RecordingAction::sLiving, 0);
    }
    // The log without the paints.
    static Strings Calls() {
        Strings calls;
        for (const std::string& call : Log()) {
            // How often the editor paints is not part of the contract, so paint entries are left
            // out and the tests can compare the remaining calls as exact lists.
            if (call != "task.Paint") {
                calls.push_back(call);
            }
        }
        return calls;
    }

    // A member rather than a local, so the recording maker is in the row before SetUp and stays
    // there until TearDown has finished.
    TaskRowOverride mRow{kSkinToneMode};
};

TEST_F(EditorTaskContract, ThePanelIsMadeOnThePaintAfterItsModeAndKeptWhenTheModeIsChosenAgain) {
    MakeEditor();
    ASSERT_TRUE(Click(kSkinToneMode));
    EXPECT_EQ(editor->GetCurrentTask(), nullptr) << "made before the paint";
    EXPECT_EQ(RecordingTask::sMade, 0);
    // Leaving the mode and coming back before a paint must not add up panels: the count is still 1
    // after the first paint below.
    editor->SetUIMode(0x4101);
    editor->SetUIMode(kSkinToneMode);
    controller().Clear();
    // The skin-tone panel wants the whole body; the camera aims at the face before it is made.
    editor->SetUIMode(0x4212);
    editor->SetUIMode(kSkinToneMode);
    EXPECT_EQ(editor->GetCurrentTask(), nullptr);
    // Drops the aims of the mode switches, so the one aim checked after the paint, {8, 1, 8},
    // comes from making the panel.
    controller().Clear();
    EXPECT_TRUE(editor->VXPaint());
    nPendra::cIJQUICreateKivoTask* task = editor->GetCurrentTask();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(RecordingTask::sMade, 1);
    EXPECT_EQ(editor->GetBodyCamera(), 1);
    EXPECT_EQ(controller().mLookAts, (std::vector<std::vector<uint32_t>>{{8, 1, 8}}));
    EXPECT_EQ(Calls(), (Strings{"task.Init"}));

    EXPECT_TRUE(editor->VXPaint());
    ASSERT_TRUE(Click(kSkinToneMode));
    EXPECT_TRUE(editor->VXPaint());
    EXPECT_EQ(editor->GetCurrentTask(), task) << "choosing the mode again keeps the panel";
    EXPECT_EQ(RecordingTask::sMade, 1);
    EXPECT_EQ(Calls(), (Strings{"task.Init"}));
    // One command for two clicks on the button: at the first click there was no panel yet to see
    // it.
    EXPECT_EQ(RecordingTask::sCommands, (Commands{{cJQUICreateKivo::kButtonCommand, kSkinToneMode}}));

    // Leaving for a step mode ends the panel at once, without waiting for a paint.
    ASSERT_TRUE(Click(0x4101));
    EXPECT_EQ(editor->GetCurrentTask(), nullptr);
    EXPECT_EQ(Calls(), (Strings{"task.Init", "task.Shutdown"}));
    EXPECT_EQ(RecordingTask::sLiving, 0) << "the dropped panel was not released";
}

TEST_F(EditorTaskContract, ThePanelSeesEveryCommandFirstAndCanTakeTheUndoOver) {
    MakeEditor();
    ASSERT_TRUE(Click(kSkinToneMode));
    editor->VXPaint();
    editor->AddAction(new RecordingAction("A"));
    // The panel now claims the undo button's id. The history holds the check point at position 0
    // and A at 1, so a position still at 1 shows that the editor did not act.
    RecordingTask::sTaken = {cJQUICreateKivo::kUndoButton};
    EXPECT_TRUE(Click(cJQUICreateKivo::kUndoButton));
    EXPECT_EQ(editor->GetHistoryPosition(), 1u) << "the editor undid a command the panel took";
    // 0x4C00 is the save button's id, but the type is not that of a button, so the editor leaves
    // the command unhandled. The panel is shown it all the same.
    EXPECT_FALSE(editor->VXOnCommand(0x1234, 0x4C00)) << "a command of another type";
    EXPECT_FALSE(Click(0x7777)) << "an id the editor does not know";
    EXPECT_EQ(RecordingTask::sCommands,
              (Commands{{cJQUICreateKivo::kButtonCommand, cJQUICreateKivo::kUndoButton},
                        {0x1234, 0x4C00},
                        {cJQUICreateKivo::kButtonCommand, 0x7777}}));
    // With nothing claimed, the same click goes past the panel to the editor, which undoes A and
    // moves from 1 to 0.
    RecordingTask::sTaken.clear();
    EXPECT_TRUE(Click(cJQUICreateKivo::kUndoButton));
    EXPECT_EQ(editor->GetHistoryPosition(), 0u);
}

TEST_F(EditorTaskContract, AScrollBarsNotificationReachesThePanelWithTheBarsId) {
    MakeEditor();
    ASSERT_TRUE(Click(kSkinToneMode));
    editor->VXPaint();
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    ASSERT_TRUE(editor->GetChildAsRecursive(0x4404, cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()));
    bar->SetMaximumValue(10, false);
    bar->SetVisibleRange(1, false);
    // Drops whatever the set-up of the bar sent, so the list holds just what the move causes.
    RecordingTask::sCommands.clear();
    bar->SetValue(bar->GetValue() + 3, true);
    // The notice is looked for after a tick, so the test does not depend on whether the bar sends
    // it at once or queues it.
    program->Windows().Manager()->OnTick(1);
    Commands notices;
    for (const RecordingTask::tCommand& command : RecordingTask::sCommands) {
        if (command.type == cJQUICreateKivo::kScrollBarMessage) {
            notices.push_back(command);
        }
    }
    EXPECT_EQ(notices, (Commands{{cJQUICreateKivo::kScrollBarMessage, 0x4404}}));
}

TEST_F(EditorTaskContract, APaintInAStepModeMakesNothing) {
    MakeEditor();
    ASSERT_TRUE(Click(0x4104));
    EXPECT_TRUE(editor->VXPaint());
    EXPECT_EQ(editor->GetCurrentTask(), nullptr);
    // A mode whose row has no maker makes nothing either.
    const nPendra::tTaskPanelMaker accessories = nPendra::ReplaceTaskPanelMaker(31, nullptr);
    // Button 0x4232 leads to mode 31, whose maker was taken out above.
    ASSERT_TRUE(Click(0x4232));
    EXPECT_TRUE(editor->VXPaint());
    EXPECT_EQ(editor->GetCurrentTask(), nullptr);
    // The row table outlives the test, so the maker is put back for whatever runs later.
    nPendra::ReplaceTaskPanelMaker(31, accessories);
    EXPECT_EQ(RecordingTask::sMade, 0);
}

TEST_F(EditorTaskContract, NewCatalogContentsRebuildThePanelOfAPanelModeOnly) {
    MakeEditor();
    ASSERT_TRUE(Click(kSkinToneMode));
    editor->VXPaint();
    nPendra::cIJQUICreateKivoTask* first = editor->GetCurrentTask();
    ASSERT_NE(first, nullptr);
    cVXMessage changed{cJQUICreateKivo::kCatalogsChangedMessage, 0, 0, 0};
    ASSERT_NE(KJ::MS(), nullptr);
    // MessageSend delivers before it returns: the panel is expected to be gone on the next line,
    // with no tick between.
    KJ::MS()->MessageSend(changed);
    EXPECT_EQ(editor->GetCurrentTask(), nullptr);
    EXPECT_EQ(editor->GetEditorMode(), kSkinToneMode);
    editor->VXPaint();
    EXPECT_NE(editor->GetCurrentTask(), nullptr);
    // The count proves the rebuild. Comparing addresses would not, since a new panel may land
    // where the old one was.
    EXPECT_EQ(RecordingTask::sMade, 2);
    EXPECT_EQ(Calls(), (Strings{"task.Init", "task.Shutdown", "task.Init"}));

    // Mode 1 keeps the panel that is current, and so does the message.
    editor->SetUIMode(1);
    nPendra::cIJQUICreateKivoTask* kept = editor->GetCurrentTask();
    ASSERT_NE(kept, nullptr);
    KJ::MS()->MessageSend(changed);
    editor->VXPaint();
    EXPECT_EQ(editor->GetCurrentTask(), kept);
    EXPECT_EQ(RecordingTask::sMade, 2);
}

TEST_F(EditorTaskContract, DestroyingTheEditorEndsItsPanel) {
    MakeEditor();
    ASSERT_TRUE(Click(kSkinToneMode));
    editor->VXPaint();
    // Shutdown and destruction are told apart here: the panel's own Shutdown is logged only once
    // DestroyEditor has run.
    ASSERT_TRUE(editor->Shutdown());
    EXPECT_NE(editor->GetCurrentTask(), nullptr) << "Shutdown leaves the panel alone";
    EXPECT_EQ(Calls(), (Strings{"task.Init"}));
    DestroyEditor();
    EXPECT_EQ(Calls(), (Strings{"task.Init", "task.Shutdown"}));
    EXPECT_EQ(RecordingTask::sLiving, 0);
}

// Looks the rows up directly, so it needs neither an editor nor the fixture. Modes such as 16, 41
// and 43 lie between numbers in use and must find no row.
TEST(EditorTaskContractTable, EveryPanelModeHasOneRowWithItsBodyCamera) {
    struct tCase {
        uint32_t mode;
        bool hasRow;
        int32_t camera;
    };
    const tCase kCases[] = {{0x4211, true, 1}, {0x4212, true, 0}, {0x4213, true, 0},  {10, true, 0},
                            {15, true, 0},     {20, true, 0},     {25, true, 0},      {30, true, 0},
                            {31, true, 0},     {35, true, 0},     {40, true, 1},      {44, true, 1},
                            {48, true, 1},     {1, false, 0},     {0x4104, false, 0}, {16, false, 0},
                            {41, false, 0},    {43, false, 0},    {99, false, 0}};
    for (const tCase& c : kCases) {
        SCOPED_TRACE(c.mode);
        const nPendra::tTaskPanelRow* row = nPendra::FindTaskPanelRow(c.mode);
        // An assertion, so a wrong answer ends the test before the row is read. The camera of a
        // case without a row is not looked at.
        ASSERT_EQ(row != nullptr, c.hasRow);
        if (row != nullptr) {
            EXPECT_EQ(row->bodyCamera, c.camera);
        }
    }
    // Replacing the maker of a mode without a row returns null and does not add the row.
    EXPECT_EQ(nPendra::ReplaceTaskPanelMaker(99, &RecordingTask::Make), nullptr);
    EXPECT_EQ(nPendra::FindTaskPanelRow(99), nullptr);
}

TEST(EditorTaskContractIdentity, ThePanelBaseAnswersOneTheTaskIdAndThePanelsOwn) {
    using vx::testing::QueryCase;
    cKJAutoRefCount<nPendra::cIJQUICreateKivoTask> task(RecordingTask::Make());
    // The last two fields of a case say whether an out pointer is passed and whether the query
    // should succeed. A success must give back this same address.
    vx::testing::ExpectQueryInterface(
        task.operator->(), task.operator->(),
        {QueryCase{"unknown", 1, true, true},
         QueryCase{"task", nPendra::cIJQUICreateKivoTask::kIID, true, true},
         QueryCase{"own", RecordingTask::kIID, true, true},
         QueryCase{"an action's", nPendra::cJQActionCheckPoint::kIID, true, false},
         QueryCase{"no out pointer", 1, false, false}});
    // Dropping the holder must end the panel; a reference still held from one of the queries would
    // keep it living.
    task = nullptr;
    EXPECT_EQ(RecordingTask::sLiving, 0);
}

} // namespace
} // namespace nJQEditorTest
