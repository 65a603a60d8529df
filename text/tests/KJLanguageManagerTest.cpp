/*
 * Holds the expected language, country and system-language tables and checks cKJLanguageManager
 * against them in both directions. Further tests cover what the manager keeps between calls: the
 * current language and country, the set of available languages and its own utility object. Each
 * fixture test builds a fresh manager, so it starts at language 1 and country 54 with no
 * restriction on switching. Setting a language also moves the C locale of the whole process, so
 * the last fixture builds a host locale to observe this and puts the process state back
 * afterwards.
 */
#include "text/KJLanguageManagerService.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "text/KJLanguageUtility.h"
#include "text/KJString.h"

namespace {

// Matches no table id and neither fallback (1 for languages, 54 for countries), so an output the
// call left unwritten shows up.
constexpr uint32_t kNoEntry = 0xFFFFFFFF;

struct LanguageRow {
    uint32_t id;
    const char* englishName;
    const char* localName; // null: no local name
    const char* isoCode;
    // Also the locale name that SetCurrentLanguage tries on the host, as the locale tests at the
    // end show with "fra" and "deu".
    const char* runtimeName;
    // 1 in rows without a system id of their own, which is also the answer for a language outside
    // the table.
    uint32_t systemLanguage;
    // The row's own id unless the language is treated as a variant of another: Swiss, Canadian and
    // Belgian French (36 to 38) all give 3.
    uint32_t alias;
    // An id from kCountryRows.
    uint32_t defaultCountry;
};

// The language table as the product defines it, row by row.
const LanguageRow kLanguageRows[] = {
    {1, "English", "English", "en", "enu", 0x0409, 1, 54},
    {2, "UK English", "English", "uk", "eng", 0x0809, 1, 53},
    {3, "French", "FranÇais", "fr", "fra", 0x040C, 3, 17},
    {4, "German", "Deutsch", "de", "deu", 0x0407, 4, 19},
    {5, "Italian", "Italiano", "it", "ita", 0x0410, 5, 30},
    {6, "Spanish", "Español", "es", "esn", 0x040A, 6, 45},
    {7, "Dutch", "Nederlands", "nl", "nld", 0x0413, 7, 34},
    {8, "Danish", "Dansk", "da", "dan", 0x0406, 8, 14},
    {9, "Swedish", "Svensk", "sv", "sve", 0x041D, 9, 46},
    {10, "Norwegian", "Untranslated", "no", "norwegian", 0x0414, 10, 36},
    {11, "Finnish", "Suomi", "fi", "fin", 0x040B, 11, 16},
    {12, "Hebrew", "Untranslated", "iw", "hebrew", 0x040D, 12, 29},
    {13, "Russian", "Untranslated", "ru", "rus", 0x0419, 13, 41},
    {14, "Portuguese", "Portugues", "pt", "ptg", 0x0816, 14, 39},
    {15, "Japanese", "Untranslated", "ja", "jpn", 0x0411, 15, 31},
    {16, "Polish", "Untranslated", "pl", "plk", 0x0415, 16, 38},
    {17, "Simplified Chinese", "Untranslated", "zh", "chs", 0x0804, 17, 10},
    {18, "Traditional Chinese", "Untranslated", "zh", "cht", 0x0404, 18, 22},
    {19, "Thai", "Untranslated", "th", "thai", 0x041E, 19, 50},
    {20, "Korean", "Untranslated", "ko", "kor", 0x0412, 20, 32},
    {21, "Hindi", nullptr, "hi", "hindi", 0x0439, 21, 25},
    {22, "Arabic", nullptr, "ar", "arabic", 0x0401, 22, 26},
    {23, "Bulgarian", nullptr, "bg", "rus", 0x0402, 13, 7},
    {24, "Cyrillic", nullptr, "ru", "rus", 1, 13, 41},
    {25, "Ukranian", nullptr, "uk", "rus", 0x0422, 13, 52},
    {26, "Czech", nullptr, "cs", "csy", 0x0405, 26, 13},
    {27, "Greek", nullptr, "el", "ell", 0x0408, 27, 20},
    {28, "Hungarian", nullptr, "hu", "hun", 0x040E, 28, 23},
    {29, "Icelandic", nullptr, "is", "isl", 0x040F, 29, 24},
    {30, "Romanian", nullptr, "ro", "romanian", 0x0418, 30, 40},
    {31, "Latin", nullptr, "la", "latin", 1, 31, 30},
    {32, "Slovak", nullptr, "sk", "sky", 0x041B, 32, 43},
    {33, "Albanian", nullptr, "al", "albanian", 0x041C, 33, 1},
    {34, "Turkish", nullptr, "tr", "trk", 0x041F, 34, 51},
    {35, "Brazilian Portuguese", "Portugues", "pt", "ptb", 0x0416, 35, 6},
    {36, "Swiss French", nullptr, "fr", "frs", 1, 3, 47},
    {37, "Canadian French", nullptr, "fr", "frc", 1, 3, 8},
    {38, "Belgian French", nullptr, "fr", "frb", 1, 3, 5},
    {39, "Swiss German", nullptr, "gr", "des", 1, 4, 47},
    {40, "Swiss Italian", nullptr, "it", "its", 1, 5, 47},
    {41, "Belgian Dutch", nullptr, "nl", "nlb", 1, 7, 5},
    {42, "Mexican Spanish", nullptr, "sp", "esm", 0x080A, 6, 33},
    {43, "Tagalog", nullptr, "tl", "tagalog", 1, 43, 37},
    {44, "Vietnamese", nullptr, "vi", "vietnamese", 0x042A, 44, 55},
};

struct CountryRow {
    uint32_t id;
    const char* englishName;
    const char* isoCode; // null: no code
    // An id from kLanguageRows, or 0 when the row names no language. An id outside the table gives
    // 0 as well.
    uint32_t primaryLanguage;
};

// The strings are compared with what the manager returns, so their spelling has to follow the
// manager's table and not the dictionary.
const CountryRow kCountryRows[] = {
    {1, "Albania", "al", 0},          {2, "Argentina", "ar", 6},       {3, "Australia", "au", 2},
    {4, "Austria", "at", 4},          {5, "Belgium", "be", 38},        {6, "Brazil", "br", 35},
    {7, "Bulgaria", "bg", 23},        {8, "Canada", "ca", 1},          {9, "Chile", "cl", 6},
    {10, "China", "cn", 17},          {11, "Colombia", "co", 6},       {12, "Cuba", "cu", 6},
    {13, "Czech Republic", "cz", 26}, {14, "Denmark", "dk", 8},        {15, "Egypt", "eg", 1},
    {16, "Finland", "fi", 11},        {17, "France", "fr", 0},         {18, "Georgia", "ge", 13},
    {19, "Germany", "de", 4},         {20, "Greece", "gr", 27},        {21, "Holy See", nullptr, 0},
    {22, "Hong Kong", "hk", 18},      {23, "Hungray", "hu", 28},       {24, "Iceland", "is", 29},
    {25, "India", "in", 1},           {26, "Iran", "ir", 22},          {27, "Iraq", "iq", 22},
    {28, "Ireland", "ie", 2},         {29, "Israel", "il", 12},        {30, "Italy", "it", 5},
    {31, "Japan", "jp", 15},          {32, "Korea", "kr", 20},         {33, "Mexico", "mx", 42},
    {34, "Netherlands", "nl", 7},     {35, "New Zealand", "nz", 2},    {36, "Norway", "no", 10},
    {37, "Philippines", "ph", 43},    {38, "Poland", "pl", 16},        {39, "Portugal", "pt", 14},
    {40, "Romania", "ro", 30},        {41, "Russia", "ru", 13},        {42, "Singapore", "sg", 17},
    {43, "Slovakia", "sk", 32},       {44, "Slovenia", "si", 1},       {45, "Spain", "es", 6},
    {46, "Sweden", "se", 9},          {47, "Switzerland", "ch", 2},    {48, "Syria", "sy", 1},
    {49, "Taiwan", "tw", 18},         {50, "Thailand", "th", 19},      {51, "Turkey", "tr", 0},
    {52, "Ukraine", "ua", 25},        {53, "United Kingdom", "gb", 2}, {54, "United States", "us", 1},
    {55, "Vietnam", "vn", 44},        {56, "Yugoslavia", "yu", 32},
};

// Several system ids lead to one language, so this mapping cannot be derived from
// LanguageRow::systemLanguage, which holds just one id per row.
struct SystemLanguageRow {
    uint32_t language;
    std::vector<uint32_t> systemLanguages;
};

// Ids with the same low byte can still lead to different languages: 0x040A gives Spanish (6) but
// 0x080A Mexican Spanish (42), and 0x0816 gives 14 but 0x0416 gives 35. English (1) has no row
// because it is also the answer for unknown ids; SystemLanguageIdsMapToLanguages checks it
// separately.
const SystemLanguageRow kSystemLanguageRows[] = {
    {22,
     {0x0401, 0x0801, 0x0C01, 0x1001, 0x1401, 0x1801, 0x1C01, 0x2001, 0x2401, 0x2801, 0x2C01, 0x3001, 0x3401,
      0x3801, 0x3C01, 0x4001}},
    {23, {0x0402}},
    {18, {0x0404, 0x0C04}},
    {17, {0x0804, 0x1004, 0x1404}},
    {26, {0x0405}},
    {8, {0x0406}},
    {4, {0x0407, 0x0807, 0x0C07, 0x1007, 0x1407}},
    {27, {0x0408}},
    {2, {0x0809, 0x0C09, 0x1409, 0x1809, 0x1C09, 0x2009, 0x2409, 0x2809, 0x2C09, 0x3009, 0x3409}},
    {6,
     {0x040A, 0x0C0A, 0x100A, 0x140A, 0x180A, 0x1C0A, 0x200A, 0x240A, 0x280A, 0x2C0A, 0x300A, 0x340A, 0x380A,
      0x3C0A, 0x400A, 0x440A, 0x480A, 0x4C0A, 0x500A}},
    {42, {0x080A}},
    {11, {0x040B}},
    {3, {0x040C, 0x080C, 0x0C0C, 0x100C, 0x140C, 0x180C}},
    {12, {0x040D}},
    {28, {0x040E}},
    {29, {0x040F}},
    {5, {0x0410, 0x0810}},
    {15, {0x0411}},
    {20, {0x0412, 0x0812}},
    {7, {0x0413, 0x0813}},
    {10, {0x0414, 0x0814}},
    {16, {0x0415}},
    {35, {0x0416}},
    {14, {0x0816}},
    {30, {0x0418}},
    {13, {0x0419}},
    {32, {0x041B}},
    {33, {0x041C}},
    {9, {0x041D, 0x081D}},
    {19, {0x041E}},
    {34, {0x041F}},
    {25, {0x0422}},
    {44, {0x042A}},
    {21, {0x0439}},
};

// Changes ASCII letters only and leaves the bytes of accented characters alone. The tests apply it
// to English names and codes, to show that look-ups ignore case.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

class cKJLanguageManagerTest : public ::testing::Test {
protected:
    // googletest creates a new fixture object for each test, so language, country and available
    // set never carry over from one test to the next.
    cKJAutoRefCount<cKJLanguageManager> mManager{new cKJLanguageManager()};
    cKJLanguageManager& M() { return *mManager.operator->(); }
};

TEST_F(cKJLanguageManagerTest, LanguageTableRowsReadForwardAndBack) {
    // Comes first because the loop checks just the rows listed here: a language added to the
    // manager alone would otherwise go unnoticed.
    ASSERT_EQ(std::size(kLanguageRows), cIVXLanguageManager::kLanguageCount);
    for (const LanguageRow& row : kLanguageRows) {
        SCOPED_TRACE(row.englishName);
        // Old content, so a call that returns true without writing the text fails the comparison.
        cKJString text("stale");
        EXPECT_TRUE(M().GetLanguageEnglishName(text, row.id));
        EXPECT_EQ(text, row.englishName);
        EXPECT_TRUE(M().GetLanguageEnglishNameFromLanguageID(text, row.id));
        EXPECT_EQ(text, row.englishName);
        EXPECT_TRUE(M().GetLanguageDirectoryName(text, row.id));
        EXPECT_EQ(text, row.englishName);

        const bool hasLocalName = row.localName != nullptr;
        EXPECT_EQ(M().GetLanguageLocalName(text, row.id), hasLocalName);
        // A language without a local name returns false but still writes "Untranslated". Rows such
        // as Norwegian store that same word as their name and return true, so only the return
        // value tells the two apart.
        EXPECT_EQ(text, hasLocalName ? row.localName : "Untranslated");
        EXPECT_EQ(M().GetLanguageLocalNameFromLanguageID(text, row.id), hasLocalName);
        EXPECT_EQ(text, hasLocalName ? row.localName : "Untranslated");

        EXPECT_TRUE(M().GetISO639LanguageCodeFromLanguageID(text, row.id));
        EXPECT_EQ(text, row.isoCode);
        EXPECT_TRUE(M().GetLanguageRuntimeLibraryName(text, row.id));
        EXPECT_EQ(text, row.runtimeName);
        EXPECT_EQ(M().GetSystemLanguageFromLanguage(row.id), row.systemLanguage);
        EXPECT_EQ(M().GetLanguageIDAlias(row.id), row.alias);
        EXPECT_EQ(M().GetDefaultCountryForLanguage(row.id), row.defaultCountry);

        // Reverse look-ups ignore case and find the lowest id carrying the text.
        uint32_t found = kNoEntry;
        EXPECT_TRUE(M().GetLanguageIDFromLanguageEnglishName(cKJString(Upper(row.englishName)), found));
        EXPECT_EQ(found, row.id);
        found = kNoEntry;
        EXPECT_TRUE(M().GetLanguageIDFromEitherEnglishOrLocalName(cKJString(row.englishName), found));
        EXPECT_EQ(found, row.id);

        // 0 means nothing found yet, which works because table ids start at 1. The scan computes
        // the lowest id with the same text: row 25 has the code "uk", but row 2 has it too, so the
        // expected id is 2.
        uint32_t firstWithCode = 0;
        uint32_t firstWithLocalName = 0;
        for (const LanguageRow& other : kLanguageRows) {
            if (firstWithCode == 0 && std::string(other.isoCode) == row.isoCode) {
                firstWithCode = other.id;
            }
            // All rows whose stored local name is "Untranslated" resolve to 10, the first of them.
            // Rows with a null local name take no part.
            if (hasLocalName && firstWithLocalName == 0 && other.localName != nullptr &&
                std::string(other.localName) == row.localName) {
                firstWithLocalName = other.id;
            }
        }
        found = kNoEntry;
        EXPECT_TRUE(M().GetISO639LanguageIDFromLanguageCode(cKJString(Upper(row.isoCode)), found));
        EXPECT_EQ(found, firstWithCode);
        if (hasLocalName) {
            found = kNoEntry;
            EXPECT_TRUE(M().GetLanguageIDFromLanguageLocalName(cKJString(row.localName), found));
            EXPECT_EQ(found, firstWithLocalName);
        }
    }
}

TEST_F(cKJLanguageManagerTest, CountryTableRowsReadForwardAndBack) {
    ASSERT_EQ(std::size(kCountryRows), cIVXLanguageManager::kCountryCount);
    for (const CountryRow& row : kCountryRows) {
        SCOPED_TRACE(row.englishName);
        cKJString text("stale");
        EXPECT_TRUE(M().GetCountryEnglishName(text, row.id));
        EXPECT_EQ(text, row.englishName);
        // Countries have no separate local names: both getters return the English name.
        EXPECT_TRUE(M().GetCountryLocalName(text, row.id));
        EXPECT_EQ(text, row.englishName);
        // Country 21 has no code, so the call returns false and replaces the old text with an
        // empty string.
        EXPECT_EQ(M().GetISO3166CountryCodeFromCountryID(text, row.id), row.isoCode != nullptr);
        EXPECT_EQ(text, row.isoCode != nullptr ? row.isoCode : "");
        EXPECT_EQ(M().GetPrimaryLanguageForCountry(row.id), row.primaryLanguage);

        uint32_t found = kNoEntry;
        EXPECT_TRUE(M().GetCountryIDFromCountryEnglishName(cKJString(Upper(row.englishName)), found));
        EXPECT_EQ(found, row.id);
        found = kNoEntry;
        EXPECT_TRUE(M().GetCountryIDFromCountryLocalName(cKJString(row.englishName), found));
        EXPECT_EQ(found, row.id);
        // Without a code there is nothing to look up in reverse. ReverseLookUpsTakeTheFirstMatch
        // checks that an empty code does not find country 21.
        if (row.isoCode != nullptr) {
            found = kNoEntry;
            EXPECT_TRUE(M().GetISO3166CountryIDFromCountryCode(cKJString(Upper(row.isoCode)), found));
            EXPECT_EQ(found, row.id);
        }
    }
}

TEST_F(cKJLanguageManagerTest, ReverseLookUpsTakeTheFirstMatch) {
    struct Case {
        const char* name;
        // The look-ups share one signature, so a member pointer lets a single table drive them
        // all.
        bool (cIVXLanguageManager::*lookUp)(const cIVXString&, uint32_t&);
        const char* text;
        bool found;
        // Written on a miss too: 1 for the language look-ups and 54 for the country ones. A caller
        // must therefore test the return value, since 1 and 54 are also valid matches.
        uint32_t id;
    };
    const Case kCases[] = {
        {"uk is UK English, not Ukrainian", &cIVXLanguageManager::GetISO639LanguageIDFromLanguageCode, "uk",
         true, 2},
        {"zh is Simplified Chinese", &cIVXLanguageManager::GetISO639LanguageIDFromLanguageCode, "zh", true,
         17},
        {"fr is French", &cIVXLanguageManager::GetISO639LanguageIDFromLanguageCode, "Fr", true, 3},
        {"pt is Portuguese", &cIVXLanguageManager::GetISO639LanguageIDFromLanguageCode, "pt", true, 14},
        {"unknown code", &cIVXLanguageManager::GetISO639LanguageIDFromLanguageCode, "xx", false, 1},
        {"empty code", &cIVXLanguageManager::GetISO639LanguageIDFromLanguageCode, "", false, 1},
        {"local English", &cIVXLanguageManager::GetLanguageIDFromLanguageLocalName, "english", true, 1},
        {"local Untranslated", &cIVXLanguageManager::GetLanguageIDFromLanguageLocalName, "Untranslated", true,
         10},
        {"local Portugues", &cIVXLanguageManager::GetLanguageIDFromLanguageLocalName, "PORTUGUES", true, 14},
        {"unknown local name", &cIVXLanguageManager::GetLanguageIDFromLanguageLocalName, "Klingon", false, 1},
        {"unknown English name", &cIVXLanguageManager::GetLanguageIDFromLanguageEnglishName, "Klingon", false,
         1},
        {"either finds a local name", &cIVXLanguageManager::GetLanguageIDFromEitherEnglishOrLocalName,
         "Deutsch", true, 4},
        {"either finds an English name", &cIVXLanguageManager::GetLanguageIDFromEitherEnglishOrLocalName,
         "german", true, 4},
        {"either finds neither", &cIVXLanguageManager::GetLanguageIDFromEitherEnglishOrLocalName, "Klingon",
         false, 1},
        {"prefix is no match", &cIVXLanguageManager::GetLanguageIDFromLanguageEnglishName, "Engl", false, 1},
        {"unknown country", &cIVXLanguageManager::GetCountryIDFromCountryEnglishName, "Atlantis", false, 54},
        {"UnitedStates is no country name", &cIVXLanguageManager::GetCountryIDFromCountryLocalName,
         "UnitedStates", false, 54},
        {"unknown country code", &cIVXLanguageManager::GetISO3166CountryIDFromCountryCode, "zz", false, 54},
        {"the Holy See has no code", &cIVXLanguageManager::GetISO3166CountryIDFromCountryCode, "", false, 54},
    };
    cIVXLanguageManager& manager = M();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so that the fallback id on a miss must come from this call and not
        // from the one before.
        uint32_t id = kNoEntry;
        EXPECT_EQ((manager.*c.lookUp)(cKJString(c.text), id), c.found);
        EXPECT_EQ(id, c.id);
    }
}

TEST_F(cKJLanguageManagerTest, IdsOutsideTheTablesGiveDefaults) {
    // 45 is the first id past the table and 0xFFFFFFFF the largest possible. 0 is left out because
    // it stands for the current language and is valid.
    for (const uint32_t languageId : {45u, 100u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(languageId);
        cKJString text("stale");
        EXPECT_FALSE(M().GetLanguageEnglishName(text, languageId));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(M().GetLanguageDirectoryName(text, languageId));
        text = "stale";
        EXPECT_FALSE(M().GetLanguageLocalName(text, languageId));
        EXPECT_EQ(text, "Untranslated");
        text = "stale";
        EXPECT_FALSE(M().GetISO639LanguageCodeFromLanguageID(text, languageId));
        EXPECT_EQ(text, "");
        text = "stale";
        EXPECT_FALSE(M().GetLanguageRuntimeLibraryName(text, languageId));
        // A failure here leaves the caller's text as it was, whereas the English name and ISO code
        // calls clear it.
        EXPECT_EQ(text, "stale");
        EXPECT_EQ(M().GetSystemLanguageFromLanguage(languageId), 1u);
        // An unknown id is its own alias, unlike the system language and default country, which
        // fall back to fixed values.
        EXPECT_EQ(M().GetLanguageIDAlias(languageId), languageId);
        EXPECT_EQ(M().GetDefaultCountryForLanguage(languageId), 54u);
    }
    for (const uint32_t countryId : {57u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(countryId);
        cKJString text("stale");
        EXPECT_FALSE(M().GetCountryEnglishName(text, countryId));
        // The fallback is spelled without a space, unlike the table's "United States". The reverse
        // look-up does not accept it, so this text cannot be turned back into an id.
        EXPECT_EQ(text, "UnitedStates");
        text = "stale";
        EXPECT_FALSE(M().GetCountryLocalName(text, countryId));
        EXPECT_EQ(text, "UnitedStates");
        text = "stale";
        EXPECT_FALSE(M().GetISO3166CountryCodeFromCountryID(text, countryId));
        EXPECT_EQ(text, "");
        EXPECT_EQ(M().GetPrimaryLanguageForCountry(countryId), 0u);
    }
}

TEST_F(cKJLanguageManagerTest, SystemLanguageIdsMapToLanguages) {
    for (const SystemLanguageRow& row : kSystemLanguageRows) {
        for (const uint32_t systemLanguage : row.systemLanguages) {
            SCOPED_TRACE(systemLanguage);
            EXPECT_EQ(M().GetLanguageFromSystemLanguage(systemLanguage), row.language);
        }
    }
    struct Case {
        uint32_t systemLanguage;
        uint32_t language;
    };
    // Unknown ids give English; only the low 16 bits count.
    const Case kCases[] = {{0x0409, 1}, {0x1009, 1},     {0x0000, 1},
                           {0x0C0B, 1}, {0x00010407, 4}, {0xFFFF0416, 35}};
    // 0x0C0B shares its low byte with Finnish 0x040B and still gives 1, so all 16 low bits have to
    // match. 0x00010407 is reduced to 0x0407 and gives German (4).
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.systemLanguage);
        EXPECT_EQ(M().GetLanguageFromSystemLanguage(c.systemLanguage), c.language);
    }
    EXPECT_EQ(M().GetCurrentSystemLanguage(), 1u);
}

TEST_F(cKJLanguageManagerTest, ZeroStandsForTheCurrentLanguageAndCountry) {
    EXPECT_EQ(M().GetCurrentLanguage(), 1u);
    EXPECT_EQ(M().GetCurrentCountry(), 54u);
    // Succeeds and leaves English current.
    EXPECT_TRUE(M().SetCurrentLanguage(0));
    EXPECT_EQ(M().GetCurrentLanguage(), 1u);

    // Language 25 and country 52 are useful here because their values differ from the fallbacks:
    // system id 0x0422 instead of 1, alias 13 instead of its own id, default country 52 instead of
    // 54. Passing 0 below can only give these results by resolving to the current values.
    EXPECT_TRUE(M().SetCurrentLanguage(25));
    EXPECT_TRUE(M().SetCurrentCountry(52));
    cKJString text;
    EXPECT_TRUE(M().GetLanguageEnglishName(text, 0));
    EXPECT_EQ(text, "Ukranian");
    EXPECT_TRUE(M().GetISO639LanguageCodeFromLanguageID(text, 0));
    EXPECT_EQ(text, "uk");
    EXPECT_EQ(M().GetSystemLanguageFromLanguage(0), 0x0422u);
    EXPECT_EQ(M().GetLanguageIDAlias(0), 13u);
    EXPECT_EQ(M().GetDefaultCountryForLanguage(0), 52u);
    EXPECT_TRUE(M().GetCountryEnglishName(text, 0));
    EXPECT_EQ(text, "Ukraine");
    EXPECT_TRUE(M().GetISO3166CountryCodeFromCountryID(text, 0));
    EXPECT_EQ(text, "ua");
    EXPECT_EQ(M().GetPrimaryLanguageForCountry(0), 25u);

    // Setting 0 selects country 54. It neither keeps 52 nor takes the default country of the
    // current language, which is 52 for language 25.
    EXPECT_TRUE(M().SetCurrentCountry(0));
    EXPECT_EQ(M().GetCurrentCountry(), 54u);
    // Any country number is stored.
    EXPECT_TRUE(M().SetCurrentCountry(999));
    EXPECT_EQ(M().GetCurrentCountry(), 999u);
    // 0 now resolves to 999, which lies outside the table, so even the current country can have no
    // name.
    EXPECT_FALSE(M().GetCountryEnglishName(text, 0));
    EXPECT_EQ(M().GetCurrentSystemCountry(), 0xFFFFFFFFu);
    // Switching to a country is not limited to table ids, in line with SetCurrentCountry storing
    // 999.
    EXPECT_TRUE(M().CanSwitchToCountry(12345));
}

TEST_F(cKJLanguageManagerTest, AvailableSetRestrictsSwitching) {
    // Added out of order, with a repeat and an id past the table, to show that the set comes back
    // as 3, 4: ascending and without duplicates.
    M().AddAvailableLanguage(4);
    M().AddAvailableLanguage(3);
    M().AddAvailableLanguage(45); // ignored
    M().AddAvailableLanguage(4);

    ilist<uint32_t> ids;
    M().GetAllAvailableLanguagesIntoIntList(ids);
    EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), (std::vector<uint32_t>{3, 4}));
    // The old entry must be gone afterwards, since the call replaces the list's content and does
    // not append to it.
    ilist<cKJString> names{cKJString("stale")};
    M().GetAllAvailableLanguagesIntoStringList(names);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
              (std::vector<std::string>{"French", "German"}));

    // Once the set holds any language, those outside it are refused and the current language stays
    // as it was.
    EXPECT_FALSE(M().SetCurrentLanguage(5));
    EXPECT_EQ(M().GetCurrentLanguage(), 1u);
    EXPECT_FALSE(M().CanSwitchToLanguage(45));
    EXPECT_TRUE(M().SetCurrentLanguage(4));
    EXPECT_EQ(M().GetCurrentLanguage(), 4u);

    // Each call moves id to the next available language above it, so a walk starts at 0: here 0,
    // 3, 4 and then false.
    uint32_t id = 0;
    EXPECT_TRUE(M().GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 3u);
    EXPECT_TRUE(M().GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 4u);
    EXPECT_FALSE(M().GetNextAvailableLanguage(id));
    // After the last language id ends up somewhere past the table. The exact value is left open,
    // so a loop should stop on the return value.
    EXPECT_GT(id, 44u);

    // Removing 3 a second time has no effect. Removing 4 then empties the set.
    M().RemoveAvailableLanguage(3);
    M().RemoveAvailableLanguage(3);
    M().RemoveAvailableLanguage(4);
    M().GetAllAvailableLanguagesIntoIntList(ids);
    EXPECT_TRUE(ids.empty());
    M().GetAllAvailableLanguagesIntoStringList(names);
    // An empty set means no restriction. The id list is empty in that state, but the name list
    // holds all 44 languages, so the two lists do not correspond here.
    ASSERT_EQ(names.size(), 44u);
    EXPECT_EQ(names.front(), "English");
    EXPECT_EQ(names.back(), "Vietnamese");

    // With no restriction the walk covers the whole table, so 43 is followed by 44 and then the
    // end.
    id = 43;
    EXPECT_TRUE(M().GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 44u);
    EXPECT_FALSE(M().GetNextAvailableLanguage(id));
    EXPECT_GT(id, 44u);
    // Adding 1 to this value would wrap to 0 and start the walk again at the first language. The
    // call has to fail and leave id alone.
    id = 0xFFFFFFFF;
    EXPECT_FALSE(M().GetNextAvailableLanguage(id));
    EXPECT_EQ(id, 0xFFFFFFFFu);
}

TEST_F(cKJLanguageManagerTest, LanguageWithoutRuntimeNameBecomesCurrentAndFails) {
    // With an empty available set 45 is not refused. It becomes current, and the call returns
    // false because the language has no runtime name. So false does not always mean that nothing
    // changed, unlike the refusal of language 5 in AvailableSetRestrictsSwitching.
    EXPECT_FALSE(M().SetCurrentLanguage(45));
    EXPECT_EQ(M().GetCurrentLanguage(), 45u);
    EXPECT_EQ(M().GetLanguageUtility(0), M().GetLanguageUtility(45));
}

TEST_F(cKJLanguageManagerTest, OwnUtilityFollowsTheCurrentLanguageAndCountry) {
    // The manager owns one utility, for its current language. Asking with 0 or with the current id
    // returns it; another id gives null.
    cIVXLanguageUtility* english = M().GetLanguageUtility(0);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(M().GetLanguageUtility(1), english);
    EXPECT_EQ(M().GetLanguageUtility(3), nullptr);
    cKJString separator;
    EXPECT_TRUE(english->GetDecimalSeparator(separator));
    EXPECT_EQ(separator, ".");
    EXPECT_EQ(english->GetMeasurementSystem(), 0);

    EXPECT_TRUE(M().SetCurrentLanguage(3));
    EXPECT_TRUE(M().SetCurrentCountry(17));
    cIVXLanguageUtility* french = M().GetLanguageUtility(3);
    // The same object now answers for French, so a pointer obtained earlier changes its answers
    // when the language is switched. The old id 1 no longer finds it.
    EXPECT_EQ(french, english);
    EXPECT_EQ(M().GetLanguageUtility(1), nullptr);
    EXPECT_TRUE(french->GetDecimalSeparator(separator));
    EXPECT_EQ(separator, ",");
    EXPECT_EQ(french->GetMeasurementSystem(), 1);
}

TEST_F(cKJLanguageManagerTest, NewUtilityKeepsTheLanguageAsGiven) {
    // The raw pointer is written straight into the holder's slot, without going through an
    // assignment of the holder itself.
    cKJAutoRefCount<cIVXLanguageUtility> german;
    *german.AsPPTypeParam() = M().GetNewLanguageUtility(4);
    ASSERT_NE(german.operator->(), nullptr);
    cKJString separator;
    EXPECT_TRUE(german->GetDecimalSeparator(separator));
    EXPECT_EQ(separator, ",");
    // Language 4 brings the decimal comma, while the measurement system stays at 0, the value
    // English gives with country 54.
    EXPECT_EQ(german->GetMeasurementSystem(), 0);
    // A separate object, so the manager's own utility still serves English.
    EXPECT_NE(german.operator->(), M().GetLanguageUtility(0));

    // 0 is not the current language here: the new utility answers with the fallbacks.
    cKJAutoRefCount<cIVXLanguageUtility> unset;
    *unset.AsPPTypeParam() = M().GetNewLanguageUtility(0);
    EXPECT_FALSE(unset->GetDecimalSeparator(separator));
}

TEST_F(cKJLanguageManagerTest, MoneyPassesUnchanged) {
    EXPECT_EQ(M().GetExchangeRateForLocale(3), 1.0f);
    // The call is accepted but has no effect: the rate reads 1.0 before and after.
    M().SetExchangeRateForLocale(2.5f, 3);
    EXPECT_EQ(M().GetExchangeRateForLocale(3), 1.0f);
    int32_t small = 0;
    // The braces fix the argument type and so select the 32-bit overload. Below, int64_t selects
    // the 64-bit one, with amounts that do not fit into 32 bits, so a detour through the narrower
    // type would change them.
    EXPECT_TRUE(M().ConvertMoneyFromLocaleToLocale(int32_t{-1234}, 1, small, 19));
    EXPECT_EQ(small, -1234);
    EXPECT_TRUE(M().ConvertMoneyFromBaseToLocale(int32_t{77}, small, 19));
    EXPECT_EQ(small, 77);
    int64_t large = 0;
    EXPECT_TRUE(M().ConvertMoneyFromLocaleToLocale(int64_t{-5000000000}, 54, large, 53));
    EXPECT_EQ(large, -5000000000);
    EXPECT_TRUE(M().ConvertMoneyFromBaseToLocale(int64_t{5000000000}, large, 53));
    EXPECT_EQ(large, 5000000000);
}

TEST(cKJLanguageManager, ServiceAnswersItsTwoInterfaces) {
    cKJAutoRefCount<cIVXUnknown> object(VXCOM_CreatecKJLanguageManager());
    EXPECT_EQ(VXCOM_cKJLanguageManagerCLSID(), 0xA3024279u);

    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(object->QueryInterface(cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(service->GetServiceID(), 0x441E5070u);
    EXPECT_EQ(service->GetServicePriority(), -3000000);
    EXPECT_EQ(service->GetServiceTickPriority(), -3000000);
    EXPECT_TRUE(service->Init());
    EXPECT_TRUE(service->Shutdown());

    cKJAutoRefCount<cIVXLanguageManager> manager;
    // The interface id is spelled out as a number, so a change to its value fails here. The query
    // also comes after Shutdown, and the manager still answers with language 1.
    ASSERT_TRUE(service->QueryInterface(0x0054B7D5, manager.AsPPVoidParam()));
    EXPECT_EQ(manager->GetCurrentLanguage(), 1u);

    // Even cIVXUnknown is refused, although the factory's result is held as that type.
    for (const uint32_t iid : {cIVXUnknown::kIID, cIVXLanguageUtility::kIID, 0u}) {
        SCOPED_TRACE(iid);
        // An arbitrary non-null marker: a refused query must leave the output pointer as it was
        // and not set it to null.
        void* out = &object;
        EXPECT_FALSE(manager->QueryInterface(iid, &out));
        EXPECT_EQ(out, &object);
    }
}

// Builds a locale named after a runtime name ("fra") whose numbers use a decimal comma, so that setting
// French reaches the host's locale categories; German's runtime name stays unknown to the host.
class cKJLanguageManagerLocaleTest : public cKJLanguageManagerTest {
protected:
    void SetUp() override {
        const char* previous = std::getenv("LOCPATH");
        // Kept apart from the value, because a variable that was unset must be unset again
        // afterwards and not set to an empty string.
        mHadLocPath = previous != nullptr;
        if (mHadLocPath) {
            // Copied into a string, since the pointer from getenv may stop being valid once setenv
            // changes the variable below.
            mLocPath = previous;
        }
        // The quotes keep paths with spaces together as single arguments. The output directory is
        // named "fra", because the host looks a locale up by its directory name under LOCPATH.
        const std::string command = "localedef -f UTF-8 -i '" + vx::testing::DataPath("comma_numeric.def") +
                                    "' '" + (mDir / "fra") + "' >/dev/null 2>&1";
        // localedef fails its status for the categories the definition leaves out.
        [[maybe_unused]] const int status = std::system(command.c_str());
        setenv("LOCPATH", mDir.Path().c_str(), 1);
        // Activating the locale is the real test of whether it was built, as the exit status says
        // nothing reliable. If this fails, googletest skips the test body but still runs TearDown.
        if (std::setlocale(LC_NUMERIC, "fra") == nullptr) {
            FAIL() << "localedef could not build the test locale";
        }
        // The trial changed the whole process, so the category goes back to "C" before the test
        // starts.
        std::setlocale(LC_NUMERIC, "C");
    }

    void TearDown() override {
        // mDir lives until the fixture is destroyed, which happens after TearDown, so the process
        // leaves the test locale while its directory still exists.
        std::setlocale(LC_ALL, "C");
        if (mHadLocPath) {
            setenv("LOCPATH", mLocPath.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }

    // A null name queries the category without changing it. The result is copied because a later
    // setlocale call may overwrite the returned storage.
    static std::string Category(int category) { return std::setlocale(category, nullptr); }

    // printf takes its decimal separator from LC_NUMERIC, so the result shows the locale really in
    // force: 1234.5 would become "1234,50" under the test locale.
    static std::string Formatted(double value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.2f", value);
        return buffer;
    }

    vx::testing::TempDir mDir;
    bool mHadLocPath = false;
    std::string mLocPath;
};

TEST_F(cKJLanguageManagerLocaleTest, NumericCategoryStaysC) {
    // Even a numeric category that someone else moved returns to "C".
    std::setlocale(LC_NUMERIC, "fra");
    EXPECT_TRUE(M().SetCurrentLanguage(3));
    // These categories follow the language's runtime name. LC_NUMERIC and LC_CTYPE are expected to
    // stay at "C", so number text keeps its decimal point.
    EXPECT_EQ(Category(LC_COLLATE), "fra");
    EXPECT_EQ(Category(LC_MONETARY), "fra");
    EXPECT_EQ(Category(LC_TIME), "fra");
    EXPECT_EQ(Category(LC_NUMERIC), "C");
    EXPECT_EQ(Category(LC_CTYPE), "C");
    EXPECT_EQ(Formatted(1234.5), "1234.50");
    // With a decimal comma in force, strtod would stop at the point and return 2.
    EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
}

TEST_F(cKJLanguageManagerLocaleTest, LocaleTheHostLacksChangesNothing) {
    // French comes first to move the categories away from "C". Otherwise a failed switch that left
    // them alone would look the same as one that reset them.
    EXPECT_TRUE(M().SetCurrentLanguage(3));
    // "deu" does not exist here: the switch happens, the host's categories stay as they were.
    EXPECT_TRUE(M().SetCurrentLanguage(4));
    EXPECT_EQ(M().GetCurrentLanguage(), 4u);
    EXPECT_EQ(Category(LC_COLLATE), "fra");
    EXPECT_EQ(Category(LC_TIME), "fra");
    EXPECT_EQ(Category(LC_NUMERIC), "C");
    EXPECT_EQ(Formatted(0.5), "0.50");
    // Neither does a language without a runtime name.
    EXPECT_FALSE(M().SetCurrentLanguage(45));
    // Still French: language 45 has become current by now, but it offers no name to try on the
    // host.
    EXPECT_EQ(Category(LC_MONETARY), "fra");
}

} // namespace
