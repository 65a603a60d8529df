// IK in one run. The two-segment solver's translation solution on 1,000,000 random targets of an arm
// chain (upper arm, forearm, hand) against a GLM implementation of the same analytic solve (law of
// cosines for the reach, a swing quaternion onto the bent upper-arm direction, a twist about the bone
// that lays the hinge axis on the plane of target and pole) from the same begin frame and segment lengths.
// Then one frame of 200 characters that each play an animation with two arm chains through the queues'
// two passes, with the chains (argument 1) and with the same animation's chains left out (argument 0):
// the difference is the IK share of the frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/runtime/VXActiveAnimIK.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXIKChain.h"
#include "anim/runtime/VXIKStrategy.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "bench/VXBenchAnimCharacter.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cTransformNode;

constexpr int kTargets = 1000000;
constexpr int kCharacters = 200;
constexpr int32_t kFrameTicks = 16;
constexpr float kUpper = 0.3f;
constexpr float kLower = 0.25f;

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        framework.COM().RealInit();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        // The pool is stored in both manager caches before its Init runs.
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
    }
    vx::testing::FakeFrameWork framework;
};

// Built once, on the first call, and shared by all characters and benchmarks of the process.
Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// A character with a spine and two arms of three bones each, bones along +Y, its queue and handlers.
struct Character {
    Character() {
        // Must come first: it makes sure the framework and the string pool are set up before any
        // node is created or tagged.
        Env();
        object = new cTransformNode();
        cKJAutoRefCount<cTransformNode> spine = Bone("spine2", object, cVector3f(0.0f, 0.0f, 1.2f));
        for (const char* side : {"l_", "r_"}) {
            // The first letter of the prefix picks the side: the left arm is at +0.2, the right
            // one mirrored at -0.2.
            const float x = side[0] == 'l' ? 0.2f : -0.2f;
            cKJAutoRefCount<cTransformNode> upper =
                Bone((std::string(side) + "upperarm").c_str(), spine, cVector3f(x, 0.0f, 0.2f));
            cKJAutoRefCount<cTransformNode> fore =
                Bone((std::string(side) + "forearm").c_str(), upper, cVector3f(0.0f, kUpper, 0.0f));
            Bone((std::string(side) + "hand").c_str(), fore, cVector3f(0.0f, kLower, 0.0f));
        }
        queue = new cChoreoQueue();
        // The queue is attached to the character's root node before it receives its handlers.
        object->AddExtension(queue.operator->());
        for (uint32_t clsid : {cChoreoHandlerLoco::kCLSID, cChoreoHandlerAnim::kCLSID,
                               cChoreoHandlerIK::kCLSID, cChoreoHandlerEvent::kCLSID}) {
            cKJAutoRefCount<cIChoreoHandler> handler;
            VXCOM()->GetClassObject(clsid, cIChoreoHandler::kIID, handler.AsPPVoidParam());
            queue->AddChoreoHandler(handler);
        }
        // Called last, when all bones already hang below `object` and the handlers are in the
        // queue.
        queue->InitBoneMap(false);
    }
    // The destructor body runs before the members are destroyed, so the queue shuts down while the
    // nodes are still referenced.
    ~Character() { queue->Shutdown(true); }

    // Creates a bone at a position relative to `parent`; no rotation is set, so along a chain the
    // offsets simply add up.
    cKJAutoRefCount<cTransformNode> Bone(const char* tag, nVXSceneGraph::cICompositionTreeNode* parent,
                                         const cVector3f& at) {
        cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
        bone->SetTag(tag);
        bone->SetTranslation(at);
        cKJAutoRefCount<nVXSceneGraph::cBoneDataExtension> data(new nVXSceneGraph::cBoneDataExtension());
        bone->AddExtension(data);
        parent->AddChild(bone);
        // Order of creation: spine2 is 0, then upper arm, forearm and hand of the left arm are 1
        // to 3, and those of the right arm 4 to 6. The GLM benchmark relies on this when it takes
        // bones[1].
        bones.push_back(bone);
        return bone;
    }

    // The pointer returned carries no reference of its own, as the local smart pointer gives its
    // reference up on return. Use it only while the queue is alive and still has its handlers.
    cIChoreoHandler* IKHandler() {
        cKJAutoRefCount<cIChoreoHandlerIK> handler;
        queue->QIChoreoHandler(cIChoreoHandlerIK::kIID, handler.AsPPVoidParam(), 0);
        return handler;
    }

    void Play(cIAnimResource* resource) {
        cKJAutoRefCount<cIChoreoRequestAnim> request;
        VXCOM()->GetClassObject(0xC9DE69B6, cIChoreoRequestAnim::kIID, request.AsPPVoidParam());
        request->SetAnimResource(resource);
        request->SetStartTicks(0);
        // Looping forever and never expiring keeps the request active however many frames the
        // benchmark decides to run.
        request->SetNumLoops(cIChoreoRequest::kLoopForever);
        request->SetExpirationRule(cIChoreoRequest::kExpireNever);
        request->SetPriority(4);
        request->SetWeight(1.0f);
        queue->AddChoreoRequest(request);
    }

    cKJAutoRefCount<cTransformNode> object;
    std::vector<cKJAutoRefCount<cTransformNode>> bones;
    cKJAutoRefCount<cChoreoQueue> queue;
};

// Both hands reaching forward and down over two seconds, poles behind; without `chains` the same
// channels with no chain.
cKJAutoRefCount<cIAnimResource> ArmsAnimation(bool chains) {
    // One strategy object is shared by the chains of both arms.
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
    cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
    // The frame loop wraps its clock at the same 2000 ticks.
    resource->SetDurationTicks(2000.0f);
    cKJAutoRefCount<cIAnimTarget> target(new cAnimTarget());
    target->SetAnimType(1);
    for (const char* side : {"l_", "r_"}) {
        const float x = side[0] == 'l' ? 0.3f : -0.3f;
        const std::string s(side);
        const float from[3] = {x, 0.3f, 1.2f};
        const float to[3] = {x, 0.4f, 1.0f};
        const float pole[3] = {x, -1.0f, 1.4f};
        const float none[3] = {0.0f, 0.0f, 0.0f};
        const float turn[3] = {0.0f, 20.0f, 10.0f};
        target->AddSharedChannel(
            nVXBenchAnim::TwoKeys(cChannelTypeXYZ::GetChannelType(), 0xFB5B3383, s + "hand_ikctr", from, to));
        // Both keys hold the same point, so the pole stays still while the hand target moves.
        target->AddSharedChannel(nVXBenchAnim::TwoKeys(cChannelTypeXYZ::GetChannelType(), 0xFB5B3383,
                                                       s + "arm_ikpole", pole, pole));
        target->AddSharedChannel(
            nVXBenchAnim::TwoKeys(cChannelTypeQ::GetChannelType(), 0x9B5B3506, s + "hand_ikrot", none, turn));
        // The three channels above are added in either case. With `chains` false their cost
        // remains, and only the chains themselves drop out.
        if (chains) {
            target->AddIKChain(nVXBenchAnim::ArmChain(side, strategy));
        }
    }
    resource->AddAnimTarget(target);
    return cKJAutoRefCount<cIAnimResource>(static_cast<cIAnimResource*>(resource.operator->()));
}

// Points are stored flat, three floats per target, so target i starts at points[3 * i] and its
// address can go to the solver directly.
struct tTargets {
    std::vector<float> points;
    float pole[3];
};

// Targets around the begin bone within reach and beyond, the pole behind the shoulder.
tTargets RandomTargets(const cVector3f& begin) {
    tTargets targets;
    // The fixed seed gives both solver benchmarks the same sequence, and thus the same targets for
    // the same begin position.
    std::mt19937 random(12345);
    // A cube around the shoulder: its corners lie about 1.04 away, well beyond the 0.55 the arm
    // can reach, and points near its centre are closer than the folded arm can come.
    std::uniform_real_distribution<float> spread(-0.6f, 0.6f);
    targets.points.resize(3 * kTargets);
    for (int i = 0; i < kTargets; ++i) {
        for (int k = 0; k < 3; ++k) {
            targets.points[3 * i + k] = begin[k] + spread(random);
        }
    }
    targets.pole[0] = begin[0];
    targets.pole[1] = begin[1] - 1.0f;
    targets.pole[2] = begin[2] + 0.3f;
    return targets;
}

void BM_IK7DOFTranslationSolution(benchmark::State& state) {
    Character character;
    cKJAutoRefCount<cIIKStrategy> strategy(new cIKStrategy7DOF());
    cKJAutoRefCount<cActiveAnimIK> shared(new cActiveAnimIK());
    shared->SetIKChain(nVXBenchAnim::ArmChain("l_", strategy));
    // The chain is given to the handler before BeginBone is asked for below.
    character.IKHandler()->AddActiveAnim(shared, nullptr);
    // Position of the upper arm in the character's space, which the targets are then spread
    // around.
    const cVector3f begin =
        nKJSceneGraph::NodeToNodeTransform(shared->BeginBone(), character.object).Translation();
    const tTargets targets = RandomTargets(begin);
    for (auto _ : state) {
        int solved = 0;
        for (int i = 0; i < kTargets; ++i) {
            solved +=
                strategy->ComputeIKTranslationSolution(shared, &targets.points[3 * i], targets.pole) ? 1 : 0;
        }
        benchmark::DoNotOptimize(solved);
        // Reads back one angle of the solution, so that the result as well as the count is used.
        benchmark::DoNotOptimize(shared->UberChannel(0)->AscChannelUberQ()->mIKAngles[0]);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_IK7DOFTranslationSolution)->Unit(benchmark::kMillisecond);

// Euler angles of the rotation X first, then Y, then Z, from its matrix (column vectors, GLM's layout).
glm::vec3 EulerXYZ(const glm::mat3& m) {
    // R = Rz * Ry * Rx applied to column vectors; m[col][row].
    const float sy = -glm::clamp(m[0][2], -1.0f, 1.0f);
    // m[0][2] is column 0, row 2 of the matrix, which equals -sin(y) for this rotation order. The
    // clamp keeps rounding from pushing it outside the domain of asin.
    const float y = std::asin(sy);
    // Away from y = +/-90 degrees both arguments of each atan2 carry the same factor cos(y), which
    // is positive and cancels.
    if (std::fabs(sy) < 0.9999999f) {
        return glm::vec3(std::atan2(m[1][2], m[2][2]), y, std::atan2(m[0][1], m[0][0]));
    }
    // At +/-90 degrees X and Z turn about the same axis and only their combination can be
    // recovered, so Z is fixed at 0 and X takes all of it.
    return glm::vec3(std::atan2(-m[2][1], m[1][1]), y, 0.0f);
}

// `begin` holds the Euler angles of the upper arm, `hinge` the bend at the elbow, both in radians.
struct sGLMSolution {
    glm::vec3 begin;
    float hinge;
};

// The analytic two-segment solve with GLM from a begin frame (rotation and position) and the two lengths.
bool GLMSolve(const glm::quat& frameRotation, const glm::vec3& framePosition, float upper, float lower,
              const glm::vec3& target, const glm::vec3& twist, sGLMSolution* out) {
    // For a unit quaternion the conjugate is the inverse. It brings target and pole into the begin
    // frame, where the unrotated bone points along +Y.
    const glm::quat inverse = glm::conjugate(frameRotation);
    const glm::vec3 d = inverse * (target - framePosition);
    const glm::vec3 w = inverse * (twist - framePosition);
    const float reach2 = glm::dot(d, d);
    const float reach = std::sqrt(reach2);
    glm::vec3 n = glm::cross(d, w);
    const float nLength = glm::length(n);
    // No plane exists if the target sits on the shoulder or lies on one line with shoulder and
    // pole. Written as a negation, the test also catches NaN; `out` is left untouched.
    if (!(nLength > 0.0f)) {
        return false;
    }
    n /= nLength;
    // The part of the pole direction perpendicular to d, so the elbow bends towards the pole.
    const glm::vec3 side = glm::normalize(glm::cross(n, d));
    // Cosine of the shoulder angle by the law of cosines. With lengths 0.3 and 0.25 and a reach of
    // 0.4 it is 0.1875 / 0.24 = 0.78, about 39 degrees.
    float c = (upper * upper + reach2 - lower * lower) / (2.0f * upper * reach);
    glm::vec3 e;
    if (c > 0.0f) {
        // Beyond 0.55 or nearer than 0.05 the triangle cannot close and c exceeds 1: a reach of
        // 0.6 gives 1.08. Limited to 1, the angle is 0 and the upper arm points straight at the
        // target.
        c = std::min(c, 1.0f);
        e = glm::normalize(d + side * (reach * std::tan(std::acos(c))));
    } else {
        // Reached only if the lower segment is longer than the upper one, since c <= 0 means
        // upper^2 + reach^2 <= lower^2. The lengths used here do not get to it.
        e = side;
    }
    const glm::vec3 y(0.0f, 1.0f, 0.0f);
    const float b = std::acos(glm::clamp(glm::dot(y, e), -1.0f, 1.0f));
    glm::vec3 axis = glm::cross(y, e);
    const float axisLength = glm::length(axis);
    // The cross product vanishes if e lies along +Y or -Y. In the first case the angle is 0 and
    // any axis will do; in the second a half turn about Z carries +Y onto -Y.
    axis = axisLength > 0.0f ? axis / axisLength : glm::vec3(0.0f, 0.0f, 1.0f);
    const glm::quat swing = glm::angleAxis(b, axis);
    const glm::vec3 x = swing * glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 z = swing * glm::vec3(0.0f, 0.0f, 1.0f);
    // n, x and z are all perpendicular to the swung bone, so a twist about the bone can line them
    // up. This angle, with its sign taken from z, turns the X axis onto -n, the hinge axis across
    // the bending plane.
    float t = std::acos(-glm::clamp(glm::dot(n, x), -1.0f, 1.0f));
    if (glm::dot(n, z) < 0.0f) {
        t = -t;
    }
    // The right factor acts first: the twist about +Y leaves the bone in place, and the swing then
    // carries it onto e.
    const glm::quat full = swing * glm::angleAxis(t, y);
    out->begin = EulerXYZ(glm::mat3_cast(full));
    const float h =
        glm::clamp((upper * upper + lower * lower - reach2) / (2.0f * upper * lower), -1.0f, 1.0f);
    // acos(h) is the inner angle of the elbow, so the bend is what is missing to a straight arm. A
    // reach of 0.55 gives h = -1 and a bend of about 0; a reach of 0.4 gives h = -0.05 and about
    // 87 degrees.
    out->hinge = 3.1415927f - std::acos(h);
    return true;
}

void BM_GLM7DOFTranslationSolution(benchmark::State& state) {
    Character character;
    // The left upper arm, the begin bone for the comparison with the engine's solver.
    cTransformNode* begin = character.bones[1];
    const cVector3f at = nKJSceneGraph::NodeToNodeTransform(begin, character.object).Translation();
    const tTargets targets = RandomTargets(at);
    // GLM's constructor takes w first, so this is the identity, matching bones that were created
    // without any rotation.
    const glm::quat frameRotation(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 framePosition(at[0], at[1], at[2]);
    const glm::vec3 pole(targets.pole[0], targets.pole[1], targets.pole[2]);
    sGLMSolution solution{};
    for (auto _ : state) {
        int solved = 0;
        for (int i = 0; i < kTargets; ++i) {
            const glm::vec3 target(targets.points[3 * i], targets.points[3 * i + 1],
                                   targets.points[3 * i + 2]);
            solved += GLMSolve(frameRotation, framePosition, kUpper, kLower, target, pole, &solution) ? 1 : 0;
        }
        benchmark::DoNotOptimize(solved);
        benchmark::DoNotOptimize(solution);
    }
    state.SetItemsProcessed(state.iterations() * kTargets);
}
BENCHMARK(BM_GLM7DOFTranslationSolution)->Unit(benchmark::kMillisecond);

void BM_ArmChains200Characters(benchmark::State& state) {
    // One resource, built once and played by all 200 characters.
    const cKJAutoRefCount<cIAnimResource> animation = ArmsAnimation(state.range(0) != 0);
    std::vector<std::unique_ptr<Character>> characters;
    for (int i = 0; i < kCharacters; ++i) {
        // Held by pointer, so growth of the vector moves the pointers and not the characters,
        // whose destructor shuts their queue down.
        characters.push_back(std::make_unique<Character>());
        characters.back()->Play(animation);
    }
    int32_t ticks = 0;
    for (auto _ : state) {
        // 125 frames of 16 ticks make up one pass through the 2000 tick animation.
        ticks = (ticks + kFrameTicks) % 2000;
        // The first pass runs for all characters before the second pass starts for any of them.
        for (const auto& character : characters) {
            character->queue->AnimUpdate(ticks, 0, true, false, 0);
        }
        for (const auto& character : characters) {
            character->queue->AnimUpdate(ticks, 1, true, false, 0);
        }
    }
    // An item is one character's frame, both passes included.
    state.SetItemsProcessed(state.iterations() * kCharacters);
}
BENCHMARK(BM_ArmChains200Characters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
