#pragma once

#include <string>

#include <sys/stat.h>

namespace vx::preview::internal {

// Where a failed copy went wrong: the side of the path and one sentence for the user.
struct CopyFailure {
    bool atDestination = false;
    std::string message;
};

// Copies the entry `name` of the source folder `sourceFolder` (an open folder descriptor), whose lstat
// result is `sourceStatus` (null when it could not be read), into the destination folder `destinationFolder`
// under the same name. Regular files keep their permission bits and times; symbolic links are copied as
// their text. When `replacing` (an entry of that name is there), the copy is written under a temporary name
// in the destination folder and renamed over it, so on failure the old entry stays as it was; a new entry
// is created under its own name, exclusively, and removed again when its copy fails. No partial copy is
// left either way. False on failure, with `failure` filled in.
bool CopyEntry(int sourceFolder, int destinationFolder, const char* name, const struct stat* sourceStatus,
               bool replacing, CopyFailure* failure);

} // namespace vx::preview::internal
