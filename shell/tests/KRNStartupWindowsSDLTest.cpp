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
// gets in the way.
//
// Clicks from outside can be lost on a busy server, so `command` clicks through two functions that
// look at what each click did and click again when it did nothing: `click_until X Y PX PY` clicks at
// (X, Y) until the pixel (PX, PY) of the window is dark (a radio button or check box taken), and
// `click_closing X Y` clicks at (X, Y) until the window is gone. Each waits a moment between the
// pointer's arrival and the click.
std::string OnXWindow(const std::string& folder, const std::string& title, const std::string& command) {
    static int count = 0;
    const std::string path = folder + "/x" + std::to_string(++count) + ".sh";
    vx::testing::WriteFileText(
        path,
        "click_at() { xdotool windowraise $w mousemove --window $w $1 $2 sleep 0.3 click 1 sleep 0.3; }\n"
        "click_until() { for n in 1 2 3 4 5 6 7 8; do click_at $1 $2; "
        "v=$(import-im6.q16 -window $w -crop 1x1+$3+$4 +repage -format '%[fx:int(255*r)]' info: 2>/dev/null); "
        "[ -n \"$v\" ] && [ \"$v\" -lt 128 ] && return 0; done; return 1; }\n"
        "visible() { xdotool search --onlyvisible --classname '.*' 2>/dev/null | grep -qx \"$w\"; }\n"
        "click_closing() { for n in 1 2 3 4 5 6 7 8; do visible || return 0; click_at $1 $2; sleep 0.5; done; "
        "return 1; }\n"
        "for i in $(seq 300); do for w in $(xdotool search --onlyvisible --classname '.*' 2>/dev/null); do "
        "if [ \"$(xdotool getwindowname $w 2>/dev/null)\" = '" +
            title + "' ]; then sleep 0.5; " + command + "; exit $?; fi; done; sleep 0.1; done; exit 1\n");
    return "(sh '" + path + "'; touch '" + path + ".done')";
}

// Waits until every script OnXWindow wrote into the folder has ended, so that the clicks of one
// window's script can never reach the next window of the same title.
void WaitForXScripts(const std::string& folder) {
    for (int tries = 0; tries < 600; ++tries) {
        bool running = false;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().string();
            if (name.ends_with(".sh") && !std::filesystem::exists(name + ".done"))
                running = true;
        }
        if (!running)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ADD_FAILURE() << "a script driving the X server did not end";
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
        ASSERT_TRUE(mXInput.Acquire());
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

    vx::host::ProcessLock mXInput{XInputLockName()};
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
                                         "import-im6.q16 -window $w -crop 440x110+0+0 +repage -format "
                                         "'%[pixel:p{5,5}] %[fx:minima.r<0.5]' info:");
    const std::string result = vx::testing::RunCommandPumping(script + " 2>&1", [] {
        vx::host::Event event;
        while (KRN::GetEventSource().PollEvent(event)) {
        }
    });
    EXPECT_EQ(result, "srgb(238,238,238) 1");
}

TEST_F(KRNStartupWindowsSDL, TheDialogTakesClicksAndKeys) {
    GameDisplay::GameDisplayInfo description;
    GameDisplay::GetDefaults(&description);
    const GameDisplay::GameDisplayInfo before = description;
    const std::string title = "The Kivos 2 Morphery Display";
    // "Window" taken (its radio button filled), then Cancel: nothing changes.
    const std::string cancel = "click_until 210 50 206 50; click_closing 260 292";
    std::system((OnXWindow(mHome.Path(), title, cancel) + " >/dev/null 2>&1 &").c_str());
    EXPECT_FALSE(KRN::RunDisplayPreferencesWindow(&description, nullptr));
    WaitForXScripts(mHome.Path());
    EXPECT_TRUE(GameDisplay::EqualGameDisplayInfo(description, before));
    EXPECT_EQ(GameDisplay::SuspendCount(), 0);

    // "Window" taken, the first check box ticked, then OK.
    const std::string clicks = "click_until 210 50 206 50; click_until 25 199 26 199; click_closing 360 292";
    std::system((OnXWindow(mHome.Path(), title, clicks) + " >/dev/null 2>&1 &").c_str());
    EXPECT_TRUE(KRN::RunDisplayPreferencesWindow(&description, nullptr));
    WaitForXScripts(mHome.Path());
    EXPECT_EQ(description.mode, GameDisplay::kModeWindow);
    EXPECT_TRUE(KRN::GetPrefAsBoolean("PrefsDialogAlways", false));
    EXPECT_EQ(HWND_Mac::GetMainHWND(), nullptr);
}

TEST_F(KRNStartupWindowsSDL, ThePickerAnswersTheClickedDisplayOrNothing) {
    const uint32_t main = KRN::GetDisplayServices().MainDisplay();
    ASSERT_NE(main, 0u);
    const std::string title = "Pick Monitor";
    // A click on the screen in the pane (the only one, so taking it again changes nothing), then OK.
    std::system((OnXWindow(mHome.Path(), title, "click_at 140 90; click_closing 225 187") + " >/dev/null 2>&1 &")
                    .c_str());
    EXPECT_EQ(KRN::PickMonitorWindow(main), main);
    WaitForXScripts(mHome.Path());
    std::system((OnXWindow(mHome.Path(), title, "click_closing 140 187") + " >/dev/null 2>&1 &").c_str());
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
