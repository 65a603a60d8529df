#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vx::testing {

// Runs a function in a forked child process and waits for it; returns the child's exit status,
// or -1 when it did not exit normally. The child ends with _exit, so no test machinery of the
// parent runs twice.
int RunInChild(const std::function<int()>& body);
// The id of a process that has ended and been reaped (a forked child that exits at once).
int EndedProcessId();

// Runs the current test again in a new program (the test program started afresh with a filter naming
// only this test), for process options that can be set only once; waits for it and returns its exit
// status (0 when the test passed there). `settings` become the child's ChildSetting values.
int RunCurrentTestInNewProcess(const std::vector<std::pair<std::string, std::string>>& settings = {});
// In such a child: the value of a setting handed over, or null (in the first program, always null).
const char* ChildSetting(const std::string& name);
// True in the child that RunCurrentTestInNewProcess started for the current test.
bool InNewProcessOfCurrentTest();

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
    // The child's process id (-1 when it could not be started).
    int Pid() const { return mPid; }

private:
    int mPid = -1;
    int mToParent = -1;
    int mToChild = -1;
};

} // namespace vx::testing
