/*
 * Answers a handful of Winsock calls on top of the host's BSD sockets. Errors travel through errno
 * alone: closesocket and ioctlsocket leave the host's number there, and WSAGetLastError turns it
 * into a Winsock code only when asked, so it must be called before another library call overwrites
 * errno. No call here keeps state for a later one, start-up and clean-up included.
 */
#include "shell/Win32Winsock.h"

#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Winsock numbers its socket errors after the BSD error numbers (WSABASEERR + the BSD value); the
// Linux numbers differ, so the table goes by name.
struct ErrorName {
    int hostError;
    int winsockError;
};

// The scan takes the first match, so rows that share a host number must agree: on Linux EAGAIN
// equals EWOULDBLOCK, and both rows give WSAEWOULDBLOCK.
const ErrorName kErrors[] = {
    {EINTR, WSAEINTR},
    {EBADF, WSAEBADF},
    {EACCES, WSAEACCES},
    {EFAULT, WSAEFAULT},
    {EINVAL, WSAEINVAL},
    {EMFILE, WSAEMFILE},
    {EPIPE, kWinsockBrokenPipe},
    {EAGAIN, WSAEWOULDBLOCK},
    {EWOULDBLOCK, WSAEWOULDBLOCK},
    {EINPROGRESS, WSAEINPROGRESS},
    {EALREADY, WSAEALREADY},
    {ENOTSOCK, WSAENOTSOCK},
    {EDESTADDRREQ, 10039},
    {EMSGSIZE, WSAEMSGSIZE},
    {EPROTOTYPE, 10041},
    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043},
    {ESOCKTNOSUPPORT, 10044},
    {EOPNOTSUPP, 10045},
    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},
    {EADDRINUSE, WSAEADDRINUSE},
    {EADDRNOTAVAIL, WSAEADDRNOTAVAIL},
    {ENETDOWN, WSAENETDOWN},
    {ENETUNREACH, WSAENETUNREACH},
    {ENETRESET, 10052},
    {ECONNABORTED, WSAECONNABORTED},
    {ECONNRESET, WSAECONNRESET},
    {ENOBUFS, WSAENOBUFS},
    {EISCONN, WSAEISCONN},
    {ENOTCONN, WSAENOTCONN},
    {ESHUTDOWN, 10058},
    {ETOOMANYREFS, 10059},
    {ETIMEDOUT, WSAETIMEDOUT},
    {ECONNREFUSED, WSAECONNREFUSED},
    {ELOOP, 10062},
    {ENAMETOOLONG, 10063},
    {EHOSTDOWN, 10064},
    {EHOSTUNREACH, WSAEHOSTUNREACH},
    {ENOTEMPTY, 10066},
    {EUSERS, 10068},
    {EDQUOT, 10069},
    {ESTALE, 10070},
    {EREMOTE, 10071},
};

void CopyText(char* destination, size_t capacity, const char* text) {
    // strncpy leaves no terminator when the text fills the space, hence the explicit zero in the
    // last byte. The capacity must be at least 1, or capacity - 1 wraps round.
    std::strncpy(destination, text, capacity - 1);
    destination[capacity - 1] = 0;
}

} // namespace

int WSAStartup(WORD version, LPWSADATA data) {
    if (!data)
        return WSAEFAULT;
    data->wVersion = version;
    data->wHighVersion = version;
    CopyText(data->szDescription, sizeof data->szDescription, "MacOS X Sockets");
    data->szSystemStatus[0] = 0;
    data->iMaxSockets = 255;
    data->iMaxUdpDg = 255;
    data->lpVendorInfo = nullptr;
    return 0;
}

int WSACleanup() {
    return 0;
}

int closesocket(SOCKET socket) {
    return close(socket);
}

int ioctlsocket(SOCKET socket, int32_t command, uint32_t* value) {
    unsigned long request;
    // The Winsock numbers are compared as int32_t because FIONBIO's has its top bit set and is
    // negative; widened to a 64-bit unsigned long it would no longer equal 0x8004667E.
    if (command == kWinsockFIONREAD || static_cast<unsigned long>(command) == FIONREAD)
        request = FIONREAD;
    else if (command == kWinsockFIONBIO || static_cast<unsigned long>(command) == FIONBIO)
        request = FIONBIO;
    else
        return -1;
    if (!value) {
        errno = EFAULT;
        return -1;
    }
    // The host's ioctls take an int; the Winsock value is 32 bits wide.
    int argument = static_cast<int>(*value);
    // The ioctl works on the local int, and the caller's value is overwritten only on success,
    // when FIONREAD has put its byte count there.
    const int result = ioctl(socket, request, &argument);
    if (result == 0)
        *value = static_cast<uint32_t>(argument);
    return result;
}

int WSAGetLastError() {
    // errno is read but not cleared, so asking twice gives the same code.
    const int error = errno;
    if (error == 0)
        return 0;
    for (const ErrorName& entry : kErrors) {
        if (entry.hostError == error)
            return entry.winsockError;
    }
    return WSASYSCALLFAILURE;
}

void WSASetLastError(int) {}

int WSAAsyncSelect(SOCKET, HWND, UINT, int32_t) {
    return WSAENETDOWN;
}
