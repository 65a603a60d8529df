#pragma once

#include <cstdint>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "family/config/QVConfigStats.h"
#include "framework/KJAutoRefCount.h"

class cIQVConfigurationManager;
class cIVXString;
class cIVXUnknown;
class cQVConfigTargets;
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

// The change manager behind cIQVConfigurationChangeManager (class kManagerCLSID). Made with a count of 0 by
// its factory; the last Release destroys it. Between Shutdown and destruction the forwarding operations do
// nothing and answer false or null. Main thread only.
class cQVConfigurationChangeManager
    : public nVXEvent::cAbstractBehaviorTypeT<cIQVConfigurationChangeManager, nVXEvent::cRefSingleThreaded> {
public:
    cQVConfigurationChangeManager() = default;
    ~cQVConfigurationChangeManager() override;

    // kIID with a new reference; everything else as the behaviour type answers.
    bool QueryInterface(uint32_t iid, void** out) override;

    // The current-device event: kind 1 lets the targets make their surfaces again; kinds 2 and 3 go to
    // the set-up and shutdown hooks.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    bool Init() override;
    bool Shutdown() override;
    cIQVConfigurationManager* GetConfigurationManager() override;
    void RegisterProperties() override;
    void SetViewer(nVXSceneGraph::cIViewerRefNode* viewer) override;
    nVXSceneGraph::cIDisplayListRenderStrategy* GetCensorRenderStrategy() override;
    void SetCameraBloom(float x, float y, float z, float w) override;
    void SetCameraVignette(float x, float y, float z) override;
    void SetCameraFilmGrain(float grain) override;
    void SetCameraLetterBox(float letterBox) override;
    bool GetReflectionTexture(uint32_t* texture, cKJSize* size, cKJRect* rect) override;
    void ReportSettings(cIVXString& summary) override;

    // The targets while they exist (Init to Shutdown); borrowed.
    cQVConfigTargets* Targets() const { return mTargets; }

protected:
    // Nothing happens here in this program.
    virtual void HandleDeviceSetup() {}
    virtual void HandleDeviceShutdown() {}

private:
    void DropTargets();

    cKJAutoRefCount<cIQVConfigurationManager> mConfigurationManager;
    cQVConfigTargets* mTargets = nullptr;
    cQVConfigStats mStats;
};

cIVXUnknown* VXCOM_CreatecQVConfigurationChangeManager();
uint32_t VXCOM_cQVConfigurationChangeManagerCLSID();
