// Morphery on the sample game, started as scripts/run starts it (a run home of its own with the sample
// installation, the program and its resources linked into it): from the start of the process to the first
// main-menu frame on the X server (the crop of the frame's build and parts buttons matches the reviewed
// picture within 2 per channel), and the resident memory after 5 s idle at the main menu. The peer is a
// bare SDL and OpenGL program (this program started again with "--peer") that opens an 800 x 600 window
// and presents one cleared frame, measured the same way (its window's centre shows the clear colour);
// and, in this process, the peer's clear and swap of one frame (the median of 300), the bound of an idle
// frame. Both programs are watched through root-window screenshots, so each start includes the time of
// the screenshot that saw it. Run under xvfb-run -a in the release preset.

#include <GL/gl.h>
#include <png.h>

#include <sys/types.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchProgramStart.h"
#include "host/VXHostGL.h"
#include "host/VXHostWindow.h"
#include "testing/VXTempHome.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The frame's build and parts buttons (0x502, 0x503) in the client area, as the program's test crops them.
constexpr int32_t kButtonsLeft = kWidth - 216;
constexpr int32_t kButtonsTop = 8;
constexpr int32_t kButtonsRight = kWidth - 8;
constexpr int32_t kButtonsBottom = 32;
constexpr uint8_t kPeerClear[3] = {64, 64, 128};
constexpr float kPeerClearColour[3] = {kPeerClear[0] / 255.0f, kPeerClear[1] / 255.0f,
                                       kPeerClear[2] / 255.0f};

struct tPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

tPicture ReadPNG(const std::string& path) {
    tPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        return picture;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.rgb = std::move(bytes);
    return picture;
}

// The top left corner of the process's visible 800 x 600 window, when it has one.
bool WindowCorner(pid_t pid, int32_t& left, int32_t& top) {
    std::istringstream ids(
        vx::bench::Output("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
    for (std::string id; ids >> id;) {
        std::istringstream shell(
            vx::bench::Output("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        int32_t x = -1, y = -1, width = 0, height = 0;
        for (std::string line; std::getline(shell, line);) {
            const size_t equals = line.find('=');
            if (equals == std::string::npos) {
                continue;
            }
            const std::string key = line.substr(0, equals);
            const int32_t value = std::atoi(line.c_str() + equals + 1);
            x = key == "X" ? value : x;
            y = key == "Y" ? value : y;
            width = key == "WIDTH" ? value : width;
            height = key == "HEIGHT" ? value : height;
        }
        if (width == kWidth && height == kHeight && x >= 0 && y >= 0) {
            left = x;
            top = y;
            return true;
        }
    }
    return false;
}

bool Near(const uint8_t* a, const uint8_t* b) {
    for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(int(a[channel]) - int(b[channel])) > 2) {
            return false;
        }
    }
    return true;
}

// What counts as the first frame: the crop of the buttons like the reference (Morphery), or the clear
// colour in the window's centre (the peer).
bool ShowsFrame(const tPicture& screen, int32_t left, int32_t top, const tPicture* buttons) {
    if (uint32_t(left + kWidth) > screen.width || uint32_t(top + kHeight) > screen.height) {
        return false;
    }
    if (buttons == nullptr) {
        return Near(screen.At(uint32_t(left + kWidth / 2), uint32_t(top + kHeight / 2)), kPeerClear);
    }
    for (uint32_t y = 0; y < buttons->height; ++y) {
        for (uint32_t x = 0; x < buttons->width; ++x) {
            if (!Near(screen.At(uint32_t(left + kButtonsLeft) + x, uint32_t(top + kButtonsTop) + y),
                      buttons->At(x, y))) {
                return false;
            }
        }
    }
    return true;
}

// Starts the program and waits for its first frame; the seconds taken (-1 when none came within 30 s)
// and, with `residentAfterIdle`, its resident memory in MiB after 5 s more.
double StartToFrame(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                    const std::string& folder, const tPicture* buttons, double* residentAfterIdle,
                    double* windowShown) {
    vx::testing::TempDir shots;
    const std::string shot = shots / "root.png";
    const auto start = Clock::now();
    const pid_t pid = vx::bench::Spawn(arguments, settings, folder);
    if (pid <= 0) {
        return -1;
    }
    double seconds = -1;
    int32_t left = -1;
    int32_t top = -1;
    while (Clock::now() - start < std::chrono::seconds(30)) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return -1;
        }
        if (left < 0) {
            if (!WindowCorner(pid, left, top)) {
                left = -1;
                continue;
            }
            *windowShown = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (std::system(("import-im6.q16 -window root '" + shot + "' 2>/dev/null").c_str()) == 0 &&
            ShowsFrame(ReadPNG(shot), left, top, buttons)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
    }
    if (seconds >= 0 && residentAfterIdle != nullptr) {
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmRSS:", 0) == 0) {
                *residentAfterIdle = std::atof(line.c_str() + 6) / 1024.0;
            }
        }
    }
    vx::bench::End(pid, std::chrono::seconds(3));
    return seconds;
}

// The run home as scripts/run makes it, once per process.
class RunHome {
public:
    RunHome() : mSettings(vx::bench::MakeRunHome(mHome)) {
        std::string command = "env";
        for (const std::string& setting : mSettings) {
            command += " '" + setting + "'";
        }
        command += std::string(" ") + VX_SAMPLE_GAME_PROGRAM + " '" + Game() + "' --documents '" +
                   (mHome / "Documents") + "' >/dev/null 2>&1";
        mMade = std::system(command.c_str()) == 0;
        std::error_code error;
        const fs::path program(VX_MORPHERY_PROGRAM);
        fs::create_hard_link(program, Game() + "/Morphery", error);
        if (error) {
            error.clear();
            fs::copy_file(program, Game() + "/Morphery", error);
        }
        fs::copy(program.parent_path() / "Resources", Game() + "/Resources", fs::copy_options::recursive,
                 error);
        mMade = mMade && !error;
    }
    bool Made() const { return mMade; }
    std::string Game() const { return mHome / "Game"; }
    const std::vector<std::string>& Settings() const { return mSettings; }

private:
    vx::testing::TempDir mHome;
    std::vector<std::string> mSettings;
    bool mMade = false;
};

void Measure(benchmark::State& state, const std::vector<std::string>& arguments,
             const std::vector<std::string>& settings, const std::string& folder, const tPicture* buttons) {
    double resident = 0;
    double shown = 0;
    double shownTotal = 0;
    for (auto _ : state) {
        const double seconds = StartToFrame(arguments, settings, folder, buttons, &resident, &shown);
        shownTotal += shown;
        if (seconds < 0) {
            state.SkipWithError("the program showed no first frame within 30 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["resident_MiB_after_5s_idle"] = resident;
    // When the window appeared, before its first frame was seen.
    state.counters["window_shown_ms"] =
        state.iterations() > 0 ? 1000.0 * shownTotal / double(state.iterations()) : 0.0;
}

void BM_MorpheryStartToMainMenu(benchmark::State& state) {
    static RunHome home;
    static const tPicture buttons = ReadPNG(VX_MAIN_MENU_BUTTONS_PICTURE);
    if (!home.Made() || buttons.width != uint32_t(kButtonsRight - kButtonsLeft) ||
        buttons.height != uint32_t(kButtonsBottom - kButtonsTop)) {
        state.SkipWithError("the run home or the reviewed picture is missing");
        return;
    }
    Measure(state, {home.Game() + "/Morphery"}, home.Settings(), home.Game(), &buttons);
}
BENCHMARK(BM_MorpheryStartToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_BareSDLStartToFirstFrame(benchmark::State& state) {
    Measure(state, {vx::bench::Self(), "--peer"}, {}, {}, nullptr);
}
BENCHMARK(BM_BareSDLStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The bound of an idle frame: the peer's clear and swap of one frame; the median of 300 repetitions.
void BM_BareSDLClearAndSwap(benchmark::State& state) {
    static auto windows = vx::host::CreateSDLWindowFactory();
    static std::unique_ptr<vx::host::Window> window =
        windows != nullptr ? windows->Create("peer", {0, 0, kWidth, kHeight}, {}) : nullptr;
    static std::unique_ptr<vx::host::GLContext> context = [] {
        if (window == nullptr) {
            return std::unique_ptr<vx::host::GLContext>();
        }
        window->Show();
        return vx::host::CreateWindowGLContext(*window, {});
    }();
    if (context == nullptr) {
        state.SkipWithError("no SDL window with a GL context");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        glClearColor(0.25f, 0.25f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        context->SwapBuffers();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_BareSDLClearAndSwap)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(300)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return vx::bench::Main(argc, argv, [] { return vx::bench::RunPeer(kWidth, kHeight, kPeerClearColour); });
}
