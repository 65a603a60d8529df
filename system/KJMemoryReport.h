#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/KJCriticalSection.h"
#include "text/KJString.h"

class cKJProcessStackWalker;
struct cKJMemoryReportModule;

// A module's hook into the memory report: asked to list its live objects when a report asks for
// "Objects". The base lists nothing; the name is not kept.
class cKJMemoryHook {
public:
    explicit cKJMemoryHook(const char* name);
    virtual ~cKJMemoryHook() = default;
    virtual void DumpObjects();
};

// The allocation-tracking report. Modules register; their allocators report each allocation and free
// with an allocation id; GenerateReport writes module totals, process memory figures and the allocation
// sites sorted by six measures into text files.
//
// Threads: Alloc, Free, GetStackDump and GenerateReport may be called from any thread; each module's
// figures are guarded by its own lock. RegisterModule is not locked and must happen before the module is
// used. The report's own containers use the standard heap, never an allocator that reports to it.
class cKJMemoryReport {
public:
    enum eReportTypes : uint32_t {
        kCAB = 0x1,
        kTAB = 0x2,
        kCABD = 0x4,
        kTABD = 0x8,
        kCACD = 0x10,
        kTACD = 0x20,
        kAppCAB = 0x400,
        kAppTAB = 0x800,
        kAppCABD = 0x1000,
        kAppTABD = 0x2000,
        kAppCACD = 0x4000,
        kAppTACD = 0x8000,
        kALL = 0x3F,
        kAppALL = 0xFC00,
        kObjects = 0x10000,
    };

    // Per-call-stack measures: the names GetReportTypeMask accepts (the App forms put "App" in front),
    // and the part of the file names.
    static constexpr int kMeasureCount = 6;
    static const char* const kMeasureNames[kMeasureCount];
    static const char* const kMeasureFileParts[kMeasureCount];
    // Bookkeeping charged per live allocation in the current sizes.
    static constexpr int32_t kBytesPerLiveAllocation = 36;

    // A module that is not registered, given by the caller of GenerateReport. The report updates
    // mStartBytes to mCurrentBytes.
    struct tSimpleModuleInfo {
        const char* mName;
        int32_t mCurrentBytes;
        int32_t mAllocationCount;
        int32_t mStartBytes;
    };

    // Enabled, and the global report (KJGetMemoryReport) until it is destroyed or another is made.
    cKJMemoryReport();
    virtual ~cKJMemoryReport();
    cKJMemoryReport(const cKJMemoryReport&) = delete;
    cKJMemoryReport& operator=(const cKJMemoryReport&) = delete;

    // Registers a module under `name` (kept as a pointer: it must outlive the report) and writes its id.
    // The process memory that no registered module accounts for is charged to it as its start bytes.
    // `hook` may be null; it is borrowed and must outlive the report.
    virtual void RegisterModule(const char* name, int32_t* outId, bool recordStacks, bool showSource,
                                uint32_t stackMapBuckets, cKJMemoryHook* hook);
    // Record an allocation or a free of `size` bytes under an allocation id. An unknown module id is
    // ignored; a free of an id never recorded changes only the module totals.
    virtual void Alloc(int32_t moduleId, int32_t size, int32_t allocationId);
    virtual void Free(int32_t moduleId, int32_t size, int32_t allocationId);
    // The report-type bits of a ";"-separated list of names (compared without regard to case); "NONE"
    // drops what came before it, unknown names are ignored.
    virtual uint32_t GetReportTypeMask(const char* text);
    // Writes "MemoryReport<n>.txt" (n counting the reports of this object from 1) into the folder of
    // `path` (the text up to its last separator), and one file per module and measure asked for. False
    // when disabled, during another report, or when the folder or the main file can't be made.
    virtual bool GenerateReport(const cIVXString& path, uint32_t types, const std::vector<cKJString>& filters,
                                int32_t byteThreshold, int32_t countThreshold, int32_t limit, bool withSource,
                                tSimpleModuleInfo* simpleModules, int32_t simpleModuleCount);
    virtual bool IsEnabled() const { return mEnabled.load(); }
    virtual bool IsInMemoryReport() const { return mInMemoryReport.load(); }
    // Turns the report off for good.
    virtual void Disable() { mEnabled = false; }
    // The calling thread's stack: `capture` frames at most, the first `skip` of them dropped, one decoded
    // frame and "\n" each.
    virtual void GetStackDump(cIVXString& text, int32_t skip, int32_t capture, bool withSource);

    // value * 100 / total, truncated; 0 when the total is 0.
    static int32_t CalcPercentage(int64_t value, int64_t total);
    // "%+16.5fMB" and " %16.5fMB" of the bytes in mebibytes.
    static cKJString FormatSignedSize(int64_t bytes);
    static cKJString FormatUnsignedSize(uint64_t bytes);

    // The current size of a registered module: current bytes and 36 per live allocation; 0 for an
    // unknown id. Under the module's lock.
    int64_t GetModuleCurrentSize(int32_t moduleId);

private:
    friend class cKJMemoryReportWriter;
    cKJMemoryReportModule* Module(int32_t moduleId);

    std::atomic<bool> mInMemoryReport{false};
    cKJCriticalSection mLock;
    std::vector<cKJString> mFilters;
    std::atomic<bool> mEnabled{true};
    int32_t mFilterGeneration = 0;
    int32_t mReportNumber = 0;
    uint64_t mSymbolMemory = 0;
    uint64_t mModuleMemory = 0;
    bool mModuleMemoryMeasured = false;
    std::vector<std::unique_ptr<cKJMemoryReportModule>> mModules;
    std::unique_ptr<cKJProcessStackWalker> mStackWalker;
};

// The global report, or null when none exists. No ownership passes.
cKJMemoryReport* KJGetMemoryReport();

// Heap diagnostics of the utility library: the allocated size is not tracked (0) and automatic heap
// checks are not offered (the frequency is ignored).
uint32_t KJGetHeapAllocatedSize();
void KJSetAutoCheckHeapFrequency(int32_t frequency);
