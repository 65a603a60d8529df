#include "text/KJLanguageManagerService.h"

#include "shell/Win32CodePage.h"
#include "text/internal/KJLanguageManagerTables.h"

using vx::text::FindCountryEntry;
using vx::text::FindLanguageEntry;

namespace {

constexpr const char* kUnknownCountryName = "UnitedStates";
// The utility's comparison flag: false compares without regard to case.
constexpr bool kCaseSensitive = false;

} // namespace

uint32_t cKJLanguageManager::GetCurrentSystemLanguage() {
    return GetLanguageFromSystemLanguage(GetUserDefaultLCID() & 0xFFFF);
}

uint32_t cKJLanguageManager::GetSystemLanguageFromLanguage(uint32_t languageId) {
    const vx::text::sLanguageEntry* entry = FindLanguageEntry(ResolveLanguage(languageId));
    return entry != nullptr ? entry->systemLanguage : kNoSystemLanguage;
}

uint32_t cKJLanguageManager::GetLanguageFromSystemLanguage(uint32_t systemLanguageId) {
    const uint32_t languageId =
        vx::text::FindLanguageOfSystemLanguage(static_cast<uint16_t>(systemLanguageId));
    return languageId != 0 ? languageId : kLanguageEnglish;
}

bool cKJLanguageManager::GetLanguageRuntimeLibraryName(cIVXString& name, uint32_t languageId) {
    const vx::text::sLanguageEntry* entry = FindLanguageEntry(ResolveLanguage(languageId));
    if (entry == nullptr) {
        return false;
    }
    name.FromChar(entry->runtimeName);
    return true;
}

bool cKJLanguageManager::GetLanguageDirectoryName(cIVXString& name, uint32_t languageId) {
    GetLanguageEnglishName(name, languageId);
    return name.Strlen() != 0;
}

bool cKJLanguageManager::GetLanguageEnglishName(cIVXString& name, uint32_t languageId) {
    const vx::text::sLanguageEntry* entry = FindLanguageEntry(ResolveLanguage(languageId));
    name.FromChar(entry != nullptr ? entry->englishName : "");
    return entry != nullptr;
}

bool cKJLanguageManager::GetLanguageLocalName(cIVXString& name, uint32_t languageId) {
    const vx::text::sLanguageEntry* entry = FindLanguageEntry(ResolveLanguage(languageId));
    const bool found = entry != nullptr && entry->localName != nullptr;
    name.FromChar(found ? entry->localName : kUntranslated);
    ConvertUTF8ToFrameworkEncoding(name);
    return found;
}

bool cKJLanguageManager::GetLanguageEnglishNameFromLanguageID(cIVXString& name, uint32_t languageId) {
    return GetLanguageEnglishName(name, languageId);
}

bool cKJLanguageManager::GetLanguageLocalNameFromLanguageID(cIVXString& name, uint32_t languageId) {
    return GetLanguageLocalName(name, languageId);
}

// The reverse look-ups go through the virtual forward operations, so that a derived manager's names are
// found as well, and compare as the current language's utility does. The lowest matching id wins: "uk"
// is UK English, not Ukrainian.
bool cKJLanguageManager::FindIdByText(const cIVXString& text, tTextGetter getter, uint32_t lastId,
                                      uint32_t defaultId, uint32_t& id) {
    cKJString candidate;
    for (uint32_t candidateId = 1; candidateId <= lastId; ++candidateId) {
        if ((this->*getter)(candidate, candidateId) &&
            mLanguageUtility.CompareStrings(text, candidate, kCaseSensitive) == 0) {
            id = candidateId;
            return true;
        }
    }
    id = defaultId;
    return false;
}

bool cKJLanguageManager::GetLanguageIDFromLanguageEnglishName(const cIVXString& name, uint32_t& languageId) {
    return FindIdByText(name, &cKJLanguageManager::GetLanguageEnglishName, kLanguageCount, kLanguageEnglish,
                        languageId);
}

bool cKJLanguageManager::GetLanguageIDFromLanguageLocalName(const cIVXString& name, uint32_t& languageId) {
    return FindIdByText(name, &cKJLanguageManager::GetLanguageLocalName, kLanguageCount, kLanguageEnglish,
                        languageId);
}

bool cKJLanguageManager::GetLanguageIDFromEitherEnglishOrLocalName(const cIVXString& name,
                                                                   uint32_t& languageId) {
    return GetLanguageIDFromLanguageEnglishName(name, languageId) ||
           GetLanguageIDFromLanguageLocalName(name, languageId);
}

uint32_t cKJLanguageManager::GetLanguageIDAlias(uint32_t languageId) {
    languageId = ResolveLanguage(languageId);
    const vx::text::sLanguageEntry* entry = FindLanguageEntry(languageId);
    return entry != nullptr ? entry->alias : languageId;
}

bool cKJLanguageManager::GetISO639LanguageCodeFromLanguageID(cIVXString& code, uint32_t languageId) {
    const vx::text::sLanguageEntry* entry = FindLanguageEntry(ResolveLanguage(languageId));
    code.FromChar(entry != nullptr ? entry->isoCode : "");
    return entry != nullptr;
}

bool cKJLanguageManager::GetISO639LanguageIDFromLanguageCode(const cIVXString& code, uint32_t& languageId) {
    return FindIdByText(code, &cKJLanguageManager::GetISO639LanguageCodeFromLanguageID, kLanguageCount,
                        kLanguageEnglish, languageId);
}

bool cKJLanguageManager::GetISO3166CountryCodeFromCountryID(cIVXString& code, uint32_t countryId) {
    const vx::text::sCountryEntry* entry = FindCountryEntry(ResolveCountry(countryId));
    const bool found = entry != nullptr && entry->isoCode != nullptr;
    code.FromChar(found ? entry->isoCode : "");
    return found;
}

bool cKJLanguageManager::GetISO3166CountryIDFromCountryCode(const cIVXString& code, uint32_t& countryId) {
    return FindIdByText(code, &cKJLanguageManager::GetISO3166CountryCodeFromCountryID, kCountryCount,
                        kCountryUnitedStates, countryId);
}

uint32_t cKJLanguageManager::GetPrimaryLanguageForCountry(uint32_t countryId) {
    const vx::text::sCountryEntry* entry = FindCountryEntry(ResolveCountry(countryId));
    return entry != nullptr ? entry->primaryLanguage : 0;
}

uint32_t cKJLanguageManager::GetDefaultCountryForLanguage(uint32_t languageId) {
    const vx::text::sLanguageEntry* entry = FindLanguageEntry(ResolveLanguage(languageId));
    return entry != nullptr ? entry->defaultCountry : kCountryUnitedStates;
}

bool cKJLanguageManager::GetCountryEnglishName(cIVXString& name, uint32_t countryId) {
    const vx::text::sCountryEntry* entry = FindCountryEntry(ResolveCountry(countryId));
    name.FromChar(entry != nullptr ? entry->englishName : kUnknownCountryName);
    return entry != nullptr;
}

bool cKJLanguageManager::GetCountryLocalName(cIVXString& name, uint32_t countryId) {
    return GetCountryEnglishName(name, countryId);
}

bool cKJLanguageManager::GetCountryIDFromCountryEnglishName(const cIVXString& name, uint32_t& countryId) {
    return FindIdByText(name, &cKJLanguageManager::GetCountryEnglishName, kCountryCount, kCountryUnitedStates,
                        countryId);
}

bool cKJLanguageManager::GetCountryIDFromCountryLocalName(const cIVXString& name, uint32_t& countryId) {
    return FindIdByText(name, &cKJLanguageManager::GetCountryLocalName, kCountryCount, kCountryUnitedStates,
                        countryId);
}
