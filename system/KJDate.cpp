/*
 * Turns Julian day numbers back into calendar parts, weekdays and numeric date text. The
 * constructors store the result of Jday, and Mdy reverses it for the part getters and DateString.
 * WeekDay and Previous work on the day number directly, without calendar parts.
 */
#include "system/KJDate.h"

#include <ctime>

namespace {

enum class DateOrder { kMonthDayYear, kDayMonthYear, kYearMonthDay };

// The format and the order must agree, because the %4u field has to receive the year.
struct DateStyle {
    const char* format;
    DateOrder order;
};

// The numeric date styles of the language ids; ids not listed here and above 15 use the Hebrew style.
DateStyle StyleOfLanguage(uint32_t languageId) {
    switch (languageId) {
    case 0:
    case 1:
    case 0xFFFFFFFF:
        return {"%u/%u/%4u", DateOrder::kMonthDayYear};
    case 2:
    case 5:
    case 6:
    case 13:
        return {"%u/%u/%4u", DateOrder::kDayMonthYear};
    case 3:
    case 4:
    case 10:
    case 11:
        return {"%u.%u.%4u", DateOrder::kDayMonthYear};
    case 7:
    case 8:
    case 14:
        return {"%u-%u-%4u", DateOrder::kDayMonthYear};
    case 9:
        return {"%4u.%u.%u", DateOrder::kYearMonthDay};
    case 15:
        return {"%4u/%u/%u", DateOrder::kYearMonthDay};
    default:
        return {"%u/%u/%4u", DateOrder::kDayMonthYear};
    }
}

} // namespace

cKJDate::cKJDate() : mDay(0) {
    const time_t now = time(nullptr);
    // localtime_r counts months from 0 and years from 1900, hence the adjustments. If it fails,
    // mDay stays 0 and the date is invalid.
    struct tm local {};
    if (localtime_r(&now, &local) != nullptr) {
        mDay = Jday(static_cast<uint32_t>(local.tm_mon + 1), static_cast<uint32_t>(local.tm_mday),
                    static_cast<uint32_t>(local.tm_year + 1900));
    }
}

cKJDate::cKJDate(uint32_t month, uint32_t day, uint32_t year) : mDay(Jday(month, day, year)) {}

void cKJDate::Mdy(uint32_t& month, uint32_t& day, uint32_t& year) const {
    // The inverse of Jday: whole 400-year cycles, then 4-year cycles, then months of the March-based year.
    uint32_t t = 4 * mDay - 6884477;
    const uint32_t century = t / 146097;
    t -= 146097 * century;
    uint32_t d = t / 4;

    t = 4 * d + 3;
    const uint32_t yearInCentury = t / 1461;
    d = (t - 1461 * yearInCentury + 4) / 4;

    // Five months counted from March have 153 days. Months 10 and 11 of this count are January and
    // February, which belong to the next calendar year.
    t = 5 * d - 3;
    const uint32_t shiftedMonth = t / 153;
    d = (t - 153 * shiftedMonth + 5) / 5;

    year = 100 * century + yearInCentury;
    if (shiftedMonth < 10) {
        month = shiftedMonth + 3;
    } else {
        month = shiftedMonth - 9;
        year += 1;
    }
    day = d;
}

uint32_t cKJDate::Month() const {
    uint32_t month, day, year;
    Mdy(month, day, year);
    return month;
}

uint32_t cKJDate::DayOfMonth() const {
    uint32_t month, day, year;
    Mdy(month, day, year);
    return day;
}

uint32_t cKJDate::Year() const {
    uint32_t month, day, year;
    Mdy(month, day, year);
    return year;
}

uint32_t cKJDate::WeekDay() const {
    // The inner remainder is 0 for Sunday, and the outer step moves it to 7. Day 2415386 gives 2,
    // a Tuesday.
    return ((mDay + 1) % 7 + 6) % 7 + 1;
}

cKJDate cKJDate::Previous(uint32_t weekday) const {
    // From Tuesday (2) back to Sunday (7) the difference is -5, which becomes 2 days. The same
    // weekday gives 0 and returns this date.
    int32_t back = static_cast<int32_t>(WeekDay()) - static_cast<int32_t>(weekday);
    if (back < 0) {
        back += 7;
    }
    cKJDate result(*this);
    result.mDay -= static_cast<uint32_t>(back);
    return result;
}

void cKJDate::NameOfDayString(cIVXString&, uint32_t) const {}

void cKJDate::NameOfMonthString(cIVXString&, uint32_t) const {}

cIVXString& cKJDate::DateString(cIVXString& text, uint32_t languageId) const {
    uint32_t month, day, year;
    Mdy(month, day, year);
    const DateStyle style = StyleOfLanguage(languageId);
    // For 5 March 2004, id 0 gives 3/5/2004 and id 9 gives 2004.3.5.
    switch (style.order) {
    case DateOrder::kMonthDayYear:
        return text.Sprintf(style.format, month, day, year);
    case DateOrder::kDayMonthYear:
        return text.Sprintf(style.format, day, month, year);
    case DateOrder::kYearMonthDay:
        return text.Sprintf(style.format, year, month, day);
    }
    return text;
}
