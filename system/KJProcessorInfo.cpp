/*
 * Gives C callers the processor's name, feature bits and clock from the record that HostCpuInfo
 * returns, and reports identification support as a constant.
 */
#include "system/KJProcessorInfo.h"

#include <algorithm>
#include <cstring>

#include "system/internal/KJCpuInfo.h"

namespace {

constexpr const char kUnnamedProcessor[] = "------------";

} // namespace

extern "C" int wincpuidsupport(void) {
    return 1;
}

extern "C" int wincpuname(char* destination, uint32_t length) {
    if (destination == nullptr || length == 0) {
        return 1;
    }
    const std::string& name = vx::system::HostCpuInfo().name;
    const char* text = name.empty() ? kUnnamedProcessor : name.c_str();
    // Unlike a bare strncpy, a name that fills the buffer is still terminated.
    const size_t count = std::min<size_t>(std::strlen(text), length - 1);
    std::memcpy(destination, text, count);
    // Zeroes the rest, at least one byte since count is at most length - 1: the 12 dashes in a
    // buffer of 8 become 7 dashes and one NUL.
    std::memset(destination + count, 0, length - count);
    return 1;
}

extern "C" uint32_t wincpufeatures(void) {
    return vx::system::HostCpuInfo().features;
}

extern "C" sKJCpuSpeed cpuspeed(void) {
    const uint32_t megahertz = vx::system::HostCpuInfo().megahertz;
    return sKJCpuSpeed{0, 0, megahertz, megahertz};
}
