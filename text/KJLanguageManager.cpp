#include "text/KJLanguageManagerService.h"

#include <clocale>

#include "text/KJEnvironment.h"

VXCOM_DEFINE_FACTORY_PAIR(cKJLanguageManager, cIVXSystemService, cKJLanguageManager::kCLSID)

cKJLanguageManager::cKJLanguageManager() : cKJSystemService(kServiceID, kServicePriority) {
    mLanguageUtility.Init();
    mLanguageUtility.SetLanguage(mCurrentLanguage);
    mLanguageUtility.SetCountry(mCurrentCountry);
}

cKJLanguageManager::~cKJLanguageManager() {
    mLanguageUtility.Shutdown();
    cKJLanguageManager::Shutdown();
}

bool cKJLanguageManager::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXLanguageManager::kIID) {
        *out = static_cast<cIVXLanguageManager*>(this);
        AddRef();
        return true;
    }
    // The base would also answer id 1; this service answers only its two interfaces.
    if (iid == cIVXSystemService::kIID) {
        return cKJSystemService::QueryInterface(iid, out);
    }
    return false;
}

uint32_t cKJLanguageManager::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cKJLanguageManager::Release() {
    return cKJSystemService::Release();
}

bool cKJLanguageManager::Init() {
    return true;
}

bool cKJLanguageManager::Shutdown() {
    return true;
}

uint32_t cKJLanguageManager::ResolveLanguage(uint32_t languageId) const {
    return languageId == kCurrentId ? mCurrentLanguage : languageId;
}

uint32_t cKJLanguageManager::ResolveCountry(uint32_t countryId) const {
    return countryId == kCurrentId ? mCurrentCountry : countryId;
}

void cKJLanguageManager::AddAvailableLanguage(uint32_t languageId) {
    languageId = ResolveLanguage(languageId);
    if (languageId <= kLanguageCount) {
        mAvailableLanguages.insert(languageId);
    }
}

void cKJLanguageManager::RemoveAvailableLanguage(uint32_t languageId) {
    mAvailableLanguages.erase(ResolveLanguage(languageId));
}

uint32_t cKJLanguageManager::GetCurrentLanguage() {
    return mCurrentLanguage;
}

bool cKJLanguageManager::SetCurrentLanguage(uint32_t languageId) {
    if (languageId == kCurrentId) {
        languageId = kLanguageEnglish;
    }
    if (languageId == mCurrentLanguage) {
        return true;
    }
    if (!CanSwitchToLanguage(languageId)) {
        return false;
    }
    mCurrentLanguage = languageId;
    mLanguageUtility.SetLanguage(languageId);
    return ApplyLanguageToRuntimeLocale(languageId);
}

bool cKJLanguageManager::CanSwitchToLanguage(uint32_t languageId) {
    return mAvailableLanguages.empty() || mAvailableLanguages.count(ResolveLanguage(languageId)) != 0;
}

bool cKJLanguageManager::GetNextAvailableLanguage(uint32_t& languageId) {
    while (languageId < kLanguageCount) {
        ++languageId;
        if (CanSwitchToLanguage(languageId)) {
            return true;
        }
    }
    // Callers loop until false and expect the id past the table then.
    if (languageId == kLanguageCount) {
        ++languageId;
    }
    return false;
}

bool cKJLanguageManager::ApplyLanguageToRuntimeLocale(uint32_t languageId) {
    cKJString runtimeName;
    if (!GetLanguageRuntimeLibraryName(runtimeName, languageId)) {
        return false;
    }
    // Numbers stored as text, shader text and scripts are written and read with '.', so the numeric
    // category stays "C" whatever the language; the category keeps its place in the chain. A locale the
    // host lacks makes setlocale refuse and the remaining categories stay as they were.
    const char* name = runtimeName.ToChar();
    if (KJSetlocaleA(LC_COLLATE, name) != nullptr && KJSetlocaleA(LC_MONETARY, name) != nullptr &&
        KJSetlocaleA(LC_NUMERIC, "C") != nullptr) {
        KJSetlocaleA(LC_TIME, name);
    }
    return true;
}

uint32_t cKJLanguageManager::GetCurrentCountry() {
    return mCurrentCountry;
}

bool cKJLanguageManager::SetCurrentCountry(uint32_t countryId) {
    if (countryId == kCurrentId) {
        countryId = kCountryUnitedStates;
    }
    mCurrentCountry = countryId;
    mLanguageUtility.SetCountry(countryId);
    return true;
}

uint32_t cKJLanguageManager::GetCurrentSystemCountry() {
    return 0xFFFFFFFF;
}

bool cKJLanguageManager::CanSwitchToCountry(uint32_t) {
    return true;
}

cIVXLanguageUtility* cKJLanguageManager::GetLanguageUtility(uint32_t languageId) {
    if (ResolveLanguage(languageId) != mCurrentLanguage) {
        return nullptr;
    }
    return &mLanguageUtility;
}

cIVXLanguageUtility* cKJLanguageManager::GetNewLanguageUtility(uint32_t languageId) {
    cKJLanguageUtility* utility = new cKJLanguageUtility();
    utility->AddRef();
    utility->SetLanguage(languageId);
    return utility;
}

float cKJLanguageManager::GetExchangeRateForLocale(uint32_t) {
    return 1.0f;
}

void cKJLanguageManager::SetExchangeRateForLocale(float, uint32_t) {}

bool cKJLanguageManager::ConvertMoneyFromBaseToLocale(int32_t amount, int32_t& localeAmount, uint32_t) {
    localeAmount = amount;
    return true;
}

bool cKJLanguageManager::ConvertMoneyFromBaseToLocale(int64_t amount, int64_t& localeAmount, uint32_t) {
    localeAmount = amount;
    return true;
}

bool cKJLanguageManager::ConvertMoneyFromLocaleToLocale(int32_t amount, uint32_t, int32_t& targetAmount,
                                                        uint32_t) {
    targetAmount = amount;
    return true;
}

bool cKJLanguageManager::ConvertMoneyFromLocaleToLocale(int64_t amount, uint32_t, int64_t& targetAmount,
                                                        uint32_t) {
    targetAmount = amount;
    return true;
}

void cKJLanguageManager::GetAllAvailableLanguagesIntoStringList(ilist<cKJString>& names) {
    names.clear();
    for (uint32_t languageId = 1; languageId <= kLanguageCount; ++languageId) {
        if (CanSwitchToLanguage(languageId)) {
            cKJString name;
            GetLanguageEnglishName(name, languageId);
            names.push_back(name);
        }
    }
}

void cKJLanguageManager::GetAllAvailableLanguagesIntoIntList(ilist<uint32_t>& languageIds) {
    languageIds.clear();
    languageIds.insert(languageIds.end(), mAvailableLanguages.begin(), mAvailableLanguages.end());
}
