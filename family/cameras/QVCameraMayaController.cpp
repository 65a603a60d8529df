/*
 * Steers the camera with Alt and mouse drags, plus a key that resets it. FillDeviceMap binds the
 * gestures to request ids, and those requests come back through HandleRequest. Zoom and reset are
 * handled here; the rest goes on to the mouse controller. A zoom start request must precede its
 * continue requests, since they measure from the position and offset it saved.
 */
#include "family/cameras/QVCameraMayaController.h"

#include <iterator>
#include <new>

#include "event/VXEventHeader.h"

namespace {

using tMap = nVXEvent::cIInputDeviceMap;

// Units of zoom per 400 pixels of horizontal drag.
constexpr float kZoomUnits = 4.0f;

// Each gesture has a begin row and a continue row, because a drag needs its starting point
// recorded before it can be followed.
constexpr cQVCameraMouseController::cMouseMapping kMappings[] = {
    {tMap::kMouseLeft, tMap::kMouseBegin, tMap::kModAlt, 1.0f, nVXEvent::nAttributes::kStartRotMovement.id},
    {tMap::kMouseLeft, tMap::kMouseContinue, tMap::kModAlt, 1.0f,
     nVXEvent::nAttributes::kContinueRotMovement.id},
    {tMap::kMouseLeftMiddle, tMap::kMouseBegin, tMap::kModAlt, 1.0f,
     nVXEvent::nAttributes::kStartZoomMovement.id},
    {tMap::kMouseLeftMiddle, tMap::kMouseContinue, tMap::kModAlt, 1.0f,
     nVXEvent::nAttributes::kContinueZoomMovement.id},
    {tMap::kMouseMiddle, tMap::kMouseBegin, tMap::kModAlt, 1.0f,
     nVXEvent::nAttributes::kStartTransMovement.id},
    {tMap::kMouseMiddle, tMap::kMouseContinue, tMap::kModAlt, 1.0f,
     nVXEvent::nAttributes::kContinueTransMovement.id},
};

} // namespace

cQVCameraMayaController::cQVCameraMayaController() : mZoomStartPosition(0, 0), mZoomStartOffset(0.0f) {}

cQVCameraMayaController::~cQVCameraMayaController() = default;

void cQVCameraMayaController::FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const {
    // The generic base's FillDeviceMap is not called here, so its left drag without Alt is not
    // added by this method.
    AddMouseMappings(map, kMappings, std::size(kMappings));
    map.AddKeyCmdEventMapping(kResetKey, tMap::kModNone, tMap::kKeyDown, nVXEvent::nAttributes::kReset.id,
                              nVXEvent::cNullEvent());
}

bool cQVCameraMayaController::HandleRequest(uint32_t attribute, uint32_t index,
                                            const nVXEvent::cIEventHeader& body) {
    namespace nA = nVXEvent::nAttributes;
    if (attribute == nA::kReset.id) {
        Reset();
        return true;
    }
    if (attribute != nA::kStartZoomMovement.id && attribute != nA::kContinueZoomMovement.id) {
        return cQVCameraMouseController::HandleRequest(attribute, index, body);
    }
    nVXNumerics::cVector2i position;
    // Without a usable position the request counts as unhandled and the zoom state stays as it
    // was.
    if (!DragPosition(body, &position)) {
        return false;
    }
    if (attribute == nA::kStartZoomMovement.id) {
        mZoomStartOffset = mCOIOffset;
        mZoomStartPosition = position;
        return true;
    }
    const float dx = DragFraction(position[0], mZoomStartPosition[0]);
    // Each step starts again from the saved offset instead of adding to the last result, so
    // repeated events cannot accumulate error. With a saved component 1 of 10 and a drag fraction
    // of 0.25, the new value is 10 - 4 * 0.25 = 9.
    mCOIOffset = mZoomStartOffset;
    mCOIOffset[1] = mZoomStartOffset[1] - kZoomUnits * dx;
    return true;
}

uint32_t cQVCameraMayaController::NumAttributes() const {
    return static_cast<uint32_t>(cAttributes::Map().size());
}

nVXEvent::tAttributeIDSequence cQVCameraMayaController::AttributeIDs() const {
    return IDsOf(cAttributes::Map());
}

nVXEvent::cAttributeInfo cQVCameraMayaController::AttributeInfo(uint32_t attribute) const {
    return InfoOf(cAttributes::Map(), attribute);
}

cIVXUnknown* VXCOM_CreatecQVCameraMayaController() {
    // When memory runs out, new gives null and the cast keeps it null, so the caller must check
    // the result.
    return static_cast<nVXEvent::cIAbstractBehaviorType*>(new (std::nothrow) cQVCameraMayaController());
}

uint32_t VXCOM_cQVCameraMayaControllerCLSID() {
    return cQVCameraMayaController::kCLSID;
}
