/*
 * Holds the child at its ready point while strace attaches to it by pid, and releases it once
 * /proc names that strace as its tracer or the time runs out. The order matters: strace must have
 * exited before its output is read, or the last lines could be missing. A failed expectation is
 * recorded without ending the run.
 */
#include "testing/VXTracedChild.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include "testing/VXChildProcess.h"

extern char** environ;

namespace vx::testing {

TracedRun RunTraced(const std::function<int(const std::function<void()>& traceFromHere)>& body,
                    const std::string& calls, const std::string& inject, const std::string& output) {
    TracedRun traced;
    // Otherwise the lines of an earlier run would be returned if strace never starts.
    std::filesystem::remove(output);
    ChildProcess child(body);
    EXPECT_TRUE(child.WaitReady());
    std::vector<std::string> arguments = {
        "strace", "-f", "-y", "-qq", "-o", output, "-p", std::to_string(child.Pid()), "-e", "trace=" + calls};
    if (!inject.empty()) {
        arguments.insert(arguments.end(), {"-e", "inject=" + inject});
    }
    std::vector<char*> argv;
    // The pointers borrow the strings' own buffers, so arguments must stay unchanged until the
    // spawn.
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t tracer = -1;
    EXPECT_EQ(::posix_spawnp(&tracer, "strace", nullptr, nullptr, argv.data(), environ), 0)
        << "strace is missing";
    // The child goes on once strace is attached to it (strace is its tracer), or after 20 s.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool attached = false;
    while (tracer > 0 && !attached && std::chrono::steady_clock::now() < limit) {
        std::ifstream status("/proc/" + std::to_string(child.Pid()) + "/status");
        for (std::string line; std::getline(status, line);) {
            // The label is 10 characters long and stol skips the tab after it: "TracerPid:", a tab
            // and 4242 give 4242.
            attached = attached || (line.rfind("TracerPid:", 0) == 0 && std::stol(line.substr(10)) == tracer);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(attached) << "strace did not attach to the child";
    child.Release();
    traced.status = child.Join();
    int status = 0;
    while (tracer > 0 && ::waitpid(tracer, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream trace(output);
    for (std::string line; std::getline(trace, line);) {
        traced.lines.push_back(line);
    }
    return traced;
}

} // namespace vx::testing
