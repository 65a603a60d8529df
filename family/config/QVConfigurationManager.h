#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "family/config/QVConfigParserState.h"
#include "files/KJTextFile.h"
#include "framework/KJUnknown.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertySet.h"

namespace nVXGraphic4 {
class cIDevice;
}

// The graphics configuration of every graphics device: which devices may be used, their options and
// property sets, the device and settings remembered from the last run, and the configuration log.
class cIQVConfigurationManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0A1D8284;

    // Releases any held global set, then binds the global property set; false without the property
    // manager, in which case nothing else that reads or writes the global set may be called.
    virtual bool Init() = 0;
    // Releases the global set and deletes every device's state; always true.
    virtual bool Shutdown() = 0;
    // Rebuilds the device table from the graphic system, runs the graphics rules for every device, takes
    // the remembered settings for the remembered device and writes the configuration log.
    virtual void Run() = 0;
    // True when the device's rules ran through with error code 0; false for a number outside the table.
    virtual bool IsValidDevice(long device) const = 0;
    // Where the configuration log is to be uploaded: false, with the outputs emptied (or, when the
    // "configLog" switch is "off", untouched), when no upload is wanted or no log has been written.
    virtual bool GetFtpInfo(cIVXString& host, cIVXString& directory, cIVXString& file) = 0;
    // Hands the device's current (or default) option properties to the global set; the current form also
    // hands over its device properties. Only the option properties for an invalid device; nothing for a
    // number outside the table.
    virtual void CopyCurrentOptionProperties(long device) const = 0;
    virtual void CopyDefaultOptionProperties(long device) const = 0;
    // The device used last time, found again among this run's devices; -1 for none.
    virtual long GetOldDeviceNum() const = 0;
    // Remembers `device` (its number and software-rasterizer flag) and the keys of all devices.
    virtual void SaveOldDevice(nVXGraphic4::cIDevice& device) = 0;
    // Selects the device the option operations address.
    virtual void SetStartupDeviceNum(long device) = 0;
    // Every option of the startup device with the name and more than `setting` settings takes the
    // setting; its "option<name>" key and the setting's properties go to the global set.
    virtual void SetOption(const char* name, int setting) = 0;
    // The current (default) setting of the first option of the name that has settings; 0 when none.
    virtual void GetOption(const char* name, int& setting) = 0;
    // Reads `property` of the first option of the name's current setting into `value`; false when the
    // option, its setting or the property is missing.
    virtual bool GetOptionProperty(const char* name, const char* property, cIVXAny* value) = 0;
    virtual void GetOptionDefault(const char* name, int& setting) = 0;
    // Holds `defaults` (may be null) in place of the previous set.
    virtual void SetAllPropertyDefaults(cIVXPropertySetString* defaults) = 0;
    // Reads the property from the held defaults; `value` keeps its contents when there is none.
    virtual void GetPropertyDefault(const char* name, cIVXAny& value) = 0;

protected:
    virtual ~cIQVConfigurationManager() = default;
};

// The configuration manager (class id 0x0A1D8285). Made with a count of 0; destroys itself on the last
// Release. Main thread only.
class cQVConfigurationManager : public cIQVConfigurationManager, public cKJUnknown {
public:
    static constexpr uint32_t kCLSID = 0x0A1D8285;
    // The script's name, and where it is looked for first: the folder "Config/" of the program's data
    // folder (beside the executable), then the paths registered for kRulesDirID, the last existing one.
    static constexpr const char* kRulesFileName = "Graphics Rules.sgr";
    static constexpr uint32_t kRulesDirID = 0x4C9F74FE;
    // The largest index a "setting" line may name.
    static constexpr uint32_t kMaxSettingIndex = 1023;
    // The folder of the configuration log and the upload target's defaults.
    static constexpr uint32_t kLogDirID = 0x4D4896BA;
    static constexpr const char* kDefaultUploadHost = "configs.invalid";
    static constexpr const char* kDefaultUploadDirectory = "pub/incoming/configs/";
    // The most devices a remembered device list may name.
    static constexpr uint32_t kMaxRememberedDevices = 64;

    cQVConfigurationManager() = default;
    ~cQVConfigurationManager() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    void Run() override;
    bool IsValidDevice(long device) const override;
    bool GetFtpInfo(cIVXString& host, cIVXString& directory, cIVXString& file) override;
    void CopyCurrentOptionProperties(long device) const override;
    void CopyDefaultOptionProperties(long device) const override;
    long GetOldDeviceNum() const override { return mOldDeviceNum; }
    void SaveOldDevice(nVXGraphic4::cIDevice& device) override;
    void SetStartupDeviceNum(long device) override { mStartupDeviceNum = static_cast<int32_t>(device); }
    void SetOption(const char* name, int setting) override;
    void GetOption(const char* name, int& setting) override;
    bool GetOptionProperty(const char* name, const char* property, cIVXAny* value) override;
    void GetOptionDefault(const char* name, int& setting) override;
    void SetAllPropertyDefaults(cIVXPropertySetString* defaults) override;
    void GetPropertyDefault(const char* name, cIVXAny& value) override;

    void SetOldDeviceNum(int32_t device) { mOldDeviceNum = device; }
    // Finds the remembered device among the device table from "activeDeviceNum" and "activeDeviceList"
    // of `global`; the old device number is -1 when the keys are missing or do not parse.
    void LookupOldDeviceNum(cIVXPropertySetString& global);
    // The key of device `active` in a remembered device list ("N;" then six ";"-ended fields per device);
    // empty when the list has too few separators. False, for no match at all, when the list does not
    // start with a count, the count is 0 or above kMaxRememberedDevices, or `active` is not below it.
    static bool RememberedKey(const std::string& list, long long active, std::string& key);
    // The log's file name for a computer name: "/", "\" and leading dots become "_", so that the log
    // stays in the log folder.
    static std::string LogFileName(const std::string& computerName);
    bool OldDeviceFound() const { return mOldDeviceFound; }
    // The device table, in the graphic system's device order.
    const std::vector<std::unique_ptr<cQVConfigParserState>>& Devices() const { return mDevices; }
    // The full path of the last log, empty before one was written.
    const cKJString& LogPath() const { return mLogPath; }

    // Runs the graphics rules script once over `state` with a fresh, case-sensitive parser: the gathered
    // information as variables, the option, vendor, card, driver-build, log and option commands, the
    // property commands over the state's device properties and the capability functions over its device.
    // Throws nVXCommandParser::cError when the script cannot be found or raises an error; what the lines
    // before the error did stays in the state.
    void ParseConfigFile(cQVConfigParserState& state);

    // The script's path, empty when there is none.
    static std::string FindRulesFile();

    // Writes the configuration log (unless the "cardConfig" switch has a value or "writeLog" is "off"):
    // "Logs/<computer name>-config-log.txt", replaced each time, CR LF line ends. A folder that cannot be
    // written yields no file and no error.
    void LogToFile();
    void LogDevice(const cQVConfigParserState& state);
    void LogOptions(const cQVConfigParserState& state);
    // One line per bool, signed, unsigned, float or string property (keys from column 12), then an empty
    // line.
    void LogProperties(cIVXPropertySetString& properties);

private:
    void WriteLine(const char* text);
    const cQVOption* FirstOption(const char* name, bool needSettings) const;

    cKJString mLogPath;
    cKJString mLine;
    cKJTextFile mLogFile;
    cIVXPropertySetString* mGlobal = nullptr;
    cIVXPropertySetString* mDefaults = nullptr;
    std::vector<std::unique_ptr<cQVConfigParserState>> mDevices;
    int32_t mOldDeviceNum = -1;
    bool mOldDeviceFound = false;
    int32_t mStartupDeviceNum = 0;
};

cIVXUnknown* VXCOM_CreatecQVConfigurationManager();
uint32_t VXCOM_cQVConfigurationManagerCLSID();
