#pragma once

#include <cstdint>
#include <vector>

#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"

namespace nVXGraphic4 {
class cIDevice;
class cIDeviceState;
class cIDynamicVertexComponentArray;
class cIDynamicVertexIndexArray;
class cISurface;
} // namespace nVXGraphic4

// The display list's records (Part 20.111): the per-part render record, the gathered-item records and the
// per-view record. Nodes receive the per-view record as cRenderQueryContext, geometries, shaders and
// strategies as cRenderContext, and the display list keeps it as cRenderContextEx; they are one object.
// Every pointer is borrowed for the view's lifetime.
namespace nVXSceneGraph {

class cFrameCache;
class cIDisplayList;
class cIGeometryRender;
class cILight;
class cILightRefNode;
class cIRenderableNode;
class cIRenderTargetTexture;
class cIShader;
class cIViewerRefNodeBase;

// The size of the surface a view renders into.
struct cRenderTargetDefinition {
    uint32_t width = 0;
    uint32_t height = 0;
    float pixelAspect = 1.0f;
};

// One renderable of a view, as the scene walk reported it.
struct cRenderableInfo {
    cIRenderableNode* node = nullptr;
    uint32_t renderGroupBits = 0xFFFFFFFF;
    uint32_t renderGroupID = 0;
    // The node's last-modified frame equals the display list's frame number.
    uint8_t modifiedThisFrame = 0;
    uint8_t clipMask = 0;
    nVXCompGeom::cAffineTransform objectToCamera;
    nVXCompGeom::cBoundingBox box;
};

// A light reference or a viewer reference of a view, as the scene walk reported it.
struct cLightRefInfo {
    cILightRefNode* node = nullptr;
    uint8_t clipMask = 0;
};

struct cViewerRefInfo {
    cIViewerRefNodeBase* node = nullptr;
    uint8_t clipMask = 0;
};

// One non-ambient light of a view (AddLight). Shaders read the light and its light-to-camera transform.
struct cLightInfo {
    cILight* light = nullptr;
    cILightRefNode* lightRefNode = nullptr;
    uint32_t type = 0;
    uint32_t renderGroupBits = 0;
    uint32_t renderGroupID = 0;
    uint8_t renderGroupIDCompareMode = 2;
    uint8_t modifiedThisFrame = 0;
    nVXCompGeom::cAffineTransform lightToCamera;
    nVXCompGeom::cAffineTransform cameraToLight;
};

// One ambient light of a view.
struct cAmbientLightInfo {
    cILight* light = nullptr;
    uint32_t renderGroupBits = 0;
    uint32_t renderGroupID = 0;
    uint8_t renderGroupIDCompareMode = 2;
    uint8_t modifiedThisFrame = 0;
};

// One geometry part to render in a view, as the render strategy hands it to the part's shader.
class cGeomPartRenderInfo {
public:
    // The bits of `flags`.
    static constexpr uint16_t kFlagModifiedThisFrame = 1;
    static constexpr uint16_t kFlagClippingRequired = 2;
    static constexpr uint16_t kFlagRenderAlways = 4;

    // The shader chosen for the part; its RenderPart draws the part.
    cIShader* shader = nullptr;
    // From the shader info; an odd layer is alpha-sorted.
    int32_t layer = 0;
    cIGeometryRender* geometry = nullptr;
    // The part's key in the global part-index table and the frame cache.
    uint32_t globalPartIndex = 0;
    // The part within its geometry.
    uint16_t partIndex = 0;
    uint16_t flags = 0;
    // The alpha sort hint of the part's cGeomPartInfo.
    int32_t alphaPriority = 0;
    // Post-clip-space depth key of alpha-sorted layers, 0 otherwise.
    float depth = 0.0f;
    // The part's data pointer given to AddGeometry (material attribute data), or null.
    const void* partData = nullptr;
    const float* morphWeights = nullptr;
    // The renderable's object-to-camera transform, or the first of the part's pose-to-camera transforms
    // when skinned (element k is then the transform of pose k).
    const nVXCompGeom::cAffineTransform* transform = nullptr;
    const cRenderableInfo* renderable = nullptr;
    // Render shader context words 0 to 2.
    cRenderShaderContext renderShaderContext;
    // Word 3: the part's light list, one cLightInfo pointer per light counted in words 0 and 1 (types 1
    // to 11 in ascending order), the ambient colour (three floats) just before the first entry; null when
    // the part has no lights and no ambient colour.
    const cLightInfo* const* lightList = nullptr;
    uint32_t materialHandle = 0xFFFFFFFF;

    // The three floats before the light list, or (0, 0, 0) without a list.
    void AmbientIllumination(float* rgb) const {
        if (lightList == nullptr) {
            rgb[0] = rgb[1] = rgb[2] = 0.0f;
            return;
        }
        const float* ambient = reinterpret_cast<const float*>(lightList) - 3;
        rgb[0] = ambient[0];
        rgb[1] = ambient[1];
        rgb[2] = ambient[2];
    }
};

// The per-view record as geometries, shaders and strategies receive it. The query part (viewer, render
// groups, frustum, viewport, transforms and matrices) is the base; the display list fills everything when
// the view opens.
class cRenderContext : public cRenderQueryContext {
public:
    cIDisplayList* displayList = nullptr;
    uint32_t frameNumber = 0;
    float frameValue = 0.0f;
    // The viewer's targets.
    nVXGraphic4::cISurface* compositingTargetSurface = nullptr;
    nVXGraphic4::cISurface* compositingTargetDepthStencilSurface = nullptr;
    uint32_t numRenderTargetSurfaces = 0;
    nVXGraphic4::cISurface* renderTargetSurfaces[4] = {nullptr, nullptr, nullptr, nullptr};
    nVXGraphic4::cISurface* renderTargetDepthStencilSurface = nullptr;
    cIRenderTargetTexture* renderTargetTexture = nullptr;
    cRenderTargetDefinition renderTargetDefinition;
    // ceil(width * min.x - 0.5), ceil(height * min.y - 0.5), ceil(width * max.x - 0.5),
    // ceil(height * max.y - 0.5).
    int32_t pixelViewport[4] = {0, 0, 0, 0};
    // The enclosing view's record (null at depth 0) and this record's own viewer renderable.
    const cRenderContext* parent = nullptr;
    cRenderableInfo* viewerRenderable = nullptr;
    // Render statistics of the view; shaders keep the current shader and the two shader counters.
    const cIShader* currentShader = nullptr;
    uint32_t partsRendered = 0;
    uint32_t shaderChanges = 0;
    uint32_t shaderPasses = 0;
    nVXGraphic4::cIDevice* device = nullptr;
    nVXGraphic4::cIDeviceState* deviceState = nullptr;
    // The first and second dynamic vertex buffers (software-processed vertices go to one of them) and the
    // two dynamic index buffers.
    nVXGraphic4::cIDynamicVertexComponentArray* dynamicVertexBuffers[2] = {nullptr, nullptr};
    nVXGraphic4::cIDynamicVertexIndexArray* dynamicIndexBuffers[2] = {nullptr, nullptr};
    // The viewer's frame cache (Part 20.112, interface 0x4BCF4F66), or null.
    cFrameCache* frameCache = nullptr;
};

// The display list's own per-view record: the render context plus what the scene walk gathered. The
// vectors keep their storage between views; the counts say how many entries are in use.
class cRenderContextEx : public cRenderContext {
public:
    uint32_t numViewerRefs = 0;
    std::vector<cViewerRefInfo> viewerRefs;
    uint32_t numLightRefs = 0;
    std::vector<cLightRefInfo> lightRefs;
    uint32_t numRenderables = 0;
    std::vector<cRenderableInfo> renderables;
    // Describes the viewer itself; compositing-pass parts name it as their renderable.
    cRenderableInfo viewerRenderableInfo;
};

} // namespace nVXSceneGraph
