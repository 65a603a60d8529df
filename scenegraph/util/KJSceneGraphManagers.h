#pragma once

namespace nVXSceneGraph {
class cIMaterialManager;
class cIMaterialParser;
class cIRenderGroupManager;
class cIStringPool;
class cITextureManager;
} // namespace nVXSceneGraph

// The scene graph's shared managers, reached without a service look-up at each call. Each accessor asks
// the framework's scene-graph system service for its object on first use and keeps the answer for the rest
// of the process; a null answer, or a missing service, is not kept, so the next call asks again. The
// pointers are borrowed: no reference is added and the caller must not release them. Main thread.
namespace nKJSceneGraph {

nVXSceneGraph::cIStringPool* StringPool();
nVXSceneGraph::cIMaterialManager* MaterialManager();
nVXSceneGraph::cIMaterialParser* MaterialParser();
nVXSceneGraph::cITextureManager* TextureManager();
nVXSceneGraph::cIRenderGroupManager* RenderGroupManager();

} // namespace nKJSceneGraph
