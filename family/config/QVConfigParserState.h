#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cmdparser/VXCommandParserCommand.h"
#include "text/KJString.h"
#include "text/VXPropertySet.h"

namespace nVXGraphic4 {
class cIDevice;
}

// The property lists of one numbered option setting: four lists of name and value pairs, each kept in
// insertion order, duplicates allowed.
class cQVPropertySet {
public:
    // Writes every pair into `properties` with SetValue: the bools, then the unsigned, signed and float
    // values, each list in insertion order (a later pair of a name overwrites an earlier one).
    void Apply(cIVXPropertySetString& properties) const;

    std::vector<std::pair<cKJString, bool>> mBools;
    std::vector<std::pair<cKJString, uint32_t>> mUints;
    std::vector<std::pair<cKJString, int32_t>> mSints;
    std::vector<std::pair<cKJString, float>> mFloats;
};

// One option of the graphics rules: a name (compared exactly), the chosen and default settings and the
// settings' property lists (setting i is element i).
struct cQVOption {
    cKJString mName;
    uint32_t mDefaultSetting = 0;
    uint32_t mCurrentSetting = 0;
    std::vector<cQVPropertySet> mSettings;
};

// Everything known of one graphics device, and the parser state the graphics rules script writes into:
// the gathered system information (read by the script as variables), the card the script recognised, the
// options it declared, the device properties it set, the properties the chosen settings imply, the
// device's identifying key and the script's error code. Owned by the configuration manager; main thread.
class cQVConfigParserState : public nVXCommandParser::cState {
public:
    static constexpr uint32_t kStateID = 0x2BF06724;

    // The flags, in storage order.
    enum : uint32_t { kMMX = 1u << 0, kFPU = 1u << 1, kFixedFunctionHWTnL = 1u << 2, kAppControlledAA = 1u << 3 };
    static constexpr uint32_t kNumFlags = 4;
    static constexpr uint32_t kNumTexts = 17;
    static constexpr uint32_t kNumNumbers = 16;
    // The indexes of the texts and numbers read elsewhere.
    static constexpr uint32_t kComputerNameText = 4;
    static constexpr uint32_t kDriverVersionText = 11;
    static constexpr uint32_t kCardNameText = 12;
    static constexpr uint32_t kCardChipsetText = 13;
    static constexpr uint32_t kDriverBuildNumber = 1;

    // The script variable names of the flags, texts and numbers, in storage order.
    static const char* const kFlagNames[kNumFlags];
    static const char* const kTextNames[kNumTexts];
    static const char* const kNumberNames[kNumNumbers];

    cQVConfigParserState();

    // Fills the flags, texts and numbers from the machine, the device's enumeration and its monitor. With
    // `machine`, the machine's part (user, program, system, CPU, host and memory) is copied from that
    // state, gathered earlier in the same pass, instead of being asked for again.
    void GatherInformation(uint32_t deviceNumber, const nVXGraphic4::cIDevice& device,
                           const cQVConfigParserState* machine = nullptr);
    // Resets the script's state before a run (ids from the chipset text, no options, no card, error code
    // 1); the log lines, property sets and gathered values stay.
    void ClearState();
    // "%d;%s;%04x;%04x;%d;%s": device number, card name text (";" made blank), vendor id, device id,
    // driver build, driver version text.
    void SetKey();
    const cKJString& GetKey() const { return mKey; }

    // The first option of the name gets the setting (which may exceed its number of settings); false when
    // no option has the name.
    bool SetOptionSetting(const char* name, unsigned long setting);
    // The current setting of the first option of the name; 0 when none has it.
    uint32_t GetOptionSetting(const char* name) const;
    // Copy every key and value of the device or option properties into `properties`.
    void SetDeviceProps(cIVXPropertySetString& properties) const;
    void SetOptionProps(cIVXPropertySetString& properties) const;
    // Applies each option's default (true) or current (false) setting to the option properties (nothing
    // for a setting past the option's list), writes "option<name>" = the current setting for each option
    // and "activeDeviceNum". Keys of earlier conversions stay unless overwritten.
    void ConvertOptionSettingsToProps(bool useDefaults);
    // Takes remembered settings from unsigned "option<name>" keys of `global` (the prefix in any letter
    // case, the name exact); other keys and unknown names are skipped.
    void ReadOldOptionSettings(cIVXPropertySetString& global);
    // "activeDeviceNum" = the device number, signed.
    void SaveOldDevice(cIVXPropertySetString& properties) const;

    // The option being declared, or null outside an "option" block.
    cQVOption* CurrentOption();

    std::vector<cKJString> mLogLines;
    uint32_t mFlags = 0;
    std::vector<cKJString> mTexts;
    std::vector<float> mNumbers;
    int32_t mCurrentOption = -1;
    int32_t mCurrentSetting = -1;
    uint32_t mVendorID = 0;
    uint32_t mDeviceID = 0;
    bool mCardFound = false;
    cKJString mMatchedVendor;
    cKJString mCardVendor;
    cKJString mCardName;
    cKJString mDriverVersion;
    std::vector<cQVOption> mOptions;
    cVXPropertySetString mDeviceProperties;
    cVXPropertySetString mOptionProperties;
    int32_t mDeviceNumber = 0;
    cKJString mKey;
    nVXGraphic4::cIDevice* mDevice = nullptr;
    uint32_t mErrorCode = 1;

private:
    void GatherMachineInformation();
    void GatherDeviceInformation(uint32_t deviceNumber, const nVXGraphic4::cIDevice& device);
};

// The monitor aspect text of a physical aspect ratio: "4:3", "5:4", "16:9" or "<<UNRECOGNIZED>>".
const char* QVMonitorAspectText(float aspect);
// The four numbers of "a.b.c.d" at the start of `text`; false when fewer are read.
bool QVReadDriverBuild(const char* text, int32_t numbers[4]);
