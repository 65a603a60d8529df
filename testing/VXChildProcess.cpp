#include "testing/VXChildProcess.h"

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace vx::testing {

namespace {
int WaitStatus(int pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

int RunInChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        _exit(body());
    return WaitStatus(pid);
}

ChildProcess::ChildProcess(const std::function<int(const std::function<void()>&)>& body) {
    int up[2];
    int down[2];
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
    if (mToChild >= 0) {
        char byte = 1;
        (void)!write(mToChild, &byte, 1);
    }
}

int ChildProcess::Join() {
    if (mPid <= 0)
        return -1;
    int status = WaitStatus(mPid);
    mPid = -1;
    return status;
}

void ChildProcess::Kill() {
    if (mPid > 0)
        kill(mPid, SIGKILL);
}

} // namespace vx::testing
