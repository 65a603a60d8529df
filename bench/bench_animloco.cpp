// The locomotion in one run. One tick of a walking character of 60 bones (two forward cycles blended by
// distance, with a turn blend chained to them, through its choreography queue) against Cal3D 0.11 blending
// the same two walk cycles on the same bones with CalMixer::blendCycle and CalModel::update. Then planning
// a 10 m walk over a 20-resource loco set (InitChannelNetwork), to be compared with 50 µs (0.3 % of a 60 Hz
// frame), and the set's turn and velocity look-ups against a linear scan over a flat array of the same
// entries.
#include <benchmark/benchmark.h>

#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bench/VXBenchAnimCharacter.h"
#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/runtime/VXActiveAnimLoco.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXLocoSet.h"
#include "anim/runtime/VXPath.h"
#include "anim/runtime/VXPathStrategy.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cTransformNode;
using namespace nVXBenchAnim;

constexpr float kDuration = 1000.0f;
constexpr int kKeys = static_cast<int>(kDuration / kKeySpacing) + 1;
constexpr float kPi = 3.14159265f;

struct tLoco {
    uint32_t type;
    float distance;
    float velocity;
    float turn;
    float portion;
};

// A locomotion animation; with `keyed` a rotation channel per bone with a key every frame (animation
// number `keyed` − 1 of the key pattern).
cKJAutoRefCount<cIAnimResource> MakeAnimation(const tLoco& loco, int keyed) {
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    resource->SetDurationTicks(kDuration);
    if (keyed > 0) {
        cKJAutoRefCount<cIAnimTarget> target(new cAnimTarget());
        target->SetAnimType(1);
        for (int bone = 0; bone < kBones; ++bone) {
            cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
            channel->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
            channel->SetName(BoneName(bone).c_str());
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < kKeys; ++k) {
                    channel->AddKeyFrame(static_cast<float>(k) * kKeySpacing, Angle(keyed - 1, bone, k, c), 0.0f,
                                         0.0f, static_cast<uint32_t>(c), false);
                }
            }
            channel->ComputeIsDataStatic();
            target->AddSharedChannel(channel);
        }
        resource->AddAnimTarget(target);
    }
    resource->SetLocoType(loco.type);
    resource->SetLocoDistance(loco.distance);
    resource->SetVelocityMPT(loco.velocity);
    resource->SetTurnRotation(loco.turn);
    resource->SetLocoCyclePortionCompleted(loco.portion);
    return cKJAutoRefCount<cIAnimResource>(static_cast<cIAnimResource*>(resource.operator->()));
}

// Twenty entries: standing, four starts, four stops, two turns in place, two steps, the step partner,
// four forward cycles of two gaits and two turn blends.
const std::vector<tLoco>& SetEntries() {
    static const std::vector<tLoco> sEntries = {
        {1, 0.0f, 0.0f, 0.0f, 0.0f},          {6, 1.0f, 0.001f, 0.0f, 0.0f},      {6, 1.0f, 0.001f, kPi / 2, 0.0f},
        {6, 1.0f, 0.001f, -kPi / 2, 0.5f},    {6, 1.2f, 0.001f, -kPi, 0.0f},      {7, 1.0f, 0.001f, 0.0f, 0.0f},
        {7, 1.0f, 0.001f, kPi / 2, 0.5f},     {7, 1.0f, 0.001f, -kPi / 2, 0.0f},  {7, 1.2f, 0.001f, -kPi, 0.5f},
        {8, 0.0f, 0.001f, kPi / 2, 0.0f},     {8, 0.0f, 0.001f, -kPi, 0.0f},      {9, 0.6f, 0.001f, 0.0f, 0.0f},
        {9, 0.6f, 0.001f, kPi / 4, 0.0f},     {10, 0.0f, 0.0f, 0.0f, 0.0f},       {11, 1.2f, 0.0012f, 0.0f, 0.0f},
        {11, 1.6f, 0.0018f, 0.0f, 0.0f},      {12, 1.4f, 0.0014f, 0.0f, 0.0f},    {12, 1.9f, 0.0022f, 0.0f, 0.0f},
        {30, 0.0f, 0.0f, 0.0f, 0.0f},         {31, 0.0f, 0.0f, 0.0f, 0.0f}};
    return sEntries;
}

// With `keyed` the two type-11 cycles and the first turn blend play keyed bones.
cKJAutoRefCount<cLocoSet> MakeSet(bool keyed) {
    cKJAutoRefCount<cLocoSet> set(new cLocoSet());
    int forward = 0;
    for (const tLoco& entry : SetEntries()) {
        int animation = 0;
        if (keyed && entry.type == 11) {
            animation = ++forward;
        } else if (keyed && entry.type == 30) {
            animation = 1;
        }
        set->AddLocoResource(MakeAnimation(entry, animation), 1.0f);
    }
    return set;
}

cKJAutoRefCount<cIPath> StraightPath(float length) {
    cKJAutoRefCount<cIPath> path;
    VXCOM()->GetClassObject(cPath::kCLSID, cIPath::kIID, path.AsPPVoidParam());
    path->AddWayPoint(cVector3f(0.0f), 0, 0);
    path->AddWayPoint(cVector3f(0.0f, length, 0.0f), 0, 0);
    path->SetPathStrategy(cKJAutoRefCount<cIPathStrategy>(cPathStrategyLinear::GetPathStrategy()));
    path->UpdatePathData();
    return path;
}

// The shared character with the locomotion set current in its locomotion handler.
struct Character : nVXBenchAnim::cCharacter {
    explicit Character(cILocoSet* set) : cCharacter(true) {
        queue->QIChoreoHandler(cIChoreoHandlerLoco::kIID, locoHandler.AsPPVoidParam(), 0);
        locoHandler->AddLocoSet(set);
        locoHandler->SetCurrentLocoSet(set);
    }

    cKJAutoRefCount<cIChoreoRequestLoco> Walk(float length, float velocity) {
        cKJAutoRefCount<cIChoreoRequestLoco> request;
        VXCOM()->GetClassObject(cChoreoRequestLoco::kCLSID, cIChoreoRequestLoco::kIID, request.AsPPVoidParam());
        request->SetPath(StraightPath(length));
        request->SetVelocityMPT(velocity);
        request->SetStartTicks(0);
        request->SetWeight(1.0f);
        request->SetPriority(4);
        return request;
    }

    cKJAutoRefCount<cIChoreoHandlerLoco> locoHandler;
};

// Per tick: the request, its cycles, the two forward animations and the turn blend on 60 bones.
void BM_WalkingCharacter60Bones(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cLocoSet> set = MakeSet(true);
    Character character(set);
    // Between the two forward velocities, on a path long enough never to end.
    cKJAutoRefCount<cIChoreoRequestLoco> walk = character.Walk(1.0e6f, 0.0015f);
    character.queue->AddChoreoRequest(walk);
    int32_t ticks = 0;
    // Past the start turn.
    for (int i = 0; i < 200; ++i) {
        ticks += kFrameTicks;
        character.queue->AnimUpdate(ticks, 0, true, true, 0);
    }
    for (auto _ : state) {
        ticks += kFrameTicks;
        character.queue->AnimUpdate(ticks, 0, true, true, 0);
    }
    state.counters["requests"] = static_cast<double>(character.queue->NumChoreoRequests());
    benchmark::DoNotOptimize(character.bones[kBones - 1]->Transform());
}
BENCHMARK(BM_WalkingCharacter60Bones)->Unit(benchmark::kMicrosecond);

void BM_Cal3DWalk60Bones(benchmark::State& state) {
    std::vector<int> ids;
    std::unique_ptr<CalCoreModel> core = nVXBenchAnim::Cal3DCharacter(2, kDuration, kKeys, ids);
    CalModel model(core.get());
    // The walk's blend of the slow and the fast cycle.
    model.getMixer()->blendCycle(ids[0], 0.5f, 0.0f);
    model.getMixer()->blendCycle(ids[1], 0.5f, 0.0f);
    for (auto _ : state) {
        model.update(kFrameTicks * 0.001f);
    }
    benchmark::DoNotOptimize(model.getSkeleton()->getVectorBone()[kBones - 1]->getRotation());
}
BENCHMARK(BM_Cal3DWalk60Bones)->Unit(benchmark::kMicrosecond);

// Planning a 10 m walk: the set-up, the turns, the fit of the forward cycles, the ramps and both blend
// functions, then the cycles taken down again.
void BM_PlanTenMetreWalk20Resources(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cLocoSet> set = MakeSet(false);
    Character character(set);
    cKJAutoRefCount<cIChoreoRequestLoco> walk = character.Walk(10.0f, 0.0015f);
    walk->SetEndHeading(kPi / 2);
    walk->SetChoreoQueue(character.queue.operator->());
    for (auto _ : state) {
        cKJAutoRefCount<cActiveAnimLoco> running(new cActiveAnimLoco());
        running->SetChoreoHandler(character.locoHandler);
        running->SetChoreoRequest(walk);
        running->InitChannelNetwork();
        benchmark::DoNotOptimize(running->NumLocoCycles());
        running->ShutdownChannelNetwork(false);
        running->SetChoreoRequest(nullptr);
    }
    walk->SetChoreoQueue(nullptr);
}
BENCHMARK(BM_PlanTenMetreWalk20Resources)->Unit(benchmark::kMicrosecond);

// The queries a plan makes: a start and a stop by turn and phase, and the forward pair by velocity.
constexpr float kTurns[4] = {0.3f, -1.7f, 2.5f, -3.0f};
constexpr float kVelocities[4] = {0.0011f, 0.0015f, 0.0020f, 0.0030f};

void BM_LocoSetLookups(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cLocoSet> set = MakeSet(false);
    int i = 0;
    for (auto _ : state) {
        const float turn = kTurns[i & 3];
        float snapped = 0.0f;
        bool mirrored = false;
        int32_t lower = 0;
        int32_t upper = 0;
        benchmark::DoNotOptimize(set->NextLocoResourceByTurnRotation(6, turn, 0.0f, &snapped, &mirrored, -1));
        benchmark::DoNotOptimize(set->NextLocoResourceByTurnRotation(7, -turn, 0.5f, &snapped, &mirrored, -1));
        benchmark::DoNotOptimize(set->LocoResourcesWithClosestVelocity(11, kVelocities[i & 3], &lower, &upper));
        benchmark::DoNotOptimize(lower + upper);
        ++i;
    }
}
BENCHMARK(BM_LocoSetLookups);

// The same three queries by a linear scan over a flat array of (type, velocity, turn, portion).
struct FlatEntry {
    uint32_t type;
    float velocity;
    float turn;
    float portion;
};

int32_t FlatTurn(const std::vector<FlatEntry>& entries, uint32_t type, float turn, float phase, bool* mirrored) {
    turn = std::remainder(turn, 2.0f * kPi);
    if (turn > 2.984513f) {
        turn -= 2.0f * kPi;
    }
    const float snapped = std::round(turn / (kPi / 4.0f) + (turn > 0.0f ? -0.0555555f : 0.0555555f)) * (kPi / 4.0f);
    const float f = phase - std::floor(phase);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const FlatEntry& e = entries[i];
        if (e.type != type) {
            continue;
        }
        const float d = std::fabs(f - e.portion);
        if (d <= 0.01f && std::fabs(snapped - e.turn) <= 0.01f) {
            *mirrored = false;
            return static_cast<int32_t>(i);
        }
        if (std::fabs(d - 0.5f) <= 0.01f && std::fabs(snapped + e.turn) <= 0.01f) {
            *mirrored = true;
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

float FlatVelocity(const std::vector<FlatEntry>& entries, uint32_t type, float v, int32_t* lower, int32_t* upper) {
    int32_t previous = -1;
    int32_t last = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].type != type) {
            continue;
        }
        previous = last;
        last = static_cast<int32_t>(i);
        if (previous != -1 && entries[i].velocity >= v) {
            break;
        }
    }
    *lower = previous == -1 ? last : previous;
    *upper = previous == -1 ? -1 : last;
    return last == -1 ? std::numeric_limits<float>::lowest() : entries[static_cast<std::size_t>(last)].velocity;
}

void BM_FlatArrayLookups(benchmark::State& state) {
    std::vector<FlatEntry> entries;
    for (const tLoco& entry : SetEntries()) {
        entries.push_back({entry.type, entry.velocity, entry.turn, entry.portion});
    }
    int i = 0;
    for (auto _ : state) {
        const float turn = kTurns[i & 3];
        bool mirrored = false;
        int32_t lower = 0;
        int32_t upper = 0;
        benchmark::DoNotOptimize(FlatTurn(entries, 6, turn, 0.0f, &mirrored));
        benchmark::DoNotOptimize(FlatTurn(entries, 7, -turn, 0.5f, &mirrored));
        benchmark::DoNotOptimize(FlatVelocity(entries, 11, kVelocities[i & 3], &lower, &upper));
        benchmark::DoNotOptimize(lower + upper);
        ++i;
    }
}
BENCHMARK(BM_FlatArrayLookups);

} // namespace

BENCHMARK_MAIN();
