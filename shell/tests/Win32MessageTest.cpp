/*
 * Checks the Win32-style message queue and the calls that read it: peeking, waiting, posting,
 * coalescing and purging. A message reaches a test by one of three routes: it is posted or queued,
 * made from a host event by the translator, or made by a timer that has come due. The Threaded
 * tests block the test thread while another one posts or pushes, and use elapsed time and poll
 * counts to tell a real sleep and a real wake-up from spinning. The fixture's TearDown has no call
 * that removes event handlers, so each test that installs one removes it itself.
 */
#include "shell/Win32Message.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "shell/KRNConvertTime.h"
#include "shell/tests/Win32MessageTestSupport.h"

using vx::host::Event;
using vx::host::EventKind;
using vx::testing::MessageLoopTest;

namespace {

using Clock = std::chrono::steady_clock;

// A steady clock is not moved by changes to the system time. The cast drops fractions, so 50.9 ms
// counts as 50.
int64_t MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Key-down events become WM_KEYDOWN with the key code as wParam; anything else is not translated.
bool TranslateKeys(const Event& event, tagMSG* msg) {
    // Refusing before msg is touched is what makes an event "untranslated" in the peek order test.
    if (event.kind != EventKind::kKeyDown)
        return false;
    msg->message = WM_KEYDOWN;
    msg->wParam = event.keyCode;
    return true;
}

// Takes every mouse event, as a window's own handler would.
bool TakeMouseEvents(const Event& event, void*) {
    // True marks the event as taken. A kWindowExposed event is neither taken here nor translated
    // by TranslateKeys, which gives that test its third kind of event.
    return event.kind == EventKind::kMouseMoved;
}

Event KeyDown(uint8_t keyCode = 0x00) {
    Event event;
    event.kind = EventKind::kKeyDown;
    event.keyCode = keyCode;
    return event;
}

Event MouseMoved(int32_t x = 0, int32_t y = 0) {
    Event event;
    event.kind = EventKind::kMouseMoved;
    event.x = x;
    event.y = y;
    return event;
}

// Counts how often the loop polls, to tell a blocking wait from a spinning one.
class CountingSource final : public vx::host::EventSource {
public:
    // Counts the call whether or not an event was there, so a loop spinning on an empty source
    // shows up in mPolls.
    bool PollEvent(Event& event) override {
        ++mPolls;
        return mInner.PollEvent(event);
    }
    bool WaitEvent(uint32_t timeoutMs) override {
        ++mWaits;
        return mInner.WaitEvent(timeoutMs);
    }
    void Wake() override { mInner.Wake(); }

    // Tests push to and wake this inner source directly, which leaves the counters to the calls
    // made through the wrapper.
    vx::host::NullEventSource mInner;
    std::atomic<int> mPolls{0};
    std::atomic<int> mWaits{0};
};

// A loop that waits instead of spinning polls a handful of times per wake-up.
constexpr int kMostPollsOfABlockingWait = 10;

// Wakes the source itself when a test's own wake-up got lost, so that such a test fails on its
// time check instead of hanging.
class Watchdog {
public:
    // Must stay well above kPromptMs: a wait ended only by the watchdog lasts about 3000 ms and
    // fails the check for less than 1000 ms, while a wake-up after 40 or 60 ms passes it.
    static constexpr int64_t kLimitMs = 3000;
    // A wake-up that works ends the wait well before the watchdog.
    static constexpr int64_t kPromptMs = 1000;

    // The thread keeps a reference to the source, so the source must outlive the watchdog. Tests
    // declare the source first; the watchdog is then destroyed, and its thread joined, before the
    // source goes.
    explicit Watchdog(vx::host::EventSource& source)
        : mThread([this, &source] {
              std::unique_lock<std::mutex> lock(mMutex);
              // Returns mStopped: true once the destructor has set it, false when the limit ran
              // out, and only then is the source woken. The flag is tested before sleeping, so a
              // stop that came before the thread got here is still seen.
              if (!mDone.wait_for(lock, std::chrono::milliseconds(kLimitMs), [this] { return mStopped; }))
                  source.Wake();
          }) {}
    ~Watchdog() {
        {
            // Without the lock the flag could change between the thread's test of it and its
            // sleep. The notification would be lost and the join would last until the limit.
            std::lock_guard<std::mutex> lock(mMutex);
            mStopped = true;
        }
        mDone.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mStopped = false;
    // Declared last because members are initialised in declaration order and the thread uses the
    // mutex, the condition and the flag as soon as it runs.
    std::thread mThread;
};

} // namespace

using Win32Message = MessageLoopTest;

TEST_F(Win32Message, PeekFiltersAndRemoves) {
    struct Case {
        const char* name;
        UINT min;
        UINT max;
        UINT remove;
        BOOL found;
        UINT message;
        size_t leftInQueue; // of the four messages other than WM_NULL
    };
    // Queue order decides these rows. WM_QUIT stands ahead of WM_USER, so a filter for WM_USER
    // gets the quit, while a key filter stops at WM_KEYDOWN before reaching it. A removing peek
    // leaves 4 - 1 = 3 messages.
    const Case kCases[] = {
        {"0, 0 skips WM_NULL", 0, 0, PM_REMOVE, TRUE, WM_LBUTTONDOWN, 3},
        {"key range skips mouse messages", WM_KEYFIRST, WM_KEYLAST, PM_REMOVE, TRUE, WM_KEYDOWN, 3},
        {"min 0 still excludes WM_NULL", 0, WM_KEYDOWN, PM_REMOVE, TRUE, WM_KEYDOWN, 3},
        {"WM_QUIT matches any filter", WM_TIMER, WM_TIMER, PM_REMOVE, TRUE, WM_QUIT, 3},
        {"WM_QUIT ahead of the wanted message wins", WM_USER, WM_USER, PM_REMOVE, TRUE, WM_QUIT, 3},
        {"no remove leaves the message", WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE, TRUE, WM_KEYDOWN, 4},
        {"PM_NOYIELD alone leaves the message", WM_KEYFIRST, WM_KEYLAST, PM_NOYIELD, TRUE, WM_KEYDOWN, 4},
        {"PM_REMOVE with PM_NOYIELD takes it", WM_KEYFIRST, WM_KEYLAST, PM_REMOVE | PM_NOYIELD, TRUE,
         WM_KEYDOWN, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PurgeMSGQueue(nullptr);
        for (UINT message : {WM_NULL, WM_LBUTTONDOWN, WM_KEYDOWN, WM_QUIT, WM_USER}) {
            const tagMSG msg = Message(nullptr, message);
            QueueMSG(&msg, false);
        }
        tagMSG msg = Message(nullptr, 0xBEEF);
        EXPECT_EQ(PeekMessageA(&msg, nullptr, c.min, c.max, c.remove), c.found);
        EXPECT_EQ(msg.message, c.message);
        // DrainQueue peeks with 0, 0, which skips WM_NULL, so that message is not counted and
        // stays until the purge at the start of the next row.
        EXPECT_EQ(DrainQueue().size(), c.leftInQueue);
    }
}

TEST_F(Win32Message, PeekFindsNothingAndLeavesRecordAlone) {
    const tagMSG null = Message(nullptr, WM_NULL);
    QueueMSG(&null, false);
    // The marker differs from the queued message, so any write to the record by the failing peek
    // would show.
    tagMSG msg = Message(nullptr, 0xBEEF);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0xBEEFu);
}

TEST_F(Win32Message, QueueCoalescesMouseMovesAndPaints) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    struct Post {
        HWND hwnd;
        UINT message;
        WPARAM wParam;
    };
    struct Queued {
        UINT message;
        HWND hwnd;
        WPARAM wParam;
    };
    // The WM_SETCURSOR that follows a mouse move carries the window handle as its wParam.
    const WPARAM aAsWParam = reinterpret_cast<WPARAM>(a);
    const WPARAM bAsWParam = reinterpret_cast<WPARAM>(b);
    struct Case {
        const char* name;
        bool coalesce;
        std::vector<Post> posts;
        std::vector<Queued> queue;
    };
    // A newly queued move brings a WM_SETCURSOR behind it, but a replaced move brings no second
    // one. In the third row the queue is move 1, cursor, key 5 when move 3 arrives; it overwrites
    // move 1 in place, giving move 3, cursor, key 5.
    const Case kCases[] = {
        {"second move replaces the first in its place",
         true,
         {{a, WM_MOUSEMOVE, 1}, {a, WM_MOUSEMOVE, 2}},
         {{WM_MOUSEMOVE, a, 2}, {WM_SETCURSOR, a, aAsWParam}}},
        {"moves of two windows stay apart",
         true,
         {{a, WM_MOUSEMOVE, 1}, {b, WM_MOUSEMOVE, 2}},
         {{WM_MOUSEMOVE, a, 1},
          {WM_SETCURSOR, a, aAsWParam},
          {WM_MOUSEMOVE, b, 2},
          {WM_SETCURSOR, b, bAsWParam}}},
        {"a replaced move keeps its place ahead of later messages",
         true,
         {{a, WM_MOUSEMOVE, 1}, {a, WM_KEYDOWN, 5}, {a, WM_MOUSEMOVE, 3}},
         {{WM_MOUSEMOVE, a, 3}, {WM_SETCURSOR, a, aAsWParam}, {WM_KEYDOWN, a, 5}}},
        {"paints of one window coalesce", true, {{a, WM_PAINT, 1}, {a, WM_PAINT, 2}}, {{WM_PAINT, a, 2}}},
        {"other messages never coalesce",
         true,
         {{a, WM_KEYDOWN, 1}, {a, WM_KEYDOWN, 2}},
         {{WM_KEYDOWN, a, 1}, {WM_KEYDOWN, a, 2}}},
        {"without coalescing every move is kept with its cursor message",
         false,
         {{a, WM_MOUSEMOVE, 1}, {a, WM_MOUSEMOVE, 2}},
         {{WM_MOUSEMOVE, a, 1},
          {WM_SETCURSOR, a, aAsWParam},
          {WM_MOUSEMOVE, a, 2},
          {WM_SETCURSOR, a, aAsWParam}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PurgeMSGQueue(nullptr);
        for (const Post& post : c.posts) {
            const tagMSG msg = Message(post.hwnd, post.message, post.wParam);
            QueueMSG(&msg, c.coalesce);
        }
        const std::vector<tagMSG> queue = DrainQueue();
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(queue.size(), c.queue.size());
        for (size_t i = 0; i < queue.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(queue[i].message, c.queue[i].message);
            EXPECT_EQ(queue[i].hwnd, c.queue[i].hwnd);
            EXPECT_EQ(queue[i].wParam, c.queue[i].wParam);
            if (queue[i].message == WM_SETCURSOR) {
                EXPECT_EQ(queue[i].lParam, HTCLIENT);
            }
        }
    }
}

TEST_F(Win32Message, PurgeDropsOneWindowsMessages) {
    HWND a = MakeWindow();
    HWND b = MakeWindow();
    // Messages for a stand on both sides of the one for b, so the purge has to keep a survivor in
    // the middle of the queue.
    for (HWND hwnd : {a, b, a}) {
        const tagMSG msg = Message(hwnd, WM_USER);
        QueueMSG(&msg, false);
    }
    PurgeMSGQueue(a);
    const std::vector<tagMSG> queue = DrainQueue();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].hwnd, b);
}

// Each pass looks at the queue, then at one host event, and at the timers only when that event
// made no message.
TEST_F(Win32Message, PeekTakesQueueThenOneEventThenTimers) {
    // kTranslated is a key press that becomes WM_KEYDOWN, kTaken a mouse move the handler accepts,
    // and kUntranslated an event that neither callback wants.
    enum class Pending { kNoEvent, kTranslated, kTaken, kUntranslated };
    struct Case {
        const char* name;
        bool queued;
        Pending event;
        UINT min;
        UINT max;
        BOOL found;
        UINT message;
        size_t eventsLeft;
    };
    // A timer is due in every row, so a row without WM_TIMER shows that the pass ended earlier or
    // that the filter kept the timer out. In the last row the key message goes to the queue and
    // ends the pass, so even a filter for WM_TIMER finds nothing.
    const Case kCases[] = {
        {"queued message comes first", true, Pending::kTranslated, 0, 0, TRUE, WM_USER, 1},
        {"event's message comes before timers", false, Pending::kTranslated, 0, 0, TRUE, WM_KEYDOWN, 0},
        {"taken event lets the timers through", false, Pending::kTaken, 0, 0, TRUE, WM_TIMER, 0},
        {"untranslated event ends the pass", false, Pending::kUntranslated, 0, 0, FALSE, 0, 0},
        {"no event: timers", false, Pending::kNoEvent, 0, 0, TRUE, WM_TIMER, 0},
        {"filter without WM_TIMER skips timers", false, Pending::kNoEvent, WM_KEYFIRST, WM_KEYLAST, FALSE, 0,
         0},
        {"event outside the filter is queued, not returned", false, Pending::kTranslated, WM_TIMER, WM_TIMER,
         FALSE, 0, 0},
    };
    KRN::SetEventTranslator(&TranslateKeys);
    KRN::InstallEventHandler(&TakeMouseEvents, nullptr);
    UseFakeClock(1000);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PurgeMSGQueue(nullptr);
        Event drained;
        // The first row leaves its event pending. Polling the source directly empties it without
        // involving the translator or the handler.
        while (mSource.PollEvent(drained)) {
        }
        // The clock goes back before the timer is set, so the timer is due at 1000 + 10 = 1010 and
        // 1011 is just past that.
        sNow = 1000;
        const UINT_PTR timer = SetTimer(nullptr, 0, 10, nullptr);
        sNow = 1011;
        if (c.queued)
            PostMessageA(nullptr, WM_USER, 0, 0);
        if (c.event == Pending::kTranslated)
            mSource.Push(KeyDown());
        else if (c.event == Pending::kTaken)
            mSource.Push(MouseMoved());
        else if (c.event == Pending::kUntranslated)
            mSource.Push(Event{.kind = EventKind::kWindowExposed});

        tagMSG msg = Message(nullptr, 0);
        EXPECT_EQ(PeekMessageA(&msg, nullptr, c.min, c.max, PM_REMOVE), c.found);
        if (c.found) {
            EXPECT_EQ(msg.message, c.message);
        }
        EXPECT_EQ(mSource.PendingCount(), c.eventsLeft);
        // Each row sets its own timer; one left running would also be due in later rows.
        KillTimer(nullptr, timer);
    }
    KRN::RemoveEventHandler(&TakeMouseEvents, nullptr);
}

TEST_F(Win32Message, EventMessageOutsideFilterWaitsInQueue) {
    KRN::SetEventTranslator(&TranslateKeys);
    mSource.Push(KeyDown(0x24));
    tagMSG msg;
    // This peek uses up the host event although its filter rejects the resulting message. The next
    // peek can only find the key press if it was queued.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, 0x24u);
}

TEST_F(Win32Message, PeekedEventIsQueuedForTheNextRemovingPeek) {
    KRN::SetEventTranslator(&TranslateKeys);
    mSource.Push(KeyDown(0x31));
    tagMSG msg;
    // Peeking without removal still consumes the host event, so its message has to be kept in the
    // queue. The later peeks show that it is kept once: the first gets it, the second finds
    // nothing.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(mSource.PendingCount(), 0u);

    tagMSG again;
    ASSERT_TRUE(PeekMessageA(&again, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(again.message, WM_KEYDOWN);
    EXPECT_EQ(again.wParam, 0x31u);
    EXPECT_FALSE(PeekMessageA(&again, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Win32Message, PostStampsTimeAndMousePosition) {
    KRN::InstallEventHandler(&TakeMouseEvents, nullptr);
    mSource.Push(MouseMoved(120, -7));
    tagMSG msg;
    // The peek makes the loop read the host event. It returns no message because the handler takes
    // the move, yet the position is remembered and stamped on the next post.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    KRN::RemoveEventHandler(&TakeMouseEvents, nullptr);

    const DWORD before = GetTickCount();
    PostMessageA(nullptr, WM_APP, 4, 5);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_EQ(msg.lParam, 5);
    EXPECT_EQ(msg.pt.x, 120);
    EXPECT_EQ(msg.pt.y, -7);
    // Subtracting unsigned values and then reading the result as signed stays right when the tick
    // count wraps: from 0xFFFFFFFE to 1 gives 3.
    EXPECT_LE(static_cast<int32_t>(msg.time - before), 1000);
    EXPECT_GE(static_cast<int32_t>(msg.time - before), 0);
    EXPECT_EQ(msg.charCode, 0);
    EXPECT_EQ(msg.modifiers, 0);
}

TEST_F(Win32Message, PostQuitMessageEndsMessageLoopWithItsCode) {
    HWND hwnd = MakeWindow();
    PostMessageA(hwnd, WM_USER, 1, 0);
    PostMessageA(hwnd, WM_USER + 1, 2, 0);
    // The quit keeps its place in the queue: the two earlier posts are dispatched, and the loop
    // ends before it reaches WM_USER + 2.
    PostQuitMessage(3);
    PostMessageA(hwnd, WM_USER + 2, 3, 0);

    tagMSG msg;
    int passes = 0;
    while (GetMessageA(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        // Ends the test if the quit never arrives and messages keep coming.
        ASSERT_LT(++passes, 10);
    }
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(static_cast<int>(msg.wParam), 3);
    EXPECT_EQ(msg.hwnd, nullptr);
    ASSERT_EQ(sCalls.size(), 2u);
    EXPECT_EQ(sCalls[0].message, WM_USER);
    EXPECT_EQ(sCalls[1].message, WM_USER + 1);
}

TEST_F(Win32Message, GetMessageDoesNotWaitWhenAHandlerQueuedAMessage) {
    CountingSource source;
    KRN::SetEventSource(&source);
    // Static because a lambda that converts to a plain function pointer cannot capture a local.
    static HWND sWindow;
    sWindow = MakeWindow();
    // As a window's own handler does with its update events.
    const KRN::EventHandlerProc queuePaint = [](const Event&, void*) {
        // The paint goes into the queue and not back to the caller, so GetMessageA has to look at
        // the queue again after the event and before it decides to wait.
        const tagMSG paint = Message(sWindow, WM_PAINT);
        QueueMSG(&paint, true);
        return true;
    };
    KRN::InstallEventHandler(queuePaint, nullptr);
    source.mInner.Push(Event{.kind = EventKind::kWindowExposed});
    source.mInner.Wake(); // A wait that should not happen would end at once instead of hanging.
    tagMSG msg;
    EXPECT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    KRN::RemoveEventHandler(queuePaint, nullptr);
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(source.mWaits.load(), 0);
}

TEST_F(Win32Message, NegativeQuitCodeSurvivesTheParameter) {
    PostQuitMessage(-1);
    tagMSG msg;
    EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
    // The cast back to int keeps the low 32 bits, which are all ones for -1.
    EXPECT_EQ(static_cast<int>(msg.wParam), -1);
}

TEST_F(Win32Message, ThreadedPostQuitWakesBlockedGetMessage) {
    CountingSource source;
    KRN::SetEventSource(&source);
    Watchdog watchdog(source);
    // The clock starts before the poster does, so a late start of this thread cannot shorten the wait.
    const auto start = Clock::now();
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        PostQuitMessage(3);
    });
    tagMSG msg;
    // If the post fails to wake this call, the quit is still queued, and the watchdog's wake lets
    // the call find it and return late.
    const BOOL result = GetMessageA(&msg, nullptr, 0, 0);
    const int64_t elapsed = MillisecondsSince(start);
    poster.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    // The poster sleeps 60 ms; the lower limit leaves 10 ms for rounding and timer slack.
    EXPECT_GE(elapsed, 50);
    EXPECT_LT(elapsed, Watchdog::kPromptMs) << "the post did not wake the loop";
    EXPECT_LE(source.mPolls.load(), kMostPollsOfABlockingWait) << "the loop spun instead of waiting";
}

TEST_F(Win32Message, ThreadedPostWakesBlockedWaitMessage) {
    CountingSource source;
    KRN::SetEventSource(&source);
    Watchdog watchdog(source);
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        PostMessageA(nullptr, WM_APP, 7, 0);
    });
    // Starting the clock after the poster can only shorten the measured time, which does no harm
    // here because only an upper limit is checked.
    const auto start = Clock::now();
    EXPECT_TRUE(WaitMessage());
    EXPECT_LT(MillisecondsSince(start), Watchdog::kPromptMs) << "the post did not wake the wait";
    poster.join();
    EXPECT_LE(source.mPolls.load(), kMostPollsOfABlockingWait);
    tagMSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << "WaitMessage leaves the message queued";
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(Win32Message, ThreadedHostEventWakesBlockedWaitMessage) {
    KRN::SetEventTranslator(&TranslateKeys);
    std::thread pusher([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        // Nothing calls Wake here, so the push itself has to end the wait.
        mSource.Push(KeyDown(0x0C));
    });
    EXPECT_TRUE(WaitMessage());
    pusher.join();
    tagMSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, 0x0Cu);
}

TEST_F(Win32Message, ThreadedGetMessageWaitsPastMessagesOutsideItsFilter) {
    CountingSource source;
    KRN::SetEventSource(&source);
    Watchdog watchdog(source);
    // This message stays queued outside the filter. A loop that took a non-empty queue as a reason
    // not to sleep would spin and exceed the poll limit.
    PostMessageA(nullptr, WM_USER, 0, 0);
    std::thread poster([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        PostMessageA(nullptr, WM_APP, 9, 0);
    });
    const auto start = Clock::now();
    tagMSG msg;
    EXPECT_TRUE(GetMessageA(&msg, nullptr, WM_APP, WM_APP));
    EXPECT_LT(MillisecondsSince(start), Watchdog::kPromptMs) << "the post did not wake the loop";
    poster.join();
    EXPECT_EQ(msg.message, WM_APP);
    EXPECT_LE(source.mPolls.load(), kMostPollsOfABlockingWait);
    const std::vector<tagMSG> left = DrainQueue();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, WM_USER);
}

TEST_F(Win32Message, WaitMessageSleepsUntilTimerIsDue) {
    CountingSource source;
    KRN::SetEventSource(&source);
    const auto start = Clock::now();
    // No other thread takes part, so the timer's due time has to end the wait. The fake clock is
    // not used, because real time must pass.
    const UINT_PTR timer = SetTimer(nullptr, 0, 40, nullptr);
    EXPECT_TRUE(WaitMessage());
    const int64_t elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 35);
    EXPECT_LT(elapsed, 2000);
    EXPECT_LE(source.mPolls.load(), kMostPollsOfABlockingWait);
    tagMSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    KillTimer(nullptr, timer);
}
