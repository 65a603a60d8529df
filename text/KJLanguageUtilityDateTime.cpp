/*
 * Writes a time or a date as text in the layout that goes with the language number in mLanguage.
 * Each of the two methods first settles which parts are shown, then takes a pattern from constant
 * tables chosen by language. It prepares texts for the letters its patterns may use, and Expand
 * puts them in place of the "%" pairs. The finished text goes to the caller's string together with
 * its length.
 */
#include "text/KJLanguageUtility.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "text/internal/KJLanguageUtilityTables.h"

// Time and date texts of the language utility.
//
// Their layouts are patterns in which "%" and one letter stand for a field, so that each language
// group lists its fields in its own order without handing a varying format to the C formatter:
//   time  h hour, H hour in two digits, m minute and s second in two digits, p "am" or "pm"
//   date  n month, N month in two digits, d day, D day in two digits, y year, f month name,
//         a abbreviated month name

namespace {

using vx::text::IsOneOf;

struct Field {
    char letter;
    std::string text;
};

// Works in one pass from left to right and never rescans inserted text, so a "%" inside a month
// name stays as it is. A letter without a field vanishes together with its "%". For example,
// "%h:%m" with h = "9" and m = "05" gives "9:05".
std::string Expand(const char* pattern, std::initializer_list<Field> fields) {
    std::string result;
    for (const char* at = pattern; *at != 0; ++at) {
        // A "%" at the very end is copied as plain text. Testing at[1] here also keeps the step
        // below from moving onto the terminating zero, which the loop would then run past.
        if (*at != '%' || at[1] == 0) {
            result += *at;
            continue;
        }
        ++at;
        for (const Field& field : fields) {
            if (field.letter == *at) {
                result += field.text;
                break;
            }
        }
    }
    return result;
}

// The width is a minimum: 7 with two digits gives "07", while 123 stays "123". A minus sign counts
// towards the width, so -1 gives "-1".
std::string Number(int32_t value, int minimumDigits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", minimumDigits, value);
    return text;
}

// Patterns with seconds, without seconds, and for the hour alone.
struct TimeLayout {
    const char* withSeconds;
    const char* withMinutes;
    const char* hourOnly;
};

constexpr TimeLayout kTwelveHourTime = {"%h:%m:%s %p", "%h:%m %p", "%h %p"};

// A language in none of the lists gets the colon layout with an unpadded hour. The hour-only
// patterns end in a literal "00", so 9 o'clock reads "09:00", "09.00", "9.00" or "9:00".
const TimeLayout& TwentyFourHourTime(uint32_t language) {
    static constexpr TimeLayout kColonTwoDigitHour = {"%H:%m:%s", "%H:%m", "%H:00"};
    static constexpr TimeLayout kPointTwoDigitHour = {"%H.%m.%s", "%H.%m", "%H.00"};
    static constexpr TimeLayout kPoint = {"%h.%m.%s", "%h.%m", "%h.00"};
    static constexpr TimeLayout kColon = {"%h:%m:%s", "%h:%m", "%h:00"};
    if (IsOneOf(language, {2, 3, 4, 5, 9, 10, 16, 29})) {
        return kColonTwoDigitHour;
    }
    if (IsOneOf(language, {8, 36, 39, 40})) {
        return kPointTwoDigitHour;
    }
    if (IsOneOf(language, {11, 28})) {
        return kPoint;
    }
    return kColon;
}

using DateLayout = const char* const[6];

// Returns a row of six patterns that MakeDateString indexes directly with its DateFormat, so the
// order in each row must follow the values of that enumeration: numeric date, numeric month and
// year, then the same pair with the full month name and with the abbreviated one.
const char* const* DateLayouts(uint32_t language) {
    static DateLayout kMonthFirst = {"%n/%d/%y", "%n/%y", "%f %d, %y", "%f %y", "%a. %d, %y", "%a. %y"};
    static DateLayout kDayFirstSlash = {"%d/%n/%y", "%n/%y", "%d %f, %y", "%f %y", "%d %a., %y", "%a. %y"};
    static DateLayout kDayFirstPoint = {"%d.%n.%y", "%n.%y", "%d %f, %y", "%f %y", "%d %a., %y", "%a. %y"};
    static DateLayout kDayFirstDash = {"%d-%n-%y", "%n-%y", "%d %f, %y", "%f %y", "%d %a., %y", "%a. %y"};
    // The one layout that pads month and day: 7 March 2004 gives "2004-03-07".
    static DateLayout kSwedish = {"%y-%N-%D", "%y-%N", "%d %f %y", "%f %y", "%d %a. %y", "%a. %y"};
    static DateLayout kJapanese = {"%y/%n/%d", "%y/%n", "%y.%f.%d", "%y.%f", "%y.%a.%d", "%y.%a"};
    static DateLayout kYearFirst = {"%y-%n-%d", "%y-%n", "%y %f %d", "%y %f", "%y %a %d", "%y %a"};
    if (IsOneOf(language, {2, 3, 5, 6, 13, 19, 35})) {
        return kDayFirstSlash;
    }
    if (IsOneOf(language, {4, 10, 11, 16})) {
        return kDayFirstPoint;
    }
    if (IsOneOf(language, {7, 8, 14})) {
        return kDayFirstDash;
    }
    if (language == 9) {
        return kSwedish;
    }
    if (language == 15) {
        return kJapanese;
    }
    if (IsOneOf(language, {17, 18, 20})) {
        return kYearFirst;
    }
    return kMonthFirst;
}

// Pads to at least two digits, so 5 gives "05", while 123 and 2004 appear unpadded.
std::string YearText(uint32_t year) {
    const int digits = year <= 99 ? 2 : year <= 999 ? 3 : year <= 9999 ? 4 : 5;
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", digits, year);
    return text;
}

} // namespace

bool cKJLanguageUtility::MakeTimeString(int32_t hour, int32_t minute, int32_t second,
                                        cIVXString& text) const {
    // Out-of-range values wrap; a negative hour counts back from midnight.
    hour = (hour % 24 + 24) % 24;
    // Excess minutes wrap without a carry into the hour: 75 becomes 15. Negative values must stay
    // negative, because they select the shorter patterns below.
    if (minute > 59) {
        minute %= 60;
    }
    if (second > 59) {
        second %= 60;
    }
    const bool twelveHour = mLanguage == 1 || mLanguage == 42;
    const TimeLayout& layout = twelveHour ? kTwelveHourTime : TwentyFourHourTime(mLanguage);
    // A negative minute leaves the hour alone, whatever the second is; a negative second drops
    // just the seconds.
    const char* pattern = minute < 0 ? layout.hourOnly : second < 0 ? layout.withMinutes : layout.withSeconds;

    int32_t shownHour = hour;
    if (twelveHour) {
        // Midnight shows as 12 and 13 as 1. The unshifted hour is kept, since "am" or "pm" is
        // decided from it: 0 is "am", 12 is "pm".
        shownHour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    }
    const std::string result = Expand(pattern, {{'h', Number(shownHour, 1)},
                                                {'H', Number(shownHour, 2)},
                                                {'m', Number(minute, 2)},
                                                {'s', Number(second, 2)},
                                                {'p', hour < 12 ? "am" : "pm"}});
    text.FromChar(result.data(), static_cast<uint32_t>(result.size()));
    return true;
}

bool cKJLanguageUtility::MakeDateString(int32_t month, int32_t day, uint32_t year, cIVXString& text,
                                        DateFormat format) const {
    // The format becomes an array index below, so it is checked first; on failure the caller's
    // text is left untouched.
    if (format < kDateNumeric || format > kDateAbbrMonthNameYear) {
        return false;
    }
    cKJString name;
    cKJString abbreviation;
    // The two numeric layouts name no month, so the name lookups are skipped for them.
    if (format != kDateNumeric && format != kDateNumericMonthYear) {
        GetMonthName(static_cast<uint8_t>(month), name);
        GetAbbrMonthName(static_cast<uint8_t>(month), abbreviation);
    }
    const std::string result = Expand(DateLayouts(mLanguage)[format], {{'n', Number(month, 1)},
                                                                       {'N', Number(month, 2)},
                                                                       {'d', Number(day, 1)},
                                                                       {'D', Number(day, 2)},
                                                                       {'y', YearText(year)},
                                                                       {'f', name},
                                                                       {'a', abbreviation}});
    text.FromChar(result.data(), static_cast<uint32_t>(result.size()));
    return true;
}
