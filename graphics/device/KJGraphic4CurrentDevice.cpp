/*
 * Finds the graphic system, its managers and the current device through the framework, and changes
 * the device's setup on top of them. The getters hand out borrowed pointers and cache most of
 * them; a shared generation number makes the caches expire together. The setup functions remember
 * the old state, try the new one and go back if it fails, and a device that cannot be brought back
 * is put into the lost state. Toggling to fullscreen first picks a display mode that covers the
 * window's client area.
 */
#include "graphics/device/KJGraphic4CurrentDevice.h"

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWork.h"

namespace nKJGraphic4 {
namespace {

using namespace nVXGraphic4;

// A system service looked up through the framework; the look-up's reference is released at once.
template <class I> I* LookUp(uint32_t serviceID) {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    // A missing framework, a refused look-up and a null result all end as null, so callers have
    // one case to test.
    if (framework == nullptr || !framework->GetSystemService(serviceID, I::kIID, &out) || out == nullptr) {
        return nullptr;
    }
    I* service = static_cast<I*>(out);
    // The pointer handed back carries no reference. Callers must not release it, and it stays
    // valid only while something else keeps the service alive.
    service->Release();
    return service;
}

// Borrowed, not counted, so it has to be cleared through ForgetCachedObjects before the system
// goes away.
cIGraphicSystem* gGraphicSystem = nullptr;

cIGraphicSystem* GraphicSystem() {
    // A failed look-up stays null and is tried again on the next call, so asking too early does no
    // lasting harm.
    if (gGraphicSystem == nullptr) {
        gGraphicSystem = LookUp<cIGraphicSystem>(cIGraphicSystem::kServiceID);
    }
    return gGraphicSystem;
}

// Bumped whenever the cached objects go away, so that every cache below is taken anew.
uint32_t gCacheGeneration = 0;

// The getter of one manager of the graphic system, cached on the first call that finds it.
template <class T, T* (cIGraphicSystem::*Getter)() const> T* CachedManager() {
    // Each pair of manager type and getter instantiates its own two statics, so the managers do
    // not share a cache slot.
    static T* cache = nullptr;
    static uint32_t generation = 0;
    // ForgetCachedObjects cannot reach these statics, so each getter compares numbers when next
    // called. After a bump from 0 to 1, a cache still marked 0 drops its pointer without touching
    // the old object.
    if (generation != gCacheGeneration) {
        cache = nullptr;
        generation = gCacheGeneration;
    }
    if (cache == nullptr) {
        if (cIGraphicSystem* system = LookUp<cIGraphicSystem>(cIGraphicSystem::kServiceID)) {
            cache = (system->*Getter)();
        }
    }
    return cache;
}

} // namespace

// Has to run when the services are torn down or replaced, as the getters would otherwise go on
// returning their old pointers. It releases nothing, because the caches own nothing.
void ForgetCachedObjects() {
    gGraphicSystem = nullptr;
    ++gCacheGeneration;
}

cIDevice* CurrentDevice() {
    cIGraphicSystem* system = GraphicSystem();
    if (system == nullptr) {
        return nullptr;
    }
    const int32_t current = system->CurrentDeviceNum();
    // A negative number means that no device is current.
    return current < 0 ? nullptr : system->Device(current);
}

cIDeviceEnum* CurrentDeviceEnum() {
    cIDevice* device = CurrentDevice();
    return device != nullptr ? device->AsIDeviceEnum() : nullptr;
}

cIPixelFormatsManager* PixelFormatsManager() {
    return CachedManager<cIPixelFormatsManager, &cIGraphicSystem::PixelFormatsManager>();
}
cIVertexFormatsManager* VertexFormatsManager() {
    return CachedManager<cIVertexFormatsManager, &cIGraphicSystem::VertexFormatsManager>();
}
cIVertexDeclarationsManager* VertexDeclarationsManager() {
    return CachedManager<cIVertexDeclarationsManager, &cIGraphicSystem::VertexDeclarationsManager>();
}
cIShaderProgramsManager* ShaderProgramsManager() {
    return CachedManager<cIShaderProgramsManager, &cIGraphicSystem::ShaderProgramsManager>();
}
cIImageManip* ImageManipulation() { return CachedManager<cIImageManip, &cIGraphicSystem::ImageManipulation>(); }

// Follows the same generation scheme as CachedManager, written out here because the object comes
// from a service of its own and not from the graphic system.
cIDraw2D* Draw2D() {
    static cIDraw2D* cache = nullptr;
    static uint32_t generation = 0;
    if (generation != gCacheGeneration) {
        cache = nullptr;
        generation = gCacheGeneration;
    }
    if (cache == nullptr) {
        if (cIDraw2DSystemService* service = LookUp<cIDraw2DSystemService>(cIDraw2DSystemService::kServiceID)) {
            cache = service->Draw2D();
        }
    }
    return cache;
}

// Serves windowed setups too, when the mode is kWindowedDisplayMode. On failure the former device
// is made current again and, if it had been set up, is set up with its former parameters.
bool SetupDeviceAsFullscreen(uint32_t adapter, const cDisplayMode& mode, cIPixelFormat* backbufferFormat,
                             cIPixelFormat* depthStencilFormat, uint32_t backbufferCount, uint32_t multisampleLevel,
                             uint32_t multisampleQuality, uint32_t configFlags) {
    cIGraphicSystem* system = LookUp<cIGraphicSystem>(cIGraphicSystem::kServiceID);
    if (system == nullptr) {
        return false;
    }
    const int32_t current = system->CurrentDeviceNum();
    if (current < 0) {
        return false;
    }
    // 0xFFFFFFFF stands for the current device; it must be replaced before the range check, which
    // would refuse it.
    if (adapter == 0xFFFFFFFF) {
        adapter = static_cast<uint32_t>(current);
    }
    if (adapter >= static_cast<uint32_t>(system->NumDevices())) {
        return false;
    }
    cIDevice* oldDevice = system->Device(current);
    cIDevice* nextDevice = system->Device(static_cast<int32_t>(adapter));
    // Copied before anything is shut down, since the way back below needs the old parameters.
    const cDeviceSetupParam previous = oldDevice->SetupParam();
    const bool wasSetup = oldDevice->WasSetup();
    cDeviceSetupParam param;
    param.displayMode = mode;
    param.backbufferFormat = backbufferFormat;
    param.depthStencilFormat = depthStencilFormat;
    param.backbufferCount = backbufferCount;
    param.multisampleLevel = multisampleLevel;
    param.multisampleQuality = multisampleQuality;
    param.configFlags = configFlags;
    // When the adapter stays the same, both pointers name one device, which is set up again
    // without a shutdown first.
    if (adapter != static_cast<uint32_t>(current)) {
        oldDevice->Shutdown();
    }
    system->SetCurrentDeviceNum(adapter);
    // A window lying on another device's monitor is moved to the target's monitor before the
    // setup. Without a canvas the setup goes ahead all the same.
    if (mode == kWindowedDisplayMode && static_cast<int32_t>(adapter) != system->DeviceNumFromCanvasClientRect()) {
        if (cICanvas* canvas = LookUp<cICanvas>(cICanvas::kServiceID)) {
            canvas->CenterClientAreaOnMonitor(nextDevice->DisplayMonitor());
        }
    }
    if (nextDevice->Setup(param)) {
        return true;
    }
    nextDevice->Shutdown();
    system->SetCurrentDeviceNum(static_cast<uint32_t>(current));
    // A device that was not set up before is left that way. If restoring one that was fails as
    // well, it is marked lost.
    if (wasSetup && !oldDevice->Setup(previous)) {
        oldDevice->EnterLostState();
    }
    return false;
}

bool SetupDeviceAsWindowed(uint32_t adapter, cIPixelFormat* backbufferFormat, cIPixelFormat* depthStencilFormat,
                           uint32_t backbufferCount, uint32_t multisampleLevel, uint32_t multisampleQuality,
                           uint32_t configFlags) {
    return SetupDeviceAsFullscreen(adapter, kWindowedDisplayMode, backbufferFormat, depthStencilFormat,
                                   backbufferCount, multisampleLevel, multisampleQuality, configFlags);
}

// Picks the smallest ARGB mode within the limits. Ties in area go to the narrower mode, then to
// more bits per pixel, fewer unused bits and last the lower refresh rate. For a minimum of 1000 by
// 700, 1024 by 768 (786432 pixels) beats 1280 by 1024 (1310720). The output is written only when a
// mode is found.
bool FindDisplayMode(cDisplayMode* out, tDisplayModeSequence modes, int32_t minWidth, int32_t minHeight,
                     int32_t minBits, int32_t maxBits, int32_t minRefresh, int32_t maxRefresh) {
    bool haveBest = false;
    cDisplayMode best;
    for (; !modes.AtEnd(); modes.Next()) {
        const cDisplayMode mode = modes.Current();
        const auto* argb = PixelFormatAs<cIPixelFormatARGB>(mode.format);
        if (argb == nullptr) {
            continue;
        }
        const int32_t bits = argb->BitsPerPixel();
        // Size and refresh limits are compared as unsigned, so they must not be negative: a
        // minimum of -1 would become the largest value and reject practically every mode.
        if (mode.width < static_cast<uint32_t>(minWidth) || mode.height < static_cast<uint32_t>(minHeight) ||
            bits < minBits || bits > maxBits || mode.refreshRate < static_cast<uint32_t>(minRefresh) ||
            mode.refreshRate > static_cast<uint32_t>(maxRefresh)) {
            continue;
        }
        bool better = !haveBest;
        if (haveBest) {
            // Not null, because a mode becomes the best only after passing the same ARGB test
            // above.
            const auto* bestARGB = PixelFormatAs<cIPixelFormatARGB>(best.format);
            // Widened before multiplying so that large sizes cannot overflow 32 bits.
            const uint64_t area = uint64_t{mode.width} * mode.height;
            const uint64_t bestArea = uint64_t{best.width} * best.height;
            if (area != bestArea) {
                better = area < bestArea;
            } else if (mode.width != best.width) {
                better = mode.width < best.width;
            } else if (bits != bestARGB->BitsPerPixel()) {
                better = bits > bestARGB->BitsPerPixel();
            } else if (argb->UnusedBitsPerPixel() != bestARGB->UnusedBitsPerPixel()) {
                better = argb->UnusedBitsPerPixel() < bestARGB->UnusedBitsPerPixel();
            } else {
                better = mode.refreshRate < best.refreshRate;
            }
        }
        if (better) {
            best = mode;
            haveBest = true;
        }
    }
    if (haveBest) {
        *out = best;
    }
    return haveBest;
}

bool CurrentDeviceToggleFullscreen() {
    cIDevice* device = CurrentDevice();
    if (device == nullptr || !device->IsOperational()) {
        return false;
    }
    const cDeviceSetupParam previous = device->SetupParam();
    cDeviceSetupParam next = previous;
    if (device->IsFullscreen()) {
        next.displayMode = kWindowedDisplayMode;
    } else {
        cICanvas* canvas = LookUp<cICanvas>(cICanvas::kServiceID);
        if (canvas == nullptr) {
            return false;
        }
        const cKJRect client = canvas->ScreenSpaceClientRect();
        cIDeviceEnum* deviceEnum = device->AsIDeviceEnum();
        const cDisplayMode currentMode = deviceEnum->CurrentDisplayMode();
        cDisplayMode found;
        // The first search keeps at least the current refresh rate; the second accepts any rate up
        // to 1000, so a slower mode is still better than none.
        if (!FindDisplayMode(&found, deviceEnum->DisplayModes(nullptr), client.Width(), client.Height(), 16, 32,
                             static_cast<int32_t>(currentMode.refreshRate), 1000) &&
            !FindDisplayMode(&found, deviceEnum->DisplayModes(nullptr), client.Width(), client.Height(), 16, 32, 0,
                             1000)) {
            return false;
        }
        next.displayMode = found;
    }
    const bool done = device->Setup(next);
    // The device is the same one throughout, so a failed switch is undone by setting it up with
    // its previous parameters.
    if (!done && !device->Setup(previous)) {
        device->EnterLostState();
    }
    return done;
}

bool CurrentDeviceSetConfigFlags(uint32_t flags, bool set) {
    cIDevice* device = CurrentDevice();
    if (device == nullptr) {
        return false;
    }
    const bool wasSetup = device->WasSetup();
    const uint32_t current = device->SetupParam().configFlags;
    // With current flags 0101 and flags 0110 in binary, setting gives 0111 and clearing gives
    // 0001.
    const uint32_t next = set ? (current | flags) : (current & ~flags);
    if (device->Configure(next)) {
        return true;
    }
    // The first attempt may have disturbed the device, so the old flags are applied again. Only a
    // device that had been set up is marked lost if that fails.
    if (!device->Configure(current) && wasSetup) {
        device->EnterLostState();
    }
    return false;
}

tBackbufferInfo CurrentDeviceBackbufferInfo() {
    tBackbufferInfo info;
    cIDevice* device = CurrentDevice();
    if (device == nullptr) {
        return info;
    }
    // The display mode supplies the starting values, which an operational device's first
    // backbuffer then replaces. The aspect stays that of the display mode in both cases.
    const cDisplayMode mode = device->AsIDeviceEnum()->CurrentDisplayMode();
    info.width = static_cast<int32_t>(mode.width);
    info.height = static_cast<int32_t>(mode.height);
    info.aspect = mode.aspect;
    info.format = mode.format;
    if (device->IsOperational()) {
        if (cISurface* backbuffer = device->Backbuffer(0)) {
            info.width = backbuffer->Width();
            info.height = backbuffer->Height();
            info.format = backbuffer->Format();
        }
    }
    return info;
}

} // namespace nKJGraphic4
