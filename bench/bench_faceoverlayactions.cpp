// The face overlay actions on the real face system over the sample installation (the editor's test program
// on a windowed device of the Direct3D emulation): 1,000 texture-overlay actions added by the creator's
// step (the stack stored under the action's key, then added and applied), then 1,000 undone and 1,000
// redone, against copying the same operation stacks into a plain std::vector and back (the bound). The
// history is a small editor of its own whose face rebuild does nothing, so that both sides do the stack
// work alone; the real editor, whose every step rebuilds the face material, is timed beside them. And the
// face system's bytes (CurrentBytes) per undo step against the bytes of the stack each step stores. Needs a
// display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "family/charcore/face/QVFaceSystemTypes.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleEditorMakeup.h"
#include "family/common/QVPersistSystem.h"

namespace {

using nQVMKRCore::cMeshOp;

constexpr int kSteps = 1000;
// The make-up the steps cycle through: blush, lips and three eye make-ups, five bins.
constexpr uint32_t kCycle[] = {nQVSampleGame::kMakeupBlush,    nQVSampleGame::kMakeupLips,
                               nQVSampleGame::kMakeupEyesBin6, nQVSampleGame::kMakeupEyesBin7,
                               nQVSampleGame::kMakeupEyesBin5, nQVSampleGame::kAdultMakeupBlush};

nJQEditorTest::EditorProgram* Program() {
    static nJQEditorTest::EditorProgram* sProgram = [] {
        auto* program = new nJQEditorTest::EditorProgram();
        if (!program->Start()) {
            std::fprintf(stderr, "the editor's program did not start: %s\n",
                         program->FailureReason().c_str());
            return static_cast<nJQEditorTest::EditorProgram*>(nullptr);
        }
        program->Controller().NewPreview(8, 1);
        return program;
    }();
    if (sProgram != nullptr) {
        sProgram->Resume();
    }
    return sProgram;
}

std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>> Overlays() {
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>> overlays;
    for (uint32_t number : kCycle) {
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> entry;
        QV::PersistSystem()->GetResource(
            cVXPersistResourceKey(0x2C1FD8A1, nQVSampleGame::kEditorGroup, number, 0),
            nQVMKRCore::cIQVTextureOverlayEntry::kIID, entry.AsPPVoidParam(), 0, nullptr);
        if (entry != nullptr) {
            overlays.push_back(entry);
        }
    }
    return overlays;
}

// The stack the steps start from: an archetype, a modifier with its amounts per age and an eye colour.
void StartStack(nQVMKRCore::cQVMKRFaceSystem& faces) {
    faces.RemoveAllOperations();
    cMeshOp archetype{"round", nQVMKRCore::kMeshOpArchetype, 0.5F, {}};
    cMeshOp modifier{"nose_width", nQVMKRCore::kMeshOpModifier, 0.25F, {}};
    for (float amount : {0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F}) {
        modifier.ageAmounts.push_back(amount);
    }
    faces.TestOperations().push_back(archetype);
    faces.TestOperations().push_back(modifier);
    faces.TestOperations().push_back(
        cMeshOp{nPendra::OverlayName(cQVLID(0x7F00C001, 0, 0, 21)), nQVMKRCore::kMeshOpOverlay, 1.0F, {}});
}

// A history as the editor keeps it (one held action per step and a position) with nothing else: the face
// rebuild and the set-current operations do nothing.
class HistoryOnly final : public nPendra::cIJQUICreateKivo {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    void AgeGenderChanged(uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void FitnessChanged(uint32_t) override {}
    cIVXWin* AsIVXWin() override { return nullptr; }
    void AddAction(nPendra::cIJQUndoable* action) override {
        const cKJAutoRefCount<nPendra::cIJQUndoable> hold(action);
        mHistory.resize(mPosition);
        mHistory.emplace_back(action);
        mPosition = mHistory.size();
        action->Apply(this);
    }
    nPendra::cIJQUndoable* CurrentAction() override {
        return mPosition > 0 ? static_cast<nPendra::cIJQUndoable*>(mHistory[mPosition - 1]) : nullptr;
    }
    bool UndoAction() override {
        if (mPosition == 0) {
            return false;
        }
        mHistory[--mPosition]->Undo(this);
        return true;
    }
    bool RedoAction() override {
        if (mPosition == mHistory.size()) {
            return false;
        }
        mHistory[mPosition++]->Redo(this);
        return true;
    }
    void SetTargetSegment(uint32_t, cIQVPersistDBSegment*) override {}
    void SetCurrentFitness(uint32_t) override {}
    void SetCurrentOutfit(uint32_t, uint32_t) override {}
    void SetCurrentSkinTone(const cQVLID&) override {}
    void SetCurrentEyeColor(const cQVLID&) override {}
    void SetCurrentHair(nQVMKRCore::cIQVSkinEntry*) override {}
    void SetCurrentClothing(uint32_t, uint32_t, std::vector<cVXPersistResourceKey>&,
                            std::vector<cVXPersistResourceKey>&,
                            std::vector<cVXPersistResourceKey>&) override {}
    void UpdateFaceGeometry() override {}
    void UpdateFaceMaterial() override {}
    void RebuildFace(bool) override {}
    void RandomizeKivo() override {}
    void ReplaceClothingItem(const cVXPersistResourceKey&, const cVXPersistResourceKey&) override {}
    void ReplaceHairItem(const cVXPersistResourceKey&, const cVXPersistResourceKey&) override {}
    void ReplaceSkinToneItem(const cQVLID&, const cQVLID&) override {}
    void ReplaceEyeColorItem(const cQVLID&, const cQVLID&) override {}

    std::vector<cKJAutoRefCount<nPendra::cIJQUndoable>> mHistory;
    std::size_t mPosition = 0;
};

template <typename Editor>
void Walk(Editor& editor, const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>>& overlays) {
    for (int step = 0; step < kSteps; ++step) {
        nPendra::AddFaceOverlayAction(&editor, new nPendra::cJQActionFaceTextureOverlay(
                                                   overlays[std::size_t(step) % overlays.size()], true));
    }
    for (int step = 0; step < kSteps; ++step) {
        benchmark::DoNotOptimize(editor.UndoAction());
    }
    for (int step = 0; step < kSteps; ++step) {
        benchmark::DoNotOptimize(editor.RedoAction());
    }
}

void BM_FaceOverlayActions(benchmark::State& state) {
    nJQEditorTest::EditorProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    const auto overlays = Overlays();
    if (overlays.size() != std::size(kCycle)) {
        state.SkipWithError("the sample's make-up did not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        StartStack(*program->Faces());
        HistoryOnly editor;
        state.ResumeTiming();
        Walk(editor, overlays);
        state.PauseTiming();
        editor.mHistory.clear();
        program->Faces()->PurgeMemory(nQVMKRCore::cIQVMKRFaceSystem::kPurgeOperations);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 3 * kSteps);
}
BENCHMARK(BM_FaceOverlayActions)->Unit(benchmark::kMillisecond);

// The bound: the stacks the face system holds, as plain records, stored per step into a vector and
// copied back on undo; redo copies back and makes the edit again.
void BM_PlainStackVectorCopies(benchmark::State& state) {
    struct tOp {
        std::string name;
        int32_t kind;
        float amount;
        std::vector<float> ageAmounts;
    };
    std::vector<std::string> names;
    for (uint32_t number : kCycle) {
        names.push_back(nPendra::OverlayName(cQVLID(nQVSampleGame::kEditorGroup, 0, 0, number)));
    }
    // The bins of the cycle: the two blushes share one.
    const std::size_t kBins[] = {0, 1, 2, 3, 4, 0};
    for (auto _ : state) {
        std::vector<tOp> stack = {{"round", 1, 0.5F, {}},
                                  {"nose_width", 2, 0.25F, {0.1F, 0.2F, 0.3F, 0.4F, 0.5F, 0.6F}},
                                  {nPendra::OverlayName(cQVLID(0x7F00C001, 0, 0, 21)), 3, 1.0F, {}}};
        std::vector<std::vector<tOp>> saved;
        std::vector<std::size_t> edits;
        const auto edit = [&](std::size_t item) {
            const std::size_t at = 3 + kBins[item];
            if (at < stack.size()) {
                stack[at].name = names[item];
                stack[at].amount = 1.0F;
            } else {
                stack.push_back({names[item], 3, 1.0F, {}});
            }
        };
        for (int step = 0; step < kSteps; ++step) {
            saved.push_back(stack);
            edits.push_back(std::size_t(step) % names.size());
            edit(edits.back());
        }
        for (int step = kSteps; step-- > 0;) {
            stack = saved[std::size_t(step)];
            benchmark::DoNotOptimize(stack.data());
        }
        for (int step = 0; step < kSteps; ++step) {
            stack = saved[std::size_t(step)];
            edit(edits[std::size_t(step)]);
            benchmark::DoNotOptimize(stack.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3 * kSteps);
}
BENCHMARK(BM_PlainStackVectorCopies)->Unit(benchmark::kMillisecond);

// The same walk on the real editor, whose every step rebuilds the preview face (for reference).
void BM_FaceOverlayActionsOnTheEditor(benchmark::State& state) {
    nJQEditorTest::EditorProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    const auto overlays = Overlays();
    for (auto _ : state) {
        state.PauseTiming();
        StartStack(*program->Faces());
        cKJAutoRefCount<nPendra::cJQUICreateKivo> editor(new nPendra::cJQUICreateKivo());
        editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                        int32_t(nJQEditorTest::EditorProgram::kHeight));
        program->Main()->ChildAdd(editor);
        state.ResumeTiming();
        Walk(*editor, overlays);
        state.PauseTiming();
        editor->Shutdown();
        program->Main()->ChildRemove(editor);
        editor = nullptr;
        program->Faces()->PurgeMemory(nQVMKRCore::cIQVMKRFaceSystem::kPurgeOperations);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 3 * kSteps);
}
BENCHMARK(BM_FaceOverlayActionsOnTheEditor)->Unit(benchmark::kMillisecond)->Iterations(1);

// The face system's bytes per added action against the bytes of the stack that action stores (the
// records and their per-age amounts); the limit is 1.25 times those plus 256.
void BM_FaceOverlayStepMemory(benchmark::State& state) {
    nJQEditorTest::EditorProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    const auto overlays = Overlays();
    nQVMKRCore::cQVMKRFaceSystem* faces = program->Faces();
    double perStep = 0;
    double stackBytes = 0;
    for (auto _ : state) {
        StartStack(*faces);
        HistoryOnly editor;
        const uint32_t before = faces->CurrentBytes();
        double stored = 0;
        for (int step = 0; step < kSteps; ++step) {
            for (const cMeshOp& op : faces->TestOperations()) {
                stored += double(sizeof(cMeshOp) + op.ageAmounts.size() * sizeof(float));
            }
            nPendra::AddFaceOverlayAction(&editor, new nPendra::cJQActionFaceTextureOverlay(
                                                       overlays[std::size_t(step) % overlays.size()], true));
        }
        perStep = double(faces->CurrentBytes() - before) / kSteps;
        stackBytes = stored / kSteps;
        editor.mHistory.clear();
        faces->PurgeMemory(nQVMKRCore::cIQVMKRFaceSystem::kPurgeOperations);
    }
    state.counters["bytes_per_step"] = perStep;
    state.counters["stack_bytes"] = stackBytes;
    state.counters["limit"] = 1.25 * stackBytes + 256;
}
BENCHMARK(BM_FaceOverlayStepMemory)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
