#include "net/KJNetManager.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <unistd.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "host/VXPreferences.h"
#include "net/KJNetDatagramSocket.h"
#include "net/KJNetStreamSocket.h"
#include "shell/Win32Registry.h"
#include "testing/VXTempHome.h"

namespace {

int sStartups = 0;
int sCleanups = 0;

int CountingStartup(WORD version, LPWSADATA data) {
    ++sStartups;
    return WSAStartup(version, data);
}

int CountingCleanup() {
    ++sCleanups;
    return WSACleanup();
}

struct RecordingTarget : public cIVXMessageTarget2 {
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    bool DoMessage(cIVXMessage2* message) override {
        seen.emplace_back(message->GetType(), static_cast<cKJMessage2Standard*>(message)->GetData1());
        return true;
    }
    uint32_t references = 0;
    std::vector<std::pair<uint32_t, uintptr_t>> seen;
};

// The emulated registry in a temporary home, with the automatic-dial key.
class NetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMacRegistryPreferences(nullptr);
        mPreferences = std::make_unique<vx::host::Preferences>("NetManagerTests");
        mPreferences->Load();
        SetMacRegistryPreferences(mPreferences.get());
        DWORD disposition = 0;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, cKJNetManager::kAutoDialKey, 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &mKey, &disposition),
                  ERROR_SUCCESS);
    }
    void TearDown() override { SetMacRegistryPreferences(nullptr); }

    void StoreAutoDial(int32_t value) {
        ASSERT_EQ(RegSetValueExA(mKey, cKJNetManager::kAutoDialValue, 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&value), sizeof value),
                  ERROR_SUCCESS);
    }
    // The value and its registry type.
    std::pair<uint32_t, DWORD> AutoDial() {
        uint32_t value = 0xBAD;
        DWORD type = 0;
        DWORD size = sizeof value;
        RegQueryValueExA(mKey, cKJNetManager::kAutoDialValue, nullptr, &type,
                         reinterpret_cast<LPBYTE>(&value), &size);
        return {value, type};
    }

    vx::testing::TempHome mHome;
    std::unique_ptr<vx::host::Preferences> mPreferences;
    HKEY mKey = nullptr;
};

// Five phone-book entries and one connection behind the remote-access calls, recording what they
// were handed.
struct RemoteAccessRecord {
    std::vector<uint32_t> sizes;
    int enumEntriesCalls = 0;
    uint32_t dialResult = 0;
    uint32_t dialState = kRASStateConnected;
    bool asynchronousDial = false;
    std::vector<tRASConnectionHandle> hungUp;
    std::string dialledUser;
};
RemoteAccessRecord sRecord;

tRemoteAccessFunctions TestFunctions() {
    tRemoteAccessFunctions functions;
    functions.RasEnumConnectionsA = [](tRASConnection* connections, uint32_t* bytes,
                                       uint32_t* count) -> uint32_t {
        sRecord.sizes.push_back(connections[0].dwSize);
        sRecord.sizes.push_back(*bytes);
        connections[0].hrasconn = 41;
        *count = 1;
        return 0;
    };
    functions.RasGetProjectionInfoA = [](tRASConnectionHandle connection, uint32_t kind, void* info,
                                         uint32_t* bytes) -> uint32_t {
        auto* projection = static_cast<tRASPPPIP*>(info);
        sRecord.sizes.push_back(projection->dwSize);
        sRecord.sizes.push_back(*bytes);
        if (connection != 41 || kind != kRASProjectionPPPIP)
            return 1;
        std::strcpy(projection->szIpAddress, "10.9.8.7");
        return 0;
    };
    functions.RasEnumEntriesA = [](const char*, const char*, tRASEntryName* entries, uint32_t* bytes,
                                   uint32_t* count) -> uint32_t {
        ++sRecord.enumEntriesCalls;
        sRecord.sizes.push_back(entries[0].dwSize);
        sRecord.sizes.push_back(*bytes);
        if (*bytes < 5 * sizeof(tRASEntryName)) {
            *bytes = 5 * sizeof(tRASEntryName);
            return kRASBufferTooSmall;
        }
        const char* names[] = {"Home", "Office with a name longer than thirty-two characters", "Hotel",
                               "Four", "Five"};
        for (int index = 0; index < 5; ++index)
            std::strcpy(entries[index].szEntryName, names[index]);
        *count = 5;
        return 0;
    };
    functions.RasGetEntryDialParamsA = [](const char*, tRASDialParams* parameters, int32_t*) -> uint32_t {
        sRecord.sizes.push_back(parameters->dwSize);
        if (std::strcmp(parameters->szEntryName, "Home") != 0)
            return 623;
        std::strcpy(parameters->szUserName, "stored-user");
        std::strcpy(parameters->szPassword, "stored-secret");
        return 0;
    };
    functions.RasDialA = [](void*, const char*, tRASDialParams* parameters, uint32_t notifierKind,
                            void* notifier, tRASConnectionHandle* connection) -> uint32_t {
        sRecord.sizes.push_back(parameters->dwSize);
        sRecord.asynchronousDial =
            notifierKind == 0 && notifier == reinterpret_cast<void*>(&cKJNetManager::RasDialFunc);
        sRecord.dialledUser = parameters->szUserName;
        *connection = 77;
        return sRecord.dialResult;
    };
    functions.RasGetConnectStatusA = [](tRASConnectionHandle, tRASConnectionStatus* status) -> uint32_t {
        sRecord.sizes.push_back(status->dwSize);
        status->rasconnstate = sRecord.dialState;
        return 0;
    };
    functions.RasHangUpA = [](tRASConnectionHandle connection) -> uint32_t {
        sRecord.hungUp.push_back(connection);
        return 0;
    };
    return functions;
}

template <typename Manager> struct HeldManager {
    template <typename... Arguments> explicit HeldManager(Arguments&&... arguments) {
        manager = new Manager(arguments...);
        manager->AddRef();
    }
    ~HeldManager() { manager->Release(); }
    Manager* operator->() { return manager; }
    Manager* manager;
};

} // namespace

TEST_F(NetManagerTest, StartsTheSocketSystemOnceAndSetsTheDatagramLimit) {
    HeldManager<cKJNetManager> manager;
    EXPECT_EQ(manager->GetServiceID(), 0x654383C9u);
    EXPECT_EQ(manager->GetServicePriority(), 0);
    EXPECT_EQ(manager->GetServiceTickPriority(), 0);
    for (uint32_t iid : {0x223B8812u, 0x94AF390Cu, 0x287FB697u}) {
        void* out = nullptr;
        ASSERT_TRUE(manager->QueryInterface(iid, &out)) << std::hex << iid;
        manager->Release();
    }
    cKJNetManager::SocketSystemFunctions counting;
    counting.startup = &CountingStartup;
    counting.cleanup = &CountingCleanup;
    manager->SetSocketSystemFunctions(counting);
    sStartups = sCleanups = 0;
    EXPECT_TRUE(manager->Shutdown()) << "without Init";
    EXPECT_EQ(sCleanups, 0);
    ASSERT_TRUE(manager->Init());
    ASSERT_TRUE(manager->Init());
    EXPECT_EQ(sStartups, 1);
    EXPECT_EQ(manager->GetMaxSockets(), 255);
    EXPECT_EQ(cKJNetDatagramSocket::GetClassMaxPacketSendSize(), 65507u);
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_EQ(sCleanups, 1);
}

TEST_F(NetManagerTest, CreatesSocketsByType) {
    HeldManager<cKJNetManager> manager;
    EXPECT_EQ(manager->CreateSocket(static_cast<cIVXNetManager::SocketType>(3)), nullptr);
    cIVXNetSocket* stream = manager->CreateSocket(cIVXNetManager::SocketType::kStream);
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(dynamic_cast<cKJNetStreamSocket*>(stream), nullptr);
    EXPECT_FALSE(stream->IsSocketCreated());
    EXPECT_EQ(stream->AddRef(), 2u);
    stream->Release();
    EXPECT_EQ(stream->Release(), 0u) << "one reference: this one destroys it";
    cIVXNetSocket* datagram = manager->CreateSocket(cIVXNetManager::SocketType::kDatagram);
    EXPECT_NE(dynamic_cast<cKJNetDatagramSocket*>(datagram), nullptr);
    datagram->Release();
}

TEST_F(NetManagerTest, ChecksTheNetworkAndRestoresAutomaticDialling) {
    HeldManager<cKJNetManager> manager;
    for (int32_t value : {0, 1}) {
        SCOPED_TRACE(value);
        StoreAutoDial(value);
        manager->IsNetworkConnected();
        EXPECT_EQ(AutoDial().first, static_cast<uint32_t>(value));
        EXPECT_EQ(manager->GetAutoDialEnabled(), value == 1);
    }
    // Already 1: nothing is written, so the value keeps its type.
    StoreAutoDial(1);
    EXPECT_TRUE(manager->SetAutoDialEnabled(true));
    EXPECT_EQ(AutoDial(), std::make_pair(1u, REG_DWORD));
    EXPECT_TRUE(manager->SetAutoDialEnabled(false));
    EXPECT_EQ(AutoDial(), std::make_pair(0u, REG_BINARY));

    // The program's module has no remote access and manual dial-up is required at first.
    char address[32] = "untouched";
    EXPECT_FALSE(manager->GetPrimaryAddress(address));
    EXPECT_STREQ(address, "");
    EXPECT_FALSE(manager->IsNetworkConnected());
    manager->SetManualDialupRequired(false);
    ASSERT_TRUE(manager->GetPrimaryAddress(address));

    char hostName[256] = {};
    ASSERT_EQ(gethostname(hostName, sizeof hostName - 1), 0);
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* answer = nullptr;
    ASSERT_EQ(getaddrinfo(hostName, nullptr, &hints, &answer), 0);
    char expected[16] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(answer->ai_addr)->sin_addr, expected, sizeof expected);
    freeaddrinfo(answer);
    EXPECT_STREQ(address, expected);
    // A loopback primary address is no network.
    if (std::strncmp(expected, "127.", 4) == 0) {
        EXPECT_FALSE(manager->IsNetworkConnected());
    }

    cKJString name;
    ASSERT_TRUE(manager->GetComputerName(name));
    EXPECT_STREQ(name.ToChar(), hostName);

    uint32_t count = 3;
    char names[3][32] = {"x", "y", "z"};
    EXPECT_FALSE(manager->GetDialupEntries(names, count));
    EXPECT_EQ(count, 0u);
    EXPECT_STREQ(names[0], "");
    EXPECT_FALSE(manager->DoManualDialup(nullptr, "Home", "", ""));
    EXPECT_FALSE(manager->IsManualDialupHappening());
}

TEST_F(NetManagerTest, MakesTheRemoteAccessCallsWithTheirRecords) {
    sRecord = RemoteAccessRecord{};
    HeldManager<cKJNetManager> manager(TestFunctions());

    char address[32] = {};
    ASSERT_TRUE(manager->GetPrimaryAddress(address));
    EXPECT_STREQ(address, "10.9.8.7");
    EXPECT_EQ(sRecord.sizes, (std::vector<uint32_t>{704, 14080, 48, 48}));

    sRecord.sizes.clear();
    char names[3][32] = {};
    uint32_t count = 3;
    ASSERT_TRUE(manager->GetDialupEntries(names, count));
    EXPECT_EQ(count, 3u);
    EXPECT_STREQ(names[0], "Home");
    EXPECT_STREQ(names[1], "Office with a name longer than ");
    EXPECT_STREQ(names[2], "Hotel");
    EXPECT_EQ(sRecord.enumEntriesCalls, 2) << "again after 603 with the size reported";
    EXPECT_EQ(sRecord.sizes, (std::vector<uint32_t>{532, 532, 532, 5 * 532}));

    sRecord.sizes.clear();
    char user[257] = "x";
    char password[257] = "x";
    ASSERT_TRUE(manager->GetManualDialupNameAndPassword("Home", user, password));
    EXPECT_STREQ(user, "stored-user");
    EXPECT_STREQ(password, "stored-secret");
    EXPECT_FALSE(manager->GetManualDialupNameAndPassword("Unknown", user, password));
    EXPECT_STREQ(user, "");
    EXPECT_EQ(sRecord.sizes, (std::vector<uint32_t>{1060, 1060}));
}

TEST_F(NetManagerTest, DialsAndReportsThroughTheCallback) {
    sRecord = RemoteAccessRecord{};
    tRemoteAccessFunctions functions = TestFunctions();
    // No connection yet, so the network is not connected.
    functions.RasEnumConnectionsA = [](tRASConnection*, uint32_t*, uint32_t* count) -> uint32_t {
        *count = 0;
        return 0;
    };
    HeldManager<cKJNetManager> manager(functions);

    // Synchronous: connected when the status reads 0x2000.
    ASSERT_TRUE(manager->DoManualDialup(nullptr, "Home", "given-user", ""));
    EXPECT_EQ(sRecord.dialledUser, "given-user");
    EXPECT_FALSE(sRecord.asynchronousDial);
    EXPECT_EQ(sRecord.sizes, (std::vector<uint32_t>{1060, 1060, 288}));
    EXPECT_TRUE(manager->IsManualDialupHappening());
    EXPECT_FALSE(manager->DoManualDialup(nullptr, "Home", "", "")) << "one at a time";
    EXPECT_TRUE(manager->SetManualDialupResult(true));
    EXPECT_FALSE(manager->IsManualDialupHappening());

    sRecord.dialState = 5;
    EXPECT_FALSE(manager->DoManualDialup(nullptr, "Home", "", ""));
    EXPECT_EQ(sRecord.hungUp, std::vector<tRASConnectionHandle>{77});
    EXPECT_EQ(manager->GetDialupConnection(), 0u);
    manager->CancelManualDialup();

    // Asynchronous: the callback's states reach the target.
    RecordingTarget target;
    ASSERT_TRUE(manager->DoManualDialup(&target, "Home", "", ""));
    EXPECT_TRUE(sRecord.asynchronousDial);
    EXPECT_EQ(sRecord.dialledUser, "stored-user");
    EXPECT_EQ(target.references, 1u);
    EXPECT_EQ(manager->GetManualDialupNotificationTarget(), &target);
    cKJNetManager::RasDialFunc(0xCCCC, kRASStateConnected, 0);
    cKJNetManager::RasDialFunc(kRASDialEventMessage, 1, 0);
    EXPECT_TRUE(target.seen.empty());
    cKJNetManager::RasDialFunc(kRASDialEventMessage, kRASStateDeviceConnected, 0);
    cKJNetManager::RasDialFunc(kRASDialEventMessage, kRASStateConnected, 0);
    EXPECT_EQ(target.seen, (std::vector<std::pair<uint32_t, uintptr_t>>{{kMsgDialupDeviceConnected, 1},
                                                                        {kMsgDialupResult, 1}}));
    EXPECT_EQ(target.references, 0u);
    EXPECT_FALSE(manager->IsManualDialupHappening());

    ASSERT_TRUE(manager->DoManualDialup(&target, "Home", "", ""));
    cKJNetManager::RasDialFunc(kRASDialEventMessage, kRASStateDisconnected, 0);
    EXPECT_EQ(target.seen.back(), std::make_pair(kMsgDialupResult, uintptr_t{0}));

    // A refused asynchronous dial hangs up and stays marked until cancelled, which lets the target go.
    sRecord.dialResult = 1;
    sRecord.hungUp.clear();
    EXPECT_FALSE(manager->DoManualDialup(&target, "Home", "", ""));
    EXPECT_EQ(sRecord.hungUp, std::vector<tRASConnectionHandle>{77});
    EXPECT_EQ(target.references, 1u);
    EXPECT_TRUE(manager->CancelManualDialup());
    EXPECT_EQ(target.references, 0u);
    EXPECT_FALSE(manager->CancelManualDialup()) << "without a dial-up";
    EXPECT_EQ(manager->GetManualDialupNotificationTarget(), nullptr);
}
