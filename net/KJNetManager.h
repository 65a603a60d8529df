#pragma once

#include <cstdint>

#include "framework/KJSystemService.h"
#include "net/KJRemoteAccess.h"
#include "net/VXNetManager.h"
#include "shell/Win32Winsock.h"

// The network manager; see cIVXNetManager. Answers 0x223B8812 and 0x94AF390C with the manager and
// 0x287FB697 with its service part. The remote-access functions come from the program's module
// ("rasapi32.dll"), which offers none, so every dial-up operation fails; a test may hand in a table of
// its own.
class cKJNetManager : public cIVXNetManager, public cKJSystemService {
public:
    static constexpr uint32_t kAutoDialRoot = 0x80000001;
    static constexpr const char* kAutoDialKey =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
    static constexpr const char* kAutoDialValue = "EnableAutodial";
    // The largest UDP payload over IPv4, the class-wide maximum packet send size after Init.
    static constexpr uint32_t kMaxDatagramSize = 65507;

    // The socket system's start and stop, normally the emulation's WSAStartup and WSACleanup.
    struct SocketSystemFunctions {
        int (*startup)(WORD version, LPWSADATA data) = &WSAStartup;
        int (*cleanup)() = &WSACleanup;
    };

    cKJNetManager();
    explicit cKJNetManager(const tRemoteAccessFunctions& remoteAccess);
    ~cKJNetManager() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // A second Init does nothing; true.
    bool Init() override;
    bool Shutdown() override;
    uint16_t GetMaxSockets() override { return mSocketSystem.iMaxSockets; }
    int32_t GetLastError() override { return mLastError; }
    // Switches automatic dialling off while it looks and restores the setting it found.
    bool IsNetworkConnected() override;
    bool GetPrimaryAddress(cIVXString& address) override;
    bool GetComputerName(cIVXString& name) override;
    cIVXNetSocket* CreateSocket(SocketType type) override;
    bool GetAutoDialEnabled() override;
    bool SetAutoDialEnabled(bool on) override;
    bool GetManualDialupRequired() override { return mManualDialupRequired; }
    bool SetManualDialupRequired(bool on) override;
    bool GetManualDialupNameAndPassword(const char* entry, char* user, char* password) override;
    bool DoManualDialup(cIVXMessageTarget2* target, const char* entry, const char* user,
                        const char* password) override;
    bool CancelManualDialup() override;
    bool IsManualDialupHappening() override { return mManualDialupHappening; }
    bool SetManualDialupResult(bool connected) override;
    bool CloseManualDialup() override;
    bool GetDialupEntries(char (*names)[32], uint32_t& count) override;
    cIVXMessageTarget2* GetManualDialupNotificationTarget() override { return mDialupTarget; }
    bool GetPrimaryAddress(char* address) override;

    void SetSocketSystemFunctions(const SocketSystemFunctions& functions) {
        mSocketSystemFunctions = functions;
    }
    tRASConnectionHandle GetDialupConnection() const { return mDialupConnection; }
    // The remote-access callback; reports to the manager whose dial-up is in progress.
    static void RasDialFunc(uint32_t message, uint32_t state, uint32_t error);

private:
    void ReplaceDialupTarget(cIVXMessageTarget2* target);
    void SendDialupMessage(uint32_t type, uint32_t data1);
    bool ListConnections(tRASConnection* connections, uint32_t& count);
    bool ReadProjection(tRASConnectionHandle connection, tRASPPPIP& projection);
    static void WaitThreeSeconds();

    // The manager whose dial-up is in progress; the remote-access callback reports to it.
    static cKJNetManager* sDialingManager;

    bool mStarted = false;
    int32_t mLastError = 0;
    WSADATA mSocketSystem{};
    uint16_t mRequestedMajor = 0;
    uint16_t mRequestedMinor = 0;
    bool mManualDialupRequired = true;
    bool mManualDialupHappening = false;
    cIVXMessageTarget2* mDialupTarget = nullptr;
    tRemoteAccessFunctions mRemoteAccess;
    void* mRemoteAccessLibrary = nullptr;
    tRASConnectionHandle mDialupConnection = 0;
    SocketSystemFunctions mSocketSystemFunctions;
};
