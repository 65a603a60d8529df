#include "files/KJFile.h"

#include "files/internal/KJFileHost.h"
#include "shell/Win32File.h"

VXCOM_DEFINE_FACTORY_PAIR(cKJFile, cIVXFile, cKJFile::kCLSID)

cKJFile::cKJFile() : mHandle(INVALID_HANDLE_VALUE) {}

cKJFile::cKJFile(const cIVXString& path) : mPath(path), mHandle(INVALID_HANDLE_VALUE) {}

cKJFile::cKJFile(const char* path) : mPath(path), mHandle(INVALID_HANDLE_VALUE) {}

cKJFile::~cKJFile() {
    if (mOpen)
        Close();
}

bool cKJFile::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXFile::kIID && iid != cIVXUnknown::kIID)
        return false;
    *out = static_cast<cIVXFile*>(this);
    AddRef();
    return true;
}

uint32_t cKJFile::AddRef() {
    return ++mRefCount;
}

uint32_t cKJFile::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cKJFile::RecordHostError() {
    mLastError = nKJFileHost::FrameworkError(::GetLastError());
}

bool cKJFile::Open(int32_t access, int32_t creation, int32_t share) {
    if (mOpen)
        return true;
    DWORD disposition = 0;
    if (!nKJFileHost::Disposition(creation, disposition))
        return false;
    DWORD hostAccess = 0;
    if (access & kAccessRead)
        hostAccess |= GENERIC_READ;
    if (access & kAccessWrite)
        hostAccess |= GENERIC_WRITE;
    DWORD hostShare = 0;
    if (share & kShareRead)
        hostShare = FILE_SHARE_READ;
    if (share & kShareReadWrite)
        hostShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

    // Program paths and the host's narrow paths are both UTF-8, so the path goes over unchanged. There is
    // no shell-link resolver on this host: a ".lnk" path is opened as it is.
    HANDLE handle = CreateFileA(mPath.ToChar(), hostAccess, hostShare, nullptr, disposition, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        RecordHostError();
        return false;
    }
    // Taken before any other host call: it tells whether the file was already there.
    const DWORD openError = ::GetLastError();
    mHandle = handle;
    mOpen = true;
    mAccess = access;
    mCreation = creation;
    mShare = share;
    mPhysicalPosition = HostPointer();
    mLogicalPosition = mPhysicalPosition;
    mReadBufferValid = 0;
    mWriteBufferUsed = 0;
    mLengthCached = false;
    if (creation == kCreateAlways || creation == kOpenAlways)
        mLastError = nKJFileHost::FrameworkError(openError);
    return true;
}

bool cKJFile::IsOpen() const {
    return mOpen;
}

bool cKJFile::Close() {
    if (!mOpen)
        return false;
    // Data that could not be written is reported; the handle is closed in any case.
    const bool written = WriteOutBuffer();
    mReadBufferValid = 0;
    mWriteBufferUsed = 0;
    if (!CloseHandle(mHandle))
        RecordHostError();
    mHandle = INVALID_HANDLE_VALUE;
    mOpen = false;
    mAccess = 0;
    mCreation = 0;
    mShare = 0;
    mPhysicalPosition = 0;
    mLogicalPosition = 0;
    mLengthCached = false;
    return written;
}

bool cKJFile::Flush() {
    if (!mOpen)
        return false;
    mLengthCached = false;
    return WriteOutBuffer();
}

bool cKJFile::SysFlush() {
    if (!mOpen)
        return false;
    if (FlushFileBuffers(mHandle))
        return true;
    RecordHostError();
    return false;
}

bool cKJFile::Remove() {
    if (mOpen)
        Close();
    if (Remove(mPath))
        return true;
    RecordHostError();
    return false;
}

bool cKJFile::Rename(const cIVXString& newPath) {
    if (mOpen)
        Close();
    // The path follows the file only when it moved: after a failure the old path still names it.
    if (!Rename(mPath, newPath)) {
        RecordHostError();
        return false;
    }
    mPath.Copy(newPath);
    return true;
}

bool cKJFile::Exists() {
    if (FileExists(mPath))
        return true;
    RecordHostError();
    return false;
}

bool cKJFile::Copy(const cIVXString& source, bool overwrite) {
    if (Copy(source, mPath, overwrite))
        return true;
    RecordHostError();
    return false;
}

bool cKJFile::Copy(cIVXFile& source, bool overwrite) {
    // Copied first: the source may be this object.
    const cKJString sourcePath(source.GetPath());
    return Copy(sourcePath, overwrite);
}

void cKJFile::GetPath(cIVXString& path) const {
    path.Copy(mPath);
}

const cIVXString& cKJFile::GetPath() const {
    return mPath;
}

const char* cKJFile::GetPathCStr() const {
    return mPath.ToChar();
}

void cKJFile::SetPath(const cIVXString& path) {
    mPath.Copy(path);
}

void cKJFile::SetPath(const char* path) {
    if (path)
        mPath.FromChar(path);
}

bool cKJFile::GetOpenModes(int32_t& access, int32_t& creation, int32_t& share) const {
    if (!mOpen)
        return false;
    access = mAccess;
    creation = mCreation;
    share = mShare;
    return true;
}
