/*
 * Keeps cached resources findable by key and, in idle time, lets go of those that nobody else
 * uses. The hash index owns the entries and the four generation lists thread through those same
 * entries, so a change has to keep index, list and entry count in step. CacheResource puts an
 * entry into generation 0, GetResource refreshes it, and OnIdle drives GarbageCollectTick, which
 * picks how many generations GarbageCollect walks. The pass counter serves as the clock: an
 * entry's idle age is the distance between the counter and the entry's stamp.
 */
#include "family/persist/QVPersistCacheStrategyGenerational.h"

#include <vector>

#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKeyFilter.h"

namespace {

// Words of a behaviour table.
enum tBehaviorWord : uint32_t {
    kIdleAge = 0,
    kBudget = 1,
    kTicksPerLevel1 = 2,
    kLevel1PerLevel2 = 3,
    kLevel2PerLevel3 = 4,
    kLevel3PerLevel4 = 5,
    kPromotion0 = 6,
};

// One row per behaviour, read through tBehaviorWord. The rate words multiply: in row 0 each tick
// reaches level 1, every 2nd tick level 2, every 8th level 3 and every 64th level 4. The promotion
// words are indexed by generation from kPromotion0, so row 0 moves an entry on after 3 survived
// passes in generation 0, 10 in generation 1 and 25 in generation 2.
constexpr uint32_t kBehaviors[3][10] = {
    {1, 100, 1, 2, 4, 8, 3, 10, 25, 0xFFFFFFFF},
    {30, 100, 1, 2, 3, 4, 60, 30, 30, 0xFFFFFFFF},
    {1, 100, 4, 4, 4, 4, 6, 3, 4, 0xFFFFFFFF},
};

// A forced collection runs at most this many passes.
constexpr int kForcedPasses = 8;

constexpr bool kNotForced = false;
constexpr bool kForced = true;

} // namespace

cQVPersistCacheStrategyGenerational::cQVPersistCacheStrategyGenerational() : mBehavior(kBehaviors[0]) {}

cQVPersistCacheStrategyGenerational::~cQVPersistCacheStrategyGenerational() = default;

bool cQVPersistCacheStrategyGenerational::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXPersistCacheStrategy::kIID) {
        return false;
    }
    *out = static_cast<cIVXPersistCacheStrategy*>(this);
    AddRef();
    return true;
}

// Routes the interface's counting to the cKJRefCountMT base; Release must use the same base, or
// the count no longer balances.
uint32_t cQVPersistCacheStrategyGenerational::AddRef() {
    return cKJRefCountMT::AddRef();
}

uint32_t cQVPersistCacheStrategyGenerational::Release() {
    return cKJRefCountMT::Release();
}

// A null neighbour means the entry stands at that end, so the list's own front or back changes
// instead. The entry must really be in `list`, which is why entry->generation has to name the list
// that holds it.
void cQVPersistCacheStrategyGenerational::Unlink(tList& list, tEntry* entry) {
    (entry->previous != nullptr ? entry->previous->next : list.front) = entry->next;
    (entry->next != nullptr ? entry->next->previous : list.back) = entry->previous;
    entry->previous = nullptr;
    entry->next = nullptr;
}

void cQVPersistCacheStrategyGenerational::PushBack(tList& list, tEntry* entry) {
    entry->previous = list.back;
    entry->next = nullptr;
    (list.back != nullptr ? list.back->next : list.front) = entry;
    list.back = entry;
}

// Example: with A B C D and `stop` at C, the result is C D A B. `stop` must belong to the list;
// null or the front leaves the order alone.
void cQVPersistCacheStrategyGenerational::RotateFront(tList& list, tEntry* stop) {
    if (stop == nullptr || stop == list.front) {
        return;
    }
    tEntry* first = list.front;
    tEntry* last = stop->previous;
    // Cut [first, last] off the front and hang it behind the old back.
    list.front = stop;
    stop->previous = nullptr;
    first->previous = list.back;
    list.back->next = first;
    last->next = nullptr;
    // Comes last, because the links made above still need the old back.
    list.back = last;
}

void cQVPersistCacheStrategyGenerational::Init() {}

// The forced pass drops what only the cache holds. FlushCache then gives up the cache's reference
// to the rest, and those resources live on with their other holders.
void cQVPersistCacheStrategyGenerational::Shutdown() {
    GarbageCollect(kGenerations, kForced, kUnlimited);
    FlushCache();
}

void cQVPersistCacheStrategyGenerational::SetKeyFilter(cIVXPersistResourceKeyFilter* filter) {
    mFilter = filter;
}

cIVXPersistResourceKeyFilter* cQVPersistCacheStrategyGenerational::GetKeyFilter() {
    return mFilter;
}

// Without a filter every key is accepted. CacheResource does not ask the filter itself, so a
// caller that wants it respected checks here first.
bool cQVPersistCacheStrategyGenerational::CanCacheResource(const cVXPersistResourceKey& key) {
    return mFilter == nullptr || mFilter->IsKeyIncluded(key);
}

bool cQVPersistCacheStrategyGenerational::CacheResource(const cVXPersistResourceKey& key,
                                                        cIVXPersistResource* resource) {
    if (resource == nullptr) {
        return false;
    }
    // A key already present keeps its entry and resource: the call returns false before the new
    // resource gains a reference or a key.
    auto [position, inserted] = mIndex.try_emplace(key);
    if (!inserted) {
        return false;
    }
    tEntry& entry = position->second;
    resource->AddRef();
    resource->SetKey(key);
    entry.key = key;
    entry.resource = resource;
    entry.stamp = mPassCounter;
    PushBack(mGenerations[0], &entry);
    ++mEntryCount;
    return true;
}

bool cQVPersistCacheStrategyGenerational::GetResource(const cVXPersistResourceKey& key,
                                                      cIVXPersistResource** resource) {
    auto found = mIndex.find(key);
    if (found == mIndex.end()) {
        return false;
    }
    tEntry& entry = found->second;
    tList& list = mGenerations[entry.generation];
    if (entry.resource == nullptr) {
        Unlink(list, &entry);
        mIndex.erase(found);
        --mEntryCount;
        return false;
    }
    // A hit restarts the idle clock and moves the entry to the back of its list, so the front
    // holds the entries to examine first. Generation and age stay as they are.
    entry.stamp = mPassCounter;
    entry.referenced = true;
    if (list.back != &entry) {
        Unlink(list, &entry);
        PushBack(list, &entry);
    }
    entry.resource->AddRef();
    *resource = entry.resource;
    return true;
}

bool cQVPersistCacheStrategyGenerational::UncacheResource(const cVXPersistResourceKey& key) {
    auto found = mIndex.find(key);
    if (found == mIndex.end()) {
        return false;
    }
    tEntry& entry = found->second;
    // Copied out because erasing the index node destroys the entry. The release waits until list,
    // index and count agree again.
    cIVXPersistResource* resource = entry.resource;
    Unlink(mGenerations[entry.generation], &entry);
    mIndex.erase(found);
    --mEntryCount;
    if (resource != nullptr) {
        resource->Release();
    }
    return true;
}

bool cQVPersistCacheStrategyGenerational::HasCachedResource(const cVXPersistResourceKey& key) {
    return mIndex.find(key) != mIndex.end();
}

uint32_t cQVPersistCacheStrategyGenerational::GetCachedResourceList(cVXPersistResourceKeyList* keys,
                                                                    cIVXPersistResourceKeyFilter* filter) {
    uint32_t count = 0;
    for (auto& [indexKey, entry] : mIndex) {
        if (entry.resource == nullptr) {
            continue;
        }
        // Reports the key the resource itself gives, which may differ from the one it is indexed
        // under. Keys are appended to the list, and a null list only counts.
        const cVXPersistResourceKey key = entry.resource->GetKey();
        if (filter == nullptr || filter->IsKeyIncluded(key)) {
            if (keys != nullptr) {
                keys->push_back(key);
            }
            ++count;
        }
    }
    return count;
}

uint32_t cQVPersistCacheStrategyGenerational::GetCachedResourceListForType(cVXPersistResourceKeyList* keys,
                                                                           uint32_t type) {
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> filter(new cVXPersistResourceKeyFilterByType(type));
    return GetCachedResourceList(keys, filter);
}

bool cQVPersistCacheStrategyGenerational::OnIdle(uint32_t /*idleCall*/) {
    if (mCollectionActive) {
        GarbageCollectTick(kNotForced);
    }
    return true;
}

bool cQVPersistCacheStrategyGenerational::IsGarbageCollectionActive() {
    return mCollectionActive;
}

void cQVPersistCacheStrategyGenerational::SetGarbageCollectionActive(bool active) {
    mCollectionActive = active;
}

// Repeats because a released resource may have been the last outside holder of another cached one,
// which the next pass can then take. Stops at the first pass that releases nothing.
bool cQVPersistCacheStrategyGenerational::ForceGarbageCollection() {
    ++mPassCounter;
    bool released = false;
    for (int pass = 0; pass < kForcedPasses; ++pass) {
        if (!GarbageCollect(kGenerations, kForced, kUnlimited)) {
            break;
        }
        released = true;
    }
    return released;
}

void cQVPersistCacheStrategyGenerational::FlushCache() {
    // The resources go back only after the cache is empty, so a destructor that calls into the cache
    // finds it in order.
    std::vector<cIVXPersistResource*> resources;
    resources.reserve(mIndex.size());
    for (auto& [key, entry] : mIndex) {
        if (entry.resource != nullptr) {
            resources.push_back(entry.resource);
        }
    }
    // The lists point into the index nodes, so they are reset whole before the index destroys
    // those nodes.
    for (tList& list : mGenerations) {
        list = tList{};
    }
    mIndex.clear();
    mEntryCount = 0;
    for (cIVXPersistResource* resource : resources) {
        resource->Release();
    }
}

void cQVPersistCacheStrategyGenerational::SetDebugName(const char* name) {
    mDebugName = name;
}

void cQVPersistCacheStrategyGenerational::SetResourceLimit(uint32_t limit) {
    mResourceLimit = limit;
}

// The tick counters carry over. They are compared with >=, so a counter already beyond a smaller
// new rate fires on its next step instead of being missed.
void cQVPersistCacheStrategyGenerational::SetBehavior(uint32_t behavior) {
    if (behavior < 3) {
        mBehavior = kBehaviors[behavior];
    }
}

int32_t cQVPersistCacheStrategyGenerational::GetGeneration(const cVXPersistResourceKey& key) const {
    auto found = mIndex.find(key);
    return found == mIndex.end() ? -1 : found->second.generation;
}

// The counters work like an odometer: each level steps the next one and resets when it is full.
// With behaviour 0, tick 1 gives level 1 and collects generations 0 and 1, tick 2 also takes
// generation 2, and tick 8 takes all four. `force` only makes level 1 certain; idle age, limit and
// budget still apply.
bool cQVPersistCacheStrategyGenerational::GarbageCollectTick(bool force) {
    uint32_t level = 0;
    ++mTickCounters[0];
    if (mTickCounters[0] >= mBehavior[kTicksPerLevel1] || force) {
        mTickCounters[0] = 0;
        level = 1;
        ++mTickCounters[1];
        if (mTickCounters[1] >= mBehavior[kLevel1PerLevel2]) {
            mTickCounters[1] = 0;
            level = 2;
            ++mTickCounters[2];
            if (mTickCounters[2] >= mBehavior[kLevel2PerLevel3]) {
                mTickCounters[2] = 0;
                level = 3;
                ++mTickCounters[3];
                if (mTickCounters[3] >= mBehavior[kLevel3PerLevel4]) {
                    mTickCounters[3] = 0;
                    level = 4;
                }
            }
        }
    }
    return GarbageCollect(level + 1, kNotForced, mBehavior[kBudget]);
}

void cQVPersistCacheStrategyGenerational::ReleaseEntry(tEntry* entry) {
    cIVXPersistResource* resource = entry->resource;
    Unlink(mGenerations[entry->generation], entry);
    // The resource may report another key than the one it was cached under; the entry is found by the
    // key it is indexed under either way.
    const cVXPersistResourceKey reported = resource != nullptr ? resource->GetKey() : entry->key;
    auto found = mIndex.find(reported);
    // The reported key may by now index a different entry, so a match counts only when it is this
    // very one. Erasing the other would lose its resource and leave its list links pointing at
    // freed memory.
    if (found != mIndex.end() && &found->second == entry) {
        mIndex.erase(found);
    } else {
        mIndex.erase(entry->key);
    }
    --mEntryCount;
    if (resource != nullptr) {
        resource->Release();
    }
}

bool cQVPersistCacheStrategyGenerational::GarbageCollect(uint32_t generations, bool force, uint32_t budget) {
    // At or below the limit an unforced call ends before the pass counter moves, so entries do not
    // grow older while the cache is small enough.
    if (!force && mEntryCount <= mResourceLimit) {
        return false;
    }
    // Compared as signed: level 4 asks for 5 generations and is cut to 4, while a count with the
    // top bit set walks none.
    if (static_cast<int32_t>(generations) > static_cast<int32_t>(kGenerations)) {
        generations = kGenerations;
    }
    bool released = false;
    bool limitReached = false;
    for (uint32_t g = 0; g < generations && !limitReached && static_cast<int32_t>(generations) > 0; ++g) {
        tList& list = mGenerations[g];
        tEntry* entry = list.front;
        uint32_t examined = 0;
        while (entry != nullptr) {
            // The budget is counted afresh for each generation, not across the whole call.
            if (examined >= budget) {
                break;
            }
            ++examined;
            // Taken first, since the entry may be freed or relinked into another list below.
            tEntry* following = entry->next;
            const uint32_t holders = entry->resource != nullptr ? entry->resource->GetRefCount() : 0;
            // A use since the last look earns a fresh stamp. With idle age 1 and stamp 10, passes
            // 10 and 11 spare the entry, and pass 12 releases it because 12 - 10 > 1.
            if (holders <= 1 && entry->referenced) {
                entry->referenced = false;
                entry->stamp = mPassCounter;
            } else if (holders > 1) {
                // Marks a resource held elsewhere as used, so its idle time starts only at the
                // first pass after the other holders have gone.
                entry->referenced = true;
            }
            if (holders <= 1 && (force || mPassCounter - entry->stamp > mBehavior[kIdleAge])) {
                ReleaseEntry(entry);
                released = true;
                if (!force && mEntryCount <= mResourceLimit) {
                    // The entry is freed by now; the flag also keeps the rotation below from
                    // touching it.
                    limitReached = true;
                    break;
                }
            } else if (g < kGenerations - 1) {
                // Surviving counts even for a resource held elsewhere, so long-held ones drift
                // into the rarely examined generations. The last generation has nowhere to promote
                // to and does not count.
                ++entry->age;
                if (entry->age >= static_cast<uint8_t>(mBehavior[kPromotion0 + g])) {
                    Unlink(list, entry);
                    entry->age = 0;
                    entry->generation = static_cast<uint8_t>(g + 1);
                    // The next generation is walked later in this same call if it is selected, so
                    // a promoted entry can be examined twice in one pass.
                    PushBack(mGenerations[g + 1], entry);
                }
            }
            entry = following;
        }
        // The next pass starts with the entries this one did not reach.
        if (!limitReached && entry != nullptr) {
            RotateFront(list, entry);
        }
    }
    ++mPassCounter;
    return released;
}
