/*
 * Exercises the animation system as a service: its identity, the lists of timers and managers,
 * shutdown, the shared noise generator, the frame sampling switch and the random numbers. Most
 * tests obtain the system by class id, as a client would, and feed it test characters that each
 * bring a manager and a timer. The system refers to these by index, and removing one entry shifts
 * the later ones down. The random test stands apart: it needs a new process for each draw, because
 * the seed is taken when a process first uses the generator.
 */
#include "anim/runtime/VXSceneDBAnimSystem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "anim/resources/VXChannelStrategy.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "framework/VXCOM.h"
#include "numerics/VXNumericsCOMDirector.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "testing/VXChildProcess.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::cTestCharacter;

// The animation system made through the module's director, over the runtime's test character.
class AnimSystem : public runtimetest::CharacterFixture {
protected:
    // The numerics director is chained once per process, before the base fixture is set up and
    // before the system is created, so its classes are on offer when a test asks for the noise
    // generator.
    void SetUp() override {
        static const bool sNumerics = [] {
            KJGetCOMDllDirector()->AddDirector(GetKJNumericsCOMDllDirector());
            return true;
        }();
        (void)sNumerics;
        CharacterFixture::SetUp();
        ASSERT_TRUE(VXCOM()->GetClassObject(cSceneDBAnimSystem::kCLSID, cISceneDBAnimSystem::kIID,
                                            mSystem.AsPPVoidParam()));
        ASSERT_NE(mSystem, nullptr);
    }
    void TearDown() override {
        // The framework calls TearDown even when an assertion in SetUp failed, so the pointer can
        // still be null here. The shutdown test has already called Shutdown by this time, so a
        // second call must be harmless.
        if (mSystem != nullptr) {
            SystemService()->Shutdown();
        }
    }

    // The interface does not lead to the service side directly, so the cast goes through the
    // concrete class. That holds because SetUp creates the object by the class id of
    // cSceneDBAnimSystem.
    cIVXSystemService* SystemService() { return static_cast<cSceneDBAnimSystem*>(mSystem.operator->()); }

    // Registers the character's manager and timer the way the application does.
    void Register(cTestCharacter& character) {
        mSystem->AddAnimManager(character.manager);
        mSystem->AddAnimTimer(character.timer);
    }

    cKJAutoRefCount<cISceneDBAnimSystem> mSystem;
};

TEST_F(AnimSystem, IsTheModuleServiceStartedRightAfterTheSceneGraph) {
    cIVXSystemService* service = SystemService();
    EXPECT_EQ(service->GetServiceID(), 0xBAFEED76u);
    EXPECT_EQ(service->GetServicePriority(), 199999);
    EXPECT_EQ(service->GetServiceTickPriority(), 199999);
    // Time is advanced by the code that shows a scene, not by the service.
    EXPECT_TRUE(service->OnTick(1));
    EXPECT_TRUE(service->OnIdle(1));

    // Both ids must lead to the same interface pointer, so clients that ask by either one share
    // one object.
    for (uint32_t iid : {0x5AFEED72u, 0xFAFEED6Cu}) {
        SCOPED_TRACE(iid);
        cKJAutoRefCount<cISceneDBAnimSystem> same;
        ASSERT_TRUE(service->QueryInterface(iid, same.AsPPVoidParam()));
        EXPECT_EQ(same.operator->(), mSystem.operator->());
    }
    cKJAutoRefCount<cIVXSystemService> asService;
    EXPECT_TRUE(mSystem->QueryInterface(cIVXSystemService::kIID, asService.AsPPVoidParam()));
    EXPECT_EQ(asService.operator->(), service);
    void* none = nullptr;
    EXPECT_FALSE(mSystem->QueryInterface(0x12345678, &none));
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(mSystem->LRUCacheMaxSize(), 6144u);
    EXPECT_EQ(mSystem->NumAnimTimers(), 0u);
    EXPECT_EQ(mSystem->NumAnimManagers(), 0u);
    EXPECT_EQ(mSystem->NumPredictiveMapEntries(), 0u);
}

TEST_F(AnimSystem, ListsKeepEveryAdditionInOrder) {
    cTestCharacter first(false);
    cTestCharacter second(false);
    // The same timer twice: the service does not look for duplicates.
    mSystem->AddAnimTimer(first.timer);
    mSystem->AddAnimTimer(second.timer);
    mSystem->AddAnimTimer(first.timer);
    ASSERT_EQ(mSystem->NumAnimTimers(), 3u);
    EXPECT_EQ(mSystem->IndexOfAnimTimer(first.timer), 0);
    EXPECT_EQ(mSystem->IndexOfAnimTimer(second.timer), 1);
    EXPECT_EQ(mSystem->AnimTimer(2), static_cast<cIAnimTimerFull*>(first.timer.operator->()));
    mSystem->RemoveAnimTimer(0);
    EXPECT_EQ(mSystem->IndexOfAnimTimer(first.timer), 1);
    mSystem->RemoveAnimTimer(1);
    EXPECT_EQ(mSystem->IndexOfAnimTimer(first.timer), -1);

    mSystem->AddAnimManager(second.manager);
    mSystem->AddAnimManager(first.manager);
    EXPECT_EQ(mSystem->IndexOfAnimManager(first.manager), 1);
    // The const reference selects the const overloads, which must see the same list. A null
    // manager is simply not found.
    const cISceneDBAnimSystem& constant = *mSystem;
    EXPECT_EQ(constant.AnimManager(0), static_cast<const cIAnimManagerFull*>(second.manager.operator->()));
    EXPECT_EQ(constant.IndexOfAnimManager(nullptr), -1);
}

// With detach, the manager is unlinked from its timer, and the timer leaves the service if no
// manager is left on it. Without detach, only the manager's list entry goes and the link stays as
// it was.
TEST_F(AnimSystem, RemovingAManagerWithDetachTakesItsLastTimerAlong) {
    struct Case {
        const char* name;
        bool detach;
        bool timerStays;
    };
    for (const Case& c : {Case{"detached", true, false}, Case{"kept linked", false, true}}) {
        SCOPED_TRACE(c.name);
        cTestCharacter character(false);
        Register(character);
        mSystem->RemoveAnimManager(0, c.detach);
        EXPECT_EQ(mSystem->NumAnimManagers(), 0u);
        EXPECT_EQ(mSystem->NumAnimTimers(), c.timerStays ? 1u : 0u);
        EXPECT_EQ(character.timer->NumAnimManagers(), c.timerStays ? 1u : 0u);
        EXPECT_EQ(character.manager->AnimTimerFull(),
                  c.timerStays ? static_cast<cIAnimTimerFull*>(character.timer.operator->()) : nullptr);
        // Both rounds use the same system, so a timer kept by one must be gone before the next
        // counts from zero.
        while (mSystem->NumAnimTimers() > 0) {
            mSystem->RemoveAnimTimer(0);
        }
    }

    // A timer that still drives another manager stays.
    cTestCharacter first(false);
    cTestCharacter second(false);
    // Both managers now hang on first's timer. Removing first's manager, at index 0, lowers the
    // timer's count from two to one, so the timer must stay registered.
    second.manager->SetAnimTimer(first.timer);
    Register(first);
    mSystem->AddAnimManager(second.manager);
    mSystem->RemoveAnimManager(0, true);
    EXPECT_EQ(mSystem->NumAnimTimers(), 1u);
    EXPECT_EQ(first.timer->NumAnimManagers(), 1u);
    EXPECT_EQ(mSystem->AnimManager(0), static_cast<cIAnimManagerFull*>(second.manager.operator->()));
}

TEST_F(AnimSystem, FindsTheManagerOfASceneNode) {
    cTestCharacter character(false);
    cKJAutoRefCount<nVXSceneGraph::cSceneNode> scene(new nVXSceneGraph::cSceneNode());
    cKJAutoRefCount<nVXSceneGraph::cSceneNode> other(new nVXSceneGraph::cSceneNode());
    // The node knows its manager as an extension, and the look-up matches on that. The node
    // without the extension gives null, although a manager is registered.
    scene->AddExtension(character.manager.operator->());
    mSystem->AddAnimManager(character.manager);
    EXPECT_EQ(mSystem->AnimManager(static_cast<const nVXSceneGraph::cISceneNode*>(scene.operator->())),
              static_cast<cIAnimManagerFull*>(character.manager.operator->()));
    EXPECT_EQ(mSystem->AnimManager(static_cast<const nVXSceneGraph::cISceneNode*>(other.operator->())),
              nullptr);
    mSystem->RemoveAnimManager(0, false);
    scene->RemoveExtension(character.manager.operator->());
}

TEST_F(AnimSystem, ShutdownStopsAndDropsEveryTimerAndManagerAndEmptiesTheCaches) {
    cTestCharacter first(false);
    cTestCharacter second(false);
    Register(first);
    Register(second);
    // The timers run before the shutdown, so that the checks below show them being stopped and not
    // merely dropped from the list.
    first.timer->Start();
    second.timer->Start();
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    mSystem->UpdateCache(resource, false);
    mSystem->AddFollowerAnim({1, 2}, {3, 4}, nullptr, nullptr);

    EXPECT_TRUE(SystemService()->Shutdown());
    EXPECT_EQ(mSystem->NumAnimManagers(), 0u);
    EXPECT_EQ(mSystem->NumAnimTimers(), 0u);
    EXPECT_FALSE(first.timer->IsRunning());
    EXPECT_FALSE(second.timer->IsRunning());
    // The test characters keep their managers and timers alive past the shutdown, which makes it
    // possible to see that the link between them was cut and the queues were emptied.
    EXPECT_EQ(first.manager->AnimTimerFull(), nullptr);
    EXPECT_EQ(first.manager->NumChoreoQueues(), 0u);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 0u);
    EXPECT_FALSE(resource->IsCached());
    EXPECT_EQ(mSystem->NumPredictiveMapEntries(), 0u);
}

TEST_F(AnimSystem, NoiseIsOneSharedGeneratorInitialisedOnce) {
    nVXNumerics::cIPerlinNoise* noise = mSystem->Noise();
    ASSERT_NE(noise, nullptr);
    EXPECT_TRUE(noise->IsInitialized(1));
    EXPECT_FALSE(noise->IsInitialized(2));
    std::vector<float> values;
    for (float x : {0.25f, 1.5f, 7.75f}) {
        values.push_back(noise->Noise1(x));
    }
    // The second call must return the same object without setting it up again, so the three
    // samples taken before it have to repeat exactly.
    EXPECT_EQ(mSystem->Noise(), noise);
    // A second Init would have drawn new tables from the clock.
    EXPECT_EQ(values, (std::vector<float>{noise->Noise1(0.25f), noise->Noise1(1.5f), noise->Noise1(7.75f)}));
}

TEST_F(AnimSystem, FrameSamplingSwitchesTheSharedRotationStrategy) {
    // Enabled first and disabled last, because the strategy is shared by the whole process and is
    // left switched off for the tests that follow.
    for (bool enabled : {true, false}) {
        mSystem->SetFrameSamplingEnabled(enabled);
        EXPECT_EQ(cChannelStrategyQ::GetChannelStrategy()->IsFrameSamplingEnabled(), enabled);
    }
}

// The first numbers a fresh service of a new process draws, sent back through a pipe.
std::vector<uint32_t> NumbersOfAFreshProcess() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const int status = vx::testing::RunInChild([&] {
        close(fds[0]);
        cKJAutoRefCount<cSceneDBAnimSystem> system(new cSceneDBAnimSystem());
        uint32_t numbers[4];
        for (uint32_t& number : numbers) {
            number = system->RandomInt();
        }
        // The fraction is checked in the child and reported through the exit status, since only
        // the four integers go through the pipe.
        const float fraction = system->RandomFraction();
        const bool written = write(fds[1], numbers, sizeof(numbers)) == static_cast<ssize_t>(sizeof(numbers));
        close(fds[1]);
        return written && fraction >= 0.0f && fraction <= 1.0f ? 0 : 1;
    });
    // The parent must close its own writing end before reading. Otherwise a child that wrote
    // nothing would leave the read waiting for ever instead of ending with zero bytes.
    close(fds[1]);
    std::vector<uint32_t> numbers(4);
    EXPECT_EQ(read(fds[0], numbers.data(), sizeof(uint32_t) * 4), static_cast<ssize_t>(sizeof(uint32_t) * 4));
    close(fds[0]);
    EXPECT_EQ(status, 0);
    return numbers;
}

// Compares four numbers and not one, so that a chance match between two differently seeded
// sequences is very unlikely.
TEST(AnimSystemRandom, TwoProcessesDrawDifferentNumbers) {
    const std::vector<uint32_t> first = NumbersOfAFreshProcess();
    // The seed comes from the calendar time and the processor clock; a second apart, the times differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const std::vector<uint32_t> second = NumbersOfAFreshProcess();
    EXPECT_NE(first, second);
}

} // namespace
