#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "testing/VXTestFiles.h"

// File helpers of the loose-file tests, on the host's own calls so that they check the code under test
// rather than share its file layer. Header-only.
namespace vx::testing {

inline void WriteHostFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Empty when the file is missing.
inline std::string ReadHostFile(const std::string& path) { return vx::testing::ReadFileText(path); }

inline bool HostFileExists(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

// The folder's entries in the host's listing order, without "." and "..".
inline std::vector<std::string> ListHostFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    return names;
}

inline std::vector<std::string> SortedHostFolder(const std::string& folder) {
    std::vector<std::string> names = ListHostFolder(folder);
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the modification (and access) time of a path, in seconds since 1970.
inline bool SetHostModificationTime(const std::string& path, int64_t seconds) {
    timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    return ::utimes(path.c_str(), times) == 0;
}

} // namespace vx::testing
