// The facial-hair preview's UpdatePreview at 256 pixels (the figure's outfit, the brush's rendering of the
// imported overlay, the mask and the rebuild of the preview character's face) on the screens' program host:
// the real UI controller as the main window on a windowed device, the sample installation, a facial-hair
// project started from the sample's item 60, exported, edited and imported. Against the brush's own steps
// (SetSlotOverlays, the slot loop, GetSlotBuffer) on a new brush with the same outfit and overlay list
// (goal: at least 0.9x). Needs a display and ImageMagick and Pillow: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/core/shared/JQFaceOperationBrush.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/previews/JQPreviewFace.h"
#include "app/screens/previews/JQUIPreviewFacialHairPrj.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace {

constexpr uint32_t kFacialHairKind = 0xCCAE1B5E;
constexpr uint32_t kSize = 256;

class FacialHairBench : public nPendra::screenstest::PreviewHost {
public:
    using ScreenHost::Control;
    void TestBody() override {}
    bool Start() {
        SetUp();
        if (HasFailure()) {
            return false;
        }
        project = nPendra::screenstest::OverlayProject(60, kFacialHairKind);
        if (project == nullptr ||
            ExportedProject(static_cast<nPendra::cJQProjectTextureOverlay*>(project), "BenchBeard") ==
                nullptr ||
            FacialHair() == nullptr) {
            return false;
        }
        EditFolder(ProjectsFolder() + "BenchBeard/");
        if (HasFailure() || !Press(nPendra::cJQUIPreviewPrj::kImportButtonID) || FacialHair() == nullptr) {
            return false;
        }
        const cKJRect area = Control(nPendra::cJQUIPreviewFacialHairPrj::kMaskID)->GetArea();
        return nPendra::nPreviewFace::RenderSize(area.Width(), area.Height()) == kSize &&
               *project->ImportFamilyId() != cQVLID::EmptyId;
    }
    nPendra::cJQUIPreviewFacialHairPrj* FacialHair() {
        return dynamic_cast<nPendra::cJQUIPreviewFacialHairPrj*>(Screen());
    }
    nPendra::screenstest::ScreenController& Controller() { return *controller; }

    cKJAutoRefCount<nPendra::cJQProjectTextureOverlay> project;
};

FacialHairBench* Bench() {
    static FacialHairBench* sBench = [] {
        auto* bench = new FacialHairBench();
        return bench->Start() ? bench : nullptr;
    }();
    return sBench;
}

void BM_FacialHairUpdatePreview(benchmark::State& state) {
    FacialHairBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("the program or the facial-hair project did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        bench->FacialHair()->UpdatePreview();
    }
}

// The figure's outfit and scene made once as the screen makes them; each iteration renders them on a new
// brush, as each UpdatePreview does.
void BM_FacialHairUpdatePreview_BrushSteps(benchmark::State& state) {
    FacialHairBench* bench = Bench();
    nQVMKRCore::cIQVKivoOutfitData* preview =
        bench != nullptr ? bench->Controller().GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        state.SkipWithError("the program or the facial-hair project did not start: run under xvfb-run -a");
        return;
    }
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit =
        nPendra::nPreviewFace::MakeFigure(*preview);
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> skeleton;
    outfit->CreateEmptySkeleton(skeleton.AsPPTypeParam());
    outfit->SetCacheSkeleton(skeleton);
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> node;
    if (!VXCOM()->GetClassObject(0x65246462, nVXSceneGraph::cITransformNode::kIID, node.AsPPVoidParam()) ||
        node == nullptr) {
        state.SkipWithError("no transform node class");
        return;
    }
    nKJSceneGraph::SetTag(node, "objectnode");
    node->AddChild(outfit->CacheSkeleton());
    for (uint32_t part : {1u, 4u, 16u, 8u, 32u}) {
        outfit->SetupShapes(node, 1, part, true, false);
    }
    outfit->SetValidParts(0xFFFFFFF7);
    const std::vector<cQVLID> overlays =
        nPendra::nPreviewFace::OverlayList(static_cast<nPendra::cJQProjectTextureOverlay*>(bench->project));
    if (overlays.size() != 1) {
        state.SkipWithError("the project has no imported family");
        return;
    }
    const float side = float(kSize);
    for (auto _ : state) {
        cKJAutoRefCount<nPendra::cFaceOperationBrush> brush(
            new nPendra::cFaceOperationBrush(side, side, 1, 1, 0, 0));
        brush->Init();
        brush->SetGlobalRoot(node);
        brush->SetSlotOverlays(0, outfit, overlays, 17);
        brush->SetSlotRect(0, cKJRect{0, 0, int32_t(kSize), int32_t(kSize)});
        int32_t slotState = brush->GetSlotState(0);
        while (slotState != nPendra::cIJQBrush::kSlotEmpty && slotState != nPendra::cIJQBrush::kSlotReady) {
            brush->UpdateSlot(0);
            slotState = brush->GetSlotState(0);
        }
        cKJAutoRefCount<cIVXBuffer> picture;
        brush->GetSlotBuffer(0, picture.AsPPTypeParam());
        brush->Shutdown();
        if (picture == nullptr) {
            state.SkipWithError("the brush gave no picture");
            return;
        }
        benchmark::DoNotOptimize(picture.operator cIVXBuffer*());
    }
}

} // namespace

BENCHMARK(BM_FacialHairUpdatePreview)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FacialHairUpdatePreview_BrushSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
