#pragma once

#include "shell/Win32Message.h"

// Delivering messages to window procedures, the character messages of key messages and the
// default handling of messages. Main thread only.

// Posts the character message of a key-down message: WM_CHAR for WM_KEYDOWN, WM_SYSCHAR for
// WM_SYSKEYDOWN, with wParam = the character and the key message's lParam. Of the control
// characters only Enter (0x03, posted as 0x0D), Backspace, Return and Escape make one. With
// KRN::mRemapCommandToControl, Command-letter makes the letter's control character and Command
// with anything else makes none. Characters 0x80-0xFF are converted from Mac Roman to Windows
// Latin-1 and arrive sign-extended (0xE9 as -23); one that Latin-1 lacks arrives unconverted.
// TRUE for key messages (with or without a character), FALSE for any other message.
BOOL TranslateMessage(const tagMSG* msg);
// Calls the window procedure of msg's window, or, for a message without window, of the main window
// (with a null window handle), and returns its result. 0 for null, for a window that no longer
// lives, and when there is no window or no procedure.
LRESULT DispatchMessageA(const tagMSG* msg);
// Calls the window procedure of a live window directly and returns its result; 0 for null, a
// handle that is not a live window, or a window without procedure.
LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The default handling:
// - WM_ACTIVATE: active (low word 1) focuses the window, inactive (0) takes the focus away from it;
//   both record the state and answer 0; other states answer 1.
// - WM_PAINT: 0. WM_CLOSE: destroys the window; 0.
// - WM_WINDOWPOSCHANGED: sends WM_SIZE (cx, cy) and WM_MOVE (x, y) from the WINDOWPOS at lParam,
//   each packed as the low and high 16 bits; 0.
// - WM_TIMER: calls the timer procedure at lParam, if any, with the window, the id and the time; 0.
// - WM_IME_COMPOSITION: a result among the parts goes to the window as WM_CHAR messages
//   (KRN::DefaultImeComposition); 0.
// - Anything else: 1.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Hook slots 1-3. Nothing installs hooks, so every slot is empty; null for any other kind.
typedef LRESULT (*HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);
HOOKPROC MacGetWindowsHook(int kind);
