/*
 * Splits text into fields at a delimiter, and converts bytes to hexadecimal text and back. The
 * splitter walks a view of the input once, treats delimiters inside double quotes as ordinary
 * text, and copies each field, unquoted, into the caller's array. Both hexadecimal conversions put
 * the high digit first, so one reverses the other.
 */
#include "text/KJNumberText.h"

#include <string_view>

#include "text/KJString.h"

// Delimited text and hexadecimal byte text.

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimTrailingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A field written between double quotes loses them; a lone double quote becomes an empty field.
std::string_view Unquote(std::string_view field) {
    if (!field.empty() && field.front() == '"' && field.back() == '"') {
        field.remove_suffix(1);
        if (!field.empty()) {
            field.remove_prefix(1);
        }
    }
    return field;
}

void StoreField(std::string_view field, cKJString& target) {
    target.assign(field.data(), field.size());
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// On entry count is the capacity of fields, on return the number filled. With ',' the text a ,
// "b,c", gives a and b,c: a delimiter at the very end adds no empty field, while a,,b has one in
// the middle.
bool KJParseDelimitedText(const char* text, unsigned int length, char delimiter, cKJString* fields,
                          unsigned int& count) {
    std::string_view rest(text, length);
    while (!rest.empty() && IsBlank(rest.front())) {
        rest.remove_prefix(1);
    }
    rest = TrimTrailingBlanks(rest);
    const unsigned int capacity = count;
    count = 0;
    if (rest.empty()) {
        return true;
    }

    const bool blankDelimits = delimiter == ' ';
    size_t fieldStart = 0;
    unsigned quotes = 0;
    size_t position = 0;
    while (count < capacity && position < rest.size()) {
        const char c = rest[position];
        const bool isDelimiter = c == delimiter || (blankDelimits && c == '\t');
        if (!isDelimiter) {
            if (c == '"') {
                ++quotes;
            }
            ++position;
            continue;
        }
        // An odd count means a quote is still open, so this delimiter belongs to the field.
        if (quotes % 2 != 0) {
            ++position;
            continue;
        }
        std::string_view field = rest.substr(fieldStart, position - fieldStart);
        if (!blankDelimits) {
            field = TrimTrailingBlanks(field);
        }
        StoreField(Unquote(field), fields[count]);
        ++count;
        ++position;
        // Skipping blanks also merges runs of them when they delimit, so two spaces make no empty
        // field.
        while (position < rest.size() && IsBlank(rest[position])) {
            ++position;
        }
        fieldStart = position;
        quotes = 0;
    }

    // The last field has no delimiter after it. If the array is already full, the fields stored so
    // far remain and the result is false.
    if (fieldStart < rest.size()) {
        if (count == capacity) {
            return false;
        }
        StoreField(Unquote(rest.substr(fieldStart)), fields[count]);
        ++count;
    }
    return true;
}

// The output needs 2 * byteCount + 1 characters, including the NUL.
void ConvertBinaryDataToASCIIArray(const unsigned char* bytes, uint32_t byteCount, char* text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (uint32_t i = 0; i < byteCount; ++i) {
        *text++ = kDigits[bytes[i] >> 4];
        *text++ = kDigits[bytes[i] & 0x0F];
    }
    *text = '\0';
}

bool ConvertASCIIArrayToBinaryData(const char* text, uint32_t length, unsigned char* bytes) {
    bool allDigits = true;
    for (uint32_t i = 0; i < length; i += 2) {
        int high = HexDigitValue(text[i]);
        // An odd last digit fills the high half: ABC gives AB C0.
        int low = i + 1 < length ? HexDigitValue(text[i + 1]) : 0;
        // A bad character counts as 0 and conversion goes on, so G5 stores 05 and the result is
        // false.
        if (high < 0 || low < 0) {
            allDigits = false;
            high = high < 0 ? 0 : high;
            low = low < 0 ? 0 : low;
        }
        *bytes++ = static_cast<unsigned char>(high << 4 | low);
    }
    return allDigits;
}
