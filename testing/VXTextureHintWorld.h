#pragma once

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "testing/VXTestMaterialManager.h"

// What the scene utilities' texture hints reach, for tests and benchmarks of code that asks which textures
// a branch uses: materials by name whose definitions name the textures the test gives them, and a
// scene-graph system service (0xE5074B6B) with the process's string pool and those materials.
// Header-only; the program links the scene-graph core and materials.
namespace vx::testing {

// Materials by name, each with the definition the test gives it (none by default).
class cDefinitionMaterials : public cTestMaterialManager {
public:
    uint32_t HandleForMaterial(const char* name) override {
        auto found = mHandles.emplace(name, static_cast<uint32_t>(mHandles.size()));
        return found.first->second;
    }
    void DuplicateHandle(uint32_t) override {}
    void ReleaseHandle(uint32_t) override {}
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override {
        tMaterialInfoRecord record;
        auto found = definitions.find(handle);
        if (found != definitions.end()) {
            record.definition = found->second;
        }
        return record;
    }
    // A definition depending on the textures, for the material of that name.
    void Define(const char* name, const std::vector<const char*>& textures) {
        cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> definition(
            new nVXSceneGraph::cMaterialDefinition());
        for (const char* texture : textures) {
            definition->AddDependentTexture(texture);
        }
        definitions[HandleForMaterial(name)] = definition;
    }

    std::map<uint32_t, cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition>> definitions;

private:
    std::map<std::string, uint32_t> mHandles;
};

// The process's string pool and the materials above; the materials can be withheld.
class cHintSceneGraphSystem : public cKJSystemService, public nVXSceneGraph::cISceneGraphSystem {
public:
    cHintSceneGraphSystem() : cKJSystemService(kServiceID, 200000) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    tSceneSequence Scenes() override { std::abort(); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override {
        return withholdMaterials ? nullptr : &materials;
    }
    nVXSceneGraph::cITextureManager* TextureManager() override { return nullptr; }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nVXSceneGraph::cStringPool::Instance(); }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cDefinitionMaterials materials;
    bool withholdMaterials = false;
};

} // namespace vx::testing
