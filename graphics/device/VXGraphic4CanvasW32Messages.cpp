/*
 * Turns the canvas window's messages into the events that the canvas's listeners receive.
 * WindowProc finds the canvas from the window, lets the filters look first, and passes what they
 * leave to Dispatch, which unpacks the parameters and picks the handling. The handlers share a few
 * flags: mInputBlocked drops mouse and key input, mInSizeMove marks a drag between the enter and
 * exit messages, and mNeedsRepaint helps decide whether a paint sends an event. Handlers that both
 * refresh the framework's tick state and send an event do the refresh first, so listeners find
 * ticking already switched.
 */
#include "graphics/device/VXGraphic4CanvasW32.h"

#include <algorithm>

#include "framework/VXFrameWork.h"
#include "host/VXHostWindow.h"
#include "shell/KRNEventTranslation.h"
#include "shell/Win32GDI.h"
#include "shell/Win32InputState.h"
#include "shell/Win32Kernel.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "text/KJTextEncoding.h"

// The canvas window's messages and what each turns into.
namespace nVXGraphic4 {

namespace {

// The messages the emulation's headers leave out.
constexpr UINT kEraseBackground = 0x0014;
constexpr UINT kSettingChange = 0x001A;
constexpr UINT kGetMinMaxInfo = 0x0024;
constexpr UINT kInputLanguageChange = 0x0051;
constexpr UINT kDisplayChange = 0x007E;
constexpr UINT kSizing = 0x0214;
constexpr UINT kCaptureChanged = 0x0215;
constexpr UINT kEnterSizeMove = 0x0231;
constexpr UINT kExitSizeMove = 0x0232;
constexpr UINT kMouseLeave = 0x02A3;

constexpr uint32_t kInactive = 0;
constexpr uint32_t kActive = 1;
constexpr WPARAM kSizeRestored = 0;
constexpr WPARAM kSizeMinimized = 1;
constexpr WPARAM kSizeMaximized = 2;
// Dispatch passes the high word of lParam, so bit 30, the key's previous state, is tested here as
// 0x40000000 >> 16 = 0x4000.
constexpr uint32_t kKeyFlagRepeat = 0x4000;
constexpr UINT kGetScreenSaveTimeout = 14;
constexpr UINT kSetScreenSaveTimeout = 15;
constexpr int kMinimumScreenSaveTimeout = 60;
constexpr DWORD kInactivePaintSleep = 15;

enum tSizingEdge : WPARAM {
    kEdgeLeft = 1, kEdgeRight, kEdgeTop, kEdgeTopLeft, kEdgeTopRight, kEdgeBottom, kEdgeBottomLeft, kEdgeBottomRight,
};

// Laid out like the system's MINMAXINFO, because the message's lParam is cast to it; the order of
// the fields must not change.
struct cMinMaxInfo {
    POINT reserved;
    POINT maxSize;
    POINT maxPosition;
    POINT minTrackSize;
    POINT maxTrackSize;
};

// The cast through int16_t keeps the sign, which coordinates need while the mouse is captured
// outside the window: 0x0010FFFB gives x = -5 here and y = 16 from HighSigned.
int32_t LowSigned(LPARAM value) {
    return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

int32_t HighSigned(LPARAM value) {
    return static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFF);
}

bool Down(int virtualKey) {
    return (GetKeyState(virtualKey) & kKeyStateDown) != 0;
}

// Shift, control and the buttons from the message's key flags, alt from the key state.
uint32_t MouseModifiers(WPARAM keyFlags) {
    uint32_t modifiers = 0;
    if ((keyFlags & MK_SHIFT) != 0) {
        modifiers |= kModifierShift;
    }
    if ((keyFlags & MK_CONTROL) != 0) {
        modifiers |= kModifierControl;
    }
    if (Down(VK_MENU)) {
        modifiers |= kModifierAlt;
    }
    if ((keyFlags & MK_LBUTTON) != 0) {
        modifiers |= kModifierLeftButton;
    }
    if ((keyFlags & MK_RBUTTON) != 0) {
        modifiers |= kModifierRightButton;
    }
    if ((keyFlags & MK_MBUTTON) != 0) {
        modifiers |= kModifierMiddleButton;
    }
    return modifiers;
}

// Key messages carry no modifier or button flags, so these are read from the key state; just the
// repeat mark comes from the message.
uint32_t KeyModifiers(uint32_t keyFlags) {
    uint32_t modifiers = 0;
    const struct {
        int virtualKey;
        uint32_t flag;
    } keys[] = {
        {VK_SHIFT, kModifierShift},          {VK_CONTROL, kModifierControl},         {VK_MENU, kModifierAlt},
        {VK_LBUTTON, kModifierLeftButton}, {VK_RBUTTON, kModifierRightButton}, {VK_MBUTTON, kModifierMiddleButton},
    };
    for (const auto& key : keys) {
        if (Down(key.virtualKey)) {
            modifiers |= key.flag;
        }
    }
    if ((keyFlags & kKeyFlagRepeat) != 0) {
        modifiers |= kModifierRepeat;
    }
    return modifiers;
}

// Whether the window is on the screen. A window that is not shown never stands behind another program's,
// so its paints (those of the sizing before it is first shown) have nothing to give way to.
bool IsOnScreen(HWND window) {
    const HWND_Mac* record = HWND_Mac::FromHandle(window);
    return record != nullptr && record->HostWindow() != nullptr && record->HostWindow()->IsVisible();
}

} // namespace

LRESULT cCanvasW32::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    cCanvasW32* canvas = FromHWND(hwnd);
    if (canvas == nullptr) {
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
    // A filter may remove itself (or another) meanwhile.
    const std::vector<cKJAutoRefCount<cIVXWinProcFilterW32>> filters = canvas->mFilters;
    // The copy holds references of its own, so a filter removed during the loop stays alive and
    // still gets this message.
    for (const auto& filter : filters) {
        bool handled = false;
        const LRESULT result = filter->WindowProcW32(hwnd, message, wParam, lParam, handled);
        if (handled) {
            return result;
        }
    }
    return canvas->Dispatch(message, wParam, lParam);
}

LRESULT cCanvasW32::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    const int32_t x = LowSigned(lParam);
    const int32_t y = HighSigned(lParam);
    const int32_t repeatCount = LowSigned(lParam);
    const uint32_t keyFlags = (static_cast<uint32_t>(lParam) >> 16) & 0xFFFF;
    switch (message) {
    case WM_MOVE:
        OnMove();
        return 0;
    case WM_SIZE:
        OnSize(wParam);
        return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam), HIWORD(wParam) != 0);
        return 0;
    case WM_PAINT:
        OnPaint();
        return 0;
    case WM_CLOSE:
        OnClose();
        return 0;
    case kEraseBackground:
        return OnEraseBackground(reinterpret_cast<HDC>(wParam));
    case kSettingChange:
        OnSettingChange(wParam);
        return 0;
    case WM_ACTIVATEAPP:
        OnActivateApp(wParam != 0);
        return 0;
    case kGetMinMaxInfo:
        OnGetMinMaxInfo(lParam);
        return 0;
    case kInputLanguageChange:
        mKeyboardEncoding = KeyboardEncodingOfLanguage(static_cast<uint32_t>(lParam) & 0xFFFF);
        return DefWindowProcA(mWindow, message, wParam, lParam);
    case kDisplayChange:
        SendCanvasEvent(cCanvasEvent::kDisplayModeChanged);
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // The system variants, sent for keys pressed with alt, become ordinary key events; as 0 is
        // returned, the default handling of alt combinations does not run.
        SendKeyEvent(cKeyEvent::kKeyDown, static_cast<uint32_t>(wParam), repeatCount, keyFlags);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        SendKeyEvent(cKeyEvent::kKeyUp, static_cast<uint32_t>(wParam), repeatCount, keyFlags);
        return 0;
    case WM_CHAR:
        OnChar(static_cast<uint8_t>(wParam & 0xFF), repeatCount);
        return 0;
    case WM_TIMER:
        OnTimer();
        return 0;
    case WM_MOUSEMOVE:
        SendMouseEvent(cMouseEvent::kMove, x, y, wParam, false);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // A double click arrives in place of the second button-down message, so it is sent as a
        // down event too; otherwise its button-up would have no matching down.
        OnButtonDown(cMouseEvent::kLeftButtonDown, message == WM_LBUTTONDBLCLK, x, y, wParam);
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        OnButtonDown(cMouseEvent::kRightButtonDown, message == WM_RBUTTONDBLCLK, x, y, wParam);
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        OnButtonDown(cMouseEvent::kMiddleButtonDown, message == WM_MBUTTONDBLCLK, x, y, wParam);
        return 0;
    case WM_LBUTTONUP:
        OnButtonUp(cMouseEvent::kLeftButtonUp, x, y, wParam);
        return 0;
    case WM_RBUTTONUP:
        OnButtonUp(cMouseEvent::kRightButtonUp, x, y, wParam);
        return 0;
    case WM_MBUTTONUP:
        OnButtonUp(cMouseEvent::kMiddleButtonUp, x, y, wParam);
        return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(wParam, lParam);
        return 0;
    case kSizing:
        OnSizing(wParam, reinterpret_cast<RECT*>(lParam));
        return 1;
    case kCaptureChanged:
        // Losing the capture during a drag ends it as the exit message does. Outside a drag, as
        // after ReleaseCapture in OnButtonUp, there is nothing to end.
        if (mInSizeMove) {
            OnExitSizeMove();
        }
        return 0;
    case kEnterSizeMove:
        OnEnterSizeMove();
        return 0;
    case kExitSizeMove:
        OnExitSizeMove();
        return 0;
    case kMouseLeave:
        OnMouseLeave();
        return 0;
    case kPostedMsgEventMessage:
        SendNotification(nEvents::kPostedMsgEvent.id, 0,
                         nVXEvent::cScalarEventUint32(static_cast<uint32_t>(wParam)));
        return 0;
    default:
        return DefWindowProcA(mWindow, message, wParam, lParam);
    }
}

void cCanvasW32::SendCanvasEvent(uint32_t kind) {
    SendNotification(nEvents::kCanvasEvent.id, 0, cCanvasEvent(kind));
}

void cCanvasW32::SendSizeMoveEvent(const cKJRect& rect, uint32_t flags) {
    SendNotification(nEvents::kCanvasSizeMoveEvent.id, 0,
                     cCanvasSizeMoveEvent(rect.left, rect.top, rect.right, rect.bottom, flags));
}

void cCanvasW32::SendMouseEvent(uint32_t kind, int32_t x, int32_t y, WPARAM keyFlags, bool doubleClick) {
    if (mInputBlocked) {
        return;
    }
    cMouseEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.modifiers = MouseModifiers(keyFlags);
    event.doubleClick = doubleClick;
    SendNotification(nEvents::kMouseEvent.id, 0, event);
}

void cCanvasW32::SendKeyEvent(uint32_t kind, uint32_t key, int32_t repeatCount, uint32_t keyFlags) {
    if (mInputBlocked) {
        return;
    }
    SendNotification(nEvents::kKeyEvent.id, 0, cKeyEvent(kind, key, repeatCount, KeyModifiers(keyFlags)));
}

void cCanvasW32::OnMove() {
    if (mInSizeMove) {
        mMovedInSizeMove = true;
    }
    DoTrackClientRect();
    if (!IsMinimized()) {
        uint32_t flags = cCanvasSizeMoveEvent::kMoved;
        if (mInSizeMove) {
            flags |= cCanvasSizeMoveEvent::kInSizeMove;
        }
        SendSizeMoveEvent(mClientRect, flags);
    }
}

// The event carries the rectangle measured here, not mClientRect, which is not updated while the
// window is maximised or fullscreen. During a drag a resize sends kSized | kInSizeMove = 18,
// maximising sends 6, and minimising sends 10 with an all-zero rectangle.
void cCanvasW32::OnSize(WPARAM state) {
    uint32_t flags = 0;
    cKJRect rect = ScreenSpaceClientRect();
    if (state == kSizeRestored) {
        flags = cCanvasSizeMoveEvent::kSized;
        if (mInSizeMove) {
            flags |= cCanvasSizeMoveEvent::kInSizeMove;
            mSizedInSizeMove = true;
        }
    } else if (state == kSizeMinimized) {
        flags = cCanvasSizeMoveEvent::kSized | cCanvasSizeMoveEvent::kMinimized;
        rect = cKJRect{};
    } else if (state == kSizeMaximized) {
        flags = cCanvasSizeMoveEvent::kSized | cCanvasSizeMoveEvent::kMaximized;
    } else {
        return;
    }
    UpdateFrameworkTickEnableState();
    DoTrackClientRect();
    SendSizeMoveEvent(rect, flags);
}

void cCanvasW32::OnActivate(uint32_t state, bool minimized) {
    UpdateFrameworkTickEnableState();
    SendCanvasEvent(state == kInactive ? cCanvasEvent::kDeactivated : cCanvasEvent::kActivated);
    // Any state other than kInactive counts as activated, but the extra event needs state 1:
    // activation by a mouse click, 2, does not send it.
    if (state == kActive && minimized) {
        SendCanvasEvent(cCanvasEvent::kActivatedMinimized);
    }
}

void cCanvasW32::OnPaint() {
    if (!IsActive() && (mConfigFlags & kConfigSleepWhenInactive) != 0 && IsOnScreen(mWindow)) {
        Sleep(kInactivePaintSleep);
    }
    PAINTSTRUCT paint{};
    // BeginPaint and EndPaint must run as a pair even when nothing is drawn: they mark the window
    // as painted, and without them the system would keep sending WM_PAINT.
    HDC context = BeginPaint(mWindow, &paint);
    cIVXFrameWork* framework = KJGetFramework();
    if (framework != nullptr && framework->IsTickEnabled() && mNeedsRepaint) {
        // Under an update lock the background replaces the frame, and mNeedsRepaint stays set for
        // the paint after the unlock.
        if (mUpdateLocks != 0) {
            if (context != nullptr) {
                RECT client{};
                GetClientRect(mWindow, &client);
                FillRect_Win32(context, &client, mBackground);
            }
        } else {
            // Cleared before the event, so a repaint request made by a listener while it draws is
            // kept instead of being wiped afterwards.
            mNeedsRepaint = false;
            SendCanvasEvent(cCanvasEvent::kPaint);
        }
    }
    EndPaint(mWindow, &paint);
}

void cCanvasW32::OnClose() {
    if (ForwardRequest(nEvents::kCanvasCloseEvent.id, 0, nVXEvent::cNullEvent())) {
        return;
    }
    ShowWindow_Win32(mWindow, SW_HIDE);
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->Quit(0);
    }
}

LRESULT cCanvasW32::OnEraseBackground(HDC context) {
    cIVXFrameWork* framework = KJGetFramework();
    // While the framework ticks, frames cover the window, and filling it first could flicker. With
    // ticking off no paint event is sent, so the background is filled here.
    if ((framework == nullptr || !framework->IsTickEnabled()) && !mFullscreen && context != nullptr) {
        RECT client{};
        GetClientRect(mWindow, &client);
        FillRect_Win32(context, &client, mBackground);
    }
    return 1;
}

void cCanvasW32::OnSettingChange(WPARAM code) {
    for (cMouseSetting& setting : mMouseSettings) {
        // The message carries the code that set the value. Reading it afresh keeps OnMouseLeave
        // from putting an outdated value back.
        if (setting.setCode == code) {
            setting.read = SystemParametersInfoA(setting.getCode, 0, &setting.value, 0) != 0;
        }
    }
}

void cCanvasW32::OnActivateApp(bool active) {
    UpdateFrameworkTickEnableState();
    SendCanvasEvent(active ? cCanvasEvent::kAppActivated : cCanvasEvent::kAppDeactivated);
}

void cCanvasW32::OnGetMinMaxInfo(LPARAM info) {
    auto* limits = reinterpret_cast<cMinMaxInfo*>(info);
    if (limits == nullptr) {
        return;
    }
    // The limits are for the whole window, while the minimum is a client size, so the frame is
    // measured and added. If a client of 640 by 480 needs a window of 648 by 507, the frame is 8
    // by 27 and a minimum of 320 by 240 becomes 328 by 267.
    const RECT client{mClientRect.left, mClientRect.top, mClientRect.right, mClientRect.bottom};
    RECT adjusted = client;
    AdjustWindowRectEx(&adjusted, static_cast<DWORD>(GetWindowLongA(mWindow, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(mWindow, GWL_EXSTYLE)));
    const LONG frameWidth = (adjusted.right - adjusted.left) - (client.right - client.left);
    const LONG frameHeight = (adjusted.bottom - adjusted.top) - (client.bottom - client.top);
    limits->minTrackSize.x = mMinimumSize.cx + frameWidth;
    limits->minTrackSize.y = mMinimumSize.cy + frameHeight;
}

// Sends characters as bytes in the framework encoding. When the keyboard uses another one, bytes
// are gathered in mKeyBytes until the character is complete, then converted. With code page 932
// and a UTF-8 framework, 0x82 is held back; 0xA0 completes the character, and three events go out
// for E3 81 82.
void cCanvasW32::OnChar(uint8_t byte, int32_t repeatCount) {
    if (mInputBlocked) {
        return;
    }
    if (mKeyboardEncoding == GetCurrentFrameworkCodePage()) {
        SendNotification(nEvents::kKeyEvent.id, 0, cKeyEvent(cKeyEvent::kCharacter, byte, repeatCount, 0));
        return;
    }
    const char character = static_cast<char>(byte);
    if (mKeyBytesNeeded == 0) {
        mKeyBytesNeeded = GetFollowByteCount(character, mKeyboardEncoding) + 1;
    }
    mKeyBytes.Append(&character, 1);
    if (mKeyBytes.Strlen() < mKeyBytesNeeded) {
        return;
    }
    ConvertStringEncoding(mKeyBytes, mKeyboardEncoding, mConverted);
    // The events may reach code that types again; send from a copy.
    const cKJString converted = mConverted;
    // The gathering state is reset before any event goes out, so a character typed from within a
    // listener starts afresh.
    mKeyBytes.FromChar(nullptr);
    mConverted.FromChar(nullptr);
    mKeyBytesNeeded = 0;
    for (uint32_t i = 0; i < converted.Strlen(); ++i) {
        const uint8_t out = static_cast<uint8_t>(converted.Data()[i]);
        SendNotification(nEvents::kKeyEvent.id, 0, cKeyEvent(cKeyEvent::kCharacter, out, repeatCount, 0));
    }
}

void cCanvasW32::OnTimer() {
    if ((mConfigFlags & kConfigAllowScreenSaver) == 0) {
        int timeout = 0;
        SystemParametersInfoA(kGetScreenSaveTimeout, 0, &timeout, 0);
        SystemParametersInfoA(kSetScreenSaveTimeout, static_cast<UINT>(std::max(timeout, kMinimumScreenSaveTimeout)),
                              nullptr, 0);
    }
    // The screen saver's start and end have no handler of their own, so this regular call picks
    // them up.
    UpdateFrameworkTickEnableState();
    SendCanvasEvent(cCanvasEvent::kTimer);
}

void cCanvasW32::OnButtonDown(uint32_t kind, bool doubleClick, int32_t x, int32_t y, WPARAM keyFlags) {
    if (mInputBlocked) {
        return;
    }
    // Captures the mouse so that the button-up still arrives when the pointer has left the window.
    // The blocked test comes first, as otherwise the capture would be taken for an event that is
    // not sent.
    SetCapture(mWindow);
    SendMouseEvent(kind, x, y, keyFlags, doubleClick);
}

void cCanvasW32::OnButtonUp(uint32_t kind, int32_t x, int32_t y, WPARAM keyFlags) {
    if (mInputBlocked) {
        return;
    }
    ReleaseCapture();
    SendMouseEvent(kind, x, y, keyFlags, false);
}

void cCanvasW32::OnMouseWheel(WPARAM wParam, LPARAM lParam) {
    if (mInputBlocked) {
        return;
    }
    POINT point{LowSigned(lParam), HighSigned(lParam)};
    // Unlike the other mouse messages, the wheel message gives screen coordinates.
    ScreenToClient(mWindow, &point);
    const int32_t delta = HighSigned(static_cast<LPARAM>(wParam));
    UINT lines = 1;
    SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    cMouseEvent event;
    event.kind = cMouseEvent::kWheel;
    event.x = point.x;
    event.y = point.y;
    event.modifiers = MouseModifiers(wParam & 0xFFFF);
    event.wheelDelta = delta;
    // One notch down with three lines a notch gives -120 * 3 / 120 = -3; half a notch up, 60,
    // gives 1.5.
    event.wheelLines = static_cast<float>(delta) * static_cast<float>(lines) / 120.0f;
    SendNotification(nEvents::kMouseEvent.id, 0, event);
}

void cCanvasW32::OnMouseLeave() {
    if (mInputBlocked) {
        return;
    }
    for (cMouseSetting& setting : mMouseSettings) {
        if (setting.read) {
            SystemParametersInfoA(setting.setCode, setting.value, nullptr, 0);
        }
    }
    cMouseEvent event;
    event.kind = cMouseEvent::kLeave;
    SendNotification(nEvents::kMouseEvent.id, 0, event);
}

// Moves a second edge by as many pixels as the dragged one has moved from the window's current
// rectangle. Dragging the right edge from 500 to 530 also moves the bottom 30 down.
void cCanvasW32::OnSizing(WPARAM edge, RECT* proposed) {
    if ((mConfigFlags & kConfigKeepAspect) == 0 || proposed == nullptr) {
        return;
    }
    RECT current{};
    GetWindowRect(mWindow, &current);
    switch (edge) {
    case kEdgeLeft:
        proposed->top += proposed->left - current.left;
        break;
    case kEdgeRight:
        proposed->bottom += proposed->right - current.right;
        break;
    case kEdgeTop:
    case kEdgeTopLeft:
        proposed->left += proposed->top - current.top;
        break;
    case kEdgeTopRight:
        // Right and top grow in opposite directions, hence the minus: a top 20 higher gives -20
        // and moves the right edge 20 outwards.
        proposed->right -= proposed->top - current.top;
        break;
    case kEdgeBottom:
    case kEdgeBottomRight:
        proposed->right += proposed->bottom - current.bottom;
        break;
    case kEdgeBottomLeft:
        proposed->left -= proposed->bottom - current.bottom;
        break;
    default:
        break;
    }
}

void cCanvasW32::OnEnterSizeMove() {
    // Set before the update, which reads it to switch the ticks off for the drag.
    mInSizeMove = true;
    UpdateFrameworkTickEnableState();
}

void cCanvasW32::OnExitSizeMove() {
    // Capture loss and the exit message can both lead here for one drag; the second call finds it
    // ended and sends nothing.
    if (!mInSizeMove) {
        return;
    }
    uint32_t flags = cCanvasSizeMoveEvent::kSizeMoveEnded;
    if (mSizedInSizeMove) {
        flags |= cCanvasSizeMoveEvent::kSized;
    }
    if (mMovedInSizeMove) {
        flags |= cCanvasSizeMoveEvent::kMoved;
    }
    // Reset before the tick update, which would otherwise still see a drag and leave ticking off.
    mInSizeMove = false;
    mSizedInSizeMove = false;
    mMovedInSizeMove = false;
    DoTrackClientRect();
    UpdateFrameworkTickEnableState();
    SendSizeMoveEvent(mClientRect, flags);
}

} // namespace nVXGraphic4
