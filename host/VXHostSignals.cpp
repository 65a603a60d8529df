#include "host/VXHostSignals.h"

#include <atomic>
#include <csignal>

namespace vx::host {

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};

// A lock-free atomic is the one shared state a signal handler may write.
std::atomic<bool> sRequested{false};
std::atomic<bool> sUnderWay{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void NoteTerminationSignal(int) {
    sUnderWay.store(true, std::memory_order_release);
    sRequested.store(true, std::memory_order_release);
}

} // namespace

void WatchTerminationSignals() {
    static bool watched = false;
    if (watched)
        return;
    watched = true;
    struct sigaction action {};
    action.sa_handler = &NoteTerminationSignal;
    // The file and socket calls under way go on rather than fail with EINTR; the same signal again
    // finds the default action back in place.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kTerminationSignals)
        sigaction(signal, &action, nullptr);
}

bool TerminationRequested() {
    return sRequested.load(std::memory_order_acquire);
}

bool TakeTerminationRequest() {
    return sRequested.exchange(false, std::memory_order_acq_rel);
}

void RequestTermination() {
    NoteTerminationSignal(0);
}

bool TerminationUnderWay() {
    return sUnderWay.load(std::memory_order_acquire);
}

} // namespace vx::host
