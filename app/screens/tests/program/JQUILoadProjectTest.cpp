/*
 * Runs the load-project screen inside a live program. Projects are saved with chosen modification
 * times, the screen is entered anew, and the shown rows, paging controls, selection, store and
 * folders are checked after each press. The screen lists what the store holds on entry, so tests
 * save first and call EnterLoad afterwards. Presses that may open a dialog go through
 * PressAnswering, which sets up the answer before the press. Tests that replace a UI script run in
 * a child process, because the replacement stays registered and would reach later tests.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screens/JQUILoadProject.h"
#include "app/screens/tests/program/JQScreenProgram.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "text/KJLanguageManager.h"
#include "text/KJLanguageUtility.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace nPendra::screenstest {
namespace {

// IDs of controls inside the dialogs, not on the screen itself. The same ID serves as OK in a
// plain message and as Yes in the delete question.
constexpr uint32_t kDialogOK = 0x10003;
constexpr uint32_t kDialogNo = 0x10002;
constexpr uint32_t kDialogText = 0x10005;
using Load = cJQUILoadProject;

class LoadProjectTest : public ScreenHost {
protected:
    // A saved clothing project of the name, last modified at the time, with its folder.
    cKJAutoRefCount<cIJQProject> Saved(const char* name, int64_t modified) {
        const cKJAutoRefCount<cJQProjectSkin> skin = ClothingProject();
        cKJAutoRefCount<cIJQProject> project(static_cast<cJQProjectSkin*>(skin));
        if (project == nullptr) {
            return nullptr;
        }
        // Type, name and time are set before the save, so that the store has the values by which
        // the screen sorts and shows the project.
        project->SetType(kProjectTypeSkin);
        project->SetName(name);
        project->SetLastModified(KJDateTime(modified));
        // Null tells the caller that the save failed; the folder is made only for a project the
        // store has taken.
        if (!Store()->SaveProject(project, nullptr)) {
            return nullptr;
        }
        // The export's folder, which a saved project has.
        std::filesystem::create_directories(ProjectsFolder() + name);
        return project;
    }
    // A fresh load screen (the parts menu in between when it is up already).
    Load* EnterLoad() {
        // The list is read on entry, so a screen that is already up has to be left before new
        // projects can show.
        if (controller->CurrentMode() == cIJQUIController::kUIModeLoadProject) {
            Enter(cIJQUIController::kUIModeParts);
        }
        return dynamic_cast<Load*>(Enter(cIJQUIController::kUIModeLoadProject));
    }
    // The index is OR-ed in, which equals adding it only while those low bits of kFirstRowID are
    // zero.
    cIVXWin* Row(uint32_t i) { return Control(Load::kFirstRowID | i); }
    // The names of the shown rows, in order.
    std::vector<std::string> ShownNames() {
        std::vector<std::string> names;
        // Stops at the first ID without a control, so rows must be numbered without gaps. Rows
        // beyond the last project exist but are hidden: three projects on a page of 13 rows give
        // three names.
        for (uint32_t i = 0; Row(i) != nullptr; ++i) {
            if (Row(i)->IsVisible()) {
                names.push_back(TextOf(Row(i)->GetChildWindowFromIDRecursive(Load::kRowNameID)));
            }
        }
        return names;
    }
    // A missing control counts as disabled, and for Visible as hidden. An expected false therefore
    // also passes when the control does not exist, while an expected true proves that it does.
    bool Enabled(uint32_t id) { return Control(id) != nullptr && Control(id)->IsEnabled(); }
    bool Visible(uint32_t id) { return Control(id) != nullptr && Control(id)->IsVisible(); }
    cIVXWinScrollbar2* Bar() { return dynamic_cast<cIVXWinScrollbar2*>(Control(Load::kScrollBarID)); }
    // Null and windows that are not buttons read as off.
    static bool ToggledOn(cIVXWin* window) {
        auto* button = dynamic_cast<cIVXWinBtn*>(window);
        return button != nullptr && button->IsOn();
    }
    // Builds the expected text with the program's own language utility, so the check holds
    // whatever order or separators the language uses for dates.
    static std::string DateOf(int64_t time) {
        const KJDateTime date(time);
        cKJString text("");
        KJ::LM()->GetLanguageUtility(0)->MakeDateString(date.month(), date.day(), date.year(), text,
                                                        cIVXLanguageUtility::kDateNumeric);
        return text.ToChar();
    }
    // Presses the button, answering the dialog it shows with `answer`; the dialog's message, or "" for none.
    std::string PressAnswering(uint32_t id, uint32_t answerButton) {
        std::string message;
        // Has to exist before the press, because the dialog opens and is answered while Press
        // runs. The message is read in beforePress, when the dialog's window is still there;
        // afterwards there may be nothing left to read.
        vx::testing::AnswerNextDialog answer(answerButton);
        answer.beforePress = [&message](cIVXWin* dialog) {
            message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
        };
        EXPECT_TRUE(Press(id));
        return answer.Began() ? message : "";
    }
    // A package of the one script in front of the resource manager, which the screens then load instead of
    // the UI package's.
    bool ReplaceScript(uint32_t instance, const std::string& text,
                       const std::string& file = "Replaced.package") {
        const std::string path = program->Layout().userDataDir + file;
        const cVXPersistResourceKey key(nQVSampleGame::kUIScriptType, nQVSampleGame::kUIScriptGroup,
                                        instance);
        {
            // The block releases the writer before the same path is opened again for reading
            // below. The condition stops at the first step that fails, so no record is written to
            // a file that did not open.
            cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
            if (!writer->Init() || !writer->SetPath(cKJString(path.c_str())) || !writer->Open(true, true) ||
                !writer->WriteRecord(key, text.data(), uint32_t(text.size())) || !writer->Flush()) {
                return false;
            }
        }
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        return package->Init() && package->SetPath(cKJString(path.c_str())) && package->Open(true, false) &&
               KJ::RM()->RegisterDBSegmentFront(package);
    }
    // Counts what the store holds and not what the screen shows, so a test can tell a deleted
    // project from a row that merely went away.
    size_t StoredCount() {
        tProjectList projects;
        Store()->GetSortedProjects(projects, kSortProjectsByName);
        return projects.size();
    }

    // Times are in seconds. kEarly + 3 * kDay is 1100000000 + 259200 = 1100259200, so projects
    // whole days apart differ in the shown date as well as in the order.
    static constexpr int64_t kDay = 24 * 3600;
    static constexpr int64_t kEarly = 1100000000;
};

TEST_F(LoadProjectTest, SortsByDateEitherWayThenByName) {
    ASSERT_NE(Saved("bravo", kEarly + 3 * kDay), nullptr);
    ASSERT_NE(Saved("alpha", kEarly + 1 * kDay), nullptr);
    ASSERT_NE(Saved("charlie", kEarly + 2 * kDay), nullptr);
    ASSERT_NE(EnterLoad(), nullptr);
    using Names = std::vector<std::string>;
    // Neither the order of saving (bravo, alpha, charlie) nor the order of names, so only sorting
    // by date, newest first, gives this result.
    EXPECT_EQ(ShownNames(), (Names{"bravo", "charlie", "alpha"}));
    EXPECT_EQ(TextOf(Row(0)->GetChildWindowFromIDRecursive(Load::kRowDateID)), DateOf(kEarly + 3 * kDay));
    EXPECT_TRUE(ToggledOn(Control(Load::kSortByDateID)));
    EXPECT_FALSE(ToggledOn(Control(Load::kSortByNameID)));

    ASSERT_TRUE(Press(Load::kSortByDateID));
    EXPECT_EQ(ShownNames(), (Names{"alpha", "charlie", "bravo"})) << "the active date button reverses";
    ASSERT_TRUE(Press(Load::kSortByNameID));
    EXPECT_EQ(ShownNames(), (Names{"alpha", "bravo", "charlie"})) << "a new key starts ascending";
    EXPECT_TRUE(ToggledOn(Control(Load::kSortByNameID)));
    EXPECT_FALSE(ToggledOn(Control(Load::kSortByDateID)));
    ASSERT_TRUE(Press(Load::kSortByNameID));
    EXPECT_EQ(ShownNames(), (Names{"charlie", "bravo", "alpha"}));
    // Dates were last shown oldest first, but coming back from the name key starts with the newest
    // again: the direction is not remembered for each key.
    ASSERT_TRUE(Press(Load::kSortByDateID));
    EXPECT_EQ(ShownNames(), (Names{"bravo", "charlie", "alpha"}));
    // Three projects fit on one page.
    EXPECT_FALSE(Enabled(Load::kPreviousPageID));
    EXPECT_FALSE(Enabled(Load::kNextPageID));
    EXPECT_FALSE(Visible(Load::kScrollBarID));
}

TEST_F(LoadProjectTest, PagesFollowTheRowsAndTheScrollBar) {
    Load* screen = EnterLoad();
    ASSERT_NE(screen, nullptr);
    const uint32_t rows = screen->RowsPerPage();
    // The list holds 416 pixels of 32-pixel rows.
    ASSERT_EQ(rows, 13u);
    EXPECT_TRUE(ShownNames().empty());
    EXPECT_FALSE(Enabled(Load::kPreviousPageID));
    EXPECT_FALSE(Enabled(Load::kNextPageID));
    EXPECT_FALSE(Visible(Load::kScrollBarID));

    for (uint32_t i = 0; i < rows; ++i) {
        // Starting at 100 keeps every number at three digits, p100 to p112 for 13 rows. The times
        // rise by one second each, so no two are equal.
        ASSERT_NE(Saved(("p" + std::to_string(100 + i)).c_str(), kEarly + i), nullptr);
    }
    screen = EnterLoad();
    EXPECT_EQ(ShownNames().size(), rows);
    EXPECT_FALSE(Enabled(Load::kNextPageID)) << "exactly one page";
    EXPECT_FALSE(Visible(Load::kScrollBarID));

    // Older than all the others, so it sorts last. As the 14th project on 13-row pages it stands
    // alone on the second page.
    ASSERT_NE(Saved("p999", kEarly - kDay), nullptr);
    screen = EnterLoad();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(ShownNames().size(), rows);
    EXPECT_TRUE(Enabled(Load::kNextPageID));
    EXPECT_FALSE(Enabled(Load::kPreviousPageID));
    ASSERT_TRUE(Visible(Load::kScrollBarID));
    int32_t maximum = 0;
    // The maximum is the number of pages, while the values in use run from 0 to one less: here 0
    // and 1.
    Bar()->GetMaximumValue(maximum);
    EXPECT_EQ(maximum, 2) << "two pages";
    EXPECT_EQ(Bar()->GetValue(), 0);

    ASSERT_TRUE(Press(Load::kNextPageID));
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"p999"}));
    EXPECT_EQ(Bar()->GetValue(), 1);
    EXPECT_TRUE(Enabled(Load::kPreviousPageID));
    EXPECT_FALSE(Enabled(Load::kNextPageID));
    ASSERT_TRUE(Press(Load::kPreviousPageID));
    EXPECT_EQ(screen->PageStart(), 0u);
    EXPECT_EQ(Bar()->GetValue(), 0);

    // The bar's own change moves the page; a value past the pages shows the last one.
    struct Case {
        int32_t value;
        size_t pageStart;
    };
    // With 13 rows a page, value 1 starts at project 13. Value 7 is beyond the two pages and is
    // held to the last one, also 13. The 0 between them puts the page back, so the last case has
    // to move it.
    for (const Case& c : {Case{1, rows}, Case{0, 0}, Case{7, rows}}) {
        SCOPED_TRACE(c.value);
        // The bar is set first and the message is then handed to the screen directly, carrying the
        // same value.
        Bar()->SetValue(c.value, false);
        cVXMessage changed{Load::kMsgScrollChanged, 0, uintptr_t(c.value), 0};
        EXPECT_TRUE(screen->DoMessage(changed));
        EXPECT_EQ(screen->PageStart(), c.pageStart);
    }
}

TEST_F(LoadProjectTest, AProjectWhoseFolderIsGoneLeavesTheStoreWhenPicked) {
    ASSERT_NE(Saved("kept", kEarly + kDay), nullptr);
    ASSERT_NE(Saved("gone", kEarly + 2 * kDay), nullptr);
    // Only the folder goes; the store still has the project, so the screen goes on listing it
    // until its row is pressed.
    std::filesystem::remove_all(ProjectsFolder() + "gone");
    Load* screen = EnterLoad();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(ShownNames(), (std::vector<std::string>{"gone", "kept"}));
    EXPECT_EQ(PressAnswering(Load::kFirstRowID, kDialogOK), Localized(8, 45));
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"kept"}));
    // The selection does not pass to the project that moved up into the pressed row.
    EXPECT_EQ(screen->Selection(), nullptr);
    EXPECT_EQ(StoredCount(), 1u);
    // A project whose folder is there is selected and shown.
    EXPECT_EQ(PressAnswering(Load::kFirstRowID, kDialogOK), "");
    // The same row ID as before now stands for "kept", because the rows were filled again.
    EXPECT_NE(screen->Selection(), nullptr);
    EXPECT_TRUE(ToggledOn(Row(0)));
}

TEST_F(LoadProjectTest, OpenNeedsASelectionAndPutsTheProjectOnTopNextTime) {
    ASSERT_NE(Saved("new", kEarly + 3 * kDay), nullptr);
    ASSERT_NE(Saved("old", kEarly + 1 * kDay), nullptr);
    Load* screen = EnterLoad();
    ASSERT_NE(screen, nullptr);
    Paint();
    EXPECT_FALSE(Enabled(Load::kOpenID));
    EXPECT_FALSE(Enabled(Load::kDeleteID));
    // Press returns true although the button is disabled. The two checks after it show that no
    // project was opened and no other mode was asked for.
    ASSERT_TRUE(Press(Load::kOpenID));
    EXPECT_EQ(controller->GetCurrentProject(), nullptr);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeLoadProject);

    // Row 1 is "old", since the newest project comes first. Opening the lower one is what makes a
    // change of order visible later.
    ASSERT_TRUE(Press(Load::kFirstRowID | 1));
    Paint();
    EXPECT_TRUE(Enabled(Load::kOpenID));
    EXPECT_TRUE(Enabled(Load::kDeleteID));
    ASSERT_TRUE(Press(Load::kOpenID));
    ASSERT_NE(controller->GetCurrentProject(), nullptr);
    EXPECT_STREQ(controller->GetCurrentProject()->Name(), "old");
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModePreviewClothing);
    Enter(cIJQUIController::kUIModeParts);
    // The next entry then starts without an open project, so "old" can be on top only because
    // opening it made it sort as newer than "new", which is two days younger.
    controller->SetCurrentProject(nullptr);
    ASSERT_NE(EnterLoad(), nullptr);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"old", "new"}));
}

TEST_F(LoadProjectTest, DeleteAsksAndOnlyYesDeletes) {
    ASSERT_NE(Saved("doomed", kEarly + kDay), nullptr);
    Load* screen = EnterLoad();
    ASSERT_NE(screen, nullptr);
    // Without a selection nothing is asked.
    EXPECT_EQ(PressAnswering(Load::kDeleteID, kDialogOK), "");
    ASSERT_TRUE(Press(Load::kFirstRowID));
    EXPECT_EQ(PressAnswering(Load::kDeleteID, kDialogNo), Localized(7, 20));
    EXPECT_EQ(StoredCount(), 1u);
    EXPECT_EQ(ShownNames(), (std::vector<std::string>{"doomed"}));
    // A No ends the delete: the next one asks again.
    EXPECT_EQ(PressAnswering(Load::kDeleteID, kDialogOK), Localized(7, 20));
    // Yes removes the project everywhere: from the store, the rows, the selection and, checked
    // last, the disk.
    EXPECT_EQ(StoredCount(), 0u);
    EXPECT_TRUE(ShownNames().empty());
    EXPECT_EQ(screen->Selection(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(ProjectsFolder() + "doomed"));
}

// Replaces a script of the UI package, so it runs in a program of its own.
TEST_F(LoadProjectTest, ADeleteQuestionThatCannotBeShownDeletesNothing) {
    // The first process only starts this same test again in a child and expects exit code 0; the
    // child passes this check and runs the body.
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    // A question script without the dialog's window.
    ASSERT_TRUE(
        ReplaceScript(nQVSampleGame::kQuestionDialogScript, "<LEGACY clsid=VXWin id=1 area=(0,0,40,40)>"));
    ASSERT_NE(Saved("kept", kEarly + kDay), nullptr);
    Load* screen = EnterLoad();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(Press(Load::kFirstRowID));
    ASSERT_NE(screen->Selection(), nullptr);
    // The second round shows that a question which failed to open leaves no delete pending and
    // does not block the next try.
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        EXPECT_EQ(PressAnswering(Load::kDeleteID, kDialogOK), "");
        EXPECT_EQ(StoredCount(), 1u);
        EXPECT_EQ(ShownNames(), (std::vector<std::string>{"kept"}));
        EXPECT_TRUE(std::filesystem::exists(ProjectsFolder() + "kept"));
    }
}

// Replaces a script of the UI package, so it runs in a program of its own.
TEST_F(LoadProjectTest, ARowOfNoHeightOrHigherThanTheListGivesNoRows) {
    if (!vx::testing::InNewProcessOfCurrentTest()) {
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return;
    }
    ASSERT_NE(Saved("one", kEarly + kDay), nullptr);
    ASSERT_NE(Saved("two", kEarly + 2 * kDay), nullptr);
    // In the 416-pixel list a height of 16 gives 416 / 16 = 26 rows, more than the two projects
    // need. A height of 0 cannot divide the list and 4000 is more than it holds, so both must give
    // no rows at all.
    struct Case {
        int height;
        size_t shown;
    };
    // A row of the same script that fits shows both projects.
    for (const Case& c : {Case{16, 2}, Case{0, 0}, Case{4000, 0}}) {
        // The height also goes into the package's file name, so each case writes a file of its own
        // while the earlier packages stay registered.
        const int height = c.height;
        SCOPED_TRACE(height);
        // Each package goes in front of the one before.
        ASSERT_TRUE(ReplaceScript(nQVSampleGame::kLoadRowScript,
                                  "<LEGACY clsid=VXWinBtn id=9 area=(0,0,560," + std::to_string(height) +
                                      ") winflag_visible=yes>",
                                  "Row" + std::to_string(height) + ".package"));
        Load* screen = EnterLoad();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(Row(0) != nullptr, c.shown > 0);
        EXPECT_EQ(ShownNames().size(), c.shown);
        EXPECT_FALSE(Enabled(Load::kNextPageID));
        EXPECT_FALSE(Enabled(Load::kPreviousPageID));
        Paint(2);
        // Without rows a page has no length, so a step forward must leave the start at 0. In the
        // 16-pixel case both projects fit on one page, with the same result.
        ASSERT_TRUE(Press(Load::kNextPageID));
        EXPECT_EQ(screen->PageStart(), 0u);
    }
}

// The buttons taken by real pointer input through the X server, the canvas and the window manager.
TEST_F(LoadProjectTest, RealClicksSelectARowAndLeave) {
    ASSERT_NE(Saved("clicked", kEarly + kDay), nullptr);
    Load* screen = EnterLoad();
    ASSERT_NE(screen, nullptr);
    Paint();
    // The condition tells Click when the press has taken effect, since pointer events arrive
    // through the X server some time after they are sent.
    ASSERT_TRUE(Click(Load::kFirstRowID, [&] { return screen->Selection() != nullptr; }));
    EXPECT_STREQ(screen->Selection()->Name(), "clicked");
    EXPECT_TRUE(ToggledOn(Row(0)));
    ASSERT_TRUE(
        Click(Load::kBackID, [&] { return controller->RequestedMode() == cIJQUIController::kUIModeParts; }));
}

TEST_F(LoadProjectTest, TheFrameAndBackButtonsLeave) {
    struct Case {
        uint32_t button;
        eUIModes mode;
    };
    for (const Case& c : {Case{Load::kBackID, cIJQUIController::kUIModeParts},
                          Case{0x502, cIJQUIController::kUIModeBuildKivo}}) {
        SCOPED_TRACE(c.button);
        ASSERT_NE(EnterLoad(), nullptr);
        ASSERT_TRUE(Press(c.button));
        EXPECT_EQ(controller->RequestedMode(), c.mode);
        // The button only requests a mode. Entering the parts menu really leaves the screen, so
        // the next case starts with a fresh one.
        Enter(cIJQUIController::kUIModeParts);
    }
}

} // namespace
} // namespace nPendra::screenstest
