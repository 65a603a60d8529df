#pragma once

#include <cstdint>

#include "framework/VXCOM.h"

namespace vx::testing {

// The process's COM object for the length of a test, on a made-up clock: each wait for the next id second
// moves the clock on by a second at once, so ids come without sleeping, and the clock second of an id
// tells how many ids were handed out before it. RealInit makes it the object VXCOM() answers; when it
// goes, the module director forgets it again.
class ClockedCOM : public cVXCOM {
public:
    static constexpr uint32_t kClockMask = 0x1FFFFFFF;

    ClockedCOM() { RealInit(); }
    ~ClockedCOM() override { RealShutdown(); }

    // The ids others took from this object while `work` ran: the two ids taken around it are one clock
    // second apart for each id handed out in between, and one more.
    template <typename Work> uint32_t IdsTakenBy(Work&& work) {
        uint32_t before = 0;
        uint32_t after = 0;
        CreateGuid(&before);
        work();
        CreateGuid(&after);
        return ((after & kClockMask) - (before & kClockMask) - 1) & kClockMask;
    }

protected:
    void ReadClocks(int64_t& wallTime, int64_t& idClock) override {
        wallTime = mWallTime;
        idClock = mIdClock;
    }
    void WaitForClock() override {
        ++mWallTime;
        ++mIdClock;
    }

private:
    int64_t mWallTime = 1700000000;
    int64_t mIdClock = 0x0ABCDEF0;
};

} // namespace vx::testing
