/*
 * Keeps a node's local rigid transform and bone id, and turns them into persisted blocks,
 * attribute values, products with other transforms and clones. The state sits in
 * cTransformNodeImpl, whose operations get the node as an argument when they must mark it or pass
 * it on. Changes through the setters and through attribute writes end in ImplSetBoneID or
 * ImplSetTransform, which tell the spatial update what to recompute. Reading a block and cloning
 * store the fields directly instead. Global transforms are not cached: they are built by walking
 * up the parents.
 */
#include "scenegraph/core/VXSGTransformNodeT.h"

#include <new>

#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tTransform = nVXCompGeom::cOrthogonalTransform;

// Without a spatial update object the mark is dropped silently, so callers need no test of their
// own.
void NodeSpatialExtentModified(cICompositionTreeNode* node) {
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->NodeSpatialExtentModified(node);
    }
}

// Used when the transform changes: the nodes below build their global transforms from this one, so
// they move with it.
void BranchSpatialExtentModified(cICompositionTreeNode* node) {
    if (cISpatialUpdate* update = SpatialUpdate()) {
        update->BranchSpatialExtentModified(node);
    }
}

} // namespace

void cTransformNodeImpl::InitClone(const cICompositionTreeNode* source, cICompositionTreeNode* clone,
                                   cTransformNodeImpl* cloneImpl, uint32_t mode,
                                   cINodeCloneContext* context) const {
    // The lower level is copied first. The two fields then go in without ImplSetBoneID and
    // ImplSetTransform, so this step marks nothing on the clone.
    cCompositionTreeNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
    cloneImpl->mBoneID = mBoneID;
    cloneImpl->mTransform = mTransform;
}

cVXPersistTypeInfo cTransformNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cTransformNode")), kTypeID, kVersion};
}

bool cTransformNodeImpl::ImplReadFrom(cITransformNode* node, cIVXPersistReader* reader) {
    // The type information is read to get past it; its result does not select a layout, so the
    // fields below are read in one fixed order.
    reader->ReadTypeInfo();
    if (!cCompositionTreeNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    // These references point into mTransform itself, so each float lands in the member as it is
    // read. A failure in the composition-tree block returns before this and leaves the transform
    // and the bone id as they were.
    nVXNumerics::cVector3f& translation = mTransform.Translation();
    nVXNumerics::cQuaternionf& rotation = mTransform.Rotation();
    for (int i = 0; i < 3; ++i) {
        translation[i] = reader->SReadFloat32();
    }
    for (int i = 0; i < 4; ++i) {
        rotation[i] = reader->SReadFloat32();
    }
    mBoneID = reader->SReadUint32();
    return true;
}

bool cTransformNodeImpl::ImplWriteTo(const cITransformNode* node, cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !cCompositionTreeNodeImpl::ImplWriteTo(node, writer)) {
        return false;
    }
    const nVXNumerics::cVector3f& translation = mTransform.Translation();
    const nVXNumerics::cQuaternionf& rotation = mTransform.Rotation();
    // The order of the seven floats and the id must match ImplReadFrom, as no field carries a name
    // or tag. The first failed write ends the block.
    for (int i = 0; i < 3; ++i) {
        if (!writer->SWriteFloat32(translation[i])) {
            return false;
        }
    }
    for (int i = 0; i < 4; ++i) {
        if (!writer->SWriteFloat32(rotation[i])) {
            return false;
        }
    }
    return writer->SWriteUint32(mBoneID);
}

// Accepted values go through the same two setters as direct calls, so an attribute write marks the
// node just as SetBoneID or SetTransform would. The unnamed index plays no part.
void cTransformNodeImpl::ImplWriteAttribute(cITransformNode* node, uint32_t attribute, uint32_t,
                                            const nVXEvent::cIEventHeader& body) {
    // A body of another type would be read past its end.
    switch (attribute) {
    case cITransformNode::kBoneIDID:
        if (body.TypeID() == nVXEvent::cScalarEventUint32::kTypeID) {
            ImplSetBoneID(node, static_cast<const nVXEvent::cScalarEventUint32&>(body).value);
        }
        break;
    case cITransformNode::kBoneTransformID:
        if (body.TypeID() == cBoneTransformEvent::kTypeID) {
            ImplSetTransform(node, static_cast<const cBoneTransformEvent&>(body).value);
        }
        break;
    case cITransformNode::kBoneTranslationID:
        if (body.TypeID() == nVXEvent::cVector3fEvent::kTypeID) {
            // The setter takes a whole transform, so the part not written is filled from the
            // current one. With translation (1, 2, 3) and rotation q, writing (4, 5, 6) stores (4,
            // 5, 6) with q.
            ImplSetTransform(node, tTransform(static_cast<const nVXEvent::cVector3fEvent&>(body).value,
                                              mTransform.Rotation()));
        }
        break;
    case cITransformNode::kBoneOrientationID:
        if (body.TypeID() == cBoneOrientationEvent::kTypeID) {
            ImplSetTransform(node, tTransform(mTransform.Translation(),
                                              static_cast<const cBoneOrientationEvent&>(body).value));
        }
        break;
    default:
        break;
    }
}

void cTransformNodeImpl::ImplReadAttribute(nVXEvent::cIEventHeader* body, uint32_t attribute,
                                           uint32_t) const {
    // A null body is accepted and gives nothing back. The caller's body also stays unchanged on a
    // type mismatch, so it should hold a usable default beforehand.
    if (body == nullptr) {
        return;
    }
    // A body of another type has no room for the value.
    switch (attribute) {
    case cITransformNode::kBoneIDID:
        if (body->TypeID() == nVXEvent::cScalarEventUint32::kTypeID) {
            static_cast<nVXEvent::cScalarEventUint32*>(body)->value = mBoneID;
        }
        break;
    case cITransformNode::kBoneTransformID:
        if (body->TypeID() == cBoneTransformEvent::kTypeID) {
            static_cast<cBoneTransformEvent*>(body)->value = mTransform;
        }
        break;
    case cITransformNode::kBoneTranslationID:
        if (body->TypeID() == nVXEvent::cVector3fEvent::kTypeID) {
            static_cast<nVXEvent::cVector3fEvent*>(body)->value = mTransform.Translation();
        }
        break;
    case cITransformNode::kBoneOrientationID:
        if (body->TypeID() == cBoneOrientationEvent::kTypeID) {
            static_cast<cBoneOrientationEvent*>(body)->value = mTransform.Rotation();
        }
        break;
    default:
        break;
    }
}

bool cTransformNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cITransformNode::kIID || cCompositionTreeNodeImpl::ImplSupports(iid);
}

// Each call climbs one level through the parent's virtual GlobalTransform until a node has no
// parent, so the cost grows with depth. Without rotations, a local translation of (1, 0, 0) under
// a parent at (0, 2, 0) gives (1, 2, 0).
tTransform cTransformNodeImpl::ImplGlobalTransform() const {
    tTransform global = mTransform;
    if (mParent != nullptr) {
        global *= mParent->GlobalTransform();
    }
    return global;
}

// The local transform acts first and `in` second. If the local transform is a quarter turn about z
// and `in` moves by (1, 0, 0), the origin stays put in the turn and ends at (1, 0, 0).
void cTransformNodeImpl::ImplPreMultNodeTransform(tTransform* out, const tTransform& in) const {
    *out = mTransform;
    *out *= in;
}

void cTransformNodeImpl::ImplPreMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                                                  const nVXCompGeom::cAffineTransform& in) const {
    // The rigid transform is rebuilt as an affine one so that both factors have the same type. The
    // product is formed in a local, so `out` may be the same object as `in`.
    nVXCompGeom::cAffineTransform local;
    local.SetRotation(mTransform.Rotation());
    local.SetTranslation(mTransform.Translation());
    local *= in;
    *out = local;
}

// The reverse order: `in` acts first and the local transform second. With the quarter turn about z
// and the move by (1, 0, 0), the origin is first moved to (1, 0, 0) and then turned onto the y
// axis.
void cTransformNodeImpl::ImplPostMultNodeTransform(tTransform* out, const tTransform& in) const {
    tTransform result = in;
    result *= mTransform;
    *out = result;
}

void cTransformNodeImpl::ImplPostMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                                                   const nVXCompGeom::cAffineTransform& in) const {
    nVXCompGeom::cAffineTransform result = in;
    result *= mTransform;
    *out = result;
}

void cTransformNodeImpl::ImplSetBoneID(cITransformNode* node, uint32_t boneID) {
    // Setting the id a node already has would otherwise cost two marks for no change.
    if (boneID == mBoneID) {
        return;
    }
    if (ImplTestMaskBit(cICompositionTreeNode::kSceneNodeMaskBit)) {
        mBoneID = boneID;
        return;
    }
    // The old id and the new one may select different branches; both are marked.
    NodeSpatialExtentModified(node);
    mBoneID = boneID;
    NodeSpatialExtentModified(node);
}

void cTransformNodeImpl::ImplSetTransform(cITransformNode* node, const tTransform& transform) {
    // The store comes before the mark, so an update that looks at the node at once sees the new
    // transform.
    mTransform = transform;
    BranchSpatialExtentModified(node);
}

uint32_t cTransformNode::AddRef() {
    return cTransformNodeT::AddRef();
}

uint32_t cTransformNode::Release() {
    return cTransformNodeT::Release();
}

void cTransformNode::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const {
    cKJAutoRefCount<cTransformNode> copy = CloneTarget<cTransformNode, cITransformNode>(this, context);
    if (copy == nullptr) {
        return;
    }
    // A blank clone keeps what its constructor gave it: the identity transform and no bone.
    if (mode != kCloneBlank) {
        mImpl.InitClone(this, copy, &copy->mImpl, mode, context);
    }
    // The counted local keeps the new node, which starts at count 0, alive until HandOutClone has
    // run.
    HandOutClone(copy.operator->(), iid, out);
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecTransformNode() {
    // A failed allocation gives null, which the casts keep as null.
    return static_cast<nVXSceneGraph::cITransformNode*>(new (std::nothrow) nVXSceneGraph::cTransformNode());
}

uint32_t VXCOM_nVXSceneGraph_cTransformNodeCLSID() {
    return nVXSceneGraph::cTransformNode::kCLSID;
}
