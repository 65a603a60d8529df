#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "net/VXNetSocket.h"

class cIVXString;
class cIVXMessageTarget2;

// The network manager service (0x654383C9): starts and stops the socket system, makes sockets and
// answers questions about the machine's network. Main thread.
class cIVXNetManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x223B8812;
    static constexpr uint32_t kIIDAlternate = 0x94AF390C;
    static constexpr uint32_t kServiceID = 0x654383C9;

    using SocketType = eVXNetSocketType;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual uint16_t GetMaxSockets() = 0;
    virtual int32_t GetLastError() = 0;
    virtual bool IsNetworkConnected() = 0;
    virtual bool GetPrimaryAddress(cIVXString& address) = 0;
    virtual bool GetComputerName(cIVXString& name) = 0;
    // A new socket with one reference (the caller initialises it and creates its descriptor); null for
    // an unknown type.
    virtual cIVXNetSocket* CreateSocket(SocketType type) = 0;
    virtual bool GetAutoDialEnabled() = 0;
    virtual bool SetAutoDialEnabled(bool on) = 0;
    virtual bool GetManualDialupRequired() = 0;
    virtual bool SetManualDialupRequired(bool on) = 0;
    // Buffers of at least 257 bytes each.
    virtual bool GetManualDialupNameAndPassword(const char* entry, char* user, char* password) = 0;
    virtual bool DoManualDialup(cIVXMessageTarget2* target, const char* entry, const char* user,
                                const char* password) = 0;
    virtual bool CancelManualDialup() = 0;
    virtual bool IsManualDialupHappening() = 0;
    virtual bool SetManualDialupResult(bool connected) = 0;
    virtual bool CloseManualDialup() = 0;
    // `count` slots of 32 characters in, the number of names copied out.
    virtual bool GetDialupEntries(char (*names)[32], uint32_t& count) = 0;
    // Borrowed.
    virtual cIVXMessageTarget2* GetManualDialupNotificationTarget() = 0;
    // A buffer of at least 16 bytes.
    virtual bool GetPrimaryAddress(char* address) = 0;

protected:
    ~cIVXNetManager() = default;
};

// Messages to the dial-up notification target (first data word as described).
constexpr uint32_t kMsgDialupDeviceConnected = 0x65783920; // 1
constexpr uint32_t kMsgDialupResult = 0x65783921;          // 1 connected, 0 failed
