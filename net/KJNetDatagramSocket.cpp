/*
 * Sends and receives single datagrams over the descriptor inherited from cKJNetSocket. Read and
 * Peek share Receive and differ only in the flag they pass, while the shorter Write sends to the
 * stored peer address. The length argument goes in as the buffer size and comes back as the bytes
 * moved, or 0 on a socket error. Passing errors are reported as true with length 0, so callers
 * must check both.
 */
#include "net/KJNetDatagramSocket.h"

#include <sys/socket.h>

#include "shell/Win32Winsock.h"

namespace {

std::atomic<uint32_t> sMaxPacketSendSize{0};

} // namespace

cKJNetDatagramSocket::cKJNetDatagramSocket() {
    SetSocketStyle(2, SOCK_DGRAM, 0);
}

cKJNetDatagramSocket::~cKJNetDatagramSocket() = default;

bool cKJNetDatagramSocket::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXNetDatagramSocket::kIID) {
        *out = static_cast<cIVXNetDatagramSocket*>(this);
        // The caller receives a counted reference and must release it.
        AddRef();
        return true;
    }
    return cKJNetSocket::QueryInterface(iid, out);
}

uint32_t cKJNetDatagramSocket::AddRef() {
    return cKJNetSocket::AddRef();
}

uint32_t cKJNetDatagramSocket::Release() {
    return cKJNetSocket::Release();
}

uint32_t cKJNetDatagramSocket::GetClassMaxPacketSendSize() {
    return sMaxPacketSendSize.load();
}

void cKJNetDatagramSocket::SetClassMaxPacketSendSize(uint32_t size) {
    sMaxPacketSendSize.store(size);
}

uint32_t cKJNetDatagramSocket::GetMaxPacketSendSize() {
    return GetClassMaxPacketSendSize();
}

bool cKJNetDatagramSocket::SetMaxPacketSendSize(uint32_t size) {
    SetClassMaxPacketSendSize(size);
    return true;
}

bool cKJNetDatagramSocket::Receive(void* buffer, int32_t& length, cKJSocketAddress& address, int flags) {
    // Returns without touching the socket, so a waiting datagram stays queued.
    if (length == 0)
        return true;
    if (length < 0)
        return false;
    socklen_t addressLength = cKJSocketAddress::kRecordSize;
    // MSG_TRUNC gives the datagram's real length, so one longer than the buffer shows as Winsock's
    // "message too long" (the rest of it is lost).
    const ssize_t result =
        recvfrom(static_cast<int>(mSocket), buffer, static_cast<size_t>(length), flags | MSG_TRUNC,
                 static_cast<sockaddr*>(address.Record()), &addressLength);
    if (result < 0) {
        length = 0;
        RecordError();
        const int code = mLastError.GetPlatformCode();
        // True here means that the socket is still usable and the call may be repeated. An empty
        // datagram also gives true with length 0.
        return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS || code == WSAEMSGSIZE;
    }
    // A 1500-byte datagram read into 512 bytes gives result 1500, so length becomes 0 and the
    // error is recorded, although the buffer was written.
    if (result > length) {
        length = 0;
        RecordError(WSAEMSGSIZE);
        return true;
    }
    length = static_cast<int32_t>(result);
    return true;
}

bool cKJNetDatagramSocket::Read(void* buffer, int32_t& length, cKJSocketAddress& address) {
    return Receive(buffer, length, address, 0);
}

bool cKJNetDatagramSocket::Peek(void* buffer, int32_t& length, cKJSocketAddress& address) {
    return Receive(buffer, length, address, MSG_PEEK);
}

bool cKJNetDatagramSocket::Write(const void* buffer, int32_t& length, const cKJSocketAddress& address) {
    if (length == 0)
        return true;
    if (length < 0)
        return false;
    const ssize_t result =
        sendto(static_cast<int>(mSocket), buffer, static_cast<size_t>(length), MSG_NOSIGNAL,
               static_cast<const sockaddr*>(address.Record()), cKJSocketAddress::kRecordSize);
    if (result < 0) {
        length = 0;
        RecordError();
        const int code = mLastError.GetPlatformCode();
        return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS;
    }
    length = static_cast<int32_t>(result);
    return true;
}

bool cKJNetDatagramSocket::Write(const void* buffer, int32_t& length) {
    return Write(buffer, length, mPeerAddress);
}

bool cKJNetDatagramSocket::DoMessage(cIVXMessage2*) {
    return true;
}
