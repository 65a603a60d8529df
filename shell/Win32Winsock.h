#pragma once

#include "shell/Win32Types.h"

// The Winsock functions the network layer calls beside the host's own BSD sockets, which it uses
// directly: start-up, closing, two ioctls and the translation of the host's error numbers.

typedef int SOCKET;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
typedef WSADATA* LPWSADATA;

// Winsock error codes.
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSCALLFAILURE = 10107;
// The code the emulation gives a broken pipe.
constexpr int kWinsockBrokenPipe = 230;

// The Winsock numbers of the two commands ioctlsocket passes on.
constexpr int32_t kWinsockFIONREAD = 0x4004667F;
constexpr int32_t kWinsockFIONBIO = static_cast<int32_t>(0x8004667E);

// Fills the record (both versions = the one asked for, the description "MacOS X Sockets", an empty
// status, 255 sockets and datagram size): 0. WSAEFAULT for a null record.
int WSAStartup(WORD version, LPWSADATA data);
int WSACleanup(); // 0
// The host's close: 0, or -1 with errno set.
int closesocket(SOCKET socket);
// FIONREAD and FIONBIO (by their Winsock numbers or the host's) go to the host's ioctl with the
// value as an int; any other command is -1 without a call. errno stays for WSAGetLastError. The
// value is Winsock's 32-bit u_long (the host's u_long is 64 bits wide).
int ioctlsocket(SOCKET socket, int32_t command, uint32_t* value);
// The Winsock code of the host's errno, by name: EWOULDBLOCK/EAGAIN → WSAEWOULDBLOCK, EINPROGRESS →
// WSAEINPROGRESS, ECONNREFUSED → WSAECONNREFUSED and so on for every socket error Winsock numbers
// after BSD's; EPIPE → 230; 0 → 0. Any other number is WSASYSCALLFAILURE: a failure, never "would
// block".
int WSAGetLastError();
// No effect: the error is always read from errno.
void WSASetLastError(int error);
// Not supported: WSAENETDOWN, and no message is ever posted.
int WSAAsyncSelect(SOCKET socket, HWND window, UINT message, int32_t events);
