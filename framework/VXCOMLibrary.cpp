#include "framework/VXCOMLibrary.h"

#include "framework/VXCOM.h"
#include "framework/VXCOMDirector.h"
#include "system/KJCriticalSection.h"

namespace {

// The program installs its table at start-up; the section keeps a reader from seeing half of a change.
struct ModuleTable {
    cKJCriticalSection section;
    const cVXCOMModuleEntry* modules = nullptr;
    uint32_t count = 0;
};

ModuleTable& Modules() {
    static ModuleTable table;
    return table;
}

const cVXCOMModuleEntry* FindModule(const cKJString& path) {
    ModuleTable& table = Modules();
    cKJLock lock(table.section);
    for (uint32_t index = 0; index < table.count; ++index) {
        const cVXCOMModuleEntry& entry = table.modules[index];
        if (entry.path != nullptr && path == entry.path) {
            return &entry;
        }
    }
    return nullptr;
}

} // namespace

void KJSetCOMModuleTable(const cVXCOMModuleEntry* modules, uint32_t count) {
    ModuleTable& table = Modules();
    cKJLock lock(table.section);
    table.modules = modules;
    table.count = modules == nullptr ? 0 : count;
}

cVXCOMLibrary::cVXCOMLibrary(const cIVXString& path) : mPath(path) {}

bool cVXCOMLibrary::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXCOMLibrary::kIID && iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXCOMLibrary*>(this);
    AddRef();
    return true;
}

uint32_t cVXCOMLibrary::AddRef() {
    return ++mRefCount;
}

// The COM object's library set owns the library; the count never ends it.
uint32_t cVXCOMLibrary::Release() {
    return --mRefCount;
}

void cVXCOMLibrary::GetPath(cIVXString& path) {
    path.Copy(mPath);
}

cIVXCOMDirector* cVXCOMLibrary::GetDirector() {
    return mDirector;
}

void* cVXCOMLibrary::GetHandle() {
    return const_cast<cVXCOMModuleEntry*>(mHandle);
}

bool cVXCOMLibrary::IsLoaded() {
    return mLoaded;
}

bool cVXCOMLibrary::Load() {
    if (mLoaded) {
        return true;
    }
    // Paths are UTF-8, which is also the system code page here, so the name is looked up as it is. Only
    // the program's own modules can be loaded: a name from outside data never reaches the dynamic loader.
    mHandle = FindModule(mPath);
    if (mHandle == nullptr) {
        return false;
    }
    mLoaded = true;
    if (mHandle->getDirector == nullptr) {
        Free();
        return false;
    }
    mDirector = mHandle->getDirector();
    if (mDirector == nullptr || !mDirector->InitializeCOM(VXCOM(), mPath)) {
        Free();
        return false;
    }
    return true;
}

bool cVXCOMLibrary::Free() {
    if (!mLoaded) {
        return true;
    }
    mDirector = nullptr;
    mHandle = nullptr;
    mLoaded = false;
    return true;
}

bool cVXCOMLibrary::operator<(const cVXCOMLibrary& other) const {
    return static_cast<const std::string&>(mPath) < static_cast<const std::string&>(other.mPath);
}
