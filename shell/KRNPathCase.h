#pragma once

#include <string>

// Letter-case resolution of POSIX paths. The original file system ignored letter case and this
// one does not, so data paths written with another case than the files on disk must still find
// them.
//
// A path that exists as spelled is returned unchanged. Otherwise, from the deepest folder that
// exists as spelled, each component that does not exist is matched against the entries of its
// folder without regard to ASCII letter case (other characters must be equal); the entry found
// replaces it, the first one in byte order when several differ only in case. From the first
// component without any match on, the rest of the path keeps the spelling asked for, so a new
// file is created with the name the caller gave. Names on disk are never changed.
//
// Folder listings are cached, keyed by the folder's device and inode and checked against its
// modification and change times on every use; a listing read less than two seconds after the
// folder last changed is not kept, because a change within the same clock tick would not show in
// those times. Any thread; the cache has its own lock.

namespace KRN {

enum class CaseMatch {
    kNone,       // the path as it is
    kWholePath,  // every component
    kParentOnly, // every component but the last, which keeps its spelling
};

std::string ResolvePathCase(const std::string& path, CaseMatch match = CaseMatch::kWholePath);

// Empties the listing cache (for tests and benchmarks that measure the first look-up).
void ForgetFolderListings();

} // namespace KRN
