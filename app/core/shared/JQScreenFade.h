#pragma once

#include <cstdint>

#include "app/core/JQScreenFade.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "app/core/shared/JQTextureBrush.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nPendra {

// The UI controller's screen fade. Between Init and Shutdown it is wired to the graphic system's
// CurrentDeviceRenderSceneEvent; each frame whose scene has closed (kind 2) is copied from back buffer 0
// into a snapshot texture in system memory. GetFadeBrush copies the last snapshot into the fade texture on
// the device and hands out a texture brush over it. A brush handed out keeps its picture while it is alive:
// captures never touch the fade texture, so the picture being faded never draws itself. Main thread only.
class cScreenFade : public nVXEvent::cAbstractBehaviorTypeT<cIJQScreenFade, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cIJQScreenFade, nVXEvent::cRefSingleThreaded>;

public:
    // The class's attributes: the behaviour type's two and the render-scene event it receives.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceRenderSceneEvent,
                           nVXEvent::WithFlags(nVXEvent::nAttributes::kCurrentDeviceRenderSceneEvent,
                                               nVXEvent::cAttributeInfo::kFlowIn));
    };

    cScreenFade() = default;
    cScreenFade(const cScreenFade&) = delete;
    cScreenFade& operator=(const cScreenFade&) = delete;

    // A new texture brush at alpha 255 over the fade texture, with its reference, holding the picture of
    // the last capture; null before any capture (or when the brush cannot be set up).
    cTextureBrush* GetFadeBrush() override;
    // While enabled: the behaviour type's handling, then a capture for a render-scene event of kind 2.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;
    uint32_t NumAttributes() const override;
    nVXEvent::tAttributeIDSequence AttributeIDs() const override;
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override;

    ~cScreenFade() override;
    // Once: connects to the graphic system (service 0x85522803) for CurrentDeviceRenderSceneEvent and
    // enables the captures. False without a graphic system; the next call tries again.
    virtual bool Init();
    // When connected: disconnects; later frames capture nothing.
    virtual void Shutdown();

    bool IsConnected() const { return mConnected; }
    bool IsEnabled() const { return mEnabled; }
    // Copies back buffer 0 of the current device into the snapshot. False when a step fails.
    bool Fade();

private:
    cKJAutoRefCount<cTextureBrush> mFadeBrush;
    cKJAutoRefCount<nVXGraphic4::cITexture> mSnapshot;
    cKJAutoRefCount<nVXGraphic4::cITexture> mFadeTexture;
    bool mConnected = false;
    bool mEnabled = false;
};

} // namespace nPendra
