// The application's drawing helpers on the real windowed device (800 x 600): 10,000 quads through the
// texture brush against the same quads through Draw2D's own textured brush (the pattern brush), and the
// screen fade's capture of a frame against one bare copy of the back buffer into a system-memory surface,
// the render-target pool's reuse of a returned target against making and registering a new one, and the
// slot brush's read-back of a 256 x 256 slot against a bare read-back, lock and memcpy of the same texture,
// and the slot brush's update of a ready slot against a bare RenderScene of the same viewer into the same
// target.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/core/shared/JQBrush.h"
#include "app/core/shared/JQRenderTargetPool.h"
#include "draw/VXBuffer.h"
#include "app/core/shared/JQScreenFade.h"
#include "app/core/shared/JQTextureBrush.h"
#include "draw/draw2d/VXGraphic4Brushes.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "testing/VXWindowProgram.h"

namespace {

constexpr int kQuads = 10000;
constexpr int32_t kTextureSize = 64;

vx::testing::WindowProgram* Program() {
    static vx::testing::WindowProgram* sProgram = [] {
        auto* program = new vx::testing::WindowProgram(800, 600);
        return program->Start() ? program : nullptr;
    }();
    return sProgram;
}

nVXGraphic4::cIPixelFormat* ARGB8888() {
    return nKJGraphic4::PixelFormatsManager()->PixelFormatARGB(32, 8, 8, 8, 8);
}

cKJAutoRefCount<nVXGraphic4::cITexture> NewTexture(int32_t width, int32_t height,
                                                   nVXGraphic4::cIPixelFormat* format, uint32_t kind) {
    cKJAutoRefCount<nVXGraphic4::cITexture> texture;
    if (!VXCOM()->GetClassObject(nVXGraphic4::cTextureDX::kCLSID, nVXGraphic4::cITexture::kIID,
                                 texture.AsPPVoidParam()) ||
        !texture->Init(nKJGraphic4::CurrentDevice(), width, height, format, 1, 1.0f, kind)) {
        return {};
    }
    return texture;
}

// The same 10,000 quads of 8 x 8 pixels over the screen, in one coordinate space.
void DrawQuads(benchmark::State& state, nVXGraphic4::cIBrush* brush) {
    nVXGraphic4::cIDraw2D* draw = nKJGraphic4::Draw2D();
    draw->PushCoordSpace(cKJRect{0, 0, 800, 600}, false, 0.5f);
    draw->SelectBrush(brush);
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) {
            draw->FillRect((i * 8) % 792, (i / 99 * 8) % 592, 8, 8);
        }
    }
    draw->SelectBrush(nullptr);
    draw->PopCoordSpace();
    state.SetItemsProcessed(state.iterations() * kQuads);
}

void TextureBrushQuads(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    cKJAutoRefCount<nVXGraphic4::cITexture> texture =
        NewTexture(kTextureSize, kTextureSize, ARGB8888(), nVXGraphic4::cITexture::kManaged);
    cKJAutoRefCount<nPendra::cTextureBrush> brush(new nPendra::cTextureBrush());
    if (texture == nullptr || !brush->Init(texture)) {
        state.SkipWithError("no texture");
        return;
    }
    DrawQuads(state, brush);
}
BENCHMARK(TextureBrushQuads)->Unit(benchmark::kMillisecond);

// The bound: Draw2D's own textured brush over a picture of the same size.
void PatternBrushQuads(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    std::vector<uint32_t> pixels(kTextureSize * kTextureSize, 0xFF336699u);
    cKJAutoRefCount<nVXGraphic4::cPatternBrush> brush(new nVXGraphic4::cPatternBrush());
    brush->Init(pixels.data(), ARGB8888(), kTextureSize, kTextureSize, kTextureSize * 4);
    DrawQuads(state, brush);
}
BENCHMARK(PatternBrushQuads)->Unit(benchmark::kMillisecond);

void ScreenFadeCapture(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    cKJAutoRefCount<nPendra::cScreenFade> fade(new nPendra::cScreenFade());
    if (!fade->Fade()) {
        state.SkipWithError("the capture failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(fade->Fade());
    }
}
BENCHMARK(ScreenFadeCapture)->Unit(benchmark::kMillisecond);

// The bound: one copy of the back buffer into a system-memory texture of its size and format.
void BackbufferCopy(benchmark::State& state) {
    if (Program() == nullptr) {
        state.SkipWithError("no display or device");
        return;
    }
    nVXGraphic4::cISurface* backbuffer = nKJGraphic4::CurrentDevice()->Backbuffer(0);
    cKJAutoRefCount<nVXGraphic4::cITexture> copy =
        NewTexture(backbuffer->Width(), backbuffer->Height(), backbuffer->Format(),
                   nVXGraphic4::cITexture::kSystemMemory);
    if (copy == nullptr || !copy->MipSurface(0)->CopyPixelsFrom(backbuffer)) {
        state.SkipWithError("the copy failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(copy->MipSurface(0)->CopyPixelsFrom(backbuffer));
    }
}
BENCHMARK(BackbufferCopy)->Unit(benchmark::kMillisecond);

// The scene graph's texture manager over the process's string pool, with the materials' classes.
class cMaterialClasses : public cKJCOMDllDirector {
public:
    cMaterialClasses() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::MaterialsClasses()) {
            AddCls(entry.clsid, entry.create);
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F33; }
};

bool StartTextureManager() {
    static const bool sStarted = [] {
        static cMaterialClasses sClasses;
        KJGetCOMDllDirector()->AddDirector(&sClasses);
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        auto* textures = new nVXSceneGraph::cTextureManager();
        textures->AddRef();
        textures->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(textures);
        return true;
    }();
    return sStarted;
}

void PooledRenderTarget(benchmark::State& state) {
    if (Program() == nullptr || !StartTextureManager()) {
        state.SkipWithError("no display or device");
        return;
    }
    nPendra::cJQRenderTargetPool pool;
    nKJSceneGraph::cTextureHandleRef target = pool.GetRenderTarget(256, 256);
    if (target.IsNullHandle()) {
        state.SkipWithError("no render target");
        return;
    }
    for (auto _ : state) {
        pool.PutRenderTarget(target);
        target = pool.GetRenderTarget(256, 256);
    }
}
BENCHMARK(PooledRenderTarget);

// The bound: a new target made and registered for every brush, and released again.
void NewRenderTarget(benchmark::State& state) {
    if (Program() == nullptr || !StartTextureManager()) {
        state.SkipWithError("no display or device");
        return;
    }
    for (auto _ : state) {
        nPendra::cJQRenderTargetPool pool;
        nKJSceneGraph::cTextureHandleRef target = pool.GetRenderTarget(256, 256);
        if (target.IsNullHandle()) {
            state.SkipWithError("no render target");
            return;
        }
    }
}
BENCHMARK(NewRenderTarget)->Unit(benchmark::kMicrosecond);

void SlotBufferReadBack(benchmark::State& state) {
    if (Program() == nullptr || !StartTextureManager()) {
        state.SkipWithError("no display or device");
        return;
    }
    cKJAutoRefCount<nPendra::cJQBrush> brush(new nPendra::cJQBrush(256, 256, 1, 1, 0, 0));
    if (!brush->Init()) {
        state.SkipWithError("no brush texture");
        return;
    }
    for (auto _ : state) {
        cKJAutoRefCount<cIVXBuffer> picture;
        brush->GetSlotBuffer(0, picture.AsPPTypeParam());
        if (picture == nullptr) {
            state.SkipWithError("no picture");
            return;
        }
    }
}
BENCHMARK(SlotBufferReadBack)->Unit(benchmark::kMicrosecond);

// The bound: the brush's texture read back into system memory, locked and copied into memory of its size.
void BareTextureReadBack(benchmark::State& state) {
    if (Program() == nullptr || !StartTextureManager()) {
        state.SkipWithError("no display or device");
        return;
    }
    cKJAutoRefCount<nPendra::cJQBrush> brush(new nPendra::cJQBrush(256, 256, 1, 1, 0, 0));
    nVXSceneGraph::cITexture* texture = brush->Init() ? brush->TextureHandle().Texture() : nullptr;
    cKJAutoRefCount<nVXGraphic4::cITexture> target;
    if (texture == nullptr || texture->DeviceTexture(0) == nullptr ||
        !texture->DeviceTexture(0)->QueryInterface(nVXGraphic4::cITexture::kIID, target.AsPPVoidParam())) {
        state.SkipWithError("no brush texture");
        return;
    }
    nVXGraphic4::cISurface* level = target->MipSurface(0);
    cKJAutoRefCount<nVXGraphic4::cITexture> copy =
        NewTexture(256, 256, level->Format(), nVXGraphic4::cITexture::kSystemMemory);
    std::vector<uint8_t> memory(256 * 256 * 4);
    for (auto _ : state) {
        if (!copy->MipSurface(0)->CopyPixelsFrom(level)) {
            state.SkipWithError("the copy failed");
            return;
        }
        nVXGraphic4::cSurfaceLock lock;
        copy->LockableMipSurface(0)->Lock(lock, true);
        for (int32_t y = 0; y < 256; ++y) {
            std::memcpy(memory.data() + y * 1024, lock.pixels + static_cast<intptr_t>(y) * lock.pitch, 1024);
        }
        copy->LockableMipSurface(0)->Unlock(lock);
        benchmark::DoNotOptimize(memory.data());
    }
}
BENCHMARK(BareTextureReadBack)->Unit(benchmark::kMicrosecond);

// A scene of one scene node holding one viewer, what a fragment's thumbnail scene comes to when rendered.
class cViewerScene : public nPendra::cIScene {
public:
    cViewerScene() : sceneNode(new nVXSceneGraph::cSceneNode()), viewer(new nVXSceneGraph::cViewerRefNode()) {
        viewer->SetNumberOfViews(1);
        viewer->SetFieldOfView(0, 0.6f);
        viewer->SetNearFarClipPlanes(0, 0.25f, 40.0f);
        sceneNode->AddChild(viewer);
    }
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool Init(const char*, const char*) override { return true; }
    bool InitCamera(const char*) override { return false; }
    nVXSceneGraph::cISceneNode* GetSceneNode() override { return sceneNode; }
    nVXSceneGraph::cIViewerRefNode* GetViewerRef() override { return viewer; }
    cKJAutoRefCount<nVXSceneGraph::cSceneNode> sceneNode;
    cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> viewer;
};

// A fragment that is ready at once, on the scene it is given.
class cReadyFragment : public nPendra::cIFragmentObject {
public:
    explicit cReadyFragment(nPendra::cIScene* scene) : mScene(scene) {}
    void ShutdownScene() override {}
    void SetupScene() override {}
    bool UpdateAnim() override { return true; }
    void Tick(uint32_t) override {}
    void SetParent(nPendra::cIJQBrush* brush) override { mParent = brush; }
    nPendra::cIJQBrush* Parent() const override { return mParent; }
    void SetupFragment(nQVMKRCore::cIQVKivoOutfitData*, int32_t, uint32_t) override {}
    void SetRect(const cKJRect& rect) override { mRect = rect; }
    void SetAnimFlag(bool) override {}
    bool AnimFlag() const override { return false; }
    const cKJRect& SlotRect() const override { return mRect; }
    nPendra::cIScene* Scene() const override { return mScene; }
    nQVMKRCore::cIQVKivoOutfitData* Outfit() const override { return nullptr; }
    int32_t State() const override { return nPendra::cIJQBrush::kSlotReady; }
    void PostUpdate() override {}

private:
    nPendra::cIScene* mScene;
    nPendra::cIJQBrush* mParent = nullptr;
    cKJRect mRect{};
};

class cOneSlotBrush : public nPendra::cJQBrush {
public:
    explicit cOneSlotBrush(nPendra::cIScene* scene) : cJQBrush(256, 256, 1, 1, 0, 0) {
        AddSlot(std::make_unique<cReadyFragment>(scene));
    }
};

// The scene graph's system service with its display list, through which a viewer renders its scene.
class cGeometryClasses : public cKJCOMDllDirector {
public:
    cGeometryClasses() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F3B; }
};

bool StartSceneGraph() {
    static const bool sStarted = [] {
        if (!StartTextureManager()) {
            return false;
        }
        static cGeometryClasses sClasses;
        KJGetCOMDllDirector()->AddDirector(&sClasses);
        auto* system = new nVXSceneGraph::cSceneGraphSystem();
        system->AddRef();
        return KJGetFramework()->AddSystemService(system) && system->Init() &&
               system->DisplayList() != nullptr;
    }();
    return sStarted;
}

void ReadySlotUpdate(benchmark::State& state) {
    if (Program() == nullptr || !StartSceneGraph()) {
        state.SkipWithError("no display or device");
        return;
    }
    cViewerScene scene;
    cKJAutoRefCount<cOneSlotBrush> brush(new cOneSlotBrush(&scene));
    if (!brush->Init()) {
        state.SkipWithError("no brush texture");
        return;
    }
    for (auto _ : state) {
        brush->UpdateSlot(0);
    }
}
BENCHMARK(ReadySlotUpdate)->Unit(benchmark::kMicrosecond);

// The bound: the same viewer, already aimed at the brush's target and viewport, rendering the scene.
void BareRenderScene(benchmark::State& state) {
    if (Program() == nullptr || !StartSceneGraph()) {
        state.SkipWithError("no display or device");
        return;
    }
    cViewerScene scene;
    cKJAutoRefCount<cOneSlotBrush> brush(new cOneSlotBrush(&scene));
    if (!brush->Init()) {
        state.SkipWithError("no brush texture");
        return;
    }
    brush->UpdateSlot(0);
    for (auto _ : state) {
        scene.viewer->RenderScene();
    }
}
BENCHMARK(BareRenderScene)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
