#include "files/VXXmlFileSave.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "files/KJFile.h"
#include "files/VXXmlFileWriter.h"
#include "shell/KRNPath.h"

namespace {

constexpr int kTemporaryNameAttempts = 100;

// Replaces `to` with `from` in one step. The Win32 move of the emulation refuses an existing destination,
// so the host's rename is called on the converted paths.
bool ReplaceFile(const cIVXString& from, const cIVXString& to) {
    char hostFrom[kPathBufferSize];
    char hostTo[kPathBufferSize];
    DOS2POSIXPath(from.ToChar(), hostFrom, kProgramPathEncoding);
    DOS2POSIXPath(to.ToChar(), hostTo, kProgramPathEncoding);
    if (hostFrom[0] == '\0' || hostTo[0] == '\0') {
        return false;
    }
    return std::rename(hostFrom, hostTo) == 0;
}

} // namespace

cVXXmlFileSave::cVXXmlFileSave(const cIVXString& targetPath) : mTargetPath(targetPath) {}

cVXXmlFileSave::~cVXXmlFileSave() {
    Abandon();
}

bool cVXXmlFileSave::Begin(cIVXXmlFileWriter* writer, bool indent) {
    if (writer == nullptr || mFile != nullptr || mTargetPath.empty()) {
        return false;
    }
    // The name is the target's with a suffix, so the file lies in the target's folder and the rename never
    // crosses file systems; creating it as a new file makes sure no other file is taken over.
    const uint32_t stamp = static_cast<uint32_t>(getpid()) ^ static_cast<uint32_t>(std::time(nullptr));
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        cKJString name;
        name.Sprintf("%s.%08x%02d.tmp", mTargetPath.c_str(), stamp, attempt);
        cKJAutoRefCount<cIVXFile> file(new cKJFile(name));
        if (file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateNew, cIVXFile::kShareNone)) {
            mFile = file;
            mTemporaryPath = name;
            mWriter = writer;
            mWriter->SetOutputFile(mFile, indent);
            return true;
        }
    }
    return false;
}

bool cVXXmlFileSave::Commit() {
    if (mFile == nullptr) {
        return false;
    }
    mWriter->SetOutputFile(nullptr, true);
    const bool written = mFile->Flush() && mFile->SysFlush();
    const bool closed = mFile->Close();
    if (!written || !closed || !ReplaceFile(mTemporaryPath, mTargetPath)) {
        Abandon();
        return false;
    }
    mFile = nullptr;
    mWriter = nullptr;
    mTemporaryPath.clear();
    return true;
}

void cVXXmlFileSave::Abandon() {
    if (mFile == nullptr) {
        return;
    }
    if (mWriter != nullptr) {
        mWriter->SetOutputFile(nullptr, true);
    }
    mFile->Remove();
    mFile = nullptr;
    mWriter = nullptr;
    mTemporaryPath.clear();
}
