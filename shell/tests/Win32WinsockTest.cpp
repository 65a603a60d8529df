/*
 * Checks the Winsock calls against the host's own sockets. Errors are provoked either by setting
 * errno directly or by a real failing call, and are then read through WSAGetLastError. The ioctl
 * test works on a connected local socket pair, so it needs no network.
 */
#include "shell/Win32Winsock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

TEST(Win32Winsock, ErrorNumbersMapByName) {
    struct Case {
        const char* name;
        int hostError;
        int winsockError;
    };
    const Case kCases[] = {
        {"EAGAIN", EAGAIN, 10035},
        {"EWOULDBLOCK", EWOULDBLOCK, 10035},
        {"EINPROGRESS", EINPROGRESS, 10036},
        {"EALREADY", EALREADY, 10037},
        {"ENOTSOCK", ENOTSOCK, 10038},
        {"EMSGSIZE", EMSGSIZE, 10040},
        {"EOPNOTSUPP", EOPNOTSUPP, 10045},
        {"EAFNOSUPPORT", EAFNOSUPPORT, 10047},
        {"EADDRINUSE", EADDRINUSE, 10048},
        {"EADDRNOTAVAIL", EADDRNOTAVAIL, 10049},
        {"ENETDOWN", ENETDOWN, 10050},
        {"ENETUNREACH", ENETUNREACH, 10051},
        {"ECONNABORTED", ECONNABORTED, 10053},
        {"ECONNRESET", ECONNRESET, 10054},
        {"ENOBUFS", ENOBUFS, 10055},
        {"EISCONN", EISCONN, 10056},
        {"ENOTCONN", ENOTCONN, 10057},
        {"ETIMEDOUT", ETIMEDOUT, 10060},
        {"ECONNREFUSED", ECONNREFUSED, 10061},
        {"ENAMETOOLONG", ENAMETOOLONG, 10063},
        {"EHOSTUNREACH", EHOSTUNREACH, 10065},
        {"ENOTEMPTY", ENOTEMPTY, 10066},
        {"ESTALE", ESTALE, 10070},
        {"EBADF", EBADF, 10009},
        {"EACCES", EACCES, 10013},
        {"EFAULT", EFAULT, 10014},
        {"EINVAL", EINVAL, 10022},
        {"EINTR", EINTR, 10004},
        {"EMFILE", EMFILE, 10024},
        {"EPIPE", EPIPE, 230},
        {"no error", 0, 0},
        // Numbers Winsock has no name for are failures, never "would block".
        {"ENOENT", ENOENT, WSASYSCALLFAILURE},
        {"ENOMEM", ENOMEM, WSASYSCALLFAILURE},
        {"EIO", EIO, WSASYSCALLFAILURE},
        {"unknown", 4095, WSASYSCALLFAILURE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // WSAGetLastError derives its answer from errno, so setting errno selects the case. It is
        // set after the trace is made, so that nothing done for the trace can change it.
        errno = c.hostError;
        EXPECT_EQ(WSAGetLastError(), c.winsockError);
    }
    // Setting 0 does not clear an earlier error: EPIPE still reads back as 230, its number in the
    // table above.
    errno = EPIPE;
    WSASetLastError(0);
    EXPECT_EQ(WSAGetLastError(), 230);
}

TEST(Win32Winsock, StartupFillsTheRecord) {
    WSADATA data;
    // Filling the record with a non-zero pattern first makes a field that WSAStartup leaves alone
    // show up, where zeroed memory could pass for an empty string.
    std::memset(&data, 0x55, sizeof data);
    EXPECT_EQ(WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(data.wHighVersion, 0x0202);
    EXPECT_STREQ(data.szDescription, "MacOS X Sockets");
    EXPECT_STREQ(data.szSystemStatus, "");
    EXPECT_EQ(data.iMaxSockets, 255);
    EXPECT_EQ(data.iMaxUdpDg, 255);
    EXPECT_EQ(WSAStartup(0x0202, nullptr), WSAEFAULT);
    EXPECT_EQ(WSACleanup(), 0);
    EXPECT_EQ(WSAAsyncSelect(0, nullptr, 0, 0), WSAENETDOWN);
}

TEST(Win32Winsock, IoctlsReachTheSocket) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    ASSERT_EQ(write(pair[1], "hello", 5), 5);
    // The Winsock number and the host's own number for the command must both work. Asking does not
    // consume data, so the second pass and the read below still find all 5 bytes.
    for (int32_t command : {kWinsockFIONREAD, static_cast<int32_t>(FIONREAD)}) {
        SCOPED_TRACE(command);
        uint32_t pending = 0;
        EXPECT_EQ(ioctlsocket(pair[0], command, &pending), 0);
        EXPECT_EQ(pending, 5u);
    }
    // A non-zero value turns non-blocking mode on. Without it the second read below would wait
    // forever, because the other end stays open and sends nothing more.
    uint32_t on = 1;
    EXPECT_EQ(ioctlsocket(pair[0], kWinsockFIONBIO, &on), 0);
    char buffer[8];
    EXPECT_EQ(read(pair[0], buffer, sizeof buffer), 5);
    EXPECT_EQ(read(pair[0], buffer, sizeof buffer), -1);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    uint32_t ignored = 0;
    // A command number that is not recognised is refused with -1.
    EXPECT_EQ(ioctlsocket(pair[0], 0x1234, &ignored), -1);
    EXPECT_EQ(closesocket(pair[0]), 0);
    EXPECT_EQ(closesocket(pair[1]), 0);
    // The descriptor is already closed, so closing it again fails with EBADF, which reads back as
    // WSAEBADF.
    EXPECT_EQ(closesocket(pair[1]), -1);
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
}

} // namespace
