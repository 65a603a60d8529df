/*
 * Reads and writes socket-level options on the host while callers keep using Winsock's option
 * numbers. The public methods pick an option and pass it to the integer, boolean or time helper;
 * linger fills its own structure. All of them end in SetHostOption or GetHostOption, which
 * translate the number before the system call. A failure is recorded and returned as false, and a
 * getter then leaves the caller's variable unchanged.
 */
#include "net/KJNetSocket.h"

#include <cerrno>

#include <sys/socket.h>
#include <sys/time.h>

namespace {

// Winsock's socket-level option numbers and the host's options of the same meaning.
int HostOption(int32_t option) {
    switch (option) {
    case cKJNetSocket::kOptionDebug:
        return SO_DEBUG;
    case cKJNetSocket::kOptionReuseAddress:
        return SO_REUSEADDR;
    case cKJNetSocket::kOptionKeepAlive:
        return SO_KEEPALIVE;
    case cKJNetSocket::kOptionDontRoute:
        return SO_DONTROUTE;
    case cKJNetSocket::kOptionBroadcast:
        return SO_BROADCAST;
    case cKJNetSocket::kOptionLinger:
        return SO_LINGER;
    case cKJNetSocket::kOptionOOBInline:
        return SO_OOBINLINE;
    case cKJNetSocket::kOptionSendBuffer:
        return SO_SNDBUF;
    case cKJNetSocket::kOptionReceiveBuffer:
        return SO_RCVBUF;
    case cKJNetSocket::kOptionSendTimeout:
        return SO_SNDTIMEO;
    case cKJNetSocket::kOptionReceiveTimeout:
        return SO_RCVTIMEO;
    default:
        // Marks a number without a host counterpart; both callers test for a negative value before
        // they reach the system call.
        return -1;
    }
}

int SetHostOption(uint32_t socket, int32_t option, const void* value, socklen_t length) {
    const int hostOption = HostOption(option);
    if (hostOption < 0) {
        // The same errno that setsockopt gives for an option it does not know, so an
        // untranslatable number and a refusal by the host look alike to the caller.
        errno = ENOPROTOOPT;
        return -1;
    }
    return setsockopt(static_cast<int>(socket), SOL_SOCKET, hostOption, value, length);
}

// The length is a local copy, and the size that getsockopt writes back to it is not passed on. The
// callers therefore start from zeroed variables, so that bytes the host did not fill read as 0.
int GetHostOption(uint32_t socket, int32_t option, void* value, socklen_t length) {
    const int hostOption = HostOption(option);
    if (hostOption < 0) {
        errno = ENOPROTOOPT;
        return -1;
    }
    return getsockopt(static_cast<int>(socket), SOL_SOCKET, hostOption, value, &length);
}

} // namespace

// Fits options that the host stores as an int. Timeouts and linger need a timeval or a linger
// structure and must not come through here.
bool cKJNetSocket::SetIntOption(int32_t option, int32_t value) {
    if (SetHostOption(mSocket, option, &value, sizeof value) != 0) {
        RecordError();
        return false;
    }
    return true;
}

bool cKJNetSocket::GetIntOption(int32_t option, int32_t& value) {
    // Reads into a local first, so value changes only on success.
    int32_t read = 0;
    if (GetHostOption(mSocket, option, &read, sizeof read) != 0) {
        RecordError();
        return false;
    }
    value = read;
    return true;
}

bool cKJNetSocket::SetBoolOption(int32_t option, bool on) {
    return SetIntOption(option, on ? 1 : 0);
}

bool cKJNetSocket::GetBoolOption(int32_t option, bool& on) {
    int32_t value = 0;
    if (!GetIntOption(option, value))
        return false;
    // Any non-zero answer counts as on, because a host need not report exactly 1.
    on = value != 0;
    return true;
}

// Winsock states timeouts in milliseconds, while the host takes a timeval: 2500 becomes 2 seconds
// and 500000 microseconds. A value of 0 gives an all-zero timeval, which the host takes as no time
// limit.
bool cKJNetSocket::SetTimeOption(int32_t option, uint32_t milliseconds) {
    timeval time{};
    time.tv_sec = static_cast<time_t>(milliseconds / 1000);
    time.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    if (SetHostOption(mSocket, option, &time, sizeof time) != 0) {
        RecordError();
        return false;
    }
    return true;
}

bool cKJNetSocket::GetTimeOption(int32_t option, uint32_t& milliseconds) {
    timeval time{};
    if (GetHostOption(mSocket, option, &time, sizeof time) != 0) {
        RecordError();
        return false;
    }
    // The reverse of SetTimeOption, dropping any part of a millisecond: 2 seconds and 500999
    // microseconds give 2500. The host may round a timeout to its own clock, so the answer can
    // differ from the value set.
    milliseconds = static_cast<uint32_t>(time.tv_sec * 1000 + time.tv_usec / 1000);
    return true;
}

bool cKJNetSocket::GetBroadcastOption(bool& on) {
    return GetBoolOption(kOptionBroadcast, on);
}

bool cKJNetSocket::GetDebugOption(bool& on) {
    return GetBoolOption(kOptionDebug, on);
}

// Both results come from a single read, so they belong together. The seconds are filled in even
// when lingering is off.
bool cKJNetSocket::GetLingerOption(bool& on, uint32_t& seconds) {
    linger value{};
    if (GetHostOption(mSocket, kOptionLinger, &value, sizeof value) != 0) {
        RecordError();
        return false;
    }
    on = value.l_onoff != 0;
    seconds = static_cast<uint32_t>(value.l_linger);
    return true;
}

// The host option is the negative of what is returned: a stored 0 means that normal routing is in
// use, so route becomes true.
bool cKJNetSocket::GetRouteOption(bool& route) {
    int32_t dontRoute = 0;
    if (!GetIntOption(kOptionDontRoute, dontRoute))
        return false;
    route = dontRoute == 0;
    return true;
}

bool cKJNetSocket::GetKeepAliveOption(bool& on) {
    return GetBoolOption(kOptionKeepAlive, on);
}

bool cKJNetSocket::GetOOBOption(bool& inline_) {
    return GetBoolOption(kOptionOOBInline, inline_);
}

// Reports the size the host really uses, which need not be the size requested; Linux, for example,
// doubles the requested value to allow for its own bookkeeping.
bool cKJNetSocket::GetReceiveBufferOption(uint32_t& bytes) {
    int32_t value = 0;
    if (!GetIntOption(kOptionReceiveBuffer, value))
        return false;
    bytes = static_cast<uint32_t>(value);
    return true;
}

bool cKJNetSocket::GetSendBufferOption(uint32_t& bytes) {
    int32_t value = 0;
    if (!GetIntOption(kOptionSendBuffer, value))
        return false;
    bytes = static_cast<uint32_t>(value);
    return true;
}

bool cKJNetSocket::GetReuseAddressOption(bool& on) {
    return GetBoolOption(kOptionReuseAddress, on);
}

// The send-delay pair names the socket-level option 1, the same as the debug pair.
bool cKJNetSocket::GetSendDelayOption(bool& on) {
    return GetBoolOption(kOptionDebug, on);
}

bool cKJNetSocket::GetSendTimeout(uint32_t& milliseconds) {
    return GetTimeOption(kOptionSendTimeout, milliseconds);
}

bool cKJNetSocket::GetReceiveTimeout(uint32_t& milliseconds) {
    return GetTimeOption(kOptionReceiveTimeout, milliseconds);
}

bool cKJNetSocket::SetBroadcastOption(bool on) {
    return SetBoolOption(kOptionBroadcast, on);
}

bool cKJNetSocket::SetDebugOption(bool on) {
    return SetBoolOption(kOptionDebug, on);
}

bool cKJNetSocket::SetLingerOption(bool on, uint32_t seconds) {
    linger value{};
    value.l_onoff = on ? 1 : 0;
    // Winsock keeps the linger time in 16 bits, so only the low 16 bits are passed on: 30 stays
    // 30, while 65537 becomes 1.
    value.l_linger = static_cast<int>(seconds & 0xFFFF);
    if (SetHostOption(mSocket, kOptionLinger, &value, sizeof value) != 0) {
        RecordError();
        return false;
    }
    return true;
}

// Inverted like GetRouteOption: asking for routing writes 0 to the don't-route option, and
// refusing it writes 1.
bool cKJNetSocket::SetRouteOption(bool route) {
    return SetIntOption(kOptionDontRoute, route ? 0 : 1);
}

bool cKJNetSocket::SetKeepAliveOption(bool on) {
    return SetBoolOption(kOptionKeepAlive, on);
}

bool cKJNetSocket::SetOOBOption(bool inline_) {
    return SetBoolOption(kOptionOOBInline, inline_);
}

bool cKJNetSocket::SetReceiveBufferOption(uint32_t bytes) {
    return SetIntOption(kOptionReceiveBuffer, static_cast<int32_t>(bytes));
}

bool cKJNetSocket::SetSendBufferOption(uint32_t bytes) {
    return SetIntOption(kOptionSendBuffer, static_cast<int32_t>(bytes));
}

bool cKJNetSocket::SetReuseAddressOption(bool on) {
    return SetBoolOption(kOptionReuseAddress, on);
}

bool cKJNetSocket::SetSendDelayOption(bool on) {
    return SetBoolOption(kOptionDebug, on);
}

// Goes through the time helper because the host would reject or misread a plain int of
// milliseconds here.
bool cKJNetSocket::SetSendTimeout(uint32_t milliseconds) {
    return SetTimeOption(kOptionSendTimeout, milliseconds);
}

bool cKJNetSocket::SetReceiveTimeout(uint32_t milliseconds) {
    return SetTimeOption(kOptionReceiveTimeout, milliseconds);
}
