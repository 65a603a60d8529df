#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The start-up check of the machine: where the program lives (its folder becomes the current
// folder), the processor, its clock, the system version, the media services, the free disk
// space, and this build's number. Main thread, before WinMain.

namespace KRN {

// Set by the check.
extern int16_t mAppVRef;         // the device of the program's folder (low 16 bits)
extern int32_t mAppDirID;        // the program folder's inode (low 32 bits)
extern int32_t mGestaltCPUSpeed; // MHz
extern int32_t mBuildNumber;     // from the information key "TolvaBuildNumber"

// What the check compares. Requirements of the original platform that this host has no
// counterpart of (the processor family, the Sound Manager, QuickTime and its MP3 and JPEG
// components) are read as met by ReadSystemFacts; the checks themselves take any facts.
struct SystemFacts {
    uint32_t processorType = 0; // at least 0x103
    int32_t clockMhz = 0;       // warning below 500
    bool systemVersionKnown = false;
    int32_t systemVersion = 0; // packed, at least 0x1038 (shell/KRNSystemVersion.h)
    bool soundManagerPresent = false;
    uint32_t soundManagerVersion = 0; // first 16 bits, signed, at least 0x0340
    bool mediaKnown = false;
    uint32_t mediaVersion = 0; // at least 0x04000000
    bool mp3Decoder = false;
    bool jpegImporter = false;
    bool jpegExporter = false;
    bool freeSpaceKnown = false;
    uint64_t freeBytes = 0; // at least 1 MiB
};

// One alert of the check: the string-file key and its one argument.
struct ConfigAlert {
    enum class Argument { kText, kInteger, kReal };
    std::string key;
    bool fatal = false;
    Argument argument = Argument::kText;
    std::string text;
    int32_t integer = 0;
    double real = 0;
};

// The alerts the facts call for, in the order of the checks; the list ends at the first fatal one.
// `cpuName` is the display name of the minimum processor (the argument of its alert).
std::vector<ConfigAlert> EvaluateConfig(const SystemFacts& facts, const std::string& cpuName);

// The processor clock in Hz from cpufreq's "cpuinfo_max_freq" (kHz) of the first processor in
// `cpufreqFolder` ("<folder>/cpu0/cpufreq/cpuinfo_max_freq"), else the last "cpu MHz" line of
// `cpuinfoPath`. False when neither can be read.
bool ReadCpuClockHz(const std::string& cpufreqFolder, const std::string& cpuinfoPath, uint64_t* hz);
// Hz to MHz, rounded to the nearest: (hz + 499999) / 1000000.
int32_t ClockHzToMhz(uint64_t hz);
// The clock of this machine in MHz; 0 when it cannot be read.
int32_t GetCpuClockFreqInMhz();

// The facts of this machine, the free space being that of the current folder's file system.
SystemFacts ReadSystemFacts();

// Finds the program's folder (the one that holds its data folder, shell/KRNStringFile.h), makes it
// the current folder, records it, and finds the preferences folder (made when missing). A fatal
// alert on any failure.
void GetHDInfo();
// Runs the checks on this machine (warnings through ErrorAlert, fatal ones through ErrorDie, which
// ends the process with a failure status) and reads the build number.
void CheckConfig();
// Shows the alerts of EvaluateConfig: warnings as caution alerts, fatal ones through ErrorDie.
void ShowConfigAlerts(const std::vector<ConfigAlert>& alerts);
// The build number from the information key "TolvaBuildNumber": its leading integer, 0 without one.
int32_t ReadBuildNumber();

} // namespace KRN
