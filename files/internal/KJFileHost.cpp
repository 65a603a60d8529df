/*
 * Converts the file object's paths, creation modes and error numbers between its own terms and the
 * host's, and flushes a folder after a name in it changed. The functions share no state and need
 * no order of calls. The path and disposition conversions answer false when there is no result to
 * use.
 */
#include "files/internal/KJFileHost.h"

#include <fcntl.h>
#include <unistd.h>

#include "files/KJFile.h"
#include "shell/KRNPath.h"

namespace nKJFileHost {

bool ToHostPath(const cIVXString& path, std::string& hostPath) {
    return KRN::ConvertDOSPath(path.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                               KRN::CaseMatch::kWholePath, &hostPath) &&
           !hostPath.empty();
}

void SyncFolderOf(const std::string& hostPath) {
    const std::string::size_type slash = hostPath.rfind('/');
    // "/a/b.txt" gives "/a" and "b.txt" gives "."; "/b.txt" needs its own case, because the
    // substring before a slash at index 0 is empty.
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : hostPath.substr(0, slash);
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

uint32_t FrameworkError(DWORD hostError) {
    switch (hostError) {
    case ERROR_SUCCESS:
        return cIVXFile::kErrorNone;
    case ERROR_ACCESS_DENIED:
        return cIVXFile::kErrorAccessDenied;
    case ERROR_ALREADY_EXISTS:
        return cIVXFile::kErrorAlreadyExists;
    default:
        return hostError;
    }
}

bool Disposition(int32_t creation, DWORD& disposition) {
    // Indexed by the creation mode, so the order is fixed: mode 2 selects OPEN_EXISTING.
    static constexpr DWORD kDispositions[] = {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS,
                                              TRUNCATE_EXISTING};
    if (creation < 0 || creation >= static_cast<int32_t>(sizeof(kDispositions) / sizeof(kDispositions[0])))
        return false;
    disposition = kDispositions[creation];
    return true;
}

} // namespace nKJFileHost
