#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXBufferHardwareCache.h"
#include "draw/VXTransientBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"
#include "system/KJCriticalSection.h"

class cIVXDrawContextEngine;

// Makes the drawing engine behind a draw context for a target it accepts.
class cIVXDrawContextEngineFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6B2EA76C;

    // Fills `engine` (one reference) and answers true when this factory accepts `target`.
    virtual bool CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) = 0;

protected:
    ~cIVXDrawContextEngineFactory() = default;
};

// The 2D drawing library's service: drawing engines through a list of factories, the buffer-cache clock
// and the registry of device copies, the working set of transient buffers, and the raw blit.
class cIVXDrawSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4B2EA3B3;
    static constexpr uint32_t kServiceID = 0xEB2EA3CB;

    // Puts the factory (held) in front of those added before; null is ignored.
    virtual void AddEngine(cIVXDrawContextEngineFactory* factory) = 0;
    // The first factory, from the front, that accepts the target fills `engine`; false when none does.
    virtual bool CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) = 0;
    // A software buffer wrapped so that a draw context can draw it; false without a graphic system.
    virtual bool CreatePrivateBuffer(cIVXBuffer** buffer, int32_t width, int32_t height,
                                     int32_t colorType) = 0;
    // cVXBuffer::StaticBlt; true at once for an empty size.
    virtual bool Blt(void* dest, int32_t destStride, int32_t destType, const void* source,
                     int32_t sourceStride, int32_t sourceType, uint32_t width, uint32_t height,
                     const uint32_t* colorKey) = 0;
    virtual void SetBufferWorkingSetLimit(uint32_t bytes) = 0;
    virtual uint32_t GetBufferWorkingSetLimit() = 0;
    // The registries hold no references; any thread may register and unregister.
    virtual void RegisterTransientBuffer(cIVXTransientBuffer* buffer) = 0;
    virtual void UnregisterTransientBuffer(cIVXTransientBuffer* buffer) = 0;
    virtual void RegisterBufferCache(cIVXBufferHardwareCache* cache) = 0;
    virtual void UnregisterBufferCache(cIVXBufferHardwareCache* cache) = 0;
    // Drops device copies last used `age` or more clock ticks ago, and discards the most costly idle
    // transient buffers while their ready total is over the working-set limit.
    virtual void FlushOldBufferCaches(uint32_t age) = 0;
    // Drops every device copy and discards every transient buffer.
    virtual void FlushBufferCaches() = 0;
    virtual uint32_t GetBufferCacheClock() = 0;
    // The allocated caches and the bytes of their buffers.
    virtual void GetBufferCacheStatus(uint32_t& count, uint32_t& bytes) = 0;
    // All registered transient buffers, the ready ones and the bytes of the ready ones.
    virtual void GetTransientBufferStatus(uint32_t& total, uint32_t& ready, uint32_t& bytes) = 0;
    // Not kept: false, the outputs untouched.
    virtual bool GetBufferStatus(uint32_t& first, uint32_t& second) = 0;
    virtual void SetAlphaBlendPreferred(bool preferred) = 0;
    virtual bool IsAlphaBlendPreferred() = 0;

protected:
    ~cIVXDrawSystem() = default;
};

class cVXDrawSystem : public cIVXDrawSystem, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0xAB2EA3AA;
    static constexpr int32_t kPriority = 1500000;
    static constexpr uint32_t kDefaultWorkingSetLimit = 1000000;
    // Device copies idle this many ticks are dropped, checked every this many ticks.
    static constexpr uint32_t kCacheAge = 5;

    struct TransientBufferEntry {
        cIVXTransientBuffer* buffer = nullptr;
        uint32_t lastAccessCount = 0;
        uint32_t lastAccessClock = 0;
        float cost = 0.0f;
    };

    cVXDrawSystem();
    ~cVXDrawSystem() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Adds the service to the framework's tick list.
    bool Init() override;
    bool Shutdown() override;
    // Every fifth tick, from the first, flushes device copies idle five ticks; then advances the clock.
    bool OnTick(uint32_t frame) override;

    void AddEngine(cIVXDrawContextEngineFactory* factory) override;
    bool CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) override;
    bool CreatePrivateBuffer(cIVXBuffer** buffer, int32_t width, int32_t height, int32_t colorType) override;
    bool Blt(void* dest, int32_t destStride, int32_t destType, const void* source, int32_t sourceStride,
             int32_t sourceType, uint32_t width, uint32_t height, const uint32_t* colorKey) override;
    void SetBufferWorkingSetLimit(uint32_t bytes) override;
    uint32_t GetBufferWorkingSetLimit() override;
    void RegisterTransientBuffer(cIVXTransientBuffer* buffer) override;
    void UnregisterTransientBuffer(cIVXTransientBuffer* buffer) override;
    void RegisterBufferCache(cIVXBufferHardwareCache* cache) override;
    void UnregisterBufferCache(cIVXBufferHardwareCache* cache) override;
    void FlushOldBufferCaches(uint32_t age) override;
    void FlushBufferCaches() override;
    uint32_t GetBufferCacheClock() override;
    void GetBufferCacheStatus(uint32_t& count, uint32_t& bytes) override;
    void GetTransientBufferStatus(uint32_t& total, uint32_t& ready, uint32_t& bytes) override;
    bool GetBufferStatus(uint32_t& first, uint32_t& second) override;
    void SetAlphaBlendPreferred(bool preferred) override;
    bool IsAlphaBlendPreferred() override;

    static bool SortByDescendingCost(const TransientBufferEntry& left, const TransientBufferEntry& right);
    // Width x height x bytes per pixel of the buffer's area.
    static uint32_t BufferSize(cIVXBuffer* buffer);

private:
    std::vector<cKJAutoRefCount<cIVXDrawContextEngineFactory>> mFactories;
    cKJCriticalSection mLock;
    std::vector<cIVXBufferHardwareCache*> mBufferCaches;
    // Advanced by the main thread, read by registrations on any thread.
    std::atomic<uint32_t> mBufferCacheClock{0};
    std::vector<TransientBufferEntry> mTransientBuffers;
    std::vector<TransientBufferEntry> mFlushCandidates;
    uint32_t mWorkingSetLimit = kDefaultWorkingSetLimit;
    bool mAlphaBlendPreferred = true;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXDrawSystem);

// The draw library's director: registers the library's classes and, on start, adds the draw system to
// the framework.
class cVXDrawCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0x0B2EA939;

    cVXDrawCOMDirector();
    uint32_t GetDirectorID() override;
    // Makes the draw system through `com` and adds it to the framework; true.
    bool OnStart(cIVXCOM* com) override;
};

// The library's director: one instance, made on the first call and destroyed at program exit.
cVXDrawCOMDirector* GetVXDrawCOMDllDirector();
