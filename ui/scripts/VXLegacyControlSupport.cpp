// The legacy control's loaders, window-parameter setters and the dummy window procedure.
#include <cstring>

#include "draw/VXBuffer.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "shell/KRNStringFile.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"

// Loads images and strings for scripts, stores script values as window parameters and supplies a
// window procedure that does next to nothing. Both loaders ask the script service's resource
// factory first and turn to the resource manager when there is no factory. Before either, the
// string loader asks an installed hook whether another text key should replace the requested
// string. EditorScriptStringSubstitution has the signature of such a hook, and the two switches
// here decide which of its replacements are active.
bool sChangeTooltip = true;
bool sDotMacUploadSwitch = false;

namespace {

constexpr uint32_t kImageType = 0x856DDBAC;
constexpr uint32_t kStringType = 0x2026960B;
constexpr uint32_t kApplicationTexts = 0x7F8760BB;

// Gives null when there is no framework or no script service, which is what sends the loaders to
// the resource manager.
cIVXUIScriptServiceResourceFactory* Factory() {
    cIVXFrameWork* framework = KJGetFramework();
    cKJAutoRefCount<cIVXUIScriptService> service;
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXUIScriptService::kServiceID, cIVXUIScriptService::kIID,
                                     service.AsPPVoidParam())) {
        return nullptr;
    }
    // The framework keeps the service, and the service its factory.
    return service->GetResourceFactory();
}

// The value goes into a holder before the window is tested, so a freshly made variant is released
// even when the window is null.
bool StoreParam(cIVXWin* window, uint32_t id, cIVXVariant* value) {
    cKJAutoRefCount<cIVXVariant> holder(value);
    return window != nullptr && window->SetParam(id, holder);
}

// Null means that no string is replaced.
tScriptStringSubstitution sSubstitution = nullptr;

} // namespace

void SetScriptStringSubstitution(tScriptStringSubstitution hook) {
    sSubstitution = hook;
}

tScriptStringSubstitution GetScriptStringSubstitution() {
    return sSubstitution;
}

// A null result tells the loader to fetch the string by its ids as usual. With the switches at
// their initial values, instance 0x40002 is replaced while 0x40001 and 0x40009 give null.
const char* EditorScriptStringSubstitution(uint32_t group, uint32_t instance) {
    if (group != kApplicationTexts) {
        return nullptr;
    }
    if (instance == 0x40002 && sChangeTooltip) {
        return "DM_PackageToEitherKey";
    }
    if (instance == 0x40001 && sDotMacUploadSwitch) {
        return "DM_PackageKivoToDoTMacKey";
    }
    if (instance == 0x40009 && sDotMacUploadSwitch) {
        return "DM_PackageToDotMacKey";
    }
    return nullptr;
}

// Group and instance are stored together as one block of two 32-bit words, group first. The slot n
// is added to the base id, so one window can carry several keys. The result is true whatever
// StoreParam reports.
bool SetWinScriptKeyParam(cIVXWin* window, uint32_t group, uint32_t instance, uint32_t n) {
    const uint32_t words[2] = {group, instance};
    cKJVariant* value = new cKJVariant();
    value->SetValVoid(words, sizeof(words));
    StoreParam(window, kScriptKeyParamBase + n, value);
    return true;
}

bool SetWinScriptUint32Param(cIVXWin* window, uint32_t value, uint32_t n) {
    StoreParam(window, kScriptValueParamBase + n, new cKJVariant(value));
    return true;
}

bool SetWinScriptStringParam(cIVXWin* window, const cIVXString& text, uint32_t n) {
    StoreParam(window, kScriptValueParamBase + n, new cKJVariant(text));
    return true;
}

// When a factory exists its answer is final: a null from it is returned and the resource manager
// is not tried. The caller has to release a buffer that comes from the manager.
cIVXBuffer* LoadScriptImage(const cVXPersistResourceKey& key) {
    if (cIVXUIScriptServiceResourceFactory* factory = Factory()) {
        return factory->VXUIScriptLoadBuffer(key);
    }
    cIVXPersistResourceManager* manager = KJ::RM();
    cKJAutoRefCount<cIVXPersistBufferResource> resource;
    if (manager == nullptr ||
        !manager->GetResource(key, cIVXPersistBufferResource::kIID, resource.AsPPVoidParam(), 0, nullptr) ||
        resource == nullptr) {
        return nullptr;
    }
    // The resource hands out its buffer with a reference added already: that one is the caller's.
    return resource->GetBuffer();
}

cIVXBuffer* LoadScriptImageByID(uint32_t group, uint32_t instance) {
    return LoadScriptImage(cVXPersistResourceKey(kImageType, group, instance, 0));
}

bool LoadScriptString(uint32_t group, uint32_t instance, cIVXString& text) {
    // Once the hook names a key, that key decides the outcome. If its text cannot be found the
    // load fails, without falling back to the group and instance.
    const char* key = sSubstitution != nullptr ? sSubstitution(group, instance) : nullptr;
    if (key != nullptr) {
        char buffer[1024];
        if (!KRN::GetResStringAsCString(key, buffer, sizeof(buffer))) {
            return false;
        }
        text.FromChar(buffer);
        return true;
    }
    const cVXPersistResourceKey resource(kStringType, group, instance, 0);
    if (cIVXUIScriptServiceResourceFactory* factory = Factory()) {
        return factory->VXUIScriptLoadString(resource, text);
    }
    cIVXPersistResourceManager* manager = KJ::RM();
    cKJAutoRefCount<cIVXString> found;
    if (manager == nullptr ||
        !manager->GetPrivateResource(resource, cIVXString::kIID, found.AsPPVoidParam(), 0, nullptr) ||
        found == nullptr) {
        return false;
    }
    // The contents are copied because the holder drops the found string on return.
    text.Copy(*found);
    return true;
}

bool cVXDummyWinProc::QueryInterface(uint32_t iid, void** out) {
    if (iid != 1 && iid != cIVXWinProc::kIID) {
        return false;
    }
    *out = static_cast<cIVXWinProc*>(this);
    AddRef();
    return true;
}

// Every reference is counted on the director as well, so the director stays referenced as long as
// this object is.
uint32_t cVXDummyWinProc::AddRef() {
    GetVXUIScriptCOMDirector()->AddRef();
    return ++mRefCount;
}

uint32_t cVXDummyWinProc::Release() {
    GetVXUIScriptCOMDirector()->Release();
    // The test keeps the unsigned count from wrapping below zero. Once the count is zero the
    // object deletes itself, so no member may be touched afterwards and the literal 0 is returned.
    if (mRefCount > 0) {
        --mRefCount;
    }
    if (mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

bool cVXDummyWinProc::DoWinProcMessage(cIVXWin*, cVXMessage&) {
    return false;
}

// Start-up and shutdown are reported as handled; every other message is declined.
bool cVXDummyWinProc::DoWinMsg(cIVXWin*, uint32_t type, uint32_t, uint32_t, uint32_t) {
    return type == kMsgInit || type == kMsgShutdown;
}
