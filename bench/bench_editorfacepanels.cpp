// The face panels' edits over the sample screen (the editor initialised on a windowed device of the Direct3D
// emulation with the sample installation, its editor content and UI package), the preview face a 100 x 100
// grid (10,000 vertices) with the archetype "round" and the modifier E-A2 modelled on it:
// - a drag of 100 slider notifications of the archetypes panel (one undo step: the first notification of
//   the run makes the action, the rest extend it) against the same PushArchetypeOperation and
//   UpdateGeometry calls made directly (the bound); at least 0.8 of its rate wanted; the same calls with the
//   editor's UpdateFaceGeometry (which also builds the preview shape's geometry) show what the bound leaves
//   out;
// - the same for the modifiers panel against PushModifierOperation and UpdateGeometry;
// - the face system's CurrentBytes growth per new archetype action against the bytes of the stack the
//   action stores (one SaveOperations of it): at most 1.25 times plus 256 bytes.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/JQUICreateKivoTaskArchetypes.h"
#include "app/editor/JQUICreateKivoTaskModifiers.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/editor/tests/JQFacePanelTestSupport.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/tests/QVFaceGridSupport.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

constexpr int kGridSide = 100;
constexpr int kNotifications = 100;
constexpr uint32_t kEyesMode = 12;
constexpr uint32_t kNoseMode = 23;
const std::string kRound = "7f00c001-0000-0000-0000-000000000025";
const std::string kNose = "7f00e001-0000-0000-0000-0000000000a2";

// The grid face, its neutral shape, and the archetype and modifier modelled on it.
void UseGridFace(nQVMKRCore::cQVMKRFaceSystem& faces) {
    nQVFaceTest::cGridLayout flat;
    flat.n = kGridSide;
    faces.TestSetMeshContainer(3, 1, 0, nQVFaceTest::GridContainer(flat));
    cKJAutoRefCount<nVXSceneGraph::cShape> shape(new nVXSceneGraph::cShape());
    shape->AddGeometry(nQVFaceTest::GridNode(flat), 0);
    faces.TestSetNeutralShape(3, 1, shape);
    faces.FlushAllMeshes();
    nQVFaceTest::cGridLayout raised = flat;
    raised.position = [](int i, int j, nVXNumerics::cVector3f at) {
        return nVXNumerics::cVector3f(at[0], at[1], at[2] + 0.0001F * float((i * 7 + j * 3) % 50));
    };
    cKJAutoRefCount<nVXSceneGraph::cGeometryNode> shaped = nQVFaceTest::GridNode(raised);
    nQVMKRCore::cArchCache archetype;
    archetype.age = 3;
    archetype.gender = 1;
    archetype.node = shaped;
    faces.BuildArchetype(archetype, (*faces.GetArchetypeMap(3, 1))[kRound][0]);
    nQVMKRCore::cModCache modifier;
    modifier.compareAge = 3;
    modifier.targetAge = 3;
    modifier.node = shaped;
    faces.BuildModifier(modifier, (*faces.GetModifierMap(3, 1))[kNose][0]);
}

struct tScreen {
    nJQEditorTest::EditorProgram* program = nullptr;
    std::unique_ptr<nJQEditorTest::FaceController> controller;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor;
};

tScreen* Screen() {
    static tScreen* sScreen = [] {
        auto* screen = new tScreen();
        screen->program = new nJQEditorTest::EditorProgram();
        if (!screen->program->Start()) {
            std::fprintf(stderr, "the editor's program did not start: %s\n",
                         screen->program->FailureReason().c_str());
            return static_cast<tScreen*>(nullptr);
        }
        screen->program->Controller().NewPreview(8, 1);
        screen->controller = std::make_unique<nJQEditorTest::FaceController>(screen->program->Controller());
        screen->program->App().mController = screen->controller.get();
        UseGridFace(*screen->program->Faces());
        screen->editor = new nPendra::cJQUICreateKivo();
        screen->editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                                int32_t(nJQEditorTest::EditorProgram::kHeight));
        screen->program->Main()->ChildAdd(screen->editor);
        return screen;
    }();
    if (sScreen != nullptr) {
        sScreen->program->Resume();
    }
    return sScreen;
}

// The panel of the mode made current, the face's stack as the editor's preview starts it, and the slider
// of the first cell; null when the panel lists nothing.
cKJAutoRefCount<cIVXWinScrollbar2> FirstSlider(tScreen& screen, uint32_t mode) {
    nPendra::ResetPreviewFace(true);
    screen.editor->SetUIMode(mode);
    screen.editor->VXPaint();
    screen.editor->UpdateFaceGeometry();
    cKJAutoRefCount<cIVXWinScrollbar2> slider;
    if (cIVXWin* window = screen.editor->GetChildWindowFromIDRecursive(nPendra::cJQFacePanel::kSliderBit)) {
        window->QueryInterface(cIVXWinScrollbar2::kIID, slider.AsPPVoidParam());
    }
    return slider;
}

// The values of the runs: 1 to 100 in steps of 7 (mod 100), each unlike the one before, also across runs
// (an unchanged value sends nothing), never 0 (which would take an archetype that started at 0 back out of
// the history).
int32_t RunValue(int64_t run, int step) {
    return int32_t(1 + (int64_t(step) * 7 + run) % 100);
}

void BM_ArchetypeDrag(benchmark::State& state) {
    tScreen* screen = Screen();
    cKJAutoRefCount<cIVXWinScrollbar2> slider = screen != nullptr ? FirstSlider(*screen, kEyesMode) : nullptr;
    if (slider == nullptr) {
        state.SkipWithError("the archetypes panel lists nothing");
        return;
    }
    int64_t run = 0;
    for (auto _ : state) {
        for (int step = 0; step < kNotifications; ++step) {
            slider->SetValue(RunValue(run, step), true);
        }
        ++run;
    }
    if (screen->program->Faces()->ArchetypeAmount(kRound.c_str()) <= 0.0F) {
        state.SkipWithError("the drag moved nothing");
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_ArchetypeDrag)->Unit(benchmark::kMillisecond);

// The bound: the region mask and the archetype on the stack once, then per notification the archetype
// moved by the difference and the geometry updated.
void BM_ArchetypeCallsDirect(benchmark::State& state) {
    tScreen* screen = Screen();
    if (screen == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    nQVMKRCore::cQVMKRFaceSystem& faces = *screen->program->Faces();
    nPendra::ResetPreviewFace(true);
    faces.PushRegionMaskOperation("eyes;cheekbones;");
    faces.PushArchetypeOperation(kRound.c_str(), 0.01F);
    faces.UpdateGeometry(3, 1, false);
    int64_t run = 0;
    for (auto _ : state) {
        for (int step = 0; step < kNotifications; ++step) {
            const float target = float(RunValue(run, step)) / 100.0F;
            faces.PushArchetypeOperation(kRound.c_str(), target - faces.ArchetypeAmount(kRound.c_str()));
            faces.UpdateGeometry(3, 1, false);
        }
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_ArchetypeCallsDirect)->Unit(benchmark::kMillisecond);

// What the bound leaves out: the same calls with the editor's face rebuild (UpdateFaceGeometry, which also
// builds the preview shape's geometry from the face) in place of UpdateGeometry alone.
void BM_ArchetypeCallsWithFaceRebuild(benchmark::State& state) {
    tScreen* screen = Screen();
    if (screen == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    nQVMKRCore::cQVMKRFaceSystem& faces = *screen->program->Faces();
    nPendra::ResetPreviewFace(true);
    faces.PushRegionMaskOperation("eyes;cheekbones;");
    faces.PushArchetypeOperation(kRound.c_str(), 0.01F);
    screen->editor->UpdateFaceGeometry();
    int64_t run = 0;
    for (auto _ : state) {
        for (int step = 0; step < kNotifications; ++step) {
            const float target = float(RunValue(run, step)) / 100.0F;
            faces.PushArchetypeOperation(kRound.c_str(), target - faces.ArchetypeAmount(kRound.c_str()));
            screen->editor->UpdateFaceGeometry();
        }
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_ArchetypeCallsWithFaceRebuild)->Unit(benchmark::kMillisecond);

void BM_ModifierDrag(benchmark::State& state) {
    tScreen* screen = Screen();
    cKJAutoRefCount<cIVXWinScrollbar2> slider = screen != nullptr ? FirstSlider(*screen, kNoseMode) : nullptr;
    if (slider == nullptr) {
        state.SkipWithError("the modifiers panel lists nothing");
        return;
    }
    int64_t run = 0;
    for (auto _ : state) {
        for (int step = 0; step < kNotifications; ++step) {
            slider->SetValue(RunValue(run, step), true);
        }
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_ModifierDrag)->Unit(benchmark::kMillisecond);

// The bound: per notification the modifier moved by the same difference of sides and the geometry updated.
void BM_ModifierCallsDirect(benchmark::State& state) {
    tScreen* screen = Screen();
    if (screen == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    nQVMKRCore::cQVMKRFaceSystem& faces = *screen->program->Faces();
    nPendra::ResetPreviewFace(true);
    faces.UpdateGeometry(3, 1, false);
    // E-A2's limits.
    const auto side = [](float x) { return x >= 0.0F ? x * 2.0F : x * 0.5F; };
    float position = 0.0F;
    int64_t run = 0;
    for (auto _ : state) {
        for (int step = 0; step < kNotifications; ++step) {
            const float wanted = (float(RunValue(run, step)) / 100.0F - 0.5F) * 2.0F;
            faces.PushModifierOperation(kNose.c_str(), side(wanted) - side(position));
            position = wanted;
            faces.UpdateGeometry(3, 1, false);
        }
        ++run;
    }
    state.SetItemsProcessed(state.iterations() * kNotifications);
}
BENCHMARK(BM_ModifierCallsDirect)->Unit(benchmark::kMillisecond);

// Each iteration one new archetype action (the regions taken in turn, so that each drag starts one): the
// face system's byte growth for it, against the bytes of one stored copy of the stack it keeps.
void BM_ArchetypeUndoStepMemory(benchmark::State& state) {
    tScreen* screen = Screen();
    cKJAutoRefCount<cIVXWinScrollbar2> slider = screen != nullptr ? FirstSlider(*screen, kEyesMode) : nullptr;
    if (slider == nullptr) {
        state.SkipWithError("the archetypes panel lists nothing");
        return;
    }
    nQVMKRCore::cQVMKRFaceSystem& faces = *screen->program->Faces();
    const uint32_t regions[2] = {0x4223, 0x4224};
    constexpr int64_t kWarmSteps = 2;
    int64_t steps = 0;
    double grown = 0.0;
    double stored = 0.0;
    double worstExcess = -1e9;
    int32_t scratch = 0x7E5C0000;
    for (auto _ : state) {
        state.PauseTiming();
        screen->editor->VXOnCommand(nPendra::cJQUICreateKivo::kButtonCommand, regions[steps % 2]);
        const uint32_t beforeCopy = faces.CurrentBytes();
        faces.SaveOperations(scratch++);
        const uint32_t copy = faces.CurrentBytes() - beforeCopy;
        state.ResumeTiming();
        const uint32_t before = faces.CurrentBytes();
        slider->SetValue(int32_t(40 + steps % 2 * 20), true);
        const uint32_t growth = faces.CurrentBytes() - before;
        // The first step in each region also fills the face system's caches for its masks.
        if (steps >= kWarmSteps) {
            grown += growth;
            stored += copy;
            worstExcess = std::max(worstExcess, double(growth) - (1.25 * copy + 256.0));
        }
        ++steps;
    }
    const double measured = double(std::max<int64_t>(steps - kWarmSteps, 1));
    state.counters["bytes_per_step"] = grown / measured;
    state.counters["stored_stack_bytes"] = stored / measured;
    state.counters["worst_over_bound"] = worstExcess;
}
BENCHMARK(BM_ArchetypeUndoStepMemory)->Iterations(64);

} // namespace

BENCHMARK_MAIN();
