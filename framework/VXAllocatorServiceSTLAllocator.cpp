#include "framework/VXAllocatorServiceSTLAllocator.h"

#include <atomic>

namespace {

std::atomic<cIVXAllocatorService*>& CachedService() {
    // Constant-initialised, so containers with static storage can use it during any static constructor.
    static constinit std::atomic<cIVXAllocatorService*> pAS{nullptr};
    return pAS;
}

} // namespace

cIVXAllocatorService* cVXAllocatorServiceSTLAllocator<void>::AS() {
    std::atomic<cIVXAllocatorService*>& pAS = CachedService();
    cIVXAllocatorService* service = pAS.load(std::memory_order_acquire);
    if (service == nullptr) {
        // Concurrent first users find the same service; whichever store lands last is as good.
        service = KJGetAllocatorService();
        pAS.store(service, std::memory_order_release);
    }
    return service;
}

void cVXAllocatorServiceSTLAllocator<void>::sResetAS() {
    CachedService().store(nullptr, std::memory_order_release);
}
