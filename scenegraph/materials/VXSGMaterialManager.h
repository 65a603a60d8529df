#pragma once

#include <cstdint>
#include <utility>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"

namespace nVXSceneGraph {

class cIMaterialAttributes;
class cIMaterialDefinition;
class cIShader;
class cIShaderComponent;
class cRenderShaderContext;

// The registry through which everything that draws finds its materials. Every material name has a small
// integer handle (kNullHandle for none); users count references on handles, and a material registered to
// go when unreferenced is destroyed ten ticks after its last reference. The manager keeps one shader per
// material and render-shader context, made on first use or ahead of time from a queue worked off in
// slices of at most 50 ms per tick, and shares equal shaders and shader components. Material names
// compare without case. Main thread only.
//
// Before Init and after Shutdown the reference operations and MaterialInfoFromHandle do nothing.
class cIMaterialManager : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0xDBF985F7;
    static constexpr uint32_t kNullHandle = 0xFFFFFFFF;

    // The behaviour type's attributes, plus the graphic system's current-device event it receives.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kCurrentDeviceEvent,
                                                                   nVXEvent::cAttributeInfo::kFlowIn));
    };

    // What a handle names; every field is zero for an invalid handle or before Init. The pointers are
    // borrowed.
    struct tMaterialInfoRecord {
        const char* name = nullptr;
        cIMaterialDefinition* definition = nullptr;
        cIMaterialAttributes* attributes = nullptr;
        uint32_t referenceCount = 0;
        // Render-shader contexts the material has shaders for.
        uint32_t shaderContextCount = 0;
    };

    // A material's shader for one render-shader context; the shader is borrowed.
    using tContextShader = std::pair<cRenderShaderContext, cIShader*>;
    using tHandleRange = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<uint32_t>>>;
    using tRenderShaderContextRange = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<tContextShader>>>;
    using tShaderRange = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<cIShader*>>>;

    virtual void Init() = 0;
    // Reports materials still referenced, drops every shader and empties the registry.
    virtual void Shutdown() = 0;
    // Once per frame: creates queued shaders within the time budget and counts down unreferenced materials.
    virtual void Tick() = 0;
    // Destroys every material waiting for its countdown now.
    virtual void FlushMaterialDestructionQueue() = 0;
    // The handle of the name: found, loaded from the resource database, or a placeholder. Adds no
    // reference.
    virtual uint32_t HandleForMaterial(const char* name) = 0;
    // Add or remove one handle reference; nothing for the null handle.
    virtual void DuplicateHandle(uint32_t handle) = 0;
    virtual void ReleaseHandle(uint32_t handle) = 0;
    // The material's shader for the context, created when missing (null when none can be made); with
    // `preCreate` the related contexts are queued for creation ahead of time. Borrowed.
    virtual cIShader* ShaderFromHandle(uint32_t handle, const cRenderShaderContext& context, bool preCreate,
                                       uint32_t poseTransformCount, uint32_t morphTargetCount) = 0;
    // Registers or updates the material the definition names; returns its handle.
    virtual uint32_t RegisterMaterialDefinition(cIMaterialDefinition* definition, uint32_t flags) = 0;
    // Re-creates or drops the shaders of one material, or of all when `name` is null.
    virtual void ReparseShaders(const char* name, uint32_t flags) = 0;
    virtual void DestroyShaders(const char* name, uint32_t flags) = 0;
    // Interns a shader component: `out` receives the registered equal component (with a reference) as
    // the interface `iid`.
    virtual bool RegisterShaderComponent(cIShaderComponent* component, uint32_t iid, void** out) = 0;
    virtual void UnregisterShaderComponent(cIShaderComponent* component) = 0;
    // Bracket a reload of all material scripts.
    virtual void BeginParseAllMaterialDefinitions() = 0;
    virtual void EndParseAllMaterialDefinitions() = 0;
    // Registered and not a placeholder.
    virtual bool HasRegisteredMaterialDefinitionByName(const char* name) const = 0;
    // Registered and not a placeholder, or present in the resource database.
    virtual bool IsValidMaterialDefinition(const char* name) const = 0;
    virtual tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const = 0;
    virtual tHandleRange AllocatedHandles() const = 0;
    virtual tRenderShaderContextRange RenderShaderContexts(uint32_t handle) const = 0;
    virtual tShaderRange Shaders() const = 0;

protected:
    ~cIMaterialManager() = default;
};

} // namespace nVXSceneGraph
