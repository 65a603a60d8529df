// Shapes against their bounds, in one run:
// - BM_ShapeUpdateDependentData: the part tables of a shape of 64 parts, each part in a subset of its own
//   that is bound to a material, against a bare loop of the same 64 subset look-ups in the shape's own
//   std::map by the same pooled handles, a batch of each per iteration in turn; the counters give both
//   times and their ratio.
// - BM_ShapesAddGeometryToDisplayList: AddGeometryToDisplayList for 1,000 shapes of 4 parts each against
//   calling the display list's AddGeometry with the same arrays directly (the bound), one view of each per
//   iteration in turn; the counters give both times and their ratio.
// The display list is the real one on a windowed device of the emulation (run under xvfb-run -a); only the
// adding loops are timed, not the views' sorting. The geometry is a stand-in that answers the shape's
// questions from tables (parts, subset names), so that only the shape's own work is measured; the string
// pool is the process's, the material manager counts references as the real one does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/VXBenchGeometryStandIn.h"
#include "bench/VXBenchGraphicsFrameWork.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXTestMaterialManager.h"

namespace {

using namespace nVXSceneGraph;

constexpr uint32_t kUpdateParts = 64;
constexpr uint32_t kShapes = 1000;
constexpr uint32_t kShapeParts = 4;

// A shader with one pass that draws nothing (the views are gathered and sorted, not drawn).
class cBenchShader : public cShaderComponentT<cIShader> {
public:
    cBenchShader() {
        mInfo.firstPass = reinterpret_cast<const cShaderRenderPassInfo*>(&mPassToken);
        mInfo.numPasses = 1;
    }
    uint32_t Hash() const override { return 0; }
    bool IsEqualTo(const cIShaderComponent* other) const override { return other == this; }
    bool Initialize(nVXGraphic4::cIDevice*, const cShaderInitData&, const cValidationVertexBuffers&,
                    const cRenderShaderContext&, bool) override {
        return true;
    }
    const tShaderInfo* ShaderInfo() const override { return &mInfo; }
    bool SupportsRenderShaderContext(const cRenderShaderContext&, const cRenderShaderContext&,
                                     const cValidationVertexBuffers&, nVXGraphic4::cIDevice*) const override {
        return true;
    }
    void RenderPart(cRenderContext*, const cGeomPartRenderInfo&) const override {}
    void PrintDebugInfo(cIVXOStream*, uint32_t) const override {}

private:
    tShaderInfo mInfo;
    uint32_t mPassToken = 0;
};

// Names to handles, every handle's references counted; every material has the one bench shader.
class cBenchMaterialManager : public vx::testing::cTestMaterialManager {
public:
    cIShader* ShaderFromHandle(uint32_t handle, const cRenderShaderContext&, bool, uint32_t,
                               uint32_t) override {
        return handle < mReferences.size() ? static_cast<cIShader*>(mShader.operator->()) : nullptr;
    }
    uint32_t HandleForMaterial(const char* name) override {
        auto found = mHandles.find(name);
        if (found != mHandles.end()) {
            return found->second;
        }
        const auto handle = static_cast<uint32_t>(mReferences.size());
        mHandles.emplace(name, handle);
        mReferences.push_back(0);
        return handle;
    }
    void DuplicateHandle(uint32_t handle) override { ++mReferences[handle]; }
    void ReleaseHandle(uint32_t handle) override { --mReferences[handle]; }

private:
    std::map<std::string, uint32_t> mHandles;
    std::vector<int32_t> mReferences;
    cKJAutoRefCount<cBenchShader> mShader{new cBenchShader()};
};

using vx::bench::cBenchGeometry;

// The scene-graph system service of the benchmark: the process's string pool, the material manager, the
// display list it is given and no level-of-detail store.
class cBenchSceneGraphSystem : public cKJSystemService, public cISceneGraphSystem {
public:
    cBenchSceneGraphSystem() : cKJSystemService(kServiceID, 200000) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    tSceneSequence Scenes() override {
        return tSceneSequence(new cKJNullRandomAccessIterator<cISceneNode*>(),
                              new cKJNullRandomAccessIterator<cISceneNode*>());
    }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &materials; }
    cITextureManager* TextureManager() override { return nullptr; }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return cStringPool::Instance(); }
    cIDisplayList* DisplayList() override { return displayList; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cIDisplayList* displayList = nullptr;
    cBenchMaterialManager materials;
};

// The framework (the window tests' one, so that the display-list benchmark can start the graphics module on
// it) and the service, made once for the program.
struct tBench {
    vx::bench::GraphicsFrameWork* framework = nullptr;
    cBenchSceneGraphSystem* system = nullptr;
};

tBench& Bench() {
    static tBench* sBench = [] {
        static vx::bench::InstalledSDLHost sHost;
        auto* bench = new tBench();
        bench->framework = new vx::bench::GraphicsFrameWork();
        cStringPool* pool = cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        pool->Init();
        bench->system = new cBenchSceneGraphSystem();
        bench->framework->AddSystemService(bench->system);
        return bench;
    }();
    return *sBench;
}

cBenchSceneGraphSystem& System() {
    return *Bench().system;
}

std::vector<std::string> Subsets(uint32_t count, const char* prefix) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        names.push_back(prefix + std::to_string(i));
    }
    return names;
}

// Both in one benchmark, a batch of each per iteration in turn, so that neither gains from the machine's
// moment; the time is the shape's, the counters give both per call and their ratio.
constexpr int kBatch = 100;

void BM_ShapeUpdateDependentData(benchmark::State& state) {
    System();
    const std::vector<std::string> subsets = Subsets(kUpdateParts, "subset");
    cKJAutoRefCount<cBenchGeometry> geometry(new cBenchGeometry(subsets));
    cKJAutoRefCount<cShape> shape(new cShape());
    for (const std::string& subset : subsets) {
        shape->SetMaterialBindingForOneSubset(("material_" + subset).c_str(), subset.c_str());
    }
    shape->AddGeometry(geometry, 0);
    // The bound: the same look-ups in the same map, by the same handles.
    std::vector<nKJSceneGraph::cStringHandleRef> handles;
    for (uint32_t part = 0; part < kUpdateParts; ++part) {
        handles.push_back(geometry->PartSubsetNameHandle(static_cast<int32_t>(part)));
    }
    const cShape::tSubsetBindings& bindings = shape->Bindings();
    std::vector<uint32_t> found(kUpdateParts);
    double shapeSeconds = 0.0;
    double boundSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            shape->UpdateDependentData();
            benchmark::DoNotOptimize(shape->LODs().front().partMaterials.data());
        }
        const double shapeBatch =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            for (uint32_t part = 0; part < kUpdateParts; ++part) {
                auto entry = bindings.find(handles[part]);
                found[part] = entry != bindings.end() ? entry->second.material.Handle() : 0xFFFFFFFF;
            }
            benchmark::DoNotOptimize(found.data());
        }
        boundSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        shapeSeconds += shapeBatch;
        state.SetIterationTime(shapeBatch / kBatch);
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["shape_ns"] = 1e9 * shapeSeconds / calls;
    state.counters["bound_ns"] = 1e9 * boundSeconds / calls;
    state.counters["ratio"] = boundSeconds > 0.0 ? shapeSeconds / boundSeconds : 0.0;
}
BENCHMARK(BM_ShapeUpdateDependentData)->UseManualTime();

// A renderable whose elements are the benchmark's loop, timed alone (the view's sorting is not).
class cBenchRenderable : public cRenderableNodeT<cIRenderableNode, cRenderableNodeImpl> {
public:
    uint32_t AddRef() override { return cRenderableNodeT::AddRef(); }
    uint32_t Release() override { return cRenderableNodeT::Release(); }
    void Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const override {}
    void AddSelfToDisplayList(const cRenderQueryContext&, uint8_t) override {}
    void AddElementsToDisplayList(const cRenderQueryContext& context, uint8_t) override {
        const auto start = std::chrono::steady_clock::now();
        elements(context);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::function<void(const cRenderQueryContext&)> elements;
    double seconds = 0.0;
};

// 1,000 shapes of four bound parts and the display list they are drawn into, made once.
struct tShapeScene {
    cKJAutoRefCount<cDisplayList> list{new cDisplayList()};
    std::vector<cKJAutoRefCount<cBenchGeometry>> geometries;
    std::vector<cKJAutoRefCount<cShape>> shapes;

    bool ready = false;

    tShapeScene() {
        // The display list gathers only with its dynamic buffers, which need a device.
        nVXGraphic4::cGraphicSystemDX* graphics = vx::bench::StartGraphicSystem(*Bench().framework, 64, 64);
        nVXGraphic4::cDeviceDX* device =
            graphics != nullptr ? graphics->DeviceDX(graphics->CurrentDeviceNum()) : nullptr;
        nVXGraphic4::cDeviceSetupParam param;
        param.backbufferFormat = nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(D3DFMT_A8R8G8B8);
        param.backbufferCount = 1;
        param.configFlags = nVXGraphic4::kDeviceConfigNoPureDevice;
        if (device == nullptr || !device->Setup(param) || !device->IsOperational()) {
            return;
        }
        list->SetDynamicVertexBufferSizesInKB(64, 16);
        ready = list->BuffersReady();
        list->SetMaterialManager(&System().materials);
        list->mRenderParts = false;
        const std::vector<std::string> subsets = Subsets(kShapeParts, "part");
        for (uint32_t i = 0; i < kShapes; ++i) {
            geometries.emplace_back(new cBenchGeometry(subsets));
            shapes.emplace_back(new cShape());
            for (const std::string& subset : subsets) {
                shapes.back()->SetMaterialBindingForOneSubset(("material_" + subset).c_str(), subset.c_str());
            }
            shapes.back()->AddGeometry(geometries.back(), 0);
        }
    }

    // One view with the renderable; its loop's time.
    double View(cBenchRenderable* renderable) {
        list->NextFrame(0.0f);
        list->BeginRenderScene();
        const nVXNumerics::cSqMatrix4f identity = nVXNumerics::cSqMatrixCreate<4>::Identity();
        list->BeginView(nullptr, nVXNumerics::cVector2f(0.0f, 0.0f), nVXNumerics::cVector2f(1.0f, 1.0f),
                        nVXNumerics::cVector2f(0.0f, 1.0f), nVXCompGeom::cAffineTransform(), identity,
                        identity);
        const nVXCompGeom::cBoundingBox box(nVXCompGeom::cPoint(-1, -1, 0), nVXCompGeom::cPoint(1, 1, 1));
        list->AddRenderable(renderable, nVXCompGeom::cAffineTransform(), box, 63);
        list->EndView(0, nullptr, 0);
        list->EndRenderScene();
        return renderable->seconds;
    }
};

tShapeScene& ShapeScene() {
    System();
    static auto* sScene = new tShapeScene();
    return *sScene;
}

// Both loops in one benchmark, a view of each per iteration in turn, so that neither gains from running
// second; the time is the shapes' loop, the counters give both and their ratio.
void BM_ShapesAddGeometryToDisplayList(benchmark::State& state) {
    tShapeScene& scene = ShapeScene();
    if (!scene.ready) {
        state.SkipWithError("no device: run under xvfb-run -a");
        return;
    }
    cKJAutoRefCount<cBenchRenderable> shapes(new cBenchRenderable());
    shapes->elements = [&scene](const cRenderQueryContext& context) {
        for (uint32_t i = 0; i < kShapes; ++i) {
            scene.shapes[i]->AddGeometryToDisplayList(0, nullptr, nullptr, nullptr, context, i * kShapeParts);
        }
    };
    // The bound: the same geometries and material arrays, straight to the display list.
    std::vector<const uint32_t*> materials;
    for (const cKJAutoRefCount<cShape>& shape : scene.shapes) {
        materials.push_back(reinterpret_cast<const uint32_t*>(shape->LODs().front().partMaterials.data()));
    }
    cKJAutoRefCount<cBenchRenderable> bound(new cBenchRenderable());
    bound->elements = [&scene, &materials](const cRenderQueryContext& context) {
        cIDisplayList* list = static_cast<const cRenderContext&>(context).displayList;
        for (uint32_t i = 0; i < kShapes; ++i) {
            list->AddGeometry(scene.geometries[i]->AsIGeometryRender(), 0, materials[i], nullptr, nullptr,
                              nullptr, nullptr, i * kShapeParts);
        }
    };
    double shapeSeconds = 0.0;
    double boundSeconds = 0.0;
    for (auto _ : state) {
        const double shape = scene.View(shapes);
        boundSeconds += scene.View(bound);
        shapeSeconds += shape;
        state.SetIterationTime(shape);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["shapes_us"] = 1e6 * shapeSeconds / iterations;
    state.counters["bound_us"] = 1e6 * boundSeconds / iterations;
    state.counters["ratio"] = boundSeconds > 0.0 ? shapeSeconds / boundSeconds : 0.0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kShapes * kShapeParts);
}
BENCHMARK(BM_ShapesAddGeometryToDisplayList)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
