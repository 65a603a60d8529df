#include "files/KJPathFunctions.h"

#include <cstring>

#include "files/internal/KJPathChars.h"
#include "text/KJString.h"

using namespace nKJPathChars;

namespace {

constexpr uint32_t kLongestFileName = 256;

const char* const kReservedDeviceNames[] = {
    "con",  "prn",  "aux",  "clock$", "nul",  "com1", "com2", "com3", "com4", "com5", "com6", "com7",
    "com8", "com9", "lpt1", "lpt2",   "lpt3", "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9",
};

char Fold(char c, bool caseSensitive) {
    return caseSensitive ? c : FoldASCII(c);
}

bool MatchLengths(const char* name, uint32_t nameLength, const char* pattern, uint32_t patternLength,
                  bool caseSensitive) {
    // A '*' first tries to match nothing; on a later mismatch the most recent '*' takes one more byte and
    // the match resumes after it. Earlier stars never need to take more, because the latest one can
    // absorb whatever they would have, so this finds every match that backtracking over all stars would.
    uint32_t i = 0;
    uint32_t j = 0;
    bool haveStar = false;
    uint32_t starPattern = 0;
    uint32_t starName = 0;
    for (;;) {
        // The pattern "*" alone matches any rest, the empty one included.
        if (j + 1 == patternLength && pattern[j] == '*')
            return true;
        // Once the name is used up, only the end of the pattern matches; a rest of "**" does not.
        if (i == nameLength)
            return j == patternLength;
        if (j < patternLength && pattern[j] == '*') {
            haveStar = true;
            starPattern = j;
            starName = i;
            ++j;
            continue;
        }
        if (j < patternLength &&
            (pattern[j] == '?' || Fold(pattern[j], caseSensitive) == Fold(name[i], caseSensitive))) {
            ++i;
            ++j;
            continue;
        }
        if (!haveStar)
            return false;
        i = ++starName;
        j = starPattern + 1;
    }
}

} // namespace

bool WildcardMatch(const char* name, const char* pattern, bool caseSensitive) {
    const char* nameText = name != nullptr ? name : "";
    const char* patternText = pattern != nullptr ? pattern : "";
    return MatchLengths(nameText, static_cast<uint32_t>(std::strlen(nameText)), patternText,
                        static_cast<uint32_t>(std::strlen(patternText)), caseSensitive);
}

bool WildcardMatch(const cIVXString& name, const cIVXString& pattern, bool caseSensitive) {
    return WildcardMatch(name.ToChar(), pattern.ToChar(), caseSensitive);
}

bool IsValidFileNameChar(char character, const cIVXString*) {
    return std::strchr("\"*/:<>?\\|", character) == nullptr || character == 0;
}

bool IsFileNameValid(const cIVXString& name, const cIVXString* fileSystem) {
    const char* text = name.Data();
    const uint32_t length = name.Strlen();
    if (length > kLongestFileName)
        return false;
    bool onlyDotsAndSpaces = true;
    for (uint32_t i = 0; i < length; ++i) {
        // A NUL would cut the name short when it reaches the host, so it is refused too.
        if (text[i] == 0 || !IsValidFileNameChar(text[i]))
            return false;
        if (text[i] != '.' && text[i] != ' ')
            onlyDotsAndSpaces = false;
    }
    const char* system = fileSystem != nullptr ? fileSystem->ToChar() : "FAT";
    if (std::strcmp(system, "FAT") == 0 || std::strcmp(system, "HPFS") == 0 ||
        std::strcmp(system, "NTFS") == 0) {
        const char* dot = static_cast<const char*>(std::memchr(text, '.', length));
        const uint32_t stemLength = dot != nullptr ? static_cast<uint32_t>(dot - text) : length;
        for (const char* device : kReservedDeviceNames) {
            if (CompareBytes(text, stemLength, device, static_cast<uint32_t>(std::strlen(device)), false) ==
                0)
                return false;
        }
    }
    return !onlyDotsAndSpaces;
}
