#include "system/VXAllocatorService.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "framework/VXAllocatorServiceSTLAllocator.h"
#include "framework/VXFrameWork.h"
#include "system/internal/VXAllocatorHeap.h"

namespace {

// Containers with static storage may free into the fallback after every other destructor of the program
// has run, so it is built in storage that is never released and never destroyed. It holds one reference
// of its own, so that the AddRef and Release pair of a caller's holder never ends it.
cVXAllocatorService& Fallback() {
    alignas(cVXAllocatorService) static unsigned char sStorage[sizeof(cVXAllocatorService)];
    static cVXAllocatorService* const sFallback = [] {
        auto* service = new (sStorage) cVXAllocatorService();
        service->AddRef();
        return service;
    }();
    return *sFallback;
}

} // namespace

cVXAllocatorService::cVXAllocatorService() : cKJSystemService(kServiceID, kPriority) {}

cVXAllocatorService::~cVXAllocatorService() {
    // A service removed from the framework without a shutdown may still be cached by the containers.
    cVXAllocatorServiceSTLAllocator<void>::sResetAS();
}

bool cVXAllocatorService::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXAllocatorService::kIID) {
        if (mShutDown.load(std::memory_order_acquire)) {
            return false;
        }
        *out = static_cast<cIVXAllocatorService*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXAllocatorService::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXAllocatorService::Release() {
    return cKJSystemService::Release();
}

void* cVXAllocatorService::Allocate(uint32_t size) {
    return nVXAllocatorHeap::Allocate(size);
}

void cVXAllocatorService::Deallocate(void* block) {
    nVXAllocatorHeap::Free(block);
}

void* cVXAllocatorService::Reallocate(void* block, uint32_t size) {
    return nVXAllocatorHeap::Reallocate(block, size);
}

bool cVXAllocatorService::Init() {
    mShutDown.store(false, std::memory_order_release);
    // Containers that allocated before the service started hold the fallback; from now on they use this one.
    cVXAllocatorServiceSTLAllocator<void>::sResetAS();
    return true;
}

bool cVXAllocatorService::Shutdown() {
    // Refuse the interface first, so that the containers' next look-up finds the fallback and not this
    // service, which the framework may destroy at any time from now on.
    mShutDown.store(true, std::memory_order_release);
    cVXAllocatorServiceSTLAllocator<void>::sResetAS();
    return true;
}

cIVXAllocatorService* KJGetAllocatorService() {
    if (cIVXFrameWork* framework = KJGetFramework()) {
        void* found = nullptr;
        if (framework->GetSystemService(cVXAllocatorService::kServiceID, cIVXAllocatorService::kIID,
                                        &found)) {
            auto* service = static_cast<cIVXAllocatorService*>(found);
            // The framework keeps the service alive while it is registered.
            service->Release();
            return service;
        }
    }
    return &Fallback();
}

void VXAllocatorOutOfMemory(std::size_t bytes) {
    std::fprintf(stderr, "Out of memory: a container asked for %zu bytes.\n", bytes);
    std::abort();
}
