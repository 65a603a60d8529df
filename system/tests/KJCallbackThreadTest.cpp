/*
 * Runs cKJCallbackThread with a real worker and checks firing order, removal, timing and lifetime.
 * Events carry a Mark that names a Recorder, where the callback leaves its value, its thread id
 * and a call count for the test to wait on. A Gate can keep the worker busy inside one callback
 * while further events are added. The worker starts with the first event, and the thread object
 * goes with its last reference.
 */
#include "system/KJCallbackThread.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include <gtest/gtest.h>

#include "system/tests/CallbackTestSupport.h"

using vx::testing::SleepMilliseconds;
using vx::testing::WaitUntil;

namespace {

// The mutex guards `order`, which the worker appends to while the test may read it; the other
// fields are atomic and need no lock.
struct Recorder {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> calls{0};
    std::atomic<uint32_t> threadId{0};
};

// An event passes a single pointer, so this joins the recorder with the value that tells events
// apart. It must stay in place as long as its event can fire.
struct Mark {
    Recorder* recorder;
    int value;
};

void RecordMark(void* userValue) {
    auto* mark = static_cast<Mark*>(userValue);
    uint32_t id = 0;
    mark->recorder->threadId = cKJThread::GetCurrentThreadId(id);
    {
        std::lock_guard<std::mutex> guard(mark->recorder->mutex);
        mark->recorder->order.push_back(mark->value);
    }
    // Counted last, so a test that has waited for the number of calls finds their values already
    // in `order`.
    ++mark->recorder->calls;
}

struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
};

// Occupies the worker until the test opens the gate; no other event of that thread can fire
// meanwhile. `entered` tells the test that the worker has arrived.
void WaitAtGate(void* userValue) {
    auto* gate = static_cast<Gate*>(userValue);
    gate->entered = true;
    while (!gate->open) {
        SleepMilliseconds(1);
    }
}

// The thread is made on the heap and released, as the callback service does.
struct ThreadHolder {
    // The object starts with a count of 0. This reference is the only one, so the Release in the
    // destructor destroys the thread object.
    ThreadHolder() : thread(new cKJCallbackThread(cKJCallbackThread::kReferenceCounted)) { thread->AddRef(); }
    ~ThreadHolder() { thread->Release(); }
    cKJCallbackThread* thread;
};

} // namespace

TEST(cKJCallbackThread, ThreadedEventsDueInOneScanFireInTheOrderAdded) {
    ThreadHolder holder;
    Gate gate;
    Recorder recorder;
    Mark first{&recorder, 1}, second{&recorder, 2}, third{&recorder, 3};

    // Hold the worker inside a function while three events fall due, so that one scan finds them all.
    ASSERT_NE(holder.thread->AddEvent(&WaitAtGate, &gate, 0, true, false), 0);
    // Only after the worker has entered the gate is it sure to be busy while the next three events
    // are added.
    ASSERT_TRUE(WaitUntil([&] { return gate.entered.load(); }));
    const int32_t a = holder.thread->AddEvent(&RecordMark, &first, 0, true, false);
    const int32_t b = holder.thread->AddEvent(&RecordMark, &second, 0, true, false);
    const int32_t c = holder.thread->AddEvent(&RecordMark, &third, 0, true, false);
    // Ids are positive and rise by one with each event, which leaves 0 free to report a failed
    // AddEvent.
    EXPECT_GT(a, 0);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    gate.open = true;

    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.load() == 3; }));
    std::lock_guard<std::mutex> guard(recorder.mutex);
    EXPECT_EQ(recorder.order, (std::vector<int>{1, 2, 3}));
    uint32_t mainId = 0;
    cKJThread::GetCurrentThreadId(mainId);
    EXPECT_NE(recorder.threadId.load(), mainId);
    EXPECT_EQ(recorder.threadId.load(), holder.thread->GetThreadId());
}

TEST(cKJCallbackThread, ThreadedNeverEventDoesNotDelayOthersOrDestruction) {
    Recorder recorder;
    Mark never{&recorder, 0}, later{&recorder, 1};
    auto* thread = new cKJCallbackThread(cKJCallbackThread::kReferenceCounted);
    thread->AddRef();
    EXPECT_EQ(thread->GetThreadId(), 0u); // No worker before the first event.

    ASSERT_NE(thread->AddEvent(&RecordMark, &never, cIVXCallbackThread::kNever, false, false), 0);
    SleepMilliseconds(300);
    // The worker now waits for the never-due event; a new event must still be seen in time.
    ASSERT_NE(thread->AddEvent(&RecordMark, &later, 50, true, false), 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.load() == 1; }));
    // Twice the event's 50 ms delay: if the one-shot event were repeated, a second call would show
    // up here.
    SleepMilliseconds(100);
    EXPECT_EQ(recorder.calls.load(), 1);
    {
        std::lock_guard<std::mutex> guard(recorder.mutex);
        // The value 0 belongs to the never-due event, so its absence shows that only the later one
        // fired.
        EXPECT_EQ(recorder.order, std::vector<int>{1});
    }

    // The never-due event is still pending, so the release has to wake the worker instead of
    // waiting for the event. The limit is the shared 30 seconds.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(thread->Release(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, vx::testing::kPatience);
}

TEST(cKJCallbackThread, ThreadedRemovedEventStopsFiring) {
    ThreadHolder holder;
    Recorder recorder;
    Mark mark{&recorder, 7};
    const int32_t id = holder.thread->AddEvent(&RecordMark, &mark, 10, false, false);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.load() >= 2; }));
    EXPECT_TRUE(holder.thread->RemoveEvent(id));
    // Read after the removal, so the count already includes whatever fired before it. At a 10 ms
    // period an event still alive would add far more than one call in 200 ms.
    const int afterRemove = recorder.calls.load();
    SleepMilliseconds(200);
    EXPECT_LE(recorder.calls.load(), afterRemove + 1); // One call may have been collected already.
    // An id is good for one removal. Removing it again, or removing one that was never handed out,
    // returns false.
    EXPECT_FALSE(holder.thread->RemoveEvent(id));
    EXPECT_FALSE(holder.thread->RemoveEvent(12345));
}

TEST(cKJCallbackThread, ThreadedFixedRateKeepsItsSchedule) {
    ThreadHolder holder;
    Recorder recorder;
    Mark mark{&recorder, 0};
    // Taken before the event is added, so the worker's start-up can only lengthen the measured
    // time. The limit below leaves 5 ms of slack under the full 200.
    const auto start = std::chrono::steady_clock::now();
    const int32_t id = holder.thread->AddEvent(&RecordMark, &mark, 20, false, true);
    ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitUntil([&] { return recorder.calls.load() >= 10; }));
    holder.thread->RemoveEvent(id);
    // Ten periods of 20 ms take at least 200 ms on any machine.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(195));
}

TEST(cKJCallbackThread, ReferenceCountingIsChosenAtConstruction) {
    // In this mode both calls answer 1 whatever came before, so unmatched releases do no harm to
    // an object on the stack.
    cKJCallbackThread uncounted(cKJCallbackThread::kNotReferenceCounted);
    EXPECT_EQ(uncounted.AddRef(), 1u);
    EXPECT_EQ(uncounted.Release(), 1u);
    EXPECT_EQ(uncounted.Release(), 1u); // Never destroys: it is a local object.

    auto* counted = new cKJCallbackThread(cKJCallbackThread::kReferenceCounted);
    EXPECT_EQ(counted->AddRef(), 1u);
    void* out = nullptr;
    // A refused query adds no reference. The count stays 1, the accepted query makes it 2, and the
    // two releases return 1 and then 0, the last one destroying the object.
    EXPECT_FALSE(counted->QueryInterface(0x1234, &out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(counted->QueryInterface(cIVXCallbackThread::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXCallbackThread*>(counted));
    EXPECT_EQ(counted->Release(), 1u);
    EXPECT_EQ(counted->Release(), 0u);
}
