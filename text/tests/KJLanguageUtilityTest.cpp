/*
 * Runs a cKJLanguageUtility through formatting, name lookup, language properties and reference
 * counting, and compares the results with fixed expectations. In the table tests a loop picks the
 * row's language through In(), makes the call, and checks the return value and text, while
 * SCOPED_TRACE names the failing row. The language stays set on the fixture's utility until the
 * next In() call, so the order of calls within a test matters. Languages appear as plain numbers,
 * and names outside ASCII are written as UTF-8.
 */
#include "text/KJLanguageUtility.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "text/KJString.h"
#include "text/tests/KJNumberTextTestLocale.h"

namespace {

using DateFormat = cIVXLanguageUtility::DateFormat;

// The tables write the no-break space as '~'.
std::string Nbsp(const std::string& text) {
    // Goes byte by byte: '~' turns into the bytes C2 A0, the UTF-8 form of the no-break space, and
    // other bytes pass unchanged. "1~234" thus becomes six bytes.
    std::string result;
    for (char byte : text) {
        result += byte == '~' ? std::string("\xC2\xA0") : std::string(1, byte);
    }
    return result;
}

// GoogleTest builds a new fixture object for each test, so a language, country or text set in one
// test does not reach the next. Within a test they carry over from row to row.
class KJLanguageUtility : public ::testing::Test {
protected:
    // Hands out the shared utility, not a copy, so a reference kept from an earlier call sees the
    // new language too.
    cKJLanguageUtility& In(uint32_t language) {
        mUtility.SetLanguage(language);
        return mUtility;
    }

    cKJLanguageUtility mUtility;
    // Output text reused from row to row. Several tests store "previous" in it before a call, so
    // that a result left unwritten shows up instead of passing with old text.
    cKJString mText;
};

} // namespace

TEST_F(KJLanguageUtility, MoneyAndNumberStringsAsTable) {
    struct Case {
        const char* name;
        uint32_t language;
        int64_t amount;
        const char* symbol; // null: the utility's own
        const char* money;
        const char* number;
    };
    // The place of the minus sign depends on the language. English puts it before the symbol;
    // Danish keeps the space and signs the digits; language 12 gains a space it lacks for positive
    // amounts, and Norwegian loses the one it has. The symbol "1x" with 2500 must give "2~500~1x":
    // its own digit is left alone while the amount is grouped. The smallest int64_t has no
    // positive counterpart in that type, so plain negation cannot supply its digits.
    const Case kCases[] = {
        {"English", 1, 1234567, nullptr, "$1,234,567", "1,234,567"},
        {"UK English", 2, 1234567, nullptr, "$1,234,567", "1,234,567"},
        {"language 12", 12, 1234567, nullptr, "$1,234,567", "1,234,567"},
        {"French", 3, 1234567, nullptr, "1~234~567~$", "1~234~567"},
        {"Czech", 26, 1234567, nullptr, "1~234~567~$", "1~234~567"},
        {"German", 4, 1234567, nullptr, "1.234.567~$", "1.234.567"},
        {"Italian", 5, 1234567, nullptr, "$~1.234.567", "1.234.567"},
        {"Danish", 8, 1234567, nullptr, "$~1.234.567", "1.234.567"},
        {"Norwegian", 10, 1234567, nullptr, "$~1~234~567", "1~234~567"},
        {"no entry", 44, 1234567, nullptr, "1,234,567~$", "1,234,567"},
        {"negative English", 1, -1234567, nullptr, "-$1,234,567", "-1,234,567"},
        {"negative Danish", 8, -1234567, nullptr, "$~-1.234.567", "-1.234.567"},
        {"negative language 12", 12, -1234567, nullptr, "$~-1,234,567", "-1,234,567"},
        {"negative Norwegian", 10, -1234567, nullptr, "$-1~234~567", "-1~234~567"},
        {"negative French", 3, -1234567, nullptr, "-1~234~567~$", "-1~234~567"},
        {"three digits stay", 1, 999, nullptr, "$999", "999"},
        {"four digits", 1, 1000, nullptr, "$1,000", "1,000"},
        {"six digits", 1, 123456, nullptr, "$123,456", "123,456"},
        {"zero", 1, 0, nullptr, "$0", "0"},
        {"given symbol", 1, 1500, "EUR", "EUR1,500", "1,500"},
        {"given symbol with a digit 1", 3, 2500, "1x", "2~500~1x", "2~500"},
        {"most negative", 1, std::numeric_limits<int64_t>::min(), nullptr, "-$9,223,372,036,854,775,808",
         "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Built for each row, also when c.symbol is null, so the constructor has to take a null
        // pointer. The utility gets the object's address only when the row names a symbol.
        const cKJString symbol(c.symbol);
        EXPECT_TRUE(In(c.language).MakeMoneyString(c.amount, mText, c.symbol ? &symbol : nullptr));
        EXPECT_EQ(mText, Nbsp(c.money));
        EXPECT_TRUE(In(c.language).MakeNumberString(c.amount, mText));
        EXPECT_EQ(mText, Nbsp(c.number));
    }
}

TEST_F(KJLanguageUtility, FormattedMoneyStringsAsTable) {
    struct Case {
        const char* name;
        uint32_t language;
        double amount;
        // Needs a floating-point conversion that takes one double and no further argument. "%*f"
        // would also ask for an int and "%Lf" for a long double, neither of which is passed, so
        // both are refused. What follows the first conversion is copied as text, so a later "%n"
        // or "%d" asks for nothing.
        const char* format;
        bool ok;
        const char* expected;
    };
    // Grouping works on the rounded digits: 999.999 with "%.2f" is 1000.00 and so becomes
    // "1,000.00". Padding stays outside the groups: "%10.2f" of 1234.5 gives three blanks and
    // "1234.50", and the comma then makes the result one character wider than the width asked for.
    // The symbol goes next to the converted number, ahead of its padding, not at the start of the
    // surrounding text.
    const Case kCases[] = {
        {"two decimals", 1, 1234567.891, "%.2f", true, "$1,234,567.89"},
        {"negative", 1, -1234567.891, "%.2f", true, "-$1,234,567.89"},
        {"rounding adds a group", 1, 999.999, "%.2f", true, "$1,000.00"},
        {"text around", 1, 1234.5, "Total: %.2f!", true, "Total: $1,234.50!"},
        {"padding keeps out of the groups", 1, 1234.5, "%10.2f", true, "$   1,234.50"},
        {"zero has no sign", 1, 0.0, "%.2f", true, "$0.00"},
        {"negative zero has no sign", 1, -0.0, "%.2f", true, "$0.00"},
        {"escaped percent signs", 1, 1234.5, "%%a %% %.1f %%b", true, "%a % $1,234.5 %b"},
        {"French", 3, 1234567.891, "%.2f", true, "1~234~567.89~$"},
        {"negative Danish", 8, -1234.5, "%.1f", true, "$~-1.234.5"},
        {"exponent form is not grouped", 1, 1234567.0, "%e", true, "$1.234567e+06"},
        {"a percent sign after the conversion is text", 1, 1.5, "%.1f %s %n %d", true, "$1.5 %s %n %d"},
        {"integer conversion", 1, 1.0, "%d", false, ""},
        {"length modifier", 1, 1.0, "%lf", false, ""},
        {"long double", 1, 1.0, "%Lf", false, ""},
        {"no conversion", 1, 1.0, "Total", false, ""},
        {"only escaped percent signs", 1, 1.0, "100%%", false, ""},
        {"lone percent sign", 1, 1.0, "%", false, ""},
        {"width from an argument", 1, 1.0, "%*f", false, ""},
        {"precision from an argument", 1, 1.0, "%.*f", false, ""},
        {"positional argument", 1, 1.0, "%2$f", false, ""},
        {"a second conversion inside the first", 1, 1.0, "%a %f", false, ""},
        {"text conversion before the float", 1, 1.0, "%s%f", false, ""},
        {"write-back conversion", 1, 1.0, "%n%f", false, ""},
        {"grouping flag", 1, 1.0, "%'f", false, ""},
        {"width too large", 1, 1.0, "%5000f", false, ""},
        {"precision too large", 1, 1.0, "%.5000f", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The rows with ok false expect an empty text, so a refused format must clear the old
        // content and not just return false.
        mText = "previous";
        EXPECT_EQ(In(c.language).MakeFormattedMoneyString(c.amount, mText, cKJString(c.format), nullptr),
                  c.ok);
        EXPECT_EQ(mText, Nbsp(c.expected));
    }
}

TEST_F(KJLanguageUtility, FormattedNumberStringsAsTable) {
    struct Case {
        const char* name;
        double number;
        const char* format;
        bool ok;
        const char* expected;
    };
    // In "%+08.1f" the tie 3.75 rounds to the even digit, 3.8, and the width of 8 is filled by the
    // sign, four zeros and "3.8". "%g" keeps 0.0001 in fixed form because -4 is the lowest
    // exponent that does not switch it to exponent form.
    const Case kCases[] = {
        {"keeps the sign, adds no separators", -1234567.891, "%.2f", true, "-1234567.89"},
        {"flags and width", 3.75, "[%+08.1f]", true, "[+00003.8]"},
        {"text and escaped percent", 12.5, "Rate: %.1f%%", true, "Rate: 12.5%"},
        {"general form", 0.0001, "%g", true, "0.0001"},
        {"second conversion is text", 1.5, "%.1f and %f", true, "1.5 and %f"},
        {"integer conversion", 1.0, "%d", false, ""},
        {"text conversion", 1.0, "%s", false, ""},
        {"no conversion", 1.0, "plain", false, ""},
        {"width from an argument", 1.0, "%*.1f", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mText = "previous";
        EXPECT_EQ(In(1).MakeFormattedNumberString(c.number, mText, cKJString(c.format)), c.ok);
        EXPECT_EQ(mText, c.expected);
    }
}

TEST_F(KJLanguageUtility, FormatsNumbersInTheCLocale) {
    // Declared ahead of the calls so that the decimal-comma locale covers them. Under it the C
    // library's printf would write "2,50" for 2.5, while the utility must still write a point.
    vx::testing::ScopedCommaLocale locale;
    if (!locale.Active()) {
        // FAIL() also ends the test, so a machine that cannot build the locale reports a failure
        // instead of passing without having tried the comma.
        FAIL() << "localedef could not build the test locale with a decimal comma";
    }
    EXPECT_TRUE(In(1).MakeFormattedNumberString(2.5, mText, cKJString("%.2f")));
    EXPECT_EQ(mText, "2.50");
    EXPECT_TRUE(In(1).MakeFormattedMoneyString(1234.5, mText, cKJString("%.2f"), nullptr));
    EXPECT_EQ(mText, "$1,234.50");
}

TEST_F(KJLanguageUtility, NamesAsTable) {
    enum class Kind { kDay, kAbbrDay, kMonth, kAbbrMonth };
    using enum Kind;
    struct Case {
        const char* name;
        uint32_t language;
        Kind kind;
        // Counts from 1: days run from Monday, 1, to Sunday, 7, and months to 12. Values outside
        // give false and "Untranslated".
        uint8_t index;
        bool ok;
        const char* expected;
    };
    // A language without names of its own may fall back to English and still return true, as
    // Russian and Swedish do for full day names and Danish for month abbreviations. Norwegian
    // abbreviated days have no such fallback and fail. Languages 0 and 45 fail even for a valid
    // index.
    const Case kCases[] = {
        {"English Monday", 1, kDay, 1, true, "Monday"},
        {"Russian uses English day names", 13, kDay, 7, true, "Sunday"},
        {"Italian Wednesday", 5, kDay, 3, true, "Mercoledì"},
        {"Korean Friday", 20, kDay, 5, true, "금요일"},
        {"English Thursday abbreviated", 1, kAbbrDay, 4, true, "Thur"},
        {"Thai Monday abbreviated", 19, kAbbrDay, 1, true, "อา"},
        {"Czech Thursday abbreviated", 26, kAbbrDay, 4, true, "Čt"},
        {"Swedish has no full day names of its own", 9, kDay, 6, true, "Saturday"},
        {"Norwegian has no abbreviated days", 10, kAbbrDay, 1, false, "Untranslated"},
        {"Japanese February", 15, kMonth, 2, true, "2 月"},
        {"Japanese month 13", 15, kMonth, 13, false, "Untranslated"},
        {"Finnish January", 11, kMonth, 1, true, "tamikuu"},
        {"Korean February", 20, kMonth, 2, true, "이월"},
        {"Polish October", 16, kMonth, 10, true, "Padziernik"},
        {"Danish abbreviations are English", 8, kAbbrMonth, 3, true, "Mar"},
        {"French August abbreviated", 3, kAbbrMonth, 8, true, "Août"},
        {"Chinese abbreviation is the name", 18, kAbbrMonth, 11, true, "11月"},
        {"month 0", 1, kMonth, 0, false, "Untranslated"},
        {"language 0", 0, kMonth, 1, false, "Untranslated"},
        {"language beyond the table", 45, kDay, 1, false, "Untranslated"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJLanguageUtility& utility = In(c.language);
        mText = "previous";
        bool ok = false;
        switch (c.kind) {
        case kDay:
            ok = utility.GetDayName(c.index, mText);
            break;
        case kAbbrDay:
            ok = utility.GetAbbrDayName(c.index, mText);
            break;
        case kMonth:
            ok = utility.GetMonthName(c.index, mText);
            break;
        case kAbbrMonth:
            ok = utility.GetAbbrMonthName(c.index, mText);
            break;
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(mText, c.expected);
    }
}

TEST_F(KJLanguageUtility, DaysOutsideTheWeekAreUntranslatedInEveryLanguage) {
    // Languages 0 and 45 have no names in the table above, so the loop takes in both ends and the
    // numbers between them. Days 0 and 8 are the nearest values before Monday and after Sunday,
    // and the English fallback must not answer for them either.
    for (uint32_t language = 0; language <= 45; ++language) {
        SCOPED_TRACE(language);
        for (uint8_t day : {0, 8}) {
            mText = "previous";
            EXPECT_FALSE(In(language).GetDayName(day, mText));
            EXPECT_EQ(mText, "Untranslated");
            EXPECT_FALSE(In(language).GetAbbrDayName(day, mText));
            EXPECT_EQ(mText, "Untranslated");
        }
    }
}

TEST_F(KJLanguageUtility, TimeStringsAsTable) {
    struct Case {
        const char* name;
        uint32_t language;
        // A negative minute or second means that the part is left out, and leaving out the minute
        // drops the seconds as well. A negative hour is still a value: -1 counts back from
        // midnight to 23.
        int32_t hour, minute, second;
        const char* expected;
    };
    // Each part wraps on its own, with no carry: 25:61:75 becomes 1:01:15, not 2:02:15. In the
    // twelve-hour languages hour 0 is written as 12 am and hour 12 as 12 pm. An hour alone is "11
    // pm" there, while the 24-hour languages add zero minutes, as in "23:00".
    const Case kCases[] = {
        {"English after midnight", 1, 0, 5, 9, "12:05:09 am"},
        {"English noon", 1, 12, 0, 0, "12:00:00 pm"},
        {"English afternoon", 1, 13, 30, 0, "1:30:00 pm"},
        {"language 42 uses 12 hours", 42, 23, 59, 59, "11:59:59 pm"},
        {"UK English", 2, 0, 5, 9, "00:05:09"},
        {"Danish", 8, 0, 5, 9, "00.05.09"},
        {"Finnish", 11, 0, 5, 9, "0.05.09"},
        {"Spanish", 6, 0, 5, 9, "0:05:09"},
        {"language 0", 0, 7, 5, 9, "7:05:09"},
        {"values wrap", 1, 25, 61, 75, "1:01:15 am"},
        {"no seconds", 1, 9, 5, -1, "9:05 am"},
        {"no seconds, 24 hours", 4, 9, 5, -1, "09:05"},
        {"hour only", 1, 23, -1, -1, "11 pm"},
        {"hour only, UK English", 2, 23, -1, -1, "23:00"},
        {"hour only, Danish", 8, 7, -1, -1, "07.00"},
        {"negative minute alone leaves out the seconds too", 6, 7, -1, 30, "7:00"},
        {"negative hour counts back", 2, -1, 0, 0, "23:00:00"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(In(c.language).MakeTimeString(c.hour, c.minute, c.second, mText));
        EXPECT_EQ(mText, c.expected);
    }
}

TEST_F(KJLanguageUtility, DateStringsAsTable) {
    using enum cIVXLanguageUtility::DateFormat;
    struct Case {
        const char* name;
        uint32_t language;
        int32_t month, day;
        uint32_t year;
        DateFormat format;
        const char* expected;
    };
    // The arguments come as month, day, year whatever the language, which decides their order in
    // the text. Day and month get no leading zero except in the Swedish numeric form, 2004-03-07.
    // The year has at least two digits, so 5 becomes "05" while 999 stays. A month without a name
    // puts "Untranslated" in its place and the call still returns true, so the result does not
    // tell a caller that the name was absent.
    const Case kCases[] = {
        {"English numeric", 1, 3, 7, 2004, kDateNumeric, "3/7/2004"},
        {"English month and year", 1, 3, 7, 2004, kDateNumericMonthYear, "3/2004"},
        {"English name", 1, 3, 7, 2004, kDateMonthNameDayYear, "March 7, 2004"},
        {"English name and year", 1, 3, 7, 2004, kDateMonthNameYear, "March 2004"},
        {"English abbreviation", 1, 3, 7, 2004, kDateAbbrMonthNameDayYear, "Mar. 7, 2004"},
        {"English abbreviation and year", 1, 3, 7, 2004, kDateAbbrMonthNameYear, "Mar. 2004"},
        {"French numeric", 3, 3, 7, 2004, kDateNumeric, "7/3/2004"},
        {"French name", 3, 3, 7, 2004, kDateMonthNameDayYear, "7 mars, 2004"},
        {"French abbreviation", 3, 3, 7, 2004, kDateAbbrMonthNameDayYear, "7 mar., 2004"},
        {"German numeric", 4, 3, 7, 2004, kDateNumeric, "7.3.2004"},
        {"German month and year", 4, 3, 7, 2004, kDateNumericMonthYear, "3.2004"},
        {"German name", 4, 3, 7, 2004, kDateMonthNameDayYear, "7 März, 2004"},
        {"Dutch numeric", 7, 3, 7, 2004, kDateNumeric, "7-3-2004"},
        {"Swedish numeric", 9, 3, 7, 2004, kDateNumeric, "2004-03-07"},
        {"Swedish abbreviation", 9, 3, 7, 2004, kDateAbbrMonthNameDayYear, "7 Mar. 2004"},
        {"Japanese numeric", 15, 3, 7, 2004, kDateNumeric, "2004/3/7"},
        {"Japanese name", 15, 3, 7, 2004, kDateMonthNameDayYear, "2004.3 月.7"},
        {"Korean numeric", 20, 3, 7, 2004, kDateNumeric, "2004-3-7"},
        {"Korean name", 20, 3, 7, 2004, kDateMonthNameDayYear, "2004 3월 7"},
        {"language without names", 30, 3, 7, 2004, kDateMonthNameDayYear, "Untranslated 7, 2004"},
        {"two-digit year", 1, 3, 7, 5, kDateNumeric, "3/7/05"},
        {"two-digit year with the month", 1, 3, 7, 5, kDateNumericMonthYear, "3/05"},
        {"year below 1000", 1, 3, 7, 999, kDateNumeric, "3/7/999"},
        {"five-digit year", 1, 3, 7, 12345, kDateNumeric, "3/7/12345"},
        {"month outside the year", 1, 13, 7, 2004, kDateMonthNameDayYear, "Untranslated 7, 2004"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(In(c.language).MakeDateString(c.month, c.day, c.year, mText, c.format));
        EXPECT_EQ(mText, c.expected);
    }

    // An unknown format returns false and leaves the text alone, unlike a refused money format,
    // which empties it. One assignment serves both calls because neither may write.
    mText = "previous";
    EXPECT_FALSE(In(1).MakeDateString(3, 7, 2004, mText, static_cast<DateFormat>(6)));
    EXPECT_FALSE(In(1).MakeDateString(3, 7, 2004, mText, static_cast<DateFormat>(-1)));
    EXPECT_EQ(mText, "previous");
}

TEST_F(KJLanguageUtility, SeparatorsAndSymbolPlacementAsTable) {
    struct Case {
        const char* name;
        uint32_t language;
        // The expected return value. When it is false the call still writes a default, "," for
        // thousands and "." for decimals, so the text is checked in those rows too.
        bool thousandsKnown;
        const char* thousands;
        bool decimalKnown;
        const char* decimal;
        bool precedes;
        bool spaced;
    };
    // Separators and symbol placement are independent: language 34 has no separators of its own,
    // yet its symbol goes before the amount. The last two columns match the money texts above:
    // French, with false and true, gives "1~234~567~$".
    const Case kCases[] = {
        {"English", 1, true, ",", true, ".", true, false},
        {"Chinese", 17, true, ",", true, ".", true, false},
        {"French", 3, true, "~", true, ",", false, true},
        {"Dutch", 7, true, ".", true, ",", true, true},
        {"Finnish", 11, true, "~", true, ",", false, true},
        {"Russian", 13, true, ".", true, ",", false, true},
        {"language 34", 34, false, ",", false, ".", true, true},
        {"language 35", 35, true, ".", true, ",", true, true},
        {"language 36", 36, false, ",", false, ".", false, true},
        {"language 0", 0, false, ",", false, ".", false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJLanguageUtility& utility = In(c.language);
        EXPECT_EQ(utility.GetThousandSeparator(mText), c.thousandsKnown);
        EXPECT_EQ(mText, Nbsp(c.thousands));
        EXPECT_EQ(utility.GetDecimalSeparator(mText), c.decimalKnown);
        EXPECT_EQ(mText, c.decimal);
        EXPECT_EQ(utility.DoesCurrencySymbolPrecedeAmount(), c.precedes);
        EXPECT_EQ(utility.IsSpaceBetweenCurrencySymbolAndAmount(), c.spaced);
        EXPECT_TRUE(utility.GetCurrencySymbol(mText));
        EXPECT_EQ(mText, "$");
    }
}

TEST_F(KJLanguageUtility, LanguagePropertiesAsTable) {
    struct Case {
        const char* name;
        uint32_t language;
        int32_t codePage; // the language's own, or 1252 when it has none
        bool listed;      // whether the language is in that code page's list
        bool reversedNames;
        int32_t drivingSide;
        bool multiByte;
    };
    const Case kCases[] = {
        {"English", 1, 1252, true, false, 1, false},
        {"UK English", 2, 1252, true, false, 0, false},
        {"Russian takes 1250 before 1251", 13, 1250, true, false, 1, true},
        {"language 28 takes 1252 before 1250", 28, 1252, true, false, 1, true},
        {"language 23", 23, 1251, true, false, 1, true},
        {"Thai", 19, 874, true, false, 1, true},
        {"Japanese", 15, 932, true, true, 0, true},
        {"Korean", 20, 949, true, true, 1, true},
        {"language 18", 18, 950, true, true, 1, true},
        {"language 27", 27, 1253, true, false, 1, true},
        {"language 12", 12, 1255, true, false, 1, true},
        {"language 43 has no code page", 43, 1252, false, false, 1, true},
        {"language 0", 0, 1252, false, false, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJLanguageUtility& utility = In(c.language);
        EXPECT_EQ(utility.GetCharacterSetFromLanguage(), c.codePage);
        // Asks about the page just expected. For languages 43 and 0 that is the 1252 default and
        // the answer is false, which lets a caller tell a default from a page that lists the
        // language.
        EXPECT_EQ(utility.DoesLanguageUseCharacterSet(c.codePage), c.listed);
        EXPECT_EQ(utility.AreFirstAndLastNamesReversed(), c.reversedNames);
        // One column serves both calls because the two answers agree in these rows. A language
        // where they differ would need a column of its own.
        EXPECT_EQ(utility.DoesLanguageUseInputMethodEditing(), c.reversedNames);
        EXPECT_EQ(utility.GetLanguageRoadDrivingSide(), c.drivingSide);
        EXPECT_EQ(utility.DoesLanguageUseMultiByteCharacters(), c.multiByte);
    }
    // Russian is in the lists of both 1250 and 1251, although GetCharacterSetFromLanguage()
    // returns just the first of them.
    EXPECT_TRUE(In(13).DoesLanguageUseCharacterSet(1251));
    EXPECT_FALSE(In(13).DoesLanguageUseCharacterSet(1257));

    // The measurement system follows the country, not the language: with language 13 still set it
    // is 0 until SetCountry() changes the country.
    EXPECT_EQ(mUtility.GetMeasurementSystem(), 0);
    mUtility.SetCountry(19);
    EXPECT_EQ(mUtility.GetMeasurementSystem(), 1);
}

TEST_F(KJLanguageUtility, FullNamesAsTable) {
    struct Case {
        const char* name;
        uint32_t language;
        const char* first;
        const char* last;
        const char* expected;
    };
    // The separator stands only between two names, so an empty name leaves no stray blank. Among
    // the reversed languages it differs: a blank for 15, a dot for 17, nothing for 18.
    const Case kCases[] = {
        {"English", 1, "John", "Smith", "John Smith"},
        {"no first name", 1, "", "Smith", "Smith"},
        {"no last name", 1, "John", "", "John"},
        {"Japanese order", 15, "Taro", "Yamada", "Yamada Taro"},
        {"simplified Chinese dot", 17, "John", "Smith", "Smith·John"},
        {"traditional Chinese joins", 18, "John", "Smith", "SmithJohn"},
        {"reversed with one name", 20, "", "Kim", "Kim"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mText = "previous";
        In(c.language).MakeFullName(cKJString(c.first), cKJString(c.last), mText);
        EXPECT_EQ(mText, c.expected);
    }
}

TEST_F(KJLanguageUtility, ComparesAndConvertsThroughTheSystemCodePage) {
    const cKJString lower("abc");
    const cKJString upper("ABC");
    // No language is set here, so the utility works with the one it starts with. For "abc" and
    // "ABC" with case respected, the sign of the result is left open; it just must not be 0.
    EXPECT_EQ(mUtility.CompareStrings(lower, upper, cIVXString::kIgnoreCase), 0);
    EXPECT_NE(mUtility.CompareStrings(lower, upper, cIVXString::kCaseSensitive), 0);
    EXPECT_EQ(mUtility.CompareStrings(cKJString("abc"), cKJString("abd"), cIVXString::kCaseSensitive), -1);
    EXPECT_EQ(mUtility.CompareStrings(cKJString("b"), cKJString("A"), cIVXString::kIgnoreCase), 1);

    // The text survives the trip into the system code page and back unchanged.
    const cKJString text("Größe 月");
    mUtility.ConvertToLowerCase(text, mText);
    EXPECT_EQ(mText, text);
    mUtility.ConvertToUpperCase(text, mText);
    EXPECT_EQ(mText, text);
}

TEST_F(KJLanguageUtility, HeapUtilityAnswersItsInterfacesAndEndsOnRelease) {
    // Made with new because the last Release() destroys the object. The counts below add up if a
    // new object starts without a reference and each successful query adds one: 1, then 2, and
    // back to 1 and 0.
    auto* utility = new cKJLanguageUtility;
    void* answer = nullptr;
    ASSERT_TRUE(utility->QueryInterface(cIVXLanguageUtility::kIID, &answer));
    auto* held = static_cast<cIVXLanguageUtility*>(answer);
    EXPECT_EQ(held, static_cast<cIVXLanguageUtility*>(utility));

    void* unknown = nullptr;
    EXPECT_TRUE(held->QueryInterface(cIVXUnknown::kIID, &unknown));
    EXPECT_NE(unknown, nullptr);
    // Starts as a non-null address so that a refused query is seen to leave the pointer untouched.
    // A refusal must not add a reference either, or the counts below would be too high.
    void* other = &answer;
    EXPECT_FALSE(held->QueryInterface(cIVXString::kIID, &other));
    EXPECT_EQ(other, &answer);

    EXPECT_EQ(held->Release(), 1u);
    // The last reference destroys the utility; AddressSanitizer reports a leak otherwise.
    EXPECT_EQ(held->Release(), 0u);
}

TEST_F(KJLanguageUtility, StartsInEnglishForTheUnitedStates) {
    // No language or country is set before the checks, so Init() has to leave the utility ready
    // with its defaults. The other tests call neither Init() nor Shutdown().
    cKJLanguageUtility utility;
    EXPECT_TRUE(utility.Init());
    cKJString text;
    EXPECT_TRUE(utility.MakeMoneyString(-1234, text, nullptr));
    EXPECT_EQ(text, "-$1,234");
    EXPECT_EQ(utility.GetMeasurementSystem(), 0);
    EXPECT_TRUE(utility.Shutdown());
}
