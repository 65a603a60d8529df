/*
 * Compares two variants, reaching the other one only through the cIVXVariant interface. operator==
 * settles the type first and then hands over to a helper for text, other arrays or scalars. The
 * helpers rely on both types being the same and do not check again.
 */
#include "text/KJVariant.h"

#include <cstring>

#include "text/KJString.h"

// Equality of variants: same type and same value.

bool cKJVariant::operator==(const cIVXVariant& other) const {
    if (other.GetType() != mType) {
        return false;
    }
    // Tested before IsArray because kText carries the array flag too.
    if (mType == kText) {
        return TextEquals(other);
    }
    return IsArray(mType) ? ArrayEquals(other) : ScalarEquals(other);
}

bool cKJVariant::operator!=(const cIVXVariant& other) const {
    return !(*this == other);
}

bool cKJVariant::TextEquals(const cIVXVariant& other) const {
    cKJString text;
    cKJString otherText;
    GetValString(text, 0, ' ');
    other.GetValString(otherText, 0, ' ');
    return text == otherText;
}

bool cKJVariant::ArrayEquals(const cIVXVariant& other) const {
    const uint32_t element = ElementOf(mType);
    if (element == kEmpty || element > kVoidPtr || other.GetCount() != mCount) {
        return false;
    }
    const size_t byteCount = static_cast<size_t>(mCount) * ElementSize(element);
    // This compares bytes, so 0.0 and -0.0 differ in a float array but are equal as scalars. Empty
    // arrays never reach memcmp.
    return byteCount == 0 || std::memcmp(mValue.buffer, other.RefVoid(), byteCount) == 0;
}

bool cKJVariant::ScalarEquals(const cIVXVariant& other) const {
    switch (mType) {
    case kEmpty:
        return true;
    case kBool:
        return AsBool() == other.AsBool();
    case kUint8:
    case kSint8:
    case kChar:
    case kKJChar:
        // At equal width, equal bits mean equal values, so signed types can share the unsigned
        // read.
        return AsUint8() == other.AsUint8();
    case kUint16:
    case kSint16:
    case kKJUnicodeChar:
        return AsUint16() == other.AsUint16();
    case kUint32:
    case kSint32:
        return AsUint32() == other.AsUint32();
    case kUint64:
    case kSint64:
        return AsUint64() == other.AsUint64();
    case kFloat32:
        // A NaN is unequal even to itself.
        return AsFloat32() == other.AsFloat32();
    case kFloat64:
        return AsFloat64() == other.AsFloat64();
    case kVoidPtr:
        return AsVoidPtr() == other.AsVoidPtr();
    case kUnknown:
        return RefIVXUnknown() == other.RefIVXUnknown();
    default:
        return false;
    }
}
