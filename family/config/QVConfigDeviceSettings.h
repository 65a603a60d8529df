#pragma once

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"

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
