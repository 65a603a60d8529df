#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"

// A material manager for tests that need one (the composited skin materials and the face material),
// standing in for the scene graph's.
namespace nQVCompositingTest {

// The material manager the tests stand in for the real one (not built yet) with what the
// composited materials use of it: names without case; HandleForMaterial finds a registered material,
// else loads "<name>_txmt" (type 0x49596978) from the resource manager and registers it with the
// flags 0, else registers an empty definition of that name with the flags 7;
// HasRegisteredMaterialDefinitionByName is true for registrations without the bit 0x4;
// RegisterMaterialDefinition registers or updates; ReparseShaders is recorded.
class cCompositingMaterialManager : public nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIMaterialManager,
                                                                            nVXEvent::cRefSingleThreaded> {
public:
    struct tEntry {
        cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> definition;
        std::string name;
        uint32_t flags = 0;
    };

    void Init() override {}
    void Shutdown() override { entries.clear(); }
    void Tick() override {}
    void FlushMaterialDestructionQueue() override {}
    uint32_t HandleForMaterial(const char* name) override;
    void DuplicateHandle(uint32_t) override {}
    void ReleaseHandle(uint32_t) override {}
    nVXSceneGraph::cIShader* ShaderFromHandle(uint32_t, const nVXSceneGraph::cRenderShaderContext&, bool,
                                              uint32_t, uint32_t) override {
        return nullptr;
    }
    uint32_t RegisterMaterialDefinition(nVXSceneGraph::cIMaterialDefinition* definition,
                                        uint32_t flags) override;
    void ReparseShaders(const char* name, uint32_t) override {
        reparsed.push_back(name != nullptr ? name : "");
    }
    void DestroyShaders(const char*, uint32_t) override {}
    bool RegisterShaderComponent(nVXSceneGraph::cIShaderComponent*, uint32_t, void**) override {
        return false;
    }
    void UnregisterShaderComponent(nVXSceneGraph::cIShaderComponent*) override {}
    void BeginParseAllMaterialDefinitions() override {}
    void EndParseAllMaterialDefinitions() override {}
    bool HasRegisteredMaterialDefinitionByName(const char* name) const override;
    bool IsValidMaterialDefinition(const char* name) const override {
        return HasRegisteredMaterialDefinitionByName(name);
    }
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override;
    tHandleRange AllocatedHandles() const override;
    tRenderShaderContextRange RenderShaderContexts(uint32_t) const override;
    tShaderRange Shaders() const override;

    // The handle of the registered name, or kNullHandle.
    uint32_t Find(const char* name) const;

    std::vector<tEntry> entries;
    std::vector<std::string> reparsed;
};

} // namespace nQVCompositingTest
