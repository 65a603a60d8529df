/*
 * Decides whether a log record passes, from a threshold per group, a default for groups without
 * one and a cap over them all. AddGroupLevel stores these values, IsLogged compares a record with
 * the cap and then with what GetGroupLevel finds, and WriteConfig writes them out as script lines.
 * Levels grow with detail, so a higher threshold lets more through.
 */
#include "system/VXLogFilter.h"

#include <strings.h>

#include "files/VXStream.h"

namespace nVXLog {

namespace {

// The stream call stands left of && so that it runs even after an earlier write failed; the other
// way round, the first failure would skip the rest of the line.
bool WriteLevelLine(cIVXOStream& stream, const std::string& filterName, const char* group, int32_t level) {
    bool written = stream.SetKJCharStr("logFilterLevel");
    written = stream.SetKJCharStr(" ") && written;
    written = stream.SetKJCharStr(filterName.c_str()) && written;
    written = stream.SetKJCharStr(" ") && written;
    written = stream.SetKJCharStr(group) && written;
    written = stream.SetKJCharStr(" ") && written;
    written = stream.SetKJCharStr(LevelName(level)) && written;
    return stream.SetKJCharStr("\n") && written;
}

} // namespace

const char* LevelName(int32_t level) {
    static constexpr const cVXLogLevel* kLevels[] = {
        &cVXLogLevel::kNone, &cVXLogLevel::kError, &cVXLogLevel::kWarning, &cVXLogLevel::kAlways,
        &cVXLogLevel::kInfo, &cVXLogLevel::kDebug, &cVXLogLevel::kAll,
    };
    for (const cVXLogLevel* named : kLevels) {
        if (named->Number() == level) {
            return named->Name();
        }
    }
    return "";
}

bool cVXLogFilterGroupLevels::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXLogFilter::kIID || iid == cIVXLogFilterGroupLevels::kIID) {
        AddRef();
        *out = static_cast<cIVXLogFilterGroupLevels*>(this);
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

// With a cap of 3 and a group level of 5, a level 4 record stops at the cap, while a level 3
// record passes both tests.
bool cVXLogFilterGroupLevels::IsLogged(const cIVXLogRecord& record) {
    const int32_t level = record.GetLevelNumber();
    if (level > mAnyGroupLevel) {
        return false;
    }
    return GetGroupLevel(record.GetGroupName()) >= level;
}

int32_t cVXLogFilterGroupLevels::GetGroupLevel(const char* group) {
    // A null group is looked up under the empty name, as AddGroupLevel stores it.
    const auto found = mGroupLevels.find(group != nullptr ? group : "");
    return found != mGroupLevels.end() ? found->second : mNoGroupLevel;
}

void cVXLogFilterGroupLevels::AddGroupLevel(const char* group, int32_t level) {
    const char* name = group != nullptr ? group : "";
    if (strcasecmp(name, kAnyGroup) == 0) {
        mAnyGroupLevel = level;
    } else if (strcasecmp(name, kNoGroup) == 0) {
        mNoGroupLevel = level;
    } else {
        // Entries keep their case: "Net" and "net" are two groups. The pseudo-group names never
        // get here, so WriteConfig cannot write them twice.
        mGroupLevels[name] = level;
    }
}

cIVXLogFilter* cVXLogFilterGroupLevels::Clone() {
    auto* clone = new cVXLogFilterGroupLevels();
    clone->mNoGroupLevel = mNoGroupLevel;
    clone->mAnyGroupLevel = mAnyGroupLevel;
    clone->mGroupLevels = mGroupLevels;
    clone->AddRef();
    return clone;
}

bool cVXLogFilterGroupLevels::WriteConfig(cIVXOStream& stream) {
    bool written = stream.SetKJCharStr("logFilter");
    written = stream.SetKJCharStr(" ") && written;
    written = stream.SetKJCharStr(mName.c_str()) && written;
    written = stream.SetKJCharStr("\n") && written;
    written = WriteLevelLine(stream, mName, kAnyGroup, mAnyGroupLevel) && written;
    written = WriteLevelLine(stream, mName, kNoGroup, mNoGroupLevel) && written;
    for (const auto& [group, level] : mGroupLevels) {
        written = WriteLevelLine(stream, mName, group.c_str(), level) && written;
    }
    return written;
}

} // namespace nVXLog
