// The character editor's response on the program as it runs: the application on a real program start over
// the sample installation (its character data, project and editor content, UI package and texts), its
// staged loader run to the end by the framework's frames, so that its own UI controller holds the preview
// scene on the windowed device of the Direct3D emulation; the sample's saved character taken from its bin
// into the editor as the bin screen does it, and the editor built by the controller's mode switch.
// - a face edit to its redrawn frame: the archetypes panel current, 200 slider notifications (30 and 70 in
//   turn), each followed by one frame of the main loop (the host queue, then the framework's tick: the
//   controller's tick, the message servers, the canvas's update, whose paint opens the device's scene,
//   renders the preview scene, plots the window tree and ends in Present); the time from the notification
//   to the end of that frame against one 60 Hz frame (16.7 ms), and against 1.5 times the median of frames
//   without an edit (the bound), each of those frames taken between two edited ones in the same run. The
//   two slider values must leave different positions in the face the preview's skeleton shows;
// - undo and redo over one history of 1,000 skin-tone edits on the same editor, its skin-tone panel
//   current: the median step (within 16.7 ms wanted) and the heap bytes in use per undo step (mallinfo2
//   over the 1,000 additions; at most 512 wanted).
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/program/JQSampleProgram.h"
#include "app/editor/JQFacePanel.h"
#include "app/editor/JQSwatchActions.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "testing/VXWindowProgram.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

constexpr int kNotifications = 200;
constexpr int kEdits = 1000;
constexpr uint32_t kArchetypesStep = 0x4102;
constexpr uint32_t kEyesRegion = 0x4223;
constexpr uint32_t kSkinToneStep = 0x4101;
constexpr uint32_t kSkinTonePanel = 0x4211;
constexpr uint32_t kOutfitClass = 0xAC598EAC;
constexpr double kFrameMs = 1000.0 / 60.0;
// The loader's stages and the frame that ends them, with room to spare.
constexpr int kLoadingFrames = 16;

using nPendra::programtest::RegisterContentPackage;
using tClock = std::chrono::steady_clock;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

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

// The program over the sample installation with what the editor's panels list.
class EditorProgram : public nPendra::programtest::SampleProgram {
public:
    EditorProgram()
        : SampleProgram([](const nQVSampleGame::tLayout& layout) {
              return nQVSampleGame::WriteCharacterData(layout) &&
                     nQVSampleGame::WriteProjectContent(layout) && nQVSampleGame::WriteEditorContent(layout);
          }) {
        Finish(Ready() && AddContent());
    }

    // One frame of the main loop: the host queue's messages dispatched, then the framework's idle pass,
    // which ticks every service of its tick list (the application among them).
    void Frame() {
        vx::testing::WindowProgram::PumpHostQueue();
        Framework().OnIdle();
    }

private:
    bool AddContent() {
        const nQVSampleGame::tLayout& layout = Layout();
        return RegisterUIPictures() &&
               RegisterContentPackage(layout.resDir + nQVSampleGame::kBinsPackage, true) &&
               RegisterContentPackage(layout.resDir + nQVSampleGame::kProjectResourcesPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kProjectItemsPackage, false) &&
               RegisterContentPackage(layout.localeDir + nQVSampleGame::kEditorItemsPackage, false) &&
               RegisterContentPackage(layout.userDataDir + nQVSampleGame::kSavedKivoPackage, false);
    }
};

// The program after its loader, with the sample's saved character in the editor; null with the reason
// printed when a part is missing.
struct tEditorScreen {
    EditorProgram* program = nullptr;
    nPendra::cJQUIController* controller = nullptr;
    nPendra::cJQUICreateKivo* editor = nullptr;
};

const char* StartEditor(tEditorScreen& screen) {
    screen.program = new EditorProgram();
    if (!screen.program->Started()) {
        return "the program did not start (run under xvfb-run -a)";
    }
    EditorProgram& program = *screen.program;
    for (int frame = 0; frame < kLoadingFrames && program.App().IsLoading(); ++frame) {
        program.Frame();
    }
    // The frame after the loader builds the main menu.
    program.Frame();
    screen.controller = dynamic_cast<nPendra::cJQUIController*>(program.App().GetUIController());
    if (program.App().IsLoading() || screen.controller == nullptr || screen.controller->Camera() == nullptr) {
        return "the loader did not end with the controller's preview scene";
    }
    // The bin screen's choice: the saved character becomes the preview, then the editor is asked for.
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> saved;
    KJ::RM()->GetResource(cVXPersistResourceKey(kOutfitClass, nQVSampleGame::kSavedKivoGroup, 1),
                          nQVMKRCore::cIQVKivoOutfitData::kIID, saved.AsPPVoidParam(), 0, nullptr);
    if (saved == nullptr) {
        return "the sample's saved character did not load";
    }
    screen.controller->MergeWithPreviewKivo(nullptr);
    screen.controller->MergeWithPreviewKivo(saved);
    screen.controller->UpdateIndicators();
    screen.controller->SetUIMode(nPendra::cIJQUIController::kUIModeCreateKivo);
    program.Frame();
    screen.editor = dynamic_cast<nPendra::cJQUICreateKivo*>(screen.controller->Screen());
    if (screen.editor == nullptr || screen.controller->GetPreviewKivo() == nullptr) {
        return "the controller did not build the editor over the preview character";
    }
    return nullptr;
}

tEditorScreen* Screen() {
    static tEditorScreen* sScreen = [] {
        auto* screen = new tEditorScreen();
        if (const char* failure = StartEditor(*screen)) {
            std::fprintf(stderr, "%s\n", failure);
            return static_cast<tEditorScreen*>(nullptr);
        }
        return screen;
    }();
    return sScreen;
}

// A button press as the button posts it to the screen that holds it (the controller's filter sees it first).
bool Press(cIVXWin* screen, uint32_t button) {
    cVXMessage message{cIVXWin::kWinMsgCommand, cIVXWinBtn::kBtnMsgActivated, button, 0};
    return screen->DoMessage(message);
}

// The positions of the preview character's neutral face (level 0) as its geometry holds them; empty unless
// the preview's skeleton shows that face.
std::vector<nVXNumerics::cVector3f> ShownFace(nPendra::cJQUIController& controller) {
    std::vector<nVXNumerics::cVector3f> positions;
    tFaceSystem faces;
    nQVMKRCore::cIQVKivoOutfitData* preview = controller.GetPreviewKivo();
    if (faces == nullptr || preview == nullptr || controller.PreviewSkeleton() == nullptr) {
        return positions;
    }
    nVXSceneGraph::cIShape* face =
        faces->NeutralShape(nPendra::FACEAGE(preview->Age()), nPendra::FACEGENDER(preview->Gender()));
    nVXSceneGraph::cIShapeRefNode* shown = nKJSceneGraph::FindFirstShapeRef(controller.PreviewSkeleton());
    nVXSceneGraph::cIGeometryNode* node = face != nullptr ? face->GeometryRepresentationForLOD(0) : nullptr;
    cKJAutoRefCount<nVXSceneGraph::cIGeometryDataContainer> container;
    if (shown == nullptr || !shown->HasShape(face) || node == nullptr ||
        !node->GeometryDataContainer(container.AsPPTypeParam()) || container == nullptr) {
        return positions;
    }
    for (auto elements = container->Vector3fElements(0); !elements.AtEnd();) {
        positions.push_back(elements.ReadNext());
    }
    return positions;
}

void BM_FaceEditToPresent(benchmark::State& state) {
    tEditorScreen* screen = Screen();
    if (screen == nullptr) {
        state.SkipWithError("the editor did not start on the program");
        return;
    }
    EditorProgram& program = *screen->program;
    nPendra::cJQUICreateKivo* editor = screen->editor;
    // The archetype step, then the eyes region: the next paint builds the panel.
    Press(editor, kArchetypesStep);
    Press(editor, kEyesRegion);
    program.Frame();
    cKJAutoRefCount<cIVXWinScrollbar2> slider;
    if (cIVXWin* window = editor->GetChildWindowFromIDRecursive(nPendra::cJQFacePanel::kSliderBit)) {
        window->QueryInterface(cIVXWinScrollbar2::kIID, slider.AsPPVoidParam());
    }
    if (slider == nullptr) {
        state.SkipWithError("the archetypes panel lists nothing");
        return;
    }
    // The panel's thumbnails are rendered one every other frame: all of them out of the way, and the first
    // notification makes the drag's action, which the rest extend.
    for (int frame = 0; frame < 64; ++frame) {
        program.Frame();
    }
    const cKJAutoRefCount<nPendra::cIJQUndoable> before(editor->CurrentAction());
    std::vector<nVXNumerics::cVector3f> faces[2];
    for (int warm = 0; warm < 4; ++warm) {
        slider->SetValue(warm % 2 == 0 ? 70 : 30, true);
        program.Frame();
        faces[warm % 2] = ShownFace(*screen->controller);
    }
    if (faces[0].empty() || faces[0] == faces[1]) {
        state.SkipWithError("the slider values left the preview's face as it was");
        return;
    }
    std::vector<double> edited;
    std::vector<double> idle;
    for (auto _ : state) {
        edited.clear();
        idle.clear();
        for (int step = 0; step < kNotifications; ++step) {
            const tClock::time_point idleStart = tClock::now();
            program.Frame();
            const tClock::time_point notified = tClock::now();
            slider->SetValue(step % 2 == 0 ? 30 : 70, true);
            program.Frame();
            const tClock::time_point presented = tClock::now();
            idle.push_back(Milliseconds(idleStart, notified));
            edited.push_back(Milliseconds(notified, presented));
        }
    }
    if (editor->CurrentAction() == static_cast<nPendra::cIJQUndoable*>(before)) {
        state.SkipWithError("the notifications made no face edit");
    }
    const double median = Median(edited);
    const double idleMedian = Median(idle);
    state.counters["edit_median_ms"] = median;
    state.counters["idle_median_ms"] = idleMedian;
    state.counters["bound_ms"] = 1.5 * idleMedian;
    state.counters["median_per_60hz_frame"] = median / kFrameMs;
    state.counters["median_per_bound"] = idleMedian > 0.0 ? median / (1.5 * idleMedian) : 0.0;
}
BENCHMARK(BM_FaceEditToPresent)->Iterations(1)->Unit(benchmark::kMillisecond);

// Two skin tones of the catalog, to set in turn.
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
    tEditorScreen* screen = Screen();
    if (screen == nullptr) {
        state.SkipWithError("the editor did not start on the program");
        return;
    }
    nPendra::cJQUICreateKivo* editor = screen->editor;
    cQVLID tones[2];
    if (!TwoTones(tones[0], tones[1])) {
        state.SkipWithError("the catalog lists fewer than two skin tones");
        return;
    }
    // The skin-tone step and panel, where the user makes these edits; its swatches drawn first.
    Press(editor, kSkinToneStep);
    Press(editor, kSkinTonePanel);
    for (int frame = 0; frame < 64; ++frame) {
        screen->program->Frame();
    }
    // The first edits build what the two tones load once.
    editor->SetCurrentSkinTone(tones[1]);
    editor->SetCurrentSkinTone(tones[0]);
    editor->SetCurrentSkinTone(tones[1]);
    editor->SetCurrentSkinTone(tones[0]);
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
    }
    if (!walked) {
        state.SkipWithError("an undo or redo step was refused");
    }
    std::vector<double> steps = undo;
    steps.insert(steps.end(), redo.begin(), redo.end());
    const double bytes = after > before ? double(after - before) / kEdits : 0.0;
    state.counters["step_median_ms"] = Median(steps);
    state.counters["undo_median_ms"] = Median(undo);
    state.counters["redo_median_ms"] = Median(redo);
    state.counters["median_per_60hz_frame"] = Median(steps) / kFrameMs;
    state.counters["bytes_per_step"] = bytes;
    state.counters["bytes_per_512"] = bytes / 512.0;
    state.SetItemsProcessed(state.iterations() * 2 * kEdits);
}
BENCHMARK(BM_SkinToneUndoRedo)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
