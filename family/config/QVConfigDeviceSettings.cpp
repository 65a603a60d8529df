/*
 * Chooses the graphics device to start on and applies a display mode to it. PickStartingDevice
 * takes hold of the configuration manager, runs it, connects to the graphic system's device
 * changes and offers candidates to the derived class's SetupDevice. The windowed and full-screen
 * helpers build a mode from the size members, pass it to SetDisplayMode and publish it on success.
 * Later device changes only run the held manager again. The graphic system, canvas and property
 * set are looked up at each use, and their absence is handled there.
 */
#include "family/config/QVConfigDeviceSettings.h"

#include <algorithm>
#include <cstdio>

#include "family/config/QVConfigurationManager.h"
#include "framework/VXFrameWork.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "shell/KRNFirstRun.h"
#include "system/KJCmdLine.h"
#include "text/KJString.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using tKey = ibasic_string<char>;
using tGraphicSystemPtr = cKJSysServPtr<nVXGraphic4::cIGraphicSystem, nVXGraphic4::cIGraphicSystem::kIID,
                                        nVXGraphic4::cIGraphicSystem::kServiceID>;
using tGlobalPtr =
    cKJSysServPtr<cIVXPropertySetString, cIVXPropertySetString::kIID, cVXPropertyManager::kServiceID>;
using tCanvasPtr =
    cKJSysServPtr<nVXGraphic4::cICanvas, nVXGraphic4::cICanvas::kIID, nVXGraphic4::cICanvas::kServiceID>;

constexpr uint32_t kDevicesChangedID = nVXEvent::nAttributes::kDevicesChanged.id;
// Single bits of the device's configFlags. SetDisplayMode changes just these three and carries the
// others over.
constexpr uint32_t kConfigWaitForVSync = 0x01;
constexpr uint32_t kConfigNoPureDevice = 0x04;
constexpr uint32_t kConfigCopySwapEffect = 0x40;

// The "dev" switch's device, or -1 when it is absent, not a number or negative as a signed number.
int32_t RequestedDevice() {
    cIVXFrameWork* framework = KJGetFramework();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    cKJString value;
    if (commandLine == nullptr || !commandLine->IsSwitchPresent("dev", value, false)) {
        return -1;
    }
    unsigned int number = 0;
    // Leading digits are enough: "2abc" gives device 2, while "abc" converts nothing and gives -1.
    if (std::sscanf(value.ToChar(), "%u", &number) != 1) {
        return -1;
    }
    const auto device = static_cast<int32_t>(number);
    // "%u" also accepts a minus sign, and large numbers turn negative in the cast: both "-3" and
    // "3000000000" end up as -1.
    return device < 0 ? -1 : device;
}

// Whether the device passed the rules and could be set up; it becomes the startup device either way.
bool TryDevice(cQVConfigDeviceSettings& settings, cIQVConfigurationManager& manager,
               const nVXGraphic4::cIGraphicSystem& system, int32_t device, bool preferred) {
    // Recorded before the checks, so IsValidDevice and SetupDevice already run with this device as
    // the startup device. SetupDevice is not called for a device the rules reject.
    manager.SetStartupDeviceNum(device);
    return manager.IsValidDevice(device) && settings.SetupDevice(&manager, system.Device(device), preferred);
}

} // namespace

cQVConfigDeviceSettings::~cQVConfigDeviceSettings() {
    if (mManager == nullptr) {
        return;
    }
    if (const tGraphicSystemPtr system; system) {
        // The connection is cut before the manager's reference is given up, so a device change
        // cannot arrive for a manager that is already gone.
        system->DisconnectTarget(kDevicesChangedID, this, kDevicesChangedID);
    }
    mManager->Release();
    mManager = nullptr;
}

bool cQVConfigDeviceSettings::PickStartingDevice(cIQVConfigurationManager* manager) {
    // 1.
    if (manager != nullptr) {
        // The new reference is taken before the old one is released. If the same manager is passed
        // again, releasing first could destroy it.
        manager->AddRef();
    }
    if (mManager != nullptr) {
        mManager->Release();
    }
    mManager = manager;
    if (mManager == nullptr) {
        return false;
    }
    mManager->Run();
    const tGraphicSystemPtr system;
    if (!system) {
        return false;
    }
    // A second call must not leave two wires, which would run the manager twice per change.
    system->DisconnectTarget(kDevicesChangedID, this, kDevicesChangedID);
    system->ConnectTarget(kDevicesChangedID, this, kDevicesChangedID);

    // 2.
    const int32_t count = system->NumDevices();
    const int32_t requested = RequestedDevice();
    int32_t chosen = -1;
    // A number beyond the device list is passed over without an error: with two devices, "-dev:5"
    // goes on to the remembered device.
    if (requested >= 0 && requested < count && TryDevice(*this, *mManager, *system, requested, true)) {
        chosen = requested;
    }
    // 3.
    const auto old = static_cast<int32_t>(mManager->GetOldDeviceNum());
    // A remembered number of -1 means there is none. A device equal to the requested one is not
    // tried a second time.
    if (chosen < 0 && old != -1 && old != requested && TryDevice(*this, *mManager, *system, old, true)) {
        chosen = old;
    }
    // 4.
    for (int32_t device = 0; chosen < 0 && device < count; ++device) {
        // Devices from the two earlier steps are left out. With three devices, 2 requested and 0
        // remembered, and both failed, only device 1 is tried here.
        if (device != old && device != requested && TryDevice(*this, *mManager, *system, device, false)) {
            chosen = device;
        }
    }
    // 5.
    if (chosen < 0) {
        return false;
    }
    mManager->CopyCurrentOptionProperties(chosen);
    return true;
}

bool cQVConfigDeviceSettings::SetupDeviceAsWindowed(nVXGraphic4::cIDevice* device) {
    return SetupDeviceAs(device, false);
}

bool cQVConfigDeviceSettings::SetupDeviceAsFullscreen(nVXGraphic4::cIDevice* device) {
    return SetupDeviceAs(device, true);
}

bool cQVConfigDeviceSettings::SetupDeviceAs(nVXGraphic4::cIDevice* device, bool fullscreen) {
    nVXGraphic4::cIPixelFormatsManager* formats = nKJGraphic4::PixelFormatsManager();
    if (formats == nullptr) {
        return false;
    }
    // 32 bits per pixel: 8 each for red, green and blue, and no alpha bits.
    nVXGraphic4::cIPixelFormat* backbuffer = formats->PixelFormatARGB(32, 0, 8, 8, 8);
    nVXGraphic4::cDisplayMode mode;
    mode.width = mWidth;
    mode.height = mHeight;
    // A filler value: the full-screen path replaces it with the aspect of the listed mode, and the
    // windowed path does not read it.
    mode.aspect = 0.0f;
    mode.refreshRate = mRefreshRate;
    // Full screen needs a real format because the device's mode list is searched by it; the
    // windowed path ignores the mode's format.
    mode.format = fullscreen ? backbuffer : formats->PixelFormatUnknown();
    if (!SetDisplayMode(device, mode, backbuffer, fullscreen)) {
        return false;
    }
    // Reached only after a successful set-up, so a failed attempt leaves the previously published
    // mode in place.
    UpdateActiveDisplayModeProperty(device);
    return true;
}

bool cQVConfigDeviceSettings::SetDisplayMode(nVXGraphic4::cIDevice* device,
                                             const nVXGraphic4::cDisplayMode& mode,
                                             nVXGraphic4::cIPixelFormat* backbufferFormat, bool fullscreen) {
    // A zero size would shrink the canvas to nothing before the set-up fails.
    if (device == nullptr || mode.width == 0 || mode.height == 0) {
        return false;
    }
    // 1.
    AnyBoolean vsync(true);
    AnyUint32 support(1);
    AnyUint32 quality(0);
    if (const tGlobalPtr global; global) {
        global->Value(tKey("deviceVsynch"), &vsync);
        global->Value(tKey("antialiasingSupport"), &support);
        if (support.Get() == 1) {
            global->Value(tKey("antialiasingQuality"), &quality);
        }
    }
    // The quality comes from the user's property file; the device takes no more than this.
    const uint32_t level = support.Get() == 1 ? std::min(quality.Get(), kMaxAntialiasingQuality) : 0;
    // Quality 4 gives antialias 1 and multisample level 3; quality 40 is first cut to 16 and gives
    // level 15. Quality 0 needs its own case, because 0 - 1 would wrap to 4294967295.
    const uint32_t antialias = level != 0 ? 1 : 0;
    const uint32_t multisampleLevel = level != 0 ? level - 1 : 0;

    // 2.
    const nVXGraphic4::cDeviceSetupParam current = device->SetupParam();
    // The vertical sync bit is cleared first so that a false property really turns it off. Old
    // flags of 0x41 with vertical sync off become 0x40 here and 0x04 after the next line.
    uint32_t flags = (current.configFlags & ~kConfigWaitForVSync) | (vsync.Get() ? kConfigWaitForVSync : 0);
    flags = (flags & ~kConfigCopySwapEffect) | kConfigNoPureDevice;

    // 3.
    const tGraphicSystemPtr system;
    if (!system) {
        return false;
    }
    // The set-up calls take a device number, not a pointer, so the pointer is looked up in the
    // graphic system's list; -1 means not found.
    int32_t index = -1;
    for (int32_t i = 0; i < system->NumDevices() && index < 0; ++i) {
        if (system->Device(i) == device) {
            index = i;
        }
    }
    if (index < 0) {
        return false;
    }

    // 4.
    nVXGraphic4::cIPixelFormatsManager* formats = nKJGraphic4::PixelFormatsManager();
    nVXGraphic4::cIPixelFormat* depthStencil =
        formats != nullptr ? formats->PixelFormatDepthStencil(32, 24, 8, false) : nullptr;

    // 5.
    if (const tCanvasPtr canvas; canvas) {
        // The windowed set-up call in step 7 is given no width or height; the mode's size is
        // applied here, to the canvas.
        canvas->SetClientAreaSize(static_cast<int32_t>(mode.width), static_cast<int32_t>(mode.height));
        canvas->CenterClientAreaOnMonitor(device->DisplayMonitor());
    }

    // 6.
    if (fullscreen) {
        nVXGraphic4::cDisplayMode chosen = mode;
        bool found = false;
        for (nVXGraphic4::tDisplayModeSequence modes = device->AsIDeviceEnum()->DisplayModes(mode.format);
             !found && !modes.AtEnd(); modes.Next()) {
            const nVXGraphic4::cDisplayMode& listed = modes.Current();
            // Formats are compared as pointers. A refresh rate of 0 accepts the first entry of the
            // right size and format, and the rate passed on then stays 0, since only the aspect is
            // taken from the list.
            if (listed.width == mode.width && listed.height == mode.height && listed.format == mode.format &&
                (mode.refreshRate == 0 || listed.refreshRate == mode.refreshRate)) {
                chosen.aspect = listed.aspect;
                found = true;
            }
        }
        if (!found) {
            return false;
        }
        return nKJGraphic4::SetupDeviceAsFullscreen(static_cast<uint32_t>(index), chosen, backbufferFormat,
                                                    depthStencil, current.backbufferCount, antialias,
                                                    multisampleLevel, flags);
    }
    // 7.
    return nKJGraphic4::SetupDeviceAsWindowed(static_cast<uint32_t>(index), backbufferFormat, depthStencil,
                                              current.backbufferCount, antialias, multisampleLevel, flags);
}

void cQVConfigDeviceSettings::UpdateActiveDisplayModeProperty(nVXGraphic4::cIDevice*) {
    char text[64];
    // The buffer cannot overflow: four numbers of at most 10 digits, three 'x' and the terminator
    // need 44 characters. A typical result is "1280x720x32x60".
    std::snprintf(text, sizeof text, "%ux%ux%ux%u", mWidth, mHeight, mDepth, mRefreshRate);
    if (const tGlobalPtr global; global) {
        global->SetValue(tKey("activeDeviceDisplayMode"), AnyString(text));
    }
    // The preferences are updated even when the global property set is absent.
    Kivos2::UpdateDisplayPrefs(static_cast<int32_t>(mWidth), static_cast<int32_t>(mHeight),
                               static_cast<int32_t>(mRefreshRate));
}

void cQVConfigDeviceSettings::HandleNotification(uint32_t attribute, uint32_t index,
                                                 const nVXEvent::cIEventHeader& body,
                                                 nVXEvent::cIAbstractBehaviorType* sender) {
    // The base class sees every notification first, whatever its attribute; the manager is run
    // only afterwards.
    cAbstractBehaviorTypeT::HandleNotification(attribute, index, body, sender);
    if (attribute == kDevicesChangedID && mManager != nullptr) {
        mManager->Run();
    }
}
