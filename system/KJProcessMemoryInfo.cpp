/*
 * Reads the calling process's memory figures from the kernel and keeps the last good set in an
 * object. The free function parses into a local record and copies it to the caller only once the
 * resident size was found, so a failure leaves the caller's record as it was. GetMemoryInfo moves
 * that record into the five cached values, and the single-value getters go through Cached, which
 * refreshes all five when the wanted one is 0.
 */
#include "system/KJProcessMemoryInfo.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kCountersSize = 40;
static_assert(sizeof(KJProcessMemoryCounters) == kCountersSize);

// Saturates instead of wrapping: 5 GiB would wrap to 1 GiB, but gives 0xFFFFFFFF here.
uint32_t CapToWord(unsigned long long value) {
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

} // namespace

bool GetProcessMemoryInfoFunctionDefault(KJProcessMemoryCounters* counters, uint32_t size) {
    if (counters == nullptr || size < kCountersSize || counters->mSize < kCountersSize) {
        return false;
    }
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return false;
    }
    KJProcessMemoryCounters read = {};
    // The whole record is copied out at the end, so the caller's own size field, which may be
    // above 40, is carried over.
    read.mSize = counters->mSize;
    bool sawResident = false;
    char line[256];
    while (std::fgets(line, sizeof(line), status) != nullptr) {
        unsigned long long kilobytes = 0;
        // The kernel reports these in kibibytes.
        if (std::sscanf(line, "VmRSS: %llu", &kilobytes) == 1) {
            read.mWorkingSetSize = CapToWord(kilobytes * 1024);
            sawResident = true;
        } else if (std::sscanf(line, "VmHWM: %llu", &kilobytes) == 1) {
            read.mPeakWorkingSetSize = CapToWord(kilobytes * 1024);
        } else if (std::sscanf(line, "VmSize: %llu", &kilobytes) == 1) {
            read.mPagefileUsage = CapToWord(kilobytes * 1024);
        } else if (std::sscanf(line, "VmPeak: %llu", &kilobytes) == 1) {
            read.mPeakPagefileUsage = CapToWord(kilobytes * 1024);
        }
    }
    std::fclose(status);
    // Only VmRSS is required; another value whose line is missing stays 0 and the call still
    // succeeds.
    if (!sawResident) {
        return false;
    }
    rusage usage = {};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        read.mPageFaultCount = CapToWord(static_cast<unsigned long long>(usage.ru_minflt + usage.ru_majflt));
    }
    *counters = read;
    return true;
}

bool cKJProcessMemoryInfo::GetMemoryInfo(MemoryInfo* out) {
    KJProcessMemoryCounters counters = {};
    counters.mSize = sizeof(counters);
    const bool ok = GetProcessMemoryInfoFunctionDefault(&counters, sizeof(counters));
    if (ok) {
        mInfo.mPhysicalMemoryUsage = counters.mWorkingSetSize;
        mInfo.mPhysicalMemoryUsagePeak = counters.mPeakWorkingSetSize;
        mInfo.mVirtualMemoryUsage = counters.mPagefileUsage;
        mInfo.mVirtualMemoryUsagePeak = counters.mPeakPagefileUsage;
        mInfo.mPageFaultCount = counters.mPageFaultCount;
    }
    if (out != nullptr) {
        *out = mInfo;
    }
    return ok;
}

uint32_t cKJProcessMemoryInfo::Cached(uint32_t MemoryInfo::*field) {
    // Zero doubles as "not read yet", so a nonzero value is never refreshed here, while one that
    // stays 0 costs a new read on each call.
    if (mInfo.*field == 0) {
        GetMemoryInfo(nullptr);
    }
    return mInfo.*field;
}

uint32_t cKJProcessMemoryInfo::GetPhysicalMemoryUsage() {
    return Cached(&MemoryInfo::mPhysicalMemoryUsage);
}
uint32_t cKJProcessMemoryInfo::GetPhysicalMemoryUsagePeak() {
    return Cached(&MemoryInfo::mPhysicalMemoryUsagePeak);
}
uint32_t cKJProcessMemoryInfo::GetVirtualMemoryUsage() {
    return Cached(&MemoryInfo::mVirtualMemoryUsage);
}
uint32_t cKJProcessMemoryInfo::GetVirtualMemoryUsagePeak() {
    return Cached(&MemoryInfo::mVirtualMemoryUsagePeak);
}
uint32_t cKJProcessMemoryInfo::GetPageFaultCount() {
    return Cached(&MemoryInfo::mPageFaultCount);
}
