// The per-part work of the program-constant controller against glm 0.9.9.8, in one run, for 10,000 parts
// of 8 standard lights each (4 directional, 2 point, 2 spot):
// - ApplyDynamicState of a controller binding geomToClip (4 registers) and allStandardLightData2 (32
//   registers) of the vertex float file, through a device state that hands out its own register copy;
// - glm computing the same product of the part's geometry-to-camera transform and the projection and the
//   same light arrays into a float buffer of the same layout, from the same light reads.
// Each runs five times and reports its mean and median, as the machine is shared. The ratio asked for is at
// most 1.5.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "bench/VXBenchStandardLights.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"

namespace {

using namespace nVXSceneGraph;

// Measures how long it takes to fill 36 four-float registers per geometry part, once through the
// engine's controller and once through hand-written GLM code. A single static scene holds the
// lights, the per-part transforms and light lists, and a stand-alone device state whose register
// array receives the controller's output. Both benchmarks walk the same parts in the same order
// and overwrite the same registers for each part. Before any timing, main has SameRegisters
// compare the two outputs and stops if they differ, so a change to the layout on one side has to
// be made on the other too.
constexpr uint32_t kParts = 10000;
constexpr uint32_t kLightsPerPart = 8;
// Four registers for the matrix and 32 for the lights. MeasuredController's bindings and
// ConstantsByGlm's offsets must add up to this, since it sizes the GLM buffer and the comparison.
constexpr uint32_t kRegisters = 36;

// Hands out its own vertex float registers, as a device state's copy of the file.
class cRegisterDeviceState final : public nVXGraphic4::cIDeviceState {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The state is a plain member of the static scene, so counting is a fixed answer and Release
    // never deletes it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nVXGraphic4::cIDevice* AsIDevice() override { return nullptr; }
    nVXGraphic4::cIDeviceEnum* AsIDeviceEnum() override { return nullptr; }
    nVXGraphic4::cIDeviceResourceManager* AsIDeviceResourceManager() override { return nullptr; }
    void ResetToDefaultState(uint32_t) override {}
    void CaptureState(uint32_t, nVXGraphic4::cIStateBlock** out) override { *out = nullptr; }
    void SetStateBlock(nVXGraphic4::cIStateBlock*) override {}
    void SetStateObject(const nVXGraphic4::cStateHeader&) override {}
    void SetTexture(uint32_t, nVXGraphic4::cITextureBase*) override {}
    void SetVertexProgram(nVXGraphic4::cIShaderProgram*) override {}
    void SetPixelProgram(nVXGraphic4::cIShaderProgram*) override {}
    void SetVertexDeclaration(nVXGraphic4::cIVertexDeclaration*) override {}
    void SetVertexComponentArray(uint32_t, nVXGraphic4::cIVertexBuffer*, uint32_t, uint32_t) override {}
    void SetVertexIndexArray(nVXGraphic4::cIVertexBuffer*) override {}
    // The caller writes its values through the returned pointer. A register is four floats, so
    // first = 4 starts at float 16. Nothing checks the range: first + count must stay within the
    // 256 registers of the array.
    float* SetVertexProgramFloatConstants(uint32_t first, uint32_t count) override {
        // Keeps the highest register end asked for so far; the light binding, 4 + 32, brings it to
        // 36.
        changedEnd = first + count > changedEnd ? first + count : changedEnd;
        ++changes;
        return registers + size_t{first} * 4;
    }
    int32_t* SetVertexProgramIntConstants(uint32_t, uint32_t) override { return nullptr; }
    uint32_t* SetVertexProgramBoolConstants(uint32_t, uint32_t) override { return nullptr; }
    // The other register files have no storage here. The measured controller binds vertex float
    // registers only.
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
    // Counts the requests for vertex float registers; the other setters leave it alone.
    uint32_t ChangeCounter() const override { return changes; }

    alignas(16) float registers[256 * 4] = {};
    uint32_t changedEnd = 0;
    uint32_t changes = 0;
};

using vx::bench::cBenchLight;
using vx::bench::UseProcessPool;

// 10,000 parts sharing eight lights, each part with its own geometry-to-camera transform and light-to-camera
// transforms.
struct cBenchScene {
    cBenchScene() {
        UseProcessPool();
        vx::bench::MakeSharedLights(0.01f, &lightContext, &lights);
        // The vectors get their full size before the loop because the parts and lists keep
        // pointers into them; growing one later would leave those pointers dangling.
        infos.resize(static_cast<size_t>(kParts) * kLightsPerPart);
        // Each part owns ten pointers: two that stay null, then its eight lights. Part 1 has slots
        // 10 to 19, with lights in 12 to 19.
        lists.assign(static_cast<size_t>(kParts) * (2 + kLightsPerPart), nullptr);
        parts.resize(kParts);
        transforms.resize(kParts);
        for (uint32_t p = 0; p < kParts; ++p) {
            const cLightInfo** list = lists.data() + static_cast<size_t>(p) * (2 + kLightsPerPart);
            for (uint32_t l = 0; l < kLightsPerPart; ++l) {
                cLightInfo& info = infos[static_cast<size_t>(p) * kLightsPerPart + l];
                info.light = lights[l].operator->();
                info.type = info.light->Type();
                nVXNumerics::cSqMatrix3f basis = nVXNumerics::cSqMatrixCreate<3>::Identity();
                // Elements 2, 5 and 8 are what ConstantsByGlm reads as the direction, so each
                // light gets its own: light 3 has (0.3, 0, 1).
                basis.Elements()[2] = 0.1f * static_cast<float>(l);
                info.lightToCamera = nVXCompGeom::cAffineTransform(
                    nVXCompGeom::kAffineGeneral, basis,
                    nVXNumerics::cVector3f(static_cast<float>(p), static_cast<float>(l), 1.0f));
                list[2 + l] = &info;
            }
            nVXNumerics::cSqMatrix3f basis;
            for (int k = 0; k < 9; ++k) {
                // The second term adds 1 on the diagonal, elements 0, 4 and 8. For part 0 the
                // first row is 1, 0.25, 0.5. The pattern repeats every 5 parts and the translation
                // every 13, which makes 65 different transforms.
                basis.Elements()[k] = static_cast<float>((p + k) % 5) * 0.25f + (k % 4 == 0 ? 1.0f : 0.0f);
            }
            transforms[p] = nVXCompGeom::cAffineTransform(
                nVXCompGeom::kAffineAll, basis, nVXNumerics::cVector3f(static_cast<float>(p % 13), 1.0f, 5.0f));
            cGeomPartRenderInfo& part = parts[p];
            part.renderShaderContext = lightContext;
            // The list starts after the two null slots, so lightList[0] is the first light.
            part.lightList = list + 2;
            part.transform = &transforms[p];
        }
        float* e = context.cameraToClip.Elements();
        for (int k = 0; k < 16; ++k) {
            // Multiples of 5 are the diagonal of the 4 x 4 matrix; the two elements set below then
            // mix z and w.
            e[k] = k % 5 == 0 ? 1.5f : 0.0f;
        }
        e[11] = -1.0f;
        e[14] = 1.0f;
        // The context points at a member of this same object, so a copied or moved scene would
        // still refer to the old one. Scene keeps a single instance in place.
        context.deviceState = &state;
    }

    cRenderShaderContext lightContext;
    std::vector<cKJAutoRefCount<cILight>> lights;
    std::vector<cLightInfo> infos;
    std::vector<const cLightInfo*> lists;
    std::vector<cGeomPartRenderInfo> parts;
    std::vector<nVXCompGeom::cAffineTransform> transforms;
    cRegisterDeviceState state;
    cRenderContext context;
};

cBenchScene& Scene() {
    static cBenchScene sScene;
    return sScene;
}

// Geometry-to-clip into vertex float registers 0 to 3, the 32-register light layout from register 4.
cKJAutoRefCount<cApplyShaderProgramConstants> MeasuredController() {
    using B = cIApplyShaderProgramConstants;
    cKJAutoRefCount<cApplyShaderProgramConstants> controller(new cApplyShaderProgramConstants());
    // One definition serves both bindings: the register file and the attribute offset set here
    // carry over to the second.
    B::cRegisterBindingDefinition binding{};
    binding.registerFile = B::kVertexFloat;
    binding.attributeDataOffset = -1;
    binding.bindingID = B::kGeomToClip;
    binding.baseRegister = 0;
    binding.constantCount = 4;
    controller->AddShaderProgramConstantBinding(binding);
    binding.bindingID = B::kAllStandardLightData2;
    // The lights begin right after the matrix's registers 0 to 3 and end at 35.
    binding.baseRegister = 4;
    binding.constantCount = 32;
    controller->AddShaderProgramConstantBinding(binding);
    return controller;
}

void BM_ProgramConstantsController(benchmark::State& state) {
    cBenchScene& scene = Scene();
    cKJAutoRefCount<cApplyShaderProgramConstants> controller = MeasuredController();
    const cIShaderController* apply = controller.operator->();
    for (auto _ : state) {
        for (const cGeomPartRenderInfo& part : scene.parts) {
            apply->ApplyDynamicState(scene.context, part);
            // Each part overwrites the registers of the one before. The barrier makes the compiler
            // treat every write as seen, so earlier parts can't be skipped.
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(scene.state.registers);
    // One iteration covers all 10,000 parts; the item rate is therefore parts per second.
    state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(BM_ProgramConstantsController)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

glm::mat4 AsGlm(const nVXCompGeom::cAffineTransform& a) {
    const float* b = a.BasisElements();
    const auto& t = a.Translation();
    // GLM's constructor fills columns, so each row of the basis becomes a column with its
    // translation as the fourth value. This is the transpose of the usual column-vector matrix,
    // and it is why the projection stands on the right of the product.
    return glm::mat4(b[0], b[1], b[2], t[0], b[3], b[4], b[5], t[1], b[6], b[7], b[8], t[2], 0.0f, 0.0f, 0.0f, 1.0f);
}

// The same registers by glm: the product into registers 0 to 3, the light arrays into 4 to 35.
__attribute__((noinline)) void ConstantsByGlm(const cRenderContext& context, const cGeomPartRenderInfo& part,
                                              glm::vec4* out) {
    const glm::mat4 projection = glm::make_mat4(context.cameraToClip.Elements());
    const glm::mat4 product = AsGlm(*part.transform) * projection;
    for (int i = 0; i < 4; ++i) {
        // Each column of the product is one register, to be dotted with (x, y, z, 1). Column 2 is
        // 1.5 times the third transform column minus the fourth, so with a z translation of 5 its
        // last float is 1.5 * 5 - 1 = 6.5.
        out[i] = product[i];
    }
    glm::vec4* lights = out + 4;
    // The last eight registers are cleared for each part because directional lights write nothing
    // there and point lights leave the cone entries alone; the buffer still holds the previous
    // part.
    for (int i = 24; i < 32; ++i) {
        lights[i] = glm::vec4(0.0f);
    }
    // These registers are used as 32 single floats, four runs of eight: falloff, squared range,
    // outer cosine and cone scale. For light 6 the outer cosine is float 22, the third value of
    // lights[29].
    float* packed = glm::value_ptr(lights[24]);
    cIStandardLight::cRadianceInfo info;
    for (uint32_t s = 0; s < kLightsPerPart; ++s) {
        const cLightInfo* entry = part.lightList[s];
        // The type comes from the slot, so it relies on MakeSharedLights returning four
        // directional, two point and two spot lights in that order.
        const uint32_t type = s < 4 ? cILight::kDirectional : s < 6 ? cILight::kPoint : cILight::kSpot;
        entry->light->AsIStandardLight()->RadianceInfo(&info, part);
        const float* basis = entry->lightToCamera.BasisElements();
        const glm::vec3 direction(basis[2], basis[5], basis[8]);
        const auto& translation = entry->lightToCamera.Translation();
        const glm::vec3 position(translation[0], translation[1], translation[2]);
        // A point light has no direction, and its register is zeroed to match the controller's.
        lights[s] = type == cILight::kPoint ? glm::vec4(0.0f) : glm::vec4(direction, 0.0f);
        lights[8 + s] = glm::vec4(info.radiance.r, info.radiance.g, info.radiance.b, info.relSpecularScale);
        if (type == cILight::kDirectional) {
            lights[16 + s] = glm::vec4(0.0f);
            continue;
        }
        lights[16 + s] = glm::vec4(position, 0.0f);
        packed[s] = info.falloffRate;
        packed[8 + s] = info.range * info.range;
        if (type == cILight::kSpot) {
            // Half angles, with the penumbra added outside the cone. A cone of 60 degrees with a
            // penumbra of 30 gives cos 45 = 0.707 here; the scale below is 1 / (0.866 - 0.707),
            // about 6.29. Subtracting the outer cosine and multiplying by the scale runs from 0 at
            // the outer edge to 1 at the inner, which needs a penumbra above zero.
            const float outer = glm::cos((info.coneAngle + info.conePenumbra) * 0.5f);
            packed[16 + s] = outer;
            packed[24 + s] = 1.0f / (glm::cos(info.coneAngle * 0.5f) - outer);
        }
    }
}

void BM_ProgramConstantsGlm(benchmark::State& state) {
    cBenchScene& scene = Scene();
    // Allocated once outside the loop, so only the arithmetic and the light reads are timed.
    std::vector<glm::vec4> buffer(kRegisters);
    for (auto _ : state) {
        for (const cGeomPartRenderInfo& part : scene.parts) {
            ConstantsByGlm(scene.context, part, buffer.data());
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(buffer.data());
    state.SetItemsProcessed(state.iterations() * kParts);
}
BENCHMARK(BM_ProgramConstantsGlm)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Both sides must write the same registers: checked on the first parts before anything is measured.
bool SameRegisters() {
    cBenchScene& scene = Scene();
    cKJAutoRefCount<cApplyShaderProgramConstants> controller = MeasuredController();
    std::vector<glm::vec4> buffer(kRegisters);
    // One hundred parts go through all 65 geometry transforms at least once.
    for (uint32_t p = 0; p < 100; ++p) {
        controller->ApplyDynamicState(scene.context, scene.parts[p]);
        ConstantsByGlm(scene.context, scene.parts[p], buffer.data());
        const float* ours = scene.state.registers;
        const float* theirs = glm::value_ptr(buffer[0]);
        for (uint32_t k = 0; k < kRegisters * 4; ++k) {
            // The tolerance is absolute near zero and relative for large values: 0.0001 around 0,
            // 0.01 around 99.
            if (std::fabs(ours[k] - theirs[k]) > 1e-4f * (1.0f + std::fabs(theirs[k]))) {
                std::fprintf(stderr, "part %u float %u: %g against glm's %g\n", p, k, ours[k], theirs[k]);
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // The check also builds the static scene, which keeps that cost out of the first benchmark. A
    // mismatch ends the program with 1 and no timings.
    if (!SameRegisters()) {
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
