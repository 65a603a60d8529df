// The variant fields of cVXPersistDBSerialRecord.
#include "resdb/VXPersistDBSerialRecord.h"

#include <iterator>
#include <vector>

#include "files/KJByteOrder.h"
#include "text/KJString.h"
#include "text/KJVariant.h"

namespace {

// Stored variant types. An array is its element's stored type with kStoredArray added.
enum : uint32_t {
    // These numbers are written into records as the type word ahead of each variant, so changing
    // one would make existing records read as another type.
    kStoredEmpty = 0,
    kStoredUint8 = 1,
    kStoredUint16 = 2,
    kStoredUint32 = 3,
    kStoredUint64 = 4,
    kStoredSint8 = 5,
    kStoredSint16 = 6,
    kStoredSint32 = 7,
    kStoredSint64 = 8,
    kStoredFloat32 = 9,
    kStoredFloat64 = 10,
    kStoredBool = 11,
    // The values 13, 14, 15, 18 and 19 also appear in the table below but have no name here and no
    // case in the switches, so variants of those types fail to read or write.
    kStoredKJChar = 12,
    kStoredUnicodeChar = 16,
    kStoredChar = 17,
    // For example, 0x8003 is an array of uint32 values, and 0x8000 alone, with element type
    // kStoredEmpty, is a counted block of raw bytes.
    kStoredArray = 0x8000,
};

// Has bits set above the low 16, so the range check in WriteVariantValue rejects it although its
// 0x8000 bit is set too.
constexpr uint32_t kNoStoredType = 0xFFFFFFFF;
constexpr uint32_t kCountWordSize = 4;

// The stored type of each framework variant type, indexed by the framework type code.
constexpr uint32_t kStoredTypeOfVariantType[] = {0, 11, 1,  5,  2,  6,  3,  7,  4,  8,
                                                 9, 10, 17, 16, 12, 18, 13, 14, 15, 19};

// WriteElements for bool passes the element count as the byte count, which holds only at this
// size.
static_assert(sizeof(bool) == 1, "bool arrays are stored as one byte per element");

// One overload per element type, so that the array helpers below read and write any of them.
bool ReadElements(cVXPersistDBSerialRecord& r, uint8_t* v, uint32_t n) {
    return r.GetFieldUint8(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, int8_t* v, uint32_t n) {
    return r.GetFieldSint8(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, uint16_t* v, uint32_t n) {
    return r.GetFieldUint16(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, int16_t* v, uint32_t n) {
    return r.GetFieldSint16(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, uint32_t* v, uint32_t n) {
    return r.GetFieldUint32(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, int32_t* v, uint32_t n) {
    return r.GetFieldSint32(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, uint64_t* v, uint32_t n) {
    return r.GetFieldUint64(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, int64_t* v, uint32_t n) {
    return r.GetFieldSint64(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, float* v, uint32_t n) {
    return r.GetFieldFloat32(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, double* v, uint32_t n) {
    return r.GetFieldFloat64(v, n);
}
// Characters of one byte have no byte order, so they are read as raw bytes.
bool ReadElements(cVXPersistDBSerialRecord& r, char* v, uint32_t n) {
    return r.GetFieldVoid(v, n);
}
bool ReadElements(cVXPersistDBSerialRecord& r, KJUnicodeChar* v, uint32_t n) {
    // The three-argument form multiplies size by count and fails if the product exceeds 32 bits.
    if (!r.GetFieldVoid(v, sizeof(KJUnicodeChar), n)) {
        return false;
    }
    // GetFieldVoid delivers bytes in the record's order, so each unit is decoded in place. When
    // the record and the host agree, this leaves the values as they are.
    auto* bytes = reinterpret_cast<uint8_t*>(v);
    for (uint32_t i = 0; i < n; ++i) {
        v[i] = nKJByteOrder::Load<KJUnicodeChar>(bytes + i * sizeof(KJUnicodeChar), r.IsLittleEndian());
    }
    return true;
}
bool ReadElements(cVXPersistDBSerialRecord& r, bool* v, uint32_t n) {
    // The bytes pass through a separate buffer because a bool may only hold 0 or 1, while a stored
    // byte can be anything. A stored 2 becomes true instead of an invalid bool.
    std::vector<uint8_t> bytes(n);
    if (!r.GetFieldVoid(bytes.data(), n)) {
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        v[i] = bytes[i] != 0;
    }
    return true;
}

bool WriteElements(cVXPersistDBSerialRecord& r, const uint8_t* v, uint32_t n) {
    return r.SetFieldUint8(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const int8_t* v, uint32_t n) {
    return r.SetFieldSint8(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const uint16_t* v, uint32_t n) {
    return r.SetFieldUint16(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const int16_t* v, uint32_t n) {
    return r.SetFieldSint16(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const uint32_t* v, uint32_t n) {
    return r.SetFieldUint32(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const int32_t* v, uint32_t n) {
    return r.SetFieldSint32(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const uint64_t* v, uint32_t n) {
    return r.SetFieldUint64(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const int64_t* v, uint32_t n) {
    return r.SetFieldSint64(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const float* v, uint32_t n) {
    return r.SetFieldFloat32(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const double* v, uint32_t n) {
    return r.SetFieldFloat64(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const char* v, uint32_t n) {
    return r.SetFieldVoid(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const bool* v, uint32_t n) {
    return r.SetFieldVoid(v, n);
}
bool WriteElements(cVXPersistDBSerialRecord& r, const KJUnicodeChar* v, uint32_t n) {
    // The units are copied to uint16_t so that SetFieldUint16 can apply the record's byte order,
    // the counterpart of the decoding in ReadElements.
    std::vector<uint16_t> units(v, v + n);
    return r.SetFieldUint16(units.data(), n);
}

// Reads a count and then the elements straight into the variant's own array. A count larger than what
// remains of the record is damage and fails before the array is allocated.
template <typename T>
bool ReadArray(cVXPersistDBSerialRecord& record, cIVXVariant& variant,
               T* (cIVXVariant::*allocate)(const T*, uint32_t)) {
    // `allocate` is one of the variant's overloaded Ref methods. The parameter type selects the
    // overload that takes a source and a count, and T follows from it, so each call site only
    // names the method.
    uint32_t count = 0;
    if (!record.GetFieldUint32(count)) {
        return false;
    }
    const uint32_t size = record.GetSize();
    const uint32_t position = record.GetPosition();
    // The same clamped subtraction as GetRemainingSize, repeated here because that method is
    // protected and this is a free function.
    const uint32_t remaining = position < size ? size - position : 0;
    // The product needs 64 bits: a count of 0x40000000 uint32 elements is 4 GiB, which would wrap
    // to 0 in 32 bits and pass the check.
    if (uint64_t{count} * sizeof(T) > remaining) {
        return false;
    }
    // The null source asks for an array without initial contents, which the read below fills. The
    // call is made for a count of 0 as well, so the variant still receives its empty array; only
    // the element read is skipped.
    T* values = (variant.*allocate)(nullptr, count);
    return count == 0 || ReadElements(record, values, count);
}

template <typename T>
bool WriteArray(cVXPersistDBSerialRecord& record, const cIVXVariant& variant,
                const T* (cIVXVariant::*elements)() const) {
    // The `elements` parameter type selects the const, argument-free Ref overload. The count word
    // goes first, as ReadArray expects. An empty array still makes a write of 0 bytes, and the
    // record kind's answer to it becomes the result.
    const uint32_t count = variant.GetCount();
    return record.SetFieldUint32(count) && WriteElements(record, (variant.*elements)(), count);
}

template <typename T>
bool ReadScalar(cVXPersistDBSerialRecord& record, cIVXVariant& variant, void (cIVXVariant::*store)(T)) {
    // A scalar is read as an array of one, so it shares the byte-order and bool handling of
    // ReadElements. The variant is changed only after the read succeeds.
    T value{};
    if (!ReadElements(record, &value, 1)) {
        return false;
    }
    (variant.*store)(value);
    return true;
}

} // namespace

// Worked through for 0x8003: the element code is 3, the table gives 5 (kStoredSint8), and adding
// the array bit back gives 0x8005. Only the 0x8000 bit is removed before the lookup, so a code
// with higher bits, such as 0x10003, falls outside the table and has no stored type.
uint32_t KJVariantTypeToDBPersistVariantType(uint32_t variantType) {
    const uint32_t element = variantType & ~kStoredArray;
    if (element >= std::size(kStoredTypeOfVariantType)) {
        return kNoStoredType;
    }
    return kStoredTypeOfVariantType[element] | (variantType & kStoredArray);
}

bool cVXPersistDBSerialRecord::GetFieldVariant(cIVXVariant** variant) {
    uint32_t storedType = 0;
    // A null `variant` fails before the type word is read, so the position does not move.
    if (variant == nullptr || !GetFieldUint32(storedType)) {
        return false;
    }
    auto* value = new cKJVariant;
    // This reference keeps the object alive during the read. On success it passes to the caller,
    // who must release it; on failure the Release below gives it up, discards any partly read
    // value and leaves `*variant` unwritten.
    value->AddRef();
    if (!ReadVariantValue(storedType, *value)) {
        value->Release();
        return false;
    }
    *variant = value;
    return true;
}

// Dispatches on the type word: the scalar types are handled here and arrays go on to
// ReadVariantArray. The cases must mirror WriteVariantValue, since a type with a different width
// on one side would shift every field after it.
bool cVXPersistDBSerialRecord::ReadVariantValue(uint32_t storedType, cIVXVariant& variant) {
    switch (storedType) {
    // An empty variant is its type word alone, so nothing more is read and the new variant stays
    // as constructed.
    case kStoredEmpty:
        return true;
    case kStoredUint8:
        return ReadScalar(*this, variant, &cIVXVariant::SetValUint8);
    case kStoredUint16:
        return ReadScalar(*this, variant, &cIVXVariant::SetValUint16);
    case kStoredUint32:
        return ReadScalar(*this, variant, &cIVXVariant::SetValUint32);
    case kStoredUint64:
        return ReadScalar(*this, variant, &cIVXVariant::SetValUint64);
    case kStoredSint8:
        return ReadScalar(*this, variant, &cIVXVariant::SetValSint8);
    case kStoredSint16:
        return ReadScalar(*this, variant, &cIVXVariant::SetValSint16);
    case kStoredSint32:
        return ReadScalar(*this, variant, &cIVXVariant::SetValSint32);
    case kStoredSint64:
        return ReadScalar(*this, variant, &cIVXVariant::SetValSint64);
    case kStoredFloat32:
        return ReadScalar(*this, variant, &cIVXVariant::SetValFloat32);
    case kStoredFloat64:
        return ReadScalar(*this, variant, &cIVXVariant::SetValFloat64);
    case kStoredBool:
        return ReadScalar(*this, variant, &cIVXVariant::SetValBool);
    case kStoredKJChar:
        return ReadScalar(*this, variant, &cIVXVariant::SetValKJChar);
    case kStoredUnicodeChar:
        return ReadScalar(*this, variant, &cIVXVariant::SetValKJUnicodeChar);
    case kStoredChar:
        return ReadScalar(*this, variant, &cIVXVariant::SetValChar);
    default:
        break;
    }
    // What remains must be an array type within 16 bits. 0x8005 continues as element type 5, while
    // 13 lacks the array bit and 0x18005 has a bit too high, so both fail.
    if ((storedType & ~0xFFFFu) != 0 || (storedType & kStoredArray) == 0) {
        return false;
    }
    return ReadVariantArray(storedType & ~kStoredArray, variant);
}

bool cVXPersistDBSerialRecord::ReadVariantArray(uint32_t elementType, cIVXVariant& variant) {
    switch (elementType) {
    case kStoredEmpty: {
        uint32_t count = 0;
        // The count is in bytes here, so it can be compared with the remaining size directly,
        // without a multiplication.
        if (!GetFieldUint32(count) || count > GetRemainingSize()) {
            return false;
        }
        void* bytes = variant.RefVoid(nullptr, count);
        return count == 0 || GetFieldVoid(bytes, count);
    }
    case kStoredUint8:
        return ReadArray(*this, variant, &cIVXVariant::RefUint8);
    case kStoredUint16:
        return ReadArray(*this, variant, &cIVXVariant::RefUint16);
    case kStoredUint32:
        return ReadArray(*this, variant, &cIVXVariant::RefUint32);
    case kStoredUint64:
        return ReadArray(*this, variant, &cIVXVariant::RefUint64);
    case kStoredSint8:
        return ReadArray(*this, variant, &cIVXVariant::RefSint8);
    case kStoredSint16:
        return ReadArray(*this, variant, &cIVXVariant::RefSint16);
    case kStoredSint32:
        return ReadArray(*this, variant, &cIVXVariant::RefSint32);
    case kStoredSint64:
        return ReadArray(*this, variant, &cIVXVariant::RefSint64);
    case kStoredFloat32:
        return ReadArray(*this, variant, &cIVXVariant::RefFloat32);
    case kStoredFloat64:
        return ReadArray(*this, variant, &cIVXVariant::RefFloat64);
    case kStoredBool:
        return ReadArray(*this, variant, &cIVXVariant::RefBool);
    case kStoredKJChar: {
        // Character arrays are string fields, so this accepts every form GetFieldString does and
        // is bound by its length limits rather than by the check in ReadArray.
        cKJString text;
        if (!GetFieldString(text)) {
            return false;
        }
        variant.SetValString(text);
        return true;
    }
    case kStoredUnicodeChar:
        return ReadArray(*this, variant, &cIVXVariant::RefKJUnicodeChar);
    case kStoredChar:
        return ReadArray(*this, variant, &cIVXVariant::RefChar);
    // Also catches types with stray bits between the element code and the array bit: 0xC005
    // arrives here as 0x4005.
    default:
        return false;
    }
}

bool cVXPersistDBSerialRecord::SetFieldVariant(const cIVXVariant& variant) {
    const uint32_t storedType = KJVariantTypeToDBPersistVariantType(variant.GetType());
    // The type word always takes four bytes. A uint16 value of 7 in a little-endian record becomes
    // 02 00 00 00 07 00: stored type 2, then the two-byte value.
    if (!SetFieldUint32(storedType)) {
        return false;
    }
    return WriteVariantValue(storedType, variant);
}

// Writes only what follows the type word, which SetFieldVariant has already written. Each case
// must produce the width that ReadVariantValue consumes for the same type.
bool cVXPersistDBSerialRecord::WriteVariantValue(uint32_t storedType, const cIVXVariant& variant) {
    switch (storedType) {
    case kStoredEmpty:
        return true;
    case kStoredUint8:
        return SetFieldUint8(variant.AsUint8());
    case kStoredUint16:
        return SetFieldUint16(variant.AsUint16());
    case kStoredUint32:
        return SetFieldUint32(variant.AsUint32());
    case kStoredUint64:
        return SetFieldUint64(variant.AsUint64());
    case kStoredSint8:
        return SetFieldSint8(variant.AsSint8());
    case kStoredSint16:
        return SetFieldSint16(variant.AsSint16());
    case kStoredSint32:
        return SetFieldSint32(variant.AsSint32());
    case kStoredSint64:
        return SetFieldSint64(variant.AsSint64());
    case kStoredFloat32:
        return SetFieldFloat32(variant.AsFloat32());
    case kStoredFloat64:
        return SetFieldFloat64(variant.AsFloat64());
    case kStoredBool:
        // A bool takes one byte, 1 or 0, which is what the bool overload of ReadElements takes
        // back.
        return SetFieldUint8(variant.AsBool() ? 1 : 0);
    case kStoredKJChar:
        return SetFieldUint8(static_cast<uint8_t>(variant.AsKJChar()));
    case kStoredUnicodeChar:
        // Goes through the 16-bit field operation to get the record's byte order, which the
        // bytewise character cases around it do not need.
        return SetFieldUint16(static_cast<uint16_t>(variant.AsKJUnicodeChar()));
    case kStoredChar:
        return SetFieldUint8(static_cast<uint8_t>(variant.AsChar()));
    default:
        break;
    }
    // The same test as in ReadVariantValue. It stops kNoStoredType and the table's types without a
    // case, at which point the type word is already in the record.
    if ((storedType & ~0xFFFFu) != 0 || (storedType & kStoredArray) == 0) {
        return false;
    }
    return WriteVariantArray(storedType & ~kStoredArray, variant);
}

bool cVXPersistDBSerialRecord::WriteVariantArray(uint32_t elementType, const cIVXVariant& variant) {
    switch (elementType) {
    case kStoredEmpty:
        // The raw block is a byte count followed by that many bytes, with no byte-order conversion
        // of its contents.
        return SetFieldUint32(variant.GetCount()) && SetFieldVoid(variant.RefVoid(), variant.GetCount());
    case kStoredUint8:
        return WriteArray(*this, variant, &cIVXVariant::RefUint8);
    case kStoredUint16:
        return WriteArray(*this, variant, &cIVXVariant::RefUint16);
    case kStoredUint32:
        return WriteArray(*this, variant, &cIVXVariant::RefUint32);
    case kStoredUint64:
        return WriteArray(*this, variant, &cIVXVariant::RefUint64);
    case kStoredSint8:
        return WriteArray(*this, variant, &cIVXVariant::RefSint8);
    case kStoredSint16:
        return WriteArray(*this, variant, &cIVXVariant::RefSint16);
    case kStoredSint32:
        return WriteArray(*this, variant, &cIVXVariant::RefSint32);
    case kStoredSint64:
        return WriteArray(*this, variant, &cIVXVariant::RefSint64);
    case kStoredFloat32:
        return WriteArray(*this, variant, &cIVXVariant::RefFloat32);
    case kStoredFloat64:
        return WriteArray(*this, variant, &cIVXVariant::RefFloat64);
    case kStoredBool:
        return WriteArray(*this, variant, &cIVXVariant::RefBool);
    case kStoredKJChar:
        // Written as a string field, a 32-bit length and then the bytes, because ReadVariantArray
        // reads this type with GetFieldString. The count is passed along, so the text's length
        // does not depend on a terminating NUL.
        return SetFieldString(cKJString(variant.RefKJChar(), variant.GetCount()));
    case kStoredUnicodeChar:
        return WriteArray(*this, variant, &cIVXVariant::RefKJUnicodeChar);
    case kStoredChar:
        return WriteArray(*this, variant, &cIVXVariant::RefChar);
    default:
        return false;
    }
}
