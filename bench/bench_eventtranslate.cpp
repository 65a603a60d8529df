// Host input turned into Win32 messages, against the bare SDL event loop.
//
// Both sides push the same batch of SDL events (keys with their typed text, clicks, motion, the
// wheel) into SDL's queue as the devices would. The peer takes them with a bare SDL_PollEvent loop
// and does nothing with them; the emulation takes them through PeekMessageA (the SDL event source,
// the window handlers and the key and mouse translation) and dispatches each message to its
// window's procedure. Items are SDL events. Run under xvfb-run to have real X windows; without a
// display the windows are headless and only the event path is real.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"

namespace {

int64_t sDispatched = 0;

LRESULT CountingProcedure(HWND, UINT, WPARAM, LPARAM) {
    ++sDispatched;
    return 0;
}

struct Setup {
    std::unique_ptr<vx::host::EventSource> source;
    std::unique_ptr<vx::host::WindowFactory> windows;
    std::unique_ptr<vx::host::DisplayServices> display;
    std::unique_ptr<vx::host::KeyboardLayout> layout;
    vx::host::NullWindowFactory nullWindows;
    HWND hwnd = nullptr;
    uint32_t hostId = 0;
    bool realWindows = false;

    Setup() {
        source = vx::host::CreateSDLEventSource();
        windows = vx::host::CreateSDLWindowFactory();
        display = vx::host::CreateSDLDisplayServices();
        layout = vx::host::CreateSDLKeyboardLayout();
        realWindows = windows && display;
        KRN::SetEventSource(source.get());
        if (realWindows) {
            KRN::SetWindowFactory(windows.get());
            KRN::SetDisplayServices(display.get());
        } else {
            KRN::SetWindowFactory(&nullWindows);
        }
        if (layout)
            KRN::SetKeyboardLayout(layout.get());
        KRN::InstallEventTranslation();
        tagWNDCLASSEXA windowClass{};
        windowClass.lpfnWndProc = &CountingProcedure;
        windowClass.lpszClassName = "BenchCounting";
        RegisterClassExA(&windowClass);
        hwnd = CreateWindowExA(0, "BenchCounting", "bench", WS_OVERLAPPEDWINDOW, 10, 10, 320, 240, nullptr, nullptr,
                               nullptr, nullptr);
        ShowWindow_Win32(hwnd, SW_SHOW);
        hostId = GetWindowRefFromHWND(hwnd);
        // Let the window's own start-up events (mapping, focus, drawing) go by.
        tagMSG msg;
        for (int i = 0; i < 10000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
            DispatchMessageA(&msg);
        vx::host::DrainSDLEvents();
    }
};

Setup& Bench() {
    static auto* setup = new Setup();
    return *setup;
}

// One batch of input, and the number of SDL events it makes.
std::vector<vx::host::Event> Batch(uint32_t window, size_t& sdlEvents) {
    std::vector<vx::host::Event> events;
    sdlEvents = 0;
    const uint8_t keys[] = {0x00, 0x01, 0x1B, 0x18, 0x31, 0x24};
    const char32_t characters[] = {'a', 's', '-', '=', ' ', 0};
    for (int round = 0; round < 4; ++round) {
        for (size_t k = 0; k < std::size(keys); ++k) {
            vx::host::Event down;
            down.kind = vx::host::EventKind::kKeyDown;
            down.window = window;
            down.keyCode = keys[k];
            down.character = characters[k];
            events.push_back(down);
            sdlEvents += characters[k] >= 0x20 ? 2 : 1;
            vx::host::Event up = down;
            up.kind = vx::host::EventKind::kKeyUp;
            events.push_back(up);
            ++sdlEvents;
        }
        for (int i = 0; i < 4; ++i) {
            vx::host::Event move;
            move.kind = vx::host::EventKind::kMouseMoved;
            move.window = window;
            move.x = 20 + i;
            move.y = 30 + round;
            move.deltaX = 1;
            events.push_back(move);
            ++sdlEvents;
        }
        vx::host::Event click;
        click.kind = vx::host::EventKind::kMouseDown;
        click.window = window;
        click.button = 1;
        click.clickCount = 1;
        click.x = 25;
        click.y = 35;
        events.push_back(click);
        click.kind = vx::host::EventKind::kMouseUp;
        events.push_back(click);
        vx::host::Event wheel;
        wheel.kind = vx::host::EventKind::kMouseWheel;
        wheel.window = window;
        wheel.wheelDelta = round % 2 ? 1 : -1;
        events.push_back(wheel);
        sdlEvents += 3;
    }
    return events;
}

void Push(const std::vector<vx::host::Event>& events) {
    for (const vx::host::Event& event : events)
        vx::host::PushEventAsSDL(event);
}

void BM_BareSDLPollEventLoop(benchmark::State& state) {
    Setup& setup = Bench();
    size_t sdlEvents = 0;
    const std::vector<vx::host::Event> events = Batch(setup.hostId, sdlEvents);
    int64_t taken = 0;
    for (auto _ : state) {
        Push(events);
        taken += static_cast<int64_t>(vx::host::DrainSDLEvents());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sdlEvents));
    state.counters["taken_per_batch"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
    state.SetLabel(setup.realWindows ? "X windows" : "headless windows");
}
BENCHMARK(BM_BareSDLPollEventLoop)->Unit(benchmark::kMicrosecond);

void BM_TranslatedAndDispatchedMessages(benchmark::State& state) {
    Setup& setup = Bench();
    size_t sdlEvents = 0;
    const std::vector<vx::host::Event> events = Batch(setup.hostId, sdlEvents);
    sDispatched = 0;
    tagMSG msg;
    for (auto _ : state) {
        Push(events);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sdlEvents));
    state.counters["messages_per_batch"] =
        static_cast<double>(sDispatched) / static_cast<double>(state.iterations());
    state.SetLabel(setup.realWindows ? "X windows" : "headless windows");
}
BENCHMARK(BM_TranslatedAndDispatchedMessages)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
