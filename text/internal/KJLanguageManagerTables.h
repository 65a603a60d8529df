#pragma once

#include <cstdint>

namespace vx::text {

struct sLanguageEntry {
    const char* englishName;
    // Null for a language that has no local name.
    const char* localName;
    const char* isoCode;
    const char* runtimeName;
    uint32_t systemLanguage;
    uint32_t alias;
    uint32_t defaultCountry;
};

struct sCountryEntry {
    const char* englishName;
    // Null for a country that has no ISO 3166 code.
    const char* isoCode;
    // 0 for a country without one.
    uint32_t primaryLanguage;
};

// Null for an id outside 1 to the language or country count.
const sLanguageEntry* FindLanguageEntry(uint32_t languageId);
const sCountryEntry* FindCountryEntry(uint32_t countryId);

// The language of a 16-bit host language id; 0 when the table has no entry for it.
uint32_t FindLanguageOfSystemLanguage(uint16_t systemLanguage);

} // namespace vx::text
