#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// The effects component's interfaces as the visual-effects extension calls them. The component itself (the
// effects manager, class 0x49822F75, and its visual effects) is not part of this program: the common system
// asks the component registry for the manager and holds none when nothing provides it, so callers skip it.
// No class of the program implements these interfaces; only the operations used here are declared, in the
// component's slot order.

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

// The maker of visual effects by name.
class cIQVEffectsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC97CF5CD;
    static constexpr uint32_t kCLSID = 0x49822F75;

    // A new effect of that name in `effect`, with a reference the caller releases; false, `effect`
    // untouched, when the manager knows no such effect.
    virtual bool CreateEffect(const char* name, cIQVVisualEffect** effect) = 0;

protected:
    ~cIQVEffectsManager() = default;
};
