#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "scenegraph/core/VXSGExtension.h"

namespace nVXNumerics {
class cIPerlinNoise;
}

// The services of the animation runtime around the choreography queues: the animation manager and its
// timer, the animation system service and the event handlers. The runtime's classes implement them; the
// operations listed are those the animation library and the running animations use.
namespace nVXSceneDBAnim {

class cIAnimResource;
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

// The animation system service, found through GetSystemService with kServiceID: registers the
// animation resource and scene classes, caches loaded animation resources (a permanent list and a list
// evicted least recently used first, beyond a size limit), switches rotation frame sampling and owns the
// shared noise generator.
class cISceneDBAnimSystem : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kServiceID = 0xBAFEED76;
    static constexpr uint32_t kIID = 0xFAFEED6C;

    // Registers the animation resource and scene class ids with the scene-graph system service.
    virtual void Init() = 0;
    // Finds a resource already in the caches by id and name; false when it is not cached.
    virtual bool CachedAnimResource(uint32_t animID, const char* name, cIAnimResource** resource) const = 0;
    // Puts the resource at the head of the least-recently-used list (a permanent one is left alone).
    virtual void UpdateCache(cIAnimResource* resource) = 0;
    // Moves the resource to the permanent list, which is never evicted.
    virtual void AddToPermanentCache(cIAnimResource* resource) = 0;
    virtual void RemoveFromCache(cIAnimResource* resource) = 0;
    // Switches every rotation channel between nearest-frame sampling and interpolation between frames.
    virtual void SetFrameSamplingEnabled(bool enabled) = 0;
    virtual nVXNumerics::cIPerlinNoise* Noise() const = 0;

protected:
    ~cISceneDBAnimSystem() = default;
};

} // namespace nVXSceneDBAnim
