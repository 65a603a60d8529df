/*
 * Connects the window tree to the Win32 host in both directions. Init finds a canvas, takes the
 * message server from it and registers the three member targets there; each target hands its
 * message to a handler, which unpacks it and passes it to the base manager's mouse, keyboard, plot
 * or focus code. The other way, VXWinMsgPost turns window messages into host messages and posts
 * them, and ModalMessageLoop pumps the host queue itself while a dialog runs. The held canvas and
 * its server are shared by these paths, and Shutdown must unregister the targets before the
 * manager goes away.
 */
#include "ui/core/VXWinMgrW32.h"

#include "draw/draw2d/VXCanvas.h"
#include "draw/draw2d/VXCanvasMessages.h"
#include "draw/draw2d/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXFrameWorkW32.h"
#include "framework/VXMessageServer2.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32Kernel.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "text/KJVariant.h"

namespace {

constexpr uint32_t kCanvasMessageType = 0x1A10630A;
constexpr uint32_t kMouseMessageType = 0xFA0C6390;
constexpr uint32_t kKeyMessageType = 0x7A104750;
constexpr UINT kHostQuit = 0x0012;

} // namespace

cVXWinMgrW32::cVXWinMgrW32() = default;

cVXWinMgrW32::~cVXWinMgrW32() {
    cVXWinMgrW32::Shutdown();
}

uint32_t cVXWinMgrW32::HostMessageOf(uint32_t type) {
    switch (type) {
    case cIVXWin::kWinMsgKeyDown:
        return 0x0100;
    case cIVXWin::kWinMsgKeyUp:
        return 0x0101;
    case cIVXWin::kWinMsgMouseDownL:
        return 0x0201;
    case cIVXWin::kWinMsgMouseDownR:
        return 0x0204;
    case cIVXWin::kWinMsgMouseDownM:
        return 0x0207;
    case cIVXWin::kWinMsgMouseUpL:
        return 0x0202;
    case cIVXWin::kWinMsgMouseUpR:
        return 0x0205;
    case cIVXWin::kWinMsgMouseUpM:
        return 0x0208;
    case cIVXWin::kWinMsgMouseMove:
        return 0x0200;
    case cIVXWin::kWinMsgMouseWheel:
        return 0x020A;
    case cIVXWin::kWinMsgEndModal:
        return kHostEndModal;
    case cIVXWin::kWinMsgAppActivate:
        return 0x001C;
    default:
        return 0;
    }
}

// Builds the host's mouse bits one by one, because the two sets of flags use different values.
// Shift with the left button held gives 0x04 | 0x01 = 0x05; flags outside these five are dropped.
uint32_t cVXWinMgrW32::HostMouseFlags(uint32_t keyFlags) {
    uint32_t flags = 0;
    flags |= (keyFlags & cIVXWin::kKeyFlagShift) ? 0x04 : 0;
    flags |= (keyFlags & cIVXWin::kKeyFlagControl) ? 0x08 : 0;
    flags |= (keyFlags & cIVXWin::kKeyFlagButtonL) ? 0x01 : 0;
    flags |= (keyFlags & cIVXWin::kKeyFlagButtonR) ? 0x02 : 0;
    flags |= (keyFlags & cIVXWin::kKeyFlagButtonM) ? 0x10 : 0;
    return flags;
}

// Init looks for a canvas only when none is held, so this must come before it. Shutdown lets the
// canvas go, so a second Init needs this call again.
void cVXWinMgrW32::UseCanvas(cIVXCanvas* canvas) {
    mCanvas = canvas;
}

// Start and stop.

bool cVXWinMgrW32::Init() {
    // A repeated Init stops here, so the targets are not registered twice.
    if (IsInitialised()) {
        return true;
    }
    cVXWinMgrBase::Init();
    if (mCanvas == nullptr) {
        if (auto* graphics = dynamic_cast<nVXGraphic4::cVXGraphicSystem*>(KJ::GS())) {
            mCanvas = graphics->GetCanvas();
        }
    }
    // Without a canvas, or with one that offers no messaging, Init still succeeds; the manager
    // then simply receives no host input.
    if (mCanvas != nullptr) {
        cKJAutoRefCount<cIVXCanvasMessaging> messaging;
        if (mCanvas->QueryInterface(cIVXCanvasMessaging::kIID, messaging.AsPPVoidParam())) {
            if (mCanvasServer == nullptr) {
                mCanvasServer = messaging->MessageServer();
            }
            if (mCanvasServer != nullptr) {
                mCanvasServer->AddNotification(&mCanvasTarget, kCanvasMessageType);
                mCanvasServer->AddNotification(&mMouseTarget, kMouseMessageType);
                mCanvasServer->AddNotification(&mKeyTarget, kKeyMessageType);
            }
        }
    }
    return true;
}

// The server holds pointers to targets that are members of this object and ignore reference
// counts, so they are removed here before the object can be destroyed. The message types must
// match those given in Init. A manager that is not initialised has nothing registered and returns
// at once.
bool cVXWinMgrW32::Shutdown() {
    if (!IsInitialised()) {
        return true;
    }
    mCanvas = nullptr;
    if (mCanvasServer != nullptr) {
        mCanvasServer->RemoveNotification(&mCanvasTarget, kCanvasMessageType);
        mCanvasServer->RemoveNotification(&mMouseTarget, kMouseMessageType);
        mCanvasServer->RemoveNotification(&mKeyTarget, kKeyMessageType);
        mCanvasServer = nullptr;
    }
    return cVXWinMgrBase::Shutdown();
}

// Host input.

bool cVXWinMgrW32::cTarget::DoMessage(cIVXMessage2* message) {
    switch (mKind) {
    case 0:
        return mOwner->OnCanvasMessage(message);
    case 1:
        return mOwner->OnMouseMessage(message);
    default:
        return mOwner->OnKeyMessage(message);
    }
}

void cVXWinMgrW32::FitToCanvas(cIVXWin* window) {
    if (mCanvas == nullptr || window == nullptr) {
        return;
    }
    // Only the size of the canvas area counts, since the main window starts at 0, 0: an area from
    // 100, 50 to 900, 650 gives a window of 800 by 600.
    const cKJRect area = mCanvas->GetArea();
    window->SetArea(0, 0, area.right - area.left, area.bottom - area.top);
}

// Returns false only for a null message or one that is not a canvas message; events without a case
// here still count as handled. Events 0, 5 and 7 refit the main window, 2 and 3 report activation
// as 1 or 0, and 4 plots the tree within the call.
bool cVXWinMgrW32::OnCanvasMessage(cIVXMessage2* message) {
    cKJAutoRefCount<cIVXCanvasMessage> canvas;
    if (message == nullptr || !message->QueryInterface(cIVXCanvasMessage::kIID, canvas.AsPPVoidParam())) {
        return false;
    }
    switch (canvas->EventType()) {
    case 0:
    case 5:
    case 7:
        FitToCanvas(GetMainWindow());
        break;
    case 2:
        PostMessageToTarget(nullptr, cIVXWin::kWinMsgAppActivate, 1, 0, 0);
        break;
    case 3:
        // Deactivation ends any capture at once.
        VXSetCapture(nullptr);
        PostMessageToTarget(nullptr, cIVXWin::kWinMsgAppActivate, 0, 0, 0);
        break;
    case 4:
        Plot();
        break;
    default:
        break;
    }
    return true;
}

bool cVXWinMgrW32::OnMouseMessage(cIVXMessage2* message) {
    cKJAutoRefCount<cIVXMouseMessage> mouse;
    if (message == nullptr || !message->QueryInterface(cIVXMouseMessage::kIID, mouse.AsPPVoidParam())) {
        return false;
    }
    const cKJPoint position = mouse->Position();
    // The last word packs two values: the low 16 bits of the key flags go above the low 16 bits of
    // the wheel delta. Flags 0x0004 with a delta of -120 give 0x0004FF88, so a reader must
    // sign-extend the low half to get the delta back.
    cVXMessage routed{static_cast<uint32_t>(mouse->EventType()), static_cast<uint32_t>(position.x),
                      static_cast<uint32_t>(position.y),
                      (uintptr_t(mouse->KeyFlags() & 0xFFFF) << 16) |
                          (uint32_t(mouse->WheelDelta()) & 0xFFFF)};
    ProcessMouseMessage(routed);
    return true;
}

bool cVXWinMgrW32::OnKeyMessage(cIVXMessage2* message) {
    cKJAutoRefCount<cIVXKeyMessage> key;
    if (message == nullptr || !message->QueryInterface(cIVXKeyMessage::kIID, key.AsPPVoidParam())) {
        return false;
    }
    cVXMessage routed{static_cast<uint32_t>(key->EventType()), key->Key(), key->KeyFlags(),
                      key->RepeatCount()};
    ProcessKeyboardMessage(routed);
    return true;
}

// Synthetic input and the host.

bool cVXWinMgrW32::VXWinMsgPost(uint32_t type, uintptr_t word1, uintptr_t word2) {
    // Every route to the host goes through the canvas, so without one nothing can be posted.
    if (mCanvas == nullptr) {
        return false;
    }
    const uint32_t host = HostMessageOf(type);
    if (type == cIVXWin::kWinMsgEndModal) {
        // The window pointer does not fit the canvas message's 32-bit elements: it goes whole.
        cKJAutoRefCount<cIVXCanvasW32> canvas;
        if (!mCanvas->QueryInterface(cIVXCanvasW32::kIID, canvas.AsPPVoidParam()) ||
            canvas->Handle() == nullptr) {
            return false;
        }
        return PostMessageA(canvas->Handle(), host, static_cast<WPARAM>(word1), static_cast<LPARAM>(word2)) !=
               FALSE;
    }
    // This range test relies on the mouse message types being numbered without a gap from the
    // first button press to the wheel. Their first word carries key flags, which the host expects
    // in its own bits; for other types it passes unchanged.
    if (type >= cIVXWin::kWinMsgMouseDownL && type <= cIVXWin::kWinMsgMouseWheel) {
        word1 = HostMouseFlags(static_cast<uint32_t>(word1));
    }
    // Both words are cut to 32 bits here, so a pointer must not take this route on a 64-bit host.
    const uint32_t elements[3] = {host, static_cast<uint32_t>(word1), static_cast<uint32_t>(word2)};
    cKJAutoRefCount<cKJVariant> variant(new cKJVariant());
    variant->RefUint32(elements, 3);
    return mCanvas->PostSystemMessage(variant);
}

bool cVXWinMgrW32::FlushInputMessageQueue() {
    return mCanvas != nullptr && mCanvas->FlushInputMessageQueue();
}

cIVXCanvas* cVXWinMgrW32::GetCanvas() {
    return mCanvas;
}

bool cVXWinMgrW32::VXShowCursor(bool show) {
    ShowCursor_Win32(show ? TRUE : FALSE);
    return cVXWinMgrBase::VXShowCursor(show);
}

bool cVXWinMgrW32::SetCursorPosition(int32_t x, int32_t y) {
    // The position is stored before the host is asked, so the manager's own record changes even
    // when the call returns false.
    StoreLastMousePosition(x, y);
    cIVXFrameWork* framework = KJGetFramework();
    cIVXFrameWorkW32* framework32 = nullptr;
    if (framework == nullptr ||
        !framework->QueryInterface(cIVXFrameWorkW32::kIID, reinterpret_cast<void**>(&framework32)) ||
        framework32 == nullptr) {
        return false;
    }
    const HWND window = framework32->GetMainHWND();
    // The queried interface carries a reference that must be given back; only the window handle is
    // needed after this.
    framework32->Release();
    if (window != nullptr) {
        POINT point{x, y};
        // The given position is relative to the main host window, while SetCursorPos takes screen
        // coordinates.
        ClientToScreen(window, &point);
        SetCursorPos(point.x, point.y);
    }
    return true;
}

// Replaces the main window in a fixed order: focus and capture are dropped while the old window is
// still the main one, then the new one is sized, initialised and given focus, so its Init already
// sees the final size. Before the manager's Init only the pointer is stored. The old window is not
// shut down here.
bool cVXWinMgrW32::SetMainWin(cIVXWin* window) {
    if (window == GetMainWindow()) {
        return true;
    }
    if (IsInitialised()) {
        VXSetFocus(nullptr);
        VXReleaseCapture(VXGetCapture());
    }
    MainWindowField() = window;
    if (IsInitialised() && window != nullptr) {
        FitToCanvas(window);
        window->Init();
        VXSetFocus(window);
    }
    return true;
}

// Runs until the given window is ended or the host quits. Each pass calls the framework's idle
// work and then empties the thread's host queue, so the application keeps running behind the
// dialog. A null framework only skips the idle call.
int32_t cVXWinMgrW32::ModalMessageLoop(cIVXWin* window, cIVXFrameWork* framework, int32_t defaultResult,
                                       int32_t quitResult) {
    static_cast<void>(defaultResult);
    uint8_t pass = 0;
    while (true) {
        if (framework != nullptr) {
            framework->OnIdle();
        }
        // Gives up the rest of the time slice on every fourth pass. The 8-bit counter wraps from
        // 255 to 0, and as 256 is a multiple of 4 the rhythm is kept.
        if (pass % 4 == 0) {
            Sleep(0);
        }
        ++pass;
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == kHostQuit) {
                // The outer loop must see the quit too.
                PostMessageA(message.hwnd, message.message, message.wParam, message.lParam);
                return quitResult;
            }
            if (message.message == kHostEndModal) {
                if (message.wParam == reinterpret_cast<WPARAM>(window)) {
                    // The low 32 bits are read back as a signed code, so 0xFFFFFFFF returns -1.
                    // Messages still queued stay there for the outer loop.
                    return static_cast<int32_t>(static_cast<uint32_t>(message.lParam));
                }
                // With nested dialogs a request can name a window other than this loop's. It has
                // already been removed from the queue, so it is put aside for later instead of
                // being lost.
                AddDeferredEndModal(reinterpret_cast<cIVXWin*>(message.wParam),
                                    static_cast<uint32_t>(message.lParam));
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}
