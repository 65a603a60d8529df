#include "shell/Win32MessageDispatch.h"

#include "host/VXHostEvents.h"
#include "shell/KRNConvertEncoding.h"
#include "shell/KRNConvertTime.h"
#include "shell/Win32Ime.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Timer.h"
#include "shell/Win32Window.h"

namespace {

constexpr int kHookSlotCount = 3;
HOOKPROC sHooks[kHookSlotCount] = {};

// The low and high 16 bits of a position or size, each taken modulo 2^16.
LPARAM PackWords(int low, int high) {
    return static_cast<LPARAM>((static_cast<uint32_t>(low) & 0xFFFF) |
                               ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}

WNDPROC ProcedureOf(HWND hwnd) {
    const HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window ? window->WindowProcedure() : nullptr;
}

} // namespace

BOOL TranslateMessage(const tagMSG* msg) {
    if (!msg)
        return FALSE;
    UINT characterMessage;
    switch (msg->message) {
    case WM_KEYDOWN:
        characterMessage = WM_CHAR;
        break;
    case WM_SYSKEYDOWN:
        characterMessage = WM_SYSCHAR;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return TRUE;
    default:
        return FALSE;
    }

    unsigned char c = static_cast<unsigned char>(msg->charCode);
    if (c < 0x20 || c == 0x7F) {
        if (c != 0x03 && c != 0x08 && c != 0x0D && c != 0x1B)
            return TRUE;
        // The Enter key types 0x03; Win32 programs expect a carriage return from it.
        if (c == 0x03)
            c = 0x0D;
    }
    if (KRN::mRemapCommandToControl && (msg->modifiers & vx::host::kModifierCommand)) {
        if (c >= 0x41 && c <= 0x5F)
            c -= 0x40;
        else if (c >= 0x61 && c <= 0x7A)
            c -= 0x60;
        else
            return TRUE;
    }
    char converted[2] = {static_cast<char>(c), '\0'};
    if (c >= 0x80) {
        // A character that Latin-1 lacks leaves the buffer as it was: it arrives unconverted.
        ConvertEncodedCString(converted, converted, sizeof converted, kTextEncodingMacRoman,
                              kTextEncodingWindowsLatin1);
    }
    // The character is taken as a signed byte, so characters from 0x80 on arrive sign-extended.
    const auto character = static_cast<intptr_t>(static_cast<signed char>(converted[0]));
    PostMessageA(msg->hwnd, characterMessage, static_cast<WPARAM>(character), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const tagMSG* msg) {
    if (!msg)
        return 0;
    WNDPROC procedure;
    if (msg->hwnd) {
        // A message may outlive its window (posted from another thread after the window went);
        // it is then dropped instead of reaching a dead record.
        procedure = ProcedureOf(msg->hwnd);
    } else {
        procedure = ProcedureOf(HWND_Mac::GetMainHWND());
    }
    return procedure ? procedure(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const WNDPROC procedure = ProcedureOf(hwnd);
    return procedure ? procedure(hwnd, message, wParam, lParam) : 0;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(hwnd, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        switch (LOWORD(wParam)) {
        case 1:
            if (!HWND_Mac::IsHWND(hwnd))
                return 0;
            SetFocus(hwnd);
            if (HWND_Mac* window = HWND_Mac::FromHandle(hwnd))
                window->SetActive(true);
            return 0;
        case 0:
            if (!HWND_Mac::IsHWND(hwnd))
                return 0;
            if (GetFocus() == hwnd)
                SetFocus(nullptr);
            if (HWND_Mac* window = HWND_Mac::FromHandle(hwnd))
                window->SetActive(false);
            return 0;
        default:
            return 1;
        }
    case WM_PAINT:
        return 0;
    case WM_CLOSE:
        if (hwnd)
            DestroyWindow(hwnd);
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (position) {
            SendMessageA(hwnd, WM_SIZE, 0, PackWords(position->cx, position->cy));
            SendMessageA(hwnd, WM_MOVE, 0, PackWords(position->x, position->y));
        }
        return 0;
    }
    case WM_TIMER:
        if (lParam)
            reinterpret_cast<TIMERPROC>(lParam)(hwnd, WM_TIMER, wParam, GetTickCount());
        return 0;
    case WM_IME_COMPOSITION:
        return KRN::DefaultImeComposition(hwnd, lParam);
    default:
        return 1;
    }
}

HOOKPROC MacGetWindowsHook(int kind) {
    return kind >= 1 && kind <= kHookSlotCount ? sHooks[kind - 1] : nullptr;
}
