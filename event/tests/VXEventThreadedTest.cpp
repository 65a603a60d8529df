/*
 * Exercises the event library's behaviour types from several threads at once: exact reference
 * counts, a single teardown, attribute maps built on first use and the cached connection manager.
 * RunTogether lines the threads up behind a shared counter, runs the body on each and joins them,
 * so the expectations after it read settled results on the main thread. The types declared here
 * belong to these tests alone, which leaves their lazily made state unbuilt until the threads
 * compete for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXEventTestSupport.h"

using namespace nVXEvent;

namespace {

// Runs `body` on `count` threads that start together.
template <class Body> void RunTogether(int count, Body body) {
    // Captured by reference in the threads, which is valid only because the joins below finish
    // before this frame ends.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // The index is copied, since the loop goes on changing its own while the thread starts.
        threads.emplace_back([&, i] {
            ready.fetch_add(1);
            // Spins until the last thread has arrived, so that thread creation time does not
            // serialise the bodies. With a count of 4 nobody passes before the counter reads 4.
            while (ready.load() < count) {
            }
            body(i);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

class cSharedObject : public cAbstractBehaviorTypeT<cIAbstractBehaviorType, cRefMultiThreaded> {
public:
    // The counter is borrowed and written in the destructor, so it must outlive the object.
    explicit cSharedObject(std::atomic<int>* destructions) : mDestructions(destructions) {}
    ~cSharedObject() override { mDestructions->fetch_add(1); }

private:
    std::atomic<int>* mDestructions;
};

// A chain that only the threaded test touches, so that its maps are built there.
struct cIThreadedBase : cIAbstractBehaviorType {
    class cAttributes : public cAttributesBase<cAttributes, cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(LightColor, nAttributes::kLightColor);
        VX_EVENT_ATTRIBUTE(LightRange, nAttributes::kLightRange);
    };
};
struct cIThreadedLeaf : cIThreadedBase {
    // Declares LightRange again with other flags and adds ViewerFOV, so its map differs from the
    // parent's both in size and in one shared entry.
    class cAttributes : public cAttributesBase<cAttributes, cIThreadedBase> {
    public:
        VX_EVENT_ATTRIBUTE(LightRange, WithFlags(nAttributes::kLightRange, cAttributeInfo::kFlowIn));
        VX_EVENT_ATTRIBUTE(ViewerFOV, nAttributes::kViewerFOV);
    };
};

struct cIThreadedCacheType : cIAbstractBehaviorType {};
// An interface type of its own gives the template an instantiation that no other test here
// touches.
class cThreadedCache : public cAbstractBehaviorTypeT<cIThreadedCacheType, cRefSingleThreaded> {};

} // namespace

TEST(cAbstractBehaviorTypeTThreaded, MultiThreadedCountsStayExactAndTheLastReleaseTearsDownOnce) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cIVXSystemService> service(new cEventSystemService());
    ASSERT_TRUE(framework.AddSystemService(service));
    std::atomic<int> destructions{0};
    auto* object = new cSharedObject(&destructions);
    object->AddRef();
    cKJAutoRefCount<vx::testing::cRecorder> target(new vx::testing::cRecorder("T", nullptr));
    object->ConnectTarget(1, target, 1);
    ASSERT_TRUE(object->HasOutputConnections());

    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    // Each thread holds a reference of its own meanwhile.
    for (int i = 0; i < kThreads; ++i) {
        // Taken before any thread starts, so each final Release below is already paid for.
        object->AddRef();
    }
    RunTogether(kThreads, [&](int) {
        for (int round = 0; round < kRounds; ++round) {
            object->AddRef();
            object->Release();
        }
        object->Release();
    });
    // The main reference plus 4 handed out, less 4 final releases, leaves 1; the 80000 AddRef and
    // Release pairs must cancel out exactly.
    EXPECT_EQ(object->GetRefCount(), 1u);
    EXPECT_TRUE(object->HasOutputConnections());
    EXPECT_EQ(destructions.load(), 0);
    object->DisconnectTarget(1, target, 1);
    EXPECT_FALSE(object->HasOutputConnections());

    // The last references go on several threads at once: exactly one tears the object down.
    for (int i = 1; i < kThreads; ++i) {
        object->AddRef();
    }
    // The main reference and the 3 added make 4, one for each thread, so the count reaches zero
    // inside this call and the object must not be touched afterwards.
    RunTogether(kThreads, [&](int) { object->Release(); });
    EXPECT_EQ(destructions.load(), 1);
}

TEST(cAttributesBaseThreaded, FirstUsesOnSeveralThreadsBuildEachMapOnce) {
    std::vector<size_t> leafSizes(4);
    std::vector<size_t> baseSizes(4);
    std::vector<uint32_t> leafFlags(4);
    RunTogether(4, [&](int i) {
        // Even threads ask for the leaf map first and odd threads for the base map, so both orders
        // of first use compete. Each thread writes only its own slots.
        if (i % 2 == 0) {
            const tAttributeMap& leaf = cIThreadedLeaf::cAttributes::Map();
            leafSizes[i] = leaf.size();
            leafFlags[i] = leaf.at(nAttributes::kLightRange.id).flags;
            baseSizes[i] = cIThreadedBase::cAttributes::Map().size();
        } else {
            baseSizes[i] = cIThreadedBase::cAttributes::Map().size();
            const tAttributeMap& leaf = cIThreadedLeaf::cAttributes::Map();
            leafSizes[i] = leaf.size();
            leafFlags[i] = leaf.at(nAttributes::kLightRange.id).flags;
        }
    });
    for (int i = 0; i < 4; ++i) {
        // The leaf has the base's 4 entries plus ViewerFOV; its LightRange replaces the inherited
        // entry instead of adding a sixth.
        EXPECT_EQ(leafSizes[i], 5u);
        EXPECT_EQ(baseSizes[i], 4u);
        EXPECT_EQ(leafFlags[i], 4u);
    }
    // The leaf's change to the flags must stay in the leaf's map and leave the parent's entry as
    // it was.
    EXPECT_EQ(cIThreadedBase::cAttributes::Map().at(nAttributes::kLightRange.id).flags, 12u);
}

TEST(cAbstractBehaviorTypeTThreaded, TheManagerIsCachedOnceWhenFirstNeededOnSeveralThreads) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cIVXSystemService> service(new cEventSystemService());
    ASSERT_TRUE(framework.AddSystemService(service));
    cKJAutoRefCount<cThreadedCache> object(new cThreadedCache());
    std::vector<cIConnectionManager*> found(4);
    RunTogether(4, [&](int i) { found[i] = object->ConnectionManager(); });
    for (cIConnectionManager* manager : found) {
        EXPECT_EQ(manager, &cConnectionManager::Instance());
    }
    // Four callers share one look-up in the framework, so three of them were served from the
    // cache.
    EXPECT_EQ(framework.LookUps(), 1);
}
