/*
 * Starts and stops the socket system, creates sockets, finds this host's IPv4 address and reads or
 * writes the automatic-dial setting in the registry. Init negotiates the version and sets the
 * datagram size limit for the whole class. The address comes from an open dial-up connection if
 * there is one, otherwise from resolving the host's own name when manual dial-up is not required.
 * IsNetworkConnected builds on that address and on the automatic-dial setting.
 */
#include "net/KJNetManager.h"

#include <cstring>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include "framework/VXMessage2.h"
#include "net/KJNameLookup.h"
#include "net/KJNetDatagramSocket.h"
#include "net/KJNetStreamSocket.h"
#include "shell/Win32Process.h"
#include "shell/Win32Registry.h"
#include "text/KJString.h"

namespace {

// The target's own type decides the cast. A name the library does not export leaves a null
// pointer, so table entries are tested before use.
template <typename Function> void LookUp(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(GetProcAddress(library, name));
}

// The automatic-dial value's key, opened for all access; null when it does not open.
HKEY OpenAutoDialKey() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, cKJNetManager::kAutoDialKey, 0, KEY_ALL_ACCESS, &key) !=
        ERROR_SUCCESS)
        return nullptr;
    return key;
}

bool ReadAutoDial(HKEY key, uint32_t& value) {
    uint32_t read = 0;
    DWORD type = 0;
    DWORD size = sizeof read;
    if (RegQueryValueExA(key, cKJNetManager::kAutoDialValue, nullptr, &type, reinterpret_cast<LPBYTE>(&read),
                         &size) != ERROR_SUCCESS ||
        size != sizeof read)
        return false;
    value = read;
    return true;
}

} // namespace

cKJNetManager::cKJNetManager() : cKJSystemService(kServiceID, 0, 0) {
    HMODULE library = LoadLibraryA("rasapi32.dll");
    if (library) {
        // Kept until the destructor, because the function pointers are valid only while the
        // library is loaded.
        mRemoteAccessLibrary = library;
        LookUp(library, "RasEnumConnectionsA", mRemoteAccess.RasEnumConnectionsA);
        LookUp(library, "RasEnumEntriesA", mRemoteAccess.RasEnumEntriesA);
        LookUp(library, "RasGetProjectionInfoA", mRemoteAccess.RasGetProjectionInfoA);
        LookUp(library, "RasGetEntryDialParamsA", mRemoteAccess.RasGetEntryDialParamsA);
        LookUp(library, "RasDialA", mRemoteAccess.RasDialA);
        LookUp(library, "RasGetConnectStatusA", mRemoteAccess.RasGetConnectStatusA);
        LookUp(library, "RasHangUpA", mRemoteAccess.RasHangUpA);
    }
}

cKJNetManager::cKJNetManager(const tRemoteAccessFunctions& remoteAccess)
    : cKJSystemService(kServiceID, 0, 0), mRemoteAccess(remoteAccess) {}

cKJNetManager::~cKJNetManager() {
    // The callback reports through this pointer, so it must not outlive the manager it names.
    if (sDialingManager == this)
        sDialingManager = nullptr;
    if (mRemoteAccessLibrary)
        FreeLibrary(static_cast<HMODULE>(mRemoteAccessLibrary));
    if (mDialupTarget)
        mDialupTarget->Release();
}

bool cKJNetManager::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXNetManager::kIID || iid == cIVXNetManager::kIIDAlternate) {
        *out = static_cast<cIVXNetManager*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cKJNetManager::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cKJNetManager::Release() {
    return cKJSystemService::Release();
}

bool cKJNetManager::Init() {
    if (mStarted)
        return true;
    mLastError = 0;
    mRequestedMajor = 2;
    mRequestedMinor = 0;
    mStarted = true;
    // The low byte is the major version and the high byte the minor one: 0x0002 asks for 2.0, and
    // the second try with 0x0101 asks for 1.1.
    mLastError = mSocketSystemFunctions.startup(0x0002, &mSocketSystem);
    if (mLastError != 0 && mRequestedMajor >= 2) {
        mRequestedMajor = 1;
        mRequestedMinor = 1;
        mLastError = mSocketSystemFunctions.startup(0x0101, &mSocketSystem);
        if (mLastError != 0)
            return false;
    }
    // From here the fields hold the version that was granted, not the one asked for: a wVersion of
    // 0x0202 gives 2 and 2.
    mRequestedMajor = static_cast<uint16_t>(mSocketSystem.wVersion & 0xFF);
    mRequestedMinor = static_cast<uint16_t>(mSocketSystem.wVersion >> 8);
    // With a version 1 system the class-wide send size keeps its earlier value, which is 0 at
    // program start.
    if (mRequestedMajor < 2)
        return true;
    // Linux has no maximum-message-size option to read: the largest IPv4 datagram is the limit.
    cKJNetDatagramSocket::SetClassMaxPacketSendSize(kMaxDatagramSize);
    return true;
}

bool cKJNetManager::Shutdown() {
    if (!mStarted)
        return true;
    // Cleared before the cleanup call, so a second Shutdown does not clean up twice even if this
    // one fails.
    mStarted = false;
    if (mSocketSystemFunctions.cleanup() != 0) {
        mLastError = WSAGetLastError();
        return false;
    }
    return true;
}

cIVXNetSocket* cKJNetManager::CreateSocket(SocketType type) {
    cKJNetSocket* socket = nullptr;
    if (type == SocketType::kDatagram)
        socket = new cKJNetDatagramSocket();
    else if (type == SocketType::kStream)
        socket = new cKJNetStreamSocket();
    else
        return nullptr;
    // This reference belongs to the caller, who must release it.
    socket->AddRef();
    return socket;
}

bool cKJNetManager::IsNetworkConnected() {
    const bool autoDial = GetAutoDialEnabled();
    SetAutoDialEnabled(false);
    bool connected = false;
    char address[64] = {};
    if (GetPrimaryAddress(address) && std::strncmp(address, "127.", 4) != 0 &&
        std::strncmp(address, "0.", 2) != 0) {
        // The socket is opened only to see that one can be made; nothing is sent through it.
        const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
        if (descriptor >= 0) {
            close(descriptor);
            connected = true;
        }
    }
    // No path returns before this line, so the setting is put back whether or not a connection was
    // found.
    SetAutoDialEnabled(autoDial);
    return connected;
}

bool cKJNetManager::GetPrimaryAddress(char* address) {
    address[0] = 0;
    if (mRemoteAccess.RasEnumConnectionsA && mRemoteAccess.RasGetProjectionInfoA) {
        constexpr uint32_t kMaxConnections = 20;
        auto* connections = new tRASConnection[kMaxConnections]();
        uint32_t count = 0;
        bool found = false;
        if (ListConnections(connections, count)) {
            // The index is also held below the array size in case count comes back larger than 20.
            for (uint32_t index = 0; index < count && index < kMaxConnections && !found; ++index) {
                tRASPPPIP projection{};
                if (ReadProjection(connections[index].hrasconn, projection)) {
                    std::memcpy(address, projection.szIpAddress, sizeof projection.szIpAddress);
                    // Ends the text even if the copied field was filled to its last byte.
                    address[sizeof projection.szIpAddress - 1] = 0;
                    found = true;
                }
            }
        }
        delete[] connections;
        if (found)
            return true;
    }
    // While manual dial-up is required, which is the default, only an open dial-up connection can
    // supply an address.
    if (mManualDialupRequired)
        return false;
    char hostName[512] = {};
    // One byte is held back so that the text stays terminated even if the host name is cut short.
    if (gethostname(hostName, sizeof hostName - 1) != 0)
        return false;
    uint32_t number = 0;
    // Goes straight to the resolver, past the name cache, and blocks the caller until it answers.
    if (!cKJNameLookup::Resolve(hostName, number))
        return false;
    in_addr inAddress{};
    inAddress.s_addr = number;
    return inet_ntop(AF_INET, &inAddress, address, 16) != nullptr;
}

bool cKJNetManager::GetPrimaryAddress(cIVXString& address) {
    char buffer[64] = {};
    if (!GetPrimaryAddress(buffer))
        return false;
    address.FromChar(buffer);
    return true;
}

bool cKJNetManager::GetComputerName(cIVXString& name) {
    char hostName[256] = {};
    if (gethostname(hostName, 255) != 0)
        return false;
    name.FromChar(hostName);
    return true;
}

bool cKJNetManager::GetAutoDialEnabled() {
    HKEY key = OpenAutoDialKey();
    if (!key)
        return false;
    uint32_t value = 0;
    // False can mean switched off, missing or unreadable; callers cannot tell these apart.
    const bool enabled = ReadAutoDial(key, value) && value != 0;
    RegCloseKey(key);
    return enabled;
}

bool cKJNetManager::SetAutoDialEnabled(bool on) {
    HKEY key = OpenAutoDialKey();
    if (!key)
        return false;
    const uint32_t flag = on ? 1 : 0;
    uint32_t value = 0;
    // A matching value is not written again. A missing or wrongly sized one counts as different,
    // so even switching off then writes a 0.
    bool done = ReadAutoDial(key, value) && value == flag;
    if (!done)
        done = RegSetValueExA(key, kAutoDialValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&flag),
                              sizeof flag) == ERROR_SUCCESS;
    RegCloseKey(key);
    return done;
}

bool cKJNetManager::SetManualDialupRequired(bool on) {
    mManualDialupRequired = on;
    return true;
}
