// The UI controller's preview over the sample game's stage on the window program's device: an idle
// main-menu Plot (scene, windows, no dither) against a bare RenderScene of the same camera plus cVXWin::Plot
// of the same windows (the bound); UpdatePreviewKivo of the sample's saved character against the SetupShapes
// and SkinShape calls it makes, made alone (the bound).
//
// The world is the tests' preview fixture (the sample's character data, project content, application
// data and animation system), set up once outside any test run; run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include "app/core/application/tests/images/JQUIControllerPreviewSupport.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJSysServPtr.h"
#include "ui/core/VXWinPlotContext.h"

namespace {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, 0xCB7D64F8, 0xEB7D6513>;

class World : public nJQPreviewTest::PreviewController {
public:
    void TestBody() override {}
    bool Up() {
        SetUp();
        if (HasFailure() || mController == nullptr) {
            return false;
        }
        mController->SetupScene();
        mController->MergeWithPreviewKivo(SavedKivo());
        return mController->GetPreviewKivo() != nullptr && mController->Camera() != nullptr;
    }
    nPendra::cJQUIController* Controller() { return mController; }
};

World* TheWorld() {
    static World* sWorld = [] {
        auto* world = new World();
        return world->Up() ? world : nullptr;
    }();
    return sWorld;
}

void IdlePlot(benchmark::State& state) {
    World* world = TheWorld();
    if (world == nullptr) {
        state.SkipWithError("no sample world, display or device");
        return;
    }
    nPendra::cJQUIController* controller = world->Controller();
    for (auto _ : state) {
        cVXWinPlotContext context;
        benchmark::DoNotOptimize(controller->Plot(context));
    }
}
BENCHMARK(IdlePlot)->Unit(benchmark::kMicrosecond);

void BareRenderAndWindowPlot(benchmark::State& state) {
    World* world = TheWorld();
    if (world == nullptr) {
        state.SkipWithError("no sample world, display or device");
        return;
    }
    nPendra::cJQUIController* controller = world->Controller();
    for (auto _ : state) {
        controller->Camera()->RenderScene();
        cVXWinPlotContext context;
        benchmark::DoNotOptimize(controller->cVXWin::Plot(context));
    }
}
BENCHMARK(BareRenderAndWindowPlot)->Unit(benchmark::kMicrosecond);

void UpdatePreviewKivo(benchmark::State& state) {
    World* world = TheWorld();
    if (world == nullptr) {
        state.SkipWithError("no sample world, display or device");
        return;
    }
    nPendra::cJQUIController* controller = world->Controller();
    for (auto _ : state) {
        controller->UpdatePreviewKivo(-1, false, false);
    }
}
BENCHMARK(UpdatePreviewKivo)->Unit(benchmark::kMicrosecond);

// The dressing and skinning calls of one rebuild, onto the rebuilt character's object root and skeleton.
void ShapesAndSkinsAlone(benchmark::State& state) {
    World* world = TheWorld();
    tFaceSystem face;
    if (world == nullptr || face == nullptr) {
        state.SkipWithError("no sample world, display or device");
        return;
    }
    nPendra::cJQUIController* controller = world->Controller();
    controller->UpdatePreviewKivo(-1, false, false);
    nQVMKRCore::cIQVKivoOutfitData* outfit = controller->GetPreviewKivo();
    nVXSceneGraph::cITransformNode* root = controller->ObjectRoot();
    nVXSceneGraph::cICompositionTreeNode* skeleton = controller->PreviewSkeleton();
    const uint32_t category = outfit->ActiveCategory();
    const uint32_t age = nPendra::FACEAGE(outfit->Age());
    const uint32_t gender = nPendra::FACEGENDER(outfit->Gender());
    for (auto _ : state) {
        for (uint32_t part : {1u, 4u, 8u, 32u}) {
            outfit->SetupShapes(root, category, part, true, false);
        }
        if (nVXSceneGraph::cIShape* neutral = face->NeutralShape(age, gender)) {
            outfit->SkinShape(root, skeleton, neutral, 9, "face", true);
        }
        ivector<cKJAutoRefCount<nVXSceneGraph::cIShape>> shapes;
        ivector<uint32_t> masks;
        face->LockedShapes(age, gender, &shapes, &masks);
        for (size_t i = 0; i < shapes.size() && i < masks.size(); ++i) {
            if ((masks[i] & category) != 0) {
                outfit->SkinShape(root, skeleton, shapes[i], 9, "shape", false);
            }
        }
    }
}
BENCHMARK(ShapesAndSkinsAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
