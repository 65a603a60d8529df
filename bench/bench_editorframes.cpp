// The character editor's response over the sample screen (the editor initialised on a windowed device of the
// Direct3D emulation with the sample installation, its editor content and UI package, the real face system
// over the sample face):
// - a face edit to its redrawn frame: the archetypes panel current, 200 slider notifications (30 and 70 in
//   turn), each followed by one frame (the main loop's message tick, then the device canvas's paint, which
//   opens the device's scene, plots the window tree and ends in Present); the time from the notification to
//   the end of Present against one 60 Hz frame (16.7 ms), and against 1.5 times the median of frames without
//   an edit (the bound), each of those frames taken between two edited ones in the same run;
// - undo and redo over one history of 1,000 skin-tone edits: the median step (within 16.7 ms wanted) and
//   the heap bytes in use per undo step, action and history slot (mallinfo2 over the 1,000 additions; at
//   most 512 wanted).
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/editor/JQSwatchActions.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/editor/tests/JQFacePanelTestSupport.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

constexpr int kNotifications = 200;
constexpr int kEdits = 1000;
constexpr uint32_t kEyesMode = 12;
constexpr double kFrameMs = 1000.0 / 60.0;

using tClock = std::chrono::steady_clock;

double Milliseconds(tClock::time_point from, tClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

struct tScreen {
    nJQEditorTest::EditorProgram* program = nullptr;
    std::unique_ptr<nJQEditorTest::FaceController> faceController;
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
        screen->faceController =
            std::make_unique<nJQEditorTest::FaceController>(screen->program->Controller());
        return screen;
    }();
    if (sScreen != nullptr) {
        sScreen->program->Resume();
    }
    return sScreen;
}

// A new editor initialised under the main window on the controller given; the caller takes it down with
// Drop.
cKJAutoRefCount<nPendra::cJQUICreateKivo> NewEditor(nJQEditorTest::EditorProgram& program,
                                                    nPendra::cIJQUIController* controller) {
    program.App().mController = controller;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor(new nPendra::cJQUICreateKivo());
    editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                    int32_t(nJQEditorTest::EditorProgram::kHeight));
    program.Main()->ChildAdd(editor);
    return editor;
}

void Drop(nJQEditorTest::EditorProgram& program, cKJAutoRefCount<nPendra::cJQUICreateKivo>& editor) {
    editor->Shutdown();
    program.Main()->ChildRemove(editor);
    editor = nullptr;
}

// One frame of the main loop: the message tick, then the canvas's paint (scene, window tree, Present).
bool Frame(nJQEditorTest::EditorProgram& program) {
    nVXGraphic4::cICanvasW32* canvas = program.Windows().DeviceCanvas();
    if (canvas == nullptr) {
        return false;
    }
    program.TickMessages();
    canvas->SendNotification(nVXGraphic4::nEvents::kCanvasEvent.id, 0,
                             nVXGraphic4::cCanvasEvent(nVXGraphic4::cCanvasEvent::kPaint));
    return true;
}

void BM_FaceEditToPresent(benchmark::State& state) {
    tScreen* screen = Screen();
    if (screen == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    nJQEditorTest::EditorProgram& program = *screen->program;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor = NewEditor(program, screen->faceController.get());
    nPendra::ResetPreviewFace(true);
    editor->SetUIMode(kEyesMode);
    const bool drawn = Frame(program);
    cKJAutoRefCount<cIVXWinScrollbar2> slider;
    if (cIVXWin* window = editor->GetChildWindowFromIDRecursive(nPendra::cJQFacePanel::kSliderBit)) {
        window->QueryInterface(cIVXWinScrollbar2::kIID, slider.AsPPVoidParam());
    }
    if (slider == nullptr || !drawn) {
        state.SkipWithError(slider == nullptr ? "the archetypes panel lists nothing" : "no device canvas");
        Drop(program, editor);
        return;
    }
    // The panel's first paint and the face's first rebuild out of the way; the first notification makes the
    // drag's action, which the rest extend.
    const cKJAutoRefCount<nPendra::cIJQUndoable> checkPoint(editor->CurrentAction());
    for (int warm = 0; warm < 4; ++warm) {
        slider->SetValue(warm % 2 == 0 ? 70 : 30, true);
        Frame(program);
    }
    std::vector<double> edited;
    std::vector<double> idle;
    for (auto _ : state) {
        edited.clear();
        idle.clear();
        for (int step = 0; step < kNotifications; ++step) {
            const tClock::time_point idleStart = tClock::now();
            Frame(program);
            const tClock::time_point notified = tClock::now();
            slider->SetValue(step % 2 == 0 ? 30 : 70, true);
            Frame(program);
            const tClock::time_point presented = tClock::now();
            idle.push_back(Milliseconds(idleStart, notified));
            edited.push_back(Milliseconds(notified, presented));
        }
    }
    if (editor->CurrentAction() == static_cast<nPendra::cIJQUndoable*>(checkPoint)) {
        state.SkipWithError("the notifications made no face edit");
    }
    const double median = Median(edited);
    const double idleMedian = Median(idle);
    state.counters["edit_median_ms"] = median;
    state.counters["idle_median_ms"] = idleMedian;
    state.counters["bound_ms"] = 1.5 * idleMedian;
    state.counters["median_per_60hz_frame"] = median / kFrameMs;
    state.counters["median_per_bound"] = idleMedian > 0.0 ? median / (1.5 * idleMedian) : 0.0;
    Drop(program, editor);
}
BENCHMARK(BM_FaceEditToPresent)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two skin tones of the sample's catalog, to set in turn.
bool TwoTones(cQVLID& first, cQVLID& second) {
    ivector<const nQVMKRCore::cIQVSkinToneEntry*> tones;
    if (nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog()) {
        catalog->QuerySkinTones(&tones, 0xFF, 0xFF, 0xFF, 0xFFFFFFFFu, nullptr);
    }
    if (tones.size() < 2) {
        return false;
    }
    first = tones[0]->FamilyId();
    second = tones[1]->FamilyId();
    return !(first == second);
}

void BM_SkinToneUndoRedo(benchmark::State& state) {
    tScreen* screen = Screen();
    if (screen == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    nJQEditorTest::EditorProgram& program = *screen->program;
    cQVLID tones[2];
    if (!TwoTones(tones[0], tones[1])) {
        state.SkipWithError("the sample lists fewer than two skin tones");
        return;
    }
    // The recording controller keeps a note per preview update: room for them all made beforehand, so
    // that the heap figure holds the history alone.
    nJQEditorTest::RecordingController& recorder = program.Controller();
    recorder.Clear();
    recorder.mUpdates.reserve(8 * kEdits);
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor = NewEditor(program, &recorder);
    // The first edits build what the skin tones load once.
    editor->SetCurrentSkinTone(tones[1]);
    editor->SetCurrentSkinTone(tones[0]);
    recorder.mUpdates.clear();
    const std::size_t before = mallinfo2().uordblks;
    for (int step = 0; step < kEdits; ++step) {
        editor->AddAction(new nPendra::cJQActionSkinTone(tones[(step + 1) % 2], tones[step % 2]));
    }
    const std::size_t after = mallinfo2().uordblks;
    std::vector<double> undo;
    std::vector<double> redo;
    bool walked = true;
    for (auto _ : state) {
        for (int step = 0; step < kEdits; ++step) {
            const tClock::time_point start = tClock::now();
            walked = editor->UndoAction() && walked;
            undo.push_back(Milliseconds(start, tClock::now()));
        }
        for (int step = 0; step < kEdits; ++step) {
            const tClock::time_point start = tClock::now();
            walked = editor->RedoAction() && walked;
            redo.push_back(Milliseconds(start, tClock::now()));
        }
        recorder.mUpdates.clear();
    }
    if (!walked) {
        state.SkipWithError("an undo or redo step was refused");
    }
    std::vector<double> steps = undo;
    steps.insert(steps.end(), redo.begin(), redo.end());
    state.counters["step_median_ms"] = Median(steps);
    state.counters["undo_median_ms"] = Median(undo);
    state.counters["redo_median_ms"] = Median(redo);
    state.counters["median_per_60hz_frame"] = Median(steps) / kFrameMs;
    state.counters["bytes_per_step"] = double(after - before) / kEdits;
    state.counters["bytes_per_512"] = double(after - before) / kEdits / 512.0;
    state.SetItemsProcessed(state.iterations() * 2 * kEdits);
    Drop(program, editor);
}
BENCHMARK(BM_SkinToneUndoRedo)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
