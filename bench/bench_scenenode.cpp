// The scene node's partitioning and queries against OpenSceneGraph 3.6, in one run:
// - UpdatePartitioning after 10,000 of the 100,000 explicit-bound nodes a scene holds have moved, against
//   osg::ComputeBoundsVisitor over the same number of moved osg::MatrixTransform nodes, each over a unit
//   box (the moves are made with the timer paused on both sides);
// - a line query through a scene of 10,000 explicit-bound unit boxes without partitions, with a strategy
//   that tests each node, against osgUtil::IntersectionVisitor with a LineSegmentIntersector over the same
//   boxes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <osg/ComputeBoundsVisitor>
#include <osg/Geode>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/ShapeDrawable>
#include <osg/ref_ptr>
#include <osgUtil/IntersectionVisitor>
#include <osgUtil/LineSegmentIntersector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknownImplT.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"

namespace {

using nVXNumerics::cVector3f;
using nVXSceneGraph::cExplicitBoundNode;
using nVXSceneGraph::cIBoundedNode;
using nVXSceneGraph::cSceneNode;

// Has to be a multiple of kMoved: the quotient, 10, is the step between moved nodes. At 100 x 100
// nodes a layer, the scene has ten layers.
constexpr int kHeld = 100000;
constexpr int kMoved = 10000;
// Exactly one layer of the grid, so all the boxes of the line queries lie at z = 0.
constexpr int kBoxes = 10000;
constexpr int kRow = 100;

// Node i stands on a grid in the x-y plane, 3 units apart.
cVector3f GridPoint(int i, float lift) {
    // Node 12,345 has column 45, row 23 and layer 1, so it stands at (135, 69, 3 + lift). Column
    // and row wrap at kRow, while the layer grows with the index.
    return cVector3f(3.0f * static_cast<float>(i % kRow), 3.0f * static_cast<float>(i / kRow % kRow),
                     3.0f * static_cast<float>(i / (kRow * kRow)) + lift);
}

// A scene filled with nodes and already partitioned, as both of the library's benchmarks need it
// before timing.
struct cScene {
    explicit cScene(int count) : scene(new cSceneNode()) {
        // Done before the first node is added, so that the support is in place when the scene
        // partitions itself below.
        nVXSceneGraph::InstallPartitioningSupport();
        // One shape serves all the nodes. Each gets its place from its own translation.
        cKJAutoRefCount<nVXCompGeom::cTranslatedCuboidShape> cube(
            new nVXCompGeom::cTranslatedCuboidShape(cVector3f(1, 1, 1), cVector3f(0, 0, 0)));
        for (int i = 0; i < count; ++i) {
            cKJAutoRefCount<cExplicitBoundNode> node(new cExplicitBoundNode());
            node->SetTranslation(GridPoint(i, 0.0f));
            node->SetBound(cube);
            scene->AddChild(node);
            nodes.push_back(node);
        }
        // Takes in the newly added nodes now, so the first timed update has only moved nodes to
        // deal with.
        scene->UpdatePartitioning();
    }
    // Drops the handles to the nodes first, so that the scene is the last of the two members to
    // let go of them.
    ~cScene() {
        nodes.clear();
        scene = nullptr;
    }

    cKJAutoRefCount<cSceneNode> scene;
    // Entry i is the node at GridPoint(i), which lets the benchmark move a node by its index
    // without searching the scene.
    std::vector<cKJAutoRefCount<cExplicitBoundNode>> nodes;
};

// The geode is shared by all the transforms, as the library's nodes share one shape.
// OpenSceneGraph allows a node to have several parents.
osg::ref_ptr<osg::MatrixTransform> OsgBoxAt(const osg::Vec3& at, osg::Geode* geode) {
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(osg::Matrix::translate(at));
    transform->addChild(geode);
    return transform;
}

// Goes through GridPoint, so both libraries work on the same layout.
osg::Vec3 OsgGridPoint(int i, float lift) {
    const cVector3f p = GridPoint(i, lift);
    return osg::Vec3(p[0], p[1], p[2]);
}

osg::ref_ptr<osg::Geode> OsgUnitBox() {
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(new osg::ShapeDrawable(new osg::Box(osg::Vec3(0, 0, 0), 1.0f)));
    return geode;
}

void BM_UpdatePartitioningAfterMoves(benchmark::State& state) {
    cScene world(kHeld);
    float lift = 0.0f;
    for (auto _ : state) {
        // Moving the nodes is only preparation, so the timer stands still until all kMoved
        // translations are set.
        state.PauseTiming();
        // Alternates between two heights, so the nodes really move in each iteration and never
        // drift away. The exact comparison holds because lift is only ever given these two
        // constants.
        lift = lift == 0.0f ? 0.5f : 0.0f;
        for (int i = 0; i < kMoved; ++i) {
            // Moves nodes 0, 10, 20 and so on up to 99,990, so the work is spread over all ten
            // layers.
            world.nodes[static_cast<size_t>(i * (kHeld / kMoved))]->SetTranslation(
                GridPoint(i * (kHeld / kMoved), lift));
        }
        state.ResumeTiming();
        world.scene->UpdatePartitioning();
        benchmark::DoNotOptimize(world.scene->NodeTable().data());
    }
    // After an update no node may still be waiting, and the table must hold all 100,000. Otherwise
    // the time measured was not for the full job.
    if (!world.scene->NodeUpdateList().empty() || world.scene->NodeTable().size() != kHeld) {
        state.SkipWithError("the scene lost track of its nodes");
    }
    // Counts the moved nodes, not the held ones, which gives the same unit as the OpenSceneGraph
    // side.
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_UpdatePartitioningAfterMoves)->Unit(benchmark::kMicrosecond);

void BM_OsgComputeBoundsAfterMoves(benchmark::State& state) {
    osg::ref_ptr<osg::Geode> box = OsgUnitBox();
    // Holds just the moved transforms, 10,000 of them, so the visitor does not walk over any that
    // stayed in place.
    osg::ref_ptr<osg::Group> moved = new osg::Group();
    std::vector<osg::ref_ptr<osg::MatrixTransform>> transforms;
    for (int i = 0; i < kMoved; ++i) {
        transforms.push_back(OsgBoxAt(OsgGridPoint(i * (kHeld / kMoved), 0.0f), box));
        moved->addChild(transforms.back());
    }
    float lift = 0.0f;
    for (auto _ : state) {
        state.PauseTiming();
        lift = lift == 0.0f ? 0.5f : 0.0f;
        for (int i = 0; i < kMoved; ++i) {
            // Setting the matrix also marks the bounds of the transform and its parents as out of
            // date.
            transforms[static_cast<size_t>(i)]->setMatrix(
                osg::Matrix::translate(OsgGridPoint(i * (kHeld / kMoved), lift)));
        }
        state.ResumeTiming();
        // A new visitor for each iteration, because it extends its box with whatever it meets and
        // would otherwise keep the extent of the earlier heights.
        osg::ComputeBoundsVisitor bounds;
        moved->accept(bounds);
        benchmark::DoNotOptimize(bounds.getBoundingBox().xMax());
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}
BENCHMARK(BM_OsgComputeBoundsAfterMoves)->Unit(benchmark::kMicrosecond);

// Takes every node the line meets.
class cTestEachNode : public cKJUnknownImplT<nVXSceneGraph::cIIntersectionQueryStrategy> {
public:
    // Counts a node only when its own Intersect test succeeds, so the total does not depend on how
    // many candidates the scene offers.
    uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) override {
        hits += node->Intersect(linear) ? 1 : 0;
        return 0;
    }
    // The query here uses a line, so the variant for bounds counts nothing.
    uint32_t DoQueryNode(cIBoundedNode*, const nVXCompGeom::cIBound&, const nVXCompGeom::cAffineTransform&) override {
        return 0;
    }
    void Reset() override { hits = 0; }
    bool StatusAndReset() override {
        // The answer is taken before the counter is cleared, or it would be false each time.
        const bool status = hits != 0;
        hits = 0;
        return status;
    }
    bool Status() const override { return hits != 0; }

    int hits = 0;
};

// Along the first row of boxes: the line meets kRow of them.
constexpr float kLineLength = 3.0f * kRow + 10.0f;

void BM_SceneLineQuery(benchmark::State& state) {
    cScene world(kBoxes);
    cKJAutoRefCount<cTestEachNode> strategy(new cTestEachNode());
    nVXCompGeom::cSegment3 line;
    // Runs from x = -5 to 305 at y = 0 and z = 0. The first row has its boxes at x = 0 to 297, so
    // the line passes through all 100, while the next row, at y = 3, is out of reach.
    line.DataRef() = nVXCompGeom::cSegment(nVXCompGeom::cPoint(-5, 0, 0), nVXCompGeom::cPoint(kLineLength - 5, 0, 0));
    for (auto _ : state) {
        // Clears the count of the previous pass, so the check after the loop sees the hits of a
        // single query.
        strategy->Reset();
        world.scene->Query(strategy, line);
        benchmark::DoNotOptimize(strategy->hits);
    }
    // Exactly one hit for each box of the first row. Both missed boxes and boxes counted twice
    // fail this.
    if (strategy->hits != kRow) {
        state.SkipWithError("the query missed boxes");
    }
    // Counts the boxes in the scene rather than those hit, since without partitions each one has
    // to be tested.
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_SceneLineQuery)->Unit(benchmark::kMicrosecond);

void BM_OsgLineSegmentIntersection(benchmark::State& state) {
    osg::ref_ptr<osg::Geode> box = OsgUnitBox();
    osg::ref_ptr<osg::Group> root = new osg::Group();
    for (int i = 0; i < kBoxes; ++i) {
        root->addChild(OsgBoxAt(OsgGridPoint(i, 0.0f), box));
    }
    size_t hits = 0;
    for (auto _ : state) {
        // Made anew in each pass, because an intersector gathers its results and would go on
        // adding to the old ones.
        osg::ref_ptr<osgUtil::LineSegmentIntersector> intersector =
            new osgUtil::LineSegmentIntersector(osg::Vec3(-5, 0, 0), osg::Vec3(kLineLength - 5, 0, 0));
        osgUtil::IntersectionVisitor visitor(intersector);
        root->accept(visitor);
        hits = intersector->getIntersections().size();
        benchmark::DoNotOptimize(hits);
    }
    // A lower limit rather than an exact count, since a line can meet the surface of one box more
    // than once, where it enters and where it leaves.
    if (hits < static_cast<size_t>(kRow)) {
        state.SkipWithError("the visitor missed boxes");
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_OsgLineSegmentIntersection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
