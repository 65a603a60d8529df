// The procedural sphere against OpenSceneGraph's, in one run, for the same vertex count:
// - BM_SphereMesh: BuildSphereMesh with 64 segments (33 rings of 65 vertices), which feeds the indexed-mesh
//   builder and has the new geometry node build its geometry on the graphics module's device (llvmpipe),
//   then releases the node;
// - BM_OSGSphere: an osg::ShapeDrawable of an osg::Sphere with tessellation hints of detail 1.6, which
//   OpenSceneGraph 3.6 builds into 64 segments and 32 rows of vertex arrays when the shape is set.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <osg/Shape>
#include <osg/ShapeDrawable>

#include "bench/VXBenchSceneGraphDevice.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"

using namespace nVXGraphic4;
using namespace nVXSceneGraph;

namespace {

constexpr uint32_t kSegments = 64;
constexpr int kSide = 64;

// The graphics module with a windowed device set up and the string pool; made once.
struct Module {
    vx::bench::SceneGraphDevice device;
    bool ready = false;

    Module() : device(Director(), kSide, kSide) {
        if (device.ready) {
            cKJAutoRefCount<cIGeometryNode> probe = nKJSceneGraph::BuildSphereMesh(1.0f, kSegments, "sphere", false);
            ready = probe != nullptr && probe->AsIGeometryRender()->Info()->numParts == 1;
        }
    }
    static vx::bench::SceneGraphClassesDirector& Director() {
        static vx::bench::SceneGraphClassesDirector sDirector({GeometryClasses()}, 0x7E5C0D35);
        return sDirector;
    }
};

Module& TheModule() {
    static auto* module = new Module();
    return *module;
}

void BM_SphereMesh(benchmark::State& state) {
    if (!TheModule().ready) {
        state.SkipWithError("no device or no sphere: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        cKJAutoRefCount<cIGeometryNode> node = nKJSceneGraph::BuildSphereMesh(1.0f, kSegments, "sphere", false);
        benchmark::DoNotOptimize(node.operator cIGeometryNode*());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kSegments / 2 + 1) * (kSegments + 1));
}
BENCHMARK(BM_SphereMesh)->Unit(benchmark::kMicrosecond);

void BM_OSGSphere(benchmark::State& state) {
    osg::ref_ptr<osg::TessellationHints> hints = new osg::TessellationHints();
    hints->setDetailRatio(1.6f);
    for (auto _ : state) {
        osg::ref_ptr<osg::ShapeDrawable> drawable =
            new osg::ShapeDrawable(new osg::Sphere(osg::Vec3(0.0f, 0.0f, 0.0f), 1.0f), hints.get());
        benchmark::DoNotOptimize(drawable.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kSegments / 2 + 1) * (kSegments + 1));
}
BENCHMARK(BM_OSGSphere)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
