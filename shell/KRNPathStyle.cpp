/*
 * Converts paths between POSIX and HFS style by matching HFS volume names with the last components
 * of mount points. The mount table is read afresh for each conversion between the two styles, so
 * newly mounted volumes are seen. The root mount has no name to serve as a volume, so a path that
 * lies on no other mount has no HFS form and ends as an empty string.
 */
#include "shell/KRNPath.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "shell/internal/AsciiCase.h"

namespace {

bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

// Mount points as /proc/self/mounts lists them, with its octal escapes (\040 for a space) undone.
std::vector<std::string> MountPoints() {
    std::vector<std::string> points;
    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, escaped;
        if (!(fields >> device >> escaped))
            continue;
        std::string point;
        for (size_t i = 0; i < escaped.size(); ++i) {
            // An escape is a backslash and three octal digits: "\040" gives 0 * 64 + 4 * 8 + 0 =
            // 32, a space. The length test keeps a cut-off escape from being read past the end; it
            // is copied as it stands.
            if (escaped[i] == '\\' && i + 3 < escaped.size() && IsOctal(escaped[i + 1]) &&
                IsOctal(escaped[i + 2]) && IsOctal(escaped[i + 3])) {
                point += static_cast<char>((escaped[i + 1] - '0') * 64 + (escaped[i + 2] - '0') * 8 +
                                           (escaped[i + 3] - '0'));
                i += 3;
            } else {
                point += escaped[i];
            }
        }
        points.push_back(point);
    }
    return points;
}

std::string LastComponent(const std::string& path) {
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned.
    return path.substr(path.rfind('/') + 1);
}

// Volume names, like the original's, ignore letter case.
bool SameVolumeName(const std::string& first, const std::string& second) {
    // The sizes must match first, because std::equal reads as many characters from the second name
    // as the first one has.
    return first.size() == second.size() &&
           std::equal(first.begin(), first.end(), second.begin(), [](char a, char b) {
               return KRN::internal::LowerAscii(a) == KRN::internal::LowerAscii(b);
           });
}

// HFS separates with ":" and may hold "/" in a name; POSIX the other way round.
std::string SwapSeparators(std::string text) {
    for (char& c : text)
        c = c == ':' ? '/' : c == '/' ? ':' : c;
    return text;
}

bool HFSToPOSIX(const std::string& hfs, std::string* posix) {
    const size_t colon = hfs.find(':');
    const std::string volume = hfs.substr(0, colon);
    if (volume.empty())
        return false;
    for (const std::string& point : MountPoints()) {
        // With a mount at "/media/Data", "data:Maps:a/b" becomes "/media/Data/Maps/a:b". The first
        // mount listed wins when several share a name.
        if (point != "/" && SameVolumeName(LastComponent(point), volume)) {
            *posix = colon == std::string::npos ? point : point + SwapSeparators(hfs.substr(colon));
            return true;
        }
    }
    return false;
}

bool POSIXToHFS(const std::string& posix, std::string* hfs) {
    if (posix.empty() || posix[0] != '/')
        return false;
    std::string deepest;
    for (const std::string& point : MountPoints()) {
        // The character after the prefix must be "/" or the end, or "/media/Data2/x" would seem to
        // lie on "/media/Data".
        const bool contains = posix.compare(0, point.size(), point) == 0 &&
                              (posix.size() == point.size() || posix[point.size()] == '/');
        // Mounts can nest, so the longest match is the one that holds the path.
        if (point != "/" && contains && point.size() > deepest.size())
            deepest = point;
    }
    if (deepest.empty())
        return false;
    *hfs = LastComponent(deepest) + SwapSeparators(posix.substr(deepest.size()));
    return true;
}

} // namespace

void ConvertPathStyle(const char* source, int sourceStyle, char* destination, int destinationStyle) {
    if (!source || !destination)
        return;
    std::string result;
    if (sourceStyle == destinationStyle) {
        result = source;
    } else if (sourceStyle == kHFSPathStyle && destinationStyle == kPOSIXPathStyle) {
        HFSToPOSIX(source, &result);
    } else if (sourceStyle == kPOSIXPathStyle && destinationStyle == kHFSPathStyle) {
        POSIXToHFS(source, &result);
    }
    // The destination must have room for kPathBufferSize bytes. A longer result is dropped whole,
    // not cut, since a shortened path could name another file.
    if (result.size() >= kPathBufferSize)
        result.clear();
    std::memcpy(destination, result.c_str(), result.size() + 1);
}
