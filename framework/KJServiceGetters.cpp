#include "framework/KJServiceGetters.h"

#include <atomic>

#include "framework/VXFileSystem.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFrameWork.h"
#include "framework/VXUnknown.h"
#include "framework/VXWinMgr.h"

namespace {

enum ServiceSlot : uint32_t {
    kMessageServer,
    kMessageServer2,
    kTestServiceManager,
    kRealtimeDebugDisplay,
    kGraphicSystem,
    kResourceManager,
    kWindowManager,
    kControlFactory,
    kSoundService,
    kFontSystem,
    kFileSystem,
    kLanguageManager,
    kServiceSlotCount,
};

struct ServiceIds {
    uint32_t serviceId;
    uint32_t iid;
};

constexpr ServiceIds kServiceIds[kServiceSlotCount] = {
    {0x64063387, 0xC1085722}, // kMessageServer
    {0x04FA845B, 0x652294C7}, // kMessageServer2
    {0x8BF5E368, 0x8BF5E36D}, // kTestServiceManager
    {0x8414A2C2, 0x6054A2FB}, // kRealtimeDebugDisplay
    {0xC416025C, 0x0073283C}, // kGraphicSystem
    {0x056B906E, 0x656B8EFC}, // kResourceManager
    {cIVXWinMgr::kServiceID, cIVXWinMgr::kIID}, // kWindowManager
    {0xC2C2EB0F, 0x22C2EB1F}, // kControlFactory
    {0x23CECBA0, 0x106077D2}, // kSoundService
    {0x20673960, 0x00673960}, // kFontSystem
    {0x2073215D, 0xE0203660}, // kFileSystem
    {0x441E5070, 0x0054B7D5}, // kLanguageManager
};

// Atomic so that threads filling an empty cache at once race safely; a filled cache costs one load.
std::atomic<void*> sCaches[kServiceSlotCount];

void* CachedService(ServiceSlot slot) {
    std::atomic<void*>& cache = sCaches[slot];
    if (void* service = cache.load(std::memory_order_acquire)) {
        return service;
    }
    cIVXFrameWork* framework = KJGetFramework();
    void* service = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(kServiceIds[slot].serviceId, kServiceIds[slot].iid, &service)) {
        return nullptr;
    }
    // The framework keeps the service alive; the cache holds no reference of its own. Every interface
    // pointer is also a cIVXUnknown pointer, which lets this give the reference back without knowing the
    // interface. A failing Release must not stop the caller.
    try {
        static_cast<cIVXUnknown*>(service)->Release();
    } catch (...) {
    }
    cache.store(service, std::memory_order_release);
    return service;
}

} // namespace

namespace KJ {

cIVXMessageServer* MS() {
    return static_cast<cIVXMessageServer*>(CachedService(kMessageServer));
}

cIVXMessageServer2* MS2() {
    return static_cast<cIVXMessageServer2*>(CachedService(kMessageServer2));
}

cIVXTestServiceMgr* QV() {
    return static_cast<cIVXTestServiceMgr*>(CachedService(kTestServiceManager));
}

cIVXRealtimeDebugDisplay* RDD() {
    return static_cast<cIVXRealtimeDebugDisplay*>(CachedService(kRealtimeDebugDisplay));
}

cIVXGraphicSystem* GS() {
    return static_cast<cIVXGraphicSystem*>(CachedService(kGraphicSystem));
}

cIVXPersistResourceManager* RM() {
    return static_cast<cIVXPersistResourceManager*>(CachedService(kResourceManager));
}

cIVXWinMgr* WM() {
    return static_cast<cIVXWinMgr*>(CachedService(kWindowManager));
}

cIVXWinCtrlMgr* WCM() {
    return static_cast<cIVXWinCtrlMgr*>(CachedService(kControlFactory));
}

cIVXSoundService* SS() {
    return static_cast<cIVXSoundService*>(CachedService(kSoundService));
}

cIVXFontSys* FO() {
    return static_cast<cIVXFontSys*>(CachedService(kFontSystem));
}

cIVXFileSystem* FS() {
    return static_cast<cIVXFileSystem*>(CachedService(kFileSystem));
}

cIVXLanguageManager* LM() {
    return static_cast<cIVXLanguageManager*>(CachedService(kLanguageManager));
}

bool PlayControlSound(uint32_t category, uint32_t soundId) {
    cIVXSoundService* service = SS();
    if (soundId == 0 || service == nullptr) {
        return false;
    }
    cIVXUnknown* event = nullptr;
    const bool made = service->CreateSoundEvent(category, cIVXSndEventStd::kIID, reinterpret_cast<void**>(&event),
                                                soundId, 0, 0, 0);
    const bool played = made && event != nullptr && service->PlaySoundEvent(event);
    if (event != nullptr) {
        event->Release();
    }
    return played;
}

void PDir(cKJString& directory) {
    if (cIVXFileSystem* fileSystem = FS())
        directory = fileSystem->PlugInDirectory();
}

void ResetServiceCaches() {
    for (std::atomic<void*>& cache : sCaches) {
        cache.store(nullptr, std::memory_order_release);
    }
}

} // namespace KJ
