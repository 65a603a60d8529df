#include "anim/runtime/VXAnimTimer.h"

#include <cmath>

#include "anim/runtime/VXAnimManager.h"

namespace nVXSceneDBAnim {

cAnimTimer::~cAnimTimer() {
    // Managers hold a counted reference: a release from them while this one goes must not delete again.
    mDestroying = true;
    mFunctions.clear();
    while (!mManagers.empty()) {
        const std::size_t before = mManagers.size();
        mManagers.front()->SetAnimTimer(nullptr);
        if (mManagers.size() == before) {
            mManagers.erase(mManagers.begin());
        }
    }
    Stop();
}

bool cAnimTimer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIAnimTimerFull::kIID)) {
        return false;
    }
    *out = static_cast<cIAnimTimerFull*>(this);
    AddRef();
    return true;
}

uint32_t cAnimTimer::Release() {
    if (mDestroying) {
        return 0;
    }
    if (mCount <= 1) {
        mCount = 0;
        delete this;
        return 0;
    }
    return --mCount;
}

void cAnimTimer::Reset(int32_t ticks) {
    mFrameTime = ticks;
    mFraction = 0.0f;
    mLastElapsed = 0;
    mStopwatch.Reset();
}

void cAnimTimer::SetSpeed(float speed) {
    if (std::isfinite(speed)) {
        mSpeed = speed;
    }
}

int32_t cAnimTimer::ElapsedTime() const {
    return static_cast<int32_t>(mStopwatch.GetElapsedTime());
}

int32_t cAnimTimer::UpdateFrameTime() {
    const int32_t now = ElapsedTime();
    int32_t delta = now - mLastElapsed;
    mLastElapsed = now;
    if (delta > kMaxDeltaMilliseconds) {
        delta = kMaxDeltaMilliseconds;
    }
    const float d = static_cast<float>(delta) * mSpeed + mFraction;
    const float whole = std::trunc(d);
    mFraction = d - whole;
    mFrameTime += static_cast<int32_t>(whole);
    if (mFrameTime >= kRestartTicks) {
        const int32_t adjustment = -mFrameTime;
        const bool running = IsRunning();
        Reset(0);
        if (running) {
            Start();
        }
        for (std::size_t i = 0; i < mManagers.size(); ++i) {
            mManagers[i]->TimeAdjustment(adjustment);
        }
        for (std::size_t i = 0; i < mFunctions.size(); ++i) {
            mFunctions[i](adjustment);
        }
    }
    return mFrameTime;
}

void cAnimTimer::RemoveAnimManager(int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < mManagers.size()) {
        mManagers.erase(mManagers.begin() + index);
    }
}

void cAnimTimer::RemoveTimeAdjustmentFunction(uint32_t index) {
    if (index < mFunctions.size()) {
        mFunctions.erase(mFunctions.begin() + index);
    }
}

cIAnimManagerFull* cAnimTimer::AnimManager(int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < mManagers.size() ? mManagers[index] : nullptr;
}

int32_t cAnimTimer::IndexOfAnimManager(const cIAnimManagerFull* manager) const {
    for (std::size_t i = 0; i < mManagers.size(); ++i) {
        if (mManagers[i] == manager) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

cIAnimTimerFull::tTimeAdjustmentFunction cAnimTimer::TimeAdjustmentFunction(uint32_t index) const {
    return index < mFunctions.size() ? mFunctions[index] : nullptr;
}

int32_t cAnimTimer::IndexOfTimeAdjustmentFunction(tTimeAdjustmentFunction function) const {
    for (std::size_t i = 0; i < mFunctions.size(); ++i) {
        if (mFunctions[i] == function) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimTimer() {
    return static_cast<nVXSceneDBAnim::cIAnimTimerFull*>(new nVXSceneDBAnim::cAnimTimer());
}

uint32_t VXCOM_nVXSceneDBAnim_cAnimTimerCLSID() {
    return nVXSceneDBAnim::cAnimTimer::kCLSID;
}
