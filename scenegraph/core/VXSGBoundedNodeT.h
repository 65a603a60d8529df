#pragma once

#include <cstdint>

#include "numerics/VXCompGeomShape.h"
#include "scenegraph/core/VXSGBoundedNode.h"
#include "scenegraph/core/VXSGTransformNodeT.h"

namespace nVXSceneGraph {

// The state of a node that occupies space, on top of the transform level: the partition that holds it
// (not counted; the partition sets and clears it), that partition's handle for it, and the cached global
// transform (the identity until the first update).
//
// The block is the type information ("cBoundedNode", 0, 5), the transform block and the include-in-
// partition flag (mask bit 11). Reading applies the flag through the node's SetIncludeInPartition, except
// on a partition node, which keeps bit 11 as constructed.
class cBoundedNodeImpl : public cTransformNodeImpl {
public:
    static constexpr uint32_t kVersion = 5;

    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplReadFrom(cIBoundedNode* node, cIVXPersistReader* reader);
    bool ImplWriteTo(const cIBoundedNode* node, cIVXPersistWriter* writer) const;
    bool ImplSupports(uint32_t iid) const;

    // Nothing when the flag already has that value; otherwise sets bit 11, queues the node for a
    // partitioning update and sends IncludeInPartitionStateChanged.
    void ImplSetIncludeInPartition(cIBoundedNode* node, bool include);
    // Brings the cached global transform up to date when bit 12 says it is stale.
    void BringUpToDate(const cIBoundedNode* node) const;
    // The cached global transform as an affine transform, made on first use after each update.
    const nVXCompGeom::cAffineTransform& CachedAffine() const;
    // Stores a new cached global transform.
    void SetCachedGlobalTransform(const tTransform& global) const {
        mGlobalTransform = global;
        mAffineCurrent = false;
    }
    // The degenerate box at the node's origin in world space, or under the cached transform followed by m.
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIBoundedNode* node) const;
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIBoundedNode* node,
                                                  const nVXCompGeom::cAffineTransform& m) const;

    cIPartitionNode* mPartition = nullptr;
    uint32_t mPartitionHandle = 0;
    // Recomputed by the const queries.
    mutable tTransform mGlobalTransform;
    mutable nVXCompGeom::cAffineTransform mGlobalAffine;
    mutable bool mAffineCurrent = false;
};

// The bounded level of a node class, over Interface (cIBoundedNode or an interface derived from it) and
// Impl (cBoundedNodeImpl or a mix-in derived from it). Its constructor sets mask bits 1 and 11. The global
// transform is the cached one, brought up to date first; a plain bounded node has no surface.
template <class Interface, class Impl> class cBoundedNodeT : public cTransformNodeT<Interface, Impl> {
public:
    using tTransformBase = cTransformNodeT<Interface, Impl>;
    using tTransform = nVXCompGeom::cOrthogonalTransform;
    using tBoneTransform = cICompositionTreeNode::tBoneTransform;

    cBoundedNodeT() {
        this->SetMaskBit(cICompositionTreeNode::kBoundedNodeMaskBit, true);
        this->SetMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit, true);
    }
    ~cBoundedNodeT() override = default;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIBoundedNode::kIID) {
            *out = static_cast<cIBoundedNode*>(this);
            this->AddRef();
            return true;
        }
        return tTransformBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.cBoundedNodeImpl::ImplSupports(iid); }
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseBounded(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseBounded(this);
    }
    tTransform GlobalTransform() const override {
        this->mImpl.cBoundedNodeImpl::BringUpToDate(this);
        return this->mImpl.mGlobalTransform;
    }
    void UpdateCachedSpatialData(const tTransform& global, const tBoneTransform*, uint32_t) const override {
        Impl& impl = const_cast<Impl&>(this->mImpl);
        impl.cBoundedNodeImpl::SetCachedGlobalTransform(global);
        impl.cCompositionTreeNodeImpl::ImplSetMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit,
                                                      false);
    }

    void SetIncludeInPartition(bool include) override {
        this->mImpl.cBoundedNodeImpl::ImplSetIncludeInPartition(this, include);
    }
    void SetPartitionInfo(cIPartitionNode* partition, uint32_t handle) override {
        this->mImpl.mPartition = partition;
        this->mImpl.mPartitionHandle = handle;
    }
    cIPartitionNode* Partition() override { return this->mImpl.mPartition; }
    bool InfiniteSpatialExtent() const override { return false; }
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override {
        return this->mImpl.cBoundedNodeImpl::ImplNodeBoundingBox(this);
    }
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform& m) const override {
        return this->mImpl.cBoundedNodeImpl::ImplNodeBoundingBox(this, m);
    }
    bool Intersect(const nVXCompGeom::cILinear3&) const override { return false; }
    bool Intersect(const nVXCompGeom::cIBound&, const nVXCompGeom::cAffineTransform&) const override {
        return false;
    }
    bool NearerIntersection(float*, const nVXCompGeom::cILinear3&) const override { return false; }
    const cIPartitionNode* Partition() const override { return this->mImpl.mPartition; }
    uint32_t PartitionInfoHandle() const override { return this->mImpl.mPartitionHandle; }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return this->mImpl.cBoundedNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.cBoundedNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return this->mImpl.cBoundedNodeImpl::ImplWriteTo(this, writer);
    }
};

// The state of the explicit-bound node: its own copy of a bound (one reference), null at first. The block
// is the type information ("cExplicitBoundNode", 0x5D3A239C, 1) and the bounded block; the bound is not
// stored, and a clone starts without one.
class cExplicitBoundNodeImpl : public cBoundedNodeImpl {
public:
    static constexpr uint32_t kTypeID = 0x5D3A239C;
    static constexpr uint32_t kVersion = 1;

    cExplicitBoundNodeImpl() = default;
    ~cExplicitBoundNodeImpl();

    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplReadFrom(cIExplicitBoundNode* node, cIVXPersistReader* reader);
    bool ImplWriteTo(const cIExplicitBoundNode* node, cIVXPersistWriter* writer) const;
    bool ImplSupports(uint32_t iid) const;

    // Holds a copy of the bound (null drops the held one), then marks the node's extent modified.
    void ImplSetBound(cIExplicitBoundNode* node, const nVXCompGeom::cIBound* bound);
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIBoundedNode* node) const;
    nVXCompGeom::cBoundingBox ImplNodeBoundingBox(const cIBoundedNode* node,
                                                  const nVXCompGeom::cAffineTransform& m) const;
    bool ImplIntersect(const cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) const;
    bool ImplIntersect(const cIBoundedNode* node, const nVXCompGeom::cIBound& bound,
                       const nVXCompGeom::cAffineTransform& m) const;
    bool ImplNearerIntersection(const cIBoundedNode* node, float* t, const nVXCompGeom::cILinear3& linear) const;

    nVXCompGeom::cIBound* mBound = nullptr;
};

// The explicit-bound level, over Interface (cIExplicitBoundNode) and Impl (cExplicitBoundNodeImpl). Its
// constructor sets mask bit 9 after the bounded level's bits.
template <class Interface, class Impl> class cExplicitBoundNodeT : public cBoundedNodeT<Interface, Impl> {
public:
    using tBoundedBase = cBoundedNodeT<Interface, Impl>;

    cExplicitBoundNodeT() { this->SetMaskBit(cICompositionTreeNode::kExplicitBoundNodeMaskBit, true); }
    ~cExplicitBoundNodeT() override = default;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIExplicitBoundNode::kIID) {
            *out = static_cast<cIExplicitBoundNode*>(this);
            this->AddRef();
            return true;
        }
        return tBoundedBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.cExplicitBoundNodeImpl::ImplSupports(iid); }
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraverseExplicitBound(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraverseExplicitBound(this);
    }
    bool InfiniteSpatialExtent() const override { return false; }
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override {
        return this->mImpl.cExplicitBoundNodeImpl::ImplNodeBoundingBox(this);
    }
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform& m) const override {
        return this->mImpl.cExplicitBoundNodeImpl::ImplNodeBoundingBox(this, m);
    }
    bool Intersect(const nVXCompGeom::cILinear3& linear) const override {
        return this->mImpl.cExplicitBoundNodeImpl::ImplIntersect(this, linear);
    }
    bool Intersect(const nVXCompGeom::cIBound& bound, const nVXCompGeom::cAffineTransform& m) const override {
        return this->mImpl.cExplicitBoundNodeImpl::ImplIntersect(this, bound, m);
    }
    bool NearerIntersection(float* t, const nVXCompGeom::cILinear3& linear) const override {
        return this->mImpl.cExplicitBoundNodeImpl::ImplNearerIntersection(this, t, linear);
    }
    void SetBound(const nVXCompGeom::cIBound* bound) override {
        this->mImpl.cExplicitBoundNodeImpl::ImplSetBound(this, bound);
    }
    const nVXCompGeom::cIBound* Bound() const override { return this->mImpl.mBound; }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return this->mImpl.cExplicitBoundNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.cExplicitBoundNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return this->mImpl.cExplicitBoundNodeImpl::ImplWriteTo(this, writer);
    }
};

// The explicit-bound node (class and type id 0x5D3A239C): a bounded node whose extent is a bound handed
// to it at run time. A new node has count 0, mask bits 0, 1, 9 and 11 and no bound. Clone makes one in the
// three modes (the context's counterpart when given a context), always without a bound.
class cExplicitBoundNode : public cExplicitBoundNodeT<cIExplicitBoundNode, cExplicitBoundNodeImpl> {
public:
    static constexpr uint32_t kCLSID = cExplicitBoundNodeImpl::kTypeID;

    cExplicitBoundNode() = default;
    ~cExplicitBoundNode() override = default;

    uint32_t AddRef() override;
    uint32_t Release() override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;
};

} // namespace nVXSceneGraph

// A new explicit-bound node with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecExplicitBoundNode();
uint32_t VXCOM_nVXSceneGraph_cExplicitBoundNodeCLSID();
