// Shape reference nodes against their bounds, in one run:
// - 5,000 nodes, each placing a shape of two parts, through AddSelfToDisplayList and then
//   AddElementsToDisplayList for every node the display list took, against OpenSceneGraph's cull traversal
//   of 5,000 osg::MatrixTransform + osg::Geode pairs with the same boxes (two drawables each).
// - 10,000 MaterialFloat4 writes through WriteAttribute against plain stores of the same floats.
// The shapes are real shapes over a geometry stand-in that answers from tables; the display list is a
// stand-in that keeps what it is handed in reused vectors, so that the nodes' (and shapes') own work is
// measured; the string pool is the process's.
#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Viewport>
#include <osg/ref_ptr>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/VXBenchGeometryStandIn.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGObjectGraphNodeT.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestMaterialManager.h"

namespace {

using namespace nVXSceneGraph;

// Fills PositionOf's grid exactly: 5,000 nodes / 100 columns = 50 rows.
constexpr uint32_t kNodes = 5000;
constexpr uint32_t kGrid = 100;
// Spread over the 8 slots, a pass makes 10,000 / 8 = 1,250 writes to each.
constexpr uint32_t kWrites = 10000;
// The material's attribute count, the node's expected element count and the size of the plain
// array all come from this one number, so the two write benchmarks touch the same number of slots.
constexpr uint32_t kColourSlots = 8;

// Names to handles; "overridable" names a material with kColourSlots 4-vector attributes.
class cBenchMaterialManager : public vx::testing::cTestMaterialManager {
public:
    // One attribute set, with colour0 to colour7 all starting at (1, 1, 1, 1), is made here and
    // given out with every record of the "overridable" material.
    cBenchMaterialManager() : mAttributes(new cMaterialAttributes()) {
        mAttributes->SetName("overridable");
        for (uint32_t i = 0; i < kColourSlots; ++i) {
            mAttributes->AddMaterialAttribute(
                ("colour" + std::to_string(i)).c_str(),
                nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(1.0f, 1.0f, 1.0f, 1.0f)));
        }
    }
    // A handle is the index of its name in mNames. The first name asked for gets 0, the next new
    // one 1, and a repeated name gets its earlier handle back from the map.
    uint32_t HandleForMaterial(const char* name) override {
        auto found = mHandles.find(name);
        if (found != mHandles.end()) {
            return found->second;
        }
        // Taken before the name is appended, when the size is still the index the name will have.
        const auto handle = static_cast<uint32_t>(mNames.size());
        mHandles.emplace(name, handle);
        mNames.emplace_back(name);
        return handle;
    }
    // Handles are not counted here: names stay in the table as long as the manager, so duplicating
    // or releasing one changes nothing.
    void DuplicateHandle(uint32_t) override {}
    void ReleaseHandle(uint32_t) override {}
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override {
        tMaterialInfoRecord record;
        // A handle outside the table yields a record left at its defaults.
        if (handle < mNames.size()) {
            record.name = mNames[handle].c_str();
            // Other names get a record without attributes, so the "plain" material adds no
            // elements to a node.
            if (mNames[handle] == "overridable") {
                record.attributes = mAttributes;
            }
        }
        return record;
    }

private:
    std::map<std::string, uint32_t> mHandles;
    std::vector<std::string> mNames;
    cKJAutoRefCount<cIMaterialAttributes> mAttributes;
};

using vx::bench::cBenchGeometry;

// Keeps the renderables and geometries of a view in vectors whose storage stays between views.
class cBenchDisplayList
    : public nVXEvent::cAbstractBehaviorTypeT<cIDisplayList, nVXEvent::cRefSingleThreaded> {
public:
    // The arguments of one AddRenderable call. The transform and box are copies, but node is a
    // plain pointer without a reference, so the nodes must outlive the entry.
    struct cRenderable {
        cIRenderableNode* node;
        nVXCompGeom::cAffineTransform objectToCamera;
        nVXCompGeom::cBoundingBox box;
        uint8_t clipMask;
    };
    // The arguments of one AddGeometry call. The arrays behind the pointers are not copied, so an
    // entry is good only while the caller's arrays are.
    struct cGeometry {
        cIGeometryRender* geometry;
        uint32_t flags;
        const uint32_t* materials;
        const void* const* partData;
        const float* weights;
        const nVXCompGeom::cOrthogonalTransform* bones;
        uint32_t firstPartIndex;
    };

    bool Init() override { return true; }
    void Shutdown() override {}
    void NextFrame(float) override {}
    uint32_t AllocPartIndices(uint32_t count) override {
        // Hands out consecutive ranges by moving mNext on: with counts of 2, the first call
        // returns 1, the second 3, the third 5.
        const uint32_t first = mNext;
        mNext += count;
        return first;
    }
    uint32_t ReallocPartIndices(uint32_t, uint32_t, uint32_t newCount) override {
        // A resized range is simply a new one, and the old indices are not used again. A count of
        // zero gets 0, which AllocPartIndices does not return, as it starts from 1.
        return newCount > 0 ? AllocPartIndices(newCount) : 0;
    }
    void FreePartIndices(uint32_t, uint32_t) override {}
    void BeginRenderScene() override {}
    void EndRenderScene() override {}
    cRenderContextEx* BeginView(cIViewerRefNodeBase*, const nVXNumerics::cVector2f&,
                                const nVXNumerics::cVector2f&, const nVXNumerics::cVector2f&,
                                const nVXCompGeom::cAffineTransform&, const nVXNumerics::cSqMatrix4f&,
                                const nVXNumerics::cSqMatrix4f&) override {
        // Only the counts go back to zero. The vectors keep their elements, so the next view
        // overwrites them without allocating.
        renderableCount = 0;
        geometryCount = 0;
        return nullptr;
    }
    void EndView(uint32_t, const uint32_t*, uint32_t) override {}
    void AddRenderable(cIRenderableNode* node, const nVXCompGeom::cAffineTransform& objectToCamera,
                       const nVXCompGeom::cBoundingBox& box, uint8_t clipMask) override {
        // The vector grows only when the count has caught up with its size, so renderableCount
        // never exceeds renderables.size(). Once one view has run, later views of the same size
        // just assign.
        if (renderableCount == renderables.size()) {
            renderables.resize(renderableCount + 1);
        }
        renderables[renderableCount++] = cRenderable{node, objectToCamera, box, clipMask};
    }
    void AddLightRef(cILightRefNode*, uint8_t) override {}
    void AddViewerRef(cIViewerRefNodeBase*, uint8_t) override {}
    void AddGeometry(cIGeometryRender* geometry, uint32_t flags, const uint32_t* materials,
                     const void* const** partData, const float** weights, const tRenderGroupPair*,
                     const nVXCompGeom::cOrthogonalTransform* bones, uint32_t firstPartIndex) override {
        if (geometryCount == geometries.size()) {
            geometries.resize(geometryCount + 1);
        }
        // partData and weights arrive as arrays of pointers, of which the first entry is kept; a
        // null array is stored as null rather than read.
        geometries[geometryCount++] = cGeometry{geometry,
                                                flags,
                                                materials,
                                                partData != nullptr ? *partData : nullptr,
                                                weights != nullptr ? *weights : nullptr,
                                                bones,
                                                firstPartIndex};
    }
    void AddRenderStrategyCompositingPassGeometry(cIGeometryRender*, uint32_t, const cRenderContext&,
                                                  uint32_t) override {}
    void AddLight(cILight*, const nVXCompGeom::cAffineTransform&) override {}
    void SetMaxRenderViewRecursion(uint32_t) override {}
    void SetRenderStrategy(cIDisplayListRenderStrategy*) override {}
    void SetDynamicVertexBufferSizesInKB(uint32_t, uint32_t) override {}
    void DumpNextRenderedScenes(const char*, uint32_t) override {}
    tDisplayListStatistics Statistics(bool) override { return {}; }
    bool InRenderScene() const override { return false; }
    bool InView() const override { return false; }
    // One more than the highest index handed out, because numbering starts at 1: after ranges for
    // 10,000 parts it returns 10,001.
    uint32_t NumPartIndices() const override { return mNext; }
    cIDisplayListRenderStrategy* RenderStrategy() const override { return nullptr; }
    uint32_t FrameNumber() const override { return 0; }
    void DynamicVertexBufferSizesInKB(uint32_t*, uint32_t*) const override {}

    // Entries from renderableCount onwards are left over from earlier views, so readers must stop
    // at the count and not at the vector's size. The same holds for geometries and geometryCount.
    std::vector<cRenderable> renderables;
    size_t renderableCount = 0;
    std::vector<cGeometry> geometries;
    size_t geometryCount = 0;

private:
    uint32_t mNext = 1;
};

// The service through which the nodes and shapes reach the material manager, the string pool and
// the display list. What is not set up for the benchmark is returned as null.
class cBenchSceneGraphSystem : public cKJSystemService, public cISceneGraphSystem {
public:
    cBenchSceneGraphSystem() : cKJSystemService(kServiceID, 200000) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        // The cast comes before the conversion to void*, since the interface is a second base and
        // its address differs from that of the service part. The caller receives a reference of
        // its own. A null out or another id goes to the base class.
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases declare AddRef and Release. These overrides send both to the service's single
    // count, whichever interface a caller holds.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    tSceneSequence Scenes() override {
        // Two null iterators make an empty sequence of scenes.
        return tSceneSequence(new cKJNullRandomAccessIterator<cISceneNode*>(),
                              new cKJNullRandomAccessIterator<cISceneNode*>());
    }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &mMaterials; }
    cITextureManager* TextureManager() override { return nullptr; }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return cStringPool::Instance(); }
    cIDisplayList* DisplayList() override { return &list; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cBenchDisplayList list;

private:
    cBenchMaterialManager mMaterials;
};

// Creates the process-wide services on first use and keeps them until exit. The string pool is
// initialised before the system is made, and the system is registered before any shape or node
// exists.
cBenchSceneGraphSystem& System() {
    static cBenchSceneGraphSystem* sSystem = [] {
        auto* framework = new vx::testing::FakeFrameWork();
        cStringPool::Instance()->Init();
        auto* system = new cBenchSceneGraphSystem();
        // The list is a member and not a heap object of its own. This extra reference keeps its
        // count above zero when users add and release theirs.
        system->list.AddRef();
        framework->AddSystemService(system);
        InstallPartitioningSupport();
        return system;
    }();
    return *sSystem;
}

// Node i's position: a 100 x 50 grid in front of the camera (camera space: y ahead, z up); the outer
// columns lie outside the 90-degree frustum.
nVXNumerics::cVector3f PositionOf(uint32_t i) {
    // x runs from -60 to 58.8 and z from -30 to 28.8. At y = 50 the frustum reaches 50 to either
    // side, so columns 0 to 7 and 93 to 99, with x at least 51.6 from the middle, fall outside;
    // all rows are within its height.
    const float x = -60.0f + 1.2f * static_cast<float>(i % kGrid);
    const float z = -30.0f + 1.2f * static_cast<float>(i / kGrid);
    return nVXNumerics::cVector3f(x, 50.0f, z);
}

// The per-view record of a perspective camera (y ahead, z up), 90 degrees wide, near 1, far 1000, as the
// display list hands it to the nodes (the shapes read the display list from it).
cRenderContext Context() {
    const float n = 1.0f;
    const float f = 1000.0f;
    nVXNumerics::cSqMatrix4f m = nVXNumerics::cSqMatrixCreate<4>::Identity();
    // Clears the identity's diagonal as well, so that the five entries set below are the only ones
    // that are not zero.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m(r, c) = 0.0f;
        }
    }
    // Points multiply as row vectors: clip x is x, clip y is z, and w is y, the distance ahead. A
    // point at (50, 50, 0) has x / w = 1 and lies right on the edge of the 90-degree view.
    m(0, 0) = 1.0f;
    m(2, 1) = 1.0f;
    // With the offset in m(3, 2), depth after the division runs from 0 to 1: y = 1 gives (1000 -
    // 1000) / 999 = 0, and y = 1000 gives (1,000,000 - 1,000) / 999 / 1000 = 1.
    m(1, 2) = f / (f - n);
    m(3, 2) = -n * f / (f - n);
    m(1, 3) = 1.0f;
    nVXCompGeom::cFrustum frustum;
    // The planes come from the same matrix that goes into cameraToClip, so culling and projection
    // agree.
    frustum.ExtractPlanesFromMatrix(m);
    cRenderContext context;
    context.displayList = &System().list;
    for (int i = 0; i < 6; ++i) {
        const nVXCompGeom::cPlane& plane = frustum.Plane(i);
        // A plane is packed with its normal in the first three elements and its offset in the
        // fourth.
        context.frustum[i] =
            nVXNumerics::cVector4f(plane.Normal()[0], plane.Normal()[1], plane.Normal()[2], plane.Offset());
    }
    context.cameraToClip = m;
    return context;
}

// The references keep the geometry and the shape alive as long as the nodes. All nodes place the
// one shape, so they differ in their transform alone.
struct cScene {
    cKJAutoRefCount<cBenchGeometry> geometry;
    cKJAutoRefCount<cShape> shape;
    std::vector<cKJAutoRefCount<cShapeRefNode>> nodes;
};

cScene& Scene() {
    static cScene* sScene = [] {
        // The services have to exist before the shape and the nodes are made, and this call makes
        // sure of it whichever benchmark runs first.
        System();
        auto* scene = new cScene();
        scene->geometry = new cBenchGeometry(
            {"body", "trim"}, nVXCompGeom::cBoundingBox(nVXCompGeom::cPoint(-0.5f, -0.5f, -0.5f),
                                                        nVXCompGeom::cPoint(0.5f, 0.5f, 0.5f)));
        scene->shape = new cShape();
        scene->shape->AddGeometry(scene->geometry, 0);
        // The body part gets the material with the 8 attributes and the trim part one without any.
        // BM_MaterialFloat4Writes depends on this for its element count.
        scene->shape->SetMaterialBinding("overridable", "body");
        scene->shape->SetMaterialBinding("plain", "trim");
        for (uint32_t i = 0; i < kNodes; ++i) {
            cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
            // The quaternion (0, 0, 0, 1) is no rotation, so the node's box is the shape's moved
            // to PositionOf(i), as with the translations on the osg side.
            node->SetTransform(nVXCompGeom::cOrthogonalTransform(
                PositionOf(i), nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f))));
            // The bounding box is requested straight after the shape is added, so that any work
            // its first request takes is done before the timing starts.
            node->AddShape(scene->shape);
            (void)node->NodeBoundingBox();
            scene->nodes.push_back(node);
        }
        return scene;
    }();
    return *sScene;
}

void BM_ShapeRefNodesToDisplayList(benchmark::State& state) {
    cScene& scene = Scene();
    cBenchDisplayList& list = System().list;
    const cRenderContext context = Context();
    for (auto _ : state) {
        // The counts are reset by hand, as BeginView would do. Without this an iteration would add
        // its nodes to those of the one before, and the second loop would grow every time.
        list.renderableCount = 0;
        list.geometryCount = 0;
        for (const cKJAutoRefCount<cShapeRefNode>& node : scene.nodes) {
            node->AddSelfToDisplayList(context, 0);
        }
        // The second step runs over what the first one kept, so culled nodes cost nothing here.
        for (size_t i = 0; i < list.renderableCount; ++i) {
            // The list holds the base pointer it was given. Casting down to cShapeRefNode is valid
            // because the loop above adds no other kind of node. The clip mask handed over with
            // the node goes back to it.
            static_cast<cShapeRefNode*>(static_cast<cIShapeRefNode*>(list.renderables[i].node))
                ->AddElementsToDisplayList(context, list.renderables[i].clipMask);
        }
        // Makes the compiler treat the entries written to the list as read, so the stores cannot
        // be dropped.
        benchmark::ClobberMemory();
    }
    // The counts of the last iteration, to be held against the "leaves" counter of the osg
    // benchmark to see that both culled alike.
    state.counters["kept"] = static_cast<double>(list.renderableCount);
    state.counters["geometries"] = static_cast<double>(list.geometryCount);
    // Counts all 5,000 nodes as items, culled ones included, as BM_OsgCullTraversal does.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}
BENCHMARK(BM_ShapeRefNodesToDisplayList)->Unit(benchmark::kMicrosecond);

// The same boxes as OpenSceneGraph nodes: a transform and a geode of two drawables each; osg's camera
// looks down -z with y up, so camera (x, y, z) becomes osg (x, z, -y).
void BM_OsgCullTraversal(benchmark::State& state) {
    osg::ref_ptr<osg::Group> root = new osg::Group();
    for (uint32_t i = 0; i < kNodes; ++i) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        for (int part = 0; part < 2; ++part) {
            osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
            osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
            // One slanted quad is enough: its corners reach -0.5 and 0.5 on all three axes, so the
            // bound osg derives from it is the same unit box the shape has.
            vertices->push_back(osg::Vec3(-0.5f, -0.5f, -0.5f));
            vertices->push_back(osg::Vec3(0.5f, -0.5f, 0.5f));
            vertices->push_back(osg::Vec3(0.5f, 0.5f, 0.5f));
            vertices->push_back(osg::Vec3(-0.5f, 0.5f, -0.5f));
            geometry->setVertexArray(vertices);
            geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
            geode->addDrawable(geometry);
        }
        const nVXNumerics::cVector3f p = PositionOf(i);
        // Node 0, at (-60, 50, -30) for our camera, is placed at (-60, -30, -50).
        osg::ref_ptr<osg::MatrixTransform> transform =
            new osg::MatrixTransform(osg::Matrix::translate(p[0], p[2], -p[1]));
        transform->addChild(geode);
        root->addChild(transform);
    }
    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor();
    osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph();
    osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage();
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, 64, 64);
    // The visitor needs both a state graph and a render stage before it traverses: it sorts
    // drawables into the graph and enters the graphs it used in the stage.
    cull->setStateGraph(graph);
    cull->setRenderStage(stage);
    stage->setViewport(viewport);
    // The same view as Context(): 90 degrees, square, near 1 and far 1000.
    osg::ref_ptr<osg::RefMatrix> projection =
        new osg::RefMatrix(osg::Matrix::perspective(90.0, 1.0, 1.0, 1000.0));
    osg::ref_ptr<osg::RefMatrix> view = new osg::RefMatrix(osg::Matrix::identity());
    // Working out near and far from the scene would be extra work that our nodes do not do, so it
    // is turned off.
    cull->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // Leaves the frustum test as the only culling, without osg's small-feature and other tests, to
    // match what is compared.
    cull->setCullingMode(osg::CullSettings::VIEW_FRUSTUM_CULLING);
    size_t leaves = 0;
    for (auto _ : state) {
        // The results of the previous traversal have to go first, or leaves would pile up from one
        // iteration to the next. clean empties the state graph but keeps its nodes for reuse, much
        // as the bench display list keeps its storage.
        cull->reset();
        graph->clean();
        stage->reset();
        cull->pushViewport(viewport);
        cull->pushProjectionMatrix(projection);
        cull->pushModelViewMatrix(view, osg::Transform::ABSOLUTE_RF);
        root->accept(*cull);
        // Popped in the reverse order of the pushes, so the visitor's stacks are empty again for
        // the next iteration.
        cull->popModelViewMatrix();
        cull->popProjectionMatrix();
        cull->popViewport();
        leaves = 0;
        for (const osgUtil::StateGraph* leafGraph : stage->getStateGraphList()) {
            // A leaf is one drawable that passed culling, so a transform that is kept adds two.
            leaves += leafGraph->_leaves.size();
        }
        benchmark::DoNotOptimize(leaves);
    }
    state.counters["leaves"] = static_cast<double>(leaves);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kNodes);
}
BENCHMARK(BM_OsgCullTraversal)->Unit(benchmark::kMicrosecond);

// The values written: kWrites 4-vectors over the node's kColourSlots elements.
std::vector<nVXEvent::cVector4fEvent> WrittenValues() {
    std::vector<nVXEvent::cVector4fEvent> values;
    for (uint32_t i = 0; i < kWrites; ++i) {
        // Write i carries (v, v + 1, v + 2, v + 3) with v = i / 1000, so write 8 is (0.008, 1.008,
        // 2.008, 3.008). Writes that follow each other on one slot thus always differ in value,
        // even from the end of one pass to the start of the next.
        const float v = static_cast<float>(i) * 0.001f;
        values.emplace_back(nVXNumerics::cVector4f(v, v + 1.0f, v + 2.0f, v + 3.0f));
    }
    return values;
}

void BM_MaterialFloat4Writes(benchmark::State& state) {
    cScene& scene = Scene();
    // One node takes all the writes, as one array takes all the plain stores.
    cShapeRefNode* node = scene.nodes.front();
    const std::vector<nVXEvent::cVector4fEvent> values = WrittenValues();
    constexpr uint32_t kMaterialFloat4 = 0x09F5FDC0;
    // The loop uses element numbers 0 to 7, so the node must have exactly that many. The check
    // also shows that the material binding reached the node.
    if (node->AttributeInfo(kMaterialFloat4).count != kColourSlots) {
        state.SkipWithError("the node has no MaterialFloat4 elements");
        return;
    }
    for (auto _ : state) {
        for (uint32_t i = 0; i < kWrites; ++i) {
            // The elements are taken in turn: writes 0, 8 and 16 go to element 0, writes 1, 9 and
            // 17 to element 1.
            node->WriteAttribute(kMaterialFloat4, i % kColourSlots, values[i]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWrites);
}
BENCHMARK(BM_MaterialFloat4Writes)->Unit(benchmark::kMicrosecond);

void BM_PlainFloat4Stores(benchmark::State& state) {
    const std::vector<nVXEvent::cVector4fEvent> values = WrittenValues();
    float slots[kColourSlots][4] = {};
    for (auto _ : state) {
        for (uint32_t i = 0; i < kWrites; ++i) {
            // Copies the four floats, 16 bytes, to the slot WriteAttribute would be given for the
            // same i.
            std::memcpy(slots[i % kColourSlots], values[i].value.Elements(), sizeof(slots[0]));
            // Forces every single store to happen. Without it the compiler could keep just the
            // last value of each slot and skip the rest.
            benchmark::DoNotOptimize(slots);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWrites);
}
BENCHMARK(BM_PlainFloat4Stores)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
