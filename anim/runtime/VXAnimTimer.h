#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimServices.h"
#include "system/KJTimer.h"

namespace nVXSceneDBAnim {

class cIAnimManagerFull;

// The whole interface of the animation timer, of which cIAnimTimer is the part the
// animation library uses. Positions must be below the matching count.
class cIAnimTimerFull : public virtual cIAnimTimer {
public:
    static constexpr uint32_t kIID = 0x3AFEF2ED;

    using tTimeAdjustmentFunction = void (*)(int32_t adjustment);

    virtual void Start() = 0;
    // Keeps the reading.
    virtual void Stop() = 0;
    // Frame time = `ticks`, fraction and last elapsed 0, the stopwatch stopped and cleared.
    virtual void Reset(int32_t ticks) = 0;
    // Advances the frame time from the stopwatch and returns it.
    virtual int32_t UpdateFrameTime() = 0;
    // Borrowed; no duplicate check. Only a manager's SetAnimTimer calls these two.
    virtual void AddAnimManager(cIAnimManagerFull* manager) = 0;
    virtual void RemoveAnimManager(int32_t index) = 0;
    virtual void AddTimeAdjustmentFunction(tTimeAdjustmentFunction function) = 0;
    virtual void RemoveTimeAdjustmentFunction(uint32_t index) = 0;
    virtual bool IsRunning() const = 0;
    virtual int32_t FrameTime() const = 0;
    // The stopwatch reading in milliseconds.
    virtual int32_t ElapsedTime() const = 0;
    virtual cIAnimManagerFull* AnimManager(int32_t index) const = 0;
    virtual int32_t IndexOfAnimManager(const cIAnimManagerFull* manager) const = 0;
    virtual uint32_t NumAnimManagers() const = 0;
    virtual tTimeAdjustmentFunction TimeAdjustmentFunction(uint32_t index) const = 0;
    virtual int32_t IndexOfTimeAdjustmentFunction(tTimeAdjustmentFunction function) const = 0;
    virtual uint32_t NumTimeAdjustmentFunctions() const = 0;

protected:
    ~cIAnimTimerFull() = default;
};

// The clock of animation: a millisecond stopwatch scaled by the speed, at most 100 ms per update, the
// fraction of a tick carried, and a restart before 1,036,800,000 ticks that tells every manager and
// function how far it jumped back. The count is single-threaded. ElapsedTime is the seam through which
// tests drive time.
class cAnimTimer : public virtual cIAnimTimerFull {
public:
    static constexpr uint32_t kCLSID = 0xFAFEF2F2;
    // The most real time one update adds, in milliseconds.
    static constexpr int32_t kMaxDeltaMilliseconds = 100;
    // Twelve days of milliseconds.
    static constexpr int32_t kRestartTicks = 1036800000;

    cAnimTimer() = default;
    cAnimTimer(const cAnimTimer&) = delete;
    cAnimTimer& operator=(const cAnimTimer&) = delete;

    // Ids 1 and kIID; false for others.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;

    void Start() override { mStopwatch.Start(); }
    void Stop() override { mStopwatch.Stop(); }
    void Reset(int32_t ticks) override;
    // A non-finite speed keeps the old one.
    void SetSpeed(float speed) override;
    int32_t UpdateFrameTime() override;
    void AddAnimManager(cIAnimManagerFull* manager) override { mManagers.push_back(manager); }
    void RemoveAnimManager(int32_t index) override;
    void AddTimeAdjustmentFunction(tTimeAdjustmentFunction function) override {
        mFunctions.push_back(function);
    }
    void RemoveTimeAdjustmentFunction(uint32_t index) override;
    bool IsRunning() const override { return mStopwatch.IsTimerRunning(); }
    float Speed() const override { return mSpeed; }
    int32_t FrameTime() const override { return mFrameTime; }
    int32_t ElapsedTime() const override;
    cIAnimManagerFull* AnimManager(int32_t index) const override;
    int32_t IndexOfAnimManager(const cIAnimManagerFull* manager) const override;
    uint32_t NumAnimManagers() const override { return static_cast<uint32_t>(mManagers.size()); }
    tTimeAdjustmentFunction TimeAdjustmentFunction(uint32_t index) const override;
    int32_t IndexOfTimeAdjustmentFunction(tTimeAdjustmentFunction function) const override;
    uint32_t NumTimeAdjustmentFunctions() const override { return static_cast<uint32_t>(mFunctions.size()); }

    // Empties the functions, takes every manager off this timer (SetAnimTimer(null)), then stops.
    virtual ~cAnimTimer();

private:
    uint32_t mCount = 0;
    bool mDestroying = false;
    cKJTimer mStopwatch{cKJTimer::kMilliseconds};
    float mSpeed = 1.0f;
    int32_t mFrameTime = 0;
    float mFraction = 0.0f;
    int32_t mLastElapsed = 0;
    std::vector<cIAnimManagerFull*> mManagers;
    std::vector<tTimeAdjustmentFunction> mFunctions;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimTimer();
uint32_t VXCOM_nVXSceneDBAnim_cAnimTimerCLSID();
