/*
 * Gives scene graph nodes their bounding boxes and intersection tests in global space, and handles
 * storage and interface queries for bounded, explicit-bound and partition nodes. Each
 * implementation class extends the one below it and receives the node it serves as an argument.
 * Spatial queries first bring the cached global transform up to date and only then place the point
 * or bound with it. Changes to the bound or the partitioning flag are reported to the spatial
 * update object when there is one.
 */
#include <new>

#include "event/VXEventHeader.h"
#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/core/VXSGPartitionNodeT.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tTransform = nVXCompGeom::cOrthogonalTransform;

// Both corners are the same point, so the box has a position but no size.
nVXCompGeom::cBoundingBox PointBox(const nVXNumerics::cVector3f& point) {
    return nVXCompGeom::cBoundingBox(nVXCompGeom::cPoint(point), nVXCompGeom::cPoint(point));
}

} // namespace

cVXPersistTypeInfo cBoundedNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cBoundedNode")), 0, kVersion};
}

bool cBoundedNodeImpl::ImplReadFrom(cIBoundedNode* node, cIVXPersistReader* reader) {
    // The result is not needed, but the call must stay: it moves the reader past this level's type
    // information to the transform block.
    reader->ReadTypeInfo();
    if (!cTransformNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    // The flag is read before the mask test so that the reader ends up behind it even when the
    // value is dropped.
    const bool include = reader->SReadBool();
    // A partition node is always partitioned; its stored flag is dropped.
    if (!ImplTestMaskBit(cICompositionTreeNode::kPartitionNodeMaskBit)) {
        node->SetIncludeInPartition(include);
    }
    return true;
}

bool cBoundedNodeImpl::ImplWriteTo(const cIBoundedNode* node, cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(ImplTypeInfo()) && cTransformNodeImpl::ImplWriteTo(node, writer) &&
           writer->SWriteBool(ImplTestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit));
}

bool cBoundedNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cIBoundedNode::kIID || cTransformNodeImpl::ImplSupports(iid);
}

void cBoundedNodeImpl::ImplSetIncludeInPartition(cIBoundedNode* node, bool include) {
    // Setting the value it already has causes neither an update request nor a notification.
    if (include == ImplTestMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit)) {
        return;
    }
    // The bit changes first, so whoever handles the request or the notification already sees the
    // new state.
    ImplSetMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit, include);
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->SetNodePartitioningUpdateReq(node);
    }
    node->SendNotification(cICompositionTreeNode::kIncludeInPartitionStateChangedID, 0, nVXEvent::cNullEvent());
}

// Every query that uses mGlobalTransform or CachedAffine calls this first. A clear bit means that
// the cached data is current and nothing is done.
void cBoundedNodeImpl::BringUpToDate(const cIBoundedNode* node) const {
    if (!ImplTestMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit)) {
        return;
    }
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->UpdateBranchCachedSpatialData(node);
        return;
    }
    // Without the partitioning support the node computes its own global transform on each query.
    SetCachedGlobalTransform(ImplGlobalTransform());
}

// Builds the affine form of mGlobalTransform on first use and keeps it. Callers must run
// BringUpToDate beforehand, and mAffineCurrent has to be false after any change of the global
// transform, or the old matrix is returned.
const nVXCompGeom::cAffineTransform& cBoundedNodeImpl::CachedAffine() const {
    if (!mAffineCurrent) {
        mGlobalAffine = nVXCompGeom::cAffineTransform();
        // An unrotated node keeps the pure translation, which the shapes test on their quicker path.
        if (!(mGlobalTransform.Rotation() == tTransform().Rotation())) {
            mGlobalAffine.SetRotation(mGlobalTransform.Rotation());
        }
        mGlobalAffine.SetTranslation(mGlobalTransform.Translation());
        mAffineCurrent = true;
    }
    return mGlobalAffine;
}

// A node without a bound counts as a single point at its global position, so its rotation has no
// effect on the box.
nVXCompGeom::cBoundingBox cBoundedNodeImpl::ImplNodeBoundingBox(const cIBoundedNode* node) const {
    BringUpToDate(node);
    return PointBox(mGlobalTransform.Translation());
}

nVXCompGeom::cBoundingBox cBoundedNodeImpl::ImplNodeBoundingBox(const cIBoundedNode* node,
                                                                const nVXCompGeom::cAffineTransform& m) const {
    BringUpToDate(node);
    // The product is made in a copy, since the cached matrix serves later queries too. With a node
    // at (1, 0, 0) and m a pure move by (0, 2, 0), the box is the point (1, 2, 0).
    nVXCompGeom::cAffineTransform placed = CachedAffine();
    placed *= m;
    return PointBox(placed.Translation());
}

// Gives up the one reference that ImplSetBound keeps from cloning the bound.
cExplicitBoundNodeImpl::~cExplicitBoundNodeImpl() {
    if (mBound != nullptr) {
        mBound->Release();
    }
}

cVXPersistTypeInfo cExplicitBoundNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cExplicitBoundNode")), kTypeID, kVersion};
}

// Neither this nor ImplWriteTo handles mBound, so the bound is not part of the stored block and a
// read leaves the held one in place.
bool cExplicitBoundNodeImpl::ImplReadFrom(cIExplicitBoundNode* node, cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return cBoundedNodeImpl::ImplReadFrom(node, reader);
}

bool cExplicitBoundNodeImpl::ImplWriteTo(const cIExplicitBoundNode* node, cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(ImplTypeInfo()) && cBoundedNodeImpl::ImplWriteTo(node, writer);
}

bool cExplicitBoundNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cIExplicitBoundNode::kIID || cBoundedNodeImpl::ImplSupports(iid);
}

void cExplicitBoundNodeImpl::ImplSetBound(cIExplicitBoundNode* node, const nVXCompGeom::cIBound* bound) {
    // The copy is taken before the held bound goes, since the caller may pass the held bound itself.
    nVXCompGeom::cIBound* copy = nullptr;
    // A null bound and a failed clone end the same way: the node has no bound and falls back to
    // its point box.
    if (bound != nullptr && !bound->Clone(nVXCompGeom::cIBound::kIID, reinterpret_cast<void**>(&copy))) {
        copy = nullptr;
    }
    nVXCompGeom::cIBound* old = mBound;
    mBound = copy;
    if (old != nullptr) {
        old->Release();
    }
    // The report comes after the swap, so an extent asked for in response is already that of the
    // new bound. It is also sent when the bound was removed.
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->NodeSpatialExtentModified(node);
    }
}

nVXCompGeom::cBoundingBox cExplicitBoundNodeImpl::ImplNodeBoundingBox(const cIBoundedNode* node) const {
    if (mBound == nullptr) {
        return cBoundedNodeImpl::ImplNodeBoundingBox(node);
    }
    BringUpToDate(node);
    // The orthogonal transform can be used directly here; the overload below needs the affine form
    // because it multiplies by m.
    return mBound->BoundingBox(mGlobalTransform);
}

nVXCompGeom::cBoundingBox
cExplicitBoundNodeImpl::ImplNodeBoundingBox(const cIBoundedNode* node, const nVXCompGeom::cAffineTransform& m) const {
    if (mBound == nullptr) {
        return cBoundedNodeImpl::ImplNodeBoundingBox(node, m);
    }
    BringUpToDate(node);
    nVXCompGeom::cAffineTransform placed = CachedAffine();
    placed *= m;
    return mBound->BoundingBox(placed);
}

// Without a bound nothing is ever hit, although the bounding box queries still answer with a
// point.
bool cExplicitBoundNodeImpl::ImplIntersect(const cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) const {
    if (mBound == nullptr) {
        return false;
    }
    BringUpToDate(node);
    return linear.IntersectsWith(*mBound, CachedAffine());
}

bool cExplicitBoundNodeImpl::ImplIntersect(const cIBoundedNode* node, const nVXCompGeom::cIBound& bound,
                                           const nVXCompGeom::cAffineTransform& m) const {
    if (mBound == nullptr) {
        return false;
    }
    BringUpToDate(node);
    // Each bound is placed by its own transform: the held one by the node's global transform, the
    // given one by m.
    return mBound->IntersectsWith(CachedAffine(), bound, m);
}

// The value at t is both input and output: the caller sets it to the nearest hit so far. With 5
// there, a hit at 3 stores 3 and returns true, while one at 5 or 7 returns false and leaves it
// alone. This lets one variable be passed from node to node to find the nearest.
bool cExplicitBoundNodeImpl::ImplNearerIntersection(const cIBoundedNode* node, float* t,
                                                    const nVXCompGeom::cILinear3& linear) const {
    if (mBound == nullptr || t == nullptr) {
        return false;
    }
    BringUpToDate(node);
    float hit = 0.0f;
    // Written as a negated less-than so that a hit that is not a number is rejected as well.
    if (!linear.SurfaceIntersection(&hit, *mBound, CachedAffine()) || !(hit < *t)) {
        return false;
    }
    *t = hit;
    return true;
}

uint32_t cExplicitBoundNode::AddRef() {
    return cExplicitBoundNodeT::AddRef();
}

uint32_t cExplicitBoundNode::Release() {
    return cExplicitBoundNodeT::Release();
}

void cExplicitBoundNode::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const {
    cKJAutoRefCount<cExplicitBoundNode> copy = CloneTarget<cExplicitBoundNode, cIExplicitBoundNode>(this, context);
    // Without a target the method ends here and out is left untouched.
    if (copy == nullptr) {
        return;
    }
    // A blank clone stays as it was constructed; the other modes copy this node's state into it.
    if (mode != kCloneBlank) {
        mImpl.InitClone(this, copy, &copy->mImpl, mode, context);
    }
    // The local pointer drops its reference on return, so the caller's reference has to be taken
    // in this call.
    HandOutClone(copy.operator->(), iid, out);
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecExplicitBoundNode() {
    return static_cast<nVXSceneGraph::cIExplicitBoundNode*>(new (std::nothrow) nVXSceneGraph::cExplicitBoundNode());
}

uint32_t VXCOM_nVXSceneGraph_cExplicitBoundNodeCLSID() {
    return nVXSceneGraph::cExplicitBoundNode::kCLSID;
}

namespace nVXSceneGraph {

cVXPersistTypeInfo cPartitionNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cPartitionNode")), 0, kVersion};
}

// Adds only its own type information around the bounded block. The partitioning flag in that block
// is still read, then dropped for a node whose partition bit is set.
bool cPartitionNodeImpl::ImplReadFrom(cIPartitionNode* node, cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return cBoundedNodeImpl::ImplReadFrom(node, reader);
}

bool cPartitionNodeImpl::ImplWriteTo(const cIPartitionNode* node, cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(ImplTypeInfo()) && cBoundedNodeImpl::ImplWriteTo(node, writer);
}

// An id not matched here is passed down through the bounded node to the transform node.
bool cPartitionNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cIPartitionNode::kIID || cBoundedNodeImpl::ImplSupports(iid);
}

} // namespace nVXSceneGraph
