/*
 * Orders two paths, either piece by piece or as joined texts. The comparisons read through the
 * getters, so both objects have their pieces repaired first. Texts that contain directories pass
 * through CompareWithSeparatorRule, which decides whether separators are unified and whether case
 * counts. In the end CompareBytes gives the result, where zero means equal.
 */
#include "files/KJPath.h"

#include <string>

#include "files/internal/KJPathChars.h"

using namespace nKJPathChars;

namespace {

// These are bits, so a text that uses both kinds yields 3 and one without separators yields 0.
constexpr int kForwardSlashes = 1;
constexpr int kBackslashes = 2;

int SeparatorKinds(const cKJString& text) {
    int kinds = 0;
    for (char c : text) {
        if (c == '/')
            kinds |= kForwardSlashes;
        else if (c == '\\')
            kinds |= kBackslashes;
    }
    return kinds;
}

// Texts that write their separators differently are made to agree before they are compared.
bool NeedsSeparatorsUnified(const cKJString& a, const cKJString& b) {
    const int aKinds = SeparatorKinds(a);
    const int bKinds = SeparatorKinds(b);
    const int kBoth = kForwardSlashes | kBackslashes;
    // "\a\" against "/a/" has kinds 2 and 1 and is unified. A text without separators never forces
    // this, unless the other one mixes both kinds.
    return (aKinds != 0 && bKinds != 0 && aKinds != bKinds) || aKinds == kBoth || bKinds == kBoth;
}

// Works on a copy, so the path's own pieces keep their separators.
std::string WithForwardSlashes(const cKJString& text) {
    std::string copy(text);
    for (char& c : copy) {
        if (c == '\\')
            c = '/';
    }
    return copy;
}

int32_t Compare(const std::string& a, const std::string& b, bool caseSensitive) {
    return CompareBytes(a.data(), static_cast<uint32_t>(a.size()), b.data(), static_cast<uint32_t>(b.size()),
                        caseSensitive);
}

// `caseSensitive` applies when the separators need no unifying; unified texts are compared without case.
int32_t CompareWithSeparatorRule(const cKJString& a, const cKJString& b, bool caseSensitive) {
    if (NeedsSeparatorsUnified(a, b))
        return Compare(WithForwardSlashes(a), WithForwardSlashes(b), false);
    return Compare(a, b, caseSensitive);
}

} // namespace

int32_t cKJPath::CompareDrive(const cKJPath& other) const {
    return Compare(GetDrive(), other.GetDrive(), false);
}

int32_t cKJPath::CompareFileName(const cKJPath& other) const {
    return Compare(GetFileName(), other.GetFileName(), false);
}

int32_t cKJPath::CompareExtension(const cKJPath& other) const {
    return Compare(GetExtension(), other.GetExtension(), false);
}

// Case counts only when the separators already agree: "\A\" and "\a\" differ, but "\A\" and "/a/"
// compare equal.
int32_t cKJPath::CompareDirectory(const cKJPath& other) const {
    return CompareWithSeparatorRule(GetDirectory(), other.GetDirectory(), true);
}

int32_t cKJPath::ComparePath(const cKJPath& other, bool byParts) const {
    // Whole texts are compared without case throughout, so "\A\x" and "\a\x" are equal here but
    // differ by parts. GetPath also rebuilds the buffers of both objects.
    if (!byParts)
        return CompareWithSeparatorRule(GetPath(), other.GetPath(), false);
    // The first piece that differs decides, so later pieces are compared only while the result is
    // zero.
    int32_t result = CompareDrive(other);
    if (result == 0)
        result = CompareDirectory(other);
    if (result == 0)
        result = CompareFileName(other);
    if (result == 0)
        result = CompareExtension(other);
    return result;
}

int32_t cKJPath::CompareDriveAndDirectory(const cKJPath& other, bool byParts) const {
    if (!byParts)
        return CompareWithSeparatorRule(GetDriveAndDirectory(), other.GetDriveAndDirectory(), false);
    // The directories matter only when the drives are equal.
    const int32_t result = CompareDrive(other);
    return result != 0 ? result : CompareDirectory(other);
}
