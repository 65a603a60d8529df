/*
 * Turns a Winsock error number into a small consecutive value and an English message, both drawn
 * from one table. The value is worked out when a code is set and stored beside it, while the
 * message is looked up from the stored code on request. A code outside the table, 0 included,
 * yields the value 1 and a fixed text, so neither lookup can fail.
 */
#include "net/KJSocketError.h"

namespace {

// The value has no field of its own because the row's position supplies it. Moving a row therefore
// changes the value callers get for it.
struct ErrorEntry {
    int32_t code;
    const char* message;
};

// In value order: the value of an entry is its index + 2. 10101 and 10091 to 10093 are out of code order.
const ErrorEntry kErrors[] = {
    {10004, "(WSAEINTR): Interrupted system call"},
    {10009, "(WSAEBADF): Bad file number"},
    {10013, "(WSAEACCES): Permission denied"},
    {10014, "(WSAEFAULT): Invalid parameter passed, or address is bad."},
    {10022, "(WSAEINVAL): Invalid parameter passed"},
    {10024, "(WSAEMFILE): Too many open files"},
    {10035, "(WSAEWOULDBLOCK): Operation would block"},
    {10036, "(WSAEINPROGRESS): Operation is now in progress"},
    {10037, "(WSAEALREADY): Operation is already in progress"},
    {10038, "(WSAENOTSOCK): Socket operation on non-socket"},
    {10039, "(WSAEDESTADDRREQ): Destination address required"},
    {10040, "(WSAEMSGSIZE): Message is too long"},
    {10041, "(WSAEPROTOTYPE): The protocol is of the wrong type for the socket"},
    {10042, "(WSAENOPROTOOPT): The requested protocol is not available"},
    {10043, "(WSAEPROTONOSUPPORT): The requested protocol is not supported"},
    {10044, "(WSAESOCKTNOSUPPORT): The specified socket type is not supported"},
    {10045, "(WSAEOPNOTSUPP): The specified operation is not supported"},
    {10046, "(WSAEPFNOSUPPORT): The specified protocol family is not supported"},
    {10047, "(WSAEAFNOSUPPORT): The specified address family is not supported"},
    {10048, "(WSAEADDRINUSE): The specified address is already in use"},
    {10049, "(WSAEADDRNOTAVAIL): The requested address is unassignable"},
    {10050, "(WSAENETDOWN): The network appears to be down"},
    {10051, "(WSAENETUNREACH): The network is unreachable"},
    {10052, "(WSAENETRESET): The network dropped the connection on reset"},
    {10053, "(WSAECONNABORTED): Software caused a connection abort"},
    {10054, "(WSAECONNRESET): Connection was reset by peer"},
    {10055, "(WSAENOBUFS): Out of buffer space"},
    {10056, "(WSAEISCONN): Socket is already connected"},
    {10057, "(WSAENOTCONN): Socket is not presently connected"},
    {10058, "(WSAESHUTDOWN): Can't send data because socket is shut down"},
    {10059, "(WSAETOOMANYREFS): Too many references, unable to splice"},
    {10060, "(WSAETIMEDOUT): The connection timed out"},
    {10061, "(WSAECONNREFUSED): The connection was refused"},
    {10062, "(WSAELOOP): Too many symbolic link levels"},
    {10063, "(WSAENAMETOOLONG): File name is too long"},
    {10064, "(WSAEHOSTDOWN): The host appears to be down"},
    {10065, "(WSAEHOSTUNREACH): The host is unreachable"},
    {10066, "(WSAENOTEMPTY): The directory is not empty"},
    {10067, "(WSAEPROCLIM): There are too many processes"},
    {10068, "(WSAEUSERS): There are too many users"},
    {10069, "(WSAEDQUOT): The disk quota is exceeded"},
    {10070, "(WSAESTALE): Bad NFS file handle"},
    {10071, "(WSAEREMOTE): There are too many levels of remote in the path"},
    {10101, "(WSAEDISCO): Disconnect"},
    {10091, "(WSASYSNOTREADY): Network sub-system is not ready or unusable"},
    {10092, "(WSAVERNOTSUPPORTED): The requested version is not supported"},
    {10093, "(WSANOTINITIALISED): Socket system is not initialized"},
    {11001, "(WSAHOST_NOT_FOUND): The host was not found"},
    {11002, "(WSATRY_AGAIN): Non-authoritative host not found"},
    {11003, "(WSANO_RECOVERY): Non-recoverable error"},
    {11004, "(WSANO_DATA): No information of the requested type was available"},
};
// 51 rows give the values 2 to 52. A row added or lost stops the build here, but two rows swapped
// would pass unnoticed.
static_assert(sizeof kErrors / sizeof kErrors[0] == 51);

constexpr const char* kUnknownMessage = "(\?\?\?): Unknown error or no error";

} // namespace

// mValue is declared first and so is set first. It is computed from the parameter because
// mPlatformCode has no value yet at that point.
cKJSocketError::cKJSocketError(int32_t platformCode)
    : mValue(GetErrorFromPlatformSpecificError(platformCode)), mPlatformCode(platformCode) {}

// Both fields change together; otherwise the value would belong to one error and the message to
// another.
void cKJSocketError::Init(int32_t platformCode) {
    mPlatformCode = platformCode;
    mValue = GetErrorFromPlatformSpecificError(platformCode);
}

// 10035 stands at index 6 and gives 8; 10101, at index 43, gives 45, ahead of 10091 with 46. The
// search compares for equality, so the rows need no sorting.
int32_t cKJSocketError::GetErrorFromPlatformSpecificError(int32_t platformCode) {
    for (size_t index = 0; index < sizeof kErrors / sizeof kErrors[0]; ++index) {
        if (kErrors[index].code == platformCode)
            return static_cast<int32_t>(index) + 2;
    }
    return 1;
}

// The result points to a string literal, so it stays valid after this object is gone and must not
// be freed.
const char* cKJSocketError::GetErrorStringCStr() const {
    for (const ErrorEntry& entry : kErrors) {
        if (entry.code == mPlatformCode)
            return entry.message;
    }
    return kUnknownMessage;
}

// Code 10060 gives "Winsock error 10060 (WSAETIMEDOUT): The connection timed out".
void cKJSocketError::GetErrorString(cKJString& text) const {
    text.Sprintf("Winsock error %d %s", mPlatformCode, GetErrorStringCStr());
}
