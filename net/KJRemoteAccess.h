#pragma once

#include <cstdint>

// The remote-access (dial-up) functions the network manager looks up by name in "rasapi32.dll", with the
// records it hands them. Only the fields the manager reads or writes are named; each record has the size
// its size field carries. The program's module offers none of these functions, so its table is empty.

using tRASConnectionHandle = uint32_t;

struct tRASConnection { // RASCONNA
    uint32_t dwSize;
    tRASConnectionHandle hrasconn;
    char szEntryName[257];
    char szDeviceType[17];
    char szDeviceName[129];
    char szPhonebook[260];
    char reserved[704 - 4 - 4 - 257 - 17 - 129 - 260];
};
static_assert(sizeof(tRASConnection) == 704);

struct tRASPPPIP { // RASPPPIPA
    uint32_t dwSize;
    uint32_t dwError;
    char szIpAddress[16];
    char szServerIpAddress[16];
    uint32_t dwOptions;
    uint32_t dwServerOptions;
};
static_assert(sizeof(tRASPPPIP) == 48);

struct tRASDialParams { // RASDIALPARAMSA
    uint32_t dwSize;
    char szEntryName[257];
    char szPhoneNumber[129];
    char szCallbackNumber[129];
    char szUserName[257];
    char szPassword[257];
    char szDomain[16];
    char padding[3];
    uint32_t dwSubEntry;
    uint32_t dwCallbackId;
};
static_assert(sizeof(tRASDialParams) == 1060);

struct tRASConnectionStatus { // RASCONNSTATUSA
    uint32_t dwSize;
    uint32_t rasconnstate;
    uint32_t dwError;
    char szDeviceType[17];
    char szDeviceName[129];
    char szPhoneNumber[129];
    char padding[288 - 12 - 17 - 129 - 129];
};
static_assert(sizeof(tRASConnectionStatus) == 288);

struct tRASEntryName { // RASENTRYNAMEA
    uint32_t dwSize;
    char szEntryName[257];
    uint32_t dwFlags;
    char szPhonebookPath[261];
};
static_assert(sizeof(tRASEntryName) == 532);

constexpr uint32_t kRASProjectionPPPIP = 0x8021;
constexpr uint32_t kRASBufferTooSmall = 603;
constexpr uint32_t kRASDialEventMessage = 0xCCCD;
constexpr uint32_t kRASStateDeviceConnected = 3;
constexpr uint32_t kRASStateConnected = 0x2000;
constexpr uint32_t kRASStateDisconnected = 0x2001;

// RasDialFunc: the callback of an asynchronous dial (message, state, error).
using tRASDialFunction = void (*)(uint32_t message, uint32_t state, uint32_t error);

struct tRemoteAccessFunctions {
    uint32_t (*RasEnumConnectionsA)(tRASConnection* connections, uint32_t* bytes, uint32_t* count) = nullptr;
    uint32_t (*RasEnumEntriesA)(const char* reserved, const char* phonebook, tRASEntryName* entries,
                                uint32_t* bytes, uint32_t* count) = nullptr;
    uint32_t (*RasGetProjectionInfoA)(tRASConnectionHandle connection, uint32_t kind, void* info,
                                      uint32_t* bytes) = nullptr;
    uint32_t (*RasGetEntryDialParamsA)(const char* phonebook, tRASDialParams* parameters,
                                       int32_t* hasPassword) = nullptr;
    // The notifier is a tRASDialFunction for notifier kind 0; null dials synchronously.
    uint32_t (*RasDialA)(void* extensions, const char* phonebook, tRASDialParams* parameters,
                         uint32_t notifierKind, void* notifier, tRASConnectionHandle* connection) = nullptr;
    uint32_t (*RasGetConnectStatusA)(tRASConnectionHandle connection, tRASConnectionStatus* status) = nullptr;
    uint32_t (*RasHangUpA)(tRASConnectionHandle connection) = nullptr;
};
