// The choreography queue's hot paths in one run: the bone map's look-up by hash id on a 20-bone
// character against std::unordered_map<uint32_t, void*>::find on the same keys, and one frame of the
// animation timer and manager over 1,000 queues (four handlers and one request each, no channels), whose
// time is to be compared with the 16.7 ms of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "anim/resources/VXChoreoRequest.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXSceneGraph::cTransformNode;

// The position in this list is the bone's index throughout: kParents, Character::bones and Keys()
// all follow the same order.
constexpr const char* kBoneTags[20] = {"root_trans", "root_rot",   "spine0",    "spine1",     "spine2",
                                       "neck",       "head",       "head_grip", "l_upperarm", "l_forearm",
                                       "l_hand",     "r_upperarm", "r_forearm", "r_hand",     "l_thigh",
                                       "l_calf",     "l_foot",     "r_thigh",   "r_calf",     "r_foot"};
// Index of each bone's parent, with -1 for the object node. A parent's index is smaller than its
// child's, so it already exists when the child is attached. Entry 8, l_upperarm, has parent 4,
// spine2.
constexpr int kParents[20] = {-1, 0, 1, 2, 3, 4, 5, 6, 4, 8, 9, 4, 11, 12, 1, 14, 15, 1, 17, 18};
constexpr int kQueues = 1000;
// Whole milliseconds, slightly less than the 16.7 ms of a real 60 Hz frame.
constexpr int32_t kFrameMilliseconds = 16;

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        framework.COM().RealInit();
        // The one pool instance is stored in both manager caches before it is initialised.
        // Character and the queue benchmark call Env() before they create a node, so this setup is
        // complete by then.
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
    }
    vx::testing::FakeFrameWork framework;
};

Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// The 20-bone character of the runtime tests: tagged transform nodes with bone data under an object node
// that carries the queue.
struct Character {
    Character() {
        Env();
        object = new cTransformNode();
        for (int i = 0; i < 20; ++i) {
            cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
            bone->SetTag(kBoneTags[i]);
            cKJAutoRefCount<nVXSceneGraph::cBoneDataExtension> data(new nVXSceneGraph::cBoneDataExtension());
            bone->AddExtension(data);
            // A negative parent index hangs the bone on the object node. Both branches are brought
            // to the same base pointer type so that the conditional has one type.
            nVXSceneGraph::cICompositionTreeNode* parent =
                kParents[i] < 0 ? static_cast<nVXSceneGraph::cICompositionTreeNode*>(object.operator->())
                                : bones[kParents[i]].operator->();
            parent->AddChild(bone);
            bones.push_back(bone);
        }
        // The queue comes last: the whole bone tree already hangs under the object, and the queue
        // is attached to that object, before InitBoneMap is called.
        queue = new cChoreoQueue();
        object->AddExtension(queue.operator->());
        queue->InitBoneMap(false);
    }
    // The destructor body runs before the members are released, so the queue shuts down while the
    // object and its bones still exist.
    ~Character() { queue->Shutdown(true); }

    cKJAutoRefCount<cTransformNode> object;
    std::vector<cKJAutoRefCount<cTransformNode>> bones;
    cKJAutoRefCount<cChoreoQueue> queue;
};

// Hash ids in tag order, so keys[i] belongs to bones[i]. The hashing happens here, outside the
// timed loops.
std::vector<uint32_t> Keys() {
    std::vector<uint32_t> keys;
    for (const char* tag : kBoneTags) {
        keys.push_back(nKJSceneDBAnim::ComputeHashID(tag));
    }
    return keys;
}

// One iteration looks up all 20 keys, so the time shown is for 20 look-ups while the item rate
// counts single ones. The keys are hashes of the character's own tags.
void BM_BoneByHashID(benchmark::State& state) {
    Character character;
    const cIChoreoQueue* queue = character.queue.operator->();
    const std::vector<uint32_t> keys = Keys();
    for (auto _ : state) {
        for (uint32_t key : keys) {
            benchmark::DoNotOptimize(queue->BoneByHashID(key));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_BoneByHashID);

void BM_UnorderedMapFind(benchmark::State& state) {
    // A full character is built here too, so the map holds real bone pointers, one per key, and
    // both benchmarks run over the same data.
    Character character;
    const std::vector<uint32_t> keys = Keys();
    std::unordered_map<uint32_t, void*> map;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        map[keys[i]] = character.bones[i].operator->();
    }
    for (auto _ : state) {
        for (uint32_t key : keys) {
            const auto found = map.find(key);
            // The comparison with end() stays in the measured work because a caller would need it,
            // although each key searched for was inserted above.
            benchmark::DoNotOptimize(found == map.end() ? nullptr : found->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_UnorderedMapFind);

// A timer that advances one 60 Hz frame per update.
class cFrameTimer final : public cAnimTimer {
public:
    // Replaces the elapsed time with a plain counter, so the simulated time does not depend on how
    // fast the machine runs. Nothing in the class moves it; the benchmark loop adds to now.
    int32_t ElapsedTime() const override { return now; }
    int32_t now = 0;
};

void BM_TimerAndManagerUpdate1000Queues(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cAnimManager> manager(new cAnimManager());
    cKJAutoRefCount<cFrameTimer> timer(new cFrameTimer());
    manager->SetAnimTimer(timer);
    // These two vectors keep the nodes and requests referenced throughout the measurement. The
    // queue and handler references in the loop below are local and end with each pass.
    std::vector<cKJAutoRefCount<cTransformNode>> nodes;
    std::vector<cKJAutoRefCount<cIChoreoRequest>> requests;
    for (int i = 0; i < kQueues; ++i) {
        nodes.emplace_back(new cTransformNode());
        cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
        nodes.back()->AddExtension(queue.operator->());
        manager->AddChoreoQueue(queue);
        for (uint32_t clsid : {cChoreoHandlerLoco::kCLSID, cChoreoHandlerAnim::kCLSID,
                               cChoreoHandlerIK::kCLSID, cChoreoHandlerEvent::kCLSID}) {
            cKJAutoRefCount<cIChoreoHandler> handler;
            // The handlers are created through COM by class id, which is why Env() must have
            // registered the director beforehand. The out parameter fills the reference-counted
            // pointer.
            VXCOM()->GetClassObject(clsid, cIChoreoHandler::kIID, handler.AsPPVoidParam());
            queue->AddChoreoHandler(handler);
        }
        cKJAutoRefCount<cIChoreoRequest> request;
        VXCOM()->GetClassObject(0xC9DE69B6, cIChoreoRequest::kIID, request.AsPPVoidParam());
        // A request that could expire would make later iterations cheaper than earlier ones; this
        // rule is set to keep the load the same from frame to frame.
        request->SetExpirationRule(cIChoreoRequest::kExpireNever);
        request->SetStartTicks(0);
        queue->AddChoreoRequest(request);
        requests.push_back(request);
    }
    for (auto _ : state) {
        // The clock moves first, then the timer takes in the new time, and the manager updates
        // last, so each iteration is a new frame and not a repeat of the previous one.
        timer->now += kFrameMilliseconds;
        benchmark::DoNotOptimize(timer->UpdateFrameTime());
        manager->AnimUpdate(true, true);
    }
    // Checks after the run that all 1,000 queues are still in pass 0. If some had moved, the time
    // would describe a different load, so the result is marked as an error.
    if (manager->NumChoreoQueuesInPass(0) != static_cast<uint32_t>(kQueues)) {
        state.SkipWithError("a queue left pass 0");
    }
    state.counters["queues"] = kQueues;
    // Runs while the nodes, requests and timer are still referenced, since the locals are released
    // only when the function returns.
    manager->Shutdown();
}
BENCHMARK(BM_TimerAndManagerUpdate1000Queues)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
