/*
 * Makes and steers one Win32 window for the graphics stack: its style, size, caption, fullscreen
 * state and repainting. Init creates the window hidden and stores the canvas pointer in the
 * window's user data, where the window procedure finds it again. mClientRect holds the client
 * rectangle meant for the normal, restored window; DoSetClientRect pushes it to the window and
 * DoTrackClientRect reads it back, and both do nothing in fullscreen, maximised or minimised
 * state. Repaint requests set mNeedsRepaint and invalidate the window; the drawing follows from
 * the paint handler, and update locks hold it back.
 */
#include "graphics/device/VXGraphic4CanvasW32.h"

#include <algorithm>
#include <cstdlib>

#include "framework/VXFrameWork.h"
#include "framework/VXFrameWorkW32.h"
#include "shell/KRNFirstRun.h"
#include "shell/Win32CodePage.h"
#include "shell/Win32GDI.h"
#include "shell/Win32InputState.h"
#include "shell/Win32Kernel.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Process.h"
#include "shell/Win32Timer.h"
#include "text/KJTextEncoding.h"

namespace nVXGraphic4 {

namespace {

// The style bits that Show and SetFullscreen decide. They clear these in the window's current
// style and set their own choice, while bits outside the mask are carried over.
constexpr DWORD kWindowStyleMask = 0x80CF0000;
constexpr DWORD kWindowExStyleMask = 0x300;
constexpr DWORD kWindowMinimizeBox = 0x00020000;
constexpr DWORD kWindowMaximizeBox = 0x00010000;
constexpr DWORD kExStyleEdges = 0x300;
constexpr UINT kSetWindowPosFlags = SWP_NOSIZE | SWP_NOMOVE | 0x20;
constexpr UINT kDoubleClickClassStyle = 8;
constexpr COLORREF kBackgroundColor = 0x00A85E02;
constexpr UINT kTimerPeriod = 2000;
constexpr DWORD kContinuous = 0x80000000;
constexpr DWORD kSystemAndDisplayRequired = 0x3;

// The window procedure's one class, registered by the first canvas and kept for the program.
ATOM WindowClass() {
    static const ATOM sAtom = [] {
        tagWNDCLASSEXA windowClass{};
        windowClass.cbSize = 48;
        windowClass.style = kDoubleClickClassStyle;
        windowClass.lpfnWndProc = &cCanvasW32::WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = cCanvasW32::kClassName;
        return RegisterClassExA(&windowClass);
    }();
    return sAtom;
}

RECT ToRECT(const cKJRect& rect) {
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

} // namespace

cCanvasW32::cCanvasW32() = default;

cCanvasW32::~cCanvasW32() {
    // The window outlives the canvas: it must not find it any more.
    if (mWindow != nullptr && FromHWND(mWindow) == this) {
        // With the user data cleared, WindowProc sends the window's messages to the default
        // procedure instead of a destroyed canvas.
        SetWindowLongA(mWindow, GWL_USERDATA, 0);
        KillTimer(mWindow, 0);
    }
}

// Each base class has its own address inside the canvas, so the pointer is cast to the requested
// interface before it is stored. Ids answered here add a reference that the caller must release.
bool cCanvasW32::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXSystemService::kIID:
        *out = static_cast<cIVXSystemService*>(this);
        break;
    case cICanvas::kIID:
    case cICanvasW32::kIID:
        *out = static_cast<cICanvasW32*>(this);
        break;
    case cIVXMessageTarget::kIID:
        *out = static_cast<cIVXMessageTarget*>(this);
        break;
    default:
        return tBehavior::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

// Reads the default ANSI code page of the language as text and turns it into an encoding id: the
// text 1252 gives 1252. A code page that cannot be read leaves 0, which becomes 16. The mask keeps
// the language id, the low word of a keyboard layout handle.
int32_t cCanvasW32::KeyboardEncodingOfLanguage(uint32_t language) {
    char text[128] = {};
    GetLocaleInfoA(language & 0xFFFF, LOCALE_IDEFAULTANSICODEPAGE, text, sizeof text);
    int32_t encoding = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    if (encoding == 0) {
        encoding = 16;
    }
    // The UTF-8 code page is the framework's own encoding.
    if (encoding == static_cast<int32_t>(CP_UTF8)) {
        encoding = kEncodingUTF8;
    }
    return encoding;
}

// Can run again: the brush and the window are made only while null. A failed window creation drops
// the brush, so a later try starts afresh.
bool cCanvasW32::Init() {
    mKeyboardEncoding =
        KeyboardEncodingOfLanguage(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0))));
    if (mBackground == nullptr) {
        mBackground = CreateSolidBrush(kBackgroundColor);
    }
    mClassAtom = WindowClass();
    if (mWindow == nullptr) {
        mWindow = CreateWindowExA(0, kClassName, nullptr, mWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (mWindow == nullptr) {
            DeleteObject(mBackground);
            mBackground = nullptr;
            return false;
        }
        // Messages sent during CreateWindowExA found no canvas and got default handling; from here
        // on they reach this canvas, including those of the two calls below.
        SetWindowLongA(mWindow, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow_Win32(mWindow, SW_HIDE);
        UpdateWindow(mWindow);
    }
    mClientRect = ScreenSpaceClientRect();
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework != nullptr && framework->QueryInterface(cIVXFrameWorkW32::kIID, &out) && out != nullptr) {
        auto* win32 = static_cast<cIVXFrameWorkW32*>(out);
        win32->SetMainHWND(mWindow);
        win32->Release();
    }
    SetTimer(mWindow, 0, kTimerPeriod, nullptr);
    if (framework != nullptr) {
        framework->AddToTick(this);
    }
    // The member starts with the same flags; the call is needed to pass the screen saver choice on
    // to the system.
    SetConfigFlags(kConfigAllowScreenSaver | kConfigRepaintEveryTick);
    // Keeps the current mouse settings for OnMouseLeave; one that could not be read is not written
    // back.
    for (cMouseSetting& setting : mMouseSettings) {
        setting.read = SystemParametersInfoA(setting.getCode, 0, &setting.value, 0) != 0;
    }
    return true;
}

bool cCanvasW32::OnTick(uint32_t) {
    if ((mConfigFlags & kConfigRepaintEveryTick) != 0) {
        // While updates are locked just the flag is set; UnlockUpdate does the invalidating later.
        mNeedsRepaint = true;
        if (mUpdateLocks == 0) {
            InvalidateRect(mWindow, nullptr, FALSE);
        }
    }
    return true;
}

bool cCanvasW32::DoMessage(cVXMessage&) {
    return true;
}

// Turns the style flags into window style bits. With all four flags set the result is 0x00CF0000
// with extended style 0x300; with kStyleCaption alone it is 0x00C80000 with 0.
void cCanvasW32::Show(uint32_t style) {
    if (style != kStyleKeep) {
        mStyle = style;
    }
    DWORD windowStyle = WS_SYSMENU;
    DWORD exStyle = 0;
    if ((mStyle & kStyleMinimizeBox) != 0) {
        windowStyle |= kWindowMinimizeBox;
    }
    if ((mStyle & kStyleMaximizeBox) != 0) {
        windowStyle |= kWindowMaximizeBox;
    }
    if ((mStyle & kStyleResizable) != 0) {
        windowStyle |= WS_THICKFRAME;
        exStyle |= kExStyleEdges;
    }
    if ((mStyle & kStyleCaption) != 0) {
        windowStyle |= WS_CAPTION;
    }
    // In fullscreen the new style is just remembered in mStyle; SetFullscreen(false) applies it
    // through Show(kStyleKeep).
    if (mFullscreen) {
        return;
    }
    const DWORD current = static_cast<DWORD>(GetWindowLongA(mWindow, GWL_STYLE));
    const DWORD currentEx = static_cast<DWORD>(GetWindowLongA(mWindow, GWL_EXSTYLE));
    if ((current & kWindowStyleMask) == windowStyle && (currentEx & kWindowExStyleMask) == exStyle) {
        return;
    }
    DoSetClientRect();
    mWindowStyle = windowStyle | (current & ~kWindowStyleMask);
    mWindowExStyle = exStyle | (currentEx & ~kWindowExStyleMask);
    SetWindowLongA(mWindow, GWL_STYLE, static_cast<LONG_PTR>(mWindowStyle));
    SetWindowLongA(mWindow, GWL_EXSTYLE, static_cast<LONG_PTR>(mWindowExStyle));
    // Takes back the topmost place that SetFullscreen gave the window.
    SetWindowPos(mWindow, HWND_NOTOPMOST, 0, 0, 0, 0, kSetWindowPosFlags);
    ShowWindow_Win32(mWindow, SW_SHOWNORMAL);
    SendCanvasEvent(cCanvasEvent::kShown);
}

// mCaption keeps the text as given for Caption(), while the ANSI window function gets a copy
// converted to the system encoding.
void cCanvasW32::SetCaption(const char* text) {
    mCaption.FromChar(text);
    cKJString system;
    ConvertStringEncoding(mCaption, system, kEncodingSystem);
    SetWindowTextA(mWindow, system.ToChar());
}

// The top left corner of the stored rectangle stays and the size changes from there; in
// fullscreen, maximised or minimised state just the stored rectangle changes.
void cCanvasW32::SetClientAreaSize(int32_t width, int32_t height) {
    mClientRect.right = mClientRect.left + width;
    mClientRect.bottom = mClientRect.top + height;
    DoSetClientRect();
}

void cCanvasW32::SetMinimumClientAreaSize(int32_t width, int32_t height) {
    mMinimumSize = cKJSize{width, height};
    const cKJRect current = ScreenSpaceClientRect();
    // Grows the window but does not shrink it: at 640 by 480, a minimum of 800 by 400 gives 800 by
    // 480.
    if (current.Width() < width || current.Height() < height) {
        SetClientAreaSize(std::max(current.Width(), width), std::max(current.Height(), height));
    }
}

void cCanvasW32::CenterClientAreaOnMonitor(const cIDisplayMonitor* monitor) {
    if (monitor == nullptr) {
        return;
    }
    const cKJRect area = monitor->PaintableArea();
    int32_t width = mClientRect.Width();
    int32_t height = mClientRect.Height();
    // A canvas that would fill or exceed the area is made 10 smaller than it: in an area 1024
    // wide, a width of 1280 becomes 1014 and the left edge lies 5 inside.
    if (width >= area.Width()) {
        width = area.Width() - 10;
    }
    if (height >= area.Height()) {
        height = area.Height() - 10;
    }
    mClientRect.left = area.left + (area.Width() - width) / 2;
    mClientRect.top = area.top + (area.Height() - height) / 2;
    mClientRect.right = mClientRect.left + width;
    mClientRect.bottom = mClientRect.top + height;
    DoSetClientRect();
}

void cCanvasW32::SetConfigFlags(uint32_t flags) {
    mConfigFlags = flags;
    // The execution state lasts until it is set again, so kContinuous alone drops an earlier
    // demand to keep the display on.
    SetThreadExecutionState((flags & kConfigAllowScreenSaver) != 0 ? kContinuous
                                                                   : kContinuous | kSystemAndDisplayRequired);
}

void cCanvasW32::SetActive(bool active) {
    SetActiveWindow(active ? mWindow : nullptr);
}

void cCanvasW32::LockUpdate() {
    // The first lock withdraws a pending paint; mNeedsRepaint stays set. Locks nest, so each needs
    // its own UnlockUpdate.
    if (mUpdateLocks == 0 && mNeedsRepaint) {
        ValidateRect(mWindow, nullptr);
    }
    ++mUpdateLocks;
}

void cCanvasW32::UnlockUpdate() {
    if (mUpdateLocks == 0) {
        return;
    }
    if (--mUpdateLocks == 0) {
        mNeedsRepaint = true;
        InvalidateRect(mWindow, nullptr, FALSE);
    }
}

void cCanvasW32::Update() {
    mNeedsRepaint = true;
    if (mUpdateLocks == 0) {
        InvalidateRect(mWindow, nullptr, FALSE);
        UpdateWindow(mWindow);
    }
}

bool cCanvasW32::Clear() {
    HDC context = GetDC(mWindow);
    if (context == nullptr) {
        return false;
    }
    RECT client{};
    GetClientRect(mWindow, &client);
    FillRect_Win32(context, &client, mBackground);
    ReleaseDC(mWindow, context);
    return true;
}

void cCanvasW32::Caption(cIVXString* out) const {
    if (out != nullptr) {
        *out = mCaption;
    }
}

cKJRect cCanvasW32::ScreenSpaceClientRect() const {
    RECT client{};
    GetClientRect(mWindow, &client);
    POINT topLeft{client.left, client.top};
    POINT bottomRight{client.right, client.bottom};
    ClientToScreen(mWindow, &topLeft);
    ClientToScreen(mWindow, &bottomRight);
    return cKJRect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

bool cCanvasW32::IsActive() const {
    return mWindow != nullptr && GetActiveWindow() == mWindow;
}

bool cCanvasW32::IsMinimized() const {
    return IsIconic(GetAncestor(mWindow, GA_ROOTOWNER)) != 0;
}

bool cCanvasW32::IsMaximized() const {
    return IsZoomed(GetAncestor(mWindow, GA_ROOTOWNER)) != 0;
}

void cCanvasW32::SetFullscreen(bool fullscreen) {
    if (fullscreen && !mFullscreen) {
        // Set before the window changes, so that move and size messages caused below do not
        // overwrite mClientRect with the fullscreen area.
        mFullscreen = true;
        const DWORD current = static_cast<DWORD>(GetWindowLongA(mWindow, GWL_STYLE));
        const DWORD currentEx = static_cast<DWORD>(GetWindowLongA(mWindow, GWL_EXSTYLE));
        mWindowStyle = WS_POPUP | WS_SYSMENU | (current & ~kWindowStyleMask);
        mWindowExStyle = currentEx & ~kWindowExStyleMask;
        SetWindowLongA(mWindow, GWL_STYLE, static_cast<LONG_PTR>(mWindowStyle));
        SetWindowLongA(mWindow, GWL_EXSTYLE, static_cast<LONG_PTR>(mWindowExStyle));
        SetWindowPos(mWindow, HWND_TOPMOST, 0, 0, 0, 0, kSetWindowPosFlags);
        ShowWindow_Win32(mWindow, SW_SHOWNORMAL);
    } else if (!fullscreen && mFullscreen) {
        // Cleared first because Show and DoSetClientRect return early in fullscreen.
        mFullscreen = false;
        Show(kStyleKeep);
        DoSetClientRect();
    }
}

void cCanvasW32::BlockDeviceInputEvents(bool block) {
    mInputBlocked = block;
    UpdateFrameworkTickEnableState();
}

HMONITOR cCanvasW32::ActiveMonitor() const {
    return MonitorFromWindow(mWindow, MONITOR_DEFAULTTONULL);
}

bool cCanvasW32::AddWinProcFilter(cIVXWinProcFilterW32* filter, bool add) {
    if (filter == nullptr) {
        return false;
    }
    // Filters are compared by address; the list holds a reference to each until it is removed.
    auto found = std::find_if(mFilters.begin(), mFilters.end(),
                              [filter](const cKJAutoRefCount<cIVXWinProcFilterW32>& held) { return held == filter; });
    if (add) {
        if (found != mFilters.end()) {
            return false;
        }
        mFilters.emplace_back(filter);
        return true;
    }
    if (found == mFilters.end()) {
        return false;
    }
    mFilters.erase(found);
    return true;
}

void cCanvasW32::DoSetClientRect() {
    if (mFullscreen || IsMaximized() || IsMinimized()) {
        return;
    }
    // mClientRect excludes the frame, so the rectangle is widened by the border and caption of the
    // window's current style before the move.
    RECT window = ToRECT(mClientRect);
    AdjustWindowRectEx(&window, static_cast<DWORD>(GetWindowLongA(mWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(mWindow, GWL_EXSTYLE)));
    MoveWindow_Win32(mWindow, window.left, window.top, window.right - window.left, window.bottom - window.top, TRUE);
}

void cCanvasW32::DoTrackClientRect() {
    if (mFullscreen || IsMaximized() || IsMinimized()) {
        return;
    }
    mClientRect = ScreenSpaceClientRect();
}

void cCanvasW32::UpdateFrameworkTickEnableState() {
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr) {
        return;
    }
    BOOL screenSaverRunning = FALSE;
    SystemParametersInfoA(SPI_GETSCREENSAVERRUNNING, 0, &screenSaverRunning, 0);
    // kConfigTickWhenMinimized lifts just the minimised condition; a screen saver, a size or move
    // drag and blocked input still stop the ticks.
    const bool tick = (!Kivos2::IsMinimized() || (mConfigFlags & kConfigTickWhenMinimized) != 0) &&
                      !screenSaverRunning && !mInSizeMove && !mInputBlocked;
    framework->ToggleTick(tick);
}

cCanvasW32* cCanvasW32::FromHWND(HWND hwnd) {
    return reinterpret_cast<cCanvasW32*>(GetWindowLongA(hwnd, GWL_USERDATA));
}

} // namespace nVXGraphic4

cIVXUnknown* VXCOM_nVXGraphic4_CreatecCanvasW32() {
    // Handed out through the service side, whose QueryInterface answers every id.
    return static_cast<cIVXSystemService*>(new nVXGraphic4::cCanvasW32());
}

uint32_t VXCOM_nVXGraphic4_cCanvasW32CLSID() {
    return nVXGraphic4::cCanvasW32::kCLSID;
}
