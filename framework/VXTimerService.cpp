#include "framework/VXTimerService.h"

#include "framework/VXFrameWork.h"

cVXTimerService::cVXTimerService() : cKJSystemService(kServiceID, kServicePriority) {}

bool cVXTimerService::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXTimerService::kIID) {
        *out = static_cast<cIVXTimerService*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXTimerService::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXTimerService::Release() {
    return cKJSystemService::Release();
}

uint32_t cVXTimerService::Now() {
    return mNow;
}

uint32_t cVXTimerService::LastInterval() {
    return mLastInterval;
}

uint32_t cVXTimerService::FramesGoneBy() {
    return mFramesGoneBy;
}

void cVXTimerService::SetMaxInterval(uint32_t milliseconds) {
    mMaxInterval = milliseconds;
}

void cVXTimerService::Adjust(int32_t milliseconds) {
    mOffset = milliseconds;
}

bool cVXTimerService::Init() {
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr) {
        return false;
    }
    framework->AddToTick(this);
    mStopwatch.Start();
    return true;
}

bool cVXTimerService::Shutdown() {
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->RemoveFromTick(this);
    }
    return true;
}

bool cVXTimerService::OnTick(uint32_t) {
    const uint32_t reading = ReadStopwatch();
    mLastReading = reading;
    // All of this is modulo 2^32, so the clock carries on across the stopwatch's wrap; a reading behind
    // the clock gives a huge interval and is clamped like a stall.
    const uint32_t adjusted = reading + static_cast<uint32_t>(mOffset);
    mLastInterval = adjusted - mNow;
    if (mLastInterval > mMaxInterval) {
        mLastInterval = mMaxInterval;
        mNow += mMaxInterval;
        mOffset = static_cast<int32_t>(mNow - reading);
    } else {
        mNow = adjusted;
    }
    ++mFramesGoneBy;
    return true;
}

uint32_t cVXTimerService::ReadStopwatch() {
    return mStopwatch.GetElapsedTime();
}
