#include "text/KJEnvironment.h"

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "text/KJString.h"
#include "text/internal/KJTextEncodingInternal.h"

namespace {

// getenv hands out a pointer into the environment that setenv may free; one lock covers the copy.
std::mutex sEnvironmentLock;

constexpr size_t kFirstPathCapacity = 512;
constexpr size_t kLongestPath = 65536;

bool ReadAppPath(std::string& path) {
    // readlink does not say whether it cut the name short, so grow the buffer until the name leaves room.
    std::string buffer(kFirstPathCapacity, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0) {
            return false;
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            path = std::move(buffer);
            return true;
        }
        if (buffer.size() >= kLongestPath) {
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

template <typename Unit> void FillUnits(void* destination, Unit value, uint32_t count) {
    // Build one block of eight units and copy it: the copies compile to wide stores at any alignment.
    Unit block[8];
    for (Unit& unit : block) {
        unit = value;
    }
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    for (; count - done >= 8; done += 8) {
        std::memcpy(out + done * sizeof(Unit), block, sizeof(block));
    }
    for (; done < count; ++done) {
        std::memcpy(out + done * sizeof(Unit), &value, sizeof(Unit));
    }
}

} // namespace

uint32_t KJGetEnvironmentVariable(const char* name, char* buffer, uint32_t size) {
    if (name == nullptr) {
        return 0;
    }
    std::lock_guard<std::mutex> hold(sEnvironmentLock);
    const char* value = std::getenv(name);
    if (value == nullptr) {
        return 0;
    }
    const size_t length = std::strlen(value);
    if (buffer == nullptr || length >= size) {
        return static_cast<uint32_t>(length + 1);
    }
    std::memcpy(buffer, value, length + 1);
    return static_cast<uint32_t>(length);
}

bool KJSetEnvironmentVariable(const char* name, const char* value) {
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '=') != nullptr) {
        return false;
    }
    std::lock_guard<std::mutex> hold(sEnvironmentLock);
    return (value != nullptr ? setenv(name, value, 1) : unsetenv(name)) == 0;
}

uint32_t KJGetCurrentAppPath(cIVXString& path) {
    std::string found;
    if (!ReadAppPath(found)) {
        return 0;
    }
    path.FromChar(found.data(), static_cast<uint32_t>(found.size()));
    return static_cast<uint32_t>(found.size());
}

uint32_t KJGetCurrentAppPath(char* buffer, uint32_t size) {
    std::string found;
    if (buffer == nullptr || !ReadAppPath(found) || found.size() >= size) {
        return 0;
    }
    std::memcpy(buffer, found.c_str(), found.size() + 1);
    return static_cast<uint32_t>(found.size());
}

char* KJSetlocaleA(int category, const char* locale) {
    vx::text::ResetSystemCodePageCache();
    return std::setlocale(category, locale);
}

void memset8(void* destination, unsigned char value, uint32_t count) {
    if (count > 0) {
        std::memset(destination, value, count);
    }
}

void memset16(void* destination, uint16_t value, uint32_t count) {
    FillUnits(destination, value, count);
}

void memset32(void* destination, uint32_t value, uint32_t count) {
    FillUnits(destination, value, count);
}
