#pragma once

#include <cstdint>
#include <string>

namespace vx::system {

struct CpuInfo {
    std::string name;
    uint32_t megahertz = 0;
    uint32_t features = 0;
};

// The first processor's name, clock and x86 feature bits from the text of /proc/cpuinfo; fields the
// text lacks stay empty or 0.
CpuInfo ParseCpuInfo(const std::string& text);
// The clock in MHz from the text of a cpufreq file in kHz, rounded; 0 when it holds no number.
uint32_t ParseCpuFrequencyKilohertz(const std::string& text);
// The host's processor, read once; the rated clock from cpufreq is preferred to the current one.
const CpuInfo& HostCpuInfo();

} // namespace vx::system
