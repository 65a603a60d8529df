/*
 * Converts a variant's value to another type. ConvertTypes is the entry: when both types are
 * numeric it widens the source to 64 bits or to a double and then narrows that to the target, and
 * otherwise it goes through the text form. The destination's type code, set beforehand by the
 * caller, chooses the target. The Truncate functions keep conversions from floats defined for
 * every input.
 */
#include "text/KJVariant.h"

#include <cmath>
#include <limits>

#include "text/KJString.h"

// Conversions between the variant types.

namespace {

// Relies on the order of the type codes: 1 (kBool) to 14 (kKJChar) count as numeric, while empty,
// pointers, objects and all arrays fall outside.
bool IsNumeric(tagKJVariant::Type type) {
    return type >= tagKJVariant::kBool && type <= tagKJVariant::kKJChar;
}

// Converting a float outside an integer type's range has no defined result in C++; the ends of the
// range are what the original hardware's conversion gave and what a reader would expect.
template <typename T> T Truncate(double value) {
    using Limits = std::numeric_limits<T>;
    // NaN has to be caught first: both range comparisons are false for it, and it would reach the
    // cast.
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= static_cast<double>(Limits::min())) {
        return Limits::min();
    }
    // The largest int64_t has no exact double and rounds up to 2^63, which no longer fits.
    // Comparing with >= sends that value to the limit instead of the cast.
    if (value >= static_cast<double>(Limits::max())) {
        return Limits::max();
    }
    return static_cast<T>(value);
}

} // namespace

// 3e9 gives 2147483647 and -2.9 gives -2.
int32_t cKJVariant::TruncateToSint32(double value) {
    return Truncate<int32_t>(value);
}

uint32_t cKJVariant::TruncateToUint32(double value) {
    return Truncate<uint32_t>(value);
}

int64_t cKJVariant::TruncateToSint64(double value) {
    return Truncate<int64_t>(value);
}

// Negative input gives 0, the lower end of the range.
uint64_t cKJVariant::TruncateToUint64(double value) {
    return Truncate<uint64_t>(value);
}

bool cKJVariant::ConvertTypes(const cKJVariant& source, cKJVariant& destination) {
    const Type target = destination.mType;
    if (!IsNumeric(source.mType) || !IsNumeric(target)) {
        cKJString text;
        // Flags of 0 give the plain form, with decimal integers and bools as 1 or 0.
        ConvertToString(source, text, 0, ' ');
        return ConvertFromString(text, destination);
    }
    cKJVariant wide;
    if (target == kFloat64 || target == kFloat32) {
        ConvertToFloat64(source, wide);
        if (target == kFloat64) {
            destination.StoreScalar(kFloat64, wide.AsFloat64());
        } else {
            destination.StoreScalar(kFloat32, static_cast<float>(wide.AsFloat64()));
        }
        return true;
    }
    // The result can be ignored here, since the source is known to be numeric and the default
    // branch is out of reach.
    ConvertToXInt64(source, wide);
    // No range check and no saturation: the low bits are kept, so 300 read as 8 bits gives 44.
    const uint64_t bits = wide.AsUint64();
    // Bool tests all 64 bits instead of keeping the low ones, so 256 is true. A float is truncated
    // before this, so 0.5 is false.
    if (target == kBool) {
        destination.StoreScalar(kBool, bits != 0);
    } else {
        destination.StoreIntegerBits(target, bits);
    }
    return true;
}

// Widens to kUint64 for bool and unsigned sources and to kSint64 for the others, so small negative
// numbers are sign-extended before ConvertTypes takes the bits.
bool cKJVariant::ConvertToXInt64(const cKJVariant& source, cKJVariant& destination) {
    switch (source.mType) {
    case kBool:
        destination.StoreScalar(kUint64, uint64_t{source.AsBool()});
        return true;
    case kUint8:
        destination.StoreScalar(kUint64, uint64_t{source.AsUint8()});
        return true;
    case kUint16:
        destination.StoreScalar(kUint64, uint64_t{source.AsUint16()});
        return true;
    case kUint32:
        destination.StoreScalar(kUint64, uint64_t{source.AsUint32()});
        return true;
    case kUint64:
        destination.StoreScalar(kUint64, source.AsUint64());
        return true;
    case kSint8:
    case kChar:
    case kKJChar:
        // Characters are read as signed bytes whatever the platform's char is: 0xE9 gives -23.
        destination.StoreScalar(kSint64, int64_t{source.AsSint8()});
        return true;
    case kSint16:
        destination.StoreScalar(kSint64, int64_t{source.AsSint16()});
        return true;
    case kSint32:
        destination.StoreScalar(kSint64, int64_t{source.AsSint32()});
        return true;
    case kSint64:
        destination.StoreScalar(kSint64, source.AsSint64());
        return true;
    case kKJUnicodeChar:
        destination.StoreScalar(kSint64, int64_t{source.AsUint16()});
        return true;
    case kFloat32:
        destination.StoreScalar(kSint64, TruncateToSint64(source.AsFloat32()));
        return true;
    case kFloat64:
        destination.StoreScalar(kSint64, TruncateToSint64(source.AsFloat64()));
        return true;
    default:
        destination.StoreScalar(kSint64, int64_t{0});
        return false;
    }
}

bool cKJVariant::ConvertToFloat64(const cKJVariant& source, cKJVariant& destination) {
    double value = 0.0;
    switch (source.mType) {
    case kBool:
        value = source.AsBool() ? 1.0 : 0.0;
        break;
    case kUint8:
        value = source.AsUint8();
        break;
    case kSint8:
    case kChar:
    case kKJChar:
        value = source.AsSint8();
        break;
    case kUint16:
    case kKJUnicodeChar:
        value = source.AsUint16();
        break;
    case kSint16:
        value = source.AsSint16();
        break;
    case kUint32:
        value = source.AsUint32();
        break;
    case kSint32:
        value = source.AsSint32();
        break;
    case kUint64:
        // Above 2^53 not every integer has a double, so 9007199254740993 becomes 9007199254740992.
        value = static_cast<double>(source.AsUint64());
        break;
    case kSint64:
        value = static_cast<double>(source.AsSint64());
        break;
    case kFloat32:
        value = source.AsFloat32();
        break;
    case kFloat64:
        value = source.AsFloat64();
        break;
    // Other types give 0.0, and the result is still true, so it does not tell a caller whether the
    // source was numeric.
    default:
        break;
    }
    destination.StoreScalar(kFloat64, value);
    return true;
}
