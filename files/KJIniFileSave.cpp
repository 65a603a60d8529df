#include "files/KJIniFile.h"

#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "shell/KRNPath.h"

namespace {

constexpr char kTempExtension[] = ".tmp";

bool ToHostPath(const cIVXString& path, std::string& hostPath) {
    return KRN::ConvertDOSPath(path.ToChar(), kProgramPathEncoding, kProgramPathEncoding,
                               KRN::CaseMatch::kWholePath, &hostPath);
}

// Moves the finished temporary file over the target in one step. The program's own rename refuses an
// existing target, which is exactly the case here, so this goes to the host directly. The new file takes
// the old one's permissions: a settings file that only its owner may read must stay that way.
bool ReplaceFile(const cIVXString& temporary, const cIVXString& target) {
    std::string hostTemporary;
    std::string hostTarget;
    if (!ToHostPath(temporary, hostTemporary) || !ToHostPath(target, hostTarget))
        return false;
    struct stat status;
    if (::stat(hostTarget.c_str(), &status) == 0 &&
        ::chmod(hostTemporary.c_str(), status.st_mode & 07777) != 0)
        return false;
    return std::rename(hostTemporary.c_str(), hostTarget.c_str()) == 0;
}

} // namespace

bool cKJIniFile::SaveContents(const std::string& contents) {
    cKJString folder;
    cKJFile::GetPathDirectory(mPath, folder);
    // Named after the ini file, so that a file left by a crash tells where it came from.
    cKJString temporary;
    cKJFile::GetPathName(mPath, temporary, true);
    temporary.Append("_", 1);
    if (!cKJFile::MakeTempFileName(folder, temporary, kTempExtension))
        return false;

    cKJFile file(temporary);
    bool written = file.Open(cIVXFile::kAccessWrite, cIVXFile::kOpenExisting, cIVXFile::kShareNone);
    if (written) {
        written = file.Write(contents.data(), static_cast<uint32_t>(contents.size())) && file.Flush() &&
                  file.SysFlush();
        written = file.Close() && written;
    }
    // The old file must not be held open across the rename: its handle would go on showing the old text.
    if (mFile->IsOpen())
        mFile->Close();
    ForgetIndex();
    if (!written || !ReplaceFile(temporary, mPath)) {
        cKJFile::Remove(temporary);
        return false;
    }
    return true;
}
