/*
 * Lets shader components be registered and unregistered without loading a material or building a
 * shader. Registration and unregistration both go to one registry, which Shutdown clears and
 * Shaders reads back, so a test sees the same state through the interface and through the public
 * member. Material lookups give the null handle or an empty answer, except that asking for a
 * material's render contexts aborts the process.
 */
#pragma once

#include <cstdint>
#include <cstdlib>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGShaderComponentRegistry.h"

namespace vx::testing {

// A material manager for tests of shader components: it interns components in a real registry and
// answers every other operation with nothing (no materials, no shaders). Main thread only.
class cTestMaterialManager
    : public nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIMaterialManager, nVXEvent::cRefSingleThreaded> {
public:
    void Init() override {}
    void Shutdown() override { registry.Clear(true); }
    void Tick() override {}
    void FlushMaterialDestructionQueue() override {}
    uint32_t HandleForMaterial(const char*) override { return kNullHandle; }
    // Nothing is counted here or in ReleaseHandle, since the only handle this manager gives out is
    // the null one.
    void DuplicateHandle(uint32_t) override {}
    void ReleaseHandle(uint32_t) override {}
    nVXSceneGraph::cIShader* ShaderFromHandle(uint32_t, const nVXSceneGraph::cRenderShaderContext&, bool, uint32_t,
                                              uint32_t) override {
        return nullptr;
    }
    // The definition is not kept, so a later lookup by its name still finds nothing.
    uint32_t RegisterMaterialDefinition(nVXSceneGraph::cIMaterialDefinition*, uint32_t) override {
        return kNullHandle;
    }
    void ReparseShaders(const char*, uint32_t) override {}
    void DestroyShaders(const char*, uint32_t) override {}
    // The result and `out` are the registry's own, so a test meets its real interning.
    bool RegisterShaderComponent(nVXSceneGraph::cIShaderComponent* component, uint32_t iid, void** out) override {
        return registry.RegisterShaderComponent(component, iid, out);
    }
    void UnregisterShaderComponent(nVXSceneGraph::cIShaderComponent* component) override {
        ++unregisterCalls;
        registry.UnregisterShaderComponent(component);
    }
    void BeginParseAllMaterialDefinitions() override {}
    void EndParseAllMaterialDefinitions() override {}
    bool HasRegisteredMaterialDefinitionByName(const char*) const override { return false; }
    bool IsValidMaterialDefinition(const char*) const override { return false; }
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t) const override { return {}; }
    // Both ends are null iterators, newly allocated for each call, so there are no handles to
    // walk.
    tHandleRange AllocatedHandles() const override {
        return tHandleRange(new cKJNullRandomAccessIterator<uint32_t>(), new cKJNullRandomAccessIterator<uint32_t>());
    }
    // No material has shaders here.
    tRenderShaderContextRange RenderShaderContexts(uint32_t) const override { std::abort(); }
    tShaderRange Shaders() const override { return registry.Shaders(); }

    nVXSceneGraph::cShaderComponentRegistry registry;
    // Counts calls, not removals: it goes up before the registry is asked, whether or not the
    // component was registered. Nothing here resets it.
    int unregisterCalls = 0;
};

} // namespace vx::testing
