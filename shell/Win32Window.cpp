#include "shell/Win32Window.h"

#include <algorithm>
#include <cstring>

#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Timer.h"

namespace {

std::vector<HWND_Mac*> sLiveWindows;
HWND_Mac* sMainWindow = nullptr;
HWND sFocus = nullptr;

} // namespace

HWND_Mac::HWND_Mac(HWND_Mac* parent, WNDPROC windowProcedure, uint32_t extraBytes, bool notMain)
    : mExtra(extraBytes, 0), mParent(parent) {
    sLiveWindows.push_back(this);
    mReservedLongs[ReservedSlot(GWLP_WNDPROC)] = reinterpret_cast<LONG_PTR>(windowProcedure);
    if (!notMain && !sMainWindow)
        sMainWindow = this;
}

HWND_Mac::~HWND_Mac() {
    sLiveWindows.erase(std::remove(sLiveWindows.begin(), sLiveWindows.end(), this), sLiveWindows.end());
    PurgeMSGQueue(this);
    // Timers of a destroyed window would otherwise go on firing with a dead handle.
    KRN::KillWindowTimers(this);
    if (sMainWindow == this)
        sMainWindow = nullptr;
    if (sFocus == this)
        sFocus = nullptr;
}

bool HWND_Mac::IsHWND(const HWND_Mac* hwnd) {
    return hwnd && std::find(sLiveWindows.begin(), sLiveWindows.end(), hwnd) != sLiveWindows.end();
}

HWND_Mac* HWND_Mac::GetMainHWND() {
    return sMainWindow;
}

int HWND_Mac::ReservedSlot(int index) {
    switch (index) {
    case GWLP_WNDPROC:
        return 0;
    case GWLP_HINSTANCE:
        return 1;
    case GWLP_HWNDPARENT:
        return 2;
    case GWL_STYLE:
        return 3;
    case GWL_EXSTYLE:
        return 4;
    case GWLP_USERDATA:
        return 5;
    case GWLP_ID:
        return 6;
    default:
        return -1;
    }
}

LONG_PTR HWND_Mac::SetWindowLongPtrA(int index, LONG_PTR value) {
    if (!IsHWND(this))
        return 0;
    if (index < 0) {
        const int slot = ReservedSlot(index);
        if (slot < 0)
            return 0;
        const LONG_PTR previous = mReservedLongs[slot];
        mReservedLongs[slot] = value;
        return previous;
    }
    // Offsets come from callers' own layouts; one that runs past the extra bytes is refused rather
    // than written over the neighbouring memory.
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > mExtra.size())
        return 0;
    LONG_PTR previous;
    std::memcpy(&previous, mExtra.data() + index, sizeof previous);
    std::memcpy(mExtra.data() + index, &value, sizeof value);
    return previous;
}

LONG_PTR HWND_Mac::GetWindowLongPtrA(int index) const {
    if (!IsHWND(this))
        return 0;
    if (index < 0) {
        const int slot = ReservedSlot(index);
        return slot < 0 ? 0 : mReservedLongs[slot];
    }
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > mExtra.size())
        return 0;
    LONG_PTR value;
    std::memcpy(&value, mExtra.data() + index, sizeof value);
    return value;
}

WNDPROC HWND_Mac::WindowProcedure() const {
    return reinterpret_cast<WNDPROC>(mReservedLongs[ReservedSlot(GWLP_WNDPROC)]);
}

BOOL IsWindow(HWND hwnd) {
    return HWND_Mac::IsHWND(hwnd) ? TRUE : FALSE;
}

LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    return HWND_Mac::IsHWND(hwnd) ? hwnd->SetWindowLongPtrA(index, value) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    return HWND_Mac::IsHWND(hwnd) ? hwnd->GetWindowLongPtrA(index) : 0;
}

BOOL DestroyWindow(HWND hwnd) {
    if (!HWND_Mac::IsHWND(hwnd) || hwnd->IsBeingDestroyed())
        return FALSE;
    hwnd->SetBeingDestroyed();
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    if (GetFocus() == hwnd)
        SetFocus(nullptr);
    delete hwnd;
    return TRUE;
}

HWND GetFocus() {
    return sFocus;
}

HWND SetFocus(HWND hwnd) {
    if (hwnd == sFocus)
        return hwnd;
    if (hwnd && !HWND_Mac::IsHWND(hwnd))
        return nullptr;
    HWND previous = sFocus;
    sFocus = hwnd;
    if (previous)
        SendMessageA(previous, WM_KILLFOCUS, 0, 0);
    // Activation follows the focus only for windows with a window of the host, which these records
    // do not have yet; for them the focus is all there is to change.
    if (hwnd)
        SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
    return previous;
}
