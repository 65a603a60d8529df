#include "shell/Win32FileFind.h"

#include <cstring>

#include "shell/internal/AsciiCase.h"

namespace {

bool IsContinuationByte(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

bool MatchName(const char* name, const char* pattern) {
    if (!name || !pattern)
        return false;
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    // A "*" first takes nothing, and one character more each time the rest fails to match, so
    // that "*.txt" finds the last ".txt" of "a.b.txt" and not only the first dot.
    const char* afterStar = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            afterStar = ++pattern;
            starName = name;
            continue;
        }
        if (*pattern == '?') {
            // One character, however many bytes it takes in UTF-8.
            ++pattern;
            ++name;
            while (IsContinuationByte(*name))
                ++name;
            continue;
        }
        if (*pattern && *pattern == KRN::internal::LowerAscii(*name)) {
            ++pattern;
            ++name;
            continue;
        }
        if (!afterStar)
            return false;
        pattern = afterStar;
        ++starName;
        while (IsContinuationByte(*starName))
            ++starName;
        name = starName;
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}
