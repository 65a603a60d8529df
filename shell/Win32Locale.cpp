/*
 * Answers the Win32 locale queries from the C library's locale data and compares strings byte by
 * byte. GetLocaleInfoA admits just the two default locale ids, has LocaleText turn the requested
 * type into a string, and then fits that string into the caller's buffer. LocaleText opens a
 * UserLocale for the length of one call, so no locale handle is shared between calls. The language
 * id comes from the program's current language instead, so it can differ from the language of the
 * day and month names.
 */
#include "shell/Win32CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include <langinfo.h>
#include <locale.h>

#include "shell/KRNLanguage.h"
#include "shell/Win32Process.h"
#include "shell/internal/AsciiCase.h"

namespace {

// The user's locale as setlocale(LC_ALL, "") would choose it, without changing the process's own.
class UserLocale {
public:
    UserLocale() {
        // The empty name makes newlocale read the environment (LC_ALL, the single LC_ variables,
        // LANG), so the result follows the user's settings at the moment of construction.
        mLocale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
        // A variable naming a locale that is not installed: the C locale, as setlocale would keep.
        if (!mLocale)
            mLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }
    ~UserLocale() {
        if (mLocale)
            freelocale(mLocale);
    }
    // The destructor frees the handle, so a copied object would free it a second time.
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

    // Returns a copy because the string from nl_langinfo_l belongs to the locale object and must
    // not be used after freelocale.
    std::string Text(nl_item item) const {
        const char* text = mLocale ? nl_langinfo_l(item, mLocale) : "";
        return text ? text : "";
    }
    // The first byte of a numeric item.
    int Number(nl_item item) const {
        const std::string text = Text(item);
        return text.empty() ? -1 : static_cast<unsigned char>(text[0]);
    }

private:
    locale_t mLocale;
};

bool NegativeAmountsTakeMinus(const UserLocale& locale) {
    // Position 0 puts negative amounts in parentheses; every other one, and "unspecified", a sign.
    return locale.Number(N_SIGN_POSN) != 0;
}

// CRNCYSTR: the symbol after a mark of where it goes ("-" before the amount, "+" after, "." in
// place of the decimal point).
bool CurrencySymbolLeads(const UserLocale& locale) {
    // "-$" leads and "+$" does not; an empty item counts as not leading, so LOCALE_ICURRENCY then
    // answers "1".
    const std::string text = locale.Text(CRNCYSTR);
    return !text.empty() && text[0] == '-';
}

std::string CurrencySymbol(const UserLocale& locale) {
    std::string text = locale.Text(CRNCYSTR);
    // The first character is the position mark, not part of the symbol.
    if (!text.empty())
        text.erase(0, 1);
    // At most three characters, each possibly several UTF-8 bytes.
    size_t characters = 0;
    size_t end = 0;
    while (end < text.size() && characters < 3) {
        ++end;
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so they are taken along with its
        // first byte and the cut never splits one. The euro sign, E2 82 AC, advances `end` by 3
        // but counts as one character.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        ++characters;
    }
    return text.substr(0, end);
}

// The day, month and year fields of the locale's date format, in order, with their pictures and
// the separator that follows the first field.
struct DateFormat {
    std::string pictures[3];
    int fields = 0;
    char separator = 0;
    bool valid = false;
};

// Works in two passes: the first spells out the shorthands %D and %F, the second turns each
// conversion into a Win32 picture. "%d.%m.%Y" gives the pictures dd, MM, yyyy and the separator
// '.'. The result is valid only if day, month and year each occur once and some character follows
// the first field.
DateFormat ParseDateFormat(const std::string& format) {
    DateFormat result;
    bool seen[3] = {false, false, false}; // day, month, year
    bool ok = true;
    std::string expanded;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'D') {
            expanded += "%m/%d/%y";
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'F') {
            expanded += "%Y-%m-%d";
            ++i;
        } else {
            expanded += format[i];
        }
    }
    for (size_t i = 0; i < expanded.size(); ++i) {
        const char c = expanded[i];
        if (c != '%') {
            // Only the first literal character after the first field is kept; later literals, and
            // those before any field, are dropped.
            if (result.fields == 1 && result.separator == 0)
                result.separator = c;
            continue;
        }
        bool noPadding = false;
        // Skips the flags and the E and O modifiers between '%' and the conversion letter. Of
        // these only '-' matters here: "%-d" becomes "d" where "%d" becomes "dd".
        while (i + 1 < expanded.size() && std::strchr("-_0^#EO", expanded[i + 1])) {
            noPadding = noPadding || expanded[i + 1] == '-';
            ++i;
        }
        if (i + 1 >= expanded.size())
            break;
        const char conversion = expanded[++i];
        int field;
        std::string picture;
        switch (conversion) {
        case 'd':
            field = 0;
            picture = noPadding ? "d" : "dd";
            break;
        case 'e':
            field = 0;
            picture = "d";
            break;
        case 'm':
            field = 1;
            picture = noPadding ? "M" : "MM";
            break;
        case 'y':
            field = 2;
            picture = "yy";
            break;
        case 'Y':
            field = 2;
            picture = "yyyy";
            break;
        // Other conversions, such as a weekday name, add no field; the `continue` goes on with the
        // outer loop.
        default:
            continue;
        }
        // Checked before the store below, so `fields` never passes the end of `pictures`. The
        // `break` leaves the loop, and `ok` keeps a format with a repeated field from counting as
        // valid.
        if (seen[field] || result.fields == 3) {
            ok = false;
            break;
        }
        seen[field] = true;
        result.pictures[result.fields++] = picture;
    }
    result.valid = ok && result.fields == 3 && result.separator != 0;
    return result;
}

// The answer for one type; false for a type that is not known.
bool LocaleText(LCTYPE type, std::string* text) {
    // Opened anew for each query, so a changed environment shows in the next answer.
    const UserLocale locale;
    char number[16];
    // Offset 0 (Monday) reads DAY_1 + 1, and offset 6 (Sunday) wraps by 7 % 7 to DAY_1. This
    // relies on the seven DAY_ items being consecutive, as the month ranges below rely on theirs.
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME1 + 6) {
        // Monday first here, Sunday first in the C library.
        *text = locale.Text(DAY_1 + (type - LOCALE_SDAYNAME1 + 1) % 7);
        return true;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME1 + 6) {
        *text = locale.Text(ABDAY_1 + (type - LOCALE_SABBREVDAYNAME1 + 1) % 7);
        return true;
    }
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME1 + 11) {
        *text = locale.Text(MON_1 + (type - LOCALE_SMONTHNAME1));
        return true;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME1 + 11) {
        *text = locale.Text(ABMON_1 + (type - LOCALE_SABBREVMONTHNAME1));
        return true;
    }
    switch (type) {
    case LOCALE_ILANGUAGE:
        // Four hexadecimal digits with leading zeros: 0x0409 becomes "0409".
        std::snprintf(number, sizeof number, "%04x", GetUserDefaultLangID());
        *text = number;
        return true;
    // The item is a raw byte, so metric is the value 1 and not the character '1'. A missing item
    // reads as -1 and is answered like a non-metric one.
    case LOCALE_IMEASURE: {
        constexpr int kMetric = 1;
        *text = locale.Number(_NL_MEASUREMENT_MEASUREMENT) == kMetric ? "0" : "1";
        return true;
    }
    case LOCALE_SDECIMAL:
    case LOCALE_SMONDECIMALSEP:
        *text = locale.Text(RADIXCHAR);
        return true;
    case LOCALE_STHOUSAND:
    case LOCALE_SMONTHOUSANDSEP:
        *text = locale.Text(THOUSEP);
        return true;
    // A fixed answer for every locale: groups of three digits, repeated.
    case LOCALE_SGROUPING:
    case LOCALE_SMONGROUPING:
        *text = "3;0";
        return true;
    case LOCALE_ILZERO:
        // Every locale of the C library writes the zero before the decimal point.
        *text = "1";
        return true;
    case LOCALE_SCURRENCY:
        *text = CurrencySymbol(locale);
        return true;
    case LOCALE_ICURRENCY:
        *text = CurrencySymbolLeads(locale) ? "0" : "1";
        return true;
    // The two parts add up to the Win32 pattern number: with a minus sign, a leading symbol gives
    // 0 + 1 = 1 (-$1.1) and a trailing one 4 + 1 = 5 (-1.1$).
    case LOCALE_INEGCURR:
        *text = std::to_string((CurrencySymbolLeads(locale) ? 0 : 4) +
                               (NegativeAmountsTakeMinus(locale) ? 1 : 0));
        return true;
    // Uses the separator even when the format as a whole is not valid, whereas the short date
    // below is then empty.
    case LOCALE_SDATE: {
        const DateFormat format = ParseDateFormat(locale.Text(D_FMT));
        *text = std::string(1, format.separator ? format.separator : '/');
        return true;
    }
    case LOCALE_SSHORTDATE: {
        // The first separator is used in both gaps, so "%Y-%m-%d" becomes "yyyy-MM-dd".
        const DateFormat format = ParseDateFormat(locale.Text(D_FMT));
        *text = format.valid ? format.pictures[0] + format.separator + format.pictures[1] + format.separator +
                                   format.pictures[2]
                             : "";
        return true;
    }
    case LOCALE_SNEGATIVESIGN:
        *text = "-";
        return true;
    // Known but empty: returning true lets GetLocaleInfoA report a length of 1, the terminator,
    // instead of the 0 that means failure.
    case 0x1003:
        text->clear();
        return true;
    case LOCALE_IDEFAULTANSICODEPAGE:
        *text = std::to_string(GetACP());
        return true;
    case LOCALE_INEGNUMBER:
        *text = NegativeAmountsTakeMinus(locale) ? "1" : "0";
        return true;
    default:
        return false;
    }
}

// A text of at most `limit` bytes (-1: up to its terminator).
std::string_view Bounded(const char* text, int limit) {
    // A given limit is an upper bound, not the length: "ab" followed by a terminator with limit 5
    // yields two bytes. Text without a terminator needs a limit.
    return limit < 0 ? std::string_view(text)
                     : std::string_view(text, strnlen(text, static_cast<size_t>(limit)));
}

int Compare(std::string_view first, std::string_view second, bool ignoreCase) {
    const size_t common = std::min(first.size(), second.size());
    for (size_t i = 0; i < common; ++i) {
        // Folded as stricmp folds (ASCII letters, signed bytes); otherwise plain unsigned bytes.
        const int a = ignoreCase ? KRN::internal::FoldedByte(first[i]) : static_cast<unsigned char>(first[i]);
        const int b =
            ignoreCase ? KRN::internal::FoldedByte(second[i]) : static_cast<unsigned char>(second[i]);
        if (a != b)
            return a < b ? -1 : 1;
    }
    // The common part is equal here, so the shorter text sorts first: "abc" comes before "abcd".
    if (first.size() == second.size())
        return 0;
    return first.size() < second.size() ? -1 : 1;
}

} // namespace

LANGID GetUserDefaultLangID() {
    switch (KRN::GetCurrentLanguage()) {
    case KRN::kLanguageGerman:
        return 0x0407;
    case KRN::kLanguageFrench:
        return 0x040C;
    default:
        return 0x0409;
    }
}

LCID GetUserDefaultLCID() {
    const int32_t language = KRN::GetCurrentLanguage();
    // The range test depends on the numeric order of the language constants; a new one placed
    // between these two is included without any change here.
    return language >= KRN::kLanguageEnglish && language <= KRN::kLanguageJapanese ? 0x0409
                                                                                   : LOCALE_USER_DEFAULT;
}

int CompareStringA(LCID, DWORD flags, LPCSTR first, int firstLength, LPCSTR second, int secondLength) {
    if (!first || !second) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Compare's -1, 0 and 1 are mapped to the CSTR_ values because 0 from this function means
    // failure.
    const int result =
        Compare(Bounded(first, firstLength), Bounded(second, secondLength), flags == NORM_IGNORECASE);
    return result < 0 ? CSTR_LESS_THAN : result == 0 ? CSTR_EQUAL : CSTR_GREATER_THAN;
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buffer, int size) {
    if (locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT)
        return 0;
    std::string text;
    if (!LocaleText(type, &text))
        return 0;
    if (size <= 0)
        return 0;
    if (buffer) {
        // One byte is kept for the terminator. "Monday" with size 4 copies 3 bytes, writes "Mon"
        // and returns 4; with size 10 it copies 6, zeroes the other 4 and returns 7. The check
        // above keeps `size` - 1 from wrapping.
        const size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, text.data(), copied);
        std::memset(buffer + copied, 0, static_cast<size_t>(size) - copied);
    }
    return static_cast<int>(std::min(static_cast<size_t>(size), text.size() + 1));
}
