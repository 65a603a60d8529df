/*
 * Exercises the host's event sources and key code tables. The parameterised tests hold the SDL and
 * the null source to the same rules for polling, timed waits and wake-ups; the others cover file
 * drops, termination signals, and the null source's queue and mouse position. Events come in
 * through Push, PushSDLFileDrop or a raised signal; WaitEvent then reports that something is
 * pending and PollEvent takes it out. The signal cases run in forked children, whose exit status
 * or fatal signal carries the result back to the parent.
 */
#include "host/VXHostEvents.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "host/VXHostSignals.h"
#include "host/internal/VXHostKeyCodes.h"
#include "testing/VXEndSignals.h"

using vx::host::Event;
using vx::host::EventKind;
using vx::host::EventSource;
using vx::host::NullEventSource;

namespace {

using Clock = std::chrono::steady_clock;

// Cuts off fractions, so 59.9 ms counts as 59; lower limits in the tests have to leave room for
// that.
int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

Event MakeEvent(EventKind kind, int32_t x = 0, int32_t y = 0) {
    Event event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    return event;
}

// Each backend behind the same contract; the SDL one needs no display, as only its event subsystem runs.
std::unique_ptr<EventSource> MakeSource(bool sdl) {
    if (sdl)
        return vx::host::CreateSDLEventSource();
    return std::make_unique<NullEventSource>();
}

class VXHostEventSource : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        mSource = MakeSource(GetParam());
        ASSERT_NE(mSource, nullptr);
        // Takes out whatever the new source may already hold, so that each test starts from an
        // empty queue.
        Event drained;
        while (mSource->PollEvent(drained)) {
        }
    }
    std::unique_ptr<EventSource> mSource;
};

} // namespace

TEST_P(VXHostEventSource, PollWithoutEventsReturnsAtOnce) {
    // Filled in beforehand, so that a poll which wrote to the event without having one would show.
    Event event = MakeEvent(EventKind::kKeyDown, 5, 6);
    EXPECT_FALSE(mSource->PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kKeyDown) << "a failed poll leaves the event untouched";
}

TEST_P(VXHostEventSource, WaitTimesOutAfterItsTimeout) {
    const auto start = Clock::now();
    EXPECT_FALSE(mSource->WaitEvent(60));
    const int64_t elapsed = MillisecondsSince(start);
    // The lower limit leaves 5 ms for the rounding down and for a slightly early timer. The upper
    // one is wide, since a loaded machine may resume the thread late.
    EXPECT_GE(elapsed, 55);
    EXPECT_LT(elapsed, 2000);
}

TEST_P(VXHostEventSource, WakeBeforeWaitIsKeptAndConsumedOnce) {
    // Nobody is waiting yet at this point: a source that only notified current waiters would lose
    // the wake-up, and the wait for ever below would not return.
    mSource->Wake();
    const auto start = Clock::now();
    EXPECT_TRUE(mSource->WaitEvent(EventSource::kWaitForever));
    EXPECT_LT(MillisecondsSince(start), 1000);
    EXPECT_FALSE(mSource->WaitEvent(20)) << "one wake-up releases one wait";
    Event event;
    EXPECT_FALSE(mSource->PollEvent(event)) << "a wake-up is not an event";
}

TEST_P(VXHostEventSource, ThreadedWakeReleasesBlockedWait) {
    // The clock starts before the waker does: a loaded machine may run the waker's sleep before this
    // thread reads the clock again.
    const auto start = Clock::now();
    std::thread waker([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        mSource->Wake();
    });
    const bool woken = mSource->WaitEvent(EventSource::kWaitForever);
    const int64_t elapsed = MillisecondsSince(start);
    // Joined before the checks, since destroying a std::thread that is still joinable ends the
    // program.
    waker.join();
    EXPECT_TRUE(woken);
    // The waker sleeps for 50 ms, so a wait that returned much sooner did not block until the
    // wake-up.
    EXPECT_GE(elapsed, 40);
    EXPECT_LT(elapsed, 5000);
}

INSTANTIATE_TEST_SUITE_P(Backends, VXHostEventSource, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "SDL" : "Null";
                         });

// A drop of several files is one event with every path in order, also a path with blanks or far longer
// than the text field; the next drop is an event of its own.
TEST(VXSDLEventSource, ADropIsOneEventWithThePathsInOrder) {
    std::unique_ptr<EventSource> source = vx::host::CreateSDLEventSource();
    ASSERT_NE(source, nullptr);
    // The last path is 1501 characters long, a slash and 1500 times x.
    const std::vector<std::string> first = {"/srv/a.Kivos2Pack", "/home/ana/The Kivos 2/b c.Kivos2Pack",
                                            "/" + std::string(1500, 'x')};
    ASSERT_TRUE(vx::host::PushSDLFileDrop(7, first));
    ASSERT_TRUE(vx::host::PushSDLFileDrop(7, {"/srv/last.Kivos2Pack"}));
    Event event;
    ASSERT_TRUE(source->PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kFilesDropped);
    EXPECT_EQ(event.window, 7u);
    ASSERT_NE(event.paths, nullptr);
    EXPECT_EQ(*event.paths, first);
    // A separate event, so that paths left over from the first drop cannot pass for those of the
    // second.
    Event second;
    ASSERT_TRUE(source->PollEvent(second));
    ASSERT_NE(second.paths, nullptr);
    EXPECT_EQ(*second.paths, std::vector<std::string>{"/srv/last.Kivos2Pack"});
    EXPECT_FALSE(source->PollEvent(second));
}

// Once watched, each signal of an ending session is one kTerminate from the SDL event source and from the
// headless one, which a wait sees at once (a wait for ever included), instead of the end of the process; the
// same signal again ends the process as before. Each case runs in a child process, since the watch holds for
// the process's life.
TEST(VXHostEventSources, AWatchedEndSignalIsOneTerminateAndTheSameAgainEndsTheProcess) {
    // The child's exit status names the first step that went wrong.
    const char* const steps[] = {"",
                                 "no event source",
                                 "the wait did not see the signal",
                                 "no kTerminate",
                                 "a second kTerminate",
                                 "the second signal did not end it"};
    for (const bool sdl : {true, false}) {
        for (const vx::testing::tEndSignal& each : vx::testing::kEndSignals) {
            SCOPED_TRACE(std::string(sdl ? "SDL " : "headless ") + each.name);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // A wait that never sees the signal ends the child with SIGALRM rather than hang the test.
                alarm(20);
                // Called in the child only, which leaves the signal handling of the test process
                // as it was.
                vx::host::WatchTerminationSignals();
                std::unique_ptr<EventSource> source = MakeSource(sdl);
                // The child leaves through _exit, which skips the exit handlers and the unflushed
                // output buffers it inherited from the parent at the fork.
                if (source == nullptr)
                    _exit(1);
                Event event;
                // Empties the queue first, so that the next event polled after the signal can be
                // expected to be kTerminate.
                while (source->PollEvent(event)) {
                }
                // raise returns only after a handler has run, so the signal has already arrived
                // when the wait begins; the wait must still notice it.
                raise(each.signal);
                if (!source->WaitEvent(EventSource::kWaitForever))
                    _exit(2);
                if (!source->PollEvent(event) || event.kind != EventKind::kTerminate)
                    _exit(3);
                // An event of another kind is tolerated here; only a repeated kTerminate fails.
                if (source->PollEvent(event) && event.kind == EventKind::kTerminate)
                    _exit(4);
                // The process should die inside this call. Coming back from it is the failure that
                // status 5 reports.
                raise(each.signal);
                _exit(5);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            // A child that exits by itself has failed, whatever its status: success is death by
            // the very signal raised. A child ended by SIGALRM takes the other branch and fails
            // the comparison there.
            if (WIFEXITED(status)) {
                const int step = WEXITSTATUS(status);
                // Statuses 1 to 5 index the six entries of steps; the bound keeps any other
                // status, say 23, from reading past the array.
                ADD_FAILURE() << (step < 6 ? steps[step] : "the child failed otherwise");
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == each.signal);
            }
        }
    }
}

TEST(VXNullEventSource, HandsOutEventsInPushOrder) {
    NullEventSource source;
    source.Push(MakeEvent(EventKind::kKeyDown));
    source.Push(MakeEvent(EventKind::kMouseMoved));
    EXPECT_EQ(source.PendingCount(), 2u);
    Event event;
    ASSERT_TRUE(source.PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kKeyDown);
    ASSERT_TRUE(source.PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kMouseMoved);
    EXPECT_FALSE(source.PollEvent(event));
}

TEST(VXNullEventSource, WaitReturnsAtOnceAndKeepsPendingEvent) {
    NullEventSource source;
    source.Push(MakeEvent(EventKind::kWindowExposed));
    // Waiting only looks: the event is still counted afterwards and has to be taken with
    // PollEvent.
    EXPECT_TRUE(source.WaitEvent(EventSource::kWaitForever));
    EXPECT_EQ(source.PendingCount(), 1u);
}

TEST(VXNullEventSource, ThreadedPushReleasesBlockedWait) {
    NullEventSource source;
    std::thread pusher([&source] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // No Wake follows, so the push itself has to release the waiting thread.
        source.Push(MakeEvent(EventKind::kMouseDown, 3, 4));
    });
    EXPECT_TRUE(source.WaitEvent(EventSource::kWaitForever));
    pusher.join();
    Event event;
    ASSERT_TRUE(source.PollEvent(event));
    EXPECT_EQ(event.kind, EventKind::kMouseDown);
}

TEST(VXNullEventSource, MousePositionFollowsTakenMouseEvents) {
    NullEventSource source;
    // Starts at -1, so that the zeros checked below must have been written by the call.
    int32_t x = -1, y = -1;
    source.MousePosition(x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    source.Push(MakeEvent(EventKind::kMouseMoved, -20, 700));
    source.Push(MakeEvent(EventKind::kWindowMoved, 5, 5));
    source.MousePosition(x, y);
    EXPECT_EQ(x, 0) << "a pushed event counts only once it is taken";
    Event event;
    // The first poll takes the mouse move to (-20, 700), the second the window move to (5, 5),
    // which must leave the mouse position alone.
    ASSERT_TRUE(source.PollEvent(event));
    ASSERT_TRUE(source.PollEvent(event));
    source.MousePosition(x, y);
    EXPECT_EQ(x, -20) << "window positions are not mouse positions";
    EXPECT_EQ(y, 700);
}

TEST(VXHostKeyCodes, MapsUsagesToMacKeyCodes) {
    struct Case {
        const char* name;
        uint32_t usage;
        uint8_t macKeyCode;
    };
    // The letter A maps to 0x00, so zero is a real key code and a missing key needs the separate
    // value kNoKeyCode. The last two rows ask for a gap in the table and for an index far past its
    // end; both must give that value.
    const Case kCases[] = {
        {"A", 0x04, 0x00},
        {"Z", 0x1D, 0x06},
        {"1", 0x1E, 0x12},
        {"0", 0x27, 0x1D},
        {"Return", 0x28, 0x24},
        {"minus", 0x2D, 0x1B},
        {"F1", 0x3A, 0x7A},
        {"F10", 0x43, 0x6D},
        {"keypad Enter", 0x58, 0x4C},
        {"left arrow", 0x50, 0x7B},
        {"right Shift as Shift", 0xE5, 0x38},
        {"left GUI as Command", 0xE3, 0x37},
        {"unmapped usage", 0x65, vx::host::kNoKeyCode},
        {"beyond the table", 0x1000, vx::host::kNoKeyCode},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vx::host::MacKeyCodeFromUsage(c.usage), c.macKeyCode);
    }
}

TEST(VXHostKeyCodes, NonPrintingKeysTypeTheirControlCharacters) {
    struct Case {
        const char* name;
        uint8_t macKeyCode;
        char32_t character;
    };
    // A result of 0 means that the key has no control character, as for the letter A. Return and
    // keypad Enter give different characters, 0x0D and 0x03, so they must not be folded into one
    // key.
    const Case kCases[] = {
        {"Return", 0x24, 0x0D}, {"keypad Enter", 0x4C, 0x03},   {"Backspace", 0x33, 0x08},
        {"Escape", 0x35, 0x1B}, {"forward Delete", 0x75, 0x7F}, {"up arrow", 0x7E, 0x1E},
        {"F5", 0x60, 0x10},     {"letter A", 0x00, 0},          {"no key", vx::host::kNoKeyCode, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vx::host::ControlCharacterOfMacKey(c.macKeyCode), c.character);
    }
}
