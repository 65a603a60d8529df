/*
 * Runs a TCP socket on the host's socket calls and reports errors as Winsock codes. A descriptor
 * comes from the socket part or from Accept, which passes it to another object through DoAccepted.
 * The bool result tells whether a call was acceptable, while an out-parameter tells what happened:
 * a connect still pending or a read with nothing to fetch returns true with connected false or a
 * count of 0. Failures go through RecordError, and several methods then read the code back from
 * mLastError. mConnectStatus is kept by hand here and by connect and close messages, not asked
 * from the system.
 */
#include "net/KJNetStreamSocket.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>

#include "framework/VXMessage2.h"
#include "shell/Win32Winsock.h"

namespace {

// The operation has not failed, it just can't finish now. Callers return true for these codes, so
// whoever calls them must also look at the count or the connected flag.
bool CountsAsSuccess(int code) {
    return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS;
}

} // namespace

cKJNetStreamSocket::cKJNetStreamSocket() {
    SetSocketStyle(2, SOCK_STREAM, 0);
}

cKJNetStreamSocket::~cKJNetStreamSocket() = default;

bool cKJNetStreamSocket::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXNetStreamSocket::kIID) {
        *out = static_cast<cIVXNetStreamSocket*>(this);
        // The pointer handed out carries its own reference, which the receiver gives back with
        // Release.
        AddRef();
        return true;
    }
    return cKJNetSocket::QueryInterface(iid, out);
}

uint32_t cKJNetStreamSocket::AddRef() {
    return cKJNetSocket::AddRef();
}

uint32_t cKJNetStreamSocket::Release() {
    return cKJNetSocket::Release();
}

bool cKJNetStreamSocket::IsSocketConnected() {
    if (!IsSocketCreated())
        return false;
    // A wait of 0 returns at once. Only a negative result counts as a lost connection, so an idle
    // socket with nothing to read still answers true.
    if (Wait(kWaitReadable, 0) < 0) {
        RecordError();
        mSocket = kNoSocket;
        mConnectStatus = kNotConnected;
        return false;
    }
    return true;
}

bool cKJNetStreamSocket::CloseSocket() {
    mConnectStatus = kNotConnected;
    return cKJNetSocket::CloseSocket();
}

bool cKJNetStreamSocket::ShutDownSocket(int32_t mode) {
    mConnectStatus = kShutDown;
    return cKJNetSocket::ShutDownSocket(mode);
}

bool cKJNetStreamSocket::StartListen(int32_t backlog) {
    if (listen(static_cast<int>(mSocket), backlog) != 0) {
        RecordError();
        return false;
    }
    mConnectStatus = kListening;
    return true;
}

bool cKJNetStreamSocket::StopListen() {
    if (!IsSocketCreated())
        return true;
    const int result = closesocket(static_cast<SOCKET>(mSocket));
    // The number is forgotten even when the close fails, so that it can't be closed a second time
    // after the system has reused it. The status then keeps its old value.
    mSocket = kNoSocket;
    if (result != 0) {
        RecordError();
        return false;
    }
    mConnectStatus = kNotConnected;
    return true;
}

bool cKJNetStreamSocket::Connect(const cKJSocketAddress& address, bool& connected, uint32_t milliseconds) {
    SetPeerSocketAddress(address);
    return Connect(connected, milliseconds);
}

// A limit of 0 means a plain connect, which on a blocking socket waits as long as the system does.
// A true result with connected false means the attempt goes on in the background.
bool cKJNetStreamSocket::Connect(bool& connected, uint32_t milliseconds) {
    // With notifications asked for, the time limit has no effect.
    if (milliseconds != 0 && mAsyncEventMask == 0)
        return ConnectWithTimeLimit(connected, milliseconds);
    if (connect(static_cast<int>(mSocket), static_cast<const sockaddr*>(mPeerAddress.Record()),
                cKJSocketAddress::kRecordSize) != 0) {
        connected = false;
        RecordError();
        // A non-blocking connect under way (Linux reports it as in progress).
        return CountsAsSuccess(mLastError.GetPlatformCode());
    }
    connected = true;
    mConnectStatus = kConnected;
    return true;
}

bool cKJNetStreamSocket::ConnectWithTimeLimit(bool& connected, uint32_t milliseconds) {
    // The wait runs on this thread and the descriptor is closed here when the time runs out, so no
    // other thread ever closes a descriptor number this socket no longer owns.
    connected = false;
    const int descriptor = static_cast<int>(mSocket);
    // The flags are kept to give the socket its own blocking mode back after the attempt.
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0 || fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0) {
        RecordError();
        return false;
    }
    int result = connect(descriptor, static_cast<const sockaddr*>(mPeerAddress.Record()),
                         cKJSocketAddress::kRecordSize);
    // Just the pending case needs the wait. An immediate success or any other error goes straight
    // to the common end below.
    if (result != 0 && errno == EINPROGRESS) {
        const int32_t ready = Wait(kWaitWritable, milliseconds);
        // Time ran out. The close comes before the record, so the timeout is the error left
        // behind; the flags need no restoring because the descriptor is given up. Another attempt
        // needs a new socket.
        if (ready == 0) {
            CloseSocket();
            RecordError(WSAETIMEDOUT);
            return false;
        }
        if (ready < 0) {
            result = -1;
        } else {
            // A failed connect makes the descriptor writable too, so the real outcome is read from
            // SO_ERROR. A refused connection gives ECONNREFUSED here, result becomes -1, and errno
            // carries the code down to RecordError.
            int error = 0;
            socklen_t length = sizeof error;
            if (getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
            result = error == 0 ? 0 : -1;
            errno = error;
        }
    }
    // Restoring the flags may change errno, which has to reach RecordError intact.
    const int savedErrno = errno;
    fcntl(descriptor, F_SETFL, flags);
    errno = savedErrno;
    if (result != 0) {
        RecordError();
        return false;
    }
    connected = true;
    mConnectStatus = kConnected;
    return true;
}

bool cKJNetStreamSocket::SetConnectStatus(int32_t status) {
    mConnectStatus = status;
    return true;
}

// With nobody waiting on a non-blocking listener this returns true with accepted false. The handle
// and the address mean something only when accepted is true.
bool cKJNetStreamSocket::Accept(uint32_t& socket, cKJSocketAddress& address, bool& accepted) {
    socklen_t length = cKJSocketAddress::kRecordSize;
    const int descriptor =
        accept(static_cast<int>(mSocket), static_cast<sockaddr*>(address.Record()), &length);
    if (descriptor < 0) {
        accepted = false;
        RecordError();
        return mLastError.GetPlatformCode() == WSAEWOULDBLOCK;
    }
    socket = static_cast<uint32_t>(descriptor);
    accepted = true;
    return true;
}

// Hands the new descriptor to the given object along with this listener's family, type and
// protocol. Without an accepted connection the object is left untouched.
bool cKJNetStreamSocket::Accept(cIVXNetStreamSocket& socket, bool& accepted) {
    uint32_t handle = kNoSocket;
    cKJSocketAddress address;
    const bool result = Accept(handle, address, accepted);
    if (result && accepted)
        socket.DoAccepted(handle, address, kConnected, mFamily, mType, mProtocol);
    return result;
}

// Overwrites the handle without closing an earlier one, so the object should hold none when this
// is called.
bool cKJNetStreamSocket::DoAccepted(uint32_t socket, const cKJSocketAddress& address, int32_t status,
                                    int32_t family, int32_t type, int32_t protocol) {
    mSocket = socket;
    mPeerAddress = address;
    mConnectStatus = status;
    mFamily = family;
    mType = type;
    mProtocol = protocol;
    return true;
}

// On entry count is the room in the buffer, on return the bytes received. It is set to 0 on an
// error or at the end of the data.
bool cKJNetStreamSocket::Receive(void* buffer, int32_t& count, int32_t flags, bool* ended) {
    const ssize_t result = recv(static_cast<int>(mSocket), buffer, static_cast<size_t>(count), flags);
    if (result < 0) {
        count = 0;
        RecordError();
        return CountsAsSuccess(mLastError.GetPlatformCode());
    }
    // Read, Peek and ReadOOB drop a count of 0 beforehand, so a zero here can't stem from an empty
    // request. They pass no flag either, so for them the end of the data closes the socket.
    if (result == 0) {
        // The peer closed its side: the end of the data.
        count = 0;
        RecordError(WSAENOTCONN);
        if (ended)
            *ended = true;
        else
            CloseSocket();
        return false;
    }
    count = static_cast<int32_t>(result);
    return true;
}

// The system may take less than was offered. With 1000 bytes given and count back at 400, the
// caller sends the remaining 600 itself.
bool cKJNetStreamSocket::Send(const void* buffer, int32_t& count, int32_t flags) {
    // MSG_NOSIGNAL: a write to a closed connection fails instead of raising SIGPIPE.
    const ssize_t result =
        send(static_cast<int>(mSocket), buffer, static_cast<size_t>(count), flags | MSG_NOSIGNAL);
    if (result < 0) {
        count = 0;
        RecordError();
        return CountsAsSuccess(mLastError.GetPlatformCode());
    }
    count = static_cast<int32_t>(result);
    return true;
}

// A negative count is refused before Receive would cast it to size_t and turn it into a huge
// length.
bool cKJNetStreamSocket::Read(void* buffer, int32_t& count) {
    if (count == 0)
        return true;
    if (count < 0)
        return false;
    return Receive(buffer, count, 0);
}

bool cKJNetStreamSocket::Peek(void* buffer, int32_t& count) {
    if (count == 0)
        return true;
    if (count < 0)
        return false;
    return Receive(buffer, count, MSG_PEEK);
}

bool cKJNetStreamSocket::ReadOOB(void* buffer, int32_t& count) {
    if (count <= 0)
        return true;
    return Receive(buffer, count, MSG_OOB);
}

bool cKJNetStreamSocket::Write(const void* buffer, int32_t& count, int32_t flags) {
    if (count == 0)
        return true;
    if (count < 0)
        return false;
    return Send(buffer, count, flags);
}

bool cKJNetStreamSocket::WriteOOB(const void* buffer, int32_t& count, int32_t flags) {
    if (count == 0)
        return true;
    if (count < 0)
        return false;
    return Send(buffer, count, flags | MSG_OOB);
}

// A failed connect is marked by the value 1 in the message data. A message without the standard
// interface leaves error at 0 and so counts as connected.
bool cKJNetStreamSocket::DoMessage(cIVXMessage2* message) {
    if (message->GetType() == kMsgSocketConnect) {
        uintptr_t error = 0;
        void* standard = nullptr;
        if (message->QueryInterface(cIVXMessage2Standard::kIID, &standard)) {
            error = static_cast<cIVXMessage2Standard*>(standard)->GetData2();
            static_cast<cIVXMessage2Standard*>(standard)->Release();
        }
        mConnectStatus = error == 1 ? kNotConnected : kConnected;
    } else if (message->GetType() == kMsgSocketClose)
        mConnectStatus = kNotConnected;
    return true;
}
