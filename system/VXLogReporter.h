#pragma once

#include <cstdint>
#include <string>

#include "framework/KJAutoRefCount.h"
#include "system/KJCriticalSection.h"
#include "system/VXLog.h"
#include "text/KJString.h"

class cIVXOStream;

namespace nVXLog {

// The base of reporters: filter, formatter, name, flags and the flush count. Output is left to derived
// classes. A plain count: Release destroys the reporter when it finds the count at 1 or below. Called
// under the service's reporter lock.
class cOutputBackEnd : public cIOutputBackEnd {
public:
    cOutputBackEnd() = default;
    cOutputBackEnd(const cOutputBackEnd&) = delete;
    cOutputBackEnd& operator=(const cOutputBackEnd&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    bool IsLevelLogged(const cIVXLogRecord& record) override;
    bool IsLogged(const cIVXLogRecord& record) override;
    cIVXLogFormatter* GetFormatter() override { return mFormatter; }
    void SetFormatter(cIVXLogFormatter* formatter) override { mFormatter = formatter; }
    cIVXLogFilter* GetFilter() override { return mFilter; }
    void SetFilter(cIVXLogFilter* filter) override { mFilter = filter; }
    void SetName(const char* name) override { mName = name != nullptr ? name : ""; }
    const char* Name() const override { return mName.c_str(); }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    bool IsEnabled() override { return mEnabled; }
    void SetSynch(bool synchronous) override { mSynchronous = synchronous; }
    bool IsSynch() override { return mSynchronous; }
    void SetRecordFlushInterval(int32_t interval) override { mFlushInterval = interval; }
    int32_t GetRecordFlushInterval() override { return mFlushInterval; }
    bool IsFlushed() override;
    bool WriteConfig(cIVXOStream& stream) override;
    int32_t GetOutputLevel(const char* group) override;
    void LogUpdate() override {}
    int32_t GetReportingTime() override { return mReportingTime; }
    void SetReportingTime(int32_t milliseconds) override { mReportingTime = milliseconds; }

protected:
    virtual ~cOutputBackEnd() = default;

    cKJAutoRefCount<cIVXOStream> mStream;

private:
    int32_t mRefCount = 0;
    cKJAutoRefCount<cIVXLogFormatter> mFormatter;
    cKJAutoRefCount<cIVXLogFilter> mFilter;
    std::string mName;
    bool mEnabled = false;
    bool mSynchronous = false;
    int32_t mFlushInterval = 1;
    int32_t mRecordCount = 0;
    int32_t mReportingTime = 0;
};

// Writes each formatted record to a stream. A failed write drops the stream and disables the reporter.
class cDefaultOutputBackEnd : public cOutputBackEnd {
public:
    // Keeps a reference to the stream, which may be null.
    cDefaultOutputBackEnd(const char* name, cIVXOStream* stream);

    void Output(const cIVXLogRecord& record) override;
};

// Writes to a text file at a program path: at once, or with `openOnFirstEntry` at the first record
// (tried again at each record while the file cannot be opened). Without `append` the file is emptied
// when opened.
class cVXLogFileOutputBackEnd : public cDefaultOutputBackEnd {
public:
    cVXLogFileOutputBackEnd(const char* name, const char* path, bool append, bool openOnFirstEntry);

    void Output(const cIVXLogRecord& record) override;
    // Opens the file again (emptied), unless it is appended to and already open.
    virtual void Reset();

private:
    void Open();

    std::string mPath;
    bool mAppend;
    bool mOpenOnFirstEntry;
};

// Keeps the last record's text, at most 80 characters with newlines as blanks, as the main window's
// caption. Output and LogUpdate may come from different threads.
class cW32CaptionOutputBackEnd : public cOutputBackEnd {
public:
    static constexpr uint32_t kCaptionLength = 80;

    explicit cW32CaptionOutputBackEnd(const char* name);

    void Output(const cIVXLogRecord& record) override;
    // The text waiting for the caption; empty once shown.
    std::string PendingCaption();

private:
    cKJCriticalSection mLock;
    std::string mText;
};

} // namespace nVXLog
