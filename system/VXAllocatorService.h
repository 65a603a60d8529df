#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"

// The memory source of the framework's containers and strings.
//
// Allocate returns a new block of at least `size` bytes (suitably aligned for any type), or null when the
// heap is exhausted. Deallocate frees a block from Allocate or Reallocate of any allocator service; null is
// allowed. Reallocate resizes a block, keeping its contents up to the smaller size; null when it fails, the
// old block then staying valid. Every allocator service ends in the same heap, so a block may be freed
// through another service than the one that made it. Any thread may call these.
class cIVXAllocatorService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3AE4BEAB;

    virtual void* Allocate(uint32_t size) = 0;
    virtual void Deallocate(void* block) = 0;
    virtual void* Reallocate(void* block, uint32_t size) = 0;

protected:
    ~cIVXAllocatorService() = default;
};

// The allocator system service, registered by the application among its first services. Its priority puts
// it in the first start-up band ahead of the application's other services, so it shuts down after them.
//
// QueryInterface answers cIVXAllocatorService::kIID, cIVXSystemService::kIID and id 1, except that a service
// that has shut down refuses cIVXAllocatorService::kIID until it is initialised again: then nobody finds it
// through the framework any more. Init makes the framework's containers look their service up again (so
// they move to this one); Shutdown and destruction send them back to the process-lifetime fallback of
// KJGetAllocatorService. A derived service must hand out blocks that the base's Deallocate can free, since
// containers that outlive it free them through the fallback.
class cVXAllocatorService : public cKJSystemService, public cIVXAllocatorService {
public:
    static constexpr uint32_t kServiceID = 0x3AE4BEA3;
    static constexpr int32_t kPriority = 9000000;

    cVXAllocatorService();
    ~cVXAllocatorService() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void* Allocate(uint32_t size) override;
    void Deallocate(void* block) override;
    void* Reallocate(void* block, uint32_t size) override;

    bool Init() override;
    bool Shutdown() override;

private:
    std::atomic<bool> mShutDown{false};
};

// The allocator service for anyone, also before the framework exists and after it is gone: the running
// framework's service (service id cVXAllocatorService::kServiceID) when it has one that answers, else a
// fallback cVXAllocatorService made on the first such call and kept for the whole life of the process. Never
// null; no reference is added for the caller. Any thread may call it.
cIVXAllocatorService* KJGetAllocatorService();

// Writes a message to the standard error stream and ends the process.
[[noreturn]] void VXAllocatorOutOfMemory(std::size_t bytes);

// Storage for `count` elements of `elementSize` bytes from `allocator` (anything with Allocate(uint32_t)),
// for a standard container. A container cannot take a null block, so a size beyond 32 bits or an exhausted
// heap ends the process through VXAllocatorOutOfMemory. A request for nothing gets a block of one byte.
template <typename Allocator>
void* VXAllocateForContainer(Allocator* allocator, std::size_t count, std::size_t elementSize) {
    if (elementSize != 0 && count > UINT32_MAX / elementSize) {
        VXAllocatorOutOfMemory(count * elementSize);
    }
    const auto bytes = static_cast<uint32_t>(count * elementSize);
    void* block = allocator->Allocate(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        VXAllocatorOutOfMemory(bytes);
    }
    return block;
}
