#pragma once

#include <cstdint>

namespace nVXSceneGraph {
class cGeomPartRenderInfo;
class cIGeometryRender;
class cIMaterialManager;
class cRenderContext;
} // namespace nVXSceneGraph

// The two helpers that prepare one geometry part for drawing with a material outside the
// display list's gathering: compositing passes and device resources ahead of time. Main thread only.
namespace nKJSceneGraph {

// Fills `record` for part 0 of the geometry drawn with the material (shader and layer from the manager,
// part index 0, flags kFlagRenderAlways | kFlagClippingRequired, alpha priority from the part info, depth
// 0, the shared identity transform, the context's viewer renderable, no lights, render shader context with
// the vertex format id, render type and vertex-processing flags, the handle); the global part index is
// left as it was. False, with the record untouched, for the handle 0xFFFFFFFF, a null context or a null
// manager; false also when the manager gives no shader, its info has
// no pass, or the geometry refuses the vertex data.
bool InitializeCompositingPassGeometry(nVXSceneGraph::cGeomPartRenderInfo* record,
                                       nVXSceneGraph::cIGeometryRender* geometry,
                                       nVXSceneGraph::cIMaterialManager* manager, uint32_t materialHandle,
                                       const nVXSceneGraph::cRenderContext* context);

// Makes the material's shader for the part's key exist (render type 0) and has the geometry create the
// hardware vertex data every shader of the material with a first pass wants. Nothing for the handle
// 0xFFFFFFFF or without a material manager.
void InitializeDeviceDependentResources(nVXSceneGraph::cIGeometryRender* geometry, uint32_t partIndex,
                                        uint32_t materialHandle);

} // namespace nKJSceneGraph
