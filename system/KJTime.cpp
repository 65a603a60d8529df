#include "system/KJTime.h"

#include <ctime>
#include <mutex>

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerHour = 3600;

static_assert(cKJTime::kSecondsTo1970 ==
              (static_cast<int64_t>(cKJDate::Jday(1, 1, 1970)) - cKJDate::kJulianDay1901) * kSecondsPerDay);

// `timezone` and `daylight` hold their values only after tzset; do it once before the first use.
void EnsureTimeZone() {
    static std::once_flag once;
    std::call_once(once, [] { tzset(); });
}

} // namespace

bool cKJTime::IsDaylightTime(int64_t seconds) {
    EnsureTimeZone();
    if (daylight == 0) {
        return false;
    }
    // The zone's own rules for that year decide, so rule changes of the zone are followed.
    const time_t unixTime = static_cast<time_t>(seconds - kSecondsTo1970);
    struct tm local {};
    if (localtime_r(&unixTime, &local) == nullptr) {
        return false;
    }
    return local.tm_isdst > 0;
}

cKJTime::cKJTime(const cKJDate& date, uint32_t hours, uint32_t minutes, uint32_t seconds) : mSeconds(0) {
    if (!date.IsValid()) {
        return;
    }
    EnsureTimeZone();
    // Start one hour early, the reading a daylight-time clock would give, and test which reading holds.
    const int64_t standard =
        (static_cast<int64_t>(date.DayNumber()) - mRefDate.DayNumber()) * kSecondsPerDay +
        static_cast<int64_t>(hours) * kSecondsPerHour + static_cast<int64_t>(minutes) * 60 +
        static_cast<int64_t>(seconds) + static_cast<int64_t>(timezone);
    const int64_t early = standard - kSecondsPerHour;
    if (IsDaylightTime(early)) {
        // Daylight time, unless an hour later it has ended: then the repeated hour reads as standard time.
        mSeconds = IsDaylightTime(standard) ? early : standard;
    } else {
        // A standard reading that lands in daylight time names a clock time that was skipped.
        mSeconds = IsDaylightTime(standard) ? 0 : standard;
    }
}

uint32_t cKJTime::GetMillisecondSystemTime() {
    const clock_t ticks = clock();
    if (ticks == static_cast<clock_t>(-1)) {
        return 0;
    }
    // CLOCKS_PER_SEC is 1,000,000 here: ticks × 1000 leaves 32 bits after a few seconds.
    return static_cast<uint32_t>(static_cast<uint64_t>(ticks) * 1000 / CLOCKS_PER_SEC);
}
