#pragma once

#include <cstdint>

#include "anim/runtime/VXActiveAnimBase.h"
#include "framework/KJAutoRefCount.h"

namespace nVXSceneDBAnim {

class cIChoreoRequestLoco;
class cIEventChannel;
class cIEventKey;

// The running animation that plays an animation's event channel: as the request's position moves, it
// collects every event key passed since its last update, with the built-in fade-out, end, boundary and
// abort events in their place, and hands them to the request's event handler or, without one, to each
// event handler of the queue. A locomotion request's own event channel is walked by distance along its
// path instead. Each built-in event is reported at most once; collected keys are removed after dispatch.
class cActiveAnimEvent final : public cActiveAnim, public virtual cIActiveAnimEvent {
public:
    static constexpr uint32_t kCLSID = 0xC8EBFF4D;
    // Event types of the built-in keys.
    static constexpr uint32_t kEventTypeRequestEnd = 3;
    static constexpr uint32_t kEventTypeBoundary = 6;
    static constexpr uint32_t kEventTypeFadeOutStart = 7;
    static constexpr uint32_t kEventTypeAborted = 0xFFFFFFFF;
    // The position of a fade-out that has not begun.
    static constexpr float kNoFadeTicks = 2147483392.0f;

    cActiveAnimEvent();
    cActiveAnimEvent(const cActiveAnimEvent&) = delete;
    cActiveAnimEvent& operator=(const cActiveAnimEvent&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cActiveAnim::AddRef(); }
    uint32_t Release() override { return cActiveAnim::Release(); }
    // Advances the request, then walks its events (AnimUpdateLoco for a locomotion request).
    void AnimUpdate(int32_t ticks) override;
    // Shifts the last update and end ticks unless they are unset or open.
    void TimeAdjustment(int32_t deltaTicks) override;
    // Takes the request's position and loop count as the starting point.
    void InitChannelNetwork() override;

    // The events of an animation request between the last position and the current one.
    virtual void AnimUpdateDefault(int32_t ticks);
    // The events of a locomotion request's channel between the last distance and the current one, up to
    // the path length times the end portion.
    virtual void AnimUpdateLoco(int32_t ticks, cIChoreoRequestLoco* request);

    int32_t LastUpdateTicks() const { return mLastUpdateTicks; }
    float Position() const { return mPosition; }

private:
    ~cActiveAnimEvent() override;

    // Whether the request or its queue has an event handler.
    bool HasEventHandler(const cIChoreoRequest* request) const;
    // The start index of this update's search: keys at the last position belong to the previous update,
    // except on the first update after the start. Sets `first` on that one.
    int32_t StartIndex(const cIChoreoRequest* request, const cIEventChannel* channel, float previous,
                       bool backward, bool* first);
    // Hands the keys from `firstIndex` on to the handlers, then removes them.
    void Dispatch(cIChoreoRequest* request, int32_t ticks, float position, float delta, float duration,
                  bool backward, uint32_t firstIndex);
    void Record(int32_t ticks, const cIChoreoRequest* request);

    int32_t mLastUpdateTicks;
    float mPosition = 0.0f;
    cKJAutoRefCount<cIEventChannel> mEmptyChannel;
    cKJAutoRefCount<cIEventKey> mEndKey;
    cKJAutoRefCount<cIEventKey> mBoundaryKey;
    cKJAutoRefCount<cIEventKey> mFadeOutKey;
    cKJAutoRefCount<cIEventKey> mAbortKey;
    bool mStarted = false;
    bool mFadeOutReported = false;
    int32_t mEndTicks;
    uint32_t mLoops = 1;
    bool mAbortReported = false;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimEvent();
uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimEventCLSID();
