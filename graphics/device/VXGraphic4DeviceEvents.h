#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "framework/VXExceptionBase.h"

// The events of the graphics device layer: the descriptors of its eleven events, the two bodies the device
// sends, the attribute tables of the device and the graphic system, and the error thrown when the layer
// cannot start. The canvas's own bodies and table are in VXGraphic4CanvasEvents.h.
namespace nVXGraphic4 {

// The eleven event descriptors of the layer, each as it is sent (flags 8); an interface that receives
// one registers a copy with flags 4. They are the system's shared constants, so every unit sees the same
// values before any object is made.
namespace nEvents {
using nVXEvent::cAttributeInfo;
inline constexpr const cAttributeInfo& kDeviceEvent = nVXEvent::nAttributes::kDeviceEvent;
inline constexpr const cAttributeInfo& kDeviceRenderSceneEvent = nVXEvent::nAttributes::kDeviceRenderSceneEvent;
inline constexpr const cAttributeInfo& kCurrentDeviceEvent = nVXEvent::nAttributes::kCurrentDeviceEvent;
inline constexpr const cAttributeInfo& kCurrentDeviceRenderSceneEvent =
    nVXEvent::nAttributes::kCurrentDeviceRenderSceneEvent;
inline constexpr const cAttributeInfo& kDevicesChanged = nVXEvent::nAttributes::kDevicesChanged;
inline constexpr const cAttributeInfo& kCanvasEvent = nVXEvent::nAttributes::kCanvasEvent;
inline constexpr const cAttributeInfo& kCanvasSizeMoveEvent = nVXEvent::nAttributes::kCanvasSizeMoveEvent;
inline constexpr const cAttributeInfo& kCanvasCloseEvent = nVXEvent::nAttributes::kCanvasCloseEvent;
inline constexpr const cAttributeInfo& kMouseEvent = nVXEvent::nAttributes::kMouseEvent;
inline constexpr const cAttributeInfo& kKeyEvent = nVXEvent::nAttributes::kKeyEvent;
inline constexpr const cAttributeInfo& kPostedMsgEvent = nVXEvent::nAttributes::kPostedMsgEvent;
// Id 0, no name: "no such attribute".
inline constexpr cAttributeInfo kEmptyDescriptor{};

// The copy of a descriptor that a receiving interface registers.
constexpr cAttributeInfo Received(const cAttributeInfo& info) {
    return nVXEvent::WithFlags(info, cAttributeInfo::kFlowIn);
}

// All eleven, in the order above.
inline constexpr const cAttributeInfo* kAll[] = {
    &kDeviceEvent, &kDeviceRenderSceneEvent, &kCurrentDeviceEvent, &kCurrentDeviceRenderSceneEvent,
    &kDevicesChanged, &kCanvasEvent, &kCanvasSizeMoveEvent, &kCanvasCloseEvent,
    &kMouseEvent, &kKeyEvent, &kPostedMsgEvent,
};
} // namespace nEvents

// What happens to a device's Direct3D device.
class cDeviceEvent : public nVXEvent::cEventBodyBase<cDeviceEvent> {
public:
    static constexpr uint32_t kTypeID = 0x3B6C3E0A;
    static constexpr uint32_t kMemberDataSize = 4;

    enum tKind : uint32_t {
        // About to create or reset the Direct3D device.
        kAboutToCreateOrReset = 0,
        // Created or reset; both are sent, in this order.
        kCreatedOrReset = 1,
        kAfterCreatedOrReset = 2,
        kAboutToShutdown = 3,
        kLost = 4,
    };

    cDeviceEvent() = default;
    explicit cDeviceEvent(uint32_t eventKind) : kind(eventKind) {}

    uint32_t kind = 0;
};

// The phase of a frame: the renderers draw in phase 1.
class cDeviceRenderSceneEvent : public nVXEvent::cEventBodyBase<cDeviceRenderSceneEvent> {
public:
    static constexpr uint32_t kTypeID = 0xCB573DA1;
    static constexpr uint32_t kMemberDataSize = 4;

    enum tPhase : uint32_t {
        kBeforeScene = 0,
        kInScene = 1,
        // The scene is closed, the frame not yet presented.
        kAfterScene = 2,
    };

    cDeviceRenderSceneEvent() = default;
    explicit cDeviceRenderSceneEvent(uint32_t scenePhase) : phase(scenePhase) {}

    uint32_t phase = 0;
};

// The attribute table of cIDevice: the device sends its device and frame events and receives the
// canvas's.
class cDeviceAttributes
    : public nVXEvent::cAttributesBase<cDeviceAttributes, nVXEvent::cIAbstractBehaviorType> {
public:
    VX_EVENT_ATTRIBUTE(DeviceEvent, nEvents::kDeviceEvent);
    VX_EVENT_ATTRIBUTE(DeviceRenderSceneEvent, nEvents::kDeviceRenderSceneEvent);
    VX_EVENT_ATTRIBUTE(CanvasEvent, nEvents::Received(nEvents::kCanvasEvent));
    VX_EVENT_ATTRIBUTE(CanvasSizeMoveEvent,
                       nEvents::Received(nEvents::kCanvasSizeMoveEvent));
};

// The attribute table of cIGraphicSystem: it sends the current device's events and DevicesChanged, and
// receives the canvas's events and every device's.
class cGraphicSystemAttributes
    : public nVXEvent::cAttributesBase<cGraphicSystemAttributes, nVXEvent::cIAbstractBehaviorType> {
public:
    VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nEvents::kCurrentDeviceEvent);
    VX_EVENT_ATTRIBUTE(CurrentDeviceRenderSceneEvent, nEvents::kCurrentDeviceRenderSceneEvent);
    VX_EVENT_ATTRIBUTE(DevicesChanged, nEvents::kDevicesChanged);
    VX_EVENT_ATTRIBUTE(CanvasEvent, nEvents::Received(nEvents::kCanvasEvent));
    VX_EVENT_ATTRIBUTE(CanvasSizeMoveEvent,
                       nEvents::Received(nEvents::kCanvasSizeMoveEvent));
    VX_EVENT_ATTRIBUTE(DeviceEvent, nEvents::Received(nEvents::kDeviceEvent));
    VX_EVENT_ATTRIBUTE(DeviceRenderSceneEvent,
                       nEvents::Received(nEvents::kDeviceRenderSceneEvent));
};

// Thrown by value when the graphics device layer cannot start or loses its driver for good; the
// application's top level shows What and ends.
class cError : public cIVXExceptionBase {
public:
    enum tCode : int32_t {
        // The Direct3D layer reported an internal driver error that re-creating the device did not cure.
        kInternalDriverError = 0,
        kDirect3DCreateFailure = 1,
        // No adapter, or none that gave a usable device.
        kNoAdapters = 2,
    };

    explicit cError(int32_t code) : mCode(code) {}
    int32_t Code() const { return mCode; }
    // The code's name; "UNKNOWN" for a code outside the three.
    const char* What() const override;

private:
    int32_t mCode;
};

} // namespace nVXGraphic4
