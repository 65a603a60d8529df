#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXUnknown.h"

// The resource-types module's director: registers the image buffer resource factory (0x656DDC30), the
// buffer resource factory (0x22B9DA43), the cursor (0x286A98A8) and the cursor resource factory
// (0xC8696797), in that order. The persistence module's director adopts it as a child.
class cVXResourceCOMDirectorW32 : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xA431A334;

    cVXResourceCOMDirectorW32();
    uint32_t GetDirectorID() override;

    // A new object with no reference yet, or null when memory runs out.
    static cIVXUnknown* CreateVXPersistBufferResourceFactory();
    static cIVXUnknown* CreateVXBufferResourceFactory();
    static cIVXUnknown* CreateKJCursor();
    static cIVXUnknown* CreateKJCursorResourceFactory();
};

// The one director, made on the first call and kept until the program ends (its parent keeps a pointer
// to it). Any thread may call it once the first call has returned.
cVXResourceCOMDirectorW32* GetVXResourceCOMDirectorW32();
