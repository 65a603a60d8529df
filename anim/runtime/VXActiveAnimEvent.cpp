/*
 * Turns the movement of a request's position between two updates into an ordered run of event keys
 * and hands them to handlers. AnimUpdate advances the request, then picks the locomotion or the
 * default walk. Each walk notes the length of the event key list, appends the passed keys behind
 * that mark, dispatches from it and trims the list back. Last position, loop count and started
 * flag carry over between updates, so InitChannelNetwork should run before the first AnimUpdate to
 * make the first interval begin at the request's own position.
 */
#include "anim/runtime/VXActiveAnimEvent.h"

#include <cstdint>
#include <limits>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"
#include "anim/runtime/VXPath.h"
#include "framework/VXCOM.h"

namespace nVXSceneDBAnim {

namespace {

// Gives an empty holder when there is no VXCOM object, so users of the result test for null.
template <typename T> cKJAutoRefCount<T> Make(uint32_t clsid, uint32_t iid) {
    cKJAutoRefCount<T> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

// Each built-in key is made once and reused; the ticks given here are overwritten before the key
// is added to the list.
cKJAutoRefCount<cIEventKey> BuiltInKey(uint32_t type, float ticks) {
    cKJAutoRefCount<cIEventKey> key = Make<cIEventKey>(cEventKey::kCLSID, cIEventKey::kIID);
    if (key != nullptr) {
        key->SetType(type);
        key->SetTicks(ticks);
    }
    return key;
}

// The ticks since the last update (or the request's start while there was none), in 64 bits so that the
// unset value never overflows the difference; 0 when neither is set.
int32_t ElapsedTicks(int32_t ticks, int32_t lastUpdate, int32_t start) {
    // With ticks 100, no last update and a start of 40 the result is 60. A difference of
    // 2147483657 is cut to 2147483647.
    const int32_t since = lastUpdate != cIChoreoRequest::kUnsetTicks ? lastUpdate : start;
    if (since == cIChoreoRequest::kUnsetTicks) {
        return 0;
    }
    const int64_t elapsed = static_cast<int64_t>(ticks) - static_cast<int64_t>(since);
    if (elapsed > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (elapsed < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(elapsed);
}

} // namespace

// The never-ending value in mEndTicks also marks that the end has not been reported yet.
cActiveAnimEvent::cActiveAnimEvent()
    : mLastUpdateTicks(cIChoreoRequest::kUnsetTicks),
      mEmptyChannel(Make<cIEventChannel>(cEventChannel::kCLSID, cIEventChannel::kIID)),
      mEndKey(BuiltInKey(kEventTypeRequestEnd, 0.0f)), mBoundaryKey(BuiltInKey(kEventTypeBoundary, 0.0f)),
      mFadeOutKey(BuiltInKey(kEventTypeFadeOutStart, kNoFadeTicks)),
      mAbortKey(BuiltInKey(kEventTypeAborted, 0.0f)), mEndTicks(cIChoreoRequest::kNeverEndingTicks) {}

cActiveAnimEvent::~cActiveAnimEvent() {
    // The keys may sit in the list; drop them there before letting them go.
    RemoveAllEventKeys();
}

bool cActiveAnimEvent::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIActiveAnimEvent::kIID) {
        *out = static_cast<cIActiveAnimEvent*>(this);
        AddRef();
        return true;
    }
    return cActiveAnim::QueryInterface(iid, out);
}

void cActiveAnimEvent::InitChannelNetwork() {
    if (cIChoreoRequest* request = ChoreoRequest()) {
        mPosition = request->CurrentDataSourceParam();
        mLoops = request->NumLoops();
    }
}

void cActiveAnimEvent::TimeAdjustment(int32_t deltaTicks) {
    // The marker values must not move: a shifted mEndTicks would make the end look already
    // reported, and a shifted mLastUpdateTicks would be taken for a real update time.
    if (mLastUpdateTicks != cIChoreoRequest::kUnsetTicks) {
        mLastUpdateTicks += deltaTicks;
    }
    if (mEndTicks != cIChoreoRequest::kNeverEndingTicks) {
        mEndTicks += deltaTicks;
    }
    cActiveAnim::TimeAdjustment(deltaTicks);
}

void cActiveAnimEvent::AnimUpdate(int32_t ticks) {
    // Held: a handler may end the request while its events are dispatched.
    cKJAutoRefCount<cIChoreoRequest> request(ChoreoRequest());
    if (request == nullptr) {
        // Recorded even without a request, so that a later update measures its elapsed ticks from
        // here.
        mLastUpdateTicks = ticks;
        return;
    }
    // Must precede the walks, which read the position, start and expiry that belong to this tick.
    request->AnimUpdate(ticks);
    cKJAutoRefCount<cIChoreoRequestLoco> loco;
    if (request->QueryInterface(cIChoreoRequestLoco::kIID, loco.AsPPVoidParam()) && loco != nullptr) {
        AnimUpdateLoco(ticks, loco);
    } else {
        AnimUpdateDefault(ticks);
    }
}

bool cActiveAnimEvent::HasEventHandler(const cIChoreoRequest* request) const {
    const cIChoreoQueue* queue = request->ChoreoQueue();
    return request->EventHandler() != nullptr || (queue != nullptr && queue->NumEventHandlers() > 0);
}

int32_t cActiveAnimEvent::StartIndex(const cIChoreoRequest* request, const cIEventChannel* channel,
                                     float previous, bool backward, bool* first) {
    const bool started = request->HasStartTicksPassed();
    *first = false;
    // Take keys at 0, 10 and 20 and a previous position of 10. Forward, the first update starts at
    // index 1, which includes the key at 10, and later ones at index 2. Backward, the first starts
    // at index 1 and later ones at index 0. A backward result of -1 means no key is left on that
    // side.
    if (mStarted != started) {
        mStarted = started;
        *first = true;
        return backward ? static_cast<int32_t>(channel->IndexOfEventKeyGreaterThanTime(previous, 0)) - 1
                        : static_cast<int32_t>(channel->IndexOfEventKeyGreaterThanOrEqualToTime(previous, 0));
    }
    return backward ? static_cast<int32_t>(channel->IndexOfEventKeyGreaterThanOrEqualToTime(previous, 0)) - 1
                    : static_cast<int32_t>(channel->IndexOfEventKeyGreaterThanTime(previous, 0));
}

void cActiveAnimEvent::Dispatch(cIChoreoRequest* request, int32_t ticks, float position, float delta,
                                float duration, bool backward, uint32_t firstIndex) {
    const int32_t elapsed = ElapsedTicks(ticks, mLastUpdateTicks, request->StartTicks());
    cIEventKeyList* keys = EventKeyList();
    // The request's own handler shuts out the queue's handlers. Handlers get the whole list and
    // must read from firstIndex, as earlier entries do not belong to this update.
    if (cIEventHandler* handler = request->EventHandler()) {
        handler->HandleEvents(ticks, elapsed, position, delta, duration, backward, keys, firstIndex, request);
    } else if (cIChoreoQueue* queue = request->ChoreoQueue()) {
        // The number is read again on each pass because a handler may change the queue's list, and
        // the reference below keeps the current handler alive during its call.
        for (uint32_t i = 0; i < queue->NumEventHandlers(); ++i) {
            cKJAutoRefCount<cIEventHandler> each(queue->EventHandler(i));
            if (each != nullptr) {
                each->HandleEvents(ticks, elapsed, position, delta, duration, backward, keys, firstIndex,
                                   request);
            }
        }
    }
    RemoveTailEventKeys(firstIndex);
}

void cActiveAnimEvent::Record(int32_t ticks, const cIChoreoRequest* request) {
    mLastUpdateTicks = ticks;
    // Runs after the walk, so during a walk mLoops still holds the previous update's count.
    mLoops = request->NumLoops();
}

void cActiveAnimEvent::AnimUpdateDefault(int32_t ticks) {
    cIChoreoRequest* request = ChoreoRequest();
    if (request == nullptr) {
        mLastUpdateTicks = ticks;
        return;
    }
    const float d = mPosition;
    const float e = request->CurrentDataSourceParam();
    // The position moves on even if the update returns early below, so keys passed without a
    // handler are not delivered late when one appears.
    mPosition = e;
    cIAnimResource* resource = request->AnimResource();
    if (resource == nullptr) {
        Record(ticks, request);
        return;
    }
    // Without a handler nothing is collected.
    if (!HasEventHandler(request)) {
        Record(ticks, request);
        return;
    }
    const float c = resource->DurationTicks();
    const cIEventChannel* channel = resource->EventChannel();
    if (channel == nullptr) {
        channel = mEmptyChannel;
    }
    if (channel == nullptr) {
        Record(ticks, request);
        return;
    }
    const bool backward = request->Speed() < 0.0f;
    // Entries from this index on belong to this update.
    const uint32_t h = NumEventKeys();
    bool first = false;
    // Called even before the start, because it also keeps mStarted up to date.
    const int32_t n = StartIndex(request, channel, d, backward, &first);
    // The request ends in this update: keys beyond its end position are left out.
    const bool ending = mEndTicks == cIChoreoRequest::kNeverEndingTicks && request->IsExpired() &&
                        request->ActualEndTicks() != cIChoreoRequest::kNeverEndingTicks;
    const float v = request->EndPortionCompleted();
    // The position where the request ends. With a duration of 1000 and an end portion of 0.25 it
    // is 250 forward and 750 backward.
    const float w = backward ? c * (1.0f - v) : c * v;
    float delta = e - d;
    // The abort comes before every key of its update.
    if (request->IsAborted() && !mAbortReported && mAbortKey != nullptr) {
        mAbortReported = true;
        mAbortKey->SetTicks(e);
        AddEventKey(mAbortKey);
    }
    if (mStarted) {
        // The unset value lies far beyond the end in the playing direction, and pendingFade takes
        // it to mean there is nothing to place.
        const float unsetFade = backward ? -kNoFadeTicks : kNoFadeTicks;
        float fade = unsetFade;
        if (!mFadeOutReported && request->HasFadeOutStartTicksPassed() && mFadeOutKey != nullptr) {
            mFadeOutReported = true;
            fade = request->ActualFadeOutDataSourceParam();
            mFadeOutKey->SetTicks(fade);
        }
        auto pendingFade = [&]() {
            // Resetting the value makes repeated calls harmless, so the walks can call this after
            // each loop to catch a fade-out that no key followed.
            if (fade != unsetFade) {
                AddEventKey(mFadeOutKey);
                fade = unsetFade;
            }
        };
        // The fade-out takes its place before the first key it does not follow in the playing direction.
        auto visit = [&](uint32_t index, bool placeFade, bool add) {
            cIEventKey* key = const_cast<cIEventChannel*>(channel)->EventKey(index);
            if (key == nullptr) {
                return;
            }
            // With a fade-out at 30 and keys at 20 and 40, the order is 20, fade-out, 40. At equal
            // positions the fade-out goes first. A key that is itself left out still fixes the
            // fade-out's place.
            if (placeFade && fade != unsetFade && (backward ? fade >= key->Ticks() : fade <= key->Ticks())) {
                pendingFade();
            }
            if (add) {
                AddEventKey(key);
            }
        };
        const uint32_t count = channel->NumEventKeys();
        // When one update both wraps and ends, the previous loop count tells on which side the end
        // lies: 1 or less puts it before the wrap, more puts it after.
        const bool lastLoop = ending && mLoops <= 1;
        if (!backward) {
            // Once the last position has reached the end position nothing more is due, unless
            // another loop was left or this is the first update.
            if (d < w || mLoops > 1 || first) {
                // Playing forward, a position that went down is read as one pass over the end of
                // the animation.
                if (d <= e) {
                    // An unmoved position has had its keys reported already, except on the first
                    // update.
                    if (d < e || first) {
                        const uint32_t end =
                            channel->IndexOfEventKeyGreaterThanTime(e, static_cast<uint32_t>(n));
                        for (uint32_t i = static_cast<uint32_t>(n); i < end; ++i) {
                            const cIEventKey* key = channel->EventKey(i);
                            visit(i, true, !(ending && key->Ticks() > w));
                        }
                    }
                    pendingFade();
                    // The d < e test keeps a position resting at the end from reporting the
                    // boundary again, and the w test drops it when the request ends earlier.
                    if (e >= c && (!ending || c <= w) && d < e && mBoundaryKey != nullptr) {
                        mBoundaryKey->SetTicks(c);
                        AddEventKey(mBoundaryKey);
                    }
                } else {
                    // From 900 to 100 with a duration of 1000, -800 becomes 200.
                    delta += c;
                    // In that example a fade-out at 950 lies before the wrap and one at 50 after
                    // it. Without this test the one at 50 would be placed at once, ahead of the
                    // keys from 900 on.
                    const bool fadeBeforeWrap = fade > e;
                    for (uint32_t i = static_cast<uint32_t>(n); i < count; ++i) {
                        const cIEventKey* key = channel->EventKey(i);
                        visit(i, fadeBeforeWrap, !(lastLoop && key->Ticks() > w));
                    }
                    // No key followed the fade-out before the wrap, so it goes in ahead of the
                    // boundary.
                    if (fade > e) {
                        pendingFade();
                    }
                    if (!(lastLoop && c > w) && mBoundaryKey != nullptr) {
                        mBoundaryKey->SetTicks(c);
                        AddEventKey(mBoundaryKey);
                    }
                    const uint32_t end = channel->IndexOfEventKeyGreaterThanTime(e, 0);
                    for (uint32_t i = 0; i < end; ++i) {
                        const cIEventKey* key = channel->EventKey(i);
                        // If the request ends at 50 after the wrap, a key at 20 is added and one
                        // at 80 is not. If it ended before the wrap, no key here is added.
                        visit(i, true, !ending || (mLoops > 1 && key->Ticks() <= w));
                    }
                    pendingFade();
                }
            }
        } else if (d > w || mLoops > 1 || first) {
            // Delta is turned into a positive distance here, while the backward flag carries the
            // direction.
            delta = d - e;
            if (d >= e) {
                if (d > e || first) {
                    const int32_t end =
                        static_cast<int32_t>(channel->IndexOfEventKeyGreaterThanOrEqualToTime(e, 0));
                    // The key at the current position is included; the next update's StartIndex
                    // leaves it out. The indices are signed because the start may be -1.
                    for (int32_t i = n; i >= end && i >= 0; --i) {
                        const cIEventKey* key = channel->EventKey(static_cast<uint32_t>(i));
                        visit(static_cast<uint32_t>(i), true, !(ending && key->Ticks() < w));
                    }
                }
                pendingFade();
                if (e <= 0.0f && (!ending || 0.0f >= w) && d > e && mBoundaryKey != nullptr) {
                    mBoundaryKey->SetTicks(0.0f);
                    AddEventKey(mBoundaryKey);
                }
            } else {
                delta += c;
                // From 100 down to 900 a fade-out at 50 comes before the wrap and one at 950 after
                // it.
                const bool fadeBeforeWrap = fade < e;
                for (int32_t i = n; i >= 0; --i) {
                    const cIEventKey* key = channel->EventKey(static_cast<uint32_t>(i));
                    visit(static_cast<uint32_t>(i), fadeBeforeWrap, !(lastLoop && key->Ticks() < w));
                }
                if (fade < e) {
                    pendingFade();
                }
                if (!(lastLoop && 0.0f < w) && mBoundaryKey != nullptr) {
                    mBoundaryKey->SetTicks(0.0f);
                    AddEventKey(mBoundaryKey);
                }
                const int32_t end =
                    static_cast<int32_t>(channel->IndexOfEventKeyGreaterThanOrEqualToTime(e, 0));
                // After the wrap the walk restarts at the last key. An empty channel gives -1
                // here, and the loop does not run.
                for (int32_t i = static_cast<int32_t>(count) - 1; i >= end && i >= 0; --i) {
                    const cIEventKey* key = channel->EventKey(static_cast<uint32_t>(i));
                    visit(static_cast<uint32_t>(i), true, !ending || (mLoops > 1 && key->Ticks() >= w));
                }
                pendingFade();
            }
        }
    }
    // The end, once.
    if (ending && mEndKey != nullptr) {
        // Replacing the never-ending value makes the ending test fail from the next update on. The
        // end key goes in last, at the stopping position after an abort and otherwise at the
        // computed end.
        mEndTicks = request->ActualEndTicks();
        mEndKey->SetTicks(request->IsAborted() ? e : w);
        AddEventKey(mEndKey);
    }
    if (NumEventKeys() > h) {
        Dispatch(request, ticks, e, delta, c, backward, h);
    }
    RemoveTailEventKeys(h);
    // The plain request pointer is still valid after the handlers ran, because AnimUpdate holds a
    // reference throughout.
    Record(ticks, request);
}

void cActiveAnimEvent::AnimUpdateLoco(int32_t ticks, cIChoreoRequestLoco* request) {
    if (request == nullptr) {
        mLastUpdateTicks = ticks;
        return;
    }
    cIPath* path = request->Path();
    const cIEventChannel* channel = request->EventChannel();
    if (path == nullptr || request->LocoSequence() == cIChoreoRequestLoco::kLocoSequenceNoEvents ||
        channel == nullptr || channel->NumEventKeys() == 0) {
        Record(ticks, request);
        return;
    }
    const float length = path->PathLength();
    const float d = mPosition;
    const float e = request->CurrentDataSourceParam();
    mPosition = e;
    if (!HasEventHandler(request)) {
        Record(ticks, request);
        return;
    }
    const uint32_t h = NumEventKeys();
    bool first = false;
    // Locomotion is walked forward only, with no wrap and no built-in events.
    const int32_t n = StartIndex(request, channel, d, false, &first);
    // On a path of length 200 with an end portion of 0.5, keys beyond 100 are left out even if the
    // distance goes further.
    const float limit = length * request->EndPortionCompleted();
    if (mStarted && (e - d > 0.0f || first)) {
        const uint32_t end = channel->IndexOfEventKeyGreaterThanTime(e, static_cast<uint32_t>(n));
        for (uint32_t i = static_cast<uint32_t>(n); i < end; ++i) {
            cIEventKey* key = const_cast<cIEventChannel*>(channel)->EventKey(i);
            if (key != nullptr && key->Ticks() <= limit) {
                AddEventKey(key);
            }
        }
    }
    if (NumEventKeys() > h) {
        // The path length takes the place of the duration in the handler call.
        Dispatch(request, ticks, e, e - d, length, false, h);
    }
    RemoveTailEventKeys(h);
    Record(ticks, request);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimEvent() {
    // The object is returned with a count of 0, so the caller takes the first reference.
    return static_cast<nVXSceneDBAnim::cIActiveAnimEvent*>(new nVXSceneDBAnim::cActiveAnimEvent());
}

uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimEventCLSID() {
    return nVXSceneDBAnim::cActiveAnimEvent::kCLSID;
}
