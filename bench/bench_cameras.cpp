// The cameras against their peers, in one run:
// - reading a 200-camera definition script through SetConfigPath (the file parsed, the definitions collected
// and
//   one controller made and configured per camera), against Tcl 8.6 (tclsh) sourcing the same commands as
//   procs over list arguments that convert and store every number as the script's commands do;
// - DoMessage of a left-button mouse move through the manager's input device map to the current
//   controller's HandleRequest, against a std::unordered_map look-up of the same packed key and a
//   std::function call (and the device map alone, to show the manager's own share).
// Tcl times itself with its "time" command, so process start-up is not counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unordered_map>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "event/VXEventCOMDirector.h"
#include "event/VXEventHeader.h"
#include "event/VXEventSystemService.h"
#include "event/VXInputDeviceMap.h"
#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVCameraControllerManagerImpl.h"
#include "family/cameras/QVCameraGenericControllerBase.h"
#include "family/cameras/QVCameraParserState.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "framework/VXMessage.h"
#include "testing/VXFakeFrameWork.h"

namespace {

constexpr int kCameras = 200;
constexpr int kLinesPerCamera = 10;

// Counts the requests it is sent; the generic controller otherwise.
class cCountingController : public cQVCameraGenericController {
public:
    bool HandleRequest(uint32_t, uint32_t, const nVXEvent::cIEventHeader&) override {
        ++mRequests;
        return true;
    }
    uint64_t mRequests = 0;
};

// The smooth controller's class id, which the script's built-in types name, made by the counting controller.
class cBenchDirector : public cKJCOMDllDirector {
public:
    cBenchDirector() { AddCls(cQVCameraParserState::kSmoothControllerCLSID, &Create); }
    uint32_t GetDirectorID() override { return 0x7E57CA02; }
    static cIVXUnknown* Create() {
        return static_cast<nVXEvent::cIAbstractBehaviorType*>(new cCountingController());
    }
};

// The script, with parenthesised lists for the cameras or braced ones for Tcl.
std::string Script(bool tcl) {
    const char* open = tcl ? "{" : "(";
    const char* close = tcl ? "}" : ")";
    auto list = [&](const std::string& items) { return open + items + close; };
    std::string script;
    for (int i = 0; i < kCameras; ++i) {
        const std::string n = std::to_string(i);
        script += "camera Cam" + n + " Live\n";
        script += "zoom 1 " + list("5 10 " + std::to_string(20 + i)) + "\n";
        script += "fov " + list("30 40 50") + "\n";
        script += "clip " + list("0.5 1 1.5") + " " + list("100 200 300") + "\n";
        script += "pitch " + list("10 20 30") + " " + list("60 70 80") + "\n";
        script += "orientation 0 " + list("0 90 180 270") + "\n";
        script += "smoothing 250 500\n";
        script += "slope 0.5\n";
        script += "wheel 2\n";
        script += "setparam DefaultMinChange " + n + "\n";
    }
    return script;
}

// The commands as procs: each definition a dict of lists; numbers converted with expr as the commands
// evaluate every item, angles turned into radians, the named parameters keyed by the lower-cased name.
const char* const kTclProcs = R"(
proc floats {items {scale 1.0}} { set out {}; foreach item $items { lappend out [expr {double($item) * $scale}] }; return $out }
proc camera {name type} { global definitions current; if {$type ne "Live"} { error "Unknown camera type" }; set current $name; dict set definitions $name [dict create type 0x0AF75334 zoom {} fov {} near {} far {} minp {} maxp {} orient {} params {}] }
proc camera_append {key values} { global definitions current; dict with definitions $current { lappend $key {*}$values } }
proc camera_set {key value} { global definitions current; dict set definitions $current $key $value }
proc zoom {index distances} { set values [floats $distances]; if {[expr {int($index)}] >= [llength $values]} { error "Default zoom index is higher than the number of zoom indices" }; camera_set zoomindex $index; camera_append zoom $values }
proc fov {values} { camera_append fov [floats $values 0.017453292] }
proc clip {near far} { camera_append near [floats $near]; camera_append far [floats $far] }
proc pitch {low high} { camera_append minp [floats $low]; camera_append maxp [floats $high] }
proc orientation {index headings} { set values [floats $headings 0.017453292]; if {[expr {int($index)}] >= [llength $values]} { error "default orientation is not in the list of orientations" }; camera_set orientindex $index; camera_append orient $values }
proc smoothing {zoom spin} { camera_set zoomduration [expr {int($zoom)}]; camera_set spinduration [expr {int($spin)}] }
proc slope {value} { camera_set slope [expr {double($value)}] }
proc wheel {value} { camera_set wheel [expr {double($value)}] }
proc setparam {name value} { global definitions current; dict set definitions $current params [string tolower $name] [expr {double($value)}] }
)";

std::string WriteTemporary(const std::string& text, const char* suffix) {
    char name[] = "/tmp/bench_camerasXXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0) {
        return "";
    }
    close(descriptor);
    std::string path = std::string(name) + suffix;
    std::rename(name, path.c_str());
    std::ofstream(path) << text;
    return path;
}

// Runs a Tcl driver and returns what it prints: microseconds per round.
double RunTcl(const std::string& driver) {
    const std::string path = WriteTemporary(driver, ".tcl");
    const std::string command = "tclsh8.6 " + path;
    FILE* pipe = popen(command.c_str(), "r");
    double microseconds = -1;
    if (pipe != nullptr) {
        if (std::fscanf(pipe, "%lf", &microseconds) != 1) {
            microseconds = -1;
        }
        pclose(pipe);
    }
    std::remove(path.c_str());
    return microseconds;
}

// The framework, the event system service and the directors, once per program.
vx::testing::FakeFrameWork& Framework() {
    static vx::testing::FakeFrameWork* sFramework = [] {
        static cBenchDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(GetEventCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        auto* framework = new vx::testing::FakeFrameWork();
        framework->COM().RealInit();
        framework->AddSystemService(new nVXEvent::cEventSystemService());
        return framework;
    }();
    return *sFramework;
}

cKJAutoRefCount<cIQVCameraControllerManager> MakeManager() {
    Framework();
    cKJAutoRefCount<cIQVCameraControllerManager> manager;
    if (VXCOM()->GetClassObject(cIQVCameraControllerManager::kManagerCLSID, cIQVCameraControllerManager::kIID,
                                manager.AsPPVoidParam())) {
        manager->Init();
    }
    return manager;
}

void TearDown(cIQVCameraControllerManager& manager) {
    manager.Shutdown();
    for (int32_t i = static_cast<int32_t>(manager.NumControllers()) - 1; i >= 0; --i) {
        manager.RemoveController(i);
    }
}

void BM_CameraScript(benchmark::State& state) {
    const std::string path = WriteTemporary(Script(false), ".txt");
    const cKJString configPath(path.c_str());
    uint32_t controllers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        cKJAutoRefCount<cIQVCameraControllerManager> manager = MakeManager();
        if (manager == nullptr) {
            state.SkipWithError("the manager could not be made");
            break;
        }
        state.ResumeTiming();
        manager->SetConfigPath(configPath);
        state.PauseTiming();
        controllers = manager->NumControllers();
        TearDown(*manager);
        manager = nullptr;
        state.ResumeTiming();
    }
    std::remove(path.c_str());
    if (controllers != kCameras) {
        state.SkipWithError("the script did not make one controller per camera");
    }
    state.counters["lines/s"] =
        benchmark::Counter(kCameras * kLinesPerCamera, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TclCameraScript(benchmark::State& state) {
    const std::string path = WriteTemporary(Script(true), ".tcl");
    const std::string driver = std::string(kTclProcs) +
                               "set n 0\nputs [lindex [time {set definitions [dict create]; source " + path +
                               "; incr n [dict size $definitions]} 20] 0]\n";
    for (auto _ : state) {
        const double microseconds = RunTcl(driver);
        if (microseconds <= 0) {
            state.SkipWithError("tclsh8.6 did not run (Debian package tcl8.6)");
            break;
        }
        state.SetIterationTime(microseconds / 1e6);
    }
    std::remove(path.c_str());
    state.counters["lines/s"] =
        benchmark::Counter(kCameras * kLinesPerCamera, benchmark::Counter::kIsIterationInvariantRate);
}

cVXMessage MouseMove(uint32_t x) {
    cVXMessage message;
    message.mType = 13;
    message.mData1 = x;
    message.mData2 = 10;
    message.mData3 = 0x100000;
    return message;
}

void BM_ManagerDoMessage(benchmark::State& state) {
    cKJAutoRefCount<cIQVCameraControllerManager> manager = MakeManager();
    cKJAutoRefCount<cCountingController> controller(new cCountingController());
    controller->SetName("Bench");
    manager->AddController(controller);
    manager->SetCurrentController(0);
    uint32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager->DoMessage(MouseMove(++x & 1023)));
    }
    // The first move starts the gesture, every later one continues it.
    if (controller->mRequests != static_cast<uint64_t>(state.iterations())) {
        state.SkipWithError("the moves did not reach the controller");
    }
    TearDown(*manager);
    state.SetItemsProcessed(state.iterations());
}

// The device map alone, filled by the same controller, to show what the manager adds.
void BM_DeviceMapDoMessage(benchmark::State& state) {
    Framework();
    cKJAutoRefCount<nVXEvent::cIInputDeviceMap> map;
    VXCOM()->GetClassObject(nVXEvent::cInputDeviceMap::kCLSID, nVXEvent::cIInputDeviceMap::kIID,
                            map.AsPPVoidParam());
    cKJAutoRefCount<cCountingController> controller(new cCountingController());
    controller->FillDeviceMap(*map);
    nVXEvent::cIAbstractBehaviorType* target = static_cast<nVXEvent::cIAbstractBehaviorType*>(controller);
    uint32_t x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map->DoMessage(MouseMove(++x & 1023), target));
    }
    if (controller->mRequests != static_cast<uint64_t>(state.iterations())) {
        state.SkipWithError("the moves did not reach the controller");
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_UnorderedMapFunction(benchmark::State& state) {
    // The same packed mouse key as the device map, the same position body handed to the call.
    std::unordered_map<uint32_t, std::function<bool(const nVXEvent::cIEventHeader&)>> map;
    uint64_t requests = 0;
    const uint32_t continueKey = nVXEvent::cIInputDeviceMap::tMouseInfo(0, 2, 0).sortKey;
    map[nVXEvent::cIInputDeviceMap::tMouseInfo(0, 1, 0).sortKey] =
        [&requests](const nVXEvent::cIEventHeader&) {
            ++requests;
            return true;
        };
    map[continueKey] = [&requests](const nVXEvent::cIEventHeader&) {
        ++requests;
        return true;
    };
    uint32_t x = 0;
    for (auto _ : state) {
        const cVXMessage message = MouseMove(++x & 1023);
        const nVXEvent::cVector2iEvent body(nVXNumerics::cVector2i(static_cast<int32_t>(message.mData1),
                                                                   static_cast<int32_t>(message.mData2)));
        auto found = map.find(continueKey + static_cast<uint32_t>(message.mData3 >> 24));
        benchmark::DoNotOptimize(found != map.end() && found->second(body));
    }
    benchmark::DoNotOptimize(requests);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_CameraScript)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TclCameraScript)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManagerDoMessage)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_DeviceMapDoMessage)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_UnorderedMapFunction)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
