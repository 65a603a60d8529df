#pragma once

#include <cstdint>
#include <utility>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "numerics/VXNumericsForward.h"

namespace nVXCompGeom {
class cAffineTransform;
class cBoundingBox;
class cOrthogonalTransform;
} // namespace nVXCompGeom

namespace nVXSceneGraph {

class cIDisplayListRenderStrategy;
class cIGeometryRender;
class cILight;
class cILightRefNode;
class cIRenderableNode;
class cIViewerRefNodeBase;
class cRenderContext;
class cRenderContextEx;

// The render-group mask and render-group id of one geometry part.
using tRenderGroupPair = std::pair<uint32_t, uint32_t>;

// The per-frame collector between the scene graph and the graphics device; one per application. A viewer
// renders a scene by opening a render scene and, per camera definition, a view: between BeginView and
// EndView the scene walk reports the viewers, light references and renderables it finds; EndView asks
// each of them to add its lights and geometry parts, lights and sorts the parts and renders them. Views
// nest: a viewer met while a view ends opens an inner view, up to the maximum view recursion.
//
// Every renderable that adds geometry owns a block of global part indices, which key the light cache. A
// freed index is handed out again only after the second NextFrame that follows.
//
// Nothing checks the call protocol: a view operation with no open view, AddLight or AddGeometry outside the
// callbacks of EndView, or more EndView than BeginView calls are caller errors. Main thread only.
class cIDisplayList : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0x49D02F0B;

    // The behaviour type's attributes, plus the graphic system's current-device event it receives.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kCurrentDeviceEvent,
                                                                   nVXEvent::cAttributeInfo::kFlowIn));
    };

    // Counters summed over the views since the last reset.
    struct tDisplayListStatistics {
        uint32_t partsRendered = 0;
        // The light infos of every view.
        uint32_t lightsGathered = 0;
        uint32_t cachedLightsReused = 0;
        uint32_t lightsEvaluated = 0;
        uint32_t shaderChanges = 0;
        uint32_t shaderPasses = 0;
    };

    // Takes the material manager and registers for the render switches; the result is ignored.
    virtual bool Init() = 0;
    // Drops the material manager and the switch registrations.
    virtual void Shutdown() = 0;
    // Once per frame: the frame number advances and part indices freed two frames ago become free. The
    // value is copied into every per-view record.
    virtual void NextFrame(float frameValue) = 0;
    // A block of `count` consecutive part indices; returns its first index.
    virtual uint32_t AllocPartIndices(uint32_t count) = 0;
    // Frees the old block (when its count is above 0) and allocates one of the new count; 0 for a count 0.
    virtual uint32_t ReallocPartIndices(uint32_t first, uint32_t oldCount, uint32_t newCount) = 0;
    // Nothing for a count 0 or a block that does not lie inside the table.
    virtual void FreePartIndices(uint32_t first, uint32_t count) = 0;
    virtual void BeginRenderScene() = 0;
    virtual void EndRenderScene() = 0;
    // Opens a view of the viewer: the viewport corners and depth range are normalised, the transforms
    // lead from camera space to global space, to clip space and from clip space to the view target.
    // Returns the view's record (owned by the display list, valid until the view ends).
    virtual cRenderContextEx* BeginView(cIViewerRefNodeBase* viewer,
                                        const nVXNumerics::cVector2f& viewportMin,
                                        const nVXNumerics::cVector2f& viewportMax,
                                        const nVXNumerics::cVector2f& depthRange,
                                        const nVXCompGeom::cAffineTransform& cameraToGlobal,
                                        const nVXNumerics::cSqMatrix4f& cameraToClip,
                                        const nVXNumerics::cSqMatrix4f& clipToViewTarget) = 0;
    // Ends the top view: gathers, lights, sorts and renders its parts, with `passCount` compositing passes
    // of the given materials keyed from `firstPassPartIndex` on.
    virtual void EndView(uint32_t passCount, const uint32_t* passMaterials, uint32_t firstPassPartIndex) = 0;
    // What the scene walk reports for the top view.
    virtual void AddRenderable(cIRenderableNode* node, const nVXCompGeom::cAffineTransform& objectToCamera,
                               const nVXCompGeom::cBoundingBox& objectBox, uint8_t clipMask) = 0;
    virtual void AddLightRef(cILightRefNode* node, uint8_t clipMask) = 0;
    virtual void AddViewerRef(cIViewerRefNodeBase* viewer, uint8_t clipMask) = 0;
    // The parts of a geometry, from a renderable asked to add its elements. `partMaterials` holds one
    // material handle per part; `partData` and `morphWeights` point at cursors into the per-part data
    // pointers and the morph weights (the cursors may be null); `partRenderGroups` is null or one pair per
    // part; `boneTransforms` is null without skinning.
    virtual void AddGeometry(cIGeometryRender* geometry, uint32_t flags, const uint32_t* partMaterials,
                             const void* const** partData, const float** morphWeights,
                             const tRenderGroupPair* partRenderGroups,
                             const nVXCompGeom::cOrthogonalTransform* boneTransforms,
                             uint32_t firstPartIndex) = 0;
    // One compositing pass drawn with the material over part 0 of the geometry.
    virtual void AddRenderStrategyCompositingPassGeometry(cIGeometryRender* geometry, uint32_t material,
                                                          const cRenderContext& context,
                                                          uint32_t partIndex) = 0;
    // A light, from the light reference being asked to add its elements.
    virtual void AddLight(cILight* light, const nVXCompGeom::cAffineTransform& lightToCamera) = 0;
    virtual void SetMaxRenderViewRecursion(uint32_t depth) = 0;
    // Holds the strategy; null installs a new default strategy.
    virtual void SetRenderStrategy(cIDisplayListRenderStrategy* strategy) = 0;
    virtual void SetDynamicVertexBufferSizesInKB(uint32_t vertexKB, uint32_t indexKB) = 0;
    // Writes the next `sceneCount` render scenes as text to the file at `path`.
    virtual void DumpNextRenderedScenes(const char* path, uint32_t sceneCount) = 0;
    // The counters; with `reset` all six are zeroed after being read.
    virtual tDisplayListStatistics Statistics(bool reset) = 0;
    virtual bool InRenderScene() const = 0;
    // True while a view is open.
    virtual bool InView() const = 0;
    // The size of the global part-index table.
    virtual uint32_t NumPartIndices() const = 0;
    // The display list's own strategy; borrowed.
    virtual cIDisplayListRenderStrategy* RenderStrategy() const = 0;
    virtual uint32_t FrameNumber() const = 0;
    virtual void DynamicVertexBufferSizesInKB(uint32_t* vertexKB, uint32_t* indexKB) const = 0;

protected:
    ~cIDisplayList() = default;
};

} // namespace nVXSceneGraph
