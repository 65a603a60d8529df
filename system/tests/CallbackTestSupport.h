#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "framework/VXUnknown.h"

namespace vx::testing {

// Limits for waits on callback threads: generous, so that a loaded machine slows the tests down
// rather than failing them.
constexpr std::chrono::seconds kPatience{30};

// Polls `condition` until it holds or kPatience has passed; returns its last value.
template <typename Condition> bool WaitUntil(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline void SleepMilliseconds(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// An object to hand to a timer as the held object: it counts references and is never destroyed by them.
class CountedObject : public cIVXUnknown {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override { return --mCount; }
    uint32_t Count() const { return mCount; }

private:
    std::atomic<uint32_t> mCount{1};
};

} // namespace vx::testing
