/*
 * Drives the same window calls through SDL on a real X server, to show that input travels from
 * SDL's queue, or from the server itself, through the event translation into Win32 messages. One
 * set of SDL facilities serves the whole run; SetUp plugs it into KRN and TearDown unplugs it
 * after destroying the test's windows. Tests put in an event or have xdotool make one, then pump
 * the message loop with Next until the expected message arrives or time runs out. Messages that
 * are dispatched end in sCalls, while the one Next was waiting for is handed to the test instead.
 */
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/VXHostKeyboard.h"
#include "host/VXProcessLock.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNShellState.h"
#include "shell/tests/Win32WindowTestSupport.h"

using vx::host::Event;
using vx::host::EventKind;
using vx::host::ScreenRect;

namespace {

// The SDL facilities for the whole run: SDL keeps its video up once started.
struct SDLHost {
    std::unique_ptr<vx::host::EventSource> source = vx::host::CreateSDLEventSource();
    std::unique_ptr<vx::host::DisplayServices> display = vx::host::CreateSDLDisplayServices();
    std::unique_ptr<vx::host::WindowFactory> windows = vx::host::CreateSDLWindowFactory();
    std::unique_ptr<vx::host::KeyboardLayout> layout = vx::host::CreateSDLKeyboardLayout();
    // A facility that could not be created is null, so one missing piece is enough to fail the
    // setup.
    bool Ready() const { return source && display && windows && layout; }
};

// Made on first use and never deleted, so SDL is not taken down between tests or while statics are
// destroyed at exit.
SDLHost& Host() {
    static auto* host = new SDLHost();
    return *host;
}

struct Call {
    UINT message;
    WPARAM wParam;
};
// Shared by all tests in this program, so SetUp empties it before each one.
std::vector<Call> sCalls;

LRESULT RecordingProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    sCalls.push_back(Call{message, wParam});
    return 0;
}

size_t CountCalls(UINT message, WPARAM wParam) {
    size_t count = 0;
    for (const Call& call : sCalls)
        count += call.message == message && call.wParam == wParam;
    return count;
}

} // namespace

// Real windows of the X server under xvfb-run, input pushed into SDL's queue as the devices would
// make it, or typed and clicked by xdotool. Without a display these fail.
class Win32WindowSDL : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test's body, but TearDown still runs.
        ASSERT_TRUE(Host().Ready()) << "no display: run the tests under xvfb-run";
        // KRN gets plain pointers; the facilities stay owned by SDLHost, which outlives every
        // test.
        KRN::SetEventSource(Host().source.get());
        KRN::SetDisplayServices(Host().display.get());
        KRN::SetWindowFactory(Host().windows.get());
        KRN::SetKeyboardLayout(Host().layout.get());
        GameDisplay::ResetForTesting();
        ResetKeyTablesForTesting();
        ResetWheelAccumulator();
        KRN::InstallEventTranslation();
        // These switches are global, so they are set here for each test and do not depend on what
        // ran before.
        KRN::mCommandClickIsRightClick = true;
        KRN::mRemapCommandToControl = true;
        // A class stays registered for the whole process and its name is accepted only once, so
        // later tests must not register it again. If it fails, the flag stays false and the next
        // test tries again.
        static bool registered = false;
        if (!registered) {
            tagWNDCLASSEXA windowClass{};
            windowClass.lpfnWndProc = &RecordingProcedure;
            windowClass.lpszClassName = "SDLRecording";
            registered = RegisterClassExA(&windowClass) != 0;
        }
        sCalls.clear();
        // Events left in SDL's queue by an earlier test are pumped away before the body starts.
        Drain();
    }

    void TearDown() override {
        // The windows go first, while the window factory and the event source are still plugged
        // in; the pointers are cleared only after that.
        for (HWND hwnd : mWindows)
            DestroyWindow(hwnd);
        Drain();
        PurgeMSGQueue(nullptr);
        KRN::SetEventTranslator(nullptr);
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
        KRN::SetKeyboardLayout(nullptr);
        ResetKeyTablesForTesting();
        KRN::mRemapCommandToControl = false;
        KRN::mSimulatingRightClick = false;
        GameDisplay::ResetForTesting();
    }

    HWND Create(const char* title, int x, int y, int width, int height) {
        HWND hwnd = CreateWindowExA(0, "SDLRecording", title, WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                    nullptr, nullptr, nullptr);
        // Remembers only windows that were really made; TearDown destroys these.
        if (hwnd)
            mWindows.push_back(hwnd);
        return hwnd;
    }

    static void Drain() {
        tagMSG msg;
        // The limit of 1000 ends the loop even if new messages keep arriving as fast as they are
        // taken.
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        }
    }

    // The next message of the number, taken through the message loop within the time; the messages
    // before it are dispatched.
    static bool Next(UINT message, tagMSG* out, int milliseconds = 3000) {
        // The deadline uses the steady clock, so a change of the system time cannot shorten or
        // stretch the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        tagMSG msg;
        while (std::chrono::steady_clock::now() < end) {
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                // An empty queue is normal while input is on its way through SDL or the X server;
                // the short sleep avoids a busy loop.
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            // The awaited message is returned without being dispatched, so it does not show up in
            // sCalls. On a timeout the output is left as it was.
            if (msg.message == message) {
                *out = msg;
                return true;
            }
            DispatchMessageA(&msg);
        }
        return false;
    }

    uint32_t HostId(HWND hwnd) { return GetWindowRefFromHWND(hwnd); }

    // The character stays 0 for keys that produce no text, such as F10, and for releases.
    Event KeyEvent(HWND hwnd, EventKind kind, uint8_t key, char32_t character = 0) {
        Event event;
        event.kind = kind;
        event.window = HostId(hwnd);
        event.keyCode = key;
        event.character = character;
        return event;
    }

    Event MouseEvent(HWND hwnd, EventKind kind, uint8_t button, uint8_t clicks, uint16_t modifiers) {
        Event event;
        event.kind = kind;
        event.window = HostId(hwnd);
        event.button = button;
        event.clickCount = clicks;
        event.modifiers = modifiers;
        // A fixed point inside the window, which the tests expect back as x 20 and y 30 in lParam.
        event.x = 20;
        event.y = 30;
        return event;
    }

    // Runs a shell command on the window of the title, found by xdotool (without a window manager
    // it finds windows by class, not by name); $w in the command is the window.
    static int OnXWindow(const std::string& title, const std::string& command) {
        // The window may not be mapped yet when the test asks: look for it for up to five seconds.
        const std::string script = "for i in $(seq 50); do "
                                   "for w in $(xdotool search --classname '.*' 2>/dev/null); do "
                                   "if [ \"$(xdotool getwindowname $w 2>/dev/null)\" = '" +
                                   title + "' ]; then " + command + "; exit $?; fi; done; sleep 0.1; done; exit 1";
        // The script goes through two shells, so it is escaped for the outer one. The result is 0
        // only if the window was found and the command succeeded; after 50 rounds with pauses of
        // 0.1 seconds the script gives up with 1.
        return std::system(("sh -c \"" + Escape(script) + "\" > /dev/null 2>&1").c_str());
    }

    static std::string Escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            // These four keep a special meaning inside double quotes. With the backslash, $w
            // passes the outer shell as plain text and is expanded by the inner one, where the
            // loop has set it.
            if (c == '"' || c == '$' || c == '\\' || c == '`')
                out += '\\';
            out += c;
        }
        return out;
    }

    std::vector<HWND> mWindows;
};

TEST_F(Win32WindowSDL, WindowsAreCentredOnTheScreenAndActivateOnce) {
    ScreenRect screen;
    // The size of the real screen is not fixed, so the expected positions are worked out from it.
    ASSERT_TRUE(Host().display->Bounds(Host().display->MainDisplay(), screen));
    HWND hwnd = Create("vxtest centred", CW_USEDEFAULT, 0, 640, 480);
    ASSERT_NE(hwnd, nullptr);
    RECT rect;
    ASSERT_TRUE(GetWindowRect(hwnd, &rect));
    EXPECT_EQ(rect.left, screen.x + (screen.width - 640) / 2);
    EXPECT_EQ(rect.top, screen.y + (screen.height - 480) / 2);
    EXPECT_EQ(rect.right - rect.left, 640);

    sCalls.clear();
    EXPECT_FALSE(ShowWindow_Win32(hwnd, SW_SHOW));
    EXPECT_TRUE(ShowWindow_Win32(hwnd, SW_SHOW));
    EXPECT_EQ(CountCalls(WM_ACTIVATE, 1), 1u);
    EXPECT_TRUE(HWND_Mac::FromHandle(hwnd)->HostWindow()->IsVisible());
    EXPECT_EQ(GetActiveWindow(), hwnd);

    // Starting 100 from the right edge, a width of 300 would hang 200 over it, so the window is
    // moved left until the edges meet.
    HWND off = Create("vxtest off the edge", screen.x + screen.width - 100, 10, 300, 200);
    ASSERT_TRUE(GetWindowRect(off, &rect));
    EXPECT_EQ(rect.right, screen.x + screen.width) << "moved back onto the screen";
    EXPECT_TRUE(SetWindowTextA(off, "vxtest renamed"));
    EXPECT_EQ(HWND_Mac::FromHandle(off)->HostWindow()->Title(), "vxtest renamed");
}

TEST_F(Win32WindowSDL, InjectedKeysBecomeKeyMessages) {
    HWND hwnd = Create("vxtest keys", 50, 50, 200, 150);
    // Key messages go to the window with the focus, so the window must be shown and focused before
    // any key is pushed.
    ShowWindow_Win32(hwnd, SW_SHOW);
    ASSERT_EQ(GetFocus(), hwnd);
    struct Case {
        const char* name;
        EventKind kind;
        uint8_t key;
        char32_t character;
        UINT message;
        WPARAM virtualKey;
        uint32_t lParamBits;
    };
    // The scan code sits in bits 16 to 23: 0x0C for minus gives 0x000C0000. Keypad Enter adds the
    // extended bit 24 to 0x1C, giving 0x011C0000. A release sets bits 30 and 31, so letter A with
    // 0x1E becomes 0xC01E0000. F10 arrives as a system key without any modifier.
    const Case kCases[] = {
        {"minus", EventKind::kKeyDown, 0x1B, '-', WM_KEYDOWN, 0xBD, 0x000C0000},
        {"equals", EventKind::kKeyDown, 0x18, '=', WM_KEYDOWN, 0xBB, 0x000D0000},
        {"keypad Enter", EventKind::kKeyDown, 0x4C, 0, WM_KEYDOWN, 0x0D, 0x011C0000},
        {"F10 down", EventKind::kKeyDown, 0x6D, 0, WM_SYSKEYDOWN, 0x79, 0x00440000},
        {"F10 up", EventKind::kKeyUp, 0x6D, 0, WM_SYSKEYUP, 0x79, 0xC0440000},
        {"letter up", EventKind::kKeyUp, 0x00, 0, WM_KEYUP, 0x41, 0xC01E0000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(vx::host::PushEventAsSDL(KeyEvent(hwnd, c.kind, c.key, c.character)));
        tagMSG msg;
        ASSERT_TRUE(Next(c.message, &msg));
        EXPECT_EQ(msg.wParam, c.virtualKey);
        EXPECT_EQ(static_cast<uint32_t>(msg.lParam), c.lParamBits);
        EXPECT_EQ(msg.hwnd, hwnd);
    }
    ASSERT_TRUE(vx::host::PushEventAsSDL(KeyEvent(hwnd, EventKind::kKeyDown, 0x00, 'a')));
    tagMSG msg;
    ASSERT_TRUE(Next(WM_KEYDOWN, &msg));
    // Next does not translate what it returns, so the test does it here; this call is what puts
    // WM_CHAR into the queue.
    TranslateMessage(&msg);
    ASSERT_TRUE(Next(WM_CHAR, &msg));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
}

TEST_F(Win32WindowSDL, InjectedClicksAndWheelBecomeMouseMessages) {
    HWND hwnd = Create("vxtest mouse", 60, 60, 200, 150);
    ShowWindow_Win32(hwnd, SW_SHOW);
    tagMSG msg;
    // With mCommandClickIsRightClick set, button 1 pressed with Command arrives as a right click,
    // and the Command key does not show up as MK_CONTROL.
    ASSERT_TRUE(vx::host::PushEventAsSDL(
        MouseEvent(hwnd, EventKind::kMouseDown, 1, 1, vx::host::kModifierCommand)));
    ASSERT_TRUE(Next(WM_RBUTTONDOWN, &msg));
    EXPECT_EQ(msg.wParam & MK_CONTROL, 0u);
    EXPECT_EQ(msg.hwnd, hwnd);
    // The y goes in the high half and the x in the low half, matching the 30 and 20 set by
    // MouseEvent.
    EXPECT_EQ(msg.lParam, (30 << 16) | 20);
    // The release carries no modifier and is still a right button release: the kind of click is
    // settled at the press, so Command may be let go first.
    ASSERT_TRUE(vx::host::PushEventAsSDL(MouseEvent(hwnd, EventKind::kMouseUp, 1, 1, 0)));
    ASSERT_TRUE(Next(WM_RBUTTONUP, &msg));

    ASSERT_TRUE(vx::host::PushEventAsSDL(MouseEvent(hwnd, EventKind::kMouseDown, 1, 1, 0)));
    ASSERT_TRUE(Next(WM_LBUTTONDOWN, &msg));
    ASSERT_TRUE(vx::host::PushEventAsSDL(MouseEvent(hwnd, EventKind::kMouseUp, 1, 1, 0)));
    ASSERT_TRUE(Next(WM_LBUTTONUP, &msg));
    // A click count of 2 turns the press into WM_LBUTTONDBLCLK in place of a second
    // WM_LBUTTONDOWN; its release is an ordinary one.
    ASSERT_TRUE(vx::host::PushEventAsSDL(MouseEvent(hwnd, EventKind::kMouseDown, 1, 2, 0)));
    ASSERT_TRUE(Next(WM_LBUTTONDBLCLK, &msg)) << "the second press of a double click";
    ASSERT_TRUE(vx::host::PushEventAsSDL(MouseEvent(hwnd, EventKind::kMouseUp, 1, 2, 0)));
    ASSERT_TRUE(Next(WM_LBUTTONUP, &msg));

    for (int notches : {1, -1}) {
        Event wheel = MouseEvent(hwnd, EventKind::kMouseWheel, 0, 0, 0);
        wheel.wheelDelta = notches;
        ASSERT_TRUE(vx::host::PushEventAsSDL(wheel));
        ASSERT_TRUE(Next(WM_MOUSEWHEEL, &msg));
        // One notch is 120. The delta is the signed high half of wParam, so without the cast to 16
        // bits -120 would read as 65416.
        EXPECT_EQ(static_cast<int16_t>(HIWORD(msg.wParam)), notches * 120);
    }
}

// Input from the X server itself: xdotool types and clicks into the window. The window sits in the
// screen's bottom-right corner, clear of the windows of the other tests, which may run at the same
// time on the same server; a focus taken away in between is given back and the keys typed again.
TEST_F(Win32WindowSDL, KeysAndClicksFromTheXServerBecomeMessages) {
    ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
    // Other test programs on the same X server move its pointer too: one at a time.
    const char* display = std::getenv("DISPLAY");
    // The lock's name includes the display, so only programs working on the same X server wait for
    // each other.
    vx::host::ProcessLock xInput(std::string("XInputTest") + (display ? display : ""));
    ASSERT_TRUE(xInput.Acquire());
    ScreenRect screen;
    ASSERT_TRUE(Host().display->Bounds(Host().display->MainDisplay(), screen));
    // A 240 by 160 window placed 260 and 180 in from the corner leaves a margin of 20 on both
    // sides.
    HWND hwnd = Create("vxtest xdotool", screen.x + screen.width - 260, screen.y + screen.height - 180, 240, 160);
    ShowWindow_Win32(hwnd, SW_SHOW);
    Drain();
    tagMSG msg;
    // Another test's window may take the focus between the two keys; then both are typed again.
    bool typed = false;
    for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
        // Removes what a half finished attempt left behind, so an old key-down cannot be taken for
        // a new one.
        Drain();
        if (OnXWindow("vxtest xdotool", "xdotool windowfocus --sync $w key minus equal") != 0)
            continue;
        tagMSG minusDown, minusUp, equalDown;
        // The && keeps the order: minus down, its release, then equals down. Next passes over
        // other messages in between, and the first mismatch ends the attempt.
        typed = Next(WM_KEYDOWN, &minusDown, 1500) && minusDown.wParam == 0xBDu && minusDown.hwnd == hwnd &&
                Next(WM_KEYUP, &minusUp, 1500) && (static_cast<uint32_t>(minusUp.lParam) & 0xC0000000u) == 0xC0000000u &&
                Next(WM_KEYDOWN, &equalDown, 1500) && equalDown.wParam == 0xBBu;
    }
    ASSERT_TRUE(typed) << "'-' gives key-down 0xBD and a key-up with bits 30 and 31, '=' gives 0xBB";

    // So is a click.
    bool pressed = false;
    for (int attempt = 0; attempt < 5 && !pressed; ++attempt) {
        Drain();
        // The point 200, 130 counts from the window's corner and lies inside its 240 by 160.
        // Raising the window keeps others from covering it, and the pause gives the raise and the
        // move time to take effect before the click.
        ASSERT_EQ(OnXWindow("vxtest xdotool", "xdotool windowraise $w mousemove --window $w 200 130 sleep 0.3 click 1"),
                  0);
        pressed = Next(WM_LBUTTONDOWN, &msg, 1500);
    }
    ASSERT_TRUE(pressed);
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(LOWORD(msg.lParam), 200);
    EXPECT_EQ(HIWORD(msg.lParam), 130);
    ASSERT_TRUE(Next(WM_LBUTTONUP, &msg));
    // A wheel notch lost on a busy server is turned again.
    bool turned = false;
    for (int attempt = 0; attempt < 5 && !turned; ++attempt) {
        Drain();
        // Under X the wheel is reported as buttons; button 5 is one notch down, which must come
        // out as -120.
        ASSERT_EQ(OnXWindow("vxtest xdotool", "xdotool windowraise $w mousemove --window $w 200 130 sleep 0.3 click 5"),
                  0);
        turned = Next(WM_MOUSEWHEEL, &msg, 1500);
    }
    ASSERT_TRUE(turned);
    EXPECT_EQ(static_cast<int16_t>(HIWORD(msg.wParam)), -120) << "one notch toward the user";
}
