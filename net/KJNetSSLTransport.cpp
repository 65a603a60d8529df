// The transport under a TLS socket's connection: an OpenSSL BIO whose reads and writes are the
// stream socket's own, so the socket's errors and waits apply to TLS traffic too.

#include <cstring>

#include <openssl/bio.h>

#include "net/KJNetStreamSSLSocket.h"
#include "shell/Win32Winsock.h"

namespace {

constexpr int kTransportType = 0x0505; // a socket-kind BIO: kind 5, source-sink and descriptor flags

// The pointer is borrowed and is null until KJNetSSLNewTransport attaches the socket.
cKJNetStreamSSLSocket* SocketOf(BIO* bio) {
    return static_cast<cKJNetStreamSSLSocket*>(BIO_get_data(bio));
}

// Only would-block, in-progress and interrupted calls are tried again.
bool ShouldRetry(int32_t code) {
    return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS || code == WSAEINTR;
}

// The socket replaces count with the bytes it took. Success with 0 bytes is reported as -1 with
// the retry flag, so OpenSSL sees a full socket and not a failure.
int TransportWrite(BIO* bio, const char* buffer, int length) {
    cKJNetStreamSSLSocket* socket = SocketOf(bio);
    // A retry flag left from an earlier call would make a hard error look temporary.
    BIO_clear_retry_flags(bio);
    if (!buffer || !socket)
        return 0;
    int32_t count = length;
    if (socket->TransportWrite(buffer, count)) {
        if (count > 0)
            return count;
        BIO_set_retry_write(bio);
        return -1;
    }
    if (ShouldRetry(socket->GetLastSocketError().GetPlatformCode()))
        BIO_set_retry_write(bio);
    return -1;
}

int TransportRead(BIO* bio, char* buffer, int length) {
    cKJNetStreamSSLSocket* socket = SocketOf(bio);
    BIO_clear_retry_flags(bio);
    if (!buffer || !socket)
        return 0;
    int32_t count = length;
    bool ended = false;
    if (socket->TransportRead(buffer, count, ended)) {
        if (count > 0)
            return count;
        BIO_set_retry_read(bio);
        return -1;
    }
    // The peer's close is the end of the data; the socket's owner closes it afterwards.
    if (ended)
        return 0;
    if (ShouldRetry(socket->GetLastSocketError().GetPlatformCode()))
        BIO_set_retry_read(bio);
    return -1;
}

int TransportPuts(BIO* bio, const char* text) {
    return TransportWrite(bio, text, static_cast<int>(std::strlen(text)));
}

// Runs inside BIO_new, before the socket is known, so the data pointer starts out null.
int TransportCreate(BIO* bio) {
    BIO_set_init(bio, 1);
    BIO_set_data(bio, nullptr);
    BIO_clear_flags(bio, ~0);
    return 1;
}

// Serves both BIO_free and the reset command. The socket is shut down only if the BIO has its
// close flag; clearing init keeps a second pass from shutting it down again.
int TransportDestroy(BIO* bio) {
    if (!bio)
        return 0;
    if (BIO_get_shutdown(bio) && BIO_get_init(bio) && SocketOf(bio))
        SocketOf(bio)->TransportShutDown();
    BIO_set_init(bio, 0);
    BIO_clear_flags(bio, ~0);
    return 1;
}

long TransportControl(BIO* bio, int command, long number, void* pointer) {
    switch (command) {
    case BIO_CTRL_RESET:
        TransportDestroy(bio);
        return 0;
    case BIO_CTRL_GET_CLOSE:
        return BIO_get_shutdown(bio);
    case BIO_CTRL_SET_CLOSE:
        BIO_set_shutdown(bio, static_cast<int>(number));
        return 1;
    // Nothing is buffered here, so there is nothing to flush, but the answer must be 1: OpenSSL
    // takes 0 or less as a failed flush and stops the handshake.
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
        return 1;
    // The number is the close flag. The descriptor passed in pointer is not used, since the
    // attached socket supplies its own.
    case BIO_C_SET_FD:
        BIO_set_shutdown(bio, static_cast<int>(number));
        BIO_set_init(bio, 1);
        return 1;
    // The descriptor is returned and, if pointer is given, also stored there; -1 means that no
    // socket is attached.
    case BIO_C_GET_FD: {
        if (!BIO_get_init(bio) || !SocketOf(bio))
            return -1;
        const int descriptor = static_cast<int>(SocketOf(bio)->GetSocket());
        if (pointer)
            *static_cast<int*>(pointer) = descriptor;
        return descriptor;
    }
    default:
        return 0;
    }
}

// Built once, on first use, and kept for the life of the program, because every transport BIO
// refers to it.
BIO_METHOD* TransportMethod() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* made = BIO_meth_new(kTransportType, "Socket");
        BIO_meth_set_write(made, &TransportWrite);
        BIO_meth_set_read(made, &TransportRead);
        BIO_meth_set_puts(made, &TransportPuts);
        BIO_meth_set_ctrl(made, &TransportControl);
        BIO_meth_set_create(made, &TransportCreate);
        BIO_meth_set_destroy(made, &TransportDestroy);
        return made;
    }();
    return method;
}

} // namespace

// The caller owns the BIO, while the socket is only borrowed and has to outlive it. Returns null
// if OpenSSL cannot create the BIO.
BIO* KJNetSSLNewTransport(cKJNetStreamSSLSocket* socket) {
    BIO* bio = BIO_new(TransportMethod());
    if (bio)
        BIO_set_data(bio, socket);
    return bio;
}
