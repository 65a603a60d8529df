#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "system/KJCriticalSection.h"
#include "system/KJMemoryReport.h"
#include "text/KJString.h"

// Running totals of a module.
struct cModuleTotals {
    int32_t mCurrentBytes = 0;
    int32_t mHighestId = 0;
    int32_t mFreeCount = 0;
    int32_t mAllocationCount = 0;
    int64_t mTotalBytes = 0;
    int32_t mBaseBytes = 0;

    int32_t LiveCount() const { return mAllocationCount - mFreeCount; }
    int64_t CurrentSize() const {
        return int64_t{mCurrentBytes} + int64_t{cKJMemoryReport::kBytesPerLiveAllocation} * LiveCount();
    }
};

// Totals of the allocations made from one call stack.
struct cAllocTotals {
    int32_t mFreeCount = 0;
    int32_t mAllocationCount = 0;
    int64_t mTotalBytes = 0;
    int32_t mFirstId = 0;
    int32_t mHighestId = 0;
    int32_t mCurrentBytes = 0;
    int32_t mSmallest = 2147483647;
    int32_t mLargest = 0;

    int32_t LiveCount() const { return mAllocationCount - mFreeCount; }
    int64_t CurrentSize() const {
        return int64_t{mCurrentBytes} + int64_t{cKJMemoryReport::kBytesPerLiveAllocation} * LiveCount();
    }
    void Record(int32_t size, int32_t id);
    // Counts and bytes added, smallest and largest combined.
    void SetToAdd(const cAllocTotals& other);
    // The counts and bytes of `later` minus those here; ids, smallest and largest from `later`.
    cAllocTotals DifferenceTo(const cAllocTotals& later) const;
    cKJString ToString() const;
};

struct cStackTraceEntry {
    static constexpr uint32_t kMaxFrames = 48;
    uint8_t mCount = 0;
    void* mAddresses[kMaxFrames] = {};

    bool operator==(const cStackTraceEntry& other) const {
        return mCount == other.mCount &&
               std::memcmp(mAddresses, other.mAddresses, mCount * sizeof(void*)) == 0;
    }
    uint32_t Key() const;
};

struct cStackTraceHash {
    size_t operator()(const cStackTraceEntry& entry) const { return entry.Key(); }
};

struct cKJMemoryReportModule;

struct cAllocHolder {
    cStackTraceEntry mStack;
    cStackTraceEntry mFilteredStack;
    cAllocTotals mTotals;
    cAllocTotals mChanges; // between reports: the totals of the last report; during one: the changes
    cKJMemoryReportModule* mModule = nullptr;
};

// The most recently used call stacks, so that allocations from a loop skip the stack map.
class cAllocHolderCache {
public:
    static constexpr int kSlotCount = 16;
    cAllocHolder* Find(const cStackTraceEntry& stack) const;
    void Add(const cStackTraceEntry& stack, cAllocHolder* holder);

private:
    struct Slot {
        uint32_t mKey = 0;
        cStackTraceEntry mStack;
        cAllocHolder* mHolder = nullptr;
    };
    Slot mSlots[kSlotCount];
    int mCursor = 0;
    int mFilled = 0;
};

struct cKJMemoryReportModule {
    cKJMemoryReportModule(uint32_t stackMapBuckets) : mStackMap(stackMapBuckets) {}

    int32_t mId = 0;
    const char* mName = nullptr;
    cModuleTotals mTotals;
    cModuleTotals mSnapshot;
    bool mRecordStacks = false;
    bool mShowSource = false;
    std::unordered_map<int32_t, cAllocHolder*> mAllocations;
    std::vector<std::unique_ptr<cAllocHolder>> mHolders;
    std::unordered_map<cStackTraceEntry, cAllocHolder*, cStackTraceHash> mStackMap;
    cAllocHolderCache mHolderCache;
    std::vector<std::unique_ptr<cAllocHolder>> mReportHolders;
    std::unordered_map<cStackTraceEntry, cAllocHolder*, cStackTraceHash> mReportMap;
    cKJCriticalSection mLock;
    cKJMemoryHook* mHook = nullptr;
};
