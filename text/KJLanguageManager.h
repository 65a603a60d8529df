#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXString;
class cIVXLanguageUtility;

// The languages and countries the system knows: which are current, which the user may switch to, and
// the tables of their names, ISO codes, host language ids and run-time library locale names.
//
// Language ids run from 1 to kLanguageCount, country ids from 1 to kCountryCount. Wherever an operation
// takes a language or country id, kCurrentId (0) stands for the current one unless its comment says
// otherwise. Texts are UTF-8 framework strings.
//
// Look-ups that find no entry return false. Unlike most of the framework they still write their
// out-parameter, with the documented default: "Untranslated" for a missing local name, language 1 or
// country 54 for a failed reverse look-up, and so on, because callers show or use that default.
//
// The service is found by kServiceID and kIID. It is used from the main thread; only its reference
// count is thread-safe.
class cIVXLanguageManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0054B7D5;
    static constexpr uint32_t kServiceID = 0x441E5070;

    static constexpr uint32_t kCurrentId = 0;
    static constexpr uint32_t kLanguageCount = 44;
    static constexpr uint32_t kCountryCount = 56;
    static constexpr uint32_t kLanguageEnglish = 1;
    static constexpr uint32_t kCountryUnitedStates = 54;
    // The host id of a language that has none.
    static constexpr uint32_t kNoSystemLanguage = 1;
    // The text of a name that has no entry.
    static constexpr const char* kUntranslated = "Untranslated";

    // Both return true and do nothing else.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // The available set lists the languages the user may switch to; an empty set allows every language.
    // Ids above kLanguageCount are ignored; removing an absent id does nothing.
    virtual void AddAvailableLanguage(uint32_t languageId) = 0;
    virtual void RemoveAvailableLanguage(uint32_t languageId) = 0;

    virtual uint32_t GetCurrentLanguage() = 0;
    // 0 selects English. True when the id is already current. False, with nothing changed, when the
    // available set refuses the id. Otherwise the id becomes current (even one outside the table) and
    // the result is false only for a language without a runtime name. The run-time library's collate,
    // monetary and time categories follow the language when the host has its locale, and stay as they
    // were when it has not. Numbers are always formatted and parsed in the C locale, whatever the language.
    virtual bool SetCurrentLanguage(uint32_t languageId) = 0;
    // True when the available set is empty or holds the id.
    virtual bool CanSwitchToLanguage(uint32_t languageId) = 0;

    // The language of the user's host locale.
    virtual uint32_t GetCurrentSystemLanguage() = 0;
    // The host (Windows) language id of a language; kNoSystemLanguage when it has none.
    virtual uint32_t GetSystemLanguageFromLanguage(uint32_t languageId) = 0;
    // The language of a host language id (only its low 16 bits count); English for an unknown id.
    virtual uint32_t GetLanguageFromSystemLanguage(uint32_t systemLanguageId) = 0;
    // The run-time library's locale name ("enu", "fra" …). False, with `name` untouched, outside the
    // table.
    virtual bool GetLanguageRuntimeLibraryName(cIVXString& name, uint32_t languageId) = 0;
    // Advances `languageId` by one until the available set accepts it; true with the accepted id. False
    // once no id up to kLanguageCount is left; the id is then above kLanguageCount.
    virtual bool GetNextAvailableLanguage(uint32_t& languageId) = 0;
    // The folder name of the language's localised data (its English name); true when not empty.
    virtual bool GetLanguageDirectoryName(cIVXString& name, uint32_t languageId) = 0;
    // The English name; an empty string and false outside the table.
    virtual bool GetLanguageEnglishName(cIVXString& name, uint32_t languageId) = 0;
    // The name in the language itself; "Untranslated" and false for a language without one. Some
    // languages store "Untranslated" as their local name, and give true.
    virtual bool GetLanguageLocalName(cIVXString& name, uint32_t languageId) = 0;
    // Reverse look-ups, without regard to letter case; the lowest matching id wins. Not found: English
    // (1) and false.
    virtual bool GetLanguageIDFromLanguageEnglishName(const cIVXString& name, uint32_t& languageId) = 0;
    virtual bool GetLanguageIDFromLanguageLocalName(const cIVXString& name, uint32_t& languageId) = 0;
    // Tries the English names first, then the local names. Not found: English (1) and false; `name` is
    // never changed.
    virtual bool GetLanguageIDFromEitherEnglishOrLocalName(const cIVXString& name, uint32_t& languageId) = 0;
    // The same as GetLanguageEnglishName and GetLanguageLocalName.
    virtual bool GetLanguageEnglishNameFromLanguageID(cIVXString& name, uint32_t languageId) = 0;
    virtual bool GetLanguageLocalNameFromLanguageID(cIVXString& name, uint32_t languageId) = 0;
    // The base language of a regional one (UK English gives English, Swiss French gives French …);
    // every other id gives itself.
    virtual uint32_t GetLanguageIDAlias(uint32_t languageId) = 0;
    // The ISO 639 code as stored ("en", "uk", "iw" …); an empty string and false outside the table.
    virtual bool GetISO639LanguageCodeFromLanguageID(cIVXString& code, uint32_t languageId) = 0;
    // Reverse look-up without regard to case, lowest id first ("uk" gives 2); not found: 1 and false.
    virtual bool GetISO639LanguageIDFromLanguageCode(const cIVXString& code, uint32_t& languageId) = 0;
    // The ISO 3166 code ("us", "gb" …); an empty string and false for a country without one or outside
    // the table.
    virtual bool GetISO3166CountryCodeFromCountryID(cIVXString& code, uint32_t countryId) = 0;
    // Reverse look-up without regard to case; not found: 54 and false.
    virtual bool GetISO3166CountryIDFromCountryCode(const cIVXString& code, uint32_t& countryId) = 0;

    virtual uint32_t GetCurrentCountry() = 0;
    // 0 selects the United States; any other number is stored as given. Always true.
    virtual bool SetCurrentCountry(uint32_t countryId) = 0;
    // The country's main language; 0 for none or outside the table.
    virtual uint32_t GetPrimaryLanguageForCountry(uint32_t countryId) = 0;
    // The language's usual country; 54 outside the table.
    virtual uint32_t GetDefaultCountryForLanguage(uint32_t languageId) = 0;
    // Always 0xFFFFFFFF: the host's country is not known.
    virtual uint32_t GetCurrentSystemCountry() = 0;
    // Always true.
    virtual bool CanSwitchToCountry(uint32_t countryId) = 0;
    // The English name, which is also the local one; "UnitedStates" and false outside the table.
    virtual bool GetCountryEnglishName(cIVXString& name, uint32_t countryId) = 0;
    virtual bool GetCountryLocalName(cIVXString& name, uint32_t countryId) = 0;
    // Reverse look-ups without regard to case; not found: 54 and false.
    virtual bool GetCountryIDFromCountryEnglishName(const cIVXString& name, uint32_t& countryId) = 0;
    virtual bool GetCountryIDFromCountryLocalName(const cIVXString& name, uint32_t& countryId) = 0;

    // The manager's own utility when the language (0 = current) is the current one, else null. The
    // pointer is borrowed: no reference is added and the caller must not release it. It follows later
    // changes of the current language and country.
    virtual cIVXLanguageUtility* GetLanguageUtility(uint32_t languageId) = 0;
    // A new utility for the language as given (0 is not replaced by the current language) and country
    // 54, carrying one reference that the caller releases.
    virtual cIVXLanguageUtility* GetNewLanguageUtility(uint32_t languageId) = 0;

    // Money conversion between locales: every rate is 1, so amounts pass unchanged and the conversions
    // return true. Setting a rate does nothing.
    virtual float GetExchangeRateForLocale(uint32_t localeId) = 0;
    virtual void SetExchangeRateForLocale(float rate, uint32_t localeId) = 0;
    virtual bool ConvertMoneyFromBaseToLocale(int32_t amount, int32_t& localeAmount, uint32_t localeId) = 0;
    virtual bool ConvertMoneyFromBaseToLocale(int64_t amount, int64_t& localeAmount, uint32_t localeId) = 0;
    virtual bool ConvertMoneyFromLocaleToLocale(int32_t amount, uint32_t sourceLocaleId,
                                                int32_t& targetAmount, uint32_t targetLocaleId) = 0;
    virtual bool ConvertMoneyFromLocaleToLocale(int64_t amount, uint32_t sourceLocaleId,
                                                int64_t& targetAmount, uint32_t targetLocaleId) = 0;

protected:
    ~cIVXLanguageManager() = default;
};
