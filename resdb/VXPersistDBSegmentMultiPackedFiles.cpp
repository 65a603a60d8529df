#include "resdb/VXPersistDBSegmentMultiPackedFiles.h"

#include "files/KJDirectory.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"

cVXPersistDBSegmentMultiPackedFiles::cVXPersistDBSegmentMultiPackedFiles() : mPathFilter("*.dat") {}

cVXPersistDBSegmentMultiPackedFiles::~cVXPersistDBSegmentMultiPackedFiles() {
    Close();
}

bool cVXPersistDBSegmentMultiPackedFiles::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXDBSegmentMultiPackedFiles::kIID && out != nullptr) {
        *out = static_cast<cIVXDBSegmentMultiPackedFiles*>(this);
        AddRef();
        return true;
    }
    return cVXPersistDBSegment::QueryInterface(iid, out);
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::AddRef() {
    return cVXPersistDBSegment::AddRef();
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::Release() {
    return cVXPersistDBSegment::Release();
}

bool cVXPersistDBSegmentMultiPackedFiles::Init() {
    mInitialised = true;
    return true;
}

bool cVXPersistDBSegmentMultiPackedFiles::Shutdown() {
    if (mOpen) {
        Close();
    }
    mInitialised = false;
    return cVXPersistDBSegment::Shutdown();
}

cIVXPersistDBSegment* cVXPersistDBSegmentMultiPackedFiles::CreatePackage() {
    // Without a framework there is no component registry to ask: the package class is made directly.
    cIVXCOM* registry = VXCOM();
    if (registry != nullptr && registry->FrameWork() != nullptr) {
        void* package = nullptr;
        if (!registry->GetClassObject(cVXDBSegmentPackedFile::kCLSID, cIVXPersistDBSegment::kIID, &package)) {
            return nullptr;
        }
        return static_cast<cIVXPersistDBSegment*>(package);
    }
    cIVXPersistDBSegment* package = new cVXDBSegmentPackedFile();
    package->AddRef();
    return package;
}

bool cVXPersistDBSegmentMultiPackedFiles::Open(bool forReading, bool forWriting) {
    if (!forReading || forWriting || mPath.Strlen() == 0) {
        return false;
    }
    ilist<cKJString> files;
    cKJDirectory folder(mPath, !cKJDirectory::kReadNow);
    folder.SetNewDirectoryEntryFilter(mPathFilter, false);
    folder.ReadDirectoryFileEntriesIntoStringListRecursive(mPath, files, true);

    for (const cKJString& file : files) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        cIVXPersistDBSegment* created = CreatePackage();
        if (created == nullptr) {
            return false;
        }
        package = created;
        created->Release();
        package->SetPath(file);
        package->SetSegmentID(mSegmentID);
        if (!package->Init() || !package->Open(true, false)) {
            package->Shutdown();
            continue;
        }
        mPackages.push_back(package);
        cVXPersistResourceKeyList keys;
        package->GetResourceKeyList(&keys, nullptr);
        for (const cVXPersistResourceKey& key : keys) {
            AddedResource(key, package);
        }
    }
    mOpen = !mPackages.empty();
    return mOpen;
}

bool cVXPersistDBSegmentMultiPackedFiles::AutoOpen(bool, bool) {
    return false;
}

bool cVXPersistDBSegmentMultiPackedFiles::IsOpen() {
    return mOpen;
}

bool cVXPersistDBSegmentMultiPackedFiles::IsWritable() {
    return false;
}

bool cVXPersistDBSegmentMultiPackedFiles::Close() {
    cKJLock lock(GetSegmentLock());
    for (cKJAutoRefCount<cIVXPersistDBSegment>& package : mPackages) {
        package->Close();
        package->Shutdown();
    }
    mKeyTable.clear();
    mPackages.clear();
    mOpen = false;
    return true;
}

bool cVXPersistDBSegmentMultiPackedFiles::Flush() {
    return true;
}

bool cVXPersistDBSegmentMultiPackedFiles::GetPath(cIVXString& path) {
    path = mPath;
    return true;
}

bool cVXPersistDBSegmentMultiPackedFiles::SetPath(const cIVXString& path) {
    if (mOpen) {
        return false;
    }
    mPath = cKJString(path);
    return true;
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::GetSegmentID() {
    return mSegmentID;
}

void cVXPersistDBSegmentMultiPackedFiles::SetSegmentID(uint32_t id) {
    mSegmentID = id;
}

bool cVXPersistDBSegmentMultiPackedFiles::SetPathFilter(const cIVXString& pattern) {
    mPathFilter = cKJString(pattern);
    return true;
}

bool cVXPersistDBSegmentMultiPackedFiles::FindDBSegment(const cVXPersistResourceKey& key,
                                                        cIVXPersistDBSegment** segment) {
    cKJLock lock(GetSegmentLock());
    cIVXPersistDBSegment* package = PackageFor(key);
    if (package == nullptr || segment == nullptr) {
        return false;
    }
    package->AddRef();
    *segment = package;
    return true;
}

uint32_t cVXPersistDBSegmentMultiPackedFiles::GetSegmentCount() {
    return static_cast<uint32_t>(mPackages.size());
}

cIVXPersistDBSegment* cVXPersistDBSegmentMultiPackedFiles::GetSegmentByIndex(uint32_t index) {
    return index < mPackages.size() ? static_cast<cIVXPersistDBSegment*>(mPackages[index]) : nullptr;
}

void cVXPersistDBSegmentMultiPackedFiles::AddedResource(const cVXPersistResourceKey& key,
                                                        cIVXPersistDBSegment* segment) {
    if (segment != nullptr) {
        mKeyTable[key] = segment;
    }
}

void cVXPersistDBSegmentMultiPackedFiles::RemovedResource(const cVXPersistResourceKey& key,
                                                          cIVXPersistDBSegment*) {
    mKeyTable.erase(key);
}

cIVXPersistDBSegment*
cVXPersistDBSegmentMultiPackedFiles::PackageFor(const cVXPersistResourceKey& key) const {
    if (!mOpen) {
        return nullptr;
    }
    auto found = mKeyTable.find(key);
    return found == mKeyTable.end() ? nullptr : found->second;
}
