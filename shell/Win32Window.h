#pragma once

#include <cstdint>
#include <vector>

#include "shell/Win32Types.h"

// The window record of the Win32 emulation: every HWND is a pointer to an HWND_Mac. A handle is a
// window from the record's construction to its destruction (IsWindow); functions that take a handle
// check it against the list of live windows before they touch it. Main thread only.

typedef LRESULT (*WNDPROC)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Window-long indexes below 0. Each names a pointer-sized slot of its own; indexes of 0 and above
// are byte offsets into the window's extra bytes.
constexpr int GWLP_WNDPROC = -4;
constexpr int GWLP_HINSTANCE = -6;
constexpr int GWLP_HWNDPARENT = -8;
constexpr int GWLP_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWLP_USERDATA = -21;

struct WINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};

class HWND_Mac {
public:
    // Makes a live window with `extraBytes` zeroed extra bytes and `windowProcedure` (may be null)
    // as its GWLP_WNDPROC. It becomes the main window when `notMain` is false and there is none.
    HWND_Mac(HWND_Mac* parent, WNDPROC windowProcedure, uint32_t extraBytes, bool notMain);
    // Leaves the live list, drops the messages queued for the window and stops its timers; the main
    // window leaves no main window behind, and a focused one no focus. Use DestroyWindow, which
    // tells the window first.
    ~HWND_Mac();
    HWND_Mac(const HWND_Mac&) = delete;
    HWND_Mac& operator=(const HWND_Mac&) = delete;

    // Whether `hwnd` is a live window (false for null).
    static bool IsHWND(const HWND_Mac* hwnd);
    // The first window made that is not marked not-main, while it lives; else null.
    static HWND_Mac* GetMainHWND();

    // Both return the previous (or current) value, and 0 with nothing changed for an index that
    // names no slot or lies outside the extra bytes.
    LONG_PTR SetWindowLongPtrA(int index, LONG_PTR value);
    LONG_PTR GetWindowLongPtrA(int index) const;

    WNDPROC WindowProcedure() const;
    HWND_Mac* Parent() const { return mParent; }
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

    std::vector<uint8_t> mExtra;
    LONG_PTR mReservedLongs[kReservedLongCount] = {};
    HWND_Mac* mParent;
    bool mActive = false;
    bool mBeingDestroyed = false;
};

// False for null and for a handle that is not a live window.
BOOL IsWindow(HWND hwnd);
// The window longs of a live window; 0 for null or a handle that is not a live window.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
// Sends WM_DESTROY and WM_NCDESTROY, takes the focus away from the window and destroys it. FALSE for
// a handle that is not a live window or is already being destroyed.
BOOL DestroyWindow(HWND hwnd);

// The window with the keyboard focus, or null.
HWND GetFocus();
// Gives the focus to `hwnd` (null: to no window) and returns the window that had it. The window
// that loses it gets WM_KILLFOCUS, the one that gains it WM_SETFOCUS. A handle that is not a live
// window changes nothing and gives null.
HWND SetFocus(HWND hwnd);
