#include "framework/VXFrameWork.h"

#include <atomic>

namespace {

// Written on the main thread at start-up and shutdown, read from any thread.
std::atomic<cIVXFrameWork*> sFramework{nullptr};

} // namespace

cIVXFrameWork* KJGetFramework() {
    return sFramework.load(std::memory_order_acquire);
}

cIVXFrameWork* KJGetFrameWork() {
    return KJGetFramework();
}

void KJSetFramework(cIVXFrameWork* framework) {
    sFramework.store(framework, std::memory_order_release);
}
