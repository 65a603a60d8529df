#include "files/internal/KJFileHost.h"

#include "files/KJFile.h"

namespace nKJFileHost {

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
    static constexpr DWORD kDispositions[] = {CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS,
                                              TRUNCATE_EXISTING};
    if (creation < 0 || creation >= static_cast<int32_t>(sizeof(kDispositions) / sizeof(kDispositions[0])))
        return false;
    disposition = kDispositions[creation];
    return true;
}

} // namespace nKJFileHost
