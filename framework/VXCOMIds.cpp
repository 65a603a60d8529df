#include <ctime>

#include "framework/VXCOM.h"
#include "system/KJCriticalSection.h"
#include "system/KJThread.h"

namespace {

constexpr uint32_t kIdClockMask = 0x1FFFFFFF;
constexpr int kIdClockShift = 29;
constexpr uint32_t kIdsPerSecond = 8;
constexpr uint32_t kClockWaitMicroseconds = 250000;

// Days from 1 January 1970 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

uint32_t MakeId(uint32_t topBits, int64_t clock) {
    return (topBits << kIdClockShift) | (static_cast<uint32_t>(clock) & kIdClockMask);
}

} // namespace

int64_t cVXCOM::IdClockAt(int64_t time) {
    // Date and time of day come from one reading, so a call at midnight cannot mix two days.
    const time_t moment = static_cast<time_t>(time);
    struct tm local {};
    localtime_r(&moment, &local);
    const int64_t days =
        DaysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) - DaysFromCivil(1997, 2, 2);
    return days * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

void cVXCOM::ReadClocks(int64_t& wallTime, int64_t& idClock) {
    wallTime = static_cast<int64_t>(::time(nullptr));
    idClock = IdClockAt(wallTime);
}

void cVXCOM::WaitForClock() {
    cKJThread::SleepCurrentThread(kClockWaitMicroseconds);
}

int64_t cVXCOM::WaitForIdClock(int64_t& wallTime) {
    int64_t idClock = 0;
    ReadClocks(wallTime, idClock);
    while (wallTime < mNextIdTime) {
        WaitForClock();
        ReadClocks(wallTime, idClock);
    }
    // The local clock goes back when daylight saving time ends or the clock is set back; ids of this
    // process then continue after the last second used instead of repeating earlier ones.
    if (idClock <= mLastIdClock) {
        idClock = mLastIdClock + 1;
    }
    return idClock;
}

bool cVXCOM::CreateGuid(uint32_t* id) {
    cKJLock lock(CriticalSection());
    int64_t wallTime = 0;
    const int64_t idClock = WaitForIdClock(wallTime);
    const uint32_t result = MakeId(mRandom.RandomUint32Uniform(kIdsPerSecond), idClock);
    mLastIdClock = idClock;
    mNextIdTime = wallTime + 1;
    *id = result;
    return true;
}

bool cVXCOM::CreateGuids(uint32_t* ids, uint32_t count) {
    cKJLock lock(CriticalSection());
    if (count == 0) {
        return true;
    }
    int64_t wallTime = 0;
    const int64_t base = WaitForIdClock(wallTime);
    for (uint32_t index = 0; index < count; ++index) {
        ids[index] = MakeId(index % kIdsPerSecond, base + index / kIdsPerSecond);
    }
    const uint32_t seconds = (count + kIdsPerSecond - 1) / kIdsPerSecond;
    mLastIdClock = base + seconds - 1;
    mNextIdTime = wallTime + seconds;
    return true;
}
