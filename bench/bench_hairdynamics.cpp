// Steps of the hair dynamics (a turning bone with wind, under a swinging reference bone) against the same
// step written as bare GLM arithmetic in one function with the same noise generator.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "anim/resources/VXChannelFunction.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXSharedChannelFunctionHair.h"
#include "anim/resources/tests/HairTestSupport.h"
#include "numerics/VXPerlinNoise.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXCompGeom::cOrthogonalTransform;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;

// One benchmark iteration runs this many steps, and SetItemsProcessed multiplies by it, so the
// reported rate is in single steps for both sides.
constexpr int kSteps = 1000;
constexpr int32_t kTick = 33;

// The reference bone's pose at step i: a slow sway about y with a sideways drift.
void ReferencePose(int i, glm::vec3* t, glm::quat* q) {
    // The angle swings between -0.8 and 0.8 radians. The quaternion takes half of it, and glm's
    // constructor wants w first.
    const float a = 0.8f * std::sin(0.05f * static_cast<float>(i));
    *t = glm::vec3(0.1f * std::sin(0.03f * static_cast<float>(i)), 0.0f, 0.0f);
    *q = glm::quat(std::cos(a / 2.0f), 0.0f, std::sin(a / 2.0f), 0.0f);
}

void BM_HairSteps(benchmark::State& state) {
    cKJAutoRefCount<cSharedChannelFunctionHair> hair(new cSharedChannelFunctionHair());
    hair->SetName("hair_bone");
    hair->SetBoneType(cISharedChannelFunctionHair::kBoneRotation);
    hair->SetCenterOfGravity(cVector3f(0.0f, -0.3f, 0.0f));
    // The rest rotation is the identity: this quaternion has w last, unlike glm's. BareStep
    // repeats these offsets and limits as constants, so a change here has to be made there too.
    hair->SetRestTransform(cOrthogonalTransform(cVector3f(0.0f, -0.1f, 0.05f), cQuaternionf(cVector4f(0, 0, 0, 1))));
    hair->SetMinJointLimit(cVector3f(-0.6f));
    hair->SetMaxJointLimit(cVector3f(0.6f));
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> reference(new nVXSceneGraph::cTransformNode());
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> bone(new nVXSceneGraph::cTransformNode());
    reference->AddChild(bone);
    cKJAutoRefCount<nVXHairTest::HairQueue> queue(new nVXHairTest::HairQueue());
    // Both bones go into the queue under their hash IDs before Init, which fails when it cannot
    // find them.
    queue->bones[cChannelFunctionHair::kReferenceBoneHashID] = reference;
    queue->bones[hair->HashID()] = bone;
    hair->SetWindEnabled(true);
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<nVXHairTest::AnimSystemService> system(new nVXHairTest::AnimSystemService());
    framework.AddSystemService(system);
    cKJAutoRefCount<cChannelFunctionHair> function(new cChannelFunctionHair());
    if (!function->Init(queue, hair)) {
        state.SkipWithError("the hair function found no bones");
        return;
    }
    cKJAutoRefCount<cChannelUber> uber(new cChannelUberQ());
    uber->SetChannelFunction(function);
    int32_t ticks = 0;
    // Neither the step number nor the ticks start again between iterations, so the motion runs on
    // without a jump in the reference pose.
    int i = 0;
    for (auto _ : state) {
        for (int s = 0; s < kSteps; ++s, ++i) {
            glm::vec3 t;
            glm::quat q;
            ReferencePose(i, &t, &q);
            reference->SetTransform(cVector3f(t.x, t.y, t.z), cQuaternionf(cVector4f(q.x, q.y, q.z, q.w)));
            ticks += kTick;
            function->AnimUpdate(ticks);
        }
        // Reading the channel's value keeps the result of the steps in use.
        benchmark::DoNotOptimize(uber->AscChannelUberQ()->mValue[0]);
    }
    function->Shutdown();
    framework.RemoveSystemService(system);
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_HairSteps);

// What one step hands to the next: the last pose with its linear and angular speed, the hair's
// angles and their speeds, and per axis the noise position, split into a whole lattice point and a
// fraction.
struct BareHair {
    glm::vec3 prevT{0.0f};
    glm::quat prevQ{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 v{0.0f}, w{0.0f}, theta{0.0f}, thetaDot{0.0f};
    int32_t lattice[3] = {319, 638, 957};
    float phase[3] = {0.2167f, 0.4334f, 0.6501f};
};

// Angles within 75% of a limit pass unchanged; beyond that a sine eases them into the limit. With
// a limit of 0.6 the easing starts at 0.45, and an input of 0.84 gives 0.45 + 0.15 * sin(pi / 2) =
// 0.6.
glm::vec3 SoftClamp(glm::vec3 v, glm::vec3 lo, glm::vec3 hi, glm::vec3& speed, float speedLimit) {
    glm::vec3 o;
    for (int i = 0; i < 3; ++i) {
        if (v[i] > 0.75f * hi[i]) {
            o[i] = 0.75f * hi[i] + 0.25f * hi[i] * std::sin(1.5707964f * (v[i] - 0.75f * hi[i]) / (0.65f * hi[i]));
            // Only speed towards the limit is cut, to 0.15 * 3.375 = 0.50625; speed back towards
            // the middle is kept.
            speed[i] = std::min(speed[i], 0.15f * speedLimit);
        } else if (v[i] < 0.75f * lo[i]) {
            o[i] = 0.75f * lo[i] + 0.25f * lo[i] * std::sin(1.5707964f * (v[i] - 0.75f * lo[i]) / (0.65f * lo[i]));
            speed[i] = std::max(speed[i], -0.15f * speedLimit);
        } else {
            o[i] = v[i];
        }
    }
    return o;
}

// The whole step in one function.
glm::quat BareStep(BareHair& h, glm::vec3 nT, glm::quat nQ, float dt, nVXNumerics::cIPerlinNoise* noise) {
    const glm::vec3 tr(0.0f, -0.1f, 0.05f);
    const glm::quat qr(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 c(0.0f, -0.3f, 0.0f);
    const glm::vec3 lo(-0.6f), hi(0.6f);
    const float s = dt * 0.001f;
    const float k = 1.0f / s;
    // The conjugate serves as the inverse because the pose quaternions have unit length. The move
    // and the turn since the last step are then both in the previous pose's frame.
    const glm::quat pInv = glm::conjugate(h.prevQ);
    const glm::vec3 dT = pInv * (nT - h.prevT);
    const glm::quat dQ = glm::normalize(pInv * nQ);
    h.prevT = nT;
    h.prevQ = nQ;
    const glm::vec3 vNew = dT * k;
    glm::vec3 wNew(0.0f);
    const float len = glm::length(glm::vec3(dQ.x, dQ.y, dQ.z));
    // Without a turn w is 1 and the vector part is zero; the test then leaves the angular speed at
    // zero instead of dividing by a zero length.
    if (dQ.w > -1.0f && dQ.w < 1.0f && len > 0.0f) {
        wNew = glm::vec3(dQ.x, dQ.y, dQ.z) / len * (2.0f * std::acos(dQ.w) * k);
    }
    // The accelerations are differences from the last step's speeds, so they must be taken before
    // h.v and h.w are overwritten.
    const glm::vec3 a = (vNew - h.v) * k;
    glm::vec3 alpha = (wNew - h.w) * k;
    h.v = vNew;
    h.w = wNew;
    const glm::quat qrInv = glm::conjugate(qr);
    const glm::vec3 p = qr * c + tr;
    // Acceleration at the centre of gravity: the bone's own, the part from the changing turn, and
    // the centripetal part weighted by 1.5. The next line negates it, since the hair lags behind
    // the bone.
    const glm::vec3 ac = a + glm::cross(alpha, p) + 1.5f * glm::cross(wNew, glm::cross(wNew, p));
    const glm::vec3 f = -(qrInv * ac);
    const glm::vec3 d = p - tr;
    // Each flag decides whether that axis of the angular acceleration is reversed. Here d is (0,
    // -0.3, 0), the sums are 0.03, 0 and 0.03, and all three axes flip; the small negative bound
    // lets the zero count.
    const bool fx = tr.y * d.y + tr.z * d.z > -0.0001f;
    const bool fy = tr.x * d.x + tr.z * d.z > -0.0001f;
    const bool fz = tr.x * d.x + tr.y * d.y > -0.0001f;
    alpha = glm::vec3(fx ? -alpha.x : alpha.x, fy ? -alpha.y : alpha.y, fz ? -alpha.z : alpha.z);
    const glm::vec3 alphaRest = qrInv * alpha;
    const glm::vec3 spring = (-25.0f * h.theta - 5.0f * h.thetaDot) / 1.0f;
    const float periods[3] = {4000.0f, 5000.0f, 3500.0f};
    const float amplitudes[3] = {8.0f, 7.0f, 1.5f};
    glm::vec3 n;
    for (int i = 0; i < 3; ++i) {
        h.phase[i] += dt / periods[i];
        // Keeps the fraction below 1 by moving whole units to the lattice point. The x axis gains
        // 33 / 4000 = 0.00825 a step, so it crosses about every 121 steps.
        if (h.phase[i] >= 1.0f) {
            const float whole = std::floor(h.phase[i]);
            h.lattice[i] += static_cast<int32_t>(whole);
            h.phase[i] -= whole;
        }
        n[i] = noise->PerlinNoise1(h.lattice[i], h.phase[i], amplitudes[i], 0.5f, 5);
    }
    const glm::vec3 wind = qrInv * (glm::conjugate(nQ) * (n + glm::vec3(-1.4f, -1.25f, 0.0f)));
    glm::vec3 acc = alphaRest + 8.0f * glm::cross(c, f) + 8.0f * glm::cross(c, wind) + spring;
    acc = glm::clamp(acc, glm::vec3(-22.5f), glm::vec3(22.5f));
    // The speed is updated first and the angle below uses the new speed. At the acceleration limit
    // a step changes the speed by at most 22.5 * 0.033 = 0.7425.
    h.thetaDot = glm::clamp(h.thetaDot + acc * s, glm::vec3(-3.375f), glm::vec3(3.375f));
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(h.thetaDot[i]) < 0.0001f) {
            h.thetaDot[i] = 0.0f;
        }
    }
    // 1.4 times the limit, 0.84 here, is where SoftClamp's sine peaks; a larger angle would make
    // the eased result turn back.
    h.theta = glm::clamp(h.theta + h.thetaDot * s, 1.4f * lo, 1.4f * hi);
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(h.theta[i]) < 0.0001f) {
            h.theta[i] = 0.0f;
        }
    }
    // The eased angles only shape the returned rotation, while h.theta keeps the uneased ones. The
    // speed is passed by reference, so its cut carries over to the next step.
    const glm::vec3 e = SoftClamp(h.theta, lo, hi, h.thetaDot, 3.375f);
    const glm::quat qx(std::cos(e.x / 2.0f), std::sin(e.x / 2.0f), 0.0f, 0.0f);
    const glm::quat qy(std::cos(e.y / 2.0f), 0.0f, std::sin(e.y / 2.0f), 0.0f);
    const glm::quat qz(std::cos(e.z / 2.0f), 0.0f, 0.0f, std::sin(e.z / 2.0f));
    // Read from the right: the turn about x is applied first, then y, then z, and the rest
    // rotation last.
    return glm::normalize(qr * (qz * qy * qx));
}

void BM_BareGlmHairSteps(benchmark::State& state) {
    cKJAutoRefCount<nVXNumerics::cPerlinNoise> noise(new nVXNumerics::cPerlinNoise());
    noise->Init(1, 7);
    BareHair hair;
    int i = 0;
    glm::quat out(1.0f, 0.0f, 0.0f, 0.0f);
    for (auto _ : state) {
        for (int s = 0; s < kSteps; ++s, ++i) {
            glm::vec3 t;
            glm::quat q;
            ReferencePose(i, &t, &q);
            // Gets the same poses and the same 33 per step as the hair function, with its state
            // carried on across iterations too.
            out = BareStep(hair, t, q, static_cast<float>(kTick), noise);
        }
        benchmark::DoNotOptimize(out.x);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}
BENCHMARK(BM_BareGlmHairSteps);

} // namespace

BENCHMARK_MAIN();
