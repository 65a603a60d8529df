/*
 * Writes any variant value as text and makes variants from strings. ConvertToString picks the form
 * by type code, and the Append helpers each add one piece to the end of the string they are given.
 * GetValString copies real text, from a text value or a string object, and falls back on
 * ConvertToString for the rest. Its result tells the two cases apart, and CreateValString builds
 * on that.
 */
#include "text/KJVariant.h"

#include <charconv>
#include <cstring>
#include <string>

#include "text/KJNumberText.h"
#include "text/KJString.h"

// The text form of every variant value. Numbers are written with std::to_chars and the exact formatter,
// never through printf, so that the text is the same in every locale.

namespace {

// Room for "%f" of the largest double (309 digits, a sign, a point and six decimals).
constexpr size_t kNumberTextCapacity = 330;
// The scalar float form: 24 decimals at most, cut to 63 characters.
constexpr int kFloatTextSize = 64;
constexpr int kFloatTextDecimals = 24;
// Array elements get fewer decimals than a scalar float, so the same number reads differently in
// the two places.
constexpr int kArrayFloatDecimals = 6;

// to_chars writes no terminating zero, so the end comes from written.ptr. 8-bit integers come out
// as numbers: a uint8_t of 65 gives "65", not "A".
template <typename T> void AppendNumber(cKJString& text, T value) {
    char digits[kNumberTextCapacity];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, written.ptr);
}

// "0x" and at least `width` lower-case hexadecimal digits.
void AppendHexadecimal(cKJString& text, uint64_t value, int width) {
    // Sixteen digits are exactly enough for the largest 64-bit value.
    char digits[16];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, value, 16);
    const auto length = static_cast<int>(written.ptr - digits);
    text.append("0x");
    // `width` is a minimum: 42 at width 4 gives "0x002a", while a longer value keeps all its
    // digits.
    if (length < width) {
        text.append(static_cast<size_t>(width - length), '0');
    }
    text.append(digits, written.ptr);
}

void AppendPointer(cKJString& text, const void* pointer) {
    // A null pointer gives "0x00000000"; a 64-bit address may run past eight digits.
    AppendHexadecimal(text, reinterpret_cast<uintptr_t>(pointer), 8);
}

// The "%f" form: six decimals, rounded.
void AppendArrayFloat(cKJString& text, double value) {
    char digits[kNumberTextCapacity];
    // 2.5 gives "2.500000".
    const std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, kArrayFloatDecimals);
    text.append(digits, written.ptr);
}

void AppendScalarFloat(cKJString& text, double value) {
    char digits[kFloatTextSize];
    KJFtoaEnglishA(value, digits, kFloatTextSize, kFloatTextDecimals);
    // Appended up to its terminating zero, unlike the to_chars results.
    text.append(digits);
}

// The text of a string object, or the object's address when it is none (or null).
void AppendObject(cKJString& text, cIVXUnknown* object) {
    cIVXString* string = nullptr;
    // A successful QueryInterface adds a reference, so it is released below, and only after the
    // characters have been copied.
    if (object != nullptr && object->QueryInterface(cIVXString::kIID, reinterpret_cast<void**>(&string))) {
        text.append(string->Data(), string->Strlen());
        string->Release();
    } else {
        AppendPointer(text, object);
    }
}

// One integer, the unsigned ones of up to 32 bits in hexadecimal with kTextHexadecimal.
template <typename T> void AppendInteger(cKJString& text, T value, uint32_t flags) {
    // The width is two digits per byte: a uint8_t of 10 gives "0x0a", a uint32_t of 10
    // "0x0000000a". Signed and 64-bit integers stay decimal even with the flag.
    if constexpr (std::is_unsigned_v<T> && sizeof(T) <= 4) {
        if ((flags & cIVXVariant::kTextHexadecimal) != 0) {
            AppendHexadecimal(text, value, static_cast<int>(2 * sizeof(T)));
            return;
        }
    }
    AppendNumber(text, value);
}

// Copying the bytes avoids reading them through a pointer of another type, which could break
// alignment and aliasing rules.
template <typename T> T Load(const std::byte* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// An element of a numeric array (bool to Float64).
void AppendNumericElement(cKJString& text, uint32_t element, const std::byte* bytes, uint32_t flags) {
    switch (element) {
    case tagKJVariant::kBool:
        // Loaded as a uint8_t because a bool holding a byte other than 0 or 1 is undefined to
        // read; here any nonzero byte gives '1'.
        text.push_back(Load<uint8_t>(bytes) != 0 ? '1' : '0');
        break;
    case tagKJVariant::kUint8:
        AppendInteger(text, Load<uint8_t>(bytes), flags);
        break;
    case tagKJVariant::kSint8:
        AppendInteger(text, Load<int8_t>(bytes), flags);
        break;
    case tagKJVariant::kUint16:
        AppendInteger(text, Load<uint16_t>(bytes), flags);
        break;
    case tagKJVariant::kSint16:
        AppendInteger(text, Load<int16_t>(bytes), flags);
        break;
    case tagKJVariant::kUint32:
        AppendInteger(text, Load<uint32_t>(bytes), flags);
        break;
    case tagKJVariant::kSint32:
        AppendInteger(text, Load<int32_t>(bytes), flags);
        break;
    case tagKJVariant::kUint64:
        AppendInteger(text, Load<uint64_t>(bytes), flags);
        break;
    case tagKJVariant::kSint64:
        AppendInteger(text, Load<int64_t>(bytes), flags);
        break;
    case tagKJVariant::kFloat32:
        AppendArrayFloat(text, Load<float>(bytes));
        break;
    case tagKJVariant::kFloat64:
        AppendArrayFloat(text, Load<double>(bytes));
        break;
    default:
        break;
    }
}

} // namespace

// Replaces what `text` held and returns true for every type. Values without a text form, such as
// the empty variant, leave it empty.
bool cKJVariant::ConvertToString(const cKJVariant& source, cKJString& text, uint32_t flags, char separator) {
    text.clear();
    const Type type = source.mType;
    switch (type) {
    case kBool:
        if ((flags & kTextBoolWords) != 0) {
            text.append(source.AsBool() ? "True" : "False");
        } else {
            text.push_back(source.AsBool() ? '1' : '0');
        }
        return true;
    case kFloat32:
        AppendScalarFloat(text, source.AsFloat32());
        return true;
    case kFloat64:
        AppendScalarFloat(text, source.AsFloat64());
        return true;
    case kChar:
    case kKJChar:
        text.push_back(source.AsChar());
        return true;
    case kKJUnicodeChar:
        // The character codes up to 0xFF fit one byte and are kept as they are; the rest become
        // '?'.
        text.push_back(source.AsKJUnicodeChar() <= 0xFF ? static_cast<char>(source.AsKJUnicodeChar()) : '?');
        return true;
    case kVoidPtr:
        AppendPointer(text, source.AsVoidPtr());
        return true;
    case kUnknown:
        AppendObject(text, source.RefIVXUnknown());
        return true;
    default:
        break;
    }
    // Scalar integers share the array element writer, reading from the value field instead of the
    // buffer. Bool and the floats have returned above because their scalar forms differ.
    if (type >= kUint8 && type <= kSint64) {
        AppendNumericElement(text, type, reinterpret_cast<const std::byte*>(source.mValue.bytes), flags);
        return true;
    }

    const uint32_t element = ElementOf(type);
    const std::byte* const buffer = source.mValue.buffer;
    // Stops scalars that are left over and arrays without a buffer. Byte blocks and pointer arrays
    // pass but match no branch below, so their text is empty too.
    if (!IsArray(type) || buffer == nullptr) {
        return true;
    }
    if (element >= kBool && element <= kFloat64) {
        const uint32_t size = ElementSize(element);
        for (uint32_t i = 0; i < source.mCount; ++i) {
            // The separator goes before every element but the first: 1, 2, 3 with ',' gives
            // "1,2,3".
            if (i != 0) {
                text.push_back(separator);
            }
            AppendNumericElement(text, element, buffer + static_cast<size_t>(i) * size, flags);
        }
    } else if (element == kChar || element == kKJChar) {
        // Characters are taken as one run without separators, and the length comes from the count
        // since there is no terminating zero.
        text.append(reinterpret_cast<const char*>(buffer), source.mCount);
    } else if (element == kKJUnicodeChar) {
        cKJString narrow;
        WideStringToKJString(std::u16string(reinterpret_cast<const KJUnicodeChar*>(buffer), source.mCount),
                             narrow);
        text.append(narrow);
    }
    return true;
}

bool cKJVariant::GetValString(cIVXString& text, uint32_t flags, char separator) const {
    if (mType == kText) {
        text.FromChar(reinterpret_cast<const char*>(mValue.buffer), mCount);
        return true;
    }
    cIVXString* string = nullptr;
    // Fails when no object is held or the object is not a string. On success the reference it gave
    // has to be released after the copy.
    if (GetValUnknown(cIVXString::kIID, reinterpret_cast<void**>(&string))) {
        text.FromChar(string->Data(), string->Strlen());
        string->Release();
        return true;
    }
    // ConvertToString fills a cKJString, while `text` may be any cIVXString, so the result passes
    // through a local string.
    cKJString converted;
    ConvertToString(*this, converted, flags, separator);
    text.FromChar(converted.data(), static_cast<uint32_t>(converted.size()));
    return false;
}

bool cKJVariant::CreateValString(cIVXString** string, uint32_t flags, char separator) const {
    auto* created = new cKJString();
    created->AddRef();
    // A Uint32 of 5 fails here although "5" was written into `created`; releasing it drops that
    // text, and `*string` is not touched.
    if (!GetValString(*created, flags, separator)) {
        created->Release();
        return false;
    }
    *string = created;
    return true;
}

void cKJVariant::SetValString(const cIVXString& text) {
    // The element type kKJChar with the array flag is 0x800E, which is kText.
    StoreArray(kKJChar, text.Data(), text.Strlen());
}
