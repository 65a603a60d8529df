/*
 * Turns the service's settings into text: level names, the list of groups, a file name stamped
 * with the start time, and the whole configuration. Group names are read under mMainLock and
 * everything else in the configuration under mReporterLock, one after the other and never both at
 * once. Group names are gathered by RegisterGroup as messages are logged and levels are set, so
 * the list grows with use.
 */
#include "system/VXLogService.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "files/VXStream.h"
#include "system/VXLogFilter.h"
#include "text/KJString.h"

namespace nVXLog {

const char* cService::StringFromLogLevel(int32_t level) {
    return LevelName(level);
}

int32_t cService::LogLevelFromString(const char* text) {
    if (text == nullptr) {
        return -1;
    }
    // The order here decides, not the position in the text: a text that contains the names of both
    // kDebug and kError gives kError. A name matches anywhere in the text, in either case.
    static constexpr const cVXLogLevel* kSearchOrder[] = {
        &cVXLogLevel::kError, &cVXLogLevel::kWarning, &cVXLogLevel::kAlways, &cVXLogLevel::kInfo,
        &cVXLogLevel::kDebug, &cVXLogLevel::kNone,    &cVXLogLevel::kAll,
    };
    for (const cVXLogLevel* level : kSearchOrder) {
        if (strcasestr(text, level->Name()) != nullptr) {
            return level->Number();
        }
    }
    return -1;
}

void cService::RegisterGroup(const char* group, bool pseudoGroupsToo) {
    const char* name = group != nullptr ? group : "";
    // The two pseudo groups are skipped when levels are set, but recorded when a message is logged
    // under them.
    if (!pseudoGroupsToo && (strcasecmp(name, "NoGroup") == 0 || strcasecmp(name, "AnyGroup") == 0)) {
        return;
    }
    cKJLock hold(mMainLock);
    // Repeats are ignored, but case counts here: "Net" and "net" become two entries.
    mGroupNames.insert(name);
}

void cService::GetGroupStrings(void* context, GroupCallback callback) {
    if (callback == nullptr) {
        return;
    }
    cKJLock hold(mMainLock);
    // The callback runs under the main lock and must not register a group, for instance by
    // logging, since an insertion can rehash the set during the walk. The order is unspecified.
    for (const std::string& name : mGroupNames) {
        callback(context, name.c_str());
    }
}

void cService::GetTimestampedFilename(cIVXString& name) {
    // Uses the start time rather than the current time, so repeated calls in one run give the same
    // stamp.
    const time_t start = mTimestamp.GetBaseTime();
    struct tm broken = {};
    localtime_r(&start, &broken);
    char date[32] = {};
    char clock[32] = {};
    strftime(date, sizeof date, "%Y/%m/%d", &broken);
    strftime(clock, sizeof clock, "%H:%M:%S:", &broken);
    std::string dateText = date;
    // The base time has whole seconds only, so the milliseconds are fixed: 14:07:09 ends up as
    // 14.07.09.000. Slashes must go because they would split the path.
    std::string timeText = std::string(clock) + "000";
    std::replace(dateText.begin(), dateText.end(), '/', '.');
    std::replace(timeText.begin(), timeText.end(), ':', '.');

    const std::string original(name.ToChar(), name.Strlen());
    const size_t dot = original.rfind('.');
    std::string base = original;
    std::string extension;
    // "a.b.log" splits into "a.b" and "log"; a leading dot does not count, so ".log" stays whole
    // as the base.
    if (dot != std::string::npos && dot > 0) {
        base = original.substr(0, dot);
        extension = original.substr(dot + 1);
    }
    const std::string result = base + " " + dateText + " " + timeText + "." + extension;
    name.FromChar(result.c_str(), static_cast<uint32_t>(result.size()));
}

bool cService::WriteConfig(cIVXOStream& stream) {
    bool written = stream.SetKJCharStr("\n# Group Names --------------\n\n");
    {
        cKJLock hold(mMainLock);
        // The set has no order of its own; sorting a copy makes the output repeatable.
        std::vector<std::string> names(mGroupNames.begin(), mGroupNames.end());
        std::sort(names.begin(), names.end());
        for (const std::string& group : names) {
            written = stream.SetKJCharStr("# ") && written;
            written = stream.SetKJCharStr(group.c_str()) && written;
            written = stream.SetKJCharStr("\n") && written;
        }
    }
    cKJLock hold(mReporterLock);
    // Presets, formatters and filters come before the reporters, whose lines refer to formatters
    // and filters by name.
    written = stream.SetKJCharStr("\n# Presets --------------\n\n") && written;
    std::vector<std::string> presetNames;
    for (const auto& entry : mPresets.Entries()) {
        presetNames.push_back(entry.first);
    }
    std::sort(presetNames.begin(), presetNames.end());
    for (const std::string& preset : presetNames) {
        std::string quoted;
        // Find cannot miss here, since the names were taken from the same table under the same
        // lock.
        cVXLogFormatterPresets::FormatPreset(*mPresets.Find(preset), quoted);
        const char* parts[] = {"logPreset", " ", preset.c_str(), " ", quoted.c_str(), "\n"};
        for (const char* part : parts) {
            written = stream.SetKJCharStr(part) && written;
        }
    }
    written = stream.SetKJCharStr("\n# Formatters --------------\n\n") && written;
    for (const auto& formatter : mFormatters) {
        written = formatter->WriteConfig(stream) && written;
    }
    written = stream.SetKJCharStr("\n# Filters --------------\n\n") && written;
    for (const auto& filter : mFilters) {
        written = filter->WriteConfig(stream) && written;
    }
    written = stream.SetKJCharStr("\n# Reporters --------------\n\n") && written;
    for (const auto& reporter : mReporters) {
        written = reporter->WriteConfig(stream) && written;
    }
    return written;
}

} // namespace nVXLog
