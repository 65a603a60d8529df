#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "framework/KJUnknown.h"
#include "system/VXLog.h"
#include "text/KJString.h"

namespace nVXLog {

class cVXLogTimestamp;

// Preset name to token text, shared by the service and its formatters.
class cVXLogFormatterPresets {
public:
    // Null when there is no preset of that name.
    const std::string* Find(const std::string& name) const;
    void Set(const std::string& name, const std::string& tokens) { mPresets[name] = tokens; }
    const std::unordered_map<std::string, std::string>& Entries() const { return mPresets; }

    // `out` becomes the tokens in double quotes, newlines written as \n and tabs as \t.
    static void FormatPreset(const std::string& tokens, std::string& out);

private:
    std::unordered_map<std::string, std::string> mPresets;
};

// Expands one format text per level from a record. Tokens: %% %C %D %F %G %L %M %N %R %c %e %f %p %r %t;
// escapes \n, \t and \<any>. The preset table and the timestamp are borrowed and must outlive the
// formatter. Used under the service's reporter lock, one record at a time.
class cVXLogFormatterText : public cIVXLogFormatter, public cKJUnknown {
public:
    static constexpr int32_t kSlotCount = 5;

    cVXLogFormatterText() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    // Keeps the table and clears every format (preset "NoPreset").
    void SetPresetTable(const cVXLogFormatterPresets* table);
    void SetTimestamp(cVXLogTimestamp* timestamp) { mTimestamp = timestamp; }

    bool SetPreset(int32_t level, const char* presetName) override;
    const cIVXString& FormatRecord(const cIVXLogRecord& record) override;
    bool WriteConfig(cIVXOStream& stream) override;
    void SetName(const char* name) override { mName = name != nullptr ? name : ""; }
    const char* Name() const override { return mName.c_str(); }
    cIVXLogFormatter* Clone() override;

    // The slot of a level (ERROR 0, WARNING 1, ALWAYS 2, DEBUG 3, INFO 4); -1 for other levels.
    static int32_t SlotOfLevel(int32_t level);

private:
    void AppendToken(char token, const cIVXLogRecord& record);

    std::string mName;
    std::string mFormats[kSlotCount];
    std::string mPresetNames[kSlotCount] = {"NoPreset", "NoPreset", "NoPreset", "NoPreset", "NoPreset"};
    cKJString mOutput;
    const cVXLogFormatterPresets* mPresets = nullptr;
    cVXLogTimestamp* mTimestamp = nullptr;
};

} // namespace nVXLog
