#pragma once

// Shared by the benchmarks of a program's start (bench_morphery, bench_parcelor): the bare SDL and OpenGL
// peer (the benchmark program started again with "--peer"), a child started with settings of its own in
// its environment, its end, and the run home as scripts/run makes it. Header-only; POSIX.

#include <GL/gl.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

namespace vx::bench {

// The benchmark program itself, as main found it.
inline std::string& Self() {
    static std::string sSelf;
    return sSelf;
}

// The bare program: a window of the size, a GL context, one frame cleared to the colour presented; then it
// waits to be ended. 1 when the window or the context could not be made.
inline int RunPeer(int32_t width, int32_t height, const float (&clear)[3]) {
    auto windows = vx::host::CreateSDLWindowFactory();
    if (windows == nullptr) {
        return 1;
    }
    std::unique_ptr<vx::host::Window> window = windows->Create("peer", {0, 0, width, height}, {});
    if (window == nullptr) {
        return 1;
    }
    window->Show();
    std::unique_ptr<vx::host::GLContext> context = vx::host::CreateWindowGLContext(*window, {});
    if (context == nullptr) {
        return 1;
    }
    glClearColor(clear[0], clear[1], clear[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    context->SwapBuffers();
    glFinish();
    for (;;) {
        pause();
    }
}

// The benchmarks' main: the peer when started with "--peer" (runPeer's answer), else the benchmarks.
template <typename RunPeerHere> int Main(int argc, char** argv, RunPeerHere runPeer) {
    Self() = std::filesystem::canonical("/proc/self/exe").string();
    if (argc > 1 && std::strcmp(argv[1], "--peer") == 0) {
        return runPeer();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What the shell command wrote to its standard output.
inline std::string Output(const std::string& command) {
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

// Starts arguments[0] with its output sent to /dev/null, in `folder` when one is given. The settings
// ("NAME=value") replace inherited ones of the same name (the first of a name would win). The child's pid,
// or -1.
inline pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& settings,
                   const std::string& folder = {}) {
    std::vector<std::string> environment;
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
    if (!folder.empty()) {
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends the child: SIGTERM, up to `grace` for it to go, then SIGKILL; reaped in every case.
inline void End(pid_t pid, std::chrono::milliseconds grace) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int64_t i = 0; i < grace.count() / 10 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// Makes the folders of a run home as scripts/run does (.config, .local/share, .cache, Documents, and .run
// for the owner alone) and answers the settings that point a program at them.
inline std::vector<std::string> MakeRunHome(const vx::testing::TempDir& home) {
    for (const char* folder : {".config", ".local/share", ".cache", "Documents"}) {
        std::filesystem::create_directories(home / folder);
    }
    std::filesystem::create_directories(home / ".run");
    std::filesystem::permissions(home / ".run", std::filesystem::perms::owner_all);
    return {"HOME=" + home.Path(),
            "XDG_CONFIG_HOME=" + (home / ".config"),
            "XDG_DATA_HOME=" + (home / ".local/share"),
            "XDG_CACHE_HOME=" + (home / ".cache"),
            "XDG_RUNTIME_DIR=" + (home / ".run"),
            "VX_DOCUMENTS_DIR=" + (home / "Documents")};
}

} // namespace vx::bench
