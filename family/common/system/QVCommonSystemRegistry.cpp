// The common system's answers from the emulated registry and the content registry.

#include <cstdio>
#include <cstring>
#include <string>

#include "family/common/QVContentRegistry.h"
#include "family/common/QVDataImporterExporter.h"
#include "family/common/system/QVCommonSystem.h"
#include "shell/Win32Registry.h"
#include "text/KJString.h"

namespace {

constexpr const char* kExecutableName = "Kivos2.exe";
constexpr const char* kFallbackGameKey = "Software\\VE Rovev\\The Kivos 2";
// One byte more than kPathLimit, the size passed to the calls that fill such a buffer, so the last
// byte of a zeroed buffer stays a terminator.
constexpr uint32_t kPathCapacity = 260;
// The largest size of a key path with its terminator.
constexpr uint32_t kPathLimit = 259;
// Given by GetSku when the "Region" value cannot be read or is empty.
constexpr const char* kDefaultSku = "14726";

// The game's key with the subkey appended as given. The machine-wide readers need the game's own key:
// without its "App Paths" entry they would open the root of HKEY_LOCAL_MACHINE. The user's side falls back
// to the key the game writes.
bool GameKeyPath(std::string& keyPath, const char* subkey, bool fallBack) {
    // `size` goes in as the room available and is afterwards used as the path's size with its
    // terminator; the fallback branch sets it the same way.
    char path[kPathCapacity] = {};
    uint32_t size = kPathLimit;
    if (!QVEPSupport::GetAppInfo(kExecutableName, path, &size, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        if (!fallBack) {
            return false;
        }
        std::strcpy(path, kFallbackGameKey);
        size = static_cast<uint32_t>(std::strlen(kFallbackGameKey) + 1);
    }
    if (subkey != nullptr) {
        // The fallback key has 29 characters, so size is 30: a subkey of 228 characters passes
        // (258), one of 229 is refused (259). A refusal leaves keyPath untouched.
        if (size + std::strlen(subkey) >= kPathLimit) {
            return false;
        }
        keyPath.assign(path);
        // No separator is put in between. After the fallback key, a subkey has to begin with a
        // backslash to name a child key; otherwise it lengthens the last component.
        keyPath.append(subkey);
    } else {
        keyPath.assign(path);
    }
    return true;
}

// Reads a string value of an open key; with `requireString` only REG_SZ values.
bool QueryText(HKEY key, const char* valueName, cIVXString& value, bool requireString) {
    char data[kPathCapacity] = {};
    DWORD size = kPathLimit;
    DWORD type = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size) != 0 ||
        (requireString && type != REG_SZ)) {
        return false;
    }
    // Emptied only once the read has succeeded, so a failed read leaves the caller's text as it
    // was.
    value.Erase(0, static_cast<uint32_t>(-1));
    // The size counts the terminator; a value stored without any gives no text rather than -1 characters.
    if (size > 0) {
        value.Append(data, static_cast<uint32_t>(size - 1));
    }
    return true;
}

// `user` decides two things at once: the user's side may fall back to the fixed key and accepts a
// value of whatever type, while the machine's side needs the looked-up key and a REG_SZ value.
bool ReadText(HKEY root, const char* valueName, cIVXString& value, const char* subkey, bool user) {
    std::string keyPath;
    if (valueName == nullptr || !GameKeyPath(keyPath, subkey, user)) {
        return false;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &key) != 0) {
        return false;
    }
    // The result is kept so that the key is closed on success and failure alike.
    const bool read = QueryText(key, valueName, value, !user);
    RegCloseKey(key);
    return read;
}

} // namespace

bool cQVCommonSystem::ReadKivos2RegValue(const char* valueName, cIVXString& value, const char* subkey) {
    return ReadText(HKEY_LOCAL_MACHINE, valueName, value, subkey, false);
}

bool cQVCommonSystem::ReadKivos2RegValue(const char* valueName, uint32_t& value, const char* subkey) {
    std::string keyPath;
    if (!GameKeyPath(keyPath, subkey, false)) {
        return false;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != 0) {
        return false;
    }
    // Read into a local first: `value` changes only when the query succeeds and the type is
    // REG_DWORD.
    uint32_t number = 0;
    DWORD size = sizeof number;
    DWORD type = 0;
    const bool read =
        RegQueryValueExA(key, valueName, nullptr, &type, reinterpret_cast<LPBYTE>(&number), &size) == 0 &&
        type == REG_DWORD;
    RegCloseKey(key);
    if (read) {
        value = number;
    }
    return read;
}

bool cQVCommonSystem::ReadKivos2UserRegValue(const char* valueName, cIVXString& value, const char* subkey) {
    return ReadText(HKEY_CURRENT_USER, valueName, value, subkey, true);
}

bool cQVCommonSystem::WriteKivos2UserRegValue(const char* valueName, const cIVXString& value,
                                              const char* subkey) {
    std::string keyPath;
    if (valueName == nullptr || !GameKeyPath(keyPath, subkey, true)) {
        return false;
    }
    HKEY key = nullptr;
    DWORD disposition = 0;
    // Opens the key or creates it when it does not exist yet, so a first write works where
    // ReadText would still fail. Which of the two happened is not used.
    if (RegCreateKeyExA(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != 0) {
        return false;
    }
    const bool written =
        RegSetValueExA(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.ToChar()),
                       static_cast<DWORD>(value.Strlen())) == 0;
    RegCloseKey(key);
    return written;
}

// The result tells whether the text came from the registry, not whether there is text: on false,
// `sku` has had the default appended. Pass an empty string, because a failed read keeps the old
// contents and the default goes after them.
bool cQVCommonSystem::GetSku(cIVXString& sku) {
    const bool read = ReadKivos2RegValue("Region", sku, nullptr);
    const bool stored = read && sku.Strlen() != 0;
    if (!stored) {
        sku.Append(kDefaultSku, static_cast<uint32_t>(std::strlen(kDefaultSku)));
    }
    return stored;
}

// Joins the versions with commas: products 1 and 2 at 1.0.5 and 1.2.30 append "1.0.5,1.2.30". With
// no registry or no readable product it returns false and leaves `versions` unchanged.
bool cQVCommonSystem::GetGameVersion(cIVXString& versions) {
    cIQVContentRegistry* registry = QV::ContentRegistry();
    if (registry == nullptr) {
        return false;
    }
    const uint32_t products = registry->NumberOfProducts();
    // Product 0 is the user's own content.
    std::string list;
    for (uint32_t product = 1; product < products; ++product) {
        cIQVContentRegistry::tProductInfo info;
        // A product without information is left out with no placeholder, so a position in the list
        // is not a product number.
        if (!registry->GetProductInfo(static_cast<uint16_t>(product), info)) {
            continue;
        }
        // Three ints of at most 11 characters, two dots and the terminator need 36 bytes.
        char text[48];
        std::snprintf(text, sizeof text, "%d.%d.%d", static_cast<int>(info.major), info.minor, info.build);
        if (!list.empty()) {
            list += ',';
        }
        list += text;
    }
    if (list.empty()) {
        return false;
    }
    versions.Append(list.data(), static_cast<uint32_t>(list.size()));
    return true;
}
