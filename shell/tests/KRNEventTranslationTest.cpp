/*
 * Checks how host events become Win32 messages, and how the key tables and the pinning of points
 * behave. The helpers fill in an Event, Translate passes it to EventToMessage, and the tests
 * compare the fields of the message that comes back. The character test takes the longer road
 * instead, from mSource through PeekMessageA, TranslateMessage and DispatchMessageA to the window.
 * Translation remembers held buttons, pressed keys and parts of a wheel notch between events, so
 * the order of events within a test matters and SetUp puts that state back before each test.
 */
#include "shell/KRNEventTranslation.h"

#include <cstdlib>
#include <string>

#include "shell/KRNLanguage.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNShellState.h"
#include "shell/Win32Ime.h"
#include "shell/tests/Win32WindowTestSupport.h"
#include "host/VXPreferences.h"
#include "testing/VXTempHome.h"
#include <cstring>

using vx::host::Event;
using vx::host::EventKind;
using vx::testing::HostWindowTest;

namespace {

Event Key(EventKind kind, uint8_t keyCode, char32_t character = 0, uint16_t modifiers = 0) {
    Event event;
    event.kind = kind;
    event.keyCode = keyCode;
    event.character = character;
    event.modifiers = modifiers;
    return event;
}

// The point is fixed at (15, 25). A message that packs it has y in the high word of lParam and x
// in the low word: (25 << 16) | 15, which is 0x0019000F.
Event Mouse(EventKind kind, uint8_t button, uint8_t clicks, uint16_t modifiers, uint32_t window = 0) {
    Event event;
    event.kind = kind;
    event.button = button;
    event.clickCount = clicks;
    event.modifiers = modifiers;
    event.window = window;
    event.x = 15;
    event.y = 25;
    return event;
}

// The event carries a fractional amount and a count of whole notches side by side. The wheel test
// fills either or both, since translation must not count the same turn twice.
Event Wheel(float amount, int32_t notches) {
    Event event;
    event.kind = EventKind::kMouseWheel;
    event.wheelAmount = amount;
    event.wheelDelta = notches;
    return event;
}

// A layout of the German kind: the minus sign sits on the slash key of the US layout.
class GermanishLayout final : public vx::host::KeyboardLayout {
public:
    // Returns 0 for a key this layout does not type. The key tables must then leave that key at
    // its default, which the language test checks with key 0x21.
    char32_t Character(uint8_t key, bool shift) override {
        switch (key) {
        case 0x2C:
            return shift ? '_' : '-';
        case 0x1E:
            return shift ? '*' : '+';
        case 0x10:
            return shift ? 'Z' : 'z';
        case 0x06:
            return shift ? 'Y' : 'y';
        default:
            return 0;
        }
    }
};

} // namespace

class KRNEventTranslation : public HostWindowTest {
protected:
    // The translation state is global to the process. A button left held, a pressed key or half a
    // wheel notch from an earlier test would otherwise change the messages of the next one.
    void SetUp() override {
        HostWindowTest::SetUp();
        ResetKeyTablesForTesting();
        ResetWheelAccumulator();
        ResetPinningForTesting();
        std::memset(KRN::mKeyMap, 0, sizeof KRN::mKeyMap);
        KRN::mLeftMouseButton = KRN::mRightMouseButton = KRN::mMiddleMouseButton = false;
        KRN::mXMouseButton1 = KRN::mXMouseButton2 = false;
        KRN::mSimulatingRightClick = false;
        KRN::mCommandClickIsRightClick = true;
        KRN::mCursorLevel = 0;
        mWindow = Create(100, 50, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        // Events name their window by this number while messages name it by handle, so tests put
        // mHostId into the event and expect mWindow in the message.
        mHostId = GetWindowRefFromHWND(mWindow);
    }
    // A test may install a layout that is a local of its own body, so the pointer is cleared here.
    // The tables are reset after that, so that no key mapped through the old layout stays behind.
    void TearDown() override {
        HostWindowTest::TearDown();
        KRN::SetKeyboardLayout(nullptr);
        ResetKeyTablesForTesting();
        KRN::mCommandClickIsRightClick = true;
        KRN::mSimulatingRightClick = false;
        KRN::mCursorLevel = 0;
    }

    // The check inside does not stop the test, so the message starts zeroed and the caller never
    // reads stray values. True does not promise a usable message: button 6 passes here with
    // message 0. Events that make no message, such as a modifier change, must go to EventToMessage
    // directly.
    tagMSG Translate(const Event& event) {
        tagMSG msg{};
        EXPECT_TRUE(EventToMessage(event, &msg));
        return msg;
    }

    HWND mWindow = nullptr;
    uint32_t mHostId = 0;
};

// The expected lParam follows the Win32 layout: repeat count in the low word, scan code in bits 16
// to 23, the extended key flag in bit 24, previous state in bit 30 and release in bit 31. The
// right arrow is scan code 0x4D plus the extended flag, 0x014D0000. Releasing A is scan code 0x1E
// plus the top two bits, 0xC01E0000. A first press has count 0 here and a repeat has 1.
TEST_F(KRNEventTranslation, KeysReportScanCodesAndVirtualKeys) {
    struct Case {
        const char* name;
        EventKind kind;
        uint8_t key;
        UINT message;
        WPARAM virtualKey;
        uint32_t lParam;
    };
    const Case kCases[] = {
        {"minus", EventKind::kKeyDown, 0x1B, WM_KEYDOWN, 0xBD, 0x000C0000},
        {"equals", EventKind::kKeyDown, 0x18, WM_KEYDOWN, 0xBB, 0x000D0000},
        {"letter a", EventKind::kKeyDown, 0x00, WM_KEYDOWN, 0x41, 0x001E0000},
        {"digit 1", EventKind::kKeyDown, 0x12, WM_KEYDOWN, 0x31, 0x00020000},
        {"keypad Enter", EventKind::kKeyDown, 0x4C, WM_KEYDOWN, 0x0D, 0x011C0000},
        {"right arrow", EventKind::kKeyDown, 0x7C, WM_KEYDOWN, 0x27, 0x014D0000},
        {"F10 down", EventKind::kKeyDown, 0x6D, WM_SYSKEYDOWN, 0x79, 0x00440000},
        {"F10 up", EventKind::kKeyUp, 0x6D, WM_SYSKEYUP, 0x79, 0xC0440000},
        {"Option up", EventKind::kKeyUp, 0x3A, WM_SYSKEYUP, 0x12, 0xC0380000},
        {"letter up", EventKind::kKeyUp, 0x00, WM_KEYUP, 0x41, 0xC01E0000},
        {"repeat", EventKind::kKeyRepeat, 0x00, WM_KEYDOWN, 0x41, 0x001E0001},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const tagMSG msg = Translate(Key(c.kind, c.key));
        EXPECT_EQ(msg.message, c.message);
        EXPECT_EQ(msg.wParam, c.virtualKey);
        // A key release sets bit 31, which can make the signed lParam negative. Taking 32 unsigned
        // bits compares the pattern alone, whatever the width of the type.
        EXPECT_EQ(static_cast<uint32_t>(msg.lParam), c.lParam);
        // The Key helper names no window, so translation has to choose the target itself.
        EXPECT_EQ(msg.hwnd, mWindow) << "the focus window";
    }
}

TEST_F(KRNEventTranslation, KeysCarryCharacterModifiersAndTheKeyMap) {
    // The accented e is byte 0x8E in Mac Roman, or 142. As a signed byte that is -114, the value
    // charCode must hold.
    tagMSG msg = Translate(Key(EventKind::kKeyDown, 0x0E, U'\u00e9', vx::host::kModifierShift));
    EXPECT_EQ(msg.charCode, static_cast<int8_t>(0x8E)) << "Mac Roman, sign-extended";
    EXPECT_EQ(msg.modifiers, vx::host::kModifierShift);
    EXPECT_TRUE(IsPressed(0x0E));
    Translate(Key(EventKind::kKeyUp, 0x0E));
    EXPECT_FALSE(IsPressed(0x0E));

    Event modifiers;
    modifiers.kind = EventKind::kModifiersChanged;
    modifiers.modifiers = vx::host::kModifierShift | vx::host::kModifierCommand;
    // The event yields no message but still updates the key map, as the next two checks show.
    // Modifier changes therefore have to be passed through translation even though nothing is
    // there to dispatch.
    EXPECT_FALSE(EventToMessage(modifiers, &msg)) << "a modifier change makes no message";
    EXPECT_TRUE(IsPressed(0x38));
    EXPECT_TRUE(IsPressed(0x37));
    // No event comes between setting the flag and asking, so the answer for Command depends on the
    // button at the moment of the call and not on the key map alone.
    KRN::mLeftMouseButton = true;
    EXPECT_FALSE(IsPressed(0x37)) << "Command is part of a right click while the button is down";
    KRN::mLeftMouseButton = false;
    modifiers.modifiers = 0;
    EventToMessage(modifiers, &msg);
    EXPECT_FALSE(IsPressed(0x38));
}

TEST_F(KRNEventTranslation, TranslatedKeysMakeCharacterMessages) {
    // From here on PeekMessageA takes the events pushed into mSource and hands them out
    // translated.
    KRN::InstallEventTranslation();
    mSource.Push(Key(EventKind::kKeyDown, 0x00, 'a'));
    tagMSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    // The character does not replace the key message. It arrives as a message of its own, which
    // the next PeekMessageA picks up.
    TranslateMessage(&msg);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_CHAR);
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));

    // Every message of the text dispatched; WM_CHAR as the window sees it, the composition of text beyond
    // Latin-1 as the default procedure hands it on.
    const auto typed = [&](const char* bytes) {
        Event text;
        text.kind = EventKind::kTextInput;
        std::strcpy(text.text, bytes);
        mSource.Push(text);
        // Cleared before the messages are dispatched, so that only the calls this text causes are
        // collected below.
        sCalls.clear();
        // One text can make several messages, so the queue is drained until it is empty.
        // Composition messages skip the window and go straight to the default procedure, whose
        // WM_CHAR calls then land in sCalls like the others.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_IME_COMPOSITION)
                DefWindowProcA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
            else
                DispatchMessageA(&msg);
        }
        std::vector<WPARAM> characters;
        for (const vx::testing::WindowCall& call : sCalls) {
            if (call.message == WM_CHAR)
                characters.push_back(call.wParam);
        }
        return characters;
    };
    // The sign of plain char differs between platforms, hence the step through signed char. Byte
    // 0xC3 becomes -61, is widened with its sign, and ends as a WPARAM whose upper bits are all
    // set.
    const auto signExtended = [](const std::string& bytes) {
        std::vector<WPARAM> expected;
        for (const char byte : bytes)
            expected.push_back(static_cast<WPARAM>(static_cast<intptr_t>(static_cast<signed char>(byte))));
        return expected;
    };
    // The system code page is UTF-8: one message per byte, sign-extended, so that the text controls
    // assemble "\xC3\xA9" and "\xE2\x82\xAC" (and Thai, which Latin-1 lacks) whole.
    for (const char* text : {"x\xC3\xA9", "x\xC3\xA9\xE2\x82\xAC", "\xE0\xB8\x81\xE0\xB8\xB4"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(typed(text), signExtended(text));
    }
    // A character cut off at the end of the text is dropped whole, on both roads.
    EXPECT_EQ(typed("x\xE0\xB8"), signExtended("x"));
    // E0 opens a sequence of three bytes. The first three are whole and the last two lack their
    // third, so three messages are expected and not five.
    EXPECT_EQ(typed("\xE0\xB8\x81\xE0\xB8"), signExtended("\xE0\xB8\x81"));
}

TEST_F(KRNEventTranslation, CommandClickIsARightClick) {
    KRN::mRemapCommandToControl = true;
    tagMSG down = Translate(Mouse(EventKind::kMouseDown, 1, 1, vx::host::kModifierCommand, mHostId));
    EXPECT_EQ(down.message, WM_RBUTTONDOWN);
    EXPECT_EQ(down.wParam & MK_CONTROL, 0u) << "Command was used up by the click";
    EXPECT_EQ(down.wParam & MK_RBUTTON, MK_RBUTTON);
    EXPECT_EQ(down.hwnd, mWindow);
    EXPECT_EQ(down.lParam, (25 << 16) | 15);
    EXPECT_TRUE(KRN::mSimulatingRightClick);
    // The release carries no modifier, so only mSimulatingRightClick, kept from the press, can
    // tell that it ends a right click. Without it the window would get a right press and a left
    // release that do not match.
    tagMSG up = Translate(Mouse(EventKind::kMouseUp, 1, 1, 0, mHostId));
    EXPECT_EQ(up.message, WM_RBUTTONUP) << "even after Command was let go";
    EXPECT_FALSE(KRN::mSimulatingRightClick);
    EXPECT_FALSE(KRN::mRightMouseButton);

    // Button 2 is a right click already and does not use Command up, so the modifier is still
    // there to be reported as MK_CONTROL.
    tagMSG control = Translate(Mouse(EventKind::kMouseDown, 2, 1, vx::host::kModifierCommand, mHostId));
    EXPECT_EQ(control.message, WM_RBUTTONDOWN);
    EXPECT_EQ(control.wParam & MK_CONTROL, MK_CONTROL) << "Command stands for Control on other buttons";
    Translate(Mouse(EventKind::kMouseUp, 2, 1, 0, mHostId));

    KRN::mCommandClickIsRightClick = false;
    EXPECT_EQ(Translate(Mouse(EventKind::kMouseDown, 1, 1, vx::host::kModifierCommand, mHostId)).message,
              WM_LBUTTONDOWN);
}

// The second click and those after it give the double-click message, as three clicks of button 3
// show. Each press is followed by its release, because a button still held would appear in the key
// state of the next case.
TEST_F(KRNEventTranslation, ButtonsAndClicksChooseTheMessage) {
    struct Case {
        uint8_t button;
        uint8_t clicks;
        UINT down;
        UINT up;
    };
    const Case kCases[] = {
        {1, 1, WM_LBUTTONDOWN, WM_LBUTTONUP},
        {1, 2, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
        {2, 1, WM_RBUTTONDOWN, WM_RBUTTONUP},
        {2, 2, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
        {3, 1, WM_MBUTTONDOWN, WM_MBUTTONUP},
        {3, 3, WM_MBUTTONDBLCLK, WM_MBUTTONUP},
        {4, 1, WM_XBUTTONDOWN, WM_XBUTTONUP},
        {5, 2, WM_XBUTTONDBLCLK, WM_XBUTTONUP},
        {6, 1, 0, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "button " << int(c.button) << " clicks " << int(c.clicks));
        const tagMSG down = Translate(Mouse(EventKind::kMouseDown, c.button, c.clicks, 0, mHostId));
        EXPECT_EQ(down.message, c.down);
        if (c.button == 4) {
            // The high word tells which extra button changed and the low word which keys are held:
            // 0x00010020 for button 4, and 0x00020040 for button 5 below.
            EXPECT_EQ(down.wParam, MK_XBUTTON1 | 0x00010000u);
        }
        if (c.button == 5) {
            EXPECT_EQ(down.wParam, MK_XBUTTON2 | 0x00020000u);
        }
        EXPECT_EQ(Translate(Mouse(EventKind::kMouseUp, c.button, c.clicks, 0, mHostId)).message, c.up);
    }
    // The exact value 5, MK_LBUTTON plus MK_SHIFT, also proves that the releases in the loop
    // cleared their buttons.
    const tagMSG first = Translate(Mouse(EventKind::kMouseDown, 1, 1, vx::host::kModifierShift, mHostId));
    EXPECT_EQ(first.wParam, MK_LBUTTON | MK_SHIFT);
}

TEST_F(KRNEventTranslation, OneWheelNotchIsOneWheelDelta) {
    struct Case {
        float amount;
        int32_t notches;
        int16_t expected;
    };
    // Fractions wait until they make a whole notch; a turn the other way starts afresh.
    const Case kCases[] = {{1, 1, 120},    {-1, -1, -120}, {0, 3, 360},   {0.5f, 0, 0},
                           {0.5f, 0, 120}, {0.75f, 0, 0},  {-0.5f, 0, 0}, {-0.5f, 0, -120}};
    // The cases share one accumulator and must run in this order. Two halves make 1 and give 120.
    // The 0.75 after them is dropped when the wheel turns back; if it were kept, the two steps of
    // -0.5 would reach only -0.25 and never give -120.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.amount);
        const tagMSG msg = Translate(Wheel(c.amount, c.notches));
        // A wheel message is made even when no whole notch is complete; its delta is then 0.
        EXPECT_EQ(msg.message, WM_MOUSEWHEEL);
        EXPECT_EQ(static_cast<int16_t>(HIWORD(msg.wParam)), c.expected);
    }
}

TEST_F(KRNEventTranslation, ADragCarriesItsButtonInTheKeyState) {
    Translate(Mouse(EventKind::kMouseDown, 1, 1, 0, mHostId));
    EXPECT_EQ(Translate(Mouse(EventKind::kMouseMoved, 1, 0, 0, mHostId)).wParam, WPARAM{MK_LBUTTON});
    // The release has to take the button out of the key state again, or the plain motion after it
    // would still look like a drag.
    Translate(Mouse(EventKind::kMouseUp, 1, 1, 0, mHostId));
    EXPECT_EQ(Translate(Mouse(EventKind::kMouseMoved, 0, 0, 0, mHostId)).wParam, WPARAM{0});
}

TEST_F(KRNEventTranslation, MotionOfAHiddenCursorStillMoves) {
    Event moved = Mouse(EventKind::kMouseMoved, 0, 0, 0, mHostId);
    moved.deltaX = 4;
    moved.deltaY = -3;
    EXPECT_EQ(Translate(moved).lParam, (25 << 16) | 15);
    // With the level at 0 the deltas are ignored and the event's position counts. Below 0 they are
    // added to it: 15 + 4 = 19 and 25 - 3 = 22.
    KRN::mCursorLevel = -1;
    const tagMSG hidden = Translate(moved);
    EXPECT_EQ(hidden.message, WM_MOUSEMOVE);
    EXPECT_EQ(hidden.pt.x, 19);
    EXPECT_EQ(hidden.pt.y, 22);
}

TEST_F(KRNEventTranslation, LayoutKeysFollowTheLanguage) {
    GermanishLayout layout;
    KRN::SetKeyboardLayout(&layout);
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because the setenv calls below may invalidate the pointer from getenv.
    // After them, saved only tells whether the variable existed.
    const std::string savedValue = saved ? saved : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    // The tables are reset after each change of language, so that the lookups below cannot answer
    // from the earlier one.
    ResetKeyTablesForTesting();
    EXPECT_EQ(MacScanCodeToPCVirtual(0x2C), 0xDB) << "German minus";
    EXPECT_EQ(MacScanCodeToPCVirtual(0x1E), 0xDD) << "German plus";
    EXPECT_EQ(MacScanCodeToPCVirtual(0x10), 'Z');
    EXPECT_EQ(MacScanCodeToPCVirtual(0x06), 'Y');
    EXPECT_EQ(MacScanCodeToPCVirtual(0x21), 0xDB) << "a key the layout does not type keeps its default";
    // The reverse table must follow the layout too. Key 0x06 types y here, so Y leads back to it.
    EXPECT_EQ(PCVirtualToMacScanCode('Y'), 0x06);
    // The layout stays the same and only the language changes, yet minus moves from 0xDB to 0xDF.
    // The virtual key thus depends on both the character and the language.
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    ResetKeyTablesForTesting();
    EXPECT_EQ(MacScanCodeToPCVirtual(0x2C), 0xDF) << "French minus";
    EXPECT_EQ(MacScanCodeToPCVirtual(0x1E), 0xBB) << "French plus";
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

// Key 0x37 is Command and 0x3B is Control, and 0 means that a key has no PC counterpart. Remapping
// has to change scan codes, virtual keys and the reverse lookup together, or a key would not
// translate back to itself.
TEST_F(KRNEventTranslation, CommandAndControlExchange) {
    EXPECT_EQ(MacToPCScanCode(0x3B), 0x1D);
    EXPECT_EQ(MacToPCScanCode(0x37), 0x00);
    EXPECT_EQ(PCVirtualToMacScanCode(0x11), 0x3B);
    RemapKeyTables(true);
    EXPECT_EQ(MacToPCScanCode(0x37), 0x1D);
    EXPECT_EQ(MacToPCScanCode(0x3B), 0x00);
    EXPECT_EQ(MacScanCodeToPCVirtual(0x37), 0x11);
    EXPECT_EQ(MacScanCodeToPCVirtual(0x3B), 0x00);
    EXPECT_EQ(PCVirtualToMacScanCode(0x11), 0x37);
    RemapKeyTables(false);
    EXPECT_EQ(MacScanCodeToPCVirtual(0x3B), 0x11);
    EXPECT_EQ(PCVirtualToMacScanCode(0x11), 0x3B);
    // The top bit is masked off, so 0x80 is looked up as key 0x00, the letter A.
    EXPECT_EQ(MacScanCodeToPCVirtual(0x80 | 0x00), 0x41) << "the low 7 bits";
}

// The right and bottom edges lie outside the rectangle: with a width of 800 the last valid x is
// 799. The result is true only when the point had to be changed.
TEST_F(KRNEventTranslation, PinRectKeepsThePointInside) {
    struct Case {
        float x, y;
        float expectedX, expectedY;
        bool moved;
    };
    const Case kCases[] = {{800, 10, 799, 10, true}, {-5, 10, 0, 10, true},       {400, 600, 400, 599, true},
                           {10, -1, 10, 0, true},    {799, 599, 799, 599, false}, {0, 0, 0, 0, false}};
    for (const Case& c : kCases) {
        float x = c.x;
        float y = c.y;
        EXPECT_EQ(_CGPinRect(0, 0, 800, 600, &x, &y), c.moved);
        EXPECT_EQ(x, c.expectedX);
        EXPECT_EQ(y, c.expectedY);
    }
}

TEST_F(KRNEventTranslation, ClipMousePinsToTheCapturedDisplay) {
    // Declared before the preferences, so that it outlives them.
    vx::testing::TempHome home;
    vx::host::Preferences preferences("vxtest.clip.test");
    KRN::SetPreferencesStore(&preferences);
    KRN::SetPrefAsSInt32("ClipMouse", 1);
    GameDisplay::SetCaptureDisplays(true);
    ASSERT_EQ(GameDisplay::SetGameDisplay(GameDisplay::kModeFullScreen, 1, 800, 600, 32, 0,
                                          POINT{GameDisplay::kLocationNotSet, GameDisplay::kLocationNotSet},
                                          0, 0),
              0);
    ASSERT_TRUE(GameDisplay::IsDisplayCaptured());
    // The game screen is 800 x 600, so 900 is pulled back to 799 and -20 up to 0.
    POINT point{900, -20};
    PinMouseCoords(&point, true);
    EXPECT_EQ(point.x, 799);
    EXPECT_EQ(point.y, 0);
    int32_t x, y;
    mDisplay.MousePosition(x, y);
    EXPECT_EQ(x, 799) << "the cursor was warped there";
    POINT inside{10, 10};
    PinMouseCoords(&inside, true);
    EXPECT_EQ(inside.x, 10);
    // The store is a local of this test, so the global pointer to it is dropped before it goes out
    // of scope.
    KRN::SetPreferencesStore(nullptr);
}
