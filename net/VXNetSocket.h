#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "net/KJSocketAddress.h"

class cIVXMessage2;
class cIVXMessageTarget2;

// The socket interfaces. Sockets are made by the network manager's CreateSocket with one reference;
// the owner calls Init, then CreateSocket, and binds, connects or listens. A socket has no lock and is
// used by one thread at a time. Every failing host call records its Winsock code as the last error
// (GetLastError gives the cKJSocketError value of it). Descriptors are 32-bit; kNoSocket is none.
class cIVXNetSocket : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCC7CCC99;
    static constexpr uint32_t kNoSocket = 0xFFFFFFFF;
    static constexpr uint32_t kWaitForever = 0xFFFFFFFF;

    // Passed unchanged to the host's shutdown.
    enum ShutMode : int32_t { kShutReceive = 0, kShutSend = 1, kShutBoth = 2 };
    // Bits of IsReadableAndOrWritable's mode and result.
    enum WaitMode : int32_t { kWaitReadable = 1, kWaitWritable = 2 };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual void* GetCustomData() = 0;
    virtual bool SetCustomData(void* data) = 0;
    virtual bool IsSocketCreated() = 0;
    virtual uint32_t GetSocket() = 0;
    virtual bool SetSocket(uint32_t socket) = 0;
    virtual bool CloseSocket() = 0;
    virtual bool ShutDownSocket(int32_t mode) = 0;
    // False when a descriptor exists already.
    virtual bool CreateSocket() = 0;
    virtual bool BindSocket(const cKJSocketAddress& address) = 0;
    virtual bool BindSocket() = 0;
    virtual bool SetSocketStyle(int32_t family, int32_t type, int32_t protocol) = 0;
    virtual bool SetSaveSocketOnDelete(bool save) = 0;
    virtual bool GetSocketAddress(cKJSocketAddress& address, uint32_t socket) = 0;
    virtual bool GetMyAddress(cKJSocketAddress& address) = 0;
    virtual bool SetMyAddress(const cKJSocketAddress& address) = 0;
    virtual bool GetPeerAddress(cKJSocketAddress& address, uint32_t socket) = 0;
    virtual bool GetMyPeerAddress(cKJSocketAddress& address) = 0;
    virtual bool SetPeerSocketAddress(const cKJSocketAddress& address) = 0;
    // Borrowed.
    virtual cIVXMessageTarget2* GetAsyncNotificationTarget() = 0;
    virtual bool SetAsyncNotificationTarget(cIVXMessageTarget2* target) = 0;
    // The host refuses every selection (WSAAsyncSelect), so these four fail with last error 23 here
    // and every socket works synchronously.
    virtual bool StartAsyncStandardNotification() = 0;
    virtual bool StartAsyncAcceptNotification() = 0;
    virtual bool StartAsyncCustomNotification(uint32_t mask) = 0;
    virtual bool StopAsyncNotification() = 0;
    virtual int32_t GetID() = 0;
    virtual bool SetID(int32_t id) = 0;
    virtual int32_t GetLastError() = 0;
    // Waits (kWaitForever = without limit, 0 = not at all) and then asks for the bytes waiting.
    virtual bool GetWaitingDataSize(uint32_t& size, uint32_t milliseconds) = 0;
    virtual bool IsWaitingDataAvailable(uint32_t milliseconds) = 0;
    virtual bool IsWritable(uint32_t milliseconds) = 0;
    // The WaitMode bits that hold (0 when the time ran out), -4 when the wait failed.
    virtual int32_t IsReadableAndOrWritable(int32_t mode, uint32_t milliseconds) = 0;
    virtual bool GetBroadcastOption(bool& on) = 0;
    virtual bool GetDebugOption(bool& on) = 0;
    virtual bool GetLingerOption(bool& on, uint32_t& seconds) = 0;
    virtual bool GetRouteOption(bool& route) = 0;
    virtual bool GetKeepAliveOption(bool& on) = 0;
    virtual bool GetOOBOption(bool& inline_) = 0;
    virtual bool GetReceiveBufferOption(uint32_t& bytes) = 0;
    virtual bool GetSendBufferOption(uint32_t& bytes) = 0;
    virtual bool GetReuseAddressOption(bool& on) = 0;
    virtual bool GetSendDelayOption(bool& on) = 0;
    virtual bool GetSendTimeout(uint32_t& milliseconds) = 0;
    virtual bool GetReceiveTimeout(uint32_t& milliseconds) = 0;
    virtual bool SetBroadcastOption(bool on) = 0;
    virtual bool SetDebugOption(bool on) = 0;
    // Only the low 16 bits of the time are kept.
    virtual bool SetLingerOption(bool on, uint32_t seconds) = 0;
    virtual bool SetRouteOption(bool route) = 0;
    virtual bool SetKeepAliveOption(bool on) = 0;
    virtual bool SetOOBOption(bool inline_) = 0;
    virtual bool SetReceiveBufferOption(uint32_t bytes) = 0;
    virtual bool SetSendBufferOption(uint32_t bytes) = 0;
    virtual bool SetReuseAddressOption(bool on) = 0;
    virtual bool SetSendDelayOption(bool on) = 0;
    virtual bool SetSendTimeout(uint32_t milliseconds) = 0;
    virtual bool SetReceiveTimeout(uint32_t milliseconds) = 0;
    // An event of the host's selection (descriptor, event bit, Winsock error) as a message to the
    // socket itself and then to the target; false for another descriptor.
    virtual bool Notification(uint32_t socket, uint32_t event, uint32_t error) = 0;
    virtual bool DoMessage(cIVXMessage2* message) = 0;

protected:
    ~cIVXNetSocket() = default;
};

// A TCP socket. Counts are byte counts replaced by the number moved (0 on failure); would-block and
// in-progress count as success with 0 bytes.
class cIVXNetStreamSocket : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEC7CCCB5;

    enum ConnectStatus : int32_t { kNotConnected = 0, kConnected = 2, kListening = 3, kShutDown = 4 };

    // Borrowed.
    virtual cIVXNetSocket* AsNetSocket() = 0;
    virtual bool IsSocketConnected() = 0;
    virtual bool CloseSocket() = 0;
    virtual bool ShutDownSocket(int32_t mode) = 0;
    virtual bool StartListen(int32_t backlog) = 0;
    virtual bool StopListen() = 0;
    // A time limit (milliseconds, 0 = none) makes the connect non-blocking with a wait on this thread;
    // when it runs out the descriptor is closed and the last error is 10060.
    virtual bool Connect(bool& connected, uint32_t milliseconds) = 0;
    virtual bool Connect(const cKJSocketAddress& address, bool& connected, uint32_t milliseconds) = 0;
    virtual int32_t GetConnectStatus() = 0;
    virtual bool SetConnectStatus(int32_t status) = 0;
    // Hands an accepted connection to `socket` (status 2, this socket's style).
    virtual bool Accept(cIVXNetStreamSocket& socket, bool& accepted) = 0;
    virtual bool Accept(uint32_t& socket, cKJSocketAddress& address, bool& accepted) = 0;
    virtual bool DoAccepted(uint32_t socket, const cKJSocketAddress& address, int32_t status, int32_t family,
                            int32_t type, int32_t protocol) = 0;
    // An orderly close by the peer: false, count 0, last error 30, the socket closed.
    virtual bool Read(void* buffer, int32_t& count) = 0;
    virtual bool Peek(void* buffer, int32_t& count) = 0;
    virtual bool Write(const void* buffer, int32_t& count, int32_t flags = 0) = 0;
    virtual bool ReadOOB(void* buffer, int32_t& count) = 0;
    virtual bool WriteOOB(const void* buffer, int32_t& count, int32_t flags = 0) = 0;
    virtual bool DoMessage(cIVXMessage2* message) = 0;

protected:
    ~cIVXNetStreamSocket() = default;
};

// A UDP socket. A datagram longer than the buffer is dropped and reported as success with count 0 and
// last error 13 (10040), as Winsock does.
class cIVXNetDatagramSocket : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEC7CCC9C;

    virtual cIVXNetSocket* AsNetSocket() = 0;
    virtual uint32_t GetMaxPacketSendSize() = 0;
    virtual bool SetMaxPacketSendSize(uint32_t size) = 0;
    virtual bool Read(void* buffer, int32_t& length, cKJSocketAddress& address) = 0;
    virtual bool Peek(void* buffer, int32_t& length, cKJSocketAddress& address) = 0;
    virtual bool Write(const void* buffer, int32_t& length, const cKJSocketAddress& address) = 0;
    virtual bool Write(const void* buffer, int32_t& length) = 0;
    virtual bool DoMessage(cIVXMessage2* message) = 0;

protected:
    ~cIVXNetDatagramSocket() = default;
};

// Types of the network manager's CreateSocket.
enum class eVXNetSocketType : int32_t { kDatagram = 1, kStream = 2 };

// Notification messages (cKJMessage2Standard: first pointer the socket's cIVXNetSocket part, second
// data word 1 when the event came with an error).
constexpr uint32_t kMsgSocketRead = 0xAB2045C3;
constexpr uint32_t kMsgSocketWrite = 0xAB2045C4;
constexpr uint32_t kMsgSocketOOB = 0xAB2045C6;
constexpr uint32_t kMsgSocketAccept = 0xAB2045CA;
constexpr uint32_t kMsgSocketConnect = 0xAB2045D2;
constexpr uint32_t kMsgSocketClose = 0xAB2045E2;
