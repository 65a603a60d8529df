/*
 * Drives real canvas windows through the Win32 emulation and checks the events, window state and
 * framework calls that result. Most tests send a window message straight to the canvas, which
 * turns it into notifications on its attributes; a listener records these and the test reads them
 * back by attribute. A recording framework takes the canvas's requests to tick, stop ticking and
 * quit. The fixture installs the SDL host services before the canvas exists and removes them after
 * its window is gone. A second fixture lets xdotool make the input, so that it passes through the
 * X server, SDL and the event translation first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "GraphicsTestEnvironment.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXEventSystemService.h"
#include "framework/VXFrameWorkW32.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"
#include "host/VXProcessLock.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNShellState.h"
#include "shell/Win32GDI.h"
#include "shell/Win32GDIPort.h"
#include "shell/Win32InputState.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXWindowTestHost.h"

using namespace nVXGraphic4;

namespace {

using vx::testing::SDLHost;

// A framework that records what the canvas asks of it, with the event system service the canvas's wires
// need and the Win32 side that takes the main window.
class CanvasFrameWork : public vx::testing::EventFrameWorkW32 {
public:

    // Only records the service. The canvas is not ticked from here; a test that needs a tick calls
    // OnTick itself.
    bool AddToTick(cIVXSystemService* service) override {
        ticked.push_back(service);
        return true;
    }
    bool IsTickEnabled() override { return tickEnabled; }
    // Keeps the history and also changes the state that IsTickEnabled reports, so the canvas sees
    // the effect of its own request when it next decides whether to draw.
    void ToggleTick(bool enabled) override {
        tickEnabled = enabled;
        toggles.push_back(enabled);
    }
    // Recorded only, so a closing canvas does not end the test program.
    void Quit(int32_t exitCode) override { quits.push_back(exitCode); }


    std::vector<cIVXSystemService*> ticked;
    std::vector<bool> toggles;
    std::vector<int32_t> quits;
    bool tickEnabled = true;
};

// One event as a listener received it.
struct Received {
    uint32_t attribute = 0;
    bool request = false;
    cCanvasEvent canvas;
    cCanvasSizeMoveEvent sizeMove;
    cMouseEvent mouse;
    cKeyEvent key;
    uint32_t posted = 0;
};

// A listener on all six canvas attributes; it answers close requests with `keepWindow`.
class Listener : public nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<nVXEvent::cIAbstractBehaviorType, nVXEvent::cRefSingleThreaded>;

public:
    // The base class has to see the notification first, because it keeps track of connections.
    // Connection changes are then dropped: they come from connecting and disconnecting and would
    // otherwise be mixed with the canvas's own events.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        tBase::HandleNotification(attribute, index, body, sender);
        if (attribute == nVXEvent::cIAbstractBehaviorType::kConnectionChangedID) {
            return;
        }
        Received event;
        event.attribute = attribute;
        // The body is offered to each event type in turn, so this code needs no table from
        // attribute to type.
        event.canvas.Assign(body);
        event.sizeMove.Assign(body);
        event.mouse.Assign(body);
        event.key.Assign(body);
        // The type is checked before the cast, because the bodies of the other attributes are
        // different classes.
        if (body.TypeID() == nVXEvent::cScalarEventUint32::kTypeID) {
            event.posted = static_cast<const nVXEvent::cScalarEventUint32&>(body).value;
        }
        events.push_back(event);
    }
    // The answer decides what happens to the window: true means the request was handled and the
    // window stays, false lets it close.
    bool HandleRequest(uint32_t attribute, uint32_t, const nVXEvent::cIEventHeader&) override {
        Received event;
        event.attribute = attribute;
        event.request = true;
        events.push_back(event);
        return keepWindow;
    }

    // Returns copies in order of arrival, so a result stays valid after events is cleared.
    std::vector<Received> Of(const nVXEvent::cAttributeInfo& attribute) const {
        std::vector<Received> found;
        for (const Received& event : events) {
            if (event.attribute == attribute.id) {
                found.push_back(event);
            }
        }
        return found;
    }
    std::vector<uint32_t> CanvasKinds() const {
        std::vector<uint32_t> kinds;
        for (const Received& event : Of(nEvents::kCanvasEvent)) {
            kinds.push_back(event.canvas.kind);
        }
        return kinds;
    }

    std::vector<Received> events;
    bool keepWindow = true;
};

// The lock is named after the display because focus is shared per X server. With DISPLAY set to
// :99 the name is XInputTest:99, so programs on different displays do not wait for each other.
std::string XInputLockName() {
    const char* display = std::getenv("DISPLAY");
    return std::string("XInputTest") + (display ? display : "");
}

// Builds the lParam of a mouse message: x in the low word, y in the high word. Masking keeps a
// negative x from spilling into y; Pack(-3, 4) gives 0x0004FFFD.
LPARAM Pack(int x, int y) {
    return static_cast<LPARAM>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// The text inside double quotes of a shell command.
std::string ShellEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // These four keep a special meaning inside double quotes. Unescaped, the outer shell would
        // expand a variable such as $w before the inner shell that sets it has started.
        if (c == '"' || c == '$' || c == '\\' || c == '`') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// Asks the host window and not the Win32 style bits, so it tells what is really on the screen. A
// handle without a host window counts as not visible.
bool Visible(HWND hwnd) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window != nullptr && window->HostWindow() != nullptr && window->HostWindow()->IsVisible();
}

// Real canvases on the X server under xvfb-run, fed by the window messages of the emulation. Without a
// display these fail.
class CanvasW32SDL : public ::testing::Test {
protected:
    // Order matters here: the lock and the display come first, then the framework and the host
    // services, and the canvas last, because its Init already uses both to make its window and
    // join the tick.
    void SetUp() override {
        // Window activation and focus are the X server's: no other test program may steer it meanwhile.
        ASSERT_TRUE(mXInput.Acquire());
        ASSERT_TRUE(SDLHost().Ready()) << "no display: run the tests under xvfb-run";
        GraphicsTestEnvironment::Get();
        mPrevious = KJGetFramework();
        KJSetFramework(&Framework());
        // The framework is shared by the tests of this program, so the records of the last one
        // have to go.
        Framework().ticked.clear();
        Framework().toggles.clear();
        Framework().quits.clear();
        Framework().tickEnabled = true;
        KRN::SetEventSource(SDLHost().source.get());
        KRN::SetDisplayServices(SDLHost().display.get());
        KRN::SetWindowFactory(SDLHost().windows.get());
        KRN::SetKeyboardLayout(SDLHost().layout.get());
        GameDisplay::ResetForTesting();
        // Modifiers are read from this key map; a key left down by an earlier test would show up
        // in the events of this one.
        std::fill(std::begin(KRN::mKeyMap), std::end(KRN::mKeyMap), 0);

        // The fixture holds its own reference, which TearDown gives back. The same goes for the
        // listener.
        mCanvas = new cCanvasW32();
        mCanvas->AddRef();
        ASSERT_TRUE(mCanvas->Init());
        mListener = new Listener();
        mListener->AddRef();
        for (const nVXEvent::cAttributeInfo* attribute :
             {&nEvents::kCanvasEvent, &nEvents::kCanvasSizeMoveEvent, &nEvents::kCanvasCloseEvent, &nEvents::kMouseEvent,
              &nEvents::kKeyEvent, &nEvents::kPostedMsgEvent}) {
            // Source and target identifiers are the same, so the attribute that reaches the
            // listener can be compared directly with that of the canvas.
            mCanvas->ConnectTarget(attribute->id, mListener, attribute->id);
        }
    }

    void TearDown() override {
        // The handle is read before the release, because the canvas may be gone after it, and its
        // window still has to be destroyed by hand. The null checks are needed because gtest runs
        // TearDown even when SetUp stopped at a failed assertion.
        HWND window = mCanvas != nullptr ? mCanvas->Handle() : nullptr;
        if (mCanvas != nullptr) {
            mCanvas->Release();
        }
        if (mListener != nullptr) {
            mListener->Release();
        }
        if (window != nullptr) {
            DestroyWindow(window);
        }
        // What the destruction queued is handled while the host services are still in place; the
        // rest is purged, so the next test starts with an empty queue.
        Drain();
        PurgeMSGQueue(nullptr);
        std::fill(std::begin(KRN::mKeyMap), std::end(KRN::mKeyMap), 0);
        KRN::SetEventSource(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::SetWindowFactory(nullptr);
        KRN::SetKeyboardLayout(nullptr);
        GameDisplay::ResetForTesting();
        KJSetFramework(mPrevious);
    }

    // Made once and never deleted, so pointers to it stay valid until the program ends.
    static CanvasFrameWork& Framework() {
        static auto* framework = new CanvasFrameWork();
        return *framework;
    }

    // Works through the queue without waiting. The limit of 1000 keeps a window that goes on
    // producing messages from hanging the test.
    static void Drain() {
        tagMSG msg;
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            DispatchMessageA(&msg);
        }
    }

    // Sending skips the queue: the window procedure has run when this returns, so the listener's
    // events can be checked at once.
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam) {
        return SendMessageA(mCanvas->Handle(), message, wParam, lParam);
    }

    // The map holds one bit per scan code, eight to a byte. A code of 58, for example, would be
    // bit 2 of byte 7. The other bits of the byte are kept.
    static void SetAltDown(bool down) {
        const uint8_t key = PCVirtualToMacScanCode(static_cast<uint8_t>(VK_MENU));
        if (down) {
            KRN::mKeyMap[key / 8] = static_cast<uint8_t>(KRN::mKeyMap[key / 8] | (1u << (key % 8)));
        } else {
            KRN::mKeyMap[key / 8] = static_cast<uint8_t>(KRN::mKeyMap[key / 8] & ~(1u << (key % 8)));
        }
    }

    // Lives as long as the fixture object, so it covers SetUp, the test and TearDown.
    vx::host::ProcessLock mXInput{XInputLockName()};
    cIVXFrameWork* mPrevious = nullptr;
    // Owned through one reference each, like the listener below; both stay null if SetUp stops
    // early.
    cCanvasW32* mCanvas = nullptr;
    Listener* mListener = nullptr;
};

} // namespace

TEST_F(CanvasW32SDL, InitMakesTheHiddenWindowOfItsClassAndJoinsTheFramework) {
    const tagWNDCLASSEXA* windowClass = _FindWindowClassExA("{0xdb637c87}");
    ASSERT_NE(windowClass, nullptr);
    EXPECT_EQ(windowClass->style, 8u);
    EXPECT_EQ(windowClass->lpfnWndProc, &cCanvasW32::WindowProc);
    EXPECT_NE(mCanvas->Class(), 0);
    ASSERT_NE(mCanvas->Handle(), nullptr);
    EXPECT_EQ(cCanvasW32::FromHWND(mCanvas->Handle()), mCanvas);
    EXPECT_FALSE(Visible(mCanvas->Handle()));
    // The mask picks the popup, caption, system menu, sizing frame and minimise and maximise bits.
    // Only caption and system menu are set, although Style() below is already 15: Init stores that
    // style, and Show applies it.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_STYLE)) & 0x80CF0000, 0x00C80000u);
    EXPECT_EQ(Framework().mainWindow, mCanvas->Handle());
    ASSERT_EQ(Framework().ticked.size(), 1u);
    EXPECT_EQ(Framework().ticked[0], static_cast<cIVXSystemService*>(mCanvas));
    EXPECT_EQ(mCanvas->ConfigFlags(), 10u);
    EXPECT_EQ(mCanvas->Style(), 15u);
    // The UTF-8 code page of this host is the framework's own encoding.
    EXPECT_EQ(mCanvas->KeyboardEncoding(), 8);
    EXPECT_EQ(mCanvas->GetServiceID(), 0xFB6372EEu);
    EXPECT_EQ(mCanvas->GetServicePriority(), 1500002);
    EXPECT_EQ(mCanvas->GetServiceTickPriority(), 1500002);

    struct InterfaceCase {
        uint32_t iid;
        void* expected;
    };
    // The casts are part of the check. With several base classes, each interface can sit at a
    // different address inside the canvas, and the void pointer returned has to be the one for the
    // interface asked for.
    const InterfaceCase interfaces[] = {
        {0x287FB697, static_cast<cIVXSystemService*>(mCanvas)}, {0x5B637209, static_cast<cICanvasW32*>(mCanvas)},
        {0xBB6377FA, static_cast<cICanvasW32*>(mCanvas)},       {0xE98B2F57, static_cast<cIVXMessageTarget*>(mCanvas)},
        {0x3B253DC7, static_cast<nVXEvent::cIAbstractBehaviorType*>(mCanvas)},
    };
    for (const InterfaceCase& entry : interfaces) {
        SCOPED_TRACE(entry.iid);
        void* out = nullptr;
        ASSERT_TRUE(mCanvas->QueryInterface(entry.iid, &out));
        EXPECT_EQ(out, entry.expected);
        // Gives back the reference that the successful query took.
        mCanvas->Release();
    }
    void* none = nullptr;
    EXPECT_FALSE(mCanvas->QueryInterface(0x12345678, &none));
    EXPECT_EQ(mCanvas->NumAttributes(), 8u);
}

TEST_F(CanvasW32SDL, InitFailsWithoutItsWindow) {
    // A host that has no window to give.
    class RefusingFactory : public vx::host::WindowFactory {
    public:
        std::unique_ptr<vx::host::Window> Create(const std::string&, const vx::host::ScreenRect&,
                                                 const vx::host::WindowStyle&) override {
            return nullptr;
        }
        std::vector<uint32_t> FrontToBack() override { return {}; }
    } refusing;
    // Replaces the working factory just for this second canvas; the fixture's canvas already has
    // its window.
    KRN::SetWindowFactory(&refusing);
    cKJAutoRefCount<cCanvasW32> canvas(new cCanvasW32());
    EXPECT_FALSE(canvas->Init());
    EXPECT_EQ(canvas->Handle(), nullptr);
    // Has to happen before the local factory goes out of scope, since the shell keeps only a
    // pointer to it.
    KRN::SetWindowFactory(SDLHost().windows.get());
}

TEST_F(CanvasW32SDL, MouseMessagesBecomeMouseEventsWithTheirModifiers) {
    struct Case {
        const char* name;
        UINT message;
        WPARAM keyFlags;
        bool alt;
        int x;
        int y;
        uint32_t kind;
        uint32_t modifiers;
        bool doubleClick;
    };
    // The modifier bits follow from the rows: shift 0x1, control 0x2, alt 0x4, left 0x10, right
    // 0x20 and middle 0x40. Left button with shift is therefore 0x11, and 0x15 once alt is down.
    // On an up message the button is no longer in the flags, so it is missing from the modifiers
    // too.
    const Case cases[] = {
        {"move with left button and shift", WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, false, 10, 20, 13, 0x11, false},
        {"the same with alt", WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, true, 10, 20, 13, 0x15, false},
        {"left down", WM_LBUTTONDOWN, MK_LBUTTON, false, 5, 6, 7, 0x10, false},
        {"left double click", WM_LBUTTONDBLCLK, MK_LBUTTON, false, 5, 6, 7, 0x10, true},
        {"right down with control", WM_RBUTTONDOWN, MK_RBUTTON | MK_CONTROL, false, -3, 4, 8, 0x22, false},
        {"middle down", WM_MBUTTONDOWN, MK_MBUTTON, false, 0, 0, 9, 0x40, false},
        {"left up", WM_LBUTTONUP, 0, false, 1, 2, 10, 0, false},
        {"right up", WM_RBUTTONUP, 0, false, 1, 2, 11, 0, false},
        {"middle up, alt held", WM_MBUTTONUP, 0, true, 1, -2, 12, 0x4, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        mListener->events.clear();
        // A mouse message has no flag for alt, so the canvas has to take it from the key state,
        // which is set here.
        SetAltDown(entry.alt);
        EXPECT_EQ(Send(entry.message, entry.keyFlags, Pack(entry.x, entry.y)), 0);
        const std::vector<Received> mouse = mListener->Of(nEvents::kMouseEvent);
        ASSERT_EQ(mouse.size(), 1u);
        EXPECT_EQ(mouse[0].mouse.kind, entry.kind);
        // The negative coordinates check that each 16-bit half is read as signed; -3 must not come
        // back as 65533.
        EXPECT_EQ(mouse[0].mouse.x, entry.x);
        EXPECT_EQ(mouse[0].mouse.y, entry.y);
        EXPECT_EQ(mouse[0].mouse.modifiers, entry.modifiers);
        EXPECT_EQ(mouse[0].mouse.doubleClick, entry.doubleClick);
        EXPECT_EQ(mouse[0].mouse.wheelDelta, 0);
    }
    SetAltDown(false);
    // A button down captures the mouse, an up releases it.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Pack(1, 1));
    // Capture keeps the up message coming to the canvas even when the pointer has left it, so a
    // drag can't lose its end.
    EXPECT_EQ(GetCapture(), mCanvas->Handle());
    Send(WM_LBUTTONUP, 0, Pack(1, 1));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(CanvasW32SDL, TheWheelScrollsTheSystemsLinesPerNotch) {
    RECT client{};
    GetClientRect(mCanvas->Handle(), &client);
    POINT origin{0, 0};
    // Wheel messages carry screen coordinates, unlike the other mouse messages. The client origin
    // is added when sending, and the event must have it taken off again: origin + 7 becomes 7.
    ClientToScreen(mCanvas->Handle(), &origin);
    // One notch is 120 and scrolls three lines, so -240 gives -240 / 120 x 3 = -6 and half a notch
    // gives 1.5. Fractions are kept.
    const struct {
        int delta;
        float lines;
    } cases[] = {{120, 3.0f}, {-240, -6.0f}, {60, 1.5f}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.delta);
        mListener->events.clear();
        // The delta is the signed high word. Going through uint16_t keeps the sign bits of a
        // negative delta from filling the upper half of a 64-bit wParam.
        const WPARAM wParam = (static_cast<WPARAM>(static_cast<uint16_t>(entry.delta)) << 16) | MK_SHIFT;
        Send(WM_MOUSEWHEEL, wParam, Pack(origin.x + 7, origin.y + 9));
        const std::vector<Received> mouse = mListener->Of(nEvents::kMouseEvent);
        ASSERT_EQ(mouse.size(), 1u);
        EXPECT_EQ(mouse[0].mouse.kind, 14u);
        EXPECT_EQ(mouse[0].mouse.wheelDelta, entry.delta);
        EXPECT_FLOAT_EQ(mouse[0].mouse.wheelLines, entry.lines);
        EXPECT_EQ(mouse[0].mouse.x, 7);
        EXPECT_EQ(mouse[0].mouse.y, 9);
        EXPECT_EQ(mouse[0].mouse.modifiers, 0x1u);
    }
    // The pointer leaving gives an event that is all zero but its kind.
    mListener->events.clear();
    Send(0x02A3, 0, 0);
    const std::vector<Received> leave = mListener->Of(nEvents::kMouseEvent);
    ASSERT_EQ(leave.size(), 1u);
    EXPECT_EQ(leave[0].mouse.kind, 20u);
    EXPECT_EQ(leave[0].mouse.modifiers, 0u);
}

// The low word of lParam is the repeat count and bit 30 says that the key was down before. Thus
// 0x40000003 gives a count of 3 and the modifier 0x40000000. Bit 31, set on releases, is not
// passed on: 0x80000001 with alt held gives just 0x4.
TEST_F(CanvasW32SDL, KeyMessagesCarryTheKeyStateAndTheRepeatFlag) {
    struct Case {
        const char* name;
        UINT message;
        LPARAM lParam;
        bool alt;
        uint32_t kind;
        int32_t repeat;
        uint32_t modifiers;
    };
    const Case cases[] = {
        {"first press", WM_KEYDOWN, 1, false, 5, 1, 0},
        {"held down (KF_REPEAT)", WM_KEYDOWN, 0x40000000 | 3, false, 5, 3, 0x40000000},
        {"system key down with alt", WM_SYSKEYDOWN, 1, true, 5, 1, 0x4},
        {"key up", WM_KEYUP, static_cast<LPARAM>(0xC0000001u), false, 6, 1, 0x40000000},
        {"system key up", WM_SYSKEYUP, static_cast<LPARAM>(0x80000001u), true, 6, 1, 0x4},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        mListener->events.clear();
        SetAltDown(entry.alt);
        Send(entry.message, 'A', entry.lParam);
        const std::vector<Received> keys = mListener->Of(nEvents::kKeyEvent);
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].key.kind, entry.kind);
        EXPECT_EQ(keys[0].key.key, static_cast<uint32_t>('A'));
        EXPECT_EQ(keys[0].key.repeatCount, entry.repeat);
        EXPECT_EQ(keys[0].key.modifiers, entry.modifiers);
    }
    SetAltDown(false);
}

TEST_F(CanvasW32SDL, CharactersReachListenersInTheFrameworkEncoding) {
    // On this host the keyboard brings UTF-8: each byte goes out as it came.
    mListener->events.clear();
    // The two bytes are the UTF-8 form of one accented letter. They make two events, because in
    // this encoding the canvas does not put characters together.
    Send(WM_CHAR, 0xC3, 1);
    Send(WM_CHAR, 0xA9, 1);
    std::vector<Received> keys = mListener->Of(nEvents::kKeyEvent);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].key.key, 0xC3u);
    EXPECT_EQ(keys[1].key.key, 0xA9u);
    EXPECT_EQ(keys[0].key.kind, 4u);
    EXPECT_EQ(keys[0].key.modifiers, 0u);

    // A Shift-JIS keyboard: nothing for the lead byte, then the character's UTF-8 bytes.
    mCanvas->SetKeyboardEncodingForTesting(932);
    mListener->events.clear();
    // Alt is held to show that character events carry no modifiers, in contrast to key events.
    SetAltDown(true);
    // The lead byte has to be remembered between the two messages, since it means nothing without
    // its trail byte.
    Send(WM_CHAR, 0x82, 2);
    EXPECT_TRUE(mListener->Of(nEvents::kKeyEvent).empty());
    Send(WM_CHAR, 0xA0, 2);
    SetAltDown(false);
    keys = mListener->Of(nEvents::kKeyEvent);
    ASSERT_EQ(keys.size(), 3u);
    // 0x82 0xA0 is the hiragana A, U+3042, whose UTF-8 form has three bytes. One character thus
    // makes three events, each with the repeat count of the message that completed it.
    const uint32_t expected[] = {0xE3, 0x81, 0x82};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(keys[i].key.kind, 4u);
        EXPECT_EQ(keys[i].key.key, expected[i]);
        EXPECT_EQ(keys[i].key.repeatCount, 2);
        EXPECT_EQ(keys[i].key.modifiers, 0u);
    }
    // A single-byte character of that code page goes out at once.
    mListener->events.clear();
    // Also shows that no lead byte is left over from the character before.
    Send(WM_CHAR, 'k', 1);
    keys = mListener->Of(nEvents::kKeyEvent);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.key, static_cast<uint32_t>('k'));
}

TEST_F(CanvasW32SDL, BlockedInputStopsMouseAndKeyEventsOnly) {
    mCanvas->BlockDeviceInputEvents(true);
    ASSERT_FALSE(Framework().toggles.empty());
    EXPECT_FALSE(Framework().toggles.back()) << "ticking stops while input is blocked";
    mListener->events.clear();
    // Covers each way into a mouse or key event: movement, button, wheel, key, character and the
    // pointer leaving.
    Send(WM_MOUSEMOVE, 0, Pack(1, 1));
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Pack(1, 1));
    Send(WM_MOUSEWHEEL, 120u << 16, 0);
    Send(WM_KEYDOWN, 'A', 1);
    Send(WM_CHAR, 'a', 1);
    Send(0x02A3, 0, 0);
    EXPECT_TRUE(mListener->Of(nEvents::kMouseEvent).empty());
    EXPECT_TRUE(mListener->Of(nEvents::kKeyEvent).empty());
    // Activation, size and display changes still have to arrive while input is blocked, because
    // they describe the window and not the user's input.
    Send(WM_ACTIVATE, 1, 0);
    Send(WM_SIZE, 0, Pack(300, 200));
    Send(0x007E, 0, 0);
    EXPECT_EQ(mListener->CanvasKinds(), (std::vector<uint32_t>{1, 8}));
    EXPECT_EQ(mListener->Of(nEvents::kCanvasSizeMoveEvent).size(), 1u);
    mCanvas->BlockDeviceInputEvents(false);
    EXPECT_TRUE(Framework().toggles.back());
    // Unblocking may have caused events of its own, so the list is emptied before the character
    // that has to get through.
    mListener->events.clear();
    Send(WM_CHAR, 'a', 1);
    EXPECT_EQ(mListener->Of(nEvents::kKeyEvent).size(), 1u);
}

TEST_F(CanvasW32SDL, AMinimumSizeGrowsTheClientAreaWhereItFallsShort) {
    // Width and height are raised separately: 1024 x 480 becomes 1024 x 600, and a window that is
    // already large enough is not shrunk.
    const struct {
        int width;
        int height;
        int expectedWidth;
        int expectedHeight;
    } cases[] = {{640, 480, 800, 600}, {1024, 480, 1024, 600}, {900, 700, 900, 700}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::to_string(entry.width) + " x " + std::to_string(entry.height));
        mCanvas->SetClientAreaSize(entry.width, entry.height);
        cKJRect rect = mCanvas->ScreenSpaceClientRect();
        // From the second round on, the minimum of 800 x 600 is already set, and yet 480 is
        // expected here. Setting a size does not apply the minimum; setting the minimum does.
        ASSERT_EQ(rect.Width(), entry.width);
        ASSERT_EQ(rect.Height(), entry.height);
        mCanvas->SetMinimumClientAreaSize(800, 600);
        rect = mCanvas->ScreenSpaceClientRect();
        EXPECT_EQ(rect.Width(), entry.expectedWidth);
        EXPECT_EQ(rect.Height(), entry.expectedHeight);
        EXPECT_EQ(mCanvas->MinimumClientAreaSize().cx, 800);
        EXPECT_EQ(mCanvas->MinimumClientAreaSize().cy, 600);
    }
}

TEST_F(CanvasW32SDL, ARefusedCloseKeepsTheWindowAndAnUnheardOneQuits) {
    mCanvas->Show(cCanvasW32::kStyleKeep);
    ASSERT_TRUE(Visible(mCanvas->Handle()));
    mListener->keepWindow = true;
    mListener->events.clear();
    // The window must still be visible after this and Quit must not have been called, because the
    // listener answered true.
    Send(WM_CLOSE, 0, 0);
    const std::vector<Received> requests = mListener->Of(nEvents::kCanvasCloseEvent);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].request);
    EXPECT_TRUE(Visible(mCanvas->Handle()));
    EXPECT_TRUE(Framework().quits.empty());

    // A listener that does not handle it lets the window close.
    mListener->keepWindow = false;
    // The refused close above left no quit behind, so the single 0 expected below belongs to this
    // message.
    Send(WM_CLOSE, 0, 0);
    EXPECT_FALSE(Visible(mCanvas->Handle()));
    EXPECT_EQ(Framework().quits, std::vector<int32_t>{0});

    // So does having no listener at all.
    ShowWindow_Win32(mCanvas->Handle(), SW_SHOWNORMAL);
    ASSERT_TRUE(Visible(mCanvas->Handle()));
    // With the listener disconnected, its answer no longer counts. keepWindow is set back to true
    // so that the close can't be put down to a false answer.
    mCanvas->DisconnectTarget(nEvents::kCanvasCloseEvent.id, mListener, nEvents::kCanvasCloseEvent.id);
    mListener->keepWindow = true;
    // The quit of the close before is still in the list and would make two.
    Framework().quits.clear();
    Send(WM_CLOSE, 0, 0);
    EXPECT_FALSE(Visible(mCanvas->Handle()));
    EXPECT_EQ(Framework().quits, std::vector<int32_t>{0});
    EXPECT_TRUE(IsWindow(mCanvas->Handle())) << "the window is hidden, never destroyed";
}

TEST_F(CanvasW32SDL, ShowAppliesAStyleOnceAndFullScreenOnlyStoresIt) {
    mListener->events.clear();
    // Style 15 gives all the frame bits of the mask, 0x00CF0000, and both edge bits of the
    // extended style. The caption style further down has neither the sizing frame nor the edges.
    mCanvas->Show(15);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_STYLE)) & 0x80CF0000, 0x00CF0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_EXSTYLE)) & 0x300, 0x300u);
    EXPECT_TRUE(Visible(mCanvas->Handle()));
    mCanvas->Show(0xFFFFFFFF);
    std::vector<uint32_t> kinds = mListener->CanvasKinds();
    // Counts over both Show calls, so the second one must not have sent another event of kind 4.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 4u), 1) << "the same style again changes nothing";

    mCanvas->Show(cCanvasW32::kStyleCaption);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_STYLE)) & 0x80CF0000, 0x00C80000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_EXSTYLE)) & 0x300, 0u);

    mCanvas->SetFullscreen(true);
    EXPECT_TRUE(mCanvas->IsFullscreen());
    // Full screen replaces the frame with a popup window that keeps its system menu bit.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_STYLE)) & 0x80CF0000, 0x80080000u);
    mListener->events.clear();
    // Changes what Style() returns and nothing on the window: the bits below are still those of
    // full screen, and no canvas event is sent.
    mCanvas->Show(15);
    EXPECT_EQ(mCanvas->Style(), 15u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_STYLE)) & 0x80CF0000, 0x80080000u);
    EXPECT_TRUE(mListener->CanvasKinds().empty());
    // Leaving full screen applies the stored style.
    mCanvas->SetFullscreen(false);
    EXPECT_FALSE(mCanvas->IsFullscreen());
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(mCanvas->Handle(), GWL_STYLE)) & 0x80CF0000, 0x00CF0000u);
    // The list was last emptied before the Show in full screen, which sent nothing, so the one
    // change of style counted here comes from leaving it.
    kinds = mListener->CanvasKinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 4u), 1);
}

TEST_F(CanvasW32SDL, PaintsDrawOnlyWhileTickingAndUnlocked) {
    mCanvas->Show(15);
    // Showing the window leaves paints in the queue; they are handled now so that they are not
    // counted below.
    Drain();
    mListener->events.clear();
    mCanvas->Update();
    EXPECT_EQ(mListener->CanvasKinds(), std::vector<uint32_t>{3});

    // Two locks and one unlock keep updates off; the second unlock asks for one paint.
    mCanvas->LockUpdate();
    // Locks are counted, so each one needs its own unlock.
    mCanvas->LockUpdate();
    mCanvas->UnlockUpdate();
    EXPECT_FALSE(mCanvas->IsUpdateEnabled());
    mListener->events.clear();
    mCanvas->Update();
    EXPECT_TRUE(mListener->CanvasKinds().empty());
    // Empties the region to be painted. Whatever is found in it after the second unlock was put
    // there by that unlock.
    ValidateRect(mCanvas->Handle(), nullptr);
    mCanvas->UnlockUpdate();
    EXPECT_TRUE(mCanvas->IsUpdateEnabled());
    EXPECT_FALSE(GetWindowUpdateRegion(mCanvas->Handle()).IsEmpty());
    // The unlock marks the window and does not draw; the paint happens when the update is forced.
    UpdateWindow(mCanvas->Handle());
    EXPECT_EQ(mListener->CanvasKinds(), std::vector<uint32_t>{3});
    // An unlock without a lock must not disturb the count.
    mCanvas->UnlockUpdate();
    EXPECT_TRUE(mCanvas->IsUpdateEnabled());

    // Without ticking nothing is drawn.
    Framework().tickEnabled = false;
    mListener->events.clear();
    mCanvas->Update();
    EXPECT_TRUE(mListener->CanvasKinds().empty());
    Framework().tickEnabled = true;

    // Every tick asks for a repaint (configuration flag 8).
    mListener->events.clear();
    // A tick also only marks the window, so the paint event needs the UpdateWindow that follows.
    mCanvas->OnTick(1);
    UpdateWindow(mCanvas->Handle());
    EXPECT_EQ(mListener->CanvasKinds(), std::vector<uint32_t>{3});
}

TEST_F(CanvasW32SDL, PaintsGiveWayOnlyWhileTheWindowIsShownAndInactive) {
    // Another program's window, in front of the canvas when shown.
    tagWNDCLASSA frontClass{};
    frontClass.lpfnWndProc = &DefWindowProcA;
    frontClass.lpszClassName = "CanvasTestFrontWindow";
    RegisterClassA(&frontClass);
    const HWND front = CreateWindowExA(0, "CanvasTestFrontWindow", "front", WS_OVERLAPPED, 0, 0, 320, 240,
                                       nullptr, nullptr, nullptr, nullptr);
    // The second window is there just to take the front place and the activation away from the
    // canvas.
    ASSERT_NE(front, nullptr);
    struct Case {
        const char* name;
        bool shown;
        bool behindAnother;
        bool sleepWhenInactive;
        bool givesWay;
    };
    const Case kCases[] = {
        {"shown and active", true, false, true, false},
        {"shown behind another window", true, true, true, true},
        {"shown behind another window, without the flag", true, true, false, false},
        // As while the program starts: the window is sized before it is first shown.
        {"hidden", false, false, true, false},
        {"hidden behind another window", false, true, true, false},
    };
    // Each paint that gives way sleeps 15 ms; one that does not takes far less, even on a loaded machine.
    constexpr int kPaints = 20;
    // The limit is 20 x 15 = 300 ms. A sleep lasts at least as long as asked, so 20 paints that
    // give way can't stay below it, while paints that don't have the full 300 ms to spare.
    constexpr auto kGivingWay = std::chrono::milliseconds(15 * kPaints);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The canvas is shown first, so the other window, when shown, comes up in front of it and
        // becomes the active one.
        ShowWindow_Win32(mCanvas->Handle(), c.shown ? SW_SHOWNORMAL : SW_HIDE);
        ShowWindow_Win32(front, c.behindAnother ? SW_SHOWNORMAL : SW_HIDE);
        if (c.shown && !c.behindAnother) {
            SetActiveWindow(mCanvas->Handle());
        }
        ASSERT_EQ(mCanvas->IsActive(), c.shown && !c.behindAnother);
        // Changes the one flag and leaves the other configuration flags as they were.
        const uint32_t others = mCanvas->ConfigFlags() & ~uint32_t(cCanvasW32::kConfigSleepWhenInactive);
        mCanvas->SetConfigFlags(c.sleepWhenInactive ? others | cCanvasW32::kConfigSleepWhenInactive : others);
        // Activation and paint messages of the set-up are handled here, so that they don't count
        // in the time.
        Drain();
        const auto start = std::chrono::steady_clock::now();
        for (int paint = 0; paint < kPaints; ++paint) {
            // A paint message sent directly reaches the canvas even if nothing is marked for
            // painting, and also while the window is hidden.
            Send(WM_PAINT, 0, 0);
        }
        const auto taken = std::chrono::steady_clock::now() - start;
        // Checked in both directions: giving way where it should not is as much a failure as not
        // giving way.
        EXPECT_EQ(taken >= kGivingWay, c.givesWay)
            << std::chrono::duration_cast<std::chrono::milliseconds>(taken).count() << " ms";
    }
    DestroyWindow(front);
}

TEST_F(CanvasW32SDL, SizeMovesActivationsAndTheirTickState) {
    mCanvas->Show(15);
    mListener->events.clear();
    Framework().toggles.clear();
    Send(0x0231, 0, 0);
    ASSERT_EQ(Framework().toggles, std::vector<bool>{false}) << "ticking stops while the user sizes or moves";
    // Sizing between the two messages stands for the user's drag; the event at the end has to
    // report that a change of size took place.
    mCanvas->SetClientAreaSize(500, 400);
    Send(0x0232, 0, 0);
    EXPECT_TRUE(Framework().toggles.back());
    std::vector<Received> sizeMoves = mListener->Of(nEvents::kCanvasSizeMoveEvent);
    ASSERT_FALSE(sizeMoves.empty());
    const Received& ended = sizeMoves.back();
    EXPECT_EQ(ended.sizeMove.flags & 0x20u, 0x20u);
    EXPECT_EQ(ended.sizeMove.flags & 0x2u, 0x2u) << "sized during it";
    // The last event is left out, because it is the one that ends the size/move and is checked
    // above.
    for (size_t i = 0; i + 1 < sizeMoves.size(); ++i) {
        EXPECT_EQ(sizeMoves[i].sizeMove.flags & 0x10u, 0x10u) << "inside the size/move";
    }
    const cKJRect client = mCanvas->ScreenSpaceClientRect();
    // The rectangle in the event is the client area in screen coordinates.
    EXPECT_EQ(ended.sizeMove.right - ended.sizeMove.left, 500);
    EXPECT_EQ(ended.sizeMove.left, client.left);

    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        std::vector<uint32_t> canvasKinds;
        uint32_t sizeFlags;
    };
    // The size flags add up: moved is 1, sized 2, maximised 4 and minimised 8, so minimised gives
    // 10 and maximised 6. An activation with a non-zero high word, as in 0x10001, means the window
    // is minimised and adds kind 9 to the usual kind 1. Size flags of 0 mean that no size event
    // may come at all.
    const Case cases[] = {
        {"activated", WM_ACTIVATE, 1, {1}, 0},
        {"clicked active", WM_ACTIVATE, 2, {1}, 0},
        {"deactivated", WM_ACTIVATE, 0, {2}, 0},
        {"activated while minimised", WM_ACTIVATE, 0x10001, {1, 9}, 0},
        {"application active", WM_ACTIVATEAPP, 1, {5}, 0},
        {"application inactive", WM_ACTIVATEAPP, 0, {6}, 0},
        {"timer", WM_TIMER, 0, {7}, 0},
        {"display change", 0x007E, 0, {8}, 0},
        {"restored", WM_SIZE, 0, {}, 2},
        {"minimised", WM_SIZE, 1, {}, 10},
        {"maximised", WM_SIZE, 2, {}, 6},
        {"moved", WM_MOVE, 0, {}, 1},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        mListener->events.clear();
        Send(entry.message, entry.wParam, 0);
        EXPECT_EQ(mListener->CanvasKinds(), entry.canvasKinds);
        sizeMoves = mListener->Of(nEvents::kCanvasSizeMoveEvent);
        if (entry.sizeFlags == 0) {
            EXPECT_TRUE(sizeMoves.empty());
            continue;
        }
        ASSERT_EQ(sizeMoves.size(), 1u);
        EXPECT_EQ(sizeMoves[0].sizeMove.flags, entry.sizeFlags);
        const bool minimised = entry.sizeFlags == 10;
        // A minimised window reports an empty rectangle, with left and right both 0. The other
        // size and move messages must not.
        EXPECT_EQ(sizeMoves[0].sizeMove.right == 0 && sizeMoves[0].sizeMove.left == 0, minimised);
    }
}

TEST_F(CanvasW32SDL, PostedMessagesAndFiltersAndSizing) {
    mListener->events.clear();
    PostMessageA(mCanvas->Handle(), 0x702, 0xBEEF, 0);
    // A posted message waits in the queue, so it has to be dispatched before the event can exist.
    Drain();
    const std::vector<Received> posted = mListener->Of(nEvents::kPostedMsgEvent);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].posted, 0xBEEFu);

    // A filter that handles key messages keeps them from the canvas.
    class KeyFilter : public cIVXWinProcFilterW32 {
    public:
        bool QueryInterface(uint32_t, void**) override { return false; }
        uint32_t AddRef() override { return ++count; }
        uint32_t Release() override { return --count; }
        // The filter runs ahead of the canvas. With handled set, its result becomes that of the
        // message, which is why the key press returns 77; other messages go on to the canvas.
        LRESULT WindowProcW32(HWND, UINT message, WPARAM, LPARAM, bool& handled) override {
            handled = message == WM_KEYDOWN;
            return handled ? 77 : 0;
        }
        uint32_t count = 0;
    } filter;
    // The second argument adds or removes. Adding the same filter twice is refused and takes no
    // second reference, and removing it twice is refused as well.
    EXPECT_TRUE(mCanvas->AddWinProcFilter(&filter, true));
    EXPECT_FALSE(mCanvas->AddWinProcFilter(&filter, true));
    EXPECT_EQ(filter.count, 1u);
    mListener->events.clear();
    EXPECT_EQ(Send(WM_KEYDOWN, 'A', 1), 77);
    Send(WM_KEYUP, 'A', static_cast<LPARAM>(0xC0000001u));
    const std::vector<Received> keys = mListener->Of(nEvents::kKeyEvent);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key.kind, 6u);
    // The filter is a local object and the canvas outlives it, so it has to be removed before the
    // test ends.
    EXPECT_TRUE(mCanvas->AddWinProcFilter(&filter, false));
    EXPECT_FALSE(mCanvas->AddWinProcFilter(&filter, false));
    EXPECT_EQ(filter.count, 0u);

    // With configuration flag 1 the dragged edge moves the other dimension by as much.
    RECT window{};
    GetWindowRect(mCanvas->Handle(), &window);
    RECT proposed = window;
    proposed.right += 40;
    // wParam names the dragged edge: 2 is the right one and 5 the top-right corner. The canvas may
    // change the proposed rectangle in place.
    EXPECT_EQ(Send(0x0214, 2, reinterpret_cast<LPARAM>(&proposed)), 1);
    EXPECT_EQ(proposed.bottom, window.bottom) << "only with flag 1";
    mCanvas->SetConfigFlags(mCanvas->ConfigFlags() | cCanvasW32::kConfigKeepAspect);
    // The rectangle still has the 40 added to its right edge, because the first call left it
    // alone. The growth is measured against the current window and added to the bottom as the same
    // number of pixels, not as a proportion.
    EXPECT_EQ(Send(0x0214, 2, reinterpret_cast<LPARAM>(&proposed)), 1);
    EXPECT_EQ(proposed.bottom, window.bottom + 40);
    proposed = window;
    proposed.top -= 30;
    Send(0x0214, 5, reinterpret_cast<LPARAM>(&proposed));
    EXPECT_EQ(proposed.right, window.right + 30) << "the top-right corner";
}

// Input from the X server itself. The window sits in the screen's bottom-right corner, clear of other
// tests' windows; input lost on a busy server is made again.
class CanvasW32XInput : public CanvasW32SDL {
protected:
    void SetUp() override {
        // Needs to come first, since the canvas and the host services used below are made there.
        CanvasW32SDL::SetUp();
        ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
        ResetKeyTablesForTesting();
        // Turns SDL events into window messages; the tests of the base fixture send their messages
        // directly and do without it.
        KRN::InstallEventTranslation();
        vx::host::ScreenRect screen;
        ASSERT_TRUE(SDLHost().display->Bounds(SDLHost().display->MainDisplay(), screen));
        // The script in LeftDowns finds the window by this caption, so the two have to match.
        mCanvas->SetCaption("vxtest canvas");
        mCanvas->Show(15);
        // A window of 240 x 160 placed 20 pixels from the right and bottom edges. It is large
        // enough for the point 100, 80 at which the script clicks.
        MoveWindow_Win32(mCanvas->Handle(), screen.x + screen.width - 260, screen.y + screen.height - 180, 240, 160,
                         TRUE);
    }
    void TearDown() override {
        // The translator goes first, so that no late X event becomes a message while the canvas is
        // being taken down.
        KRN::SetEventTranslator(nullptr);
        ResetKeyTablesForTesting();
        CanvasW32SDL::TearDown();
    }

    // Runs the xdotool actions on the canvas window ($w) while the messages are read, until the mouse
    // events received hold `wanted` left-button-down events or the attempts run out; returns those events.
    // The events are read while xdotool works, because SDL gives a click the modifiers held when it is read.
    std::vector<cMouseEvent> LeftDowns(const std::string& actions, size_t wanted) {
        // Searches up to 50 times, because a new window may take a moment to become visible to
        // xdotool. It then raises and focuses the window, moves the pointer and waits before
        // acting. The exit status is that of the actions, or 1 if the window was not found.
        const std::string script = "for i in $(seq 50); do "
                                   "for w in $(xdotool search --onlyvisible --classname '.*' 2>/dev/null); do "
                                   "if [ \"$(xdotool getwindowname $w 2>/dev/null)\" = 'vxtest canvas' ]; then "
                                   "xdotool windowraise $w windowfocus --sync $w mousemove --window $w 100 80 "
                                   "sleep 0.3 " + actions + "; exit $?; fi; done; sleep 0.1; done; exit 1";
        std::vector<cMouseEvent> downs;
        for (int attempt = 0; attempt < 5 && downs.size() < wanted; ++attempt) {
            Drain();
            // Every attempt starts afresh, so half a double click from one attempt can't be
            // completed by the next.
            mListener->events.clear();
            // Tells the reading loop that the script has ended. It is atomic because two threads
            // use it; result is read only after the join.
            std::atomic<bool> done{false};
            int result = -1;
            // std::system blocks until the script ends, so it runs on a thread of its own while
            // this one goes on reading messages.
            std::thread actor([&] {
                result = std::system(("sh -c \"" + ShellEscaped(script) + "\" > /dev/null 2>&1").c_str());
                done = true;
            });
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (std::chrono::steady_clock::now() < end && downs.size() < wanted) {
                // Once the script has ended, events may still be on their way, so the loop waits
                // another 1.5 seconds at most. The comparison lets this shortening happen once;
                // otherwise the deadline would move on with each pass.
                if (done && end - std::chrono::steady_clock::now() > std::chrono::milliseconds(1500)) {
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
                }
                Drain();
                // The listener's list keeps growing during an attempt, so the result is rebuilt
                // from it each time instead of being added to.
                downs.clear();
                for (const Received& event : mListener->Of(nEvents::kMouseEvent)) {
                    if (event.mouse.kind == cMouseEvent::kLeftButtonDown) {
                        downs.push_back(event.mouse);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The script may still be running when the wanted clicks have arrived; the join waits
            // for it, so its later actions, such as letting go of shift, are over before the next
            // step.
            actor.join();
            EXPECT_EQ(result, 0) << "xdotool did not find the window";
        }
        return downs;
    }
};

TEST_F(CanvasW32XInput, AShiftClickCarriesShiftAndTheLeftButton) {
    // The pauses hold shift well around the click, so it is still down when the button event is
    // read. The modifiers are then 0x1 + 0x10, and the position is the one the script moved the
    // pointer to.
    const std::vector<cMouseEvent> downs = LeftDowns("keydown shift sleep 0.2 click 1 sleep 0.2 keyup shift", 1);
    ASSERT_EQ(downs.size(), 1u) << "the click never arrived";
    EXPECT_EQ(downs[0].modifiers, 0x11u);
    EXPECT_EQ(downs[0].x, 100);
    EXPECT_EQ(downs[0].y, 80);
    EXPECT_FALSE(downs[0].doubleClick);
}

TEST_F(CanvasW32XInput, ADoubleClickGivesASecondDownMarkedAsDoubleClick) {
    // The two clicks are 100 ms apart, near enough to be taken as one double click. Only the
    // second down carries the mark, and it has the same button modifier as a plain one.
    const std::vector<cMouseEvent> downs = LeftDowns("click --repeat 2 --delay 100 1", 2);
    ASSERT_EQ(downs.size(), 2u) << "the clicks never arrived";
    EXPECT_FALSE(downs[0].doubleClick);
    EXPECT_TRUE(downs[1].doubleClick);
    EXPECT_EQ(downs[1].modifiers, 0x10u);
    size_t ups = 0;
    for (const Received& event : mListener->Of(nEvents::kMouseEvent)) {
        ups += event.mouse.kind == cMouseEvent::kLeftButtonUp;
    }
    // At least one, because the reading stops as soon as the second down is there; its up may not
    // have arrived yet.
    EXPECT_GE(ups, 1u) << "the first click's up comes between the two downs";
}

TEST_F(CanvasW32SDL, CentringShrinksAnAreaTooLargeForTheMonitorAndTracksTheMinimum) {
    // Only the paintable area matters to the canvas here. The constant reference counts fit an
    // object that lives on the stack.
    class Monitor : public cIDisplayMonitor {
    public:
        bool QueryInterface(uint32_t, void**) override { return false; }
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        const char* Name() const override { return "test"; }
        cKJRect PaintableArea() const override { return area; }
        float PhysicalAspect() const override { return 0.0f; }
        cKJRect area;
    } monitor;
    vx::host::ScreenRect screen;
    ASSERT_TRUE(SDLHost().display->Bounds(SDLHost().display->MainDisplay(), screen));
    // The area starts 20 and 30 pixels into the screen, so a result centred on the screen instead
    // of the area would be noticed.
    monitor.area = cKJRect{screen.x + 20, screen.y + 30, screen.x + 20 + 400, screen.y + 30 + 300};

    // Wider than the area: it becomes the area less 10 and is centred; the height fits and is centred.
    mCanvas->SetClientAreaSize(500, 200);
    mCanvas->CenterClientAreaOnMonitor(&monitor);
    cKJRect rect = mCanvas->ScreenSpaceClientRect();
    EXPECT_EQ(rect.Width(), 390);
    EXPECT_EQ(rect.Height(), 200);
    EXPECT_EQ(rect.left, monitor.area.left + 5);
    EXPECT_EQ(rect.top, monitor.area.top + 50);
    // Both too large (odd remainders are rounded down).
    mCanvas->SetClientAreaSize(401, 333);
    mCanvas->CenterClientAreaOnMonitor(&monitor);
    rect = mCanvas->ScreenSpaceClientRect();
    EXPECT_EQ(rect.Width(), 390);
    EXPECT_EQ(rect.Height(), 290);
    EXPECT_EQ(rect.left, monitor.area.left + 5);
    EXPECT_EQ(rect.top, monitor.area.top + 5);

    // The tracking minimum is the minimum client size plus the frame (none on this host).
    mCanvas->SetMinimumClientAreaSize(320, 240);
    // Has the layout of the Win32 MINMAXINFO structure, five points in this order. The canvas
    // writes into it through lParam, so the members must not be moved.
    struct {
        POINT reserved, maxSize, maxPosition, minTrackSize, maxTrackSize;
    } limits{};
    EXPECT_EQ(Send(0x0024, 0, reinterpret_cast<LPARAM>(&limits)), 0);
    EXPECT_EQ(limits.minTrackSize.x, 320);
    EXPECT_EQ(limits.minTrackSize.y, 240);
}

TEST_F(CanvasW32SDL, ClearAndTheErasedBackgroundUseTheCanvasColour) {
    mCanvas->SetClientAreaSize(64, 48);
    HDC context = GetDC(mCanvas->Handle());
    ASSERT_NE(context, nullptr);
    KRNPixelPort* port = HDCToGrafPtr(context);
    ASSERT_NE(port, nullptr);
    // The port's channels have 16 bits, so the upper byte is compared with the 8-bit colour.
    // Testing one pixel is enough, because the calls below fill the whole client area.
    const auto IsCanvasColour = [port] {
        const MacRGBColor colour = port->PixelColor(3, 4);
        return colour.red >> 8 == 2 && colour.green >> 8 == 94 && colour.blue >> 8 == 168;
    };
    RECT client{};
    GetClientRect(mCanvas->Handle(), &client);
    HBRUSH white = CreateSolidBrush(0x00FFFFFF);
    // Painting the area white first makes sure that the canvas colour found afterwards was put
    // there by Clear.
    FillRect_Win32(context, &client, white);
    ASSERT_FALSE(IsCanvasColour());
    EXPECT_TRUE(mCanvas->Clear());
    EXPECT_TRUE(IsCanvasColour());

    // While ticking the listeners draw: the background is left alone.
    FillRect_Win32(context, &client, white);
    Framework().tickEnabled = true;
    // The answer is 1 in both cases, telling the system that the background has been dealt with,
    // even when nothing was drawn. Otherwise a default erase could show between two frames.
    EXPECT_EQ(Send(0x0014, reinterpret_cast<WPARAM>(context), 0), 1);
    EXPECT_FALSE(IsCanvasColour());
    // With ticking off nobody else draws, so now the canvas has to fill the background itself.
    Framework().tickEnabled = false;
    EXPECT_EQ(Send(0x0014, reinterpret_cast<WPARAM>(context), 0), 1);
    EXPECT_TRUE(IsCanvasColour());
    DeleteObject(white);
    ReleaseDC(mCanvas->Handle(), context);
}
