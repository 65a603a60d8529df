#include "shell/Win32File.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "shell/KRNPath.h"
#include "shell/KRNPathCalls.h"
#include "shell/Win32Process.h"

namespace {

constexpr UINT kLastTemporaryNumber = 31999;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// False when the name would not fit the caller's MAX_PATH buffer; a cut name would be another file.
bool TemporaryName(LPCSTR path, LPCSTR prefix, UINT number, char (&name)[MAX_PATH]) {
    const size_t length = std::strlen(path);
    const char* format = length > 0 && IsSeparator(path[length - 1]) ? "%s%.3s%.4X.TMP" : "%s\\%.3s%.4X.TMP";
    // At least four digits, and every digit of a larger number: the name is the number returned.
    const int written = std::snprintf(name, sizeof name, format, path, prefix, number);
    return written > 0 && static_cast<size_t>(written) < sizeof name;
}

} // namespace

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    std::string folder;
    if (!KRN::FindTemporaryFolder(true, &folder))
        return 0;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    if (folder.back() != '\\')
        folder += '\\';
    if (!buffer || folder.size() >= size)
        return static_cast<DWORD>(folder.size() + 1);
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<DWORD>(folder.size());
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR buffer) {
    if (!path || !prefix || !buffer)
        return 0;
    char name[MAX_PATH];
    if (unique != 0) {
        if (!TemporaryName(path, prefix, unique, name))
            return 0;
        std::memcpy(buffer, name, std::strlen(name) + 1);
        return unique;
    }
    for (UINT number = 1; number <= kLastTemporaryNumber; ++number) {
        if (!TemporaryName(path, prefix, number, name))
            return 0;
        // Testing for the name and making it are one step, so two callers never get the same one.
        const int descriptor = open_DOS(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (descriptor >= 0) {
            close(descriptor);
            std::memcpy(buffer, name, std::strlen(name) + 1);
            return number;
        }
        if (errno != EEXIST)
            return 0;
    }
    return 0;
}
