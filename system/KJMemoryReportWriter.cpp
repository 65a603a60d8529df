/*
 * Appends the module, process and machine figures to the text of the main report. ModuleTable
 * expects the caller to hold every module's lock and mSnapshot to hold differences; ProcessTable
 * locks the modules one by one itself. The module image and symbol figures are kept in the report
 * object, filled by the first ProcessTable call with a nonzero type mask and printed again by
 * later ones.
 */
#include "system/internal/KJMemoryReportWriter.h"

#include <sys/sysinfo.h>

#include <algorithm>

#include "system/KJProcessMemoryInfo.h"
#include "system/KJProcessStackWalker.h"
#include "system/internal/KJMemoryReportData.h"

namespace {

// Holder list entries, estimated at the size the bookkeeping takes per element.
constexpr uint64_t kMapEntryBytes = 8;
constexpr uint64_t kHolderBytes = 480;
constexpr uint64_t kReportBaseBytes = 184;

// The name is padded or cut to exactly 20 characters, so a long module name can't shift the
// columns.
cKJString Line(const char* name, const cKJString& a, const cKJString& b, int32_t count, double average,
               const cKJString& c) {
    cKJString text;
    text.Sprintf("%-20.20s %s %s %7d %10.1f %s\n", name, a.c_str(), b.c_str(), count, average, c.c_str());
    return text;
}

} // namespace

void cKJMemoryReportWriter::ModuleTable(std::string& out, cKJMemoryReport::tSimpleModuleInfo* simple,
                                        int32_t simpleCount) {
    using R = cKJMemoryReport;
    out +=
        "Module                            Bytes         BytesDelta   Count   BytesAvg         BytesStart\n";
    out += kMemoryReportSeparator;
    int64_t bytes = 0, delta = 0, base = 0;
    int32_t count = 0;
    for (const auto& module : mReport.mModules) {
        // mTotals gives the present figures and mSnapshot the change since the last report, so the
        // two must not be swapped in the columns.
        const cModuleTotals& t = module->mTotals;
        const int32_t live = t.LiveCount();
        out += Line(module->mName, R::FormatSignedSize(t.mCurrentBytes),
                    R::FormatSignedSize(module->mSnapshot.mCurrentBytes), live,
                    live == 0 ? 0.0 : static_cast<double>(t.mCurrentBytes) / live,
                    R::FormatSignedSize(t.mBaseBytes));
        bytes += t.mCurrentBytes;
        delta += module->mSnapshot.mCurrentBytes;
        count += live;
        base += t.mBaseBytes;
    }
    // A null array skips the loop whatever the count says. These entries have no lock, so the
    // caller must keep them unchanged during the report.
    for (int32_t i = 0; simple != nullptr && i < simpleCount; ++i) {
        R::tSimpleModuleInfo& s = simple[i];
        out += Line(s.mName, R::FormatSignedSize(s.mCurrentBytes),
                    R::FormatSignedSize(int64_t{s.mCurrentBytes} - s.mStartBytes), s.mAllocationCount,
                    s.mAllocationCount == 0 ? 0.0 : static_cast<double>(s.mCurrentBytes) / s.mAllocationCount,
                    R::FormatSignedSize(0));
        bytes += s.mCurrentBytes;
        delta += int64_t{s.mCurrentBytes} - s.mStartBytes;
        count += s.mAllocationCount;
        // Makes this report the starting point of the next: with a start of 100 and 150 now, the
        // row shows 50, and an unchanged entry shows 0 next time.
        s.mStartBytes = s.mCurrentBytes;
    }
    out += kMemoryReportSeparator;
    out += Line("Totals:", R::FormatSignedSize(bytes), R::FormatSignedSize(delta), count, 0.0,
                R::FormatSignedSize(base));
    out += kMemoryReportSeparator;
    out += "Memory Allocation Deltas\n";
    out += kMemoryReportSeparator;
    out += "Module                            Bytes         BytesDelta    Count\n";
    out += kMemoryReportSeparator;
    // Reads the total figures instead of the current ones and covers registered modules only,
    // since the simple entries carry no totals.
    for (const auto& module : mReport.mModules) {
        cKJString text;
        text.Sprintf("%-20.20s %s %s %7d %7d\n", module->mName,
                     R::FormatSignedSize(module->mTotals.mTotalBytes).c_str(),
                     R::FormatSignedSize(module->mSnapshot.mTotalBytes).c_str(),
                     module->mTotals.mAllocationCount, module->mSnapshot.mAllocationCount);
        out += text;
    }
}

void cKJMemoryReportWriter::ProcessTable(std::string& out, uint32_t types) {
    using R = cKJMemoryReport;
    out += kMemoryReportSeparator;
    out += "MACHINE MEMORY\n";
    out += kMemoryReportSeparator;
    uint64_t estimate = kReportBaseBytes;
    for (const auto& module : mReport.mModules) {
        cKJLock hold(module->mLock);
        // An estimate of the report's own bookkeeping, not a measurement. With 10 allocations, 2
        // holders and 4 stack map entries it is 184 + 80 + 960 + 32 = 1256 bytes.
        estimate += kMapEntryBytes * module->mAllocations.size() + kHolderBytes * module->mHolders.size() +
                    kMapEntryBytes * module->mStackMap.size();
    }
    cKJString text;
    text.Sprintf("%-20.20s %s (in Module %s)\n", "Debug Mem Used ", R::FormatUnsignedSize(estimate).c_str(),
                 "App");
    out += text;
    // The module images are measured once per report object: a second measurement would find the
    // symbols already loaded, and a rise of 0 must not be taken as "not measured yet".
    if (!mReport.mModuleMemoryMeasured && types != 0) {
        mReport.mModuleMemoryMeasured = true;
        cKJProcessMemoryInfo before;
        const uint32_t virtualBefore = before.GetVirtualMemoryUsage();
        std::vector<cKJProcessStackWalker::cProcessModuleInfo> sizes;
        // Must stay between the two memory readings: the growth in virtual memory during this call
        // is what gets booked as symbol memory.
        mReport.mStackWalker->GetModuleSizes(true, sizes);
        for (const auto& module : sizes) {
            mReport.mModuleMemory += module.mSize;
        }
        cKJProcessMemoryInfo after;
        const uint32_t virtualAfter = after.GetVirtualMemoryUsage();
        // The values are unsigned, so a drop in usage is taken as 0 instead of wrapping to a huge
        // number.
        mReport.mSymbolMemory = virtualAfter > virtualBefore ? virtualAfter - virtualBefore : 0;
    }
    // A figure of 0 leaves its row out, both before the measurement and when it found nothing.
    if (mReport.mSymbolMemory != 0) {
        text.Sprintf("%-20.20s %s\n", "Symbol Mem Used ",
                     R::FormatUnsignedSize(mReport.mSymbolMemory).c_str());
        out += text;
    }
    if (mReport.mModuleMemory != 0) {
        text.Sprintf("%-20.20s %s\n", "Module Mem Used ",
                     R::FormatUnsignedSize(mReport.mModuleMemory).c_str());
        out += text;
    }
    cKJProcessMemoryInfo::MemoryInfo info = {};
    cKJProcessMemoryInfo memory;
    memory.GetMemoryInfo(&info);
    out += kMemoryReportSeparator;
    text.Sprintf("%-20.20s %s\n", "VMem Used", R::FormatUnsignedSize(info.mVirtualMemoryUsage).c_str());
    out += text;
    text.Sprintf("%-20.20s %s\n", "VMem Peak", R::FormatUnsignedSize(info.mVirtualMemoryUsagePeak).c_str());
    out += text;
    text.Sprintf("%-20.20s %16d\n", "VMem Page Faults", static_cast<int32_t>(info.mPageFaultCount));
    out += text;
    out += kMemoryReportSeparator;
    struct sysinfo host = {};
    uint64_t available = 0, total = 0;
    // The counts come in units of mem_unit bytes. They are widened first, since 2,000,000 units of
    // 4096 make 8,192,000,000 bytes, too much for 32 bits. If the call fails, both rows show 0.
    if (sysinfo(&host) == 0) {
        available = uint64_t{host.freeram} * host.mem_unit;
        total = uint64_t{host.totalram} * host.mem_unit;
    }
    const struct {
        const char* mName;
        uint64_t mValue;
    } rows[] = {{"PMem Used", info.mPhysicalMemoryUsage},
                {"PMem Peak", info.mPhysicalMemoryUsagePeak},
                {"PMem Remaining", available},
                {"PMem Total", total}};
    for (const auto& row : rows) {
        text.Sprintf("%-20.20s %s\n", row.mName, R::FormatUnsignedSize(row.mValue).c_str());
        out += text;
    }
}
