// Skeletal playing in one run. One frame of 100 characters of 60 bones, each playing two cubic-key
// animations (one rotation channel per bone, a key every frame) blended by weight functions through the
// choreography queues, against Cal3D 0.11 (two cycles blended with CalMixer::blendCycle, CalModel::update)
// on the same bones, keys and weights, and against a plain GLM loop that per bone searches the keys,
// evaluates them, slerps the two animations by weight and writes the bone transform. Then the channel
// network of a 60-bone request built and taken down, against building the same number of uber channels
// and outlet records directly.
#include <benchmark/benchmark.h>

#include <cal3d/cal3d.h>
#include <cal3d/corekeyframe.h>
#include <cal3d/coretrack.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bench/VXBenchAnimCharacter.h"
#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelStrategy.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/runtime/VXActiveAnimSkeletal.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXSceneGraph::cTransformNode;
using namespace nVXBenchAnim;

constexpr int kCharacters = 100;
constexpr int kAnimations = 2;
constexpr float kDuration = 2000.0f;
// The extra one is the key at tick 0, so the last key falls on the duration itself when the
// spacing divides it. A spacing of 40 would give 2000 / 40 + 1 = 51 keys.
constexpr int kKeys = static_cast<int>(kDuration / kKeySpacing) + 1;
// The weights add up to 1 and are used by all three players, which the comparison depends on.
constexpr float kWeights[kAnimations] = {0.6f, 0.4f};

// Made on the first call and shared by all characters, so building keys happens once and not per
// character.
const std::vector<cKJAutoRefCount<cIAnimResource>>& Animations() {
    static const std::vector<cKJAutoRefCount<cIAnimResource>> sAnimations = [] {
        Env();
        std::vector<cKJAutoRefCount<cIAnimResource>> made;
        for (int a = 0; a < kAnimations; ++a) {
            made.push_back(KeyedAnimation(a, kDuration, kKeys));
        }
        return made;
    }();
    return sAnimations;
}

// The shared character, playing animations weighted by constant blend functions.
struct Character : nVXBenchAnim::cCharacter {
    using cCharacter::cCharacter;

    // Plays on this character's own queue. The frame benchmark ignores the returned request, while
    // the network benchmark keeps it to build from.
    cKJAutoRefCount<cIChoreoRequestAnim> Play(cIAnimResource* resource, float weight) {
        return PlayWeighted(queue, resource, weight);
    }
};

// With argument 1 every rotation channel takes its nearest frame instead of interpolating between the
// two frames around the tick (the animation system's frame-sampling switch).
void BM_SkeletalQueues100x60(benchmark::State& state) {
    // The switch sits on the shared strategy object and not on a character, so it is set before
    // the run and put back to false at the end; otherwise the setting would carry over into later
    // benchmarks.
    cChannelStrategyQ::GetChannelStrategy()->SetFrameSamplingEnabled(state.range(0) != 0);
    std::vector<std::unique_ptr<Character>> characters;
    for (int i = 0; i < kCharacters; ++i) {
        characters.push_back(std::make_unique<Character>(true));
        for (int a = 0; a < kAnimations; ++a) {
            characters.back()->Play(Animations()[a], kWeights[a]);
        }
    }
    int32_t ticks = 0;
    for (auto _ : state) {
        ticks += kFrameTicks;
        for (const auto& character : characters) {
            character->queue->AnimUpdate(ticks, 0, true, false, 0);
        }
    }
    benchmark::DoNotOptimize(characters[0]->bones[kBones - 1]->Transform());
    // Counted in bones: one iteration updates each bone of 100 characters, and both animations of
    // a bone count as one item.
    state.SetItemsProcessed(state.iterations() * kCharacters * kBones);
    cChannelStrategyQ::GetChannelStrategy()->SetFrameSamplingEnabled(false);
}
BENCHMARK(BM_SkeletalQueues100x60)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Cal3DMixer100x60(benchmark::State& state) {
    std::vector<int> ids;
    std::unique_ptr<CalCoreModel> core = nVXBenchAnim::Cal3DCharacter(kAnimations, kDuration, kKeys, ids);
    std::vector<std::unique_ptr<CalModel>> models;
    for (int i = 0; i < kCharacters; ++i) {
        // The models are built on the core model through a plain pointer, so core must outlive
        // them.
        models.push_back(std::make_unique<CalModel>(core.get()));
        for (int a = 0; a < kAnimations; ++a) {
            // The zero delay puts the weights in force at once instead of fading them in over the
            // first frames.
            models.back()->getMixer()->blendCycle(ids[a], kWeights[a], 0.0f);
        }
    }
    for (auto _ : state) {
        for (const auto& model : models) {
            // Cal3D takes seconds, so the 16-tick frame becomes 0.016.
            model->update(kFrameTicks * 0.001f);
        }
    }
    benchmark::DoNotOptimize(models[0]->getSkeleton()->getVectorBone()[kBones - 1]->getRotation());
    state.SetItemsProcessed(state.iterations() * kCharacters * kBones);
    // Lets the models go while the core model they were built on still exists.
    models.clear();
}
BENCHMARK(BM_Cal3DMixer100x60)->Unit(benchmark::kMicrosecond);

// The plain loop: the keys of each animation as one array per bone and component, searched from a hint.
struct PlainKey {
    float ticks;
    float value;
    // Tangents are slopes per tick; Hermite multiplies them by the key distance.
    float inTangent;
    float outTangent;
};

struct PlainCharacter {
    // One hint per animation, bone and component, because each of those has a key array of its
    // own. They belong to the character, so characters do not disturb each other's search.
    uint32_t hints[kAnimations][kBones][3] = {};
    glm::quat local[kBones];
};

// Evaluates one component and leaves the key it found in hint for the next frame. Needs at least
// two keys in ascending order of ticks, since it reads a key and its successor.
float Hermite(const std::vector<PlainKey>& keys, float ticks, uint32_t& hint) {
    uint32_t i = hint < keys.size() - 1 ? hint : 0;
    // The position lies before the hinted key, as happens when the animation loops, so the search
    // starts again from the first key.
    if (keys[i].ticks > ticks) {
        i = 0;
    }
    // Stops at the last but one key, so keys[i + 1] exists. While time moves forward the hint
    // leaves just the keys passed since the last frame to step over.
    while (i + 2 < keys.size() && keys[i + 1].ticks <= ticks) {
        ++i;
    }
    hint = i;
    const PlainKey& a = keys[i];
    const PlainKey& b = keys[i + 1];
    const float span = b.ticks - a.ticks;
    // The clamp holds the first or last value outside the keyed range instead of extrapolating the
    // cubic.
    const float t = std::fmin(std::fmax((ticks - a.ticks) / span, 0.0f), 1.0f);
    const float t2 = t * t;
    const float t3 = t2 * t;
    // Cubic Hermite form: the two values are weighted by t, and the tangents are scaled by span
    // because t runs from 0 to 1 and not in ticks. With values 10 and 20, zero tangents and t =
    // 0.5, both value weights are 0.5 and the result is 15.
    return (2.0f * t3 - 3.0f * t2 + 1.0f) * a.value + (t3 - 2.0f * t2 + t) * span * a.outTangent +
           (-2.0f * t3 + 3.0f * t2) * b.value + (t3 - t2) * span * b.inTangent;
}

void BM_GLMLoop100x60(benchmark::State& state) {
    std::vector<PlainKey> keys[kAnimations][kBones][3];
    for (int a = 0; a < kAnimations; ++a) {
        for (int bone = 0; bone < kBones; ++bone) {
            for (int c = 0; c < 3; ++c) {
                for (int k = 0; k < kKeys; ++k) {
                    const float slope = Slope(a, bone, k, c);
                    // The same slope serves as incoming and outgoing tangent, so the curve passes
                    // through each key without a kink.
                    keys[a][bone][c].push_back(
                        {static_cast<float>(k) * kKeySpacing, Angle(a, bone, k, c), slope, slope});
                }
            }
        }
    }
    std::vector<PlainCharacter> characters(kCharacters);
    // The slerp takes one factor, so the two weights become the second one's share: 0.4 / (0.6 +
    // 0.4) = 0.4.
    const float share = kWeights[1] / (kWeights[0] + kWeights[1]);
    int32_t ticks = 0;
    for (auto _ : state) {
        ticks += kFrameTicks;
        // Wraps the clock into the animation, so tick 2000 plays position 0 again and sends the
        // hinted searches back to the start.
        const float position = std::fmod(static_cast<float>(ticks), kDuration);
        for (PlainCharacter& character : characters) {
            for (int bone = 0; bone < kBones; ++bone) {
                glm::quat q[kAnimations];
                for (int a = 0; a < kAnimations; ++a) {
                    glm::vec3 angles;
                    for (int c = 0; c < 3; ++c) {
                        angles[c] = Hermite(keys[a][bone][c], position, character.hints[a][bone][c]);
                    }
                    // The component curves hold angles in degrees, while GLM builds a quaternion
                    // from Euler angles in radians.
                    q[a] = glm::quat(glm::radians(angles));
                }
                character.local[bone] = glm::slerp(q[0], q[1], share);
            }
        }
        // Forces the bone rotations to be written to memory in each frame, as later frames
        // overwrite them unread.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(characters[0].local[kBones - 1]);
    state.SetItemsProcessed(state.iterations() * kCharacters * kBones);
}
BENCHMARK(BM_GLMLoop100x60)->Unit(benchmark::kMicrosecond);

void BM_InitChannelNetwork60Bones(benchmark::State& state) {
    Character character(false);
    cKJAutoRefCount<cIChoreoRequestAnim> request = character.Play(Animations()[0], 1.0f);
    cKJAutoRefCount<cActiveAnimSkeletal> animation(new cActiveAnimSkeletal());
    // The request has to be set before the network is built from it.
    animation->SetChoreoRequest(request);
    // The bones' outlets exist from the first build on, as they do while a character plays.
    animation->InitChannelNetwork();
    animation->ShutdownChannelNetwork(false);
    for (auto _ : state) {
        animation->InitChannelNetwork();
        benchmark::DoNotOptimize(animation->NumUberChannels());
        // Taking the network down in the same iteration gives the next build the same starting
        // state, so the time covers one build and one teardown.
        animation->ShutdownChannelNetwork(false);
    }
    // Detaches the request before the local handles to it and to the character go out of scope.
    animation->SetChoreoRequest(nullptr);
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_InitChannelNetwork60Bones)->Unit(benchmark::kMicrosecond);

void BM_DirectUberChannels60Bones(benchmark::State& state) {
    Character character(false);
    cIAnimTarget* target = Animations()[0]->AnimTarget(0);
    std::vector<cKJAutoRefCount<cChannelUberOutletQ>> outlets;
    for (int bone = 0; bone < kBones; ++bone) {
        outlets.emplace_back(new cChannelUberOutletQ());
        // Each outlet is attached to its bone and also added to the queue, once and outside the
        // timed loop, so that loop covers just the channels and their records.
        character.bones[bone]->AddExtension(outlets.back().operator->());
        character.queue->AddChannelOutlet(outlets.back());
    }
    std::vector<cKJAutoRefCount<cChannelUber>> channels;
    // Room for one pass is set aside up front, and clear keeps it, so the vector does not allocate
    // while being timed.
    channels.reserve(kBones);
    for (auto _ : state) {
        for (int bone = 0; bone < kBones; ++bone) {
            cKJAutoRefCount<cChannelUber> uber(new cChannelUberQ());
            // The bone's number is used as the index of its shared channel, so the target must
            // hold its channels in bone order.
            uber->mSharedChannel = target->SharedChannel(static_cast<uint32_t>(bone));
            uber->mInputType = kInputChannelShared;
            outlets[bone]->AddBaseChannel(uber, 4, kInputChannelShared);
            channels.push_back(uber);
        }
        benchmark::DoNotOptimize(channels.size());
        for (int bone = 0; bone < kBones; ++bone) {
            // An outlet receives one channel per pass and loses it here, so that channel is at
            // index 0 each time.
            outlets[bone]->RemoveBaseChannel(0);
        }
        // Drops this loop's own handles after the outlets have removed their records, so the
        // channels' release is timed too.
        channels.clear();
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_DirectUberChannels60Bones)->Unit(benchmark::kMicrosecond);

} // namespace

// Stands after the unnamed namespace closes, because the main it defines must be global.
BENCHMARK_MAIN();
