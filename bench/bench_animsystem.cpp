// The animation system in one run. The frame budget: N characters of 60 bones in one scene, each playing
// an idle loop and a gesture blended by weight, the gesture driving one IK arm chain, and each looking at
// a moving target, advanced the way the code that shows a scene does it (the timer's UpdateFrameTime,
// then the manager's AnimUpdate with both flags), on one core; the counter "characters_in_4ms" is how
// many such characters fit a quarter of a 60 Hz frame (with argument 1, sampling whole frames). The same N in
// Cal3D 0.11 (two cycles blended by CalMixer::blendCycle, CalModel::update, no IK) is the peer. Then the
// service's LRU cache (UpdateCache and CachedAnimResource) against an LRU of std::list and std::unordered_map
// over the same ids and sizes.
#include <benchmark/benchmark.h>

#include <cal3d/cal3d.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/runtime/VXActiveAnimLookAt.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoRequestLookAt.h"
#include "anim/runtime/VXIKChain.h"
#include "anim/runtime/VXIKStrategy.h"
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "bench/VXBenchAnimCharacter.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGTransformNodeT.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cTransformNode;

constexpr float kDuration = 2000.0f;
constexpr int kKeys = static_cast<int>(kDuration / nVXBenchAnim::kKeySpacing) + 1;
constexpr float kIdleWeight = 0.6f;
constexpr float kGestureWeight = 0.4f;
constexpr double kBudgetSeconds = 0.004;

// The 60 bones: the look-at's spine and head, both arms and legs, five fingers of three joints on each
// hand, and the rest as face bones under the head.
struct tBone {
    std::string tag;
    int parent;
};

std::vector<tBone> Skeleton() {
    std::vector<tBone> bones;
    const auto add = [&](const std::string& tag, int parent) {
        bones.push_back({tag, parent});
        return static_cast<int>(bones.size()) - 1;
    };
    int at = add("root_trans", -1);
    at = add("root_rot", at);
    const int root = at;
    for (const char* tag : {"spine0", "spine1", "spine2"}) {
        at = add(tag, at);
    }
    const int chest = at;
    const int neck = add("neck", chest);
    const int head = add("head", neck);
    add("head_grip", head);
    for (const char* side : {"l_", "r_"}) {
        const std::string s(side);
        const int upper = add(s + "upperarm", chest);
        const int fore = add(s + "forearm", upper);
        const int hand = add(s + "hand", fore);
        for (int finger = 0; finger < 5; ++finger) {
            int joint = hand;
            for (int j = 0; j < 3; ++j) {
                joint = add(s + "finger" + std::to_string(finger) + std::to_string(j), joint);
            }
        }
        const int thigh = add(s + "thigh", root);
        const int calf = add(s + "calf", thigh);
        add(s + "foot", calf);
    }
    for (int face = 0; static_cast<int>(bones.size()) < nVXBenchAnim::kBones; ++face) {
        add("face" + std::to_string(face), head);
    }
    return bones;
}

// A rotation channel with a key every 33 ticks on every bone (the shared key pattern of animation
// `pattern`); the gesture also carries the left arm's IK chain with its target, pole and hand rotation.
cKJAutoRefCount<cIAnimResource> MakeAnimation(int pattern, bool gesture) {
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    resource->SetDurationTicks(kDuration);
    cKJAutoRefCount<cIAnimTarget> target(new cAnimTarget());
    target->SetAnimType(1);
    const std::vector<tBone> bones = Skeleton();
    for (int bone = 0; bone < nVXBenchAnim::kBones; ++bone) {
        cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
        channel->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
        channel->SetName(bones[static_cast<size_t>(bone)].tag.c_str());
        for (uint32_t c = 0; c < 3; ++c) {
            for (int k = 0; k < kKeys; ++k) {
                const int component = static_cast<int>(c);
                const float value = 0.2f * nVXBenchAnim::Angle(pattern, bone, k, component);
                const float slope = 0.2f *
                                    (nVXBenchAnim::Angle(pattern, bone, k + 1, component) -
                                     nVXBenchAnim::Angle(pattern, bone, k, component)) /
                                    nVXBenchAnim::kKeySpacing;
                channel->AddKeyFrame(static_cast<float>(k) * nVXBenchAnim::kKeySpacing, value, slope, slope,
                                     c, false);
            }
        }
        channel->ComputeIsDataStatic();
        target->AddSharedChannel(channel);
    }
    if (gesture) {
        const float from[3] = {0.3f, 0.3f, 1.2f};
        const float to[3] = {0.3f, 0.4f, 1.0f};
        const float pole[3] = {0.3f, -1.0f, 1.4f};
        const float none[3] = {0.0f, 0.0f, 0.0f};
        const float turn[3] = {0.0f, 20.0f, 10.0f};
        target->AddSharedChannel(
            nVXBenchAnim::TwoKeys(cChannelTypeXYZ::GetChannelType(), 0xFB5B3383, "l_hand_ikctr", from, to));
        target->AddSharedChannel(
            nVXBenchAnim::TwoKeys(cChannelTypeXYZ::GetChannelType(), 0xFB5B3383, "l_arm_ikpole", pole, pole));
        target->AddSharedChannel(
            nVXBenchAnim::TwoKeys(cChannelTypeQ::GetChannelType(), 0x9B5B3506, "l_hand_ikrot", none, turn));
        cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
        target->AddIKChain(nVXBenchAnim::ArmChain("l_", strategy));
    }
    resource->AddAnimTarget(target);
    return cKJAutoRefCount<cIAnimResource>(static_cast<cIAnimResource*>(resource.operator->()));
}

struct tAnimations {
    cKJAutoRefCount<cIAnimResource> idle;
    cKJAutoRefCount<cIAnimResource> gesture;
};

const tAnimations& Animations() {
    static const tAnimations sAnimations = [] {
        nVXBenchAnim::Env();
        return tAnimations{MakeAnimation(0, false), MakeAnimation(1, true)};
    }();
    return sAnimations;
}

// One character of the scene: its bones with bone data, its queue with the four handlers under the
// scene's manager, the two animations playing forever at constant weights and a look at a target node.
struct Character {
    explicit Character(cAnimManager* manager) {
        nVXBenchAnim::Env();
        object = new cTransformNode();
        for (const tBone& entry : Skeleton()) {
            cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
            bone->SetTag(entry.tag.c_str());
            bone->SetTranslation(
                cVector3f(0.0f, entry.parent < 0 ? 0.0f : 0.1f, entry.parent < 0 ? 0.9f : 0.05f));
            cKJAutoRefCount<nVXSceneGraph::cBoneDataExtension> data(new nVXSceneGraph::cBoneDataExtension());
            bone->AddExtension(data);
            nVXSceneGraph::cICompositionTreeNode* parent =
                entry.parent < 0 ? static_cast<nVXSceneGraph::cICompositionTreeNode*>(object.operator->())
                                 : bones[static_cast<size_t>(entry.parent)].operator->();
            parent->AddChild(bone);
            bones.push_back(bone);
        }
        target = new cTransformNode();
        object->AddChild(target);
        queue = new cChoreoQueue();
        object->AddExtension(queue.operator->());
        for (uint32_t clsid : {cChoreoHandlerLoco::kCLSID, cChoreoHandlerAnim::kCLSID,
                               cChoreoHandlerIK::kCLSID, cChoreoHandlerEvent::kCLSID}) {
            cKJAutoRefCount<cIChoreoHandler> handler;
            VXCOM()->GetClassObject(clsid, cIChoreoHandler::kIID, handler.AsPPVoidParam());
            queue->AddChoreoHandler(handler);
        }
        queue->InitBoneMap(false);
        queue->InitObjectTransformFromSkeleton();
        manager->AddChoreoQueue(queue.operator->());
        Play(Animations().idle, kIdleWeight);
        Play(Animations().gesture, kGestureWeight);

        VXCOM()->GetClassObject(cChoreoRequestLookAt::kCLSID, cIChoreoRequestLookAt::kIID,
                                look.AsPPVoidParam());
        look->SetStartTicks(0);
        look->SetRemainingHoldTicks(cIChoreoRequestLookAt::kHoldForeverTicks);
        look->SetSpineTwistEnabled(true);
        look->AddOtherObject(target, nullptr);
        queue->AddChoreoRequest(look);
    }
    ~Character() { queue->Shutdown(true); }

    void Play(cIAnimResource* resource, float weight) {
        cKJAutoRefCount<cIChoreoRequestAnim> request;
        VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                request.AsPPVoidParam());
        request->SetAnimResource(resource);
        request->SetStartTicks(0);
        request->SetNumLoops(cIChoreoRequest::kLoopForever);
        request->SetExpirationRule(cIChoreoRequest::kExpireNever);
        request->SetPriority(4);
        cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
        function->Init(kBlendDataWeight, kBlendTypeInside, weight, weight, weight, 0.0f, 0.0f, kForeverTicks,
                       false, 0.0f, 0.0f, 0.0f, 0.0f);
        request->SetWeightBlendFunction(function);
        request->SetWeight(weight);
        queue->AddChoreoRequest(request);
    }

    // The number of running animations of the IK handler: the arm chain's and the look-at's.
    uint32_t RunningIK() {
        cKJAutoRefCount<cIChoreoHandlerIK> ik;
        queue->QIChoreoHandler(cIChoreoHandlerIK::kIID, ik.AsPPVoidParam(), 0);
        return ik == nullptr ? 0 : static_cast<cIChoreoHandler*>(ik.operator->())->NumActiveAnims();
    }

    cKJAutoRefCount<cTransformNode> object;
    cKJAutoRefCount<cTransformNode> target;
    std::vector<cKJAutoRefCount<cTransformNode>> bones;
    cKJAutoRefCount<cChoreoQueue> queue;
    cKJAutoRefCount<cIChoreoRequestLookAt> look;
};

// Argument 1 set: the rotation channels take their nearest frame (the service's frame-sampling switch).
void BM_FrameBudget(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    cKJAutoRefCount<cSceneDBAnimSystem> system(new cSceneDBAnimSystem());
    system->SetFrameSamplingEnabled(state.range(1) != 0);
    cKJAutoRefCount<cAnimManager> manager(new cAnimManager());
    cKJAutoRefCount<cAnimTimer> timer(new cAnimTimer());
    manager->SetAnimTimer(timer);
    std::vector<std::unique_ptr<Character>> characters;
    for (int i = 0; i < count; ++i) {
        characters.push_back(std::make_unique<Character>(manager));
    }
    timer->Start();
    timer->UpdateFrameTime();
    manager->AnimUpdate(true, true);
    // The arm chain and the look-at (with its head and spine chains) run on every character.
    if (characters.front()->RunningIK() < 2) {
        state.SkipWithError("the IK animations did not start");
    }
    int32_t frames = 0;
    for (auto _ : state) {
        const float a = std::sin(0.05f * static_cast<float>(++frames));
        for (const auto& character : characters) {
            character->target->SetTranslation(cVector3f(2.0f * std::sin(a), 0.3f, 0.8f + 2.0f * std::cos(a)));
        }
        timer->UpdateFrameTime();
        manager->AnimUpdate(true, true);
    }
    benchmark::DoNotOptimize(characters[0]->bones[10]->Transform());
    // N characters take the measured time per frame, so the budget holds N × 4 ms / that time.
    state.counters["characters_in_4ms"] = benchmark::Counter(static_cast<double>(count) * kBudgetSeconds *
                                                                 static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * count);
    characters.clear();
    manager->Shutdown();
    system->SetFrameSamplingEnabled(false);
}
BENCHMARK(BM_FrameBudget)->Args({100, 0})->Args({200, 0})->Args({100, 1})->Unit(benchmark::kMicrosecond);

void BM_Cal3DFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<int> ids;
    std::unique_ptr<CalCoreModel> core = nVXBenchAnim::Cal3DCharacter(2, kDuration, kKeys, ids);
    std::vector<std::unique_ptr<CalModel>> models;
    for (int i = 0; i < count; ++i) {
        models.push_back(std::make_unique<CalModel>(core.get()));
        models.back()->getMixer()->blendCycle(ids[0], kIdleWeight, 0.0f);
        models.back()->getMixer()->blendCycle(ids[1], kGestureWeight, 0.0f);
    }
    for (auto _ : state) {
        for (const auto& model : models) {
            model->update(nVXBenchAnim::kFrameTicks * 0.001f);
        }
    }
    benchmark::DoNotOptimize(models[0]->getSkeleton()->getVectorBone()[10]->getRotation());
    state.SetItemsProcessed(state.iterations() * count);
    models.clear();
}
BENCHMARK(BM_Cal3DFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// The cache workload: 1,000 editable animations (size 50, so 122 fit the default maximum) with random
// ids, and one access sequence (Zipf-like, a few animations often, many rarely); each access looks the id
// up and then touches or adds the resource.
constexpr int kResources = 1000;
constexpr int kAccesses = 100000;

struct tCacheWorkload {
    std::vector<cKJAutoRefCount<cIAnimResource>> resources;
    std::vector<uint32_t> sequence;
};

const tCacheWorkload& Workload() {
    static const tCacheWorkload sWorkload = [] {
        nVXBenchAnim::Env();
        tCacheWorkload made;
        std::mt19937 random(4321);
        for (int i = 0; i < kResources; ++i) {
            cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
            resource->SetKey(cVXPersistResourceKey(cAnimResource::kCLSID, 0, random(), random()));
            made.resources.emplace_back(static_cast<cIAnimResource*>(resource.operator->()));
        }
        std::exponential_distribution<double> rank(1.0 / 120.0);
        for (int i = 0; i < kAccesses; ++i) {
            made.sequence.push_back(static_cast<uint32_t>(rank(random)) % kResources);
        }
        return made;
    }();
    return sWorkload;
}

void BM_AnimSystemCache(benchmark::State& state) {
    const tCacheWorkload& workload = Workload();
    cKJAutoRefCount<cSceneDBAnimSystem> system(new cSceneDBAnimSystem());
    std::vector<tAnimID> ids;
    for (const auto& resource : workload.resources) {
        ids.push_back(resource->AnimID());
    }
    uint32_t hits = 0;
    for (auto _ : state) {
        for (uint32_t index : workload.sequence) {
            cIAnimResource* found = nullptr;
            if (system->CachedAnimResource(ids[index], nullptr, &found) && found != nullptr) {
                ++hits;
                found->Release();
            }
            system->UpdateCache(workload.resources[index], false);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_rate"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * kAccesses);
    state.SetItemsProcessed(state.iterations() * kAccesses);
    system->ClearLRUCache();
}
BENCHMARK(BM_AnimSystemCache)->Unit(benchmark::kMicrosecond);

// The peer: the textbook LRU, a std::list in use order and a std::unordered_map from the id to the list
// position, bounded by the same sizes and holding the same references.
class cListLRU {
public:
    explicit cListLRU(uint32_t maximum) : mMaximum(maximum) {}
    ~cListLRU() {
        for (cIAnimResource* resource : mOrder) {
            resource->Release();
        }
    }

    cIAnimResource* Find(const tAnimID& id) {
        const auto found = mPlaces.find(id);
        if (found == mPlaces.end()) {
            return nullptr;
        }
        (*found->second)->AddRef();
        return *found->second;
    }
    void Touch(cIAnimResource* resource) {
        const tAnimID id = resource->AnimID();
        const auto found = mPlaces.find(id);
        if (found != mPlaces.end()) {
            mOrder.splice(mOrder.begin(), mOrder, found->second);
            return;
        }
        resource->AddRef();
        mOrder.push_front(resource);
        mPlaces.emplace(id, mOrder.begin());
        mTotal += resource->Size();
        while (mTotal > mMaximum && !mOrder.empty()) {
            cIAnimResource* last = mOrder.back();
            mTotal -= last->Size();
            mPlaces.erase(last->AnimID());
            mOrder.pop_back();
            last->Release();
        }
    }

private:
    struct tHash {
        size_t operator()(const tAnimID& id) const {
            return std::hash<uint64_t>()((uint64_t{id.instance} << 32) | id.secondInstance);
        }
    };
    uint32_t mMaximum;
    uint32_t mTotal = 0;
    std::list<cIAnimResource*> mOrder;
    std::unordered_map<tAnimID, std::list<cIAnimResource*>::iterator, tHash> mPlaces;
};

void BM_ListAndMapLRU(benchmark::State& state) {
    const tCacheWorkload& workload = Workload();
    cListLRU cache(cSceneDBAnimSystem::kDefaultLRUCacheMaxSize);
    std::vector<tAnimID> ids;
    for (const auto& resource : workload.resources) {
        ids.push_back(resource->AnimID());
    }
    uint32_t hits = 0;
    for (auto _ : state) {
        for (uint32_t index : workload.sequence) {
            if (cIAnimResource* found = cache.Find(ids[index])) {
                ++hits;
                found->Release();
            }
            cache.Touch(workload.resources[index]);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hit_rate"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * kAccesses);
    state.SetItemsProcessed(state.iterations() * kAccesses);
}
BENCHMARK(BM_ListAndMapLRU)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
