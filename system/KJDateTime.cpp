/*
 * Splits a stored count of seconds into local calendar parts, each getter making its own
 * localtime_r call with no cached result. A count the library cannot convert gives 0 rather than a
 * made-up date.
 */
#include "system/KJDateTime.h"

#include <ctime>

namespace {

bool BreakDown(int64_t seconds, struct tm& local) {
    const time_t value = static_cast<time_t>(seconds);
    return localtime_r(&value, &local) != nullptr;
}

} // namespace

KJDateTime::KJDateTime() : mTime(static_cast<int64_t>(::time(nullptr))) {}

uint16_t KJDateTime::year() const {
    struct tm local {};
    return BreakDown(mTime, local) ? static_cast<uint16_t>(local.tm_year + 1900) : 0;
}

uint16_t KJDateTime::month() const {
    struct tm local {};
    return BreakDown(mTime, local) ? static_cast<uint16_t>(local.tm_mon + 1) : 0;
}

uint16_t KJDateTime::day() const {
    struct tm local {};
    return BreakDown(mTime, local) ? static_cast<uint16_t>(local.tm_mday) : 0;
}
