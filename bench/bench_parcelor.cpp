// Parcelor's start: from starting the program to its first painted window, against a bare SDL program that
// opens a window of the same size with a GL context on the same Mesa and presents one cleared frame. Both
// run as fresh processes on the X server of the run, and a window counts once the X server shows it (the
// peer shows its window and presents at once; Parcelor shows its canvas at the end of its start and paints
// it on the first pass of its loop). The peer is this program started again with "--peer" (its SDL window
// and context come from the host layer, which holds SDL's headers). Run under xvfb-run.

#include <GL/gl.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/VXHostGL.h"
#include "host/VXHostWindow.h"
#include "testing/VXTempHome.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;

std::string sSelf;

// The bare program: a window, a GL context, one cleared frame presented; then it waits to be ended.
int RunPeer() {
    auto windows = vx::host::CreateSDLWindowFactory();
    if (windows == nullptr) {
        return 1;
    }
    std::unique_ptr<vx::host::Window> window = windows->Create("peer", {0, 0, kWidth, kHeight}, {});
    if (window == nullptr) {
        return 1;
    }
    window->Show();
    std::unique_ptr<vx::host::GLContext> context = vx::host::CreateWindowGLContext(*window, {});
    if (context == nullptr) {
        return 1;
    }
    glClearColor(0.25f, 0.25f, 0.5f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    context->SwapBuffers();
    glFinish();
    for (;;) {
        pause();
    }
}

std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
            text.append(buffer, read);
        }
        pclose(pipe);
    }
    return text;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& settings) {
    std::vector<std::string> environment;
    // The settings given replace inherited ones of the same name (the first of a name would win).
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited = *entry;
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        bool replaced = false;
        for (const std::string& setting : settings) {
            replaced = replaced || setting.compare(0, name.size(), name) == 0;
        }
        if (!replaced) {
            environment.push_back(inherited);
        }
    }
    environment.insert(environment.end(), settings.begin(), settings.end());
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> storage = arguments;
    std::vector<char*> argv;
    for (std::string& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Starts the program and waits until the X server shows a window of it; the seconds taken, or -1.
double StartToWindow(const std::vector<std::string>& arguments, const std::vector<std::string>& settings) {
    const auto start = Clock::now();
    const pid_t pid = Spawn(arguments, settings);
    if (pid <= 0) {
        return -1;
    }
    double seconds = -1;
    const std::string query = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (!Output(query).empty()) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return -1;
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return seconds;
}

void Measure(benchmark::State& state, const std::vector<std::string>& arguments,
             const std::vector<std::string>& settings) {
    for (auto _ : state) {
        const double seconds = StartToWindow(arguments, settings);
        if (seconds < 0) {
            state.SkipWithError("the program showed no window");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ParcelorStartToFirstWindow(benchmark::State& state) {
    // A home of its own, so that the user's preferences and documents stay untouched.
    vx::testing::TempDir home;
    for (const char* folder : {".config", ".local/share", ".cache", "Documents"}) {
        fs::create_directories(home / folder);
    }
    fs::create_directories(home / ".run");
    fs::permissions(home / ".run", fs::perms::owner_all);
    const std::string program = fs::path(sSelf).parent_path().string() + "/../installer/program/Parcelor";
    Measure(state, {program},
            {"HOME=" + home.Path(), "XDG_CONFIG_HOME=" + home / ".config",
             "XDG_DATA_HOME=" + home / ".local/share", "XDG_CACHE_HOME=" + home / ".cache",
             "XDG_RUNTIME_DIR=" + home / ".run", "VX_DOCUMENTS_DIR=" + home / "Documents"});
}
BENCHMARK(BM_ParcelorStartToFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_BareSDLStartToFirstWindow(benchmark::State& state) {
    Measure(state, {sSelf, "--peer"}, {});
}
BENCHMARK(BM_BareSDLStartToFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    sSelf = fs::canonical("/proc/self/exe").string();
    if (argc > 1 && std::strcmp(argv[1], "--peer") == 0) {
        return RunPeer();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
