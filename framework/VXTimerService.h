#pragma once

#include <cstdint>

#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"
#include "system/KJTimer.h"

// The program's frame clock, in milliseconds. Once per frame it advances by the real time that passed,
// but never by more than the maximum interval, so that a long stall (loading, a modal dialog, a debugger)
// does not make time-driven code jump. It counts only while the framework ticks it.
//
// Main thread only.
class cIVXTimerService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x48E9562E;

    // The frame time: milliseconds counted by the ticks so far. Wraps after 2^32 ms.
    virtual uint32_t Now() = 0;
    // Milliseconds the last frame added to Now.
    virtual uint32_t LastInterval() = 0;
    virtual uint32_t FramesGoneBy() = 0;
    // The most one frame may add (2000 ms unless set).
    virtual void SetMaxInterval(uint32_t milliseconds) = 0;

protected:
    ~cIVXTimerService() = default;
};

// The timer service. Init puts it on the framework's tick list and starts its stopwatch; every OnTick
// is one frame. After a clamped frame the lost time is kept in an offset, so the next frames go on
// smoothly from the clamped clock instead of catching up.
class cVXTimerService : public cKJSystemService, public cIVXTimerService {
public:
    static constexpr uint32_t kServiceID = 0x68E9565A;
    static constexpr int32_t kServicePriority = -1999999;
    static constexpr uint32_t kDefaultMaxInterval = 2000;

    cVXTimerService();
    ~cVXTimerService() override = default;

    // cIVXTimerService::kIID gives the timer interface; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    uint32_t Now() override;
    uint32_t LastInterval() override;
    uint32_t FramesGoneBy() override;
    void SetMaxInterval(uint32_t milliseconds) override;
    // Replaces the milliseconds added to every stopwatch reading. Moving the clock back makes the next
    // frame count as a stall, which the maximum interval clamps.
    virtual void Adjust(int32_t milliseconds);

    // False when no framework is installed.
    bool Init() override;
    bool Shutdown() override;
    // Advances the clock by one frame; the frame number is not used.
    bool OnTick(uint32_t frame) override;

protected:
    // The stopwatch reading in milliseconds. Tests drive the clock through it.
    virtual uint32_t ReadStopwatch();

private:
    uint32_t mNow = 0;
    uint32_t mLastInterval = 0;
    uint32_t mLastReading = 0;
    uint32_t mFramesGoneBy = 0;
    int32_t mOffset = 0;
    uint32_t mMaxInterval = kDefaultMaxInterval;
    cKJTimer mStopwatch{cKJTimer::kMilliseconds};
};
