#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "text/KJString.h"

// The language-dependent parts of user-visible text for one language (and country): names of days and
// months, the currency symbol and separators, money, number, time and date texts, case conversion and
// comparison, the language's code page, name order, measurement system and driving side.
//
// Language and country ids are those of cIVXLanguageManager. A language id of 0 or one outside 1-44
// gets the documented fallback answers. Texts are UTF-8 framework strings.
//
// Look-ups that find no entry set their out string to "Untranslated" and return false; every other
// operation that takes an out string writes it only when it returns true, unless its comment says
// otherwise. Numbers are formatted in the C locale whatever the process locale is ('.' as the decimal
// point of formatted floating-point numbers).
//
// A utility is used by one thread at a time; its reference count is not thread-safe.
class cIVXLanguageUtility : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1054B7D5;

    enum DateFormat : int32_t {
        kDateNumeric = 0,              // 3/7/2004
        kDateNumericMonthYear = 1,     // 3/2004
        kDateMonthNameDayYear = 2,     // March 7, 2004
        kDateMonthNameYear = 3,        // March 2004
        kDateAbbrMonthNameDayYear = 4, // Mar. 7, 2004
        kDateAbbrMonthNameYear = 5,    // Mar. 2004
    };

    // Init sets the space text (the no-break space U+00A0) again; both return true.
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;

    // Days 1 (Monday) to 7 (Sunday), months 1 (January) to 12 (December).
    virtual bool GetDayName(uint8_t day, cIVXString& name) const = 0;
    virtual bool GetAbbrDayName(uint8_t day, cIVXString& name) const = 0;
    virtual bool GetMonthName(uint8_t month, cIVXString& name) const = 0;
    virtual bool GetAbbrMonthName(uint8_t month, cIVXString& name) const = 0;

    // An hour above 23, a minute or second above 59 wrap around; a negative hour counts back from 24.
    // A negative second leaves the seconds out, a negative minute the minutes and seconds. Always true.
    virtual bool MakeTimeString(int32_t hour, int32_t minute, int32_t second, cIVXString& text) const = 0;
    // Month names that are missing show as "Untranslated". False, with `text` untouched, for a format
    // outside DateFormat. Negative numbers show with their sign.
    virtual bool MakeDateString(int32_t month, int32_t day, uint32_t year, cIVXString& text,
                                DateFormat format) const = 0;

    // "$" for every language; true.
    virtual bool GetCurrencySymbol(cIVXString& symbol) const = 0;
    virtual bool DoesCurrencySymbolPrecedeAmount() const = 0;
    virtual bool IsSpaceBetweenCurrencySymbolAndAmount() const = 0;
    // A language without an entry gets "," (thousands) and "." (decimal), and false.
    virtual bool GetThousandSeparator(cIVXString& separator) const = 0;
    virtual bool GetDecimalSeparator(cIVXString& separator) const = 0;

    // The amount with grouped digits and the currency symbol placed for the language; a null `symbol`
    // selects GetCurrencySymbol. Always true.
    virtual bool MakeMoneyString(int64_t amount, cIVXString& text, const cIVXString* symbol) const = 0;
    // `format` holds one floating-point conversion (%f, %e, %g, %E or %G with optional flags "-+ #0",
    // width and precision, no length modifier and no '*') with literal text before and after it, where
    // "%%" stands for "%". The magnitude is formatted by that conversion, its integer digits grouped, and
    // the result placed as MakeMoneyString places an amount; the literal text goes around it.
    // False, with `text` emptied, for any other format.
    virtual bool MakeFormattedMoneyString(double amount, cIVXString& text, const cIVXString& format,
                                          const cIVXString* symbol) const = 0;
    // The number with grouped digits and a leading "-" when negative. Always true.
    virtual bool MakeNumberString(int64_t number, cIVXString& text) const = 0;
    // The number (with its sign) formatted by the one conversion of `format`, which must be as
    // MakeFormattedMoneyString requires, with the literal text around it; no separators are added.
    // False, with `text` emptied, for any other format.
    virtual bool MakeFormattedNumberString(double number, cIVXString& text,
                                           const cIVXString& format) const = 0;

    // Case conversion through the system code page and the emulated CharLowerBuffA / CharUpperBuffA,
    // which leave the text as it is on this host.
    virtual void ConvertToLowerCase(const cIVXString& text, cIVXString& result) const = 0;
    virtual void ConvertToUpperCase(const cIVXString& text, cIVXString& result) const = 0;
    // -1, 0 or +1 as `first` sorts before, equal to or after `second`; `caseSensitive` false folds the
    // ASCII letters. 0 when the comparison fails.
    virtual int32_t CompareStrings(const cIVXString& first, const cIVXString& second,
                                   bool caseSensitive) const = 0;

    // The Windows code page the language is written in (1252 when none is known).
    virtual int32_t GetCharacterSetFromLanguage() const = 0;
    virtual bool DoesLanguageUseCharacterSet(int32_t codePage) const = 0;
    // 0 for languages 2 and 15 (driving on the left), 1 for every other.
    virtual int32_t GetLanguageRoadDrivingSide() const = 0;
    // 0 (imperial) for country 54, 1 (metric) for every other.
    virtual int32_t GetMeasurementSystem() const = 0;
    virtual bool AreFirstAndLastNamesReversed() const = 0;
    // Both names joined in the language's order and separator; one of them alone when the other is empty.
    virtual void MakeFullName(const cIVXString& firstName, const cIVXString& lastName,
                              cIVXString& fullName) const = 0;
    virtual bool DoesLanguageUseInputMethodEditing() const = 0;
    virtual bool DoesLanguageUseMultiByteCharacters() const = 0;

protected:
    ~cIVXLanguageUtility() = default;
};

// The one implementation. It starts with language 1 and country 54 and a reference count of 0.
//
// It may be a plain value (the language manager holds its own utility as a member, which is never
// released) or a heap object handed out as cIVXLanguageUtility: a receiver that keeps it calls AddRef,
// and Release destroys it when it finds the count at 0 or 1.
class cKJLanguageUtility : public cIVXLanguageUtility {
public:
    cKJLanguageUtility();
    cKJLanguageUtility(const cKJLanguageUtility&) = delete;
    cKJLanguageUtility& operator=(const cKJLanguageUtility&) = delete;

    // cIVXUnknown: answers ids 1 and cIVXLanguageUtility::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;

    bool GetDayName(uint8_t day, cIVXString& name) const override;
    bool GetAbbrDayName(uint8_t day, cIVXString& name) const override;
    bool GetMonthName(uint8_t month, cIVXString& name) const override;
    bool GetAbbrMonthName(uint8_t month, cIVXString& name) const override;

    bool MakeTimeString(int32_t hour, int32_t minute, int32_t second, cIVXString& text) const override;
    bool MakeDateString(int32_t month, int32_t day, uint32_t year, cIVXString& text,
                        DateFormat format) const override;

    bool GetCurrencySymbol(cIVXString& symbol) const override;
    bool DoesCurrencySymbolPrecedeAmount() const override;
    bool IsSpaceBetweenCurrencySymbolAndAmount() const override;
    bool GetThousandSeparator(cIVXString& separator) const override;
    bool GetDecimalSeparator(cIVXString& separator) const override;

    bool MakeMoneyString(int64_t amount, cIVXString& text, const cIVXString* symbol) const override;
    bool MakeFormattedMoneyString(double amount, cIVXString& text, const cIVXString& format,
                                  const cIVXString* symbol) const override;
    bool MakeNumberString(int64_t number, cIVXString& text) const override;
    bool MakeFormattedNumberString(double number, cIVXString& text, const cIVXString& format) const override;

    void ConvertToLowerCase(const cIVXString& text, cIVXString& result) const override;
    void ConvertToUpperCase(const cIVXString& text, cIVXString& result) const override;
    int32_t CompareStrings(const cIVXString& first, const cIVXString& second,
                           bool caseSensitive) const override;

    int32_t GetCharacterSetFromLanguage() const override;
    bool DoesLanguageUseCharacterSet(int32_t codePage) const override;
    int32_t GetLanguageRoadDrivingSide() const override;
    int32_t GetMeasurementSystem() const override;
    bool AreFirstAndLastNamesReversed() const override;
    void MakeFullName(const cIVXString& firstName, const cIVXString& lastName,
                      cIVXString& fullName) const override;
    bool DoesLanguageUseInputMethodEditing() const override;
    bool DoesLanguageUseMultiByteCharacters() const override;

    virtual ~cKJLanguageUtility();
    // Store the id as given; nothing else changes.
    virtual void SetLanguage(uint32_t languageId);
    virtual void SetCountry(uint32_t countryId);

private:
    // The money text of an amount whose magnitude is already written as `magnitude`.
    cKJString ComposeMoney(const cKJString& magnitude, bool negative, const cIVXString* symbol) const;
    cKJString GroupDigits(const cKJString& digits) const;
    bool LookUpName(const char* const* names, uint32_t count, uint32_t index, cIVXString& name) const;

    uint32_t mRefCount = 0;
    uint32_t mLanguage;
    uint32_t mCountry;
    // Goes between a currency symbol and the amount, and separates thousands in some languages.
    cKJString mSpaceText;
};

// Converts UTF-8 text in place into the framework encoding. The framework encoding is UTF-8 on this
// host, so the text stays as it is; the call marks where texts from UTF-8 tables enter the framework.
void ConvertUTF8ToFrameworkEncoding(cIVXString& text);
