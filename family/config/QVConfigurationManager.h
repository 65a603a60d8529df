#pragma once

#include <cstdint>
#include <string>

#include "family/config/QVConfigParserState.h"

// The configuration manager's run of the graphics rules script for one device. The rest of the manager
// (its device table, the remembered device and options, the log) builds on this.
class cQVConfigurationManager {
public:
    // The script's name, and where it is looked for first: the folder "Config/" of the program's data
    // folder (beside the executable), then the paths registered for kRulesDirID, the last existing one.
    static constexpr const char* kRulesFileName = "Graphics Rules.sgr";
    static constexpr uint32_t kRulesDirID = 0x4C9F74FE;
    // The largest index a "setting" line may name.
    static constexpr uint32_t kMaxSettingIndex = 1023;

    // The device used last time, -1 for none.
    int32_t GetOldDeviceNum() const { return mOldDeviceNum; }
    void SetOldDeviceNum(int32_t device) { mOldDeviceNum = device; }

    // Runs the graphics rules script once over `state` with a fresh, case-sensitive parser: the gathered
    // information as variables, the option, vendor, card, driver-build, log and option commands, the
    // property commands over the state's device properties and the capability functions over its device.
    // Throws nVXCommandParser::cError when the script cannot be found or raises an error; what the lines
    // before the error did stays in the state.
    void ParseConfigFile(cQVConfigParserState& state);

    // The script's path, empty when there is none.
    static std::string FindRulesFile();

private:
    int32_t mOldDeviceNum = -1;
};
