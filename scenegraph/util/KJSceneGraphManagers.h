#pragma once

#include <atomic>

namespace nVXSceneGraph {
class cIMaterialManager;
class cIMaterialParser;
class cIRenderGroupManager;
class cIStringPool;
class cITextureManager;
class cStringPool;
} // namespace nVXSceneGraph

// The scene graph's shared managers, reached without a service look-up at each call. Each accessor asks
// the framework's scene-graph system service for its object on first use and keeps the answer for the rest
// of the process; a null answer, or a missing service, is not kept, so the next call asks again. The
// pointers are borrowed: no reference is added and the caller must not release them. Main thread.
namespace nKJSceneGraph {

namespace nManagerCache {
// The string pool as found by its first successful look-up; every handle reference reads it.
extern std::atomic<nVXSceneGraph::cIStringPool*> gStringPool;
// The same pool when it is the process's own cStringPool (as the system service hands out), so that
// references can count on it without a virtual call; null otherwise.
extern std::atomic<nVXSceneGraph::cStringPool*> gProcessPool;
nVXSceneGraph::cIStringPool* LookUpStringPool();
// The managers as found by their first successful look-ups. A test program whose fixtures bring
// managers of their own stores them here, so that what a test finds does not depend on which test ran
// first.
extern std::atomic<nVXSceneGraph::cIMaterialManager*> gMaterialManager;
extern std::atomic<nVXSceneGraph::cIMaterialParser*> gMaterialParser;
extern std::atomic<nVXSceneGraph::cITextureManager*> gTextureManager;
extern std::atomic<nVXSceneGraph::cIRenderGroupManager*> gRenderGroupManager;
} // namespace nManagerCache

inline nVXSceneGraph::cIStringPool* StringPool() {
    nVXSceneGraph::cIStringPool* pool = nManagerCache::gStringPool.load(std::memory_order_acquire);
    return pool != nullptr ? pool : nManagerCache::LookUpStringPool();
}
nVXSceneGraph::cIMaterialManager* MaterialManager();
nVXSceneGraph::cIMaterialParser* MaterialParser();
nVXSceneGraph::cITextureManager* TextureManager();
nVXSceneGraph::cIRenderGroupManager* RenderGroupManager();

} // namespace nKJSceneGraph
