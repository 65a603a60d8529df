#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/core/VXSGPartitionNode.h"

namespace nVXSceneGraph {

// The state of a partition node: nothing beyond the bounded level. The block is the type information
// ("cPartitionNode", 0, 3) and the bounded block, whose include-in-partition flag a partition drops.
class cPartitionNodeImpl : public cBoundedNodeImpl {
public:
    static constexpr uint32_t kVersion = 3;

    cVXPersistTypeInfo ImplTypeInfo() const;
    bool ImplReadFrom(cIPartitionNode* node, cIVXPersistReader* reader);
    bool ImplWriteTo(const cIPartitionNode* node, cIVXPersistWriter* writer) const;
    bool ImplSupports(uint32_t iid) const;
};

// The partition level of a node class, over Interface (cIPartitionNode or an interface derived from it)
// and Impl (cPartitionNodeImpl): the interface id, mask bit 6 (set by the constructor after the bounded
// level's bits), the block and the traversal dispatch. The partitioning itself is the class's.
template <class Interface, class Impl> class cPartitionNodeT : public cBoundedNodeT<Interface, Impl> {
public:
    using tBoundedBase = cBoundedNodeT<Interface, Impl>;

    cPartitionNodeT() { this->SetMaskBit(cICompositionTreeNode::kPartitionNodeMaskBit, true); }
    ~cPartitionNodeT() override = default;

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIPartitionNode::kIID) {
            *out = static_cast<cIPartitionNode*>(this);
            this->AddRef();
            return true;
        }
        return tBoundedBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return this->mImpl.cPartitionNodeImpl::ImplSupports(iid); }
    void TraverseNode(cICompositionTreeTraversal* traversal) override { traversal->TraversePartition(this); }
    void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const override {
        traversal->TraversePartition(this);
    }

    bool ReadFrom(cIVXPersistReader* reader) override {
        return this->mImpl.cPartitionNodeImpl::ImplReadFrom(this, reader);
    }
    cVXPersistTypeInfo TypeInfo() const override { return this->mImpl.cPartitionNodeImpl::ImplTypeInfo(); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return this->mImpl.cPartitionNodeImpl::ImplWriteTo(this, writer);
    }
};

} // namespace nVXSceneGraph
