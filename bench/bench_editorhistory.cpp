// The character editor's undo history over the sample screen (the editor initialised on a windowed device of
// the Direct3D emulation with the sample installation's UI package): 1,000 AddAction of trivial actions, then
// 1,000 UndoAction and 1,000 RedoAction, against the same walk over a plain std::vector of 1,000 states (the
// bound). And the heap bytes per undo step of the fitness and the age-and-gender actions, history slot
// included (mallinfo2 over 1,000 additions). Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/JQUndoable.h"
#include "app/editor/tests/JQEditorTestHost.h"

namespace {

constexpr int kSteps = 1000;

// An action that changes nothing.
class TrivialAction final : public nPendra::cJQActionBase {
public:
    void Apply(nPendra::cIJQUICreateKivo*) override {}
    void Undo(nPendra::cIJQUICreateKivo*) override {}
    void Redo(nPendra::cIJQUICreateKivo*) override {}
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }

protected:
    uint32_t OwnIID() const override { return 0; }
};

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

// A new editor initialised under the main window; the caller takes it down with Drop.
cKJAutoRefCount<nPendra::cJQUICreateKivo> NewEditor(nJQEditorTest::EditorProgram& program) {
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

void BM_EditorHistoryWalk(benchmark::State& state) {
    nJQEditorTest::EditorProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        cKJAutoRefCount<nPendra::cJQUICreateKivo> editor = NewEditor(*program);
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step) {
            editor->AddAction(new TrivialAction());
        }
        for (int step = 0; step < kSteps; ++step) {
            benchmark::DoNotOptimize(editor->UndoAction());
        }
        for (int step = 0; step < kSteps; ++step) {
            benchmark::DoNotOptimize(editor->RedoAction());
        }
        state.PauseTiming();
        Drop(*program, editor);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 3 * kSteps);
}
BENCHMARK(BM_EditorHistoryWalk)->Unit(benchmark::kMillisecond);

// The bound: a vector of states with a position, walked the same way.
void BM_PlainStateVectorWalk(benchmark::State& state) {
    struct tState {
        uint32_t age;
        uint32_t gender;
    };
    for (auto _ : state) {
        std::vector<tState> states;
        states.push_back({8, 1});
        std::size_t position = 0;
        for (int step = 0; step < kSteps; ++step) {
            states.resize(position + 1);
            states.push_back({uint32_t(step), 1});
            position = states.size() - 1;
        }
        for (int step = 0; step < kSteps; ++step) {
            position -= position > 0 ? 1 : 0;
            benchmark::DoNotOptimize(states[position]);
        }
        for (int step = 0; step < kSteps; ++step) {
            position += position + 1 < states.size() ? 1 : 0;
            benchmark::DoNotOptimize(states[position]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 3 * kSteps);
}
BENCHMARK(BM_PlainStateVectorWalk)->Unit(benchmark::kMillisecond);

// Heap bytes in use per added action (the action and its history slot), for the two kinds of the editor.
template <typename Make> void MeasureStepMemory(benchmark::State& state, Make make) {
    nJQEditorTest::EditorProgram* program = Program();
    if (program == nullptr) {
        state.SkipWithError("the program did not start");
        return;
    }
    double perStep = 0;
    for (auto _ : state) {
        cKJAutoRefCount<nPendra::cJQUICreateKivo> editor = NewEditor(*program);
        const std::size_t before = mallinfo2().uordblks;
        for (int step = 0; step < kSteps; ++step) {
            editor->AddAction(make(step));
        }
        const std::size_t after = mallinfo2().uordblks;
        perStep = double(after - before) / kSteps;
        Drop(*program, editor);
    }
    state.counters["bytes_per_step"] = perStep;
}

void BM_FitnessStepMemory(benchmark::State& state) {
    MeasureStepMemory(state,
                      [](int step) { return new nPendra::cJQActionFitness(uint32_t(step % 2 + 1), 1); });
}
BENCHMARK(BM_FitnessStepMemory)->Iterations(3);

void BM_AgeGenderStepMemory(benchmark::State& state) {
    MeasureStepMemory(state,
                      [](int step) { return new nPendra::cJQActionAgeGender(uint32_t(step), 1, 8, 1); });
}
BENCHMARK(BM_AgeGenderStepMemory)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
