/*
 * Drives the installer's controller and its GTK window inside the test process, then checks what
 * the window shows and what is left on disk. A test fills a test home with preview and game
 * folders, launches the pair, sets the options and clicks the forward button through the widgets,
 * and pumps the main context until an alert or the finishing panel appears. The installing thread
 * waits for the main thread as it works, so a test that stops pumping holds the run where it is.
 * The home is shared between tests, so it is reset before each one, and a run still going has to
 * be drained before the controller and window are destroyed.
 */
#include "previewutil/InstallerController.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "previewutil/InstallerWindow.h"
#include "previewutil/tests/PreviewDesktop.h"
#include "previewutil/tests/PreviewTrees.h"
#include "testing/VXEndSignals.h"
#include "testing/VXTestData.h"

namespace fs = std::filesystem;
using vx::preview::InstallerController;
using vx::preview::InstallerWindow;
using vx::preview::testing::Desktop;
using vx::preview::testing::HomeLayout;
using vx::preview::testing::Pump;
using vx::preview::testing::PumpUntil;
using vx::preview::testing::ReadTree;
using vx::preview::testing::Tree;
using vx::preview::testing::WriteTree;

namespace {

constexpr const char* kNotCompleted = "Your request was not completed.";
// The two line breaks at the end belong to the expected text: an install alone ends with them, and
// an install with uninstall is expected to be exactly this string followed by kUninstalled.
constexpr const char* kInstalled = "Your Morphery Preview Kivos have been installed into The Kivos 2.\n\n";
constexpr const char* kUninstalled =
    "Morphery Preview has been moved to the trash. Empty the trash to completely uninstall Morphery Preview.";

// A tree maps a relative path to its kind: "d" is a folder, "f:" is a file followed by its
// contents, and "p", used further down, is a named pipe. Skin.package also exists in the game tree
// with other contents, while Hair and SavedKivos exist just here, so one merge covers both
// replacing and creating.
const Tree kPreviewTree = {
    {"Projects", "d"},      {"Projects/Skin.package", "f:new skin"},
    {"Projects/Hair", "d"}, {"Projects/Hair/Long.package", "f:long hair"},
    {"SavedKivos", "d"},    {"SavedKivos/Ana.package", "f:ana"},
};
const Tree kGameTree = {
    {"Projects", "d"},
    {"Projects/Skin.package", "f:old skin"},
    {"Projects/Mine.package", "f:mine"},
    {"Downloads", "d"},
};
// The preview's Skin.package has replaced the game's, the game's own Mine.package and Downloads
// are kept, and Hair and SavedKivos have been added.
const Tree kMergedGameTree = {
    {"Projects", "d"},
    {"Projects/Skin.package", "f:new skin"},
    {"Projects/Mine.package", "f:mine"},
    {"Projects/Hair", "d"},
    {"Projects/Hair/Long.package", "f:long hair"},
    {"SavedKivos", "d"},
    {"SavedKivos/Ana.package", "f:ana"},
    {"Downloads", "d"},
};

// What an alert showed, copied out so that the strings can still be compared after the dialog has
// been answered. The dialog pointer is borrowed from GTK, and stays null when no alert came up in
// time.
struct SeenAlert {
    GtkDialog* dialog = nullptr;
    std::string title;
    std::string message;
    std::string defaultButton;
    std::string alternateButton;
};

// The controller and its GTK window in this process, driven through the widgets: clicks are emitted on the
// buttons, alerts are answered through their response, and the main context runs while the test waits.
class InstallerFlow : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes GoogleTest skip the test body, so no test goes on without
        // a display.
        ASSERT_TRUE(vx::preview::testing::StartGtk());
        mHome.Reset();
    }
    // Also runs after a test left early on a failed assertion. Where the test has already closed,
    // both pointers are null and little is left to do.
    void TearDown() override { Close(); }

    // Builds a new window and controller and brings them to panel 1. The window comes first
    // because the controller is constructed on a reference to it, and Connect can follow once both
    // exist. An empty bundle means the program's usual place in the test home.
    void Launch(const std::string& bundle = {}) {
        // A quit request is counted instead of ending the process, so a test can check that a quit
        // was asked for, refused, or asked for twice.
        mWindow = std::make_unique<InstallerWindow>([this] { ++mQuitRequests; });
        mController =
            std::make_unique<InstallerController>(*mWindow, bundle.empty() ? mHome.Program() : bundle);
        mWindow->Connect(*mController);
        mController->AwakeFromNib();
        // Off the screen, so that the window never covers the real program's in the program test, which
        // may run at the same time on the same display; its alerts follow it.
        gtk_window_set_position(mWindow->Window(), GTK_WIN_POS_NONE);
        gtk_window_move(mWindow->Window(), -4000, -4000);
        mController->ShowInstallerWindow();
        mController->ApplicationDidFinishLaunching();
        Pump();
    }
    // Ends a launch so that another can follow in the same test. A run on panel 2 is pumped to its
    // end first, because its thread needs the main thread to go on; the controller then goes
    // before the window it refers to.
    void Close() {
        if (mController != nullptr && mController->CurrentPanelID() == 2)
            PumpToFinish();
        mController.reset();
        mWindow.reset();
        Pump();
    }

    GtkWidget* Widget(const char* id) const { return mWindow->Widget(id); }
    void Click(const char* id) { gtk_button_clicked(GTK_BUTTON(Widget(id))); }
    // A click flips a toggle, so a button is clicked just when its state differs from the one
    // wanted. That lets a test call this repeatedly and name the final state each time.
    void Choose(bool install, bool uninstall) {
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget("installMRPreviewDataButton"))) != install)
            Click("installMRPreviewDataButton");
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget("uninstallMRPreviewButton"))) != uninstall)
            Click("uninstallMRPreviewButton");
    }
    std::string Text(const char* id) const {
        GtkWidget* widget = Widget(id);
        // Handles buttons and labels alone; an id of any other kind of widget would fail the label
        // cast.
        return GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget))
                                     : gtk_label_get_text(GTK_LABEL(widget));
    }
    bool Enabled(const char* id) const { return gtk_widget_get_sensitive(Widget(id)); }
    // The panel the stack shows: 1, 2 or 3.
    int VisiblePanel() const {
        // Asks the GTK stack, not the controller, so comparing it with CurrentPanelID shows
        // whether the two agree. The result is 0 when the stack shows none of the three panels.
        GtkWidget* child = gtk_stack_get_visible_child(GTK_STACK(Widget("panelView")));
        const char* kPanels[] = {"introPanel", "installPanel", "finishPanel"};
        for (int i = 0; i < 3; ++i) {
            if (child == Widget(kPanels[i]))
                return i + 1;
        }
        return 0;
    }
    bool Finished() const { return mController->CurrentPanelID() == 3; }
    void PumpToFinish() {
        // Waits for open alerts to go as well as for panel 3. A fatal assertion in a helper
        // returns from the helper alone: the test is marked as failed, but its caller carries on
        // with the next statement.
        ASSERT_TRUE(PumpUntil([this] { return Finished() && OpenAlert() == nullptr; }));
    }
    // Starts the run and waits for the finishing panel; no alert may come up on the way.
    void RunWithoutAlerts() {
        Click("forwardButton");
        // Remembers an alert once seen and ends the wait at once. An unanswered alert would keep
        // the run from finishing, and waiting for the panel alone would then use up the whole time
        // limit.
        bool alerted = false;
        ASSERT_TRUE(PumpUntil([&] {
            alerted = alerted || OpenAlert() != nullptr;
            return alerted || Finished();
        }));
        ASSERT_FALSE(alerted) << "an alert came up";
    }

    // Looks through the toplevel windows of the whole process for a visible message dialog and
    // returns null if there is none. With several open, the last in the list is returned. Freeing
    // the list releases its links, not the windows.
    static GtkDialog* OpenAlert() {
        GtkDialog* found = nullptr;
        GList* windows = gtk_window_list_toplevels();
        for (GList* item = windows; item != nullptr; item = item->next) {
            if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_visible(GTK_WIDGET(item->data)))
                found = GTK_DIALOG(item->data);
        }
        g_list_free(windows);
        return found;
    }
    static std::string ButtonLabel(GtkDialog* dialog, int response) {
        GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
        // An empty label means that the dialog has no button for this response.
        return button != nullptr ? gtk_button_get_label(GTK_BUTTON(button)) : "";
    }
    SeenAlert WaitForAlert() {
        SeenAlert seen;
        // The assignment inside the condition keeps the very dialog that ended the wait.
        EXPECT_TRUE(PumpUntil([&] { return (seen.dialog = OpenAlert()) != nullptr; }));
        if (seen.dialog == nullptr)
            return seen;
        gchar* text = nullptr;
        gchar* secondary = nullptr;
        // g_object_get hands out newly allocated copies of string properties, which is why both
        // are freed below, and either may be null when the property is unset. The closing null
        // ends the argument list.
        g_object_get(seen.dialog, "text", &text, "secondary-text", &secondary, nullptr);
        seen.title = text != nullptr ? text : "";
        seen.message = secondary != nullptr ? secondary : "";
        g_free(text);
        g_free(secondary);
        // Checked for every alert that a test waits for: it must block the installer window and
        // belong to it.
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(seen.dialog)));
        EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(seen.dialog)), mWindow->Window());
        seen.defaultButton = ButtonLabel(seen.dialog, InstallerWindow::kDefaultResponse);
        seen.alternateButton = ButtonLabel(seen.dialog, InstallerWindow::kAlternateResponse);
        return seen;
    }

    const HomeLayout& mHome = Desktop();
    // Declared before the controller, so that implicit destruction, which runs in reverse, also
    // removes the controller first, as Close does.
    std::unique_ptr<InstallerWindow> mWindow;
    std::unique_ptr<InstallerController> mController;
    // A count and not a flag, so that a second request for the same quit shows up. Tests that
    // launch several times set it back to zero after each Close.
    int mQuitRequests = 0;
};

// Trashing counts as done when both the moved entry and its .trashinfo record exist.
// symlink_status looks at the entry itself, so a link with a missing target would count too. If
// the trash is a plain file, the lookups beneath it report "not found" and the result is false.
bool InTrash(const HomeLayout& home, const std::string& name) {
    return fs::exists(fs::symlink_status(home.Trash() + "/files/" + name)) &&
           fs::exists(home.Trash() + "/info/" + name + ".trashinfo");
}

} // namespace

TEST_F(InstallerFlow, EachOutcomeShowsItsMessage) {
    // One row is one complete run. The trash and settings flags are separate because a failed
    // uninstall can be partly done: with the program outside its expected folder, the preview
    // folder is trashed and the settings are removed, while the program folder stays.
    struct Case {
        const char* name;
        bool install;
        bool uninstall;
        std::function<void(const HomeLayout&)> prepare;
        std::string bundle; // Empty: the program sits in "Morphery Preview 1.0".
        int32_t status;
        std::string message;
        bool merged;
        bool previewTrashed;
        bool programTrashed;
        bool settingsRemoved;
    };
    auto both = [](const HomeLayout& home) {
        WriteTree(home.PreviewFolder(), kPreviewTree);
        WriteTree(home.GameFolder(), kGameTree);
    };
    auto previewOnly = [](const HomeLayout& home) { WriteTree(home.PreviewFolder(), kPreviewTree); };
    // The folder holding this program is "Utilities", not a Morphery Preview folder, so the
    // uninstall has no program folder it can recognise.
    const std::string elsewhere = Desktop().home + "/Applications/Utilities/morphery-preview-utility";
    const Case kCases[] = {
        {"install", true, false, both, {}, 0, kInstalled, true, false, false, false},
        {"uninstall without the game",
         false,
         true,
         previewOnly,
         {},
         0,
         kUninstalled,
         false,
         true,
         true,
         true},
        {"install and uninstall",
         true,
         true,
         both,
         {},
         0,
         std::string(kInstalled) + kUninstalled,
         true,
         true,
         true,
         true},
        {"install without a preview folder",
         true,
         false,
         [](const HomeLayout& home) { WriteTree(home.GameFolder(), kGameTree); },
         {},
         0,
         kInstalled,
         false,
         false,
         false,
         false},
        {"no documents folder",
         true,
         true,
         [&](const HomeLayout& home) {
             both(home);
             // The real folder is moved aside and a file takes its name, so the documents folder
             // can be neither used nor created. This gives status 1, whereas the next row leaves
             // the name free and gets as far as status 3.
             fs::rename(home.Documents(), home.home + "/Documents moved");
             WriteTree(home.home, {{"Documents", "f:not a folder"}});
         },
         {},
         1,
         kNotCompleted,
         false,
         false,
         false,
         false},
        // The documents folder is made, and the game is not found in it.
        {"documents folder missing",
         true,
         true,
         [&](const HomeLayout& home) {
             both(home);
             fs::rename(home.Documents(), home.home + "/Documents moved");
         },
         {},
         3,
         "The Kivos 2 does not appear to be installed. Your request was not completed.",
         false,
         false,
         false,
         false},
        {"game not installed",
         true,
         true,
         previewOnly,
         {},
         3,
         "The Kivos 2 does not appear to be installed. Your request was not completed.",
         false,
         false,
         false,
         false},
        {"program outside a Morphery Preview folder", false, true, both, elsewhere, 4,
         "Could not uninstall Morphery Preview because it could not be located. A folder named Morphery "
         "Preview "
         "was expected to be found.",
         false, true, false, true},
        {"merge meets a file where a folder belongs",
         true,
         true,
         [&](const HomeLayout& home) {
             both(home);
             // The game tree has no SavedKivos of its own, so the file can be written there. The
             // preview's folder of that name then has nowhere to go, and the run stops with status
             // 2 before the uninstall.
             WriteTree(home.GameFolder(), {{"SavedKivos", "f:not a folder"}});
         },
         {},
         2,
         kNotCompleted,
         false,
         false,
         false,
         false},
        {"trash that cannot take the folders",
         false,
         true,
         [&](const HomeLayout& home) {
             previewOnly(home);
             // The parent folder has to exist before a file can be put where the trash belongs.
             // The row expects the settings to be gone even though neither folder could be moved
             // and the status is 2.
             fs::create_directories(fs::path(home.Trash()).parent_path());
             WriteTree(fs::path(home.Trash()).parent_path(), {{"Trash", "f:not a folder"}});
         },
         {},
         2,
         kNotCompleted,
         false,
         false,
         false,
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Earlier rows may have moved the program folder and removed the settings, so each row
        // starts from a restored home.
        mHome.Reset();
        c.prepare(mHome);
        if (!c.bundle.empty())
            WriteTree(fs::path(c.bundle).parent_path(), {{fs::path(c.bundle).filename(), "f:the program"}});
        // Taken after the row's preparation and before the launch, so a later difference can come
        // just from the run.
        Tree gameBefore = ReadTree(mHome.GameFolder());
        Tree previewBefore = ReadTree(mHome.PreviewFolder());
        Launch(c.bundle);
        Choose(c.install, c.uninstall);
        RunWithoutAlerts();
        EXPECT_EQ(VisiblePanel(), 3);
        EXPECT_EQ(mController->ErrorStatus(), c.status);
        EXPECT_EQ(Text("finishMessageTextField"), c.message);
        EXPECT_EQ(Text("forwardButton"), "Quit");
        EXPECT_TRUE(Enabled("forwardButton"));
        // A successful merge must give the full merged tree, and other rows must leave the game as
        // it was. The row that fails at SavedKivos is compared with neither, because Projects
        // comes first and may already have been merged.
        if (c.merged) {
            EXPECT_EQ(ReadTree(mHome.GameFolder()), kMergedGameTree);
        } else if (std::string(c.name) != "merge meets a file where a folder belongs") {
            EXPECT_EQ(ReadTree(mHome.GameFolder()), gameBefore);
        }
        EXPECT_EQ(InTrash(mHome, "The Kivos 2 Morphery Preview"), c.previewTrashed);
        // The row whose documents folder was replaced by a file is left out of this comparison.
        if (!c.previewTrashed && std::string(c.name) != "no documents folder") {
            EXPECT_EQ(ReadTree(mHome.PreviewFolder()), previewBefore);
        }
        // Status 1 is the one outcome without a documents folder. The row where it was missing
        // ends with status 3 but still expects the folder, because the run makes it.
        EXPECT_EQ(fs::is_directory(mHome.Documents()), c.status != 1);
        EXPECT_EQ(InTrash(mHome, "Morphery Preview 1.0"), c.programTrashed);
        EXPECT_EQ(fs::exists(mHome.ProgramFolder()), !c.programTrashed);
        EXPECT_EQ(fs::exists(mHome.Settings()), !c.settingsRemoved);
        Click("forwardButton");
        EXPECT_EQ(mQuitRequests, 1);
        Close();
        mQuitRequests = 0;
        // A later rename onto a non-empty folder of this name would fail, so the moved folder is
        // cleared after each row.
        fs::remove_all(mHome.home + "/Documents moved");
    }
}

// The game has a file where the preview's first folder belongs, so the merge fails at once.
// SavedKivos must then be absent from the game, and the chosen uninstall must leave the preview
// folder and the settings in place.
TEST_F(InstallerFlow, MergeFailureStopsBeforeTheSecondFolderAndTheUninstall) {
    WriteTree(mHome.PreviewFolder(), kPreviewTree);
    WriteTree(mHome.GameFolder(), {{"Projects", "f:a file where the folder belongs"}});
    Launch();
    Choose(true, true);
    RunWithoutAlerts();
    EXPECT_EQ(mController->ErrorStatus(), InstallerController::kStatusStopped);
    EXPECT_EQ(Text("finishMessageTextField"), kNotCompleted);
    EXPECT_FALSE(fs::exists(mHome.GameFolder() + "/SavedKivos"));
    EXPECT_TRUE(fs::exists(mHome.PreviewFolder()));
    EXPECT_TRUE(fs::exists(mHome.Settings()));
}

// A file that cannot be copied raises an alert, except .DS_Store, which is passed over with status
// 0. Proceed skips the file and still ends as installed; Stop ends with status 2.
TEST_F(InstallerFlow, CopyErrorsAskUnlessTheyAreFolderSettings) {
    struct Case {
        const char* name;
        const char* brokenEntry;
        bool alert;
        // The response sent to the alert; rows without an alert do not use it.
        int answer;
        int32_t status;
    };
    const Case kCases[] = {
        {"folder settings", "Projects/.DS_Store", false, 0, 0},
        {"proceed", "Projects/Broken.package", true, InstallerWindow::kDefaultResponse, 0},
        {"stop", "Projects/Broken.package", true, InstallerWindow::kAlternateResponse, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mHome.Reset();
        WriteTree(mHome.PreviewFolder(), kPreviewTree);
        WriteTree(mHome.GameFolder(), kGameTree);
        // A named pipe cannot be copied, whoever runs the test.
        WriteTree(mHome.PreviewFolder(), {{c.brokenEntry, "p"}});
        Launch();
        Choose(true, false);
        if (!c.alert) {
            RunWithoutAlerts();
        } else {
            Click("forwardButton");
            SeenAlert alert = WaitForAlert();
            ASSERT_NE(alert.dialog, nullptr);
            EXPECT_EQ(alert.title, "Installation error.");
            const std::string path = mHome.PreviewFolder() + "/" + c.brokenEntry;
            // The message is the error, a space, then the path.
            ASSERT_GT(alert.message.size(), path.size() + 1);
            // Just the end of the message is fixed, since the error text before it comes from
            // elsewhere. With a 2-character path and the 4-character message "E /p", the size
            // check passes as 4 > 3 and the last 3 characters are " /p". That check also keeps the
            // unsigned subtraction from wrapping.
            EXPECT_EQ(alert.message.substr(alert.message.size() - path.size() - 1), " " + path);
            EXPECT_EQ(alert.defaultButton, "Proceed");
            EXPECT_EQ(alert.alternateButton, "Stop");
            gtk_dialog_response(alert.dialog, c.answer);
            // A stop in the error alert asks nothing more.
            bool alertedAgain = false;
            ASSERT_TRUE(PumpUntil([&] {
                alertedAgain = alertedAgain || OpenAlert() != nullptr;
                return alertedAgain || Finished();
            }));
            EXPECT_FALSE(alertedAgain);
        }
        EXPECT_EQ(mController->ErrorStatus(), c.status);
        EXPECT_EQ(Text("finishMessageTextField"), c.status == 0 ? kInstalled : kNotCompleted);
        // SavedKivos is copied after Projects, so Ana.package shows that the run went on past the
        // broken entry, and its absence shows that the stop held.
        EXPECT_EQ(fs::exists(mHome.GameFolder() + "/SavedKivos/Ana.package"), c.status == 0);
        Close();
    }
}

TEST_F(InstallerFlow, StopInTheCancelAlertEndsTheRunAfterTheCurrentFile) {
    // Forty files of 4096 bytes leave plenty still to copy when the stop arrives. Each is filled
    // with one letter, repeating after 26 files, so a file cut short would differ from its source.
    Tree preview;
    for (int i = 0; i < 40; ++i)
        preview["Projects/Project" + std::to_string(i) + ".package"] =
            "f:" + std::string(4096, char('a' + i % 26));
    WriteTree(mHome.PreviewFolder(), preview);
    WriteTree(mHome.GameFolder(), kGameTree);
    Launch();
    Choose(true, false);
    Click("forwardButton");
    // The installing thread waits for the main thread at every file, so it stays at the file named now.
    ASSERT_TRUE(PumpUntil([&] { return Text("installingPathTextField").rfind("Project", 0) == 0; }));
    EXPECT_EQ(VisiblePanel(), 2);
    EXPECT_EQ(Text("forwardButton"), "Stop");
    // The forward button does the work of a quit button: it reads "Start" on panel 1, "Stop" on
    // panel 2 and "Quit" on panel 3.
    EXPECT_EQ(Widget("quitButton"), nullptr);

    // Declines first, to show that the run continues unharmed, then accepts. The responses have
    // the opposite sense to those of the copy error alert: here the default one stops and the
    // alternate one goes on.
    for (int answer : {InstallerWindow::kAlternateResponse, InstallerWindow::kDefaultResponse}) {
        Click("forwardButton");
        SeenAlert alert = WaitForAlert();
        ASSERT_NE(alert.dialog, nullptr);
        EXPECT_EQ(alert.title, "Do you want to stop the installation of the software?");
        EXPECT_EQ(alert.message, "Stopping the installer before it is complete will leave your software in "
                                 "an undetermined state.");
        EXPECT_EQ(alert.defaultButton, "Stop");
        EXPECT_EQ(alert.alternateButton, "Don't Stop");
        gtk_dialog_response(alert.dialog, answer);
        if (answer == InstallerWindow::kAlternateResponse) {
            EXPECT_EQ(mController->ErrorStatus(), 0);
            EXPECT_EQ(Text("forwardButton"), "Stop");
            EXPECT_TRUE(Enabled("forwardButton"));
        }
    }
    // Read without pumping after the answer, so the status must be set by the response itself and
    // not later, when the thread ends.
    EXPECT_EQ(mController->ErrorStatus(), InstallerController::kStatusStopped);
    // Turns false for good if any look before the finishing panel finds the button enabled or with
    // another label, so a brief lapse is caught too.
    bool stayedStopping = true;
    ASSERT_TRUE(PumpUntil([&] {
        if (!Finished())
            stayedStopping =
                stayedStopping && Text("forwardButton") == "Stopping" && !Enabled("forwardButton");
        return Finished();
    }));
    EXPECT_TRUE(stayedStopping);
    EXPECT_EQ(Text("finishMessageTextField"), kNotCompleted);
    // This tree is read from inside Projects, so its names lack that prefix. The source name
    // "Projects/Project7.package" is therefore looked up as "Project7.package".
    Tree merged = ReadTree(mHome.GameFolder() + "/Projects");
    size_t copied = 0;
    for (const auto& [name, entry] : preview) {
        std::string relative = name.substr(std::string("Projects/").size());
        if (merged.count(relative) != 0) {
            ++copied;
            EXPECT_EQ(merged[relative], entry) << relative;
        }
    }
    // The file in progress when the stop came is finished, so at least one was copied; fewer than
    // all forty shows that the run really ended early.
    EXPECT_GE(copied, 1u);
    EXPECT_LT(copied, preview.size());
    EXPECT_FALSE(fs::exists(mHome.GameFolder() + "/SavedKivos"));
}

TEST_F(InstallerFlow, QuitIsRefusedOnlyWhileInstalling) {
    struct Request {
        const char* name;
        std::function<void(GtkWindow*)> send;
    };
    const Request kRequests[] = {
        {"Ctrl+Q",
         [](GtkWindow* window) { gtk_accel_groups_activate(G_OBJECT(window), GDK_KEY_q, GDK_CONTROL_MASK); }},
        {"window close",
         [](GtkWindow* window) {
             // Builds the event GTK receives when a window manager asks a window to close.
             // gdk_event_free drops the event's reference to its window, so the event is given one
             // of its own.
             GdkEvent* event = gdk_event_new(GDK_DELETE);
             event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
             gtk_main_do_event(event);
             gdk_event_free(event);
         }},
    };
    // Written once for both requests: an install leaves the preview folder in place, so a second
    // run can merge it again over the first result.
    WriteTree(mHome.PreviewFolder(), kPreviewTree);
    WriteTree(mHome.GameFolder(), kGameTree);
    for (const Request& request : kRequests) {
        SCOPED_TRACE(request.name);
        Launch();
        request.send(mWindow->Window());
        EXPECT_EQ(mQuitRequests, 1) << "panel 1";
        Close();
        mQuitRequests = 0;

        Launch();
        Choose(true, false);
        // The installing thread now waits for the main thread, which the test holds: panel 2 stays.
        Click("forwardButton");
        EXPECT_EQ(mController->CurrentPanelID(), 2);
        request.send(mWindow->Window());
        EXPECT_EQ(mQuitRequests, 0) << "panel 2";
        // GTK destroys a window on a delete event unless a handler stops it, so a refusal has to
        // keep the window as well as the application.
        EXPECT_TRUE(gtk_widget_get_visible(GTK_WIDGET(mWindow->Window())));
        PumpToFinish();
        request.send(mWindow->Window());
        EXPECT_EQ(mQuitRequests, 1) << "panel 3";
        Close();
        mQuitRequests = 0;
    }
}

// The end a session or a terminal asks for (SIGTERM, SIGINT, SIGHUP, raised in this process) quits without a
// question: at once on panels 1 and 3; while installing, the run stops as "Stop" stops it (an open question
// is closed, the current file finishes) and the application quits at the finishing panel.
TEST_F(InstallerFlow, TheSessionsEndQuitsWithoutAskingAndStopsARunFirst) {
    Tree preview;
    for (int i = 0; i < 40; ++i)
        preview["Projects/Project" + std::to_string(i) + ".package"] =
            "f:" + std::string(4096, char('a' + i % 26));
    // Each signal is raised in three separate launches: on panel 1, during a run with the stop
    // question open, and on panel 3.
    for (const vx::testing::tEndSignal& each : vx::testing::kEndSignals) {
        SCOPED_TRACE(each.name);
        // Files copied for the previous signal would otherwise be counted as copies made by this
        // run.
        fs::remove_all(mHome.GameFolder());
        WriteTree(mHome.PreviewFolder(), preview);
        WriteTree(mHome.GameFolder(), kGameTree);

        Launch();
        // Has to come before raise, because the default action of these signals ends the process.
        // It is called on the controller of each new launch.
        mController->WatchEndSignals();
        raise(each.signal);
        EXPECT_TRUE(PumpUntil([&] { return mQuitRequests == 1; })) << "panel 1";
        Close();
        mQuitRequests = 0;

        Launch();
        mController->WatchEndSignals();
        Choose(true, false);
        Click("forwardButton");
        ASSERT_TRUE(PumpUntil([&] { return Text("installingPathTextField").rfind("Project", 0) == 0; }));
        // The question of the Stop button is open when the end comes.
        Click("forwardButton");
        ASSERT_NE(WaitForAlert().dialog, nullptr);
        raise(each.signal);
        bool asked = false;
        ASSERT_TRUE(PumpUntil([&] {
            // The question opened above may still be there until the signal is handled, so an
            // alert counts against the run just from the moment the status is no longer 0.
            asked = asked || (OpenAlert() != nullptr && mController->ErrorStatus() != 0);
            return mQuitRequests > 0;
        }));
        EXPECT_FALSE(asked) << "a question stayed open or came";
        EXPECT_TRUE(Finished());
        EXPECT_EQ(mQuitRequests, 1);
        EXPECT_EQ(mController->ErrorStatus(), InstallerController::kStatusStopped);
        EXPECT_EQ(Text("finishMessageTextField"), kNotCompleted);
        // Every file the run copied is whole; the rest were not begun.
        const Tree merged = ReadTree(mHome.GameFolder() + "/Projects");
        size_t copied = 0;
        for (const auto& [name, entry] : preview) {
            const std::string relative = name.substr(std::string("Projects/").size());
            if (merged.count(relative) != 0) {
                ++copied;
                EXPECT_EQ(merged.at(relative), entry) << relative;
            }
        }
        EXPECT_LT(copied, preview.size());
        // Lets anything still queued run before the count is read again, so a second quit request
        // for the same signal would be noticed.
        Pump();
        EXPECT_EQ(mQuitRequests, 1);
        Close();
        mQuitRequests = 0;

        Launch();
        mController->WatchEndSignals();
        Choose(true, false);
        RunWithoutAlerts();
        raise(each.signal);
        EXPECT_TRUE(PumpUntil([&] { return mQuitRequests == 1; })) << "panel 3";
        Close();
        mQuitRequests = 0;
    }
}

TEST_F(InstallerFlow, ForwardButtonNeedsAnOption) {
    Launch();
    EXPECT_EQ(VisiblePanel(), 1);
    EXPECT_EQ(Text("forwardButton"), "Start");
    EXPECT_EQ(Text("introTitle"), "Welcome to the Morphery Preview Utility");
    struct Step {
        bool install;
        bool uninstall;
        bool enabled;
    };
    // The steps run in order on one window, each starting from the choices the last one left. The
    // state without options comes back after both were set, to show that the button is disabled
    // again and not merely at the start.
    const Step kSteps[] = {{false, false, false},
                           {false, true, true},
                           {true, true, true},
                           {false, false, false},
                           {true, false, true}};
    for (const Step& step : kSteps) {
        SCOPED_TRACE(::testing::Message() << step.install << step.uninstall);
        Choose(step.install, step.uninstall);
        EXPECT_EQ(Enabled("forwardButton"), step.enabled);
    }
    // Going back from the introduction leads to panel 0, which changes nothing.
    mController->GoBack();
    EXPECT_EQ(mController->CurrentPanelID(), 1);
    EXPECT_EQ(VisiblePanel(), 1);
    EXPECT_EQ(Text("forwardButton"), "Start");
}

TEST_F(InstallerFlow, UninstallLeavesTheFoldersInTheTrashWithTheirRecords) {
    WriteTree(mHome.PreviewFolder(), kPreviewTree);
    // Read before the launch, because the folder is moved by the run. The count below makes sure
    // that the later comparison is not between two empty trees.
    Tree programBefore = ReadTree(mHome.ProgramFolder());
    ASSERT_EQ(programBefore.count("morphery-preview-utility"), 1u);
    Launch();
    Choose(false, true);
    RunWithoutAlerts();
    ASSERT_EQ(mController->ErrorStatus(), 0);
    struct Moved {
        std::string name;
        std::string from;
        Tree contents;
    };
    const Moved kMoved[] = {{"The Kivos 2 Morphery Preview", mHome.PreviewFolder(), kPreviewTree},
                            {"Morphery Preview 1.0", mHome.ProgramFolder(), programBefore}};
    for (const Moved& moved : kMoved) {
        SCOPED_TRACE(moved.name);
        EXPECT_FALSE(fs::exists(moved.from));
        EXPECT_EQ(ReadTree(mHome.Trash() + "/files/" + moved.name), moved.contents);
        std::ifstream info(mHome.Trash() + "/info/" + moved.name + ".trashinfo");
        std::string header, path, date;
        std::getline(info, header);
        std::getline(info, path);
        std::getline(info, date);
        EXPECT_EQ(header, "[Trash Info]");
        ASSERT_EQ(path.rfind("Path=", 0), 0u) << path;
        // Skips the 5 characters of "Path=" and undoes the percent-encoding, so a "%20" in the
        // record matches the space in the original path. A malformed escape gives null, which
        // EXPECT_STREQ reports as a difference.
        gchar* unescaped = g_uri_unescape_string(path.c_str() + 5, nullptr);
        EXPECT_STREQ(unescaped, moved.from.c_str());
        g_free(unescaped);
        // The time of the move differs from run to run, so just the form of the date is checked.
        EXPECT_TRUE(
            std::regex_match(date, std::regex("DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d")))
            << date;
    }
    EXPECT_FALSE(fs::exists(mHome.Settings()));
}

// GLib reads the documents folder's configuration once per process, so the run on a fresh home happens in
// a fresh copy of this test program.
TEST_F(InstallerFlow, FreshHomeGetsItsDocumentsFolderAndFindsNoGame) {
    // Names a single test. Its DISABLED_ prefix keeps it out of ordinary runs, so the child also
    // needs the flag that admits disabled tests.
    std::string filter = "--gtest_filter=InstallerFlow.DISABLED_InFreshProcessOnAFreshHome";
    char* argv[] = {const_cast<char*>(VX_TEST_BINARY), filter.data(),
                    const_cast<char*>("--gtest_also_run_disabled_tests"), nullptr};
    // g_environ_setenv takes over the array it is given and returns the one to use from then on,
    // so a single g_strfreev below releases everything.
    gchar** environment = g_environ_setenv(g_get_environ(), "VX_PREVIEW_FRESH_PROCESS", "1", TRUE);
    gchar* output = nullptr;
    gint status = -1;
    GError* error = nullptr;
    // Success here means that the child could be started and waited for; whether its test passed
    // is told by the status and by the captured standard output.
    ASSERT_TRUE(g_spawn_sync(nullptr, argv, environment, G_SPAWN_DEFAULT, nullptr, nullptr, &output, nullptr,
                             &status, &error));
    std::string text = output != nullptr ? output : "";
    g_free(output);
    g_strfreev(environment);
    EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << text;
    // A filter that matches nothing also exits with success by default, so the output has to show
    // that one test really ran.
    EXPECT_NE(text.find("[  PASSED  ] 1 test"), std::string::npos) << text;
}

// No user-dirs file and no documents folder: the documents folder is "Documents" in the home, made by the
// run, and the game is not installed there; the uninstall is not carried out.
TEST_F(InstallerFlow, DISABLED_InFreshProcessOnAFreshHome) {
    // The variable is set by the spawning test. Without it this test fails at once, before a
    // process that may already have read the documents folder's configuration can give a
    // misleading result.
    ASSERT_NE(std::getenv("VX_PREVIEW_FRESH_PROCESS"), nullptr)
        << "run by FreshHomeGetsItsDocumentsFolderAndFindsNoGame";
    mHome.Reset(HomeLayout::Kind::kFresh);
    ASSERT_FALSE(fs::exists(mHome.Config() + "/user-dirs.dirs"));
    ASSERT_FALSE(fs::exists(mHome.Documents()));
    Launch();
    Choose(true, true);
    RunWithoutAlerts();
    EXPECT_EQ(mController->ErrorStatus(), InstallerController::kStatusGameNotInstalled);
    EXPECT_EQ(Text("finishMessageTextField"),
              "The Kivos 2 does not appear to be installed. Your request was not completed.");
    EXPECT_TRUE(fs::is_directory(mHome.Documents()));
    // Looking for the game must not leave a folder for it behind.
    EXPECT_TRUE(fs::is_empty(mHome.Documents()));
    EXPECT_TRUE(fs::exists(mHome.ProgramFolder()));
    EXPECT_TRUE(fs::exists(mHome.Settings()));
}

// Both functions accept any number and keep the result within the panels. After -1 or 0 comes 1,
// and after 3 or 4 comes 3; before 4 comes 2. Panel 1 is preceded by 0, the value for which GoBack
// changes nothing.
TEST(InstallerController, PanelOrderForEveryID) {
    struct Case {
        int32_t current;
        int32_t next;
        int32_t previous;
    };
    const Case kCases[] = {{-1, 1, 1}, {0, 1, 1}, {1, 2, 0}, {2, 3, 1}, {3, 3, 2}, {4, 3, 2}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(InstallerController::PanelAfter(c.current), c.next);
        EXPECT_EQ(InstallerController::PanelBefore(c.current), c.previous);
    }
}
