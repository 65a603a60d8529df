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
//
// `spare` belongs to the destination folder: the hidden name of a file that a replacement has put aside (the
// old file, exchanged with its copy in one step), or empty. The next replacement in the folder writes its
// copy into that file instead of a new one, so replacing many files frees one file per folder rather than one
// per file (on ext4 freeing the files is what makes replacing through new files several times slower than
// overwriting them); the caller removes the spare when it is done with the folder (RemoveSpare).
bool CopyEntry(int sourceFolder, int destinationFolder, const char* name, const struct stat* sourceStatus,
               bool replacing, std::string* spare, CopyFailure* failure);

// Removes the folder's spare file, if any.
void RemoveSpare(int destinationFolder, std::string* spare);

} // namespace vx::preview::internal
