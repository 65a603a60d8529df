/*
 * Keeps a list of camera views on a scene graph node, turns each into matrices and feeds the views
 * to a display list. Setters mark a record's projection out of date or switch its kind, and the
 * next ViewDefinitionEx call rebuilds the matrix, so code that needs a current matrix goes through
 * that method. Drawing, projection, unprojection and saving build on it, and matrix products here
 * apply their leftmost factor first. Views also hold part-index ranges reserved from the display
 * list, which loading, cloning and resizing must release or replace. A small reference-counted
 * iterator names the per-view attributes.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "event/VXEventHeader.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGViewerLegacy.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tMatrix = nVXNumerics::cSqMatrix4f;
using tVector = nVXNumerics::cVector3f;
using cDefEx = cIViewerRefNode::cDefEx;

// One shared constant record stands in for a view index that is out of range, so callers can
// return a reference without a null case. Being constant, it never has its projection recomputed.
const cDefEx& DefaultView() {
    static const cDefEx kDefault;
    return kDefault;
}

// All sixteen elements are written explicitly, because the matrix builders below set only their
// nonzero entries and rely on the rest being zero.
tMatrix Zero() {
    tMatrix m;
    std::fill(m.Elements(), m.Elements() + 16, 0.0f);
    return m;
}

// The viewport clamped to the target: left, top, right, bottom.
struct cClamped {
    float l, t, r, b;
    float Width() const { return r - l; }
    float Height() const { return b - t; }
};

// The viewport is given as left, top, width and height in fractions of the target. A rectangle
// wholly outside gives a negative size: left 1.5 with width 0.2 clamps to l = 1.5 and r = 1, a
// width of -0.5. Users of the result must therefore test for more than zero width.
cClamped Clamp(const cDefEx& view) {
    const float* v = view.viewport;
    return {std::max(v[0], 0.0f), std::max(v[1], 0.0f), std::min(v[0] + v[2], 1.0f), std::min(v[1] + v[3], 1.0f)};
}

// The projective image of the point under the matrix (row vector times matrix, then divided by w).
tVector Project(const tMatrix& m, const tVector& p) {
    // Each group of four elements holds the coefficients of one result component, with its offset
    // last, and elements 12 to 15 give w. The caller needs a point whose w is not zero; under the
    // perspective matrix built below, w is the camera-space y.
    const float* e = m.Elements();
    const float r = 1.0f / (e[12] * p[0] + e[13] * p[1] + e[14] * p[2] + e[15]);
    return {(e[0] * p[0] + e[1] * p[1] + e[2] * p[2] + e[3]) * r, (e[4] * p[0] + e[5] * p[1] + e[6] * p[2] + e[7]) * r,
            (e[8] * p[0] + e[9] * p[1] + e[10] * p[2] + e[11]) * r};
}

// Must run before a global transform is read. If no updater is available, the cached transform is
// used as it is.
void RefreshSpatialData(const cICompositionTreeNode* node) {
    if (node->TestMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit)) {
        if (cISpatialUpdate* update = SpatialUpdate()) {
            update->UpdateBranchCachedSpatialData(node);
        }
    }
}

} // namespace

// ---- view definitions ----

void cViewerRefNodeImpl::UpdateViewTargetAspect(tConstViewNode node) const {
    // The size is remembered first, so ViewDefinitionEx can notice the next change by comparing
    // three numbers. The records are altered from a const method because they act as a lazily
    // filled cache.
    const tRenderTargetDef def = node->RenderTargetDef();
    mCachedWidth = def.width;
    mCachedHeight = def.height;
    mCachedPixelAspect = def.pixelAspect;
    // Signalled even when the aspect stays equal: going from 1920x1080 to 3840x2160 leaves every
    // projection valid, yet the clip-to-target matrix depends on the pixel size itself.
    ViewsChanged();
    const auto w = static_cast<float>(def.width);
    const auto h = static_cast<float>(def.height);
    const float aspect = nViewerBlock::BoolProperty("usePixelAspectRatio", true) ? w / (h * def.pixelAspect) : w / h;
    if (aspect != mViewTargetAspect) {
        mViewTargetAspect = aspect;
        for (cDefEx& view : mViews) {
            // Only the flag is set here. Each matrix is rebuilt when its view is next asked for,
            // so views that nobody uses cost nothing.
            view.projectionOutOfDate = true;
        }
    }
}

const cIViewerRefNode::cDefEx& cViewerRefNodeImpl::ViewDefinitionEx(tConstViewNode node, uint32_t view) const {
    const tRenderTargetDef def = node->RenderTargetDef();
    // The target is polled on every call, so a resize is picked up without any notice from the
    // target. This has to come before the flag test below, since it may set that flag.
    if (def.width != mCachedWidth || def.height != mCachedHeight || def.pixelAspect != mCachedPixelAspect) {
        UpdateViewTargetAspect(node);
    }
    if (view >= mViews.size()) {
        // An index past the end is not an error here: the caller reads the shared default values
        // instead.
        return DefaultView();
    }
    // The reference handed out points into mViews, so it must not be kept across a call that
    // resizes the list.
    cDefEx& record = mViews[view];
    if (record.projectionOutOfDate) {
        // The aspect is stored in the record before the computation, which reads it from there
        // rather than from the node.
        record.viewTargetAspect = mViewTargetAspect;
        record.projectionOutOfDate = false;
        ComputeCameraToClipSpaceTransform(record);
        ViewsChanged();
    }
    return record;
}

void cViewerRefNodeImpl::ComputeCameraToClipSpaceTransform(cDefEx& view) {
    // A matrix supplied by the caller is kept untouched. Setters may still raise the out-of-date
    // flag on such a view; this early return is what keeps the supplied matrix from being
    // overwritten.
    if (view.projectionKind == cIViewerRefNode::kExplicitCameraToClip) {
        return;
    }
    // Clearing comes before the early returns below, so a view with an empty crop window, an empty
    // clamped viewport or an unknown kind ends up with an all-zero matrix and not a stale one.
    view.cameraToClip = Zero();
    float* e = view.cameraToClip.Elements();
    const float x = view.viewport[0];
    const float y = view.viewport[1];
    const float w = view.viewport[2];
    const float h = view.viewport[3];
    const float cx = view.cropWindow[0];
    const float cy = view.cropWindow[1];
    const float cw = view.cropWindow[2];
    const float ch = view.cropWindow[3];
    if (cw == 0.0f || ch == 0.0f) {
        return;
    }
    const cClamped c = Clamp(view);
    const float vw = c.Width();
    const float vh = c.Height();
    if (vw == 0.0f || vh == 0.0f) {
        return;
    }
    const float n = view.nearClip;
    const float f = view.farClip;
    const float s = view.pixelAspectScale;
    // The projection is defined over the full viewport but drawn only in its clamped part, so E
    // and F enlarge and G and K shift it. With left -0.5 and width 1, the clamped part is 0 to
    // 0.5: E is 1 / 0.5 = 2 and, with no centre offset, G is (0 - 0.25) / 0.25 = -1. The optical
    // axis thus falls on the left edge of the visible part.
    const float E = w / vw;
    const float F = h / vh;
    const float G = (view.centerOfProjection[0] + (x + 0.5f * w) - (c.l + 0.5f * vw)) / (0.5f * vw);
    const float K = (view.centerOfProjection[1] + (y + 0.5f * h) - (c.t + 0.5f * vh)) / (0.5f * vh);
    // A is the width-to-height ratio of the viewport on the target, and it scales the vertical
    // axis relative to the horizontal one. A full viewport on a 1920x1080 target with square
    // pixels and scale 1 gives about 1.78.
    float A = nViewerBlock::BoolProperty("usePixelAspectRatio", true) ? w / (h * s) * view.viewTargetAspect
                                                                      : w / h * view.viewTargetAspect;
    // Forcing square pixels leaves the target's aspect out, so the ratio comes from the viewport
    // fractions and the scale alone.
    if (view.forceSquarePixels) {
        A = w / (h * s);
    }
    if (view.projectionKind == cIViewerRefNode::kPerspective) {
        // fieldOfView is the full horizontal angle in radians; the vertical extent follows from A.
        // At a quarter turn T is 1, so a point one unit ahead and one unit to the side lands on
        // clip x = E before the shift.
        const float T = std::tan(0.5f * view.fieldOfView);
        e[0] = E / T;
        e[1] = G;
        // The camera looks along +y with z up, so the shift multiplies y and survives the division
        // by w as a constant. The sign is turned because viewport positions grow downwards while
        // clip y grows upwards.
        e[5] = -K;
        e[6] = F * A / T;
        // Depth runs from 0 at the near plane to 1 at the far plane after division by w = y. With
        // n = 1 and f = 5 the terms are 1.25 and -1.25: y = 1 gives 0, and y = 5 gives (6.25 -
        // 1.25) / 5 = 1.
        e[9] = f / (f - n);
        e[11] = -(f * n) / (f - n);
        e[13] = 1.0f;
    } else if (view.projectionKind == cIViewerRefNode::kOrthographic) {
        const float ol = view.orthographic[0];
        const float orr = view.orthographic[1];
        const float ob = view.orthographic[2];
        const float ot = view.orthographic[3];
        // Maps left and right to the clip edges. With left -1, right 3, E = 1 and G = 0, the scale
        // is 0.5 and the offset -0.5, so x = -1 goes to -1 and x = 3 to 1.
        e[0] = 2.0f * E / (orr - ol);
        e[3] = G - E * (orr + ol) / (orr - ol);
        e[6] = 2.0f * A * F / (orr - ol);
        e[7] = -F * (ot + ob) / (ot - ob) - K;
        // Depth is linear in this case because w stays 1: with n = 1 and f = 5, a point at y = 3
        // gets 0.75 - 0.25 = 0.5.
        e[9] = 1.0f / (f - n);
        e[11] = -n / (f - n);
        e[15] = 1.0f;
    } else {
        return;
    }
    // The crop matrix stretches a part of clip space over the whole of it. For left 0 and width
    // 0.5 the scale is 2 and the offset (1 - 0.5 - 0) / 0.5 = 1, so clip x from -1 to 0 becomes -1
    // to 1.
    tMatrix crop = Zero();
    float* k = crop.Elements();
    k[0] = 1.0f / cw;
    k[3] = (1.0f - (cx + cw) - cx) / cw;
    k[5] = 1.0f / ch;
    k[7] = (1.0f - (cy + ch) - cy) / ch;
    k[10] = 1.0f;
    k[15] = 1.0f;
    // The crop stands on the right because it works on the finished clip coordinates. Depth and w
    // pass through it unchanged.
    view.cameraToClip = view.cameraToClip * crop;
}

// ---- setters ----

cIViewerRefNode::cDefEx* cViewerRefNodeImpl::Writable(uint32_t view) {
    // Setters use the null result to ignore an index past the end silently; none of them adds a
    // view.
    return view < mViews.size() ? &mViews[view] : nullptr;
}

void cViewerRefNodeImpl::Touch(uint32_t view) {
    // There is no range check here, so call this only after Writable has returned a record for the
    // same index.
    mViews[view].projectionOutOfDate = true;
    ViewsChanged();
}

void cViewerRefNodeImpl::ImplSetNumberOfViews(tViewNode, uint32_t count) {
    // Only views that are about to disappear enter the loop: shrinking from four views to two
    // releases the indices of views 2 and 3. This must happen before the resize, which destroys
    // the records holding the bases and pass counts. Growing appends default records and leaves
    // the present ones as they are.
    cIDisplayList* list = nViewerBlock::CurrentDisplayList();
    for (size_t i = count; i < mViews.size(); ++i) {
        cDefEx& view = mViews[i];
        if (view.partIndexBase != 0xFFFFFFFF && list != nullptr) {
            list->FreePartIndices(view.partIndexBase, static_cast<uint32_t>(view.compositingPassMaterials.size()));
        }
        view.partIndexBase = 0xFFFFFFFF;
    }
    mViews.resize(count);
    ViewsChanged();
}

void cViewerRefNodeImpl::ImplSetViewerRelativeTransform(tViewNode, uint32_t view,
                                                        const nVXCompGeom::cOrthogonalTransform& t) {
    if (cDefEx* record = Writable(view)) {
        record->viewerRelativeTransform = t;
        // The viewer transform has no part in the camera-to-clip matrix, so the change is
        // announced without marking the projection out of date.
        ViewsChanged();
    }
}

void cViewerRefNodeImpl::ImplSetNumViewTargetCompositingPasses(tViewNode, uint32_t view, uint32_t count) {
    cDefEx* record = Writable(view);
    if (record == nullptr) {
        return;
    }
    // The old count is taken before the list is resized, because the display list has to be told
    // how many indices the view gives up.
    const auto current = static_cast<uint32_t>(record->compositingPassMaterials.size());
    if (cIDisplayList* list = nViewerBlock::CurrentDisplayList()) {
        // The value 0xFFFFFFFF marks a view without a reservation, which is passed on as base 0
        // with 0 indices. A view holding two indices at base 40 and going to three passes asks
        // with (40, 2, 3); one that holds none asks with (0, 0, 3).
        const uint32_t base = record->partIndexBase != 0xFFFFFFFF ? record->partIndexBase : 0;
        const uint32_t reserved = record->partIndexBase != 0xFFFFFFFF ? current : 0;
        const uint32_t first = list->ReallocPartIndices(base, reserved, count);
        // With no passes left, whatever the call returned is dropped and the view is marked as
        // holding nothing, so later code will not try to free it.
        record->partIndexBase = count > 0 ? first : 0xFFFFFFFF;
    }
    record->compositingPassMaterials.resize(count);
    Touch(view);
}

void cViewerRefNodeImpl::ImplSetViewTargetCompositingPassMaterial(tViewNode, uint32_t view, uint32_t pass,
                                                                  const char* name) {
    cDefEx* record = Writable(view);
    if (record == nullptr) {
        return;
    }
    if (pass >= record->compositingPassMaterials.size()) {
        record->compositingPassMaterials.resize(pass + 1);
    }
    // A null name stores a default handle: the pass keeps its place in the sequence but names no
    // material.
    record->compositingPassMaterials[pass] =
        name != nullptr ? nKJSceneGraph::cMaterialHandleRef(name) : nKJSceneGraph::cMaterialHandleRef();
    Touch(view);
}

void cViewerRefNodeImpl::ImplSetViewportRect(tViewNode, uint32_t view, float left, float top, float width,
                                             float height) {
    if (cDefEx* record = Writable(view)) {
        record->viewport[0] = left;
        record->viewport[1] = top;
        record->viewport[2] = width;
        record->viewport[3] = height;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetCropWindow(tViewNode, uint32_t view, float left, float top, float width,
                                           float height) {
    if (cDefEx* record = Writable(view)) {
        record->cropWindow[0] = left;
        record->cropWindow[1] = top;
        record->cropWindow[2] = width;
        record->cropWindow[3] = height;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetForceSquarePixels(tViewNode, uint32_t view, bool force) {
    if (cDefEx* record = Writable(view)) {
        record->forceSquarePixels = force;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetPixelAspectScale(tViewNode, uint32_t view, float scale) {
    if (cDefEx* record = Writable(view)) {
        record->pixelAspectScale = scale;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetFieldOfView(tViewNode, uint32_t view, float fieldOfView) {
    if (cDefEx* record = Writable(view)) {
        record->fieldOfView = fieldOfView;
        // Setting the angle also selects the perspective projection, so it replaces an
        // orthographic volume or a supplied matrix at the next rebuild.
        record->projectionKind = cIViewerRefNode::kPerspective;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetMinMaxZ(tViewNode, uint32_t view, float minZ, float maxZ) {
    if (cDefEx* record = Writable(view)) {
        record->minZ = minZ;
        record->maxZ = maxZ;
        // The depth range enters only the clip-to-target matrix, so the projection stays valid.
        ViewsChanged();
    }
}

void cViewerRefNodeImpl::ImplSetNearFarClipPlanes(tViewNode, uint32_t view, float nearClip, float farClip) {
    if (cDefEx* record = Writable(view)) {
        record->nearClip = nearClip;
        record->farClip = farClip;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetCenterOfProjection(tViewNode, uint32_t view, float x, float y) {
    if (cDefEx* record = Writable(view)) {
        record->centerOfProjection[0] = x;
        record->centerOfProjection[1] = y;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetOrthographicViewVolume(tViewNode, uint32_t view, float left, float right,
                                                       float bottom, float top, float nearClip, float farClip) {
    if (cDefEx* record = Writable(view)) {
        record->orthographic[0] = left;
        record->orthographic[1] = right;
        record->orthographic[2] = bottom;
        record->orthographic[3] = top;
        // The near and far planes are the same fields that ImplSetNearFarClipPlanes writes, so
        // they remain in force if the view later returns to perspective.
        record->nearClip = nearClip;
        record->farClip = farClip;
        record->projectionKind = cIViewerRefNode::kOrthographic;
        Touch(view);
    }
}

void cViewerRefNodeImpl::ImplSetCameraToClipSpaceTransform(tViewNode, uint32_t view, const tMatrix& transform) {
    if (cDefEx* record = Writable(view)) {
        // The out-of-date flag is left alone: if it is still set, the recomputation returns at
        // once for this kind and the matrix survives.
        record->cameraToClip = transform;
        record->projectionKind = cIViewerRefNode::kExplicitCameraToClip;
        ViewsChanged();
    }
}

// ---- queries ----

const cIViewerRefNode::cDefEx& cViewerRefNodeImpl::ImplViewDefinition(tConstViewNode node, uint32_t view) const {
    return ViewDefinitionEx(node, view);
}

nVXCompGeom::cOrthogonalTransform cViewerRefNodeImpl::CameraToGlobal(tConstViewNode node, const cDefEx& view) const {
    // Refreshing first matters, because the global transform read below may be a cached value that
    // is due for an update.
    RefreshSpatialData(node);
    // The viewer's own offset is applied first and the node's placement second, so the camera
    // moves along with the node.
    nVXCompGeom::cOrthogonalTransform result = view.viewerRelativeTransform;
    result *= node->GlobalTransform();
    return result;
}

nVXCompGeom::cOrthogonalTransform cViewerRefNodeImpl::ImplCameraToGlobalSpaceTransform(tConstViewNode node,
                                                                                       uint32_t view) const {
    return CameraToGlobal(node, ViewDefinitionEx(node, view));
}

nVXNumerics::cSqMatrix4f cViewerRefNodeImpl::ImplClipToViewTargetSpaceTransform(tConstViewNode node,
                                                                                uint32_t view) const {
    // The record is read directly, without ViewDefinitionEx, because only the viewport and the
    // depth range are needed and neither depends on the projection being current.
    const cDefEx& record = view < mViews.size() ? mViews[view] : DefaultView();
    const cClamped c = Clamp(record);
    const float vw = c.Width();
    const float vh = c.Height();
    // An empty or inverted clamped viewport has no usable mapping, so the identity is returned.
    if (vw <= 0.0f || vh <= 0.0f) {
        return nVXNumerics::cSqMatrixCreate<4>::Identity();
    }
    const tRenderTargetDef def = node->RenderTargetDef();
    const auto W = static_cast<float>(def.width);
    const auto H = static_cast<float>(def.height);
    tMatrix m = Zero();
    float* e = m.Elements();
    // Clip -1 to 1 becomes pixels, with y turned over so that row 0 is at the top. For a full
    // viewport on 1920x1080, x = -1 gives -960 + 960 = 0 and x = 1 gives 1920, while y = 1 gives
    // -540 + 540 = 0. Depth 0 to 1 becomes minZ to maxZ.
    e[0] = vw * W * 0.5f;
    e[3] = W * (c.l + 0.5f * vw);
    e[5] = -vh * H * 0.5f;
    e[7] = H * (c.t + 0.5f * vh);
    e[10] = record.maxZ - record.minZ;
    e[11] = record.minZ;
    e[15] = 1.0f;
    return m;
}

nVXNumerics::cVector3f cViewerRefNodeImpl::ImplProjectToClipSpace(tConstViewNode node, const tVector& point,
                                                                 uint32_t view) const {
    const cDefEx& record = ViewDefinitionEx(node, view);
    tVector local(point);
    // The camera-to-global transform is undone on a copy of the point, which takes it into camera
    // space without building an inverse matrix.
    CameraToGlobal(node, record).ImplInverseTransformH1(local);
    return Project(record.cameraToClip, local);
}

void cViewerRefNodeImpl::RebuildProjectionCache(tConstViewNode node, uint32_t view) const {
    // This call comes first because it may refresh the target size and the projection, and may
    // itself report a change.
    const cDefEx& record = ViewDefinitionEx(node, view);
    const tMatrix clipToTarget = ImplClipToViewTargetSpaceTransform(node, view);
    const nVXCompGeom::cOrthogonalTransform cameraToGlobal = CameraToGlobal(node, record);
    mProjectionCache.globalToTarget =
        nVXCompGeom::cOrthogonalTransform::Inverse(cameraToGlobal).AsMatrix() * record.cameraToClip * clipToTarget;
    // The key is recorded last, after the calls above have brought the views and the global
    // transform up to date. Stored earlier, it could describe a state that those calls then
    // replaced, and the next lookup would miss.
    mProjectionCache.global = mGlobalTransform;
    mProjectionCache.view = view;
    mProjectionCache.viewStamp = mViewStamp;
    mProjectionCache.targetStamp = mTargetStamp;
    mProjectionCache.valid = true;
}

nVXNumerics::cVector3f cViewerRefNodeImpl::ImplProjectToViewTargetSpace(tConstViewNode node, const tVector& point,
                                                                       uint32_t view) const {
    // Picking projects many points of one view: the global-to-view-target matrix is kept while the view,
    // the target and the node's global transform stay as they were. Explicit surfaces never change size, so
    // only the default target and textures are asked for their size at each call.
    const bool explicitTarget = mNumRenderTargetSurfaces != 0 && mRenderTargetSurfaces[0] != nullptr;
    if (!explicitTarget) {
        // The result is ignored on purpose: the call is made so that a changed target size is
        // noticed before the stamps are compared.
        ViewDefinitionEx(node, view);
    }
    // The spatial-data bit tested here, as BringUpToDate would first: the call is made only when it is set.
    if ((mMask & (uint32_t{1} << cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit)) != 0) {
        BringUpToDate(node);
    }
    const cProjectionCache& cache = mProjectionCache;
    const nVXCompGeom::cOrthogonalTransform& global = mGlobalTransform;
    // The transform compared bit for bit (seven floats, no padding): any move of the node remakes the matrix.
    static_assert(sizeof(nVXCompGeom::cOrthogonalTransform) == 7 * sizeof(float));
    // All parts of the key must agree. Comparing bits can only err towards rebuilding: 0.0 and
    // -0.0 count as different, which costs time but never yields an outdated matrix.
    const bool same = cache.valid && cache.view == view && cache.viewStamp == mViewStamp &&
                      cache.targetStamp == mTargetStamp &&
                      std::memcmp(&cache.global, &global, sizeof(nVXCompGeom::cOrthogonalTransform)) == 0;
    if (!same) {
        RebuildProjectionCache(node, view);
    }
    // Read from the member after a possible rebuild. The arithmetic is the same as in Project,
    // with depth coming out in the view's minZ to maxZ range.
    const float* e = mProjectionCache.globalToTarget.Elements();
    const float x = point[0];
    const float y = point[1];
    const float z = point[2];
    const float r = 1.0f / (e[12] * x + e[13] * y + e[14] * z + e[15]);
    return tVector((e[0] * x + e[1] * y + e[2] * z + e[3]) * r, (e[4] * x + e[5] * y + e[6] * z + e[7]) * r,
                   (e[8] * x + e[9] * y + e[10] * z + e[11]) * r);
}

nVXNumerics::cVector3f cViewerRefNodeImpl::ImplUnprojectFromClipSpace(tConstViewNode node, const tVector& point,
                                                                     uint32_t view) const {
    const cDefEx& record = ViewDefinitionEx(node, view);
    // Builds the same global-to-clip chain that ImplProjectToClipSpace applies and then inverts it
    // as a whole. The view's matrix must have an inverse, which an empty crop window or viewport
    // does not give.
    const tMatrix toClip =
        nVXCompGeom::cOrthogonalTransform::Inverse(CameraToGlobal(node, record)).AsMatrix() * record.cameraToClip;
    return Project(nVXNumerics::Inverse(toClip), point);
}

nVXNumerics::cVector3f cViewerRefNodeImpl::ImplUnprojectFromViewTargetSpace(tConstViewNode node,
                                                                           const tVector& point,
                                                                           uint32_t view) const {
    // The reverse of ImplProjectToViewTargetSpace. The matrix is built and inverted at each call
    // and does not use the projection cache.
    const cDefEx& record = ViewDefinitionEx(node, view);
    const tMatrix toTarget = nVXCompGeom::cOrthogonalTransform::Inverse(CameraToGlobal(node, record)).AsMatrix() *
                             record.cameraToClip * ImplClipToViewTargetSpaceTransform(node, view);
    return Project(nVXNumerics::Inverse(toTarget), point);
}

// ---- rendering ----

void cViewerRefNodeImpl::AddViews(tViewNode node, cIDisplayList* list) {
    // The scene to draw is found through the parent, so a node without a parent has none.
    cICompositionTreeNode* parent = node->Parent();
    cISceneNode* scene = parent != nullptr ? parent->SceneNode() : nullptr;
    const tRenderTargetDef def = node->RenderTargetDef();
    const auto W = static_cast<float>(def.width);
    const auto H = static_cast<float>(def.height);
    std::vector<uint32_t> materials;
    for (uint32_t i = 0; i < mViews.size(); ++i) {
        const cDefEx& view = ViewDefinitionEx(node, i);
        const cClamped c = Clamp(view);
        // A view under one pixel in either direction is skipped entirely, with neither BeginView
        // nor EndView: a width of 0.0005 on a 1920-pixel target is 0.96 pixels. Written as a
        // negated test, it also skips sizes that are not numbers.
        if (!(W * c.Width() >= 1.0f && H * c.Height() >= 1.0f)) {
            continue;
        }
        const nVXCompGeom::cAffineTransform cameraToGlobal = nVXCompGeom::AffineFrom(CameraToGlobal(node, view));
        cRenderContextEx* context = list->BeginView(
            node, nVXNumerics::cVector2f(c.l, c.t), nVXNumerics::cVector2f(c.r, c.b),
            nVXNumerics::cVector2f(view.minZ, view.maxZ), cameraToGlobal, view.cameraToClip,
            ImplClipToViewTargetSpaceTransform(node, i));
        // Settled here: without a scene the view is still begun and ended (its target is cleared).
        if (scene != nullptr && context != nullptr) {
            scene->QueryPotentiallyVisible(*context);
        }
        // One vector serves every view, so its storage is reused. It must be emptied each time, or
        // a view would inherit the materials of the one before.
        materials.clear();
        for (const nKJSceneGraph::cMaterialHandleRef& material : view.compositingPassMaterials) {
            materials.push_back(material.Handle());
        }
        list->EndView(static_cast<uint32_t>(materials.size()), materials.empty() ? nullptr : materials.data(),
                      view.partIndexBase);
    }
}

void cViewerRefNodeImpl::ImplAddElementsToDisplayList(tViewNode node, const cRenderQueryContext& context, uint8_t) {
    // The cast is unchecked, so callers have to pass a context that really is a cRenderContext.
    cIDisplayList* list = static_cast<const cRenderContext&>(context).displayList;
    if (list == nullptr) {
        return;
    }
    // The views are added at most once per frame number, however many times a traversal reaches
    // this node.
    const uint32_t frame = list->FrameNumber();
    if (frame == mLastFrameNumber) {
        return;
    }
    // Stored before AddViews, whose scene query may come back to this same node; the nested call
    // then sees the current frame and returns instead of recursing.
    mLastFrameNumber = frame;
    AddViews(node, list);
}

void cViewerRefNodeImpl::ImplRenderScene(tViewNode node) {
    // Called directly, not through the size comparison in ViewDefinitionEx, so the aspect is
    // worked out again for each rendered scene even if the target kept its size.
    UpdateViewTargetAspect(node);
    cIDisplayList* list = nViewerBlock::CurrentDisplayList();
    if (list == nullptr) {
        return;
    }
    list->BeginRenderScene();
    // Marking the frame before the views are added keeps a traversal that meets this node from
    // adding them a second time through ImplAddElementsToDisplayList.
    mLastFrameNumber = list->FrameNumber();
    AddViews(node, list);
    list->EndRenderScene();
}

// ---- attributes ----

void cViewerRefNodeImpl::ImplWriteAttribute(tViewNode node, uint32_t attribute, uint32_t index,
                                            const nVXEvent::cIEventHeader& body) {
    // For the two per-view attributes, index selects the view. A body of another type is ignored,
    // and the return keeps the base class from handling the attribute as its own. Writing the
    // angle also makes the view perspective, as the setter does.
    if (attribute == nVXEvent::nAttributes::kViewerFOV.id) {
        if (body.TypeID() == nVXEvent::cScalarEventFloat::kTypeID) {
            ImplSetFieldOfView(node, index, static_cast<const nVXEvent::cScalarEventFloat&>(body).value);
        }
        return;
    }
    if (attribute == nVXEvent::nAttributes::kViewerNearFarClip.id) {
        if (body.TypeID() == nVXEvent::cVector2fEvent::kTypeID) {
            const nVXNumerics::cVector2f& value = static_cast<const nVXEvent::cVector2fEvent&>(body).value;
            ImplSetNearFarClipPlanes(node, index, value[0], value[1]);
        }
        return;
    }
    cTransformNodeImpl::ImplWriteAttribute(node, attribute, index, body);
}

void cViewerRefNodeImpl::ImplReadAttribute(tConstViewNode node, nVXEvent::cIEventHeader* body, uint32_t attribute,
                                           uint32_t index) const {
    if (body == nullptr) {
        return;
    }
    if (attribute == nVXEvent::nAttributes::kViewerFOV.id) {
        if (body->TypeID() == nVXEvent::cScalarEventFloat::kTypeID) {
            // An index past the last view reads the default record's value, whereas a write with
            // such an index has no effect.
            static_cast<nVXEvent::cScalarEventFloat*>(body)->value = ViewDefinitionEx(node, index).fieldOfView;
        }
        return;
    }
    if (attribute == nVXEvent::nAttributes::kViewerNearFarClip.id) {
        if (body->TypeID() == nVXEvent::cVector2fEvent::kTypeID) {
            const cDefEx& view = ViewDefinitionEx(node, index);
            static_cast<nVXEvent::cVector2fEvent*>(body)->value = nVXNumerics::cVector2f(view.nearClip, view.farClip);
        }
        return;
    }
    cTransformNodeImpl::ImplReadAttribute(body, attribute, index);
}

nVXEvent::cAttributeInfo cViewerRefNodeImpl::ImplAttributeInfo(tConstViewNode, uint32_t attribute) const {
    const nVXEvent::tAttributeMap& map = cIViewerRefNode::cAttributes::Map();
    const auto found = map.find(attribute);
    if (found == map.end()) {
        return nVXEvent::cAttributeInfo();
    }
    // A copy is changed, not the shared map entry, because the element count depends on how many
    // views this node has.
    nVXEvent::cAttributeInfo info = found->second;
    if (attribute == nVXEvent::nAttributes::kViewerFOV.id || attribute == nVXEvent::nAttributes::kViewerNearFarClip.id) {
        info.count = static_cast<uint32_t>(mViews.size());
    }
    return info;
}

cICompositionTreeNode::tArrayAttributeNameSequence cViewerRefNodeImpl::ImplArrayAttributeNames(tConstViewNode,
                                                                                             uint32_t attribute) const {
    const char* member = nullptr;
    if (attribute == nVXEvent::nAttributes::kViewerFOV.id) {
        member = "fov";
    } else if (attribute == nVXEvent::nAttributes::kViewerNearFarClip.id) {
        member = "nearFarClip";
    } else {
        return cCompositionTreeNodeImpl::ImplArrayAttributeNames(attribute);
    }
    // The pair forms a half-open range: the first iterator stands at view 0 and the second one
    // past the last view. Without views both stand at 0 and the range is empty.
    const auto end = static_cast<int32_t>(mViews.size());
    return {new cViewerRefAttributeNameIterator(0, kGroupName, member),
            new cViewerRefAttributeNameIterator(end, kGroupName, member)};
}

bool cViewerRefNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cIViewerRefNode::kIID || cViewerRefNodeBaseImpl::ImplSupports(iid);
}

// ---- block ----

namespace {

// The smallest view record of the version: kind, 20 floats, quaternion and translation, pass count.
uint32_t MinimumViewBytes(uint32_t version) {
    // From version 12 this is 4 + 80 + 16 + 12 + 4 = 116 bytes. The square-pixel flag and the
    // matrix are left out because not every such record has them, so the figure remains a lower
    // bound.
    return version >= 12 ? 4 + 20 * 4 + 4 * 4 + 3 * 4 + 4 : 4;
}

} // namespace

bool cViewerRefNodeImpl::ImplReadFrom(tViewNode node, cIVXPersistReader* reader) {
    uint32_t version = reader->ReadTypeInfo().version;
    // Data with a higher version number is read with the newest layout known here.
    if (version > kVersion) {
        version = kVersion;
    }
    if (!cViewerRefNodeBaseImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    const uint32_t count = reader->SReadUint32();
    // The count comes from the stream, so it is checked against the smallest record size before it
    // decides how many views are allocated.
    if (!nViewerBlock::CountFits(reader, count, MinimumViewBytes(version))) {
        return false;
    }
    // Records that already existed keep their values through this call, so a field absent from an
    // older layout, such as the square-pixel flag before version 14, retains what the node had.
    ImplSetNumberOfViews(node, count);
    for (cDefEx& view : mViews) {
        // A part-index base copied from elsewhere is not kept; passes reserve their own below.
        if (view.partIndexBase != 0xFFFFFFFF) {
            if (cIDisplayList* list = nViewerBlock::CurrentDisplayList()) {
                // Freed before the materials are read, while the list's size is still the old
                // number of passes.
                list->FreePartIndices(view.partIndexBase, static_cast<uint32_t>(view.compositingPassMaterials.size()));
            }
            view.partIndexBase = 0xFFFFFFFF;
        }
        if (version >= 12) {
            view.projectionKind = reader->SReadUint32();
            if (version >= 14) {
                view.forceSquarePixels = reader->SReadBool();
            }
            // The order of these twenty values is the stored format. ImplWriteTo lists the same
            // fields in the same order, and the two must be changed together.
            float* singles[20] = {&view.viewport[0],   &view.viewport[1],   &view.viewport[2],
                                  &view.viewport[3],   &view.cropWindow[0], &view.cropWindow[1],
                                  &view.cropWindow[2], &view.cropWindow[3], &view.nearClip,
                                  &view.farClip,       &view.pixelAspectScale, &view.minZ,
                                  &view.maxZ,          &view.fieldOfView,   &view.centerOfProjection[0],
                                  &view.centerOfProjection[1], &view.orthographic[0], &view.orthographic[1],
                                  &view.orthographic[2], &view.orthographic[3]};
            for (float* value : singles) {
                *value = reader->SReadFloat32();
            }
            float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            reader->SReadFloat32Array(q, 4);
            view.viewerRelativeTransform.Rotation() = nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(q[0], q[1], q[2], q[3]));
            for (int k = 0; k < 3; ++k) {
                view.viewerRelativeTransform.Translation()[k] = reader->SReadFloat32();
            }
            // Version 12 stores the matrix for every view; later versions store it only where it
            // cannot be recomputed. Testing the kind alone would leave 16 floats unread in a
            // version 12 record and shift all that follows.
            if (version < 13 || view.projectionKind == cIViewerRefNode::kExplicitCameraToClip) {
                reader->SReadFloat32Array(view.cameraToClip.Elements(), 16);
            }
            if (!nViewerBlock::ReadPassMaterials(reader, view.compositingPassMaterials)) {
                return false;
            }
            // Any matrix just read for a computed kind is replaced at first use, since it depends
            // on the target the view is shown on now.
            view.projectionOutOfDate = view.projectionKind != cIViewerRefNode::kExplicitCameraToClip;
        } else {
            cKJAutoRefCount<cIVXUnknown> legacy;
            // The reference is read even if it turns out to be another kind of object, because the
            // stream has to move past it. Only a cViewer_LEGACY supplies the view's settings.
            reader->SReadObjectRef(kLegacyViewerIID, legacy.AsPPVoidParam());
            if (auto* viewer = dynamic_cast<cViewer_LEGACY*>(legacy.operator->())) {
                view = viewer->View();
                // The copied record carries the part indices of the viewer it came from; keeping
                // them would give two owners to one range.
                view.partIndexBase = 0xFFFFFFFF;
            }
            // These two versions store the placement after the legacy object, and it overrides the
            // copied one. They differ only in the rotation, nine matrix elements in version 10 and
            // four quaternion elements in version 11.
            if (version == 10 || version == 11) {
                if (version == 10) {
                    nVXNumerics::cSqMatrix3f rotation;
                    reader->SReadFloat32Array(rotation.Elements(), 9);
                    view.viewerRelativeTransform.Rotation() = nVXNumerics::MatrixToQuaternion(rotation);
                } else {
                    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                    reader->SReadFloat32Array(q, 4);
                    view.viewerRelativeTransform.Rotation() =
                        nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(q[0], q[1], q[2], q[3]));
                }
                for (int k = 0; k < 3; ++k) {
                    view.viewerRelativeTransform.Translation()[k] = reader->SReadFloat32();
                }
                view.projectionOutOfDate = true;
            }
        }
    }
    ViewsChanged();
    // Every view's passes get part indices of their own.
    if (cIDisplayList* list = nViewerBlock::CurrentDisplayList()) {
        for (cDefEx& view : mViews) {
            // Every base was reset in the loop above, so nothing reserved is lost here. Without a
            // display list the bases stay unset, and ImplSetNumViewTargetCompositingPasses can
            // reserve a range later.
            const auto passes = static_cast<uint32_t>(view.compositingPassMaterials.size());
            if (passes > 0) {
                view.partIndexBase = list->AllocPartIndices(passes);
            }
        }
    }
    return true;
}

cVXPersistTypeInfo cViewerRefNodeImpl::ImplTypeInfo() const {
    // ImplWriteTo stores this version in front of the data, and ImplReadFrom picks its layout by
    // it, so a change to the stored fields needs a new number and a matching branch there.
    return {cKJAutoRefCount<cIVXString>(new cKJString("cViewerRefNode")), kTypeID, kVersion};
}

bool cViewerRefNodeImpl::ImplWriteTo(tConstViewNode node, cIVXPersistWriter* writer) const {
    // The chain stops at the first failed write, and its order, type information, base class data,
    // then view count, is the order in which ImplReadFrom expects them.
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !cViewerRefNodeBaseImpl::ImplWriteTo(node, writer) ||
        !writer->SWriteUint32(static_cast<uint32_t>(mViews.size()))) {
        return false;
    }
    for (uint32_t i = 0; i < mViews.size(); ++i) {
        const cDefEx& view = ViewDefinitionEx(node, i);
        if (!writer->SWriteUint32(view.projectionKind) || !writer->SWriteBool(view.forceSquarePixels)) {
            return false;
        }
        const float singles[20] = {view.viewport[0],   view.viewport[1],   view.viewport[2],
                                   view.viewport[3],   view.cropWindow[0], view.cropWindow[1],
                                   view.cropWindow[2], view.cropWindow[3], view.nearClip,
                                   view.farClip,       view.pixelAspectScale, view.minZ,
                                   view.maxZ,          view.fieldOfView,   view.centerOfProjection[0],
                                   view.centerOfProjection[1], view.orthographic[0], view.orthographic[1],
                                   view.orthographic[2], view.orthographic[3]};
        for (float value : singles) {
            if (!writer->SWriteFloat32(value)) {
                return false;
            }
        }
        const nVXNumerics::cQuaternionf& r = view.viewerRelativeTransform.Rotation();
        const float q[4] = {r[0], r[1], r[2], r[3]};
        if (!writer->SWriteFloat32Array(q, 4)) {
            return false;
        }
        for (int k = 0; k < 3; ++k) {
            if (!writer->SWriteFloat32(view.viewerRelativeTransform.Translation()[k])) {
                return false;
            }
        }
        // Only a supplied matrix is saved; the others follow from the fields already written. The
        // reader makes the same choice from the kind it has just read.
        if (view.projectionKind == cIViewerRefNode::kExplicitCameraToClip &&
            !writer->SWriteFloat32Array(view.cameraToClip.Elements(), 16)) {
            return false;
        }
        if (!nViewerBlock::WritePassMaterials(writer, view.compositingPassMaterials)) {
            return false;
        }
    }
    return true;
}

void cViewerRefNodeImpl::InitClone(tConstViewNode source, tViewNode clone, cViewerRefNodeImpl* cloneImpl,
                                   uint32_t mode, cINodeCloneContext* context) const {
    cViewerRefNodeBaseImpl::InitClone(source, clone, cloneImpl, mode, context);
    // Emptying the clone first releases any part indices it already holds; the assignment below
    // would overwrite their bases.
    cloneImpl->ImplSetNumberOfViews(clone, 0);
    cloneImpl->mViews = mViews;
    cloneImpl->ViewsChanged();
    cIDisplayList* list = nViewerBlock::CurrentDisplayList();
    for (cDefEx& view : cloneImpl->mViews) {
        // The copied base still belongs to the source node. It is dropped without being freed, and
        // the clone reserves a range of its own if a display list exists and the view has passes.
        view.partIndexBase = 0xFFFFFFFF;
        const auto passes = static_cast<uint32_t>(view.compositingPassMaterials.size());
        if (list != nullptr && passes > 0) {
            view.partIndexBase = list->AllocPartIndices(passes);
        }
    }
}

// ---- cViewerRefNode ----

cViewerRefNode::cViewerRefNode() {
    SetRenderStrategyState(nullptr);
}

cICompositionTreeNode::tArrayAttributeNameSequence cViewerRefNode::ArrayAttributeNames(uint32_t attribute) const {
    return mImpl.ImplArrayAttributeNames(this, attribute);
}

// ---- cViewerRefAttributeNameIterator ----

void* cViewerRefAttributeNameIterator::operator new(size_t size) {
    // Memory comes from malloc, so the matching operator delete below has to use free. The delete
    // in Release picks it up through the class.
    void* memory = std::malloc(size);
    // The scene graph reports no allocation failure; an iterator that cannot be made ends the program.
    if (memory == nullptr) {
        std::abort();
    }
    return memory;
}

void cViewerRefAttributeNameIterator::operator delete(void* memory) {
    std::free(memory);
}

bool cViewerRefAttributeNameIterator::QueryInterface(uint32_t iid, void** out) {
    // Only the basic interface is answered. On failure the output pointer is not written, so
    // callers must check the result before using it.
    if (out == nullptr || iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

uint32_t cViewerRefAttributeNameIterator::Release() {
    // A count of 0 or 1 ends the object, so an iterator on which AddRef was never called is
    // destroyed by its first Release. Nothing may touch the object after that.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cViewerRefAttributeNameIterator* cViewerRefAttributeNameIterator::Clone() const {
    // The copy starts at the same position and then moves independently, with its own reference
    // count.
    return new cViewerRefAttributeNameIterator(mIndex, mGroupName, mMemberName);
}

bool cViewerRefAttributeNameIterator::Equal(const cIVXIterator<cArrayAttributeEntryName>* other) const {
    if (other == nullptr) {
        return true;
    }
    // An iterator of another class never matches. Only the position is compared, not the group or
    // member name, so the answer is meaningful between iterators over the same attribute, as when
    // a loop tests for the end of its pair.
    const auto* same = dynamic_cast<const cViewerRefAttributeNameIterator*>(other);
    return same != nullptr && same->mIndex == mIndex;
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecViewerRefNode() {
    // The cast names cIViewerRefNode, which fixes the base through which the new node is converted
    // to cIVXUnknown.
    return static_cast<nVXSceneGraph::cIViewerRefNode*>(new nVXSceneGraph::cViewerRefNode());
}

uint32_t VXCOM_nVXSceneGraph_cViewerRefNodeCLSID() {
    return nVXSceneGraph::cViewerRefNode::kCLSID;
}
