/*
 * Re-encodes a text through iconv into a temporary string and copies it to the caller's buffer
 * only when the whole conversion has succeeded and fits.
 */
#include "shell/KRNConvertEncoding.h"

#include <cstring>
#include <string>

#include "shell/internal/KRNConvertIconv.h"

namespace {

const char* IconvName(uint32_t encoding) {
    switch (encoding) {
    case kTextEncodingMacRoman:
        return "MACINTOSH";
    case kTextEncodingWindowsLatin1:
        return "WINDOWS-1252";
    case kTextEncodingUTF8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

} // namespace

bool ConvertEncodedCString(const char* source, char* destination, size_t size, uint32_t from, uint32_t to) {
    if (!source || !destination || size == 0)
        return false;
    // Tested before the encodings are looked up, so an encoding without an iconv name also
    // succeeds here.
    if (source == destination && from == to)
        return true;
    const char* fromCode = IconvName(from);
    const char* toCode = IconvName(to);
    if (!fromCode || !toCode)
        return false;
    std::string converted;
    if (!KRN::internal::ConvertWithIconv(toCode, fromCode, source, std::strlen(source), converted))
        return false;
    // The terminator needs a byte too: a 4-byte result needs a size of 5. A NUL inside the result
    // would end the text early for its readers, so it counts as a failure.
    if (converted.size() + 1 > size || converted.find('\0') != std::string::npos)
        return false;
    std::memcpy(destination, converted.c_str(), converted.size() + 1);
    return true;
}
