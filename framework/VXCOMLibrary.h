#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "text/KJString.h"

class cIVXCOMDirector;

// A loadable library module known to the COM object. The COM object's library set owns it: AddRef and
// Release only count and never destroy it.
class cIVXCOMLibrary : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x07D4922E;

    // Copies the module's path into `path`.
    virtual void GetPath(cIVXString& path) = 0;
    // The module's director while it is loaded, else null. No reference is added.
    virtual cIVXCOMDirector* GetDirector() = 0;
    // The module handle while it is loaded, else null.
    virtual void* GetHandle() = 0;
    virtual bool IsLoaded() = 0;

protected:
    ~cIVXCOMLibrary() = default;
};

// A module of this program that can be loaded by name: the name AddLibrary receives and the function the
// module exports as "VXDllGetVXCOMDirector" (null when it exports none). Modules are never loaded from
// files: a name is found only in the table the program installed.
struct cVXCOMModuleEntry {
    const char* path;
    cIVXCOMDirector* (*getDirector)();
};

// Installs the program's table of loadable modules, or empties it with (nullptr, 0). The table is not
// copied and must outlive its use. Meant for start-up, before libraries are added.
void KJSetCOMModuleTable(const cVXCOMModuleEntry* modules, uint32_t count);

class cVXCOMLibrary : public cIVXCOMLibrary {
public:
    explicit cVXCOMLibrary(const cIVXString& path);
    cVXCOMLibrary(const cVXCOMLibrary&) = delete;
    cVXCOMLibrary& operator=(const cVXCOMLibrary&) = delete;
    // Does not free the module.
    virtual ~cVXCOMLibrary() = default;

    // Ids 1 and cIVXCOMLibrary::kIID give the library itself.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void GetPath(cIVXString& path) override;
    cIVXCOMDirector* GetDirector() override;
    void* GetHandle() override;
    bool IsLoaded() override;

    // Loads the module, takes its director and calls the director's InitializeCOM with VXCOM() and the
    // path. True when loaded already. False, with the module freed again, when the path names no module of
    // the table, the module exports no director function, that function returns null, or InitializeCOM
    // fails.
    bool Load();
    // Forgets the director and the handle; true, also when not loaded.
    bool Free();
    // Orders libraries by their paths, byte by byte.
    bool operator<(const cVXCOMLibrary& other) const;

private:
    bool mLoaded = false;
    uint32_t mRefCount = 0;
    cIVXCOMDirector* mDirector = nullptr;
    cKJString mPath;
    const cVXCOMModuleEntry* mHandle = nullptr;
};
