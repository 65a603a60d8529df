/*
 * Collects what is known of one graphics device and keeps the option settings that the rules
 * script declares for it. GatherInformation fills the flags, texts and numbers by fixed index.
 * ClearState then derives the card's ids from the chipset text and empties the script's results,
 * and SetKey builds the key from both, so the three need that order. Once options are declared,
 * ReadOldOptionSettings can bring back remembered choices, and ConvertOptionSettingsToProps turns
 * the chosen settings into properties that SetOptionProps copies out.
 */
#include "family/config/QVConfigParserState.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "framework/VXExceptionBase.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "system/KJVersion.h"
#include "text/KJNumberText.h"
#include "text/VXAny.h"

namespace {

using tKey = ibasic_string<char>;

// ConvertOptionSettingsToProps writes keys with this prefix and ReadOldOptionSettings looks for
// it, so a change here orphans settings already stored.
constexpr const char* kOptionPrefix = "option";
constexpr uint32_t kCPUFlagMMX = 0x00800000;
constexpr uint32_t kCPUFlagFPU = 0x00000001;

// Keys found in both sets take the value from the source; keys that only the target has stay as
// they are.
void CopyProperties(cIVXPropertySetString& from, cIVXPropertySetString& to) {
    tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = from.FirstKeyAndValue(&key, &value); more; more = from.NextKeyAndValue(&key, &value)) {
        to.SetValue(key, *value);
    }
}

} // namespace

// Position is the link between name and value: name i belongs to flag bit 1 << i, so
// "fixedFunctionHWTnL" at index 2 is bit 4.
const char* const cQVConfigParserState::kFlagNames[kNumFlags] = {"MMX", "FPU", "fixedFunctionHWTnL",
                                                                 "appControlledAA"};
// The gathering code and the index constants address these entries by number, for instance 5 for
// "CPU" and 12 for "cardNameText". Inserting a name in the middle would shift every later one away
// from its value.
const char* const cQVConfigParserState::kTextNames[kNumTexts] = {
    "userName",   "appName",      "version",         "osVersion",     "computerName",    "CPU",
    "appDriverName", "appDriverVersion", "monitorName", "monitorAspectString", "driverName",
    "driverVersion", "cardNameText", "cardChipset", "soundDriverName", "soundCardName", "buildType"};
const char* const cQVConfigParserState::kNumberNames[kNumNumbers] = {"cpuSpeed",
                                                                     "driverBuild",
                                                                     "memory",
                                                                     "freeMemory",
                                                                     "screenWidth",
                                                                     "screenHeight",
                                                                     "screenBPP",
                                                                     "screenRefresh",
                                                                     "deviceNumber",
                                                                     "monitorAspect",
                                                                     "textureMemory",
                                                                     "textureStages",
                                                                     "maxVertexProgramVersionHWMajor",
                                                                     "maxVertexProgramVersionHWMinor",
                                                                     "maxPixelProgramVersionMajor",
                                                                     "maxPixelProgramVersionMinor"};

void cQVPropertySet::Apply(cIVXPropertySetString& properties) const {
    for (const auto& [name, value] : mBools) {
        properties.SetValue(tKey(name), AnyBoolean(value));
    }
    for (const auto& [name, value] : mUints) {
        properties.SetValue(tKey(name), AnyUint32(value));
    }
    for (const auto& [name, value] : mSints) {
        properties.SetValue(tKey(name), AnySint32(value));
    }
    for (const auto& [name, value] : mFloats) {
        properties.SetValue(tKey(name), AnyFloat32(value));
    }
}

// An aspect of 1.25 is 0.083 away from 4:3, so it falls through to "5:4". An aspect of 1.6 is
// 0.178 away from 16:9 and matches nothing, as does 0.
const char* QVMonitorAspectText(float aspect) {
    // Single precision throughout, in this order: 1.3 lies within reach of 4:3 before 5:4 is asked.
    if (std::fabs(aspect - 1.3333334f) <= 0.05f) {
        return "4:3";
    }
    if (std::fabs(aspect - 1.25f) <= 0.05f) {
        return "5:4";
    }
    if (std::fabs(aspect - 1.7777778f) <= 0.05f) {
        return "16:9";
    }
    return "<<UNRECOGNIZED>>";
}

// "6.14.10.9371" gives 6, 14, 10 and 9371, and text after the fourth number is ignored. "1.2"
// returns false at the missing second dot but leaves 1, 2, 0, 0 in the array, so callers must
// check the result before using the numbers.
bool QVReadDriverBuild(const char* text, int32_t numbers[4]) {
    numbers[0] = numbers[1] = numbers[2] = numbers[3] = 0;
    if (text == nullptr) {
        return false;
    }
    // As "%d.%d.%d.%d" reads, but a number past the 32-bit range saturates instead of being undefined.
    const char* at = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (*at != '.') {
                return false;
            }
            ++at;
        }
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(at, &end, 10);
        if (end == at) {
            return false;
        }
        // 3000000000, for example, is stored as 2147483647.
        numbers[i] = static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
        at = end;
    }
    return true;
}

cQVConfigParserState::cQVConfigParserState() : nVXCommandParser::cState(kStateID) {}

void cQVConfigParserState::GatherInformation(uint32_t deviceNumber, const nVXGraphic4::cIDevice& device,
                                             const cQVConfigParserState* machine) {
    // 1.
    mTexts.resize(kNumTexts);
    mNumbers.resize(kNumNumbers, 0.0f);
    // The gathering steps below only add bits, so flags from an earlier call have to be cleared
    // first.
    mFlags = 0;
    // 2.
    mTexts[16].FromChar("ReleaseSRT");

    // 3.: the machine's values are the same for every device of a pass, and asking the system for them
    // costs more than the rules themselves.
    if (machine != nullptr && machine->mTexts.size() == kNumTexts && machine->mNumbers.size() == kNumNumbers) {
        // Texts 0 to 5 and numbers 0, 2 and 3 describe the machine. Number 1 lies between them but
        // is the driver build, which belongs to the device and is therefore not copied.
        for (uint32_t i = 0; i <= 5; ++i) {
            mTexts[i] = machine->mTexts[i];
        }
        // The mask keeps the other device's hardware transform flag out of this state.
        mFlags |= machine->mFlags & (kMMX | kFPU);
        mNumbers[0] = machine->mNumbers[0];
        mNumbers[2] = machine->mNumbers[2];
        mNumbers[3] = machine->mNumbers[3];
    } else {
        GatherMachineInformation();
    }
    GatherDeviceInformation(deviceNumber, device);
}

void cQVConfigParserState::GatherMachineInformation() {
    cKJVersion version;
    version.GetUserName(mTexts[0]);
    version.GetModuleName(mTexts[1]);
    version.GetModuleVersion(mTexts[2]);
    version.GetSystemVersion(mTexts[3]);
    version.GetCPUName(mTexts[5]);
    version.GetHostName(mTexts[4]);
    const uint32_t cpuFlags = version.GetCPUFlags();
    if ((cpuFlags & kCPUFlagMMX) != 0) {
        mFlags |= kMMX;
    }
    if ((cpuFlags & kCPUFlagFPU) != 0) {
        mFlags |= kFPU;
    }
    mNumbers[0] = static_cast<float>(version.GetCPUSpeed());
    uint32_t total = 0;
    uint32_t available = 0;
    version.GetSystemMemory(total, available);
    // Numbers are held as floats, which represent every whole number exactly only up to 16777216;
    // larger amounts may be rounded.
    mNumbers[2] = static_cast<float>(total);
    mNumbers[3] = static_cast<float>(available);
}

void cQVConfigParserState::GatherDeviceInformation(uint32_t deviceNumber, const nVXGraphic4::cIDevice& device) {
    // 4. and 6.
    mNumbers[8] = static_cast<float>(deviceNumber);
    if (const nVXGraphic4::cIDeviceEnum* enumeration = device.AsIDeviceEnum()) {
        // An adapter whose mode cannot be read leaves the screen numbers 0: gathering reports nothing.
        try {
            // The numbers are assigned only after this call returns, so a failure here changes
            // none of them and the capabilities below are still read.
            const nVXGraphic4::cDisplayMode mode = enumeration->CurrentDisplayMode();
            mNumbers[4] = static_cast<float>(mode.width);
            mNumbers[5] = static_cast<float>(mode.height);
            mNumbers[6] = mode.format != nullptr
                              ? static_cast<float>(static_cast<uint32_t>(mode.format->BitsPerPixel()))
                              : 0.0f;
            mNumbers[7] = static_cast<float>(mode.refreshRate);
        } catch (const cIVXExceptionBase&) {
        }
        if (enumeration->BoolCap(0)) {
            mFlags |= kFixedFunctionHWTnL;
        }
        mNumbers[11] = static_cast<float>(enumeration->IntCap(2));
        mNumbers[12] = static_cast<float>(enumeration->IntCap(4));
        mNumbers[13] = static_cast<float>(enumeration->IntCap(5));
        mNumbers[14] = static_cast<float>(enumeration->IntCap(8));
        mNumbers[15] = static_cast<float>(enumeration->IntCap(9));
        // Dividing by 1048576 scales the value down by 2 to the power 20: 268435456 becomes 256.
        mNumbers[10] = static_cast<float>(static_cast<double>(enumeration->IntCap(0)) / 1048576.0);
        // This has to run before the build number is read, because it fills the driver version
        // text (index 11) that QVReadDriverBuild parses. Only the fourth number of that version is
        // kept.
        enumeration->DriverInfo(&mTexts[6], &mTexts[7], &mTexts[10], &mTexts[11], &mTexts[12], &mTexts[13]);
        int32_t build[4];
        mNumbers[1] = QVReadDriverBuild(mTexts[11].ToChar(), build) ? static_cast<float>(build[3]) : 0.0f;
    }

    // 5.
    if (const nVXGraphic4::cIDisplayMonitor* monitor = device.DisplayMonitor()) {
        mTexts[8].FromChar(monitor->Name());
        mNumbers[9] = monitor->PhysicalAspect();
    }
    // Without a monitor on a fresh state the aspect is still 0, which gives "<<UNRECOGNIZED>>".
    mTexts[9].FromChar(QVMonitorAspectText(mNumbers[9]));
    mTexts[14].FromChar("Unknown");
    mTexts[15].FromChar("Unknown");
}

void cQVConfigParserState::ClearState() {
    // 1.
    mVendorID = 0;
    mDeviceID = 0;
    // The ids are four hex digits each, at offsets 8 and 22 of the chipset text; "10de" at offset
    // 8 gives vendor 0x10DE. The length test keeps both substr calls inside the text, and a
    // shorter text leaves both ids 0.
    if (mTexts.size() > kCardChipsetText && mTexts[kCardChipsetText].size() > 26) {
        const std::string& chipset = mTexts[kCardChipsetText];
        mVendorID = KJAtoUint32HexA(chipset.substr(8, 4).c_str());
        mDeviceID = KJAtoUint32HexA(chipset.substr(22, 4).c_str());
    }
    // 2.
    mCurrentOption = -1;
    mCurrentSetting = -1;
    mOptions.clear();
    mCardFound = false;
    mMatchedVendor.clear();
    mCardVendor.clear();
    mCardName.clear();
    // 3.
    mDriverVersion.FromChar(mTexts.size() > kDriverVersionText ? mTexts[kDriverVersionText].ToChar() : "");
    // 4.
    mErrorCode = 1;
}

// Semicolons separate the fields of the key, so those in the card name become blanks. Ids are
// padded to four digits: vendor 0x2A is written as "002a". The device number comes from
// mDeviceNumber, which GatherInformation does not set.
void cQVConfigParserState::SetKey() {
    std::string name = mTexts.size() > kCardNameText ? std::string(mTexts[kCardNameText]) : std::string();
    for (char& c : name) {
        c = c == ';' ? ' ' : c;
    }
    const float build = mNumbers.size() > kDriverBuildNumber ? mNumbers[kDriverBuildNumber] : 0.0f;
    mKey.Sprintf("%d;%s;%04x;%04x;%d;%s", mDeviceNumber, name.c_str(), mVendorID, mDeviceID,
                 static_cast<int32_t>(build),
                 mTexts.size() > kDriverVersionText ? mTexts[kDriverVersionText].ToChar() : "");
}

// The setting is not checked against the option's list here; ConvertOptionSettingsToProps does
// that before it uses it as an index.
bool cQVConfigParserState::SetOptionSetting(const char* name, unsigned long setting) {
    for (cQVOption& option : mOptions) {
        if (option.mName == name) {
            option.mCurrentSetting = static_cast<uint32_t>(setting);
            return true;
        }
    }
    return false;
}

uint32_t cQVConfigParserState::GetOptionSetting(const char* name) const {
    for (const cQVOption& option : mOptions) {
        if (option.mName == name) {
            return option.mCurrentSetting;
        }
    }
    return 0;
}

// The const_cast is there because CopyProperties walks its source through a non-const reference;
// the walk writes only to the target.
void cQVConfigParserState::SetDeviceProps(cIVXPropertySetString& properties) const {
    CopyProperties(const_cast<cVXPropertySetString&>(mDeviceProperties), properties);
}

void cQVConfigParserState::SetOptionProps(cIVXPropertySetString& properties) const {
    CopyProperties(const_cast<cVXPropertySetString&>(mOptionProperties), properties);
}

// With three settings and 2 chosen, the third property list is applied. With 5 chosen no list is
// applied. When two options set the same property, the one declared later wins.
void cQVConfigParserState::ConvertOptionSettingsToProps(bool useDefaults) {
    for (const cQVOption& option : mOptions) {
        const uint32_t chosen = useDefaults ? option.mDefaultSetting : option.mCurrentSetting;
        if (chosen < option.mSettings.size()) {
            option.mSettings[chosen].Apply(mOptionProperties);
        }
    }
    // A separate pass, so that these keys win over any property of the same name that a setting
    // has just written.
    for (const cQVOption& option : mOptions) {
        mOptionProperties.SetValue(tKey(std::string(kOptionPrefix) + option.mName), AnyUint32(option.mCurrentSetting));
    }
    SaveOldDevice(mOptionProperties);
}

// The options must be declared before this runs, since it only updates existing ones.
// "OPTIONShadows" sets the option "Shadows", but "optionshadows" does not, because only the prefix
// ignores case.
void cQVConfigParserState::ReadOldOptionSettings(cIVXPropertySetString& global) {
    const size_t prefixLength = std::char_traits<char>::length(kOptionPrefix);
    tKey key;
    const cIVXAny* value = nullptr;
    for (bool more = global.FirstKeyAndValue(&key, &value); more; more = global.NextKeyAndValue(&key, &value)) {
        // The type is checked before the copy below, so only values stored as unsigned 32-bit
        // reach the option.
        if (value == nullptr || value->TypeID() != AnyUint32::kTypeID || key.size() < prefixLength ||
            strncasecmp(key.c_str(), kOptionPrefix, prefixLength) != 0) {
            continue;
        }
        AnyUint32 setting;
        setting.CopyFrom(*value);
        SetOptionSetting(key.c_str() + prefixLength, setting.Get());
    }
}

void cQVConfigParserState::SaveOldDevice(cIVXPropertySetString& properties) const {
    properties.SetValue(tKey("activeDeviceNum"), AnySint32(mDeviceNumber));
}

// The pointer leads into mOptions, so it must not be kept across adding or clearing options.
cQVOption* cQVConfigParserState::CurrentOption() {
    if (mCurrentOption < 0 || static_cast<size_t>(mCurrentOption) >= mOptions.size()) {
        return nullptr;
    }
    return &mOptions[static_cast<size_t>(mCurrentOption)];
}
