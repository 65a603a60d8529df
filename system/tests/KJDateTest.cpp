/*
 * Checks cKJDate, which represents a date by its Julian day number, against values from outside
 * the class: a table computed with Python and, for today's date, the C library. Conversions are
 * tested in both directions, from month, day and year to the day number and back. Further tests
 * cover refused dates, construction from a day of the year, the search for an earlier weekday and
 * the text styles chosen by language id.
 */
#include "system/KJDate.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

namespace {

// One known date. The parts stand in the order of the constructor, month first, and weekDay counts
// from 1 for Monday to 7 for Sunday.
struct CalendarCase {
    uint32_t month, day, year;
    uint32_t julianDay;
    uint32_t weekDay;
};

// Expected values from Python's proleptic Gregorian calendar:
// python3 -c "from datetime import date; d=date(Y,M,D); print(d.toordinal()+1721425, d.isoweekday())"
constexpr CalendarCase kCalendar[] = {
    {1, 1, 1901, 2415386, 2},   {2, 28, 1900, 2415079, 3},  {3, 1, 1900, 2415080, 4},
    {12, 31, 1999, 2451544, 5}, {2, 29, 2000, 2451604, 2},  {3, 1, 2000, 2451605, 3},
    {3, 5, 2004, 2453070, 5},   {2, 5, 2037, 2465095, 4},   {1, 19, 2038, 2465443, 2},
    {1, 20, 2038, 2465444, 3},  {2, 28, 2100, 2488128, 7},  {3, 1, 2100, 2488129, 1},
    {2, 29, 2400, 2597701, 2},  {12, 31, 2999, 2816787, 2}, {12, 31, 9999, 5373484, 5},
    {3, 1, 1600, 2305508, 3},   {1, 1, 1, 1721426, 1},
};

// The string starts out as "old", so a DateString that appended instead of replacing would fail
// the comparison.
std::string Format(const cKJDate& date, uint32_t languageId) {
    cKJString text("old");
    date.DateString(text, languageId);
    return text;
}

} // namespace

TEST(cKJDate, AgreesWithThePythonCalendar) {
    // Neighbouring rows test the leap rule: 28 February and 1 March 1900 are one day number apart,
    // and so are 29 February and 1 March 2000.
    for (const CalendarCase& c : kCalendar) {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
        const cKJDate date(c.month, c.day, c.year);
        EXPECT_EQ(date.DayNumber(), c.julianDay);
        EXPECT_EQ(cKJDate::Jday(c.month, c.day, c.year), c.julianDay);
        uint32_t month = 0, day = 0, year = 0;
        date.Mdy(month, day, year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(date.Month(), c.month);
        EXPECT_EQ(date.DayOfMonth(), c.day);
        EXPECT_EQ(date.Year(), c.year);
        EXPECT_EQ(date.WeekDay(), c.weekDay);
    }
    // Days between two dates are the difference of their day numbers:
    // python3 -c "from datetime import date; print((date(2040,7,1)-date(1970,1,1)).days)"
    EXPECT_EQ(cKJDate(7, 1, 2040).DayNumber() - cKJDate(1, 1, 1970).DayNumber(), 25749u);
}

TEST(cKJDate, RefusesDatesOutsideTheCalendar) {
    struct Case {
        const char* name;
        uint32_t month, day, year;
    };
    const Case kCases[] = {
        {"1900 is not a leap year", 2, 29, 1900},
        {"month 13", 13, 1, 2000},
        {"month 0", 0, 1, 2000},
        {"day 0", 1, 0, 2000},
        {"31 April", 4, 31, 2000},
        {"29 February 2100", 2, 29, 2100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(cKJDate::DayWithinMonth(c.month, c.day, c.year));
        // Day number 0 is the answer for a refused date; the same dates give an object that
        // reports itself as not valid.
        EXPECT_EQ(cKJDate::Jday(c.month, c.day, c.year), 0u);
        EXPECT_FALSE(cKJDate(c.month, c.day, c.year).IsValid());
    }
    EXPECT_TRUE(cKJDate::LeapYear(2000));
    EXPECT_TRUE(cKJDate::LeapYear(2004));
    EXPECT_FALSE(cKJDate::LeapYear(1900));
    EXPECT_FALSE(cKJDate::LeapYear(2003));
}

TEST(cKJDate, DayOfYearConstruction) {
    EXPECT_EQ(cKJDate(0, 0).DayNumber(), 2415386u); // Day 0 of the 1901 count is 1 January 1901.
    // With year 0 the first number counts days from 1 January 1901: 2415386 + 49709 = 2465095, the
    // day number of 5 February 2037.
    EXPECT_EQ(cKJDate(49709, 0).DayNumber(), cKJDate(2, 5, 2037).DayNumber());
    EXPECT_EQ(cKJDate(1, 2004).DayNumber(), cKJDate(1, 1, 2004).DayNumber());
    // With a real year the count starts at 1, not 0. In the leap year 2004, 31 + 29 + 5 = 65 leads
    // to 5 March.
    EXPECT_EQ(cKJDate(65, 2004).DayNumber(), cKJDate(3, 5, 2004).DayNumber());
    EXPECT_EQ(cKJDate(367, 2004).DayNumber(), cKJDate(1, 1, 2005).DayNumber()); // 2004 has 366 days.
    cKJDate date(1, 1, 1990);
    // Set reads its arguments like the constructor and replaces the old date entirely: 31 + 29 =
    // 60 is 29 February 2000.
    date.Set(60, 2000);
    EXPECT_EQ(date.DayNumber(), cKJDate(2, 29, 2000).DayNumber());
}

TEST(cKJDate, PreviousWeekDay) {
    const cKJDate sunday(3, 7, 2004);
    ASSERT_EQ(sunday.WeekDay(), cKJDate::kSunday);
    // A date that already falls on the wanted weekday is its own answer, so Previous goes back 0
    // to 6 days. The Monday and the Saturday after this Sunday lead back to it by 1 and 6.
    EXPECT_EQ(sunday.Previous(cKJDate::kSunday).DayNumber(), sunday.DayNumber());
    EXPECT_EQ(cKJDate(3, 8, 2004).Previous(cKJDate::kSunday).DayNumber(), sunday.DayNumber());
    EXPECT_EQ(cKJDate(3, 13, 2004).Previous(cKJDate::kSunday).DayNumber(), sunday.DayNumber());
    // From Monday the 8th, weekday 2 is Tuesday the 2nd, six days back and not one day ahead.
    EXPECT_EQ(cKJDate(3, 8, 2004).Previous(2).DayNumber(), cKJDate(3, 2, 2004).DayNumber());
}

TEST(cKJDate, DateStringStyles) {
    const cKJDate date(3, 5, 2004);
    struct Case {
        uint32_t languageId;
        const char* text;
    };
    // The id decides both the order of the parts and the separator. 0, 1 and 0xFFFFFFFF put the
    // month first, 9 and 15 the year; the others here, up to 44, put the day first.
    const Case kCases[] = {
        {0, "3/5/2004"},  {1, "3/5/2004"},  {0xFFFFFFFF, "3/5/2004"}, {2, "5/3/2004"},  {5, "5/3/2004"},
        {6, "5/3/2004"},  {13, "5/3/2004"}, {3, "5.3.2004"},          {4, "5.3.2004"},  {10, "5.3.2004"},
        {11, "5.3.2004"}, {7, "5-3-2004"},  {8, "5-3-2004"},          {14, "5-3-2004"}, {9, "2004.3.5"},
        {15, "2004/3/5"}, {12, "5/3/2004"}, {16, "5/3/2004"},         {44, "5/3/2004"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.languageId);
        EXPECT_EQ(Format(date, c.languageId), c.text);
    }
    // Years below 1000 are padded with blanks to four places, wherever the year stands; days and
    // months are not padded.
    EXPECT_EQ(Format(cKJDate(3, 5, 999), 1), "3/5/ 999");
    EXPECT_EQ(Format(cKJDate(12, 25, 45), 15), "  45/12/25");
}

TEST(cKJDate, NameStringsLeaveTheTextAsItWas) {
    cKJString text("kept");
    const cKJDate date(3, 5, 2004);
    date.NameOfDayString(text, 1);
    date.NameOfMonthString(text, 1);
    EXPECT_EQ(std::string(text), "kept");
}

TEST(cKJDate, DefaultIsTodayInTheLocalZone) {
    // Retry across a midnight that falls between the two readings.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const time_t now = time(nullptr);
        struct tm local {};
        ASSERT_NE(localtime_r(&now, &local), nullptr);
        const cKJDate today;
        // The C library counts months from 0 and years from 1900, so both are shifted to fit the
        // constructor. Comparing day numbers covers all three parts at once.
        if (today.DayNumber() == cKJDate(local.tm_mon + 1, local.tm_mday, local.tm_year + 1900).DayNumber()) {
            return;
        }
    }
    // Reached only if both attempts differ, and two midnights cannot fall within this loop in
    // normal running.
    ADD_FAILURE() << "today's date differs from the C library's";
}
