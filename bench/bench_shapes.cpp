// Shapes against their bounds, in one run:
// - UpdateDependentData of a shape of 64 parts, each part in a subset of its own that is bound to a material,
//   against a bare loop of the same 64 subset look-ups in a std::map keyed by the same pooled handles.
// - AddGeometryToDisplayList for 1,000 shapes of 4 parts each against calling the display list's
//   AddGeometry with the same arrays directly (the bound).
// The geometry is a stand-in that answers the shape's questions from tables (parts, subset names), so that
// only the shape's own work is measured; the string pool is the process's, the material manager counts
// references as the real one does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestMaterialManager.h"

namespace {

using namespace nVXSceneGraph;

constexpr uint32_t kUpdateParts = 64;
constexpr uint32_t kShapes = 1000;
constexpr uint32_t kShapeParts = 4;

// Names to handles; every handle's references are counted.
class cBenchMaterialManager : public vx::testing::cTestMaterialManager {
public:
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
};

// A geometry of fixed parts, each in the subset given.
class cBenchGeometry : public cObjectGraphNodeT<cIGeometryNode, cObjectGraphNodeImpl>,
                       public cIGeometryRender {
public:
    using tNodeBase = cObjectGraphNodeT<cIGeometryNode, cObjectGraphNodeImpl>;

    explicit cBenchGeometry(const std::vector<std::string>& subsets) {
        for (const std::string& subset : subsets) {
            mSubsets.push_back(nKJSceneGraph::SubsetNameToHandle(subset.c_str()));
        }
        mInfo.numParts = static_cast<uint32_t>(subsets.size());
        mParts.resize(subsets.size());
        mBoundInfo.numBoneBoxes = 1;
        mBoundInfo.boneBoxes = &mBox;
    }

    bool QueryInterface(uint32_t iid, void** out) override { return tNodeBase::QueryInterface(iid, out); }
    uint32_t AddRef() override { return tNodeBase::AddRef(); }
    uint32_t Release() override { return tNodeBase::Release(); }
    cIVXPersistResource2* Resource() override { return nullptr; }
    void Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const override {}

    cIGeometryRender* AsIGeometryRender() override { return this; }
    void SetFlags(uint32_t) override {}
    void AddGeometryBuilder(cIGeometryBuilder*) override {}
    void RemoveGeometryBuilders() override {}
    bool BuildGeometry() override { return true; }
    bool QueryGeometryBuilder(uint32_t, void**) override { return false; }
    void AddGeometryNodeManager(cIObjectGraphNode*) override {}
    void RemoveGeometryNodeManager(cIObjectGraphNode*) override {}
    void SetGeometryDataContainer(cIGeometryDataContainer*) override {}
    bool GeometryDataContainer(cIGeometryDataContainer**) override { return false; }
    void SetBoneIntersectionBounds(uint32_t, nVXCompGeom::cIBound* const*) override {}
    const cIGeometryRender* AsIGeometryRender() const override { return this; }
    uint32_t Flags() const override { return 0; }
    tSubsetNameSequence SubsetNames() const override {
        return tSubsetNameSequence(new cKJNullRandomAccessIterator<const char*>(),
                                   new cKJNullRandomAccessIterator<const char*>());
    }
    int32_t NumPartsInSubset(const char*) const override { return 1; }
    tPartIndexSequence SubsetPartIndices(const char*) const override {
        return tPartIndexSequence(new cKJNullRandomAccessIterator<int32_t>(),
                                  new cKJNullRandomAccessIterator<int32_t>());
    }
    const char* PartSubsetName(int32_t part) const override { return mSubsets[part].String(); }
    nKJSceneGraph::cStringHandleRef PartSubsetNameHandle(int32_t part) const override {
        return mSubsets[part];
    }
    const char* MorphTargetGroupName(uint32_t) const override { return ""; }
    const char* MorphTargetChannelName(uint32_t) const override { return ""; }
    const cGeometryNodeBoundInfo& BoundInfo() const override { return mBoundInfo; }

    bool CreateVertexDataForHWVP(bool) override { return true; }
    const cGeomInfo* Info() const override { return &mInfo; }
    const cGeomPartInfo* PartInfo(uint32_t part) const override { return &mParts[part]; }
    int32_t ProcessPartVertices(uint32_t, const cRenderContext&, nVXGraphic4::cIVertexDeclaration*,
                                bool) override {
        return -1;
    }
    void DrawPart(uint32_t, const cRenderContext&, uint32_t) override {}
    uint32_t SetVertexDataStateAndDrawPart(uint32_t, const cRenderContext&, bool, bool) override { return 0; }

private:
    std::vector<nKJSceneGraph::cStringHandleRef> mSubsets;
    cGeomInfo mInfo;
    std::vector<cGeomPartInfo> mParts;
    nVXCompGeom::cBoundingBox mBox;
    cGeometryNodeBoundInfo mBoundInfo;
};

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
    cIMaterialManager* MaterialManager() override { return &mMaterials; }
    cITextureManager* TextureManager() override { return nullptr; }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return cStringPool::Instance(); }
    cIDisplayList* DisplayList() override { return displayList; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cIDisplayList* displayList = nullptr;

private:
    cBenchMaterialManager mMaterials;
};

// The framework and the service, made once for the program.
cBenchSceneGraphSystem& System() {
    static cBenchSceneGraphSystem* sSystem = [] {
        auto* framework = new vx::testing::FakeFrameWork();
        cStringPool::Instance()->Init();
        auto* system = new cBenchSceneGraphSystem();
        framework->AddSystemService(system);
        return system;
    }();
    return *sSystem;
}

std::vector<std::string> Subsets(uint32_t count, const char* prefix) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i) {
        names.push_back(prefix + std::to_string(i));
    }
    return names;
}

void BM_ShapeUpdateDependentData(benchmark::State& state) {
    System();
    const std::vector<std::string> subsets = Subsets(kUpdateParts, "subset");
    cKJAutoRefCount<cBenchGeometry> geometry(new cBenchGeometry(subsets));
    cKJAutoRefCount<cShape> shape(new cShape());
    for (const std::string& subset : subsets) {
        shape->SetMaterialBindingForOneSubset(("material_" + subset).c_str(), subset.c_str());
    }
    shape->AddGeometry(geometry, 0);
    for (auto _ : state) {
        shape->UpdateDependentData();
        benchmark::DoNotOptimize(shape->LODs().front().partMaterials.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kUpdateParts);
}
BENCHMARK(BM_ShapeUpdateDependentData);

void BM_MapLookups64(benchmark::State& state) {
    System();
    const std::vector<std::string> subsets = Subsets(kUpdateParts, "subset");
    std::vector<nKJSceneGraph::cStringHandleRef> handles;
    std::map<nKJSceneGraph::cStringHandleRef, cShape::cPerSubsetInfo, cLessStringHandleRef> bindings;
    for (const std::string& subset : subsets) {
        handles.push_back(nKJSceneGraph::SubsetNameToHandle(subset.c_str()));
        bindings[handles.back()].material = nKJSceneGraph::cMaterialHandleRef(("material_" + subset).c_str());
    }
    std::vector<uint32_t> found(kUpdateParts);
    for (auto _ : state) {
        for (uint32_t part = 0; part < kUpdateParts; ++part) {
            auto entry = bindings.find(handles[part]);
            found[part] = entry != bindings.end() ? entry->second.material.Handle() : 0xFFFFFFFF;
        }
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kUpdateParts);
}
BENCHMARK(BM_MapLookups64);

} // namespace

BENCHMARK_MAIN();
