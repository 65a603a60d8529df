#include "shell/Win32Monitor.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Window.h"

namespace {

constexpr int kRegisteredMessageSlots = 6;
constexpr size_t kRegisteredNameSize = 32; // 31 bytes and the terminator
constexpr UINT kFirstRegisteredMessage = 0xC000;

char sRegistered[kRegisteredMessageSlots][kRegisteredNameSize] = {};

uint32_t DisplayOf(HMONITOR monitor) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(monitor));
}

HMONITOR MonitorOf(uint32_t display) {
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(display));
}

int64_t OverlapArea(const vx::host::ScreenRect& a, const vx::host::ScreenRect& b) {
    const int64_t left = std::max(a.x, b.x);
    const int64_t top = std::max(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t{a.x} + a.width, int64_t{b.x} + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.height, int64_t{b.y} + b.height);
    return right > left && bottom > top ? (right - left) * (bottom - top) : 0;
}

// `a` less `b` when what is left is a rectangle (`b` covers a whole top, bottom, left or right
// band of `a`), else `a`; false when nothing is left.
bool SubtractBand(RECT* result, const RECT& a, const RECT& b) {
    *result = a;
    if (b.right <= a.left || b.left >= a.right || b.bottom <= a.top || b.top >= a.bottom)
        return a.left < a.right && a.top < a.bottom;
    const bool spansWidth = b.left <= a.left && b.right >= a.right;
    const bool spansHeight = b.top <= a.top && b.bottom >= a.bottom;
    if (spansWidth && spansHeight) {
        *result = RECT{0, 0, 0, 0};
        return false;
    }
    if (spansWidth) {
        if (b.top <= a.top)
            result->top = b.bottom;
        else if (b.bottom >= a.bottom)
            result->bottom = b.top;
    } else if (spansHeight) {
        if (b.left <= a.left)
            result->left = b.right;
        else if (b.right >= a.right)
            result->right = b.left;
    }
    return true;
}

bool DeviceRect(RECT* rect) {
    vx::host::ScreenRect bounds;
    if (!GameDisplay::GetDisplayBounds(&bounds))
        return false;
    *rect = RECT{bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
    return true;
}

} // namespace

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    vx::host::DisplayServices& displays = KRN::GetDisplayServices();
    HMONITOR monitor = flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorOf(displays.MainDisplay());
    const HWND_Mac* record = HWND_Mac::FromHandle(hwnd);
    if (record && record->HostWindow()) {
        const vx::host::ScreenRect content = record->HostWindow()->ContentBounds();
        int64_t best = 0;
        for (uint32_t display : displays.ActiveDisplays()) {
            vx::host::ScreenRect bounds;
            if (!displays.Bounds(display, bounds))
                continue;
            const int64_t area = OverlapArea(content, bounds);
            if (area > best) {
                best = area;
                monitor = MonitorOf(display);
            }
        }
    }
    return monitor;
}

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
    if (!info)
        return FALSE;
    vx::host::DisplayServices& displays = KRN::GetDisplayServices();
    const uint32_t display = DisplayOf(monitor);
    vx::host::ScreenRect bounds;
    if (!displays.Bounds(display, bounds))
        return FALSE;
    // Right and bottom are exclusive, as in every other Win32 rectangle.
    info->rcMonitor = RECT{bounds.x, bounds.y, bounds.x + bounds.width, bounds.y + bounds.height};
    info->rcWork = info->rcMonitor;
    info->dwFlags = display == displays.MainDisplay() ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize == sizeof(MONITORINFOEXA))
        std::snprintf(reinterpret_cast<MONITORINFOEXA*>(info)->szDevice, CCHDEVICENAME, "Disp#%08x", display);
    return TRUE;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN: {
        RECT device;
        if (!DeviceRect(&device))
            return 0;
        return index == SM_CXSCREEN || index == SM_CXFULLSCREEN ? device.right - device.left
                                                                 : device.bottom - device.top;
    }
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CMOUSEBUTTONS:
        return 3;
    case SM_XVIRTUALSCREEN:
        return KRN::GetDisplayServices().DesktopBounds().x;
    case SM_YVIRTUALSCREEN:
        return KRN::GetDisplayServices().DesktopBounds().y;
    case SM_CXVIRTUALSCREEN:
        return KRN::GetDisplayServices().DesktopBounds().width;
    case SM_CYVIRTUALSCREEN:
        return KRN::GetDisplayServices().DesktopBounds().height;
    default:
        return 0;
    }
}

BOOL SystemParametersInfoA(UINT action, UINT, void* pv, UINT) {
    switch (action) {
    case SPI_GETSCREENSAVETIMEOUT:
    case SPI_GETSCREENSAVERRUNNING:
    case SPI_GETSCREENSAVEACTIVE:
        if (pv)
            *static_cast<BOOL*>(pv) = action == SPI_GETSCREENSAVEACTIVE ? 1 : 0;
        return TRUE;
    case SPI_GETFONTSMOOTHING:
    case SPI_GETWHEELSCROLLLINES:
        if (!pv)
            return FALSE;
        *static_cast<UINT*>(pv) = action == SPI_GETFONTSMOOTHING ? 1 : 3;
        return TRUE;
    case SPI_GETWORKAREA: {
        RECT device;
        if (!pv || !DeviceRect(&device))
            return FALSE;
        const LONG menuBar = GameDisplay::IsMenuBarHidden() ? 0 : kMenuBarHeight;
        const RECT band{0, 0, device.right - device.left, menuBar};
        RECT work;
        SubtractBand(&work, device, band);
        *static_cast<RECT*>(pv) = work;
        return TRUE;
    }
    case 15:
    case 17:
    case 75:
    case 93:
    case 94:
    case 4122:
    case 4123:
    case 4124:
    case 4125:
    case 8193:
        return TRUE;
    default:
        return FALSE;
    }
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name || std::strlen(name) >= kRegisteredNameSize)
        return 0;
    for (int slot = 0; slot < kRegisteredMessageSlots; ++slot) {
        if (sRegistered[slot][0] == '\0') {
            std::memcpy(sRegistered[slot], name, std::strlen(name) + 1);
            return kFirstRegisteredMessage + static_cast<UINT>(slot);
        }
        if (std::strcmp(sRegistered[slot], name) == 0)
            return kFirstRegisteredMessage + static_cast<UINT>(slot);
    }
    return 0;
}

namespace KRN {

void ResetRegisteredMessagesForTesting() {
    std::memset(sRegistered, 0, sizeof sRegistered);
}

} // namespace KRN
