/*
 * Lists the files of a loose folder, tests whether a folder exists and defines the order of names.
 * Listing and testing first turn the program path into a host path, and both fail if that
 * conversion fails. ListsBefore is separate: ListFiles does not sort, so a caller that needs the
 * order applies it.
 */
#include "resdb/internal/VXDBLooseFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "shell/KRNPath.h"
#include "text/KJString.h"

namespace {

bool HostPath(const cIVXString& folder, std::string& path) {
    return KRN::ConvertDOSPath(folder.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                               KRN::CaseMatch::kWholePath, &path);
}

// Folds ASCII letters only and ignores the locale; bytes of multi-byte characters pass unchanged.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether an entry whose kind the listing did not tell is a file; a link is followed.
bool IsFileEntry(int folder, const char* name) {
    struct stat status;
    // The second call catches a link whose target is gone: the link itself is examined, is no
    // folder, and so counts as a file.
    if (::fstatat(folder, name, &status, 0) != 0 &&
        ::fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    return !S_ISDIR(status.st_mode);
}

} // namespace

namespace nVXLooseFolder {

bool ListFiles(const cIVXString& folder, std::vector<std::string>& names) {
    std::string path;
    if (!HostPath(folder, path)) {
        return false;
    }
    // O_DIRECTORY makes the open fail for anything but a folder.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    // On success the stream owns the descriptor and closedir closes it; only on failure must it be
    // closed by hand.
    DIR* directory = ::fdopendir(descriptor);
    if (directory == nullptr) {
        ::close(descriptor);
        return false;
    }
    while (const dirent* entry = ::readdir(directory)) {
        // A backslash is a separator of program paths: such a name could not be addressed as one file.
        if (entry->d_name[0] == '.' || std::strchr(entry->d_name, '\\') != nullptr) {
            continue;
        }
        // The kind told by the listing spares a stat call per entry; only links and unknown kinds
        // need one.
        const bool file =
            entry->d_type == DT_REG || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                        IsFileEntry(::dirfd(directory), entry->d_name));
        if (file) {
            names.emplace_back(entry->d_name);
        }
    }
    ::closedir(directory);
    return true;
}

bool Exists(const cIVXString& folder) {
    std::string path;
    struct stat status;
    return HostPath(folder, path) && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool ListsBefore(const std::string& first, const std::string& second) {
    const size_t common = std::min(first.size(), second.size());
    for (size_t i = 0; i < common; ++i) {
        const char a = Lower(first[i]);
        const char b = Lower(second[i]);
        if (a != b) {
            // Compared as unsigned, so bytes from 0x80 up sort after ASCII even where char is
            // signed.
            return static_cast<unsigned char>(a) < static_cast<unsigned char>(b);
        }
    }
    // "ab" comes before "ABC" by length, and "A" before "a" by bytes, so only identical names
    // compare as equal.
    return first.size() != second.size() ? first.size() < second.size() : first < second;
}

} // namespace nVXLooseFolder
