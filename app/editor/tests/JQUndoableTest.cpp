// The editor's history walked by AddAction, UndoAction and RedoAction, and the editor's own actions.
#include "app/editor/JQUndoable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/tests/JQEditorRecorders.h"
#include "app/editor/tests/JQEditorTestHost.h"

namespace nJQEditorTest {
namespace {

using nPendra::cJQActionAgeGender;
using nPendra::cJQActionFitness;
using nPendra::cJQUICreateKivo;
using Strings = std::vector<std::string>;

// Drives the editor's history with named actions and checks what is left in it, which buttons are
// enabled and what the actions logged. The log and the busy flags are shared by the tests, so both
// are emptied before each one, while the count of living actions must be back at zero after it. A
// test calls MakeEditor before it adds anything. Entry 0 of the history is the check point, so the
// first added action has index 1.
class EditorHistory : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        Log().clear();
        RecordingAction::sBusyDuringCalls.clear();
    }
    void TearDown() override {
        // The base goes first: the count below can reach zero only once the editor holding the
        // actions is gone.
        EditorTest::TearDown();
        EXPECT_EQ(RecordingAction::sLiving, 0) << "an action outlived its editor";
    }

    // Adds a new recording action, which only the history holds.
    RecordingAction* Add(const char* name, bool undoable = true) {
        // The caller only borrows this pointer; it dangles as soon as the history drops the
        // action.
        auto* action = new RecordingAction(name, undoable);
        editor->AddAction(action);
        return action;
    }
    std::vector<nPendra::cIJQUndoable*> History() {
        std::vector<nPendra::cIJQUndoable*> actions;
        for (std::size_t index = 0; index < editor->GetHistorySize(); ++index) {
            actions.push_back(editor->GetHistoryAction(index));
        }
        return actions;
    }
    nPendra::cIJQUndoable* CheckPoint() { return editor->GetHistoryAction(0); }
    bool UndoEnabled() { return IsEnabled(cJQUICreateKivo::kUndoButton); }
    bool RedoEnabled() { return IsEnabled(cJQUICreateKivo::kRedoButton); }
};

TEST_F(EditorHistory, AnAddedActionIsAppliedAndAnAdditionAfterUndoDropsTheRedoPart) {
    MakeEditor();
    RecordingAction* a = Add("A");
    EXPECT_EQ(editor->CurrentAction(), a);
    EXPECT_TRUE(UndoEnabled());
    EXPECT_FALSE(RedoEnabled());
    // B's pointer is not kept, because adding C destroys B.
    Add("B");
    ASSERT_TRUE(editor->UndoAction());
    // An undone action stays alive, since a redo may still need it.
    EXPECT_EQ(RecordingAction::sLiving, 2);
    RecordingAction* c = Add("C");
    EXPECT_EQ(History(), (std::vector<nPendra::cIJQUndoable*>{CheckPoint(), a, c}));
    // Two again, but now A and C: with B still held the count would be 3.
    EXPECT_EQ(RecordingAction::sLiving, 2) << "B was not released";
    EXPECT_EQ(editor->CurrentAction(), c);
    EXPECT_TRUE(UndoEnabled());
    EXPECT_FALSE(RedoEnabled());
    EXPECT_EQ(Log(), (Strings{"A.Apply", "B.Apply", "B.Undo", "C.Apply"}));

    // Null changes nothing.
    editor->AddAction(nullptr);
    EXPECT_EQ(History(), (std::vector<nPendra::cIJQUndoable*>{CheckPoint(), a, c}));
    EXPECT_EQ(editor->CurrentAction(), c);
}

TEST_F(EditorHistory, UndoWalksBackNewestFirstAndRedoForwardOldestFirst) {
    MakeEditor();
    RecordingAction* a = Add("A");
    Add("B");
    ASSERT_TRUE(editor->UndoAction());
    ASSERT_TRUE(editor->UndoAction());
    EXPECT_EQ(editor->CurrentAction(), CheckPoint());
    EXPECT_FALSE(UndoEnabled()) << "undo stops at the check point";
    EXPECT_TRUE(RedoEnabled());
    EXPECT_FALSE(editor->UndoAction());

    ASSERT_TRUE(editor->RedoAction());
    EXPECT_EQ(editor->CurrentAction(), a);
    // The position is the index of the current action: 0 after both undos, 1 once A is redone.
    EXPECT_EQ(editor->GetHistoryPosition(), 1u);
    EXPECT_TRUE(UndoEnabled());
    EXPECT_TRUE(RedoEnabled());
    ASSERT_TRUE(editor->RedoAction());
    EXPECT_FALSE(RedoEnabled());
    EXPECT_FALSE(editor->RedoAction()) << "nothing after the newest action";
    // Six entries for two additions, two undos and two redos: the refused UndoAction and
    // RedoAction calls reached no action.
    EXPECT_EQ(Log(), (Strings{"A.Apply", "B.Apply", "B.Undo", "A.Undo", "A.Redo", "B.Redo"}));
}

TEST_F(EditorHistory, AnActionThatCannotBeUndoneStopsTheWalk) {
    MakeEditor();
    Add("A");
    Add("Fixed", false);
    EXPECT_FALSE(UndoEnabled());
    // The walk does not skip Fixed to reach A, so the log holds no undo of either.
    EXPECT_FALSE(editor->UndoAction());
    EXPECT_EQ(Log(), (Strings{"A.Apply", "Fixed.Apply"}));
}

TEST_F(EditorHistory, EachUndoAndRedoShowsTheBusyCursorAndTheArrowAfter) {
    MakeEditor();
    ASSERT_NE(program->Cursors(), nullptr);
    Add("A");
    Add("B");
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        // Steps 0 and 1 undo B and then A; steps 2 and 3 redo A and then B.
        ASSERT_TRUE(step < 2 ? editor->UndoAction() : editor->RedoAction());
        EXPECT_TRUE(ShowsCursor(cJQUICreateKivo::kArrowCursor));
    }
    // One flag for each of the four steps; the Apply calls of the two additions leave none.
    EXPECT_EQ(RecordingAction::sBusyDuringCalls, (std::vector<bool>{true, true, true, true}));
}

TEST_F(EditorHistory, DestroyingTheEditorReleasesEveryAction) {
    MakeEditor();
    Add("A");
    Add("B");
    Add("C");
    ASSERT_TRUE(editor->UndoAction());
    // C is undone but still counted, so the destruction has to release the redo part as well.
    EXPECT_EQ(RecordingAction::sLiving, 3);
    DestroyEditor();
    EXPECT_EQ(RecordingAction::sLiving, 0);
}

TEST_F(EditorHistory, TheEditorsActionsSetTheOutfitAndTheFitnessBothWays) {
    MakeEditor<RecordingEditor>();
    // New values come first, then the old ones: applying or redoing sets 8 1, undoing sets 4 2.
    editor->AddAction(new cJQActionAgeGender(8, 1, 4, 2));
    editor->AddAction(new cJQActionFitness(2, 1));
    ASSERT_TRUE(editor->UndoAction());
    ASSERT_TRUE(editor->UndoAction());
    ASSERT_TRUE(editor->RedoAction());
    ASSERT_TRUE(editor->RedoAction());
    EXPECT_EQ(Log(), (Strings{"SetCurrentOutfit 8 1", "SetCurrentFitness 2", "SetCurrentFitness 1",
                              "SetCurrentOutfit 4 2", "SetCurrentOutfit 8 1", "SetCurrentFitness 2"}));
    // The cast is unchecked and relies on the order of the additions: age and gender at index 1,
    // fitness at 2.
    auto* ageGender = static_cast<cJQActionAgeGender*>(editor->GetHistoryAction(1));
    EXPECT_EQ(ageGender->GetAge(), 8u);
    EXPECT_EQ(ageGender->GetGender(), 1u);
    auto* fitness = static_cast<cJQActionFitness*>(editor->GetHistoryAction(2));
    EXPECT_EQ(fitness->GetNewFitness(), 2u);
    EXPECT_EQ(fitness->GetOldFitness(), 1u);
}

} // namespace
} // namespace nJQEditorTest
