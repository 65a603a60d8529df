#pragma once

#include <cstdint>

#include "shell/Win32Types.h"

// The message queue of the Win32 emulation: one process-wide queue of posted messages, read by
// PeekMessageA together with the host's events and the timers (shell/Win32Timer.h).
//
// Threads: the main thread runs the message loop (PeekMessageA, GetMessageA, WaitMessage) and the
// windows. QueueMSG, PostMessageA and PostQuitMessage may be called from any thread; the queue is
// locked, and a post from another thread wakes a main thread that waits for messages.

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_KEYFIRST = 0x0100;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_KEYLAST = 0x0109;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEFIRST = 0x0200;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_XBUTTONDOWN = 0x020B;
constexpr UINT WM_XBUTTONUP = 0x020C;
constexpr UINT WM_XBUTTONDBLCLK = 0x020D;
constexpr UINT WM_MOUSELAST = 0x020D;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT PM_NOYIELD = 0x0002;

constexpr LPARAM HTCLIENT = 1;

// The message record. Beyond the Win32 fields it carries, for key messages made from host events,
// the key's Mac character code (sign-extended from 8 bits) and its modifier bits
// (vx::host::kModifier*). Messages made by the queue, the timers and the windows have both 0.
struct tagMSG {
    HWND hwnd; // Target window; null for a message to the thread (quit, timers without window).
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // GetTickCount when the message was made; a timer's due time.
    POINT pt;   // The mouse position when the message was made.
    int32_t charCode;
    uint16_t modifiers;
};
typedef tagMSG MSG;
typedef tagMSG* LPMSG;

// Puts a copy of the message into the queue. With `coalesce`, a WM_MOUSEMOVE or WM_PAINT replaces,
// in its place, the first queued message of the same number and window. A WM_MOUSEMOVE that was
// appended is followed by a WM_SETCURSOR (wParam = its window, lParam = HTCLIENT). Null does nothing.
void QueueMSG(const tagMSG* msg, bool coalesce);
// Removes every queued message for `hwnd`; with null, every queued message.
void PurgeMSGQueue(HWND_Mac* hwnd);

// The next message whose number lies in [min, max] (0, 0: any message except WM_NULL); WM_QUIT always
// matches. Looks at the posted messages first, then takes at most one host event without waiting
// (offered to the event handlers, else translated into a message), and only when that event made no
// message, at the timers. With PM_REMOVE the message is taken out of the queue (and a timer is
// rescheduled). `hWnd` is not used: every window matches. FALSE, with `msg` untouched, when there
// is none. Main thread.
BOOL PeekMessageA(LPMSG msg, HWND hWnd, UINT min, UINT max, UINT remove);
// Takes the next message in [min, max], waiting for one: FALSE for WM_QUIT, else TRUE. While it
// waits it blocks on the host event source until an event arrives, a message is posted or a timer
// is due. Main thread.
BOOL GetMessageA(LPMSG msg, HWND hWnd, UINT min, UINT max);
// Returns once a message is available, without taking it. Blocks as GetMessageA does. Main thread.
BOOL WaitMessage();

// Queues {hWnd, message, wParam, lParam} with coalescing, stamped with the time and the mouse
// position. TRUE. Any thread.
BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT to no window with wParam = exitCode. Any thread.
void PostQuitMessage(int exitCode);
