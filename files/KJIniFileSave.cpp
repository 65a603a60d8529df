#include "files/KJIniFile.h"

#include <string>

#include "files/KJAtomicFile.h"

bool cKJIniFile::SaveContents(const std::string& contents) {
    cKJAtomicFile save(mPath);
    if (!save.Begin())
        return false;
    const bool written = save.Write(contents.data(), contents.size());
    // The old file must not be held open across the rename: its handle would go on showing the old text.
    if (mFile->IsOpen())
        mFile->Close();
    ForgetIndex();
    return written && save.Commit();
}
