// The real program under the test's display, driven from outside with synthetic input (xdotool), as a
// person would: the window's controls are clicked where GTK lays them out, and a screenshot of each panel
// is kept in the build folder (previewutil-screens/).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/VXProcessLock.h"
#include "previewutil/InstallerWindow.h"
#include "previewutil/tests/PreviewDesktop.h"
#include "previewutil/tests/PreviewTrees.h"
#include "testing/VXEndSignals.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "testing/VXTestFiles.h"

namespace fs = std::filesystem;
using vx::preview::InstallerWindow;
using vx::preview::testing::HomeLayout;
using vx::preview::testing::Pump;
using vx::preview::testing::PumpUntil;
using vx::preview::testing::ReadTree;
using vx::preview::testing::Tree;
using vx::preview::testing::WriteTree;

namespace {

struct Point {
    int x = 0;
    int y = 0;
};

// Runs a tool and returns what it printed; false (with a failure unless `quiet`) when it could not run or
// failed.
bool RunTool(const std::vector<std::string>& command, std::string* output = nullptr, bool quiet = false) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = -1;
    GError* error = nullptr;
    bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, &err,
                            &status, &error);
    std::string printed = out != nullptr ? out : "";
    std::string complaint = err != nullptr ? err : (error != nullptr ? error->message : "");
    g_free(out);
    g_free(err);
    if (error != nullptr)
        g_error_free(error);
    bool ok = ran && g_spawn_check_wait_status(status, nullptr);
    if (output != nullptr)
        *output = printed;
    if (!ok && !quiet)
        ADD_FAILURE() << command[0] << " failed: " << complaint;
    return ok;
}

// Where GTK puts the centres of the window's controls, relative to the window: the same description laid
// out on the same display as the program's.
std::map<std::string, Point> ControlCentres() {
    std::map<std::string, Point> centres;
    InstallerWindow window([] {});
    gtk_window_set_position(window.Window(), GTK_WIN_POS_NONE);
    gtk_window_move(window.Window(), -4000, -4000);
    gtk_widget_show(GTK_WIDGET(window.Window()));
    PumpUntil([&] { return gtk_widget_get_mapped(GTK_WIDGET(window.Window())); }, std::chrono::seconds(30));
    Pump();
    for (const char* id :
         {"forwardButton", "quitButton", "installMRPreviewDataButton", "uninstallMRPreviewButton"}) {
        GtkWidget* widget = window.Widget(id);
        int x = 0, y = 0;
        gtk_widget_translate_coordinates(widget, GTK_WIDGET(window.Window()),
                                         gtk_widget_get_allocated_width(widget) / 2,
                                         gtk_widget_get_allocated_height(widget) / 2, &x, &y);
        centres[id] = {x, y};
    }
    // An alert's buttons sit in a row at its bottom whatever the length of its message: the default button's
    // centre is kept as a share of the alert's width and a distance from its bottom edge.
    window.ShowAlert({"Installation error.", "A message", "Proceed", "Stop"}, [](bool) {});
    GtkWidget* dialog = nullptr;
    PumpUntil(
        [&] {
            GList* windows = gtk_window_list_toplevels();
            for (GList* item = windows; item != nullptr; item = item->next) {
                if (GTK_IS_MESSAGE_DIALOG(item->data) && gtk_widget_get_mapped(GTK_WIDGET(item->data)))
                    dialog = GTK_WIDGET(item->data);
            }
            g_list_free(windows);
            return dialog != nullptr;
        },
        std::chrono::seconds(30));
    Pump();
    GtkWidget* proceed =
        gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), InstallerWindow::kDefaultResponse);
    int x = 0, y = 0;
    gtk_widget_translate_coordinates(proceed, dialog, gtk_widget_get_allocated_width(proceed) / 2,
                                     gtk_widget_get_allocated_height(proceed) / 2, &x, &y);
    centres["alertDefaultButton"] = {x * 1000 / gtk_widget_get_allocated_width(dialog),
                                     gtk_widget_get_allocated_height(dialog) - y};
    window.DismissAlerts();
    return centres;
}

// The size of a window of the display.
Point WindowSize(const std::string& window) {
    std::string shell;
    RunTool({"xdotool", "getwindowgeometry", "--shell", window}, &shell);
    Point size;
    std::istringstream lines(shell);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("WIDTH=", 0) == 0)
            size.x = std::stoi(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0)
            size.y = std::stoi(line.substr(7));
    }
    return size;
}

std::vector<std::string> VisibleWindows(GPid pid) {
    std::string printed;
    // No window is an exit status of 1, not a failure here.
    RunTool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, &printed, true);
    std::vector<std::string> windows;
    std::istringstream lines(printed);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            windows.push_back(line);
    }
    return windows;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// The top-level window under the pointer, as the X server stacks them (there is no window manager to ask).
std::string WindowUnderPointer() {
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return std::to_string(child);
}

// Clicks at a point of a window. Other tests' windows may share the display, so the window is raised first
// and the click is made only once the pointer is over it.
void ClickIn(const std::string& window, int x, int y) {
    bool over = WaitFor(
        [&] {
            RunTool({"xdotool", "windowraise", window});
            RunTool({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y)});
            return WindowUnderPointer() == window;
        },
        std::chrono::seconds(60));
    EXPECT_TRUE(over) << "the pointer never came over window " << window;
    RunTool({"xdotool", "click", "1"});
}

void Screenshot(const std::string& folder, const std::string& name) {
    // A moment for the last change to be painted; the picture is a record, not a check.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    RunTool({"import-im6.q16", "-window", "root", folder + "/" + name});
    EXPECT_TRUE(fs::file_size(folder + "/" + name) > 0) << name;
}

// The real program started on a home of its own, with the control centres of the window as laid out on
// this display, clicked as a person would.
class RunningProgram {
public:
    explicit RunningProgram(std::map<std::string, Point> centres) : mCentres(std::move(centres)) {}
    ~RunningProgram() {
        if (mPid != 0 && !mExited) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &mExitStatus, 0);
        }
        if (mPid != 0)
            g_spawn_close_pid(mPid);
    }

    // Starts `program` with HOME and the XDG folders of `layout`, its output in `log`, and waits for its
    // window; false (with a failure) when it ended first.
    bool Start(const HomeLayout& layout, const std::string& program, const std::string& log) {
        mLog = log;
        gchar** environment = g_get_environ();
        for (auto [name, value] :
             std::map<std::string, std::string>{{"HOME", layout.home},
                                                {"XDG_CONFIG_HOME", layout.Config()},
                                                {"XDG_DATA_HOME", layout.home + "/.local/share"},
                                                {"XDG_CACHE_HOME", layout.home + "/.cache"},
                                                {"NO_AT_BRIDGE", "1"}})
            environment = g_environ_setenv(environment, name.c_str(), value.c_str(), TRUE);
        std::string shell = "exec \"$0\" >\"$1\" 2>&1";
        char* argv[] = {const_cast<char*>("/bin/sh"),       const_cast<char*>("-c"),        shell.data(),
                        const_cast<char*>(program.c_str()), const_cast<char*>(log.c_str()), nullptr};
        GError* error = nullptr;
        bool started = g_spawn_async(nullptr, argv, environment, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                     &mPid, &error);
        g_strfreev(environment);
        if (!started) {
            ADD_FAILURE() << "the program did not start: " << (error != nullptr ? error->message : "");
            if (error != nullptr)
                g_error_free(error);
            return false;
        }
        EXPECT_TRUE(WaitFor(
            [&] {
                std::vector<std::string> windows = VisibleWindows(mPid);
                mWindow = windows.empty() ? "" : windows[0];
                return !mWindow.empty() || Exited();
            },
            std::chrono::seconds(120)));
        EXPECT_FALSE(mWindow.empty()) << "the program ended: " << vx::testing::ReadFileText(mLog);
        return !mWindow.empty();
    }

    void Click(const char* control) {
        Point at = mCentres.at(control);
        ClickIn(mWindow, at.x, at.y);
    }

    // The first window of the program besides its main window, once there is one; empty when none came.
    std::string WaitForAlert() {
        std::string alert;
        EXPECT_TRUE(WaitFor(
            [&] {
                for (const std::string& shown : VisibleWindows(mPid)) {
                    if (shown != mWindow)
                        alert = shown;
                }
                return !alert.empty();
            },
            std::chrono::seconds(120)));
        return alert;
    }

    // Clicks the default button of an alert.
    void ClickAlertDefault(const std::string& alert) {
        Point alertSize = WindowSize(alert);
        Point proceed = mCentres.at("alertDefaultButton");
        ClickIn(alert, proceed.x * alertSize.x / 1000, alertSize.y - proceed.y);
    }

    // Quits through the forward button and expects the program to end with status 0. Should the click come
    // before the finishing panel, the cancel alert it raised is closed ("Don't Stop") and the click is made
    // again.
    void Quit() {
        EXPECT_TRUE(WaitFor(
            [&] {
                if (Exited())
                    return true;
                for (const std::string& shown : VisibleWindows(mPid)) {
                    if (shown != mWindow) {
                        RunTool({"xdotool", "windowfocus", "--sync", shown});
                        RunTool({"xdotool", "key", "Escape"});
                        return false;
                    }
                }
                Click("forwardButton");
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                return Exited();
            },
            std::chrono::seconds(120)));
        if (!mExited) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &mExitStatus, 0);
            mExited = true;
        }
        EXPECT_TRUE(WIFEXITED(mExitStatus) && WEXITSTATUS(mExitStatus) == 0)
            << vx::testing::ReadFileText(mLog);
    }

    // Sends `signal` and waits, at most `limit`, for the program to end; true when it ended with status 0.
    bool EndsWithStatusZeroOn(int signal, std::chrono::seconds limit) {
        if (kill(mPid, signal) != 0)
            return false;
        WaitFor([&] { return Exited(); }, limit);
        return mExited && WIFEXITED(mExitStatus) && WEXITSTATUS(mExitStatus) == 0;
    }

    GPid Pid() const { return mPid; }
    // Waits, at most `limit`, for the program to end; true when it did, with its wait status in `status`.
    bool Ends(std::chrono::seconds limit, int* status) {
        WaitFor([&] { return Exited(); }, limit);
        *status = mExitStatus;
        return mExited;
    }

private:
    bool Exited() {
        if (!mExited)
            mExited = waitpid(mPid, &mExitStatus, WNOHANG) == mPid;
        return mExited;
    }

    std::map<std::string, Point> mCentres;
    std::string mLog;
    GPid mPid = 0;
    bool mExited = false;
    int mExitStatus = -1;
    std::string mWindow;
};

// Test programs sharing one X server take this lock while they move its pointer and click, so that one
// test's clicks never land in another's window. It lives in the runtime folder, so it is taken before
// this program's own home moves that folder.
std::unique_ptr<vx::host::ProcessLock> TakeXInputLock() {
    const char* display = std::getenv("DISPLAY");
    auto lock = std::make_unique<vx::host::ProcessLock>(std::string("XInputTest") +
                                                        (display != nullptr ? display : ""));
    EXPECT_TRUE(lock->Acquire()) << "the X input lock could not be taken";
    return lock;
}

std::string BinaryFolder() {
    return fs::path(VX_TEST_BINARY).parent_path().string();
}

// The folder of the screenshots, emptied.
std::string ScreensFolder(const std::string& name) {
    const std::string screens = BinaryFolder() + "/previewutil-screens/" + name;
    fs::remove_all(screens);
    fs::create_directories(screens);
    return screens;
}

// A copy of the program in `folder` (made when missing), by default the home's "Morphery Preview" folder,
// where an installed utility sits.
std::string InstallProgram(const HomeLayout& layout, const std::string& folder = {}) {
    const std::string program =
        folder.empty() ? layout.Program() : folder + "/" + fs::path(layout.Program()).filename().string();
    fs::create_directories(fs::path(program).parent_path());
    fs::copy_file(BinaryFolder() + "/" + VX_PREVIEW_UTILITY_PROGRAM, program,
                  fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

} // namespace

TEST(InstallerProgram, InstallsByClicksUnderTheDisplay) {
    auto xInput = TakeXInputLock();
    ASSERT_TRUE(vx::preview::testing::StartGtk());
    const std::string screens = ScreensFolder("clicks");
    RunningProgram running(ControlCentres());

    // The program's own home, apart from this process's.
    vx::testing::TempDir home;
    HomeLayout layout{home.Path()};
    layout.Reset();
    Tree preview = {{"Projects/Skin.package", "f:skin"},
                    {"Projects/Hair/Long.package", "f:hair"},
                    {"Projects/Broken.package", "p"},
                    {"SavedKivos/Ana.package", "f:ana"},
                    {"SavedKivos/Ben.package", "f:ben"}};
    WriteTree(layout.PreviewFolder(), preview);
    const Tree previewBefore = ReadTree(layout.PreviewFolder());
    WriteTree(layout.GameFolder(), {{"Projects/Skin.package", "f:old"}, {"Projects/Mine.package", "f:mine"}});
    ASSERT_TRUE(running.Start(layout, InstallProgram(layout), screens + "/program.log"));
    Screenshot(screens, "panel1-intro.png");

    // Start: the copy of the named pipe fails, and the error alert holds the run on panel 2.
    running.Click("forwardButton");
    std::string alert = running.WaitForAlert();
    ASSERT_FALSE(alert.empty());
    Screenshot(screens, "panel2-installing.png");
    running.ClickAlertDefault(alert);

    Tree expected = {{"Projects", "d"},
                     {"Projects/Skin.package", "f:skin"},
                     {"Projects/Mine.package", "f:mine"},
                     {"Projects/Hair", "d"},
                     {"Projects/Hair/Long.package", "f:hair"},
                     {"SavedKivos", "d"},
                     {"SavedKivos/Ana.package", "f:ana"},
                     {"SavedKivos/Ben.package", "f:ben"}};
    EXPECT_TRUE(WaitFor([&] { return ReadTree(layout.GameFolder()) == expected; }, std::chrono::seconds(120)))
        << "the merge did not complete";
    EXPECT_EQ(ReadTree(layout.PreviewFolder()), previewBefore) << "install alone leaves the preview folder";
    Screenshot(screens, "panel3-finished.png");
    running.Quit();
}

// A session that ends sends SIGTERM, a terminal SIGINT (Ctrl+C) or SIGHUP (it went away): each ends the
// utility at its first panel as its quit does, with status 0, soon.
TEST(InstallerProgram, EndsAsItsQuitDoesOnTheSignalsOfAnEndingSession) {
    const std::string screens = ScreensFolder("signals");
    for (const vx::testing::tEndSignal& each : vx::testing::kEndSignals) {
        SCOPED_TRACE(each.name);
        vx::testing::TempDir home;
        HomeLayout layout{home.Path()};
        layout.Reset();
        RunningProgram running({});
        ASSERT_TRUE(running.Start(layout, InstallProgram(layout), screens + "/" + each.name + ".log"));
        // A loaded machine with the sanitizers is given more than the 2 s the program takes.
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(running.EndsWithStatusZeroOn(each.signal, std::chrono::seconds(20)))
            << vx::testing::ReadFileText(screens + "/" + each.name + ".log");
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
    }
}

// Whether the process has its own handler for `signal`, as the kernel lists the caught signals.
bool CatchesSignal(GPid pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1) != 0;
    }
    return false;
}

// A run that cannot stop: the documents folder's configuration, which the run reads first, is a pipe whose
// other end the test holds open without writing, so the run's read waits for as long as the test likes. The
// first end signal stops the run as "Stop" does, which cannot take effect; the same signal again ends the
// program at once, as a signal the program does not watch would.
TEST(InstallerProgram, TheSameEndSignalAgainEndsItAtOnceWhileItsRunCannotStop) {
    auto xInput = TakeXInputLock();
    ASSERT_TRUE(vx::preview::testing::StartGtk());
    const std::string screens = ScreensFolder("stuck");
    const std::map<std::string, Point> centres = ControlCentres();
    for (const vx::testing::tEndSignal& each : vx::testing::kEndSignals) {
        SCOPED_TRACE(each.name);
        vx::testing::TempDir home;
        HomeLayout layout{home.Path()};
        layout.Reset();
        RunningProgram running(centres);
        const std::string log = screens + "/" + each.name + ".log";
        ASSERT_TRUE(running.Start(layout, InstallProgram(layout), log));
        const std::string userDirs = layout.Config() + "/user-dirs.dirs";
        fs::remove(userDirs);
        ASSERT_EQ(mkfifo(userDirs.c_str(), 0600), 0);
        running.Click("forwardButton");
        // Opening the writing end without waiting works only once the run has the reading end open.
        int writer = -1;
        EXPECT_TRUE(
            WaitFor([&] { return (writer = open(userDirs.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                    std::chrono::seconds(120)))
            << "the run did not read the documents folder's configuration";

        EXPECT_TRUE(CatchesSignal(running.Pid(), each.signal)) << "the signal is not watched";
        ASSERT_EQ(kill(running.Pid(), each.signal), 0);
        // The first signal has been taken once the process no longer has a handler of its own for it.
        EXPECT_TRUE(
            WaitFor([&] { return !CatchesSignal(running.Pid(), each.signal); }, std::chrono::seconds(20)))
            << "the same signal again would not end the program";
        int status = 0;
        ASSERT_FALSE(running.Ends(std::chrono::seconds(0), &status)) << "the first signal ended the program";

        ASSERT_EQ(kill(running.Pid(), each.signal), 0);
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_TRUE(running.Ends(std::chrono::seconds(20), &status)) << vx::testing::ReadFileText(log);
        EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == each.signal) << "wait status " << status;
        if (writer >= 0)
            close(writer);
    }
}

// As scripts/run lays it out, the utility sits in "Applications/Morphery Preview/" of the home, the folder
// that holds its program file. Uninstall moves that folder, the program in it, and the preview edition's user
// data to the home's trash.
TEST(InstallerProgram, UninstallMovesTheFolderThatHoldsTheProgramToTheTrash) {
    auto xInput = TakeXInputLock();
    ASSERT_TRUE(vx::preview::testing::StartGtk());
    const std::string screens = ScreensFolder("uninstall");
    RunningProgram running(ControlCentres());

    vx::testing::TempDir home;
    HomeLayout layout{home.Path()};
    layout.Reset();
    WriteTree(layout.PreviewFolder(), {{"SavedKivos/Ana.package", "f:ana"}});
    const std::string folder = layout.home + "/Applications/Morphery Preview";
    ASSERT_TRUE(running.Start(layout, InstallProgram(layout, folder), screens + "/program.log"));

    // Uninstall alone: the install option is chosen at first.
    running.Click("installMRPreviewDataButton");
    running.Click("uninstallMRPreviewButton");
    Screenshot(screens, "panel1-uninstall.png");
    running.Click("forwardButton");
    const std::string trashed = layout.Trash() + "/files/Morphery Preview";
    EXPECT_TRUE(
        WaitFor([&] { return fs::exists(trashed + "/morphery-preview-utility"); }, std::chrono::seconds(120)))
        << "the program's folder was not moved to the trash";
    Screenshot(screens, "panel3-finished.png");
    running.Quit();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(layout.Trash() + "/info/Morphery Preview.trashinfo"));
    EXPECT_EQ(ReadTree(layout.Trash() + "/files/The Kivos 2 Morphery Preview"),
              (Tree{{"SavedKivos", "d"}, {"SavedKivos/Ana.package", "f:ana"}}));
    EXPECT_FALSE(fs::exists(layout.PreviewFolder()));
}

// The sample game's home as scripts/run makes it: vx_sample_game writes the installation, the game's user
// data and the preview edition's into a fresh home (no user-dirs file, so the documents folder is
// "Documents"), and the utility started from the home's "Morphery Preview" folder merges the preview
// edition's projects and saved character into the game's user data.
TEST(InstallerProgram, MergesTheSampleGamesPreviewEdition) {
    auto xInput = TakeXInputLock();
    ASSERT_TRUE(vx::preview::testing::StartGtk());
    const std::string screens = ScreensFolder("sample");
    RunningProgram running(ControlCentres());

    vx::testing::TempDir home;
    HomeLayout layout{home.Path()};
    const std::string sampleGame = BinaryFolder() + "/../family/common/tools/vx_sample_game";
    std::string printed;
    ASSERT_TRUE(RunTool({"env", "HOME=" + layout.home, "XDG_CONFIG_HOME=" + layout.Config(), sampleGame,
                         layout.home + "/Game", "--documents", layout.Documents()},
                        &printed));
    ASSERT_FALSE(fs::exists(layout.Config() + "/user-dirs.dirs"));
    const Tree preview = ReadTree(layout.PreviewFolder());
    // Two projects with their exported images, and a saved character.
    const std::vector<std::string> kPreviewEntries = {"Projects/7f00e001.sknprj", "Projects/7f00e002.eyeclr",
                                                      "Projects/Preview Tee/top~stdMatBaseTextureName.bmp",
                                                      "Projects/Preview Eyes/swatch.bmp",
                                                      "SavedKivos/PreviewKivo.package"};
    for (const std::string& entry : kPreviewEntries)
        EXPECT_EQ(preview.count(entry), 1u) << entry;
    const Tree gameBefore = ReadTree(layout.GameFolder());
    ASSERT_EQ(gameBefore.count("SavedKivos/SampleKivo.package"), 1u);
    ASSERT_EQ(gameBefore.count("Projects"), 0u);

    // The game's user data after the merge: what it held, and every entry of the preview's two folders.
    Tree expected = gameBefore;
    for (const auto& [path, entry] : preview)
        expected[path] = entry;

    ASSERT_TRUE(running.Start(layout, InstallProgram(layout), screens + "/program.log"));
    Screenshot(screens, "panel1-intro.png");
    running.Click("forwardButton");
    EXPECT_TRUE(WaitFor([&] { return ReadTree(layout.GameFolder()) == expected; }, std::chrono::seconds(120)))
        << "the merge did not complete";
    EXPECT_EQ(ReadTree(layout.PreviewFolder()), preview) << "install alone leaves the preview folder";
    Screenshot(screens, "panel3-finished.png");
    running.Quit();
}
