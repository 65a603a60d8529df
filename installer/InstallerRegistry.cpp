#include "installer/InstallerApp.h"

#include <cstring>
#include <string>

#include "family/common/QVDataImporterExporter.h"
#include "shell/KRNProcessSignature.h"
#include "shell/Win32Registry.h"

namespace {

constexpr const char* kGameExecutable = "Kivos2.exe";
// The key buffer holds 260 bytes, of which at most 259 are read.
constexpr uint32_t kBufferSize = 260;
constexpr uint32_t kReadLimit = kBufferSize - 1;
// A key path and sub-key longer than this together are refused before the key is opened.
constexpr size_t kLongestKeyPath = 258;

} // namespace

bool ProcessSignatureIsRunning(uint32_t signature) {
    return KRN::ProcessSignatureIsRunning(signature);
}

bool ReadKivos2RegValue(const char* name, uint32_t& value, const char* subKey) {
    if (name == nullptr) {
        return false;
    }
    char keyPath[kBufferSize] = {};
    uint32_t keySize = kReadLimit;
    if (!QVEPSupport::GetAppInfo(kGameExecutable, keyPath, &keySize, nullptr, nullptr, nullptr, nullptr,
                                 nullptr)) {
        return false;
    }
    std::string path(keyPath, strnlen(keyPath, kReadLimit));
    if (subKey != nullptr) {
        if (path.size() + std::strlen(subKey) > kLongestKeyPath) {
            return false;
        }
        path += subKey;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != 0) {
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
