#pragma once

#include <cstdint>
#include <set>

#include "cmdparser/VXCommandParserFileParser.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/KJUnknownImplT.h"
#include "scenegraph/core/VXSGLODLevelsStore.h"
#include "scenegraph/core/VXSGRenderGroupManager.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/materials/VXSGMaterialParser.h"

namespace nVXSceneGraph {

// The scene-graph system service (service cISceneGraphSystem::kServiceID, init and tick priority 200000).
// Init makes the scene-graph factory the resource factory of the scene graph's persisted types, starts the
// string pool, makes the render group manager, the material parser (directly), the material file parser,
// the display list and the level-of-detail store through VXCOM, hands the material parser to the file
// parser (which initialises it), initialises the material manager, and joins the tick list; each object whose class is not registered
// stays null and nothing is called on it. Shutdown undoes Init in its own order and drops the factory.
// Main thread only.
//
// QueryInterface answers cISceneGraphSystem::kIID and cISceneGraphSystemPrivate::kIID, then what the
// service base answers; the count is the base's (thread-aware).
class cSceneGraphSystem : public cISceneGraphSystemPrivate, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0x65074B5E;
    static constexpr int32_t kPriority = 200000;
    // The types whose records the scene-graph factory reads and writes, in registration order.
    static const uint32_t kFactoryTypes[19];

    // Takes a reference to the factory.
    cSceneGraphSystem();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    tSceneSequence Scenes() override;
    // Null after Shutdown.
    cISceneGraphFactory* SceneGraphFactory() override;
    // The process's material manager (cMaterialManager::Instance), which Init initialises after making the
    // material parser, each tick ticks and Shutdown shuts down before the texture manager.
    cIMaterialManager* MaterialManager() override;
    // The process's texture manager (cTextureManager::Instance), which Init initialises and Shutdown
    // shuts down.
    cITextureManager* TextureManager() override;
    cIRenderGroupManager* RenderGroupManager() override;
    cIStringPool* StringPool() override;
    cIDisplayList* DisplayList() override;
    nVXCommandParser::cIFileParser* MaterialFileParser() override;
    // Null before Init and after Shutdown.
    cIMaterialParser* MaterialParser() override;
    cILODLevelsStore* LODLevelsStore() override;

    void AddSceneNode(cISceneNode* scene) override;
    void RemoveSceneNode(cISceneNode* scene) override;

    // True.
    bool Init() override;
    // Also collects the resource manager's unreferenced resources, when there is a resource manager. True.
    bool Shutdown() override;
    // Ticks the material manager; true.
    bool OnTick(uint32_t frame) override;

protected:
    ~cSceneGraphSystem() override;

private:
    std::set<cISceneNode*> mScenes;
    cKJAutoRefCount<cISceneGraphFactory> mFactory;
    cKJAutoRefCount<cIRenderGroupManager> mRenderGroupManager;
    cKJAutoRefCount<cIDisplayList> mDisplayList;
    cKJAutoRefCount<cMaterialParser> mMaterialParser;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> mMaterialFileParser;
    cKJAutoRefCount<cILODLevelsStore> mLODLevelsStore;
};

// A position in the service's set of scene nodes. QueryInterface answers id 1 only; the count starts at
// 0 and the last Release destroys the iterator.
class cSceneNodeIterator : public cKJUnknownImplT<cIVXForwardIterator<cISceneNode*>> {
public:
    using tBase = cIVXIterator<cISceneNode*>;

    explicit cSceneNodeIterator(std::set<cISceneNode*>::const_iterator position);

    cSceneNodeIterator* Clone() const override;
    bool Equal(const tBase* other) const override;
    cISceneNode* Current() const override;
    void Next() override;

private:
    std::set<cISceneNode*>::const_iterator mPosition;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSceneGraphSystem();
uint32_t VXCOM_nVXSceneGraph_cSceneGraphSystemCLSID();
