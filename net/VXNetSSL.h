#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "net/VXNetSocket.h"

class cIVXString;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;

class cIVXNetStreamSSLSocket;

// The TLS manager service (0x2C805C54): the process's OpenSSL context with its verification policy and
// root certificates, and a cache of client sessions. Init and Shutdown on the main thread; the session
// cache may be used from any thread.
class cIVXNetSSLManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0C7F8B3D;
    static constexpr uint32_t kIIDLookUp = 0x223B8812;
    static constexpr uint32_t kServiceID = 0x2C805C54;

    enum Mode : int32_t { kClient = 1, kServer = 2, kClientAndServer = 3 };

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Borrowed; may be set before Init, which then configures it instead of making one.
    virtual SSL_CTX* GetContext() = 0;
    virtual bool SetContext(SSL_CTX* context) = 0;
    // A new TLS socket with one reference and this manager; the caller calls its Init and CreateSocket.
    virtual cIVXNetStreamSSLSocket* CreateNetStreamSSLSocket() = 0;
    virtual int32_t GetMode() = 0;
    // 0 to 4 are kept, anything else becomes 3.
    virtual bool SetMode(int32_t mode) = 0;
    // Null data or length 0: the time, the process id and the low bits of an address.
    virtual bool SeedRandomNumberGenerator(const void* data, uint32_t length) = 0;
    // A DOS-style path; false (the former path kept) when no file is there.
    virtual bool SetRootCertificatePath(const char* path) = 0;
    // Names are "host:port", compared in lower case. With `remove` the entry's reference passes to the
    // caller, otherwise the caller gets a new one; null when there is none.
    virtual SSL_SESSION* GetSession(const char* name, bool remove) = 0;
    // The cache takes a reference of its own.
    virtual bool SetSession(SSL_SESSION* session, const char* name) = 0;
    // True only when the session was cached.
    virtual bool RemoveSession(SSL_SESSION* session) = 0;
    // False, whether or not an entry was removed.
    virtual bool RemoveSession(const char* name) = 0;
    virtual bool RemoveAllSessions() = 0;
    // The context only once Init completed its set-up (verification and roots loaded); else null.
    virtual SSL_CTX* GetVerifiedContext() = 0;

protected:
    ~cIVXNetSSLManager() = default;
};

// A stream socket that runs TLS over its own descriptor (0x4C7CCD39; the stream-socket interface is
// reached through AsIVXNetStreamSocket). It always verifies the peer's chain and name: a socket without
// a TLS connection refuses Connect, Accept, Read and Write, and never carries plain TCP.
class cIVXNetStreamSSLSocket : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C7CCD39;

    // The TLS state after a failed read or write.
    enum SSLState : int32_t { kSSLNothing = 0, kSSLFailed = 1, kSSLFailedAfterClose = 2 };

    virtual cIVXNetStreamSocket* AsIVXNetStreamSocket() = 0;
    // False without a TLS manager.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool GetSSLEnabled() = 0;
    virtual bool SetSSLEnabled(bool enabled) = 0;
    // The TLS connection (borrowed).
    virtual SSL* GetContext() = 0;
    virtual bool SetContext(SSL* connection) = 0;
    virtual bool GetPeerDNSName(cIVXString& name) = 0;
    // The name the peer's certificate must carry.
    virtual bool SetPeerDNSName(const char* name) = 0;
    // Borrowed.
    virtual cIVXNetSSLManager* GetSSLManager() = 0;
    virtual bool SetSSLManager(cIVXNetSSLManager* manager) = 0;
    // A TLS socket works only synchronously: all four fail.
    virtual bool StartAsyncStandardNotification() = 0;
    virtual bool StartAsyncAcceptNotification() = 0;
    virtual bool StartAsyncCustomNotification(uint32_t mask) = 0;
    virtual bool StopAsyncNotification() = 0;
    virtual bool CreateSocket() = 0;
    virtual bool CloseSocket() = 0;
    virtual bool Connect(bool& connected, uint32_t milliseconds) = 0;
    virtual bool Accept(uint32_t& socket, cKJSocketAddress& address, bool& accepted) = 0;
    virtual bool Read(void* buffer, int32_t& count) = 0;
    virtual bool Peek(void* buffer, int32_t& count) = 0;
    virtual bool Write(const void* buffer, int32_t& count, int32_t flags = 0) = 0;
    virtual bool ReadOOB(void* buffer, int32_t& count) = 0;
    virtual bool WriteOOB(const void* buffer, int32_t& count, int32_t flags = 0) = 0;
    virtual int32_t GetSSLState() = 0;

protected:
    ~cIVXNetStreamSSLSocket() = default;
};
