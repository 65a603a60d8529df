#include "files/KJIniFile.h"

#include <cstdio>
#include <string>

namespace {

constexpr char kTempExtension[] = ".tmp";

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
    if (!written || !cKJFile::ReplaceFile(temporary, mPath)) {
        cKJFile::Remove(temporary);
        return false;
    }
    return true;
}
