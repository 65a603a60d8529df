/*
 * Holds one typed value and manages what it owns: scalars lie in the value's own bytes, arrays in
 * a heap buffer, and an object is kept by one counted reference. Constructors and setters pass
 * through StoreScalar, StoreArray or SetValUnknown, which release the old value through Destroy or
 * replace it in place. CopyValue reads the source's type first and then picks one of those three.
 * The reference count belongs to the variant itself and is untouched by changes of value.
 */
#include "text/KJVariant.h"

#include <cstring>


// Life cycle, storage, copying and comparison of the variant.

cKJVariant::cKJVariant(const cIVXVariant& other) {
    CopyFrom(other);
}

// Pointer arrays are copied here, whereas the constructor taking a cIVXVariant goes through
// CopyFrom and ends up empty for them.
cKJVariant::cKJVariant(const cKJVariant& other) : cIVXVariant(), tagKJVariant() {
    CopyValue(other, true);
}

cKJVariant::cKJVariant(const char* text) {
    // A null or empty text still makes a char array, with count 0 and no buffer, so IsUndefined is
    // false for it.
    StoreArray(kChar, text, text != nullptr ? static_cast<uint32_t>(std::strlen(text)) : 0);
}

cKJVariant::cKJVariant(const void* pointer) {
    StoreScalar(kVoidPtr, const_cast<void*>(pointer));
}

cKJVariant::cKJVariant(const cIVXString& text) {
    SetValString(text);
}

cKJVariant::cKJVariant(uint8_t value) {
    StoreScalar(kUint8, value);
}

cKJVariant::cKJVariant(int8_t value) {
    StoreScalar(kSint8, value);
}

cKJVariant::cKJVariant(uint16_t value) {
    StoreScalar(kUint16, value);
}

cKJVariant::cKJVariant(int16_t value) {
    StoreScalar(kSint16, value);
}

cKJVariant::cKJVariant(uint32_t value) {
    StoreScalar(kUint32, value);
}

cKJVariant::cKJVariant(int32_t value) {
    StoreScalar(kSint32, value);
}

cKJVariant::cKJVariant(uint64_t value) {
    StoreScalar(kUint64, value);
}

cKJVariant::cKJVariant(int64_t value) {
    StoreScalar(kSint64, value);
}

cKJVariant::cKJVariant(float value) {
    StoreScalar(kFloat32, value);
}

cKJVariant::cKJVariant(double value) {
    StoreScalar(kFloat64, value);
}

cKJVariant::cKJVariant(bool value) {
    StoreScalar(kBool, value);
}

// Ten bytes given as kUint32, with or without the kArray bit, make 10 / 4 = 2 elements.
cKJVariant::cKJVariant(const void* data, uint32_t length, uint32_t type) {
    // The count must never claim more elements than the bytes given, so a length that is not a whole
    // number of elements drops its last partial element.
    const uint32_t element = type & ~static_cast<uint32_t>(kArray);
    // A byte block counts in bytes, so its length needs no division. Objects are refused below
    // because copying their raw pointers would add no references.
    if (element == kEmpty) {
        StoreArray(kEmpty, data, length);
    } else if (const uint32_t size = ElementSize(element); size != 0 && element != kUnknown) {
        StoreArray(static_cast<Type>(element), data, length / size);
    }
}

cKJVariant::cKJVariant(cIVXUnknown* object) {
    SetValUnknown(object);
}

cKJVariant::~cKJVariant() {
    Destroy();
}

cKJVariant& cKJVariant::operator=(const cKJVariant& other) {
    // Assigning a variant to itself keeps its value: StoreArray copies before it frees, and
    // SetValUnknown returns early for the object it already holds.
    CopyValue(other, true);
    return *this;
}

cIVXVariant& cKJVariant::operator=(const cIVXVariant& other) {
    // The result of CopyFrom is dropped, so a source that cannot be copied shows only as an empty
    // variant.
    CopyFrom(other);
    return *this;
}

bool cKJVariant::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXUnknown::kIID) {
        *out = static_cast<cIVXUnknown*>(this);
    } else if (iid == cIVXVariant::kIID) {
        *out = static_cast<cIVXVariant*>(this);
    } else {
        // `out` is left unwritten for an unknown id; on success the caller owns the reference
        // added below.
        return false;
    }
    AddRef();
    return true;
}

uint32_t cKJVariant::AddRef() {
    // Without this limit the 16-bit count would wrap from 0xFFFF to 0, and the next Release would
    // delete a variant still in use.
    if (mRefCount < kMaxRefCount) {
        ++mRefCount;
    }
    return mRefCount;
}

uint32_t cKJVariant::Release() {
    // A saturated count no longer knows its holders; destroying on it could free a variant in use.
    if (mRefCount == kMaxRefCount) {
        return mRefCount;
    }
    // Only a variant made with new may get here; on a stack variant, one AddRef followed by one
    // Release would already do so.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

tagKJVariant::Type cKJVariant::GetType() const {
    return mType;
}

uint32_t cKJVariant::GetCount() const {
    return mCount;
}

bool cKJVariant::IsUndefined() const {
    return mType == kEmpty;
}

bool cKJVariant::Erase() {
    Destroy();
    return true;
}

bool cKJVariant::CopyFrom(const cIVXVariant& other) {
    return CopyValue(other, false);
}

bool cKJVariant::CreateCopy(cIVXVariant** copy) const {
    auto* created = new cKJVariant(*this);
    // The copy starts at 0, so this reference is the caller's, and a single Release destroys the
    // copy.
    created->AddRef();
    *copy = created;
    return true;
}

bool cKJVariant::CanGetVal(tagKJVariant::Type) const {
    return true;
}

uint32_t cKJVariant::ElementSize(uint32_t element) {
    switch (element) {
    case kEmpty:
    case kBool:
    case kUint8:
    case kSint8:
    case kChar:
    case kKJChar:
        return 1;
    case kUint16:
    case kSint16:
    case kKJUnicodeChar:
        return 2;
    case kUint32:
    case kSint32:
    case kFloat32:
        return 4;
    case kUint64:
    case kSint64:
    case kFloat64:
        return 8;
    case kVoidPtr:
    case kUnknown:
        return sizeof(void*);
    default:
        return 0;
    }
}

void cKJVariant::Destroy() {
    // The value is taken aside so that the members can be reset before anything is released.
    const Type type = mType;
    const Value value = mValue;
    mValue = Value{};
    mType = kEmpty;
    mCount = 0;
    // The variant is empty before an object goes, in case its release reaches back into the variant.
    if (IsArray(type)) {
        delete[] value.buffer;
    } else if (type == kUnknown && value.unknownValue != nullptr) {
        value.unknownValue->Release();
    }
}

// An unchanged type keeps the old bytes, which lets SetValUnknown find the object to release;
// after a change they are all zero and read as a null pointer.
void cKJVariant::ChangeType(Type type) {
    if (mType != type) {
        Destroy();
        mType = type;
    }
}

// The type decides how the kept bits read back: 0x1FF stored as kUint8 or kSint8 leaves 0xFF,
// which is 255 or -1.
void cKJVariant::StoreIntegerBits(Type type, uint64_t bits) {
    switch (ElementSize(type)) {
    case 1:
        StoreScalar(type, static_cast<uint8_t>(bits));
        break;
    case 2:
        StoreScalar(type, static_cast<uint16_t>(bits));
        break;
    case 4:
        StoreScalar(type, static_cast<uint32_t>(bits));
        break;
    default:
        StoreScalar(type, bits);
        break;
    }
}

void* cKJVariant::StoreArray(Type element, const void* source, uint32_t count) {
    const Type type = ArrayOf(element);
    // Widening first matters where size_t has 64 bits: 0x40000000 elements of 8 bytes would come
    // to 0 in 32-bit arithmetic.
    const size_t byteCount = static_cast<size_t>(count) * ElementSize(element);
    // An array of the same shape is overwritten in place, so pointers to its buffer stay valid.
    // The source may overlap that buffer, hence memmove.
    if (mType == type && mCount == count && mValue.buffer != nullptr && source != nullptr) {
        std::memmove(mValue.buffer, source, byteCount);
        return mValue.buffer;
    }
    // The new buffer is filled before the old one goes: the source may lie inside it.
    std::byte* buffer = byteCount != 0 ? new std::byte[byteCount]() : nullptr;
    // With a null source the new buffer keeps its zeroes: four kUint32 elements become 16 zero
    // bytes.
    if (source != nullptr && byteCount != 0) {
        std::memcpy(buffer, source, byteCount);
    }
    // If the allocation above throws, this point is not reached and the old value survives.
    Destroy();
    mType = type;
    mCount = count;
    mValue.buffer = buffer;
    return buffer;
}

bool cKJVariant::CopyValue(const cIVXVariant& other, bool pointerArrays) {
    const Type type = other.GetType();
    if (type == kEmpty) {
        Destroy();
        return true;
    }
    // This relies on the scalar type codes being numbered up to kVoidPtr.
    if (type <= kVoidPtr) {
        // Values of one size share their bytes, so the raw bytes carry over whatever the type.
        switch (ElementSize(type)) {
        case 1:
            StoreScalar(type, other.AsUint8());
            break;
        case 2:
            StoreScalar(type, other.AsUint16());
            break;
        case 4:
            // A float of 1.5 travels as 0x3FC00000 and is stored under kFloat32 again, so nothing
            // is rounded or converted.
            StoreScalar(type, other.AsUint32());
            break;
        default:
            StoreScalar(type, other.AsUint64());
            break;
        }
        return true;
    }
    if (type == kUnknown) {
        // The object is shared, not duplicated: both variants then hold a reference to it.
        SetValUnknown(other.RefIVXUnknown());
        return true;
    }
    const Type element = ElementOf(type);
    if (IsArray(type) && (element < kVoidPtr || (element == kVoidPtr && pointerArrays))) {
        StoreArray(element, other.RefVoid(), other.GetCount());
        return true;
    }
    // A refused copy also discards the value this variant held before.
    Destroy();
    return false;
}

// `length` is the room on entry and the bytes copied on return. A block of 10 bytes read with room
// for 4 gives 4 and still true, so compare with GetCount to notice a cut.
bool cKJVariant::GetValVoid(void* destination, uint32_t& length) const {
    if (mType != kByteBlock) {
        return false;
    }
    const uint32_t copied = length < mCount ? length : mCount;
    // An empty block has no buffer, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (copied != 0) {
        std::memcpy(destination, mValue.buffer, copied);
    }
    length = copied;
    return true;
}

void cKJVariant::SetValVoid(const void* source, uint32_t length) {
    StoreArray(kEmpty, source, length);
}

bool cKJVariant::GetValUnknown(uint32_t iid, void** object) const {
    if (mType != kUnknown || mValue.unknownValue == nullptr) {
        return false;
    }
    return mValue.unknownValue->QueryInterface(iid, object);
}

cIVXUnknown* cKJVariant::GetValUnknown() const {
    // The pointer is lent without a new reference; a caller keeping it beyond this variant's value
    // must call AddRef.
    return mType == kUnknown ? mValue.unknownValue : nullptr;
}

void cKJVariant::SetValUnknown(cIVXUnknown* object) {
    ChangeType(kUnknown);
    cIVXUnknown* const previous = mValue.unknownValue;
    if (object == previous) {
        return;
    }
    // The new object gains its reference and is stored before the old one is released, since that
    // release may run code that reaches this variant or drops other references to the new object.
    if (object != nullptr) {
        object->AddRef();
    }
    mValue.unknownValue = object;
    if (previous != nullptr) {
        previous->Release();
    }
}

cIVXUnknown* cKJVariant::RefIVXUnknown() const {
    // The type is not checked here, so call this only once GetType has returned kUnknown, as
    // CopyValue does.
    return mValue.unknownValue;
}

bool cKJVariant::RefIVXUnknown(uint32_t iid, void** object) const {
    return GetValUnknown(iid, object);
}

void cKJVariant::RefIVXUnknown(cIVXUnknown* object) {
    SetValUnknown(object);
}
