// The scene graph's texture upload and texture-manager look-ups against their peers in the same run:
// InitDeviceTextures of a 1024 x 1024 ARGB8888 image with 11 levels against glTexImage2D of the same
// levels in the device's own OpenGL context (llvmpipe); HandleForTexture of 1,000 registered names against
// std::unordered_map look-ups of the same names; TextureFromHandle against a vector index. Needs a
// display: run under xvfb-run -a.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchSceneGraphDevice.h"
#include "framework/KJCOMDllDirector.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

using namespace nVXGraphic4;

namespace {

// The graphics module started by its director, with a windowed device current in its graphic system and
// the scene graph's string pool; made once.
struct Module {
    // Declared first because system and ready are initialised from it, and members are built in
    // order of declaration.
    vx::bench::SceneGraphDevice device;
    cGraphicSystemDX* system = device.system;
    bool ready = device.ready;

    Module() : device(Director(), 320, 240) {}
    // A static function with a local static, since the director is needed before any member of
    // Module exists.
    static vx::bench::SceneGraphClassesDirector& Director() {
        static vx::bench::SceneGraphClassesDirector sDirector(
            {nVXSceneGraph::CoreClasses(), nVXSceneGraph::MaterialsClasses()}, 0x7E5C0D22);
        return sDirector;
    }
};

// Built at the first call and never deleted, so the device lasts for every benchmark that asks for
// it.
Module& TheModule() {
    static auto* module = new Module();
    return *module;
}

constexpr uint32_t kSide = 1024;
// The full chain: 1024 halves ten times to reach 1, which makes eleven levels.
constexpr uint32_t kLevels = 11;

cKJAutoRefCount<nVXSceneGraph::cImageData> LargeImage() {
    cKJAutoRefCount<nVXSceneGraph::cImageData> image(new nVXSceneGraph::cImageData());
    image->Init(kSide, kSide, kLevels, nVXSceneGraph::cIImageData::kFormatARGB8888, 1.0f, 1);
    for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
        auto* pixels = reinterpret_cast<uint32_t*>(image->PixelData(level));
        for (uint32_t i = 0; i < image->Width(level) * image->Height(level); ++i) {
            // The product wraps at 32 bits and the shift leaves its upper 24 as colour under an
            // opaque alpha: i = 0 gives 0xFF000000 and i = 1 gives 0xFF9E3779. The pattern begins
            // again on each level.
            pixels[i] = 0xFF000000u | (i * 2654435761u >> 8);
        }
    }
    return image;
}

void BM_InitDeviceTextures(benchmark::State& state) {
    if (!TheModule().ready) {
        state.SkipWithError("no device: run under xvfb-run -a");
        return;
    }
    cKJAutoRefCount<nVXSceneGraph::cImageData> image = LargeImage();
    cKJAutoRefCount<nVXSceneGraph::cTextureImage> texture(
        new nVXSceneGraph::cTextureImage(nVXSceneGraph::kEnum2DTexture));
    texture->SetSourceImageData(image, 0);
    // Checked before timing, so that the loop measures the upload of all eleven levels and not an
    // early failure.
    if (!texture->AreDeviceTexturesInitialized() || texture->DeviceTexture(0)->NumLevels() != kLevels) {
        state.SkipWithError("the texture was not made");
        return;
    }
    for (auto _ : state) {
        // The device textures are dropped first so that InitDeviceTextures has to make them again;
        // the release is therefore part of the measured time.
        texture->ShutdownDeviceTextures();
        benchmark::DoNotOptimize(texture->InitDeviceTextures());
        // OpenGL may queue its work; waiting for it here and in the peer makes both times include
        // the finished upload.
        glFinish();
    }
    // Both upload benchmarks count the same DataSize per pass, so their bytes per second compare
    // directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image->DataSize());
}
BENCHMARK(BM_InitDeviceTextures)->Unit(benchmark::kMillisecond);

void BM_GLTexImage2DLevels(benchmark::State& state) {
    // Also needed for its effect: the OpenGL calls below work on the context of the module's
    // device.
    if (!TheModule().ready) {
        state.SkipWithError("no device: run under xvfb-run -a");
        return;
    }
    cKJAutoRefCount<nVXSceneGraph::cImageData> image = LargeImage();
    GLuint name = 0;
    glGenTextures(1, &name);
    // One texture object serves all passes; each glTexImage2D call specifies its level anew.
    glBindTexture(GL_TEXTURE_2D, name);
    for (auto _ : state) {
        for (uint32_t level = 0; level < image->NumMipLevels(); ++level) {
            // GL_BGRA with the reversed packed type reads each 32-bit word as ARGB from the top
            // byte down, so 0xFF9E3779 is alpha FF, red 9E, green 37 and blue 79, just as
            // LargeImage wrote it.
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, static_cast<GLsizei>(image->Width(level)),
                         static_cast<GLsizei>(image->Height(level)), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         image->PixelData(level));
        }
        glFinish();
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * image->DataSize());
}
BENCHMARK(BM_GLTexImage2DLevels)->Unit(benchmark::kMillisecond);

constexpr int kNames = 1000;

// Returns the same list on each call, so the manager and the map are asked for identical names.
std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i) {
        // The names are distinct but share their first 25 characters, so a comparison has to reach
        // the digits to tell two apart. The largest product, 999 * 7919, still fits an int.
        names.push_back("characters/skins/texture_" + std::to_string(i * 7919));
    }
    return names;
}

// The handles run parallel to the names: handles[i] is what registering names[i] returned.
struct RegisteredNames {
    std::vector<std::string> names = Names();
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> manager{new nVXSceneGraph::cTextureManager()};
    std::vector<uint32_t> handles;
    RegisteredNames() {
        manager->Init();
        // One texture is registered under all 1,000 names, as the look-ups differ only by name and
        // handle.
        cKJAutoRefCount<nVXSceneGraph::cRenderTargetTexture> texture(new nVXSceneGraph::cRenderTargetTexture());
        for (const std::string& name : names) {
            handles.push_back(manager->RegisterTexture(texture, name.c_str(), 0));
        }
    }
};

// Filled at the first call and shared afterwards, so the 1,000 registrations happen once and stay
// outside the timed loops.
RegisteredNames& Registered() {
    static auto* registered = new RegisteredNames();
    return *registered;
}

void BM_HandleForTexture(benchmark::State& state) {
    // Starts the module, with its string pool, before the names are registered.
    TheModule();
    RegisteredNames& registered = Registered();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(registered.manager->HandleForTexture(registered.names[i].c_str()));
        // Goes round the names in order, from 999 back to 0, with a comparison instead of a
        // division in the timed loop.
        i = i + 1 == registered.names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_HandleForTexture);

void BM_UnorderedMapFind(benchmark::State& state) {
    const std::vector<std::string> names = Names();
    std::unordered_map<std::string, uint32_t> map;
    for (size_t i = 0; i < names.size(); ++i) {
        map.emplace(names[i], static_cast<uint32_t>(i));
    }
    size_t i = 0;
    for (auto _ : state) {
        // The keys are ready std::string objects, so no string is built per look-up. Every name
        // was put in above, so the result can be read without comparing it to end().
        benchmark::DoNotOptimize(map.find(names[i])->second);
        i = i + 1 == names.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_UnorderedMapFind);

void BM_TextureFromHandle(benchmark::State& state) {
    TheModule();
    RegisteredNames& registered = Registered();
    size_t i = 0;
    for (auto _ : state) {
        // Handles are asked for in the order of registration, the same order the vector peer
        // follows.
        benchmark::DoNotOptimize(registered.manager->TextureFromHandle(registered.handles[i]));
        i = i + 1 == registered.handles.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_TextureFromHandle);

void BM_VectorIndex(benchmark::State& state) {
    // The entries stay null, because only the load of the pointer is measured and nothing follows
    // it.
    std::vector<nVXSceneGraph::cITexture*> table(kNames, nullptr);
    const std::vector<uint32_t>& handles = Registered().handles;
    size_t i = 0;
    for (auto _ : state) {
        // The remainder keeps the index inside the table whatever values the manager hands out as
        // handles; its cost is part of this measurement.
        benchmark::DoNotOptimize(table[handles[i] % kNames]);
        i = i + 1 == handles.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_VectorIndex);

} // namespace

BENCHMARK_MAIN();
