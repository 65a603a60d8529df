#pragma once

#include <cstdint>

#include "text/KJString.h"

// A calendar date of the proleptic Gregorian calendar, held as its Julian day number (1 January 1901 is
// 2415386). Day number 0 marks an invalid date. Months run 1 to 12, days of the month from 1, years are
// full years (2004, not 04). Weekdays run from 1 (Monday) to 7 (Sunday).
//
// A plain value: copy it freely; it owns nothing and is not tied to a thread. It has no virtual
// destructor: never delete a derived object through a cKJDate pointer.
class cKJDate {
public:
    static constexpr uint32_t kJulianDay1901 = 2415386;
    static constexpr uint32_t kSunday = 7;

    // Today, in the local time zone.
    cKJDate();
    // The given date, or an invalid date when DayWithinMonth refuses it.
    cKJDate(uint32_t month, uint32_t day, uint32_t year);
    // With a year: day 1 is 1 January of that year and larger days run on into the following years.
    // With year 0: day 0 is 1 January 1901.
    constexpr cKJDate(uint32_t day, uint32_t year)
        : mDay(year == 0 ? kJulianDay1901 + day : Jday(12, 31, year - 1) + day) {}
    cKJDate(const cKJDate&) = default;
    cKJDate& operator=(const cKJDate&) = default;

    void Set(uint32_t day, uint32_t year) { *this = cKJDate(day, year); }

    // The Julian day number of a date, or 0 when DayWithinMonth refuses it.
    static constexpr uint32_t Jday(uint32_t month, uint32_t day, uint32_t year);
    static constexpr bool DayWithinMonth(uint32_t month, uint32_t day, uint32_t year);
    static constexpr bool LeapYear(uint32_t year) {
        return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    }

    uint32_t DayNumber() const { return mDay; }
    bool IsValid() const { return mDay != 0; }

    // The calendar parts of the day number. Meaningful only for a valid date.
    void Mdy(uint32_t& month, uint32_t& day, uint32_t& year) const;
    uint32_t Month() const;
    uint32_t DayOfMonth() const;
    uint32_t Year() const;
    uint32_t WeekDay() const;
    // The latest date on or before this one that falls on `weekday` (1 to 7).
    cKJDate Previous(uint32_t weekday) const;

    // Day and month names come from the language manager; these leave `text` as it is.
    virtual void NameOfDayString(cIVXString& text, uint32_t languageId) const;
    virtual void NameOfMonthString(cIVXString& text, uint32_t languageId) const;
    // Replaces `text` with the date in the numeric style of the language id (0 counts as English) and
    // returns it. Numbers have no leading zeros; the year is printed at least four wide.
    virtual cIVXString& DateString(cIVXString& text, uint32_t languageId) const;

private:
    uint32_t mDay;
};

constexpr bool cKJDate::DayWithinMonth(uint32_t month, uint32_t day, uint32_t year) {
    constexpr uint32_t kMonthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day == 0) {
        return false;
    }
    const uint32_t length = kMonthLength[month - 1] + ((month == 2 && LeapYear(year)) ? 1 : 0);
    return day <= length;
}

constexpr uint32_t cKJDate::Jday(uint32_t month, uint32_t day, uint32_t year) {
    if (!DayWithinMonth(month, day, year)) {
        return 0;
    }
    // Counting years from March puts the leap day at the end of the year.
    uint32_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    uint32_t shiftedYear = month > 2 ? year : year - 1;
    const uint32_t century = shiftedYear / 100;
    const uint32_t yearInCentury = shiftedYear % 100;
    return (146097 * century) / 4 + (1461 * yearInCentury) / 4 + (153 * shiftedMonth + 2) / 5 + day + 1721119;
}
