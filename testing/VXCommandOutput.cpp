/*
 * Alternates between draining the command's output and calling the pump until end of file or the
 * deadline.
 */
#include "testing/VXCommandOutput.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace vx::testing {

std::string RunCommandPumping(const std::string& command, const std::function<void()>& pump) {
    FILE* pipe = popen(command.c_str(), "r");
    EXPECT_NE(pipe, nullptr);
    if (!pipe)
        return {};
    const int fd = fileno(pipe);
    // A blocking read would keep the pump from running while the command waits for an answer.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        char buffer[256];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got > 0) {
            output.append(buffer, static_cast<size_t>(got));
            continue;
        }
        if (got == 0)
            break;
        // Checked only when no data is ready; what was read so far is still returned.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "timed out: " << command;
            break;
        }
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waits for the command and drops its exit status.
    pclose(pipe);
    return output;
}

} // namespace vx::testing
