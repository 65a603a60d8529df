/*
 * Owns the OpenSSL context shared by the TLS sockets and a cache of sessions keyed by host name.
 * Settings such as mode and root certificate path are read by Init, so they have to be made before
 * it; Init then builds or reuses the context and configures it. Sockets from
 * CreateNetStreamSSLSocket get a pointer to the manager, and GetVerifiedContext yields the context
 * only while it is running. The session map holds one reference per stored session and is guarded
 * by mSessionLock.
 */
#include "net/KJNetSSLManager.h"

#include <cctype>
#include <ctime>
#include <string>

#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include "files/KJFile.h"
#include "net/KJNetSSLFunctions.h"
#include "net/KJNetStreamSSLSocket.h"
#include "shell/KRNPath.h"
#include "system/KJCriticalSection.h"

namespace {

// Lower-cases the name, so "Example.com" and "example.com" share one session; null counts as the
// empty name. The cast to unsigned char is needed because tolower is undefined for negative
// values.
std::string SessionKey(const char* name) {
    std::string key(name ? name : "");
    for (char& character : key)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return key;
}

// Holds the section for a scope, so every return path unlocks it. Copying is disabled because a
// copy would unlock a second time.
struct SessionLock {
    explicit SessionLock(cKJCriticalSection& section) : mSection(section) { mSection.Lock(); }
    ~SessionLock() { mSection.Unlock(); }
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;
    cKJCriticalSection& mSection;
};

} // namespace

bool THREAD_setup() {
    return true;
}

void THREAD_cleanup() {}

cKJNetSSLManager::cKJNetSSLManager() : cKJSystemService(kServiceID, 0, 0) {}

cKJNetSSLManager::~cKJNetSSLManager() {
    Shutdown();
    // A socket closed on another thread after Shutdown (an HTTP client's worker ends on its own) may
    // still have saved its session here.
    RemoveAllSessions();
    // Shutdown returns early when the manager is not running, for example after a failed Init, and
    // then the context is still here. After a full Shutdown the pointer is null.
    if (mContext)
        SSL_CTX_free(mContext);
}

// The casts matter: the two base classes lie at different addresses within the object, so each
// interface needs its own pointer. The caller receives a reference.
bool cKJNetSSLManager::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXNetSSLManager::kIID || iid == cIVXNetSSLManager::kIIDLookUp) {
        *out = static_cast<cIVXNetSSLManager*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cKJNetSSLManager::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cKJNetSSLManager::Release() {
    return cKJSystemService::Release();
}

// The manager frees this context in Shutdown or its destructor, so the caller hands over its
// reference. Init configures a context set beforehand instead of creating one.
bool cKJNetSSLManager::SetContext(SSL_CTX* context) {
    mContext = context;
    return true;
}

// Values outside 0 to 4 become kClientAndServer, and Init does the same with any mode other than
// kClient or kServer.
bool cKJNetSSLManager::SetMode(int32_t mode) {
    mMode = mode >= 0 && mode <= 4 ? mode : kClientAndServer;
    return true;
}

bool cKJNetSSLManager::SeedRandomNumberGenerator(const void* data, uint32_t length) {
    if (data && length != 0) {
        RAND_seed(data, static_cast<int>(length));
        return true;
    }
    // Without caller data, the time, the process number and a stack address are mixed in.
    // RAND_seed adds to the generator's state and does not replace it.
    uint32_t record[3];
    record[0] = static_cast<uint32_t>(std::time(nullptr));
    record[1] = static_cast<uint32_t>(getpid());
    record[2] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(record));
    RAND_seed(record, sizeof record);
    return true;
}

// A null path or a missing file leaves the earlier path in place.
bool cKJNetSSLManager::SetRootCertificatePath(const char* path) {
    if (!path || !cKJFile::FileExists(cKJString(path)))
        return false;
    mRootCertificatePath.FromChar(path);
    return true;
}

bool cKJNetSSLManager::Init() {
    if (mRunning)
        return true;
    // True is returned here although mRunning stays false, so GetVerifiedContext keeps returning
    // null.
    if (!THREAD_setup() || OPENSSL_init_ssl(0, nullptr) == 0)
        return true;
    SeedRandomNumberGenerator(nullptr, 0);
    if (mMode != kClient && mMode != kServer)
        mMode = kClientAndServer;
    if (!mContext) {
        const SSL_METHOD* method = mMode == kClient   ? TLS_client_method()
                                   : mMode == kServer ? TLS_server_method()
                                                      : TLS_method();
        mContext = SSL_CTX_new(method);
        if (!mContext) {
            // Running, but GetVerifiedContext hands no context to a socket.
            mRunning = true;
            return true;
        }
    }
    char hostPath[kPathBufferSize] = {};
    DOS2MacPath(mRootCertificatePath.ToChar(), hostPath, kProgramPathEncoding, kProgramPathEncoding);
    if (SSL_CTX_load_verify_locations(mContext, hostPath, nullptr) != 1)
        return false;
    if (SSL_CTX_set_default_verify_paths(mContext) != 1)
        return false;
    // A server asks for a client certificate but also accepts a client that sends none; one that
    // is sent must verify.
    if (mMode == kServer || mMode == kClientAndServer) {
        SSL_CTX_set_verify(mContext, SSL_VERIFY_PEER, &verification_filter_callback);
        // OpenSSL's own groups: 512- and 1024-bit parameter sets are below its security level.
        SSL_CTX_set_dh_auto(mContext, 1);
    } else {
        // OpenSSL heeds the second flag on the server side only. For a client, SSL_VERIFY_PEER is
        // what ends the handshake on a bad chain.
        SSL_CTX_set_verify(mContext, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT,
                           &verification_filter_callback);
    }
    // The depth counts the certificates between the peer's own and the root, so 4 permits a chain
    // of up to 6.
    SSL_CTX_set_verify_depth(mContext, 4);
    SSL_CTX_set_options(mContext, SSL_OP_ALL);
    SSL_CTX_set_min_proto_version(mContext, TLS1_2_VERSION);
    // "!aNULL" as well: "!ADH" leaves the anonymous ECDH suites.
    SSL_CTX_set_cipher_list(mContext, "ALL:!ADH:!aNULL:!LOW:!EXP:!MD5:@STRENGTH");
    SSL_CTX_set_mode(mContext, SSL_MODE_AUTO_RETRY);
    mRunning = true;
    return true;
}

// SSL_CTX is reference-counted, so connections already made from the context keep it alive after
// this free.
bool cKJNetSSLManager::Shutdown() {
    if (!mRunning)
        return true;
    mRunning = false;
    RemoveAllSessions();
    if (mContext)
        SSL_CTX_free(mContext);
    mContext = nullptr;
    THREAD_cleanup();
    return true;
}

SSL_CTX* cKJNetSSLManager::GetVerifiedContext() {
    return mRunning ? mContext : nullptr;
}

cIVXNetStreamSSLSocket* cKJNetSSLManager::CreateNetStreamSSLSocket() {
    auto* socket = new cKJNetStreamSSLSocket();
    socket->AddRef();
    socket->SetSSLManager(this);
    return socket;
}

// Either way the caller owns one reference and has to free it. With remove the map's own reference
// is passed on; otherwise one is added, so a count of 1 becomes 2.
SSL_SESSION* cKJNetSSLManager::GetSession(const char* name, bool remove) {
    SessionLock lock(mSessionLock);
    const auto found = mSessions.find(SessionKey(name));
    if (found == mSessions.end() || !found->second)
        return nullptr;
    SSL_SESSION* session = found->second;
    if (remove)
        mSessions.erase(found);
    else
        SSL_SESSION_up_ref(session);
    return session;
}

// RemoveSession takes the same lock again, so the critical section has to be re-entrant. The
// caller keeps its own reference. A null session is stored as an entry that GetSession treats as
// absent but GetSessionCount counts.
bool cKJNetSSLManager::SetSession(SSL_SESSION* session, const char* name) {
    SessionLock lock(mSessionLock);
    RemoveSession(name);
    if (session)
        SSL_SESSION_up_ref(session);
    mSessions[SessionKey(name)] = session;
    return true;
}

// Matches by pointer and removes the first entry found. Returning right after the erase matters,
// as the iterator is then invalid.
bool cKJNetSSLManager::RemoveSession(SSL_SESSION* session) {
    SessionLock lock(mSessionLock);
    for (auto entry = mSessions.begin(); entry != mSessions.end(); ++entry) {
        if (entry->second == session) {
            SSL_SESSION_free(session);
            mSessions.erase(entry);
            return true;
        }
    }
    return false;
}

bool cKJNetSSLManager::RemoveSession(const char* name) {
    SessionLock lock(mSessionLock);
    const auto found = mSessions.find(SessionKey(name));
    if (found != mSessions.end()) {
        if (found->second)
            SSL_SESSION_free(found->second);
        mSessions.erase(found);
    }
    return false;
}

bool cKJNetSSLManager::RemoveAllSessions() {
    SessionLock lock(mSessionLock);
    for (auto& entry : mSessions) {
        if (entry.second)
            SSL_SESSION_free(entry.second);
    }
    mSessions.clear();
    return true;
}

size_t cKJNetSSLManager::GetSessionCount() {
    SessionLock lock(mSessionLock);
    return mSessions.size();
}
