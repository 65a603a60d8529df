#pragma once

#include <cstdint>
#include <memory>

#include "net/KJSocketError.h"
#include "net/VXNetSocket.h"
#include "shell/Win32Types.h"

// The socket over one host descriptor; see cIVXNetSocket. Readiness waits use poll, so descriptors above
// 1023 work. Sends never raise SIGPIPE. The asynchronous notification asks the host to report events as
// message 0x52D to a hidden window ("SocketWindowClass"), whose procedure turns them into messages.
class cKJNetSocket : public cIVXNetSocket {
public:
    // The window message of the host's selection: wParam the descriptor, lParam the event bit in the
    // low half and the Winsock error in the high half.
    static constexpr UINT kSocketNotificationMessage = 0x52D;

    cKJNetSocket();
    virtual ~cKJNetSocket();
    cKJNetSocket(const cKJNetSocket&) = delete;
    cKJNetSocket& operator=(const cKJNetSocket&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Below 2: FinalRelease (Shutdown, then the object is destroyed) and 0.
    uint32_t Release() override;
    bool Init() override;
    // Closes the descriptor (unless saved), removes the hidden window and releases the target.
    bool Shutdown() override;
    void* GetCustomData() override { return mCustomData; }
    bool SetCustomData(void* data) override;
    bool IsSocketCreated() override { return mSocket != kNoSocket; }
    uint32_t GetSocket() override { return mSocket; }
    bool SetSocket(uint32_t socket) override;
    bool CloseSocket() override;
    bool ShutDownSocket(int32_t mode) override;
    bool CreateSocket() override;
    bool BindSocket(const cKJSocketAddress& address) override;
    bool BindSocket() override;
    bool SetSocketStyle(int32_t family, int32_t type, int32_t protocol) override;
    bool SetSaveSocketOnDelete(bool save) override;
    bool GetSocketAddress(cKJSocketAddress& address, uint32_t socket) override;
    bool GetMyAddress(cKJSocketAddress& address) override;
    bool SetMyAddress(const cKJSocketAddress& address) override;
    bool GetPeerAddress(cKJSocketAddress& address, uint32_t socket) override;
    bool GetMyPeerAddress(cKJSocketAddress& address) override;
    bool SetPeerSocketAddress(const cKJSocketAddress& address) override;
    cIVXMessageTarget2* GetAsyncNotificationTarget() override { return mTarget; }
    bool SetAsyncNotificationTarget(cIVXMessageTarget2* target) override;
    bool StartAsyncStandardNotification() override;
    bool StartAsyncAcceptNotification() override;
    bool StartAsyncCustomNotification(uint32_t mask) override;
    // Removes the hidden window also when the host refuses the selection.
    bool StopAsyncNotification() override;
    int32_t GetID() override { return mID; }
    bool SetID(int32_t id) override;
    int32_t GetLastError() override { return mLastError.GetErrorValue(); }
    bool GetWaitingDataSize(uint32_t& size, uint32_t milliseconds) override;
    bool IsWaitingDataAvailable(uint32_t milliseconds) override;
    bool IsWritable(uint32_t milliseconds) override;
    int32_t IsReadableAndOrWritable(int32_t mode, uint32_t milliseconds) override;
    bool GetBroadcastOption(bool& on) override;
    bool GetDebugOption(bool& on) override;
    bool GetLingerOption(bool& on, uint32_t& seconds) override;
    bool GetRouteOption(bool& route) override;
    bool GetKeepAliveOption(bool& on) override;
    bool GetOOBOption(bool& inline_) override;
    bool GetReceiveBufferOption(uint32_t& bytes) override;
    bool GetSendBufferOption(uint32_t& bytes) override;
    bool GetReuseAddressOption(bool& on) override;
    bool GetSendDelayOption(bool& on) override;
    bool GetSendTimeout(uint32_t& milliseconds) override;
    bool GetReceiveTimeout(uint32_t& milliseconds) override;
    bool SetBroadcastOption(bool on) override;
    bool SetDebugOption(bool on) override;
    bool SetLingerOption(bool on, uint32_t seconds) override;
    bool SetRouteOption(bool route) override;
    bool SetKeepAliveOption(bool on) override;
    bool SetOOBOption(bool inline_) override;
    bool SetReceiveBufferOption(uint32_t bytes) override;
    bool SetSendBufferOption(uint32_t bytes) override;
    bool SetReuseAddressOption(bool on) override;
    bool SetSendDelayOption(bool on) override;
    bool SetSendTimeout(uint32_t milliseconds) override;
    bool SetReceiveTimeout(uint32_t milliseconds) override;
    bool Notification(uint32_t socket, uint32_t event, uint32_t error) override;
    // Does nothing; true.
    bool DoMessage(cIVXMessage2* message) override;

    // The full error of the last failure (its Winsock code and message).
    const cKJSocketError& GetLastSocketError() const { return mLastError; }
    // The event bits last asked for, and the hidden window while it exists (else null).
    uint32_t GetAsyncEventMask() const { return mAsyncEventMask; }
    HWND GetAsyncWindow() const;
    bool IsBound() const { return mBound; }

    // The Winsock option numbers at the socket level (0xFFFF); each is mapped to the host's
    // SOL_SOCKET option of the same meaning.
    static constexpr int32_t kSocketLevel = 0xFFFF;
    static constexpr int32_t kOptionDebug = 0x0001;
    static constexpr int32_t kOptionReuseAddress = 0x0004;
    static constexpr int32_t kOptionKeepAlive = 0x0008;
    static constexpr int32_t kOptionDontRoute = 0x0010;
    static constexpr int32_t kOptionBroadcast = 0x0020;
    static constexpr int32_t kOptionLinger = 0x0080;
    static constexpr int32_t kOptionOOBInline = 0x0100;
    static constexpr int32_t kOptionSendBuffer = 0x1001;
    static constexpr int32_t kOptionReceiveBuffer = 0x1002;
    static constexpr int32_t kOptionSendTimeout = 0x1005;
    static constexpr int32_t kOptionReceiveTimeout = 0x1006;

protected:
    virtual void FinalRelease();
    virtual bool InitAsyncSystem();
    virtual bool ShutdownAsyncSystem();

    // The last error from WSAGetLastError, or from a code given.
    void RecordError();
    void RecordError(int32_t code) { mLastError.Init(code); }
    // poll on the descriptor for the WaitMode bits: the bits that hold, 0 when the time ran out, -1
    // when the wait failed (errno kept for RecordError).
    int32_t Wait(int32_t mode, uint32_t milliseconds);
    // A boolean option as a 4-byte value; a getter reports any non-zero value as true.
    bool SetBoolOption(int32_t option, bool on);
    bool GetBoolOption(int32_t option, bool& on);
    bool SetTimeOption(int32_t option, uint32_t milliseconds);
    bool GetTimeOption(int32_t option, uint32_t& milliseconds);
    bool SetIntOption(int32_t option, int32_t value);
    bool GetIntOption(int32_t option, int32_t& value);

    bool mInitialised = false;
    uint32_t mRefCount = 0;
    int32_t mID = 0;
    uint32_t mSocket = kNoSocket;
    void* mCustomData = nullptr;
    bool mBound = false;
    cKJSocketAddress mMyAddress;
    cKJSocketAddress mPeerAddress;
    int32_t mFamily = 2;
    int32_t mType = 1;
    int32_t mProtocol = 0;
    cKJSocketError mLastError;
    bool mSaveSocketOnDelete = false;
    cIVXMessageTarget2* mTarget = nullptr;
    uint32_t mAsyncEventMask = 0;
    // Holds the hidden window while it exists.
    struct AsyncWindow {
        HWND window = nullptr;
    };
    std::unique_ptr<AsyncWindow> mAsyncWindow;
};
