/*
 * Finds or creates objects by class id for a module and the directors chained below it.
 * Registration fills a class table and a list of children; a lookup then tries the children before
 * the own table, while the COM object, framework and library path are handed down from parent to
 * child. The table and list have no lock, so registration must be over before other threads look
 * anything up. The reference count does not control a director's lifetime; it feeds the answer of
 * CanUnloadNow.
 */
#include "framework/KJCOMDllDirector.h"

#include <malloc.h>

#include "framework/VXCOM.h"

namespace {

// The kind says which function pointer of a class entry is set. An entry's default of 0 matches
// neither, and GetClassObject then fails.
constexpr int32_t kCreatesObject = 1;
constexpr int32_t kFillsInterface = 2;

} // namespace

// The casts matter because the two base classes sit at different addresses within the object. A
// refused id leaves the out-pointer untouched.
bool cKJCOMDllDirector::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXUnknown::kIID || iid == cIVXCOMDirector::kIID) {
        *out = static_cast<cIVXCOMDirector*>(this);
    } else if (iid == cIVXFrameWorkHooks::kIID) {
        *out = static_cast<cIVXFrameWorkHooks*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cKJCOMDllDirector::AddRef() {
    return ++mRefCount;
}

// Directors are static objects; their count never ends them.
uint32_t cKJCOMDllDirector::Release() {
    return RemoveRef();
}

// A null COM object is refused before anything is stored, so earlier values stay in place.
bool cKJCOMDllDirector::InitializeCOM(cIVXCOM* com, const cIVXString& libraryPath) {
    if (com == nullptr) {
        return false;
    }
    // The release store pairs with the acquire load in VXCOM, so a thread that sees the pointer
    // also sees what was written before it.
    mCOM.store(com, std::memory_order_release);
    mFramework.store(com->FrameWork(), std::memory_order_release);
    mLibraryPath.Copy(libraryPath);
    for (cKJCOMDllDirector* child : mChildren) {
        child->InitializeCOM(com, libraryPath);
    }
    return true;
}

bool cKJCOMDllDirector::OnStart(cIVXCOM*) {
    return true;
}

void cKJCOMDllDirector::EnumClassObjects(ClassCallback callback, void* context) {
    for (cKJCOMDllDirector* child : mChildren) {
        child->EnumClassObjects(callback, context);
    }
    // The table is a hash map, so the order of the own classes is unspecified. An id that a child
    // has too is reported again.
    for (const auto& [clsid, entry] : mClasses) {
        callback(clsid, 0, context);
    }
}

bool cKJCOMDllDirector::GetClassObject(uint32_t clsid, uint32_t iid, void** out) {
    for (cKJCOMDllDirector* child : mChildren) {
        // A child's class takes precedence over an own class with the same id. A child that knows
        // the id but refuses the interface also answers false, and the search goes on.
        if (child->GetClassObject(clsid, iid, out)) {
            return true;
        }
    }
    auto found = mClasses.find(clsid);
    if (found == mClasses.end()) {
        return false;
    }
    const ClassEntry& entry = found->second;
    if (entry.kind == kCreatesObject) {
        cIVXUnknown* object = entry.create();
        if (object == nullptr) {
            return false;
        }
        // The object starts with count 0 and the query adds the caller's reference, so success
        // needs no release here.
        if (object->QueryInterface(iid, out)) {
            return true;
        }
        // Nobody else holds the new object: one reference and its release end it.
        object->AddRef();
        object->Release();
        return false;
    }
    if (entry.kind == kFillsInterface) {
        return entry.getInterface(iid, out);
    }
    return false;
}

bool cKJCOMDllDirector::CanUnloadNow() {
    // A director that someone still holds keeps its module loaded.
    if (mRefCount != 0) {
        return false;
    }
    for (cKJCOMDllDirector* child : mChildren) {
        if (!child->CanUnloadNow()) {
            return false;
        }
    }
    return true;
}

bool cKJCOMDllDirector::OnUnload() {
    return true;
}

uint32_t cKJCOMDllDirector::RefCount() {
    return mRefCount;
}

uint32_t cKJCOMDllDirector::RemoveRef() {
    // Without this check a surplus release would wrap the unsigned count to its maximum and keep
    // CanUnloadNow false.
    if (mRefCount != 0) {
        --mRefCount;
    }
    return mRefCount;
}

cIVXFrameWork* cKJCOMDllDirector::FrameWork() {
    return mFramework.load(std::memory_order_acquire);
}

cIVXCOM* cKJCOMDllDirector::VXCOM() {
    return mCOM.load(std::memory_order_acquire);
}

bool cKJCOMDllDirector::GetLibraryPath(cIVXString& path) {
    path.Copy(mLibraryPath);
    return true;
}

uint64_t cKJCOMDllDirector::GetHeapAllocatedSize() {
    // The C library keeps this figure for the process, not for one module.
    return mallinfo2().uordblks;
}

bool cKJCOMDllDirector::PreFrameWorkInit() {
    return true;
}

bool cKJCOMDllDirector::PreAppInit() {
    return true;
}

bool cKJCOMDllDirector::PostAppInit() {
    return true;
}

bool cKJCOMDllDirector::PreAppShutdown() {
    return true;
}

bool cKJCOMDllDirector::PostAppShutdown() {
    return true;
}

bool cKJCOMDllDirector::PostSystemServiceShutdown() {
    return true;
}

bool cKJCOMDllDirector::AbortiveQuit() {
    return true;
}

bool cKJCOMDllDirector::OnInstall() {
    return true;
}

void cKJCOMDllDirector::AddCls(uint32_t clsid, CreateObjectFunction create) {
    ClassEntry entry;
    entry.create = create;
    entry.kind = kCreatesObject;
    mClasses.emplace(clsid, entry);
}

void cKJCOMDllDirector::AddCls(uint32_t clsid, GetInterfaceFunction getInterface) {
    ClassEntry entry;
    entry.getInterface = getInterface;
    entry.kind = kFillsInterface;
    mClasses.emplace(clsid, entry);
}

void cKJCOMDllDirector::AddDirector(cKJCOMDllDirector* child) {
    // If this director has no COM object yet, the call fails and stores nothing; the child gets
    // its pointers when this director's own InitializeCOM walks the list.
    child->InitializeCOM(VXCOM(), mLibraryPath);
    // Adopting appends to this director's list, so walk a copy in case the child's list is that one.
    const std::vector<cKJCOMDllDirector*> grandchildren = child->mChildren;
    // For a child with children A and B, this list grows by A, B and then the child, which also
    // keeps its own list.
    for (cKJCOMDllDirector* grandchild : grandchildren) {
        AddDirector(grandchild);
    }
    mChildren.push_back(child);
}

void cKJCOMDllDirector::ForgetCOMObject(const cIVXCOM* com) {
    if (mCOM.load(std::memory_order_acquire) == com) {
        mCOM.store(nullptr, std::memory_order_release);
        mFramework.store(nullptr, std::memory_order_release);
    }
    // Children are visited even when this director holds a different COM object, since theirs may
    // still match.
    for (cKJCOMDllDirector* child : mChildren) {
        child->ForgetCOMObject(com);
    }
}

void cKJCOMDllDirector::AdoptCOMObject(cIVXCOM* com) {
    cIVXCOM* none = nullptr;
    // The exchange succeeds just when the pointer is still null, so of two threads adopting at
    // once the first wins and the other's object is ignored.
    mCOM.compare_exchange_strong(none, com, std::memory_order_acq_rel);
}

void cKJCOMDllDirector::StoreFrameWork(cIVXFrameWork* framework) {
    mFramework.store(framework, std::memory_order_release);
}
