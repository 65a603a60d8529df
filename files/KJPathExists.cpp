/*
 * Asks the file and directory classes about the joined path; the member versions also rebuild the
 * buffer through GetPath.
 */
#include "files/KJPath.h"

#include "files/KJDirectory.h"
#include "files/KJFile.h"

bool cKJPath::FileExists() const {
    return cKJFile::FileExists(GetPath());
}

bool cKJPath::DirectoryExists() const {
    return cKJDirectory::DoesDirectoryExist(GetPath());
}

bool cKJPath::DirectoryExists(const cIVXString& path) {
    return cKJDirectory::DoesDirectoryExist(path);
}
