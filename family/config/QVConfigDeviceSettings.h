#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "graphics/device/VXGraphic4Interfaces.h"

class cIQVConfigurationManager;

// The graphics device settings: they choose the device the application starts on, set a device up in a
// window or full screen, and run the configuration manager again whenever the graphic system's set of
// devices changes. The interface adds no operation of its own; as a behaviour type it receives the graphic
// system's DevicesChanged.
class cIQVConfigDeviceSettings : public nVXEvent::cIAbstractBehaviorType {
public:
    // The graphic system's device-list change, received.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(DevicesChanged, nVXEvent::WithFlags(nVXEvent::nAttributes::kDevicesChanged,
                                                               nVXEvent::cAttributeInfo::kFlowIn));
    };

protected:
    ~cIQVConfigDeviceSettings() = default;
};

// The settings the application derives from: it supplies SetupDevice, which decides window or full screen
// and the size (stored in the members below before calling one of the set-up helpers). Made with a count
// of 0; the last Release destroys it. Main thread only.
class cQVConfigDeviceSettings
    : public nVXEvent::cAbstractBehaviorTypeT<cIQVConfigDeviceSettings, nVXEvent::cRefSingleThreaded> {
public:
    // The multisample quality a user's "antialiasingQuality" can ask for at most.
    static constexpr uint32_t kMaxAntialiasingQuality = 16;

    cQVConfigDeviceSettings() = default;
    ~cQVConfigDeviceSettings() override;

    // Holds `manager`, runs it and stays connected to the graphic system's DevicesChanged; then sets up the
    // first device the rules accept, in this order: the "-dev:<n>" device, the device used last time, every
    // other device from 0. True when a device was set up; its current option properties then reach the
    // global property set. The manager's startup device is left at the last device tried.
    bool PickStartingDevice(cIQVConfigurationManager* manager);

    // Sets `device` up; `preferred` is true for the command line's and the remembered device, false in the
    // final scan.
    virtual bool SetupDevice(cIQVConfigurationManager* manager, nVXGraphic4::cIDevice* device,
                             bool preferred) = 0;

    // Set `device` up at the members' size and refresh rate (0: any) with a 32-bit back buffer and publish
    // the mode; false when the set-up failed (full screen: also when the device lists no such mode).
    bool SetupDeviceAsWindowed(nVXGraphic4::cIDevice* device);
    bool SetupDeviceAsFullscreen(nVXGraphic4::cIDevice* device);

    // Sizes and centres the canvas and sets `device` up with the vertical sync and antialiasing of the
    // global property set and a 24-bit depth, 8-bit stencil buffer. False, without any set-up, when the
    // mode's width or height is 0, the device is not one of the graphic system's, or (full screen) none of
    // its display modes has the size and format and, unless the mode's refresh rate is 0, the refresh rate.
    static bool SetDisplayMode(nVXGraphic4::cIDevice* device, const nVXGraphic4::cDisplayMode& mode,
                               nVXGraphic4::cIPixelFormat* backbufferFormat, bool fullscreen);

    // "activeDeviceDisplayMode" of the global set becomes "<width>x<height>x<depth>x<refresh>"; the display
    // preferences take width, height and refresh rate. `device` is not read.
    void UpdateActiveDisplayModeProperty(nVXGraphic4::cIDevice* device);

    // DevicesChanged runs the held manager again; it does not choose another device.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    cIQVConfigurationManager* Manager() const { return mManager; }
    uint32_t Width() const { return mWidth; }
    uint32_t Height() const { return mHeight; }
    uint32_t Depth() const { return mDepth; }
    uint32_t RefreshRate() const { return mRefreshRate; }

protected:
    // Held.
    cIQVConfigurationManager* mManager = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    // Only reported in "activeDeviceDisplayMode".
    uint32_t mDepth = 0;
    uint32_t mRefreshRate = 0;

private:
    bool SetupDeviceAs(nVXGraphic4::cIDevice* device, bool fullscreen);
};
