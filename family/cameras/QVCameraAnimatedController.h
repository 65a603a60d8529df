#pragma once

#include <cstdint>

#include "family/cameras/QVCameraGenericControllerBase.h"

// The animated camera's interface: the controller interface under an id of its own, adding nothing.
class cIQVCameraAnimatedController : public virtual cIQVCameraGenericController {
public:
    static constexpr uint32_t kIID = 0xAD374E09;

protected:
    ~cIQVCameraAnimatedController() = default;
};

// The camera of the script's type "Animated" (class id 0xCD374E0F). It moves nothing and binds no input;
// while it is the manager's current controller the global property "enablePostProcessing" is true, and
// it is set false when another controller takes over. Main thread only.
class cQVCameraAnimatedController : public cQVCameraGenericController, public cIQVCameraAnimatedController {
public:
    static constexpr uint32_t kCLSID = 0xCD374E0F;
    // The global property that follows the controller's activity.
    static constexpr const char* kPostProcessingKey = "enablePostProcessing";

    cQVCameraAnimatedController() = default;

    // 0xAD374E09 answers the animated view with one reference; other ids are the generic controller's.
    bool QueryInterface(uint32_t iid, void** out) override;
    bool Init() override;
    // Listens to no message type, so there is nothing to stop.
    bool Shutdown() override;
    void Reset() override;
    // Stores the flag as "enablePostProcessing" (a boolean) in the global property set; without the
    // property manager nothing happens. No message type is registered for.
    void SetActive(bool active, nVXSceneGraph::cIViewerRefNode* target) override;
    void OnUpdateTargetSet(nVXSceneGraph::cIViewerRefNode* target) override;
    // Binds nothing.
    void FillDeviceMap(nVXEvent::cIInputDeviceMap& map) const override;

protected:
    ~cQVCameraAnimatedController() override = default;
};

cIVXUnknown* VXCOM_CreatecQVCameraAnimatedController();
uint32_t VXCOM_cQVCameraAnimatedControllerCLSID();
