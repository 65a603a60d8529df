/*
 * Connects class ids to the functions that make this module's objects. The constructor registers
 * four ids with the inherited AddCls, each paired with a static function that allocates one object
 * and returns it as a cIVXUnknown. GetVXResourceCOMDirectorW32 supplies the shared director.
 */
#include "restypes/VXResourceCOMDirectorW32.h"

#include <new>

#include "restypes/KJCursor.h"
#include "restypes/KJCursorResource.h"
#include "restypes/VXBufferResource.h"
#include "restypes/VXPersistBufferResource.h"

cVXResourceCOMDirectorW32::cVXResourceCOMDirectorW32() {
    AddCls(cVXPersistBufferResourceFactory::kCLSID, CreateVXPersistBufferResourceFactory);
    AddCls(cVXBufferResourceFactory::kCLSID, CreateVXBufferResourceFactory);
    AddCls(cKJCursor::kCLSID, CreateKJCursor);
    AddCls(cKJCursorResourceFactory::kCLSID, CreateKJCursorResourceFactory);
}

uint32_t cVXResourceCOMDirectorW32::GetDirectorID() {
    return kDirectorID;
}

cIVXUnknown* cVXResourceCOMDirectorW32::CreateVXPersistBufferResourceFactory() {
    // Naming an interface settles which base becomes the cIVXUnknown pointer; a null from the
    // allocation stays null through the cast.
    return static_cast<cIVXPersistBufferResourceFactory*>(new (std::nothrow) cVXPersistBufferResourceFactory());
}

cIVXUnknown* cVXResourceCOMDirectorW32::CreateVXBufferResourceFactory() {
    return static_cast<cIVXPersistResourceFactory*>(new (std::nothrow) cVXBufferResourceFactory());
}

cIVXUnknown* cVXResourceCOMDirectorW32::CreateKJCursor() {
    return static_cast<cIVXCursor*>(new (std::nothrow) cKJCursor());
}

cIVXUnknown* cVXResourceCOMDirectorW32::CreateKJCursorResourceFactory() {
    return static_cast<cIVXPersistResourceFactory*>(new (std::nothrow) cKJCursorResourceFactory());
}

cVXResourceCOMDirectorW32* GetVXResourceCOMDirectorW32() {
    // Held by pointer and not deleted, so no static destructor ends it during shutdown.
    static cVXResourceCOMDirectorW32* const sDirector = new cVXResourceCOMDirectorW32();
    return sDirector;
}
