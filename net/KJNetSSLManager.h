#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "framework/KJSystemService.h"
#include "net/VXNetSSL.h"
#include "system/KJCriticalSection.h"
#include "text/KJString.h"

// The TLS manager; see cIVXNetSSLManager. Answers 0x0C7F8B3D and 0x223B8812 with the manager and
// 0x287FB697 with its service part. OpenSSL 3 locks itself, so no locking callbacks are registered.
class cKJNetSSLManager : public cIVXNetSSLManager, public cKJSystemService {
public:
    cKJNetSSLManager();
    ~cKJNetSSLManager() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // False, not running, when the root certificates or the default verify paths cannot be loaded; a
    // later Init reuses the context.
    bool Init() override;
    bool Shutdown() override;
    SSL_CTX* GetContext() override { return mContext; }
    bool SetContext(SSL_CTX* context) override;
    cIVXNetStreamSSLSocket* CreateNetStreamSSLSocket() override;
    int32_t GetMode() override { return mMode; }
    bool SetMode(int32_t mode) override;
    bool SeedRandomNumberGenerator(const void* data, uint32_t length) override;
    bool SetRootCertificatePath(const char* path) override;
    SSL_SESSION* GetSession(const char* name, bool remove) override;
    bool SetSession(SSL_SESSION* session, const char* name) override;
    bool RemoveSession(SSL_SESSION* session) override;
    bool RemoveSession(const char* name) override;
    bool RemoveAllSessions() override;
    SSL_CTX* GetVerifiedContext() override;

    bool IsRunning() const { return mRunning; }
    const char* GetRootCertificatePath() const { return mRootCertificatePath.ToChar(); }
    size_t GetSessionCount();

private:
    bool mRunning = false;
    int32_t mMode = kClient;
    SSL_CTX* mContext = nullptr;
    cKJString mRootCertificatePath;
    cKJCriticalSection mSessionLock;
    std::map<std::string, SSL_SESSION*> mSessions;
};

// Registers nothing (OpenSSL 3 locks itself); true.
bool THREAD_setup();
void THREAD_cleanup();
