#include "net/KJHTTPPing.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/tests/KJNetTestSockets.h"

using vx::testing::Listener;
using vx::testing::PortOf;
using vx::testing::PosixSocket;

namespace {

struct PingTarget : public cIVXMessageTarget2 {
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override {
        std::lock_guard<std::mutex> lock(mutex);
        return ++references;
    }
    uint32_t Release() override {
        std::lock_guard<std::mutex> lock(mutex);
        --references;
        changed.notify_all();
        return references;
    }
    bool DoMessage(cIVXMessage2* message) override {
        auto* standard = static_cast<cKJMessage2Standard*>(message);
        std::lock_guard<std::mutex> lock(mutex);
        type = message->GetType();
        ping = standard->GetVoid1();
        answered = standard->GetData2();
        thread = std::this_thread::get_id();
        ++messages;
        changed.notify_all();
        return true;
    }
    // Until the message came and its reference was let go.
    bool WaitForResult() {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30),
                                [&] { return messages == 1 && references == 0; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    uint32_t references = 0;
    int messages = 0;
    uint32_t type = 0;
    void* ping = nullptr;
    uintptr_t answered = 99;
    std::thread::id thread;
};

} // namespace

TEST(cKJHTTPPing, TimesAConnectToAListenerAndFailsOtherwise) {
    cKJHTTPPing ping;
    PosixSocket listener = Listener();
    const std::string host = "127.0.0.1:" + std::to_string(PortOf(listener.Get()));
    uint32_t milliseconds = 12345;
    EXPECT_TRUE(ping.PingBlock(host.c_str(), milliseconds));
    EXPECT_LT(milliseconds, 1000u);

    const std::string closed = "localhost:" + std::to_string(vx::testing::ClosedPort());
    EXPECT_FALSE(ping.PingBlock(closed.c_str(), milliseconds));
    EXPECT_EQ(milliseconds, 0xFFFFFFFFu);

    milliseconds = 12345;
    EXPECT_FALSE(ping.PingBlock("no-such-host.invalid:80", milliseconds));
    EXPECT_EQ(milliseconds, 12345u) << "untouched";
}

TEST(cKJHTTPPing, ThreadedPingReportsOnItsOwnThread) {
    auto* ping = new cKJHTTPPing();
    ping->AddRef();
    PosixSocket listener = Listener();
    const std::string host = "127.0.0.1:" + std::to_string(PortOf(listener.Get()));
    PingTarget target;
    uint32_t first = 0;
    uint32_t second = 0;
    uint32_t milliseconds = 12345;
    EXPECT_FALSE(ping->Ping("no-such-host.invalid", &first, nullptr, nullptr));
    ASSERT_TRUE(ping->Ping(host.c_str(), &second, &target, &milliseconds));
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(target.WaitForResult());
    EXPECT_EQ(target.type, kMsgHTTPPingResult);
    EXPECT_EQ(target.ping, ping);
    EXPECT_EQ(target.answered, 1u);
    EXPECT_NE(target.thread, std::this_thread::get_id());
    EXPECT_LT(milliseconds, 1000u);
    ping->Release();
}
