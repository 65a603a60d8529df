/*
 * Starts child processes for tests and turns the way they end into an exit status through
 * WaitStatus. A rerun of the current test is marked by an environment variable holding the test's
 * name, and the child recognises itself by comparing that name with the test it is running.
 * ChildProcess instead keeps the forked child going and steers it with one byte in each direction
 * over two pipes.
 */
#include "testing/VXChildProcess.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::testing {

namespace {
// Retries every waitpid error, so a signal does not cut the wait short; the pid must be a child
// that has not been reaped yet.
int WaitStatus(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
constexpr const char* kChildTestVariable = "VX_TEST_CHILD_OF";
constexpr const char* kChildSettingPrefix = "VX_TEST_CHILD_SETTING_";

std::string CurrentTestName() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string();
}
} // namespace

int RunCurrentTestInNewProcess(const std::vector<std::pair<std::string, std::string>>& settings) {
    const std::string name = CurrentTestName();
    if (name.empty())
        return -1;
    // Everything the child needs is made before the fork: after it only exec runs.
    std::vector<std::string> arguments = {"/proc/self/exe", "--gtest_filter=" + name};
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // Marks inherited from an outer rerun are dropped, so the child sees just the name and
        // settings added below.
        if (text.rfind(kChildTestVariable, 0) != 0 && text.rfind(kChildSettingPrefix, 0) != 0)
            environment.push_back(text);
    }
    environment.push_back(std::string(kChildTestVariable) + "=" + name);
    for (const auto& [key, value] : settings)
        environment.push_back(kChildSettingPrefix + key + "=" + value);
    std::vector<char*> argv;
    // These pointers refer to the strings' own buffers, so neither vector of strings may change
    // until execve has run.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails; the parent then gets 127.
        _exit(127);
    }
    return WaitStatus(pid);
}

const char* ChildSetting(const std::string& name) {
    if (!InNewProcessOfCurrentTest())
        return nullptr;
    return std::getenv((kChildSettingPrefix + name).c_str());
}

bool InNewProcessOfCurrentTest() {
    const char* owner = std::getenv(kChildTestVariable);
    return owner != nullptr && CurrentTestName() == owner;
}

int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    // Only the low eight bits of the result reach the parent: 256 arrives as 0, and -1 as 255.
    if (pid == 0)
        _exit(body());
    return WaitStatus(pid);
}

int EndedProcessId() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    if (pid > 0)
        WaitStatus(pid);
    return pid;
}

ChildProcess::ChildProcess(const std::function<int(const std::function<void()>&)>& body) {
    int up[2];
    int down[2];
    // If a pipe cannot be made, the members stay -1 and the other methods do nothing or report
    // failure.
    if (pipe(up) != 0)
        return;
    if (pipe(down) != 0) {
        close(up[0]);
        close(up[1]);
        return;
    }
    mPid = fork();
    if (mPid == 0) {
        close(up[0]);
        close(down[1]);
        auto readyAndWait = [&] {
            char byte = 1;
            (void)!write(up[1], &byte, 1);
            (void)!read(down[0], &byte, 1);
        };
        _exit(body(readyAndWait));
    }
    // With the parent's copy of the write end closed, WaitReady reads end of file when the child
    // ends without a ready call.
    close(up[1]);
    close(down[0]);
    mToParent = up[0];
    mToChild = down[1];
}

ChildProcess::~ChildProcess() {
    if (mPid > 0) {
        Kill();
        Join();
    }
    if (mToParent >= 0)
        close(mToParent);
    if (mToChild >= 0)
        close(mToChild);
}

bool ChildProcess::WaitReady() {
    char byte = 0;
    return mToParent >= 0 && read(mToParent, &byte, 1) == 1;
}

void ChildProcess::Release() {
    // The byte stays in the pipe if the child is not waiting yet, so releasing it early also
    // works.
    if (mToChild >= 0) {
        char byte = 1;
        (void)!write(mToChild, &byte, 1);
    }
}

int ChildProcess::Join() {
    if (mPid <= 0)
        return -1;
    int status = WaitStatus(mPid);
    // The id is forgotten once reaped, so a later Kill or Join cannot hit an unrelated process.
    mPid = -1;
    return status;
}

void ChildProcess::Kill() {
    if (mPid > 0)
        kill(mPid, SIGKILL);
}

} // namespace vx::testing
