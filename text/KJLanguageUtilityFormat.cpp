#include "text/KJLanguageUtility.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <locale.h>
#include <string>
#include <string_view>

// Number and money texts of the language utility.

namespace {

// Widths and precisions above this are refused, which bounds the length of a formatted number.
constexpr uint32_t kMaxFieldDigits = 3;

// A caller's format taken apart, so that only a checked conversion, which reads exactly one double,
// reaches the C library's formatter.
struct FloatFormat {
    std::string prefix;
    std::string suffix;
    std::string conversion; // "%", flags, width, precision and the conversion letter
};

std::string UnescapePercent(const std::string& text) {
    std::string result;
    for (size_t at = 0; at < text.size(); ++at) {
        result += text[at];
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] == '%') {
            ++at;
        }
    }
    return result;
}

bool TakeDigits(const std::string& text, size_t& at) {
    const size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    return at - start <= kMaxFieldDigits;
}

// The format holds literal text, in which "%%" stands for "%", up to a first conversion; that conversion
// must be %f, %e, %g, %E or %G with optional flags, width and precision. What follows it is literal text
// again: it is never handed to the formatter, so a further "%" there is shown as it is.
bool ParseFloatFormat(const std::string& format, FloatFormat& parsed) {
    size_t percent = format.find('%');
    while (percent != std::string::npos && percent + 1 < format.size() && format[percent + 1] == '%') {
        percent = format.find('%', percent + 2);
    }
    if (percent == std::string::npos) {
        return false;
    }
    size_t at = percent + 1;
    while (at < format.size() && std::string_view("-+ #0").find(format[at]) != std::string_view::npos) {
        ++at;
    }
    if (!TakeDigits(format, at)) {
        return false;
    }
    if (at < format.size() && format[at] == '.') {
        ++at;
        if (!TakeDigits(format, at)) {
            return false;
        }
    }
    if (at >= format.size() || std::string_view("fegEG").find(format[at]) == std::string_view::npos) {
        return false;
    }
    parsed.prefix = UnescapePercent(format.substr(0, percent));
    parsed.conversion = format.substr(percent, at + 1 - percent);
    parsed.suffix = UnescapePercent(format.substr(at + 1));
    return true;
}

locale_t CLocale() {
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

// The process locale may use a comma as its decimal point; texts of this class always use '.'.
std::string FormatInCLocale(const std::string& conversion, double value) {
    const locale_t cLocale = CLocale();
    const locale_t previous = cLocale != nullptr ? uselocale(cLocale) : nullptr;
    char local[64];
    std::string result;
    const int length = std::snprintf(local, sizeof local, conversion.c_str(), value);
    if (length >= 0 && static_cast<size_t>(length) < sizeof local) {
        result.assign(local, static_cast<size_t>(length));
    } else if (length >= 0) {
        result.resize(static_cast<size_t>(length) + 1);
        std::snprintf(result.data(), result.size(), conversion.c_str(), value);
        result.resize(static_cast<size_t>(length));
    }
    if (previous != nullptr) {
        uselocale(previous);
    }
    return result;
}

cKJString MagnitudeDigits(int64_t value) {
    // Negating in unsigned arithmetic gives the magnitude of the most negative value too.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    char digits[24];
    const auto converted = std::to_chars(digits, digits + sizeof digits, magnitude);
    return cKJString(digits, static_cast<uint32_t>(converted.ptr - digits));
}

bool IsDigitOrSpace(char byte) {
    return (byte >= '0' && byte <= '9') || byte == ' ';
}

} // namespace

cKJString cKJLanguageUtility::GroupDigits(const cKJString& digits) const {
    cKJString separator;
    GetThousandSeparator(separator);
    cKJString grouped;
    const size_t length = digits.size();
    for (size_t at = 0; at < length; ++at) {
        if (at > 0 && (length - at) % 3 == 0) {
            grouped += separator;
        }
        grouped += digits[at];
    }
    return grouped;
}

cKJString cKJLanguageUtility::ComposeMoney(const cKJString& magnitude, bool negative,
                                           const cIVXString* symbol) const {
    cKJString symbolText;
    if (symbol != nullptr) {
        symbolText.Copy(*symbol);
    } else {
        GetCurrencySymbol(symbolText);
    }
    if (negative && (mLanguage == 8 || mLanguage == 12)) {
        return symbolText + mSpaceText + "-" + magnitude;
    }
    if (negative && mLanguage == 10) {
        return symbolText + "-" + magnitude;
    }
    const std::string space =
        IsSpaceBetweenCurrencySymbolAndAmount() ? std::string(mSpaceText) : std::string();
    const std::string positive =
        DoesCurrencySymbolPrecedeAmount() ? symbolText + space + magnitude : magnitude + space + symbolText;
    return negative ? "-" + positive : positive;
}

bool cKJLanguageUtility::MakeNumberString(int64_t number, cIVXString& text) const {
    cKJString result = GroupDigits(MagnitudeDigits(number));
    if (number < 0) {
        result.insert(0, 1, '-');
    }
    text.Copy(result);
    return true;
}

bool cKJLanguageUtility::MakeMoneyString(int64_t amount, cIVXString& text, const cIVXString* symbol) const {
    text.Copy(ComposeMoney(GroupDigits(MagnitudeDigits(amount)), amount < 0, symbol));
    return true;
}

bool cKJLanguageUtility::MakeFormattedMoneyString(double amount, cIVXString& text, const cIVXString& format,
                                                  const cIVXString* symbol) const {
    FloatFormat parsed;
    if (!ParseFloatFormat(cKJString(format), parsed)) {
        text.FromChar(nullptr);
        return false;
    }
    cKJString number = FormatInCLocale(parsed.conversion, std::fabs(amount));

    // Group the integer digits, which end at the first byte that is neither a digit nor a padding
    // space; a group stops at the padding.
    cKJString separator;
    GetThousandSeparator(separator);
    if (!separator.empty()) {
        size_t end = 0;
        while (end < number.size() && IsDigitOrSpace(number[end])) {
            ++end;
        }
        for (size_t at = end; at > 3 && number[at - 4] != ' ';) {
            at -= 3;
            number.insert(at, separator);
        }
    }
    cKJString result(parsed.prefix);
    result += ComposeMoney(number, amount < 0, symbol);
    result += parsed.suffix;
    text.Copy(result);
    return true;
}

bool cKJLanguageUtility::MakeFormattedNumberString(double number, cIVXString& text,
                                                   const cIVXString& format) const {
    FloatFormat parsed;
    if (!ParseFloatFormat(cKJString(format), parsed)) {
        text.FromChar(nullptr);
        return false;
    }
    text.Copy(cKJString(parsed.prefix + FormatInCLocale(parsed.conversion, number) + parsed.suffix));
    return true;
}
