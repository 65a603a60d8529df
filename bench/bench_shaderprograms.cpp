// A 40-instruction vs_1_1 program built through a material script's "shaderProgram" block (the block, its
// "shaderSource" lines and "end" run by the material parser inside a pass) against AssembleFromSource of the
// same text called directly, on one llvmpipe context of the emulation (run under xvfb-run -a). Both ask the
// shader programs manager for the same program, so after the first build both share it.

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/VXBenchGraphicsFrameWork.h"
#include "files/KJNullStream.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGShaderInit.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "text/KJString.h"

using namespace nVXSceneGraph;

namespace {

// dcl_position, then 40 instructions.
std::string ProgramLines() {
    // vs_1_1 expects the version line first and the declaration of v0 ahead of the instructions
    // that read it, so both go in before the loop.
    std::string text = "vs_1_1\ndcl_position v0\n";
    // The loop adds 39 instructions, and the mov below makes 40. Even i gives a mad with c0, c2,
    // c4 or c6, odd i an add with c1, c3, c5 or c7: i = 0 is "mad r0, v0, c0, r0" and i = 9 is
    // "add r0, r0, c1".
    for (int i = 0; i < 39; ++i) {
        text += (i % 2 == 0) ? "mad r0, v0, c" + std::to_string(i % 8) + ", r0\n" : "add r0, r0, c" + std::to_string(i % 8) + "\n";
    }
    text += "mov oPos, r0\n";
    return text;
}

// Holds what both benchmarks share. The constructor does all of the setup and gives up at the
// first step that fails, which leaves ready false.
struct Module {
    vx::bench::GraphicsFrameWork* framework = nullptr;
    nVXGraphic4::cDeviceDX* device = nullptr;
    cKJAutoRefCount<cMaterialParser> parser;
    // A default member initialiser, so the text is complete before the constructor body puts it
    // into block.
    std::string program = ProgramLines();
    std::string block;
    bool ready = false;

    Module() {
        static vx::bench::InstalledSDLHost sHost;
        framework = new vx::bench::GraphicsFrameWork();
        // The same pool goes into both cache slots before its Init and before the graphic system
        // starts.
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
        if (device == nullptr || !device->Setup(param) || !device->IsOperational()) {
            return;
        }
        parser = new cMaterialParser();
        parser->SetStream(new cKJNullOStream());
        parser->Init(true);
        // ProgramLines ends in a newline, so endShaderSource starts on a line of its own. The last
        // "end" closes the shaderProgram block.
        block = "shaderProgram\nshaderSource\n" + program + "endShaderSource\nend\n";
        // The state of a pass of a shader being built.
        parser->mParseState = cMaterialParser::kInShader;
        parser->mInShader = parser->mInPass = true;
        // Pass 0 is the one whose vertexProgram BuildThroughBlock looks up.
        parser->mPassIndex = 0;
        parser->mShaderInit = cKJAutoRefCount<cIShaderInit>(new cShaderInit());
        // One build by either route happens here, outside the timed loops; a failure of either
        // keeps both benchmarks from running.
        ready = BuildThroughBlock() && BuildDirectly();
    }

    bool BuildThroughBlock() {
        // Cleared before every parse, since a flag left set by the previous call would make a
        // failed parse look like a success.
        parser->mHasVertexProgram = false;
        parser->ParseFileRaw(block.data(), static_cast<uint32_t>(block.size()), "bench");
        // The parser has to be back in kInShader, the state the constructor put it in, because the
        // next call parses the block again from wherever this one stopped.
        return parser->mHasVertexProgram && parser->mParseState == cMaterialParser::kInShader &&
               parser->mShaderInit->ShaderInitData().passes.at(0).vertexProgram != nullptr;
    }

    bool BuildDirectly() {
        // out and errors are locals, so making and destroying them is part of every timed call. A
        // result of 0 is success.
        cKJAutoRefCount<nVXGraphic4::cIShaderProgram> out;
        cKJString errors;
        return nKJGraphic4::ShaderProgramsManager()->AssembleFromSource(device, program.data(),
                                                                        static_cast<uint32_t>(program.size()),
                                                                        out.AsPPTypeParam(), &errors, 1) == 0 &&
               out != nullptr;
    }
};

// Built on the first call, which either benchmark makes ahead of its loop, and not deleted, so no
// device teardown runs among the static destructors at exit.
Module& TheModule() {
    static Module* module = new Module();
    return *module;
}

void BM_ShaderProgramBlock(benchmark::State& state) {
    Module& module = TheModule();
    if (!module.ready) {
        state.SkipWithError("no device or the program did not build");
        return;
    }
    for (auto _ : state) {
        // Using the result keeps the compiler from dropping the call.
        benchmark::DoNotOptimize(module.BuildThroughBlock());
    }
}
BENCHMARK(BM_ShaderProgramBlock);

void BM_AssembleFromSource(benchmark::State& state) {
    Module& module = TheModule();
    if (!module.ready) {
        state.SkipWithError("no device or the program did not build");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(module.BuildDirectly());
    }
}
BENCHMARK(BM_AssembleFromSource);

} // namespace

BENCHMARK_MAIN();
