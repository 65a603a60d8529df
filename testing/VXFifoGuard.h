#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vx::testing {

// Runs `call`, which may open the FIFO at `fifo` for reading. An open for reading waits for a writer; when
// `call` has not returned within `limit`, a writer opens the FIFO once and closes it, so that a waiting open
// goes on and its reads end at once. True when `call` returned by itself, without that writer; the test
// then fails instead of hanging when the code under test waits in the open.
inline bool ReturnsWithoutAWriter(const std::string& fifo, const std::function<void()>& call,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool wrote = false;
    std::thread writer([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, limit, [&] { return returned; })) {
            return;
        }
        // Only a reader that has the FIFO open (or waits in its open) lets a non-blocking writer in.
        while (!returned) {
            const int descriptor = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0) {
                ::close(descriptor);
                wrote = true;
            }
            changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return returned; });
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    changed.notify_all();
    writer.join();
    return !wrote;
}

} // namespace vx::testing
