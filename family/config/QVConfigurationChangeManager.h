#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"

class cIQVConfigurationManager;
class cIVXString;
struct cKJRect;
struct cKJSize;

namespace nVXSceneGraph {
class cIDisplayListRenderStrategy;
class cIViewerRefNode;
} // namespace nVXSceneGraph

// The application's handle on the graphics configuration: it owns the configuration manager, which
// chooses the device and its options, and the configuration targets, which apply the rendering properties
// and keep the post-processing effect. It receives the graphic system's current-device event and forwards
// the viewer and post-processing calls to the targets. Main thread only.
//
// The forwarding operations need the targets, which exist from Init to Shutdown.
class cIQVConfigurationChangeManager : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0xED1A2513;
    // The change manager class, created by the application behind this interface.
    static constexpr uint32_t kManagerCLSID = 0x2D1A2550;

    // The graphic system's current-device event, received.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kCurrentDeviceEvent,
                                                                   nVXEvent::cAttributeInfo::kFlowIn));
    };

    // Creates the targets and the configuration manager and connects to the graphic system; false when
    // the configuration manager could not start (the rest is set up all the same).
    virtual bool Init() = 0;
    // Disconnects, shuts the configuration manager and the targets down and drops the targets; the
    // configuration manager stays until destruction.
    virtual bool Shutdown() = 0;
    // Borrowed: no reference added.
    virtual cIQVConfigurationManager* GetConfigurationManager() = 0;
    // Starts watching the rendering properties; called once the device is chosen.
    virtual void RegisterProperties() = 0;
    // The viewer the post-processing effect hangs under; null removes it.
    virtual void SetViewer(nVXSceneGraph::cIViewerRefNode* viewer) = 0;
    // The render strategy that replaces the display list's own, or null; borrowed.
    virtual nVXSceneGraph::cIDisplayListRenderStrategy* GetCensorRenderStrategy() = 0;
    // Parameters of the post-processing effect, written only while the effect exists.
    virtual void SetCameraBloom(float x, float y, float z, float w) = 0;
    virtual void SetCameraVignette(float x, float y, float z) = 0;
    virtual void SetCameraFilmGrain(float grain) = 0;
    virtual void SetCameraLetterBox(float letterBox) = 0;
    // No reflection texture is kept: false, the outputs untouched.
    virtual bool GetReflectionTexture(uint32_t* texture, cKJSize* size, cKJRect* rect) = 0;
    // Writes the one-line summary of the chosen settings into `summary`.
    virtual void ReportSettings(cIVXString& summary) = 0;

protected:
    ~cIQVConfigurationChangeManager() = default;
};
