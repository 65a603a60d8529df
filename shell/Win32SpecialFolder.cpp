/*
 * Answers Win32 special-folder requests with folders of the host system. A folder id is looked up
 * in a fixed table that gives a domain and a kind, KRN::FindFolder turns those into a path, and
 * the path is handed out with backslashes. The wide function calls the narrow one and converts its
 * result, so both follow the same table and length limit.
 */
#include "shell/Win32Process.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shell/KRNFolders.h"
#include "shell/internal/CodePages.h"

using KRN::FolderDomain;
using KRN::FolderKind;

// Even an unknown id fills both outputs, with the user's documents folder, so the return value
// alone tells a match from the fallback.
bool ConvertCSIDLToMacFolders(int csidl, FolderDomain* domain, FolderKind* kind) {
    struct Entry {
        int csidl;
        FolderDomain domain;
        FolderKind kind;
    };
    // Different ids may share a folder: the common desktop and common music ids lead to the user's
    // own.
    static const Entry kEntries[] = {
        {CSIDL_PROGRAMS, FolderDomain::kUser, FolderKind::kApplications},
        {CSIDL_PERSONAL, FolderDomain::kUser, FolderKind::kDocuments},
        {CSIDL_MYDOCUMENTS, FolderDomain::kUser, FolderKind::kDocuments},
        {CSIDL_MYMUSIC, FolderDomain::kUser, FolderKind::kMusic},
        {CSIDL_DESKTOPDIRECTORY, FolderDomain::kUser, FolderKind::kDesktop},
        {CSIDL_COMMON_PROGRAMS, FolderDomain::kLocal, FolderKind::kApplications},
        {CSIDL_COMMON_DESKTOPDIRECTORY, FolderDomain::kUser, FolderKind::kDesktop},
        {CSIDL_APPDATA, FolderDomain::kUser, FolderKind::kApplicationSupport},
        {CSIDL_COMMON_APPDATA, FolderDomain::kLocal, FolderKind::kApplicationSupport},
        {CSIDL_COMMON_DOCUMENTS, FolderDomain::kUser, FolderKind::kSharedUserData},
        {CSIDL_COMMON_MUSIC, FolderDomain::kUser, FolderKind::kMusic},
        {CSIDL_PROFILE, FolderDomain::kUser, FolderKind::kHome},
    };
    for (const Entry& entry : kEntries) {
        if (entry.csidl == csidl) {
            *domain = entry.domain;
            *kind = entry.kind;
            return true;
        }
    }
    *domain = FolderDomain::kUser;
    *kind = FolderKind::kDocuments;
    return false;
}

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
    // The create flag is masked off for the lookup, because the table holds bare ids, and is then
    // passed on as the request to create. Other flag bits stay in, miss the table and give
    // E_INVALIDARG.
    FolderDomain domain;
    FolderKind kind;
    if (!path || !ConvertCSIDLToMacFolders(csidl & ~CSIDL_FLAG_CREATE, &domain, &kind))
        return E_INVALIDARG;
    std::string folder;
    if (!KRN::FindFolder(domain, kind, (csidl & CSIDL_FLAG_CREATE) != 0, &folder))
        return S_FALSE;
    // A cut path would name another folder: one that does not fit is not handed out.
    if (folder.size() >= MAX_PATH)
        return S_FALSE;
    // The DOS-style form of an absolute POSIX path: the separators turned round, no drive.
    std::replace(folder.begin(), folder.end(), '/', '\\');
    std::memcpy(path, folder.c_str(), folder.size() + 1);
    return S_OK;
}

HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path) {
    if (!path)
        return E_FAIL;
    char narrow[MAX_PATH];
    // S_FALSE passes the SUCCEEDED test although no path was written, so the comparison must be
    // with S_OK; otherwise `narrow` would be read uninitialised.
    if (SHGetFolderPathA(owner, csidl, token, flags, narrow) != S_OK)
        return E_FAIL;
    const std::u16string wide = KRN::internal::Utf8ToUtf16(narrow);
    if (wide.size() >= MAX_PATH)
        return E_FAIL;
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, path);
    return S_OK;
}
