/*
 * Collects facts about the program and its host from several sources. The module queries go
 * through QueryString, which loads the version block for the path taken in the constructor and
 * looks the value up under the block's first translation. The host queries keep no state: they ask
 * the Win32 layer, the processor helpers or the kernel anew on each call. Reading the user or host
 * name ends in Fill when the system gives none.
 */
#include "system/KJVersion.h"

#include <sys/sysinfo.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "shell/Win32Process.h"
#include "shell/Win32Version.h"
#include "system/KJProcessorInfo.h"
#include "text/KJEnvironment.h"

namespace {

constexpr uint32_t kCpuNameLength = 256;
constexpr DWORD kNameLength = 512;

// Available memory as the kernel estimates it (free memory plus what caches would give back), in bytes.
bool ReadAvailableMemory(uint64_t& bytes) {
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) {
        return false;
    }
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, file) != nullptr) {
        unsigned long long kilobytes = 0;
        // Lines with another label do not match and are skipped. If the kernel lists no such line,
        // the function returns false and the caller makes its own estimate.
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
            bytes = static_cast<uint64_t>(kilobytes) * 1024;
            found = true;
            break;
        }
    }
    std::fclose(file);
    return found;
}

// Supplies the substitute for a name that could not be read. A fallback that is given wins even
// when it is empty; the default text is used only for a null pointer.
void Fill(cIVXString& name, const cIVXString* fallback, const char* defaultText) {
    if (fallback != nullptr) {
        name.Copy(*fallback);
    } else {
        name.FromChar(defaultText);
    }
}

} // namespace

cKJVersion::cKJVersion() {
    KJGetCurrentAppPath(mModulePath);
}

cKJVersion::~cKJVersion() = default;

void cKJVersion::LoadVersionInfo() {
    // Only a successful load is remembered. After a failure the block is still null, so the next
    // module query tries again.
    if (mVersionBlock != nullptr) {
        return;
    }
    // The system code page is UTF-8, the framework's own encoding: the path is passed as it is.
    const char* path = mModulePath.ToChar();
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &handle);
    if (size == 0) {
        return;
    }
    auto block = std::make_unique<uint8_t[]>(size);
    if (!GetFileVersionInfoA(path, handle, size, block.get())) {
        return;
    }
    void* translation = nullptr;
    UINT length = 0;
    // The translation entry must hold both 16-bit values, 4 bytes in all, because they are copied
    // out as a whole below.
    if (!VerQueryValueA(block.get(), "\\VarFileInfo\\Translation", &translation, &length) ||
        translation == nullptr || length < sizeof mTranslation) {
        return;
    }
    std::memcpy(mTranslation, translation, sizeof mTranslation);
    // The block is stored last, so a non-null mVersionBlock means that mTranslation is filled in
    // too.
    mVersionBlock = std::move(block);
}

bool cKJVersion::QueryString(const char* valueName, cIVXString& value) {
    LoadVersionInfo();
    if (mVersionBlock == nullptr) {
        return false;
    }
    cKJString key;
    // The two values become eight hexadecimal digits with leading zeros: 0x0409 and 0x04b0 with
    // FileVersion give \StringFileInfo\040904b0\FileVersion.
    key.Sprintf("\\StringFileInfo\\%04x%04x\\%s", mTranslation[0], mTranslation[1], valueName);
    void* text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(mVersionBlock.get(), key.ToChar(), &text, &length) || text == nullptr) {
        value.FromChar("");
        return false;
    }
    // The value fills a slot of `length` bytes and is terminated within it.
    value.FromChar(static_cast<const char*>(text),
                   static_cast<uint32_t>(strnlen(static_cast<const char*>(text), length)));
    return true;
}

bool cKJVersion::GetModuleName(cIVXString& name) {
    return QueryString("FileDescription", name);
}

bool cKJVersion::GetModuleVersion(cIVXString& version) {
    return QueryString("FileVersion", version);
}

bool cKJVersion::GetModuleDebugVersion(cIVXString& version) {
    return QueryString("Debug Version", version);
}

bool cKJVersion::GetModulePath(cIVXString& path) const {
    path.Copy(mModulePath);
    return true;
}

bool cKJVersion::GetSystemVersion(cIVXString& version) const {
    const DWORD word = GetVersion();
    const unsigned major = word & 0xFF;
    const unsigned minor = (word >> 8) & 0xFF;
    // The lowest byte is the major version, the next one the minor, and a clear top bit means the
    // NT family. So 0x00000004 gives "Windows NT 4.0" and 0x80000A04 gives "Windows 4.10".
    if ((word & 0x80000000u) == 0) {
        version.Sprintf("Windows NT %u.%u", major, minor);
    } else {
        version.Sprintf("Windows %u.%u", major, minor);
    }
    return true;
}

uint32_t cKJVersion::GetCPUSpeed() const {
    return cpuspeed().normalisedMegahertz;
}

bool cKJVersion::GetCPUName(cIVXString& name) const {
    char buffer[kCpuNameLength];
    if (wincpuname(buffer, kCpuNameLength) == 0) {
        name.FromChar("");
        return false;
    }
    name.FromChar(buffer);
    return true;
}

uint32_t cKJVersion::GetCPUFlags() const {
    return wincpufeatures();
}

uint32_t cKJVersion::RoundUpMegabytes(uint64_t bytes) {
    // The shift drops a started megabyte, so less than 1 MB counts as 0.
    const uint64_t megabytes = bytes >> 20;
    if (megabytes == 0) {
        return 0;
    }
    // Subtracting 1 first keeps exact multiples of 4 as they are: 8 becomes (7 | 3) + 1 = 8, while
    // 5 becomes (4 | 3) + 1 = 8.
    return static_cast<uint32_t>(((megabytes - 1) | 3) + 1);
}

bool cKJVersion::GetSystemMemory(uint32_t& totalMegabytes, uint32_t& freeMegabytes) const {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) {
        return false;
    }
    // sysinfo counts memory in blocks of mem_unit bytes; a unit of 0 is taken as single bytes.
    const uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    uint64_t available = 0;
    if (!ReadAvailableMemory(available)) {
        // This estimate is scaled to bytes here because ReadAvailableMemory already delivers
        // bytes. It leaves out the page cache, so it can be lower than the kernel's own figure.
        available = (static_cast<uint64_t>(info.freeram) + info.bufferram) * unit;
    }
    totalMegabytes = RoundUpMegabytes(static_cast<uint64_t>(info.totalram) * unit);
    freeMegabytes = RoundUpMegabytes(available);
    return true;
}

bool cKJVersion::GetUserName(cIVXString& name, const cIVXString* fallback) const {
    char buffer[kNameLength];
    DWORD size = kNameLength;
    if (GetUserNameA(buffer, &size)) {
        name.FromChar(buffer, size);
        return true;
    }
    Fill(name, fallback, "?");
    return false;
}

bool cKJVersion::GetHostName(cIVXString& name, const cIVXString* fallback) const {
    char buffer[kNameLength];
    DWORD size = kNameLength;
    if (GetComputerNameA(buffer, &size)) {
        name.FromChar(buffer, size);
        return true;
    }
    Fill(name, fallback, "localhost");
    return false;
}
