/*
 * Checks the locale answers: language identifiers, the texts of GetLocaleInfoA and the string
 * comparison. The shell's language follows the environment variables, so the fixture saves and
 * removes them, then sets LC_ALL to C for a known start. Tests that need another language change
 * the variables themselves, and TearDown puts the saved values back.
 */
#include "shell/Win32CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/KRNLanguage.h"

namespace {

// Sets the locale variables for one test and puts the old ones back.
class Win32Locale : public ::testing::Test {
protected:
    void SetUp() override {
        for (Saved& saved : mSaved) {
            // The value is copied into a string at once, because the pointer from getenv may not
            // survive the later changes to the environment.
            const char* value = std::getenv(saved.name);
            saved.present = value != nullptr;
            saved.value = value ? value : "";
            unsetenv(saved.name);
        }
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        for (const Saved& saved : mSaved) {
            // A variable that was unset must be removed again, since an empty value is not the
            // same as none.
            if (saved.present)
                setenv(saved.name, saved.value.c_str(), 1);
            else
                unsetenv(saved.name);
        }
    }
    // Asks for one text and checks that the returned length counts the terminator, so "0409" gives
    // 5.
    std::string Info(LCTYPE type) {
        char buffer[128];
        const int length = GetLocaleInfoA(LOCALE_USER_DEFAULT, type, buffer, sizeof buffer);
        EXPECT_EQ(length, static_cast<int>(std::strlen(buffer)) + 1);
        return buffer;
    }

private:
    struct Saved {
        const char* name;
        bool present;
        std::string value;
    };
    Saved mSaved[3] = {{"LC_ALL", false, ""}, {"LC_MESSAGES", false, ""}, {"LANG", false, ""}};
};

TEST_F(Win32Locale, LanguageIdsFollowTheShellsLanguage) {
    struct Case {
        const char* variable;
        const char* value;
        int32_t language;
        LANGID langId;
        LCID lcid;
    };
    // The language identifier follows only some languages: Japanese is recognised by the shell yet
    // still gives 0x0409. The locale identifier stays 0x0409 in every row. "dev_IN" begins with
    // "de" but must not be taken for German, so the whole language code has to match.
    const Case kCases[] = {
        {"LC_ALL", "C", KRN::kLanguageEnglish, 0x0409, 0x0409},
        {"LC_ALL", "de_DE.UTF-8", KRN::kLanguageGerman, 0x0407, 0x0409},
        {"LC_ALL", "fr_CA", KRN::kLanguageFrench, 0x040C, 0x0409},
        {"LC_ALL", "ja_JP.eucJP", KRN::kLanguageJapanese, 0x0409, 0x0409},
        {"LC_ALL", "dev_IN", KRN::kLanguageEnglish, 0x0409, 0x0409},
        {"LC_MESSAGES", "fr_FR.UTF-8", KRN::kLanguageFrench, 0x040C, 0x0409},
        {"LANG", "de_AT@euro", KRN::kLanguageGerman, 0x0407, 0x0409},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        // SetUp left LC_ALL at C, which would outrank the LC_MESSAGES and LANG rows.
        unsetenv("LC_ALL");
        setenv(c.variable, c.value, 1);
        EXPECT_EQ(KRN::GetCurrentLanguage(), c.language);
        EXPECT_EQ(GetUserDefaultLangID(), c.langId);
        EXPECT_EQ(GetUserDefaultLCID(), c.lcid);
        unsetenv(c.variable);
    }
}

TEST_F(Win32Locale, AnswersForTheCLocale) {
    struct Case {
        LCTYPE type;
        const char* text;
    };
    // Day and month names are reached by adding to the first constant. The week starts on Monday,
    // so an offset of 5 is Saturday and 6 is Sunday. An empty text is a valid answer with length
    // 1, unlike an unknown type, which gives 0.
    const Case kCases[] = {
        {LOCALE_ILANGUAGE, "0409"},
        {LOCALE_IMEASURE, "0"},
        {LOCALE_SDECIMAL, "."},
        {LOCALE_SMONDECIMALSEP, "."},
        {LOCALE_STHOUSAND, ""},
        {LOCALE_SGROUPING, "3;0"},
        {LOCALE_ILZERO, "1"},
        {LOCALE_SCURRENCY, ""},
        {LOCALE_ICURRENCY, "0"},
        {LOCALE_INEGCURR, "1"},
        {LOCALE_SDATE, "/"},
        {LOCALE_SSHORTDATE, "MM/dd/yy"},
        {LOCALE_SDAYNAME1, "Monday"},
        {LOCALE_SDAYNAME1 + 5, "Saturday"},
        {LOCALE_SDAYNAME1 + 6, "Sunday"},
        {LOCALE_SABBREVDAYNAME1, "Mon"},
        {LOCALE_SABBREVDAYNAME1 + 6, "Sun"},
        {LOCALE_SMONTHNAME1, "January"},
        {LOCALE_SMONTHNAME1 + 11, "December"},
        {LOCALE_SABBREVMONTHNAME1 + 8, "Sep"},
        {LOCALE_SNEGATIVESIGN, "-"},
        {0x1003, ""},
        {LOCALE_IDEFAULTANSICODEPAGE, "65001"},
        {LOCALE_INEGNUMBER, "1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Info(c.type), c.text);
    }
}

TEST_F(Win32Locale, CopyRules) {
    char buffer[8];
    // The size is 8, and the result is 6: five digits and the terminator.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, buffer, 10 - 2), 6);
    EXPECT_STREQ(buffer, "65001");
    // Without a buffer the call only reports the needed size, whatever size is passed.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 10), 6);
    // Too small: cut, yet always terminated within the size.
    std::memset(buffer, 'x', sizeof buffer);
    // "September" is cut to three letters plus the terminator, and the result is the 4 bytes
    // written.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SMONTHNAME1 + 8, buffer, 4), 4);
    EXPECT_STREQ(buffer, "Sep");
    EXPECT_EQ(buffer[4], 'x');
    // With a real buffer, a size of 0 is a failure and not a question for the length.
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 0), 0);
    // Naming the locale as 0x0409 is refused, even though GetUserDefaultLCID returns that very
    // value.
    EXPECT_EQ(GetLocaleInfoA(0x0409, LOCALE_SDECIMAL, buffer, sizeof buffer), 0);
    EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, 0x9999, buffer, sizeof buffer), 0);
}

TEST_F(Win32Locale, CompareStrings) {
    struct Case {
        const char* first;
        int firstLength;
        const char* second;
        int secondLength;
        DWORD flags;
        int result;
    };
    // A length of -1 means the string runs to its terminator. NORM_IGNORECASE works only when it
    // is the sole flag: with another bit set, case counts again and 'i' (0x69) sorts after 'I'
    // (0x49). A length past the terminator, as in "ab" with 5, stops at the terminator.
    const Case kCases[] = {
        {"Kivo", -1, "KIVO", -1, NORM_IGNORECASE, CSTR_EQUAL},
        {"Kivo", -1, "KIVO", -1, 0, CSTR_GREATER_THAN},
        {"Kivo", -1, "KIVO", -1, NORM_IGNORECASE | 2, CSTR_GREATER_THAN},
        {"abc", -1, "abd", -1, 0, CSTR_LESS_THAN},
        {"abc", -1, "ab", -1, 0, CSTR_GREATER_THAN},
        // Only the given lengths are looked at.
        {"abcX", 3, "abcY", 3, 0, CSTR_EQUAL},
        {"ab", 5, "ab", -1, 0, CSTR_EQUAL},
        // Ignoring case, high bytes order before ASCII as in stricmp.
        {"\xE9", -1, "a", -1, NORM_IGNORECASE, CSTR_LESS_THAN},
        {"\xE9", -1, "a", -1, 0, CSTR_GREATER_THAN},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(
            CompareStringA(LOCALE_USER_DEFAULT, c.flags, c.first, c.firstLength, c.second, c.secondLength),
            c.result);
    }
    // A null string gives 0, which is none of the three comparison results.
    EXPECT_EQ(CompareStringA(LOCALE_USER_DEFAULT, 0, nullptr, -1, "a", -1), 0);
}

} // namespace
