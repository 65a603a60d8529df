#pragma once

#include "net/KJNetSocket.h"

// The TCP socket; see cIVXNetStreamSocket. Family 2, type 1 (stream), protocol 0.
class cKJNetStreamSocket : public cIVXNetStreamSocket, public cKJNetSocket {
public:
    cKJNetStreamSocket();
    ~cKJNetStreamSocket() override;

    // Answers cIVXNetStreamSocket and passes every other id to the socket part.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXNetSocket* AsNetSocket() override { return this; }
    bool IsSocketConnected() override;
    bool CloseSocket() override;
    bool ShutDownSocket(int32_t mode) override;
    bool StartListen(int32_t backlog) override;
    bool StopListen() override;
    bool Connect(bool& connected, uint32_t milliseconds) override;
    bool Connect(const cKJSocketAddress& address, bool& connected, uint32_t milliseconds) override;
    int32_t GetConnectStatus() override { return mConnectStatus; }
    bool SetConnectStatus(int32_t status) override;
    bool Accept(cIVXNetStreamSocket& socket, bool& accepted) override;
    bool Accept(uint32_t& socket, cKJSocketAddress& address, bool& accepted) override;
    bool DoAccepted(uint32_t socket, const cKJSocketAddress& address, int32_t status, int32_t family,
                    int32_t type, int32_t protocol) override;
    bool Read(void* buffer, int32_t& count) override;
    bool Peek(void* buffer, int32_t& count) override;
    bool Write(const void* buffer, int32_t& count, int32_t flags = 0) override;
    bool ReadOOB(void* buffer, int32_t& count) override;
    bool WriteOOB(const void* buffer, int32_t& count, int32_t flags = 0) override;
    // The connect notification sets the status to 2 (0 with the error flag), the close one to 0.
    bool DoMessage(cIVXMessage2* message) override;

protected:
    // recv with the flags; the table of results shared by Read, Peek and ReadOOB. With `ended` given, the
    // peer's orderly close sets it and leaves the socket open for its owner to close.
    bool Receive(void* buffer, int32_t& count, int32_t flags, bool* ended = nullptr);
    bool Send(const void* buffer, int32_t& count, int32_t flags);
    // The connect with a time limit: non-blocking, then a wait on this thread.
    bool ConnectWithTimeLimit(bool& connected, uint32_t milliseconds);

    int32_t mConnectStatus = kNotConnected;
};
