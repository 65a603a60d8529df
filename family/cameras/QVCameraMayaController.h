#pragma once

#include <cstdint>

#include "family/cameras/QVCameraMouseController.h"

// The camera of the script's type "Maya" (class id 0xAAFC73D2): the mouse camera with a modelling tool's
// bindings. Every drag needs Alt (the left button rotates, the middle button translates, both zoom by
// the horizontal movement alone), and the key F puts heading and pitch back. The wheel is not bound.
// Main thread only.
class cQVCameraMayaController : public cQVCameraMouseController {
public:
    static constexpr uint32_t kCLSID = 0xAAFC73D2;
    // The key that resets the view.
    static constexpr uint32_t kResetKey = 70;

    // The mouse camera's attributes and Reset.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cQVCameraMouseController> {
    public:
        VX_EVENT_ATTRIBUTE(Reset, nVXEvent::nAttributes::kReset);
    };

    cQVCameraMayaController();

    // Six Alt gestures and the key F (every key-down message) to Reset; none of the mouse camera's.
    void FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const override;
    // Reset, and the zoom drag by the horizontal movement; a zoom body that is not a 2D position is
    // refused (false). The rotation and translation drags are the mouse camera's.
    bool HandleRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override;
    uint32_t NumAttributes() const override;
    nVXEvent::tAttributeIDSequence AttributeIDs() const override;
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override;

protected:
    ~cQVCameraMayaController() override;

    nVXNumerics::cVector2i mZoomStartPosition;
    nVXNumerics::cVector3f mZoomStartOffset;
};

cIVXUnknown* VXCOM_CreatecQVCameraMayaController();
uint32_t VXCOM_cQVCameraMayaControllerCLSID();
