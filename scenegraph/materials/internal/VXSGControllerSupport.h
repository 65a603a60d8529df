#pragma once

#include <cstdint>

namespace nVXGraphic4 {
class cIDeviceEnum;
class cIDeviceState;
class cStateHeader;
} // namespace nVXGraphic4

// What the state and attribute controllers share beyond the colour packing of VXSGStateControllers.h.
namespace nVXSceneGraph {

class cGeomPartRenderInfo;
struct cLightInfo;

namespace nControllerDetail {

// The part's light entry `index` of light type `type`; null without a light list, for a type above 11 or
// for an index at or above the part's count of that type.
const cLightInfo* LightEntry(const cGeomPartRenderInfo& part, uint32_t type, uint32_t index);
// The device state reached through the enumeration's device; null when there is none.
const nVXGraphic4::cIDeviceState* DeviceStateOf(const nVXGraphic4::cIDeviceEnum* device);
// ValidStateObject of `state`; false without a state.
bool Valid(const nVXGraphic4::cIDeviceState* state, const nVXGraphic4::cStateHeader& object, bool hardware,
           bool report);

} // namespace nControllerDetail

} // namespace nVXSceneGraph
