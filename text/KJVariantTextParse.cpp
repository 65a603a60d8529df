#include "text/KJVariant.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text/KJNumberText.h"
#include "text/KJString.h"

// Parsing text into variants. Pointers are never made from text: a script or a stored file could
// otherwise hand the program an address to use. Every number parser here works in the C locale.

namespace {

// A number taken from text, with the kind that the text's form gave it.
struct ParsedNumber {
    enum Kind { kUnsigned, kSigned, kFloat } kind = kUnsigned;
    uint64_t integer = 0;
    double real = 0.0;

    bool IsZero() const { return kind == kFloat ? real == 0.0 : integer == 0; }
};

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Whether the text reads as a float: a '.' before the exponent mark, or an exponent mark. The scan
// stops at a second '.' or '-' on one side of the mark and at an 'e' before any digit or after the mark.
bool HasFloatForm(const cKJString& text, bool& negative) {
    bool digit = false;
    bool exponent = false;
    bool pointBefore = false;
    bool pointAfter = false;
    bool minusBefore = false;
    bool minusAfter = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.') {
            bool& seen = exponent ? pointAfter : pointBefore;
            if (seen) {
                break;
            }
            seen = true;
        } else if (c == '-') {
            bool& seen = exponent ? minusAfter : minusBefore;
            if (seen) {
                break;
            }
            seen = true;
        } else if (c == 'e' || c == 'E') {
            if (!digit || exponent) {
                break;
            }
            exponent = true;
        }
    }
    negative = minusBefore;
    return pointBefore || exponent;
}

ParsedNumber ParseNumber(const cKJString& text) {
    ParsedNumber number;
    if (text == "t" || text == "true") {
        number.integer = 1;
        return number;
    }
    if (text == "f" || text == "false") {
        return number;
    }
    if (text.size() >= 3 && text[0] == '0' && text[1] == 'x' && IsHexDigit(text[2])) {
        number.integer = KJAtoUint64HexA(text.c_str());
        return number;
    }
    bool negative = false;
    if (HasFloatForm(text, negative)) {
        number.kind = ParsedNumber::kFloat;
        number.real = KJAtofEnglishA(text.c_str());
        return number;
    }
    number.kind = negative ? ParsedNumber::kSigned : ParsedNumber::kUnsigned;
    number.integer = static_cast<uint64_t>(KJAtoi64A(text.c_str()));
    return number;
}

// The C library's atoi with its 64-bit long: white space, a sign, decimal digits, saturation at the
// long range, then the low 32 bits.
int32_t ParseInt(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        if (value > limit) {
            value = limit;
        }
    }
    return static_cast<int32_t>(static_cast<uint32_t>(negative ? 0 - value : value));
}

bool ParseBool(const cKJString& text) {
    return !(text.IsEqual("f", cIVXString::kIgnoreCase) || text.IsEqual("false", cIVXString::kIgnoreCase) ||
             text == "0");
}

KJUnicodeChar WidenByte(char c) {
    return static_cast<KJUnicodeChar>(static_cast<int16_t>(static_cast<int8_t>(c)));
}

} // namespace

bool cKJVariant::ConvertFromString(const cKJString& text, cKJVariant& destination) {
    const Type type = destination.mType;
    if (type == kUnknown) {
        cIVXString* string = nullptr;
        if (!destination.GetValUnknown(cIVXString::kIID, reinterpret_cast<void**>(&string))) {
            return false;
        }
        string->FromChar(text.data(), static_cast<uint32_t>(text.size()));
        string->Release();
        return true;
    }
    switch (static_cast<uint32_t>(type)) {
    case ArrayOf(kChar):
        destination.StoreArray(kChar, text.data(), static_cast<uint32_t>(text.size()));
        return true;
    case kText:
        destination.StoreArray(kKJChar, text.data(), static_cast<uint32_t>(text.size()));
        return true;
    case ArrayOf(kKJUnicodeChar): {
        std::u16string wide;
        KJStringToWideString(text, wide);
        destination.StoreArray(kKJUnicodeChar, wide.data(), static_cast<uint32_t>(wide.size()));
        return true;
    }
    case ArrayOf(kVoidPtr):
        // Only a null pointer: the text has no say in it.
        destination.Destroy();
        destination.StoreScalar(kVoidPtr, static_cast<void*>(nullptr));
        return true;
    default:
        break;
    }

    const Type element = ElementOf(type);
    if (element == kEmpty || element > kVoidPtr || (IsArray(type) && element > kFloat64)) {
        destination.Destroy();
        destination.StoreScalar(kSint32, int32_t{0});
        return false;
    }
    if (element == kVoidPtr) {
        return false;
    }

    const ParsedNumber number = ParseNumber(text);
    cKJVariant value;
    switch (element) {
    case kBool:
        value.StoreScalar(kBool, !number.IsZero());
        break;
    case kUint8:
    case kSint8:
    case kUint16:
    case kSint16:
    case kSint32:
        value.StoreIntegerBits(element, number.kind == ParsedNumber::kFloat
                                            ? static_cast<uint32_t>(TruncateToSint32(number.real))
                                            : number.integer);
        break;
    case kUint32:
        value.StoreIntegerBits(element, number.kind == ParsedNumber::kFloat ? TruncateToUint32(number.real)
                                                                            : number.integer);
        break;
    case kUint64:
        value.StoreScalar(kUint64, number.kind == ParsedNumber::kFloat ? TruncateToUint64(number.real)
                                                                       : number.integer);
        break;
    case kSint64:
        value.StoreScalar(kSint64, number.kind == ParsedNumber::kFloat
                                       ? TruncateToSint64(number.real)
                                       : static_cast<int64_t>(number.integer));
        break;
    case kFloat32:
    case kFloat64: {
        const double real = number.kind == ParsedNumber::kFloat
                                ? number.real
                                : static_cast<double>(static_cast<int64_t>(number.integer));
        if (element == kFloat32) {
            value.StoreScalar(kFloat32, static_cast<float>(real));
        } else {
            value.StoreScalar(kFloat64, real);
        }
        break;
    }
    default:
        // Characters are not read from text by this conversion.
        value.StoreIntegerBits(element, 0);
        break;
    }
    if (IsArray(type)) {
        destination.StoreArray(element, value.mValue.bytes, 1);
    } else {
        // The type stays, and so do the bytes of the value field beyond the value's own.
        std::memcpy(destination.mValue.bytes, value.mValue.bytes, ElementSize(element));
    }
    return true;
}

bool cKJVariant::SetFromString(const cIVXString& text, uint32_t type, uint32_t count, char separator) {
    if (type == kText) {
        Destroy();
        SetValString(text);
        return true;
    }
    if ((type & kArray) != 0) {
        return SetArrayFromString(text, type, count, separator);
    }
    return SetValueFromString(text, type);
}

bool cKJVariant::SetValueFromString(const cIVXString& text, uint32_t type) {
    Destroy();
    if (type == kText) {
        SetValString(text);
        return true;
    }
    if ((type & kArray) != 0 || text.Strlen() == 0) {
        return false;
    }
    cKJString trimmed(text);
    trimmed.Trim();
    const char* const characters = trimmed.c_str();
    const auto scalar = static_cast<Type>(type);
    switch (type) {
    case kEmpty:
        return true;
    case kBool:
        StoreScalar(kBool, ParseBool(trimmed));
        return true;
    case kUint8:
    case kUint16:
    case kUint32:
        StoreIntegerBits(scalar, KJConvertToUint32A(characters));
        return true;
    case kSint8:
    case kSint16:
    case kSint32:
        StoreIntegerBits(scalar, static_cast<uint32_t>(ParseInt(characters)));
        return true;
    case kUint64:
    case kSint64:
        StoreIntegerBits(scalar, static_cast<uint64_t>(KJAtoi64A(characters)));
        return true;
    case kFloat32:
        StoreScalar(kFloat32, static_cast<float>(KJAtofA(characters)));
        return true;
    case kFloat64:
        StoreScalar(kFloat64, KJAtofA(characters));
        return true;
    case kChar:
    case kKJChar:
        StoreScalar(scalar, characters[0]);
        return true;
    case kKJUnicodeChar:
        StoreScalar(kKJUnicodeChar, WidenByte(characters[0]));
        return true;
    default:
        // Pointers and objects are never made from text; other codes are not types.
        return false;
    }
}

bool cKJVariant::SetArrayFromString(const cIVXString& text, uint32_t type, uint32_t count, char separator) {
    Destroy();
    const uint32_t element = type & ~static_cast<uint32_t>(kArray);
    if (type == kText || (type & kArray) == 0 || element > kVoidPtr) {
        return false;
    }
    cKJString trimmed(text);
    trimmed.Trim();
    if (trimmed.empty()) {
        if (count != 0) {
            return false;
        }
        mType = static_cast<Type>(type);
        return true;
    }
    if (element == kEmpty || element > kFloat64) {
        return false;
    }

    // Tabs also separate fields when the separator is a space, but only the separator is counted: a
    // text with tabs can hold more fields than there is room for, and then fails to split.
    const auto capacity = static_cast<unsigned>(std::count(trimmed.begin(), trimmed.end(), separator)) + 1;
    std::vector<cKJString> fields(capacity);
    unsigned fieldCount = capacity;
    if (!KJParseDelimitedText(trimmed.data(), static_cast<unsigned>(trimmed.size()), separator, fields.data(),
                              fieldCount) ||
        fieldCount == 0) {
        return false;
    }
    // The fields found, not the separators counted, decide the length and the value repeated: runs of
    // blanks, quoted separators and a separator at the end make fewer fields than separators, and must
    // not add elements of value 0.
    if (count == 0) {
        count = fieldCount;
    }

    const Type elementType = static_cast<Type>(element);
    const uint32_t size = ElementSize(element);
    auto* const buffer = static_cast<std::byte*>(StoreArray(elementType, nullptr, count));
    for (uint32_t i = 0; i < count; ++i) {
        // A list shorter than the count repeats its last field.
        const cKJString& field = fields[i < fieldCount ? i : fieldCount - 1];
        cKJVariant value;
        switch (element) {
        case kBool:
            value.StoreScalar(kBool, ParseBool(field));
            break;
        case kUint32:
            value.StoreScalar(kUint32, KJConvertToUint32A(field.c_str()));
            break;
        case kUint64:
        case kSint64:
            value.StoreIntegerBits(elementType, static_cast<uint64_t>(KJAtoi64A(field.c_str())));
            break;
        case kFloat32:
            value.StoreScalar(kFloat32, static_cast<float>(KJAtofA(field.c_str())));
            break;
        case kFloat64:
            value.StoreScalar(kFloat64, KJAtofA(field.c_str()));
            break;
        default:
            value.StoreIntegerBits(elementType, static_cast<uint32_t>(ParseInt(field.c_str())));
            break;
        }
        std::memcpy(buffer + static_cast<size_t>(i) * size, value.mValue.bytes, size);
    }
    return true;
}
