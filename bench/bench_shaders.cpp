// The shader's RenderPart against the same draws made directly through the device state, on one llvmpipe
// context of the emulation (run under xvfb-run -a): 1,000 parts through a one-pass shader with one dynamic
// controller against 1,000 direct draws that set the same per-part state, and a two-pass shader against
// twice the direct draws. The state objects of the direct draws are set once, as a state block would set
// them. Each iteration ends with glFinish, so the drawing is measured with the calls.

#include <GL/gl.h>

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchGraphicsFrameWork.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

using namespace nVXSceneGraph;

namespace {

constexpr uint32_t kParts = 1000;

// Sets the texture factor of each part: the per-part state of the benchmark.
class cIFactorController : public cIShaderController {
public:
    static constexpr uint32_t kIID = nShaderControllerIDs::kAttributeColorScalar;
};

void SetPartFactor(nVXGraphic4::cIDeviceState* state, const cGeomPartRenderInfo& part) {
    nVXGraphic4::cColorScalarState factor;
    factor.color = 0xFF000000u | part.partIndex;
    state->SetStateObject(factor);
}

class cFactorController final : public cShaderControllerT<cIFactorController> {
public:
    uint32_t DynamicStateFlags() const override { return kDynamicState; }
    void ApplyDynamicState(const cRenderContext& context, const cGeomPartRenderInfo& part) const override {
        SetPartFactor(context.deviceState, part);
    }

protected:
    uint32_t HashState() const override { return 1; }
    bool IsEqualToT(const cIFactorController*) const override { return true; }
};

// The graphics module with a 64 x 64 window and a windowed device that is not pure, a shader of one pass
// and one of two, and 1,000 one-pixel quads; made once.
struct Module {
    vx::bench::GraphicsFrameWork* framework = nullptr;
    nVXGraphic4::cDeviceDX* device = nullptr;
    nVXSGShaderTest::cDynamicBuffers buffers;
    cKJAutoRefCount<nVXSGShaderTest::cQuadGeometry> quads;
    cKJAutoRefCount<cShaderInit> onePass;
    cKJAutoRefCount<cShaderInit> twoPasses;
    cKJAutoRefCount<cShader> oneShader;
    cKJAutoRefCount<cShader> twoShader;
    cRenderShaderContext shaderContext;
    std::vector<cGeomPartRenderInfo> parts;
    cRenderContext context;
    bool ready = false;

    Module() {
        static vx::bench::InstalledSDLHost sHost;
        framework = new vx::bench::GraphicsFrameWork();
        cStringPool* pool = cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
        nVXGraphic4::cGraphicSystemDX* system = vx::bench::StartGraphicSystem(*framework, 64, 64);
        if (system == nullptr) {
            return;
        }
        nVXGraphic4::cDeviceSetupParam param;
        param.backbufferFormat = nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        param.configFlags = nVXGraphic4::kDeviceConfigNoPureDevice;
        device = system->DeviceDX(system->CurrentDeviceNum());
        if (device == nullptr || !device->Setup(param) || !device->IsOperational() || !buffers.Init(device)) {
            return;
        }
        std::vector<nVXSGShaderTest::cQuadGeometry::tQuad> rects;
        for (uint32_t i = 0; i < kParts; ++i) {
            const float x = -1.0f + 2.0f * static_cast<float>(i % 64) / 64.0f;
            const float y = -1.0f + 2.0f * static_cast<float>(i / 64) / 64.0f;
            rects.push_back({x, y, x + 1.0f / 32.0f, y + 1.0f / 32.0f, 0.5f});
        }
        quads = new nVXSGShaderTest::cQuadGeometry(rects);
        quads->recording = false;
        shaderContext.SetVertexFormatID(quads->FormatID());
        shaderContext.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, true);
        for (uint32_t i = 0; i < kParts; ++i) {
            cGeomPartRenderInfo part;
            part.geometry = quads;
            part.partIndex = static_cast<uint16_t>(i);
            part.renderShaderContext = shaderContext;
            parts.push_back(part);
        }
        cKJAutoRefCount<cFactorController> controller(new cFactorController());
        onePass = new cShaderInit();
        twoPasses = new cShaderInit();
        for (cShaderInit* init : {static_cast<cShaderInit*>(onePass), static_cast<cShaderInit*>(twoPasses)}) {
            for (const nVXGraphic4::cStateHeader* state : States()) {
                init->AddState(*state);
            }
            init->AddController(0, controller);
        }
        twoPasses->AddController(1, controller);
        oneShader = new cShader();
        twoShader = new cShader();
        ready = oneShader->Initialize(device, onePass->ShaderInitData(), cValidationVertexBuffers(), shaderContext,
                                      true) &&
                twoShader->Initialize(device, twoPasses->ShaderInitData(), cValidationVertexBuffers(), shaderContext,
                                      true) &&
                oneShader->ShaderInfo()->numPasses == 1 && twoShader->ShaderInfo()->numPasses == 2;
        context.device = device;
        context.deviceState = device->AsIDeviceState();
        context.renderTargetDefinition = {64, 64, 1.0f};
        buffers.Fill(context);
    }

    // No culling, lighting or depth test; the texture factor as the colour.
    static std::vector<const nVXGraphic4::cStateHeader*> States() {
        static nVXGraphic4::cCullModeState cull;
        cull.mode = 0;
        static nVXGraphic4::cFFLightingState lighting;
        lighting.lighting = false;
        static nVXGraphic4::cDepthTestState depth;
        depth.test = false;
        depth.write = false;
        static const nVXGraphic4::cTextureBlendState blend =
            nVXGraphic4::cTextureBlendState::TwoArgBlend(0, 1, 5, 5, 1, 5, 5);
        return {&cull, &lighting, &depth, &blend};
    }
};

void DrawThroughShader(Module& module, cShader* shader) {
    // Every iteration starts from another shader, as a frame of the display list does.
    module.context.currentShader = nullptr;
    for (const cGeomPartRenderInfo& part : module.parts) {
        shader->RenderPart(&module.context, part);
    }
    glFinish();
}

void DrawDirectly(Module& module, uint32_t drawsPerPart) {
    nVXGraphic4::cIDeviceState* deviceState = module.device->AsIDeviceState();
    deviceState->ResetToDefaultState(nVXGraphic4::kCategoryMaterial);
    for (const nVXGraphic4::cStateHeader* object : Module::States()) {
        deviceState->SetStateObject(*object);
    }
    for (const cGeomPartRenderInfo& part : module.parts) {
        SetPartFactor(deviceState, part);
        const uint32_t token = module.quads->SetVertexDataStateAndDrawPart(part.partIndex, module.context, true, false);
        for (uint32_t draw = 1; draw < drawsPerPart; ++draw) {
            SetPartFactor(deviceState, part);
            module.quads->DrawPart(part.partIndex, module.context, token);
        }
    }
    glFinish();
}

// The first second of drawing on a new context is slower whatever draws (the driver's threads and buffers
// settle), so every path draws for a while before the first benchmark.
void WarmUp(Module& module) {
    module.device->BeginRender();
    for (int round = 0; round < 40; ++round) {
        DrawThroughShader(module, module.oneShader);
        DrawThroughShader(module, module.twoShader);
        DrawDirectly(module, 1);
        DrawDirectly(module, 2);
    }
    module.device->EndRender();
}

Module& TheModule() {
    static auto* module = [] {
        auto* made = new Module();
        if (made->ready) {
            WarmUp(*made);
        }
        return made;
    }();
    return *module;
}

bool Ready(benchmark::State& state) {
    if (!TheModule().ready) {
        state.SkipWithError("no device: run under xvfb-run -a");
        return false;
    }
    return true;
}

void Shader(benchmark::State& state, cShader* shader) {
    Module& module = TheModule();
    module.device->BeginRender();
    for (auto _ : state) {
        DrawThroughShader(module, shader);
    }
    module.device->EndRender();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}

void Direct(benchmark::State& state, uint32_t drawsPerPart) {
    Module& module = TheModule();
    module.device->BeginRender();
    for (auto _ : state) {
        DrawDirectly(module, drawsPerPart);
    }
    module.device->EndRender();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}

void BM_RenderPartOnePass(benchmark::State& state) {
    if (Ready(state)) {
        Shader(state, TheModule().oneShader);
    }
}
BENCHMARK(BM_RenderPartOnePass)->Unit(benchmark::kMicrosecond);

void BM_DirectDraws(benchmark::State& state) {
    if (Ready(state)) {
        Direct(state, 1);
    }
}
BENCHMARK(BM_DirectDraws)->Unit(benchmark::kMicrosecond);

void BM_RenderPartTwoPasses(benchmark::State& state) {
    if (Ready(state)) {
        Shader(state, TheModule().twoShader);
    }
}
BENCHMARK(BM_RenderPartTwoPasses)->Unit(benchmark::kMicrosecond);

void BM_DirectDrawsTwice(benchmark::State& state) {
    if (Ready(state)) {
        Direct(state, 2);
    }
}
BENCHMARK(BM_DirectDrawsTwice)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
