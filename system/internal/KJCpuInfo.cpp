#include "system/internal/KJCpuInfo.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vx::system {

namespace {

struct FeatureBit {
    const char* flag;
    uint32_t bit;
};

// The bits of the x86 identification word (leaf 1, EDX) under the names the kernel gives them.
constexpr FeatureBit kFeatureBits[] = {
    {"fpu", 0},  {"vme", 1},   {"de", 2},    {"pse", 3},   {"tsc", 4},    {"msr", 5},
    {"pae", 6},  {"mce", 7},   {"cx8", 8},   {"apic", 9},  {"sep", 11},   {"mtrr", 12},
    {"pge", 13}, {"mca", 14},  {"cmov", 15}, {"pat", 16},  {"pse36", 17}, {"clflush", 19},
    {"mmx", 23}, {"fxsr", 24}, {"sse", 25},  {"sse2", 26}, {"ht", 28},
};

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return std::string();
    }
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

uint32_t RoundedMegahertz(const std::string& text) {
    char* end = nullptr;
    const double megahertz = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !(megahertz > 0) || megahertz > 4.0e9) {
        return 0;
    }
    return static_cast<uint32_t>(megahertz + 0.5);
}

uint32_t FeaturesOf(const std::string& flags) {
    uint32_t features = 0;
    std::istringstream words(flags);
    std::string word;
    while (words >> word) {
        for (const FeatureBit& feature : kFeatureBits) {
            if (word == feature.flag) {
                features |= 1u << feature.bit;
            }
        }
    }
    return features;
}

std::string ReadFile(const char* path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

CpuInfo ParseCpuInfo(const std::string& text) {
    CpuInfo info;
    std::istringstream lines(text);
    std::string line;
    bool seenProcessor = false;
    while (std::getline(lines, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) {
            continue;
        }
        const std::string key = Trim(line.substr(0, colon));
        const std::string value = Trim(line.substr(colon + 1));
        if (key == "processor") {
            // x86 and ARM repeat a block per processor; the first one speaks for all.
            if (seenProcessor && !info.name.empty()) {
                break;
            }
            seenProcessor = true;
        } else if ((key == "model name" || key == "Processor" || key == "cpu") && info.name.empty()) {
            info.name = value;
        } else if (key == "cpu MHz" && info.megahertz == 0) {
            info.megahertz = RoundedMegahertz(value);
        } else if (key == "flags" && info.features == 0) {
            info.features = FeaturesOf(value);
        }
    }
    return info;
}

uint32_t ParseCpuFrequencyKilohertz(const std::string& text) {
    char* end = nullptr;
    const unsigned long long kilohertz = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || kilohertz == 0 || kilohertz > 4000000000000ull) {
        return 0;
    }
    return static_cast<uint32_t>((kilohertz + 500) / 1000);
}

const CpuInfo& HostCpuInfo() {
    static const CpuInfo info = [] {
        CpuInfo host = ParseCpuInfo(ReadFile("/proc/cpuinfo"));
        const uint32_t rated =
            ParseCpuFrequencyKilohertz(ReadFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
        if (rated != 0) {
            host.megahertz = rated;
        }
        return host;
    }();
    return info;
}

} // namespace vx::system
