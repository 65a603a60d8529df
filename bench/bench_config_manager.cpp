// The configuration manager's Run over six scripted devices (gathering, the remembered-device look-up, the
// rules per device, the hand-over of the properties and the configuration log) against its bound: six
// ParseConfigFile calls alone over the same devices, in one run. Run should reach at least 0.8 of the
// bound's speed.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "cmdparser/VXCommandParserError.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/config/QVConfigParserState.h"
#include "family/config/QVConfigurationManager.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "shell/KRNStringFile.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXScriptedDevice.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

// Sizes the card table, the set-up loop, the parse loop and the device count that BM_Run checks.
// Raising it without adding rows to the table still compiles, but the extra rows are zero with a
// null name.
constexpr int kDevices = 6;

// Builds the description of card i, which must lie in 0 to kDevices - 1 because the table is
// indexed unchecked. The cards differ in identity, name, driver build and memory; card 0, for
// example, gets driver version 6.14.10.6458 and 128 MiB.
vx::testing::ScriptedAdapter Adapter(int i) {
    static const struct {
        uint32_t vendor;
        uint32_t device;
        const char* name;
        uint16_t build;
        uint32_t memory;
    } kCards[kDevices] = {
        {0x1002, 0x4150, "RADEON 9600", 6458, 128},       {0x10DE, 0x0322, "NVIDIA GeForce FX 5200", 5673, 64},
        {0x8086, 0x2572, "Intel 82865G", 4300, 32},        {0x1002, 0x4E44, "RADEON 9700", 6458, 256},
        {0x10DE, 0x0330, "NVIDIA GeForce FX 5900", 5673, 128}, {0x5333, 0x8D04, "S3 UniChrome", 6100, 64},
    };
    vx::testing::ScriptedAdapter adapter;
    adapter.vendorId = kCards[i].vendor;
    adapter.deviceId = kCards[i].device;
    adapter.description = kCards[i].name;
    adapter.driverVersion[0] = 6;
    adapter.driverVersion[1] = 14;
    adapter.driverVersion[2] = 10;
    adapter.driverVersion[3] = kCards[i].build;
    adapter.videoMemoryMiB = kCards[i].memory;
    adapter.caps = vx::testing::ShaderCaps(2, 0, 2, 0);
    adapter.monitorAspect = 1.3333334f;
    return adapter;
}

// One graphic system that shows all the scripted devices, each with its own adapter.
class ScriptedGraphicSystem : public vx::testing::FakeEnumGraphicSystem {
public:
    // Looking a device up also selects it: Direct3D answers for the device returned last. An index
    // out of range, negative ones included, makes at() throw.
    nVXGraphic4::cIDevice* Device(int32_t i) const override {
        mShown = scripted.at(static_cast<size_t>(i));
        return mShown;
    }
    // Null until Device has been called once, and for a type that is not among the supported ones.
    IDirect3D9* Direct3D(D3DDEVTYPE type) const override {
        return mShown != nullptr && supportedTypes.count(type) != 0 ? &mShown->Direct3D() : nullptr;
    }
    // Borrowed pointers; Setup::devices owns the objects.
    std::vector<vx::testing::ScriptedDevice*> scripted;

private:
    // Mutable because the const Device look-up has to record its choice.
    mutable vx::testing::ScriptedDevice* mShown = nullptr;
};

// The framework with the command parser's class, the global property set, six devices and the rules in a
// data folder of their own, which is also the working folder the log goes to, for the whole run.
struct Setup {
    // Declared before the devices, which are constructed with it, so it is destroyed after them.
    vx::testing::FakeFrameWork framework;
    std::vector<std::unique_ptr<vx::testing::ScriptedDevice>> devices;
    ScriptedGraphicSystem system;
    cKJAutoRefCount<cVXPropertyManager> properties;
    std::string folder;
    // Stays empty until the working folder is about to change, which tells the destructor whether
    // there is one to restore.
    std::string previous;
    // Remains false after any early return below; both benchmarks check it before they touch the
    // rest.
    bool ok = false;

    Setup() {
        KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
        if (!framework.COM().RealInit()) {
            return;
        }
        for (int i = 0; i < kDevices; ++i) {
            devices.push_back(std::make_unique<vx::testing::ScriptedDevice>(Adapter(i), framework));
            if (!devices.back()->Ok()) {
                return;
            }
            // Each device reads its adapter through its own graphic system while it is made.
            void* service = nullptr;
            // Takes out the graphic system still registered after this device was made, so that
            // the next device does not find it and the shared one can be added after the loop.
            if (framework.GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID, cIVXSystemService::kIID,
                                           &service)) {
                auto* registered = static_cast<cIVXSystemService*>(service);
                registered->Release();
                framework.RemoveSystemService(registered);
            }
            KJ::ResetServiceCaches();
            // Both lists get the same pointer in the same order, so an index means the same device
            // in either.
            system.scripted.push_back(devices.back().get());
            system.devices.push_back(devices.back().get());
        }
        properties = new cVXPropertyManager();
        if (!framework.AddSystemService(&system) || !framework.AddSystemService(properties)) {
            return;
        }
        // A writable array, since mkdtemp replaces the X characters in place; afterwards it holds
        // the real folder name.
        char name[] = "/tmp/bench_config_manager_XXXXXX";
        if (mkdtemp(name) == nullptr) {
            return;
        }
        folder = name;
        std::filesystem::create_directories(folder + "/Config");
        // The temporary stream closes at the end of this statement, so the rules are written out
        // before anything reads them.
        std::ofstream(folder + "/Config/Graphics Rules.sgr") << nQVSampleGame::GraphicsRulesScript();
        KRN::SetResourcesFolder(folder);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        ok = true;
    }
    // Also runs after a set-up that stopped early, hence the checks for empty names. The working
    // folder is left before it is deleted, and the services and borrowed pointers go before the
    // devices they refer to.
    ~Setup() {
        if (!previous.empty()) {
            std::filesystem::current_path(previous);
        }
        framework.RemoveSystemService(properties);
        framework.RemoveSystemService(&system);
        system.scripted.clear();
        system.devices.clear();
        devices.clear();
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
        framework.COM().RealShutdown();
    }
    // Built on the first call, outside the timed loops, and shared by both benchmarks until the
    // program exits.
    static Setup& Get() {
        static Setup setup;
        return setup;
    }
};

void BM_Run(benchmark::State& run) {
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        run.SkipWithError("the scripted devices or the parser could not be set up");
        return;
    }
    // One manager serves all iterations, so each Run after the first starts from what the previous
    // one left in it.
    auto* manager = new cQVConfigurationManager();
    manager->AddRef();
    for (auto _ : run) {
        manager->Run();
    }
    // Checked once after the loop, so it costs no measured time, and before Shutdown, while the
    // results of the last Run can still be read.
    const bool valid = manager->Devices().size() == kDevices && manager->IsValidDevice(0) &&
                       !std::string(manager->LogPath()).empty();
    manager->Shutdown();
    manager->Release();
    if (!valid) {
        run.SkipWithError("the run did not set the devices up or wrote no log");
    }
}

// Gathering and key setting happen once per device before timing starts, which leaves only the
// resets and the parse itself in the measured loop.
void BM_SixParses(benchmark::State& run) {
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        run.SkipWithError("the scripted devices or the parser could not be set up");
        return;
    }
    cQVConfigurationManager manager;
    std::vector<std::unique_ptr<cQVConfigParserState>> states;
    for (int i = 0; i < kDevices; ++i) {
        auto state = std::make_unique<cQVConfigParserState>();
        // This look-up also makes the device the one that Direct3D answers for while its
        // information is gathered.
        nVXGraphic4::cIDevice* device = setup.system.Device(i);
        state->mDevice = device;
        state->mDeviceNumber = i;
        state->GatherInformation(static_cast<uint32_t>(i), *device);
        state->ClearState();
        state->SetKey();
        states.push_back(std::move(state));
    }
    for (auto _ : run) {
        for (auto& state : states) {
            // The resets are part of the measured time. Without them log lines and properties from
            // earlier passes would still be there when the next parse begins.
            state->ClearState();
            state->mLogLines.clear();
            state->mDeviceProperties.ClearAll();
            // An error in the rules ends the benchmark with the parser's own message instead of
            // terminating the program.
            try {
                manager.ParseConfigFile(*state);
            } catch (const nVXCommandParser::cError& error) {
                run.SkipWithError(error.What());
                return;
            }
        }
    }
}

} // namespace

// Wall-clock time also counts waiting, such as for the log file that Run writes. Both benchmarks
// use it, so their times can be compared directly.
BENCHMARK(BM_Run)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SixParses)->UseRealTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
