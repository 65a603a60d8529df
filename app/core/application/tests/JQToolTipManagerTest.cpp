#include "app/core/application/JQToolTipManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXFrameworkObject.h"
#include "testing/VXQueryInterfaceCases.h"
#include "text/KJString.h"
#include "ui/core/VXWinToolTip.h"

// The tooltip manager without a framework: no window manager, so nothing is made. The manager on a real
// main window is tested with the program (tests/program).
namespace {

using nPendra::cJQToolTipManager;

TEST(JQToolTipManager, WithoutAWindowManagerInitMakesNothing) {
    ASSERT_EQ(KJ::WM(), nullptr);
    auto* manager = new cJQToolTipManager();
    manager->AddRef();
    EXPECT_TRUE(manager->Init(nullptr, 4, 4));
    EXPECT_FALSE(manager->IsInitialised());
    EXPECT_EQ(manager->CalloutBox(), nullptr);
    // A request finds no box and shows nothing.
    cKJString text("Title|Body");
    tVXTipInfo record{};
    record.text = &text;
    cVXMessage show{kMsgTipStart, reinterpret_cast<uintptr_t>(&record), 0, 0};
    EXPECT_TRUE(manager->DoMessage(show));
    EXPECT_FALSE(manager->IsShowing());
    EXPECT_TRUE(manager->Shutdown());
    manager->Release();
}

TEST(JQToolTipManager, AnswersItsInterfaceAndCountsPlainly) {
    auto* manager = new cJQToolTipManager();
    EXPECT_EQ(manager->AddRef(), 1u);
    void* self = static_cast<cIVXWinToolTipMgr*>(manager);
    vx::testing::ExpectQueryInterface(
        manager, self, {{"tooltip manager", 0x22C010CD, true, true}, {"unknown", 1, true, true}});
    vx::testing::ExpectQueryInterface(manager, nullptr, {{"message target", 0xE98B2F57, true, false}});
    EXPECT_EQ(manager->AddRef(), 2u);
    EXPECT_EQ(manager->Release(), 1u);
    // Below two the last Release destroys (the sanitizers see a leak otherwise).
    EXPECT_EQ(manager->Release(), 0u);
}

// Counts the messages of each timer type the server delivers.
class TimerMessages : public cIVXMessageTarget {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool DoMessage(cVXMessage& message) override {
        ++(message.mType == cJQToolTipManager::kMsgShowTimer ? show : stop);
        return true;
    }
    int show = 0;
    int stop = 0;
};

TEST(JQToolTipManager, ThreadedTimerCallbacksEachPostAMessageOfTheirOwn) {
    cVXFramework framework;
    cVXFramework::sSetFrameWork(&framework);
    cKJAutoRefCount<cVXMessageServer> server(new cVXMessageServer());
    framework.AddSystemService(server);
    KJ::ResetServiceCaches();
    ASSERT_TRUE(server->Init());
    TimerMessages target;
    server->AddNotification(&target, cJQToolTipManager::kMsgShowTimer);
    server->AddNotification(&target, cJQToolTipManager::kMsgStopTimer);
    // Several timer threads fire at once, the first of them before the message was ever made.
    constexpr int kThreads = 8;
    constexpr int kCalls = 50;
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&go, i] {
            while (!go.load()) {
            }
            for (int k = 0; k < kCalls; ++k) {
                if ((i + k) % 2 == 0) {
                    cJQToolTipManager::static_show_tip_timer_callback(0);
                } else {
                    cJQToolTipManager::static_stop_tip_timer_callback(0);
                }
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    server->OnTick(0);
    EXPECT_EQ(target.show + target.stop, kThreads * kCalls);
    EXPECT_EQ(target.show, kThreads * kCalls / 2);
    server->RemoveNotification(&target, cJQToolTipManager::kMsgShowTimer);
    server->RemoveNotification(&target, cJQToolTipManager::kMsgStopTimer);
    server->Shutdown();
}

} // namespace
