/*
 * Drives the timer service through its ticks and compares the clock, the last interval and the
 * frame count after them. A test timer replaces the stopwatch, so a test sets the reading first,
 * calls OnTick next and looks at the results last. The clock is the reading plus an offset; when a
 * step exceeds the maximum interval, the clock moves by the maximum and the offset changes to
 * match. One test uses the real stopwatch inside a framework, and the last one reaches the timer
 * through its interfaces.
 */
#include "framework/VXTimerService.h"

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameworkObject.h"
#include "testing/VXFakeFrameWork.h"

namespace {

// A timer whose stopwatch reads what the test sets.
class cSteeredTimer : public cVXTimerService {
public:
    uint32_t mReading = 0;

protected:
    uint32_t ReadStopwatch() override { return mReading; }
};

TEST(cVXTimerService, FramesAdvanceTheClockUpToTheMaximum) {
    struct Frame {
        uint32_t reading;
        uint32_t now;
        uint32_t interval;
    };
    struct Case {
        const char* name;
        std::optional<uint32_t> maxInterval;
        std::vector<Frame> frames;
    };
    // Steps are unsigned differences of the clock. In the stall case 5016 is 5000 past 16, so the
    // clock stops at 2016 with an offset of -3000, and 5032 then gives 2032. In the wrap case the
    // offset becomes 2000 - 0xFFFFFF00 = 2256 modulo 2^32, so the reading 0x10 gives 2272. Going
    // back from 1000 to 990 is a huge unsigned step, hence the clamp to 2000.
    const Case kCases[] = {
        {"16 ms frames", std::nullopt, {{16, 16, 16}, {32, 32, 16}, {48, 48, 16}}},
        {"a 5000 ms stall advances by 2000, then smoothly on",
         std::nullopt,
         {{16, 16, 16}, {5016, 2016, 2000}, {5032, 2032, 16}, {5048, 2048, 16}}},
        {"exactly the maximum is not clamped", std::nullopt, {{2000, 2000, 2000}, {4001, 4000, 2000}}},
        {"a smaller maximum", 100, {{150, 100, 100}, {166, 116, 16}}},
        {"the stopwatch wraps",
         std::nullopt,
         {{0xFFFFFF00, 2000, 2000}, {0xFFFFFF10, 2016, 16}, {0x10, 2272, 256}}},
        {"a reading that goes back counts as a stall", std::nullopt, {{1000, 1000, 1000}, {990, 3000, 2000}}},
        {"a frame without time", std::nullopt, {{40, 40, 40}, {40, 40, 0}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new timer for each case, since clock, offset and frame count carry over from tick to
        // tick.
        cSteeredTimer timer;
        if (c.maxInterval) {
            timer.SetMaxInterval(*c.maxInterval);
        }
        uint32_t frame = 0;
        for (const Frame& f : c.frames) {
            SCOPED_TRACE(f.reading);
            timer.mReading = f.reading;
            EXPECT_TRUE(timer.OnTick(0));
            EXPECT_EQ(timer.Now(), f.now);
            EXPECT_EQ(timer.LastInterval(), f.interval);
            // Clamped frames and frames without time count as well.
            EXPECT_EQ(timer.FramesGoneBy(), ++frame);
        }
    }
}

TEST(cVXTimerService, AdjustReplacesTheOffset) {
    cSteeredTimer timer;
    timer.mReading = 5000;
    timer.OnTick(0);
    ASSERT_EQ(timer.Now(), 2000u); // offset now -3000

    // Forward within the maximum: the clock follows the new offset.
    timer.Adjust(-2900);
    // 5016 - 2900 = 2116: the 16 ms of the frame plus the 100 by which the offset moved.
    timer.mReading = 5016;
    timer.OnTick(0);
    EXPECT_EQ(timer.Now(), 2116u);
    EXPECT_EQ(timer.LastInterval(), 116u);

    // Back behind the clock: clamped like a stall, and the offset follows the clamp.
    timer.Adjust(-5000);
    timer.mReading = 5032;
    // 5032 - 5000 = 32 lies behind the clock at 2116, so the step is clamped and the clock reads
    // 4116. The offset is then 4116 - 5032 = -916, which takes the next reading, 5048, to 4132.
    timer.OnTick(0);
    EXPECT_EQ(timer.Now(), 4116u);
    EXPECT_EQ(timer.LastInterval(), 2000u);
    timer.mReading = 5048;
    timer.OnTick(0);
    EXPECT_EQ(timer.Now(), 4132u);
}

TEST(cVXTimerService, CountsWhileOnTheFrameworksTickList) {
    cVXFramework framework;
    cVXFramework::sSetFrameWork(&framework);
    auto* timer = new cVXTimerService;
    ASSERT_TRUE(framework.AddSystemService(timer));
    EXPECT_EQ(timer->GetServiceID(), 0x68E9565Au);
    EXPECT_EQ(timer->GetServicePriority(), -1999999);
    EXPECT_EQ(timer->GetServiceTickPriority(), -1999999);

    ASSERT_TRUE(timer->Init());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    framework.OnTick(1);
    EXPECT_EQ(timer->FramesGoneBy(), 1u);
    EXPECT_GE(timer->Now(), 30u);
    // The first tick starts from a clock of zero, so its interval equals the whole time. No upper
    // bound is checked, because the sleep may last longer than asked.
    EXPECT_EQ(timer->LastInterval(), timer->Now());

    EXPECT_TRUE(timer->Shutdown());
    // After Shutdown a tick of the framework must no longer reach the timer.
    framework.OnTick(2);
    EXPECT_EQ(timer->FramesGoneBy(), 1u);
}

TEST(cVXTimerService, InitNeedsAFramework) {
    cVXTimerService timer;
    EXPECT_FALSE(timer.Init());
    // Shutdown succeeds even though Init failed before it.
    EXPECT_TRUE(timer.Shutdown());
}

TEST(cVXTimerService, AnswersTheTimerInterface) {
    vx::testing::FakeFrameWork framework;
    auto* service = new cSteeredTimer;
    ASSERT_TRUE(framework.AddSystemService(service));
    service->mReading = 16;
    service->OnTick(0);

    cKJAutoRefCount<cIVXTimerService> timer;
    ASSERT_TRUE(framework.GetSystemService(0x68E9565A, 0x48E9562E, timer.AsPPVoidParam()));
    EXPECT_EQ(timer->Now(), 16u);
    timer->SetMaxInterval(10);
    service->mReading = 50;
    service->OnTick(0);
    // The maximum set through the interface acts on the same object: 50 is 34 past 16, so the
    // clock moves by 10 to 26.
    EXPECT_EQ(timer->Now(), 26u);
    EXPECT_EQ(timer->FramesGoneBy(), 2u);

    cKJAutoRefCount<cIVXSystemService> asService;
    EXPECT_TRUE(framework.GetSystemService(0x68E9565A, cIVXSystemService::kIID, asService.AsPPVoidParam()));
    // Both sides are cast to the same base, as the pointers to different bases of one object may
    // differ.
    EXPECT_EQ(static_cast<cIVXSystemService*>(asService), static_cast<cIVXSystemService*>(service));
    void* other = nullptr;
    EXPECT_FALSE(service->QueryInterface(0xA237613C, &other));
    EXPECT_EQ(other, nullptr);
}

} // namespace
