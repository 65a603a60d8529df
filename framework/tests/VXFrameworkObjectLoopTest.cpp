/*
 * Runs the framework's main loop for real and checks how it ends, sleeps and orders its work. Each
 * test installs a service whose tick callback, or a helper thread, posts messages or calls Quit(),
 * then lets sRun() block until the loop ends and compares the return code and the ticks seen. The
 * ticker has to be registered while the framework starts and put on the tick list before sRun(),
 * because the test thread itself is the loop from then on. One test runs in a child process, since
 * the call it checks ends the process.
 */
#include "framework/VXFrameworkObject.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/tests/VXFrameworkObjectTestSupport.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "testing/VXChildProcess.h"

using vx::testing::cLoggingHook;
using vx::testing::cLoggingService;
using vx::testing::EventLog;
using vx::testing::NewService;

namespace {

// Counts its ticks where another thread can watch them.
class cCountingService : public cKJSystemService {
public:
    cCountingService() : cKJSystemService(0xC0, -3000000) {}
    bool OnTick(uint32_t frame) override {
        // Counted before the callback runs, so a quit requested in frame N still leaves N + 1
        // ticks on the counter. Relaxed order is enough because other threads read only the number
        // and no other data depends on it.
        mTicks.fetch_add(1, std::memory_order_relaxed);
        if (mOnTick) {
            mOnTick(frame);
        }
        return true;
    }
    std::atomic<uint32_t> mTicks{0};
    // Runs on the thread that is inside sRun(). An empty function is allowed and skipped.
    std::function<void(uint32_t)> mOnTick;
};

// User plus system time of the whole process, so helper threads count as well. The microsecond
// parts are summed first and then divided by 1e6 to give seconds.
double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class cVXFrameworkLoop : public vx::testing::FrameworkTest {
protected:
    // Starts the framework with one ticking service that the test drives.
    cCountingService* StartWithTicker(bool consoleMode = false) {
        // The callers get a plain pointer and never release it, so it may be used only while the
        // framework still keeps the service.
        auto* ticker = new cCountingService();
        mApp.mAddServices = [&] { mFramework->AddSystemService(ticker); };
        EXPECT_TRUE(Start(consoleMode));
        mFramework->AddToTick(ticker);
        return ticker;
    }
};

} // namespace

TEST_F(cVXFrameworkLoop, QuitMessageEndsTheLoopWithItsCode) {
    cCountingService* ticker = StartWithTicker();
    ticker->mOnTick = [](uint32_t frame) {
        if (frame == 5) {
            PostQuitMessage(3);
        }
    };
    EXPECT_FALSE(cVXFramework::sRun());
    EXPECT_EQ(cVXFramework::mnReturnCode, 3);
    // Frames 0 to 5 make six ticks: the quit message posted in frame 5 is found before a frame 6
    // can start.
    EXPECT_EQ(ticker->mTicks.load(), 6u);
    EXPECT_FALSE(cVXFramework::sShutdown());
}

TEST_F(cVXFrameworkLoop, ConsoleModeQuitEndsAfterTheCurrentPassWithoutAMessage) {
    struct Case {
        int32_t code;
        bool runResult;
    };
    // Code 0 makes sRun() return true and any other code tried here makes it false, so both
    // results are covered.
    for (const Case& c : {Case{0, true}, Case{5, false}}) {
        SCOPED_TRACE(c.code);
        Renew();
        cCountingService* ticker = StartWithTicker(true);
        bool queueEmptyAfterQuit = false;
        ticker->mOnTick = [&](uint32_t frame) {
            if (frame == 2) {
                mFramework->Quit(c.code);
                tagMSG message;
                // PM_NOREMOVE only looks. A quit message found here would stay in the queue, and
                // the test would see that Quit() had posted one.
                queueEmptyAfterQuit = !PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
            }
        };
        EXPECT_EQ(cVXFramework::sRun(), c.runResult);
        EXPECT_EQ(cVXFramework::mnReturnCode, c.code);
        // Quit() in frame 2 lets that pass finish, which gives frames 0, 1 and 2.
        EXPECT_EQ(ticker->mTicks.load(), 3u);
        EXPECT_TRUE(queueEmptyAfterQuit);
    }
}

TEST_F(cVXFrameworkLoop, ThreadedQuitFromAnotherThreadEndsTheLoop) {
    for (bool ticking : {true, false}) {
        SCOPED_TRACE(ticking ? "ticking" : "waiting");
        Renew();
        cCountingService* ticker = StartWithTicker();
        mFramework->ToggleTick(ticking);
        cVXFramework* framework = mFramework.get();
        std::thread quitter([framework, ticker, ticking] {
            // While ticking, wait until the loop runs; while waiting, give it time to block.
            if (ticking) {
                while (ticker->mTicks.load(std::memory_order_relaxed) < 10) {
                    std::this_thread::yield();
                }
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // In the waiting case this call has to wake a loop that is blocked in its event wait;
            // otherwise sRun() would not return and the join below would never be reached.
            framework->Quit(7);
        });
        EXPECT_FALSE(cVXFramework::sRun());
        quitter.join();
        EXPECT_EQ(cVXFramework::mnReturnCode, 7);
        if (!ticking) {
            EXPECT_EQ(ticker->mTicks.load(), 0u);
        }
    }
}

// With ticking off the loop sleeps in the host's event wait: over about 300 ms the process uses next to
// no processor time, and no service is ticked.
TEST_F(cVXFrameworkLoop, ThreadedIdleLoopWithTickingOffBlocksInTheEventWait) {
    cCountingService* ticker = StartWithTicker();
    mFramework->ToggleTick(false);
    // Both clocks are read before the poster thread starts, so its 300 ms sleep lies wholly inside
    // the measured span.
    const double cpuBefore = ProcessCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        PostQuitMessage(0);
    });
    EXPECT_TRUE(cVXFramework::sRun());
    poster.join();
    const double cpuSeconds = ProcessCpuSeconds() - cpuBefore;
    const double wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
    RecordProperty("idle_cpu_ms", std::to_string(cpuSeconds * 1000.0));
    std::printf("idle loop: %.1f ms processor time over %.1f ms\n", cpuSeconds * 1000.0,
                wallSeconds * 1000.0);
    // The wall limit sits just under the 300 ms sleep to allow for rounding. A loop that spun
    // instead of sleeping would burn about 0.3 s of processor time, ten times the limit on the
    // next line.
    EXPECT_GE(wallSeconds, 0.29);
    EXPECT_LT(cpuSeconds, 0.03);
    EXPECT_EQ(ticker->mTicks.load(), 0u);
}

namespace {

// A window procedure is a plain function and can't capture the fixture, so the log reaches it
// through this pointer. It must be set before a WM_USER message is dispatched, and it is cleared
// when the test ends because the log belongs to the fixture.
EventLog* sDispatchLog = nullptr;

LRESULT RecordingProcedure(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_USER) {
        sDispatchLog->push_back("dispatch " + std::to_string(wParam));
    }
    return 0;
}

} // namespace

TEST_F(cVXFrameworkLoop, DrainsTheQueueBeforeEachTick) {
    sDispatchLog = &mLog;
    HWND_Mac window(nullptr, RecordingProcedure, 0, false);
    cLoggingService* ticker = NewService("T", 0x7E, -3000000, &mLog, 0);
    mApp.mAddServices = [&] { mFramework->AddSystemService(ticker); };
    ASSERT_TRUE(Start());
    // Drops whatever the start logged, so the comparison below covers the loop alone.
    mLog.clear();
    mFramework->AddToTick(ticker);
    // Messages 1 and 2 wait before the loop starts and must both be dispatched ahead of tick 0.
    // Tick 0 posts message 3, which must come out before tick 1, and tick 1 then quits.
    PostMessageA(nullptr, WM_USER, 1, 0);
    PostMessageA(nullptr, WM_USER, 2, 0);
    ticker->mOnTick = [](uint32_t frame) {
        if (frame == 0) {
            PostMessageA(nullptr, WM_USER, 3, 0);
        } else {
            PostQuitMessage(0);
        }
    };
    EXPECT_TRUE(cVXFramework::sRun());
    EXPECT_EQ(mLog, (EventLog{"dispatch 1", "dispatch 2", "tick T 0", "dispatch 3", "tick T 1"}));
    ticker->mOnTick = nullptr;
    sDispatchLog = nullptr;
}

TEST_F(cVXFrameworkLoop, AbortiveQuitCallsTheHooksAndEndsTheProcess) {
    // The child has its own copy of memory, so a log filled there would not be seen here. The pipe
    // carries the stage names back.
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const int status = vx::testing::RunInChild([&] {
        close(pipeEnds[0]);
        EventLog log;
        cKJAutoRefCount<cLoggingHook> hook(new cLoggingHook("H", &log));
        hook->mOnStage = [&](const char* stage) {
            const std::string text = std::string(stage) + "\n";
            (void)!write(pipeEnds[1], text.data(), text.size());
        };
        mFramework->AddHook(hook);
        mFramework->AbortiveQuit(9);
        // Reached only if AbortiveQuit() returns. The status would then be 0 and not 9, and the
        // check below would fail.
        return 0;
    });
    // The parent's write end must be closed before reading. While it is open, a pipe the child
    // wrote nothing to would never report its end, and read() would block.
    close(pipeEnds[1]);
    char buffer[64] = {};
    const ssize_t count = read(pipeEnds[0], buffer, sizeof(buffer) - 1);
    close(pipeEnds[0]);
    EXPECT_EQ(status, 9);
    EXPECT_EQ(std::string(buffer, count > 0 ? count : 0), "AbortiveQuit\n");
}

TEST_F(cVXFrameworkLoop, ReportExceptionLeavesTickingOn) {
    for (const char* text : {static_cast<const char*>(nullptr), "boom"}) {
        SCOPED_TRACE(text != nullptr ? text : "null");
        // Ticking is switched off first, so finding it on afterwards can only be the work of
        // ReportException().
        mFramework->ToggleTick(false);
        mFramework->ReportException(text);
        EXPECT_TRUE(mFramework->IsTickEnabled());
    }
}
