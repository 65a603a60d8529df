// The viewer reference node's projection, in one run: 100,000 ProjectToViewTargetSpace calls of a
// perspective view on an 800 x 600 target against the bare product of the same points with the view's
// global-to-view-target matrix (row vector times matrix, then the three components times 1 / w). The viewer is the real
// cViewerRefNode placed by a rotation and a translation, with the partitioning support installed as an
// application has it (it keeps the cached global transforms); its target is a stand-in surface.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "graphics/resources/VXGraphic4Surface.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"

namespace {

using namespace nVXSceneGraph;
using tVector = nVXNumerics::cVector3f;
using tMatrix = nVXNumerics::cSqMatrix4f;

constexpr uint32_t kPoints = 100000;

class cBenchSurface final : public nVXGraphic4::cISurface {
public:
    virtual ~cBenchSurface() = default;
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (--mCount == 0) {
            delete this;
            return 0;
        }
        return mCount;
    }
    void Shutdown() override {}
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return true; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return 0; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
    bool CopyPixelsFrom(cISurface*) override { return false; }
    bool CopyPixelsFrom(int32_t, int32_t, cISurface*, const cKJRect&) override { return false; }
    bool ConvertPixelsFrom(cISurface*) override { return false; }
    bool ConvertPixelsFrom(const cKJRect&, cISurface*, const cKJRect&) override { return false; }
    uint32_t SurfaceType() const override { return kRenderTarget; }
    int32_t Width() const override { return 800; }
    int32_t Height() const override { return 600; }
    nVXGraphic4::cIPixelFormat* Format() const override { return nullptr; }
    int32_t MultisampleLevel() const override { return 0; }
    int32_t NumSamples() const override { return 1; }

private:
    uint32_t mCount = 0;
};

struct cScene {
    cScene() : viewer(new cViewerRefNode()), surface(new cBenchSurface()) {
        viewer->SetRenderTargetSurface(surface, nullptr, 1.0f);
        viewer->SetNumberOfViews(1);
        viewer->SetTranslation(tVector(1.0f, -2.0f, 0.5f));
        viewer->SetOrientation(
            nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.38268343f, 0.92387953f)));
        const nVXCompGeom::cOrthogonalTransform cameraToGlobal = viewer->CameraToGlobalSpaceTransform(0);
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        for (uint32_t i = 0; i < kPoints; ++i) {
            points.push_back(cameraToGlobal.TransformH1(
                nVXCompGeom::cPoint(next() * 4.0f - 2.0f, 2.0f + next() * 20.0f, next() * 4.0f - 2.0f)));
        }
        globalToTarget = nVXCompGeom::cOrthogonalTransform::Inverse(cameraToGlobal).AsMatrix() *
                         viewer->ViewDefinition(0).cameraToClip * viewer->ClipToViewTargetSpaceTransform(0);
    }
    cKJAutoRefCount<cViewerRefNode> viewer;
    cKJAutoRefCount<cBenchSurface> surface;
    std::vector<tVector> points;
    tMatrix globalToTarget;
};

cScene& Scene() {
    // As in an application: the partitioning support keeps the cached global transforms.
    static cScene* sScene = (InstallPartitioningSupport(), new cScene());
    return *sScene;
}

void BM_ProjectToViewTargetSpace(benchmark::State& state) {
    cScene& scene = Scene();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const tVector& point : scene.points) {
            const tVector pixel = scene.viewer->ProjectToViewTargetSpace(point, 0);
            sum += pixel[0] + pixel[1] + pixel[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_ProjectToViewTargetSpace)->Unit(benchmark::kMicrosecond);

void BM_BareMatrixProduct(benchmark::State& state) {
    cScene& scene = Scene();
    const float* e = scene.globalToTarget.Elements();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const tVector& p : scene.points) {
            const float r = 1.0f / (e[12] * p[0] + e[13] * p[1] + e[14] * p[2] + e[15]);
            const float x = (e[0] * p[0] + e[1] * p[1] + e[2] * p[2] + e[3]) * r;
            const float y = (e[4] * p[0] + e[5] * p[1] + e[6] * p[2] + e[7]) * r;
            const float z = (e[8] * p[0] + e[9] * p[1] + e[10] * p[2] + e[11]) * r;
            sum += x + y + z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_BareMatrixProduct)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
