#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/KJSystemService.h"
#include "framework/KJUnknown.h"
#include "framework/VXUnknown.h"
#include "system/KJRandom.h"

class cIVXCOMDirector;
class cIVXCOMLibrary;
class cIVXFrameWork;
class cIVXString;
class cVXCOMLibrary;

// The process-wide object factory: creates objects by 32-bit class id and hands out the interface asked
// for, and hands out new 32-bit ids. Reached through VXCOM().
class cIVXCOM : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4241330D;
    // The class id that stands for the framework object itself.
    static constexpr uint32_t kFrameworkCLSID = 1000;

    // Called with each library and the context until it returns false.
    using LibraryCallback = bool (*)(cIVXCOMLibrary* library, void* context);

    // Creates (or finds) an object of the class and stores its interface `iid` in `*out` with one
    // reference. The creator is looked for among the loaded libraries' classes, then class 1000 gives the
    // framework object, then the module director tree. False, with `*out` untouched, when no creator knows
    // the class or its object refuses the interface. Any thread; creators run without the COM lock.
    virtual bool GetClassObject(uint32_t clsid, uint32_t iid, void** out) = 0;
    // The framework found by RealInit, or null; no reference.
    virtual cIVXFrameWork* FrameWork() = 0;
    // Adds the library module with that path and registers its classes; true when it was already added.
    // False when it cannot be loaded or registered (it then stays in the set, not loaded).
    virtual bool AddLibrary(const cIVXString& path) = 0;
    // Frees every loaded library whose director can unload now. Freed libraries keep their classes and are
    // loaded again when one of them is asked for.
    virtual void FreeUnusedLibraries() = 0;
    // A new id: the id clock (seconds since 2 February 1997, local time) in the low 29 bits and a random
    // number 0-7 in the top three. At most one id per wall-clock second: a call within the second of the
    // previous id waits for the next second, holding the COM lock. True.
    virtual bool CreateGuid(uint32_t* id) = 0;
    // `count` new ids: each run of eight shares one clock second and carries 0-7 in the top bits; the next
    // call waits until as many seconds as runs have passed. A count of 0 returns true at once.
    virtual bool CreateGuids(uint32_t* ids, uint32_t count) = 0;
    // Takes the framework and the module director and initialises the director tree; true when done now or
    // before.
    virtual bool RealInit() = 0;
    // Frees every library and forgets the framework.
    virtual void RealShutdown() = 0;
    virtual void SetServiceRunning(bool running) = 0;
    // With a null array sets `count` to the number of libraries; otherwise lowers `count` to that number
    // when larger and stores that many libraries in path order, each with one reference. Returns `count`.
    // Main thread only (not locked).
    virtual uint32_t EnumerateLibraries(cIVXCOMLibrary** libraries, uint32_t& count) = 0;
    // Main thread only (not locked). A null callback does nothing.
    virtual void EnumerateLibraries(LibraryCallback callback, void* context) = 0;

protected:
    ~cIVXCOM() = default;
};

// The COM object. It is a member of the framework object and dies with it; its first system service. Its
// Release only lowers the count and never destroys it. The class registry, the library set and the id
// state are guarded by one critical section.
class cVXCOM : public cIVXCOM, public cKJThreadSafeObject, public cKJSystemService {
public:
    static constexpr uint32_t kServiceID = 0xA3CD8DB3;
    static constexpr int32_t kServicePriority = 10000000;

    cVXCOM();
    // Destroys the library set without freeing the modules, and makes the director tree forget this object.
    ~cVXCOM() override;

    // cIVXCOM::kIID gives the COM interface; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool GetClassObject(uint32_t clsid, uint32_t iid, void** out) override;
    cIVXFrameWork* FrameWork() override;
    bool AddLibrary(const cIVXString& path) override;
    void FreeUnusedLibraries() override;
    bool CreateGuid(uint32_t* id) override;
    bool CreateGuids(uint32_t* ids, uint32_t count) override;
    bool RealInit() override;
    void RealShutdown() override;
    void SetServiceRunning(bool running) override;
    uint32_t EnumerateLibraries(cIVXCOMLibrary** libraries, uint32_t& count) override;
    void EnumerateLibraries(LibraryCallback callback, void* context) override;

    // As a service these do nothing: the framework calls RealInit and RealShutdown itself.
    bool Init() override;
    bool Shutdown() override;

    // Seconds from 00:00 of 2 February 1997 to the local time of `time` (a `time` value).
    static int64_t IdClockAt(int64_t time);

protected:
    // The wall clock (`time`) and the id clock of that same moment. Tests replace both clocks.
    virtual void ReadClocks(int64_t& wallTime, int64_t& idClock);
    // Waits a quarter of a second for the wall clock to move on.
    virtual void WaitForClock();

private:
    struct ClassEntry {
        uint32_t registrationNumber;
        cVXCOMLibrary* library;
    };

    bool UpdateClassRegistry(cVXCOMLibrary* library);
    static void RegisterClassEntry(uint32_t clsid, uint32_t registrationNumber, void* context);
    void FreeAllLibraries();
    // Waits under the lock until the wall clock reaches the next id time; returns the id clock to use.
    int64_t WaitForIdClock(int64_t& wallTime);

    bool mInitialized = false;
    std::map<uint32_t, ClassEntry> mClassRegistry;
    // Set once a library has registered a class; until then creation needs no lock.
    std::atomic<bool> mHasLibraryClasses{false};
    // Keyed by path, so the set is in path order.
    std::map<std::string, std::unique_ptr<cVXCOMLibrary>> mLibraries;
    cVXCOMLibrary* mCurrentLibrary = nullptr;
    // Written under the lock, read by creation on any thread.
    std::atomic<cIVXFrameWork*> mFramework{nullptr};
    std::atomic<cIVXCOMDirector*> mDirector{nullptr};
    cKJRandom mRandom;
    int64_t mNextIdTime = 0;
    // The last id clock second handed out; ids never reuse it, even when the local clock goes back.
    int64_t mLastIdClock = INT64_MIN;
};

// The process-wide COM object: the module director's, without a reference; null until a COM object has
// initialised the director tree or a framework with a COM object is installed.
cIVXCOM* VXCOM();
