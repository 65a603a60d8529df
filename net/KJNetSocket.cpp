/*
 * Wraps one host descriptor with reference counting, address handling and readiness waits.
 * CreateSocket or SetSocket supplies the descriptor, and the calls that use it store their failure
 * in mLastError through RecordError. Wait is the common base of the readiness queries. The last
 * Release runs Shutdown, which closes the descriptor only if Init was called before and the socket
 * is not marked to be saved.
 */
#include "net/KJNetSocket.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

#include "framework/VXMessage2.h"
#include "shell/Win32Winsock.h"

cKJNetSocket::cKJNetSocket() = default;

cKJNetSocket::~cKJNetSocket() = default;

bool cKJNetSocket::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXNetSocket::kIID)
        return false;
    *out = static_cast<cIVXNetSocket*>(this);
    AddRef();
    return true;
}

uint32_t cKJNetSocket::AddRef() {
    return ++mRefCount;
}

// The count is not lowered before FinalRelease, so a balanced AddRef and Release during Shutdown
// goes from 1 to 2 and back without destroying the object again. An object that was never
// referenced is destroyed by its first Release.
uint32_t cKJNetSocket::Release() {
    if (mRefCount < 2) {
        FinalRelease();
        return 0;
    }
    return --mRefCount;
}

// Shutdown is called here and not in the destructor, where virtual calls would no longer reach a
// derived class.
void cKJNetSocket::FinalRelease() {
    Shutdown();
    delete this;
}

bool cKJNetSocket::Init() {
    mInitialised = true;
    return true;
}

bool cKJNetSocket::Shutdown() {
    if (!mInitialised)
        return true;
    // Cleared first, so a nested call during the steps below returns at once.
    mInitialised = false;
    if (IsSocketCreated() && !mSaveSocketOnDelete)
        CloseSocket();
    ShutdownAsyncSystem();
    if (mTarget) {
        cIVXMessageTarget2* target = mTarget;
        // The member is cleared before the release, so code run by that release no longer finds
        // the old target.
        mTarget = nullptr;
        target->Release();
    }
    return true;
}

bool cKJNetSocket::SetCustomData(void* data) {
    mCustomData = data;
    return true;
}

// Takes over the descriptor without closing the one held before. Shutdown later closes it unless
// SetSaveSocketOnDelete was set.
bool cKJNetSocket::SetSocket(uint32_t socket) {
    mSocket = socket;
    return true;
}

bool cKJNetSocket::SetID(int32_t id) {
    mID = id;
    return true;
}

bool cKJNetSocket::SetSocketStyle(int32_t family, int32_t type, int32_t protocol) {
    mFamily = family;
    mType = type;
    mProtocol = protocol;
    return true;
}

bool cKJNetSocket::SetSaveSocketOnDelete(bool save) {
    mSaveSocketOnDelete = save;
    return true;
}

// Has to follow the failed call directly, before another call can change the error code.
void cKJNetSocket::RecordError() {
    mLastError.Init(WSAGetLastError());
}

// Uses the style last set. An existing socket is refused without recording an error, so
// GetLastError still shows the earlier one.
bool cKJNetSocket::CreateSocket() {
    if (IsSocketCreated())
        return false;
    const int descriptor = socket(mFamily, mType, mProtocol);
    if (descriptor < 0) {
        RecordError();
        return false;
    }
    mSocket = static_cast<uint32_t>(descriptor);
    return true;
}

bool cKJNetSocket::CloseSocket() {
    if (IsSocketCreated()) {
        const int result = closesocket(static_cast<SOCKET>(mSocket));
        // The descriptor is forgotten even if closing fails, because its number may already belong
        // to something else and must not be closed twice.
        mSocket = kNoSocket;
        if (result != 0) {
            RecordError();
            mBound = false;
            return false;
        }
    }
    mBound = false;
    return true;
}

bool cKJNetSocket::ShutDownSocket(int32_t mode) {
    if (!IsSocketCreated())
        return true;
    if (shutdown(static_cast<int>(mSocket), mode) != 0) {
        RecordError();
        return false;
    }
    return true;
}

// The address is kept in mMyAddress even if the bind fails.
bool cKJNetSocket::BindSocket(const cKJSocketAddress& address) {
    mMyAddress = address;
    return BindSocket();
}

bool cKJNetSocket::BindSocket() {
    if (bind(static_cast<int>(mSocket), static_cast<const sockaddr*>(mMyAddress.Record()),
             cKJSocketAddress::kRecordSize) != 0) {
        mBound = false;
        RecordError();
        return false;
    }
    mBound = true;
    return true;
}

bool cKJNetSocket::GetSocketAddress(cKJSocketAddress& address, uint32_t socket) {
    socklen_t length = cKJSocketAddress::kRecordSize;
    if (getsockname(static_cast<int>(socket), static_cast<sockaddr*>(address.Record()), &length) != 0) {
        RecordError();
        return false;
    }
    return true;
}

bool cKJNetSocket::GetMyAddress(cKJSocketAddress& address) {
    return GetSocketAddress(address, mSocket);
}

bool cKJNetSocket::SetMyAddress(const cKJSocketAddress& address) {
    mMyAddress = address;
    return true;
}

bool cKJNetSocket::GetPeerAddress(cKJSocketAddress& address, uint32_t socket) {
    socklen_t length = cKJSocketAddress::kRecordSize;
    if (getpeername(static_cast<int>(socket), static_cast<sockaddr*>(address.Record()), &length) != 0) {
        RecordError();
        return false;
    }
    return true;
}

bool cKJNetSocket::GetMyPeerAddress(cKJSocketAddress& address) {
    return GetPeerAddress(address, mSocket);
}

bool cKJNetSocket::SetPeerSocketAddress(const cKJSocketAddress& address) {
    mPeerAddress = address;
    return true;
}

bool cKJNetSocket::SetAsyncNotificationTarget(cIVXMessageTarget2* target) {
    if (target == mTarget)
        return true;
    // Referencing the new target before releasing the old one keeps it alive if the old one held
    // its last other reference.
    if (target)
        target->AddRef();
    cIVXMessageTarget2* old = mTarget;
    mTarget = target;
    if (old)
        old->Release();
    return true;
}

// Returns the bits of mode that hold, so asking for both on a socket with room to send but no data
// gives kWaitWritable alone.
int32_t cKJNetSocket::Wait(int32_t mode, uint32_t milliseconds) {
    // poll, not select: a descriptor set holds only descriptors below 1024.
    pollfd entry{};
    entry.fd = static_cast<int>(mSocket);
    if (mode & kWaitReadable)
        entry.events |= POLLIN;
    if (mode & kWaitWritable)
        entry.events |= POLLOUT;
    // poll takes a signed timeout in which a negative value means no limit. A wait of 3000000000
    // is therefore cut to 2147483647 milliseconds, about 24 days, and does not turn negative.
    const int timeout =
        milliseconds == kWaitForever ? -1 : static_cast<int>(std::min<uint32_t>(milliseconds, 0x7FFFFFFF));
    int result;
    // An interrupted endless wait is simply started again. A timed one returns -1, since a restart
    // would begin its full time anew.
    do {
        result = poll(&entry, 1, timeout);
    } while (result < 0 && errno == EINTR && milliseconds == kWaitForever);
    if (result < 0)
        return -1;
    // poll succeeds even for a descriptor that is not open and reports it only in revents, so
    // errno is set here for RecordError.
    if (entry.revents & POLLNVAL) {
        errno = EBADF;
        return -1;
    }
    int32_t bits = 0;
    // A closed or failed connection reads (its end or its error), as select reports it.
    if ((mode & kWaitReadable) && (entry.revents & (POLLIN | POLLHUP | POLLERR)))
        bits |= kWaitReadable;
    if ((mode & kWaitWritable) && (entry.revents & (POLLOUT | POLLERR)))
        bits |= kWaitWritable;
    return bits;
}

// With 0 milliseconds the size is read without waiting. A timeout is a success with size 0, and so
// is a connection the peer has closed with nothing left to read.
bool cKJNetSocket::GetWaitingDataSize(uint32_t& size, uint32_t milliseconds) {
    if (milliseconds != 0) {
        const int32_t ready = Wait(kWaitReadable, milliseconds);
        if (ready < 0) {
            RecordError();
            return false;
        }
        if (ready == 0) {
            size = 0;
            return true;
        }
    }
    uint32_t waiting = 0;
    if (ioctlsocket(static_cast<SOCKET>(mSocket), kWinsockFIONREAD, &waiting) != 0) {
        size = 0;
        RecordError();
        return false;
    }
    size = waiting;
    return true;
}

// A failed wait also gives false and records no error.
bool cKJNetSocket::IsWaitingDataAvailable(uint32_t milliseconds) {
    return Wait(kWaitReadable, milliseconds) > 0;
}

bool cKJNetSocket::IsWritable(uint32_t milliseconds) {
    return Wait(kWaitWritable, milliseconds) > 0;
}

// A failed wait is reported as -4, which keeps it apart from 0 for a timeout.
int32_t cKJNetSocket::IsReadableAndOrWritable(int32_t mode, uint32_t milliseconds) {
    const int32_t bits = Wait(mode, milliseconds);
    return bits < 0 ? -4 : bits;
}

bool cKJNetSocket::DoMessage(cIVXMessage2*) {
    return true;
}
