#include "framework/VXClipboardManager.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/VXClipboardManagerClipboard.h"
#include "framework/tests/VXClipboardTestSupport.h"
#include "testing/VXRefBalance.h"
#include "text/KJString.h"

namespace {

using vx::testing::ClipboardTest;

constexpr uint32_t kText = cIVXClipboardManager::kTextDataType;
constexpr uint32_t kAny = cIVXClipboardManager::kAnyClipboard;
constexpr uint32_t kEvery = cIVXClipboardManager::kEveryClipboard;

// A payload that tells when it is destroyed.
class cPayload : public cKJUnknown {
public:
    explicit cPayload(bool* destroyed) : mDestroyed(destroyed) {}
    ~cPayload() override { *mDestroyed = true; }

private:
    bool* mDestroyed;
};

cKJAutoRefCount<cIVXClipboardData> MakeData(uint32_t type, cIVXUnknown* payload = nullptr) {
    return cKJAutoRefCount<cIVXClipboardData>(new cVXClipboardManagerClipboardData(type, payload));
}

std::vector<uint32_t> HeldTypes(cIVXClipboard* clipboard) {
    uint32_t count = 16;
    std::vector<uint32_t> types(count);
    clipboard->GetAvailableClipboardDataTypes(types.data(), count);
    types.resize(count);
    return types;
}

class VXClipboardManager : public ClipboardTest {
protected:
    void SetUp() override {
        ClipboardTest::SetUp();
        mManager = new cVXClipboardManager;
        mManager->AddRef();
        ASSERT_TRUE(mManager->Init());
        mSystem = mManager->GetClipboard(cIVXClipboardManager::kSystemClipboard);
        ASSERT_NE(mSystem, nullptr);
    }
    void TearDown() override {
        EXPECT_EQ(mManager->Release(), 0u);
        ClipboardTest::TearDown();
    }

    // A started clipboard kept by the manager under `id`.
    cIVXClipboard* AddClipboard(uint32_t id) {
        auto* clipboard = new cVXClipboardManagerClipboard;
        clipboard->SetID(id);
        EXPECT_TRUE(mManager->AddClipboard(clipboard));
        return clipboard;
    }

    cVXClipboardManager* mManager = nullptr;
    cIVXClipboard* mSystem = nullptr;
};

TEST_F(VXClipboardManager, TextOnTheSystemClipboardReadsBackByItsIdAndByAny) {
    EXPECT_EQ(mManager->GetClipboardCount(), 1u);
    ASSERT_TRUE(mManager->SetClipboardText(cKJString("abc"), true, 0));
    cKJString byId;
    ASSERT_TRUE(mManager->GetClipboardText(byId, 0));
    EXPECT_EQ(static_cast<const std::string&>(byId), "abc");
    cKJString byAny;
    ASSERT_TRUE(mManager->GetClipboardText(byAny, kAny));
    EXPECT_EQ(static_cast<const std::string&>(byAny), "abc");

    EXPECT_EQ(mManager->GetClipboardWithDataTypeAvailable(kText), 0u);
    EXPECT_EQ(mManager->GetClipboardWithDataTypeAvailable(0x1234), cIVXClipboardManager::kNoClipboard);
    EXPECT_TRUE(mManager->IsClipboardDataTypeAvailable(kText, kAny));
    EXPECT_FALSE(mManager->IsClipboardDataTypeAvailable(0x1234, kAny));

    // An id that is not kept answers false and leaves the string alone.
    cKJString untouched("keep");
    EXPECT_FALSE(mManager->GetClipboardText(untouched, 7));
    EXPECT_FALSE(mManager->SetClipboardText(cKJString("x"), true, 7));
    EXPECT_EQ(static_cast<const std::string&>(untouched), "keep");
    // The buffer forms are not supported.
    char buffer[8] = {};
    uint32_t size = sizeof buffer;
    EXPECT_FALSE(mManager->GetClipboardText(buffer, size, 1, kAny));
    EXPECT_FALSE(mManager->SetClipboardText("ab", 2, 1, true, 0));
}

TEST_F(VXClipboardManager, TheTextIsACopyOfTheCallersBytes) {
    cKJString text("abc");
    mSystem->SetClipboardText(text, true);
    text.FromChar("changed");
    cKJString held;
    ASSERT_TRUE(mSystem->GetClipboardText(held));
    EXPECT_EQ(static_cast<const std::string&>(held), "abc");
    // Data without a string payload is no text.
    mSystem->SetClipboardData(MakeData(kText), true);
    cKJString none("none");
    EXPECT_FALSE(mSystem->GetClipboardText(none));
    EXPECT_EQ(static_cast<const std::string&>(none), "none");
}

// How each kind of SetClipboardData call moves the change count and what it posts.
TEST_F(VXClipboardManager, EachChangePostsOneNotificationWithItsCount) {
    struct Case {
        const char* name;
        std::vector<uint32_t> held;
        std::optional<uint32_t> type;
        bool clearFirst;
        uint32_t countRise;
        std::optional<uint32_t> posted;
        std::vector<uint32_t> heldAfter;
    };
    const Case cases[] = {
        {"replace held text", {kText}, kText, false, 2, kText, {kText}},
        {"add a type not held", {5}, kText, false, 1, kText, {5, kText}},
        {"add to an empty clipboard", {}, 5, false, 1, 5u, {5}},
        {"clear first a clipboard with data", {5, 6}, kText, true, 2, kText, {kText}},
        {"clear first only", {5, 6}, std::nullopt, true, 2, kEvery, {}},
        {"nothing", {5}, std::nullopt, false, 0, std::nullopt, {5}},
        {"clear first an empty clipboard", {}, std::nullopt, true, 0, std::nullopt, {}},
    };
    auto* clipboard = AddClipboard(9);
    clipboard->SetChangeNotificationEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clipboard->Clear(cIVXClipboardManager::kEveryDataType);
        for (uint32_t type : c.held)
            clipboard->SetClipboardData(MakeData(type), false);
        Deliver();
        mRecorder.mMessages.clear();

        const uint32_t before = clipboard->GetChangeCount();
        cKJAutoRefCount<cIVXClipboardData> data;
        if (c.type)
            data = MakeData(*c.type);
        EXPECT_TRUE(clipboard->SetClipboardData(data, c.clearFirst));
        EXPECT_EQ(clipboard->GetChangeCount() - before, c.countRise);
        EXPECT_TRUE(mRecorder.mMessages.empty()) << "a change is posted, not sent";
        Deliver();
        if (c.posted) {
            ASSERT_EQ(mRecorder.mMessages.size(), 1u);
            const cVXMessage& message = mRecorder.mMessages[0];
            EXPECT_EQ(message.mType, cIVXClipboardManager::kNotificationType);
            EXPECT_EQ(message.mData1, reinterpret_cast<uintptr_t>(clipboard));
            EXPECT_EQ(message.mData2, 9u);
            EXPECT_EQ(message.mData3, *c.posted);
        } else {
            EXPECT_TRUE(mRecorder.mMessages.empty());
        }
        EXPECT_EQ(HeldTypes(clipboard), c.heldAfter);
    }
}

TEST_F(VXClipboardManager, SystemTextReplacementRaisesTheCountByTwo) {
    mSystem->SetChangeNotificationEnabled(true);
    mSystem->SetClipboardText(cKJString("first"), true);
    Deliver();
    mRecorder.mMessages.clear();
    const uint32_t before = mSystem->GetChangeCount();
    mManager->SetClipboardText(cKJString("second"), false, 0);
    EXPECT_EQ(mSystem->GetChangeCount(), before + 2);
    Deliver();
    ASSERT_EQ(mRecorder.mMessages.size(), 1u);
    EXPECT_EQ(mRecorder.mMessages[0].mData3, kText);
    EXPECT_EQ(mRecorder.mMessages[0].mData2, 0u);
}

TEST_F(VXClipboardManager, NotificationsNeedTheSwitchAndAServer) {
    mSystem->SetClipboardText(cKJString("quiet"), true);
    Deliver();
    EXPECT_TRUE(mRecorder.mMessages.empty());

    mSystem->SetChangeNotificationEnabled(true);
    KJ::ResetServiceCaches();
    mFramework.reset();
    const uint32_t before = mSystem->GetChangeCount();
    mSystem->SetClipboardText(cKJString("no server"), false);
    EXPECT_EQ(mSystem->GetChangeCount(), before + 2);
    mFramework.emplace();
    mServer = new cVXMessageServer;
    ASSERT_TRUE(mFramework->AddSystemService(mServer));
    ASSERT_TRUE(mServer->AddNotification(&mRecorder, cIVXClipboardManager::kNotificationType));
    Deliver();
    EXPECT_TRUE(mRecorder.mMessages.empty());
}

TEST_F(VXClipboardManager, StartAndStopAreSentAtOnce) {
    auto* clipboard = new cVXClipboardManagerClipboard;
    clipboard->SetID(4);
    clipboard->SetChangeNotificationEnabled(true);
    ASSERT_TRUE(mManager->AddClipboard(clipboard));
    ASSERT_EQ(mRecorder.mMessages.size(), 1u);
    EXPECT_EQ(mRecorder.mMessages[0].mData1, reinterpret_cast<uintptr_t>(static_cast<cIVXClipboard*>(clipboard)));
    EXPECT_EQ(mRecorder.mMessages[0].mData2, 4u);
    EXPECT_EQ(mRecorder.mMessages[0].mData3, 1u);
    clipboard->SetClipboardData(MakeData(5), false);
    Deliver();
    mRecorder.mMessages.clear();

    EXPECT_TRUE(mManager->RemoveClipboard(4));
    ASSERT_EQ(mRecorder.mMessages.size(), 1u);
    EXPECT_EQ(mRecorder.mMessages[0].mData3, 0u);
    // Shutting down clears the data, which posts its own change.
    Deliver();
    ASSERT_EQ(mRecorder.mMessages.size(), 2u);
    EXPECT_EQ(mRecorder.mMessages[1].mData3, cIVXClipboardManager::kEveryDataType);
    EXPECT_FALSE(mManager->RemoveClipboard(4));
    EXPECT_EQ(mManager->GetClipboardCount(), 1u);
}

TEST_F(VXClipboardManager, EveryClipboardOperationsCoverAllInIdOrder) {
    auto* five = AddClipboard(5);
    auto* three = AddClipboard(3);
    mSystem->SetClipboardData(MakeData(20), false);
    three->SetClipboardData(MakeData(31), false);
    three->SetClipboardData(MakeData(30), false);
    five->SetClipboardData(MakeData(50), false);

    std::vector<uint32_t> types(8, 0);
    uint32_t count = 8;
    EXPECT_EQ(mManager->GetAvailableClipboardDataTypes(types.data(), count, kEvery), 4u);
    types.resize(count);
    EXPECT_EQ(types, (std::vector<uint32_t>{20, 30, 31, 50}));
    // Each clipboard gets only the room still left.
    std::vector<uint32_t> limited(3, 0);
    count = 2;
    EXPECT_EQ(mManager->GetAvailableClipboardDataTypes(limited.data(), count, kEvery), 2u);
    EXPECT_EQ(limited, (std::vector<uint32_t>{20, 30, 0}));
    count = 9;
    EXPECT_EQ(mManager->GetAvailableClipboardDataTypes(nullptr, count, 3), 2u);
    count = 9;
    EXPECT_EQ(mManager->GetAvailableClipboardDataTypes(types.data(), count, 77), 9u);

    EXPECT_EQ(mManager->GetClipboardWithDataTypeAvailable(50), 5u);
    cIVXClipboardData* found = nullptr;
    ASSERT_TRUE(mManager->GetClipboardData(31, cIVXClipboardData::kIID, reinterpret_cast<void**>(&found), kAny));
    EXPECT_EQ(found->GetDataType(), 31u);
    found->Release();
    EXPECT_FALSE(mManager->GetClipboardData(99, cIVXClipboardData::kIID, reinterpret_cast<void**>(&found), kAny));

    EXPECT_FALSE(mManager->SetClipboardData(MakeData(60), false, kEvery));
    EXPECT_EQ(mManager->GetClipboardWithDataTypeAvailable(60), 0u);
    EXPECT_TRUE(three->IsClipboardDataTypeAvailable(60));
    EXPECT_TRUE(five->IsClipboardDataTypeAvailable(60));

    EXPECT_FALSE(mManager->ClearClipboard(60, kEvery));
    EXPECT_FALSE(mManager->IsClipboardDataTypeAvailable(60, kAny));
    EXPECT_TRUE(mManager->ClearClipboard(cIVXClipboardManager::kEveryDataType, 3));
    EXPECT_TRUE(HeldTypes(three).empty());
    EXPECT_FALSE(mManager->ClearClipboard(50, 77));

    cIVXClipboard* kept[4] = {};
    count = 2;
    EXPECT_EQ(mManager->GetClipboards(kept, count), 2u);
    EXPECT_EQ(kept[0], mSystem);
    EXPECT_EQ(kept[1], three);
    kept[0]->Release();
    kept[1]->Release();
    count = 0;
    EXPECT_EQ(mManager->GetClipboards(nullptr, count), 3u);

    EXPECT_TRUE(mManager->RemoveClipboard(kEvery));
    EXPECT_EQ(mManager->GetClipboardCount(), 0u);
    EXPECT_EQ(mManager->GetClipboard(0), nullptr);
}

TEST_F(VXClipboardManager, AddingUnderAKeptIdReplacesAndAddingAgainKeepsTheClipboard) {
    bool destroyed = false;
    auto* first = AddClipboard(2);
    first->SetClipboardData(MakeData(7, new cPayload(&destroyed)), false);
    auto* second = new cVXClipboardManagerClipboard;
    second->SetID(2);
    ASSERT_TRUE(mManager->AddClipboard(second));
    EXPECT_TRUE(destroyed) << "the replaced clipboard was stopped and released";
    EXPECT_EQ(mManager->GetClipboard(2), second);

    second->SetClipboardData(MakeData(8), false);
    ASSERT_TRUE(mManager->AddClipboard(second));
    EXPECT_EQ(mManager->GetClipboard(2), second);
    EXPECT_EQ(vx::testing::CurrentRefs(second), 1u);
    // Added again, it was stopped and started: its data went with the stop.
    EXPECT_FALSE(second->IsClipboardDataTypeAvailable(8));
    EXPECT_FALSE(mManager->AddClipboard(nullptr));
}

TEST_F(VXClipboardManager, DataAndPayloadsAreReleasedWithTheClipboard) {
    bool replaced = false;
    bool kept = false;
    mSystem->SetClipboardData(MakeData(7, new cPayload(&replaced)), false);
    mSystem->SetClipboardData(MakeData(7, new cPayload(&kept)), false);
    EXPECT_TRUE(replaced);
    EXPECT_FALSE(kept);
    // Setting the object already held keeps it alive.
    cIVXClipboardData* held = mSystem->GetClipboardData(7);
    ASSERT_NE(held, nullptr);
    mSystem->SetClipboardData(held, true);
    EXPECT_EQ(mSystem->GetClipboardData(7), held);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(mManager->Shutdown());
    EXPECT_TRUE(kept);
    EXPECT_EQ(mManager->GetClipboardCount(), 0u);
}

TEST_F(VXClipboardManager, AnswersItsInterfaces) {
    cIVXClipboardManager* manager = nullptr;
    EXPECT_TRUE(vx::testing::RefsBalanced(mManager, [&] {
        ASSERT_TRUE(mManager->QueryInterface(cIVXClipboardManager::kIID, reinterpret_cast<void**>(&manager)));
        EXPECT_EQ(manager, static_cast<cIVXClipboardManager*>(mManager));
        manager->Release();
    }));
    cIVXSystemService* service = nullptr;
    ASSERT_TRUE(mManager->QueryInterface(cIVXSystemService::kIID, reinterpret_cast<void**>(&service)));
    EXPECT_EQ(service->GetServiceID(), 0x27EBFFFDu);
    EXPECT_EQ(service->GetServicePriority(), 1250100);
    EXPECT_EQ(service->GetServiceTickPriority(), 1250100);
    service->Release();

    void* out = nullptr;
    EXPECT_FALSE(mSystem->QueryInterface(cIVXClipboardManager::kIID, &out));
    EXPECT_TRUE(mSystem->QueryInterface(cIVXClipboard::kIID, &out));
    mSystem->Release();
    auto data = MakeData(3);
    EXPECT_TRUE(data->QueryInterface(cIVXClipboardData::kIID, &out));
    data->Release();
    EXPECT_FALSE(data->QueryInterface(cIVXClipboard::kIID, &out));
}

} // namespace
