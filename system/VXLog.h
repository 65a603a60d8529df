#pragma once

#include <cstdarg>
#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXOStream;
class cIVXString;

// The interfaces of the logging system. A caller hands the log service (cIService, found as the system
// service kServiceID) a source file and line, a group name, a level and a printf-style message; the
// service turns that into a record and gives it to every reporter whose filter accepts it. A record of
// level L passes a threshold T when L <= T.
//
// Reporters, filters, formatters and records count their references plainly and are only called under
// the service's reporter lock (or by one thread that owns them). The service itself may be called from
// any thread.
namespace nVXLog {

// A named level. Level 1 has no name.
class cVXLogLevel {
public:
    constexpr cVXLogLevel(int32_t number, const char* name) : mNumber(number), mName(name) {}
    constexpr int32_t Number() const { return mNumber; }
    constexpr const char* Name() const { return mName; }

    static const cVXLogLevel kNone;
    static const cVXLogLevel kError;
    static const cVXLogLevel kWarning;
    static const cVXLogLevel kAlways;
    static const cVXLogLevel kInfo;
    static const cVXLogLevel kDebug;
    static const cVXLogLevel kAll;

private:
    int32_t mNumber;
    const char* mName;
};

inline constexpr cVXLogLevel cVXLogLevel::kNone{0, "NONE"};
inline constexpr cVXLogLevel cVXLogLevel::kError{2, "ERROR"};
inline constexpr cVXLogLevel cVXLogLevel::kWarning{3, "WARNING"};
inline constexpr cVXLogLevel cVXLogLevel::kAlways{4, "ALWAYS"};
inline constexpr cVXLogLevel cVXLogLevel::kInfo{5, "INFO"};
inline constexpr cVXLogLevel cVXLogLevel::kDebug{6, "DEBUG"};
inline constexpr cVXLogLevel cVXLogLevel::kAll{7, "ALL"};

// One log record. Texts are borrowed from the caller and valid while the record is delivered; the file
// name may be null. Times are milliseconds.
class cIVXLogRecord : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCCA124A1;

    virtual int32_t GetLevelNumber() const = 0;
    virtual const char* GetMessageText() const = 0;
    virtual const char* GetGroupName() const = 0;
    // Since the log service was made.
    virtual int32_t GetElapsedTime() const = 0;
    virtual int32_t GetFrameNumber() const = 0;
    // Process CPU time per processor.
    virtual int32_t GetElapsedCpuTime() const = 0;
    virtual int32_t GetCpuUsage() const = 0;
    // Since the reporter that is outputting the record last reported one; 0 for its first.
    virtual int32_t GetElapsedReportingTime() const = 0;
    // Counts from 1.
    virtual int32_t GetRecordNumber() const = 0;
    virtual const char* GetReportingFilename() const = 0;
    virtual int32_t GetReportingLineNumber() const = 0;

protected:
    ~cIVXLogRecord() = default;
};

// Decides which records a reporter takes.
class cIVXLogFilter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2CA92615;

    virtual bool IsLevelLogged(const cIVXLogRecord& record) = 0;
    virtual bool IsLogged(const cIVXLogRecord& record) = 0;
    // Writes the filter's log-settings script lines; false when the stream refused a write.
    virtual bool WriteConfig(cIVXOStream& stream) = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* Name() const = 0;
    // A new filter with the same settings and no name, carrying one reference for the caller.
    virtual cIVXLogFilter* Clone() = 0;

protected:
    ~cIVXLogFilter() = default;
};

// A filter with one threshold per group. The pseudo-group "NoGroup" (any case) sets the threshold of
// groups without their own; "AnyGroup" sets a cap above which no record passes.
class cIVXLogFilterGroupLevels : public cIVXLogFilter {
public:
    static constexpr uint32_t kIID = 0xACA92697;

    virtual void AddGroupLevel(const char* group, int32_t level) = 0;
    virtual int32_t GetGroupLevel(const char* group) = 0;

protected:
    ~cIVXLogFilterGroupLevels() = default;
};

// Turns a record into text with one format per level, chosen from named presets.
class cIVXLogFormatter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCCA124B6;

    // False, with nothing changed, when there is no preset of that name. Level 7 (ALL) sets every
    // level's format, level 0 (NONE) clears them all.
    virtual bool SetPreset(int32_t level, const char* presetName) = 0;
    // The text, owned by the formatter and valid until its next FormatRecord. Empty for a level
    // without a format.
    virtual const cIVXString& FormatRecord(const cIVXLogRecord& record) = 0;
    virtual bool WriteConfig(cIVXOStream& stream) = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* Name() const = 0;
    // A new formatter with the same formats and no name, carrying one reference for the caller.
    virtual cIVXLogFormatter* Clone() = 0;

protected:
    ~cIVXLogFormatter() = default;
};

// A reporter: an output back end with a filter and a formatter. Getters hand out borrowed pointers.
class cIOutputBackEnd : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x49B84AFB;

    // False unless enabled and holding a formatter; then the filter's answer (true without one).
    virtual bool IsLevelLogged(const cIVXLogRecord& record) = 0;
    virtual bool IsLogged(const cIVXLogRecord& record) = 0;
    virtual void Output(const cIVXLogRecord& record) = 0;
    virtual cIVXLogFormatter* GetFormatter() = 0;
    // Adds a reference to the new object and releases the old one; null is allowed.
    virtual void SetFormatter(cIVXLogFormatter* formatter) = 0;
    virtual cIVXLogFilter* GetFilter() = 0;
    virtual void SetFilter(cIVXLogFilter* filter) = 0;
    virtual void SetName(const char* name) = 0;
    virtual const char* Name() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetSynch(bool synchronous) = 0;
    virtual bool IsSynch() = 0;
    // Flushes after every interval-th record; an interval of 0 or less flushes after every record.
    virtual void SetRecordFlushInterval(int32_t interval) = 0;
    virtual int32_t GetRecordFlushInterval() = 0;
    // Counts a record and tells whether to flush after it.
    virtual bool IsFlushed() = 0;
    virtual bool WriteConfig(cIVXOStream& stream) = 0;
    // The filter's threshold for the group; 0 without a group-level filter.
    virtual int32_t GetOutputLevel(const char* group) = 0;
    // Called on the main thread after records went out (and at each tick).
    virtual void LogUpdate() = 0;
    virtual int32_t GetReportingTime() = 0;
    virtual void SetReportingTime(int32_t milliseconds) = 0;

protected:
    ~cIOutputBackEnd() = default;
};

// The log service. Any thread may call every operation. Names of reporters compare without case.
// Pointers handed out are borrowed unless an operation says otherwise.
class cIService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x09B69C46;
    static constexpr uint32_t kServiceID = 0x09B69C4E;

    using GroupCallback = void (*)(void* context, const char* groupName);

    // "" for a number without a name.
    virtual const char* StringFromLogLevel(int32_t level) = 0;
    // The first level name found in the text without case, in the order ERROR, WARNING, ALWAYS, INFO,
    // DEBUG, NONE, ALL; -1 for none and for a null text.
    virtual int32_t LogLevelFromString(const char* text) = 0;
    // Creates or replaces a preset; a null token text does nothing.
    virtual void AddPreset(const char* name, const char* tokens) = 0;
    // The formatter (filter) of that name, made when there is none.
    virtual cIVXLogFormatter* AddFormatter(const char* name) = 0;
    virtual bool SetFormatterPreset(const char* formatterName, int32_t level, const char* presetName) = 0;
    virtual void SetServiceLevel(int32_t level) = 0;
    // Sets the group's level in every group-level filter whose name matches the wildcard pattern; false
    // when none matched.
    virtual bool SetFilterLevel(const char* filterPattern, const char* group, int32_t level) = 0;
    virtual cIVXLogFilter* AddFilter(const char* name) = 0;
    // False when the name is taken. A reporter without filter or formatter gets the one of its own
    // name, else a clone of "Default" named after it. The service keeps a reference.
    virtual bool AddOutputBackEnd(const char* name, cIOutputBackEnd* reporter) = 0;
    // Writes a new reference to the first reporter of that name; false, out untouched, when none.
    virtual bool GetOutputBackEnd(const char* name, cIOutputBackEnd** out) = 0;
    virtual bool RemoveOutputBackEnd(const char* name) = 0;
    virtual void RemoveAllOutputBackEnds() = 0;
    // These find the reporter by name and return false when there is none. A filter or formatter name
    // that is not found sets none.
    virtual bool SetReporterEnabled(const char* name, bool enabled) = 0;
    virtual bool SetReporterFilter(const char* name, const char* filterName) = 0;
    virtual bool SetReporterFormatter(const char* name, const char* formatterName) = 0;
    virtual bool SetReporterFlush(const char* name, int32_t interval) = 0;
    virtual bool SetReporterSynch(const char* name, bool synchronous) = 0;
    // Sets the group's level in the filter of every reporter whose name matches the wildcard pattern.
    virtual bool SetReporterLevel(const char* reporterPattern, const char* group, int32_t level) = 0;
    // A reporter writing to the stream (which it keeps a reference to).
    virtual bool AddOutputStream(const char* name, cIVXOStream* stream) = 0;
    // A reporter writing to a text file at the program path.
    virtual bool AddFileOutputBackEnd(const char* name, const char* path, bool append,
                                      bool openOnFirstEntry) = 0;
    // Rewrites "Log.txt" as "Log 2004.05.06 13.14.15.000.txt" with the service's start time.
    virtual void GetTimestampedFilename(cIVXString& name) = 0;
    // Writes the whole configuration as a log-settings script; false when the stream refused a write.
    virtual bool WriteConfig(cIVXOStream& stream) = 0;
    virtual void GetGroupStrings(void* context, GroupCallback callback) = 0;
    virtual void SetFrameNumber(int32_t frame) = 0;
    virtual bool IsLevelLogged(const char* group, int32_t level) = 0;
    // Logs one message. With `arguments` the format is expanded printf-style from them (they are only
    // copied, never consumed); with null the format is the message text itself. `file` may be null.
    // A message logged while the same thread is already logging (from inside a reporter) is dropped.
    virtual void OutputLevel(const char* file, int32_t line, const char* group, int32_t level,
                             const char* format, va_list* arguments) = 0;
    // Calls every reporter's LogUpdate.
    virtual void DoLogUpdate() = 0;

protected:
    ~cIService() = default;
};

} // namespace nVXLog
