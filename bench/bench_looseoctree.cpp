// The loose octree partition against OpenSceneGraph 3.6, in one run, over the same 10,000 random boxes:
// - filing them (a scene's partitioning update into a loose octree), against osgUtil::Optimizer's
//   SPATIALIZE_GROUPS over a group of the boxes;
// - 1,000 random rays' nearest hit, against osgUtil::IntersectionVisitor with a LineSegmentIntersector
//   limited to the nearest hit, over the spatialized group;
// - 100 frustum queries, against a CullVisitor pass over the spatialized group. The octree hands the
//   nodes it finds to a renderable that only counts them, as no display list is attached.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/Viewport>
#include <osg/ref_ptr>
#include <osgUtil/CullVisitor>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>
#include <osgUtil/Optimizer>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknownImplT.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/geometry/VXSGLooseOctreePartitionNodeClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"

namespace {

using nVXNumerics::cVector3f;
using nVXSceneGraph::cExplicitBoundNode;
using nVXSceneGraph::cIBoundedNode;
using nVXSceneGraph::cLooseOctreePartitionNode;
using nVXSceneGraph::cSceneNode;

// These sizes are shared by both sides of a comparison, so changing one changes both workloads and
// the item counts reported for them together.
constexpr int kBoxes = 10000;
constexpr int kRays = 1000;
constexpr int kFrusta = 100;
constexpr float kWorld = 200.0f;

struct cBox {
    cVector3f centre;
    float size;
};

// The fixed seed gives the same boxes on every call, so the octree and the OpenSceneGraph group
// are built from identical data without sharing a list. Centres lie within 90 of the origin on
// each axis (200 * 0.45), inside the 200 that the octree is set up with.
std::vector<cBox> Boxes() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-kWorld * 0.45f, kWorld * 0.45f);
    std::uniform_real_distribution<float> size(0.2f, 2.0f);
    std::vector<cBox> boxes;
    for (int i = 0; i < kBoxes; ++i) {
        // The coordinates are drawn in separate statements because C++ leaves the order in which
        // function arguments are evaluated open; this way x, y and z take their numbers from the
        // generator in a fixed order.
        const float x = place(random);
        const float y = place(random);
        const float z = place(random);
        boxes.push_back({cVector3f(x, y, z), size(random)});
    }
    return boxes;
}

// Rays from random points on a sphere around the world towards random points inside it.
struct cRayData {
    cVector3f from;
    cVector3f to;
};

// Both ends of a ray are drawn from the same cube, within 80 of the origin on each axis (200 *
// 0.4). The seed is fixed and differs from that of the boxes, so both ray benchmarks trace the
// same 1,000 segments.
std::vector<cRayData> Rays() {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> inside(-kWorld * 0.4f, kWorld * 0.4f);
    std::vector<cRayData> rays;
    for (int i = 0; i < kRays; ++i) {
        const cVector3f from(inside(random), inside(random), inside(random));
        const cVector3f to(inside(random), inside(random), inside(random));
        rays.push_back({from, to});
    }
    return rays;
}

// View i looks from the centre along a direction turning around the y axis.
osg::Matrixd ViewMatrix(int i) {
    // The 100 views share one full turn in steps of 3.6 degrees: view 0 looks towards (1, 0.2, 0)
    // and view 25, a quarter turn on, towards (0, 0.2, 1). The constant 0.2 tilts them all
    // slightly upwards.
    const double angle = 2.0 * 3.14159265358979 * i / kFrusta;
    return osg::Matrixd::lookAt(osg::Vec3d(0, 0, 0), osg::Vec3d(std::cos(angle), 0.2, std::sin(angle)),
                                osg::Vec3d(0, 1, 0));
}

// The 4:3 aspect ratio matches the 800 by 600 viewport of the cull visitor benchmark. Both frustum
// benchmarks take their projection from here, so they cull against the same volume.
osg::Matrixd ProjectionMatrix() {
    return osg::Matrixd::perspective(60.0, 4.0 / 3.0, 1.0, kWorld);
}

// OpenSceneGraph's matrices take row vectors, as ours do: the product is the global-to-clip matrix, with
// OpenGL's depth range made Direct3D's.
nVXNumerics::cSqMatrix4f GlobalToClip(int i) {
    // With row vectors this maps z to 0.5 * z + 0.5 * w and leaves w alone: the near plane z = -w
    // becomes 0 and the far plane z = w stays w. It has to be the last factor, as it works on clip
    // coordinates.
    const osg::Matrixd glToD3D(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5, 0, 0, 0, 0.5, 1);
    const osg::Matrixd m = ViewMatrix(i) * ProjectionMatrix() * glToD3D;
    nVXNumerics::cSqMatrix4f out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            out(r, c) = static_cast<float>(m(r, c));
        }
    }
    return out;
}

// A renderable node that counts the times a visibility query found it.
class cCountingRenderable
    : public nVXSceneGraph::cRenderableNodeT<nVXSceneGraph::cIRenderableNode, nVXSceneGraph::cRenderableNodeImpl> {
public:
    uint32_t AddRef() override { return cRenderableNodeT::AddRef(); }
    uint32_t Release() override { return cRenderableNodeT::Release(); }
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}
    // A visibility query ends up here for a node it reports. The counter is reached through a
    // pointer, so `found` must be set before the first query; a null pointer would be
    // dereferenced.
    void AddSelfToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override { ++*found; }
    void AddElementsToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override {}
    // Borrowed, not owned: it points at the counter inside the cWorld that made the node, so that
    // world must stay in place while queries run.
    int* found = nullptr;
};

// A scene with one octree below it that holds all the boxes as children. With `renderables` true
// the children are counting nodes for the frustum queries, otherwise plain nodes with an explicit
// cuboid bound for filing and rays. The constructor only adds the children; callers run
// UpdatePartitioning on the scene before they query.
struct cWorld {
    explicit cWorld(bool renderables) : scene(new cSceneNode()), octree(new cLooseOctreePartitionNode()) {
        // This runs for every world made, once per iteration in the filing benchmark, so it has to
        // tolerate repeated calls.
        nVXSceneGraph::InstallPartitioningSupport();
        octree->Setup(kWorld);
        scene->AddChild(octree);
        for (const cBox& box : Boxes()) {
            if (renderables) {
                cKJAutoRefCount<cCountingRenderable> node(new cCountingRenderable());
                // Taking the address is fine here: members are initialised before the constructor
                // body runs, so the counter is already 0.
                node->found = &found;
                node->SetTranslation(box.centre);
                octree->AddChild(node);
                nodes.emplace_back(node.operator->());
            } else {
                cKJAutoRefCount<cExplicitBoundNode> node(new cExplicitBoundNode());
                node->SetTranslation(box.centre);
                node->SetBound(cKJAutoRefCount<nVXCompGeom::cTranslatedCuboidShape>(new nVXCompGeom::cTranslatedCuboidShape(
                    cVector3f(box.size, box.size, box.size), cVector3f(0, 0, 0))));
                octree->AddChild(node);
                nodes.emplace_back(node.operator->());
            }
        }
    }
    // Lets go of the nodes first, then the octree, then the scene, so the references are dropped
    // from the bottom of the tree upwards.
    ~cWorld() {
        nodes.clear();
        octree = nullptr;
        scene = nullptr;
    }

    cKJAutoRefCount<cSceneNode> scene;
    cKJAutoRefCount<cLooseOctreePartitionNode> octree;
    std::vector<cKJAutoRefCount<cIBoundedNode>> nodes;
    int found = 0;
};

osg::ref_ptr<osg::Group> OsgWorld() {
    osg::ref_ptr<osg::Group> root = new osg::Group();
    for (const cBox& box : Boxes()) {
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        // The cube is built around the origin with edge length box.size, and the transform above
        // it carries it to its place, just as the octree's nodes keep their position in a
        // translation.
        geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 0), box.size)));
        osg::ref_ptr<osg::MatrixTransform> transform =
            new osg::MatrixTransform(osg::Matrix::translate(box.centre[0], box.centre[1], box.centre[2]));
        transform->addChild(geode);
        root->addChild(transform);
    }
    return root;
}

osg::ref_ptr<osg::Group> SpatializedOsgWorld() {
    osg::ref_ptr<osg::Group> root = OsgWorld();
    osgUtil::Optimizer optimizer;
    // Works in place: the optimizer rearranges the children below root, so the same pointer can be
    // returned afterwards.
    optimizer.optimize(root, osgUtil::Optimizer::SPATIALIZE_GROUPS);
    return root;
}

// Keeps the node whose surface the line meets first.
class cNearest : public cKJUnknownImplT<nVXSceneGraph::cINearerIntersectionQueryStrategy> {
public:
    void DoQueryNode(cIBoundedNode** nearest, float* distance, cIBoundedNode* node,
                     const nVXCompGeom::cILinear3& linear) override {
        // `distance` carries the best hit from one node to the next, so a node replaces the
        // current answer only when it reports a nearer intersection. The strategy itself keeps no
        // state, which lets one instance serve all rays.
        if (node->NearerIntersection(distance, linear)) {
            *nearest = node;
        }
    }
};

void BM_OctreeFiling(benchmark::State& state) {
    for (auto _ : state) {
        // Building the 10,000 nodes is kept out of the measurement; the clock runs for the
        // partitioning update alone.
        state.PauseTiming();
        {
            cWorld world(false);
            state.ResumeTiming();
            world.scene->UpdatePartitioning();
            benchmark::DoNotOptimize(world.octree->RootCell());
            // The clock stops before the inner block closes, so that destroying the world is not
            // counted either. It must run again by the end of the loop body, because the library
            // stops it itself after the last iteration and expects it to be running.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_OctreeFiling)->Unit(benchmark::kMillisecond);

void BM_OsgSpatializeGroups(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        osg::ref_ptr<osg::Group> root = OsgWorld();
        state.ResumeTiming();
        osgUtil::Optimizer optimizer;
        optimizer.optimize(root, osgUtil::Optimizer::SPATIALIZE_GROUPS);
        benchmark::DoNotOptimize(root->getNumChildren());
        state.PauseTiming();
        // Frees the scene while the clock is stopped, to match the octree benchmark, which leaves
        // its own tear-down out as well.
        root = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_OsgSpatializeGroups)->Unit(benchmark::kMillisecond);

void BM_OctreeRayNearestHits(benchmark::State& state) {
    cWorld world(false);
    // The boxes are filed before the timed loop starts, so the rays meet a finished octree and the
    // cost of filing stays out of the result.
    world.scene->UpdatePartitioning();
    const std::vector<cRayData> rays = Rays();
    cKJAutoRefCount<cNearest> strategy(new cNearest());
    int hits = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the hits of one pass over the 1,000 rays and
        // does not grow with the number of iterations.
        hits = 0;
        for (const cRayData& ray : rays) {
            nVXCompGeom::cSegment3 segment;
            segment.DataRef() = nVXCompGeom::cSegment(nVXCompGeom::cPoint(ray.from), nVXCompGeom::cPoint(ray.to));
            // Starts afresh for each ray; a limit lowered by one ray would otherwise hide hits of
            // the next.
            float best = 1.0f;
            hits += world.scene->QueryNearer(&best, strategy, segment) != nullptr ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_OctreeRayNearestHits)->Unit(benchmark::kMillisecond);

void BM_OsgRayNearestHits(benchmark::State& state) {
    osg::ref_ptr<osg::Group> root = SpatializedOsgWorld();
    const std::vector<cRayData> rays = Rays();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const cRayData& ray : rays) {
            // An intersector collects its hits inside itself, so each ray needs a new one. Its
            // allocation is part of the measured time.
            osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector = new osgUtil::LineSegmentIntersector(
                osg::Vec3(ray.from[0], ray.from[1], ray.from[2]), osg::Vec3(ray.to[0], ray.to[1], ray.to[2]));
            intersector->setIntersectionLimit(osgUtil::Intersector::LIMIT_NEAREST);
            osgUtil::IntersectionVisitor visitor(intersector);
            root->accept(visitor);
            hits += intersector->containsIntersections() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_OsgRayNearestHits)->Unit(benchmark::kMillisecond);

void BM_OctreeFrustumQueries(benchmark::State& state) {
    cWorld world(true);
    world.scene->UpdatePartitioning();
    // The matrices are worked out before the timed loop, so the benchmark measures the queries and
    // not the matrix products.
    std::vector<nVXSceneGraph::cRenderQueryContext> contexts(kFrusta);
    for (int i = 0; i < kFrusta; ++i) {
        contexts[static_cast<size_t>(i)].globalToClip = GlobalToClip(i);
    }
    for (auto _ : state) {
        // Cleared per pass, so the counter gives the total over the 100 frusta of one pass. A box
        // seen in several frusta counts once for each of them.
        world.found = 0;
        for (const nVXSceneGraph::cRenderQueryContext& context : contexts) {
            world.scene->QueryPotentiallyVisible(context);
        }
        benchmark::DoNotOptimize(world.found);
    }
    state.counters["found"] = world.found;
    state.SetItemsProcessed(state.iterations() * kFrusta);
}
BENCHMARK(BM_OctreeFrustumQueries)->Unit(benchmark::kMillisecond);

void BM_OsgCullVisitorPasses(benchmark::State& state) {
    osg::ref_ptr<osg::Group> root = SpatializedOsgWorld();
    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor();
    osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph();
    osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage();
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, 800, 600);
    // The visitor files what it finds into this graph and stage, so both must be attached before
    // the first traversal.
    cull->setStateGraph(graph);
    cull->setRenderStage(stage);
    stage->setViewport(viewport);
    osg::ref_ptr<osg::RefMatrix> projection = new osg::RefMatrix(ProjectionMatrix());
    std::vector<osg::ref_ptr<osg::RefMatrix>> views;
    for (int i = 0; i < kFrusta; ++i) {
        views.push_back(new osg::RefMatrix(ViewMatrix(i)));
    }
    // Culling only: no near and far planes computed from the scene, no small-feature culling.
    cull->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // Setting the mode replaces the whole mask, which leaves frustum culling as the only test
    // switched on.
    cull->setCullingMode(osg::CullSettings::VIEW_FRUSTUM_CULLING);
    size_t leaves = 0;
    for (auto _ : state) {
        leaves = 0;
        for (int i = 0; i < kFrusta; ++i) {
            // The visitor, graph and stage are reused for all views. Without these resets, the
            // leaves of earlier views would stay in the graph and be counted again.
            cull->reset();
            graph->clean();
            stage->reset();
            cull->pushViewport(viewport);
            cull->pushProjectionMatrix(projection);
            cull->pushModelViewMatrix(views[static_cast<size_t>(i)], osg::Transform::ABSOLUTE_RF);
            root->accept(*cull);
            // The pops mirror the pushes in reverse order, which leaves the visitor's stacks empty
            // for the next view.
            cull->popModelViewMatrix();
            cull->popProjectionMatrix();
            cull->popViewport();
            leaves += graph->_leaves.size();
            // Leaves are taken from the graph itself and from its direct children; deeper levels
            // are not visited.
            for (const auto& child : graph->_children) {
                leaves += child.second->_leaves.size();
            }
        }
        benchmark::DoNotOptimize(leaves);
    }
    state.counters["leaves"] = static_cast<double>(leaves);
    state.SetItemsProcessed(state.iterations() * kFrusta);
}
BENCHMARK(BM_OsgCullVisitorPasses)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
