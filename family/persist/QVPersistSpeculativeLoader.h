#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"
#include <thread>

class cIQVPersistSystem;
class cIVXPersistResourceManager;
class cQVPersistSpeculativeLoader;

// Milliseconds of a monotonic clock, as unsigned 32 bits: intervals are taken as (now - then), so the
// wrap after 49 days is harmless.
uint32_t QVPersistMonotonicMilliseconds();

// True when an item stamped at `time` with a non-zero lifetime has lived it out at `now`.
inline bool QVPersistLifetimeOver(uint32_t now, uint32_t time, uint32_t lifetime) {
    return lifetime != 0 && uint32_t(now - time) >= lifetime;
}

// One request, copied by value between the queues; it holds a reference to its object (the loaded
// record, later the resource made from it).
struct cQVPersistSpeculativeLoaderItem {
    cVXPersistResourceKey key;
    // The item that waits for this one (group 0: none).
    cVXPersistResourceKey parentKey;
    uint32_t requestTime = 0;
    // Smaller values are served first.
    uint32_t priority = 0;
    // 0: unlimited.
    uint32_t lifetime = 0;
    uint32_t handOverLifetime = 0;
    bool isPrivate = false;
    bool follow = false;
    cKJAutoRefCount<cIVXUnknown> object;
};

// A list of items in priority order. Removing an item closes its record first (when it holds one).
class cQVPersistSpeculativeLoaderQueue {
public:
    using tItem = cQVPersistSpeculativeLoaderItem;

    // Inserts ahead of the first item whose priority is greater than or equal to the new one's; an item of
    // the same key ahead of that point absorbs the request instead, one behind it is removed. True.
    bool RequestPreload(const tItem& item);
    // Removes the first item with the key (into `removed` when given); false when there is none.
    bool AbortPreload(const cVXPersistResourceKey& key, tItem* removed = nullptr);
    bool IsPreloading(const cVXPersistResourceKey& key) const;
    // Borrowed; null when no item has the key.
    tItem* Find(const cVXPersistResourceKey& key);
    // Moves the first item with the key from `from` to the end of this queue; false when `from` lacks it.
    bool TransferPreload(cQVPersistSpeculativeLoaderQueue& from, const cVXPersistResourceKey& key);
    // Removes every item whose lifetime is over at `now` (appended to `removed` when given).
    void SweepExpiredItems(uint32_t now, std::list<tItem>* removed = nullptr);
    // Takes the first item out; false when empty.
    bool GetPreloadItem(tItem& out);
    void PostponePreloadItem(const tItem& item);
    void Flush();
    bool IsEmpty() const { return mItems.empty(); }
    size_t GetCount() const { return mItems.size(); }
    const std::list<tItem>& Items() const { return mItems; }

    // Closes the item's record, when its object is one, and drops the object.
    static void CleanupPreload(tItem& item);
    // The merge of a new request into a queued item.
    static void MergeQueued(tItem& existing, const tItem& request);
    // The merge of a new request into a loaded (done or pooled) item.
    static void MergeLoaded(tItem& existing, const tItem& request);

private:
    std::list<tItem> mItems;
};

// Resources awaiting a private hand-out, or kept for their hand-over lifetime. Main thread only.
class cQVPersistSpeculativeLoaderPool {
public:
    using tItem = cQVPersistSpeculativeLoaderItem;

    void RecordUnknown(const tItem& item);
    // Hands out the object of the first item with the key (a new reference) and removes the item.
    bool RetrieveUnknown(const cVXPersistResourceKey& key, cIVXUnknown** out);
    bool Exists(const cVXPersistResourceKey& key) const;
    tItem* Find(const cVXPersistResourceKey& key);
    bool Abort(const cVXPersistResourceKey& key);
    void Flush();
    // Drops every item whose lifetime is over at `now`.
    void PerformRetention(uint32_t now);
    size_t GetCount() const { return mItems.size(); }

private:
    std::list<tItem> mItems;
};

class cQVPersistSpeculativeLoaderLayer {
public:
    void SetOwner(cQVPersistSpeculativeLoader* owner) { mOwner = owner; }

protected:
    // Not held; used to count misses.
    cQVPersistSpeculativeLoader* mOwner = nullptr;
};

// The worker thread's side: the request, waiting and done queues and the item in flight, all under one
// lock, and the work condition the worker waits on. The condition is a manual-reset flag kept under the
// same lock: a request made while the worker is busy stays signalled until the worker finds both the
// request and the waiting queue empty.
class cQVPersistSpeculativeLoaderPhysicalLayer : public cQVPersistSpeculativeLoaderLayer {
public:
    using tItem = cQVPersistSpeculativeLoaderItem;

    // The resource manager whose segments the worker reads (borrowed).
    void SetResourceManager(cIVXPersistResourceManager* manager) { mManager = manager; }

    // Sets the stop flag and wakes the worker. True.
    bool Stop();
    // Clears the stop flag before a worker starts again.
    void Restart();
    // Merges into the in-flight item or a done item of the key, else queues the request. True.
    bool RequestPreload(const tItem& item);
    // Removes the key from the request, waiting and done queues, or forgets it in flight (the worker then
    // discards its result). True when something was removed.
    bool AbortPreload(const cVXPersistResourceKey& key);
    bool IsPreloading(const cVXPersistResourceKey& key);
    // One step of the worker: loads at most one record; false once the stop flag is set.
    bool Tick(uint32_t now);
    void Flush();
    // The next done item still within its hand-over lifetime; expired and empty ones count as misses.
    bool GetPreloadedItem(uint32_t now, tItem& out);
    void PostponePreloadedItem(const tItem& item);
    // Waits until work is signalled or the stop flag is set; false once stopped.
    bool WaitForWork();

    // For tests: the queue lengths and whether the work condition is set.
    size_t RequestCount();
    size_t WaitingCount();
    size_t DoneCount();
    bool IsSignalled();
    bool IsInFlight(const cVXPersistResourceKey& key);
    // Copies of the request queue's keys, front first.
    std::list<cVXPersistResourceKey> RequestKeys();

private:
    void Signal() { mSignalled = true; mWork.notify_all(); }
    // Queues the children named by the record's reference table; false when the item has none.
    bool ResolveItemDependencies(tItem& item, std::list<tItem>& children);
    void ReleaseDependantParents(const tItem& item);

    std::mutex mLock;
    std::condition_variable mWork;
    bool mSignalled = false;
    bool mStop = false;
    cQVPersistSpeculativeLoaderQueue mRequests;
    cQVPersistSpeculativeLoaderQueue mWaiting;
    cQVPersistSpeculativeLoaderQueue mDone;
    std::unique_ptr<tItem> mInFlight;
    cIVXPersistResourceManager* mManager = nullptr;
};

// The main thread's side: turns loaded records into resources and keeps the pool.
class cQVPersistSpeculativeLoaderLogicalLayer : public cQVPersistSpeculativeLoaderLayer {
public:
    using tItem = cQVPersistSpeculativeLoaderItem;
    static constexpr uint32_t kMaxItemsPerTick = 5000;

    void SetChainedLayer(cQVPersistSpeculativeLoaderPhysicalLayer* physical) { mPhysical = physical; }
    void SetServices(cIVXPersistResourceManager* manager, cIQVPersistSystem* system) {
        mManager = manager;
        mSystem = system;
    }
    bool RequestPreload(const tItem& item);
    bool AbortPreload(const cVXPersistResourceKey& key) { return mPool.Abort(key); }
    bool IsPreloaded(const cVXPersistResourceKey& key) const { return mPool.Exists(key); }
    bool IsPreloading(const cVXPersistResourceKey& key) { return mPhysical->IsPreloading(key); }
    void Tick(uint32_t now, uint32_t budget);
    void Flush() { mPool.Flush(); }
    bool GetPreloadedUnknown(const cVXPersistResourceKey& key, cIVXUnknown** out) {
        return mPool.RetrieveUnknown(key, out);
    }
    const cQVPersistSpeculativeLoaderPool& Pool() const { return mPool; }

private:
    // True when the item went back to the done queue decompressed.
    bool Decompress(tItem& item);
    void CreateResource(tItem& item, uint32_t now);

    cQVPersistSpeculativeLoaderPhysicalLayer* mPhysical = nullptr;
    cQVPersistSpeculativeLoaderPool mPool;
    cIVXPersistResourceManager* mManager = nullptr;
    cIQVPersistSystem* mSystem = nullptr;
};

class cIQVPersistSpeculativeLoader : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6CCF488D;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual bool RequestPreload(const cVXPersistResourceKey& key, bool isPrivate, bool follow, uint32_t priority,
                                uint32_t lifetime, uint32_t handOverLifetime) = 0;
    virtual bool AbortPreload(const cVXPersistResourceKey& key) = 0;
    virtual bool IsPreloaded(const cVXPersistResourceKey& key) = 0;
    virtual bool IsPreloading(const cVXPersistResourceKey& key) = 0;
    virtual bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                    uint32_t creationNumber, cIVXUnknown* outer, bool* found) = 0;
    virtual void Tick() = 0;
    virtual void Flush() = 0;
    virtual bool GetPerformanceCounters(uint32_t& hits, uint32_t& misses, uint32_t& lateRequests,
                                        uint32_t& unrequestedReads) = 0;

protected:
    ~cIQVPersistSpeculativeLoader() = default;
};

// Loads resources ahead of need: a worker thread ("QVPersistSpecLoaderThread") reads records from the
// resource manager's segments, and Tick, on the main thread, makes resources of them within a budget of
// milliseconds per frame. Class id 0x8CCF489D. The public operations may come from any thread: they take
// the loader's own lock (before the physical layer's), so requests made on other threads while the main
// thread ticks are safe; Tick itself runs on the main thread.
class cQVPersistSpeculativeLoader : public cIQVPersistSpeculativeLoader {
public:
    static constexpr uint32_t kCLSID = 0x8CCF489D;
    static constexpr const char* kThreadName = "QVPersistSpecLoaderThread";

    cQVPersistSpeculativeLoader() = default;
    virtual ~cQVPersistSpeculativeLoader();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // The services the loader works with (borrowed; the persistence system owns the loader). Without a
    // call Init looks the resource manager up through the framework.
    void SetServices(cIVXPersistResourceManager* manager, cIQVPersistSystem* system);

    bool Init() override;
    bool Shutdown() override;
    bool RequestPreload(const cVXPersistResourceKey& key, bool isPrivate, bool follow, uint32_t priority,
                        uint32_t lifetime, uint32_t handOverLifetime) override;
    bool AbortPreload(const cVXPersistResourceKey& key) override;
    bool IsPreloaded(const cVXPersistResourceKey& key) override;
    bool IsPreloading(const cVXPersistResourceKey& key) override;
    bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t creationNumber,
                            cIVXUnknown* outer, bool* found) override;
    void Tick() override;
    void Flush() override;
    bool GetPerformanceCounters(uint32_t& hits, uint32_t& misses, uint32_t& lateRequests,
                                uint32_t& unrequestedReads) override;
    // Called by the worker thread under the physical layer's lock.
    void RecordMiss() { ++mMisses; }

    // Wires the layers to each other and to the services (Init does it before it starts the worker). A test
    // may call it alone and drive the physical layer's Tick by hand.
    void Prepare();
    // The main-thread step with an explicit clock and budget (Tick uses the monotonic clock).
    void TickAt(uint32_t now, uint32_t budget);
    // The budget the next Tick would use.
    uint32_t GetBudget() const;
    cQVPersistSpeculativeLoaderPhysicalLayer& Physical() { return mPhysical; }
    cQVPersistSpeculativeLoaderLogicalLayer& Logical() { return mLogical; }

private:
    static uint32_t physicalLayerDriver(void* context);

    uint32_t mRefCount = 0;
    mutable std::recursive_mutex mLock;
    cQVPersistSpeculativeLoaderPhysicalLayer mPhysical;
    cQVPersistSpeculativeLoaderLogicalLayer mLogical;
    std::thread mThread;
    bool mTimerRunning = false;
    std::chrono::steady_clock::time_point mFrameStart;
    float mFrameTime = 33.333332f;
    uint32_t mHits = 0;
    // Written by the worker thread too, under the physical layer's lock.
    std::atomic<uint32_t> mMisses{0};
    uint32_t mLateRequests = 0;
    uint32_t mUnrequestedReads = 0;
    cIVXPersistResourceManager* mManager = nullptr;
    cIQVPersistSystem* mSystem = nullptr;
    bool mStarted = false;
};

cIVXUnknown* VXCOM_CreatecQVPersistSpeculativeLoader();
uint32_t VXCOM_cQVPersistSpeculativeLoaderCLSID();
