#include "text/KJNumberText.h"

#include <charconv>
#include <cstdlib>
#include <locale.h>
#include <string>

// The number parsers. None of them consults the process locale: scripts and stored files must read the
// same whatever language the user runs in.

namespace {

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a digit or letter (letters of either case count 10-35), or 36 for anything else.
unsigned DigitValue(char c) {
    if (IsDecimalDigit(c)) {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<unsigned>(c - 'a') + 10;
    }
    if (c >= 'A' && c <= 'Z') {
        return static_cast<unsigned>(c - 'A') + 10;
    }
    return 36;
}

bool HasHexPrefix(const char* text) {
    return text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

const char* SkipSpace(const char* text) {
    while (IsCSpace(*text)) {
        ++text;
    }
    return text;
}

// The C locale is made once and never freed: every thread may use it for the life of the process.
locale_t CLocale() {
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

// Up to `maxDigits` hexadecimal digits after white space and an optional prefix.
uint64_t ReadHexDigits(const char* text, int maxDigits) {
    text = SkipSpace(text);
    if (HasHexPrefix(text)) {
        text += 2;
    }
    uint64_t value = 0;
    for (int i = 0; i < maxDigits; ++i) {
        const unsigned digit = DigitValue(text[i]);
        if (digit >= 16) {
            break;
        }
        value = value * 16 + digit;
    }
    return value;
}

// The C library's strtoul for a 32-bit unsigned long: a sign, an optional "0x" in base 16, saturation
// at the largest value, and a '-' that negates modulo 2^32.
uint32_t ParseUnsigned32(const char* text, unsigned base) {
    text = SkipSpace(text);
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    if (base == 16 && HasHexPrefix(text) && DigitValue(text[2]) < 16) {
        text += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (unsigned digit = DigitValue(*text); digit < base; digit = DigitValue(*++text)) {
        value = value * base + digit;
        if (value > UINT32_MAX) {
            overflow = true;
            value = UINT32_MAX;
        }
    }
    if (overflow) {
        return UINT32_MAX;
    }
    const auto result = static_cast<uint32_t>(value);
    return negative ? 0u - result : result;
}

} // namespace

double KJAtofA(const char* text) {
    return strtod_l(text, nullptr, CLocale());
}

double KJStrtodEnglishA(const char* text, char** end) {
    const char* position = SkipSpace(text);
    bool negative = false;
    if (*position == '-' || *position == '+') {
        negative = *position == '-';
        ++position;
    }
    const char* numberStart = position;
    while (IsDecimalDigit(*position)) {
        ++position;
    }
    if (*position == '.') {
        ++position;
        while (IsDecimalDigit(*position)) {
            ++position;
        }
    }
    if (*position == 'e' || *position == 'E') {
        ++position;
        if (*position == '-' || *position == '+') {
            ++position;
        }
        while (IsDecimalDigit(*position)) {
            ++position;
        }
    }
    if (end != nullptr) {
        *end = const_cast<char*>(position);
    }

    // The digits are read as one correctly rounded number rather than summed digit by digit, which
    // would let rounding errors pile up and make written values read back as neighbours of themselves.
    double value = 0.0;
    const std::from_chars_result parsed = std::from_chars(numberStart, position, value);
    if (parsed.ec == std::errc::result_out_of_range) {
        // Beyond the double range: the C library knows whether that is an overflow or an underflow.
        value = strtod_l(std::string(numberStart, parsed.ptr).c_str(), nullptr, CLocale());
    } else if (parsed.ec != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

double KJAtofEnglishA(const char* text) {
    return KJStrtodEnglishA(text, nullptr);
}

int64_t KJAtoi64A(const char* text) {
    text = SkipSpace(text);
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        ++text;
    }
    unsigned base = 10;
    if (HasHexPrefix(text)) {
        base = 16;
        text += 2;
    } else if (*text == '0') {
        base = 8;
    }
    uint64_t value = 0;
    for (unsigned digit = DigitValue(*text); digit < base; digit = DigitValue(*++text)) {
        value = value * base + digit;
    }
    if (negative) {
        value = 0 - value;
    }
    return static_cast<int64_t>(value);
}

uint32_t KJAtoUint32HexA(const char* text) {
    return static_cast<uint32_t>(ReadHexDigits(text, 8));
}

uint64_t KJAtoUint64HexA(const char* text) {
    return ReadHexDigits(text, 16);
}

uint32_t KJConvertToUint32A(const char* text) {
    if (HasHexPrefix(text)) {
        return ParseUnsigned32(text + 2, 16);
    }
    return ParseUnsigned32(text, 10);
}
