/*
 * Takes single ini lines apart and builds the ones to be written, with no state between calls. A
 * reader strips the leading blanks first, because the comment and header tests look only at the
 * first character. Lines that are neither go to the entry split, which trims key and value.
 */
#include "files/internal/KJIniFileText.h"

namespace {

bool IsBlank(char byte) {
    return byte == ' ' || byte == '\t';
}

} // namespace

namespace nKJIniFileText {

void StripLeadingBlanks(cKJString& line) {
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first]))
        ++first;
    line.erase(0, first);
}

bool IsComment(const cKJString& line) {
    return line.empty() || line[0] == ';';
}

bool SectionName(const cKJString& line, cKJString& name) {
    if (line.empty() || line[0] != '[')
        return false;
    const size_t close = line.find(']');
    // "[]" has its bracket at index 1 and is refused, so a name is never empty; "[a]x" gives "a",
    // as text after the bracket is ignored.
    if (close == std::string::npos || close < 2)
        return false;
    name = line.substr(1, close - 1);
    return true;
}

void SplitEntry(const cKJString& line, cKJString& key, cKJString& value) {
    // Only the first '=' separates, so "a = b=c" gives the key "a" and the value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        key.clear();
        value.clear();
        return;
    }
    size_t keyEnd = equals;
    while (keyEnd > 0 && IsBlank(line[keyEnd - 1]))
        --keyEnd;
    key = line.substr(0, keyEnd);
    size_t valueStart = equals + 1;
    size_t valueEnd = line.size();
    while (valueStart < valueEnd && IsBlank(line[valueStart]))
        ++valueStart;
    // Stopping at valueStart keeps the length below from wrapping when the value is nothing but
    // blanks; it then becomes empty.
    while (valueEnd > valueStart && IsBlank(line[valueEnd - 1]))
        --valueEnd;
    value = line.substr(valueStart, valueEnd - valueStart);
}

std::string Lowered(const cKJString& text) {
    std::string lowered(text);
    for (char& byte : lowered) {
        if (byte >= 'A' && byte <= 'Z')
            byte = static_cast<char>(byte - 'A' + 'a');
    }
    return lowered;
}

std::string HeaderLine(const cKJString& section) {
    return "[" + std::string(section) + "]\r\n";
}

std::string EntryLine(const cKJString& key, const cKJString& value) {
    return std::string(key) + " = " + std::string(value) + "\r\n";
}

bool IsLineEnd(char byte) {
    return byte == '\r' || byte == '\n';
}

bool HexDigitValue(char digit, uint8_t& value) {
    if (digit >= '0' && digit <= '9')
        value = static_cast<uint8_t>(digit - '0');
    else if (digit >= 'a' && digit <= 'f')
        value = static_cast<uint8_t>(digit - 'a' + 10);
    else if (digit >= 'A' && digit <= 'F')
        value = static_cast<uint8_t>(digit - 'A' + 10);
    else
        return false;
    return true;
}

std::string HexText(const void* bytes, uint32_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Read as unsigned, so that byte 0xF0 shifts to index 15 and not to a negative one.
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    std::string text;
    // Widened before doubling, since a count of 2^31 or more would wrap in 32 bits.
    text.reserve(size_t{count} * 2);
    for (uint32_t index = 0; index < count; ++index) {
        text.push_back(kDigits[source[index] >> 4]);
        text.push_back(kDigits[source[index] & 0x0F]);
    }
    return text;
}

} // namespace nKJIniFileText
