/*
 * Turns the recorded call stacks into ranked text files, per module and over all modules.
 * StackReports collects each module's holders, merged by filtered stack when filters are set,
 * sorts them for each measure asked for and hands them to ReportModule, which writes a short and a
 * detailed list. A measure is an index from 0 to 5: odd ones read total figures and even ones
 * current figures, 2 and up read the change since the last report, 4 and up rank by count. The
 * changes are right only after GenerateReport has turned mSnapshot and mChanges into differences.
 */
#include "system/internal/KJMemoryReportWriter.h"

#include <algorithm>
#include <memory>

#include "files/KJFile.h"
#include "files/KJPathFunctions.h"
#include "system/KJProcessStackWalker.h"

namespace {

// Also decides which threshold applies: the count threshold for 4 and 5, the byte threshold for 0
// to 3.
bool IsCountMeasure(int measure) {
    return measure >= 4;
}
bool IsChangeMeasure(int measure) {
    return measure >= 2;
}

// The value that sorting and the thresholds use. It can be negative for the change measures, when
// more was freed than allocated since the last report.
int64_t MeasureOf(const cAllocHolder& holder, int measure) {
    switch (measure) {
    case 0:
        return holder.mTotals.mCurrentBytes;
    case 1:
        return holder.mTotals.mTotalBytes;
    case 2:
        return holder.mChanges.mCurrentBytes;
    case 3:
        return holder.mChanges.mTotalBytes;
    case 4:
        return holder.mChanges.LiveCount();
    default:
        return holder.mChanges.mAllocationCount;
    }
}

// The bytes shown for an entry: the measure itself, or for the count measures the bytes of the same kind.
int64_t ShownBytes(const cAllocHolder& holder, int measure) {
    if (measure == 4) {
        return holder.mChanges.mCurrentBytes;
    }
    if (measure == 5) {
        return holder.mChanges.mTotalBytes;
    }
    return MeasureOf(holder, measure);
}

// The module's figure of the same kind as the measure, against which the percentage is taken.
int64_t ModuleFigure(const cKJMemoryReportModule& module, int measure) {
    // Measure 3, for example, is odd and at least 2, so it is compared with mSnapshot.mTotalBytes,
    // which holds a difference while a report runs. The count measures also get a byte figure
    // here, to match ShownBytes.
    const bool total = measure % 2 == 1;
    const cModuleTotals& figures = IsChangeMeasure(measure) ? module.mSnapshot : module.mTotals;
    return total ? figures.mTotalBytes : figures.mCurrentBytes;
}

int32_t ShownCount(const cAllocHolder& holder, int measure) {
    const cAllocTotals& totals = IsChangeMeasure(measure) ? holder.mChanges : holder.mTotals;
    return measure % 2 == 1 ? totals.mAllocationCount : totals.LiveCount();
}

} // namespace

bool cKJMemoryReportWriter::WriteTextFile(const cKJString& path, const std::string& text) {
    cKJFile file(path);
    if (!file.Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareNone)) {
        return false;
    }
    // Close runs whether or not the write succeeded, and a failure of either makes the result
    // false.
    const bool written = file.Write(text.data(), static_cast<uint32_t>(text.size()));
    return file.Close() && written;
}

// Splits the walker's text at the first "):". From "a.cpp(12): Foo\nreturn 1;" come the file
// "a.cpp(12)", the symbol "Foo" and the source "return 1;". Text without that marker becomes the
// symbol as a whole, with file and source left empty.
cKJMemoryReportWriter::Frame cKJMemoryReportWriter::Decode(void* address) {
    cKJString text;
    mReport.mStackWalker->DecodeTraceEntry(text, address, mWithSource);
    Frame frame;
    const size_t marker = text.find("):");
    if (marker == std::string::npos) {
        frame.mSymbol = text;
        return frame;
    }
    frame.mFile = text.substr(0, marker + 1);
    const size_t symbolStart = std::min(text.size(), marker + 2);
    const size_t lineEnd = text.find('\n', symbolStart);
    frame.mSymbol =
        text.substr(symbolStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - symbolStart);
    if (lineEnd != std::string::npos) {
        frame.mSource = text.substr(lineEnd + 1);
    }
    frame.mSymbol.LTrim();
    return frame;
}

// Copies the stack without the frames whose symbol matches a filter. The order of the kept frames
// stays, and copying stops at kMaxFrames - 1 of them. When every frame matches, the result is an
// empty stack, so such holders end up merged into one entry.
cStackTraceEntry cKJMemoryReportWriter::FilterStackTrace(const cStackTraceEntry& stack) {
    cStackTraceEntry filtered;
    for (uint32_t i = 0; i < stack.mCount && filtered.mCount < cStackTraceEntry::kMaxFrames - 1; ++i) {
        cKJString symbol = Decode(stack.mAddresses[i]).mSymbol;
        symbol.MakeLower();
        bool matched = false;
        for (const cKJString& filter : mReport.mFilters) {
            // GenerateReport has lowered the filters and the symbol was lowered above, so this
            // exact match works without regard to case.
            if (WildcardMatch(symbol, filter, kWildcardCaseSensitive)) {
                matched = true;
                break;
            }
        }
        if (!matched) {
            filtered.mAddresses[filtered.mCount++] = stack.mAddresses[i];
        }
    }
    return filtered;
}

// The returned pointers are borrowed. Unfiltered, they point at the module's own holders;
// filtered, at copies in mReportHolders that last until the next filtered call for this module.
// The module's lock must be held, since its lists are read and, with filters, written.
std::vector<cAllocHolder*> cKJMemoryReportWriter::Holders(cKJMemoryReportModule& module, bool filtered) {
    std::vector<cAllocHolder*> holders;
    if (!filtered) {
        for (const auto& holder : module.mHolders) {
            holders.push_back(holder.get());
        }
        return holders;
    }
    module.mReportHolders.clear();
    module.mReportMap.clear();
    for (const auto& holder : module.mHolders) {
        const cStackTraceEntry stack = FilterStackTrace(holder->mStack);
        holder->mFilteredStack = stack;
        auto found = module.mReportMap.find(stack);
        if (found != module.mReportMap.end()) {
            // Two stacks that differ only in filtered frames meet here and their figures are
            // joined. This changes the merged copy, so the module's own totals stay as recorded.
            found->second->mTotals.SetToAdd(holder->mTotals);
            found->second->mChanges.SetToAdd(holder->mChanges);
            continue;
        }
        auto merged = std::make_unique<cAllocHolder>(*holder);
        merged->mStack = stack;
        module.mReportMap.emplace(stack, merged.get());
        holders.push_back(merged.get());
        module.mReportHolders.push_back(std::move(merged));
    }
    return holders;
}

std::vector<cAllocHolder*> cKJMemoryReportWriter::Sorted(std::vector<cAllocHolder*> holders,
                                                         int measure) const {
    // Largest first. The sort is stable, so equal holders keep their earlier order, and it works
    // on a copy of the list, so the caller can sort the same holders again by another measure.
    std::stable_sort(holders.begin(), holders.end(), [measure](const cAllocHolder* a, const cAllocHolder* b) {
        return MeasureOf(*a, measure) > MeasureOf(*b, measure);
    });
    return holders;
}

void cKJMemoryReportWriter::ReportStackEntryVec(std::string& out, const std::vector<cAllocHolder*>& holders,
                                                int measure, bool detailed) {
    const int64_t threshold = IsCountMeasure(measure) ? mCountThreshold : mByteThreshold;
    // Position 0 counts as within the limit, so a limit of 10 lists up to 11 entries, a limit of 0
    // lists one and a negative limit none.
    for (size_t position = 0; position < holders.size() && static_cast<int64_t>(position) <= mLimit;
         ++position) {
        const cAllocHolder& holder = *holders[position];
        // The list must come in sorted by this measure: the first entry below the threshold then
        // ends it, because the later ones can't be larger.
        if (MeasureOf(holder, measure) < threshold) {
            break;
        }
        if (detailed) {
            out += kMemoryReportSeparator;
        }
        // Taken from the holder, not from the caller, because the all-module lists mix modules.
        // The percentage is thus a share of the entry's own module.
        const cKJMemoryReportModule& module = *holder.mModule;
        cKJString text;
        text.Sprintf(
            " #%d %s%s bytes (%d%% of total, %d allocations) allocated here:\n",
            static_cast<int32_t>(position + 1), module.mName,
            cKJMemoryReport::FormatSignedSize(ShownBytes(holder, measure)).c_str(),
            cKJMemoryReport::CalcPercentage(ShownBytes(holder, measure), ModuleFigure(module, measure)),
            ShownCount(holder, measure));
        out += text;
        out += (IsChangeMeasure(measure) ? holder.mChanges : holder.mTotals).ToString();
        out += "\n";
        if (!detailed) {
            continue;
        }
        out += "\n";
        // Files, symbols and sources are gathered side by side and printed as separate blocks; the
        // same frame number in each block links them.
        std::string files, symbols, sources;
        for (uint32_t i = 0; i < holder.mStack.mCount; ++i) {
            const Frame frame = Decode(holder.mStack.mAddresses[i]);
            cKJString number;
            number.Sprintf("%2d ", static_cast<int32_t>(i));
            files += number + frame.mFile + "\n";
            symbols += number + frame.mSymbol + "\n";
            sources += number + frame.mSource + "\n";
        }
        out += files + "\n" + symbols + "\n";
        // Needs both the report's request for source and the module's own consent from its
        // registration.
        if (mWithSource && module.mShowSource) {
            out += sources + "\n";
        }
    }
}

void cKJMemoryReportWriter::ReportModule(std::string& main, const cKJString& mainBase,
                                         cKJMemoryReportModule& module,
                                         const std::vector<cAllocHolder*>& holders, int measure, bool& ok) {
    const std::string heading = std::string("Module: ") + module.mName + "\n" + kMemoryReportSeparator;
    std::string summary;
    ReportStackEntryVec(summary, holders, measure, false);
    std::string detail;
    ReportStackEntryVec(detail, holders, measure, true);
    // Only measure 0 also goes into the main report, and only its short list. The all-module list
    // passes through here too, so it is added under the name of the module it was given.
    if (measure == 0 && mLimit > 0) {
        main += heading + summary;
    }
    // Writing comes first in the expression, so an earlier failure doesn't keep later files from
    // being written.
    ok = WriteTextFile(mainBase, heading + summary + detail) && ok;
}

bool cKJMemoryReportWriter::StackReports(std::string& main, const cKJString& mainBase, uint32_t types,
                                         bool filtered) {
    if (types == 0) {
        return true;
    }
    bool ok = true;
    std::vector<std::vector<cAllocHolder*>> moduleHolders(mReport.mModules.size());
    for (size_t m = 0; m < mReport.mModules.size(); ++m) {
        cKJMemoryReportModule& module = *mReport.mModules[m];
        // The hook is called before the module's lock is taken, so objects can be listed without
        // holding it, and also for modules that record no stacks.
        if ((types & cKJMemoryReport::kObjects) != 0 && module.mHook != nullptr) {
            module.mHook->DumpObjects();
        }
        if (!module.mRecordStacks) {
            continue;
        }
        cKJLock hold(module.mLock);
        // Collected even when only App types are asked for, because the all-module lists below are
        // built from these.
        moduleHolders[m] = Holders(module, filtered);
        for (int measure = 0; measure < cKJMemoryReport::kMeasureCount; ++measure) {
            if ((types & (1u << measure)) != 0) {
                const cKJString path = mainBase + "_" + module.mName + "_" +
                                       cKJMemoryReport::kMeasureFileParts[measure] + ".txt";
                ReportModule(main, path, module, Sorted(moduleHolders[m], measure), measure, ok);
            }
        }
    }
    // Lends its name to the all-module files and their heading. Without a module that records
    // stacks none of them is written.
    cKJMemoryReportModule* first = nullptr;
    for (size_t m = 0; m < mReport.mModules.size() && first == nullptr; ++m) {
        if (mReport.mModules[m]->mRecordStacks) {
            first = mReport.mModules[m].get();
        }
    }
    // The all-module lists hold holders of every module at once, so every module stays locked meanwhile.
    std::vector<std::unique_ptr<cKJLock>> holds;
    for (const auto& module : mReport.mModules) {
        holds.push_back(std::make_unique<cKJLock>(module->mLock));
    }
    for (int measure = 0; first != nullptr && measure < cKJMemoryReport::kMeasureCount; ++measure) {
        // The App bits follow the order of the measures from 0x400 on: measure 2 tests 0x1000,
        // which is kAppCABD.
        if ((types & (0x400u << measure)) == 0) {
            continue;
        }
        std::vector<cAllocHolder*> combined;
        for (size_t m = 0; m < mReport.mModules.size(); ++m) {
            if (!mReport.mModules[m]->mRecordStacks) {
                continue;
            }
            std::vector<cAllocHolder*> best = Sorted(moduleHolders[m], measure);
            // The overall best limit + 1 entries can't include more than that many from one
            // module, so the rest may be dropped before joining. The extra one matches the count
            // ReportStackEntryVec lists, and the floor of 0 keeps a negative limit from turning
            // into a huge size.
            best.resize(std::min<size_t>(best.size(), static_cast<size_t>(std::max(mLimit, 0)) + 1));
            combined.insert(combined.end(), best.begin(), best.end());
        }
        combined = Sorted(combined, measure);
        combined.resize(std::min<size_t>(combined.size(), static_cast<size_t>(std::max(mLimit, 0)) + 1));
        const cKJString path =
            mainBase + "_" + first->mName + "_App_" + cKJMemoryReport::kMeasureFileParts[measure] + ".txt";
        ReportModule(main, path, *first, combined, measure, ok);
    }
    return ok;
}
