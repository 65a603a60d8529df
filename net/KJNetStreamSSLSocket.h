#pragma once

#include "net/KJNetStreamSocket.h"
#include "net/VXNetSSL.h"
#include "text/KJString.h"

typedef struct bio_st BIO;

// The TLS socket; see cIVXNetStreamSSLSocket. Its transport is a BIO over the stream socket's own
// reads and writes; a peer's close seen there is the end of the data, and the socket is closed only by
// its owner, never inside an OpenSSL call.
class cKJNetStreamSSLSocket : public cIVXNetStreamSSLSocket, public cKJNetStreamSocket {
public:
    cKJNetStreamSSLSocket();
    ~cKJNetStreamSSLSocket() override;

    // Answers 0x4C7CCD39 and passes other ids to the socket part (not 0xEC7CCCB5).
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXNetStreamSocket* AsIVXNetStreamSocket() override { return this; }
    bool Init() override;
    bool Shutdown() override;
    bool GetSSLEnabled() override { return mSSLEnabled; }
    bool SetSSLEnabled(bool enabled) override;
    SSL* GetContext() override { return mSSL; }
    bool SetContext(SSL* connection) override;
    bool GetPeerDNSName(cIVXString& name) override;
    bool SetPeerDNSName(const char* name) override;
    cIVXNetSSLManager* GetSSLManager() override { return mManager; }
    bool SetSSLManager(cIVXNetSSLManager* manager) override;
    bool StartAsyncStandardNotification() override { return false; }
    bool StartAsyncAcceptNotification() override { return false; }
    bool StartAsyncCustomNotification(uint32_t) override { return false; }
    bool StopAsyncNotification() override { return false; }
    // The descriptor, and the TLS connection with its transport when the manager has completed its
    // set-up.
    bool CreateSocket() override;
    // Saves the client session (with TLS 1.3 its ticket arrives after the handshake), then frees the
    // TLS connection and closes the descriptor.
    bool CloseSocket() override;
    // TCP connect, session restore, handshake, host-name check, session save. A time limit (not 0) covers
    // the TCP connect and the whole handshake.
    bool Connect(bool& connected, uint32_t milliseconds) override;
    using cKJNetStreamSocket::Connect;
    // The TCP accept of a listening TLS socket.
    bool Accept(uint32_t& socket, cKJSocketAddress& address, bool& accepted) override;
    // Accepts into another socket; a TLS socket runs its server handshake there (see DoAccepted), and
    // accepted is true only when it passed.
    bool Accept(cIVXNetStreamSocket& socket, bool& accepted) override;
    // Adopts the accepted descriptor and, with a TLS connection, runs the server handshake and checks
    // the client's certificate against the peer DNS name.
    bool DoAccepted(uint32_t socket, const cKJSocketAddress& address, int32_t status, int32_t family,
                    int32_t type, int32_t protocol) override;
    // Also true when decoded bytes wait inside OpenSSL.
    bool IsWaitingDataAvailable(uint32_t milliseconds) override;
    // On a non-blocking descriptor a read or write that would block is true with a count of 0, as on the
    // stream socket; the TLS state is left as it was.
    bool Read(void* buffer, int32_t& count) override;
    bool Peek(void*, int32_t&) override { return false; }
    bool Write(const void* buffer, int32_t& count, int32_t flags = 0) override;
    bool ReadOOB(void*, int32_t&) override { return false; }
    bool WriteOOB(const void*, int32_t&, int32_t = 0) override { return false; }
    int32_t GetSSLState() override { return mSSLState; }

    // "peer DNS name:port"; true when not empty.
    bool GetSessionName(cIVXString& name);
    bool SaveClientSession();
    bool RestoreClientSession();

    // What the transport calls: the stream socket's reads and writes, which never close the socket.
    bool TransportRead(void* buffer, int32_t& count, bool& ended);
    bool TransportWrite(const void* buffer, int32_t& count);
    bool TransportShutDown();

private:
    bool AttachTransport();
    void RefuseConnection();
    // SSL_connect, within the time limit when it is not 0.
    bool Handshake(uint32_t milliseconds);
    // Whether a failed SSL_read or SSL_write only waits for the descriptor; records would-block then.
    bool WouldBlock(int result);

    bool mSSLEnabled = true;
    SSL* mSSL = nullptr;
    BIO* mBIO = nullptr;
    int32_t mSSLState = kSSLNothing;
    cIVXNetSSLManager* mManager = nullptr;
    cKJString mPeerDNSName;
};
