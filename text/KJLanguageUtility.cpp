/*
 * Answers how text is written for one stored language id and country id: names, separators, case,
 * comparison, code pages and name order. Most answers are worked out at each call by testing the
 * language id against short lists, so a new language takes effect at once. Names from the UTF-8
 * tables are converted to the framework encoding on the way out, while case conversion and
 * comparison go through the system code page. The space text is the one converted string kept, and
 * Init must run before it is used under a framework encoding other than UTF-8.
 */
#include "text/KJLanguageUtility.h"

#include <initializer_list>

#include "shell/Win32CodePage.h"
#include "shell/Win32RunTime.h"
#include "text/KJLanguageManager.h"
#include "text/KJTextEncoding.h"
#include "text/internal/KJLanguageUtilityTables.h"

namespace {

using vx::text::IsOneOf;

// The no-break space U+00A0.
constexpr const char* kNoBreakSpace = "\xC2\xA0";
// The middle dot U+00B7, which MakeFullName puts between the two names for language 17.
constexpr const char* kMiddleDot = "\xC2\xB7";

// Both ends belong to the range: 17 to 20 accepts 17, 18, 19 and 20.
bool IsBetween(uint32_t value, uint32_t first, uint32_t last) {
    return value >= first && value <= last;
}

// The languages whose number and money texts follow the United States' conventions.
bool UsesUSSeparators(uint32_t language) {
    return IsOneOf(language, {1, 2, 12, 15}) || IsBetween(language, 17, 20);
}

// The framework text in the system code page, and back.
cKJString ToSystemCodePage(const cIVXString& text) {
    cKJString converted;
    ConvertStringEncoding(text, converted, kEncodingSystem);
    return converted;
}

// Callers pass a finished copy as the source, so their own input and result may be the same
// string.
void FromSystemCodePage(const cKJString& text, cIVXString& result) {
    ConvertStringEncoding(text, kEncodingSystem, result);
}

} // namespace

void ConvertUTF8ToFrameworkEncoding(cIVXString& text) {
    const int32_t codePage = GetCurrentFrameworkCodePage();
    if (codePage == kEncodingUTF8 || codePage == kEncodingUTF16) {
        return;
    }
    // The text is the source of the conversion, so the output goes to a second string and is
    // copied back only when complete.
    cKJString converted;
    ConvertStringEncoding(text, converted, codePage);
    text.Copy(converted);
}

cKJLanguageUtility::cKJLanguageUtility()
    : mLanguage(cIVXLanguageManager::kLanguageEnglish), mCountry(cIVXLanguageManager::kCountryUnitedStates),
      mSpaceText(kNoBreakSpace) {}

cKJLanguageUtility::~cKJLanguageUtility() = default;

bool cKJLanguageUtility::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXLanguageUtility::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    // The reference is taken on the caller's behalf, who must balance it with Release. The refused
    // cases above return before this and leave the count and the out pointer alone.
    AddRef();
    *out = static_cast<cIVXLanguageUtility*>(this);
    return true;
}

uint32_t cKJLanguageUtility::AddRef() {
    return ++mRefCount;
}

uint32_t cKJLanguageUtility::Release() {
    // After two AddRef calls the first Release returns 1, and the second finds 1 and destroys the
    // object. This path requires an object made with new, so one held by value must not reach it.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cKJLanguageUtility::Init() {
    // Starts again from the UTF-8 literal, so that a repeated Init does not convert text that is
    // already converted.
    mSpaceText = kNoBreakSpace;
    ConvertUTF8ToFrameworkEncoding(mSpaceText);
    return true;
}

bool cKJLanguageUtility::Shutdown() {
    return true;
}

void cKJLanguageUtility::SetLanguage(uint32_t languageId) {
    mLanguage = languageId;
}

void cKJLanguageUtility::SetCountry(uint32_t countryId) {
    mCountry = countryId;
}

// Serves the four name getters, which pass a table chosen by language, or null when there is none.
// The index is one-based: with a count of 7, index 7 reads element 6, while 0 and 8 fail. The name
// is written in either case.
bool cKJLanguageUtility::LookUpName(const char* const* names, uint32_t count, uint32_t index,
                                    cIVXString& name) const {
    const bool found = names != nullptr && index >= 1 && index <= count;
    name.FromChar(found ? names[index - 1] : cIVXLanguageManager::kUntranslated);
    ConvertUTF8ToFrameworkEncoding(name);
    return found;
}

bool cKJLanguageUtility::GetDayName(uint8_t day, cIVXString& name) const {
    return LookUpName(vx::text::DayNames(mLanguage), vx::text::kDaysInWeek, day, name);
}

bool cKJLanguageUtility::GetAbbrDayName(uint8_t day, cIVXString& name) const {
    return LookUpName(vx::text::AbbrDayNames(mLanguage), vx::text::kDaysInWeek, day, name);
}

bool cKJLanguageUtility::GetMonthName(uint8_t month, cIVXString& name) const {
    return LookUpName(vx::text::MonthNames(mLanguage), vx::text::kMonthsInYear, month, name);
}

bool cKJLanguageUtility::GetAbbrMonthName(uint8_t month, cIVXString& name) const {
    return LookUpName(vx::text::AbbrMonthNames(mLanguage), vx::text::kMonthsInYear, month, name);
}

bool cKJLanguageUtility::GetCurrencySymbol(cIVXString& symbol) const {
    symbol.FromChar("$");
    ConvertUTF8ToFrameworkEncoding(symbol);
    return true;
}

bool cKJLanguageUtility::DoesCurrencySymbolPrecedeAmount() const {
    // Ids 36 to 44 put the symbol after the amount, as do 0 and unknown ids.
    if (mLanguage == 0 || mLanguage > 35) {
        return false;
    }
    // This leaves true for 1, 2, 5, 7, 8, 10, 12, 14, 15, 17 to 20, 34 and 35.
    return !IsOneOf(mLanguage, {3, 4, 6, 9, 11, 13, 16}) && !IsBetween(mLanguage, 21, 33);
}

bool cKJLanguageUtility::IsSpaceBetweenCurrencySymbolAndAmount() const {
    return !UsesUSSeparators(mLanguage);
}

bool cKJLanguageUtility::GetThousandSeparator(cIVXString& separator) const {
    if (UsesUSSeparators(mLanguage)) {
        separator.FromChar(",");
        return true;
    }
    if (IsOneOf(mLanguage, {3, 9, 10, 11, 16, 26})) {
        separator.Copy(mSpaceText);
        return true;
    }
    if (IsOneOf(mLanguage, {13, 14, 35}) || IsBetween(mLanguage, 4, 8)) {
        separator.FromChar(".");
        return true;
    }
    // The separator is set even though the answer is false, so a caller that ignores the result
    // still has one. Language 34 ends here.
    separator.FromChar(",");
    return false;
}

bool cKJLanguageUtility::GetDecimalSeparator(cIVXString& separator) const {
    if (UsesUSSeparators(mLanguage)) {
        separator.FromChar(".");
        return true;
    }
    if (IsOneOf(mLanguage, {13, 14, 16, 35}) || IsBetween(mLanguage, 3, 11)) {
        separator.FromChar(",");
        return true;
    }
    separator.FromChar(".");
    return false;
}

void cKJLanguageUtility::ConvertToLowerCase(const cIVXString& text, cIVXString& result) const {
    cKJString converted = ToSystemCodePage(text);
    // Works in place on the given number of bytes, so the length stays the same.
    CharLowerBuffA(converted.data(), static_cast<DWORD>(converted.size()));
    FromSystemCodePage(converted, result);
}

void cKJLanguageUtility::ConvertToUpperCase(const cIVXString& text, cIVXString& result) const {
    cKJString converted = ToSystemCodePage(text);
    CharUpperBuffA(converted.data(), static_cast<DWORD>(converted.size()));
    FromSystemCodePage(converted, result);
}

int32_t cKJLanguageUtility::CompareStrings(const cIVXString& first, const cIVXString& second,
                                           bool caseSensitive) const {
    const cKJString firstText = ToSystemCodePage(first);
    const cKJString secondText = ToSystemCodePage(second);
    const DWORD flags = caseSensitive ? 0 : NORM_IGNORECASE;
    // The lengths of -1 make the comparison stop at the first null byte. The order comes from the
    // user's locale, not from mLanguage, so SetLanguage does not change it.
    switch (CompareStringA(LOCALE_USER_DEFAULT, flags, firstText.c_str(), -1, secondText.c_str(), -1)) {
    case CSTR_LESS_THAN:
        return -1;
    case CSTR_GREATER_THAN:
        return 1;
    // Covers equality and also the 0 that CompareStringA returns on failure; subtracting 2 from
    // the result instead would turn a failure into -2.
    default:
        return 0;
    }
}

// The lists overlap: 28 and 30 are under both 1250 and 1252. True therefore does not mean that
// GetCharacterSetFromLanguage picks this page.
bool cKJLanguageUtility::DoesLanguageUseCharacterSet(int32_t codePage) const {
    const uint32_t language = mLanguage;
    switch (codePage) {
    case 874:
        return language == 19;
    case 932:
        return language == 15;
    case 936:
        return language == 17;
    case 949:
        return language == 20;
    case 950:
        return language == 18;
    case 1250:
        return IsOneOf(language, {13, 16, 26, 28, 30, 32, 33});
    case 1251:
        return IsOneOf(language, {13, 23, 24});
    case 1252:
        return IsBetween(language, 1, 11) || language == 14 || IsBetween(language, 28, 31) ||
               IsBetween(language, 35, 42);
    case 1253:
        return language == 27;
    case 1254:
        return language == 34;
    case 1255:
        return language == 12;
    case 1256:
        return language == 22;
    default:
        return false;
    }
}

int32_t cKJLanguageUtility::GetCharacterSetFromLanguage() const {
    // Western code pages are tried first, so a language listed under two takes the earlier one.
    for (int32_t codePage : {1252, 1250, 874, 932, 936, 950, 949, 1251, 1253, 1254, 1255, 1256, 1257}) {
        if (DoesLanguageUseCharacterSet(codePage)) {
            return codePage;
        }
    }
    // Reached by languages under no page, such as 21 and 43, and by id 0.
    return 1252;
}

int32_t cKJLanguageUtility::GetLanguageRoadDrivingSide() const {
    return mLanguage == 2 || mLanguage == 15 ? 0 : 1;
}

int32_t cKJLanguageUtility::GetMeasurementSystem() const {
    // Depends on the country alone: language 2 with country 54 still gives 0.
    return mCountry == cIVXLanguageManager::kCountryUnitedStates ? 0 : 1;
}

bool cKJLanguageUtility::AreFirstAndLastNamesReversed() const {
    return IsOneOf(mLanguage, {15, 17, 18, 20});
}

bool cKJLanguageUtility::DoesLanguageUseInputMethodEditing() const {
    return IsOneOf(mLanguage, {15, 17, 18, 20});
}

bool cKJLanguageUtility::DoesLanguageUseMultiByteCharacters() const {
    switch (GetCurrentFrameworkCodePage()) {
    case kEncodingUTF8:
        // Letters outside ASCII take two or more bytes in UTF-8, so even languages written in
        // Latin letters count here.
        return mLanguage != 1 && mLanguage != 2;
    case kEncodingASCII:
    case kEncodingUTF16:
        return false;
    default:
        // Includes 19, which the input method and name order lists leave out.
        return IsOneOf(mLanguage, {15, 17, 18, 19, 20});
    }
}

void cKJLanguageUtility::MakeFullName(const cIVXString& firstName, const cIVXString& lastName,
                                      cIVXString& fullName) const {
    // When both names are empty, the first is copied and the result is empty.
    if (firstName.Strlen() == 0 || lastName.Strlen() == 0) {
        fullName.Copy(lastName.Strlen() != 0 ? lastName : firstName);
        return;
    }
    // For first name A and last name B, language 1 gives "A B", 17 gives B and A with the dot
    // between them, 18 gives "BA" and 20 gives "B A".
    const char* separator = mLanguage == 17 ? kMiddleDot : mLanguage == 18 ? "" : " ";
    const cIVXString& before = AreFirstAndLastNamesReversed() ? lastName : firstName;
    const cIVXString& after = AreFirstAndLastNamesReversed() ? firstName : lastName;
    // Joined in a separate string, so fullName may be the same object as either input.
    cKJString joined(before);
    joined.Strcat(separator);
    joined.Append(after);
    fullName.Copy(joined);
}
