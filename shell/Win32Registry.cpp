#include "shell/Win32Registry.h"

#include <cstring>
#include <limits>
#include <string>

#include "host/VXPreferences.h"
#include "shell/internal/Win32RegistryTree.h"

using vx::host::PreferenceValue;

namespace {

constexpr const char* kDefaultValueName = "(default)";

bool ValueName(LPCSTR name, std::string& utf8) {
    return KRN::internal::MacRomanToUtf8(name ? name : kDefaultValueName, utf8);
}

HKEY_Mac::Entry* FindValue(HKEY_Mac* node, LPCSTR name) {
    std::string utf8;
    if (!ValueName(name, utf8))
        return nullptr;
    const auto found = node->GetEntries().find(KRN::internal::FoldRegistryName(utf8));
    return found == node->GetEntries().end() ? nullptr : &found->second;
}

// Copies `length` bytes when the caller's buffer holds them; *size always learns the length.
LONG CopyOut(const void* bytes, size_t length, LPBYTE data, LPDWORD size, DWORD capacity) {
    if (length > std::numeric_limits<DWORD>::max())
        return ERROR_CANTOPEN;
    if (size)
        *size = static_cast<DWORD>(length);
    if (!data)
        return ERROR_SUCCESS;
    if (capacity < length)
        return ERROR_MORE_DATA;
    if (length > 0)
        std::memcpy(data, bytes, length);
    return ERROR_SUCCESS;
}

} // namespace

LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES,
                     PHKEY result, LPDWORD disposition) {
    if (InitMacRegistry() != 0)
        return ERROR_CANTOPEN;
    if (!result)
        return ERROR_INVALID_ADDRESS;
    *result = nullptr;
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    HKEY_Mac* node = KRN::internal::ResolveRegistryKey(key, subKey, false);
    if (!node) {
        // A root without a hive would otherwise "succeed" with no key to use.
        node = KRN::internal::ResolveRegistryKey(key, subKey, true);
        if (!node)
            return ERROR_CANTOPEN;
        SaveMacRegistry();
        outcome = REG_CREATED_NEW_KEY;
    }
    *result = node->Handle();
    if (disposition)
        *disposition = outcome;
    return ERROR_SUCCESS;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
    if (InitMacRegistry() != 0)
        return ERROR_CANTOPEN;
    if (!result)
        return ERROR_INVALID_ADDRESS;
    *result = nullptr;
    HKEY_Mac* node = KRN::internal::ResolveRegistryKey(key, subKey, false);
    if (!node)
        return ERROR_CANTOPEN;
    *result = node->Handle();
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (InitMacRegistry() != 0)
        return ERROR_CANTOPEN;
    // Without a size there is no capacity to check the buffer against.
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    HKEY_Mac* node = KRN::internal::ResolveTopLevelKey(key);
    if (!node)
        return ERROR_CANTOPEN;
    const HKEY_Mac::Entry* entry = FindValue(node, name);
    if (!entry)
        return ERROR_CANTOPEN;
    const DWORD capacity = size ? *size : 0;
    const DWORD valueType = KRN::internal::MapCFTypeToRegistryType(*entry);
    if (type)
        *type = valueType;
    switch (valueType) {
    case REG_SZ: {
        std::string text;
        if (!KRN::internal::Utf8ToMacRoman(*entry->value.AsString(), text))
            return ERROR_CANTOPEN;
        return CopyOut(text.c_str(), text.size() + 1, data, size, capacity);
    }
    case REG_BINARY: {
        const PreferenceValue::Data& bytes = *entry->value.AsData();
        return CopyOut(bytes.data(), bytes.size(), data, size, capacity);
    }
    case REG_DWORD: {
        const int32_t number = *entry->value.AsInteger();
        return CopyOut(&number, sizeof number, data, size, capacity);
    }
    case REG_MULTI_SZ:
        if (size)
            *size = 0;
        return ERROR_CANTOPEN;
    default:
        return ERROR_CANTOPEN;
    }
}

LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
    if (InitMacRegistry() != 0)
        return ERROR_CANTOPEN;
    HKEY_Mac* node = KRN::internal::ResolveTopLevelKey(key);
    if (!node || !data)
        return ERROR_CANTOPEN;
    PreferenceValue value;
    switch (type) {
    case REG_SZ: {
        // The text ends at its terminator or at the stated size, so an unterminated buffer is never
        // read past its end.
        const char* text = reinterpret_cast<const char*>(data);
        std::string utf8;
        if (!KRN::internal::MacRomanToUtf8(std::string_view(text, strnlen(text, size)), utf8))
            return ERROR_CANTOPEN;
        value = PreferenceValue::MakeString(std::move(utf8));
        break;
    }
    case REG_BINARY:
        value = PreferenceValue::MakeData(PreferenceValue::Data(data, data + size));
        break;
    case REG_DWORD: {
        int32_t number = 0;
        if (size < sizeof number)
            return ERROR_INVALID_PARAMETER;
        std::memcpy(&number, data, sizeof number);
        value = PreferenceValue::MakeInteger(number);
        break;
    }
    default:
        // The stored form has no place for other types; saying so beats a success that keeps nothing.
        return ERROR_INVALID_PARAMETER;
    }
    std::string utf8Name;
    if (!ValueName(name, utf8Name))
        return ERROR_CANTOPEN;
    const auto [position, added] = node->GetEntries().try_emplace(KRN::internal::FoldRegistryName(utf8Name));
    HKEY_Mac::Entry& entry = position->second;
    if (added)
        entry.name = std::move(utf8Name);
    entry.key.reset();
    entry.value = std::move(value);
    SaveMacRegistry();
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY) {
    return InitMacRegistry() == 0 ? ERROR_SUCCESS : 1;
}
