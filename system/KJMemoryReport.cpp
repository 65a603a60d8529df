/*
 * Keeps running memory figures for each registered module and, where a module asks for it, for
 * each distinct call stack inside it. RegisterModule hands out the id that Alloc and Free need;
 * calls with an unknown id are ignored. Both update the module's totals under its lock, and Alloc
 * then files the allocation under a holder for its stack, so that Free can find the holder by
 * allocation id alone. The remaining functions parse report options, print stacks and format
 * sizes, and the newest report is reachable through a global pointer.
 */
#include "system/KJMemoryReport.h"

#include <strings.h>

#include <algorithm>
#include <cinttypes>
#include <limits>

#include "system/KJProcessMemoryInfo.h"
#include "system/KJProcessStackWalker.h"
#include "system/internal/KJMemoryReportData.h"

namespace {

std::atomic<cKJMemoryReport*> sGlobalReport{nullptr};

// Room is reserved before the first module, so the pointer table does not move until a
// thirty-first one is added.
constexpr int kReservedModules = 30;
// Frames of the report's own call chain and the allocator above it, left out of every call stack.
constexpr uint32_t kSkippedFrames = 8;

} // namespace

// The position here is also the bit number in GetReportTypeMask, and kMeasureFileParts follows the
// same order, so the three must change together.
const char* const cKJMemoryReport::kMeasureNames[kMeasureCount] = {"CAB",  "TAB",  "CABD",
                                                                   "TABD", "CACD", "TACD"};
const char* const cKJMemoryReport::kMeasureFileParts[kMeasureCount] = {
    "CurrentAllocBytes",    "TotalAllocBytes",         "CurrentAllocByteDeltas",
    "TotalAllocByteDeltas", "CurrentAllocCountDeltas", "TotalAllocCountDeltas"};

void cAllocTotals::Record(int32_t size, int32_t id) {
    mHighestId = std::max(mHighestId, id);
    mSmallest = std::min(mSmallest, size);
    mLargest = std::max(mLargest, size);
    mCurrentBytes += size;
    mTotalBytes += size;
    ++mAllocationCount;
}

// Adds to the figures already held rather than replacing them; the first id stays this object's
// own.
void cAllocTotals::SetToAdd(const cAllocTotals& other) {
    mFreeCount += other.mFreeCount;
    mAllocationCount += other.mAllocationCount;
    mTotalBytes += other.mTotalBytes;
    mCurrentBytes += other.mCurrentBytes;
    mSmallest = std::min(mSmallest, other.mSmallest);
    mLargest = std::max(mLargest, other.mLargest);
    mHighestId = std::max(mHighestId, other.mHighestId);
}

// Only the counters are subtracted: 500 current bytes here and 800 in the later totals give 300.
// Smallest, largest and the ids are taken from the later totals, since extremes have no meaningful
// difference.
cAllocTotals cAllocTotals::DifferenceTo(const cAllocTotals& later) const {
    cAllocTotals difference = later;
    difference.mFreeCount -= mFreeCount;
    difference.mAllocationCount -= mAllocationCount;
    difference.mTotalBytes -= mTotalBytes;
    difference.mCurrentBytes -= mCurrentBytes;
    return difference;
}

cKJString cAllocTotals::ToString() const {
    cKJString text;
    text.Sprintf("id: %d, curBytes: %d, min/maxBytes: %d %d, curAlloc: %d, totAlloc: %d, totBytes: %" PRId64,
                 mFirstId, mCurrentBytes, mSmallest, mLargest, LiveCount(), mAllocationCount, mTotalBytes);
    return text;
}

// The sum ignores frame order and drops high bits, so different stacks can share a key. Addresses
// 0x1000 and 0x2000 give 0xC00 either way round, which is why Find compares the full stacks too.
uint32_t cStackTraceEntry::Key() const {
    uint32_t key = 0;
    for (uint32_t i = 0; i < mCount; ++i) {
        key += static_cast<uint32_t>(reinterpret_cast<uintptr_t>(mAddresses[i]) / 4);
    }
    return key;
}

// Walks backwards from the newest entry, since repeated allocations tend to come from the same
// place. With the cursor at 0 the newest entry is in the last slot.
cAllocHolder* cAllocHolderCache::Find(const cStackTraceEntry& stack) const {
    const uint32_t key = stack.Key();
    int slot = mCursor;
    for (int seen = 0; seen < mFilled; ++seen) {
        slot = slot == 0 ? kSlotCount - 1 : slot - 1;
        if (mSlots[slot].mKey == key && mSlots[slot].mStack == stack) {
            return mSlots[slot].mHolder;
        }
    }
    return nullptr;
}

// Once the ring is full, the entry at the cursor is the oldest and gets overwritten. The holder
// pointer is borrowed; the module's mHolders owns the object.
void cAllocHolderCache::Add(const cStackTraceEntry& stack, cAllocHolder* holder) {
    const int newest = mCursor == 0 ? kSlotCount - 1 : mCursor - 1;
    if (mFilled > 0 && mSlots[newest].mStack == stack) {
        return;
    }
    mSlots[mCursor] = Slot{stack.Key(), stack, holder};
    mCursor = (mCursor + 1) % kSlotCount;
    mFilled = std::min(mFilled + 1, kSlotCount);
}

cKJMemoryHook::cKJMemoryHook(const char*) {}

void cKJMemoryHook::DumpObjects() {}

cKJMemoryReport::cKJMemoryReport() : mStackWalker(std::make_unique<cKJProcessStackWalker>()) {
    mStackWalker->InitDbgHelp();
    // Published last, so whoever picks up the global pointer finds the stack walker already in
    // place.
    sGlobalReport = this;
}

cKJMemoryReport::~cKJMemoryReport() {
    cKJMemoryReport* self = this;
    // Clears the pointer only if it still names this report, so a report built later stays
    // reachable. A failed exchange overwrites its first argument, hence the local copy.
    sGlobalReport.compare_exchange_strong(self, nullptr);
}

cKJMemoryReportModule* cKJMemoryReport::Module(int32_t moduleId) {
    if (moduleId < 0 || static_cast<size_t>(moduleId) >= mModules.size()) {
        return nullptr;
    }
    return mModules[static_cast<size_t>(moduleId)].get();
}

// The id is the module's index. Process memory that no module accounts for yet is charged to the
// new one as its base: with 100 MB in use and 60 MB accounted for, its base grows by 40 MB.
void cKJMemoryReport::RegisterModule(const char* name, int32_t* outId, bool recordStacks, bool showSource,
                                     uint32_t stackMapBuckets, cKJMemoryHook* hook) {
    if (mModules.capacity() < kReservedModules) {
        mModules.reserve(kReservedModules);
    }
    auto module = std::make_unique<cKJMemoryReportModule>(stackMapBuckets);
    module->mId = static_cast<int32_t>(mModules.size());
    module->mName = name;
    module->mRecordStacks = recordStacks;
    module->mShowSource = showSource;
    module->mHook = hook;
    cKJMemoryReportModule* added = module.get();
    mModules.push_back(std::move(module));

    int64_t accounted = 0;
    for (const auto& record : mModules) {
        cKJLock hold(record->mLock);
        accounted += record->mTotals.CurrentSize() + record->mTotals.mBaseBytes;
    }
    cKJProcessMemoryInfo memory;
    const int64_t unaccounted = int64_t{memory.GetVirtualMemoryUsage()} - accounted;
    // The figure is a 32-bit word; a large process must not wrap it into a negative charge.
    const int64_t base =
        std::clamp<int64_t>(int64_t{added->mTotals.mBaseBytes} + unaccounted,
                            std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    added->mTotals.mBaseBytes = static_cast<int32_t>(base);
    if (outId != nullptr) {
        *outId = added->mId;
    }
}

void cKJMemoryReport::Alloc(int32_t moduleId, int32_t size, int32_t allocationId) {
    cKJMemoryReportModule* module = Module(moduleId);
    if (module == nullptr) {
        return;
    }
    cKJLock hold(module->mLock);
    cModuleTotals& totals = module->mTotals;
    totals.mHighestId = std::max(totals.mHighestId, allocationId);
    totals.mCurrentBytes += size;
    totals.mTotalBytes += size;
    ++totals.mAllocationCount;
    if (!module->mRecordStacks) {
        return;
    }
    void* frames[kSkippedFrames + cStackTraceEntry::kMaxFrames];
    const uint32_t captured = mStackWalker->GetStack(frames, kSkippedFrames + cStackTraceEntry::kMaxFrames);
    cStackTraceEntry stack;
    // The entry keeps what lies beyond the skipped frames: 11 captured frames leave 3. A shallower
    // capture leaves the entry as constructed.
    if (captured > kSkippedFrames) {
        stack.mCount = static_cast<uint8_t>(captured - kSkippedFrames);
        std::copy(frames + kSkippedFrames, frames + captured, stack.mAddresses);
    }
    // The small ring is tried before the map, and a holder is made only when both miss.
    cAllocHolder* holder = module->mHolderCache.Find(stack);
    if (holder == nullptr) {
        auto found = module->mStackMap.find(stack);
        if (found != module->mStackMap.end()) {
            holder = found->second;
        } else {
            auto made = std::make_unique<cAllocHolder>();
            made->mStack = stack;
            made->mTotals.mFirstId = allocationId;
            made->mModule = module;
            holder = made.get();
            module->mHolders.push_back(std::move(made));
            module->mStackMap.emplace(stack, holder);
        }
        module->mHolderCache.Add(stack, holder);
    }
    holder->mTotals.Record(size, allocationId);
    // Free receives no stack, so this link is its only way back to the holder.
    module->mAllocations[allocationId] = holder;
}

// The size must be the one given to Alloc, because it is subtracted as it stands. An id without a
// recorded holder still lowers the module's totals.
void cKJMemoryReport::Free(int32_t moduleId, int32_t size, int32_t allocationId) {
    cKJMemoryReportModule* module = Module(moduleId);
    if (module == nullptr) {
        return;
    }
    cKJLock hold(module->mLock);
    module->mTotals.mCurrentBytes -= size;
    ++module->mTotals.mFreeCount;
    if (!module->mRecordStacks) {
        return;
    }
    auto found = module->mAllocations.find(allocationId);
    if (found == module->mAllocations.end()) {
        return;
    }
    cAllocHolder* holder = found->second;
    // A holder created by id 50 keeps its figures when id 49 is freed; the link is dropped in both
    // cases.
    if (allocationId >= holder->mTotals.mFirstId) {
        holder->mTotals.mCurrentBytes -= size;
        ++holder->mTotals.mFreeCount;
    }
    module->mAllocations.erase(found);
}

int64_t cKJMemoryReport::GetModuleCurrentSize(int32_t moduleId) {
    cKJMemoryReportModule* module = Module(moduleId);
    if (module == nullptr) {
        return 0;
    }
    cKJLock hold(module->mLock);
    return module->mTotals.CurrentSize();
}

// Names are separated by semicolons and matched without regard to case; unknown ones are ignored.
// "TAB;AppCABD" gives 0x2 plus 0x400 shifted by 2, so 0x1002. NONE clears what came before it, but
// later names still count.
uint32_t cKJMemoryReport::GetReportTypeMask(const char* text) {
    cKJString list(text);
    uint32_t mask = 0;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        const std::string token = list.substr(start, end - start);
        start = end + 1;
        for (int i = 0; i < kMeasureCount; ++i) {
            if (strcasecmp(token.c_str(), kMeasureNames[i]) == 0) {
                mask |= 1u << i;
            } else if (strcasecmp(token.c_str(), (std::string("App") + kMeasureNames[i]).c_str()) == 0) {
                mask |= 0x400u << i;
            }
        }
        if (strcasecmp(token.c_str(), "ALL") == 0) {
            mask |= kALL;
        } else if (strcasecmp(token.c_str(), "AppALL") == 0) {
            mask |= kAppALL;
        } else if (strcasecmp(token.c_str(), "Objects") == 0) {
            mask |= kObjects;
        } else if (strcasecmp(token.c_str(), "NONE") == 0) {
            mask = 0;
        }
    }
    return mask;
}

// The capture count includes the skipped frames: skipping 2 of 10 prints at most 8 lines. A
// negative skip counts as zero, and a capture of zero or less leaves the text empty.
void cKJMemoryReport::GetStackDump(cIVXString& text, int32_t skip, int32_t capture, bool withSource) {
    text.FromChar("");
    if (capture <= 0) {
        return;
    }
    std::vector<void*> frames(static_cast<size_t>(capture));
    const uint32_t count = mStackWalker->GetStack(frames.data(), static_cast<uint32_t>(capture));
    cKJString frame;
    for (uint32_t i = skip < 0 ? 0 : static_cast<uint32_t>(skip); i < count; ++i) {
        mStackWalker->DecodeTraceEntry(frame, frames[i], withSource);
        text.Append(frame);
        text.Append("\n", 1);
    }
}

// Rounds towards zero, so 1 of 3 is 33, and an empty total gives 0 instead of a division by zero.
int32_t cKJMemoryReport::CalcPercentage(int64_t value, int64_t total) {
    return total == 0 ? 0 : static_cast<int32_t>(value * 100 / total);
}

// The sign is printed for growth too: 1572864 bytes become +1.50000MB, padded on the left.
cKJString cKJMemoryReport::FormatSignedSize(int64_t bytes) {
    cKJString text;
    text.Sprintf("%+16.5fMB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

cKJString cKJMemoryReport::FormatUnsignedSize(uint64_t bytes) {
    cKJString text;
    text.Sprintf(" %16.5fMB", static_cast<double>(bytes) / 1048576.0);
    return text;
}

// Null before a report is constructed and after the current one is destroyed.
cKJMemoryReport* KJGetMemoryReport() {
    return sGlobalReport.load();
}

uint32_t KJGetHeapAllocatedSize() {
    return 0;
}

void KJSetAutoCheckHeapFrequency(int32_t) {}
