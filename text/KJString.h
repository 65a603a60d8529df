#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "framework/VXUnknown.h"
#include "text/KJChar.h"

// The text type of every interface: operations that return text fill a `cIVXString&`, operations that
// take text take a `const cIVXString&` or a byte pointer.
//
// Text is UTF-8. Lengths and positions count bytes, not characters; case rules fold the ASCII letters
// only, so UTF-8 sequences are never altered and non-ASCII letters never match another case.
// Case flags are true for a case-sensitive operation (`kCaseSensitive`) and false to ignore case.
// NUL bytes inside the text are allowed and take part in every comparison and search. A null text
// pointer reads as empty text; a byte pointer with a length must hold that many bytes.
class cIVXString : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x089B7DC8;

    static constexpr bool kCaseSensitive = true;
    static constexpr bool kIgnoreCase = false;

    // Result of Find and RFind when nothing is found. Callers may test it as the signed -1 or
    // against the length (it is never below the length).
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;
    // As a count (Erase, Mid) it means "up to the end"; as the RFind start, "from the end".
    static constexpr uint32_t kToEnd = 0xFFFFFFFF;
    // As the length of a byte pointer (IsEqual, CompareTo) it means "up to its first NUL".
    static constexpr uint32_t kCStringLength = 0xFFFFFFFF;

    // Replaces the text with the bytes up to the first NUL; a null pointer empties the string.
    virtual void FromChar(const char* text) = 0;
    // Replaces the text with exactly `length` bytes, NULs included; a null pointer empties the string.
    virtual void FromChar(const char* bytes, uint32_t length) = 0;
    // The text, always followed by a NUL byte. Both return the same pointer, valid until the next change.
    virtual const char* ToChar() const = 0;
    virtual const char* Data() const = 0;
    virtual uint32_t Strlen() const = 0;

    // True when the other text has the same length and the same bytes (ASCII case folded when
    // `caseSensitive` is false). A length that differs answers false without reading the bytes.
    // A null string pointer answers false.
    virtual bool IsEqual(const cIVXString* other, bool caseSensitive) const = 0;
    virtual bool IsEqual(const cIVXString& other, bool caseSensitive) const = 0;
    virtual bool IsEqual(const char* text, bool caseSensitive) const = 0;
    virtual bool IsEqual(const char* bytes, uint32_t length, bool caseSensitive) const = 0;

    // Negative, zero or positive as this text sorts before, equal to or after the other; only the sign
    // is meaningful. A proper prefix sorts first. Case-sensitive order compares bytes as unsigned;
    // case-insensitive order compares them as signed, so bytes 0x80-0xFF sort before ASCII there.
    virtual int32_t CompareTo(const cIVXString& other, bool caseSensitive) const = 0;
    virtual int32_t CompareTo(const char* text, bool caseSensitive) const = 0;
    virtual int32_t CompareTo(const char* bytes, uint32_t length, bool caseSensitive) const = 0;

    virtual cIVXString& operator=(const cIVXString& other) = 0;
    virtual void Copy(const cIVXString& other) = 0;
    // Cuts the text to `length` bytes or pads it with NUL bytes.
    virtual void Resize(uint32_t length) = 0;

    // The editing operations return this string. A position beyond the length changes nothing.
    virtual cIVXString& Append(const char* bytes, uint32_t length) = 0;
    virtual cIVXString& Append(const cIVXString& other) = 0;
    // Puts the bytes before the byte at `position` (at the end when it equals the length).
    virtual cIVXString& Insert(uint32_t position, const char* bytes, uint32_t length) = 0;
    virtual cIVXString& Insert(uint32_t position, const cIVXString& other) = 0;
    // Removes `count` bytes at `position` (fewer when the text ends sooner) and puts the whole
    // NUL-terminated text in their place.
    virtual cIVXString& Replace(uint32_t position, const char* text, uint32_t count) = 0;
    // Overwrites as many bytes at `position` as the other text is long (fewer when the text ends sooner).
    virtual cIVXString& Replace(uint32_t position, const cIVXString& other) = 0;
    // Removes `count` bytes at `position`, or up to the end when fewer remain (`kToEnd`).
    virtual cIVXString& Erase(uint32_t position, uint32_t count) = 0;

    // Position of the first occurrence beginning at or after `start`; `kNotFound` when there is none
    // or when `start` lies beyond the end.
    virtual uint32_t Find(const char* text, uint32_t start, bool caseSensitive) const = 0;
    virtual uint32_t Find(const cIVXString& text, uint32_t start, bool caseSensitive) const = 0;
    // Position of the last occurrence beginning at or before `start` (`kToEnd` searches from the end);
    // `kNotFound` when there is none.
    virtual uint32_t RFind(const char* text, uint32_t start, bool caseSensitive) const = 0;
    virtual uint32_t RFind(const cIVXString& text, uint32_t start, bool caseSensitive) const = 0;

    // Replaces the text with printf-style formatted text (C locale number forms as the C library gives).
    __attribute__((format(printf, 2, 3))) virtual cIVXString& Sprintf(const char* format, ...) = 0;

protected:
    cIVXString() = default;
    cIVXString(const cIVXString&) = default;
    ~cIVXString() = default;
};

// The one implementation of cIVXString, and at the same time a standard byte string: it may be handed to
// anything that takes a std::string, kept in standard containers and compared with std::string's
// operators (which compare bytes, case-sensitively).
//
// A cKJString is either a plain value (local, member, container element), which is never released, or a
// heap object handed out as cIVXString: every constructor starts the reference count at 0, a receiver
// that keeps it calls AddRef, and Release destroys it when the count is 0 or 1. The count is never
// copied from another string and is not thread-aware: one thread at a time, or under the owner's lock.
// Never delete a cKJString through a std::string pointer.
class cKJString : public cIVXString, public std::string {
public:
    cKJString() = default;
    // A null pointer gives an empty string.
    cKJString(const char* text);
    cKJString(const char* bytes, uint32_t length);
    cKJString(const std::string& text);
    // Copies another implementation's text.
    explicit cKJString(const cIVXString& text);
    // At most `count` bytes from `position`; empty when the position lies beyond the end.
    cKJString(const cKJString& text, uint32_t position, uint32_t count);
    cKJString(const cKJString& other);
    cKJString(cKJString&& other) noexcept;
    virtual ~cKJString();

    cKJString& operator=(const cKJString& other);
    cKJString& operator=(cKJString&& other) noexcept;
    cKJString& operator=(const std::string& text);
    cKJString& operator=(const char* text);

    // cIVXUnknown: answers ids 1 and cIVXString::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void FromChar(const char* text) override;
    void FromChar(const char* bytes, uint32_t length) override;
    const char* ToChar() const override;
    const char* Data() const override;
    uint32_t Strlen() const override;

    bool IsEqual(const cIVXString* other, bool caseSensitive) const override;
    bool IsEqual(const cIVXString& other, bool caseSensitive) const override;
    bool IsEqual(const char* text, bool caseSensitive) const override;
    bool IsEqual(const char* bytes, uint32_t length, bool caseSensitive) const override;
    int32_t CompareTo(const cIVXString& other, bool caseSensitive) const override;
    int32_t CompareTo(const char* text, bool caseSensitive) const override;
    int32_t CompareTo(const char* bytes, uint32_t length, bool caseSensitive) const override;

    cKJString& operator=(const cIVXString& other) override;
    void Copy(const cIVXString& other) override;
    void Resize(uint32_t length) override;
    cKJString& Append(const char* bytes, uint32_t length) override;
    cKJString& Append(const cIVXString& other) override;
    cKJString& Insert(uint32_t position, const char* bytes, uint32_t length) override;
    cKJString& Insert(uint32_t position, const cIVXString& other) override;
    cKJString& Replace(uint32_t position, const char* text, uint32_t count) override;
    cKJString& Replace(uint32_t position, const cIVXString& other) override;
    cKJString& Erase(uint32_t position, uint32_t count) override;

    uint32_t Find(const char* text, uint32_t start, bool caseSensitive) const override;
    uint32_t Find(const cIVXString& text, uint32_t start, bool caseSensitive) const override;
    uint32_t RFind(const char* text, uint32_t start, bool caseSensitive) const override;
    uint32_t RFind(const cIVXString& text, uint32_t start, bool caseSensitive) const override;

    __attribute__((format(printf, 2, 3))) cKJString& Sprintf(const char* format, ...) override;
    // The formatter behind Sprintf; `arguments` is only copied, never consumed. Arguments may point into
    // this string's own text. When formatting fails the string becomes empty.
    __attribute__((format(printf, 2, 0))) virtual cKJString& SprintfVaList(const char* format,
                                                                           va_list arguments);

    // Replace the text with, or append, a NUL-terminated text (a null pointer counts as empty).
    cKJString& Strcpy(const char* text);
    cKJString& Strcat(const char* text);

    // The first (last) `count` bytes; the whole text when it is shorter.
    cKJString Left(uint32_t count) const;
    cKJString Right(uint32_t count) const;
    // At most `count` bytes from `position` (`kToEnd`: the rest); empty at or beyond the end.
    cKJString Mid(uint32_t position, uint32_t count) const;

    // Whether the text begins (ends) with exactly these `length` bytes, compared case-sensitively.
    // A length of 0 answers true, a length beyond the text's answers false.
    bool BeginsWith(const char* bytes, uint32_t length) const;
    bool EndsWith(const char* bytes, uint32_t length) const;

    // Fold the ASCII letters in place; bytes 0x80-0xFF stay as they are.
    void MakeLower();
    void MakeUpper();

    // Remove spaces (0x20) and tabs (0x09) at the start, the end, or both; line ends stay.
    void LTrim();
    void RTrim();
    void Trim();

    // Returns the text before the first occurrence of `separator` and removes it and the separator from
    // this string. Not found: returns an empty string and changes nothing. A null or empty separator
    // returns the whole text and changes nothing.
    cKJString SplitToken(const char* separator);
    // Moves the text before the first `delimiter` into `field` and removes it and the delimiter: true.
    // Without a delimiter the whole text moves into `field`, this string becomes empty, false.
    bool SplitTokenDelimited(char delimiter, cIVXString& field);
    // Moves the next token into `token`, skipping runs of `separator` before and after it: true.
    // False when nothing but separators is left; `token` is then untouched.
    bool SplitTokenSeparated(char separator, cIVXString& token);

private:
    uint32_t mRefCount = 0;
};

// Byte copies between the standard byte string and cKJString.
void CharStringToKJString(const std::string& source, cKJString& result);
void KJStringToCharString(const cKJString& source, std::string& result);

// Unit-by-unit copies that do no UTF-8 coding (text-encoding conversion is the encoding layer's job).
// To framework text: units 0-127 keep their value, every other unit becomes '?'.
void WideStringToKJString(const std::u16string& source, cKJString& result);
// To 16-bit units: each byte is widened as a signed 8-bit number, so 0x00-0x7F keep their value and
// 0x80-0xFF become 0xFF80-0xFFFF.
void KJStringToWideString(const cKJString& source, std::u16string& result);
