/*
 * Implements a tree node that is also a stored resource, joining a node base and a resource base
 * in one object with a single reference count. A null mReferenced means the node is local and its
 * own name and children go into its record; otherwise the record holds a reference, and reading it
 * clones the target's children under this node. WriteTo and ReadFrom must handle the same fields
 * in the same order, with the local flag ahead of the blocks it selects. Cloning produces
 * referring nodes, and assigning a segment turns a node back into a local one.
 */
#include <new>
#include <vector>

#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/internal/VXSGReferenceRead.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kLastVersionWithTrailer = 6;

// Whether `candidate` is the node or one of its ancestors.
bool IsNodeOrAncestor(const cICompositionTreeNode* node, const cICompositionTreeNode* candidate) {
    // The walk starts at the node itself, so a reference to itself is caught as well as one to a
    // parent further up. A null candidate gives false.
    for (const cICompositionTreeNode* at = node; at != nullptr; at = at->Parent()) {
        if (at == candidate) {
            return true;
        }
    }
    return false;
}

} // namespace

cResourceNode::cResourceNode() {
    SetMaskBit(cICompositionTreeNode::kResourceNodeMaskBit, true);
}

cResourceNode::~cResourceNode() {
    mReferenced = nullptr;
}

bool cResourceNode::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIResourceNode::kIID) {
        *out = static_cast<cIResourceNode*>(this);
        AddRef();
        return true;
    }
    // The node base is asked before the resource base, so an id that both answer yields the node
    // part's pointer.
    if (tNodeBase::QueryInterface(iid, out)) {
        return true;
    }
    return cSGResource::QueryInterface(iid, out);
}

// Both bases declare a count. Sending AddRef, Release and GetRefCount to the node base keeps them
// on one count, so a reference taken through the resource part can be dropped through the node
// part.
uint32_t cResourceNode::AddRef() {
    return tNodeBase::AddRef();
}

uint32_t cResourceNode::Release() {
    return tNodeBase::Release();
}

uint32_t cResourceNode::GetRefCount() {
    return tNodeBase::tBehaviorBase::GetRefCount();
}

bool cResourceNode::Supports(uint32_t iid) const {
    return iid == 0x9B11BF70 || iid == cISGResource::kIID || iid == cIResourceNode::kIID || tNodeBase::Supports(iid);
}

void cResourceNode::TraverseNode(cICompositionTreeTraversal* traversal) {
    traversal->TraverseResource(this);
}

void cResourceNode::TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const {
    traversal->TraverseResource(this);
}

cVXPersistTypeInfo cResourceNode::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cResourceNode")), kCLSID, kVersion};
}

bool cResourceNode::WriteTo(cIVXPersistWriter* writer) const {
    // A referring node leaves its name and children out of the record, since reading rebuilds the
    // children from the target.
    const bool local = mReferenced == nullptr;
    if (!writer->WriteTypeInfo(TypeInfo()) || !writer->SWriteBool(local)) {
        return false;
    }
    if (local) {
        if (!cSGResource::WriteTo(writer) || !tNodeBase::WriteTo(writer)) {
            return false;
        }
    } else if (!mImpl.cObjectGraphNodeImpl::ImplWriteTo(this, writer)) {
        return false;
    }
    // The resource part is the object its record is written for; the node part would be a second object.
    cIVXPersistSerializableReferent* target = nullptr;
    if (!local) {
        target = mReferenced->AsISGResource();
    }
    return writer->SWriteObjectRef(target) && writer->SWriteUint32(mSkinType);
}

bool cResourceNode::ReadFrom(cIVXPersistReader* reader) {
    const cVXPersistTypeInfo info = reader->ReadTypeInfo();
    const bool local = reader->SReadBool();
    if (local) {
        if (!cSGResource::ReadFrom(reader) || !tNodeBase::ReadFrom(reader)) {
            return false;
        }
    } else if (!mImpl.cObjectGraphNodeImpl::ImplReadFrom(this, reader)) {
        return false;
    }
    mReferenced = nullptr;
    // The reference is read into a local holder first, so that a target that is this node or an
    // ancestor can be turned down before mReferenced is set. Only kFailed ends the read; a null
    // reference, as a local node writes, passes through.
    cKJAutoRefCount<cIResourceNode> held;
    if (nReferenceRead::Read(reader, cIResourceNode::kIID, held.AsPPVoidParam()) == nReferenceRead::tResult::kFailed) {
        return false;
    }
    // Cloning the node's own branch into it would copy the node into itself.
    if (held != nullptr && !IsNodeOrAncestor(this, held.operator->())) {
        mReferenced = held;
        // AddChild puts a child in front, so the last child is cloned first to keep the target's order.
        std::vector<cICompositionTreeNode*> children;
        for (cICompositionTreeNode* child = held->FirstChild(); child != nullptr; child = child->NextSibling()) {
            children.push_back(child);
        }
        // With target children A, B, C the clones are added as C, then B, then A, and the list
        // grows from C to B, C to A, B, C.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            cICompositionTreeNode* copy = nullptr;
            (*child)->Clone(kCloneDeep, cICompositionTreeNode::kIID, reinterpret_cast<void**>(&copy), nullptr);
            if (copy != nullptr) {
                AddChild(copy);
                // Drops the reference Clone handed out, once the tree has taken the child.
                copy->Release();
            }
        }
    }
    mSkinType = reader->SReadUint32();
    // A version 6 block still has one string here, which must be consumed to leave the reader at
    // the end of the block; a version 7 block has none.
    if (info.version <= kLastVersionWithTrailer) {
        cKJString discarded;
        if (!reader->SReadString(discarded)) {
            return false;
        }
    }
    return true;
}

cIVXPersistResource2* cResourceNode::Resource() {
    return mReferenced == nullptr ? cSGResource::Resource() : tNodeBase::Resource();
}

// SetNameAndSegment and SetNameAndGroupAndSegment reach this override too, so naming a referring
// node makes it local. The children cloned earlier stay and are from then on written as its own.
bool cResourceNode::SetSegment(cIVXPersistDBSegment* segment) {
    mReferenced = nullptr;
    return cSGResource::SetSegment(segment);
}

void cResourceNode::InitClone(cResourceNode* clone, uint32_t mode, cINodeCloneContext* context) const {
    mImpl.InitClone(this, clone, &clone->mImpl, mode, context);
    // References do not chain: if B is a clone of local node A, a clone of B refers to A, not to
    // B. The const_cast is needed because holding the source changes its count.
    if (mReferenced != nullptr) {
        clone->mReferenced = mReferenced;
    } else {
        clone->mReferenced = const_cast<cResourceNode*>(this);
    }
    clone->mSkinType = mSkinType;
}

void cResourceNode::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const {
    cKJAutoRefCount<cResourceNode> copy = CloneTarget<cResourceNode, cIResourceNode>(this, context);
    if (copy == nullptr) {
        return;
    }
    if (mode != kCloneBlank) {
        InitClone(copy, mode, context);
    }
    HandOutClone(copy.operator->(), iid, out);
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecResourceNode() {
    // Both bases lead to cIVXUnknown, so the cast names the path through the node. A failed
    // allocation comes back as null.
    return static_cast<nVXSceneGraph::cIResourceNode*>(new (std::nothrow) nVXSceneGraph::cResourceNode());
}

uint32_t VXCOM_nVXSceneGraph_cResourceNodeCLSID() {
    return nVXSceneGraph::cResourceNode::kCLSID;
}
