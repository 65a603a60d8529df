#pragma once

#include <functional>

namespace vx::testing {

// Runs a function in a forked child process and waits for it; returns the child's exit status,
// or -1 when it did not exit normally. The child ends with _exit, so no test machinery of the
// parent runs twice.
int RunInChild(const std::function<int()>& body);

// A forked child that runs until told to stop. Two pipes let the parent wait for the child to
// reach a point (`WaitReady`) and then let it go on (`Release`).
class ChildProcess {
public:
    // `body` gets a function to call when it is ready; that call returns once the parent
    // releases the child. The child's exit status is body's result.
    explicit ChildProcess(const std::function<int(const std::function<void()>& readyAndWait)>& body);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Blocks until the child has called its ready function; false if it ended first.
    bool WaitReady();
    // Lets the child go on past its ready call.
    void Release();
    // Waits for the child to end and returns its exit status (-1 when killed).
    int Join();
    // Kills the child at once.
    void Kill();

private:
    int mPid = -1;
    int mToParent = -1;
    int mToChild = -1;
};

} // namespace vx::testing
