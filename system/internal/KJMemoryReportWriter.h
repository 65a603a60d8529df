#pragma once

#include <string>
#include <vector>

#include "system/KJMemoryReport.h"
#include "system/internal/KJMemoryReportData.h"

inline constexpr char kMemoryReportSeparator[] =
    "----------------------------------------------------------------------------\n";
static_assert(sizeof(kMemoryReportSeparator) == 78);

// Writes the text of one report. The caller holds the report's "in memory report" state; the writer takes
// each module's lock while it reads that module.
class cKJMemoryReportWriter {
public:
    cKJMemoryReportWriter(cKJMemoryReport& report, int32_t byteThreshold, int32_t countThreshold,
                          int32_t limit, bool withSource)
        : mReport(report), mByteThreshold(byteThreshold), mCountThreshold(countThreshold), mLimit(limit),
          mWithSource(withSource) {}

    // The module totals and allocation deltas; updates the simple modules' start bytes.
    void ModuleTable(std::string& out, cKJMemoryReport::tSimpleModuleInfo* simple, int32_t simpleCount);
    // The report's own memory and the process and host memory figures.
    void ProcessTable(std::string& out, uint32_t types);
    // The per-module and all-module call-stack files named from `mainBase` (the main file's path
    // without ".txt"); summaries of the current sizes also go into `main`. False when a file can't be made.
    bool StackReports(std::string& main, const cKJString& mainBase, uint32_t types, bool filtered);

    // A call stack without the frames whose symbol matches one of the report's filters.
    cStackTraceEntry FilterStackTrace(const cStackTraceEntry& stack);

    static bool WriteTextFile(const cKJString& path, const std::string& text);

private:
    struct Frame {
        cKJString mFile;
        cKJString mSymbol;
        cKJString mSource;
    };
    Frame Decode(void* address);
    std::vector<cAllocHolder*> Holders(cKJMemoryReportModule& module, bool filtered);
    std::vector<cAllocHolder*> Sorted(std::vector<cAllocHolder*> holders, int measure) const;
    void ReportStackEntryVec(std::string& out, const std::vector<cAllocHolder*>& holders, int measure,
                             bool detailed);
    void ReportModule(std::string& main, const cKJString& mainBase, cKJMemoryReportModule& module,
                      const std::vector<cAllocHolder*>& holders, int measure, bool& ok);

    cKJMemoryReport& mReport;
    int32_t mByteThreshold;
    int32_t mCountThreshold;
    int32_t mLimit;
    bool mWithSource;
};
