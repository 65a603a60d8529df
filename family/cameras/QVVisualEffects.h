#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// A visual effect of the effects component (made by the effects manager, family/cameras/QVEffectsManager.h)
// as the visual-effects extension calls it. The component is not part of this program and no class of the
// program implements this interface; only the operations used here are declared, in the component's slot
// order.

// One visual effect, attached to a scene node and started, stopped, paused and hidden by its holder.
class cIQVVisualEffect : public cIVXUnknown {
public:
    using tFloatParamType = uint32_t;
    using tUnknownParamType = uint32_t;
    // The unknown parameter naming the scene node the effect follows; null detaches it.
    static constexpr tUnknownParamType kUnknownParamSceneNode = 2;

    virtual void Start(bool immediate) = 0;
    virtual void Stop(bool immediate) = 0;
    virtual bool IsStarted() = 0;
    // Whether a started effect may be dropped when its holder flushes unused effects.
    virtual bool IsFlushable() = 0;
    virtual void SetPaused(bool paused) = 0;
    virtual void SetHidden(bool hidden) = 0;
    // Four operations of the component that this program never calls; they keep the slots of the two below.
    virtual void ComponentSlot9() = 0;
    virtual void ComponentSlot10() = 0;
    virtual void ComponentSlot11() = 0;
    virtual void ComponentSlot12() = 0;
    // `count` floats at `values`; the meaning of the types belongs to the component.
    virtual void SetFloatParams(tFloatParamType type, const float* values, uint32_t count) = 0;
    virtual void SetUnknownParam(tUnknownParamType type, cIVXUnknown* value) = 0;

protected:
    ~cIQVVisualEffect() = default;
};
