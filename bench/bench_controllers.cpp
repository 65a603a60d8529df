// The per-part work of the shader controllers against the same state objects filled and set by hand, in
// one run, for 100,000 parts:
// - ApplyDynamicState of the fixed-function lights controller on parts of 8 lights (4 directional, 2
//   point, 2 spot) against filling the enabled-lights record and the 8 light records from the same
//   radiance reads;
// - ApplyDynamicState of an attribute-driven fixed-function material (diffuse, its alpha and the power from
//   each part's attribute block) against reading the block and filling the material by hand.
// Both sides hand their objects to the same device state, which only folds what it is given into a sum, so
// the difference is the controllers' own work. The material is also measured by hand behind a call that
// is not inlined (the floor of any operation the pass calls per part). Each runs five times and reports its
// mean and median, as the machine is shared. The ratio asked for is at most 1.3.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/VXBenchStandardLights.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGLightT.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGAttributeControllers.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nVXSceneGraph;

constexpr uint32_t kParts = 100000;
constexpr uint32_t kLightsPerPart = 8;

// Takes every object and folds a few of its bytes into a sum, so that nothing is optimised away.
class cSinkDeviceState final : public nVXGraphic4::cIDeviceState {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nVXGraphic4::cIDevice* AsIDevice() override { return nullptr; }
    nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() override { return nullptr; }
    nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() override { return nullptr; }
    void ResetToDefaultState(uint32_t) override {}
    void CaptureState(uint32_t, nVXGraphic4::cIStateBlock** out) override { *out = nullptr; }
    void SetStateBlock(nVXGraphic4::cIStateBlock*) override {}
    void SetStateObject(const nVXGraphic4::cStateHeader& state) override {
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const uint8_t*>(&state) + state.Size() - sizeof(word),
                    sizeof(word));
        sum += word + state.KindID();
    }
    void SetTexture(uint32_t, nVXGraphic4::cITextureBase*) override {}
    void SetVertexProgram(nVXGraphic4::cIShaderProgram*) override {}
    void SetPixelProgram(nVXGraphic4::cIShaderProgram*) override {}
    void SetVertexDeclaration(nVXGraphic4::cIVertexDeclaration*) override {}
    void SetVertexComponentArray(uint32_t, nVXGraphic4::cIVertexBuffer*, uint32_t, uint32_t) override {}
    void SetVertexIndexArray(nVXGraphic4::cIVertexBuffer*) override {}
    float* SetVertexProgramFloatConstants(uint32_t, uint32_t) override { return nullptr; }
    int32_t* SetVertexProgramIntConstants(uint32_t, uint32_t) override { return nullptr; }
    uint32_t* SetVertexProgramBoolConstants(uint32_t, uint32_t) override { return nullptr; }
    float* SetPixelProgramFloatConstants(uint32_t, uint32_t) override { return nullptr; }
    int32_t* SetPixelProgramIntConstants(uint32_t, uint32_t) override { return nullptr; }
    uint32_t* SetPixelProgramBoolConstants(uint32_t, uint32_t) override { return nullptr; }
    void SetFFProjectionMatrix(const nVXGraphic4::tMatrix4f&) override {}
    void SetFFModelTransform(const nVXCompGeom::cAffineTransform&) override {}
    bool ValidProcessVerticesState(nVXGraphic4::cIVertexDeclaration*, bool) override { return true; }
    bool ValidState(bool) override { return true; }
    const nVXGraphic4::cIDevice* AsIDevice() const override { return nullptr; }
    const nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() const override { return nullptr; }
    const nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() const override { return nullptr; }
    bool ValidStateObject(const nVXGraphic4::cStateHeader&, bool, bool) const override { return true; }
    uint32_t ChangeCounter() const override { return 0; }

    uint64_t sum = 0;
};

using vx::bench::cBenchLight;
using vx::bench::UseProcessPool;

// 100,000 parts sharing eight lights (each part with its own light-to-camera transforms), and an
// attribute block of eight floats per part.
struct cBenchScene {
    cBenchScene() {
        UseProcessPool();
        vx::bench::MakeSharedLights(0.0f, &lightContext, &lights);
        infos.resize(static_cast<size_t>(kParts) * kLightsPerPart);
        // Per part: two words of ambient (three floats and padding), then eight light pointers.
        lists.assign(static_cast<size_t>(kParts) * (2 + kLightsPerPart), nullptr);
        parts.resize(kParts);
        attributes.resize(static_cast<size_t>(kParts) * 8);
        transforms.resize(kParts);
        for (uint32_t p = 0; p < kParts; ++p) {
            const cLightInfo** list = lists.data() + static_cast<size_t>(p) * (2 + kLightsPerPart);
            const float ambient[3] = {0.1f, 0.1f, 0.1f};
            std::memcpy(reinterpret_cast<uint8_t*>(list) + 4, ambient, sizeof(ambient));
            for (uint32_t l = 0; l < kLightsPerPart; ++l) {
                cLightInfo& info = infos[static_cast<size_t>(p) * kLightsPerPart + l];
                info.light = lights[l].operator->();
                info.type = info.light->Type();
                info.lightToCamera.SetTranslation(
                    nVXNumerics::cVector3f(static_cast<float>(p), static_cast<float>(l), 1.0f));
                list[2 + l] = &info;
            }
            cGeomPartRenderInfo& part = parts[p];
            part.renderShaderContext = lightContext;
            part.lightList = list + 2;
            float* block = attributes.data() + static_cast<size_t>(p) * 8;
            for (uint32_t k = 0; k < 8; ++k) {
                block[k] = static_cast<float>((p + k) % 7) / 7.0f;
            }
            part.partData = block;
            part.transform = &transforms[p];
        }
        context.deviceState = &state;
    }

    cRenderShaderContext lightContext;
    std::vector<cKJAutoRefCount<cILight>> lights;
    std::vector<cLightInfo> infos;
    std::vector<const cLightInfo*> lists;
    std::vector<cGeomPartRenderInfo> parts;
    std::vector<float> attributes;
    std::vector<nVXCompGeom::cAffineTransform> transforms;
    cSinkDeviceState state;
    cRenderContext context;
};

cBenchScene& Scene() {
    static cBenchScene sScene;
    return sScene;
}

void BM_FFLightsController(benchmark::State& state) {
    cBenchScene& scene = Scene();
    cKJAutoRefCount<cApplyFFLightStates> controller(new cApplyFFLightStates());
    const cIShaderController* apply = controller.operator->();
    for (auto _ : state) {
        for (const cGeomPartRenderInfo& part : scene.parts) {
            apply->ApplyDynamicState(scene.context, part);
        }
    }
    benchmark::DoNotOptimize(scene.state.sum);
    state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(BM_FFLightsController)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FFLightsByHand(benchmark::State& state) {
    cBenchScene& scene = Scene();
    // Through the render context's pointer, hidden from the optimiser, as the controllers reach it.
    nVXGraphic4::cIDeviceState* device = scene.context.deviceState;
    benchmark::DoNotOptimize(device);
    for (auto _ : state) {
        for (const cGeomPartRenderInfo& part : scene.parts) {
            nVXGraphic4::cFFEnabledLights enabled;
            enabled.count = kLightsPerPart;
            part.AmbientIllumination(enabled.ambient);
            device->SetStateObject(enabled);
            nVXGraphic4::cFFLight light;
            light.attenuation[0] = 1.0f;
            cIStandardLight::cRadianceInfo info;
            for (uint32_t l = 0; l < kLightsPerPart; ++l) {
                const cLightInfo* entry = part.lightList[l];
                entry->light->AsIStandardLight()->RadianceInfo(&info, part);
                const uint32_t kind = entry->type - 1;
                light.index = l;
                light.type = kind;
                light.diffuse[0] = info.radiance.r;
                light.diffuse[1] = info.radiance.g;
                light.diffuse[2] = info.radiance.b;
                light.specular[0] = info.radiance.r * info.relSpecularScale;
                light.specular[1] = info.radiance.g * info.relSpecularScale;
                light.specular[2] = info.radiance.b * info.relSpecularScale;
                if (kind != 1) {
                    const float* e = entry->lightToCamera.BasisElements();
                    light.direction[0] = -e[2];
                    light.direction[1] = -e[5];
                    light.direction[2] = -e[8];
                }
                if (kind != 0) {
                    const auto& position = entry->lightToCamera.Translation();
                    light.position[0] = position[0];
                    light.position[1] = position[1];
                    light.position[2] = position[2];
                    light.attenuation[2] = info.falloffRate;
                    light.range = info.range;
                }
                if (kind == 2) {
                    light.innerCone = info.coneAngle;
                    light.outerCone = info.coneAngle + info.conePenumbra;
                }
                device->SetStateObject(light);
            }
        }
    }
    benchmark::DoNotOptimize(scene.state.sum);
    state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(BM_FFLightsByHand)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_AttributeMaterialController(benchmark::State& state) {
    cBenchScene& scene = Scene();
    cKJAutoRefCount<cAttributeFFMaterial> material(new cAttributeFFMaterial());
    material->SetDiffuse(cVector3Param(tParamVector3(1.0f, 1.0f, 1.0f), 0), cFloatParam(1.0f, 12));
    material->SetSpecularPower(cFloatParam(0.0f, 16));
    const cIShaderController* apply = material.operator->();
    for (auto _ : state) {
        for (const cGeomPartRenderInfo& part : scene.parts) {
            apply->ApplyDynamicState(scene.context, part);
        }
    }
    benchmark::DoNotOptimize(scene.state.sum);
    state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(BM_AttributeMaterialController)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_AttributeMaterialByHand(benchmark::State& state) {
    cBenchScene& scene = Scene();
    // Through the render context's pointer, hidden from the optimiser, as the controllers reach it.
    nVXGraphic4::cIDeviceState* device = scene.context.deviceState;
    benchmark::DoNotOptimize(device);
    for (auto _ : state) {
        for (const cGeomPartRenderInfo& part : scene.parts) {
            const auto* block = static_cast<const uint8_t*>(part.partData);
            nVXGraphic4::cFFMaterial material;
            material.ambient[0] = material.ambient[1] = material.ambient[2] = material.ambient[3] = 1.0f;
            std::memcpy(&material.diffuse[1], block, 3 * sizeof(float));
            std::memcpy(&material.diffuse[0], block + 12, sizeof(float));
            material.specular[0] = 1.0f;
            material.specular[1] = material.specular[2] = material.specular[3] = 0.0f;
            material.emissive[0] = 1.0f;
            material.emissive[1] = material.emissive[2] = material.emissive[3] = 0.0f;
            std::memcpy(&material.power, block + 16, sizeof(float));
            device->SetStateObject(material);
        }
    }
    benchmark::DoNotOptimize(scene.state.sum);
    state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(BM_AttributeMaterialByHand)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same hand-written work behind a call the optimiser cannot inline, as a controller is reached: the
// floor of any per-part operation the pass calls.
__attribute__((noinline)) void MaterialByHand(const cRenderContext& context,
                                              const cGeomPartRenderInfo& part) {
    const auto* block = static_cast<const uint8_t*>(part.partData);
    nVXGraphic4::cFFMaterial material;
    material.ambient[0] = material.ambient[1] = material.ambient[2] = material.ambient[3] = 1.0f;
    std::memcpy(&material.diffuse[1], block, 3 * sizeof(float));
    std::memcpy(&material.diffuse[0], block + 12, sizeof(float));
    material.specular[0] = 1.0f;
    material.specular[1] = material.specular[2] = material.specular[3] = 0.0f;
    material.emissive[0] = 1.0f;
    material.emissive[1] = material.emissive[2] = material.emissive[3] = 0.0f;
    std::memcpy(&material.power, block + 16, sizeof(float));
    context.deviceState->SetStateObject(material);
}

void BM_AttributeMaterialByHandCalled(benchmark::State& state) {
    cBenchScene& scene = Scene();
    for (auto _ : state) {
        for (const cGeomPartRenderInfo& part : scene.parts) {
            MaterialByHand(scene.context, part);
        }
    }
    benchmark::DoNotOptimize(scene.state.sum);
    state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(BM_AttributeMaterialByHandCalled)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
