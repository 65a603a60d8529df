#pragma once

#include "shell/Win32Types.h"

// The keyboard and mouse-button state of the Win32 emulation. GetKeyState answers from the state
// the event translation keeps (KRN::mKeyMap and the mouse-button flags, shell/KRNShellState.h);
// GetAsyncKeyState from the host's live state (KRN::GetCursorServices, shell/Win32Cursor.h). A key
// that is down reads 0x8000 (0xFFFF8000 as a signed number), one that is up 0. Main thread.

typedef void* HKL;

constexpr int VK_LBUTTON = 0x01;
constexpr int VK_RBUTTON = 0x02;
constexpr int VK_MBUTTON = 0x04;
constexpr int VK_XBUTTON1 = 0x05;
constexpr int VK_XBUTTON2 = 0x06;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_NUMLOCK = 0x90;

constexpr SHORT kKeyStateDown = static_cast<SHORT>(0x8000);

// The mouse buttons from the shell's flags; VK_CAPITAL 1 while Caps Lock is on (else 0); VK_NUMLOCK
// always 1; any other key from its Mac key code's bit in the key map.
SHORT GetKeyState(int virtualKey);
// The live state. VK_CONTROL reads 0 while Command stands for Control and a Command-click for a
// right click, Command is held and the mouse button is down (that click is a right click, not a
// Control-click). VK_LBUTTON the live button; VK_RBUTTON, VK_MBUTTON the shell's flags;
// VK_CAPITAL the live Caps Lock (1 or 0); VK_NUMLOCK 1; any other key its live state.
SHORT GetAsyncKeyState(int virtualKey);
// 0x0400.
HKL GetKeyboardLayout(DWORD threadId);
