// The device settings' windowed set-up at 800 x 600 on the emulation's llvmpipe device against creating the
// same windowed device directly through the emulation's IDirect3D9::CreateDevice (the bound), and the
// configuration statistics' ReportSettings against formatting the same summary with snprintf from fixed
// values, in one run. The set-up should reach at least 0.8 of the bound's speed, the summary 0.2. The device
// layer's own set-up with the same parameters is measured beside them, to show what the settings add. Needs a
// display: run under xvfb-run -a. The display preferences go to a temporary home.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/VXBenchGraphicsFrameWork.h"
#include "d3demu/D3D9.h"
#include "d3demu/D3DObject.h"
#include "family/config/QVConfigDeviceSettings.h"
#include "family/config/QVConfigStats.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "shell/KRNGameDisplay.h"
#include "shell/Win32MessageEvents.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"
#include "text/VXPropertyManager.h"

using namespace nVXGraphic4;

namespace {

constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 600;

using BenchFrameWork = vx::bench::GraphicsFrameWork;

// The application's settings: a window of the benchmark's size.
class WindowSettings : public cQVConfigDeviceSettings {
public:
    WindowSettings() {
        mWidth = kWidth;
        mHeight = kHeight;
    }
    bool SetupDevice(cIQVConfigurationManager*, cIDevice* device, bool) override {
        return SetupDeviceAsWindowed(device);
    }
};

// The graphics module on the emulation's own Direct3D object, the global property set and the settings.
struct Program {
    vx::testing::TempHome home;
    vx::bench::InstalledSDLHost host;
    BenchFrameWork framework;
    cKJAutoRefCount<cVXPropertyManager> properties{new cVXPropertyManager()};
    cCanvasW32* canvas = nullptr;
    cGraphicSystemDX* system = nullptr;
    WindowSettings settings;
    bool ok = false;

    Program() {
        GameDisplay::ResetForTesting();
        framework.AddSystemService(properties);
        if (!GetVXGraphic4COMDllDirector()->OnStart(&framework.COM())) {
            return;
        }
        void* out = nullptr;
        framework.GetSystemService(cICanvas::kServiceID, cICanvasW32::kIID, &out);
        canvas = static_cast<cCanvasW32*>(static_cast<cICanvasW32*>(out));
        framework.GetSystemService(cIGraphicSystem::kServiceID, cIGraphicSystemDX::kIID, &out);
        system = static_cast<cGraphicSystemDX*>(static_cast<cIGraphicSystemDX*>(out));
        if (canvas == nullptr || system == nullptr || !canvas->Init()) {
            return;
        }
        canvas->SetClientAreaSize(kWidth, kHeight);
        canvas->Show(cCanvasW32::kStyleCaption);
        ok = system->Init() && settings.SetupDevice(nullptr, Device(), true) && Device()->IsOperational();
    }
    cIDevice* Device() const { return system->Device(system->CurrentDeviceNum()); }
};

Program& TheProgram() {
    static auto* program = new Program();
    return *program;
}

void BM_SetupDeviceAsWindowed(benchmark::State& state) {
    Program& program = TheProgram();
    if (!program.ok) {
        state.SkipWithError("the graphics module did not start");
        return;
    }
    cIDevice* device = program.Device();
    for (auto _ : state) {
        state.PauseTiming();
        device->Shutdown();
        state.ResumeTiming();
        if (!program.settings.SetupDeviceAsWindowed(device)) {
            state.SkipWithError("the set-up failed");
            return;
        }
    }
}
BENCHMARK(BM_SetupDeviceAsWindowed)->Unit(benchmark::kMicrosecond);

// What the device layer's own set-up costs with the same parameters, without the settings around it.
void BM_DeviceSetupAlone(benchmark::State& state) {
    Program& program = TheProgram();
    if (!program.ok) {
        state.SkipWithError("the graphics module did not start");
        return;
    }
    cIDevice* device = program.Device();
    const cDeviceSetupParam param = device->SetupParam();
    for (auto _ : state) {
        state.PauseTiming();
        device->Shutdown();
        state.ResumeTiming();
        if (!device->Setup(param)) {
            state.SkipWithError("the set-up failed");
            return;
        }
    }
}
BENCHMARK(BM_DeviceSetupAlone)->Unit(benchmark::kMicrosecond);

void BM_CreateDeviceDirectly(benchmark::State& state) {
    Program& program = TheProgram();
    if (!program.ok) {
        state.SkipWithError("the graphics module did not start");
        return;
    }
    // The module's device steps aside, as the settings' set-up puts the previous device down first.
    program.Device()->Shutdown();
    IDirect3D9* direct3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (direct3D == nullptr) {
        state.SkipWithError("no Direct3D");
        return;
    }
    for (auto _ : state) {
        D3DPRESENT_PARAMETERS present{};
        present.BackBufferFormat = D3DFMT_X8R8G8B8;
        present.BackBufferCount = 1;
        present.SwapEffect = D3DSWAPEFFECT_DISCARD;
        present.hDeviceWindow = program.canvas->Handle();
        present.Windowed = 1;
        present.EnableAutoDepthStencil = 1;
        present.AutoDepthStencilFormat = D3DFMT_D24S8;
        present.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
        IDirect3DDevice9* made = nullptr;
        if (direct3D->CreateDevice(0, D3DDEVTYPE_HAL, present.hDeviceWindow,
                                   D3DCREATE_HARDWARE_VERTEXPROCESSING, &present, &made) != D3D_OK) {
            state.SkipWithError("CreateDevice failed");
            break;
        }
        state.PauseTiming();
        made->Release();
        state.ResumeTiming();
    }
    direct3D->Release();
    program.settings.SetupDeviceAsWindowed(program.Device());
}
BENCHMARK(BM_CreateDeviceDirectly)->Unit(benchmark::kMicrosecond);

void BM_ReportSettings(benchmark::State& state) {
    Program& program = TheProgram();
    if (!program.ok || !program.Device()->IsOperational()) {
        state.SkipWithError("no device");
        return;
    }
    cQVConfigStats stats;
    cKJString summary;
    for (auto _ : state) {
        stats.ReportSettings(summary);
        benchmark::DoNotOptimize(summary.ToChar());
    }
}
BENCHMARK(BM_ReportSettings);

void BM_SummaryBySnprintf(benchmark::State& state) {
    // What the summary comes to on the device, as fixed values kept out of the optimiser's sight.
    int quality = 0;
    int strategy = 0;
    char reflections = 'n';
    char snapshot = 'n';
    const char* letters = "WHhVD";
    unsigned estimate = 6;
    unsigned memory = 256;
    benchmark::DoNotOptimize(quality);
    benchmark::DoNotOptimize(strategy);
    benchmark::DoNotOptimize(reflections);
    benchmark::DoNotOptimize(snapshot);
    benchmark::DoNotOptimize(letters);
    benchmark::DoNotOptimize(estimate);
    benchmark::DoNotOptimize(memory);
    cKJString summary;
    char text[160];
    for (auto _ : state) {
        const int length = std::snprintf(text, sizeof text, "AA:%d,DR:%d,RFL:%c,FAD:%c,%s,RT:%u/%u", quality,
                                         strategy, reflections, snapshot, letters, estimate, memory);
        summary.FromChar(text, static_cast<uint32_t>(length));
        benchmark::DoNotOptimize(summary.ToChar());
    }
}
BENCHMARK(BM_SummaryBySnprintf);

} // namespace

BENCHMARK_MAIN();
