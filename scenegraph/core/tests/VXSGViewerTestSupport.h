/*
 * Supplies two concrete viewer nodes for tests, each a viewer level laid over a mix-in that
 * records instead of rendering. The node forwards an operation to the matching Impl function of
 * its mImpl, which stores a field, notes the call or answers a fixed value. A common base mix-in
 * covers what both kinds need, and the non-recursive one adds the operations on single views. The
 * trace belongs to the caller and must outlive the node, because destruction writes to it too.
 */
#pragma once

#include <string>
#include <vector>

#include "framework/KJUnknownImplT.h"
#include "scenegraph/core/VXSGViewerRefNodeT.h"
#include "scenegraph/core/tests/VXSGRefNodeTestSupport.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

// Viewer nodes over mix-ins that hold the fields the viewer levels read and note each forwarded call in
// a trace; the surfaces, textures and strategies are not reached.
namespace nVXSGViewerTest {

using nVXSceneGraph::cIViewerRefNode;
using nVXSceneGraph::cIViewerRefNodeBase;
using nVXSceneGraph::cIViewerRefNodeRecursive;
using vx::testing::EventTrace;
using tSurface = nVXGraphic4::cISurface;

// A counted object that stands for the frame cache.
class cStandInFrameCache : public cKJUnknownImplT<cIVXUnknown> {};

// The base class depends on tInterface, so Note has to be called through this->; otherwise the
// compiler would not look for it there.
template <class tInterface> class cRecordingViewerBaseImplT : public nVXSGRefNodeTest::cRecordingRefImplT<tInterface> {
public:
    using tNodePointer = nVXSceneGraph::cIRenderableNode*;
    using tConstNodePointer = const nVXSceneGraph::cIRenderableNode*;

    // Only flags and z are set here; the other clear values keep what cClearValues gives them. The
    // tests expect these values, and the compare mode 2 below, of a new viewer.
    cRecordingViewerBaseImplT() : mFrameCache(new cStandInFrameCache()) {
        mClearValues.flags = 3;
        mClearValues.z = 1.0f;
    }
    ~cRecordingViewerBaseImplT() { this->Note("mix-in gone"); }

    bool ImplInfiniteSpatialExtent(tConstNodePointer) const { return false; }
    void ImplSetRenderTargetSurface(tNodePointer, const tSurface*, const tSurface*, float) { this->Note("target"); }
    void ImplSetRenderTargetSurfaces(tNodePointer, uint32_t, const tSurface* const*, const tSurface*, float) {
        this->Note("targets");
    }
    void ImplSetRenderTargetTexture(tNodePointer, const char*, const nVXSceneGraph::cIRenderTargetTexture*) {
        this->Note("texture");
    }
    void ImplSetRenderTargetTexture(tNodePointer, uint32_t) { this->Note("texture handle"); }
    void ImplSetCompositingTargetSurface(tNodePointer, const tSurface*, const tSurface*) { this->Note("compositing"); }
    void ImplSetRenderStrategyState(tNodePointer, cIVXUnknown*) { this->Note("strategy state"); }
    void ImplSetRenderStrategy_DEPRECATED(tNodePointer, nVXSceneGraph::cIDisplayListRenderStrategy*) {
        this->Note("strategy");
    }
    // This form changes the target alone, so a plane and flags given earlier through the longer
    // form stay in place.
    void ImplSetTargetBounded(tNodePointer, nVXSceneGraph::cIBoundedNode* target) { mTargetBounded = target; }
    void ImplSetTargetBounded(tNodePointer, nVXSceneGraph::cIBoundedNode* target, const nVXCompGeom::cPlane& plane,
                              uint32_t flags) {
        mTargetBounded = target;
        mTargetBoundedProjectionPlane = plane;
        mTargetFlags = flags;
    }
    // From here the getters answer with fixed values and do not look at what a setter was given;
    // those setters can be checked only through the trace.
    uint32_t ImplNumRenderTargetSurfaces(tConstNodePointer) const { return 0; }
    tSurface* ImplRenderTargetSurface(tConstNodePointer, uint32_t) const { return nullptr; }
    tSurface* ImplRenderTargetDepthStencilSurface(tConstNodePointer) const { return nullptr; }
    uint32_t ImplRenderTargetTextureHandle(tConstNodePointer) const { return 0; }
    nVXSceneGraph::cIRenderTargetTexture* ImplRenderTargetTexture(tConstNodePointer) const { return nullptr; }
    cIViewerRefNodeBase::cRenderTargetDef ImplRenderTargetDef(tConstNodePointer) const { return {}; }
    tSurface* ImplCompositingTargetSurface(tConstNodePointer) const { return nullptr; }
    tSurface* ImplCompositingTargetDepthStencilSurface(tConstNodePointer) const { return nullptr; }
    bool ImplRenderTargetSurfaceIsDefault(tConstNodePointer) const { return true; }
    bool ImplCompositingTargetSurfaceIsDefault(tConstNodePointer) const { return true; }
    cIVXUnknown* ImplRenderStrategyState(tConstNodePointer) const { return nullptr; }
    nVXSceneGraph::cIDisplayListRenderStrategy* ImplRenderStrategy_DEPRECATED(tConstNodePointer) const {
        return nullptr;
    }
    // The number noted here is the pass count. cRecordingViewerImpl notes the view index under the
    // same word, so "passes 2" means two passes from this mix-in but view 2 from that one.
    void ImplSetNumViewTargetCompositingPasses(tNodePointer, uint32_t count) {
        this->Note("passes " + std::to_string(count));
    }
    void ImplSetViewTargetCompositingPassMaterial(tNodePointer, uint32_t pass, const char*) {
        this->Note("pass material " + std::to_string(pass));
    }
    // Each level adds its own id and passes the others down to the next.
    bool ImplSupports(uint32_t iid) const {
        return iid == cIViewerRefNodeBase::kIID || nVXSGRefNodeTest::cRecordingRefImplT<tInterface>::ImplSupports(iid);
    }

    cKJAutoRefCount<nVXSceneGraph::cIVisibilityQueryFilter> mVisibilityQueryFilter;
    cKJAutoRefCount<cIVXUnknown> mFrameCache;
    // A plain pointer that holds no reference, so whoever sets the target must keep it alive as
    // long as it may be used.
    nVXSceneGraph::cIBoundedNode* mTargetBounded = nullptr;
    nVXCompGeom::cPlane mTargetBoundedProjectionPlane;
    uint32_t mTargetFlags = 0;
    uint32_t mRenderType = 0;
    uint8_t mRenderGroupIDCompareMode = 2;
    cIViewerRefNodeBase::cClearValues mClearValues;
};

// Declared ahead because each mix-in names its node type as tNode, while the node needs the
// complete mix-in for its mImpl member.
class cTestViewer;
class cTestRecursiveViewer;

class cRecordingViewerImpl : public cRecordingViewerBaseImplT<cIViewerRefNode> {
public:
    using tNode = cTestViewer;
    using tVector = nVXNumerics::cVector3f;

    void ImplRenderScene(tNodePointer) { Note("render"); }
    // Growing adds default definitions and keeps the earlier ones, shrinking drops the tail, and
    // 0, which the node asks for on destruction, empties the list.
    void ImplSetNumberOfViews(tNodePointer, uint32_t count) {
        Note("views " + std::to_string(count));
        mViews.resize(count);
    }
    void ImplSetViewerRelativeTransform(tNodePointer, uint32_t view, const nVXCompGeom::cOrthogonalTransform&) {
        NoteView("relative", view);
    }
    // Declaring this name again hides the base mix-in's form without a view, so a call on this
    // class has to give one. The same goes for the pass material below.
    void ImplSetNumViewTargetCompositingPasses(tNodePointer, uint32_t view, uint32_t) { NoteView("passes", view); }
    void ImplSetViewTargetCompositingPassMaterial(tNodePointer, uint32_t view, uint32_t, const char*) {
        NoteView("pass material", view);
    }
    void ImplSetViewportRect(tNodePointer, uint32_t view, float, float, float, float) { NoteView("viewport", view); }
    void ImplSetCropWindow(tNodePointer, uint32_t view, float, float, float, float) { NoteView("crop", view); }
    void ImplSetForceSquarePixels(tNodePointer, uint32_t view, bool) { NoteView("square", view); }
    void ImplSetPixelAspectScale(tNodePointer, uint32_t view, float) { NoteView("aspect", view); }
    void ImplSetFieldOfView(tNodePointer, uint32_t view, float) { NoteView("fov", view); }
    void ImplSetMinMaxZ(tNodePointer, uint32_t view, float, float) { NoteView("z", view); }
    void ImplSetNearFarClipPlanes(tNodePointer, uint32_t view, float, float) { NoteView("clip", view); }
    void ImplSetCenterOfProjection(tNodePointer, uint32_t view, float, float) { NoteView("center", view); }
    void ImplSetOrthographicViewVolume(tNodePointer, uint32_t view, float, float, float, float, float, float) {
        NoteView("ortho", view);
    }
    void ImplSetCameraToClipSpaceTransform(tNodePointer, uint32_t view, const nVXNumerics::cSqMatrix4f&) {
        NoteView("camera to clip", view);
    }
    // The note comes first, so even a bad index is traced before the lookup throws
    // std::out_of_range. The reference points into mViews and can go stale when the number of
    // views changes.
    const cIViewerRefNode::cDefEx& ImplViewDefinition(tConstNodePointer, uint32_t view) const {
        NoteView("definition", view);
        return mViews.at(view);
    }
    nVXCompGeom::cOrthogonalTransform ImplCameraToGlobalSpaceTransform(tConstNodePointer, uint32_t view) const {
        NoteView("camera to global", view);
        return {};
    }
    nVXNumerics::cSqMatrix4f ImplClipToViewTargetSpaceTransform(tConstNodePointer, uint32_t view) const {
        NoteView("clip to target", view);
        return nVXNumerics::cSqMatrixCreate<4>::Identity();
    }
    // The four point conversions hand the point back unchanged, so a test learns which one ran and
    // for which view, but nothing about the projection itself.
    tVector ImplProjectToViewTargetSpace(tConstNodePointer, const tVector& point, uint32_t view) const {
        NoteView("project target", view);
        return point;
    }
    tVector ImplProjectToClipSpace(tConstNodePointer, const tVector& point, uint32_t view) const {
        NoteView("project clip", view);
        return point;
    }
    tVector ImplUnprojectFromViewTargetSpace(tConstNodePointer, const tVector& point, uint32_t view) const {
        NoteView("unproject target", view);
        return point;
    }
    tVector ImplUnprojectFromClipSpace(tConstNodePointer, const tVector& point, uint32_t view) const {
        NoteView("unproject clip", view);
        return point;
    }
    bool ImplSupports(uint32_t iid) const {
        return iid == cIViewerRefNode::kIID || cRecordingViewerBaseImplT::ImplSupports(iid);
    }
    // After the common part, the source's views replace those of the clone, whether the clone was
    // newly made or supplied by a context. The filter, the clear values and the other base fields
    // are not copied at this level.
    void InitClone(const cIViewerRefNode* source, cIViewerRefNode* clone, cRecordingViewerImpl* cloneImpl,
                   uint32_t mode, nVXSceneGraph::cINodeCloneContext* context) const {
        cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
        cloneImpl->mViews = mViews;
    }

    std::vector<cIViewerRefNode::cDefEx> mViews;

private:
    // Builds the text the tests compare literally: "fov" and view 2 give "fov 2". It is const
    // because the queries are recorded as well as the setters.
    void NoteView(const char* what, uint32_t view) const { Note(std::string(what) + " " + std::to_string(view)); }
};

class cRecordingRecursiveViewerImpl : public cRecordingViewerBaseImplT<cIViewerRefNodeRecursive> {
public:
    using tNode = cTestRecursiveViewer;

    bool ImplSupports(uint32_t iid) const {
        return iid == cIViewerRefNodeRecursive::kIID || cRecordingViewerBaseImplT::ImplSupports(iid);
    }
    // This kind keeps no view list, so nothing is left to copy after the common part.
    void InitClone(const cIViewerRefNodeRecursive* source, cIViewerRefNodeRecursive* clone,
                   cRecordingRecursiveViewerImpl* cloneImpl, uint32_t mode,
                   nVXSceneGraph::cINodeCloneContext* context) const {
        cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
    }
};

class cTestViewer : public nVXSceneGraph::cViewerRefNodeT<cIViewerRefNode, cRecordingViewerImpl> {
public:
    cTestViewer() = default;
    // The trace is attached once the base has been built, so notes made during construction cannot
    // reach it.
    explicit cTestViewer(EventTrace* trace) { mImpl.trace = trace; }
    // mImpl is still whole here, since base members go only after this body; the note therefore
    // comes ahead of those made while the base is torn down.
    ~cTestViewer() override { mImpl.Note("node gone"); }
    uint32_t AddRef() override { return cViewerRefNodeT::AddRef(); }
    uint32_t Release() override { return cViewerRefNodeT::Release(); }

    cRecordingViewerImpl& Recording() { return mImpl; }
};

class cTestRecursiveViewer
    : public nVXSceneGraph::cViewerRefNodeRecursiveT<cIViewerRefNodeRecursive, cRecordingRecursiveViewerImpl> {
public:
    cTestRecursiveViewer() = default;
    explicit cTestRecursiveViewer(EventTrace* trace) { mImpl.trace = trace; }
    uint32_t AddRef() override { return cViewerRefNodeRecursiveT::AddRef(); }
    uint32_t Release() override { return cViewerRefNodeRecursiveT::Release(); }
};

} // namespace nVXSGViewerTest
