#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "system/KJCriticalSection.h"
#include "system/VXLog.h"
#include "system/VXLogFormatter.h"
#include "system/VXLogTimestamp.h"

namespace nVXLog {

// The log service (priority 8999999). Made running: OutputLevel works from construction on, with or
// without a framework. Every record is delivered on the thread that logs it, under the reporter lock,
// so reporters see one record at a time. Locks nest as main lock (released before), then reporter lock.
class cService : public cKJSystemService, public cIService {
public:
    static constexpr int32_t kPriority = 8999999;

    cService();
    ~cService() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // Joins the framework's tick list once.
    bool Init() override;
    // Leaves the tick list and empties the reporters, filters and formatters.
    bool Shutdown() override;
    // Stamps later records with the frame and updates the reporters.
    bool OnTick(uint32_t frame) override;

    const char* StringFromLogLevel(int32_t level) override;
    int32_t LogLevelFromString(const char* text) override;
    void AddPreset(const char* name, const char* tokens) override;
    cIVXLogFormatter* AddFormatter(const char* name) override;
    bool SetFormatterPreset(const char* formatterName, int32_t level, const char* presetName) override;
    void SetServiceLevel(int32_t level) override;
    bool SetFilterLevel(const char* filterPattern, const char* group, int32_t level) override;
    cIVXLogFilter* AddFilter(const char* name) override;
    bool AddOutputBackEnd(const char* name, cIOutputBackEnd* reporter) override;
    bool GetOutputBackEnd(const char* name, cIOutputBackEnd** out) override;
    bool RemoveOutputBackEnd(const char* name) override;
    void RemoveAllOutputBackEnds() override;
    bool SetReporterEnabled(const char* name, bool enabled) override;
    bool SetReporterFilter(const char* name, const char* filterName) override;
    bool SetReporterFormatter(const char* name, const char* formatterName) override;
    bool SetReporterFlush(const char* name, int32_t interval) override;
    bool SetReporterSynch(const char* name, bool synchronous) override;
    bool SetReporterLevel(const char* reporterPattern, const char* group, int32_t level) override;
    bool AddOutputStream(const char* name, cIVXOStream* stream) override;
    bool AddFileOutputBackEnd(const char* name, const char* path, bool append,
                              bool openOnFirstEntry) override;
    void GetTimestampedFilename(cIVXString& name) override;
    bool WriteConfig(cIVXOStream& stream) override;
    void GetGroupStrings(void* context, GroupCallback callback) override;
    void SetFrameNumber(int32_t frame) override;
    bool IsLevelLogged(const char* group, int32_t level) override;
    void OutputLevel(const char* file, int32_t line, const char* group, int32_t level, const char* format,
                     va_list* arguments) override;
    void DoLogUpdate() override;

private:
    // Called under the reporter lock.
    cIOutputBackEnd* GetReporter(const char* name);
    cIVXLogFilter* FindFilter(const char* name);
    cIVXLogFormatter* FindFormatter(const char* name);
    void RegisterGroup(const char* group, bool pseudoGroupsToo);
    // Raises the calling thread's depth; true when it was 0.
    bool EnterNesting(uint32_t threadId);
    void LeaveNesting(uint32_t threadId);
    // The process CPU time per processor, fetched at most once per millisecond of elapsed time.
    int32_t ElapsedCpuTime(int32_t elapsed);

    cKJCriticalSection mMainLock;
    std::unordered_set<std::string> mGroupNames;
    int32_t mServiceLevel = 7;
    cVXLogFormatterPresets mPresets;
    cVXLogTimestamp mTimestamp;
    cKJCriticalSection mReporterLock;
    std::vector<cKJAutoRefCount<cIOutputBackEnd>> mReporters;
    std::vector<cKJAutoRefCount<cIVXLogFilter>> mFilters;
    std::vector<cKJAutoRefCount<cIVXLogFormatter>> mFormatters;
    cKJAutoRefCount<cIVXLogFormatter> mDefaultFormatter;
    cKJAutoRefCount<cIVXLogFilter> mDefaultFilter;
    uint32_t mMainThreadId = 0;
    int32_t mRecordCounter = 0;
    int32_t mFrameNumber = 0;
    cKJCriticalSection mNestingLock;
    std::unordered_map<uint32_t, int32_t> mNesting;
    int32_t mProcessorCount = 1;
    std::atomic<int64_t> mCpuTimeFetchedAt{-1};
    std::atomic<int32_t> mLastCpuTime{0};
    bool mInTickList = false;
};

} // namespace nVXLog
