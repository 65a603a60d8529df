/*
 * Measures the machine, compares the results with fixed minimums and tells the user what falls
 * short. CheckConfig drives it: ReadSystemFacts fills a SystemFacts, EvaluateConfig turns that
 * into a list of alerts without touching the machine, and ShowConfigAlerts displays the list,
 * ending the process at a fatal entry. GetHDInfo then makes the program's folder current, and the
 * build number is read. Free space is that of the current folder, so GetHDInfo has to run before
 * CheckConfig too if the program's own volume is to be measured. Results for other code stay in
 * globals.
 */
#include "shell/KRNSystemCheck.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "shell/KRNAlert.h"
#include "shell/KRNBundleInfo.h"
#include "shell/KRNConvertString.h"
#include "shell/KRNFolders.h"
#include "shell/KRNStringFile.h"
#include "shell/KRNSystemVersion.h"

namespace KRN {

int16_t mAppVRef = 0;
int32_t mAppDirID = 0;
int32_t mGestaltCPUSpeed = 0;
int32_t mBuildNumber = 0;

namespace {

constexpr uint32_t kMinimumProcessor = 0x103;
constexpr int32_t kMinimumClockMhz = 500;
// Packed as 0xMMmb, so this reads 10.3.8. EvaluateConfig repeats it as a literal, shifted left by
// 16 bits, for the alert's text; change both together.
constexpr int32_t kMinimumSystemVersion = 0x1038;
constexpr int16_t kMinimumSoundManager = 0x0340;
constexpr uint32_t kMinimumMedia = 0x04000000;
constexpr uint64_t kMinimumFreeBytes = 0x100000;

std::string VersionText(uint32_t version) {
    char text[16] = {};
    NumVersion2Str(version, text);
    return text;
}

ConfigAlert TextAlert(const char* key, bool fatal, std::string text) {
    ConfigAlert alert;
    alert.key = key;
    alert.fatal = fatal;
    alert.argument = ConfigAlert::Argument::kText;
    alert.text = std::move(text);
    return alert;
}

// A decimal number with an optional fraction ("2400.000") in units of 10^-`decimals`.
bool ParseScaled(const std::string& text, int decimals, uint64_t* value) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at >= text.size() || !std::isdigit(static_cast<unsigned char>(text[at])))
        return false;
    uint64_t whole = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
        // Tested before each multiplication, this bound keeps the whole part at no more than
        // 1000000000009, so scaling it by 1000000, the largest scale used here, stays well inside
        // 64 bits.
        if (whole > 100000000000ull)
            return false;
        whole = whole * 10 + static_cast<uint64_t>(text[at++] - '0');
    }
    uint64_t fraction = 0;
    int digits = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
            // Digits beyond the wanted precision are skipped, not rounded.
            if (digits < decimals) {
                fraction = fraction * 10 + static_cast<uint64_t>(text[at] - '0');
                ++digits;
            }
            ++at;
        }
    }
    // Pads a short fraction to full width: "2400.5" with 6 decimals turns 5 into 500000, giving
    // 2400500000.
    for (; digits < decimals; ++digits)
        fraction *= 10;
    uint64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    *value = whole * scale + fraction;
    return true;
}

bool ReadCpufreq(const std::string& folder, uint64_t* hz) {
    std::ifstream in(folder + "/cpu0/cpufreq/cpuinfo_max_freq");
    std::string line;
    uint64_t kHz = 0;
    // A reading of 0 counts as a failure, so ReadCpuClockHz goes on to the cpuinfo text.
    if (!in || !std::getline(in, line) || !ParseScaled(line, 0, &kHz) || kHz == 0)
        return false;
    *hz = kHz * 1000;
    return true;
}

bool ReadCpuinfo(const std::string& path, uint64_t* hz) {
    std::ifstream in(path);
    std::string line;
    bool found = false;
    // The loop runs to the end of the text, so the last readable line wins, and a malformed one
    // after it does not undo the result.
    while (std::getline(in, line)) {
        if (line.compare(0, 7, "cpu MHz") != 0)
            continue;
        const size_t colon = line.find(':');
        uint64_t value = 0;
        // Hz are millionths of a MHz.
        if (colon != std::string::npos && ParseScaled(line.substr(colon + 1), 6, &value)) {
            *hz = value;
            found = true;
        }
    }
    return found;
}

// The folder that holds the program's data folder (beside the executable, shell/KRNStringFile.h).
std::string ProgramFolder() {
    char resolved[PATH_MAX];
    if (!realpath(ResourcesFolder().c_str(), resolved))
        return std::string();
    std::string path(resolved);
    const size_t slash = path.rfind('/');
    // Keeps the slash when the parent is the root: "/Resources" gives "/", not an empty text,
    // which GetHDInfo takes as failure.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

std::vector<ConfigAlert> EvaluateConfig(const SystemFacts& facts, const std::string& cpuName) {
    std::vector<ConfigAlert> alerts;
    const std::string mediaText = VersionText(0x04000000);
    if (facts.processorType < kMinimumProcessor) {
        alerts.push_back(TextAlert("kErrInsufficientCPU", true, cpuName));
        return alerts;
    }
    // The one check that warns and goes on, so the list can hold this alert followed by a fatal
    // one. A clock that could not be read arrives as 0 and also brings the warning.
    if (facts.clockMhz < kMinimumClockMhz) {
        ConfigAlert alert;
        alert.key = "kErrInsufficientCPUSpeed";
        alert.argument = ConfigAlert::Argument::kInteger;
        alert.integer = kMinimumClockMhz;
        alerts.push_back(alert);
    }
    if (!facts.systemVersionKnown || facts.systemVersion < kMinimumSystemVersion) {
        alerts.push_back(TextAlert("kErrInsufficientSystemVersion", true, VersionText(0x10380000)));
        return alerts;
    }
    // The version sits in the upper 16 bits: 0x03400000 shifts down to 0x0340, which just passes.
    // The signed cast makes values from 0x8000 up negative, so they fail.
    if (!facts.soundManagerPresent ||
        static_cast<int16_t>(facts.soundManagerVersion >> 16) < kMinimumSoundManager) {
        alerts.push_back(TextAlert("kErrNeedSoundMgr", true, VersionText(0x03400000)));
        return alerts;
    }
    if (!facts.mediaKnown || facts.mediaVersion < kMinimumMedia || !facts.mp3Decoder || !facts.jpegImporter ||
        !facts.jpegExporter) {
        alerts.push_back(TextAlert("kErrNeedQuickTime", true, mediaText));
        return alerts;
    }
    if (!facts.freeSpaceKnown || facts.freeBytes < kMinimumFreeBytes) {
        ConfigAlert alert;
        alert.key = "kErrInsufficientHDSpace";
        alert.fatal = true;
        alert.argument = ConfigAlert::Argument::kReal;
        alert.real = 1.0;
        alerts.push_back(alert);
    }
    return alerts;
}

bool ReadCpuClockHz(const std::string& cpufreqFolder, const std::string& cpuinfoPath, uint64_t* hz) {
    if (!hz)
        return false;
    return ReadCpufreq(cpufreqFolder, hz) || ReadCpuinfo(cpuinfoPath, hz);
}

// Adding 499999 rather than 500000 sends an exact half down: 2399500000 Hz gives 2399, 2399500001
// gives 2400. Results too large for int32_t are held at its maximum.
int32_t ClockHzToMhz(uint64_t hz) {
    const uint64_t mhz = (hz + 499999) / 1000000;
    return mhz > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(mhz);
}

int32_t GetCpuClockFreqInMhz() {
    uint64_t hz = 0;
    if (!ReadCpuClockHz("/sys/devices/system/cpu", "/proc/cpuinfo", &hz))
        return 0;
    return ClockHzToMhz(hz);
}

SystemFacts ReadSystemFacts() {
    SystemFacts facts;
    facts.processorType = kMinimumProcessor;
    facts.clockMhz = GetCpuClockFreqInMhz();
    facts.systemVersionKnown = GestaltSystemVersion(&facts.systemVersion);
    facts.soundManagerPresent = true;
    facts.soundManagerVersion = 0x03400000;
    facts.mediaKnown = true;
    facts.mediaVersion = kMinimumMedia;
    facts.mp3Decoder = true;
    facts.jpegImporter = true;
    facts.jpegExporter = true;
    struct statvfs volume;
    if (statvfs(".", &volume) == 0) {
        facts.freeSpaceKnown = true;
        // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; both are
        // widened first so that the product is not formed in a narrower type.
        facts.freeBytes = static_cast<uint64_t>(volume.f_bavail) * static_cast<uint64_t>(volume.f_frsize);
    }
    return facts;
}

void GetHDInfo() {
    const std::string folder = ProgramFolder();
    struct stat status;
    std::string preferences;
    // The tests run in order and stop at the first failure, which can leave the status unfilled;
    // the lines below rely on ErrorDie not returning. The preferences path itself is not kept, but
    // the call creates the folder when it is missing.
    if (folder.empty() || stat(folder.c_str(), &status) != 0 || chdir(folder.c_str()) != 0 ||
        !FindPreferencesFolder(true, &preferences))
        ErrorDie("kErrFatalErrorNotCaught");
    mAppVRef = static_cast<int16_t>(status.st_dev & 0xFFFF);
    mAppDirID = static_cast<int32_t>(status.st_ino & 0xFFFFFFFF);
}

void ShowConfigAlerts(const std::vector<ConfigAlert>& alerts) {
    for (const ConfigAlert& alert : alerts) {
        const char* key = alert.key.c_str();
        // The argument's kind decides which field is passed on. ErrorDie does not return, so a
        // fatal alert never reaches the ErrorAlert below it.
        switch (alert.argument) {
        case ConfigAlert::Argument::kText:
            if (alert.fatal)
                ErrorDie(key, alert.text.c_str());
            ErrorAlert(key, alert.text.c_str());
            break;
        case ConfigAlert::Argument::kInteger:
            if (alert.fatal)
                ErrorDie(key, alert.integer);
            ErrorAlert(key, alert.integer);
            break;
        case ConfigAlert::Argument::kReal:
            if (alert.fatal)
                ErrorDie(key, alert.real);
            ErrorAlert(key, alert.real);
            break;
        }
    }
}

int32_t ReadBuildNumber() {
    std::string text;
    if (!GetBundleInfoValue("TolvaBuildNumber", &text))
        return 0;
    // strtol ignores what follows the number: "1234b" gives 1234.
    return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

void CheckConfig() {
    const SystemFacts facts = ReadSystemFacts();
    mGestaltCPUSpeed = facts.clockMhz;
    if (facts.systemVersionKnown)
        mGestaltOSVersion = facts.systemVersion;
    ShowConfigAlerts(EvaluateConfig(facts, GetResString("CPU603")));
    GetHDInfo();
    mBuildNumber = ReadBuildNumber();
}

} // namespace KRN
