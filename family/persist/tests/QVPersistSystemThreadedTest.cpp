#include "family/persist/QVPersistSystemService.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"

namespace {

TEST(QVPersistSystemThreaded, ExclusiveAccessHoldsOtherThreadsOut) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cQVPersistSystem> system(new cQVPersistSystem());
    ASSERT_TRUE(system->BeginExclusiveAccess());
    std::atomic<bool> entered{false};
    std::thread other([&] {
        system->BeginExclusiveAccess();
        entered = true;
        system->EndExclusiveAccess();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(system->EndExclusiveAccess());
    other.join();
    EXPECT_TRUE(entered.load());
}

} // namespace
