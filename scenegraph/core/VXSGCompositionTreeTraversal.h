#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

class cIBoundedNode;
class cICompositionTreeNode;
class cIExplicitBoundNode;
class cILightRefNode;
class cIPartitionNode;
class cIRenderableNode;
class cIResourceNode;
class cISceneNode;
class cIShapeRefNode;
class cITransformNode;
class cIViewerRefNode;
class cIViewerRefNodeBase;

// A visitor over a composition tree: one operation per node kind. A node's TraverseNode calls the
// operation of its own kind with itself; TraverseOver visits a whole branch. Every node-kind interface
// derives from exactly one other, so a node passes unchanged to the operation of a more general kind.
class cICompositionTreeTraversal : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC51851EB;

    virtual void TraverseOver(cICompositionTreeNode* root) = 0;
    virtual void TraverseComposition(cICompositionTreeNode* node) = 0;
    virtual void TraverseTransform(cITransformNode* node) = 0;
    virtual void TraverseBounded(cIBoundedNode* node) = 0;
    virtual void TraverseRenderable(cIRenderableNode* node) = 0;
    virtual void TraverseShapeRef(cIShapeRefNode* node) = 0;
    virtual void TraverseLightRef(cILightRefNode* node) = 0;
    virtual void TraverseViewerRefBase(cIViewerRefNodeBase* node) = 0;
    virtual void TraverseViewerRef(cIViewerRefNode* node) = 0;
    virtual void TraverseResource(cIResourceNode* node) = 0;
    virtual void TraversePartition(cIPartitionNode* node) = 0;
    virtual void TraverseScene(cISceneNode* node) = 0;
    virtual void TraverseExplicitBound(cIExplicitBoundNode* node) = 0;

protected:
    ~cICompositionTreeTraversal() = default;
};

// The same visitor over const nodes; TraverseNodeReadOnly calls it.
class cICompositionTreeReadOnlyTraversal : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0518693B;

    virtual void TraverseOver(const cICompositionTreeNode* root) = 0;
    virtual void TraverseComposition(const cICompositionTreeNode* node) = 0;
    virtual void TraverseTransform(const cITransformNode* node) = 0;
    virtual void TraverseBounded(const cIBoundedNode* node) = 0;
    virtual void TraverseRenderable(const cIRenderableNode* node) = 0;
    virtual void TraverseShapeRef(const cIShapeRefNode* node) = 0;
    virtual void TraverseLightRef(const cILightRefNode* node) = 0;
    virtual void TraverseViewerRefBase(const cIViewerRefNodeBase* node) = 0;
    virtual void TraverseViewerRef(const cIViewerRefNode* node) = 0;
    virtual void TraverseResource(const cIResourceNode* node) = 0;
    virtual void TraversePartition(const cIPartitionNode* node) = 0;
    virtual void TraverseScene(const cISceneNode* node) = 0;
    virtual void TraverseExplicitBound(const cIExplicitBoundNode* node) = 0;

protected:
    ~cICompositionTreeReadOnlyTraversal() = default;
};

// Collects the nodes of a branch that carry an attribute (those whose AttributeInfo for it has a count
// other than 0), in pre-order. Each TraverseOver appends to the list; nothing resets it but
// ClearAttributeNodeList.
class cIFindAttributeNodesTraversal : public cICompositionTreeTraversal {
public:
    static constexpr uint32_t kIID = 0xFD054F4B;

    // Children whose mask bit at this position is set are not walked, with their branches; a negative
    // position walks every child. The node TraverseOver starts from is examined whatever its bits.
    virtual void SetMaskBitPosition(int32_t position) = 0;
    virtual void SetAttributeGUID(uint32_t attribute) = 0;
    // Releases and removes every listed node.
    virtual void ClearAttributeNodeList() = 0;
    virtual uint32_t AttributeGUID() const = 0;
    virtual int32_t NumAttributeNodes() const = 0;
    // The listed node at the index, in the order found, without a reference; null past the end.
    virtual cICompositionTreeNode* AttributeNode(int32_t index) const = 0;

protected:
    ~cIFindAttributeNodesTraversal() = default;
};

// Collects the bones of a skeleton: every node of a branch whose kind is transform-derived and that has a
// tag (or every such node, tagged or not, when untagged bones are enabled), in pre-order. Plain
// composition and resource nodes are never bones; their children are walked.
class cIFindBonesTraversal : public cICompositionTreeTraversal {
public:
    static constexpr uint32_t kIID = 0x5CA10CA0;

    // As cIFindAttributeNodesTraversal's.
    virtual void SetMaskBitPosition(int32_t position) = 0;
    virtual void SetUntaggedBonesEnabled(bool enabled) = 0;
    // Releases and removes every listed bone.
    virtual void ClearBoneList() = 0;
    virtual int32_t MaskBitPosition() const = 0;
    virtual bool IsUntaggedBonesEnabled() const = 0;
    // The listed bone at the index, without a reference; null past the end.
    virtual cITransformNode* Bone(int32_t index) const = 0;
    virtual int32_t NumBones() const = 0;

protected:
    ~cIFindBonesTraversal() = default;
};

} // namespace nVXSceneGraph
