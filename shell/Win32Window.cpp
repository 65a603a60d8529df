/*
 * Implements the emulated window calls on top of host windows: classes, creation, geometry, focus
 * and the turning of host events into messages. Each HWND_Mac registers itself under a serial
 * number, and callers hold a tagged form of that number, never the record's address. Functions
 * therefore look the record up by handle, and several do so again after SendMessageA, because a
 * window procedure can destroy its window before the call returns. The main, focus, capture and
 * desktop handles are shared state that the destructor clears.
 */
#include "shell/Win32Window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>

#include "host/VXHostWindow.h"
#include "shell/KRNConvertTime.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Process.h"
#include "shell/Win32Message.h"
#include "shell/Win32GDI.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Timer.h"

namespace {

// Handles carry a tag in bits 48-63, which no address of this host has, and the window's serial
// number below it. Serial numbers are never handed out twice.
constexpr uintptr_t kHandleTag = static_cast<uintptr_t>(0x5748) << 48;
// The low 48 bits, the part of a handle that holds the serial number.
constexpr uintptr_t kSerialMask = (static_cast<uintptr_t>(1) << 48) - 1;

// Starts at 1 because SerialOf uses 0 for "not a window handle". The first window's handle is
// 0x5748000000000001.
uintptr_t sNextSerial = 1;
std::unordered_map<uintptr_t, HWND_Mac*> sLiveWindows; // by serial number
std::vector<HWND_Mac*> sCreationOrder;                  // live records, oldest first
HWND sMainWindow = nullptr;
HWND sFocus = nullptr;
HWND sCapture = nullptr;
HWND sDesktop = nullptr;
// Set by the first successful creation, so that the host event handler is installed once however
// many windows follow.
bool sEventHandlerInstalled = false;

struct ClassRecord {
    tagWNDCLASSEXA record;
};
// Records are never freed, so the pointers handed out stay valid.
std::map<std::string, ClassRecord*>& ClassesByName() {
    // Allocated on first use and never deleted, so the registry works during static initialisation
    // and is still there while the program exits.
    static auto* classes = new std::map<std::string, ClassRecord*>();
    return *classes;
}
std::map<ATOM, ClassRecord*>& ClassesByAtom() {
    static auto* classes = new std::map<ATOM, ClassRecord*>();
    return *classes;
}
// Wraps to 0 after 65535, which RegisterClassExA reads as the sign that no atoms are left.
ATOM sNextAtom = 1;

// Gives 0 for null and for any other value whose top 16 bits are not the tag, so a stray pointer
// is turned down without being dereferenced.
uintptr_t SerialOf(HWND hwnd) {
    const auto value = reinterpret_cast<uintptr_t>(hwnd);
    return (value & ~kSerialMask) == kHandleTag ? (value & kSerialMask) : 0;
}

// Keeps the low 16 bits as a signed number: 40000 becomes -25536 and 65535 becomes -1.
int16_t Truncate16(int value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF));
}

// The packing of positions and sizes into lParam: x (or width) low, y (or height) high, each
// modulo 2^16.
LPARAM PackWords(int low, int high) {
    // Each half is masked before it is combined, so a negative low word cannot spill into the high
    // one: (-1, 2) gives 0x2FFFF.
    return static_cast<LPARAM>((static_cast<uint32_t>(low) & 0xFFFF) |
                               ((static_cast<uint32_t>(high) & 0xFFFF) << 16));
}

vx::host::ScreenRect DisplayBounds() {
    vx::host::ScreenRect bounds;
    GameDisplay::GetDisplayBounds(&bounds);
    return bounds;
}

// Moves `window` so that it lies on `display` as far as it can: the right (bottom) edge back to the
// display's, and when it is larger than the display, its left (top) edge to the display's.
vx::host::ScreenRect KeptOnDisplay(const vx::host::ScreenRect& window, const vx::host::ScreenRect& display) {
    if (display.Contains(window))
        return window;
    // dx and dy are subtracted from the position at the end, so a positive value moves left or up.
    // On a display from 0 to 800, a window at 700 of width 200 overhangs by 100 and goes to 600.
    int32_t dx = (window.x + window.width) - (display.x + display.width);
    // The right edge is inside, so the left one is tested. A window at -50 gives dx = -50 and goes
    // to 0; one that starts inside gives a positive distance, which is reset to 0 so that it stays
    // put.
    if (dx < 0) {
        dx = window.x - display.x;
        if (dx > 0)
            dx = 0;
    }
    int32_t dy = (window.y + window.height) - (display.y + display.height);
    if (dy < 0) {
        dy = window.y - display.y;
        if (dy > 0)
            dy = 0;
    }
    // A window wider than the display goes to its left edge.
    if (window.width > display.width)
        dx = window.x - display.x;
    // The same for the height. This comes last so that it overrides the bottom alignment above:
    // the top stays reachable and the overhang is at the bottom.
    if (window.height > display.height)
        dy = window.y - display.y;
    vx::host::ScreenRect moved = window;
    moved.x -= dx;
    moved.y -= dy;
    return moved;
}

// The global origin of a window's content, (0, 0) for a bare record.
POINT OriginOf(HWND_Mac* window) {
    // Null is accepted so that callers can pass the result of FromHandle directly; a child whose
    // parent is gone is then placed from the global origin.
    if (!window || !window->HostWindow())
        return POINT{0, 0};
    const vx::host::ScreenRect bounds = window->HostWindow()->ContentBounds();
    return POINT{bounds.x, bounds.y};
}

void QueueWindowMessage(HWND hwnd, UINT message, WPARAM wParam) {
    // The point is only a placeholder here; the next line fills in the mouse position at the time
    // of queueing.
    tagMSG msg{hwnd, message, wParam, 0, GetTickCount(), POINT{0, 0}, 0, 0};
    KRN::GetEventSource().MousePosition(msg.pt.x, msg.pt.y);
    QueueMSG(&msg, true);
}

} // namespace

// Makes a bare record without a host window. It has a handle and a procedure for messages, while
// calls that need a host window, such as ShowWindow_Win32, return FALSE for it.
HWND_Mac::HWND_Mac(HWND parent, WNDPROC windowProcedure, uint32_t extraBytes, bool notMain)
    : mExtra(extraBytes, 0), mParent(parent) {
    mReservedLongs[ReservedSlot(GWLP_WNDPROC)] = reinterpret_cast<LONG_PTR>(windowProcedure);
    Register(notMain);
}

// Takes ownership of the host window. The class may be null, as it is for the desktop; then there
// are no extra bytes, and a negative cbWndExtra is treated as 0 too.
HWND_Mac::HWND_Mac(std::unique_ptr<vx::host::Window> window, bool isChild, HWND parent,
                   const tagWNDCLASSEXA* windowClass, bool notMain)
    : mWindow(std::move(window)),
      mExtra(windowClass && windowClass->cbWndExtra > 0 ? static_cast<size_t>(windowClass->cbWndExtra) : 0, 0),
      mParent(parent), mIsChild(isChild) {
    // The class values are copied into the window's own slots, so replacing the procedure of one
    // window later leaves the class and its other windows as they were.
    if (windowClass) {
        mReservedLongs[ReservedSlot(GWLP_WNDPROC)] = reinterpret_cast<LONG_PTR>(windowClass->lpfnWndProc);
        mReservedLongs[ReservedSlot(GWLP_HINSTANCE)] = reinterpret_cast<LONG_PTR>(windowClass->hInstance);
    }
    Register(notMain);
}

void HWND_Mac::Register(bool notMain) {
    const uintptr_t serial = sNextSerial++;
    mHandle = reinterpret_cast<HWND>(kHandleTag | serial);
    sLiveWindows.emplace(serial, this);
    sCreationOrder.push_back(this);
    // The first window not excluded by notMain takes the role. Once that window is destroyed, the
    // next eligible one to be created takes it; windows that already exist are not promoted.
    if (!notMain && !sMainWindow)
        sMainWindow = mHandle;
}

HWND_Mac::~HWND_Mac() {
    // The record leaves the registry first, so a lookup by this handle during the rest of the
    // cleanup finds nothing.
    sLiveWindows.erase(SerialOf(mHandle));
    std::erase(sCreationOrder, this);
    PurgeMSGQueue(mHandle);
    // Timers of a destroyed window would otherwise go on firing with a dead handle.
    KRN::KillWindowTimers(mHandle);
    // The window's own device context and update region go with it.
    KRN::DestroyWindowDC(mHandle);
    // The shared handles must not outlive the window. GetDesktopWindow, for one, creates a new
    // desktop only when sDesktop is null.
    if (sMainWindow == mHandle)
        sMainWindow = nullptr;
    if (sFocus == mHandle)
        sFocus = nullptr;
    if (sCapture == mHandle)
        sCapture = nullptr;
    if (sDesktop == mHandle)
        sDesktop = nullptr;
}

// A handle of a destroyed window finds nothing, even if a new record was allocated at the same
// address, because its serial number is not used again.
HWND_Mac* HWND_Mac::FromHandle(HWND hwnd) {
    const uintptr_t serial = SerialOf(hwnd);
    if (serial == 0)
        return nullptr;
    const auto found = sLiveWindows.find(serial);
    return found == sLiveWindows.end() ? nullptr : found->second;
}

HWND HWND_Mac::GetMainHWND() {
    return sMainWindow;
}

// Searches the live windows from oldest to newest. Id 0 stands for no window, and bare records are
// passed over.
HWND HWND_Mac::FromHostWindow(uint32_t hostWindowId) {
    if (hostWindowId == 0)
        return nullptr;
    for (HWND_Mac* window : sCreationOrder) {
        if (window->HostWindow() && window->HostWindow()->Id() == hostWindowId)
            return window->Handle();
    }
    return nullptr;
}

// Maps the negative Win32 indexes to places in mReservedLongs. An unknown index gives -1, which
// must be checked before it is used as a subscript; the constructors may skip that because they
// pass known constants.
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
    if (FromHandle(mHandle) != this)
        return 0;
    // Negative indexes name the reserved values; zero and above are byte offsets into the window's
    // extra bytes.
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
    // Copied bytewise because the offset need not be aligned for a LONG_PTR.
    std::memcpy(&previous, mExtra.data() + index, sizeof previous);
    std::memcpy(mExtra.data() + index, &value, sizeof value);
    return previous;
}

LONG_PTR HWND_Mac::GetWindowLongPtrA(int index) const {
    if (FromHandle(mHandle) != this)
        return 0;
    if (index < 0) {
        const int slot = ReservedSlot(index);
        return slot < 0 ? 0 : mReservedLongs[slot];
    }
    // The whole 8-byte value must fit. With 12 extra bytes, index 4 covers bytes 4 to 11 and is
    // read; index 5 would need 13 and gives 0.
    if (static_cast<size_t>(index) + sizeof(LONG_PTR) > mExtra.size())
        return 0;
    LONG_PTR value;
    std::memcpy(&value, mExtra.data() + index, sizeof value);
    return value;
}

// Reads the window's slot and not its class, so a procedure replaced through SetWindowLongPtrA is
// the one returned from then on.
WNDPROC HWND_Mac::WindowProcedure() const {
    return reinterpret_cast<WNDPROC>(mReservedLongs[ReservedSlot(GWLP_WNDPROC)]);
}

// Classes.

ATOM RegisterClassExA(const tagWNDCLASSEXA* windowClass) {
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A pointer value up to 0xFFFF is an atom and not an address, so it must not be read as text.
    // A new class needs a real name.
    if (!windowClass->lpszClassName || reinterpret_cast<uintptr_t>(windowClass->lpszClassName) <= 0xFFFF) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The copy becomes the map's key, so finding the class does not depend on the caller's string
    // staying alive.
    const std::string name = windowClass->lpszClassName;
    // A name can be registered once; a second attempt gets 0 and the first record stays as it is.
    if (ClassesByName().count(name))
        return 0;
    // Atoms are 16 bits; once they are used up no class can be told apart by its atom.
    if (sNextAtom == 0)
        return 0;
    auto* record = new ClassRecord{*windowClass};
    const ATOM atom = sNextAtom++;
    ClassesByName().emplace(name, record);
    // Both maps point to the same record, so a class looks the same whether it is found by name or
    // by atom.
    ClassesByAtom().emplace(atom, record);
    return atom;
}

ATOM RegisterClassA(const tagWNDCLASSA* windowClass) {
    if (!windowClass) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Starts out zeroed, so fields that the plain structure has no counterpart for hold 0 in the
    // record.
    tagWNDCLASSEXA extended{};
    extended.style = windowClass->style;
    extended.lpfnWndProc = windowClass->lpfnWndProc;
    extended.cbClsExtra = windowClass->cbClsExtra;
    extended.cbWndExtra = windowClass->cbWndExtra;
    extended.hInstance = windowClass->hInstance;
    extended.hIcon = windowClass->hIcon;
    extended.hCursor = windowClass->hCursor;
    extended.hbrBackground = windowClass->hbrBackground;
    extended.lpszMenuName = windowClass->lpszMenuName;
    extended.lpszClassName = windowClass->lpszClassName;
    return RegisterClassExA(&extended);
}

// Accepts a name or an atom passed in pointer form. Names must match exactly, including case, and
// an unknown class gives null.
const tagWNDCLASSEXA* _FindWindowClassExA(const char* name) {
    if (!name)
        return nullptr;
    const auto value = reinterpret_cast<uintptr_t>(name);
    if (value <= 0xFFFF) {
        const auto found = ClassesByAtom().find(static_cast<ATOM>(value & 0xFFFF));
        return found == ClassesByAtom().end() ? nullptr : &found->second->record;
    }
    const auto found = ClassesByName().find(name);
    return found == ClassesByName().end() ? nullptr : &found->second->record;
}

const tagWNDCLASSEXA* _FindWindowClassExW(const wchar_t* name) {
    if (!name)
        return nullptr;
    const auto value = reinterpret_cast<uintptr_t>(name);
    if (value <= 0xFFFF) {
        const auto found = ClassesByAtom().find(static_cast<ATOM>(value & 0xFFFF));
        return found == ClassesByAtom().end() ? nullptr : &found->second->record;
    }
    return nullptr;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR, tagWNDCLASSA*) {
    return 0;
}

// Creation and destruction.

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // GetDesktopWindow asks for the desktop with this combination: no class and exactly these two
    // extended styles.
    const bool isDesktop = !className && exStyle == (WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
    // A message-only window (a hidden helper such as the clipboard bridge's) is never the main
    // window: that is the game display's.
    const bool messageOnly = parent == HWND_MESSAGE;
    if (messageOnly)
        parent = nullptr;
    const tagWNDCLASSEXA* windowClass = nullptr;
    if (className) {
        // An unregistered class ends the call before anything has been created.
        windowClass = _FindWindowClassExA(className);
        if (!windowClass)
            return nullptr;
    }
    const bool isChild = (style & WS_CHILD) != 0;
    const vx::host::ScreenRect display = DisplayBounds();

    int16_t left, top, right, bottom;
    if (x == CW_USEDEFAULT) {
        left = 0;
        top = 0;
        right = Truncate16(width);
        bottom = Truncate16(height);
    } else {
        left = Truncate16(x);
        top = Truncate16(y);
        right = Truncate16(x + width);
        bottom = Truncate16(y + height);
    }
    // A default size reaches from the window's corner to the display's size: at x = 100 on a
    // display 1920 wide, right becomes 1920 and width 1820.
    if (width == CW_USEDEFAULT && !isChild) {
        right = Truncate16(display.width);
        bottom = Truncate16(display.height);
        width = right - left;
        height = bottom - top;
    }
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    if (isChild) {
        // A child's position counts from its parent's content. If the parent is not a live window,
        // the offsets stay 0.
        if (HWND_Mac* parentWindow = HWND_Mac::FromHandle(parent)) {
            const POINT origin = OriginOf(parentWindow);
            offsetX = origin.x;
            offsetY = origin.y;
        }
    } else if (!isDesktop) {
        if (x == CW_USEDEFAULT) {
            // Centred on the display, the halves rounded towards zero.
            const int32_t newTop = display.y + (display.height - height) / 2;
            // On a display 1920 wide at 0, a window 801 wide gives 1119 / 2 = 559.
            const int32_t newLeft = display.x + (display.width - width) / 2;
            // Kept as an offset, so that the left and right edges shift by the same amount and the
            // size is unchanged.
            offsetX = newLeft - left;
            offsetY = newTop - top;
        } else {
            // A position given for a top-level window counts from the display's corner, which need
            // not be the global origin.
            offsetX = display.x;
            offsetY = display.y;
        }
    }
    vx::host::ScreenRect content{Truncate16(left + offsetX), Truncate16(top + offsetY),
                                 Truncate16(right + offsetX) - Truncate16(left + offsetX),
                                 Truncate16(bottom + offsetY) - Truncate16(top + offsetY)};

    vx::host::WindowStyle hostStyle;
    // Popups and children get no frame, and WS_THICKFRAME makes a window resizable only if it has
    // one.
    hostStyle.decorated = !(style & (WS_POPUP | WS_CHILD));
    hostStyle.resizable = hostStyle.decorated && (style & WS_THICKFRAME) != 0;
    // Created hidden because its place may still be corrected below; WS_VISIBLE is applied after
    // that, so the window does not appear in one place and jump to another.
    hostStyle.visible = false;
    std::unique_ptr<vx::host::Window> window =
        KRN::GetWindowFactory().Create(windowName ? windowName : "", content, hostStyle);
    if (!window)
        return nullptr;

    if (!isChild && !isDesktop) {
        if (GameDisplay::IsFullScreen())
            GameDisplay::AdaptMacWindowToFullScreen(window.get());
        // Read back from the host, since the full-screen step may have changed them. WM_CREATE
        // below reports this width and height.
        const vx::host::ScreenRect bounds = window->ContentBounds();
        width = bounds.width;
        height = bounds.height;
        const vx::host::ScreenRect kept = KeptOnDisplay(bounds, display);
        if (!(kept == bounds))
            window->SetContentBounds(kept);
    }
    if (style & WS_VISIBLE)
        window->Show();

    // The record registers itself and belongs to the registry from here on; DestroyWindow is what
    // deletes it.
    auto* record = new HWND_Mac(std::move(window), isChild, parent, windowClass, isDesktop || messageOnly);
    const HWND hwnd = record->Handle();
    if (!sEventHandlerInstalled) {
        KRN::InstallEventHandler(&KRN::HWNDEventHandler, nullptr);
        sEventHandlerInstalled = true;
    }

    // The styles are stored before WM_CREATE is sent, so the procedure can already read them while
    // handling it.
    record->SetWindowLongPtrA(GWL_STYLE, static_cast<LONG_PTR>(style));
    record->SetWindowLongPtrA(GWL_EXSTYLE, static_cast<LONG_PTR>(exStyle));
    // Lives on this stack frame, so the pointer passed with WM_CREATE is valid only while that
    // message is handled. The caller's param travels in its first member.
    CREATESTRUCTA create{param,  instance,           menu, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    SendMessageA(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    return hwnd;
}

HWND GetDesktopWindow() {
    if (!sDesktop) {
        const vx::host::ScreenRect display = DisplayBounds();
        // The exact style pair and the null class keep this window from being centred, moved onto
        // the display or taken as the main window.
        sDesktop = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, nullptr, nullptr, WS_DISABLED, display.x,
                                   display.y, display.width, display.height, nullptr, nullptr, nullptr, nullptr);
    }
    return sDesktop;
}

BOOL IsWindow(HWND hwnd) {
    return HWND_Mac::IsHWND(hwnd) ? TRUE : FALSE;
}

// A dead handle and a refused index both give 0, which cannot be told apart from a previous value
// of 0.
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window ? window->SetWindowLongPtrA(index, value) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window ? window->GetWindowLongPtrA(index) : 0;
}

LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value) {
    return SetWindowLongPtrA(hwnd, index, value);
}

LONG_PTR SetWindowLongW(HWND hwnd, int index, LONG_PTR value) {
    return SetWindowLongPtrA(hwnd, index, value);
}

LONG_PTR GetWindowLongA(HWND hwnd, int index) {
    return GetWindowLongPtrA(hwnd, index);
}

BOOL DestroyWindow(HWND hwnd) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    // The mark set below makes a nested call from the window's own WM_DESTROY handler return FALSE
    // instead of starting a second destruction.
    if (!window || window->IsBeingDestroyed())
        return FALSE;
    window->SetBeingDestroyed();
    SendMessageA(hwnd, WM_DESTROY, 0, 0);
    SendMessageA(hwnd, WM_NCDESTROY, 0, 0);
    // The window's procedure may have let go of it by now in other ways; look again.
    window = HWND_Mac::FromHandle(hwnd);
    if (!window)
        return TRUE;
    // The focus is given up while the record is still registered, so that WM_KILLFOCUS is sent
    // with a live handle.
    if (GetFocus() == hwnd)
        SetFocus(nullptr);
    delete window;
    return TRUE;
}

// Geometry and state.

BOOL ShowWindow_Win32(HWND hwnd, int command) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !window->HostWindow())
        return FALSE;
    // Read before the command is carried out: the result tells whether the window was visible
    // earlier, not whether the call succeeded.
    const BOOL wasVisible = window->HostWindow()->IsVisible() ? TRUE : FALSE;
    switch (command) {
    case SW_HIDE:
        window->HostWindow()->Hide();
        // WM_ACTIVATE goes out only when the active flag changes, so hiding a window twice sends
        // it once.
        if (window->IsActive()) {
            window->SetActive(false);
            SendMessageA(hwnd, WM_ACTIVATE, 0, 0);
        }
        break;
    // Minimised and maximised requests show the window like the others, in keeping with IsIconic
    // and IsZoomed, which answer FALSE.
    case SW_SHOWNORMAL:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMAXIMIZED:
    case SW_SHOW:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        window->HostWindow()->Show();
        if (!window->IsActive()) {
            window->SetActive(true);
            SendMessageA(hwnd, WM_ACTIVATE, 1, 0);
        }
        // The WM_ACTIVATE handler may have destroyed the window, so the handle is checked again
        // before it takes the focus.
        if (HWND_Mac::IsHWND(hwnd))
            SetFocus(hwnd);
        break;
    // These commands show the window without activating it or moving the focus.
    case SW_SHOWNOACTIVATE:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_SHOWNA:
    case SW_FORCEMINIMIZE:
        window->HostWindow()->Show();
        break;
    default:
        break;
    }
    return wasVisible;
}

BOOL MoveWindow_Win32(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !window->HostWindow())
        return FALSE;
    // Callers place a child relative to its parent's content, while the host window takes global
    // coordinates.
    if (window->IsChild()) {
        const POINT origin = OriginOf(HWND_Mac::FromHandle(window->Parent()));
        x += origin.x;
        y += origin.y;
    }
    window->HostWindow()->SetContentBounds(vx::host::ScreenRect{Truncate16(x), Truncate16(y),
                                                                Truncate16(x + width) - Truncate16(x),
                                                                Truncate16(y + height) - Truncate16(y)});
    WINDOWPOS position{hwnd, nullptr, x, y, width, height, 0};
    SendMessageA(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    // The procedure may have written to the structure during the first message, so it is filled
    // again and the second one reports the values this call used.
    position = WINDOWPOS{hwnd, nullptr, x, y, width, height, 0};
    SendMessageA(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    if (repaint)
        SendMessageA(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !window->HostWindow())
        return FALSE;
    if (window->IsChild()) {
        const POINT origin = OriginOf(HWND_Mac::FromHandle(window->Parent()));
        x += origin.x;
        y += origin.y;
    }
    // Starts from the current bounds, so that the part excluded by SWP_NOMOVE or SWP_NOSIZE keeps
    // its value.
    vx::host::ScreenRect bounds = window->HostWindow()->ContentBounds();
    if (!(flags & SWP_NOMOVE)) {
        bounds.x = Truncate16(x);
        bounds.y = Truncate16(y);
    }
    if (!(flags & SWP_NOSIZE)) {
        bounds.width = cx;
        bounds.height = cy;
    }
    window->HostWindow()->SetContentBounds(bounds);
    if (!(flags & SWP_NOMOVE))
        SendMessageA(hwnd, WM_MOVE, 0, PackWords(x, y));
    if (!(flags & SWP_NOSIZE))
        SendMessageA(hwnd, WM_SIZE, 0, PackWords(cx, cy));
    // The WM_MOVE and WM_SIZE handlers may have destroyed the window, which leaves nothing to
    // reorder; the call still counts as done.
    window = HWND_Mac::FromHandle(hwnd);
    if (!window)
        return TRUE;
    if (insertAfter == HWND_BOTTOM) {
        window->HostWindow()->Lower();
    } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST || insertAfter == HWND_NOTOPMOST) {
        window->HostWindow()->Raise();
    }
    return TRUE;
}

// Client coordinates start at the content's own corner, so left and top are 0 and right and bottom
// equal the width and height.
BOOL GetClientRect(HWND hwnd, RECT* rect) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    vx::host::ScreenRect bounds;
    if (window->HostWindow())
        bounds = window->HostWindow()->ContentBounds();
    *rect = RECT{0, 0, bounds.width, bounds.height};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !rect || !window->HostWindow()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The host's content bounds serve as the window rectangle; a title bar or frame is not
    // counted.
    const vx::host::ScreenRect bounds = window->HostWindow()->ContentBounds();
    *rect = RECT{Truncate16(bounds.x), Truncate16(bounds.y), Truncate16(bounds.x + bounds.width),
                 Truncate16(bounds.y + bounds.height)};
    return TRUE;
}

// Leaves the rectangle alone, because GetWindowRect and GetClientRect both work from the content
// bounds and no frame needs adding.
BOOL AdjustWindowRectEx(RECT*, DWORD, BOOL, DWORD) {
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !point)
        return FALSE;
    // With the content at (100, 50), the client point (10, 20) becomes (110, 70); ScreenToClient
    // takes the same origin off again.
    const POINT origin = OriginOf(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !point)
        return FALSE;
    const POINT origin = OriginOf(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window || !text) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!window->HostWindow())
        return FALSE;
    // Titles were length-prefixed strings of at most 255 bytes.
    window->HostWindow()->SetTitle(std::string(text, strnlen(text, 255)));
    return TRUE;
}

HWND GetParent(HWND hwnd) {
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    return window ? window->Parent() : nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    // Dead handles and the desktop have no ancestor.
    if (!HWND_Mac::IsHWND(hwnd) || hwnd == sDesktop)
        return nullptr;
    switch (flags) {
    case GA_PARENT:
        return GetParent(hwnd);
    case GA_ROOTOWNER: {
        HWND current = hwnd;
        // A chain of parents that loops back is followed once around.
        for (size_t steps = 0; steps <= sCreationOrder.size(); ++steps) {
            const HWND parent = GetParent(current);
            // Stops at a parent that is null or no longer alive, so the answer is the last living
            // window of the chain, or hwnd itself when it has no such parent.
            if (!parent || !HWND_Mac::IsHWND(parent))
                break;
            current = parent;
        }
        return current;
    }
    default:
        return nullptr;
    }
}

BOOL IsIconic(HWND) {
    return FALSE;
}

BOOL IsZoomed(HWND) {
    return FALSE;
}

// The active window is not stored but derived: the frontmost host window that belongs to a live
// record. Host windows without a record are skipped.
HWND GetActiveWindow() {
    for (uint32_t id : KRN::GetWindowFactory().FrontToBack()) {
        if (HWND hwnd = HWND_Mac::FromHostWindow(id))
            return hwnd;
    }
    return nullptr;
}

HWND SetActiveWindow(HWND hwnd) {
    const HWND active = GetActiveWindow();
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    // With nothing to change, the current active window is returned and no message is sent.
    if (!window || hwnd == active || !window->HostWindow())
        return active;
    if (active)
        SendMessageA(active, WM_ACTIVATE, 0, 0);
    // The handler of the window just deactivated may have destroyed this one, so it is looked up
    // again.
    if ((window = HWND_Mac::FromHandle(hwnd)) != nullptr) {
        window->HostWindow()->Raise();
        SendMessageA(hwnd, WM_ACTIVATE, 1, 0);
    }
    return active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    // SetFocus goes on to SetActiveWindow, so a change of focus also brings the window to the
    // front.
    SetFocus(hwnd);
    return TRUE;
}

HWND GetFocus() {
    return sFocus;
}

HWND SetFocus(HWND hwnd) {
    if (hwnd == sFocus)
        return hwnd;
    // Null is allowed and takes the focus away from every window; a dead handle is refused and
    // changes nothing.
    if (hwnd && !HWND_Mac::IsHWND(hwnd))
        return nullptr;
    HWND previous = sFocus;
    // Changed before the messages go out, so a handler that calls GetFocus sees the new window,
    // and one that sets the same focus again returns at once instead of recursing.
    sFocus = hwnd;
    if (previous)
        SendMessageA(previous, WM_KILLFOCUS, 0, 0);
    if (hwnd) {
        SendMessageA(hwnd, WM_SETFOCUS, 0, 0);
        SetActiveWindow(hwnd);
    }
    return previous;
}

HWND SetCapture(HWND hwnd) {
    const HWND previous = sCapture;
    // The handle is stored as given and no message is sent; it lasts until it is replaced,
    // released or its window is destroyed.
    sCapture = hwnd;
    return previous;
}

BOOL ReleaseCapture() {
    const bool had = sCapture != nullptr;
    sCapture = nullptr;
    return had ? TRUE : FALSE;
}

HWND GetCapture() {
    return sCapture;
}

// Host window events.

namespace KRN {

bool HWNDEventHandler(const vx::host::Event& event, void*) {
    using vx::host::EventKind;
    // Other kinds of event are turned down before any window is looked up; false tells the caller
    // that the event was not handled here.
    switch (event.kind) {
    case EventKind::kWindowExposed:
    case EventKind::kWindowActivated:
    case EventKind::kWindowDeactivated:
    case EventKind::kWindowClose:
    case EventKind::kWindowMoved:
    case EventKind::kWindowResized:
        break;
    default:
        return false;
    }
    // An unknown host window gives a null handle, and FromHandle turns that into null too, so one
    // check covers both steps.
    const HWND hwnd = HWND_Mac::FromHostWindow(event.window);
    HWND_Mac* window = HWND_Mac::FromHandle(hwnd);
    if (!window)
        return false;
    switch (event.kind) {
    case EventKind::kWindowExposed:
        // Exposure, activation and closing are queued for the message loop. Moves and resizes
        // below are sent at once, so the procedure has run by the time this handler returns.
        QueueWindowMessage(hwnd, WM_PAINT, 0);
        return true;
    case EventKind::kWindowActivated:
        QueueWindowMessage(hwnd, WM_ACTIVATE, 1);
        return true;
    case EventKind::kWindowDeactivated:
        QueueWindowMessage(hwnd, WM_ACTIVATE, 0);
        return true;
    case EventKind::kWindowClose:
        // This only asks: the window stays until its procedure answers WM_CLOSE by destroying it.
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return true;
    case EventKind::kWindowMoved: {
        // A top-level window the user moved off the display comes back onto it.
        vx::host::ScreenRect bounds = window->HostWindow()->ContentBounds();
        if (!window->IsChild() && hwnd != sDesktop) {
            const vx::host::ScreenRect display = DisplayBounds();
            const vx::host::ScreenRect kept = KeptOnDisplay(bounds, display);
            // A window larger than the display cannot be contained in it and is left where it was
            // put: one 2000 wide on a display of 1920 does not snap back.
            if (!(kept == bounds) && display.Contains(kept)) {
                window->HostWindow()->SetContentBounds(kept);
                bounds = kept;
            }
        }
        // Reports the corrected position if the window was moved back.
        SendMessageA(hwnd, WM_MOVE, 0, PackWords(bounds.x, bounds.y));
        return true;
    }
    case EventKind::kWindowResized: {
        const vx::host::ScreenRect bounds = window->HostWindow()->ContentBounds();
        SendMessageA(hwnd, WM_SIZE, 0, PackWords(bounds.width, bounds.height));
        // The WM_SIZE handler may have destroyed the window; bounds is a local copy, so only the
        // handle needs checking. The position follows because dragging the left or top edge
        // changes it as well.
        if (HWND_Mac::IsHWND(hwnd))
            SendMessageA(hwnd, WM_MOVE, 0, PackWords(bounds.x, bounds.y));
        return true;
    }
    default:
        return false;
    }
}

} // namespace KRN
