#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vx::testing {

// What a traced child did: its exit status (0 when `body` answered 0, -1 when it did not exit normally)
// and the lines strace wrote.
struct TracedRun {
    int status = -1;
    std::vector<std::string> lines;
};

// Runs `body` in a forked child that strace traces (with -f, and -y for the paths behind descriptors)
// from the moment `body` calls the function it is given: what comes before that call is not traced.
// `calls` is strace's trace= list, `inject` its inject= fault ("" for none), and `output` the file the
// trace goes to. The test fails when strace is missing or does not attach within 20 s.
TracedRun RunTraced(const std::function<int(const std::function<void()>& traceFromHere)>& body,
                    const std::string& calls, const std::string& inject, const std::string& output);

} // namespace vx::testing
