#pragma once

#include <cstdint>

#include "anim/resources/VXAnimID.h"
#include "framework/VXUnknown.h"
#include "scenegraph/core/VXSGExtension.h"

class cIVXIStream;
class cIVXOStream;

namespace nVXNumerics {
class cIPerlinNoise;
}

namespace nVXSceneGraph {
class cISceneNode;
}

// The services of the animation runtime around the choreography queues: the animation manager and its
// timer, the animation system service and the event handlers. The runtime's classes implement them; the
// operations listed are those the animation library and the running animations use.
namespace nVXSceneDBAnim {

class cIAnimManagerFull;
class cIAnimResource;
class cIAnimTimerFull;
class cIChoreoQueue;
class cIChoreoRequest;
class cIEventKeyList;

// The clock that drives an animation manager's queues.
class cIAnimTimer : public virtual cIVXUnknown {
public:
    virtual void SetSpeed(float speed) = 0;
    // The speed factor as last set.
    virtual float Speed() const = 0;

protected:
    ~cIAnimTimer() = default;
};

// The per-scene extension that ticks the choreography queues: every queue of pass 0, then every queue of
// pass 1. Queues are borrowed; a queue on a pass's removal list leaves that pass at the next update. An
// extension of the scene node (the runtime's cIAnimManagerFull adds the rest of its operations).
class cIAnimManager : public virtual nVXSceneGraph::cIExtension {
public:
    static constexpr const char* kExtensionName = "anim_manager";

    // Takes the queue off the pass's removal list and appends it to the pass unless it is there already.
    virtual void AddChoreoQueueToPass(cIChoreoQueue* queue, uint32_t pass) = 0;
    // −1 when the queue is not in the pass.
    virtual int32_t IndexOfChoreoQueueInPass(const cIChoreoQueue* queue, uint32_t pass) const = 0;
    // Appends the queue to the pass's removal list unless it is there already.
    virtual void AddToPassRemovalList(cIChoreoQueue* queue, uint32_t pass) = 0;
    // Null when no timer drives the manager.
    virtual cIAnimTimer* AnimTimer() const = 0;

protected:
    ~cIAnimManager() = default;
};

// Receives the event keys that a running animation or request passes over. The keys from `firstIndex` to
// the end of `keys` are the new ones; `position`, `positionDelta` and `duration` are in the request's
// data-source units (ticks of the animation, or distance along a path).
class cIEventHandler : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3B4265F2;

    virtual void HandleEvents(int32_t ticks, int32_t elapsedTicks, float position, float positionDelta,
                              float duration, bool backward, cIEventKeyList* keys, uint32_t firstIndex,
                              cIChoreoRequest* request) = 0;

protected:
    ~cIEventHandler() = default;
};

// The animation system service, found through GetSystemService with kServiceID: the registry of the
// program's animation timers and managers, the caches of loaded animation resources (a permanent list and
// a list bounded by the resources' sizes, evicted least recently used first, with one id map that also
// remembers animations known to be missing), the follower lists (for each leader the eight animations
// most recently added as its followers) and the shared noise and random generators. Operations are in
// slot order. Pointers returned are borrowed unless said otherwise. Main thread only.
class cISceneDBAnimSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kServiceID = 0xBAFEED76;
    static constexpr uint32_t kIID = 0xFAFEED6C;
    // Places of a follower list.
    static constexpr uint32_t kNumFollowers = 8;

    // Positions are not checked: they stay below the count.
    virtual cIAnimTimerFull* AnimTimer(int32_t index) = 0;
    // Appends the timer with a reference; a timer may be added twice.
    virtual void AddAnimTimer(cIAnimTimerFull* timer) = 0;
    virtual void RemoveAnimTimer(int32_t index) = 0;
    // The first manager whose scene node is `node`, or null.
    virtual cIAnimManagerFull* AnimManager(const nVXSceneGraph::cISceneNode* node) = 0;
    virtual cIAnimManagerFull* AnimManager(int32_t index) = 0;
    virtual void AddAnimManager(cIAnimManagerFull* manager) = 0;
    // Removes the manager at the position; with `detach` it also leaves its timer, and the timer leaves
    // the service when no manager is left on it.
    virtual void RemoveAnimManager(int32_t index, bool detach) = 0;
    // Makes rotation channels sample whole frames instead of interpolating between keys.
    virtual void SetFrameSamplingEnabled(bool enabled) = 0;

    // Moves the resource into the permanent cache, which is never evicted.
    virtual void AddToPermanentCache(cIAnimResource* resource) = 0;
    // Remembers the id as an animation known to be missing, unless the cache map knows it already.
    virtual void AddToMissingAnimCache(const tAnimID& id) = 0;
    // Moves the resource to the head of the LRU list, adding it when it is not cached (then evicting
    // from the tail while the total is above the maximum); a permanent resource is left alone. `flag` is
    // not used.
    virtual void UpdateCache(cIAnimResource* resource, bool flag) = 0;
    virtual void RemoveFromCache(cIAnimResource* resource) = 0;
    // False for an id never seen. True with a null `*resource` for a known-missing animation or a name
    // that differs (without regard to case) from the resource's; else true with a new reference.
    virtual bool CachedAnimResource(const tAnimID& id, const char* name, cIAnimResource** resource) = 0;
    virtual cIAnimResource* LRUCacheHead() = 0;
    virtual cIAnimResource* LRUCacheTail() = 0;
    virtual void SetLRUCacheMaxSize(uint32_t size) = 0;
    virtual void ClearLRUCache() = 0;
    virtual void ClearPermanentCache() = 0;
    // Makes `follower` the leader's most recent follower. The names are not used.
    virtual void AddFollowerAnim(const tAnimID& leader, const tAnimID& follower, const char* leaderName,
                                 const char* followerName) = 0;
    virtual void ClearFollowerAnimList(const tAnimID& leader) = 0;
    virtual void ClearAllFollowerAnimLists() = 0;
    // Sets the touch and purge counts to 0.
    virtual void ResetPredictiveStats() = 0;
    // Merges the lists a stream holds into the current ones; false, merging nothing, for a stream that
    // ends early or announces impossible counts.
    virtual bool LoadPredictiveMapFromStream(cIVXIStream& stream) = 0;
    virtual bool SavePredictiveMapToStream(cIVXOStream& stream) = 0;

    virtual const cIAnimTimerFull* AnimTimer(int32_t index) const = 0;
    // -1 when absent.
    virtual int32_t IndexOfAnimTimer(const cIAnimTimerFull* timer) const = 0;
    virtual uint32_t NumAnimTimers() const = 0;
    virtual const cIAnimManagerFull* AnimManager(int32_t index) const = 0;
    // -1 when absent.
    virtual int32_t IndexOfAnimManager(const cIAnimManagerFull* manager) const = 0;
    virtual uint32_t NumAnimManagers() const = 0;
    virtual uint32_t LRUCacheMaxSize() const = 0;
    // Sums of the resources' sizes.
    virtual uint32_t LRUCacheSize() const = 0;
    virtual uint32_t PermanentCacheSize() const = 0;
    virtual uint32_t NumLRUAnimResources() const = 0;
    virtual uint32_t NumPermanentAnimResources() const = 0;
    // The leader's kNumFollowers ids, most recent first, empty ones behind; eight empty ids for a leader
    // without a list. Valid until the lists change.
    virtual const tAnimID* FollowerAnimList(const tAnimID& leader) const = 0;
    virtual uint32_t NumPredictiveMapEntries() const = 0;
    // Fills counts[n - 1] with the number of lists of n followers; returns the number of non-empty lists.
    virtual uint32_t NumFollowerAnimStats(uint32_t counts[kNumFollowers]) const = 0;
    virtual uint32_t NumPredictiveTouches() const = 0;
    virtual uint32_t NumPredictivePurges() const = 0;
    // The shared noise generator, made and initialised on the first call.
    virtual nVXNumerics::cIPerlinNoise* Noise() const = 0;
    virtual uint32_t RandomInt() const = 0;
    // Uniform in [0, 1] (single-precision rounding can give exactly 1).
    virtual float RandomFraction() const = 0;

protected:
    ~cISceneDBAnimSystem() = default;
};

} // namespace nVXSceneDBAnim
