/*
 * Runs TLS over the stream socket with OpenSSL, whose reads and writes come back through a BIO to
 * the Transport methods at the end. CreateSocket or DoAccepted attaches an SSL object made from
 * the manager's context. Connect or DoAccepted then performs the handshake and verifies the peer
 * before Read and Write carry data. CloseSocket saves the session and takes the SSL object down
 * ahead of the descriptor. Without an attached TLS connection, connecting fails and no data moves,
 * instead of falling back to plain TCP. The manager must be set before Init.
 */
#include "net/KJNetStreamSSLSocket.h"

#include <algorithm>
#include <chrono>

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "net/KJNetSSLFunctions.h"
#include "shell/Win32Winsock.h"

// The transport method (KJNetSSLTransport.cpp).
BIO* KJNetSSLNewTransport(cKJNetStreamSSLSocket* socket);

cKJNetStreamSSLSocket::cKJNetStreamSSLSocket() = default;

cKJNetStreamSSLSocket::~cKJNetStreamSSLSocket() {
    if (mSSL) {
        // SSL_free also frees the BIO that SSL_set_bio handed over, so mBIO is only cleared.
        SSL_free(mSSL);
        mSSL = nullptr;
        mBIO = nullptr;
    }
    if (mManager)
        mManager->Release();
}

bool cKJNetStreamSSLSocket::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXNetStreamSSLSocket::kIID) {
        *out = static_cast<cIVXNetStreamSSLSocket*>(this);
        AddRef();
        return true;
    }
    return cKJNetSocket::QueryInterface(iid, out);
}

// Sends the count to the socket part, so references taken through either base share one count.
uint32_t cKJNetStreamSSLSocket::AddRef() {
    return cKJNetSocket::AddRef();
}

uint32_t cKJNetStreamSSLSocket::Release() {
    return cKJNetSocket::Release();
}

bool cKJNetStreamSSLSocket::Init() {
    if (!mManager)
        return false;
    return cKJNetSocket::Init();
}

bool cKJNetStreamSSLSocket::Shutdown() {
    // The socket is closed before the manager is let go, because CloseSocket stores the session in
    // the manager. A socket marked to be saved keeps its descriptor open.
    if (mInitialised && IsSocketCreated() && !mSaveSocketOnDelete)
        CloseSocket();
    if (mManager) {
        cIVXNetSSLManager* manager = mManager;
        // Cleared before the release so that the destructor does not release the manager a second
        // time.
        mManager = nullptr;
        manager->Release();
    }
    return cKJNetSocket::Shutdown();
}

// Takes effect the next time a transport is attached; a connection that already exists is left as
// it is.
bool cKJNetStreamSSLSocket::SetSSLEnabled(bool enabled) {
    mSSLEnabled = enabled;
    return true;
}

// The connection becomes this socket's to free: CloseSocket and the destructor call SSL_free on
// it. AttachTransport uses it in place of a new one.
bool cKJNetStreamSSLSocket::SetContext(SSL* connection) {
    mSSL = connection;
    return true;
}

bool cKJNetStreamSSLSocket::GetPeerDNSName(cIVXString& name) {
    name.FromChar(mPeerDNSName.ToChar());
    return true;
}

bool cKJNetStreamSSLSocket::SetPeerDNSName(const char* name) {
    // A null name is stored as an empty one, which also turns session reuse off, since
    // GetSessionName then yields no key.
    mPeerDNSName.FromChar(name ? name : "");
    return true;
}

bool cKJNetStreamSSLSocket::SetSSLManager(cIVXNetSSLManager* manager) {
    if (manager == mManager)
        return true;
    // The new manager is referenced before the old one is released, so an object kept alive only
    // through the old one survives the change. Null simply removes the manager.
    if (manager)
        manager->AddRef();
    cIVXNetSSLManager* old = mManager;
    mManager = manager;
    if (old)
        old->Release();
    return true;
}

// Returns true even when nothing was attached, so callers must test mSSL and mBIO to learn whether
// TLS is in place.
bool cKJNetStreamSSLSocket::AttachTransport() {
    mSSLState = kSSLNothing;
    if (!mSSLEnabled || !mManager)
        return true;
    // Only a context whose set-up completed (roots and verification in place) is used.
    SSL_CTX* context = mManager->GetVerifiedContext();
    if (!context)
        return true;
    if (!mSSL)
        mSSL = SSL_new(context);
    if (!mSSL)
        return true;
    if (!mBIO) {
        mBIO = KJNetSSLNewTransport(this);
        if (mBIO) {
            // The one BIO serves both directions, and the SSL object takes over its ownership.
            SSL_set_bio(mSSL, mBIO, mBIO);
            // On a non-blocking descriptor a write that would block is repeated by the caller, from
            // wherever its buffer then stands.
            SSL_set_mode(mSSL, SSL_MODE_AUTO_RETRY | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
    }
    return true;
}

bool cKJNetStreamSSLSocket::CreateSocket() {
    if (!cKJNetStreamSocket::CreateSocket())
        return false;
    return AttachTransport();
}

bool cKJNetStreamSSLSocket::CloseSocket() {
    if (mSSL) {
        // Comes first because the session is read from the SSL object, which is cleared and freed
        // below.
        SaveClientSession();
        // Answers the peer's close notification while the transport is still attached.
        if (mSSLState == kSSLFailedAfterClose && mBIO)
            SSL_shutdown(mSSL);
        else
            SSL_clear(mSSL);
        // The transport works through the descriptor while it is being freed, so this has to
        // happen before the stream socket closes it.
        if (mBIO) {
            // Freeing the transport shuts both sides of the descriptor down.
            SSL_set_bio(mSSL, nullptr, nullptr);
            mBIO = nullptr;
        }
        SSL_free(mSSL);
        mSSL = nullptr;
        // OpenSSL's error queue belongs to the thread, not to the connection; an entry left here
        // could make SSL_get_error misjudge a later call on another socket.
        ERR_clear_error();
    }
    return cKJNetStreamSocket::CloseSocket();
}

// Ends a connection whose handshake or verification failed: it tries to send the TLS close
// notification, ends the sending side, then closes. SSL_shutdown can itself fail after an
// unfinished handshake, hence the emptied error queue.
void cKJNetStreamSSLSocket::RefuseConnection() {
    if (mSSL)
        SSL_shutdown(mSSL);
    ERR_clear_error();
    cKJNetStreamSocket::ShutDownSocket(kShutSend);
    CloseSocket();
}

bool cKJNetStreamSSLSocket::Connect(bool& connected, uint32_t milliseconds) {
    connected = false;
    if (mAsyncEventMask != 0)
        return false;
    // Never plain TCP: without a TLS connection there is nothing to verify.
    if (!mSSL || !mBIO)
        return false;
    const auto started = std::chrono::steady_clock::now();
    if (!cKJNetStreamSocket::Connect(connected, milliseconds) || !connected) {
        connected = false;
        return false;
    }
    // The handshake has what the TCP connect left of the time limit.
    uint32_t left = milliseconds;
    // With a limit of 5000 ms and 1200 ms spent on TCP, the handshake gets 3800. If nothing is
    // left it gets 1 and not 0, because Handshake takes 0 as no limit.
    if (milliseconds != 0) {
        const auto spent =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
                .count();
        left = static_cast<uint32_t>(std::max<int64_t>(1, static_cast<int64_t>(milliseconds) - spent));
    }
    // A session can only be offered before the handshake starts. If none is stored, a full
    // handshake follows.
    RestoreClientSession();
    // Verification runs only after a completed handshake, and a failure of either one closes the
    // socket.
    if (Handshake(left) && NetSSLVerifyConnection(mSSL, mPeerDNSName.ToChar()) == X509_V_OK) {
        SaveClientSession();
        return true;
    }
    RefuseConnection();
    connected = false;
    return false;
}

bool cKJNetStreamSSLSocket::Handshake(uint32_t milliseconds) {
    if (milliseconds == 0)
        return SSL_connect(mSSL) >= 1;
    // A time limit holds for the whole handshake, however slowly the server sends it: the descriptor does
    // not block, and each wait takes what is left of the limit.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    const int descriptor = static_cast<int>(mSocket);
    // The flags are kept so that the descriptor's blocking mode can be put back after the loop,
    // whether or not the handshake succeeded.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        RecordError();
        return false;
    }
    bool done = false;
    for (;;) {
        // Each further call resumes the handshake where the last one stopped.
        const int result = SSL_connect(mSSL);
        if (result >= 1) {
            done = true;
            break;
        }
        // Only the two want codes mean that the handshake can go on once the descriptor is ready;
        // any other error ends the loop with done still false.
        const int error = SSL_get_error(mSSL, result);
        int32_t mode = 0;
        if (error == SSL_ERROR_WANT_READ)
            mode = kWaitReadable;
        else if (error == SSL_ERROR_WANT_WRITE)
            mode = kWaitWritable;
        else
            break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // With 3000 ms allowed and 2900 gone, this waits at most 100 ms. Once the limit is used
        // up, 0 stands for a timeout without another wait.
        const int32_t ready =
            left <= 0 ? 0 : Wait(mode, static_cast<uint32_t>(std::min<int64_t>(left, 0x7FFFFFFF)));
        if (ready <= 0) {
            if (ready == 0)
                RecordError(WSAETIMEDOUT);
            else
                RecordError();
            break;
        }
    }
    fcntl(descriptor, F_SETFL, flags);
    return done;
}

bool cKJNetStreamSSLSocket::IsWaitingDataAvailable(uint32_t milliseconds) {
    // Bytes of a record already taken from the descriptor wait inside OpenSSL, which the descriptor does
    // not show.
    if (mSSL && SSL_pending(mSSL) > 0)
        return true;
    return cKJNetStreamSocket::IsWaitingDataAvailable(milliseconds);
}

bool cKJNetStreamSSLSocket::Accept(uint32_t& socket, cKJSocketAddress& address, bool& accepted) {
    accepted = false;
    if (mAsyncEventMask != 0 || !mSSL)
        return false;
    return cKJNetStreamSocket::Accept(socket, address, accepted);
}

bool cKJNetStreamSSLSocket::Accept(cIVXNetStreamSocket& socket, bool& accepted) {
    uint32_t handle = kNoSocket;
    cKJSocketAddress address;
    const bool result = Accept(handle, address, accepted);
    // A true result with accepted false is passed on unchanged; there is no descriptor to hand
    // over then.
    if (!result || !accepted)
        return result;
    // The other socket takes the descriptor along with this listener's family, type and protocol,
    // and its own DoAccepted decides the outcome.
    accepted = socket.DoAccepted(handle, address, kConnected, mFamily, mType, mProtocol);
    return accepted;
}

bool cKJNetStreamSSLSocket::DoAccepted(uint32_t socket, const cKJSocketAddress& address, int32_t status,
                                       int32_t family, int32_t type, int32_t protocol) {
    // The descriptor has to be adopted before the transport is attached, because the handshake
    // reads and writes through it.
    cKJNetStreamSocket::DoAccepted(socket, address, status, family, type, protocol);
    AttachTransport();
    if (!mSSL || !mBIO) {
        CloseSocket();
        return false;
    }
    if (SSL_accept(mSSL) >= 1 && NetSSLVerifyConnection(mSSL, mPeerDNSName.ToChar()) == X509_V_OK)
        return true;
    RefuseConnection();
    return false;
}

// On entry count is the room in the buffer, on success the bytes decoded: 4096 may come back as
// 100. A failure leaves it unchanged.
bool cKJNetStreamSSLSocket::Read(void* buffer, int32_t& count) {
    if (count == 0)
        return true;
    if (count < 0 || !mSSL)
        return false;
    const int result = SSL_read(mSSL, buffer, count);
    if (result > 0) {
        count = result;
        return true;
    }
    // Must directly follow SSL_read, because SSL_get_error depends on the state which that call
    // left behind.
    if (WouldBlock(result)) {
        count = 0;
        return true;
    }
    // The flag is set once the peer's close notification has been read. CloseSocket then answers
    // it with SSL_shutdown; after other failures it does not.
    mSSLState = (SSL_get_shutdown(mSSL) & SSL_RECEIVED_SHUTDOWN) ? kSSLFailedAfterClose : kSSLFailed;
    ERR_clear_error();
    return false;
}

bool cKJNetStreamSSLSocket::Write(const void* buffer, int32_t& count, int32_t) {
    if (count == 0)
        return true;
    if (count < 0 || !mSSL)
        return false;
    const int result = SSL_write(mSSL, buffer, count);
    if (result > 0) {
        count = result;
        return true;
    }
    // OpenSSL may already hold the record it built from this data, so the caller has to repeat the
    // write with the same bytes, though they may have moved in memory.
    if (WouldBlock(result)) {
        count = 0;
        return true;
    }
    mSSLState = (SSL_get_shutdown(mSSL) & SSL_RECEIVED_SHUTDOWN) ? kSSLFailedAfterClose : kSSLFailed;
    ERR_clear_error();
    return false;
}

bool cKJNetStreamSSLSocket::WouldBlock(int result) {
    const int error = SSL_get_error(mSSL, result);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
        return false;
    // A record not complete yet, or a descriptor without room: as the stream socket's would-block.
    RecordError(WSAEWOULDBLOCK);
    ERR_clear_error();
    return true;
}

// The key for the manager's sessions: the name host.test and port 443 give "host.test:443".
// Without a name the key stays empty, and sessions are neither saved nor restored.
bool cKJNetStreamSSLSocket::GetSessionName(cIVXString& name) {
    GetPeerDNSName(name);
    if (name.Strlen() != 0) {
        cKJString port;
        port.Sprintf(":%d", static_cast<int>(mPeerAddress.GetAddressPort()));
        name.Append(port.ToChar(), port.Strlen());
    }
    return name.Strlen() != 0;
}

bool cKJNetStreamSSLSocket::SaveClientSession() {
    // An unfinished handshake has no session worth keeping.
    if (!mSSL || !mManager || !SSL_is_init_finished(mSSL))
        return false;
    // This call adds a reference, which SSL_SESSION_free gives back below.
    SSL_SESSION* session = SSL_get1_session(mSSL);
    if (!session)
        return false;
    cKJString name;
    // A TLS 1.3 session becomes resumable only once its ticket has been read.
    if (GetSessionName(name) && SSL_SESSION_is_resumable(session))
        mManager->SetSession(session, name.ToChar());
    SSL_SESSION_free(session);
    return false;
}

bool cKJNetStreamSSLSocket::RestoreClientSession() {
    if (!mSSL || !mManager)
        return false;
    cKJString name;
    if (!GetSessionName(name))
        return false;
    SSL_SESSION* session = mManager->GetSession(name.ToChar(), true);
    if (session) {
        // SSL_set_session takes its own reference, so the one obtained from the manager can be
        // released at once.
        SSL_set_session(mSSL, session);
        SSL_SESSION_free(session);
    }
    return false;
}

bool cKJNetStreamSSLSocket::TransportRead(void* buffer, int32_t& count, bool& ended) {
    if (count <= 0)
        return count == 0;
    // The base class is named on purpose, here and in TransportWrite: OpenSSL is the caller, and
    // this class's own Read and Write would lead straight back into it.
    return cKJNetStreamSocket::Receive(buffer, count, 0, &ended);
}

bool cKJNetStreamSSLSocket::TransportWrite(const void* buffer, int32_t& count) {
    return cKJNetStreamSocket::Write(buffer, count, 0);
}

bool cKJNetStreamSSLSocket::TransportShutDown() {
    return cKJNetStreamSocket::ShutDownSocket(kShutBoth);
}
