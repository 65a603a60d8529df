// The input-method bridge on the real program's message loop: a text edit pushed into SDL's queue as the
// host input method makes it, taken by the loop, turned into the input-method messages by the shell and
// read back by the bridge through the input-method functions, until the bridge's
// kMsgIMECompositionString arrives. The bound is the same loop with a plain text input pushed the same
// way, taken to its character message on the second-generation message server, which every typed
// character costs. Two edits alternate, so that every one changes the composition. Run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/VXBenchWindowProgram.h"
#include "draw/draw2d/VXCanvasMessages.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "host/VXHostKeyboard.h"
#include "shell/KRNEventTranslation.h"
#include "shell/Win32MessageDispatch.h"
#include "ui/core/library/VXWinIMEServerW32.h"

namespace {

// Counts the bridge's string messages and the character messages.
class Counter : public cKJUnknown, public cIVXMessageTarget, public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage&) override {
        ++strings;
        return true;
    }
    bool DoMessage(cIVXMessage2*) override {
        ++characters;
        return true;
    }
    uint64_t strings = 0;
    uint64_t characters = 0;
};

struct BridgeProgram {
    BridgeProgram() {
        // The host's input goes through the shell's translation to the program's window.
        if (!host.Start(0x68963C4C) || host.program.DeviceCanvas() == nullptr ||
            !host.program.SettleInput()) {
            return;
        }
        bridge = new cVXWinIMEServerW32();
        host.program.Framework().AddSystemService(bridge);
        bridge->Init();
        counter = new Counter();
        KJ::MS()->AddNotification(counter, kMsgIMECompositionString);
        KJ::MS2()->AddNotification(counter, cVXWinIMEKeyMessage::kType);
        window = GetWindowRefFromHWND(host.program.DeviceCanvas()->Handle());
        started = bridge->HostWindow() != nullptr;
    }

    // Reads the host queue until `done`; false when it did not come.
    template <typename Done> bool PumpUntil(Done done) {
        tagMSG message;
        for (int spin = 0; spin < 1000000; ++spin) {
            if (done()) {
                return true;
            }
            if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        return done();
    }
    bool Edit(const char* text, int32_t cursor) {
        vx::host::Event event;
        event.kind = vx::host::EventKind::kTextEditing;
        event.window = window;
        std::strcpy(event.text, text);
        event.editCursor = cursor;
        return vx::host::PushEventAsSDL(event);
    }

    vx::bench::ControlsProgram host;
    cKJAutoRefCount<cVXWinIMEServerW32> bridge;
    cKJAutoRefCount<Counter> counter;
    uint32_t window = 0;
    bool started = false;
};

void BM_TextEditToCompositionString(benchmark::State& state) {
    BridgeProgram* program = vx::bench::SharedProgram<BridgeProgram>();
    if (program == nullptr) {
        state.SkipWithError("no window program");
        return;
    }
    const char* const texts[2] = {"\xE3\x81\x8B", "\xE3\x81\x8B\xE3\x81\xAA"};
    // The composition starts outside the measured loop.
    uint64_t expected = program->counter->strings + 1;
    program->Edit(texts[1], 2);
    program->PumpUntil([&] { return program->counter->strings >= expected; });
    int k = 0;
    for (auto _ : state) {
        expected = program->counter->strings + 1;
        program->Edit(texts[k], k + 1);
        if (!program->PumpUntil([&] { return program->counter->strings >= expected; })) {
            state.SkipWithError("the string message did not come");
            break;
        }
        k ^= 1;
    }
    program->Edit("", 0);
    program->PumpUntil([&] { return !program->bridge->GetCompositionActive(); });
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TextEditToCompositionString)->Unit(benchmark::kMicrosecond);

void BM_PlainTextInputToCharacterMessage(benchmark::State& state) {
    BridgeProgram* program = vx::bench::SharedProgram<BridgeProgram>();
    if (program == nullptr) {
        state.SkipWithError("no window program");
        return;
    }
    vx::host::Event event;
    event.kind = vx::host::EventKind::kTextInput;
    event.window = program->window;
    std::strcpy(event.text, "a");
    for (auto _ : state) {
        const uint64_t expected = program->counter->characters + 1;
        vx::host::PushEventAsSDL(event);
        if (!program->PumpUntil([&] { return program->counter->characters >= expected; })) {
            state.SkipWithError("the character message did not come");
            break;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PlainTextInputToCharacterMessage)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
