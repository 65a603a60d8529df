#pragma once

#include "family/common/QVLID.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/VXAny.h"
#include "text/VXPropertySet.h"

// Reading and writing the values of the character-data records' property sets. A value counts as present
// only when it is stored with the kind the record format gives it.
namespace nQVMKRCore::nRecordProperties {

using tKey = tVXPropertyKeyStringTraits::tKey;

// The decimal digits of `value` at `out`, without a NUL; the end of what was written.
inline char* PutDecimal(char* out, uint32_t value) {
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// A property name of a prefix and one number ("ls3"), or two numbers joined by "_" ("le3_0"), the
// numbers in decimal. Records hold hundreds of these names, so they are not made with printf.
class cName {
public:
    cName(const char* prefix, uint32_t first) { *PutDecimal(PutPrefix(prefix), first) = 0; }
    cName(const char* prefix, uint32_t first, uint32_t second) {
        char* end = PutDecimal(PutPrefix(prefix), first);
        *end++ = '_';
        *PutDecimal(end, second) = 0;
    }
    operator const char*() const { return mText; }

private:
    // Prefixes are short literals of the record formats.
    char* PutPrefix(const char* prefix) {
        char* out = mText;
        while (*prefix != 0 && out < mText + kPrefixRoom) {
            *out++ = *prefix++;
        }
        return out;
    }

    static constexpr int kPrefixRoom = 16;
    char mText[kPrefixRoom + 2 * 10 + 2];
};

// The decimal text of a number.
class cDecimal {
public:
    explicit cDecimal(uint32_t value) { *PutDecimal(mText, value) = 0; }
    operator const char*() const { return mText; }

private:
    char mText[11];
};

inline void PutUint32(cIVXPropertySetString& set, const char* key, uint32_t value) {
    set.SetValue(tKey(key), AnyUint32(value));
}

inline void PutFloat32(cIVXPropertySetString& set, const char* key, float value) {
    set.SetValue(tKey(key), AnyFloat32(value));
}

inline void PutText(cIVXPropertySetString& set, const char* key, const char* text) {
    set.SetValue(tKey(key), AnyString(text));
}

inline void PutId(cIVXPropertySetString& set, const char* key, const cQVLID& id) {
    PutText(set, key, id.ToString().c_str());
}

template <typename Kind> const Kind* Stored(const cIVXPropertySetString& set, const char* key) {
    const cIVXAny* value = set.Value(tKey(key));
    return value != nullptr && value->TypeID() == Kind::kTypeID ? static_cast<const Kind*>(value) : nullptr;
}

inline bool GetUint32(const cIVXPropertySetString& set, const char* key, uint32_t& number) {
    const AnyUint32* value = Stored<AnyUint32>(set, key);
    if (value != nullptr) {
        number = value->Get();
    }
    return value != nullptr;
}

inline bool GetFloat32(const cIVXPropertySetString& set, const char* key, float& number) {
    const AnyFloat32* value = Stored<AnyFloat32>(set, key);
    if (value != nullptr) {
        number = value->Get();
    }
    return value != nullptr;
}

// The stored text, or null when the key is absent or holds another kind.
inline const char* GetText(const cIVXPropertySetString& set, const char* key) {
    const AnyString* value = Stored<AnyString>(set, key);
    if (value == nullptr) {
        return nullptr;
    }
    const char* text = value->String().Data();
    return text != nullptr ? text : "";
}

inline bool GetId(const cIVXPropertySetString& set, const char* key, cQVLID& id) {
    const char* text = GetText(set, key);
    if (text != nullptr) {
        id.FromString(text);
    }
    return text != nullptr;
}

} // namespace nQVMKRCore::nRecordProperties
