// The look-at in one run. One character's look-at update (the controller through its look states, the
// output into the three channels and the two look-at solves of the head and spine chains) against a GLM
// loop doing the same per-tick work (a slerp toward a target rotation, three transform products and the
// look-at angle solve); then 100 looking characters, each tick, against the 1 ms budget (6 % of a 60 Hz
// frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "anim/runtime/VXActiveAnimLookAt.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoRequestLookAt.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using nVXSceneGraph::cTransformNode;

// Times look-at updates on hand-built scene-graph characters, and similar arithmetic written
// directly in GLM. A Character assembles a bone chain, a target and a choreography queue, gives
// one look-at request to the IK handler, and keeps plain pointers to the active animations it then
// finds there. Tick moves the target, updates the look-at and runs the solvers, in that order.
// Construction stays outside the timed loops, and the first Character also builds the process-wide
// environment that later ones share.
constexpr int kCharacters = 100;
constexpr int32_t kTick = 16;

struct Environment {
    Environment() {
        // The director is added before RealInit, and both come before the GetClassObject calls
        // that Character makes by class id.
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        framework.COM().RealInit();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        // Both cached manager pointers refer to the one pool instance and are set before Init runs
        // on it.
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
    }
    vx::testing::FakeFrameWork framework;
};

Environment& Env() {
    // Built on the first call and kept until the process ends, so a hundred characters still mean
    // one COM set-up and one pool Init.
    static Environment sEnvironment;
    return sEnvironment;
}

// A character with root bones, a spine of three, neck, head and head_grip, a target node that circles
// in front of it, and one look-at request held forever.
struct Character {
    Character() {
        Env();
        object = new cTransformNode();
        // Walks down the chain: a bone becomes the parent of the next one, so the 0.1 offsets add
        // up along z. That puts neck at 0.6, head at 0.7 and head_grip at 0.8.
        nVXSceneGraph::cICompositionTreeNode* parent = object;
        for (const char* tag : {"root_trans", "root_rot", "spine0", "spine1", "spine2", "neck", "head", "head_grip"}) {
            cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
            bone->SetTag(tag);
            bone->SetTranslation(cVector3f(0.0f, 0.0f, 0.1f));
            cKJAutoRefCount<nVXSceneGraph::cBoneDataExtension> data(new nVXSceneGraph::cBoneDataExtension());
            bone->AddExtension(data);
            parent->AddChild(bone);
            bones.push_back(bone);
            parent = bone;
        }
        target = new cTransformNode();
        // The target hangs under the object and not under a bone, so turning the head does not
        // carry the target along.
        object->AddChild(target);
        queue = new cChoreoQueue();
        object->AddExtension(queue.operator->());
        for (uint32_t clsid : {cChoreoHandlerLoco::kCLSID, cChoreoHandlerAnim::kCLSID, cChoreoHandlerIK::kCLSID,
                               cChoreoHandlerEvent::kCLSID}) {
            // This local hides the member of the same name, which is not set until the IK handler
            // is fetched further down.
            cKJAutoRefCount<cIChoreoHandler> handler;
            VXCOM()->GetClassObject(clsid, cIChoreoHandler::kIID, handler.AsPPVoidParam());
            queue->AddChoreoHandler(handler);
        }
        // Runs after the bones and the four handlers are in place; keep new bones or handlers
        // above this point.
        queue->InitBoneMap(false);
        queue->InitObjectTransformFromSkeleton();
        cKJAutoRefCount<cIChoreoHandlerIK> ik;
        queue->QIChoreoHandler(cIChoreoHandlerIK::kIID, ik.AsPPVoidParam(), 0);
        handler = static_cast<cIChoreoHandler*>(ik.operator->());
        VXCOM()->GetClassObject(cChoreoRequestLookAt::kCLSID, cIChoreoRequestLookAt::kIID, request.AsPPVoidParam());
        request->SetStartTicks(0);
        // Keeps the request from running out, however many iterations the benchmark library
        // chooses.
        request->SetRemainingHoldTicks(cIChoreoRequestLookAt::kHoldForeverTicks);
        request->SetSpineTwistEnabled(true);
        request->AddOtherObject(target, nullptr);
        request->SetChoreoQueue(queue.operator->());
        // The request goes straight to the handler instead of through the queue's
        // AddChoreoRequest, so Tick has to drive the resulting animations itself.
        handler->HandleChoreoRequest(request, true);
        cKJAutoRefCount<cIActiveAnimLookAt> found;
        handler->QIActiveAnim(cIActiveAnimLookAt::kIID, found.AsPPVoidParam(), 0);
        // A plain pointer: the local reference ends with the constructor, so look, like the
        // solvers below, depends on the handler keeping its active animations until the destructor
        // withdraws the request.
        look = found;
        for (uint32_t i = 0; i < handler->NumActiveAnims(); ++i) {
            cKJAutoRefCount<cIActiveAnimIK> one;
            cKJAutoRefCount<cIActiveAnimLookAt> other;
            cIActiveAnim* anim = handler->ActiveAnim(i);
            // The look-at animation is left out of the solver list because Tick updates it
            // separately; of the rest, those that offer the IK interface are kept.
            if (!anim->QueryInterface(cIActiveAnimLookAt::kIID, other.AsPPVoidParam()) &&
                anim->QueryInterface(cIActiveAnimIK::kIID, one.AsPPVoidParam())) {
                solvers.push_back(one);
            }
        }
    }
    ~Character() {
        // Undoes the constructor in reverse: the request leaves the handler, then lets go of the
        // queue, and the queue shuts down last. After the first step look and solvers must not be
        // used.
        handler->HandleChoreoRequest(request, false);
        request->SetChoreoQueue(nullptr);
        queue->Shutdown(true);
    }

    // The target circles 60 degrees either side, two units in front of the head.
    void Tick(int32_t t) {
        // The angle swings between -1 and 1 radian and repeats after about 3142 ticks, or 196
        // steps of 16. At t = 0 it is 0, which puts the target at (0, 0.3, 2.8).
        const float a = 1.0f * std::sin(0.002f * static_cast<float>(t));
        target->SetTranslation(cVector3f(2.0f * std::sin(a), 0.3f, 0.8f + 2.0f * std::cos(a)));
        // The look-at update comes before the solvers so that they work from this tick's output
        // and not the previous one.
        look->AnimUpdate(t);
        for (cIActiveAnimIK* solver : solvers) {
            solver->ComputeIKRotationSolution(t);
        }
    }

    cKJAutoRefCount<cTransformNode> object;
    cKJAutoRefCount<cTransformNode> target;
    std::vector<cKJAutoRefCount<cTransformNode>> bones;
    cKJAutoRefCount<cChoreoQueue> queue;
    cKJAutoRefCount<cIChoreoHandler> handler;
    cKJAutoRefCount<cIChoreoRequestLookAt> request;
    cIActiveAnimLookAt* look = nullptr;
    std::vector<cIActiveAnimIK*> solvers;
};

void BM_LookAtUpdate(benchmark::State& state) {
    Character character;
    int32_t t = 0;
    for (auto _ : state) {
        character.Tick(t);
        t += kTick;
    }
    benchmark::DoNotOptimize(character.look->CurrentActiveLookAtAngles());
}
BENCHMARK(BM_LookAtUpdate);

// The peer: the same per-tick work in GLM.
void BM_GlmLookAtLoop(benchmark::State& state) {
    // Carried from one iteration to the next, so the rotation chases the moving target instead of
    // starting afresh.
    glm::quat current(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::mat4 owner(1.0f);
    // Matches the neck height in Character; the two 0.1 offsets added in the loop bring the base
    // to 0.8, the height of head_grip.
    glm::mat4 neck = glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 0.6f));
    const glm::vec3 headLocal(0.0f, 0.0f, 0.1f);
    int32_t t = 0;
    for (auto _ : state) {
        const float a = 1.0f * std::sin(0.002f * static_cast<float>(t));
        const glm::vec3 targetPoint(2.0f * std::sin(a), 0.3f, 0.8f + 2.0f * std::cos(a));
        // Three transform products: the head base, its inverse against the target, the output frame.
        const glm::mat4 base = neck * glm::translate(glm::mat4(1.0f), headLocal + headLocal);
        const glm::vec3 local = glm::vec3(glm::inverse(base) * glm::vec4(targetPoint, 1.0f));
        const glm::mat4 out = base * glm::inverse(owner);
        // The look-at angle solve.
        const float pitch = std::atan2(-local.y, std::sqrt(local.x * local.x + local.z * local.z));
        // Here local is (2 sin a, 0.3, 2 cos a), so yaw equals a and pitch is atan2(-0.3, 2),
        // about -0.149. Both lie inside the clamps below.
        const float yaw = std::atan2(local.x, local.z);
        const glm::quat goal = glm::quat(glm::vec3(glm::clamp(pitch, -0.89f, 0.63f), glm::clamp(yaw, -1.22f, 1.22f), 0.0f));
        // The angle between the two forward axes. Rounding can push the dot product just past 1,
        // where acos would return NaN, hence the clamp.
        const float remaining = std::acos(glm::clamp(glm::dot(current * glm::vec3(0, 0, 1), goal * glm::vec3(0, 0, 1)), -1.0f, 1.0f));
        const float step = 0.016f * 2.3561945f;
        // The step is about 0.0377 radians: with 0.377 remaining the slerp fraction is 0.1. At or
        // below one step it is 1, which also avoids dividing by a zero angle.
        current = glm::normalize(glm::slerp(current, goal, remaining > step ? step / remaining : 1.0f));
        // Once current has reached goal, this point coincides with targetPoint.
        const glm::vec3 aim = glm::vec3(out * glm::vec4(current * glm::vec3(0.0f, 0.0f, glm::length(local)), 1.0f));
        benchmark::DoNotOptimize(aim);
        t += kTick;
    }
}
BENCHMARK(BM_GlmLookAtLoop);

void BM_HundredLookingCharacters(benchmark::State& state) {
    // Held by pointer so that growing the vector does not copy a Character, whose destructor would
    // then withdraw the shared request early.
    std::vector<std::unique_ptr<Character>> characters;
    for (int i = 0; i < kCharacters; ++i) {
        characters.push_back(std::make_unique<Character>());
    }
    int32_t t = 0;
    for (auto _ : state) {
        // One iteration updates all the characters at the same time value, so a reading of 1 ms
        // means 10 µs per character.
        for (auto& character : characters) {
            character->Tick(t);
        }
        t += kTick;
    }
}
BENCHMARK(BM_HundredLookingCharacters)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
