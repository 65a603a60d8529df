#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "family/common/QVPersistSystem.h"
#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "text/KJString.h"

// What the helpers of support/ and the project kinds share: objects made by class id, the framework's
// system services, and files written beside their final name and renamed over it when complete.
namespace nPendra::nSupport {

// An object of the class through the component registry, else the library's own class; null only when
// the registry's object refuses the interface and no fallback is given.
template <class Interface, class Concrete> cKJAutoRefCount<Interface> Create(uint32_t clsid) {
    cKJAutoRefCount<Interface> made;
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(clsid, Interface::kIID, made.AsPPVoidParam()) ||
        made == nullptr) {
        made = new Concrete();
    }
    return made;
}

// A system service of the running framework under the interface asked for; null when there is none.
template <class Interface> cKJAutoRefCount<Interface> Service(uint32_t serviceId) {
    cKJAutoRefCount<Interface> service;
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr || !framework->GetSystemService(serviceId, Interface::kIID, service.AsPPVoidParam())) {
        return cKJAutoRefCount<Interface>();
    }
    return service;
}

// The persistence system's own object of a catalog entry's key: the caller's entry may be a copy that dies
// with its picker, so a project holds this one. Null for null, without a persistence system or when the
// key does not load.
template <class Entry> cKJAutoRefCount<Entry> ManagersEntry(const Entry* entry) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<Entry> found;
    if (entry == nullptr || persist == nullptr) {
        return found;
    }
    const cVXPersistResourceKey key = const_cast<Entry*>(entry)->AsIQVSkinEntryBase()->GetKey();
    if (!persist->GetResource(key, Entry::kIID, found.AsPPVoidParam(), 0, nullptr)) {
        return cKJAutoRefCount<Entry>();
    }
    return found;
}

// A file opened for reading (access 1, existing files only, others may read); null when it cannot be.
inline cKJAutoRefCount<cIVXFile> OpenForReading(const std::string& path) {
    cKJAutoRefCount<cIVXFile> file = Create<cIVXFile, cKJFile>(cKJFile::kCLSID);
    if (file == nullptr) {
        return file;
    }
    file->SetPath(path.c_str());
    if (!file->Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        return cKJAutoRefCount<cIVXFile>();
    }
    return file;
}

// A file written as "<path>.part" (access 3, created or replaced, not shared) and renamed over `path`
// by Commit; dropped (the part file removed) when not committed. The old file at `path` stays until the
// rename, so a failed write never replaces it and leaves no partial file.
class cPendingFile {
public:
    explicit cPendingFile(std::string path) : mPath(std::move(path)), mPartPath(mPath + ".part") {}
    ~cPendingFile() { Discard(); }
    cPendingFile(const cPendingFile&) = delete;
    cPendingFile& operator=(const cPendingFile&) = delete;

    bool Open() {
        mFile = Create<cIVXFile, cKJFile>(cKJFile::kCLSID);
        if (mFile == nullptr) {
            return false;
        }
        mFile->SetPath(mPartPath.c_str());
        if (!mFile->Open(cIVXFile::kAccessReadWrite, cIVXFile::kCreateAlways, cIVXFile::kShareNone)) {
            mFile = nullptr;
            cKJFile::Remove(cKJString(mPartPath.c_str()));
            return false;
        }
        return true;
    }
    cIVXFile* File() const { return mFile; }
    bool Commit() {
        if (mFile == nullptr) {
            return false;
        }
        // An image writer closes the file it last wrote when it goes; the file is complete then.
        const bool closed = !mFile->IsOpen() || mFile->Close();
        mFile = nullptr;
        if (!closed) {
            cKJFile::Remove(cKJString(mPartPath.c_str()));
            return false;
        }
        // One rename puts the finished file in place of the old one. The folder is not synced (the
        // files library's ReplaceFile does that, a tenth of a second a file here), which is the fallback
        // for paths the host does not take as they are.
        if (std::rename(mPartPath.c_str(), mPath.c_str()) == 0) {
            return true;
        }
        if (!cKJFile::ReplaceFile(cKJString(mPartPath.c_str()), cKJString(mPath.c_str()))) {
            cKJFile::Remove(cKJString(mPartPath.c_str()));
            return false;
        }
        return true;
    }
    void Discard() {
        if (mFile != nullptr) {
            mFile->Close();
            mFile = nullptr;
            cKJFile::Remove(cKJString(mPartPath.c_str()));
        }
    }

private:
    std::string mPath;
    std::string mPartPath;
    cKJAutoRefCount<cIVXFile> mFile;
};

} // namespace nPendra::nSupport
