/*
 * Gives typed access to the value a variant holds, with one set of methods per scalar type. Typed
 * reads meet in GetScalar, which loads a matching value directly and sends any other through
 * ConvertTypes. Setters go to StoreScalar and array setters to StoreArray. The As and Ref getters
 * bypass all of this and read mValue as it stands, so their caller has to know the stored type
 * first.
 */
#include "text/KJVariant.h"

// The typed accessor families of the variant: reads with conversion, setters, and the unchecked views
// of the value field and of the array buffer. Each family is the same few lines per type.

template <typename T> bool cKJVariant::GetScalar(Type type, T& value) const {
    // Only an exact match loads directly: a kChar read as kKJChar is converted, although both use
    // charValue.
    if (mType == type) {
        value = LoadScalar<T>();
        return true;
    }
    cKJVariant converted;
    // ConvertTypes takes its target from the destination's type code, so the temporary first gets
    // `type` with a zero value. For a Uint32 of 300 read as Uint8, `converted` starts as a Uint8
    // of 0 and ends up holding 44.
    converted.StoreScalar(type, T{});
    // Returning before the assignment is what leaves `value` untouched on failure.
    if (!ConvertTypes(*this, converted)) {
        return false;
    }
    value = converted.LoadScalar<T>();
    return true;
}

// `Name` forms the method names and the type code, and `member` is the field of mValue that the
// non-const As form returns by reference. Writing through that reference changes the bytes but not
// mType. GetVal without argument starts from T{} and drops GetScalar's result, so its caller
// cannot tell a failed read from a stored zero.
#define KJ_VARIANT_SCALAR(Name, T, member)                                                                   \
    bool cKJVariant::GetVal##Name(T& value) const {                                                          \
        return GetScalar(k##Name, value);                                                                    \
    }                                                                                                        \
    T cKJVariant::GetVal##Name() const {                                                                     \
        T value{};                                                                                           \
        GetScalar(k##Name, value);                                                                           \
        return value;                                                                                        \
    }                                                                                                        \
    void cKJVariant::SetVal##Name(T value) {                                                                 \
        StoreScalar(k##Name, value);                                                                         \
    }                                                                                                        \
    T& cKJVariant::As##Name() {                                                                              \
        return mValue.member;                                                                                \
    }                                                                                                        \
    T cKJVariant::As##Name() const {                                                                         \
        return LoadScalar<T>();                                                                              \
    }                                                                                                        \
    const T* cKJVariant::Ref##Name() const {                                                                 \
        return reinterpret_cast<const T*>(mValue.buffer);                                                    \
    }                                                                                                        \
    T* cKJVariant::Ref##Name(const T* source, uint32_t count) {                                              \
        return static_cast<T*>(StoreArray(k##Name, source, count));                                          \
    }

KJ_VARIANT_SCALAR(Bool, bool, boolValue)
KJ_VARIANT_SCALAR(Uint8, uint8_t, uint8Value)
KJ_VARIANT_SCALAR(Sint8, int8_t, sint8Value)
KJ_VARIANT_SCALAR(Uint16, uint16_t, uint16Value)
KJ_VARIANT_SCALAR(Sint16, int16_t, sint16Value)
KJ_VARIANT_SCALAR(Uint32, uint32_t, uint32Value)
KJ_VARIANT_SCALAR(Sint32, int32_t, sint32Value)
KJ_VARIANT_SCALAR(Uint64, uint64_t, uint64Value)
KJ_VARIANT_SCALAR(Sint64, int64_t, sint64Value)
KJ_VARIANT_SCALAR(Float32, float, float32Value)
KJ_VARIANT_SCALAR(Float64, double, float64Value)
KJ_VARIANT_SCALAR(Char, char, charValue)
KJ_VARIANT_SCALAR(KJUnicodeChar, KJUnicodeChar, unicodeCharValue)
KJ_VARIANT_SCALAR(KJChar, KJChar, charValue)

#undef KJ_VARIANT_SCALAR

// The pointer family differs in its As and Ref forms: AsVoidPtr gives the value in both forms, and the
// array setter takes pointers to const data.

bool cKJVariant::GetValVoidPtr(void*& value) const {
    return GetScalar(kVoidPtr, value);
}

void* cKJVariant::GetValVoidPtr() const {
    void* value = nullptr;
    // On failure `value` keeps the null it started with.
    GetScalar(kVoidPtr, value);
    return value;
}

void cKJVariant::SetValVoidPtr(void* value) {
    StoreScalar(kVoidPtr, value);
}

void* cKJVariant::AsVoidPtr() {
    return mValue.pointerValue;
}

void* cKJVariant::AsVoidPtr() const {
    return LoadScalar<void*>();
}

void* const* cKJVariant::RefVoidPtr() const {
    return reinterpret_cast<void* const*>(mValue.buffer);
}

void** cKJVariant::RefVoidPtr(const void* const* source, uint32_t count) {
    // `count` is a number of pointers; what they point at is not copied.
    return static_cast<void**>(StoreArray(kVoidPtr, source, count));
}

const void* cKJVariant::RefVoid() const {
    return mValue.buffer;
}

void* cKJVariant::RefVoid(const void* source, uint32_t byteCount) {
    // The empty type as element gives the code 0x8000, kByteBlock, so the count is in bytes.
    return StoreArray(kEmpty, source, byteCount);
}
