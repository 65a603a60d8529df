/*
 * Delivers a socket's network events as window messages. The first request for notification
 * creates a message-only window whose user data points back to the socket, and WSAAsyncSelect
 * directs the chosen events to it. The window procedure unpacks an event and calls Notification,
 * which wraps it in a message for the socket itself and then for its target. A mask of 0 cancels
 * the selection and destroys the window, so a later start builds a new one.
 */
#include "net/KJNetSocket.h"

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32GDI.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Process.h"
#include "shell/Win32Window.h"
#include "shell/Win32Winsock.h"

namespace {

constexpr const char* kSocketWindowClass = "SocketWindowClass";
// 55 is 1 + 2 + 4 + 16 + 32, which leaves out the accept bit, 8.
constexpr uint32_t kStandardEvents = 55; // read, write, out-of-band, connect and close
constexpr uint32_t kAcceptEvent = 8;

LRESULT SocketWindowNotification(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == cKJNetSocket::kSocketNotificationMessage) {
        // The user data is null until InitAsyncSystem stores the socket there, so a message that
        // comes sooner goes to DefWindowProcA.
        auto* socket = reinterpret_cast<cKJNetSocket*>(GetWindowLongA(window, GWL_USERDATA));
        if (socket) {
            // The low 16 bits hold the event and the high 16 bits the error: 0x274C0010 is event
            // 16 (connect) with error 0x274C, 10060.
            const auto word = static_cast<uint32_t>(lParam);
            socket->Notification(static_cast<uint32_t>(wParam), word & 0xFFFF, word >> 16);
            return 0;
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Expects a single event bit, not a mask: a combination such as 3 falls through to 0.
uint32_t MessageTypeOfEvent(uint32_t event) {
    switch (event) {
    case 1:
        return kMsgSocketRead;
    case 2:
        return kMsgSocketWrite;
    case 4:
        return kMsgSocketOOB;
    case 8:
        return kMsgSocketAccept;
    case 16:
        return kMsgSocketConnect;
    case 32:
        return kMsgSocketClose;
    default:
        return 0;
    }
}

// The class is registered once per process and shared by all sockets.
bool sClassRegistered = false;

} // namespace

HWND cKJNetSocket::GetAsyncWindow() const {
    return mAsyncWindow ? mAsyncWindow->window : nullptr;
}

bool cKJNetSocket::InitAsyncSystem() {
    if (mAsyncWindow)
        return true;
    // The holder stays local until the window exists, so a failure leaves mAsyncWindow null and
    // the next call tries again.
    auto holder = std::make_unique<AsyncWindow>();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA found{};
    if (!sClassRegistered && !GetClassInfoA(instance, kSocketWindowClass, &found)) {
        WNDCLASSA windowClass{};
        windowClass.style = 0;
        windowClass.lpfnWndProc = &SocketWindowNotification;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 4;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0x7F03)));
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(0x7F00)));
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(0));
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kSocketWindowClass;
        RegisterClassA(&windowClass);
        // The flag follows a lookup of the class, not the result of RegisterClassA, so a failed
        // registration is tried again next time.
        sClassRegistered = _FindWindowClassExA(kSocketWindowClass) != nullptr;
    }
    // A window without a parent that never becomes the program's main window.
    HWND window = CreateWindowExA(0, kSocketWindowClass, "SocketWindow", 0, 0, 0, 16, 16, HWND_MESSAGE,
                                  nullptr, instance, nullptr);
    if (!window)
        return false;
    SetWindowLongA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
    holder->window = window;
    mAsyncWindow = std::move(holder);
    return true;
}

bool cKJNetSocket::ShutdownAsyncSystem() {
    if (mAsyncWindow) {
        if (mAsyncWindow->window)
            DestroyWindow(mAsyncWindow->window);
        mAsyncWindow.reset();
    }
    return true;
}

bool cKJNetSocket::StartAsyncStandardNotification() {
    return StartAsyncCustomNotification(kStandardEvents);
}

bool cKJNetSocket::StartAsyncAcceptNotification() {
    return StartAsyncCustomNotification(kAcceptEvent);
}

bool cKJNetSocket::StopAsyncNotification() {
    return StartAsyncCustomNotification(0);
}

// Stopping also comes through here with a mask of 0. WSAAsyncSelect needs a window even then, so
// one is created if there is none and removed again at the end.
bool cKJNetSocket::StartAsyncCustomNotification(uint32_t mask) {
    if (!InitAsyncSystem())
        return false;
    mAsyncEventMask = mask;
    const int result = WSAAsyncSelect(static_cast<SOCKET>(mSocket), GetAsyncWindow(),
                                      kSocketNotificationMessage, static_cast<int32_t>(mask));
    bool done = true;
    if (result != 0) {
        // The emulation's WSAAsyncSelect returns its Winsock code itself (WSAENETDOWN).
        RecordError(result > 0 ? result : WSAGetLastError());
        done = false;
    }
    // Stopping removes the window even when the host refused the selection.
    if (mask == 0)
        ShutdownAsyncSystem();
    return done;
}

bool cKJNetSocket::Notification(uint32_t socket, uint32_t event, uint32_t error) {
    if (error != 0)
        RecordError(static_cast<int32_t>(error));
    auto* message = new cKJMessage2Standard();
    // This reference keeps the message alive through both handlers and is given back on both ways
    // out.
    message->AddRef();
    message->SetVoid1(static_cast<cIVXNetSocket*>(this));
    message->SetData2(error != 0 ? 1 : 0);
    // A queued event can arrive after the socket has been closed or replaced, so one for another
    // descriptor is dropped. Its error has been recorded by then.
    if (socket != mSocket) {
        message->Release();
        return false;
    }
    message->SetType(MessageTypeOfEvent(event));
    // The socket handles the message before its target does, and mTarget is read only afterwards,
    // so a target changed by that handler takes effect at once.
    DoMessage(message);
    if (mTarget)
        mTarget->DoMessage(message);
    message->Release();
    return true;
}
