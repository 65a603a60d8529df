/*
 * Trims blanks off cKJString's own text and cuts tokens from its front. Each split call removes
 * the token with its separator and leaves the remainder in the string, so callers loop on the same
 * object until it runs out. Tokens are copied out before the erase that would destroy them.
 */
#include "text/KJString.h"

#include <cstring>
#include <utility>

// Trimming and splitting of cKJString.

namespace {

constexpr const char* kBlanks = " \t";

} // namespace

void cKJString::LTrim() {
    // For an all-blank text the search gives npos, and erasing npos bytes empties the string.
    erase(0, find_first_not_of(kBlanks));
}

void cKJString::RTrim() {
    const size_t last = find_last_not_of(kBlanks);
    erase(last == npos ? 0 : last + 1);
}

void cKJString::Trim() {
    // Trimming the right end first leaves fewer bytes for LTrim to shift.
    RTrim();
    LTrim();
}

cKJString cKJString::SplitToken(const char* separator) {
    if (separator == nullptr || *separator == '\0') {
        return *this;
    }
    const size_t separatorLength = std::strlen(separator);
    const size_t found = find(separator, 0, separatorLength);
    if (found == npos) {
        // Without a separator the string keeps its text and the token is empty.
        return cKJString();
    }
    cKJString token(data(), static_cast<uint32_t>(found));
    erase(0, found + separatorLength);
    return token;
}

// The field is built apart and handed over last, so `field` may even be this string.
bool cKJString::SplitTokenDelimited(char delimiter, cIVXString& field) {
    const size_t found = find(delimiter);
    if (found == npos) {
        const cKJString whole(std::move(*this));
        // A moved-from string has unspecified contents, so it is emptied explicitly. The last
        // field is still delivered along with false: "a,b" gives "a" and true, then "b" and false.
        clear();
        field.Copy(whole);
        return false;
    }
    const cKJString token(data(), static_cast<uint32_t>(found));
    erase(0, found + 1);
    field.Copy(token);
    return true;
}

bool cKJString::SplitTokenSeparated(char separator, cIVXString& token) {
    erase(0, find_first_not_of(separator));
    if (empty()) {
        return false;
    }
    const size_t end = find(separator);
    const cKJString next(data(), static_cast<uint32_t>(end == npos ? size() : end));
    // Takes the whole run of separators: ",,a,,b" yields "a" and leaves "b".
    erase(0, end == npos ? npos : find_first_not_of(separator, end));
    token.Copy(next);
    return true;
}
