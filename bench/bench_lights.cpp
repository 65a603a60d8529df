// The display list's light selection (Part 20.112) for 500 geometry parts and 20 point lights, one frame
// per iteration, in one run:
// - BM_LightsStillFrame: nothing moved since the last frame, so every part copies its cached selection;
// - BM_LightsMovedFrame: every light was moved this frame, so every part ranks every light afresh;
// - BM_LightsBareIrradiance: the peer of the fresh ranking, a bare loop of the same RepresentativeIrradiance
//   calls (the same object-to-light transforms) summed, with no ranking, cache or light lists.
// Targets: still <= 0.25 x moved; moved <= 2 x bare.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGFrameCache.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"

namespace {

using namespace nVXSceneGraph;

constexpr uint32_t kParts = 500;
constexpr uint32_t kLights = 20;

// Parts on a 25 x 20 grid of unit cubes two units apart in camera space; lights scattered over it, each
// reaching about 10 to 15 units (four or five lights per part).
class cScene {
public:
    explicit cScene(bool moved) {
        mLightData.reserve(1 << 20);
        for (uint32_t i = 0; i < kLights; ++i) {
            auto* light = new cPointLight();
            mLights.emplace_back(static_cast<cILight*>(light));
            light->SetColor({1.0f, 0.8f, 0.6f});
            light->SetFalloffRate(0.4f);
            light->SetDiffuseScale(16.0f + 4.0f * static_cast<float>(i % 5));
            auto* node = new cLightRefNode();
            mNodes.emplace_back(static_cast<cILightRefNode*>(node));
            node->SetLightRenderIndex(i);
            cLightInfo info;
            info.light = light;
            info.lightRefNode = node;
            info.type = light->Type();
            info.renderGroupBits = 0xFFFFFFFF;
            info.renderGroupIDCompareMode = 2;
            info.modifiedThisFrame = moved ? 1 : 0;
            info.lightToCamera.SetTranslation(nVXNumerics::cVector3f(static_cast<float>((i * 7) % 50),
                                                                     static_cast<float>((i * 11) % 40), 1.5f));
            info.cameraToLight = nVXCompGeom::cAffineTransform::Inverse(info.lightToCamera);
            mLightInfos.push_back(info);
        }
        for (cLightInfo& info : mLightInfos) {
            if (info.modifiedThisFrame != 0) {
                mModified.push_back(&info);
            }
        }
        for (uint32_t p = 0; p < kParts; ++p) {
            nVXCompGeom::cAffineTransform objectToCamera;
            objectToCamera.SetTranslation(
                nVXNumerics::cVector3f(static_cast<float>(2 * (p % 25)), static_cast<float>(2 * (p / 25)), 0.0f));
            mObjectToCamera.push_back(objectToCamera);
            cGeomPartRenderInfo record;
            record.globalPartIndex = p;
            mRecords.push_back(record);
        }
        mCache = cKJAutoRefCount<cFrameCache>(new cFrameCache());
        mView.frameCache = mCache;
        mView.lightInfos = mLightInfos.data();
        mView.numLightInfos = kLights;
        mView.modifiedLightInfos = mModified.data();
        mView.numModifiedLightInfos = static_cast<uint32_t>(mModified.size());
        mView.cachedLightsReused = &mReused;
        mView.lightsEvaluated = &mEvaluated;
        mView.allocateLightList = Allocate;
        mView.owner = &mLightData;
        // Two frames, so that the cache holds a selection of every part.
        Frame();
        Frame();
    }

    // One view: every part lit, then the generation ends.
    uint32_t Frame() {
        mLightData.clear();
        uint32_t lit = 0;
        for (uint32_t p = 0; p < kParts; ++p) {
            nIllumination::CalculateIlluminationInfo(mView, &mRecords[p], mBox, mObjectToCamera[p],
                                                     tRenderGroupPair(0xFFFFFFFF, 0));
            lit += mRecords[p].renderShaderContext.TotalLights();
        }
        mCache->UpdateForView(kParts, ++mFrame);
        return lit;
    }

    // The same irradiance calls without selection.
    float BareIrradiance() const {
        float sum = 0.0f;
        for (uint32_t p = 0; p < kParts; ++p) {
            for (const cLightInfo& info : mLightInfos) {
                const nVXCompGeom::cAffineTransform objectToLight = mObjectToCamera[p] * info.cameraToLight;
                sum += info.light->RepresentativeIrradiance(mBox, objectToLight);
            }
        }
        return sum;
    }

    uint32_t Evaluated() const { return mEvaluated; }
    uint32_t Reused() const { return mReused; }

private:
    static const cLightInfo** Allocate(void* owner, const float* ambient, uint32_t count) {
        auto& data = *static_cast<std::vector<uint8_t>*>(owner);
        size_t start = data.size();
        while ((start + 12) % alignof(const cLightInfo*) != 0) {
            ++start;
        }
        data.resize(start + 12 + count * sizeof(const cLightInfo*));
        auto* colour = reinterpret_cast<float*>(data.data() + start);
        colour[0] = ambient[0];
        colour[1] = ambient[1];
        colour[2] = ambient[2];
        return reinterpret_cast<const cLightInfo**>(data.data() + start + 12);
    }

    std::vector<cKJAutoRefCount<cILight>> mLights;
    std::vector<cKJAutoRefCount<cILightRefNode>> mNodes;
    std::vector<cLightInfo> mLightInfos;
    std::vector<cLightInfo*> mModified;
    std::vector<nVXCompGeom::cAffineTransform> mObjectToCamera;
    std::vector<cGeomPartRenderInfo> mRecords;
    std::vector<uint8_t> mLightData;
    const nVXCompGeom::cBoundingBox mBox{nVXCompGeom::cPoint(-0.5f, -0.5f, -0.5f), nVXCompGeom::cPoint(0.5f, 0.5f, 0.5f)};
    cKJAutoRefCount<cFrameCache> mCache;
    cIlluminationView mView;
    uint32_t mReused = 0;
    uint32_t mEvaluated = 0;
    uint32_t mFrame = 0;
};

void BM_LightsStillFrame(benchmark::State& state) {
    cScene scene(false);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Frame());
    }
    state.counters["lights/part"] = static_cast<double>(scene.Frame()) / kParts;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_LightsStillFrame);

void BM_LightsMovedFrame(benchmark::State& state) {
    cScene scene(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.Frame());
    }
    state.counters["lights/part"] = static_cast<double>(scene.Frame()) / kParts;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_LightsMovedFrame);

void BM_LightsBareIrradiance(benchmark::State& state) {
    cScene scene(true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene.BareIrradiance());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_LightsBareIrradiance);

} // namespace

BENCHMARK_MAIN();
