#include "files/VXXmlFileSave.h"

#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "files/KJFile.h"
#include "files/VXXmlFileWriter.h"
#include "shell/KRNPath.h"

namespace {

constexpr int kTemporaryNameAttempts = 100;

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
    if (!written || !closed || !cKJFile::ReplaceFile(mTemporaryPath, mTargetPath)) {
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
