#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXCOM;
class cIVXFrameWork;
class cIVXString;

// The class registry of one module. Directors form a tree below the program's module director
// (KJGetCOMDllDirector); the COM object asks its root for every class that no loaded library provides.
// Directors are never destroyed through their count.
class cIVXCOMDirector : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA21EE941;

    // Called once per registered class: class id, registration number, the context given to
    // EnumClassObjects.
    using ClassCallback = void (*)(uint32_t clsid, uint32_t registrationNumber, void* context);

    // Gives the director (and its children) the COM object, its framework and the module's path; false,
    // changing nothing, for a null COM object.
    virtual bool InitializeCOM(cIVXCOM* com, const cIVXString& libraryPath) = 0;
    // Called once the director is in place; directors create their start-up services here.
    virtual bool OnStart(cIVXCOM* com) = 0;
    virtual void EnumClassObjects(ClassCallback callback, void* context) = 0;
    // Creates an object of the class and stores the interface `iid` in `*out` with one reference. False,
    // with `*out` untouched, when the class is unknown or its object refuses the interface.
    virtual bool GetClassObject(uint32_t clsid, uint32_t iid, void** out) = 0;
    virtual bool CanUnloadNow() = 0;
    virtual bool OnUnload() = 0;
    virtual uint32_t RefCount() = 0;
    virtual uint32_t RemoveRef() = 0;
    // Stored pointers, without a reference.
    virtual cIVXFrameWork* FrameWork() = 0;
    virtual cIVXCOM* VXCOM() = 0;
    virtual uint32_t GetDirectorID() = 0;
    virtual bool GetLibraryPath(cIVXString& path) = 0;
    // The number of bytes the program's heap has handed out.
    virtual uint64_t GetHeapAllocatedSize() = 0;

protected:
    ~cIVXCOMDirector() = default;
};
