/*
 * Implements object creation by class id and the upkeep of the loadable libraries that supply
 * classes. AddLibrary puts a library in the set, loads it and has its director report its classes
 * to the registry. GetClassObject then asks the registered library, the framework or the module
 * director, in that order. RealInit must succeed before the last two can answer, because it
 * fetches both pointers. The registry and the library set share one critical section, while the
 * framework and director pointers are atomics that creation reads without it.
 */
#include "framework/VXCOM.h"

#include <utility>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOMLibrary.h"
#include "framework/VXFrameWork.h"
#include "framework/internal/VXModuleDirector.h"
#include "system/KJCriticalSection.h"
#include "text/KJEnvironment.h"

cVXCOM::cVXCOM()
    : cKJSystemService(kServiceID, kServicePriority), mRandom(cKJRandom::kSeedFromClock) {}

cVXCOM::~cVXCOM() {
    // The module director is never destroyed and so outlives this object; without this call
    // VXCOM() could go on handing out a dangling pointer.
    vx::framework::ModuleDirector()->ForgetCOMObject(this);
}

bool cVXCOM::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXCOM::kIID) {
        *out = static_cast<cIVXCOM*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXCOM::AddRef() {
    return cKJSystemService::AddRef();
}

// The framework object owns the COM object, so its count never ends it.
uint32_t cVXCOM::Release() {
    return cKJUnknownMT::RemoveRef();
}

bool cVXCOM::GetClassObject(uint32_t clsid, uint32_t iid, void** out) {
    // The programs of this system add no library, so creation normally skips the registry and its lock.
    if (mHasLibraryClasses.load(std::memory_order_acquire)) {
        cIVXCOMDirector* libraryDirector = nullptr;
        {
            cKJLock lock(CriticalSection());
            auto entry = mClassRegistry.find(clsid);
            if (entry != mClassRegistry.end()) {
                // Loading stays under the lock so that two threads never load one library twice; the
                // library's director then creates the object without it.
                cVXCOMLibrary* library = entry->second.library;
                // A registered class may belong to a library that was freed since, so it is loaded
                // again here on demand. If that fails the request ends with false and does not
                // fall through to the module director.
                if (!library->IsLoaded() && !library->Load()) {
                    return false;
                }
                libraryDirector = library->GetDirector();
            }
        }
        if (libraryDirector != nullptr) {
            return libraryDirector->GetClassObject(clsid, iid, out);
        }
    }
    if (clsid == kFrameworkCLSID) {
        cIVXFrameWork* framework = mFramework.load(std::memory_order_acquire);
        return framework != nullptr && framework->QueryInterface(iid, out);
    }
    cIVXCOMDirector* director = mDirector.load(std::memory_order_acquire);
    return director != nullptr && director->GetClassObject(clsid, iid, out);
}

cIVXFrameWork* cVXCOM::FrameWork() {
    return mFramework.load(std::memory_order_acquire);
}

bool cVXCOM::AddLibrary(const cIVXString& path) {
    cVXCOMLibrary* library = nullptr;
    {
        cKJLock lock(CriticalSection());
        std::string key(path.Data(), path.Strlen());
        if (mLibraries.find(key) != mLibraries.end()) {
            return true;
        }
        // The set holds each library through a unique_ptr and never erases one, so the raw pointer
        // stays valid after the lock is released and in the registry entries.
        auto inserted = mLibraries.emplace(std::move(key), std::make_unique<cVXCOMLibrary>(path));
        library = inserted.first->second.get();
    }
    if (!UpdateClassRegistry(library)) {
        return false;
    }
    // OnStart runs after the classes are registered and outside the lock taken above, so the
    // director can already create its own classes through the COM object. Its result does not
    // affect the answer.
    if (cIVXCOMDirector* director = library->GetDirector()) {
        director->OnStart(this);
    }
    return true;
}

bool cVXCOM::UpdateClassRegistry(cVXCOMLibrary* library) {
    if (!library->Load()) {
        return false;
    }
    cKJLock lock(CriticalSection());
    // The enumeration callback receives only ids, numbers and this object, so the library being
    // registered travels in this member. The lock must be held until it is cleared.
    mCurrentLibrary = library;
    library->GetDirector()->EnumClassObjects(&cVXCOM::RegisterClassEntry, this);
    mCurrentLibrary = nullptr;
    return true;
}

void cVXCOM::RegisterClassEntry(uint32_t clsid, uint32_t registrationNumber, void* context) {
    // The highest registration number wins; on equal numbers the library that came first keeps the class.
    cVXCOM* com = static_cast<cVXCOM*>(context);
    auto existing = com->mClassRegistry.find(clsid);
    if (existing != com->mClassRegistry.end()) {
        // With number 5 registered, a newcomer with 5 or 4 is dropped here, while one with 6
        // replaces the entry.
        if (existing->second.registrationNumber >= registrationNumber) {
            return;
        }
        com->mClassRegistry.erase(existing);
    }
    com->mClassRegistry.emplace(clsid, ClassEntry{registrationNumber, com->mCurrentLibrary});
    // Set after the entry is in place and never cleared, since freed libraries keep their classes.
    com->mHasLibraryClasses.store(true, std::memory_order_release);
}

void cVXCOM::FreeUnusedLibraries() {
    cKJLock lock(CriticalSection());
    for (auto& [path, library] : mLibraries) {
        // The loaded test must come first, because a library that is not loaded has a null
        // director.
        if (library->IsLoaded() && library->GetDirector()->CanUnloadNow()) {
            library->Free();
        }
    }
}

void cVXCOM::FreeAllLibraries() {
    cKJLock lock(CriticalSection());
    for (auto& [path, library] : mLibraries) {
        library->Free();
    }
}

bool cVXCOM::RealInit() {
    {
        cKJLock lock(CriticalSection());
        if (mInitialized) {
            return true;
        }
        mFramework.store(KJGetFramework(), std::memory_order_release);
        mDirector.store(KJGetCOMDllDirector(), std::memory_order_release);
    }
    cKJString appPath;
    KJGetCurrentAppPath(appPath);
    if (!mDirector.load(std::memory_order_acquire)->InitializeCOM(this, appPath)) {
        return false;
    }
    // The flag is set only after the director tree accepted this object, so a failed call can
    // simply be repeated.
    cKJLock lock(CriticalSection());
    mInitialized = true;
    return true;
}

void cVXCOM::RealShutdown() {
    cKJLock lock(CriticalSection());
    if (!mInitialized) {
        return;
    }
    // This takes the same critical section again on the same thread, so that section has to be
    // re-entrant.
    FreeAllLibraries();
    mFramework.store(nullptr, std::memory_order_release);
    mInitialized = false;
}

void cVXCOM::SetServiceRunning(bool running) {
    cKJSystemService::SetServiceRunning(running);
}

uint32_t cVXCOM::EnumerateLibraries(cIVXCOMLibrary** libraries, uint32_t& count) {
    const uint32_t available = static_cast<uint32_t>(mLibraries.size());
    if (libraries == nullptr) {
        count = available;
        return count;
    }
    // With three libraries, a count of 5 becomes 3, and a count of 2 yields the first two by path.
    if (count > available) {
        count = available;
    }
    uint32_t index = 0;
    for (auto& [path, library] : mLibraries) {
        if (index == count) {
            break;
        }
        library->AddRef();
        libraries[index++] = library.get();
    }
    return count;
}

void cVXCOM::EnumerateLibraries(LibraryCallback callback, void* context) {
    if (callback == nullptr) {
        return;
    }
    for (auto& [path, library] : mLibraries) {
        if (!callback(library.get(), context)) {
            return;
        }
    }
}

bool cVXCOM::Init() {
    return true;
}

bool cVXCOM::Shutdown() {
    return true;
}

cIVXCOM* VXCOM() {
    return KJGetCOMDllDirector()->VXCOM();
}
