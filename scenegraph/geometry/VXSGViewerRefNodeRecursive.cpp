/*
 * Adds at most one nested view per frame to the display list while an outer view is being
 * gathered. ImplAddElementsToDisplayList picks the camera, for a mirror through MirrorView and
 * then ClipAtPlane, narrows the projection and the viewport to the target if flagged, and queries
 * the parent's scene between BeginView and EndView. In the matrix products the left factor acts
 * first. Setting the pass count, reading and cloning each reserve part indices for the passes when
 * there is a display list, and the destructor gives them back.
 */
#include <cmath>

#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/util/KJSceneGraphExtents.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tMatrix = nVXNumerics::cSqMatrix4f;
using tVector = nVXNumerics::cVector3f;

tMatrix Diagonal() {
    return nVXNumerics::cSqMatrixCreate<4>::Identity();
}

// The plane as (n, d), where a point p on it satisfies n·p + d = 0.
nVXNumerics::cVector4f PlaneVector(const nVXCompGeom::cPlane& plane) {
    return {plane.Normal()[0], plane.Normal()[1], plane.Normal()[2], plane.Offset()};
}

// The plane scaled to a unit normal; false for a zero normal.
bool Normalised(nVXNumerics::cVector4f& h) {
    const float length = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    // Written as a negated test so that a NaN length is refused as well.
    if (!(length > 0.0f)) {
        return false;
    }
    // The offset is divided too, which keeps the same plane: (0, 0, 2, 4) becomes (0, 0, 1, 2).
    for (int k = 0; k < 4; ++k) {
        h[k] /= length;
    }
    return true;
}

} // namespace

// Runs after the base constructor, so these clear values replace the ones set there.
cViewerRefNodeRecursiveImpl::cViewerRefNodeRecursiveImpl() {
    mClearValues.flags = 0;
    mClearValues.color[0] = 1.0f;
    mClearValues.color[1] = mClearValues.color[2] = mClearValues.color[3] = 0.0f;
    mClearValues.z = 1.0f;
    mClearValues.stencil = 0;
}

// With no display list at this point there is nothing to hand the indices back to, and the
// reservation is simply dropped.
cViewerRefNodeRecursiveImpl::~cViewerRefNodeRecursiveImpl() {
    if (mReservedPartIndices != 0) {
        if (cIDisplayList* list = nViewerBlock::CurrentDisplayList()) {
            list->FreePartIndices(mPartIndexBase, mReservedPartIndices);
        }
    }
}

// Maps clip x and y from -1..1 to pixels, with y turned downwards. For a target 800 wide and 600
// high, (-1, 1) goes to (0, 0) and (1, -1) to (800, 600); z and w pass through.
nVXNumerics::cSqMatrix4f cViewerRefNodeRecursiveImpl::ClipToViewTargetSpaceTransform(tConstRecursiveNode node) const {
    const tRenderTargetDef def = node->RenderTargetDef();
    const auto W = static_cast<float>(def.width);
    const auto H = static_cast<float>(def.height);
    tMatrix m = Diagonal();
    float* e = m.Elements();
    e[0] = 0.5f * W;
    e[3] = 0.5f * W;
    e[5] = -0.5f * H;
    e[7] = 0.5f * H;
    return m;
}

bool cViewerRefNodeRecursiveImpl::MirrorView(nVXCompGeom::cAffineTransform* out, const nVXCompGeom::cAffineTransform& x,
                                             const nVXCompGeom::cPlane& plane) {
    // The formula expects a unit normal, so the plane is normalised first.
    nVXNumerics::cVector4f global = PlaneVector(plane);
    if (!Normalised(global)) {
        return false;
    }
    nVXNumerics::cVector4f p;
    // Planes transform by the transposed inverse, which takes this one from global to camera
    // space. A scale in x changes the normal's length, hence the second normalisation.
    x.ImplTransposeInverseTransformH(p, global);
    if (!Normalised(p)) {
        return false;
    }
    // The reflection is p - 2(n·p + d)n, split into the basis I - 2nnᵀ and the translation -2dn.
    // For n = (0, 0, 1) and d = 5, the camera-space point (1, 0, -2) goes to (1, 0, -8), and the
    // flip below makes it (-1, 0, -8).
    const tVector n(p[0], p[1], p[2]);
    nVXNumerics::cSqMatrix3f basis;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            basis(i, j) = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
        }
    }
    tVector translation = n * (-2.0f * p[3]);
    // Flipped left to right: the output x is negated.
    for (int i = 0; i < 3; ++i) {
        basis(i, 0) = -basis(i, 0);
    }
    translation[0] = -translation[0];
    nVXCompGeom::cAffineTransform result(x);
    result *= nVXCompGeom::cAffineTransform(3, basis, translation);
    result.Flags() = 3;
    *out = result;
    return true;
}

nVXNumerics::cSqMatrix4f cViewerRefNodeRecursiveImpl::ClipAtPlane(const tMatrix& m, const nVXCompGeom::cAffineTransform& r,
                                                                  const nVXCompGeom::cPlane& plane) {
    nVXNumerics::cVector4f global = PlaneVector(plane);
    // The result is not looked at: a zero normal leaves the vector as it was.
    // ImplAddElementsToDisplayList calls MirrorView first, which has already refused such a plane.
    Normalised(global);
    nVXNumerics::cVector4f pc;
    r.ImplTransposeInverseTransformH(pc, global);
    // Carries the plane on from camera to clip space, so that q dotted with a clip-space point
    // gives the plane's value there. This needs an invertible m.
    const tMatrix inverse = nVXNumerics::Inverse(m);
    float q[4];
    for (int k = 0; k < 4; ++k) {
        q[k] = 0.0f;
        for (int j = 0; j < 4; ++j) {
            q[k] += inverse(k, j) * pc[j];
        }
    }
    // q[3] is the plane's value at the clip point (0, 0, 0, 1), the middle of the old near plane.
    // When it is about zero that point lies on the plane and its sign can't choose a side, so the
    // projection stays as it is.
    if (std::fabs(q[3]) <= kClipThreshold) {
        return m;
    }
    // The sign is fixed so that the middle of the old near plane gets a negative depth and is cut
    // away, leaving the far side of the plane visible.
    if (q[3] > 0.0f) {
        for (float& value : q) {
            value = -value;
        }
    }
    tMatrix clip = Diagonal();
    float* e = clip.Elements();
    // Only the output z is replaced, by q dotted with the clip-space point. Points on the plane
    // then get z = 0, the near limit, while x, y and w keep their values.
    for (int j = 0; j < 4; ++j) {
        e[8 + j] = q[j];
    }
    return m * clip;
}

void cViewerRefNodeRecursiveImpl::ImplAddElementsToDisplayList(tRecursiveNode node, const cRenderQueryContext& context,
                                                               uint8_t) {
    if ((mTargetFlags & cIViewerRefNodeBase::kTargetMirrorFlag) != 0 &&
        !nViewerBlock::BoolProperty("reflectionWithExtraViewer", true)) {
        return;
    }
    // The context must really be a cRenderContext, since the cast is unchecked.
    cIDisplayList* list = static_cast<const cRenderContext&>(context).displayList;
    if (list == nullptr) {
        return;
    }
    const uint32_t frame = list->FrameNumber();
    // The query below can reach this node again through the same scene, so the frame number is
    // stored before it, which ends the recursion. Later outer views in the same frame get no
    // nested view either, and the early returns further down also use up the frame.
    if (frame == mLastFrameNumber) {
        return;
    }
    mLastFrameNumber = frame;

    float l = context.viewportMinimum[0];
    float t = context.viewportMinimum[1];
    float r = context.viewportMaximum[0];
    float b = context.viewportMaximum[1];
    tMatrix m = context.cameraToClip;
    tMatrix c = ClipToViewTargetSpaceTransform(node);
    // GlobalTransform is read just below and would be stale if the pending spatial update were not
    // run first.
    if (node->TestMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit)) {
        if (cISpatialUpdate* update = SpatialUpdate()) {
            update->UpdateBranchCachedSpatialData(node);
        }
    }
    nVXCompGeom::cAffineTransform cameraToGlobal = nVXCompGeom::AffineFrom(node->GlobalTransform());

    // Without a target, or with an infinite one, the view looks from the node's own transform with
    // the outer projection and viewport.
    if (mTargetBounded != nullptr && !mTargetBounded->InfiniteSpatialExtent()) {
        nVXCompGeom::cAffineTransform toCamera;
        if ((mTargetFlags & cIViewerRefNodeBase::kTargetMirrorFlag) != 0) {
            const nVXCompGeom::cPlane plane = GlobalProjectionPlane();
            if (!MirrorView(&toCamera, context.globalToCamera, plane)) {
                return;
            }
            // The clipping must come before the fit: it is built from the unfitted projection, and
            // the fit then changes only x and y, which leaves the new near plane in place.
            m = ClipAtPlane(m, toCamera, plane);
            cameraToGlobal = nVXCompGeom::cAffineTransform::Inverse(toCamera);
        } else {
            toCamera = nVXCompGeom::cAffineTransform::Inverse(cameraToGlobal);
        }
        if ((mTargetFlags & cIViewerRefNodeBase::kTargetFitFlag) != 0) {
            const nVXCompGeom::cOrthogonalTransform targetGlobal = mTargetBounded->GlobalTransform();
            // Goes from the target's own space through global and camera space to clip space; the
            // box is therefore asked for in the target's own space.
            const tMatrix targetToClip = (nVXCompGeom::AffineFrom(targetGlobal) * toCamera).AsMatrix() * m;
            const nVXCompGeom::cBoundingBox box = mTargetBounded->NodeBoundingBox(
                nVXCompGeom::AffineFrom(nVXCompGeom::cOrthogonalTransform::Inverse(targetGlobal)));
            tVector mn;
            tVector mx;
            nKJSceneGraph::ComputePostClipSpaceExtents(&mn, &mx, box, targetToClip);
            // Clamps the extent to the visible clip square. A target wholly outside it ends with a
            // negative size, for example 1.2..2 becomes 1.2..1, and is dropped by the test below.
            if (mn[0] <= -1.0f) {
                mn[0] = -1.0f;
            }
            if (mn[1] <= -1.0f) {
                mn[1] = -1.0f;
            }
            if (mx[0] >= 1.0f) {
                mx[0] = 1.0f;
            }
            if (mx[1] >= 1.0f) {
                mx[1] = 1.0f;
            }
            const float width = mx[0] - mn[0];
            const float height = mx[1] - mn[1];
            // An extent of zero width or height adds nothing (S would divide by zero).
            if (!(width > 0.0f) || !(height > 0.0f)) {
                return;
            }
            tMatrix s = Diagonal();
            float* se = s.Elements();
            // Stretches the extent to fill -1..1. With mn[0] = 0 and mx[0] = 1 the scale is 2 and
            // the shift -1, so 0 goes to -1 and 1 stays at 1.
            se[0] = 2.0f / width;
            se[3] = (-mx[0] - mn[0]) / width;
            se[5] = 2.0f / height;
            se[7] = (-mx[1] - mn[1]) / height;
            m = m * s;
            // The inverse of s, placed ahead of the clip-to-target transform. It undoes the
            // stretch, so the fitted view lands on the same pixels that the target covers in the
            // unfitted one.
            tMatrix back = Diagonal();
            float* te = back.Elements();
            te[0] = 0.5f * width;
            te[3] = 0.5f * (mx[0] + mn[0]);
            te[5] = 0.5f * height;
            te[7] = 0.5f * (mx[1] + mn[1]);
            c = back * c;
            // The extent as viewport fractions of 0..1 with y downwards, which is why the top
            // comes from mx[1] and the bottom from mn[1]. An extent of 0..1 on both axes gives l =
            // 0.5, t = 0, r = 1 and b = 0.5, the upper right quarter.
            l = 0.5f * mn[0] + 0.5f;
            t = 0.5f * -mx[1] + 0.5f;
            r = 0.5f * mx[0] + 0.5f;
            b = 0.5f * -mn[1] + 0.5f;
        }
    }
    const tRenderTargetDef def = node->RenderTargetDef();
    // A view less than one pixel wide or high is skipped: on a target 800 wide, a width of 0.001
    // is 0.8 pixels. The negated form rejects NaN as well.
    if (!(static_cast<float>(def.width) * (r - l) >= 1.0f && static_cast<float>(def.height) * (b - t) >= 1.0f)) {
        return;
    }
    // From here on there must be no early return, since EndView has to close the view.
    cRenderContextEx* inner = list->BeginView(node, nVXNumerics::cVector2f(l, t), nVXNumerics::cVector2f(r, b),
                                              context.depthRange, cameraToGlobal, m, c);
    cICompositionTreeNode* parent = node->Parent();
    cISceneNode* scene = parent != nullptr ? parent->SceneNode() : nullptr;
    // Settled here: without a scene the view is still begun and ended.
    if (scene != nullptr && inner != nullptr) {
        scene->QueryPotentiallyVisible(*inner);
    }
    // EndView takes plain handles, so they are collected from the handle references, which stay
    // owned by the node.
    std::vector<uint32_t> materials;
    for (const nKJSceneGraph::cMaterialHandleRef& material : mPassMaterials) {
        materials.push_back(material.Handle());
    }
    list->EndView(static_cast<uint32_t>(materials.size()), materials.empty() ? nullptr : materials.data(),
                  mPartIndexBase);
}

// Existing materials below the new count are kept and added passes start with a default handle.
// Without a display list the old base and reserved count stay as they are, so they still describe
// what was really reserved.
void cViewerRefNodeRecursiveImpl::ImplSetNumViewTargetCompositingPasses(tRecursiveNode, uint32_t count) {
    if (cIDisplayList* list = nViewerBlock::CurrentDisplayList()) {
        mPartIndexBase = list->ReallocPartIndices(mPartIndexBase, mReservedPartIndices, count);
        mReservedPartIndices = count;
    }
    mPassMaterials.resize(count);
}

void cViewerRefNodeRecursiveImpl::ImplSetViewTargetCompositingPassMaterial(tRecursiveNode, uint32_t pass,
                                                                           const char* name) {
    // Setting a pass past the end lengthens the list: with 2 passes, setting pass 4 gives 5, and
    // passes 2 and 3 hold default handles.
    if (pass >= mPassMaterials.size()) {
        mPassMaterials.resize(pass + 1);
    }
    // A null name resets the pass to a default handle.
    mPassMaterials[pass] = name != nullptr ? nKJSceneGraph::cMaterialHandleRef(name) : nKJSceneGraph::cMaterialHandleRef();
}

bool cViewerRefNodeRecursiveImpl::ImplSupports(uint32_t iid) const {
    return iid == cIViewerRefNodeRecursive::kIID || cViewerRefNodeBaseImpl::ImplSupports(iid);
}

bool cViewerRefNodeRecursiveImpl::ImplReadFrom(tRecursiveNode node, cIVXPersistReader* reader) {
    // The type information is read to move past it, and its version isn't examined. The order of
    // reads must match ImplWriteTo.
    reader->ReadTypeInfo();
    if (!cViewerRefNodeBaseImpl::ImplReadFrom(node, reader) ||
        !nViewerBlock::ReadPassMaterials(reader, mPassMaterials)) {
        return false;
    }
    // The number of passes is known only once the materials are read, so the indices are reserved
    // last, and a failed read leaves the reservation untouched.
    const auto passes = static_cast<uint32_t>(mPassMaterials.size());
    if (cIDisplayList* list = nViewerBlock::CurrentDisplayList()) {
        mPartIndexBase = list->ReallocPartIndices(mPartIndexBase, mReservedPartIndices, passes);
        mReservedPartIndices = passes;
    }
    return true;
}

cVXPersistTypeInfo cViewerRefNodeRecursiveImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cViewerRefNodeRecursive")), kTypeID, kVersion};
}

// Stops at the first part that fails to write and reports false.
bool cViewerRefNodeRecursiveImpl::ImplWriteTo(tConstRecursiveNode node, cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(ImplTypeInfo()) && cViewerRefNodeBaseImpl::ImplWriteTo(node, writer) &&
           nViewerBlock::WritePassMaterials(writer, mPassMaterials);
}

void cViewerRefNodeRecursiveImpl::InitClone(tConstRecursiveNode source, tRecursiveNode clone,
                                            cViewerRefNodeRecursiveImpl* cloneImpl, uint32_t mode,
                                            cINodeCloneContext* context) const {
    cViewerRefNodeBaseImpl::InitClone(source, clone, cloneImpl, mode, context);
    const auto passes = static_cast<uint32_t>(mPassMaterials.size());
    // The clone reserves a block of its own. Copying the source's base and count would make both
    // destructors free the same indices.
    if (cIDisplayList* list = nViewerBlock::CurrentDisplayList()) {
        cloneImpl->mPartIndexBase =
            list->ReallocPartIndices(cloneImpl->mPartIndexBase, cloneImpl->mReservedPartIndices, passes);
        cloneImpl->mReservedPartIndices = passes;
    }
    cloneImpl->mPassMaterials = mPassMaterials;
}

} // namespace nVXSceneGraph

// Returns the new node as a raw pointer and takes no reference here. The cast selects the
// interface through which cIVXUnknown is reached.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecViewerRefNodeRecursive() {
    return static_cast<nVXSceneGraph::cIViewerRefNodeRecursive*>(new nVXSceneGraph::cViewerRefNodeRecursive());
}

uint32_t VXCOM_nVXSceneGraph_cViewerRefNodeRecursiveCLSID() {
    return nVXSceneGraph::cViewerRefNodeRecursive::kCLSID;
}
