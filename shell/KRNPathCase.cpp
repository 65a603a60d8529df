#include "shell/KRNPathCase.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "shell/internal/AsciiCase.h"

namespace KRN {

namespace {

constexpr size_t kMaxCachedFolders = 256;
// File times come from a clock that advances in ticks, and some file systems keep them to the
// second or two; a change made within that span of a listing may leave the times as they were.
constexpr int64_t kUnsettledNanoseconds = 2'000'000'000;

struct FolderKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderKey& other) const { return device == other.device && inode == other.inode; }
};

struct FolderKeyHash {
    size_t operator()(const FolderKey& key) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(key.inode) * 31 +
                                     static_cast<uint64_t>(key.device));
    }
};

struct Listing {
    timespec modified;
    timespec changed;
    // Folded name -> the first entry in byte order that folds to it.
    std::unordered_map<std::string, std::string> names;
};

struct ListingCache {
    std::mutex lock;
    std::unordered_map<FolderKey, Listing, FolderKeyHash> folders;
};

// Never destroyed, so that look-ups during process exit still find it.
ListingCache& Cache() {
    static ListingCache* cache = new ListingCache;
    return *cache;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& byte : folded)
        byte = internal::LowerAscii(byte);
    return folded;
}

bool FoldedEqual(std::string_view first, std::string_view second) {
    if (first.size() != second.size())
        return false;
    for (size_t i = 0; i < first.size(); ++i) {
        if (internal::LowerAscii(first[i]) != internal::LowerAscii(second[i]))
            return false;
    }
    return true;
}

bool SameTime(const timespec& first, const timespec& second) {
    return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

int64_t Nanoseconds(const timespec& time) {
    return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

bool IsDotOrDotDot(std::string_view name) {
    return name == "." || name == "..";
}

// The entry of `folder` ("" is the current folder) that equals `name` without regard to ASCII
// case; false when there is none or the folder cannot be read.
bool FindCaseVariant(const std::string& folder, const std::string& name, std::string* found) {
    const char* folderPath = folder.empty() ? "." : folder.c_str();
    struct stat info;
    if (stat(folderPath, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    const FolderKey key{info.st_dev, info.st_ino};
    const std::string folded = Folded(name);
    ListingCache& cache = Cache();
    {
        std::lock_guard<std::mutex> guard(cache.lock);
        auto cached = cache.folders.find(key);
        if (cached != cache.folders.end()) {
            if (SameTime(cached->second.modified, info.st_mtim) &&
                SameTime(cached->second.changed, info.st_ctim)) {
                auto entry = cached->second.names.find(folded);
                if (entry == cached->second.names.end())
                    return false;
                *found = entry->second;
                return true;
            }
            cache.folders.erase(cached);
        }
    }

    // The clock is read before the folder: anything that changes the folder after this moment
    // gets times later than those just read, as long as they lie further back than a tick.
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t lastChange = std::max(Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim));
    const bool keep = Nanoseconds(now) - lastChange > kUnsettledNanoseconds;

    DIR* dir = opendir(folderPath);
    if (!dir)
        return false;
    Listing listing{info.st_mtim, info.st_ctim, {}};
    bool matched = false;
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view entryName(entry->d_name);
        if (IsDotOrDotDot(entryName))
            continue;
        if (FoldedEqual(entryName, name) && (!matched || entryName < best)) {
            best = entryName;
            matched = true;
        }
        if (keep) {
            auto [slot, inserted] = listing.names.try_emplace(Folded(entryName), entryName);
            if (!inserted && entryName < slot->second)
                slot->second = entryName;
        }
    }
    closedir(dir);

    if (keep) {
        std::lock_guard<std::mutex> guard(cache.lock);
        if (cache.folders.size() >= kMaxCachedFolders)
            cache.folders.clear();
        cache.folders[key] = std::move(listing);
    }
    if (matched)
        *found = best;
    return matched;
}

bool Exists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

} // namespace

std::string ResolvePathCase(const std::string& path, CaseMatch match) {
    if (match == CaseMatch::kNone || path.empty())
        return path;
    if (match == CaseMatch::kParentOnly) {
        const size_t slash = path.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return path;
        return ResolvePathCase(path.substr(0, slash), CaseMatch::kWholePath) + path.substr(slash);
    }
    if (Exists(path))
        return path;

    std::vector<std::pair<size_t, size_t>> components;
    for (size_t begin = 0; begin <= path.size();) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        if (end > begin)
            components.emplace_back(begin, end);
        begin = end + 1;
    }
    if (components.empty())
        return path;

    // Most paths differ only near their end: look for the deepest folder that exists as spelled
    // before reading any listing.
    size_t first = 0;
    for (size_t k = components.size() - 1; k > 0; --k) {
        if (Exists(path.substr(0, components[k - 1].second))) {
            first = k;
            break;
        }
    }

    std::string resolved = path;
    for (size_t k = first; k < components.size(); ++k) {
        const auto [begin, end] = components[k];
        const std::string name = resolved.substr(begin, end - begin);
        if (IsDotOrDotDot(name))
            continue;
        if (k > first && Exists(resolved.substr(0, end)))
            continue;
        std::string variant;
        if (!FindCaseVariant(resolved.substr(0, begin), name, &variant))
            break;
        // Only ASCII letters fold, so the entry found has the length of the name it replaces.
        resolved.replace(begin, end - begin, variant);
    }
    return resolved;
}

void ForgetFolderListings() {
    ListingCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    cache.folders.clear();
}

} // namespace KRN
