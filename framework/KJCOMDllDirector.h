#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/VXCOMDirector.h"
#include "framework/VXFrameWorkHooks.h"
#include "text/KJString.h"

// The base of every module's COM director: a class table filled with AddCls, chained child directors, and
// hook operations that do nothing and return true.
//
// Threads: registration (AddCls, AddDirector) happens on the main thread during start-up, before other
// threads exist; afterwards the tables are only read, and GetClassObject may run on any thread. Directors
// are static objects that live until process exit; they hold no references to the COM object, the
// framework or their children.
class cKJCOMDllDirector : public cIVXCOMDirector, public cIVXFrameWorkHooks {
public:
    // Kind 1: returns a new object (count 0) as cIVXUnknown, or null.
    using CreateObjectFunction = cIVXUnknown* (*)();
    // Kind 2: fills `*out` with the interface `iid` of an object it finds or makes, with one reference.
    using GetInterfaceFunction = bool (*)(uint32_t iid, void** out);

    cKJCOMDllDirector() = default;
    cKJCOMDllDirector(const cKJCOMDllDirector&) = delete;
    cKJCOMDllDirector& operator=(const cKJCOMDllDirector&) = delete;
    virtual ~cKJCOMDllDirector() = default;

    // Ids 1 and cIVXCOMDirector::kIID give the director, cIVXFrameWorkHooks::kIID its hook side.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Lowers a non-zero count like RemoveRef; never destroys the director.
    uint32_t Release() override;

    // Stores the COM object, its framework and a copy of the path, then passes both on to every child.
    bool InitializeCOM(cIVXCOM* com, const cIVXString& libraryPath) override;
    bool OnStart(cIVXCOM* com) override;
    // The children's classes first, in list order, then the own table, each with registration number 0.
    void EnumClassObjects(ClassCallback callback, void* context) override;
    // Searches depth-first: every child in list order (each searching its own children first), then the
    // own table. A kind-1 object that refuses `iid` is destroyed at once.
    bool GetClassObject(uint32_t clsid, uint32_t iid, void** out) override;
    // False while the director is referenced (count not 0) or a child answers false; otherwise true.
    bool CanUnloadNow() override;
    bool OnUnload() override;
    uint32_t RefCount() override;
    uint32_t RemoveRef() override;
    cIVXFrameWork* FrameWork() override;
    cIVXCOM* VXCOM() override;
    bool GetLibraryPath(cIVXString& path) override;
    uint64_t GetHeapAllocatedSize() override;

    bool PreFrameWorkInit() override;
    bool PreAppInit() override;
    bool PostAppInit() override;
    bool PreAppShutdown() override;
    bool PostAppShutdown() override;
    bool PostSystemServiceShutdown() override;
    bool AbortiveQuit() override;
    bool OnInstall() override;

    // Registers a creator for the class id. The first registration of an id stays; later ones are dropped.
    void AddCls(uint32_t clsid, CreateObjectFunction create);
    void AddCls(uint32_t clsid, GetInterfaceFunction getInterface);
    // Adopts a child: initialises it with this director's COM object and path, adopts its children first
    // (recursively, each appended before it), then appends it. Duplicates are not looked for and OnStart
    // is not called; the caller does that.
    void AddDirector(cKJCOMDllDirector* child);

    // Clears the COM object and framework pointers of this director and its children where they are
    // `com`, so that no director keeps a COM object that is going away.
    void ForgetCOMObject(const cIVXCOM* com);

protected:
    // Stores `com` only when no COM object is stored yet.
    void AdoptCOMObject(cIVXCOM* com);
    void StoreFrameWork(cIVXFrameWork* framework);

private:
    struct ClassEntry {
        CreateObjectFunction create = nullptr;
        GetInterfaceFunction getInterface = nullptr;
        int32_t kind = 0;
    };

    uint32_t mRefCount = 0;
    cKJString mLibraryPath;
    // Atomic because the module director may adopt its COM object on whichever thread first asks for it.
    std::atomic<cIVXCOM*> mCOM{nullptr};
    std::atomic<cIVXFrameWork*> mFramework{nullptr};
    std::vector<cKJCOMDllDirector*> mChildren;
    std::unordered_map<uint32_t, ClassEntry> mClasses;
};

// The program's module director, the root of the director tree.
class cVXCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xA3CAD79A;

    uint32_t GetDirectorID() override;
    // Stores KJGetFramework() as the director's framework; true when one is installed.
    virtual bool InitializeFrameWork();

private:
    friend cVXCOMDirector* KJGetCOMDllDirector();
};

// The process-wide module director, made on the first call and never destroyed, so that objects ending
// during process exit can still reach it. While it has no COM object and a framework is installed, it
// takes the framework's COM object (without a reference). Any thread may call it.
cVXCOMDirector* KJGetCOMDllDirector();
