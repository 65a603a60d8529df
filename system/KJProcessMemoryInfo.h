#pragma once

#include <cstdint>

// The process memory counters in the layout of the host-neutral counters record: a size field first, so
// that a caller with an older, shorter record is refused rather than overrun.
struct KJProcessMemoryCounters {
    uint32_t mSize;
    uint32_t mPageFaultCount;
    uint32_t mPeakWorkingSetSize;
    uint32_t mWorkingSetSize;
    uint32_t mQuotaPeakPagedPoolUsage;
    uint32_t mQuotaPagedPoolUsage;
    uint32_t mQuotaPeakNonPagedPoolUsage;
    uint32_t mQuotaNonPagedPoolUsage;
    uint32_t mPagefileUsage;
    uint32_t mPeakPagefileUsage;
};

// Fills the counters of the calling process from /proc/self/status (resident set and its peak, virtual
// size and its peak, in bytes, each capped at 0xFFFFFFFF) and the page faults from the resource usage.
// False, with nothing written, when `size` or the record's size field is below 40 or the counters can't be
// read. Any thread.
bool GetProcessMemoryInfoFunctionDefault(KJProcessMemoryCounters* counters, uint32_t size);

// The process's memory counters, cached per object and refreshed lazily. One thread at a time per object.
class cKJProcessMemoryInfo {
public:
    struct MemoryInfo {
        uint32_t mPhysicalMemoryUsage;
        uint32_t mPhysicalMemoryUsagePeak;
        uint32_t mVirtualMemoryUsage;
        uint32_t mVirtualMemoryUsagePeak;
        uint32_t mPageFaultCount;
    };

    cKJProcessMemoryInfo() = default;
    virtual ~cKJProcessMemoryInfo() = default;

    // Refreshes the five values; false when the counters can't be read (the values then keep their
    // previous contents). A given `out` receives the cached values in either case.
    bool GetMemoryInfo(MemoryInfo* out);

    // The cached value, refreshed first while it is 0.
    uint32_t GetPhysicalMemoryUsage();
    uint32_t GetPhysicalMemoryUsagePeak();
    uint32_t GetVirtualMemoryUsage();
    uint32_t GetVirtualMemoryUsagePeak();
    uint32_t GetPageFaultCount();

private:
    uint32_t Cached(uint32_t MemoryInfo::*field);

    MemoryInfo mInfo = {};
};
