/*
 * Works out the path of a special folder from environment variables, the user-dirs file and fixed
 * fallbacks. A lookup has two stages: FolderPath and its helpers build the path as text without
 * asking whether it exists, then ExistingFolder makes it on request, tests it and writes the
 * caller's string. Nothing is cached, so a changed variable or user-dirs file counts at the next
 * call.
 */
#include "shell/KRNFolders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace KRN {

namespace {

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (IsAbsolute(home))
        return home;
    // getpwuid returns storage that a later call may overwrite, so the path is copied into the
    // returned string at once.
    if (const passwd* account = getpwuid(getuid()); account && IsAbsolute(account->pw_dir))
        return account->pw_dir;
    // The root folder stands in when neither source is absolute, so callers can append to the
    // result without testing for an empty string.
    return "/";
}

std::string FromEnvironment(const char* variable, const std::string& fallback) {
    const char* value = std::getenv(variable);
    return IsAbsolute(value) ? std::string(value) : fallback;
}

// One entry of user-dirs.dirs: NAME="$HOME/relative" or NAME="/absolute"; false when missing.
bool UserDirsEntry(const std::string& name, std::string* path) {
    const std::string home = HomeFolder();
    const std::string file = FromEnvironment("XDG_CONFIG_HOME", home + "/.config") + "/user-dirs.dirs";
    std::ifstream stream(file);
    std::string line;
    bool found = false;
    while (std::getline(stream, line)) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#')
            continue;
        const size_t equals = line.find('=', start);
        // The whole text between the first non-blank and "=" must equal the name, so a line with a
        // space before "=" does not match.
        if (equals == std::string::npos || line.compare(start, equals - start, name) != 0)
            continue;
        std::string value = line.substr(equals + 1);
        if (value.size() < 2 || value.front() != '"' || value.back() != '"')
            continue;
        value = value.substr(1, value.size() - 2);
        // For "$HOME/Music" the substr(5) below keeps the slash, so a home of "/home/u" gives
        // "/home/u/Music".
        if (value == "$HOME") {
            *path = home;
        } else if (value.compare(0, 6, "$HOME/") == 0) {
            *path = home + value.substr(5);
        } else if (IsAbsolute(value.c_str())) {
            *path = value;
        } else {
            // A relative value is passed over like a malformed line: an earlier valid assignment
            // stays in `path`.
            continue;
        }
        // As when the shell sources the file, the last assignment counts.
        found = true;
    }
    return found;
}

std::string UserFolder(const char* ourVariable, const char* userDirsName, const char* fallbackName) {
    const char* override = std::getenv(ourVariable);
    if (IsAbsolute(override))
        return override;
    std::string path;
    if (UserDirsEntry(userDirsName, &path))
        return path;
    return HomeFolder() + "/" + fallbackName;
}

std::string DataFolder(FolderDomain domain) {
    if (domain == FolderDomain::kUser)
        return FromEnvironment("XDG_DATA_HOME", HomeFolder() + "/.local/share");
    const char* list = std::getenv("XDG_DATA_DIRS");
    if (list) {
        const std::string dirs = list;
        size_t start = 0;
        // With "data:/opt/share" the first entry is relative, start moves to 5 and "/opt/share" is
        // returned. After the last entry start becomes size + 1, which ends the loop.
        while (start <= dirs.size()) {
            const size_t end = std::min(dirs.find(':', start), dirs.size());
            const std::string entry = dirs.substr(start, end - start);
            if (IsAbsolute(entry.c_str()))
                return entry;
            start = end + 1;
        }
    }
    return "/usr/local/share";
}

// With `create` a missing folder is made with its parents; `path` is written only when the folder exists.
bool ExistingFolder(const std::string& folder, bool create, std::string* path) {
    // The error_code overloads report failure without throwing. A failed creation needs no check
    // of its own, because is_directory below decides the answer.
    std::error_code error;
    if (create)
        std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        return false;
    *path = folder;
    return true;
}

std::string FolderPath(FolderDomain domain, FolderKind kind) {
    switch (kind) {
    case FolderKind::kApplications:
        return DataFolder(domain) + "/applications";
    case FolderKind::kApplicationSupport:
        return DataFolder(domain);
    case FolderKind::kMusic:
        return UserFolder("VX_MUSIC_DIR", "XDG_MUSIC_DIR", "Music");
    case FolderKind::kDesktop:
        return UserFolder("VX_DESKTOP_DIR", "XDG_DESKTOP_DIR", "Desktop");
    case FolderKind::kSharedUserData:
        return UserFolder("VX_PUBLICSHARE_DIR", "XDG_PUBLICSHARE_DIR", "Public");
    case FolderKind::kHome:
        return HomeFolder();
    case FolderKind::kDocuments:
    default:
        return UserFolder("VX_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR", "Documents");
    }
}

} // namespace

bool FindFolder(FolderDomain domain, FolderKind kind, bool create, std::string* path) {
    return ExistingFolder(FolderPath(domain, kind), create, path);
}

bool FindPreferencesFolder(bool create, std::string* path) {
    return ExistingFolder(FromEnvironment("XDG_CONFIG_HOME", HomeFolder() + "/.config"), create, path);
}

bool FindTemporaryFolder(bool create, std::string* path) {
    // The first variable with an absolute path settles the matter: when its folder does not exist,
    // the answer is false and neither the next variable nor /tmp is tried.
    for (const char* variable : {"VX_TEMP_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (IsAbsolute(value))
            return ExistingFolder(value, create, path);
    }
    return ExistingFolder("/tmp", create, path);
}

} // namespace KRN
