/*
 * Keeps the log's named formatters, filters and reporters and ties each reporter to the pair it
 * works with. The constructor fills the preset table and builds the Default formatter and filter,
 * which AddOutputBackEnd clones for a reporter that brings none and finds none under its own name.
 * The lists change under mReporterLock, which delivery also holds, so a change never falls in the
 * middle of a record. Init joins the framework's tick, where OnTick sets the frame number and
 * updates the reporters; Shutdown leaves the tick and empties the lists.
 */
#include "system/VXLogService.h"

#include <strings.h>
#include <unistd.h>

#include <ctime>

#include "files/KJPathFunctions.h"
#include "framework/VXFrameWork.h"
#include "system/KJThread.h"
#include "system/VXLogFilter.h"
#include "system/VXLogReporter.h"

namespace nVXLog {

namespace {

struct PresetEntry {
    const char* name;
    const char* tokens;
};

// The text of AllTokens spells out what each token stands for. SingleLine and ShortTitle use %N
// where the others use %M, which keeps a message with line breaks on one line.
constexpr PresetEntry kPresets[] = {
    {"AllTokens", "recordnum %r, date %D, time %t, elapsed %e, cputime %c, framenum %f, level %L, group %G, "
                  "fileline %F, message %M, message(single line) %N"},
    {"NoPreset", ""},
    {"OldDebug", "%L: %G\n%M\n"},
    {"OldTimestampOn", "%t %G: %M\n"},
    {"OldTimestampOff", "%G: %M\n"},
    {"DebugFormat", "#%r %t %f %L %G\n%F\n%M\n"},
    {"DebugFormatNoFilename", "#%r %t %f %L %G\n%M\n"},
    {"ServerFormat", "#%r %D %t %f\n%L %G\n%F\n%M\n"},
    {"ServerFormatNoFilename", "#%r %D %t %f\n%L %G\n%M\n"},
    {"SingleLine", "#%r %t %c %f %L %G %N\n"},
    {"ShortTitle", "%L %G %N\n"},
    {"MessageOnly", "%M\n"},
};

const char* TextOrEmpty(const char* text) {
    return text != nullptr ? text : "";
}

// Ignores case and treats null as the empty name, so a null name finds an entry whose name is
// empty.
bool SameName(const char* left, const char* right) {
    return strcasecmp(TextOrEmpty(left), TextOrEmpty(right)) == 0;
}

} // namespace

cService::cService() : cKJSystemService(cIService::kServiceID, kPriority) {
    mTimestamp.Start(static_cast<int32_t>(time(nullptr)), false);
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure; falling back to 1 keeps the divisor in ElapsedCpuTime above
    // zero.
    mProcessorCount = processors > 0 ? static_cast<int32_t>(processors) : 1;
    // The constructing thread counts as the main thread, the one on which OutputLevel also runs
    // DoLogUpdate after a record.
    cKJThread::GetCurrentThreadId(mMainThreadId);
    for (const PresetEntry& preset : kPresets) {
        mPresets.Set(preset.name, preset.tokens);
    }

    auto* formatter = new cVXLogFormatterText();
    // Formatters get the addresses of the service's preset table and timestamp, so both must
    // outlive them.
    formatter->SetPresetTable(&mPresets);
    formatter->SetTimestamp(&mTimestamp);
    formatter->SetName("Default");
    formatter->SetPreset(cVXLogLevel::kError.Number(), "DebugFormat");
    formatter->SetPreset(cVXLogLevel::kWarning.Number(), "DebugFormat");
    formatter->SetPreset(cVXLogLevel::kAlways.Number(), "DebugFormatNoFilename");
    formatter->SetPreset(cVXLogLevel::kInfo.Number(), "DebugFormatNoFilename");
    formatter->SetPreset(cVXLogLevel::kDebug.Number(), "DebugFormatNoFilename");
    // The default is held here as well as in the list, so it survives Shutdown and can still be
    // cloned afterwards.
    mDefaultFormatter = formatter;
    mFormatters.emplace_back(formatter);

    auto* filter = new cVXLogFilterGroupLevels();
    filter->SetName("Default");
    mDefaultFilter = filter;
    mFilters.emplace_back(filter);

    // OutputLevel returns at once while the service is not running, so this comes last, when the
    // defaults are in place.
    SetServiceRunning(true);
}

cService::~cService() {
    cKJLock hold(mReporterLock);
    mReporters.clear();
    mFilters.clear();
    mFormatters.clear();
    mDefaultFilter = nullptr;
    mDefaultFormatter = nullptr;
}

bool cService::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIService::kIID) {
        // Both bases declare AddRef, and the overrides send both to the count in cKJSystemService,
        // so one count serves either interface.
        AddRef();
        *out = static_cast<cIService*>(this);
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

bool cService::Init() {
    cIVXFrameWork* framework = KJGetFramework();
    // Without a framework this still succeeds, and a later Init can join the tick list then.
    if (!mInTickList && framework != nullptr) {
        mInTickList = framework->AddToTick(this);
    }
    return true;
}

bool cService::Shutdown() {
    cIVXFrameWork* framework = KJGetFramework();
    if (mInTickList && framework != nullptr) {
        framework->RemoveFromTick(this);
    }
    mInTickList = false;
    cKJLock hold(mReporterLock);
    mReporters.clear();
    mFilters.clear();
    mFormatters.clear();
    return true;
}

bool cService::OnTick(uint32_t frame) {
    // Each of the two calls takes and releases the reporter lock itself, so records from other
    // threads may come in between, already with the new frame number.
    SetFrameNumber(static_cast<int32_t>(frame));
    DoLogUpdate();
    return true;
}

void cService::AddPreset(const char* name, const char* tokens) {
    // Null tokens leave the table as it is, while empty tokens are stored, as NoPreset does.
    if (tokens == nullptr) {
        return;
    }
    cKJLock hold(mReporterLock);
    mPresets.Set(TextOrEmpty(name), tokens);
}

cIVXLogFormatter* cService::FindFormatter(const char* name) {
    for (const auto& formatter : mFormatters) {
        if (SameName(formatter->Name(), name)) {
            return formatter;
        }
    }
    return nullptr;
}

cIVXLogFilter* cService::FindFilter(const char* name) {
    for (const auto& filter : mFilters) {
        if (SameName(filter->Name(), name)) {
            return filter;
        }
    }
    return nullptr;
}

cIOutputBackEnd* cService::GetReporter(const char* name) {
    for (const auto& reporter : mReporters) {
        if (SameName(reporter->Name(), name)) {
            return reporter;
        }
    }
    return nullptr;
}

cIVXLogFormatter* cService::AddFormatter(const char* name) {
    cKJLock hold(mReporterLock);
    // An existing formatter is returned unchanged. The caller gets a plain pointer with no
    // reference of its own; the list keeps the object alive.
    if (cIVXLogFormatter* found = FindFormatter(name)) {
        return found;
    }
    auto* formatter = new cVXLogFormatterText();
    formatter->SetPresetTable(&mPresets);
    formatter->SetTimestamp(&mTimestamp);
    formatter->SetName(name);
    mFormatters.emplace_back(formatter);
    return formatter;
}

cIVXLogFilter* cService::AddFilter(const char* name) {
    cKJLock hold(mReporterLock);
    if (cIVXLogFilter* found = FindFilter(name)) {
        return found;
    }
    auto* filter = new cVXLogFilterGroupLevels();
    filter->SetName(name);
    mFilters.emplace_back(filter);
    return filter;
}

bool cService::SetFormatterPreset(const char* formatterName, int32_t level, const char* presetName) {
    cKJLock hold(mReporterLock);
    cIVXLogFormatter* formatter = FindFormatter(formatterName);
    return formatter != nullptr && formatter->SetPreset(level, presetName);
}

void cService::SetServiceLevel(int32_t level) {
    cKJLock hold(mReporterLock);
    mServiceLevel = level;
}

bool cService::SetFilterLevel(const char* filterPattern, const char* group, int32_t level) {
    // Takes the main lock, so it must come before the reporter lock to keep the lock order.
    RegisterGroup(group, false);
    cKJLock hold(mReporterLock);
    bool matched = false;
    // Each filter that matches the pattern gets the level, and the result is true if at least one
    // of them accepted group levels.
    for (const auto& filter : mFilters) {
        cKJAutoRefCount<cIVXLogFilterGroupLevels> levels;
        if (WildcardMatch(filter->Name(), TextOrEmpty(filterPattern), kWildcardIgnoreCase) &&
            filter->QueryInterface(cIVXLogFilterGroupLevels::kIID, levels.AsPPVoidParam())) {
            levels->AddGroupLevel(group, level);
            matched = true;
        }
    }
    return matched;
}

bool cService::AddOutputBackEnd(const char* name, cIOutputBackEnd* reporter) {
    if (reporter == nullptr) {
        return false;
    }
    // Holds the reporter from before the lock until after its release. A newly created reporter
    // refused for a duplicate name is thereby destroyed on return, which AddOutputStream and
    // AddFileOutputBackEnd count on.
    cKJAutoRefCount<cIOutputBackEnd> held(reporter);
    cKJLock hold(mReporterLock);
    if (GetReporter(name) != nullptr) {
        return false;
    }
    // The reporter's own filter wins, then a listed one of the same name, then a clone of the
    // default. Adding "Trace" with neither present lists a new filter "Trace", which
    // SetFilterLevel can then find by that name. The formatter is chosen the same way.
    cKJAutoRefCount<cIVXLogFilter> filter(reporter->GetFilter());
    if (filter == nullptr) {
        filter = FindFilter(name);
    }
    if (filter == nullptr) {
        *filter.AsPPTypeParam() = mDefaultFilter->Clone();
        filter->SetName(name);
        mFilters.emplace_back(filter);
    }
    cKJAutoRefCount<cIVXLogFormatter> formatter(reporter->GetFormatter());
    if (formatter == nullptr) {
        formatter = FindFormatter(name);
    }
    if (formatter == nullptr) {
        *formatter.AsPPTypeParam() = mDefaultFormatter->Clone();
        formatter->SetName(name);
        mFormatters.emplace_back(formatter);
    }
    reporter->SetName(name);
    reporter->SetFormatter(formatter);
    reporter->SetFilter(filter);
    // Reporters built on cOutputBackEnd start disabled and would refuse every record without this.
    reporter->SetEnabled(true);
    mReporters.emplace_back(reporter);
    return true;
}

bool cService::AddOutputStream(const char* name, cIVXOStream* stream) {
    return AddOutputBackEnd(name, new cDefaultOutputBackEnd(name, stream));
}

bool cService::AddFileOutputBackEnd(const char* name, const char* path, bool append, bool openOnFirstEntry) {
    return AddOutputBackEnd(name, new cVXLogFileOutputBackEnd(name, path, append, openOnFirstEntry));
}

bool cService::GetOutputBackEnd(const char* name, cIOutputBackEnd** out) {
    cKJLock hold(mReporterLock);
    cIOutputBackEnd* reporter = GetReporter(name);
    // The reference is added under the lock, so the caller's reporter stays alive even if it is
    // removed from the list right after. The caller must release it.
    return reporter != nullptr &&
           reporter->QueryInterface(cIOutputBackEnd::kIID, reinterpret_cast<void**>(out));
}

bool cService::RemoveOutputBackEnd(const char* name) {
    // Declared before the lock, so it is destroyed after it: if this was the last reference, the
    // reporter's destructor runs with the lock released.
    cKJAutoRefCount<cIOutputBackEnd> removed;
    cKJLock hold(mReporterLock);
    for (auto position = mReporters.begin(); position != mReporters.end(); ++position) {
        if (SameName((*position)->Name(), name)) {
            removed = *position;
            mReporters.erase(position);
            return true;
        }
    }
    return false;
}

void cService::RemoveAllOutputBackEnds() {
    cKJLock hold(mReporterLock);
    // Filters and formatters stay listed, so a reporter added later under an old name picks up the
    // old pair and its levels.
    mReporters.clear();
}

bool cService::SetReporterEnabled(const char* name, bool enabled) {
    cKJLock hold(mReporterLock);
    cIOutputBackEnd* reporter = GetReporter(name);
    if (reporter != nullptr) {
        reporter->SetEnabled(enabled);
    }
    return reporter != nullptr;
}

bool cService::SetReporterFilter(const char* name, const char* filterName) {
    cKJLock hold(mReporterLock);
    cIOutputBackEnd* reporter = GetReporter(name);
    if (reporter != nullptr) {
        // An unknown filter name sets null, which lets a cOutputBackEnd reporter pass every record
        // the service level admits; the result is still true.
        reporter->SetFilter(FindFilter(filterName));
    }
    return reporter != nullptr;
}

bool cService::SetReporterFormatter(const char* name, const char* formatterName) {
    cKJLock hold(mReporterLock);
    cIOutputBackEnd* reporter = GetReporter(name);
    if (reporter != nullptr) {
        // An unknown formatter name sets null, which silences a cOutputBackEnd reporter until it
        // gets another formatter.
        reporter->SetFormatter(FindFormatter(formatterName));
    }
    return reporter != nullptr;
}

bool cService::SetReporterFlush(const char* name, int32_t interval) {
    cKJLock hold(mReporterLock);
    cIOutputBackEnd* reporter = GetReporter(name);
    if (reporter != nullptr) {
        reporter->SetRecordFlushInterval(interval);
    }
    return reporter != nullptr;
}

bool cService::SetReporterSynch(const char* name, bool synchronous) {
    cKJLock hold(mReporterLock);
    cIOutputBackEnd* reporter = GetReporter(name);
    if (reporter != nullptr) {
        reporter->SetSynch(synchronous);
    }
    return reporter != nullptr;
}

bool cService::SetReporterLevel(const char* reporterPattern, const char* group, int32_t level) {
    RegisterGroup(group, false);
    cKJLock hold(mReporterLock);
    bool matched = false;
    for (const auto& reporter : mReporters) {
        if (!WildcardMatch(reporter->Name(), TextOrEmpty(reporterPattern), kWildcardIgnoreCase)) {
            continue;
        }
        // A matching reporter counts even if its filter takes no group levels, unlike in
        // SetFilterLevel.
        matched = true;
        cKJAutoRefCount<cIVXLogFilterGroupLevels> levels;
        if (reporter->GetFilter() != nullptr &&
            reporter->GetFilter()->QueryInterface(cIVXLogFilterGroupLevels::kIID, levels.AsPPVoidParam())) {
            // The level goes into the filter, not the reporter. If two reporters share one filter,
            // a pattern that matches only the first changes both.
            levels->AddGroupLevel(group, level);
        }
    }
    return matched;
}

void cService::DoLogUpdate() {
    cKJLock hold(mReporterLock);
    // LogUpdate runs while the list is being walked, so it must not add or remove reporters.
    for (const auto& reporter : mReporters) {
        reporter->LogUpdate();
    }
}

} // namespace nVXLog
