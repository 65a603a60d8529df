/*
 * Wraps the host's Win32-style find calls in a search record on the heap. Starting a search fills
 * in the first entry, each step overwrites it in place, and finishing closes the handle before
 * freeing the record, so a caller must copy a name it wants to keep before stepping on.
 */
#include "files/KJDirectory.h"

#include "shell/Win32FileFind.h"

namespace {

void TakeEntry(KJFileFindData& data, const WIN32_FIND_DATAA& found) {
    // The host's narrow names are UTF-8, as the framework's texts are.
    data.name.FromChar(found.cFileName);
    data.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

KJFileFindData* KJFileFindFirst(const cIVXString& pattern) {
    WIN32_FIND_DATAA found;
    HANDLE handle = FindFirstFileA(pattern.ToChar(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    // Allocated only once something was found, so the null return above has nothing to free.
    KJFileFindData* data = new KJFileFindData;
    data->pattern.Copy(pattern);
    data->handle = handle;
    TakeEntry(*data, found);
    return data;
}

bool KJFileFindNext(KJFileFindData* data) {
    if (!data)
        return false;
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(data->handle, &found))
        return false;
    TakeEntry(*data, found);
    return true;
}

void KJFileFindFinish(KJFileFindData* data) {
    if (!data)
        return;
    if (data->handle && data->handle != INVALID_HANDLE_VALUE)
        FindClose(data->handle);
    delete data;
}

void cKJDirectoryEntry::GetPath(cIVXString& out) const {
    cKJString path;
    if (mDirectory)
        path = mDirectory->GetPath();
    path.Append(mName);
    out.Copy(path);
}
