#pragma once

#include <cstdint>
#include <set>

#include "framework/KJContainers.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOMFactory.h"
#include "text/KJLanguageManager.h"
#include "text/KJLanguageUtility.h"
#include "text/KJString.h"

// The language manager service. The module's director registers its factory pair, and the framework
// starts it in the band of kServicePriority. It keeps one utility for the current language, following
// every change of the current language and country.
//
// QueryInterface answers cIVXLanguageManager::kIID and cIVXSystemService::kIID only (not id 1).
// Init and Shutdown have nothing to do. Main thread only, apart from AddRef and Release.
class cKJLanguageManager : public cIVXLanguageManager, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0xA3024279;
    static constexpr int32_t kServicePriority = -3000000;

    cKJLanguageManager();
    ~cKJLanguageManager() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    bool Init() override;
    bool Shutdown() override;

    void AddAvailableLanguage(uint32_t languageId) override;
    void RemoveAvailableLanguage(uint32_t languageId) override;
    uint32_t GetCurrentLanguage() override;
    bool SetCurrentLanguage(uint32_t languageId) override;
    bool CanSwitchToLanguage(uint32_t languageId) override;
    uint32_t GetCurrentSystemLanguage() override;
    uint32_t GetSystemLanguageFromLanguage(uint32_t languageId) override;
    uint32_t GetLanguageFromSystemLanguage(uint32_t systemLanguageId) override;
    bool GetLanguageRuntimeLibraryName(cIVXString& name, uint32_t languageId) override;
    bool GetNextAvailableLanguage(uint32_t& languageId) override;
    bool GetLanguageDirectoryName(cIVXString& name, uint32_t languageId) override;
    bool GetLanguageEnglishName(cIVXString& name, uint32_t languageId) override;
    bool GetLanguageLocalName(cIVXString& name, uint32_t languageId) override;
    bool GetLanguageIDFromLanguageEnglishName(const cIVXString& name, uint32_t& languageId) override;
    bool GetLanguageIDFromLanguageLocalName(const cIVXString& name, uint32_t& languageId) override;
    bool GetLanguageIDFromEitherEnglishOrLocalName(const cIVXString& name, uint32_t& languageId) override;
    bool GetLanguageEnglishNameFromLanguageID(cIVXString& name, uint32_t languageId) override;
    bool GetLanguageLocalNameFromLanguageID(cIVXString& name, uint32_t languageId) override;
    uint32_t GetLanguageIDAlias(uint32_t languageId) override;
    bool GetISO639LanguageCodeFromLanguageID(cIVXString& code, uint32_t languageId) override;
    bool GetISO639LanguageIDFromLanguageCode(const cIVXString& code, uint32_t& languageId) override;
    bool GetISO3166CountryCodeFromCountryID(cIVXString& code, uint32_t countryId) override;
    bool GetISO3166CountryIDFromCountryCode(const cIVXString& code, uint32_t& countryId) override;

    uint32_t GetCurrentCountry() override;
    bool SetCurrentCountry(uint32_t countryId) override;
    uint32_t GetPrimaryLanguageForCountry(uint32_t countryId) override;
    uint32_t GetDefaultCountryForLanguage(uint32_t languageId) override;
    uint32_t GetCurrentSystemCountry() override;
    bool CanSwitchToCountry(uint32_t countryId) override;
    bool GetCountryEnglishName(cIVXString& name, uint32_t countryId) override;
    bool GetCountryLocalName(cIVXString& name, uint32_t countryId) override;
    bool GetCountryIDFromCountryEnglishName(const cIVXString& name, uint32_t& countryId) override;
    bool GetCountryIDFromCountryLocalName(const cIVXString& name, uint32_t& countryId) override;

    cIVXLanguageUtility* GetLanguageUtility(uint32_t languageId) override;
    cIVXLanguageUtility* GetNewLanguageUtility(uint32_t languageId) override;

    float GetExchangeRateForLocale(uint32_t localeId) override;
    void SetExchangeRateForLocale(float rate, uint32_t localeId) override;
    bool ConvertMoneyFromBaseToLocale(int32_t amount, int32_t& localeAmount, uint32_t localeId) override;
    bool ConvertMoneyFromBaseToLocale(int64_t amount, int64_t& localeAmount, uint32_t localeId) override;
    bool ConvertMoneyFromLocaleToLocale(int32_t amount, uint32_t sourceLocaleId, int32_t& targetAmount,
                                        uint32_t targetLocaleId) override;
    bool ConvertMoneyFromLocaleToLocale(int64_t amount, uint32_t sourceLocaleId, int64_t& targetAmount,
                                        uint32_t targetLocaleId) override;

    // Empties the list, then appends the English name of every language the available set accepts, in
    // ascending id order (all of them when the set is empty).
    virtual void GetAllAvailableLanguagesIntoStringList(ilist<cKJString>& names);
    // Empties the list, then appends the ids of the available set in ascending order (nothing when the
    // set is empty).
    virtual void GetAllAvailableLanguagesIntoIntList(ilist<uint32_t>& languageIds);

protected:
    // Points the run-time library's collate, monetary and time categories at the language's runtime
    // locale, stopping at the first category the host refuses, and holds the numeric category at "C".
    // False only when the language has no runtime name.
    virtual bool ApplyLanguageToRuntimeLocale(uint32_t languageId);

private:
    using tTextGetter = bool (cKJLanguageManager::*)(cIVXString&, uint32_t);

    // Stores the lowest id from 1 to `lastId` whose text, as `getter` gives it, equals `text` without
    // regard to case, and returns true; stores `defaultId` and returns false when none does.
    bool FindIdByText(const cIVXString& text, tTextGetter getter, uint32_t lastId, uint32_t defaultId,
                      uint32_t& id);
    // Resolves kCurrentId to the current language or country.
    uint32_t ResolveLanguage(uint32_t languageId) const;
    uint32_t ResolveCountry(uint32_t countryId) const;

    std::set<uint32_t> mAvailableLanguages;
    uint32_t mCurrentLanguage = kLanguageEnglish;
    uint32_t mCurrentCountry = kCountryUnitedStates;
    cKJLanguageUtility mLanguageUtility;
};

VXCOM_DECLARE_FACTORY_PAIR(cKJLanguageManager);
