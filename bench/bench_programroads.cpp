// Morphery's two roads measured in the real program against the same work done without its windows, each
// pair in the same run (goal: at least 0.5x the peer's speed).
//
// - BM_ContentCreatorRoadInProgram: the content creator's road as the road test drives it, in Morphery on
//   the sample game (a run home as scripts/run makes it, every input a real X event from xdotool, every look
//   a capture of the window with ImageMagick's import). Outside the timing: the start, the main menu, the
//   parts, the full-face picker, its make-up tab, the blushes and E-80 chosen. Timed: the start button, the
//   name "Blush01" typed and entered, the export, the files edited by ImageMagick and Pillow outside the
//   program, Import, the description typed, the elder male offered, Continue, until a capture shows the
//   import screen's success message. Each wait captures again at once until the window shows what the step
//   leads to (the reviewed crops of the road test), without a quiet time; the counters say how much of the
//   time went into the driver's captures and its xdotool input, and how much into the edits.
// - BM_ContentCreatorRoadByDirectCalls: the same project's steps by direct calls in the road program of
//   the project tests (app/projects/tests/JQProjectRoadProgram.h) on the graphics module's windowed device,
//   with the editor's make-up in its installation so that E-80 is the template: the project made and saved,
//   exported, the same edits, imported, the description and the elder male set, packaged. Each iteration a
//   fresh program on a fresh home, in a child process ("--direct"); only the steps are timed.
// - BM_MorpheryStartToMainMenu: the start of the process to the first main-menu frame on the X server, as
//   bench_morphery measures it.
// - BM_StagedLoadingWithoutWindow: the application's start-up test's program ("--staged", a child process
//   each time, as the test runs each case): the framework's start-up with the application's hooks over a
//   sample installation with the same content, then the seven loading ticks called directly until the
//   controller has the main menu. Timed from the child's spawn, without the writing of its installation.
// - "--layout": the child that builds the sample UI package's scripts as the program does and prints where
//   the road clicks and looks (its window would cover the programs measured on the display).
// Run under xvfb-run -a -s "-screen 0 1280x1024x24" in the release preset.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/screens/tests/road/JQProgramRoad.h"
#include "bench/VXBenchMainMenuStart.h"
#include "bench/VXBenchProgramStart.h"
#include "bench/VXBenchRoadDevice.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleEditorMakeup.h"
#include "family/charcore/tools/QVSamplePickerContent.h"
#include "testing/VXProgramDriver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using nPendra::road::tPoint;
using nPendra::road::tRect;
using vx::testing::BackBufferPicture;
using vx::testing::ProgramDriver;
using vx::testing::tPictureTolerance;

double Seconds(Clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

// The content creator's edits, as the road test makes them. False when a file is missing or a tool fails.
bool EditFolder(const std::string& folder) {
    const std::vector<std::string> files = nPendra::roadtest::FilesBelow(folder, ".bmp");
    for (const std::string& path : files) {
        if (std::system(nPendra::roadtest::ProjectFileEdit(path).c_str()) != 0) {
            return false;
        }
    }
    return !files.empty();
}

// ---- The road's layout, found in a child process -------------------------------------------------------

using namespace nPendra::roadtest::nMakeupRoad;
constexpr uint32_t kPartsButton = 0x1111;
constexpr uint32_t kFullFaceButton = 0x1212;

// Where the road clicks (points) and looks (areas), by name.
struct tRoadLayout {
    std::map<std::string, tPoint> points;
    std::map<std::string, tRect> areas;
};

int PrintLayout() {
    using namespace nQVSampleGame;
    nPendra::road::SampleLayout layout;
    if (!layout.Start()) {
        return 1;
    }
    const std::pair<const char*, tPoint> points[] = {
        {"parts", layout.Centre(0, kFramePartsButtonID)},
        {"parts-panel", layout.Centre(kPartsScreenScript, kPartsButton)},
        {"full-face", layout.Centre(kPartsScreenScript, kFullFaceButton)},
        {"makeup", layout.Centre(kEditorScreenScript, kMakeupTab)},
        {"blushes", layout.Centre(kEditorScreenScript, kBlush)},
        {"blush", layout.CellCentre(kEditorScreenScript, kMakeupGrid, kPickerCellScript,
                                    nPendra::roadtest::kCellButton)},
        {"start", layout.Centre(kEditorScreenScript, kStartProject)},
        {"name", layout.Centre(kExportScreenScript, kNameField)},
        {"import", layout.Centre(kPreviewPanelScript, kImportButton)},
        {"description", layout.Centre(kPreviewPanelScript, kDescription)},
        {"elder-male", layout.Centre(kPreviewPanelScript, kElderMale)},
        {"continue", layout.Centre(kPreviewPanelScript, kContinueButton)},
    };
    const std::pair<const char*, tRect> areas[] = {
        {"name-panel", layout.Area(kExportScreenScript, kNamePanel)},
        {"age-gender", layout.Area(kPreviewPanelScript, kAgeGenderPanel)},
        {"description", layout.Area(kPreviewPanelScript, kDescription)},
        {"message", layout.DialogArea(kMessageDialogScript)},
    };
    for (const auto& [name, point] : points) {
        std::printf("point %s %d %d\n", name, point.x, point.y);
    }
    for (const auto& [name, area] : areas) {
        std::printf("area %s %d %d %d %d\n", name, area.left, area.top, area.right, area.bottom);
    }
    std::fflush(stdout);
    return 0;
}

// The layout as the child printed it; `ok` false when a control was not found.
bool ReadLayout(tRoadLayout& layout) {
    std::istringstream lines(vx::bench::Output("'" + vx::bench::Self() + "' --layout 2>/dev/null"));
    for (std::string kind, name; lines >> kind >> name;) {
        if (kind == "point") {
            tPoint point;
            lines >> point.x >> point.y;
            if (!point.Found()) {
                return false;
            }
            layout.points[name] = point;
        } else {
            tRect area;
            lines >> area.left >> area.top >> area.right >> area.bottom;
            if (!area.Found()) {
                return false;
            }
            layout.areas[name] = area;
        }
    }
    return layout.points.size() == 12 && layout.areas.size() == 4;
}

// ---- The road in the program ----------------------------------------------------------------------------

BackBufferPicture Reference(const std::string& name) {
    return vx::testing::ReadPicturePNG(std::string(VX_ROAD_REFERENCES) + name + ".png");
}

// One run of the program on a fresh run home, with the time its driver spent capturing and giving input.
class DrivenRoad {
public:
    DrivenRoad(const tRoadLayout& layout, const std::string& shot)
        : mLayout(layout), mShot(shot), mDriver(VX_MORPHERY_PROGRAM, VX_SAMPLE_GAME_PROGRAM) {
        for (const char* name :
             {"export_name", "preview_age_gender", "description", "age_gender", "packaged"}) {
            mReferences[name] = Reference(name);
        }
    }

    bool Made() const {
        bool read = true;
        for (const auto& [name, picture] : mReferences) {
            read = read && !picture.pixels.empty();
        }
        return read && mDriver.Made();
    }
    const std::string& Failure() const { return mFailure; }
    double polling = 0;
    double input = 0;
    double edits = 0;
    uint32_t captures = 0;
    // Each wait's time, from the end of the input before it to the end of the capture that saw its step
    // done; and over all waits the time to the start of that capture (the program had not finished when
    // the capture before it was taken, so its own time after the input lies between the two).
    std::map<std::string, double> waits;
    double beforeSeen = 0;

    // The program started (as the road test starts it) and led to E-80 chosen in the make-up picker.
    bool ToTheChosenBlush() {
        const std::string desktop = mDriver.Home() + "/Desktop/";
        const std::string temporary = mDriver.Home() + "/Temporary/";
        fs::create_directories(desktop);
        fs::create_directories(temporary);
        if (!mDriver.Start({"VX_DESKTOP_DIR=" + desktop, "VX_TEMP_DIR=" + temporary, "VX_TEST_OUTFIT_SEED=7",
                            "LP_NUM_THREADS=4"})) {
            return Fail("no window: " + mDriver.ErrorText());
        }
        // The main menu: the frame's bar across the top, settled, once the loading screen has hidden it.
        bool loading = false;
        bool menu = false;
        for (const auto end = Clock::now() + std::chrono::seconds(60); !menu && Clock::now() < end;) {
            const BackBufferPicture picture = Settled();
            const bool bar = picture.width == uint32_t(nPendra::road::kClientWidth) &&
                             (picture.At(400, 4) & 0xFFFFFF) == (150u << 16 | 164u << 8 | 200u);
            menu = loading && bar;
            loading = loading || !bar;
        }
        if (!menu) {
            return Fail("no main menu within 60 s");
        }
        // The make-up tab opens on the blushes, so their button leaves the window as it was.
        for (const char* step : {"parts", "parts-panel", "full-face", "makeup", "blushes", "blush"}) {
            const bool change = std::strcmp(step, "blushes") != 0;
            if (!mDriver.Click(Point(step).x, Point(step).y) || Settled(change).pixels.empty()) {
                return Fail(std::string("the step to ") + step + " failed");
            }
        }
        polling = input = edits = 0;
        captures = 0;
        waits.clear();
        beforeSeen = 0;
        return true;
    }

    // From the start button to the import screen's success message.
    bool ToTheSuccessMessage() {
        const BackBufferPicture& exportName = mReferences.at("export_name");
        const BackBufferPicture& previewPanel = mReferences.at("preview_age_gender");
        const BackBufferPicture& description = mReferences.at("description");
        const BackBufferPicture& offered = mReferences.at("age_gender");
        const BackBufferPicture& packaged = mReferences.at("packaged");
        using nPendra::roadtest::kExact;
        using nPendra::roadtest::kWithCaret;

        if (!Click("start") ||
            !Until("the export screen", "wait_export_ms", {{"name-panel", &exportName, kExact}})) {
            return false;
        }
        if (!Click("name") || !Input([&] { return mDriver.Type("Blush01") && mDriver.Key("Return"); }) ||
            !Until("the make-up preview", "wait_preview_ms", {{"age-gender", &previewPanel, kExact}})) {
            return false;
        }
        const auto editing = Clock::now();
        std::string folder;
        for (const auto& entry : fs::recursive_directory_iterator(mDriver.Documents())) {
            if (entry.is_directory() && entry.path().filename() == "Blush01" &&
                entry.path().parent_path().filename() == "Projects") {
                folder = entry.path().string() + "/";
            }
        }
        if (folder.empty() || !EditFolder(folder)) {
            return Fail("the exported files were not there to edit");
        }
        edits += Seconds(Clock::now() - editing);
        // The import runs inside its click; the clicks and keys after it wait in the queue until it ends.
        if (!Click("import") || !Click("description") ||
            !Input([&] { return mDriver.Type("Rosy cheeks"); }) || !Click("elder-male") ||
            !Until("the description and the elder male", "wait_offered_ms",
                   {{"description", &description, kWithCaret}, {"age-gender", &offered, kExact}})) {
            return false;
        }
        return Click("continue") &&
               Until("the success message", "wait_message_ms", {{"message", &packaged, kExact}});
    }

private:
    struct tLook {
        const char* area;
        const BackBufferPicture* reference;
        tPictureTolerance tolerance;
    };

    tPoint Point(const std::string& name) const { return mLayout.points.at(name); }

    BackBufferPicture Capture() {
        const auto start = Clock::now();
        BackBufferPicture picture = mDriver.Capture(mShot);
        polling += Seconds(Clock::now() - start);
        ++captures;
        return picture;
    }

    // A capture unchanged for 500 ms that differs from the last one unless `change` is false (the road
    // test's step), for the steps outside the timing; empty when none came within 60 s.
    BackBufferPicture Settled(bool change = true) {
        BackBufferPicture settled;
        for (const auto end = Clock::now() + std::chrono::seconds(60); Clock::now() < end;) {
            if (mDriver.Settle(settled, mShot, std::chrono::milliseconds(500), std::chrono::seconds(20),
                               nPendra::roadtest::kSettled) &&
                (!change || !vx::testing::PicturesAgree(settled, mLast, nPendra::roadtest::kSettled))) {
                mLast = settled;
                return settled;
            }
        }
        return {};
    }

    bool Input(const std::function<bool()>& give) {
        const auto start = Clock::now();
        const bool given = give();
        input += Seconds(Clock::now() - start);
        return given || Fail("xdotool failed");
    }
    bool Click(const std::string& name) {
        return Input([&] { return mDriver.Click(Point(name).x, Point(name).y); });
    }

    // Captures at once again and again until every look agrees with its reference; at most 60 s.
    bool Until(const std::string& what, const std::string& counter, const std::vector<tLook>& looks) {
        const auto start = Clock::now();
        for (const auto end = start + std::chrono::seconds(60); Clock::now() < end;) {
            const auto taken = Clock::now();
            const BackBufferPicture picture = Capture();
            bool all = !picture.pixels.empty();
            for (const tLook& look : looks) {
                all = all && vx::testing::PicturesAgree(
                                 nPendra::roadtest::Crop(picture, mLayout.areas.at(look.area)),
                                 *look.reference, look.tolerance);
            }
            if (all) {
                mLast = picture;
                waits[counter] += Seconds(Clock::now() - start);
                beforeSeen += Seconds(taken - start);
                return true;
            }
        }
        return Fail("no " + what + " within 60 s; the last capture is " + mShot +
                    "; standard error: " + mDriver.ErrorText());
    }

    bool Fail(std::string why) {
        mFailure = std::move(why);
        return false;
    }

    const tRoadLayout& mLayout;
    // The road test's reviewed crops, by name.
    std::map<std::string, BackBufferPicture> mReferences;
    std::string mShot;
    ProgramDriver mDriver;
    BackBufferPicture mLast;
    std::string mFailure;
};

void BM_ContentCreatorRoadInProgram(benchmark::State& state) {
    static tRoadLayout layout;
    static const bool found = ReadLayout(layout);
    if (!found) {
        state.SkipWithError("the sample UI package's layout was not found: run under xvfb-run -a");
        return;
    }
    vx::testing::TempDir shots;
    double polling = 0;
    double input = 0;
    double edits = 0;
    double captures = 0;
    double beforeSeen = 0;
    std::map<std::string, double> waits;
    for (auto _ : state) {
        DrivenRoad road(layout, shots / "road.png");
        if (!road.Made() || !road.ToTheChosenBlush()) {
            state.SkipWithError(("the road did not reach E-80: " + road.Failure()).c_str());
            break;
        }
        const auto start = Clock::now();
        if (!road.ToTheSuccessMessage()) {
            state.SkipWithError(road.Failure().c_str());
            break;
        }
        state.SetIterationTime(Seconds(Clock::now() - start));
        polling += road.polling;
        input += road.input;
        edits += road.edits;
        captures += road.captures;
        beforeSeen += road.beforeSeen;
        for (const auto& [name, seconds] : road.waits) {
            waits[name] += seconds;
        }
    }
    using benchmark::Counter;
    state.counters["capture_ms"] = Counter(polling * 1000.0, Counter::kAvgIterations);
    state.counters["xdotool_ms"] = Counter(input * 1000.0, Counter::kAvgIterations);
    state.counters["edits_ms"] = Counter(edits * 1000.0, Counter::kAvgIterations);
    state.counters["captures"] = Counter(captures, Counter::kAvgIterations);
    state.counters["waits_before_seen_ms"] = Counter(beforeSeen * 1000.0, Counter::kAvgIterations);
    for (const auto& [name, seconds] : waits) {
        state.counters[name] = Counter(seconds * 1000.0, Counter::kAvgIterations);
    }
}
BENCHMARK(BM_ContentCreatorRoadInProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// ---- The same steps by direct calls, in a child process -------------------------------------------------

// The make-up picker's swatch of a new project, and the elder male of the age-and-gender panel.
const cVXPersistResourceKey kPickerSwatch(0x856DDBAC, 0x499DB772, 0xC9877050, 0);
constexpr uint32_t kMale = 0x02;

// The road program on the device with the editor's and the pickers' content written into its home, as
// vx_sample_game writes them after the project content; started again so that its catalog, preparing
// itself on first use, lists E-80.
class DirectRoad {
public:
    explicit DirectRoad(vx::bench::RoadDevice& device) : mProgram(device) {
        ok = mProgram.ok && nQVSampleGame::WriteEditorContent(mRoad.Program().Layout()) &&
             nQVSampleGame::WritePickerContent(mRoad.Program().Layout());
        if (ok) {
            mRoad.Stop();
            // The make-up picker's swatch is one of the pickers' resources, as the data scan opens them.
            ok = mRoad.Start() &&
                 mRoad.Program().Open(mRoad.Program().Layout().resDir + "Kivos3D/", "PickerSamples");
        }
    }

    bool ok = false;
    std::string failure;
    // The making, export, edits, import and packaging, in seconds.
    double phases[5] = {};

    bool Run() {
        auto start = Clock::now();
        auto next = [&](double& phase) {
            const auto now = Clock::now();
            phase += Seconds(now - start);
            start = now;
        };
        const nQVMKRCore::cIQVTextureOverlayEntry* template80 = Blush();
        cKJAutoRefCount<nPendra::cIJQProject> made(
            nPendra::CreateProjectOfType(nPendra::kProjectTypeTextureOverlay));
        auto* overlay =
            dynamic_cast<nPendra::cJQProjectTextureOverlay*>(static_cast<nPendra::cIJQProject*>(made));
        if (template80 == nullptr || overlay == nullptr) {
            return Fail("the catalog does not list E-80");
        }
        made->SetType(nPendra::kProjectTypeTextureOverlay);
        overlay->SetTemplate(template80);
        overlay->SetSwatchKey(kPickerSwatch);
        made->SetName("Blush01");
        if (!mRoad.Projects()->SaveProject(made, nullptr)) {
            return Fail("the store did not save the project");
        }
        next(phases[0]);
        using nJQRoad::RoadProgram;
        if (RoadProgram::RunToEnd([&] { return made->Export(); }).back() != 100) {
            return Fail("the export did not end");
        }
        next(phases[1]);
        if (!EditFolder(mRoad.Program().ProjectFolder("Blush01"))) {
            return Fail("the exported files could not be edited");
        }
        next(phases[2]);
        if (RoadProgram::RunToEnd([&] { return made->Import(); }).back() != 100) {
            return Fail("the import did not end");
        }
        made->SetToolTipText("Rosy cheeks");
        overlay->SetElderGender(overlay->ElderGender() | kMale);
        next(phases[3]);
        const bool packaged = RoadProgram::RunToEnd([&] { return made->Package(); }).back() == 100;
        next(phases[4]);
        return packaged || Fail("the packaging did not end");
    }

private:
    bool Fail(std::string why) {
        failure = std::move(why);
        return false;
    }

    const nQVMKRCore::cIQVTextureOverlayEntry* Blush() {
        ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
        mRoad.Program().mSkins->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, nullptr, nullptr, nullptr, 0xFF,
                                                     0xFFFF);
        return nJQRoad::Listed(found, cVXPersistResourceKey(nQVMKRCore::kTextureOverlayResourceType,
                                                            nQVSampleGame::kEditorGroup,
                                                            nQVSampleGame::kMakeupBlush, 0));
    }

    vx::bench::DeviceRoadProgram mProgram;
    nJQRoad::RoadProgram& mRoad = mProgram.Road();
};

// Prints "road <total> <making> <export> <edits> <import> <packaging>" (seconds) for each of `count` roads.
int RunDirectRoads(int count) {
    vx::bench::RoadDevice& device = vx::bench::SharedRoadDevice();
    if (!device.ready) {
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        auto road = std::make_unique<DirectRoad>(device);
        if (!road->ok || !road->Run()) {
            std::fprintf(stderr, "the road %s\n", road->ok ? road->failure.c_str() : "program did not start");
            return 1;
        }
        const double* p = road->phases;
        std::printf("road %.6f %.6f %.6f %.6f %.6f %.6f\n", p[0] + p[1] + p[2] + p[3] + p[4], p[0], p[1],
                    p[2], p[3], p[4]);
        std::fflush(stdout);
    }
    return 0;
}

void BM_ContentCreatorRoadByDirectCalls(benchmark::State& state) {
    constexpr int kRoads = 3;
    std::istringstream lines(
        vx::bench::Output("'" + vx::bench::Self() + "' --direct " + std::to_string(kRoads) + " 2>/dev/null"));
    std::vector<std::vector<double>> roads;
    for (std::string word; lines >> word && word == "road";) {
        std::vector<double> figures(6);
        for (double& figure : figures) {
            lines >> figure;
        }
        roads.push_back(figures);
    }
    if (roads.size() != size_t(kRoads)) {
        state.SkipWithError("the direct calls' road failed in the child");
        return;
    }
    std::vector<double> sums(6, 0.0);
    size_t index = 0;
    for (auto _ : state) {
        const std::vector<double>& road = roads[index++ % roads.size()];
        state.SetIterationTime(road[0]);
        for (size_t i = 0; i < sums.size(); ++i) {
            sums[i] += road[i];
        }
    }
    using benchmark::Counter;
    const char* names[] = {"make_ms", "export_ms", "edits_ms", "import_ms", "package_ms"};
    for (size_t i = 0; i < std::size(names); ++i) {
        state.counters[names[i]] = Counter(sums[i + 1] * 1000.0, Counter::kAvgIterations);
    }
}
BENCHMARK(BM_ContentCreatorRoadByDirectCalls)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// ---- The start to the main menu -------------------------------------------------------------------------

void BM_MorpheryStartToMainMenu(benchmark::State& state) {
    using namespace vx::bench::mainmenu;
    const tMorpheryStart* start =
        MorpheryStart(state, VX_MORPHERY_PROGRAM, VX_SAMPLE_GAME_PROGRAM, VX_MAIN_MENU_BUTTONS_PICTURE);
    if (start == nullptr) {
        return;
    }
    double shown = 0;
    double shownTotal = 0;
    for (auto _ : state) {
        const double seconds = StartToFrame({start->home.Game() + "/Morphery"}, start->home.Settings(),
                                            start->home.Game(), &start->buttons, nullptr, &shown);
        if (seconds < 0) {
            state.SkipWithError("the program showed no main menu within 30 s");
            break;
        }
        shownTotal += shown;
        state.SetIterationTime(seconds);
    }
    state.counters["window_shown_ms"] =
        benchmark::Counter(shownTotal * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MorpheryStartToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The sample installation as vx_sample_game writes it for scripts/run, beside what the program options
// write themselves.
bool WriteRunContent(const nQVSampleGame::tLayout& layout) {
    return nQVSampleGame::WriteWebTexts(layout) && nQVSampleGame::WriteCharacterData(layout) &&
           nQVSampleGame::WriteProjectContent(layout) && nQVSampleGame::WriteEditorContent(layout) &&
           nQVSampleGame::WritePickerContent(layout);
}

// Prints "staged <entered> <loading>": the steady clock at the entry of this process in nanoseconds, and
// the seconds from the start of the framework to the main menu.
int RunStagedLoading(int64_t entered) {
    using nPendra::programtest::Program;
    using nPendra::programtest::tProgramOptions;
    tProgramOptions options;
    options.applicationData = true;
    options.content = WriteRunContent;
    Clock::time_point start;
    options.beforeStart = [&](const nQVSampleGame::tLayout&) { start = Clock::now(); };
    Program program(options);
    if (!program.Started()) {
        return 1;
    }
    nPendra::cJQAppFW& app = program.App();
    for (uint32_t frame = 0; app.IsLoading() && frame < 100; ++frame) {
        app.OnTick(frame);
    }
    auto* controller = dynamic_cast<nPendra::cJQUIController*>(KJ::WM()->GetMainWindow());
    if (app.IsLoading() || controller == nullptr ||
        controller->CurrentMode() != nPendra::cIJQUIController::kUIModeMain) {
        return 1;
    }
    std::printf("staged %lld %.6f\n", static_cast<long long>(entered), Seconds(Clock::now() - start));
    std::fflush(stdout);
    return 0;
}

void BM_StagedLoadingWithoutWindow(benchmark::State& state) {
    double processStart = 0;
    for (auto _ : state) {
        const int64_t spawned = Now();
        std::istringstream line(vx::bench::Output("exec '" + vx::bench::Self() + "' --staged 2>/dev/null"));
        std::string word;
        long long entered = 0;
        double loading = -1;
        line >> word >> entered >> loading;
        if (word != "staged" || loading < 0) {
            state.SkipWithError("the staged loading did not reach the main menu in the child");
            break;
        }
        const double started = double(entered - spawned) / 1e9;
        processStart += started;
        state.SetIterationTime(started + loading);
    }
    state.counters["process_start_ms"] =
        benchmark::Counter(processStart * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StagedLoadingWithoutWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    const int64_t entered = Now();
    vx::bench::Self() = fs::canonical("/proc/self/exe").string();
    if (argc > 1 && std::strcmp(argv[1], "--layout") == 0) {
        return PrintLayout();
    }
    if (argc > 2 && std::strcmp(argv[1], "--direct") == 0) {
        return RunDirectRoads(std::atoi(argv[2]));
    }
    if (argc > 1 && std::strcmp(argv[1], "--staged") == 0) {
        return RunStagedLoading(entered);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
