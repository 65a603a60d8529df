#pragma once

#include <cstdio>

#include "family/common/QVLID.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/VXAny.h"
#include "text/VXPropertySet.h"

// Reading and writing the values of the character-data records' property sets. A value counts as present
// only when it is stored with the kind the record format gives it.
namespace nQVMKRCore::nRecordProperties {

using tKey = tVXPropertyKeyStringTraits::tKey;

// A property name made from a format with one or two numbers.
class cName {
public:
    cName(const char* format, unsigned first) { std::snprintf(mText, sizeof mText, format, first); }
    cName(const char* format, unsigned first, unsigned second) {
        std::snprintf(mText, sizeof mText, format, first, second);
    }
    operator const char*() const { return mText; }

private:
    char mText[48];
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
