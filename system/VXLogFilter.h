#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/KJUnknown.h"
#include "system/VXLog.h"

namespace nVXLog {

// A threshold per group. A fresh filter passes nothing of level 1 or more: groups without an entry
// take the no-group level (0) and the any-group cap starts at 7. Group names of entries compare exactly.
class cVXLogFilterGroupLevels : public cIVXLogFilterGroupLevels, public cKJUnknown {
public:
    static constexpr const char* kNoGroup = "NoGroup";
    static constexpr const char* kAnyGroup = "AnyGroup";

    cVXLogFilterGroupLevels() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    bool IsLevelLogged(const cIVXLogRecord& record) override { return IsLogged(record); }
    bool IsLogged(const cIVXLogRecord& record) override;
    bool WriteConfig(cIVXOStream& stream) override;
    void SetName(const char* name) override { mName = name != nullptr ? name : ""; }
    const char* Name() const override { return mName.c_str(); }
    cIVXLogFilter* Clone() override;

    void AddGroupLevel(const char* group, int32_t level) override;
    int32_t GetGroupLevel(const char* group) override;

private:
    std::string mName;
    int32_t mNoGroupLevel = 0;
    int32_t mAnyGroupLevel = 7;
    std::unordered_map<std::string, int32_t> mGroupLevels;
};

// The name of a level as the service gives it: "" for a number without one.
const char* LevelName(int32_t level);

} // namespace nVXLog
