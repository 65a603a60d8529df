/*
 * Checks how an animation timer turns stopwatch readings into frame time, and how a manager passes
 * that time on to its choreo queues. The timer tests either set the readings by hand through a
 * subclass or use a real timer where the exact elapsed time does not matter. A manager joins a
 * timer through SetAnimTimer, and its AnimUpdate then brings handlers and requests to the frame
 * time. Taking a queue off a manager or a pass only marks it at first; the lists are worked off by
 * ProcessRemovalLists, AnimUpdate or Shutdown. The last test sends a manager through an in-memory
 * writer and reader.
 */
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim/runtime/tests/RuntimeRecorders.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "files/VXStream.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistBinaryWriter.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::Create;

// A timer whose stopwatch reading the test sets.
class cSteppedTimer final : public cAnimTimer {
public:
    // UpdateFrameTime gets its reading from here, so the expected frame times are exact on a
    // machine of any speed, and the tests that use this class need no Start.
    int32_t ElapsedTime() const override { return now; }
    int32_t now = 0;
};

// A manager that records the time adjustments it receives.
class cAdjustedManager final {
public:
    cAdjustedManager() : manager(new cAnimManager()) {}
    cKJAutoRefCount<cAnimManager> manager;
};

// RecordAdjustment is a plain function without state of its own, so it stores into this global. A
// test has to clear it before it registers the function.
std::vector<int32_t> gAdjustments;
void RecordAdjustment(int32_t adjustment) {
    gAdjustments.push_back(adjustment);
}

class AnimTimer : public runtimetest::CharacterFixture {};

// A new timer stands still at frame time 0 with speed 1. The ID refused here is one that the
// manager supports in its own test further down.
TEST_F(AnimTimer, IsMadeByClassIDAndAnswersItsIDs) {
    cKJAutoRefCount<cIAnimTimerFull> timer =
        Create<cIAnimTimerFull>(cAnimTimer::kCLSID, cIAnimTimerFull::kIID);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Speed(), 1.0f);
    EXPECT_EQ(timer->FrameTime(), 0);
    EXPECT_FALSE(timer->IsRunning());
    void* other = nullptr;
    EXPECT_FALSE(timer->QueryInterface(0x3AFEEF61, &other));
    EXPECT_EQ(other, nullptr);
}

// Each update adds 1 * 0.5, and the fraction has to carry over: the running sums 0.5, 1.0, 1.5,
// 2.0, 2.5, 3.0 cut down to 0, 1, 1, 2, 2, 3. Cutting each step by itself would leave the frame
// time at 0 forever.
TEST_F(AnimTimer, HalfSpeedAndOneMillisecondStepsAdvanceOneEverySecondUpdate) {
    cKJAutoRefCount<cSteppedTimer> timer(new cSteppedTimer());
    timer->SetSpeed(0.5f);
    std::vector<int32_t> frames;
    for (int i = 1; i <= 6; ++i) {
        timer->now = i;
        frames.push_back(timer->UpdateFrameTime());
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 1, 2, 2, 3}));
}

// A gap this long is not played through but counts as 100 before the speed is applied: 100 * 2 =
// 200, then 100 * 0.25 = 25 more, which makes 225.
TEST_F(AnimTimer, AGapOfFiveSecondsAddsAHundredTimesTheSpeed) {
    cKJAutoRefCount<cSteppedTimer> timer(new cSteppedTimer());
    timer->SetSpeed(2.0f);
    timer->now = 5000;
    EXPECT_EQ(timer->UpdateFrameTime(), 200);
    timer->SetSpeed(0.25f);
    timer->now = 10000;
    EXPECT_EQ(timer->UpdateFrameTime(), 225);
}

TEST_F(AnimTimer, ANonFiniteSpeedKeepsTheOldOne) {
    cKJAutoRefCount<cSteppedTimer> timer(new cSteppedTimer());
    timer->SetSpeed(0.5f);
    timer->SetSpeed(std::numeric_limits<float>::quiet_NaN());
    timer->SetSpeed(std::numeric_limits<float>::infinity());
    EXPECT_EQ(timer->Speed(), 0.5f);
}

TEST_F(AnimTimer, ReachingTheRestartTellsEveryManagerAndFunction) {
    cKJAutoRefCount<cSteppedTimer> timer(new cSteppedTimer());
    runtimetest::cTestCharacter one(true), two(false);
    one.manager->SetAnimTimer(timer);
    two.manager->SetAnimTimer(timer);
    EXPECT_EQ(timer->NumAnimManagers(), 2u);
    // Joining the second timer took the manager off the one its character came with.
    EXPECT_EQ(one.timer->NumAnimManagers(), 0u);
    gAdjustments.clear();
    timer->AddTimeAdjustmentFunction(RecordAdjustment);
    EXPECT_EQ(timer->IndexOfTimeAdjustmentFunction(RecordAdjustment), 0);
    // The handlers of the first character are at the frame time, so the shift shows on them.
    cKJAutoRefCount<cIChoreoRequest> request = Create<cIChoreoRequest>(0xC9DE69B6, cIChoreoRequest::kIID);
    one.queue->AddChoreoRequest(request);
    // Fifty short of the restart at 1036800000, so that the 100 added by the later update carries
    // the frame time past it to 1036800050.
    timer->Reset(1036800000 - 50);
    timer->now = 0;
    one.manager->AnimUpdate(true, false);
    EXPECT_EQ(one.queue->ChoreoHandler(0u)->CurrentTicks(), 1036800000 - 50);
    timer->now = 100;
    EXPECT_EQ(timer->UpdateFrameTime(), 0);
    // The adjustment is the negative of the frame time actually reached, overshoot included, and
    // not of the restart value.
    EXPECT_EQ(gAdjustments, (std::vector<int32_t>{-1036800050}));
    // 1036799950 - 1036800050 = -100. The handler was 100 behind the frame time before the shift
    // and still is, now that the frame time is 0.
    EXPECT_EQ(one.queue->ChoreoHandler(0u)->CurrentTicks(), -100);
    one.manager->SetAnimTimer(nullptr);
    two.manager->SetAnimTimer(nullptr);
    EXPECT_EQ(timer->NumAnimManagers(), 0u);
}

// Reset puts the timer exactly on the restart value, so the next update restarts it however little
// time has passed since Start. The result is therefore 0 on a real stopwatch too, and the timer
// keeps running.
TEST_F(AnimTimer, ARealStopwatchRunsOnFromZeroAfterTheRestart) {
    cKJAutoRefCount<cAnimTimer> timer(new cAnimTimer());
    timer->Start();
    timer->Reset(1036800000);
    timer->Start();
    EXPECT_EQ(timer->UpdateFrameTime(), 0);
    EXPECT_TRUE(timer->IsRunning());
}

TEST_F(AnimTimer, ResetStopsARunningTimerAndHoldsUntilStart) {
    cKJAutoRefCount<cAnimTimer> timer(new cAnimTimer());
    timer->Start();
    EXPECT_TRUE(timer->IsRunning());
    timer->Reset(5000);
    EXPECT_FALSE(timer->IsRunning());
    // Two updates give the same value because a reset timer ignores the passing time until Start
    // is called.
    EXPECT_EQ(timer->UpdateFrameTime(), 5000);
    EXPECT_EQ(timer->UpdateFrameTime(), 5000);
    timer->Start();
    EXPECT_TRUE(timer->IsRunning());
}

TEST_F(AnimTimer, DestroyingTheTimerTakesItsManagersOff) {
    cKJAutoRefCount<cAnimManager> manager(new cAnimManager());
    {
        cKJAutoRefCount<cAnimTimer> timer(new cAnimTimer());
        manager->SetAnimTimer(timer);
        // The manager hands out the interface pointer, so the test's pointer is converted to the
        // same type before the two are compared.
        EXPECT_EQ(manager->AnimTimer(), static_cast<cIAnimTimer*>(timer.operator->()));
        manager->SetAnimTimer(timer); // again: leaves and joins once more
        EXPECT_EQ(timer->NumAnimManagers(), 1u);
        manager->SetAnimTimer(nullptr);
    }
    EXPECT_EQ(manager->AnimTimer(), nullptr);
}

// ---- manager ----

class AnimManager : public runtimetest::CharacterFixture {};

TEST_F(AnimManager, IsAnExtensionNamedAnimManagerPersistedAsItsTypeInfoOnly) {
    cKJAutoRefCount<cIAnimManagerFull> manager =
        Create<cIAnimManagerFull>(cAnimManager::kCLSID, cIAnimManagerFull::kIID);
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->ExtensionName(), "anim_manager");
    EXPECT_EQ(manager->Clone(), nullptr);
    EXPECT_TRUE(manager->Supports(0x3AFEEF61));
    EXPECT_EQ(manager->SceneNode(), nullptr);
    const cVXPersistTypeInfo info = manager->AsIVXPersistSerializableReferent()->TypeInfo();
    EXPECT_STREQ(info.name->ToChar(), "cAnimManager");
    EXPECT_EQ(info.typeId, 0x5AFEEF66u);
    EXPECT_EQ(info.version, 2u);
}

// Adding a queue to a pass twice keeps one entry, and adding it while its removal is pending
// cancels that removal.
TEST_F(AnimManager, AQueueTakenOffPassZeroAndAddedAgainBeforeProcessingStays) {
    runtimetest::cTestCharacter character(false);
    cAnimManager* manager = character.manager;
    cIChoreoQueue* queue = character.queue.operator->();
    manager->AddChoreoQueueToPass(queue, 0);
    manager->AddChoreoQueueToPass(queue, 0);
    EXPECT_EQ(manager->NumChoreoQueuesInPass(0), 1u);
    manager->AddToPassRemovalList(queue, 0);
    manager->AddChoreoQueueToPass(queue, 0);
    manager->ProcessRemovalLists();
    EXPECT_EQ(manager->IndexOfChoreoQueueInPass(queue, 0), 0);
}

// Removal from pass 0 reaches further than its name says: the queue loses pass 1 as well, yet the
// manager itself still holds it.
TEST_F(AnimManager, AQueueOnThePassZeroRemovalListAlsoLeavesPassOne) {
    runtimetest::cTestCharacter character(false);
    cAnimManager* manager = character.manager;
    cIChoreoQueue* queue = character.queue.operator->();
    manager->AddChoreoQueueToPass(queue, 0);
    manager->AddChoreoQueueToPass(queue, 1);
    manager->AddToPassRemovalList(queue, 0);
    manager->ProcessRemovalLists();
    EXPECT_EQ(manager->NumChoreoQueuesInPass(0), 0u);
    EXPECT_EQ(manager->NumChoreoQueuesInPass(1), 0u);
    EXPECT_EQ(manager->NumChoreoQueues(), 1u);
}

TEST_F(AnimManager, AQueueTwiceOnTheRemovalListIsProcessedOnce) {
    runtimetest::cTestCharacter character(false);
    cAnimManager* manager = character.manager;
    cKJAutoRefCount<cChoreoQueue> queue = character.queue;
    manager->AddToRemovalList(queue);
    manager->AddToRemovalList(queue);
    EXPECT_EQ(manager->NumInRemovalList(), 1u);
    // Processing the list also cuts the queue's ties: its manager, its extension owner and its
    // bone map are gone afterwards.
    manager->ProcessRemovalLists();
    EXPECT_EQ(manager->NumChoreoQueues(), 0u);
    EXPECT_EQ(queue->AnimManager(), nullptr);
    EXPECT_EQ(queue->ExtensionOwner(), nullptr);
    EXPECT_TRUE(queue->IsBoneMapEmpty());
}

TEST_F(AnimManager, ShutdownWithThreeQueuesEmptiesEveryList) {
    cKJAutoRefCount<cAnimManager> manager(new cAnimManager());
    cKJAutoRefCount<cAnimTimer> timer(new cAnimTimer());
    manager->SetAnimTimer(timer);
    // Declared before the queues and handlers so that it is destroyed after them, since the
    // handlers are given its address.
    runtimetest::tLog log;
    std::vector<cKJAutoRefCount<cChoreoQueue>> queues;
    std::vector<cKJAutoRefCount<runtimetest::cRecordingHandler>> handlers;
    for (int i = 0; i < 3; ++i) {
        queues.emplace_back(new cChoreoQueue());
        handlers.emplace_back(new runtimetest::cRecordingHandler(2, "h" + std::to_string(i), &log));
        queues.back()->AddChoreoHandler(handlers.back());
        manager->AddChoreoQueue(queues.back());
        EXPECT_EQ(queues.back()->AnimManager(), static_cast<cIAnimManager*>(manager.operator->()));
        cKJAutoRefCount<cIChoreoRequest> request = Create<cIChoreoRequest>(0xC9DE69B6, cIChoreoRequest::kIID);
        queues.back()->AddChoreoRequest(request);
    }
    // One queue sits in pass 1 and another waits on that pass's removal list, so Shutdown meets
    // lists that are still in use.
    manager->AddChoreoQueueToPass(queues[1], 1);
    manager->AddToPassRemovalList(queues[2], 1);
    manager->Shutdown();
    EXPECT_EQ(manager->NumChoreoQueues(), 0u);
    EXPECT_EQ(manager->NumChoreoQueuesInPass(0), 0u);
    EXPECT_EQ(manager->NumChoreoQueuesInPass(1), 0u);
    EXPECT_EQ(manager->NumInRemovalList(), 0u);
    EXPECT_EQ(manager->NumInPassRemovalList(0), 0u);
    EXPECT_EQ(manager->NumInPassRemovalList(1), 0u);
    EXPECT_EQ(manager->AnimTimer(), nullptr);
    EXPECT_EQ(timer->NumAnimManagers(), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(queues[i]->AnimManager(), nullptr);
        EXPECT_EQ(queues[i]->NumChoreoHandlers(), 0u); // Shutdown(true)
        EXPECT_EQ(queues[i]->NumChoreoRequests(), 0u);
        // Exactly one call per handler: Shutdown must not end the same handler twice, even for the
        // queue that was also in a pass or on a removal list.
        EXPECT_EQ(runtimetest::Count(log, "h" + std::to_string(i) + ".Handle(false)"), 1);
    }
}

TEST_F(AnimManager, UpdatesBothPassesAtTheFrameTimeAndNothingWithoutATimer) {
    runtimetest::tLog log;
    runtimetest::cTestCharacter character(false);
    cKJAutoRefCount<runtimetest::cRecordingHandler> handler(new runtimetest::cRecordingHandler(2, "h", &log));
    character.queue->AddChoreoHandler(handler);
    cKJAutoRefCount<runtimetest::cCountingOutlet> outlet(new runtimetest::cCountingOutlet("o", &log));
    character.queue->AddChannelOutlet(outlet);
    character.queue->AddToSecondPass(outlet);
    cKJAutoRefCount<cIChoreoRequest> request = Create<cIChoreoRequest>(0xC9DE69B6, cIChoreoRequest::kIID);
    character.queue->AddChoreoRequest(request);
    // Setting up the queue may already have made entries; only those of the update count.
    log.clear();
    // Reset leaves the timer standing still, so the update sees exactly 70.
    character.timer->Reset(70);
    character.manager->AnimUpdate(true, true);
    // Pass 0 runs to its end before pass 1 starts, and within a pass the handler comes before the
    // outlet. The outlet shows up twice because it was also added to the second pass.
    EXPECT_EQ(log, (runtimetest::tLog{"h.AnimUpdate", "o.AnimUpdate", "h.AnimUpdate", "o.AnimUpdate"}));
    EXPECT_EQ(request->CurrentTicks(), 70);
    log.clear();
    character.manager->SetAnimTimer(nullptr);
    // Without a timer the update moves nothing, but it still works off the removal lists, so the
    // queue leaves pass 1.
    character.manager->AddToPassRemovalList(character.queue, 1);
    character.manager->AnimUpdate(true, true);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(character.manager->NumChoreoQueuesInPass(1), 0u);
}

// The manager is destroyed without a Shutdown, so the destructor alone has to clear the queue's
// pointer to it and leave the timer. Both outlive it here and would otherwise point to freed
// memory.
TEST_F(AnimManager, TheDestructorClearsTheQueuesManagerAndLeavesTheTimer) {
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    cKJAutoRefCount<cAnimTimer> timer(new cAnimTimer());
    {
        cKJAutoRefCount<cAnimManager> manager(new cAnimManager());
        manager->SetAnimTimer(timer);
        manager->AddChoreoQueue(queue);
    }
    EXPECT_EQ(queue->AnimManager(), nullptr);
    EXPECT_EQ(timer->NumAnimManagers(), 0u);
}

// The type information the manager writes, kept in memory, and a reader that reads it back in order.
class cTypeInfoWriter final : public cVXPersistBinaryWriter {
public:
    bool WriteTypeInfo(const cVXPersistTypeInfo& info) override {
        infos.push_back(info);
        return true;
    }
    std::vector<cVXPersistTypeInfo> infos;
};

class cTypeInfoReader final : public cVXPersistBinaryReader {
public:
    explicit cTypeInfoReader(std::vector<cVXPersistTypeInfo> infos) : mInfos(std::move(infos)) {}
    cVXPersistTypeInfo ReadTypeInfo() override {
        // Counted before the check for an empty list, so that a read past the end still shows up
        // in the count.
        ++reads;
        if (mInfos.empty()) {
            return {};
        }
        cVXPersistTypeInfo info = mInfos.front();
        mInfos.erase(mInfos.begin());
        return info;
    }
    int reads = 0;

private:
    std::vector<cVXPersistTypeInfo> mInfos;
};

// A manager writes two type infos, first its own and then that of its base extension, and nothing
// about its queue or timer. Reading consumes the same two and so has nothing to restore into the
// new manager.
TEST_F(AnimManager, AWrittenAndReadManagerIsEmpty) {
    runtimetest::cTestCharacter character(false);
    cTypeInfoWriter writer;
    ASSERT_TRUE(character.manager->WriteTo(&writer));
    ASSERT_EQ(writer.infos.size(), 2u);
    EXPECT_STREQ(writer.infos[0].name->ToChar(), "cAnimManager");
    EXPECT_EQ(writer.infos[0].typeId, 0x5AFEEF66u);
    EXPECT_EQ(writer.infos[0].version, 2u);
    EXPECT_STREQ(writer.infos[1].name->ToChar(), "cExtension");
    EXPECT_EQ(writer.infos[1].typeId, 0u);
    EXPECT_EQ(writer.infos[1].version, 3u);
    cKJAutoRefCount<cAnimManager> read(new cAnimManager());
    cTypeInfoReader reader(writer.infos);
    EXPECT_TRUE(read->ReadFrom(&reader));
    EXPECT_EQ(reader.reads, 2);
    EXPECT_EQ(read->NumChoreoQueues(), 0u);
    EXPECT_EQ(read->AnimTimer(), nullptr);
    EXPECT_EQ(read->NumChoreoQueuesInPass(0) + read->NumChoreoQueuesInPass(1), 0u);
}

} // namespace
