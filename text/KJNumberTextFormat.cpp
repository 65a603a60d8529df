#include "text/KJNumberText.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

// The number formatters. The digits come from std::to_chars with a given precision, which yields the
// exact decimal expansion of the binary value rounded at that precision (the C library's fcvt stops
// after 17 significant digits and pads with zeros), and which never looks at the process locale.

namespace {

// Digits after the point that the fixed-point form takes from the exact value before cutting.
constexpr int kFixedDigitDecimals = 64;
// Digits written past the last kept one to tell whether rounding reached the kept ones.
constexpr int kGuardDigits = 2;
constexpr int kMantissaBits = 53;
constexpr double kLog10Of2 = 0.30102999566398120;
// The largest double has 309 integer digits; with a sign, a point and 64 decimals this is room enough.
constexpr size_t kFixedTextCapacity = 400;
// The largest power of ten that is a normal double, and the first step of scaling a subnormal value.
constexpr int kLargestDecimalExponent = 308;
constexpr int kSubnormalScaleExponent = 16;
constexpr double kSubnormalScale = 1e16;

// A number taken apart for writing: the integer digits without leading zeros (empty below 1) and
// every digit after the point.
struct DecimalDigits {
    bool negative;
    std::string_view integer;
    std::string_view fraction;
};

// Text built before it is fitted into the caller's buffer; `point` is the position of the '.', or
// npos when there is none.
struct ComposedText {
    char text[kFixedTextCapacity];
    size_t length = 0;
    size_t point = std::string_view::npos;
};

// A text never ends in zero decimals or a bare point, whether the decimals were cut at their maximum
// or at the end of the buffer.
void DropTrailingZeros(const char* text, size_t& length, size_t& point) {
    if (point == std::string_view::npos || length <= point) {
        return;
    }
    while (length > point + 1 && text[length - 1] == '0') {
        --length;
    }
    if (length == point + 1) {
        length = point;
        point = std::string_view::npos;
    }
}

void Compose(const DecimalDigits& digits, int maxDecimals, ComposedText& out) {
    char* position = out.text;
    if (digits.negative) {
        *position++ = '-';
    }
    if (digits.integer.empty()) {
        *position++ = '0';
    } else {
        position = std::copy(digits.integer.begin(), digits.integer.end(), position);
    }
    const size_t lastNonZero = digits.fraction.find_last_not_of('0');
    if (lastNonZero != std::string_view::npos && maxDecimals > 0) {
        out.point = static_cast<size_t>(position - out.text);
        *position++ = '.';
        size_t start = 0;
        // The zeros that open the decimals of a value below 1 do not count against the maximum.
        if (digits.integer.empty()) {
            start = digits.fraction.find_first_not_of('0');
            position = std::fill_n(position, start, '0');
        }
        const size_t count = std::min(static_cast<size_t>(maxDecimals), lastNonZero + 1 - start);
        position = std::copy_n(digits.fraction.begin() + static_cast<std::ptrdiff_t>(start), count, position);
    }
    out.length = static_cast<size_t>(position - out.text);
    DropTrailingZeros(out.text, out.length, out.point);
}

// Copies the text into a buffer of `size` bytes (at least 1), cutting it when it does not fit.
bool Fit(const char* text, size_t length, size_t point, char* buffer, int size) {
    const auto capacity = static_cast<size_t>(size);
    if (length < capacity) {
        std::memcpy(buffer, text, length);
        buffer[length] = '\0';
        return true;
    }
    size_t cut = capacity - 1;
    DropTrailingZeros(text, cut, point);
    std::memcpy(buffer, text, cut);
    buffer[cut] = '\0';
    return false;
}

bool FitComposed(const ComposedText& composed, char* buffer, int size) {
    return Fit(composed.text, composed.length, composed.point, buffer, size);
}

bool FitNonFinite(double value, char* buffer, int size) {
    const std::string_view text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
    return Fit(text.data(), text.size(), std::string_view::npos, buffer, size);
}

// The number of decimals in the exact expansion of a finite magnitude: a value m * 2^-k with m odd
// has exactly k of them.
int ExactDecimals(double magnitude) {
    if (magnitude == 0) {
        return 0;
    }
    int binaryExponent = 0;
    const auto mantissa =
        static_cast<uint64_t>(std::ldexp(std::frexp(magnitude, &binaryExponent), kMantissaBits));
    const int exponent = binaryExponent - kMantissaBits + std::countr_zero(mantissa);
    return exponent >= 0 ? 0 : -exponent;
}

// The fixed-point digits of a finite magnitude as "integer.fraction", of which the integer digits and
// the first decimals up to the last one that `maxDecimals` can keep are those of the exact value rounded
// at the 64th decimal. Asking for all 64 decimals costs about twice the time of asking for the few that
// are kept; the short form is used when it provably has the same kept digits: when it is exact, or when
// the guard digits after the kept ones are neither all 0 nor all 9 (so no rounding carried into them).
std::string_view FixedDigits(double magnitude, int maxDecimals, char* out) {
    int binaryExponent = 0;
    std::frexp(magnitude, &binaryExponent);
    // A value below 1 keeps its leading zero decimals too; log10(2) per binary digit estimates them, one
    // more than needed so that a short estimate does not force the long form.
    const int leadingZeros = magnitude < 1 ? static_cast<int>(-binaryExponent * kLog10Of2) + 1 : 0;
    const int kept = std::clamp(maxDecimals, 0, kFixedDigitDecimals);
    const int precision = kept + leadingZeros + kGuardDigits;
    if (precision < kFixedDigitDecimals) {
        const std::to_chars_result written =
            std::to_chars(out, out + kFixedTextCapacity, magnitude, std::chars_format::fixed, precision);
        const std::string_view text(out, static_cast<size_t>(written.ptr - out));
        if (ExactDecimals(magnitude) <= precision) {
            return text;
        }
        const size_t point = text.find('.');
        const std::string_view fraction = text.substr(point + 1);
        size_t keptEnd = static_cast<size_t>(kept);
        if (point == 1 && text[0] == '0') {
            const size_t firstNonZero = fraction.find_first_not_of('0');
            keptEnd += firstNonZero == std::string_view::npos ? fraction.size() : firstNonZero;
        }
        if (keptEnd + kGuardDigits <= fraction.size()) {
            const std::string_view guard = fraction.substr(keptEnd, kGuardDigits);
            if (guard.find_first_not_of('0') != std::string_view::npos &&
                guard.find_first_not_of('9') != std::string_view::npos) {
                return text;
            }
        }
    }
    const std::to_chars_result written = std::to_chars(out, out + kFixedTextCapacity, magnitude,
                                                       std::chars_format::fixed, kFixedDigitDecimals);
    return std::string_view(out, static_cast<size_t>(written.ptr - out));
}

size_t DecimalDigitCount(unsigned value) {
    size_t count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

} // namespace

bool KJFtoaEnglishA(double value, char* buffer, int size, int maxDecimals) {
    if (size <= 0) {
        return false;
    }
    if (!std::isfinite(value)) {
        return FitNonFinite(value, buffer, size);
    }
    char exact[kFixedTextCapacity];
    const std::string_view text = FixedDigits(std::fabs(value), maxDecimals, exact);
    const size_t point = text.find('.');
    DecimalDigits digits{value < 0, text.substr(0, point), text.substr(point + 1)};
    if (digits.integer == "0") {
        digits.integer = {};
    }
    ComposedText composed;
    Compose(digits, maxDecimals, composed);
    return FitComposed(composed, buffer, size);
}

bool KJFtoaGeneralEnglishA(double value, char* buffer, int size, int precision) {
    if (size <= 0) {
        return false;
    }
    const double magnitude = std::fabs(value);
    int exponent = 0;
    if (std::isfinite(magnitude) && magnitude != 0) {
        exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    }
    if (exponent >= -4 && exponent < precision) {
        return KJFtoaEnglishA(value, buffer, size, precision);
    }

    const auto exponentDigits = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    const int mantissaSize = size - static_cast<int>(DecimalDigitCount(exponentDigits)) - 2;
    // 10^-exponent overflows for the subnormal values below 1e-308, so they are scaled in two steps.
    double mantissa = 0;
    if (exponent < -kLargestDecimalExponent) {
        mantissa = value * kSubnormalScale * std::pow(10.0, -exponent - kSubnormalScaleExponent);
    } else {
        mantissa = value * std::pow(10.0, -exponent);
    }
    if (!KJFtoaEnglishA(mantissa, buffer, mantissaSize, precision - 1)) {
        return false;
    }
    char* position = buffer + std::strlen(buffer);
    *position++ = 'e';
    *position++ = exponent < 0 ? '-' : '+';
    position = std::to_chars(position, buffer + size, exponentDigits).ptr;
    *position = '\0';
    return true;
}
