/*
 * Turns the kernel release that uname reports into the packed number that version checks compare.
 * GestaltSystemVersion fetches the text, and PackSystemVersion parses it from left to right with
 * ReadNumber, which moves the cursor only when it finds a digit. The global is just defined here;
 * the start-up check stores the result in it.
 */
#include "shell/KRNSystemVersion.h"

#include <algorithm>
#include <cctype>

#include <sys/utsname.h>

namespace KRN {

int32_t mGestaltOSVersion = 0;

namespace {

// Reads a decimal number at `*text` and moves past it; false when there is no digit there.
bool ReadNumber(const char** text, uint32_t* number) {
    const char* at = *text;
    if (!std::isdigit(static_cast<unsigned char>(*at)))
        return false;
    uint32_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*at))) {
        // Values this large are clamped below anyway; stop them from wrapping.
        value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(*at - '0'), 100000);
        ++at;
    }
    *text = at;
    *number = value;
    return true;
}

constexpr uint32_t kMajorBase = 10;
constexpr uint32_t kLargestMajor = 99;

} // namespace

bool PackSystemVersion(const char* release, int32_t* version) {
    if (!release || !version)
        return false;
    const char* at = release;
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t bugFix = 0;
    if (!ReadNumber(&at, &major) || *at != '.')
        return false;
    ++at;
    if (!ReadNumber(&at, &minor))
        return false;
    // A dot with no digit after it is tolerated and leaves the bug-fix number at 0.
    if (*at == '.') {
        const char* next = at + 1;
        if (ReadNumber(&next, &bugFix))
            at = next;
    }
    // Each field is clamped before packing so that it cannot spill into its neighbour: release
    // 5.15.3 has major 15 and minor 9, giving 0x1593.
    const uint32_t shownMajor = std::min(major + kMajorBase, kLargestMajor);
    const uint32_t packed = ((shownMajor / 10) << 12) | ((shownMajor % 10) << 8) | (std::min(minor, 9u) << 4) |
                            std::min(bugFix, 9u);
    *version = static_cast<int32_t>(packed);
    return true;
}

bool GestaltSystemVersion(int32_t* version) {
    utsname host;
    if (uname(&host) != 0)
        return false;
    return PackSystemVersion(host.release, version);
}

} // namespace KRN
