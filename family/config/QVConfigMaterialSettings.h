#pragma once

#include <cstdint>

#include "framework/KJUnknown.h"
#include "framework/VXMessage2.h"

// Follows twelve rendering options of the global property set and turns each into a global material
// parameter override (one for every material), asking for the shaders to be rebuilt after every change by
// setting the global property "reparseShaders" to true.
//
// The application makes one with new after the material scripts are parsed, holds it in a reference
// holder, calls Init once and, at its shutdown, Shutdown before releasing it. The message-target part is
// what the property manager holds (one reference per watched key) until Shutdown.
//
// The overrides are decided by the option table (OverrideFor) and written into the material parser the
// scene graph hands out (nKJSceneGraph::MaterialParser); without one only the shaders are asked for. Main
// thread only.
class cQVConfigMaterialSettings : public cKJUnknown, public cIVXMessageTarget2 {
public:
    // One override: set `parameter` to `value`, or remove it when `value` is null. No parameter: none.
    struct tOverride {
        const char* parameter;
        const char* value;
    };
    struct tOption {
        const char* key;
        uint32_t messageType;
        // A bool option with its default; otherwise an unsigned 32-bit option with default 0.
        bool isBool;
        bool defaultValue;
        tOverride whenTrue;
        tOverride whenFalse;
    };
    static constexpr uint32_t kOptionCount = 12;
    static constexpr const char* kReparseShadersKey = "reparseShaders";

    cQVConfigMaterialSettings() = default;

    // Each forwards to cKJUnknown: only interface id 1 is answered.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Registers the message-target part with the property manager for every option, in table order, with
    // its message type and default (the manager delivers the current value, or stores the default and
    // delivers it, at once), then asks for the shaders once more. True.
    bool Init();
    // Removes every registration of the message-target part. True.
    bool Shutdown();
    // A property manager notification: applies the option of the message's type with the bool value the
    // message points at. A value of another type applies nothing. False for a null message and for types
    // that are not the options'.
    bool DoMessage(cIVXMessage2* message) override;
    // Sets "reparseShaders" to true in the global property set, when there is one.
    void Invalidate();

    // Each applies the option's override for the state, then calls Invalidate.
    void SetSpecHighlights(bool on);
    void SetUseShaderPrograms(bool on);
    void ReduceBoneWeights(bool on);
    void SetMorphState(bool on);
    void SetVS2LoopsFunctionalState(bool on);
    void SetSimpleNeighborhoodTerrainState(bool on);
    void SetFlagSkinnedObjectsState(bool on);
    void SetGpuCompositing(bool on);
    void SetBumpMappingState(bool on);
    void SetCausticsEnabled(bool on);
    void SetUseLODs(bool on);

    // The options in registration order.
    static const tOption* Options();
    // The override the option of `messageType` asks for in state `on`; no parameter for other types and
    // for the unsigned option.
    static tOverride OverrideFor(uint32_t messageType, bool on);

protected:
    ~cQVConfigMaterialSettings() override = default;

private:
    void Apply(uint32_t messageType, bool on);
};
