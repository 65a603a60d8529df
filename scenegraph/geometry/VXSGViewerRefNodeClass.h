#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXIterator.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXSqMatrix.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGViewerRefNodeT.h"
#include "scenegraph/geometry/VXSGRenderStrategy.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

// The viewer nodes: the viewer base mix-in, the viewer reference node with its
// views and attribute-name iterator, and the recursive viewer.
namespace nVXSceneGraph {

class cIDisplayList;
class cViewerRefNode;
class cViewerRefNodeRecursive;

// What every viewer shares: the render target (explicit surfaces, a render-target texture,
// or the device's back buffer by default), the compositing target, the clear values, the render strategy
// state and render type, the frame cache (class 0x0BCF4E33) and the bounded node it may be aimed at. The
// viewer holds no reference to that target: it is wired to the target's PartitioningUpdateReqStateChanged
// and IncludeInPartitionStateChanged and forgets the target when the target cuts the wire.
//
// The block: type information ("cViewerRefNodeBase", 0, 5), the renderable block, then the texture name
// (version > 1), the target with its plane and flags (version > 2), the compare mode, the render type and
// the clear values (version > 3). Version 4 and earlier give flag 1 the flag 4 as well.
//
// SetRenderTargetSurfaces with more than four surfaces changes nothing.
class cViewerRefNodeBaseImpl : public cRenderableNodeImpl {
public:
    static constexpr uint32_t kVersion = 5;
    static constexpr uint32_t kFrameCacheCLSID = 0x0BCF4E33;
    static constexpr uint32_t kMaxSurfaces = 4;
    static constexpr uint32_t kPartitioningUpdateReqStateChangedID = 0x0A884A15;
    static constexpr uint32_t kIncludeInPartitionStateChangedID = 0xCC6C9992;
    static constexpr uint32_t kBoundedNodeIID = 0x7D14EB66;

    using tNodePointer = cIViewerRefNodeBase*;
    using tConstNodePointer = const cIViewerRefNodeBase*;
    using tSurface = nVXGraphic4::cISurface;
    using tRenderTargetDef = cIViewerRefNodeBase::cRenderTargetDef;

    cViewerRefNodeBaseImpl();
    ~cViewerRefNodeBaseImpl();

    void ImplHandleNotification(tNodePointer node, uint32_t attribute, uint32_t index,
                                const nVXEvent::cIEventHeader& body, nVXEvent::cIAbstractBehaviorType* sender);
    bool ImplSupports(uint32_t iid) const;
    bool ImplInfiniteSpatialExtent(tConstNodePointer node) const;
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(tConstNodePointer node) const;
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(tConstNodePointer node, const nVXCompGeom::cAffineTransform& m) const;
    bool ImplIntersect(tConstNodePointer node, const nVXCompGeom::cILinear3& linear) const;
    bool ImplIntersect(tConstNodePointer node, const nVXCompGeom::cIBound& bound,
                       const nVXCompGeom::cAffineTransform& m) const;
    bool ImplNearerIntersection(tConstNodePointer node, float* t, const nVXCompGeom::cILinear3& linear) const;
    void ImplAddSelfToDisplayList(tNodePointer node, const cRenderQueryContext& context, uint8_t clipMask);

    void ImplSetRenderTargetSurface(tNodePointer node, const tSurface* color, const tSurface* depthStencil,
                                    float pixelAspect);
    void ImplSetRenderTargetSurfaces(tNodePointer node, uint32_t count, const tSurface* const* colors,
                                     const tSurface* depthStencil, float pixelAspect);
    void ImplSetRenderTargetTexture(tNodePointer node, const char* name, const cIRenderTargetTexture* texture);
    void ImplSetRenderTargetTexture(tNodePointer node, uint32_t handle);
    void ImplSetCompositingTargetSurface(tNodePointer node, const tSurface* color, const tSurface* depthStencil);
    void ImplSetRenderStrategyState(tNodePointer node, cIVXUnknown* state);
    void ImplSetRenderStrategy_DEPRECATED(tNodePointer node, cIDisplayListRenderStrategy* strategy);
    void ImplSetTargetBounded(tNodePointer node, cIBoundedNode* target);
    void ImplSetTargetBounded(tNodePointer node, cIBoundedNode* target, const nVXCompGeom::cPlane& plane,
                              uint32_t flags);
    uint32_t ImplNumRenderTargetSurfaces(tConstNodePointer node) const;
    tSurface* ImplRenderTargetSurface(tConstNodePointer node, uint32_t index) const;
    tSurface* ImplRenderTargetDepthStencilSurface(tConstNodePointer node) const;
    uint32_t ImplRenderTargetTextureHandle(tConstNodePointer) const { return mRenderTargetTexture.Handle(); }
    cIRenderTargetTexture* ImplRenderTargetTexture(tConstNodePointer node) const;
    tRenderTargetDef ImplRenderTargetDef(tConstNodePointer node) const;
    tSurface* ImplCompositingTargetSurface(tConstNodePointer node) const;
    tSurface* ImplCompositingTargetDepthStencilSurface(tConstNodePointer node) const;
    bool ImplRenderTargetSurfaceIsDefault(tConstNodePointer) const {
        return mNumRenderTargetSurfaces == 1 && mRenderTargetSurfaces[0] == nullptr;
    }
    bool ImplCompositingTargetSurfaceIsDefault(tConstNodePointer) const { return mCompositingSurface == nullptr; }
    cIVXUnknown* ImplRenderStrategyState(tConstNodePointer) const { return mRenderStrategyState.operator->(); }
    cIDisplayListRenderStrategy* ImplRenderStrategy_DEPRECATED(tConstNodePointer) const {
        return mRenderStrategy.operator->();
    }

    // The base block (the classes built on the mix-in write theirs around it).
    bool ImplReadFrom(tNodePointer node, cIVXPersistReader* reader);
    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplWriteTo(tConstNodePointer node, cIVXPersistWriter* writer) const;
    void InitClone(tConstNodePointer source, tNodePointer clone, cViewerRefNodeBaseImpl* cloneImpl, uint32_t mode,
                   cINodeCloneContext* context) const;

    // The projection plane carried into global space by the target's global transform.
    nVXCompGeom::cPlane GlobalProjectionPlane() const;

    cKJAutoRefCount<cIVisibilityQueryFilter> mVisibilityQueryFilter;
    cKJAutoRefCount<cIVXUnknown> mFrameCache;
    uint32_t mLastFrameNumber = 0xFFFFFFFF;
    uint32_t mNumRenderTargetSurfaces = 1;
    float mRenderTargetPixelAspect = 1.0f;
    cKJAutoRefCount<tSurface> mRenderTargetSurfaces[kMaxSurfaces];
    cKJAutoRefCount<tSurface> mRenderTargetDepthStencil;
    nKJSceneGraph::cTextureHandleRef mRenderTargetTexture;
    cKJAutoRefCount<tSurface> mCompositingSurface;
    cKJAutoRefCount<tSurface> mCompositingDepthStencil;
    cKJAutoRefCount<cIDisplayListRenderStrategy> mRenderStrategy;
    cKJAutoRefCount<cIVXUnknown> mRenderStrategyState;
    cIBoundedNode* mTargetBounded = nullptr;
    nVXCompGeom::cPlane mTargetBoundedProjectionPlane{nVXNumerics::cVector3f(0.0f), 0.0f};
    uint32_t mTargetFlags = 0;
    uint32_t mRenderType = 0;
    uint8_t mRenderGroupIDCompareMode = 2;
    cIViewerRefNodeBase::cClearValues mClearValues;
    // Counts the changes of the render target (surfaces and textures), so that derived caches can tell.
    uint32_t mTargetStamp = 0;
};

// The viewer reference node's views. The view records are brought up to date lazily by the
// const readers (ViewDefinitionEx), so they and the cached target are mutable.
//
// The block: type information ("cViewerRefNode", 0xDCA76DBB, 14), the base block, the view count and per
// view its record (version 12 and later) or a legacy viewer with its rotation and translation (10, 11).
//
// View indices at or beyond NumViews change nothing and the getters then give a default
// view; the block readers check the view and pass counts against the bytes left before resizing.
class cViewerRefNodeImpl : public cViewerRefNodeBaseImpl {
public:
    static constexpr uint32_t kTypeID = 0xDCA76DBB;
    static constexpr uint32_t kVersion = 14;
    static constexpr uint32_t kLegacyViewerIID = 0x9CA76DD7;
    static constexpr const char* kGroupName = "viewersGroup";

    using tNode = cViewerRefNode;
    using tViewNode = cIViewerRefNode*;
    using tConstViewNode = const cIViewerRefNode*;
    using cDefEx = cIViewerRefNode::cDefEx;
    using tVector = nVXNumerics::cVector3f;
    using tMatrix = nVXNumerics::cSqMatrix4f;

    void ImplRenderScene(tViewNode node);
    void ImplSetNumberOfViews(tViewNode node, uint32_t count);
    void ImplSetViewerRelativeTransform(tViewNode node, uint32_t view, const nVXCompGeom::cOrthogonalTransform& t);
    void ImplSetNumViewTargetCompositingPasses(tViewNode node, uint32_t view, uint32_t count);
    void ImplSetViewTargetCompositingPassMaterial(tViewNode node, uint32_t view, uint32_t pass, const char* name);
    void ImplSetViewportRect(tViewNode node, uint32_t view, float left, float top, float width, float height);
    void ImplSetCropWindow(tViewNode node, uint32_t view, float left, float top, float width, float height);
    void ImplSetForceSquarePixels(tViewNode node, uint32_t view, bool force);
    void ImplSetPixelAspectScale(tViewNode node, uint32_t view, float scale);
    void ImplSetFieldOfView(tViewNode node, uint32_t view, float fieldOfView);
    void ImplSetMinMaxZ(tViewNode node, uint32_t view, float minZ, float maxZ);
    void ImplSetNearFarClipPlanes(tViewNode node, uint32_t view, float nearClip, float farClip);
    void ImplSetCenterOfProjection(tViewNode node, uint32_t view, float x, float y);
    void ImplSetOrthographicViewVolume(tViewNode node, uint32_t view, float left, float right, float bottom,
                                       float top, float nearClip, float farClip);
    void ImplSetCameraToClipSpaceTransform(tViewNode node, uint32_t view, const tMatrix& transform);
    const cDefEx& ImplViewDefinition(tConstViewNode node, uint32_t view) const;
    nVXCompGeom::cOrthogonalTransform ImplCameraToGlobalSpaceTransform(tConstViewNode node, uint32_t view) const;
    tMatrix ImplClipToViewTargetSpaceTransform(tConstViewNode node, uint32_t view) const;
    tVector ImplProjectToViewTargetSpace(tConstViewNode node, const tVector& point, uint32_t view) const;
    tVector ImplProjectToClipSpace(tConstViewNode node, const tVector& point, uint32_t view) const;
    tVector ImplUnprojectFromViewTargetSpace(tConstViewNode node, const tVector& point, uint32_t view) const;
    tVector ImplUnprojectFromClipSpace(tConstViewNode node, const tVector& point, uint32_t view) const;
    void ImplAddElementsToDisplayList(tViewNode node, const cRenderQueryContext& context, uint8_t clipMask);

    void ImplWriteAttribute(tViewNode node, uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body);
    void ImplReadAttribute(tConstViewNode node, nVXEvent::cIEventHeader* body, uint32_t attribute,
                           uint32_t index) const;
    nVXEvent::cAttributeInfo ImplAttributeInfo(tConstViewNode node, uint32_t attribute) const;
    cICompositionTreeNode::tArrayAttributeNameSequence ImplArrayAttributeNames(tConstViewNode node,
                                                                              uint32_t attribute) const;
    bool ImplSupports(uint32_t iid) const;

    bool ImplReadFrom(tViewNode node, cIVXPersistReader* reader);
    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplWriteTo(tConstViewNode node, cIVXPersistWriter* writer) const;
    void InitClone(tConstViewNode source, tViewNode clone, cViewerRefNodeImpl* cloneImpl, uint32_t mode,
                   cINodeCloneContext* context) const;

    // The view brought up to date (the target aspect, then its projection); a default view for an index
    // at or beyond NumViews.
    const cDefEx& ViewDefinitionEx(tConstViewNode node, uint32_t view) const;
    // Caches the target and recomputes the aspect; a changed aspect marks every projection out of date.
    void UpdateViewTargetAspect(tConstViewNode node) const;
    // The view's camera-to-clip matrix from its fields (kind 2 leaves it alone).
    static void ComputeCameraToClipSpaceTransform(cDefEx& view);
    float ViewTargetAspect() const { return mViewTargetAspect; }

    mutable std::vector<cDefEx> mViews;

private:
    // The view record for a setter, or null past the end.
    cDefEx* Writable(uint32_t view);
    void Touch(uint32_t view);
    // The view's camera-to-global transform, with the spatial data refreshed first.
    nVXCompGeom::cOrthogonalTransform CameraToGlobal(tConstViewNode node, const cDefEx& view) const;
    // Begins, queries and ends every big enough view on the list.
    void AddViews(tViewNode node, cIDisplayList* list);

    // The global-to-view-target matrix of the last projected view, valid while the view's record, the
    // target and the node's global transform are those it was made with.
    struct cProjectionCache {
        bool valid = false;
        uint32_t view = 0;
        uint32_t viewStamp = 0;
        uint32_t targetStamp = 0;
        nVXCompGeom::cOrthogonalTransform global;
        tMatrix globalToTarget;
    };
    // Kept apart from the projection's fast path, so that the path needs no large frame.
    [[gnu::noinline]] void RebuildProjectionCache(tConstViewNode node, uint32_t view) const;
    // Bumped by every change of a view record or of the target aspect.
    void ViewsChanged() const { ++mViewStamp; }

    mutable cProjectionCache mProjectionCache;
    mutable uint32_t mViewStamp = 0;
    mutable float mViewTargetAspect = 0.0f;
    mutable uint32_t mCachedWidth = 0;
    mutable uint32_t mCachedHeight = 0;
    mutable float mCachedPixelAspect = 1.0f;
};

// The concrete viewer reference node (class id 0xDCA76DBB).
class cViewerRefNode final : public cViewerRefNodeT<cIViewerRefNode, cViewerRefNodeImpl> {
public:
    static constexpr uint32_t kCLSID = 0xDCA76DBB;

    cViewerRefNode();
    uint32_t AddRef() override { return cViewerRefNodeT::AddRef(); }
    uint32_t Release() override { return cViewerRefNodeT::Release(); }
    tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const override;

    cViewerRefNodeImpl& Impl() { return mImpl; }
    const cViewerRefNodeImpl& Impl() const { return mImpl; }
};

// Walks the per-view entries of a viewer attribute; every position yields the same pair.
class cViewerRefAttributeNameIterator final : public cIVXRandomAccessIterator<cArrayAttributeEntryName> {
public:
    cViewerRefAttributeNameIterator(int32_t index, const char* groupName, const char* memberName)
        : mIndex(index), mGroupName(groupName), mMemberName(memberName) {}

    static void* operator new(size_t size);
    static void operator delete(void* memory);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    cViewerRefAttributeNameIterator* Clone() const override;
    bool Equal(const cIVXIterator<cArrayAttributeEntryName>* other) const override;
    cArrayAttributeEntryName Current() const override { return {mGroupName, mMemberName}; }
    void Next() override { ++mIndex; }
    void Prev() override { --mIndex; }
    void Advance(int32_t count) override { mIndex += count; }
    cArrayAttributeEntryName Element(int32_t) const override { return Current(); }

    int32_t Index() const { return mIndex; }

private:
    ~cViewerRefAttributeNameIterator() = default;

    uint32_t mRefCount = 0;
    int32_t mIndex;
    const char* mGroupName;
    const char* mMemberName;
};

// The recursive viewer: one extra view inside the current one, from the node's transform or
// mirrored across its target's projection plane, clipped there and fitted to the target's extent.
//
// The block: type information ("cViewerRefNodeRecursive", 0x0C152B8E, 1), the base block, the pass count
// and the pass materials.
//
// MirrorView normalises the plane first, and a zero normal adds no view; a fitted
// extent of zero width or height adds nothing before S and T are built; the pass count is checked against
// the bytes left before resizing.
class cViewerRefNodeRecursiveImpl : public cViewerRefNodeBaseImpl {
public:
    static constexpr uint32_t kTypeID = 0x0C152B8E;
    static constexpr uint32_t kVersion = 1;
    // The float 0x2F03126F.
    static constexpr float kClipThreshold = 1.1920929e-10f;

    using tNode = cViewerRefNodeRecursive;
    using tRecursiveNode = cIViewerRefNodeRecursive*;
    using tConstRecursiveNode = const cIViewerRefNodeRecursive*;
    using tMatrix = nVXNumerics::cSqMatrix4f;

    cViewerRefNodeRecursiveImpl();
    virtual ~cViewerRefNodeRecursiveImpl();
    cViewerRefNodeRecursiveImpl(const cViewerRefNodeRecursiveImpl&) = delete;
    cViewerRefNodeRecursiveImpl& operator=(const cViewerRefNodeRecursiveImpl&) = delete;

    virtual tMatrix ClipToViewTargetSpaceTransform(tConstRecursiveNode node) const;

    void ImplAddElementsToDisplayList(tRecursiveNode node, const cRenderQueryContext& context, uint8_t clipMask);
    void ImplSetNumViewTargetCompositingPasses(tRecursiveNode node, uint32_t count);
    void ImplSetViewTargetCompositingPassMaterial(tRecursiveNode node, uint32_t pass, const char* name);
    bool ImplSupports(uint32_t iid) const;

    bool ImplReadFrom(tRecursiveNode node, cIVXPersistReader* reader);
    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplWriteTo(tConstRecursiveNode node, cIVXPersistWriter* writer) const;
    void InitClone(tConstRecursiveNode source, tRecursiveNode clone, cViewerRefNodeRecursiveImpl* cloneImpl,
                   uint32_t mode, cINodeCloneContext* context) const;

    // X (global to camera) followed by the reflection across P (a global plane), flipped left to right.
    // False, with nothing written, for a plane of zero normal.
    static bool MirrorView(nVXCompGeom::cAffineTransform* out, const nVXCompGeom::cAffineTransform& x,
                           const nVXCompGeom::cPlane& plane);
    // M with its near plane moved onto P (global), R the mirrored global-to-camera transform.
    static tMatrix ClipAtPlane(const tMatrix& m, const nVXCompGeom::cAffineTransform& r,
                               const nVXCompGeom::cPlane& plane);

    std::vector<nKJSceneGraph::cMaterialHandleRef> mPassMaterials;
    uint32_t mPartIndexBase = 0;
    uint32_t mReservedPartIndices = 0;
};

// The concrete recursive viewer (class id 0x0C152B8E).
class cViewerRefNodeRecursive final
    : public cViewerRefNodeRecursiveT<cIViewerRefNodeRecursive, cViewerRefNodeRecursiveImpl> {
public:
    static constexpr uint32_t kCLSID = 0x0C152B8E;

    uint32_t AddRef() override { return cViewerRefNodeRecursiveT::AddRef(); }
    uint32_t Release() override { return cViewerRefNodeRecursiveT::Release(); }

    cViewerRefNodeRecursiveImpl& Impl() { return mImpl; }
    const cViewerRefNodeRecursiveImpl& Impl() const { return mImpl; }
};

// Shared by the viewer sources: the material names of the pass handles as written ("*scope!mat" becomes
// "mat"), and the handles of names read (relocated into the reader's namespace).
namespace nViewerBlock {
// The bytes left in the reader's record, or UINT64_MAX when unknown.
uint64_t RemainingBytes(cIVXPersistReader* reader);
// The count, or fewer when the record cannot hold that many items of the size.
bool CountFits(cIVXPersistReader* reader, uint32_t count, uint32_t itemSize);
bool WritePassMaterials(cIVXPersistWriter* writer, const std::vector<nKJSceneGraph::cMaterialHandleRef>& materials);
// False when the count does not fit the bytes left.
bool ReadPassMaterials(cIVXPersistReader* reader, std::vector<nKJSceneGraph::cMaterialHandleRef>& materials);
// The boolean property, or the fallback without the property or the manager.
bool BoolProperty(const char* key, bool fallback);
// The scene graph's display list, asked of the service at each use as the shapes and shape reference nodes
// do (the scene utilities' process-wide copy would outlive a display list that is replaced); null without it.
cIDisplayList* CurrentDisplayList();
} // namespace nViewerBlock

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecViewerRefNode();
uint32_t VXCOM_nVXSceneGraph_cViewerRefNodeCLSID();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecViewerRefNodeRecursive();
uint32_t VXCOM_nVXSceneGraph_cViewerRefNodeRecursiveCLSID();
