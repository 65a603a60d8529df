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

// Runs `call`, which may open the FIFO at `fifo`. An open for reading waits for a writer, one for writing
// waits for a reader; when `call` has not returned within `limit`, the other end is opened once for each
// and closed, so that a waiting open goes on (and a read ends at once). True when `call` returned by
// itself, without that help; the test then fails instead of hanging when the code under test waits in an
// open.
inline bool ReturnsWithoutTheOtherEnd(const std::string& fifo, const std::function<void()>& call,
                                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::mutex mutex;
    std::condition_variable changed;
    bool returned = false;
    bool helped = false;
    std::thread helper([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (changed.wait_for(lock, limit, [&] { return returned; })) {
            return;
        }
        // A non-blocking reader always gets in; a non-blocking writer only when a reader has the FIFO open
        // or waits in its open.
        while (!returned) {
            for (const int mode : {O_RDONLY, O_WRONLY}) {
                const int descriptor = ::open(fifo.c_str(), mode | O_NONBLOCK | O_CLOEXEC);
                if (descriptor >= 0) {
                    ::close(descriptor);
                }
            }
            helped = true;
            changed.wait_for(lock, std::chrono::milliseconds(20), [&] { return returned; });
        }
    });
    call();
    {
        std::lock_guard<std::mutex> lock(mutex);
        returned = true;
    }
    changed.notify_all();
    helper.join();
    return !helped;
}

} // namespace vx::testing
