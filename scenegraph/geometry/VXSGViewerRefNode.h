#pragma once

#include <cstdint>
#include <vector>

#include "event/VXSharedAttributes.h"
#include "framework/VXUnknown.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXSqMatrix.h"
#include "numerics/VXVector.h"
#include "scenegraph/core/VXSGRenderableNode.h"

namespace nVXGraphic4 {
class cISurface;
} // namespace nVXGraphic4

namespace nKJSceneGraph {
class cMaterialHandleRef;
} // namespace nKJSceneGraph

namespace nVXSceneGraph {

class cIDisplayListRenderStrategy;
class cIRenderTargetTexture;
class cIVisibilityQueryFilter;

// What a viewer shares with every viewer node: where the picture goes (render-target surfaces, a
// render-target texture, or the device's back buffer by default), where the composited result goes, what
// the targets are cleared to, the render strategy state and render type its views carry, and the bounded
// node it may be aimed at (a mirror, a portal), whose place in the spatial partition it then follows.
// Viewers are in every render group from construction; the base declares no attributes of its own and
// answers with the transform node's.
class cIViewerRefNodeBase : public cIRenderableNode {
public:
    static constexpr uint32_t kIID = 0x0C0C0C0B;

    // Bits of the target flags.
    static constexpr uint32_t kTargetMirrorFlag = 1;
    static constexpr uint32_t kTargetFitFlag = 2;
    static constexpr uint32_t kTargetFrontSideOnlyFlag = 4;

    // What the viewer clears its targets to before drawing: seven 32-bit words.
    struct cClearValues {
        // The device's clear-flag mask.
        uint32_t flags = 0;
        // Alpha, red, green, blue.
        float color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        float z = 0.0f;
        uint32_t stencil = 0;
    };

    // The size and pixel aspect of the effective render target; (1, 1, 1.0) when it cannot be known.
    struct cRenderTargetDef {
        uint32_t width = 1;
        uint32_t height = 1;
        float pixelAspect = 1.0f;
    };

    virtual void SetClearValues(const cClearValues& values) = 0;
    // The three ways to set the render target replace one another. A null colour surface is the default
    // target; with two or more colour surfaces the first is not null. At most four colour surfaces.
    virtual void SetRenderTargetSurface(const nVXGraphic4::cISurface* color,
                                        const nVXGraphic4::cISurface* depthStencil, float pixelAspect) = 0;
    virtual void SetRenderTargetSurfaces(uint32_t count, const nVXGraphic4::cISurface* const* colors,
                                         const nVXGraphic4::cISurface* depthStencil, float pixelAspect) = 0;
    // A render-target texture by name, registered with the texture manager when given; a null name means
    // the default target.
    virtual void SetRenderTargetTexture(const char* name, const cIRenderTargetTexture* texture) = 0;
    // A texture manager handle; the null handle means the default target.
    virtual void SetRenderTargetTexture(uint32_t textureHandle) = 0;
    // A null colour surface means the default compositing target.
    virtual void SetCompositingTargetSurface(const nVXGraphic4::cISurface* color,
                                             const nVXGraphic4::cISurface* depthStencil) = 0;
    virtual void SetRenderType(uint32_t renderType) = 0;
    // cIRenderableNode::tRenderGroupIDCompareMode; viewers start with kCompareNoIDs.
    virtual void SetRenderGroupIDCompareMode(uint8_t mode) = 0;
    // The three setters below hold a reference to what they store.
    virtual void SetRenderStrategyState(cIVXUnknown* state) = 0;
    virtual void SetRenderStrategy_DEPRECATED(cIDisplayListRenderStrategy* strategy) = 0;
    // Aims the viewer at a bounded node (null: none). The viewer holds no reference: it is wired to the
    // target's partitioning notifications instead and forgets the target when the target cuts the wire.
    // This form sets the target flags to 0 and keeps the projection plane.
    virtual void SetTargetBounded(cIBoundedNode* target) = 0;
    virtual void SetTargetBounded(cIBoundedNode* target, const nVXCompGeom::cPlane& projectionPlane,
                                  uint32_t targetFlags) = 0;
    virtual void SetVisibilityQueryFilter(cIVisibilityQueryFilter* filter) = 0;
    virtual void ClearValues(cClearValues* values) const = 0;
    // The effective target. The surfaces, textures, strategies and filters below are borrowed.
    virtual uint32_t NumRenderTargetSurfaces() const = 0;
    virtual nVXGraphic4::cISurface* RenderTargetSurface(uint32_t index) const = 0;
    virtual nVXGraphic4::cISurface* RenderTargetDepthStencilSurface() const = 0;
    virtual uint32_t RenderTargetTextureHandle() const = 0;
    virtual cIRenderTargetTexture* RenderTargetTexture() const = 0;
    virtual cRenderTargetDef RenderTargetDef() const = 0;
    virtual nVXGraphic4::cISurface* CompositingTargetSurface() const = 0;
    virtual nVXGraphic4::cISurface* CompositingTargetDepthStencilSurface() const = 0;
    virtual bool RenderTargetSurfaceIsDefault() const = 0;
    virtual bool CompositingTargetSurfaceIsDefault() const = 0;
    virtual uint32_t RenderType() const = 0;
    virtual cIVXUnknown* RenderStrategyState() const = 0;
    virtual cIDisplayListRenderStrategy* RenderStrategy_DEPRECATED() const = 0;
    virtual cIBoundedNode* TargetBounded() const = 0;
    virtual const nVXCompGeom::cPlane& TargetBoundedProjectionPlane() const = 0;
    virtual uint32_t TargetFlags() const = 0;
    // The display list's per-frame cache of this viewer.
    virtual cIVXUnknown* FrameCache() const = 0;
    virtual cIVisibilityQueryFilter* VisibilityQueryFilter() const = 0;

protected:
    ~cIViewerRefNodeBase() = default;
};

// The scene graph's camera: its global transform places one or more views, each with its projection,
// viewport, crop window, depth range and compositing passes. It renders a whole scene on request, adds its
// views to the display list when another view meets it, and projects points between global, clip and
// view-target (pixel) space. A view index must be below NumViews.
class cIViewerRefNode : public cIViewerRefNodeBase {
public:
    static constexpr uint32_t kIID = 0x5CA76DB6;

    // The transform node's attributes, plus field of view and near/far clip planes, one element per view.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIViewerRefNodeBase> {
    public:
        VX_EVENT_ATTRIBUTE(ViewerFOV, nVXEvent::nAttributes::kViewerFOV);
        VX_EVENT_ATTRIBUTE(ViewerNearFarClip, nVXEvent::nAttributes::kViewerNearFarClip);
    };

    // The values of cDefEx::projectionKind.
    enum tProjectionKind : uint32_t { kPerspective = 0, kOrthographic = 1, kExplicitCameraToClip = 2 };

    // One view. The viewer's mix-in keeps its views in this form; ViewDefinition hands one out brought up
    // to date.
    struct cDefEx {
        uint32_t projectionKind = kPerspective;
        bool forceSquarePixels = false;
        // Fractions of the target: left, top, width, height.
        float viewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        // Fractions of the full view: left, top, width, height.
        float cropWindow[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        float nearClip = 1.0f;
        float farClip = 100.0f;
        float pixelAspectScale = 1.0f;
        // The depth range in the target.
        float minZ = 0.0f;
        float maxZ = 1.0f;
        // Radians; 60 degrees as computed in single precision.
        float fieldOfView = 60.0f * 0.017453292f;
        float centerOfProjection[2] = {0.0f, 0.0f};
        // Left, right, bottom, top.
        float orthographic[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        nVXCompGeom::cOrthogonalTransform viewerRelativeTransform;
        nVXNumerics::cSqMatrix4f cameraToClip = nVXNumerics::cSqMatrixCreate<4>::Identity();
        std::vector<nKJSceneGraph::cMaterialHandleRef> compositingPassMaterials;
        // The display-list part indices of the compositing passes; 0xFFFFFFFF for none.
        uint32_t partIndexBase = 0xFFFFFFFF;
        // The view-target aspect the camera-to-clip matrix was computed with.
        float viewTargetAspect = 0.0f;
        bool projectionOutOfDate = false;
    };

    virtual void RenderScene() = 0;
    // Views beyond the count are dropped with their display-list entries; new ones are default views.
    virtual void SetNumberOfViews(uint32_t count) = 0;
    virtual void SetViewerRelativeTransform(uint32_t view,
                                            const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    virtual void SetNumViewTargetCompositingPasses(uint32_t view, uint32_t count) = 0;
    // A null name leaves the pass without a material. Raise the pass count first.
    virtual void SetViewTargetCompositingPassMaterial(uint32_t view, uint32_t pass, const char* material) = 0;
    virtual void SetViewportRect(uint32_t view, float left, float top, float width, float height) = 0;
    virtual void SetCropWindow(uint32_t view, float left, float top, float width, float height) = 0;
    virtual void SetForceSquarePixels(uint32_t view, bool force) = 0;
    virtual void SetPixelAspectScale(uint32_t view, float scale) = 0;
    // Radians; makes the view a perspective one.
    virtual void SetFieldOfView(uint32_t view, float fieldOfView) = 0;
    virtual void SetMinMaxZ(uint32_t view, float minZ, float maxZ) = 0;
    virtual void SetNearFarClipPlanes(uint32_t view, float nearClip, float farClip) = 0;
    virtual void SetCenterOfProjection(uint32_t view, float x, float y) = 0;
    // Makes the view an orthographic one.
    virtual void SetOrthographicViewVolume(uint32_t view, float left, float right, float bottom, float top,
                                           float nearClip, float farClip) = 0;
    // Makes the view use the given camera-to-clip matrix.
    virtual void SetCameraToClipSpaceTransform(uint32_t view, const nVXNumerics::cSqMatrix4f& transform) = 0;
    virtual uint32_t NumViews() const = 0;
    virtual const cDefEx& ViewDefinition(uint32_t view) const = 0;
    virtual nVXCompGeom::cOrthogonalTransform CameraToGlobalSpaceTransform(uint32_t view) const = 0;
    virtual nVXNumerics::cSqMatrix4f ClipToViewTargetSpaceTransform(uint32_t view) const = 0;
    // Between global space and clip or view-target (pixel, y down) space.
    virtual nVXNumerics::cVector3f ProjectToViewTargetSpace(const nVXNumerics::cVector3f& point,
                                                            uint32_t view) const = 0;
    virtual nVXNumerics::cVector3f ProjectToClipSpace(const nVXNumerics::cVector3f& point,
                                                      uint32_t view) const = 0;
    virtual nVXNumerics::cVector3f UnprojectFromViewTargetSpace(const nVXNumerics::cVector3f& point,
                                                                uint32_t view) const = 0;
    virtual nVXNumerics::cVector3f UnprojectFromClipSpace(const nVXNumerics::cVector3f& point,
                                                          uint32_t view) const = 0;

protected:
    ~cIViewerRefNode() = default;
};

// Renders an extra view (a reflection, a monitor) inside the view being rendered, from the viewer's own
// transform or mirrored across its target's projection plane. It declares no attributes of its own and
// answers with the transform node's.
class cIViewerRefNodeRecursive : public cIViewerRefNodeBase {
public:
    static constexpr uint32_t kIID = 0x0C152B84;

    virtual void SetNumViewTargetCompositingPasses(uint32_t count) = 0;
    // A null name leaves the pass without a material. Raise the pass count first.
    virtual void SetViewTargetCompositingPassMaterial(uint32_t pass, const char* material) = 0;

protected:
    ~cIViewerRefNodeRecursive() = default;
};

} // namespace nVXSceneGraph
