#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>

#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/cameras/QVTextureRecipeImageData.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTextureManager.h"

// What the render services' tests and benchmark share: the scene-graph system service as the
// render-target texture manager reaches it, a director of the scene graph's classes, and the two classes
// made by class id. Header-only.
namespace nQVRenderServicesTest {

// The scene-graph system service with the process's texture manager and nothing else.
class cTexturesSystem : public nVXSceneGraph::cISceneGraphSystem, public cKJSystemService {
public:
    cTexturesSystem() : cKJSystemService(kServiceID, 200000) {}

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

    tSceneSequence Scenes() override { std::abort(); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return nullptr; }
    nVXSceneGraph::cITextureManager* TextureManager() override {
        return nVXSceneGraph::cTextureManager::Instance();
    }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nullptr; }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }

protected:
    ~cTexturesSystem() override = default;
};

// Stands in for the scene graph's director under `id`: the core's classes (among them the scene graph's
// factory, which the resource manager makes by class id) and, with `withMaterials`, the materials' (the
// render target).
class cSceneGraphClassesDirector : public cKJCOMDllDirector {
public:
    cSceneGraphClassesDirector(uint32_t id, bool withMaterials) : mID(id) {
        Add(nVXSceneGraph::CoreClasses());
        if (withMaterials) {
            Add(nVXSceneGraph::MaterialsClasses());
        }
    }
    uint32_t GetDirectorID() override { return mID; }

private:
    void Add(std::span<const nVXSceneGraph::tClassEntry> table) {
        for (const nVXSceneGraph::tClassEntry& entry : table) {
            AddCls(entry.clsid, entry.create);
        }
    }

    uint32_t mID;
};

// A new object of the class through VXCOM, held by the result; null when the class is not registered.
template <class T, class I> cKJAutoRefCount<T> MakeByClass(uint32_t clsid) {
    cKJAutoRefCount<T> made;
    void* out = nullptr;
    if (VXCOM()->GetClassObject(clsid, I::kIID, &out) && out != nullptr) {
        made = static_cast<T*>(static_cast<I*>(out));
        static_cast<I*>(out)->Release();
    }
    return made;
}

inline cKJAutoRefCount<cQVRenderTargetTextureManager> NewManager() {
    return MakeByClass<cQVRenderTargetTextureManager, cIQVRenderTargetTextureManager>(
        cQVRenderTargetTextureManager::kCLSID);
}

inline cKJAutoRefCount<cQVTextureRecipeImageData> NewRecipe() {
    return MakeByClass<cQVTextureRecipeImageData, cIQVTextureRecipeImageData>(
        cQVTextureRecipeImageData::kCLSID);
}

} // namespace nQVRenderServicesTest
