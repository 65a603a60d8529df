/*
 * Connects the virtual functions of the viewer interfaces to a mix-in that holds the state and
 * does the work. A virtual call arrives at one of these levels and is passed to the matching Impl
 * operation with the node as first argument, or reads or writes a mix-in field directly. The base
 * level serves both kinds of viewer; the other two add an interface id, cloning and their own pass
 * or view operations. QueryInterface tries the most derived level first and falls through level by
 * level. Both Clone functions share CloneViewer and differ in the id they ask a context for.
 */
#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXSqMatrix.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"

namespace nVXGraphic4 {
// A declaration is enough here, since surfaces are only passed on as pointers.
class cISurface;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

class cIDisplayListRenderStrategy;
class cIRenderTargetTexture;
// Pointers to these need no definition, but the casts from `this` further down do. The casts are
// checked when a template is instantiated, so the full interfaces must be included by then.
class cIViewerRefNodeBase;
class cIViewerRefNode;

// The viewer-base level of a node class, over Interface (cIViewerRefNode or cIViewerRefNodeRecursive) and
// Impl, a viewer mix-in. Its constructor sets mask bit 8 and clears bit 11 after the renderable level's
// bits, so a viewer stays out of spatial partitioning until something includes it. The mix-in provides:
// - the fields mVisibilityQueryFilter (a counted cIVisibilityQueryFilter), mFrameCache (a counted
//   cIVXUnknown, made with the mix-in), mTargetBounded (a cIBoundedNode pointer),
//   mTargetBoundedProjectionPlane, mTargetFlags, mRenderType, mRenderGroupIDCompareMode (2 at first) and
//   mClearValues (Interface::cClearValues);
// - an Impl operation for each operation below that it forwards, each taking the node first.
template <class Interface, class Impl> class cViewerRefNodeBaseT : public cRenderableNodeT<Interface, Impl> {
public:
    // The interface is only declared above, so its id is held as a constant of the template. It
    // has to equal the id callers pass to QueryInterface.
    static constexpr uint32_t kViewerRefNodeBaseIID = 0x0C0C0C0B;

    using tRenderableBase = cRenderableNodeT<Interface, Impl>;
    using tBehaviorBase = typename tRenderableBase::tBehaviorBase;
    using tClearValues = typename Interface::cClearValues;
    using tRenderTargetDef = typename Interface::cRenderTargetDef;
    using tSurface = nVXGraphic4::cISurface;

    // The lower constructors have already run, so these two calls have the last word on their
    // bits. A mask of 0x801 arriving here would leave as 0x101: bit 8 (0x100) is added and bit 11
    // (0x800) is removed. A class derived from this level can still change them in its own
    // constructor.
    cViewerRefNodeBaseT() {
        this->SetMaskBit(cICompositionTreeNode::kViewerRefNodeBaseMaskBit, true);
        this->SetMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit, false);
    }
    ~cViewerRefNodeBaseT() override = default;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        // The pointer is cast before it goes into the void pointer because the caller reads it
        // back as exactly this interface, whose address may differ from that of the node.
        if (iid == kViewerRefNodeBaseIID) {
            *out = static_cast<cIViewerRefNodeBase*>(this);
            // The reference belongs to the caller, who must release it.
            this->AddRef();
            return true;
        }
        return tRenderableBase::QueryInterface(iid, out);
    }
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override {
        // The qualified call is not virtual: it runs the behavior base's handling once and does
        // not come back here. The mix-in follows, so it sees the state that the base handling
        // left.
        tBehaviorBase::HandleNotification(attribute, index, body, sender);
        this->mImpl.ImplHandleNotification(this, attribute, index, body, sender);
    }
    // The call is not qualified with a mix-in class, unlike those of the transform level, so the
    // version found is the one of Impl itself. A mix-in that declares its own ImplSupports hides
    // the inherited one and must pass on the ids it does not know.
    bool Supports(uint32_t iid) const override { return this->mImpl.ImplSupports(iid); }
    // The traversal picks its action by the function called here, so a viewer arrives as a viewer
    // without a type test. A level that needs a different entry must override both this and the
    // read-only form.
    void TraverseNode(cICompositionTreeTraversal* traversal) override {
        traversal->TraverseViewerRefBase(static_cast<cIViewerRefNodeBase*>(this));
    }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseViewerRefBase(static_cast<const cIViewerRefNodeBase*>(this));
    }

    // The mix-in is a member of the node, not one of its bases, so `this` is handed over to let it
    // reach the node's own functions. The same holds for the other forwarded operations.
    bool InfiniteSpatialExtent() const override { return this->mImpl.ImplInfiniteSpatialExtent(this); }
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override { return this->mImpl.ImplNodeBoundingBox(this); }
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform& m) const override {
        return this->mImpl.ImplNodeBoundingBox(this, m);
    }
    bool Intersect(const nVXCompGeom::cILinear3& linear) const override {
        return this->mImpl.ImplIntersect(this, linear);
    }
    bool Intersect(const nVXCompGeom::cIBound& bound, const nVXCompGeom::cAffineTransform& m) const override {
        return this->mImpl.ImplIntersect(this, bound, m);
    }
    // The pointer `t` goes to the mix-in as it is. Nothing here sets it when there is no hit, so a
    // caller should rely on the returned flag first.
    bool NearerIntersection(float* t, const nVXCompGeom::cILinear3& linear) const override {
        return this->mImpl.ImplNearerIntersection(this, t, linear);
    }
    void AddSelfToDisplayList(const cRenderQueryContext& context, uint8_t clipMask) override {
        this->mImpl.ImplAddSelfToDisplayList(this, context, clipMask);
    }

    // These accessors work on the mix-in's fields directly. The setters take a value as given,
    // without a range check, and send no notification.
    uint8_t RenderGroupIDCompareMode() const override { return this->mImpl.mRenderGroupIDCompareMode; }
    void SetRenderGroupIDCompareMode(uint8_t mode) override { this->mImpl.mRenderGroupIDCompareMode = mode; }
    uint32_t RenderType() const override { return this->mImpl.mRenderType; }
    void SetRenderType(uint32_t renderType) override { this->mImpl.mRenderType = renderType; }
    // The field is a plain pointer, so no reference is added for the caller. Changes go through
    // ImplSetTargetBounded, which gives the mix-in the chance to do more than store it.
    cIBoundedNode* TargetBounded() const override { return this->mImpl.mTargetBounded; }
    const nVXCompGeom::cPlane& TargetBoundedProjectionPlane() const override {
        return this->mImpl.mTargetBoundedProjectionPlane;
    }
    uint32_t TargetFlags() const override { return this->mImpl.mTargetFlags; }
    // The raw pointer is taken out of the counted one without adding a reference. A caller who
    // keeps it beyond the life of the node must add its own.
    cIVXUnknown* FrameCache() const override { return this->mImpl.mFrameCache.operator->(); }
    cIVisibilityQueryFilter* VisibilityQueryFilter() const override {
        return this->mImpl.mVisibilityQueryFilter.operator->();
    }
    // The held filter again changes nothing; otherwise the new one is held before the old one goes.
    void SetVisibilityQueryFilter(cIVisibilityQueryFilter* filter) override {
        // The comparison is between raw pointers, so two different filters that behave alike still
        // count as a change.
        if (filter != this->mImpl.mVisibilityQueryFilter.operator->()) {
            this->mImpl.mVisibilityQueryFilter = filter;
        }
    }
    // The whole structure is copied out, so a later SetClearValues does not alter what the caller
    // holds. `values` must point to storage, as it is written without a test.
    void ClearValues(tClearValues* values) const override { *values = this->mImpl.mClearValues; }
    void SetClearValues(const tClearValues& values) override { this->mImpl.mClearValues = values; }

    void SetRenderTargetSurface(const tSurface* color, const tSurface* depthStencil, float pixelAspect) override {
        this->mImpl.ImplSetRenderTargetSurface(this, color, depthStencil, pixelAspect);
    }
    // `count` and the pointer array travel together and are not examined here. The array holds
    // pointers, so replacing one later in the caller's array does not by itself reach the node.
    void SetRenderTargetSurfaces(uint32_t count, const tSurface* const* colors, const tSurface* depthStencil,
                                 float pixelAspect) override {
        this->mImpl.ImplSetRenderTargetSurfaces(this, count, colors, depthStencil, pixelAspect);
    }
    void SetRenderTargetTexture(const char* name, const cIRenderTargetTexture* texture) override {
        this->mImpl.ImplSetRenderTargetTexture(this, name, texture);
    }
    // The two texture forms differ in their number of arguments, so overload resolution cannot
    // confuse a handle with a name. The mix-in must offer both under one name.
    void SetRenderTargetTexture(uint32_t textureHandle) override {
        this->mImpl.ImplSetRenderTargetTexture(this, textureHandle);
    }
    void SetCompositingTargetSurface(const tSurface* color, const tSurface* depthStencil) override {
        this->mImpl.ImplSetCompositingTargetSurface(this, color, depthStencil);
    }
    void SetRenderStrategyState(cIVXUnknown* state) override { this->mImpl.ImplSetRenderStrategyState(this, state); }
    void SetRenderStrategy_DEPRECATED(cIDisplayListRenderStrategy* strategy) override {
        this->mImpl.ImplSetRenderStrategy_DEPRECATED(this, strategy);
    }
    // This form supplies no plane or flags of its own; what becomes of the stored ones is decided
    // by the mix-in's overload without them.
    void SetTargetBounded(cIBoundedNode* target) override { this->mImpl.ImplSetTargetBounded(this, target); }
    void SetTargetBounded(cIBoundedNode* target, const nVXCompGeom::cPlane& projectionPlane,
                          uint32_t flags) override {
        this->mImpl.ImplSetTargetBounded(this, target, projectionPlane, flags);
    }
    uint32_t NumRenderTargetSurfaces() const override { return this->mImpl.ImplNumRenderTargetSurfaces(this); }
    // The index is passed on unchecked, so any bound on it has to be kept by the mix-in.
    // NumRenderTargetSurfaces asks the same mix-in for the count.
    tSurface* RenderTargetSurface(uint32_t index) const override {
        return this->mImpl.ImplRenderTargetSurface(this, index);
    }
    tSurface* RenderTargetDepthStencilSurface() const override {
        return this->mImpl.ImplRenderTargetDepthStencilSurface(this);
    }
    uint32_t RenderTargetTextureHandle() const override { return this->mImpl.ImplRenderTargetTextureHandle(this); }
    cIRenderTargetTexture* RenderTargetTexture() const override { return this->mImpl.ImplRenderTargetTexture(this); }
    tRenderTargetDef RenderTargetDef() const override { return this->mImpl.ImplRenderTargetDef(this); }
    tSurface* CompositingTargetSurface() const override { return this->mImpl.ImplCompositingTargetSurface(this); }
    tSurface* CompositingTargetDepthStencilSurface() const override {
        return this->mImpl.ImplCompositingTargetDepthStencilSurface(this);
    }
    bool RenderTargetSurfaceIsDefault() const override { return this->mImpl.ImplRenderTargetSurfaceIsDefault(this); }
    bool CompositingTargetSurfaceIsDefault() const override {
        return this->mImpl.ImplCompositingTargetSurfaceIsDefault(this);
    }
    cIVXUnknown* RenderStrategyState() const override { return this->mImpl.ImplRenderStrategyState(this); }
    cIDisplayListRenderStrategy* RenderStrategy_DEPRECATED() const override {
        return this->mImpl.ImplRenderStrategy_DEPRECATED(this);
    }

    // The block layout belongs entirely to the mix-in. The three operations must agree: what
    // ImplWriteTo puts out, starting with its type information, is what ImplReadFrom has to take
    // in, in the same order.
    bool ReadFrom(cIVXPersistReader* reader) override { return this->mImpl.ImplReadFrom(this, reader); }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override { return this->mImpl.ImplWriteTo(this, writer); }

protected:
    // The Clone of both viewer levels: the concrete class Impl::tNode, or the context's counterpart asked
    // for as iid; the mix-in's copy unless the mode is blank.
    void CloneViewer(uint32_t mode, uint32_t cloneIID, uint32_t iid, void** out, cINodeCloneContext* context) const {
        using tNode = typename Impl::tNode;
        // The counted pointer owns the copy from here on, so an early return cannot leak it.
        cKJAutoRefCount<tNode> copy;
        if (context == nullptr) {
            // Impl::tNode is looked up only when the template is instantiated, which lets a mix-in
            // name a node class that is defined after it.
            copy = new tNode();
        } else {
            cKJAutoRefCount<cICompositionTreeNode> counterpart;
            // A context that has no counterpart for this node ends the clone here, with `out` not
            // written. Returning quietly is the only sign, so callers should set `out` to null
            // beforehand and test it.
            if (!context->GetClonedPointerReference(this, cloneIID, counterpart.AsPPVoidParam())) {
                return;
            }
            // The counterpart comes as a tree node and the mix-in's copy needs the concrete class.
            // The dynamic cast makes the check at run time: a counterpart of another class gives
            // null and the clone ends, where a static cast would go on with a wrong pointer.
            copy = dynamic_cast<tNode*>(counterpart.operator->());
            if (copy == nullptr) {
                return;
            }
        }
        // In blank mode the node keeps its present state: constructor values for a new one, and
        // whatever it already held for a counterpart from the context.
        if (mode != kCloneBlank) {
            // The target is passed twice, as a node and as its mix-in, so the copy can fill the
            // fields directly and still call functions of the node.
            this->mImpl.InitClone(this, copy.operator->(), &copy->ImplPart(), mode, context);
        }
        HandOutClone(copy.operator->(), iid, out);
    }
};

// The viewer-reference level, over cIViewerRefNode and its mix-in, which adds the field mViews (a
// std::vector of view definitions) and the Impl form of each view operation, taking the node and the view
// index. Destroying the node drops every view (ImplSetNumberOfViews with 0) before the lower levels go.
template <class Interface, class Impl> class cViewerRefNodeT : public cViewerRefNodeBaseT<Interface, Impl> {
public:
    static constexpr uint32_t kViewerRefNodeIID = 0x5CA76DB6;

    using tViewerBase = cViewerRefNodeBaseT<Interface, Impl>;
    using tDefEx = typename Interface::cDefEx;
    using tVector = nVXNumerics::cVector3f;

    // The views must go while the mix-in and the lower levels still exist. At this point the
    // concrete class is already destroyed, so virtual calls that the mix-in makes on the node
    // reach this level or a lower one, never an override further up.
    ~cViewerRefNodeT() override { this->mImpl.ImplSetNumberOfViews(this, 0); }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        // Only this level's own id is answered here; the viewer base's id and the lower ones are
        // found by the call at the end. Without that call the node would lose its other
        // interfaces.
        if (iid == kViewerRefNodeIID) {
            *out = static_cast<cIViewerRefNode*>(this);
            this->AddRef();
            return true;
        }
        return tViewerBase::QueryInterface(iid, out);
    }
    // Writing, reading and describing attributes all go to the mix-in with the id and, where there
    // is one, the index untouched. An attribute added to one of the three operations normally
    // needs an entry in the others.
    void WriteAttribute(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        this->mImpl.ImplWriteAttribute(this, attribute, index, body);
    }
    void ReadAttribute(nVXEvent::cIEventHeader* body, uint32_t attribute, uint32_t index) const override {
        this->mImpl.ImplReadAttribute(this, body, attribute, index);
    }
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override {
        return this->mImpl.ImplAttributeInfo(this, attribute);
    }
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override {
        // Passing this level's id makes the context look for a counterpart that is a viewer
        // reference, while `iid` stays the interface the caller wants back. The two may differ.
        this->CloneViewer(mode, kViewerRefNodeIID, iid, out, context);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.ImplSupports(iid); }
    // Replaces the base level's entry, so a traversal meets this node as a full viewer reference
    // and can use its views.
    void TraverseNode(cICompositionTreeTraversal* traversal) override {
        traversal->TraverseViewerRef(static_cast<cIViewerRefNode*>(this));
    }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseViewerRef(static_cast<const cIViewerRefNode*>(this));
    }
    // The clip mask is handed on as received; nothing at this level narrows or clears it.
    void AddElementsToDisplayList(const cRenderQueryContext& context, uint8_t clipMask) override {
        this->mImpl.ImplAddElementsToDisplayList(this, context, clipMask);
    }

    // The count is taken from the vector and not kept separately, so it cannot drift from the
    // views that exist. With three views the indices are 0, 1 and 2.
    uint32_t NumViews() const override { return static_cast<uint32_t>(this->mImpl.mViews.size()); }
    void RenderScene() override { this->mImpl.ImplRenderScene(this); }
    // The destructor uses the same mix-in operation with 0, so releasing a view's resources
    // belongs there and also covers shrinking.
    void SetNumberOfViews(uint32_t count) override { this->mImpl.ImplSetNumberOfViews(this, count); }
    // The view setters from here on pass the index on without comparing it with NumViews. Set the
    // number of views first and stay below it; any handling of a larger index is up to the mix-in.
    void SetViewerRelativeTransform(uint32_t view, const nVXCompGeom::cOrthogonalTransform& transform) override {
        this->mImpl.ImplSetViewerRelativeTransform(this, view, transform);
    }
    void SetNumViewTargetCompositingPasses(uint32_t view, uint32_t count) override {
        this->mImpl.ImplSetNumViewTargetCompositingPasses(this, view, count);
    }
    // Two indices in a fixed order: the view, then the pass within that view. Both are uint32_t,
    // so the compiler cannot catch a swap. The material text is handed on as the caller's pointer
    // and must stay valid during the call.
    void SetViewTargetCompositingPassMaterial(uint32_t view, uint32_t pass, const char* material) override {
        this->mImpl.ImplSetViewTargetCompositingPassMaterial(this, view, pass, material);
    }
    // The last two values are sizes, not edges: left 0.25 with width 0.5 ends at 0.75.
    void SetViewportRect(uint32_t view, float left, float top, float width, float height) override {
        this->mImpl.ImplSetViewportRect(this, view, left, top, width, height);
    }
    void SetCropWindow(uint32_t view, float left, float top, float width, float height) override {
        this->mImpl.ImplSetCropWindow(this, view, left, top, width, height);
    }
    void SetForceSquarePixels(uint32_t view, bool force) override {
        this->mImpl.ImplSetForceSquarePixels(this, view, force);
    }
    void SetPixelAspectScale(uint32_t view, float scale) override {
        this->mImpl.ImplSetPixelAspectScale(this, view, scale);
    }
    // The angle is passed on without conversion, so it has to be in the unit the mix-in expects.
    void SetFieldOfView(uint32_t view, float fieldOfView) override {
        this->mImpl.ImplSetFieldOfView(this, view, fieldOfView);
    }
    // The pair is neither sorted nor checked here. It is separate from the clip planes below: the
    // two setters call different mix-in operations.
    void SetMinMaxZ(uint32_t view, float minZ, float maxZ) override {
        this->mImpl.ImplSetMinMaxZ(this, view, minZ, maxZ);
    }
    void SetNearFarClipPlanes(uint32_t view, float nearClip, float farClip) override {
        this->mImpl.ImplSetNearFarClipPlanes(this, view, nearClip, farClip);
    }
    void SetCenterOfProjection(uint32_t view, float x, float y) override {
        this->mImpl.ImplSetCenterOfProjection(this, view, x, y);
    }
    // Here the values are edges, in the order left, right, bottom, top, unlike the rectangles
    // above: left 1 and right 3 span a width of 2. Six floats in a row convert silently when
    // swapped, so the order needs care at each call.
    void SetOrthographicViewVolume(uint32_t view, float left, float right, float bottom, float top, float nearClip,
                                   float farClip) override {
        this->mImpl.ImplSetOrthographicViewVolume(this, view, left, right, bottom, top, nearClip, farClip);
    }
    void SetCameraToClipSpaceTransform(uint32_t view, const nVXNumerics::cSqMatrix4f& transform) override {
        this->mImpl.ImplSetCameraToClipSpaceTransform(this, view, transform);
    }
    // The result is a reference and not a copy. Resizing the vector of views can move or destroy
    // its elements, so take a copy of what must outlast a change in the number of views.
    const tDefEx& ViewDefinition(uint32_t view) const override { return this->mImpl.ImplViewDefinition(this, view); }
    // Returned by value, so the result stays valid after the node changes but does not follow the
    // change.
    nVXCompGeom::cOrthogonalTransform CameraToGlobalSpaceTransform(uint32_t view) const override {
        return this->mImpl.ImplCameraToGlobalSpaceTransform(this, view);
    }
    nVXNumerics::cSqMatrix4f ClipToViewTargetSpaceTransform(uint32_t view) const override {
        return this->mImpl.ImplClipToViewTargetSpaceTransform(this, view);
    }
    // The point comes before the view here and in the three conversions below, while the setters
    // take the view first. The mix-in operations keep that same order after the node.
    tVector ProjectToViewTargetSpace(const tVector& point, uint32_t view) const override {
        return this->mImpl.ImplProjectToViewTargetSpace(this, point, view);
    }
    tVector ProjectToClipSpace(const tVector& point, uint32_t view) const override {
        return this->mImpl.ImplProjectToClipSpace(this, point, view);
    }
    tVector UnprojectFromViewTargetSpace(const tVector& point, uint32_t view) const override {
        return this->mImpl.ImplUnprojectFromViewTargetSpace(this, point, view);
    }
    tVector UnprojectFromClipSpace(const tVector& point, uint32_t view) const override {
        return this->mImpl.ImplUnprojectFromClipSpace(this, point, view);
    }
};

// The recursive-viewer level, over cIViewerRefNodeRecursive and its mix-in. Its attributes are the
// transform level's and the renderable level's; traversals enter it at TraverseViewerRefBase.
template <class Interface, class Impl>
class cViewerRefNodeRecursiveT : public cViewerRefNodeBaseT<Interface, Impl> {
public:
    // There are no view definitions at this level, hence no view index in its operations and no
    // destructor that drops views.
    static constexpr uint32_t kViewerRefNodeRecursiveIID = 0x0C152B84;

    using tViewerBase = cViewerRefNodeBaseT<Interface, Impl>;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        // The cast goes to Interface, as no other type is named here for this id. It is right only
        // while the template is used over the interface that the id stands for.
        if (iid == kViewerRefNodeRecursiveIID) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return true;
        }
        return tViewerBase::QueryInterface(iid, out);
    }
    // The recursive id is used for the context lookup, so a counterpart that does not answer to it
    // ends the clone without a result.
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override {
        this->CloneViewer(mode, kViewerRefNodeRecursiveIID, iid, out, context);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.ImplSupports(iid); }
    // The base level passes on only AddSelfToDisplayList; this second step is supplied separately
    // by each of the two viewer levels.
    void AddElementsToDisplayList(const cRenderQueryContext& context, uint8_t clipMask) override {
        this->mImpl.ImplAddElementsToDisplayList(this, context, clipMask);
    }
    // The count applies to the node as a whole. Code shared with the other viewer kind must leave
    // out the view argument here.
    void SetNumViewTargetCompositingPasses(uint32_t count) override {
        this->mImpl.ImplSetNumViewTargetCompositingPasses(this, count);
    }
    // With no view in front, the first argument is the pass. It is not compared with the count set
    // above, so set the count first and keep the index below it.
    void SetViewTargetCompositingPassMaterial(uint32_t pass, const char* material) override {
        this->mImpl.ImplSetViewTargetCompositingPassMaterial(this, pass, material);
    }
};

} // namespace nVXSceneGraph
