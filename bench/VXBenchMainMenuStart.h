#pragma once

// Morphery's start on the sample game as its benchmarks watch it: the run home as scripts/run makes it (the
// sample installation, the program and its resources linked into it), and the time from the start of the
// process to its first main-menu frame on the X server (the crop of the frame's build and parts buttons
// like the reviewed picture within 2 per channel; for a peer, its clear colour at one point of its
// window), seen through root-window screenshots. Header-only; POSIX; needs libpng.

#include <benchmark/benchmark.h>
#include <png.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/VXBenchProgramStart.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace vx::bench::mainmenu {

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

// How a peer's first frame is recognised: its window (the process's own, or the visible one of that X
// class when the peer names none of its windows by pid) and the clear colour at one point of it.
struct tPeerFrame {
    const char* windowClass = nullptr;
    int32_t x = kWidth / 2;
    int32_t y = kHeight / 2;
    uint8_t clear[3] = {kPeerClear[0], kPeerClear[1], kPeerClear[2]};
};
// osgviewer clears to 0.2, 0.2, 0.4; its model fills the centre, so a point near the corner is probed.
constexpr tPeerFrame kOsgViewerFrame{"osgViewer", 16, 16, {51, 51, 102}};

struct tPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

inline tPicture ReadPNG(const std::string& path) {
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

// The top left corner of the process's visible 800 x 600 window (or of the visible one of that X class),
// when it has one.
inline bool WindowCorner(pid_t pid, const char* windowClass, int32_t& left, int32_t& top) {
    const std::string search = windowClass != nullptr ? std::string("--class '") + windowClass + "'"
                                                      : "--pid " + std::to_string(pid);
    std::istringstream ids(vx::bench::Output("xdotool search --onlyvisible " + search + " 2>/dev/null"));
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

inline bool Near(const uint8_t* a, const uint8_t* b) {
    for (int channel = 0; channel < 3; ++channel) {
        if (std::abs(int(a[channel]) - int(b[channel])) > 2) {
            return false;
        }
    }
    return true;
}

// What counts as the first frame: the crop of the buttons like the reference (Morphery), or the peer's
// clear colour at its point.
inline bool ShowsFrame(const tPicture& screen, int32_t left, int32_t top, const tPicture* buttons,
                       const tPeerFrame& peer) {
    if (uint32_t(left + kWidth) > screen.width || uint32_t(top + kHeight) > screen.height) {
        return false;
    }
    if (buttons == nullptr) {
        return Near(screen.At(uint32_t(left + peer.x), uint32_t(top + peer.y)), peer.clear);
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

// The processor seconds a process (its threads' included) or one thread has used so far, from its
// /proc stat file.
inline double ProcessorSeconds(const std::string& statFile) {
    std::ifstream file(statFile);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    // After the name: state (field 3) ... utime (14) and stime (15).
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        ticks += index >= 14 ? std::atof(field.c_str()) : 0;
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// The processor seconds a process had used when its first frame was seen: all its threads, and its main
// thread alone.
struct tProcessorUse {
    double process = 0;
    double mainThread = 0;
};

// Starts the program and waits for its first frame; the seconds taken (-1 when none came within 30 s),
// with `processorAtFrame` what it had used of the processor by then, and with `residentAfterIdle` its
// resident memory in MiB after 5 s more.
inline double StartToFrame(const std::vector<std::string>& arguments,
                           const std::vector<std::string>& settings, const std::string& folder,
                           const tPicture* buttons, double* residentAfterIdle, double* windowShown,
                           const tPeerFrame& peer = {}, tProcessorUse* processorAtFrame = nullptr) {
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
            if (!WindowCorner(pid, peer.windowClass, left, top)) {
                left = -1;
                continue;
            }
            *windowShown = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (std::system(("import-im6.q16 -window root '" + shot + "' 2>/dev/null").c_str()) == 0 &&
            ShowsFrame(ReadPNG(shot), left, top, buttons, peer)) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (processorAtFrame != nullptr) {
                const std::string process = "/proc/" + std::to_string(pid);
                *processorAtFrame = {ProcessorSeconds(process + "/stat"),
                                     ProcessorSeconds(process + "/task/" + std::to_string(pid) + "/stat")};
            }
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
    // `morphery` and `sampleGame`: the built Morphery and vx_sample_game.
    RunHome(const std::string& morphery, const std::string& sampleGame)
        : mSettings(vx::bench::MakeRunHome(mHome)) {
        std::string command = "env";
        for (const std::string& setting : mSettings) {
            command += " '" + setting + "'";
        }
        command += " " + sampleGame + " '" + Game() + "' --documents '" + (mHome / "Documents") +
                   "' >/dev/null 2>&1";
        mMade = std::system(command.c_str()) == 0 && vx::testing::PlaceProgram(morphery, Game());
    }
    bool Made() const { return mMade; }
    std::string Game() const { return mHome / "Game"; }
    const std::vector<std::string>& Settings() const { return mSettings; }

private:
    vx::testing::TempDir mHome;
    std::vector<std::string> mSettings;
    bool mMade = false;
};

// The run home of the built Morphery and the reviewed picture of the main menu's buttons, made once for
// the process; the benchmark is skipped (null) when either is missing.
struct tMorpheryStart {
    RunHome home;
    tPicture buttons;
};
inline const tMorpheryStart* MorpheryStart(benchmark::State& state, const std::string& morphery,
                                           const std::string& sampleGame, const std::string& buttonsPicture) {
    static const tMorpheryStart start{RunHome(morphery, sampleGame), ReadPNG(buttonsPicture)};
    if (!start.home.Made() || start.buttons.width != uint32_t(kButtonsRight - kButtonsLeft) ||
        start.buttons.height != uint32_t(kButtonsBottom - kButtonsTop)) {
        state.SkipWithError("the run home or the reviewed picture is missing");
        return nullptr;
    }
    return &start;
}

} // namespace vx::bench::mainmenu
