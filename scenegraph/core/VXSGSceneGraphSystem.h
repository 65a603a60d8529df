#pragma once

#include <cstdint>

#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "framework/VXUnknown.h"

namespace nVXCommandParser {
class cIFileParser;
} // namespace nVXCommandParser

namespace nVXSceneGraph {

class cIDisplayList;
class cILODLevelsStore;
class cIMaterialManager;
class cIMaterialParser;
class cIRenderGroupManager;
class cISceneGraphFactory;
class cISceneNode;
class cIStringPool;
class cITextureManager;

// The scene-graph system service: it owns the scene graph's shared managers and knows the live scene
// nodes. Found through the framework by kServiceID and kIID. Main thread only.
//
// No accessor adds a reference: the objects live as long as the service holds them (the string pool and
// the factory as long as the process, or until the factory's last release). The managers the service makes
// in Init are null before Init and after Shutdown, and stay null when their classes are not available.
class cISceneGraphSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x25074B4D;
    static constexpr uint32_t kServiceID = 0xE5074B6B;

    // The live scene nodes in the order of their addresses; valid while no scene node comes or goes.
    using tSceneSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<cISceneNode*>>>;

    virtual tSceneSequence Scenes() = 0;
    virtual cISceneGraphFactory* SceneGraphFactory() = 0;
    virtual cIMaterialManager* MaterialManager() = 0;
    virtual cITextureManager* TextureManager() = 0;
    virtual cIRenderGroupManager* RenderGroupManager() = 0;
    virtual cIStringPool* StringPool() = 0;
    virtual cIDisplayList* DisplayList() = 0;
    virtual nVXCommandParser::cIFileParser* MaterialFileParser() = 0;
    virtual cIMaterialParser* MaterialParser() = 0;
    virtual cILODLevelsStore* LODLevelsStore() = 0;

protected:
    ~cISceneGraphSystem() = default;
};

// What scene nodes tell the service about themselves. The set holds no references.
class cISceneGraphSystemPrivate : public cISceneGraphSystem {
public:
    static constexpr uint32_t kIID = 0x894978CD;

    // A node already in the set changes nothing.
    virtual void AddSceneNode(cISceneNode* scene) = 0;
    // Nothing for a node not in the set.
    virtual void RemoveSceneNode(cISceneNode* scene) = 0;

protected:
    ~cISceneGraphSystemPrivate() = default;
};

} // namespace nVXSceneGraph
