/*
 * Turns host input events into Win32 messages and keeps the key, button and table state that this
 * needs. EventToMessage is the entry: it clears the message, stamps the time and branches to the
 * key, text or mouse translator, which picks the target window and fills in wParam and lParam.
 * Mouse positions go to global coordinates first, are pinned there, and are then made relative to
 * the display or window. The key tables fill in stages on first use: built-in defaults, then the
 * host's layout, then the inverse table derived from both. The state is plain globals without
 * locks, so calls belong on one thread.
 */
#include "shell/KRNEventTranslation.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"
#include "shell/KRNConvertEncoding.h"
#include "shell/KRNConvertTime.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/KRNLanguage.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNShellState.h"
#include "shell/Win32Ime.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"

using vx::host::Event;
using vx::host::EventKind;

namespace {

// Indexed by Mac key code, sixteen entries to a row, with the row's first index in hex behind it.
// This is the pristine copy; lookups read sScan, which RemapKeyTables may change.
constexpr uint8_t kScanDefaults[128] = {
    0x1E, 0x1F, 0x20, 0x21, 0x23, 0x22, 0x2C, 0x2D, 0x2E, 0x2F, 0x00, 0x30, 0x10, 0x11, 0x12, 0x13, // 00
    0x15, 0x14, 0x02, 0x03, 0x04, 0x05, 0x07, 0x06, 0x0D, 0x0A, 0x08, 0x0C, 0x09, 0x0B, 0x1B, 0x18, // 10
    0x16, 0x1A, 0x17, 0x19, 0x1C, 0x26, 0x24, 0x28, 0x25, 0x27, 0x2B, 0x33, 0x35, 0x31, 0x32, 0x34, // 20
    0x0F, 0x39, 0x29, 0x0E, 0x00, 0x01, 0x00, 0x00, 0x2A, 0x3A, 0x38, 0x1D, 0x00, 0x00, 0x00, 0x00, // 30
    0x00, 0x53, 0x00, 0x37, 0x00, 0x4E, 0x00, 0xC5, 0x00, 0x00, 0x00, 0xB5, 0x9C, 0x00, 0x4A, 0x00, // 40
    0x00, 0x8D, 0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x00, 0x48, 0x49, 0x00, 0x00, 0x00, // 50
    0x3F, 0x40, 0x41, 0x3D, 0x42, 0x43, 0x00, 0x57, 0x00, 0xB7, 0x00, 0x46, 0x00, 0x44, 0x00, 0x58, // 60
    0x00, 0x45, 0xD2, 0xC7, 0xC9, 0xD3, 0x3E, 0xCF, 0x3C, 0xD1, 0x3B, 0xCB, 0xCD, 0xD0, 0xC8, 0x00, // 70
};

// Same indexing as the scan table. An entry stays in force wherever the layout pass finds no
// replacement for its key.
constexpr uint8_t kVirtualDefaults[128] = {
    0x41, 0x53, 0x44, 0x46, 0x48, 0x47, 0x5A, 0x58, 0x43, 0x56, 0x00, 0x42, 0x51, 0x57, 0x45, 0x52, // 00
    0x59, 0x54, 0x31, 0x32, 0x33, 0x34, 0x36, 0x35, 0xBB, 0x39, 0x37, 0xBD, 0x38, 0x30, 0xDD, 0x4F, // 10
    0x55, 0xDB, 0x49, 0x50, 0x0D, 0x4C, 0x4A, 0xDE, 0x4B, 0xBA, 0xDC, 0xBC, 0xBF, 0x4E, 0x4D, 0xBE, // 20
    0x09, 0x20, 0xC0, 0x08, 0x00, 0x1B, 0x00, 0x00, 0x10, 0x14, 0x12, 0x11, 0x00, 0x00, 0x00, 0x00, // 30
    0x00, 0x6E, 0x00, 0x6A, 0x00, 0x6B, 0x00, 0x90, 0x00, 0x00, 0x00, 0x6F, 0x0D, 0x00, 0x6D, 0x00, // 40
    0x00, 0xBB, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x00, 0x68, 0x69, 0x00, 0x00, 0x00, // 50
    0x74, 0x75, 0x76, 0x72, 0x77, 0x78, 0x00, 0x7A, 0x00, 0x2C, 0x00, 0x91, 0x00, 0x79, 0x00, 0x7B, // 60
    0x00, 0x13, 0x2D, 0x24, 0x21, 0x2E, 0x73, 0x23, 0x71, 0x22, 0x70, 0x25, 0x27, 0x28, 0x26, 0x00, // 70
};

constexpr uint8_t kKeyCommand = 0x37;
constexpr uint8_t kKeyShift = 0x38;
constexpr uint8_t kKeyOption = 0x3A;
constexpr uint8_t kKeyControl = 0x3B;
constexpr uint8_t kVirtualControl = 0x11;
constexpr uint8_t kVirtualF10 = 0x79;
constexpr uint8_t kVirtualMenu = 0x12;

// Working copies, valid only once CopyDefaults has run, so the lookups call it, directly or
// through the layout pass, before they read.
uint8_t sScan[128];
uint8_t sVirtual[128];
uint8_t sInverse[256];
bool sTablesCopied = false;
bool sLayoutDone = false;
// Cleared whenever sVirtual changes, so that the next inverse lookup rebuilds sInverse.
bool sInverseValid = false;
bool sExchangeOn = false;
// -1 means that the preference has not been read yet; after the first read the value is 0 or more.
int32_t sClipMouse = -1;
// The part of a wheel turn, between -1 and 1, that has not yet made a whole notch.
float sWheelRemainder = 0;

// Copies once only: a second copy would wipe out the layout entries and the Command/Control
// exchange already written into the working tables.
void CopyDefaults() {
    if (sTablesCopied)
        return;
    std::memcpy(sScan, kScanDefaults, sizeof sScan);
    std::memcpy(sVirtual, kVirtualDefaults, sizeof sVirtual);
    sTablesCopied = true;
}

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

bool IsCapital(char32_t c) {
    return c >= 'A' && c <= 'Z';
}

// The Mac Roman byte of a character, or 0 when Mac Roman lacks it.
uint8_t MacRomanOf(char32_t c) {
    if (c < 0x80)
        return static_cast<uint8_t>(c);
    // Built on the first non-ASCII character by converting the bytes 0x80 to 0xFF to UTF-8 one at
    // a time and decoding the result. Byte 0x8E becomes C3 A9, which decodes as (0x03 << 6) | 0x29
    // = 0xE9, so U+00E9 maps back to 0x8E. Sequences of two and three bytes are enough for Mac
    // Roman's characters.
    static const std::unordered_map<char32_t, uint8_t> table = [] {
        std::unordered_map<char32_t, uint8_t> map;
        for (int byte = 0x80; byte <= 0xFF; ++byte) {
            char source[2] = {static_cast<char>(byte), 0};
            char utf8[8] = {};
            if (!ConvertEncodedCString(source, utf8, sizeof utf8, kTextEncodingMacRoman, kTextEncodingUTF8))
                continue;
            const auto* b = reinterpret_cast<const unsigned char*>(utf8);
            char32_t value = 0;
            if (b[0] >= 0xE0)
                value = ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
            else if (b[0] >= 0xC0)
                value = ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
            if (value)
                map.emplace(value, static_cast<uint8_t>(byte));
        }
        return map;
    }();
    const auto found = table.find(c);
    return found == table.end() ? 0 : found->second;
}

// The masks keep a negative x from spilling into y's half: (-1, 5) packs to 0x0005FFFF. A reader
// has to take each half as a signed 16-bit number to get -1 back.
LPARAM PackPoint(POINT point) {
    return static_cast<LPARAM>((static_cast<uint32_t>(point.x) & 0xFFFF) |
                               ((static_cast<uint32_t>(point.y) & 0xFFFF) << 16));
}

// One bit for each key, eight to a byte: key 0x37 (55) is bit 7 of byte 6. Codes from 128 up are
// ignored, and IsPressed reads the map with the same arithmetic.
void SetKeyBit(uint8_t key, bool down) {
    if (key >= 128)
        return;
    if (down)
        KRN::mKeyMap[key / 8] = static_cast<uint8_t>(KRN::mKeyMap[key / 8] | (1u << (key % 8)));
    else
        KRN::mKeyMap[key / 8] = static_cast<uint8_t>(KRN::mKeyMap[key / 8] & ~(1u << (key % 8)));
}

HWND KeyTarget() {
    const HWND focus = GetFocus();
    return focus ? focus : GetActiveHWND();
}

// The origin of the display the game uses, for display-relative points.
POINT DisplayOrigin() {
    vx::host::ScreenRect bounds;
    GameDisplay::GetDisplayBounds(&bounds);
    return POINT{bounds.x, bounds.y};
}

// Fills in the message, records the key in the map and then runs the hook. A key without a table
// entry still gives a message, with virtual key 0.
bool TranslateKey(const Event& event, tagMSG* msg) {
    msg->hwnd = KeyTarget();
    const uint8_t key = event.keyCode;
    // The range is tested here because the lookup functions mask the code to seven bits, which
    // would turn 0x80 into key 0.
    const uint8_t scan = key < 128 ? MacToPCScanCode(key) : 0;
    const uint8_t virtualKey = key < 128 ? MacScanCodeToPCVirtual(key) : 0;
    uint32_t lParam = event.kind == EventKind::kKeyRepeat ? 1 : 0;
    // The low seven bits of the scan code go to bits 16 to 22, and its bit 7 becomes the
    // extended-key flag, bit 24. Scan code 0x9C on a first press gives 0x011C0000; its release
    // adds bits 30 and 31 and gives 0xC11C0000.
    lParam |= static_cast<uint32_t>(scan & 0x7F) << 16;
    if (scan & 0x80)
        lParam |= 1u << 24;
    const bool up = event.kind == EventKind::kKeyUp;
    // The system variants depend on the key itself, not on the modifiers held: a letter pressed
    // with Option down is still a plain WM_KEYDOWN.
    const bool system = virtualKey == kVirtualF10 || virtualKey == kVirtualMenu;
    if (up) {
        msg->message = system ? WM_SYSKEYUP : WM_KEYUP;
        lParam |= 0xC0000000u;
    } else {
        msg->message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    }
    msg->wParam = virtualKey;
    msg->lParam = static_cast<LPARAM>(lParam);
    SetKeyBit(key, !up);
    // Kept as a signed char, so Mac Roman byte 0x8E is stored as -114; a character that Mac Roman
    // lacks gives 0.
    msg->charCode = static_cast<int8_t>(MacRomanOf(event.character));
    msg->modifiers = event.modifiers;
    // The hook sees the finished wParam and lParam after the key map has been updated. Its result
    // is not used, so it cannot hold the message back.
    if (HOOKPROC hook = MacGetWindowsHook(1))
        hook(0, msg->wParam, msg->lParam);
    return true;
}

// Typed text that came without a key (input methods): WM_CHAR messages, the first one returned and the
// rest queued behind it.
bool TranslateText(const Event& event, tagMSG* msg) {
    // The system code page of this port is UTF-8, which is what the canvas and the text controls
    // assemble: each byte of a whole character is one WM_CHAR, sign-extended as a signed char. A
    // character cut off at the end of the event's text is dropped whole.
    const HWND target = KeyTarget();
    bool first = true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(event.text);
    size_t i = 0;
    // Bounded by the array's size, so text that fills it without a terminating zero is not read
    // past its end.
    const size_t length = strnlen(event.text, sizeof event.text);
    while (i < length) {
        // The lead byte gives the length of the sequence; a stray continuation byte counts as a
        // character of its own. U+00E9 arrives as C3 A9, so -61 is returned in the caller's
        // message and -87 is queued behind it.
        const size_t size = bytes[i] < 0x80    ? 1
                            : bytes[i] >= 0xF0 ? 4
                            : bytes[i] >= 0xE0 ? 3
                            : bytes[i] >= 0xC0 ? 2
                                               : 1;
        if (i + size > length)
            break;
        for (size_t k = 0; k < size; ++k) {
            tagMSG character{};
            character.hwnd = target;
            character.message = WM_CHAR;
            character.wParam =
                static_cast<WPARAM>(static_cast<intptr_t>(static_cast<signed char>(bytes[i + k])));
            character.lParam = 1;
            character.time = msg->time;
            character.pt = msg->pt;
            if (first) {
                *msg = character;
                first = false;
            } else {
                QueueMSG(&character, false);
            }
        }
        i += size;
    }
    // Empty text, or text with only a cut-off character, leaves the caller's message without a
    // WM_CHAR and gives false.
    return !first;
}

bool TranslateMouse(const Event& original, tagMSG* msg, HWND windowTarget) {
    // A copy, because the right-click emulation rewrites the button and the modifiers, and
    // AddModifiersToMessage has to see the rewritten values.
    Event event = original;
    msg->hwnd = windowTarget ? windowTarget : GetActiveHWND();
    switch (event.kind) {
    case EventKind::kMouseDown:
    case EventKind::kMouseUp: {
        const bool down = event.kind == EventKind::kMouseDown;
        // The flag set by the press makes the matching release a right-button one too, even if
        // Command was let go in between. Command is taken out of the modifiers so that, with
        // Command remapped to Control, the emulated click does not also carry MK_CONTROL.
        if (event.button == 1 &&
            (KRN::mSimulatingRightClick ||
             (down && KRN::mCommandClickIsRightClick && (event.modifiers & vx::host::kModifierCommand)))) {
            KRN::mSimulatingRightClick = down;
            event.modifiers = static_cast<uint16_t>(event.modifiers & ~vx::host::kModifierCommand);
            event.button = 2;
        }
        struct Button {
            bool* flag;
            UINT down, doubleClick, up;
        };
        const Button buttons[] = {
            {&KRN::mLeftMouseButton, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP},
            {&KRN::mRightMouseButton, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, WM_RBUTTONUP},
            {&KRN::mMiddleMouseButton, WM_MBUTTONDOWN, WM_MBUTTONDBLCLK, WM_MBUTTONUP},
            {&KRN::mXMouseButton1, WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_XBUTTONUP},
            {&KRN::mXMouseButton2, WM_XBUTTONDOWN, WM_XBUTTONDBLCLK, WM_XBUTTONUP},
        };
        // A button number outside 1 to 5 changes no flag and still returns true, with message
        // number 0 and the position filled in.
        msg->message = 0;
        if (event.button >= 1 && event.button <= 5) {
            const Button& button = buttons[event.button - 1];
            *button.flag = down;
            // A click count of 3 or more also gives the double-click message, and a release
            // ignores the count.
            msg->message = !down ? button.up : event.clickCount > 1 ? button.doubleClick : button.down;
        }
        msg->lParam = PackPoint(msg->pt);
        AddModifiersToMessage(event, msg);
        return true;
    }
    case EventKind::kMouseMoved:
        if (KRN::mCursorLevel < 0) {
            // A hidden cursor stays where it is; the motion still arrives.
            msg->pt.x += static_cast<LONG>(event.deltaX);
            msg->pt.y += static_cast<LONG>(event.deltaY);
        }
        msg->message = WM_MOUSEMOVE;
        msg->lParam = PackPoint(msg->pt);
        AddModifiersToMessage(event, msg);
        return true;
    case EventKind::kMouseWheel: {
        msg->message = WM_MOUSEWHEEL;
        // The fractional amount is preferred; the whole-number delta serves only when that amount
        // is zero.
        const float amount =
            event.wheelAmount != 0 ? event.wheelAmount : static_cast<float>(event.wheelDelta);
        // A turn the other way starts afresh rather than first paying back the old remainder.
        if ((sWheelRemainder > 0 && amount < 0) || (sWheelRemainder < 0 && amount > 0))
            sWheelRemainder = 0;
        // Three turns of 0.4 leave 0.4, then 0.8, then reach 1.2: the third sends one notch and
        // keeps about 0.2. The first two still produce a WM_MOUSEWHEEL, with a delta of 0.
        // Truncation toward zero makes both directions behave alike.
        sWheelRemainder += amount;
        const float notches = std::trunc(sWheelRemainder);
        sWheelRemainder -= notches;
        const int32_t delta = static_cast<int32_t>(notches) * WHEEL_DELTA;
        // The signed delta goes into the high word: one notch forward is 0x00780000, one back is
        // 0xFF880000. This must come before AddModifiersToMessage, which only adds bits to wParam.
        msg->wParam = static_cast<WPARAM>((static_cast<uint32_t>(delta) & 0xFFFF) << 16);
        msg->lParam = PackPoint(msg->pt);
        AddModifiersToMessage(event, msg);
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool EventToMessage(const Event& event, tagMSG* msg) {
    if (!msg)
        return false;
    *msg = tagMSG{};
    msg->time = GetTickCount();
    switch (event.kind) {
    case EventKind::kKeyDown:
    case EventKind::kKeyRepeat:
    case EventKind::kKeyUp:
        return TranslateKey(event, msg);
    case EventKind::kModifiersChanged:
        // A modifier change gives no message; it only brings these four key bits into line with
        // the event's flags, so that IsPressed answers correctly.
        SetKeyBit(kKeyShift, (event.modifiers & vx::host::kModifierShift) != 0);
        SetKeyBit(kKeyCommand, (event.modifiers & vx::host::kModifierCommand) != 0);
        SetKeyBit(kKeyOption, (event.modifiers & vx::host::kModifierOption) != 0);
        SetKeyBit(kKeyControl, (event.modifiers & vx::host::kModifierControl) != 0);
        return false;
    case EventKind::kTextInput:
        // The input-method composition gets the text first; only when it declines is the text
        // split into WM_CHAR messages.
        if (KRN::GetHostImeComposition().Input(KeyTarget(), event.text, msg))
            return true;
        return TranslateText(event, msg);
    case EventKind::kTextEditing:
        return KRN::GetHostImeComposition().Edit(KeyTarget(), event.text, event.editCursor,
                                                 event.editSelection, msg);
    case EventKind::kMouseDown:
    case EventKind::kMouseUp:
    case EventKind::kMouseMoved:
    case EventKind::kMouseWheel: {
        const HWND hwnd = GetHWNDFromWindowRef(event.window);
        // The origin comes from the event's own host window, while hwnd may be the front window
        // standing in for it on a captured display. Without a window record the origin stays (0,
        // 0), so the event's coordinates count as global.
        HWND_Mac* window = HWND_Mac::FromHandle(HWND_Mac::FromHostWindow(event.window));
        POINT origin{0, 0};
        if (window && window->HostWindow()) {
            const vx::host::ScreenRect bounds = window->HostWindow()->ContentBounds();
            origin = POINT{bounds.x, bounds.y};
        }
        // With the content at (100, 50), an event at (10, 20) is global (110, 70). On a captured
        // display whose origin is (0, 0) the message keeps (110, 70); without capture the origin
        // is taken off again and gives (10, 20). Pinning has to come in between, since it works in
        // global coordinates.
        POINT global{origin.x + event.x, origin.y + event.y};
        PinMouseCoords(&global, false);
        const bool captured = GameDisplay::IsDisplayCaptured();
        if (event.kind == EventKind::kMouseWheel) {
            // The wheel reports where it turned in global coordinates.
            msg->pt = global;
        } else if (captured) {
            const POINT display = DisplayOrigin();
            msg->pt = POINT{global.x - display.x, global.y - display.y};
        } else {
            msg->pt = POINT{global.x - origin.x, global.y - origin.y};
        }
        return TranslateMouse(event, msg, hwnd);
    }
    default:
        return false;
    }
}

void ResetWheelAccumulator() {
    sWheelRemainder = 0;
}

// Adds to wParam and never clears it, so the caller must have stored the wheel delta already and
// the button flags must be up to date.
void AddModifiersToMessage(const Event& event, tagMSG* msg) {
    WPARAM bits = 0;
    if (event.modifiers & vx::host::kModifierShift)
        bits |= MK_SHIFT;
    // With the remapping on, Command alone stands for Control, and the real Control key no longer
    // sets MK_CONTROL.
    const uint16_t control =
        KRN::mRemapCommandToControl ? vx::host::kModifierCommand : vx::host::kModifierControl;
    if (event.modifiers & control)
        bits |= MK_CONTROL;
    if (event.button == 1 || event.button == 2) {
        if (KRN::mLeftMouseButton)
            bits |= MK_LBUTTON;
        if (KRN::mRightMouseButton)
            bits |= MK_RBUTTON;
    }
    if (KRN::mMiddleMouseButton)
        bits |= MK_MBUTTON;
    if (KRN::mXMouseButton1)
        bits |= MK_XBUTTON1;
    if (KRN::mXMouseButton2)
        bits |= MK_XBUTTON2;
    if (msg->message >= WM_XBUTTONDOWN && msg->message <= WM_XBUTTONDBLCLK) {
        if (KRN::mXMouseButton1)
            bits |= 0x00010000;
        if (KRN::mXMouseButton2)
            bits |= 0x00020000;
    }
    msg->wParam |= bits;
}

void AddMouseLocationToMessage(POINT point, tagMSG* msg) {
    if (msg)
        msg->lParam = PackPoint(point);
}

// Needs only the defaults, because the layout pass changes virtual keys and not scan codes.
uint8_t MacToPCScanCode(uint8_t macKeyCode) {
    CopyDefaults();
    return sScan[macKeyCode & 0x7F];
}

uint8_t MacScanCodeToPCVirtual(uint8_t macKeyCode) {
    InitMacScanCodeToPCVirtualTable();
    return sVirtual[macKeyCode & 0x7F];
}

// 0 answers for a virtual key that no entry holds, and it is also the code of the key at index 0.
uint8_t PCVirtualToMacScanCode(uint8_t virtualKey) {
    InitPCVirtualToMacScanCodeTable();
    return sInverse[virtualKey];
}

// Runs once: asks the layout what each key types without and with Shift, and replaces the virtual
// keys that depend on it. A language change after that is not picked up until the tables are
// reset.
void InitMacScanCodeToPCVirtualTable() {
    CopyDefaults();
    if (sLayoutDone)
        return;
    sLayoutDone = true;
    vx::host::KeyboardLayout& layout = KRN::GetKeyboardLayout();
    const int32_t language = KRN::GetCurrentLanguage();
    for (uint8_t k = 0; k < 128; ++k) {
        const char32_t u = layout.Character(k, false);
        const char32_t s = layout.Character(k, true);
        uint8_t entry = 0;
        // Above code 70 only capital letters replace an entry, so the default 0x60 at 0x52 stays
        // even where the layout answers a digit.
        if (k > 70) {
            if (IsCapital(s))
                entry = static_cast<uint8_t>(s);
        } else if (IsDigit(u)) {
            // Digits win over the language rules, first unshifted and then shifted. On a layout
            // that types '&' plain and '1' with Shift, the key becomes 0x31, the virtual key of
            // the digit.
            entry = static_cast<uint8_t>(u);
        } else if (IsDigit(s)) {
            entry = static_cast<uint8_t>(s);
        } else {
            switch (language) {
            case KRN::kLanguageEnglish: {
                const auto punctuation = [](char32_t c) {
                    return c == '+' || c == ',' || c == '-' || c == '.';
                };
                // Adding 144 turns the four characters into their Windows virtual keys: '+' is 43
                // and gives 0xBB, ',' 0xBC, '-' 0xBD and '.' 0xBE. The shifted character counts
                // too, so a key with '=' plain and '+' shifted also gives 0xBB.
                if (punctuation(u))
                    entry = static_cast<uint8_t>(u + 144);
                else if (punctuation(s))
                    entry = static_cast<uint8_t>(s + 144);
                else if (IsCapital(s))
                    entry = static_cast<uint8_t>(s);
                break;
            }
            case KRN::kLanguageGerman:
                if (u == '-')
                    entry = 0xDB;
                else if (u == '+')
                    entry = 0xDD;
                else if (u == ',')
                    entry = 0xBC;
                else if (u == '.')
                    entry = 0xBE;
                else if (IsCapital(s))
                    entry = static_cast<uint8_t>(s);
                break;
            case KRN::kLanguageFrench:
                if (u == '+' || s == '+')
                    entry = 0xBB;
                else if (u == ',' || s == ',')
                    entry = 0xBE;
                else if (u == '-' || s == '-')
                    entry = 0xDF;
                else if (u == '.' || s == '.')
                    entry = 0xBF;
                else if (IsCapital(s))
                    entry = static_cast<uint8_t>(s);
                break;
            default:
                // Letters are taken from the shifted character because a letter's virtual key
                // equals its ASCII capital: a key that types 'Z' with Shift becomes 0x5A, wherever
                // it sits.
                if (IsCapital(s))
                    entry = static_cast<uint8_t>(s);
                break;
            }
        }
        // 0 means that no rule applied, and the default entry stays.
        if (entry != 0)
            sVirtual[k] = entry;
    }
    sInverseValid = false;
}

void InitPCVirtualToMacScanCodeTable() {
    if (sInverseValid)
        return;
    // Must come before the inverse is filled, since the layout pass may still change sVirtual, and
    // before the valid flag is set, since that pass clears it.
    InitMacScanCodeToPCVirtualTable();
    std::memset(sInverse, 0, sizeof sInverse);
    // When two keys share a virtual key, the higher key code wins, because it is written last. In
    // the defaults 0x0D stands at 0x24 and at 0x4C, so its inverse is 0x4C.
    for (uint8_t k = 0; k < 127; ++k) {
        if (sVirtual[k] != 0)
            sInverse[sVirtual[k]] = k;
    }
    sInverseValid = true;
}

void RemapKeyTables(bool on) {
    if (on == sExchangeOn)
        return;
    // The tables must be complete before they are patched; a later first copy of the defaults
    // would undo the exchange.
    InitMacScanCodeToPCVirtualTable();
    if (on) {
        // Command takes over Control's scan code and virtual key, and Control is left with none.
        // The other branch puts back what the default tables hold for these two keys.
        sScan[kKeyCommand] = 0x1D;
        sScan[kKeyControl] = 0;
        sVirtual[kKeyControl] = 0;
        sVirtual[kKeyCommand] = kVirtualControl;
    } else {
        sScan[kKeyControl] = 0x1D;
        sScan[kKeyCommand] = 0;
        sVirtual[kKeyCommand] = 0;
        sVirtual[kKeyControl] = kVirtualControl;
    }
    // Without this the next call would take the old inverse as still valid and return at once.
    sInverseValid = false;
    InitPCVirtualToMacScanCodeTable();
    sExchangeOn = on;
}

// Drops the layout entries and the exchange together; the next virtual-key lookup reads the layout
// again.
void ResetKeyTablesForTesting() {
    sTablesCopied = false;
    sLayoutDone = false;
    sInverseValid = false;
    sExchangeOn = false;
    CopyDefaults();
}

bool _CGPinRect(float x, float y, float width, float height, float* pointX, float* pointY) {
    bool moved = false;
    if (*pointX < x) {
        *pointX = x;
        moved = true;
    } else if (*pointX >= x + width) {
        *pointX = x + width - 1;
        moved = true;
    }
    if (*pointY < y) {
        *pointY = y;
        moved = true;
    } else if (*pointY >= y + height) {
        *pointY = y + height - 1;
        moved = true;
    }
    return moved;
}

void PinMouseCoords(POINT* point, bool relative) {
    if (!point)
        return;
    if (sClipMouse < 0)
        sClipMouse = std::max(KRN::GetPrefAsSInt32("ClipMouse", 0), 0);
    if (sClipMouse <= 0 || !GameDisplay::IsDisplayCaptured())
        return;
    vx::host::ScreenRect bounds;
    if (!GameDisplay::GetDisplayBounds(&bounds))
        return;
    float x = static_cast<float>(point->x);
    float y = static_cast<float>(point->y);
    // The test and the warp need global coordinates, so a relative point is shifted by the
    // display's origin here and back afterwards. On a 1024 by 768 display at (1920, 0), relative
    // (1030, 10) becomes 2950, is pinned to 2943, and comes back as (1023, 10).
    if (relative) {
        x += static_cast<float>(bounds.x);
        y += static_cast<float>(bounds.y);
    }
    // A point already inside leaves early, so the cursor is warped only when it had strayed.
    if (!_CGPinRect(static_cast<float>(bounds.x), static_cast<float>(bounds.y),
                    static_cast<float>(bounds.width), static_cast<float>(bounds.height), &x, &y))
        return;
    KRN::GetDisplayServices().WarpMouse(static_cast<int32_t>(x), static_cast<int32_t>(y));
    if (relative) {
        x -= static_cast<float>(bounds.x);
        y -= static_cast<float>(bounds.y);
    }
    point->x = static_cast<LONG>(x);
    point->y = static_cast<LONG>(y);
}

void ResetPinningForTesting() {
    sClipMouse = -1;
}

HWND GetHWNDFromWindowRef(uint32_t hostWindowId) {
    if (HWND hwnd = HWND_Mac::FromHostWindow(hostWindowId))
        return hwnd;
    if (GameDisplay::IsDisplayCaptured()) {
        const std::vector<uint32_t> order = KRN::GetWindowFactory().FrontToBack();
        if (!order.empty())
            return HWND_Mac::FromHostWindow(order.front());
    }
    return nullptr;
}

uint32_t GetWindowRefFromHWND(HWND hwnd) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window && window->HostWindow() ? window->HostWindow()->Id() : 0;
}

// Host windows without an HWND are passed over; null means that none of them has one.
HWND GetActiveHWND() {
    for (uint32_t id : KRN::GetWindowFactory().FrontToBack()) {
        if (HWND hwnd = HWND_Mac::FromHostWindow(id))
            return hwnd;
    }
    return nullptr;
}

bool IsPressed(uint8_t macKeyCode) {
    if (macKeyCode >= 128)
        return false;
    // Only the answer is masked: the key map keeps Command's bit, so the key reads as down again
    // once both buttons are up.
    if (macKeyCode == kKeyCommand && KRN::mCommandClickIsRightClick &&
        (KRN::mLeftMouseButton || KRN::mRightMouseButton))
        return false;
    return (KRN::mKeyMap[macKeyCode / 8] >> (macKeyCode % 8)) & 1;
}

bool SetMacMouse(int32_t x, int32_t y) {
    return KRN::GetDisplayServices().WarpMouse(x, y);
}

namespace KRN {

void InstallEventTranslation() {
    SetEventTranslator(&EventToMessage);
}

} // namespace KRN
