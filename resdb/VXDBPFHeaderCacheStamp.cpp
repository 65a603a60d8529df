/*
 * Derives the key of a header cache record from the package path, and a file stamp and a 32-bit
 * change id from the file on disk.
 */
#include "resdb/VXDBPFHeaderCache.h"

#include <string>

#include <sys/stat.h>

#include "files/KJHash.h"
#include "shell/KRNPath.h"
#include "text/KJString.h"

cVXPersistResourceKey cVXDBPFHeaderCache::MakeRecordKey(const cIVXString& packagePath) {
    return {kRecordType, 0, nKJHash::CRC32(packagePath.ToChar(), nKJHash::kFoldCase), 0};
}

bool cVXDBPFHeaderCache::GetFileStamp(const cIVXString& packagePath, tVXDBPFFileStamp& stamp) {
    // The path is resolved as the package segment's own file opens resolve it, so the stamp is that of
    // the file the segment reads.
    std::string posixPath;
    struct stat status;
    // The order matters: stat needs the converted path, and the mode may be read only after stat
    // has succeeded. On failure the caller's stamp stays untouched.
    if (!KRN::ConvertDOSPath(packagePath.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                             KRN::CaseMatch::kWholePath, &posixPath) ||
        ::stat(posixPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    stamp.size = static_cast<uint64_t>(status.st_size);
    stamp.modificationSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
    stamp.modificationNanoseconds = static_cast<uint32_t>(status.st_mtim.tv_nsec);
    stamp.inode = static_cast<uint64_t>(status.st_ino);
    stamp.device = static_cast<uint64_t>(status.st_dev);
    return true;
}

uint32_t cVXDBPFHeaderCache::MakeChangeId(const tVXDBPFFileStamp& stamp) {
    // The shift keeps only the low 16 bits of the size, and the sum wraps at 32 bits: 1000 seconds
    // and size 3 give 1000 + 196608 = 197608.
    return static_cast<uint32_t>(stamp.modificationSeconds) + (static_cast<uint32_t>(stamp.size) << 16);
}
