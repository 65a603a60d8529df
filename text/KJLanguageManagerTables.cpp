/*
 * Holds the fixed language and country data and answers look-ups into it by id. A language or
 * country id is a one-based position in its array, so finding a row is a range check and an index,
 * while the sparse host language ids are found by scanning a third table. Rows refer to each other
 * by id: a language row ends with a language id and a country id, a country row with a language
 * id, and a caller follows them through the finders. The tables are constant, so returned pointers
 * stay valid for the whole run and calls need no order.
 */
#include "text/internal/KJLanguageManagerTables.h"

#include <array>

#include "text/KJLanguageManager.h"

namespace vx::text {

namespace {

// Fills the host id column of the languages that have none: 24, 31, 36 to 41 and 43.
// kSystemLanguages leads to none of these either, so a host id cannot select them: 0x0C0C gives 3,
// not 37.
constexpr uint32_t kNoSystemLanguage = cIVXLanguageManager::kNoSystemLanguage;

// Indexed by language id - 1. The spellings are data that stored settings and the localised data
// folders depend on ("Ukranian", "FranÇais", "Portugues"), and so are the ISO codes as they stand
// ("uk" for UK English, "iw", "al", "gr", "sp").
constexpr std::array<sLanguageEntry, cIVXLanguageManager::kLanguageCount> kLanguages = {{
    {"English", "English", "en", "enu", 0x0409, 1, 54},                   // 1
    {"UK English", "English", "uk", "eng", 0x0809, 1, 53},                // 2
    {"French", "FranÇais", "fr", "fra", 0x040C, 3, 17},                   // 3
    {"German", "Deutsch", "de", "deu", 0x0407, 4, 19},                    // 4
    {"Italian", "Italiano", "it", "ita", 0x0410, 5, 30},                  // 5
    {"Spanish", "Español", "es", "esn", 0x040A, 6, 45},                   // 6
    {"Dutch", "Nederlands", "nl", "nld", 0x0413, 7, 34},                  // 7
    {"Danish", "Dansk", "da", "dan", 0x0406, 8, 14},                      // 8
    {"Swedish", "Svensk", "sv", "sve", 0x041D, 9, 46},                    // 9
    {"Norwegian", "Untranslated", "no", "norwegian", 0x0414, 10, 36},     // 10
    {"Finnish", "Suomi", "fi", "fin", 0x040B, 11, 16},                    // 11
    {"Hebrew", "Untranslated", "iw", "hebrew", 0x040D, 12, 29},           // 12
    {"Russian", "Untranslated", "ru", "rus", 0x0419, 13, 41},             // 13
    {"Portuguese", "Portugues", "pt", "ptg", 0x0816, 14, 39},             // 14
    {"Japanese", "Untranslated", "ja", "jpn", 0x0411, 15, 31},            // 15
    {"Polish", "Untranslated", "pl", "plk", 0x0415, 16, 38},              // 16
    {"Simplified Chinese", "Untranslated", "zh", "chs", 0x0804, 17, 10},  // 17
    {"Traditional Chinese", "Untranslated", "zh", "cht", 0x0404, 18, 22}, // 18
    {"Thai", "Untranslated", "th", "thai", 0x041E, 19, 50},               // 19
    {"Korean", "Untranslated", "ko", "kor", 0x0412, 20, 32},              // 20
    {"Hindi", nullptr, "hi", "hindi", 0x0439, 21, 25},                    // 21
    {"Arabic", nullptr, "ar", "arabic", 0x0401, 22, 26},                  // 22
    {"Bulgarian", nullptr, "bg", "rus", 0x0402, 13, 7},                   // 23
    {"Cyrillic", nullptr, "ru", "rus", kNoSystemLanguage, 13, 41},        // 24
    {"Ukranian", nullptr, "uk", "rus", 0x0422, 13, 52},                   // 25
    {"Czech", nullptr, "cs", "csy", 0x0405, 26, 13},                      // 26
    {"Greek", nullptr, "el", "ell", 0x0408, 27, 20},                      // 27
    {"Hungarian", nullptr, "hu", "hun", 0x040E, 28, 23},                  // 28
    {"Icelandic", nullptr, "is", "isl", 0x040F, 29, 24},                  // 29
    {"Romanian", nullptr, "ro", "romanian", 0x0418, 30, 40},              // 30
    {"Latin", nullptr, "la", "latin", kNoSystemLanguage, 31, 30},         // 31
    {"Slovak", nullptr, "sk", "sky", 0x041B, 32, 43},                     // 32
    {"Albanian", nullptr, "al", "albanian", 0x041C, 33, 1},               // 33
    {"Turkish", nullptr, "tr", "trk", 0x041F, 34, 51},                    // 34
    {"Brazilian Portuguese", "Portugues", "pt", "ptb", 0x0416, 35, 6},    // 35
    {"Swiss French", nullptr, "fr", "frs", kNoSystemLanguage, 3, 47},     // 36
    {"Canadian French", nullptr, "fr", "frc", kNoSystemLanguage, 3, 8},   // 37
    {"Belgian French", nullptr, "fr", "frb", kNoSystemLanguage, 3, 5},    // 38
    {"Swiss German", nullptr, "gr", "des", kNoSystemLanguage, 4, 47},     // 39
    {"Swiss Italian", nullptr, "it", "its", kNoSystemLanguage, 5, 47},    // 40
    {"Belgian Dutch", nullptr, "nl", "nlb", kNoSystemLanguage, 7, 5},     // 41
    {"Mexican Spanish", nullptr, "sp", "esm", 0x080A, 6, 33},             // 42
    {"Tagalog", nullptr, "tl", "tagalog", kNoSystemLanguage, 43, 37},     // 43
    {"Vietnamese", nullptr, "vi", "vietnamese", 0x042A, 44, 55},          // 44
}};

// Indexed by country id - 1; the English name is also the local one.
constexpr std::array<sCountryEntry, cIVXLanguageManager::kCountryCount> kCountries = {{
    {"Albania", "al", 0},         // 1
    {"Argentina", "ar", 6},       // 2
    {"Australia", "au", 2},       // 3
    {"Austria", "at", 4},         // 4
    {"Belgium", "be", 38},        // 5
    {"Brazil", "br", 35},         // 6
    {"Bulgaria", "bg", 23},       // 7
    {"Canada", "ca", 1},          // 8
    {"Chile", "cl", 6},           // 9
    {"China", "cn", 17},          // 10
    {"Colombia", "co", 6},        // 11
    {"Cuba", "cu", 6},            // 12
    {"Czech Republic", "cz", 26}, // 13
    {"Denmark", "dk", 8},         // 14
    {"Egypt", "eg", 1},           // 15
    {"Finland", "fi", 11},        // 16
    {"France", "fr", 0},          // 17
    {"Georgia", "ge", 13},        // 18
    {"Germany", "de", 4},         // 19
    {"Greece", "gr", 27},         // 20
    {"Holy See", nullptr, 0},     // 21
    {"Hong Kong", "hk", 18},      // 22
    {"Hungray", "hu", 28},        // 23
    {"Iceland", "is", 29},        // 24
    {"India", "in", 1},           // 25
    {"Iran", "ir", 22},           // 26
    {"Iraq", "iq", 22},           // 27
    {"Ireland", "ie", 2},         // 28
    {"Israel", "il", 12},         // 29
    {"Italy", "it", 5},           // 30
    {"Japan", "jp", 15},          // 31
    {"Korea", "kr", 20},          // 32
    {"Mexico", "mx", 42},         // 33
    {"Netherlands", "nl", 7},     // 34
    {"New Zealand", "nz", 2},     // 35
    {"Norway", "no", 10},         // 36
    {"Philippines", "ph", 43},    // 37
    {"Poland", "pl", 16},         // 38
    {"Portugal", "pt", 14},       // 39
    {"Romania", "ro", 30},        // 40
    {"Russia", "ru", 13},         // 41
    {"Singapore", "sg", 17},      // 42
    {"Slovakia", "sk", 32},       // 43
    {"Slovenia", "si", 1},        // 44
    {"Spain", "es", 6},           // 45
    {"Sweden", "se", 9},          // 46
    {"Switzerland", "ch", 2},     // 47
    {"Syria", "sy", 1},           // 48
    {"Taiwan", "tw", 18},         // 49
    {"Thailand", "th", 19},       // 50
    {"Turkey", "tr", 0},          // 51
    {"Ukraine", "ua", 25},        // 52
    {"United Kingdom", "gb", 2},  // 53
    {"United States", "us", 1},   // 54
    {"Vietnam", "vn", 44},        // 55
    {"Yugoslavia", "yu", 32},     // 56
}};

// Many host ids may share one language: 0x0407, 0x0807, 0x0C07, 0x1007 and 0x1407 all give 4. The
// way back is therefore not in this table but in the host id column of kLanguages, which holds a
// single id per language, 0x0407 for 4.
struct sSystemLanguageEntry {
    // The low ten bits are the primary language and the upper six the sub-language, as in a
    // Windows LANGID: 0x080A is primary 0x0A with sub-language 2.
    uint16_t systemLanguage;
    // A one-based id that must have a row in kLanguages. It must not be 0, which the search
    // returns for a host id it does not find.
    uint32_t language;
};

// Host language ids with their sub-languages. Ids missing here, among them 0x0409, map to English.
constexpr sSystemLanguageEntry kSystemLanguages[] = {
    {0x0401, 22}, {0x0801, 22}, {0x0C01, 22}, {0x1001, 22}, {0x1401, 22}, {0x1801, 22}, {0x1C01, 22},
    {0x2001, 22}, {0x2401, 22}, {0x2801, 22}, {0x2C01, 22}, {0x3001, 22}, {0x3401, 22}, {0x3801, 22},
    {0x3C01, 22}, {0x4001, 22}, {0x0402, 23}, {0x0404, 18}, {0x0C04, 18}, {0x0804, 17}, {0x1004, 17},
    {0x1404, 17}, {0x0405, 26}, {0x0406, 8},  {0x0407, 4},  {0x0807, 4},  {0x0C07, 4},  {0x1007, 4},
    {0x1407, 4},  {0x0408, 27}, {0x0809, 2},  {0x0C09, 2},  {0x1409, 2},  {0x1809, 2},  {0x1C09, 2},
    {0x2009, 2},  {0x2409, 2},  {0x2809, 2},  {0x2C09, 2},  {0x3009, 2},  {0x3409, 2},  {0x040A, 6},
    {0x0C0A, 6},  {0x100A, 6},  {0x140A, 6},  {0x180A, 6},  {0x1C0A, 6},  {0x200A, 6},  {0x240A, 6},
    {0x280A, 6},  {0x2C0A, 6},  {0x300A, 6},  {0x340A, 6},  {0x380A, 6},  {0x3C0A, 6},  {0x400A, 6},
    {0x440A, 6},  {0x480A, 6},  {0x4C0A, 6},  {0x500A, 6},  {0x080A, 42}, {0x040B, 11}, {0x040C, 3},
    {0x080C, 3},  {0x0C0C, 3},  {0x100C, 3},  {0x140C, 3},  {0x180C, 3},  {0x040D, 12}, {0x040E, 28},
    {0x040F, 29}, {0x0410, 5},  {0x0810, 5},  {0x0411, 15}, {0x0412, 20}, {0x0812, 20}, {0x0413, 7},
    {0x0813, 7},  {0x0414, 10}, {0x0814, 10}, {0x0415, 16}, {0x0416, 35}, {0x0816, 14}, {0x0418, 30},
    {0x0419, 13}, {0x041B, 32}, {0x041C, 33}, {0x041D, 9},  {0x081D, 9},  {0x041E, 19}, {0x041F, 34},
    {0x0422, 25}, {0x042A, 44}, {0x0439, 21},
};

} // namespace

// Gives a pointer into the table, or null for an id without a row, so callers test it before use.
// A row that is found can still hold a null local name, as 21 (Hindi) does, and that field needs
// its own test.
const sLanguageEntry* FindLanguageEntry(uint32_t languageId) {
    // Id 0 has to be refused here, because the unsigned subtraction below would wrap round to a
    // huge index. The upper bound is the declared array size, not the number of rows written:
    // raising kLanguageCount without adding a row would let the new id through to a
    // value-initialised entry.
    if (languageId < 1 || languageId > kLanguages.size()) {
        return nullptr;
    }
    return &kLanguages[languageId - 1];
}

// Follows the same rules as FindLanguageEntry. A row that is found may lack an ISO code (21, Holy
// See, has null), and its language may be 0, for which FindLanguageEntry returns null.
const sCountryEntry* FindCountryEntry(uint32_t countryId) {
    if (countryId < 1 || countryId > kCountries.size()) {
        return nullptr;
    }
    // Country 54 reads element 53, the United States. Inserting a row in the middle would shift
    // every later id, including those that the language rows refer to.
    return &kCountries[countryId - 1];
}

// Returns 0 for a host id that is not listed. The fall-back to English is not applied here, so a
// caller must turn 0 into language 1 itself; 0x0409 takes that path too.
uint32_t FindLanguageOfSystemLanguage(uint16_t systemLanguage) {
    // The rows are not sorted by host id (0x0C04 stands before 0x0804), so a binary search would
    // miss entries. Each host id occurs once, which makes the first match the only one.
    for (const sSystemLanguageEntry& entry : kSystemLanguages) {
        // All sixteen bits must match; there is no second try with the primary language alone.
        // 0x080A gives 42 while 0x0C0A gives 6, and an unlisted sub-language such as 0x540A gives
        // 0.
        if (entry.systemLanguage == systemLanguage) {
            return entry.language;
        }
    }
    return 0;
}

} // namespace vx::text
