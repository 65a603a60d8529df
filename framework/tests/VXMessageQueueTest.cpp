/*
 * Checks a queue that stores messages by value, a second queue that holds reference-counted
 * messages, and a manager that keeps such queues under numeric ids. The single-threaded tests fill
 * a queue, run one operation and compare the return value, the remaining order and, for counted
 * objects, the reference count. The threaded tests let getters block on one thread while another
 * pushes, and record success before any rescue push, so a missed wake-up shows as a failure and
 * not as a hang.
 */
#include "framework/VXMessageQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXMessageQueue2.h"
#include "framework/VXMessageQueueManager2.h"
#include "testing/VXRefBalance.h"

using vx::testing::CurrentRefs;

namespace {

using HeldMessage = cKJAutoRefCount<cIVXMessage2>;

// The returned handle accounts for the message's single reference, so a message held by a test and
// queued once is expected to count 2.
HeldMessage Message2(uint32_t type, uint32_t data = 0) {
    auto* message = new cKJMessage2Standard();
    message->SetType(type);
    message->SetData1(data);
    return HeldMessage(message);
}

// Both casts are unchecked, so this works only on messages whose concrete type is
// cKJMessage2Standard, which is what Message2 makes.
uintptr_t Data1Of(cIVXMessage2* message) {
    return static_cast<cKJMessage2Standard*>(static_cast<cIVXMessage2Standard*>(message))->GetData1();
}

// How long a blocked getter may take to notice a push; far below the getters' own 1000000 ms wait.
constexpr auto kPromptly = std::chrono::seconds(5);

// Waits until `done` holds, at most kPromptly; true when it did.
template <typename Done> bool Promptly(Done&& done) {
    const auto deadline = std::chrono::steady_clock::now() + kPromptly;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(cVXMessageQueue, PushesAtBothEndsAndTakesFromBoth) {
    cVXMessageQueue queue;
    // Front to back this gives types 2, 1, 3, since the second push goes ahead of the first.
    queue.PushBack({1, 10});
    queue.PushFront({2, 20});
    queue.PushBack({3, 30});
    EXPECT_EQ(queue.PeekFrontType(), 2u);
    EXPECT_EQ(queue.PeekBackType(), 3u);
    ASSERT_NE(queue.PeekFrontMessage(), nullptr);
    EXPECT_EQ(queue.PeekFrontMessage()->mData1, 20u);
    // A type peek ignores the data, while a message peek compares it: {1, 10} is found and {1, 11}
    // is not.
    EXPECT_TRUE(queue.PeekAnywhereType(1));
    EXPECT_TRUE(queue.PeekAnywhereMessage({1, 10}));
    EXPECT_FALSE(queue.PeekAnywhereMessage({1, 11}));

    cVXMessage taken;
    EXPECT_TRUE(queue.GetBackMessage(taken));
    EXPECT_EQ(taken, (cVXMessage{3, 30}));
    // The type getters remove what they report: this takes type 2, leaving one message, and the
    // GetAnywhereType(1) below empties the queue for the checks that follow.
    EXPECT_EQ(queue.GetFrontType(), 2u);
    EXPECT_EQ(queue.GetMessageCount(), 1u);
    EXPECT_TRUE(queue.GetAnywhereType(1));

    // Filled with nines so that a write by the failing getter would show.
    cVXMessage untouched{9, 9, 9, 9};
    EXPECT_FALSE(queue.GetFrontMessage(untouched));
    EXPECT_EQ(untouched, (cVXMessage{9, 9, 9, 9}));
    EXPECT_EQ(queue.GetFrontType(), 0u);
    EXPECT_EQ(queue.PeekFrontType(), 0u);
    EXPECT_EQ(queue.PeekBackMessage(), nullptr);
}

TEST(cVXMessageQueue, RemovesByWholeMessageOrByType) {
    // Front to back: A(7: 1 2 3), B(7: 1 2 4), C(8), D(7: 1 2 3).
    const cVXMessage a{7, 1, 2, 3};
    // Differs from a only in the last word, so a comparison that stopped early would remove the
    // wrong entry.
    const cVXMessage b{7, 1, 2, 4};
    const cVXMessage c{8};
    struct Case {
        const char* name;
        std::function<uint32_t(cVXMessageQueue&)> remove;
        uint32_t result;
        std::vector<cVXMessage> left;
    };
    // Because a is queued at both ends, removing the first or the last match leaves different
    // sequences. Arguments such as 7u select by type, where a, b and a all match; bool results
    // convert to 1 in the uint32_t return.
    const Case kCases[] = {
        {"first match needs all four words",
         [&](auto& q) {
             return q.RemoveFirstFound(cVXMessage{7, 1, 2, 4});
         },
         1,
         {a, c, a}},
        {"no match",
         [&](auto& q) {
             return q.RemoveFirstFound(cVXMessage{7, 9, 9, 9});
         },
         0,
         {a, b, c, a}},
        {"last match", [&](auto& q) { return q.RemoveLastFound(a); }, 1, {a, b, c}},
        {"every match", [&](auto& q) { return q.RemoveAllFound(a); }, 2, {b, c}},
        {"first of a type", [&](auto& q) { return q.RemoveFirstFound(7u); }, 1, {b, c, a}},
        {"last of a type", [&](auto& q) { return q.RemoveLastFound(7u); }, 1, {a, b, c}},
        {"every one of a type", [&](auto& q) { return q.RemoveAllFound(7u); }, 3, {c}},
        {"everything", [&](auto& q) { return q.RemoveAll(); }, 4, {}},
        {"anywhere by message", [&](auto& q) { return q.GetAnywhereMessage(b); }, 1, {a, c, a}},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.name);
        cVXMessageQueue queue;
        for (const cVXMessage& message : {a, b, c, a}) {
            queue.PushBack(message);
        }
        EXPECT_EQ(testCase.remove(queue), testCase.result);
        std::vector<cVXMessage> left;
        cVXMessage message;
        while (queue.GetFrontMessage(message)) {
            left.push_back(message);
        }
        EXPECT_EQ(left, testCase.left);
    }
    cVXMessageQueue empty;
    EXPECT_EQ(empty.RemoveAll(), 0u);
}

TEST(cVXMessageQueue, TypeGettersDropMessagesOfTypeZero) {
    cVXMessageQueue queue;
    queue.PushBack({0, 1});
    queue.PushBack({0, 2});
    queue.PushBack({5, 3});
    // The blocking getter passes over both type-0 messages without waiting.
    EXPECT_EQ(queue.GetFrontTypeBlock(), 5u);
    // A count of 0 shows that the type-0 messages were removed and not merely skipped.
    EXPECT_EQ(queue.GetMessageCount(), 0u);
}

TEST(cVXMessageQueueMT, ThreadedBlockedGetterWakesWhenAnotherThreadPushes) {
    cVXMessageQueue queue;
    std::atomic<bool> done{false};
    cVXMessage received;
    std::thread waiter([&] {
        // received is written before done is set and read by the test only after join, so it needs
        // no lock.
        queue.GetFrontMessageBlock(received);
        done = true;
    });
    // Gives the waiter time to block first. If it is slower than this, it finds the message
    // already queued and the test still passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.PushBack({42, 1});
    const bool woke = Promptly([&] { return done.load(); });
    // Frees a getter that missed the first push, so that join does not last for the whole wait;
    // woke stays false and the test fails.
    if (!woke) {
        queue.PushBack({42, 1});
    }
    waiter.join();
    EXPECT_TRUE(woke);
    EXPECT_EQ(received, (cVXMessage{42, 1}));
}

TEST(cVXMessageQueueMT, ThreadedEveryPushWakesAWaiter) {
    // Waiters and pushes racing with their waits: each push must reach a waiter, none may sleep on.
    constexpr int kWaiters = 4;
    constexpr int kRounds = 200;
    constexpr uint32_t kTotal = kWaiters * kRounds;
    cVXMessageQueue queue;
    std::atomic<uint32_t> taken{0};
    std::atomic<int> finished{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                // Every message pushed has type 1, so the sum of returned types counts the
                // messages taken: 4 waiters times 200 rounds is 800.
                taken += queue.GetBackTypeBlock();
            }
            ++finished;
        });
    }
    for (uint32_t i = 0; i < kTotal; ++i) {
        queue.PushBack({1});
    }
    // Decided before the rescue loop, whose extra pushes would otherwise raise the sum and blur
    // the result.
    const bool allTaken = Promptly([&] { return taken.load() == kTotal; });
    // Frees any waiter that missed its wake-up, one push into an empty queue at a time, so that a failure
    // does not hang the test.
    while (finished.load() < kWaiters) {
        queue.RemoveAll();
        queue.PushBack({1});
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& waiter : waiters) {
        waiter.join();
    }
    EXPECT_TRUE(allTaken);
}

TEST(cVXMessageQueue2, HoldsOneReferencePerQueuedMessage) {
    cVXMessageQueue2 queue;
    HeldMessage a = Message2(1, 10);
    HeldMessage b = Message2(2, 20);
    queue.PushBack(a);
    queue.PushFront(b);
    // A null push is ignored, as the count of 2 below shows.
    queue.PushBack(nullptr);
    EXPECT_EQ(queue.GetMessageCount(), 2u);
    EXPECT_EQ(CurrentRefs(a.operator->()), 2u);
    EXPECT_EQ(queue.PeekFrontType(), 2u);
    EXPECT_EQ(queue.PeekBackType(), 1u);

    HeldMessage peeked;
    // A peek leaves the message queued and gives the caller a reference of its own, so a counts 3:
    // the test's handle, the queue and peeked.
    ASSERT_TRUE(queue.PeekBackMessage(peeked.AsPPTypeParam()));
    EXPECT_EQ(peeked.operator->(), a.operator->());
    EXPECT_EQ(CurrentRefs(a.operator->()), 3u);

    HeldMessage taken;
    ASSERT_TRUE(queue.GetFrontMessage(taken.AsPPTypeParam()));
    EXPECT_EQ(taken.operator->(), b.operator->());
    EXPECT_EQ(CurrentRefs(b.operator->()), 2u) << "the queue's reference became the caller's";

    EXPECT_EQ(queue.RemoveAll(), 1u);
    EXPECT_EQ(CurrentRefs(a.operator->()), 2u);
    // A plain pointer that owns nothing, set to non-null so that the failing getter can be seen to
    // clear it. The by-value queue, in contrast, leaves its output alone on failure.
    cIVXMessage2* none = b;
    EXPECT_FALSE(queue.GetFrontMessage(&none));
    EXPECT_EQ(none, nullptr);
    EXPECT_FALSE(queue.PeekFrontMessage(&none));
}

TEST(cVXMessageQueue2, MatchesQueuedMessagesByType) {
    struct Case {
        const char* name;
        std::function<uint32_t(cVXMessageQueue2&)> remove;
        uint32_t result;
        std::vector<uintptr_t> leftData;
    };
    // Front to back: type 7 (data 1), type 8 (data 2), type 7 (data 3), type 7 (data 4).
    HeldMessage probe = Message2(7, 99);
    const Case kCases[] = {
        {"every one of the type, whatever the data",
         [&](auto& q) { return q.RemoveAllFound(probe); },
         3,
         {2}},
        {"first match", [&](auto& q) { return q.RemoveFirstFound(probe); }, 1, {2, 3, 4}},
        {"last match", [&](auto& q) { return q.RemoveLastFound(probe); }, 1, {1, 2, 3}},
        {"last of a type", [&](auto& q) { return q.RemoveLastFound(8u); }, 1, {1, 3, 4}},
        {"every one of a type", [&](auto& q) { return q.RemoveAllFound(7u); }, 3, {2}},
        {"nothing of a missing type", [&](auto& q) { return q.RemoveFirstFound(9u); }, 0, {1, 2, 3, 4}},
        {"anywhere",
         [&](auto& q) {
             HeldMessage found;
             const bool got = q.GetAnywhereMessage(probe, found.AsPPTypeParam());
             // Only the type 7 message nearest the front has data 1, so a different match returns
             // 0 and fails the case.
             return got && Data1Of(found) == 1 ? 1u : 0u;
         },
         1,
         {2, 3, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cVXMessageQueue2 queue;
        queue.PushBack(Message2(7, 1));
        queue.PushBack(Message2(8, 2));
        queue.PushBack(Message2(7, 3));
        queue.PushBack(Message2(7, 4));
        EXPECT_EQ(c.remove(queue), c.result);
        std::vector<uintptr_t> left;
        HeldMessage message;
        while (queue.GetFrontMessage(message.AsPPTypeParam())) {
            left.push_back(Data1Of(message));
        }
        EXPECT_EQ(left, c.leftData);
    }
    cVXMessageQueue2 queue;
    queue.PushBack(Message2(8, 2));
    HeldMessage found;
    EXPECT_FALSE(queue.PeekAnywhereMessage(probe, found.AsPPTypeParam()));
    EXPECT_TRUE(queue.PeekAnywhereType(8));
}

TEST(cVXMessageQueue2MT, ThreadedBlockedGetterWakesWhenAnotherThreadPushes) {
    cVXMessageQueue2 queue;
    std::atomic<bool> done{false};
    HeldMessage received;
    std::thread waiter([&] {
        queue.GetFrontMessageBlock(received.AsPPTypeParam());
        done = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    queue.PushBack(Message2(42));
    const bool woke = Promptly([&] { return done.load(); });
    if (!woke) {
        queue.PushBack(Message2(42));
    }
    // Joined ahead of the ASSERT below, which returns from the test on failure: destroying a
    // thread that is still joinable would end the program.
    waiter.join();
    EXPECT_TRUE(woke);
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->GetType(), 42u);
}

TEST(cVXMessageQueueManager2, KeepsQueuesById) {
    cKJAutoRefCount<cIVXMessageQueueManager2> manager;
    ASSERT_TRUE(VXCOM_CreatecVXMessageQueueManager2()->QueryInterface(cIVXMessageQueueManager2::kIID,
                                                                      manager.AsPPVoidParam()));
    // With no queue passed, the manager makes one itself, and the count of 2 below is its entry
    // plus first.
    EXPECT_TRUE(manager->AddQueue(5));
    cKJAutoRefCount<cIVXMessageQueue2> first;
    ASSERT_TRUE(manager->GetQueue(5, first.AsPPTypeParam()));
    EXPECT_EQ(CurrentRefs(first.operator->()), 2u);

    cKJAutoRefCount<cIVXMessageQueue2> own(new cVXMessageQueue2());
    EXPECT_FALSE(manager->AddQueue(5, own)) << "a taken id keeps its queue";
    EXPECT_FALSE(manager->AddQueue(5));
    cKJAutoRefCount<cIVXMessageQueue2> again;
    ASSERT_TRUE(manager->GetQueue(5, again.AsPPTypeParam()));
    EXPECT_EQ(again.operator->(), first.operator->());
    // Gives back the extra reference, so that first can drop to 1 at the end.
    again = nullptr;

    // One queue may sit under several ids, with a reference for each entry: own then counts 3, its
    // handle plus ids 9 and 3.
    EXPECT_TRUE(manager->AddQueue(9, own));
    EXPECT_TRUE(manager->AddQueue(3, own));
    EXPECT_EQ(manager->GetQueueCount(), 3u);
    EXPECT_EQ(CurrentRefs(own.operator->()), 3u);
    // Removal by pointer drops one entry per call. Id 3 goes here, so removing 3 by id then fails
    // while 9 is still there.
    EXPECT_TRUE(manager->RemoveQueue(own.operator->())) << "drops the entry with the lowest id";
    EXPECT_FALSE(manager->RemoveQueue(3));
    EXPECT_TRUE(manager->RemoveQueue(9));
    EXPECT_FALSE(manager->RemoveQueue(own.operator->()));
    EXPECT_EQ(CurrentRefs(own.operator->()), 1u);

    cIVXMessageQueue2* none = own;
    EXPECT_FALSE(manager->GetQueue(77, &none));
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(manager->RemoveAllQueues());
    EXPECT_EQ(manager->GetQueueCount(), 0u);
    EXPECT_EQ(CurrentRefs(first.operator->()), 1u);
}

TEST(cVXMessageQueueManager2, IsAServiceThatDoesNotTick) {
    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(VXCOM_CreatecVXMessageQueueManager2()->QueryInterface(cIVXSystemService::kIID,
                                                                      service.AsPPVoidParam()));
    EXPECT_EQ(VXCOM_cVXMessageQueueManager2CLSID(), 0x452294DFu);
    EXPECT_EQ(service->GetServiceID(), 0x64FA8434u);
    EXPECT_EQ(service->GetServicePriority(), 5000000);
    EXPECT_EQ(service->GetServiceTickPriority(), 5000000);
    EXPECT_TRUE(service->Init());
    EXPECT_TRUE(service->Shutdown());
    void* manager = nullptr;
    // The raw pointer receives a reference that no handle manages, hence the Release below. The
    // cast from void* is right only because QueryInterface stores a pointer to the very interface
    // asked for.
    ASSERT_TRUE(service->QueryInterface(cIVXMessageQueueManager2::kIID, &manager));
    static_cast<cIVXMessageQueueManager2*>(manager)->Release();
}
