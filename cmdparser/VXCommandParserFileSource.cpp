/*
 * Gives the parser its scripts from disk. A name found in a script goes through ResolvePath to
 * become a path, and LoadResource turns such a path into a zero-terminated buffer. The methods
 * keep no state between calls, so they can be called in any order.
 */
#include "cmdparser/VXCommandParserFileSource.h"

#include <algorithm>

#include "files/KJFile.h"
#include "files/KJPathFunctions.h"
#include "text/KJString.h"

namespace nVXCommandParser {

bool cFileSource::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIParserSource::kIID)) {
        // On failure *out is left untouched; on success the caller owns the reference added below.
        return false;
    }
    *out = static_cast<cIParserSource*>(this);
    AddRef();
    return true;
}

uint32_t cFileSource::AddRef() {
    return cKJRefCount::AddRef();
}

uint32_t cFileSource::Release() {
    return cKJRefCount::Release();
}

bool cFileSource::PathSupported(const char* path) {
    std::string copy = path != nullptr ? path : "";
    // IsFullPath then meets one kind of slash only, and a null path has become an empty one.
    std::replace(copy.begin(), copy.end(), '/', '\\');
    return IsFullPath(copy.c_str());
}

bool cFileSource::Exists(const char* path) {
    return cKJFile::FileExists(cKJString(path));
}

bool cFileSource::LoadResource(const char* path, ivector<char>& out) {
    cKJFile file{cKJString(path)};
    if (!file.Open(cKJFile::kAccessRead, cKJFile::kOpenExisting, cKJFile::kShareRead)) {
        return false;
    }
    int32_t length = file.Length();
    if (length < 0) {
        file.Close();
        return false;
    }
    // The extra byte is the closing zero: a 5-byte file gives 6 bytes, an empty file a single zero
    // without any read.
    out.assign(static_cast<size_t>(length) + 1, '\0');
    bool read = length == 0 || file.Read(out.data(), static_cast<uint32_t>(length));
    file.Close();
    return read;
}

void cFileSource::ResolvePath(const char* name, const char* currentFile, cIVXString& out) {
    cKJString current(currentFile);
    // If Fullpath fails, the path as given still supplies the folder.
    cKJString full = current;
    if (!IsFullPath(current)) {
        char buffer[kKJFullpathLength + 1];
        if (Fullpath(buffer, current.c_str(), sizeof(buffer)) != nullptr) {
            full = buffer;
        }
    }
    cKJString folder;
    Splitpath(full, nullptr, &folder, nullptr, nullptr);
    folder.Append(cKJString(name));
    // "." and ".." components are resolved here, so that a name such as "./a.cfg" names a full path; a
    // text too long to resolve is kept as it is, and refused as not full.
    char resolved[kKJFullpathLength + 1];
    if (!IsFullPath(folder) && Fullpath(resolved, folder.c_str(), sizeof(resolved), "") != nullptr) {
        out.FromChar(resolved);
        return;
    }
    out.FromChar(folder.c_str());
}

bool cFileSource::FilePath(const char* path, cIVXString& out) {
    out.FromChar(path);
    return true;
}

} // namespace nVXCommandParser
