#pragma once

#include <atomic>
#include <cstdint>
#include <set>

#include "text/KJString.h"

class cIVXMessageTarget2;

// The notification of an asynchronous lookup (a cKJMessage2Standard sent to the lookup's target on the
// lookup thread): first pointer the cKJNameLookup that queued it, second data word the address (0 when
// the name did not resolve), third pointer the host name (lower case when it resolved), valid during
// the call. The message carries no lookup id; receivers match the answer by name.
constexpr uint32_t kMsgNameLookupResult = 0x43544312;

// Host names to IPv4 addresses (network order): numeric text at once, names from a class-wide cache of
// earlier answers or from the host's resolver, either on the caller's thread or on up to three lookup
// threads that report back by message. The cache, the queue, the ids and the lookup threads are shared
// by all objects and guarded by one class-wide lock; the resolver is always called outside it.
class cKJNameLookup {
public:
    // The host's resolver behind every lookup: true with the first IPv4 address (network order) of
    // the name. The default asks getaddrinfo for AF_INET. Tests may put a function in front of it.
    using Resolver = bool (*)(const char* name, uint32_t& address);
    static Resolver SetResolver(Resolver resolver);
    static bool DefaultResolver(const char* name, uint32_t& address);
    // The resolver in use.
    static bool Resolve(const char* name, uint32_t& address);

    static constexpr uint32_t kDefaultLifetime = 1800;
    static constexpr uint32_t kNoTimeLimit = 0xFFFFFFFF;

    struct CacheEntry {
        uint32_t address = 0;
        uint32_t lifetime = 0;
        int64_t timeStored = 0;
    };

    cKJNameLookup();
    virtual ~cKJNameLookup();
    cKJNameLookup(const cKJNameLookup&) = delete;
    cKJNameLookup& operator=(const cKJNameLookup&) = delete;

    virtual bool Init();
    // Cancels the lookups this object queued that have not started yet.
    virtual bool Shutdown();
    virtual uint32_t AddRef();
    // Destroys the object when the count is below 2.
    virtual uint32_t Release();

    // 0 failed, 1 resolved (address written), 2 queued (the answer comes as kMsgNameLookupResult to the
    // target, which gets a reference until then). Every answered or queued lookup takes a new id,
    // written to `id`; a failed one takes none. Any thread.
    uint32_t DoLookup(const char* name, uint32_t* id, cIVXMessageTarget2* target, uint32_t* address);

    // Lower-cases the name in place and stores (or replaces) its entry; a lifetime of 0 is the default.
    static bool AddNameToCache(cKJString& name, uint32_t address, uint32_t lifetime);
    // The caller holds the class-wide lock (LockClass). A valid entry is copied out; an expired one is
    // removed.
    static bool GetNameFromCache(const char* name, CacheEntry& entry);
    // Removes a queued lookup (from its object's pending ids too) and releases what it held; true when
    // there was one.
    static bool RemoveLookupEntry(uint32_t id);
    static uint32_t RemoveLookupEntrySet(const std::set<uint32_t>& ids);
    // The caller holds the class-wide lock. Wakes the idle thread or starts a new one (up to three).
    static void WakeWorkerThread();
    // Asks every lookup thread to end and waits in passes of 250 ms until none is left or the
    // deadline (now + seconds, whole seconds; kNoTimeLimit = none) has passed. The number found ended.
    static uint32_t ExitAllWorkerThreads(uint32_t seconds);

    static void LockClass();
    static void UnlockClass();
    // The lookup threads that exist and those of them that wait idle.
    static void GetWorkerThreadCounts(uint32_t& threads, uint32_t& idle);
    // The ids this object queued that no lookup thread has taken yet.
    size_t GetPendingCount() const;

private:
    static uint32_t WorkerThreadFunction(void* context);
    static uint32_t NewId(uint32_t* id);

    bool mInitialised = false;
    std::atomic<uint32_t> mRefCount{0};
    std::set<uint32_t> mPendingIds;
};
