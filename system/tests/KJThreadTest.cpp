/*
 * Tests cKJThread from both sides: the owner starts, names, joins and releases the object, while
 * the started function checks what its own thread may do with it. Atomic flags order the two
 * sides: a gate holds the thread inside its function until the running state has been checked,
 * then the owner opens it and joins. Plain data is handed over by setting a flag or by the join.
 * An exit status is refused while a thread is attached and can be read after Join.
 */
#include "system/KJThread.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <pthread.h>

namespace {

using Clock = std::chrono::steady_clock;

// Polls with a sleep of 1000 microseconds, so waiting does not keep a processor busy. There is no
// time limit: another thread must be certain to set the flag.
void WaitFor(const std::atomic<bool>& flag) {
    while (!flag.load())
        cKJThread::SleepCurrentThread(1000);
}

// `status` is not atomic. The tests set it before Begin, so the new thread sees the value.
struct Gate {
    std::atomic<bool> started{false};
    std::atomic<bool> go{false};
    std::atomic<bool> finished{false};
    uint32_t status = 0;
};

// The returned value becomes the thread's exit status, which the owner reads with GetExitStatus
// after Join.
uint32_t RunGate(void* context) {
    auto* gate = static_cast<Gate*>(context);
    gate->started = true;
    WaitFor(gate->go);
    // The gate may be gone once `finished` is seen, so nothing of it is read after that.
    uint32_t status = gate->status;
    gate->finished = true;
    return status;
}

} // namespace

TEST(cKJThread, IdleObjectHasNothingToJoin) {
    cKJThread thread;
    // Starting at 99 shows that the calls write their output: GetThreadId returns false here and
    // still sets the id to 0.
    uint32_t status = 99;
    uint32_t id = 99;
    EXPECT_FALSE(thread.IsValid());
    EXPECT_TRUE(thread.GetExitStatus(status));
    EXPECT_EQ(status, 0u);
    EXPECT_FALSE(thread.GetThreadId(id));
    EXPECT_EQ(id, 0u);
    EXPECT_NE(thread.Join(0), 0) << "nothing attached";
    EXPECT_FALSE(thread.End(1)) << "not the object's thread";
    EXPECT_FALSE(thread.SetThreadName("idle")) << "stored only";
    EXPECT_FALSE(thread.Begin(nullptr, nullptr));
    EXPECT_FALSE(thread.Begin(static_cast<cIVXThreadStartable*>(nullptr)));
    EXPECT_FALSE(thread.IsValid());
    EXPECT_EQ(thread.GetPriority(), 3u);
    EXPECT_FALSE(thread.SetPriority(5));
    EXPECT_EQ(thread.GetPriority(), 3u);
}

TEST(cKJThreadMT, ThreadedRunsJoinsAndRunsAgain) {
    cKJThread thread;
    Gate gate;
    gate.status = 42;
    ASSERT_TRUE(thread.Begin(&RunGate, &gate));
    EXPECT_TRUE(thread.IsValid());
    // RunGate is held at the gate, so the checks up to the opening of the gate are sure to meet a
    // running thread.
    EXPECT_FALSE(thread.Begin(&RunGate, &gate)) << "running";
    uint32_t status = 99;
    EXPECT_FALSE(thread.GetExitStatus(status)) << "not final while attached";
    EXPECT_EQ(thread.GetPriority(), 3u);
    EXPECT_FALSE(thread.SetPriority(5));
    gate.go = true;
    // `finished` is set just before RunGate returns, so the thread may still be on its way out.
    // The refusal below must hold either way, because the thread stays attached until Join.
    WaitFor(gate.finished);
    EXPECT_FALSE(thread.Begin(&RunGate, &gate)) << "ended but not joined";

    EXPECT_EQ(thread.Join(0), 0);
    EXPECT_FALSE(thread.IsValid());
    EXPECT_TRUE(thread.GetExitStatus(status));
    EXPECT_EQ(status, 42u);
    EXPECT_NE(thread.Join(0), 0) << "joined already";

    Gate second;
    second.status = 7;
    // With the gate opened in advance the second thread runs straight through, and Join alone
    // waits for it.
    second.go = true;
    ASSERT_TRUE(thread.Begin(&RunGate, &second));
    EXPECT_EQ(thread.Join(0), 0);
    EXPECT_TRUE(thread.GetExitStatus(status));
    EXPECT_EQ(status, 7u);
}

namespace {

// Checks, on its own thread, what a thread may do with the object it was given.
class SelfChecks : public cIVXThreadStartable {
public:
    uint32_t StartFunction(cIVXThread* thread) override {
        self = thread;
        auto before = Clock::now();
        // A thread that waited for its own end would never get there, so this join must return at
        // once, and with 0.
        selfJoin = thread->Join(0);
        selfJoinTime = Clock::now() - before;
        uint32_t id = 0;
        thread->GetThreadId(id);
        uint32_t current = 0;
        // The && operands run from left to right, so `current` has been filled by the call before
        // it is compared.
        idMatches = id != 0 && id == cKJThread::GetCurrentThreadId(current) && id == current;
        // End does not return when the object's own thread calls it: the exit status is 7, the 1
        // below is not used, and `pastEnd` stays false.
        thread->End(7);
        pastEnd = true;
        return 1;
    }

    cIVXThread* self = nullptr;
    // The results are plain fields, read only after Join. The -1 differs from the expected 0, so a
    // self-join that never ran would be noticed.
    int32_t selfJoin = -1;
    Clock::duration selfJoinTime{};
    bool idMatches = false;
    bool pastEnd = false;
};

} // namespace

TEST(cKJThreadMT, ThreadedStartableRunsWithItsThreadAndEnds) {
    cKJThread thread;
    SelfChecks checks;
    ASSERT_TRUE(thread.Begin(&checks));
    uint32_t id = 0;
    EXPECT_FALSE(thread.End(3)) << "only the object's own thread may end it";
    ASSERT_EQ(thread.Join(0), 0);
    uint32_t status = 0;
    EXPECT_TRUE(thread.GetExitStatus(status));
    EXPECT_EQ(status, 7u) << "End's status, not the function's";
    EXPECT_FALSE(checks.pastEnd);
    EXPECT_EQ(checks.self, &thread);
    EXPECT_EQ(checks.selfJoin, 0);
    EXPECT_LT(checks.selfJoinTime, std::chrono::milliseconds(250)) << "a self-join does not wait";
    EXPECT_TRUE(checks.idMatches);
    EXPECT_FALSE(thread.GetThreadId(id));
    EXPECT_EQ(id, 0u) << "cleared when the thread ended";
}

TEST(cKJThreadMT, ThreadedIdIsRecordedWhenBeginReturns) {
    Gate gate;
    cKJThread thread;
    ASSERT_TRUE(thread.Begin(&RunGate, &gate));
    uint32_t id = 0;
    // The thread is still waiting at the gate, so its end cannot have cleared the id yet.
    EXPECT_TRUE(thread.GetThreadId(id));
    uint32_t mine = 0;
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, cKJThread::GetCurrentThreadId(mine));
    pthread_t handle{};
    EXPECT_TRUE(thread.GetThreadHandle(&handle));
    EXPECT_FALSE(pthread_equal(handle, pthread_self()));
    gate.go = true;
    EXPECT_EQ(thread.Join(0), 0);
    EXPECT_TRUE(thread.GetThreadHandle(&handle));
    // After Join the call still succeeds but hands out a zero handle. The plain == works because
    // pthread_t is an integer type on Linux.
    EXPECT_EQ(handle, pthread_t{}) << "empty after Join";
}

TEST(cKJThreadMT, ThreadedObjectMayGoBeforeItsThread) {
    Gate gate;
    gate.status = 5;
    cIVXThread* thread = new cKJThread;
    ASSERT_TRUE(thread->Begin(&RunGate, &gate));
    // Without this wait the release could come before the thread has entered RunGate, and the test
    // would not show a running thread outliving its object.
    WaitFor(gate.started);
    // Zero means that the last reference is gone and the object with it; `thread` must not be used
    // from here on.
    EXPECT_EQ(thread->Release(), 0u);
    EXPECT_FALSE(gate.finished) << "destroying the object did not stop the thread";
    gate.go = true;
    WaitFor(gate.finished);
    // The thread frees what it shares with the object on its way out; the sanitizers check that it
    // touches nothing else and that nothing is left behind.
    cKJThread::SleepCurrentThread(50000);
}

namespace {

// The buffers are plain arrays: `atStart` is handed over by `readFirst` and `afterRename` by the
// join. Both are larger than the 16 bytes, terminator included, that a Linux thread name can take.
struct NameProbe {
    std::atomic<bool> renamed{false};
    std::atomic<bool> readFirst{false};
    char atStart[32] = {};
    char afterRename[32] = {};
};

uint32_t ReadNames(void* context) {
    auto* probe = static_cast<NameProbe*>(context);
    // Read before `readFirst` is set, because the owner renames the thread as soon as it sees that
    // flag.
    pthread_getname_np(pthread_self(), probe->atStart, sizeof probe->atStart);
    probe->readFirst = true;
    WaitFor(probe->renamed);
    pthread_getname_np(pthread_self(), probe->afterRename, sizeof probe->afterRename);
    return 0;
}

} // namespace

TEST(cKJThreadMT, ThreadedNamesReachThePlatformCutTo15Bytes) {
    struct Case {
        const char* label;
        const char* before;
        const char* running;
        const char* expectStart;
        const char* expectRenamed;
    };
    // In the last case the new name has 13 ASCII bytes and a two-byte character, exactly 15 bytes,
    // so the character stays and only the z is cut.
    const Case kCases[] = {
        {"long names are cut", "cKJCallbackThread", "cVXLogAsynchOutput", "cKJCallbackThre",
         "cVXLogAsynchOut"},
        {"short names are kept", "worker", "loader", "worker", "loader"},
        // 14 ASCII bytes and a two-byte character: the character does not fit and is dropped whole.
        {"no half characters", "abcdefghijklmn\xc3\xa9", "abcdefghijklm\xc3\xa9z", "abcdefghijklmn",
         "abcdefghijklm\xc3\xa9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        NameProbe probe;
        cKJThread thread;
        // Before Begin the name is only stored, hence false; the thread takes it on when it
        // starts. On the running thread the same call returns true.
        EXPECT_FALSE(thread.SetThreadName(c.before));
        ASSERT_TRUE(thread.Begin(&ReadNames, &probe));
        WaitFor(probe.readFirst);
        EXPECT_TRUE(thread.SetThreadName(c.running));
        probe.renamed = true;
        ASSERT_EQ(thread.Join(0), 0);
        EXPECT_STREQ(probe.atStart, c.expectStart);
        EXPECT_STREQ(probe.afterRename, c.expectRenamed);
    }
}

TEST(cKJThread, SleepLastsTheGivenTime) {
    // The last value is more than a million microseconds, so it covers a sleep with both whole
    // seconds and a fraction.
    for (uint32_t microseconds : {0u, 30000u, 1200000u}) {
        SCOPED_TRACE(microseconds);
        auto before = Clock::now();
        EXPECT_EQ(cKJThread::SleepCurrentThread(microseconds), 0);
        EXPECT_GE(Clock::now() - before, std::chrono::microseconds(microseconds));
    }
}
