/*
 * Runs one report from start to finish. Between reports each module's mSnapshot and each holder's
 * mChanges keep the totals of the last report; during a report they are turned into the difference
 * from then to now, which the writer prints as deltas, and at the end they take the current totals
 * as the next starting point. The report lock is held throughout and the module locks are taken
 * inside it.
 */
#include "system/KJMemoryReport.h"

#include "files/KJDirectory.h"
#include "system/internal/KJMemoryReportData.h"
#include "system/internal/KJMemoryReportWriter.h"

namespace {

// Clears the "in memory report" state however the report ends.
class InReport {
public:
    explicit InReport(std::atomic<bool>& flag) : mFlag(flag) {}
    ~InReport() { mFlag = false; }
    InReport(const InReport&) = delete;
    InReport& operator=(const InReport&) = delete;

private:
    std::atomic<bool>& mFlag;
};

cModuleTotals Difference(const cModuleTotals& earlier, const cModuleTotals& later) {
    cModuleTotals difference = later;
    difference.mCurrentBytes -= earlier.mCurrentBytes;
    difference.mFreeCount -= earlier.mFreeCount;
    difference.mAllocationCount -= earlier.mAllocationCount;
    difference.mTotalBytes -= earlier.mTotalBytes;
    difference.mBaseBytes -= earlier.mBaseBytes;
    return difference;
}

} // namespace

bool cKJMemoryReport::GenerateReport(const cIVXString& path, uint32_t types,
                                     const std::vector<cKJString>& filters, int32_t byteThreshold,
                                     int32_t countThreshold, int32_t limit, bool withSource,
                                     tSimpleModuleInfo* simpleModules, int32_t simpleModuleCount) {
    // The exchange tests and sets in one step, so only one of two callers goes on. The refused one
    // returns before InReport exists and so can't clear the flag of the running report.
    if (!mEnabled || mInMemoryReport.exchange(true)) {
        return false;
    }
    InReport inReport(mInMemoryReport);
    cKJLock hold(mLock);

    const cKJString fullPath(path);
    const size_t separator = fullPath.find_last_of("\\/");
    const cKJString folder =
        separator == std::string::npos ? cKJString() : cKJString(fullPath.substr(0, separator + 1));
    if (!folder.empty() && !cKJDirectory::EnsureDirectoryExists(folder)) {
        return false;
    }

    for (const auto& module : mModules) {
        cKJLock moduleHold(module->mLock);
        // A snapshot of 100 bytes against 150 now becomes 50. The folder check returns earlier,
        // while the snapshots still hold totals.
        module->mSnapshot = Difference(module->mSnapshot, module->mTotals);
        for (const auto& holder : module->mHolders) {
            holder->mChanges = holder->mChanges.DifferenceTo(holder->mTotals);
        }
    }

    bool filtersChanged = filters.size() != mFilters.size();
    std::vector<cKJString> lowered;
    for (size_t i = 0; i < filters.size(); ++i) {
        cKJString filter(filters[i]);
        filter.MakeLower();
        // Lists of different length have already set filtersChanged, so mFilters[i] is read only
        // when it exists.
        filtersChanged = filtersChanged || filter != mFilters[i];
        lowered.push_back(std::move(filter));
    }
    if (filtersChanged) {
        mFilters = std::move(lowered);
        ++mFilterGeneration;
    }

    ++mReportNumber;
    cKJString mainBase;
    mainBase.Sprintf("%sMemoryReport%d", folder.c_str(), mReportNumber);

    cKJMemoryReportWriter writer(*this, byteThreshold, countThreshold, limit, withSource);
    std::string text = kMemoryReportSeparator;
    text += "APP\n";
    text += kMemoryReportSeparator;
    {
        // All modules stay locked together so that the rows and their sum agree. The block ends
        // before ProcessTable, which locks each module itself.
        std::vector<std::unique_ptr<cKJLock>> holds;
        for (const auto& module : mModules) {
            holds.push_back(std::make_unique<cKJLock>(module->mLock));
        }
        writer.ModuleTable(text, simpleModules, simpleModuleCount);
    }
    text += kMemoryReportSeparator;
    writer.ProcessTable(text, types);
    bool written = writer.StackReports(text, mainBase, types, !mFilters.empty());
    // Comes after StackReports, which still adds to the text, and runs even when a stack file
    // failed.
    written = cKJMemoryReportWriter::WriteTextFile(mainBase + ".txt", text) && written;

    for (const auto& module : mModules) {
        cKJLock moduleHold(module->mLock);
        module->mSnapshot = module->mTotals;
        for (const auto& holder : module->mHolders) {
            holder->mChanges = holder->mTotals;
        }
    }
    return written;
}
