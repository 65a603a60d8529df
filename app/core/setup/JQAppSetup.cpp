#include "app/core/setup/JQAppSetup.h"

#include <cstring>
#include <string>

#include "family/common/QVDataImporterExporter.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"
#include "shell/Win32Registry.h"
#include "text/KJNumberText.h"

namespace nPendra {
namespace {

constexpr const char* kGameExecutable = "Kivos2.exe";
// Both buffers hold 260 bytes, of which the readers use at most 259.
constexpr uint32_t kBufferSize = 260;
constexpr uint32_t kReadLimit = kBufferSize - 1;
// A key path and sub-key longer than this together are refused before the key is opened.
constexpr size_t kLongestKeyPath = 258;

// Opens the game's registry key, the application-paths entry's "Game Registry" path with the sub-key
// appended, for reading.
bool OpenGameKey(const char* subKey, HKEY& key) {
    char keyPath[kBufferSize] = {};
    uint32_t keySize = kReadLimit;
    if (!QVEPSupport::GetAppInfo(kGameExecutable, keyPath, &keySize, nullptr, nullptr, nullptr, nullptr,
                                 nullptr)) {
        return false;
    }
    std::string path(keyPath, strnlen(keyPath, kReadLimit));
    if (subKey != nullptr) {
        if (std::strlen(subKey) + path.size() > kLongestKeyPath) {
            return false;
        }
        path += subKey;
    }
    return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == 0;
}

} // namespace

bool ReadKivos2RegValue(const char* name, cIVXString& value, const char* subKey) {
    HKEY key = nullptr;
    if (name == nullptr || !OpenGameKey(subKey, key)) {
        return false;
    }
    char data[kBufferSize] = {};
    DWORD size = kReadLimit;
    DWORD type = 0;
    const bool read =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size) == 0 &&
        type == REG_SZ;
    RegCloseKey(key);
    if (!read) {
        return false;
    }
    // The size counts the terminator when the value has one.
    const uint32_t length = static_cast<uint32_t>(strnlen(data, size));
    value.Erase(0, static_cast<uint32_t>(-1));
    value.Append(data, length);
    return true;
}

bool ReadKivos2RegValue(const char* name, uint32_t& value, const char* subKey) {
    HKEY key = nullptr;
    if (name == nullptr || !OpenGameKey(subKey, key)) {
        return false;
    }
    DWORD number = 0;
    DWORD size = sizeof number;
    DWORD type = 0;
    const bool read =
        RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(&number), &size) == 0 &&
        type == REG_DWORD && size == sizeof number;
    RegCloseKey(key);
    if (!read) {
        return false;
    }
    value = number;
    return true;
}

void CreateResourceFactoryCallback(const cIVXString& key, const cIVXString& value, void*) {
    cIVXPersistResourceManager* resources = KJ::RM();
    if (resources == nullptr) {
        return;
    }
    const uint32_t type = KJConvertToUint32A(key.ToChar());
    const uint32_t factoryClass = KJConvertToUint32A(value.ToChar());
    resources->RegisterObjectFactory(factoryClass, type, nullptr);
}

int32_t LanguageFromGameValue(uint32_t value) {
    // Index = the game's value less 1.
    static constexpr int32_t kLanguages[] = {1,  3,  4,  5,  6,  9,  11, 7,  8,  35, 26, -1,
                                             -1, 15, 20, -1, 17, 18, 2,  16, 19, 10, 14};
    return value >= 1 && value <= std::size(kLanguages) ? kLanguages[value - 1] : -1;
}

} // namespace nPendra
