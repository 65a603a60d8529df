/*
 * Answers key and button queries, GetKeyState from the state recorded by the event translation and
 * GetAsyncKeyState mostly from the host's live state. The two can differ while an input event has
 * yet to be translated. Keys without a case of their own are first turned into a Mac key code and
 * looked up by that.
 */
#include "shell/Win32InputState.h"

#include "shell/KRNEventTranslation.h"
#include "shell/KRNShellState.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32MessageEvents.h"

namespace {

constexpr uint8_t kMacCapsLock = 0x39;
constexpr uint8_t kMacCommand = 0x37;

SHORT Down(bool down) {
    return down ? kKeyStateDown : 0;
}

// Each key has one bit: code 0x39 (57) is bit 1 of byte 7. Codes from 128 up read as not down,
// which keeps the byte index at 15 or less.
bool KeyMapBit(uint8_t macKeyCode) {
    return macKeyCode < 128 && (KRN::mKeyMap[macKeyCode / 8] >> (macKeyCode % 8)) & 1;
}

// The Mac key code of a virtual key; keys outside the table read as the code it gives for none.
uint8_t MacKeyOf(int virtualKey) {
    // Only the low byte counts, so 0x111 reads as 0x11.
    return PCVirtualToMacScanCode(static_cast<uint8_t>(virtualKey & 0xFF));
}

} // namespace

SHORT GetKeyState(int virtualKey) {
    switch (virtualKey) {
    case VK_LBUTTON:
        return Down(KRN::mLeftMouseButton);
    case VK_RBUTTON:
        return Down(KRN::mRightMouseButton);
    case VK_MBUTTON:
        return Down(KRN::mMiddleMouseButton);
    case VK_XBUTTON1:
        return Down(KRN::mXMouseButton1);
    case VK_XBUTTON2:
        return Down(KRN::mXMouseButton2);
    case VK_CAPITAL:
        // The low bit tells that a lock is on, unlike the high bit, which tells that a key is
        // held.
        return KeyMapBit(kMacCapsLock) ? 1 : 0;
    case VK_NUMLOCK:
        return 1;
    default:
        return Down(KeyMapBit(MacKeyOf(virtualKey)));
    }
}

SHORT GetAsyncKeyState(int virtualKey) {
    vx::host::CursorServices& live = KRN::GetCursorServices();
    switch (virtualKey) {
    case VK_CONTROL:
        if (KRN::mRemapCommandToControl && KRN::mCommandClickIsRightClick && live.LiveKeyDown(kMacCommand) &&
            (live.LiveMouseButtons() & vx::host::kLiveButtonLeft))
            return 0;
        return Down(live.LiveKeyDown(MacKeyOf(virtualKey)));
    case VK_LBUTTON:
        return Down((live.LiveMouseButtons() & vx::host::kLiveButtonLeft) != 0);
    case VK_RBUTTON:
        return Down(KRN::mRightMouseButton);
    case VK_MBUTTON:
        return Down(KRN::mMiddleMouseButton);
    case VK_CAPITAL:
        return live.LiveCapsLock() ? 1 : 0;
    case VK_NUMLOCK:
        return 1;
    default:
        return Down(live.LiveKeyDown(MacKeyOf(virtualKey)));
    }
}

HKL GetKeyboardLayout(DWORD) {
    return reinterpret_cast<HKL>(static_cast<uintptr_t>(0x0400));
}
