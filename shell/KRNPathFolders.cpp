/*
 * Finds the per-user preferences folder and the temporary folder from environment variables, with
 * fixed fallbacks. Both look-ups end in Existing, which can create the folder and writes the
 * output path only if a folder is there.
 */
#include "shell/KRNPath.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace KRN {

namespace {

// An unset, empty or relative variable counts as absent.
bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    if (const passwd* account = getpwuid(getuid()); account && IsAbsolute(account->pw_dir))
        return account->pw_dir;
    return "/";
}

bool Existing(const std::string& folder, bool create, std::string* path) {
    std::error_code error;
    if (create)
        std::filesystem::create_directories(folder, error);
    // This check alone decides the result, so an error from create_directories needs no handling
    // of its own.
    if (!std::filesystem::is_directory(folder, error))
        return false;
    *path = folder;
    return true;
}

} // namespace

bool FindPreferencesFolder(bool create, std::string* path) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    return Existing(IsAbsolute(config) ? std::string(config) : HomeFolder() + "/.config", create, path);
}

bool FindTemporaryFolder(bool create, std::string* path) {
    for (const char* variable : {"VX_TEMP_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        // The first absolute value is final: if its folder is unusable the call fails without
        // trying the next variable or "/tmp".
        if (IsAbsolute(value))
            return Existing(value, create, path);
    }
    return Existing("/tmp", create, path);
}

} // namespace KRN
