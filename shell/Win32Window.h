#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/VXHostEvents.h"
#include "shell/Win32Types.h"

namespace vx::host {
class Window;
}

// The windows of the Win32 emulation. Every window is an HWND_Mac record; most wrap a host window
// (made by CreateWindowExA), bare records (made directly) have none and only carry a procedure,
// window longs and the focus.
//
// Handles: an HWND is not the record's address but an identity of its own, handed out once per
// window and never again in the process. A handle names its window from the record's construction
// to its destruction (IsWindow); afterwards it names nothing, even when a new record takes the old
// one's memory. Every function that takes a handle looks it up first and refuses one that names
// no live window. Main thread only.

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
typedef uint16_t ATOM;
typedef void* HICON;
typedef void* HCURSOR;
typedef void* HMENU;

// Window-long indexes below 0. Each names a pointer-sized slot of its own; indexes of 0 and above
// are byte offsets into the window's extra bytes (the class's cbWndExtra).
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;
constexpr int GWL_WNDPROC = GWLP_WNDPROC;
constexpr int GWL_HINSTANCE = GWLP_HINSTANCE;
constexpr int GWL_HWNDPARENT = GWLP_HWNDPARENT;
constexpr int GWL_ID = GWLP_ID;
constexpr int GWL_USERDATA = GWLP_USERDATA;

constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
constexpr DWORD WS_EX_TRANSPARENT = 0x00000020;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWMINNOACTIVE = 7;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
constexpr int SW_SHOWDEFAULT = 10;
constexpr int SW_FORCEMINIMIZE = 11;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
#define HWND_TOP (reinterpret_cast<HWND>(static_cast<intptr_t>(0)))
#define HWND_BOTTOM (reinterpret_cast<HWND>(static_cast<intptr_t>(1)))
#define HWND_TOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<intptr_t>(-2)))
// As the parent of CreateWindowExA: a message-only window, which never becomes the main window.
#define HWND_MESSAGE (reinterpret_cast<HWND>(static_cast<intptr_t>(-3)))

constexpr UINT GA_PARENT = 1;
constexpr UINT GA_ROOT = 2;
constexpr UINT GA_ROOTOWNER = 3;

#define MAKEINTATOM(atom) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(atom))))

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

struct tagWNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
    HICON hIconSm;
};
typedef tagWNDCLASSEXA WNDCLASSEXA;

struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
};
typedef tagWNDCLASSA WNDCLASSA;

struct CREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
};

class HWND_Mac {
public:
    // A bare record: a live window with `extraBytes` zeroed extra bytes and `windowProcedure` (may be
    // null) as its GWLP_WNDPROC, without a host window. It becomes the main window when `notMain`
    // is false and there is none.
    HWND_Mac(HWND parent, WNDPROC windowProcedure, uint32_t extraBytes, bool notMain);
    // A record over a host window (CreateWindowExA): the class (may be null) gives the procedure,
    // the extra bytes and the instance.
    HWND_Mac(std::unique_ptr<vx::host::Window> window, bool isChild, HWND parent, const tagWNDCLASSEXA* windowClass,
             bool notMain);
    // Leaves the live list (its handle names nothing from then on), drops the messages queued for
    // the window and stops its timers; the main window leaves no main window behind, and a focused
    // one no focus. Use DestroyWindow, which tells the window first.
    ~HWND_Mac();
    HWND_Mac(const HWND_Mac&) = delete;
    HWND_Mac& operator=(const HWND_Mac&) = delete;

    // The window's handle.
    HWND Handle() const { return mHandle; }
    // The live record a handle names; null for null and for any handle that names no live window.
    static HWND_Mac* FromHandle(HWND hwnd);
    // Whether `hwnd` names a live window (false for null).
    static bool IsHWND(HWND hwnd) { return FromHandle(hwnd) != nullptr; }
    // The first window made that is not marked not-main, while it lives; else null.
    static HWND GetMainHWND();
    // The window of a host window id, or null.
    static HWND FromHostWindow(uint32_t hostWindowId);

    // Both return the previous (or current) value, and 0 with nothing changed for an index that
    // names no slot or lies outside the extra bytes.
    LONG_PTR SetWindowLongPtrA(int index, LONG_PTR value);
    LONG_PTR GetWindowLongPtrA(int index) const;

    WNDPROC WindowProcedure() const;
    HWND Parent() const { return mParent; }
    bool IsChild() const { return mIsChild; }
    // The host window; null for bare records.
    vx::host::Window* HostWindow() const { return mWindow.get(); }
    bool IsWindowRecord() const { return mWindow != nullptr; }
    // The last activation state the window was told of (WM_ACTIVATE).
    bool IsActive() const { return mActive; }
    void SetActive(bool active) { mActive = active; }
    // Set once DestroyWindow has begun, so that a second DestroyWindow from inside the window's
    // own WM_DESTROY does not destroy it twice.
    bool IsBeingDestroyed() const { return mBeingDestroyed; }
    void SetBeingDestroyed() { mBeingDestroyed = true; }

private:
    static constexpr int kReservedLongCount = 7;
    static int ReservedSlot(int index);
    void Register(bool notMain);

    HWND mHandle = nullptr;
    std::unique_ptr<vx::host::Window> mWindow;
    std::vector<uint8_t> mExtra;
    LONG_PTR mReservedLongs[kReservedLongCount] = {};
    HWND mParent;
    bool mIsChild = false;
    bool mActive = false;
    bool mBeingDestroyed = false;
};

// Window classes. Registration copies the record (the class-name pointer inside stays the
// caller's) and gives it the next atom, 1 first; records are kept for the whole run.
// RegisterClassExA: 0 for a name already registered (no error) and, with ERROR_INVALID_PARAMETER,
// for null.
ATOM RegisterClassExA(const tagWNDCLASSEXA* windowClass);
ATOM RegisterClassA(const tagWNDCLASSA* windowClass);
// The class of a name or of an atom (a value up to 0xFFFF); null when there is none. Names are
// compared exactly. Nothing registers wide names, so a wide name is never found.
const tagWNDCLASSEXA* _FindWindowClassExA(const char* name);
const tagWNDCLASSEXA* _FindWindowClassExW(const wchar_t* name);
// Fills nothing and returns 0.
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR name, tagWNDCLASSA* windowClass);

// A window on a host window: placed on the game display (CW_USEDEFAULT centres it), kept on the
// display, WM_CREATE sent with the CREATESTRUCT. Null for an unknown class or when the host refuses.
// With HWND_MESSAGE as the parent the window has no parent and never becomes the main window.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// A hidden window over the game display, made on the first call.
HWND GetDesktopWindow();

// False for null and for a handle that names no live window.
BOOL IsWindow(HWND hwnd);
// The window longs of a live window; 0 for null or a handle that names no live window. The 32-bit
// names of the interface are the same pointer-sized calls on this host.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongA(HWND hwnd, int index);
// Sends WM_DESTROY and WM_NCDESTROY, closes the host window, takes the focus away from the window
// and destroys it. FALSE for a handle that names no live window or one already being destroyed.
// Children are not destroyed with their parent.
BOOL DestroyWindow(HWND hwnd);

// The visibility before the call; FALSE for a handle without a host window.
BOOL ShowWindow_Win32(HWND hwnd, int command);
BOOL MoveWindow_Win32(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
HWND GetParent(HWND hwnd);
HWND GetAncestor(HWND hwnd, UINT flags);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);

// The front-most visible host window that belongs to a window, or null.
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);
BOOL SetForegroundWindow(HWND hwnd);
// The window with the keyboard focus, or null.
HWND GetFocus();
// Gives the focus to `hwnd` (null: to no window) and returns the window that had it. The window
// that loses it gets WM_KILLFOCUS, the one that gains it WM_SETFOCUS and is activated. A handle
// that names no live window changes nothing and gives null.
HWND SetFocus(HWND hwnd);
// The capture window is only remembered; nothing routes input by it.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

namespace KRN {
// The window events of host windows (drawing, activation, closing, moves and sizes) as messages to
// their windows; CreateWindowExA installs it with the first window. True when it took the event.
bool HWNDEventHandler(const vx::host::Event& event, void* context);
} // namespace KRN
