#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostWindow.h"
#include "host/VXPreferences.h"
#include "host/VXProcessLock.h"
#include "shell/KRNDisplayDialog.h"
#include "shell/KRNFirstRun.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNBundleInfo.h"
#include "shell/KRNFileTypes.h"
#include "shell/KRNHostSetup.h"
#include "shell/KRNSystemCheck.h"
#include "shell/KRNSystemVersion.h"
#include "shell/MorpheryStartup.h"
#include "shell/Win32Clipboard.h"
#include "shell/Win32Cursor.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStartup.h"
#include "shell/KRNStringFile.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXCommandOutput.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace {

// The SDL facilities for the whole run: SDL keeps its video up once started.
struct SDLHost {
    std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
    std::unique_ptr<vx::host::DisplayServices> display = vx::host::CreateSDLDisplayServices();
    std::unique_ptr<vx::host::WindowFactory> windows = vx::host::CreateSDLWindowFactory();
    bool Ready() const { return source && display && windows; }
};

SDLHost& Host() {
    static auto* host = new SDLHost();
    return *host;
}

// A shell command that finds the mapped X window of the title (by class, as there is no window
// manager; a closed window of the same title may linger unmapped) and runs `command` on it ($w),
// looking for up to thirty seconds. The script goes into a file of the temporary home, so no quoting
// gets in the way. A screen read that hangs (a window going away under it) gives up after a few
// seconds, so a test never waits on it for ever while holding the X input lock.
//
// `command` steers the window with these functions. Each acts and then waits (about ten seconds)
// until the window shows that it was taken. The window is raised before each look, as other
// programs' windows may come up over it, and a look counts only when the window shows its own drawing
// (its top-left background pixel light grey): a window just mapped or uncovered shows whatever lay
// over or under it, often black, until it has drawn itself again.
//   drawn                      until the window shows its own drawing
//   click_at X Y               a click at (X, Y), the pointer resting a moment before and after; it
//                              clicks only once the pointer is seen over the window
//   click_showing X Y PX PY V  a click at (X, Y), then until the red of pixel (PX, PY) is V
//   click_closing X Y          a click at (X, Y), then until the window is gone
//   key_closing KEY            the key (an xdotool key name) to the focused window, then until the
//                              window is gone
// Only a click or key that showed nothing for the whole wait is repeated, up to three times (another
// program's window may have come up under the pointer or taken the focus), so a click that is only
// late is never doubled, which would undo a check box. What never showed is written to the script's
// ".failed" file, which WaitForXScripts reports.
std::string OnXWindow(const std::string& folder, const std::string& title, const std::string& command) {
    static int count = 0;
    const std::string path = folder + "/x" + std::to_string(++count) + ".sh";
    vx::testing::WriteFileText(
        path,
        "report() { echo \"$*\" >> \"$0.failed\"; }\n"
        "px() { xdotool windowraise $w; timeout 5 import-im6.q16 -window $w -format "
        "\"%[fx:int(255*p{5,5}.r+0.5)] %[fx:int(255*p{$1,$2}.r+0.5)]\" info: 2>/dev/null; }\n"
        "shows() { for n in $(seq 50); do [ \"$(px $1 $2)\" = \"236 $3\" ] && return 0; sleep 0.2; done; "
        "return 1; }\n"
        "visible() { xdotool search --onlyvisible --classname '.*' 2>/dev/null | grep -qx \"$w\"; }\n"
        "gone() { for n in $(seq 50); do visible || return 0; sleep 0.2; done; return 1; }\n"
        "drawn() { shows 5 5 236 || shows 5 5 236 || report \"no drawing: $(px 5 5)\"; }\n"
        "over() { xdotool getmouselocation --shell 2>/dev/null | grep -qx \"WINDOW=$w\"; }\n"
        "click_at() { for n in $(seq 60); do xdotool windowraise $w mousemove --window $w $1 $2 sleep 0.3; "
        "over && { xdotool click 1 sleep 0.3; return 0; }; done; "
        "report \"the pointer did not stay over the window\"; return 1; }\n"
        "click_showing() { [ \"$(px $3 $4)\" = \"236 $5\" ] && report \"pixel $3,$4 was $5 before\"; "
        "for n in 1 2 3; do click_at $1 $2; shows $3 $4 $5 && return 0; done; "
        "report \"pixel $3,$4 did not become $5: $(px $3 $4)\"; return 1; }\n"
        "click_closing() { for n in 1 2 3; do click_at $1 $2; gone && return 0; done; "
        "report \"the window stayed after clicks at $1,$2\"; return 1; }\n"
        "key_closing() { for n in 1 2 3; do xdotool key $1; gone && return 0; xdotool windowfocus $w; done; "
        "report \"the window stayed after the key $1\"; return 1; }\n"
        "for i in $(seq 300); do for w in $(xdotool search --onlyvisible --classname '.*' 2>/dev/null); do "
        "if [ \"$(xdotool getwindowname $w 2>/dev/null)\" = '" +
            title + "' ]; then sleep 0.5; " + command + "; exit $?; fi; done; sleep 0.1; done; " +
            "report 'no window: " + title + "'; exit 1\n");
    return "(sh '" + path + "'; touch '" + path + ".done')";
}

// Waits until every script OnXWindow wrote into the folder has ended, so that the clicks of one
// window's script can never reach the next window of the same title, and reports what the scripts
// found missing.
void WaitForXScripts(const std::string& folder) {
    bool running = true;
    for (int tries = 0; running && tries < 1200; ++tries) {
        running = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().string();
            if (name.ends_with(".sh") && !std::filesystem::exists(name + ".done"))
                running = true;
        }
        if (running)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (running)
        ADD_FAILURE() << "a script driving the X server did not end";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().string();
        if (name.ends_with(".sh.failed")) {
            ADD_FAILURE() << name << ": " << vx::testing::ReadFileText(name);
            std::filesystem::remove(name);
        }
    }
}

// The lock that test programs sharing one X server take while they steer its pointer and keys or read
// its pixels, so that one test's clicks never land in another's window.
std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display ? display : "");
}

// The shell's own windows on the X server under xvfb-run. Without a display these fail.
class KRNStartupWindowsSDL : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mXInput.held) << "the X input lock could not be taken";
        ASSERT_TRUE(Host().Ready()) << "no display: run the tests under xvfb-run";
        KRN::SetEventSource(Host().source.get());
        KRN::SetDisplayServices(Host().display.get());
        KRN::SetWindowFactory(Host().windows.get());
        KRN::SetPreferencesStore(&mPreferences);
        GameDisplay::ResetForTesting();
        std::strcpy(mSavedName, KRN::mGameName);
        std::strcpy(KRN::mGameName, "The Kivos 2 Morphery");
        const std::string resources = mHome.Path() + "/Resources";
        std::filesystem::create_directories(resources);
        vx::testing::WriteFileText(
            resources + "/Morphery.strings",
            "\"FinishInstallationExplanation\" = \"<<<kGameName>>> is setting up.\";\n");
        KRN::SetResourcesFolder(resources);
        KRN::ForgetStringTables();
        KRN::RegisterStringFile("Morphery");
        KRN::RegisterStartupNib();
    }
    void TearDown() override {
        KRN::UnregisterStartupNib();
        KRN::UnregisterStringFile("Morphery");
        KRN::SetResourcesFolder("");
        KRN::ForgetStringTables();
        KRN::SetPreferencesStore(nullptr);
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
        GameDisplay::ResetForTesting();
        std::strcpy(KRN::mGameName, mSavedName);
    }

    // Taken as the fixture is made, before mHome moves XDG_RUNTIME_DIR, where lock files live, into
    // the test's own folder: a lock taken after that would shut out no other test program.
    struct HeldLock {
        vx::host::ProcessLock lock{XInputLockName()};
        bool held = lock.Acquire();
    } mXInput;
    vx::testing::TempHome mHome;
    vx::host::Preferences mPreferences{"Morphery"};
    char mSavedName[KRN::kGameNameSize] = {};
};

TEST_F(KRNStartupWindowsSDL, TheProgressWindowShowsItsTextsAndIsNotTheMainWindow) {
    KRN::FirstRunWindow window;
    ASSERT_TRUE(window.Create());
    EXPECT_EQ(HWND_Mac::GetMainHWND(), nullptr) << "the main window is the game display's";
    EXPECT_EQ(window.Explanation(), "The Kivos 2 Morphery is setting up.");
    window.Show();
    window.SetItemText("Neighborhoods");
    // The background where nothing is written, and dark text pixels on the item line.
    const std::string script = OnXWindow(mHome.Path(), "The Kivos 2 Morphery",
                                         "timeout 10 import-im6.q16 -window $w -crop 440x110+0+0 +repage -format "
                                         "'%[pixel:p{5,5}] %[fx:minima.r<0.5]' info:");
    const std::string result = vx::testing::RunCommandPumping(script + " 2>&1", [] {
        vx::host::Event event;
        while (KRN::GetEventSource().PollEvent(event)) {
        }
    });
    EXPECT_EQ(result, "srgb(238,238,238) 1");
}

// A window just shown has the keyboard focus, and a click made at once must reach the program even
// when the program reads the focus change and the click together (it was busy meanwhile).
TEST_F(KRNStartupWindowsSDL, AClickOnAWindowJustShownReachesTheProgramThatReadsItLate) {
    KRN::FirstRunWindow window;
    ASSERT_TRUE(window.Create());
    window.Show();
    HWND_Mac* record = HWND_Mac::FromHandle(window.Window());
    ASSERT_TRUE(record && record->HostWindow());
    const uint32_t id = record->HostWindow()->Id();
    // No event is read until the script has clicked and ended.
    ASSERT_EQ(std::system(OnXWindow(mHome.Path(), "The Kivos 2 Morphery", "click_at 30 40").c_str()), 0);
    WaitForXScripts(mHome.Path());
    bool down = false;
    bool up = false;
    for (int tries = 0; tries < 100 && !up; ++tries) {
        vx::host::Event event;
        while (KRN::GetEventSource().PollEvent(event)) {
            if (event.window != id || (event.kind != vx::host::EventKind::kMouseDown &&
                                       event.kind != vx::host::EventKind::kMouseUp))
                continue;
            EXPECT_EQ(event.x, 30);
            EXPECT_EQ(event.y, 40);
            (event.kind == vx::host::EventKind::kMouseDown ? down : up) = true;
        }
        if (!up)
            KRN::GetEventSource().WaitEvent(50);
    }
    EXPECT_TRUE(down);
    EXPECT_TRUE(up);
}

TEST_F(KRNStartupWindowsSDL, TheDialogTakesClicksAndKeys) {
    GameDisplay::GameDisplayInfo description;
    GameDisplay::GetDefaults(&description);
    const GameDisplay::GameDisplayInfo before = description;
    const std::string title = "The Kivos 2 Morphery Display";
    // "Window" taken (its radio button filled), then Cancel: nothing changes.
    const std::string cancel = "drawn; click_showing 210 50 206 50 0; click_closing 260 292";
    std::system((OnXWindow(mHome.Path(), title, cancel) + " >/dev/null 2>&1 &").c_str());
    EXPECT_FALSE(KRN::RunDisplayPreferencesWindow(&description, nullptr));
    WaitForXScripts(mHome.Path());
    EXPECT_TRUE(GameDisplay::EqualGameDisplayInfo(description, before));
    EXPECT_EQ(GameDisplay::SuspendCount(), 0);

    // "Window" taken, the first check box ticked, then OK.
    const std::string clicks =
        "drawn; click_showing 210 50 206 50 0; click_showing 25 199 26 199 0; click_closing 360 292";
    std::system((OnXWindow(mHome.Path(), title, clicks) + " >/dev/null 2>&1 &").c_str());
    EXPECT_TRUE(KRN::RunDisplayPreferencesWindow(&description, nullptr));
    WaitForXScripts(mHome.Path());
    EXPECT_EQ(description.mode, GameDisplay::kModeWindow);
    EXPECT_TRUE(KRN::GetPrefAsBoolean("PrefsDialogAlways", false));
    EXPECT_EQ(HWND_Mac::GetMainHWND(), nullptr);

    // "Full screen" taken, then Return, with the keyboard focus the dialog has from the start: OK.
    const std::string keys = "drawn; click_showing 30 50 26 50 0; key_closing Return";
    std::system((OnXWindow(mHome.Path(), title, keys) + " >/dev/null 2>&1 &").c_str());
    EXPECT_TRUE(KRN::RunDisplayPreferencesWindow(&description, nullptr));
    WaitForXScripts(mHome.Path());
    EXPECT_EQ(description.mode, GameDisplay::kModeFullScreen);
    EXPECT_EQ(GameDisplay::SuspendCount(), 0);
}

TEST_F(KRNStartupWindowsSDL, ThePickerAnswersTheClickedDisplayOrNothing) {
    const uint32_t main = KRN::GetDisplayServices().MainDisplay();
    ASSERT_NE(main, 0u);
    const std::string title = "Pick Monitor";
    // A click on the screen in the pane (the only one, so taking it again changes nothing), then OK.
    const std::string pick = "drawn; click_at 140 90; click_closing 225 187";
    std::system((OnXWindow(mHome.Path(), title, pick) + " >/dev/null 2>&1 &").c_str());
    EXPECT_EQ(KRN::PickMonitorWindow(main), main);
    WaitForXScripts(mHome.Path());
    const std::string cancel = "drawn; click_closing 140 187";
    std::system((OnXWindow(mHome.Path(), title, cancel) + " >/dev/null 2>&1 &").c_str());
    EXPECT_EQ(KRN::PickMonitorWindow(main), 0u);
    WaitForXScripts(mHome.Path());
}

// What the WinMain of the program test found.
struct Found {
    bool sdlCursors = false;
    bool sdlClipboard = false;
    bool helperIsMain = true;
    bool gameIsMain = false;
    std::string commandLine;
};
Found sFound;

LRESULT Procedure(HWND window, UINT message, WPARAM first, LPARAM second) {
    return DefWindowProcA(window, message, first, second);
}

int ProgramWinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    const KRN::HostFacilities* host = KRN::InstallSDLHost();
    sFound.sdlCursors = host && &KRN::GetCursorServices() == host->cursors.get();
    sFound.sdlClipboard = host && &KRN::GetClipboardServices() == host->clipboard.get();
    sFound.commandLine = commandLine;
    // A hidden helper made first, as the clipboard bridge is, and then the game display's window.
    tagWNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &Procedure;
    windowClass.lpszClassName = "ProgramTestWindow";
    RegisterClassA(&windowClass);
    const HWND helper =
        CreateWindowExA(0, "ProgramTestWindow", "helper", 0, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const HWND game = CreateWindowExA(0, "ProgramTestWindow", "game", WS_OVERLAPPED, 0, 0, 320, 240, nullptr,
                                      nullptr, nullptr, nullptr);
    sFound.helperIsMain = helper && HWND_Mac::GetMainHWND() == helper;
    sFound.gameIsMain = game && HWND_Mac::GetMainHWND() == game;
    DestroyWindow(game);
    DestroyWindow(helper);
    return 5;
}

TEST_F(KRNStartupWindowsSDL, TheProgramHandsTheSDLHostToTheShellAndTheGameWindowIsMain) {
    const std::string app = mHome.Path();
    std::filesystem::create_directories(app + "/QVData/Res/Text");
    vx::testing::WriteFileText(app + "/QVData/Res/Text/RTA86630", "data");
    std::filesystem::create_directories(mHome.Path() + "/Documents/VE Rovev/The Kivos 2");
    const std::filesystem::path previous = std::filesystem::current_path();
    char program[] = "Morphery";
    char* argv[] = {program, nullptr};
    sFound = Found();
    EXPECT_EQ(Morphery::ProgramMain(1, argv, &ProgramWinMain, 3), 5);
    std::filesystem::current_path(previous);
    KRN::UninstallSDLHost();
    // What the start left behind for the rest of the process.
    Morphery::SetGamePreferencesStore(nullptr);
    KRN::UnregisterStringFile("Morphery");
    KRN::ClearExtensionTableForTesting();
    KRN::ClearBundleInfo();
    KRN::mGestaltOSVersion = 0;
    KRN::mBuildNumber = 0;
    KRN::ResetStartupForTesting();
    EXPECT_TRUE(sFound.sdlCursors);
    EXPECT_TRUE(sFound.sdlClipboard);
    EXPECT_FALSE(sFound.helperIsMain);
    EXPECT_TRUE(sFound.gameIsMain);
    EXPECT_EQ(sFound.commandLine, "  -w -noExceptionUpload -noShaders -l:English");
}

} // namespace
