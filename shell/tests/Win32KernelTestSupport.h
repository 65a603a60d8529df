#pragma once

#include <chrono>
#include <thread>

namespace vx::shelltest {

// Spins until a condition holds (false after ten seconds), so that a test can order threads
// without sleeping blindly.
template <typename Condition> bool WaitFor(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The time a call takes.
template <typename Call> std::chrono::steady_clock::duration TimeOf(Call call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
}

} // namespace vx::shelltest
