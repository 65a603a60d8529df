#pragma once

#include <cstdint>
#include <utility>

#include "event/VXSharedAttributes.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"

namespace nVXSceneGraph {

class cICompositionTreeNode;
class cICompositionTreeReadOnlyTraversal;
class cICompositionTreeTraversal;
class cISceneNode;

// The filter of a branch enumeration: what to do with each node met. Not reference counted.
class cIBranchNodesStrategy {
public:
    enum tAnswer : uint32_t {
        kTake = 0,        // enumerate the node and go on into its children
        kSkipNode = 1,    // leave the node out, go on into its children
        kSkipBranch = 2,  // leave out the node and its whole branch
    };

    virtual uint32_t Test(const cICompositionTreeNode* node) const = 0;
    virtual ~cIBranchNodesStrategy() = default;
};

// The filter that takes every node; the enumerations use its one instance when given no filter.
class cBranchNodesNoFilter : public cIBranchNodesStrategy {
public:
    uint32_t Test(const cICompositionTreeNode*) const override { return kTake; }

    static const cBranchNodesNoFilter& Instance();
};

// One entry of a node's array-attribute names: the two names of an element (group, then element).
struct cArrayAttributeEntryName {
    const char* first = nullptr;
    const char* second = nullptr;
};

// Sequence traits over the children of a node, for a node pointer type (plain or const): an iterator is a
// node pointer, a step moves to the node's next sibling, and the end is the null node. Nothing is
// allocated and no reference is held.
template <typename tNodePointer> struct cChildNodeIteratorTraits {
    using tIterator = tNodePointer;
    using tResult = tNodePointer;

    static tNodePointer Clone(tNodePointer node) { return node; }
    static bool Equal(tNodePointer left, tNodePointer right) { return left == right; }
    static tNodePointer Current(tNodePointer node) { return node; }
    static void Next(tNodePointer& node) { node = node->NextSibling(); }
};

// A node of the composition tree: a rooted, ordered tree of reference-counted nodes. A node holds a
// reference to its first child and each child one to its next sibling; parent and previous-sibling links
// hold none, so dropping the last outside reference to a root destroys the whole tree. A node also keeps a
// word of mask bits that tells the kinds it is built from and its update state.
//
// Notifications a node sends go to its parent's HandleNotification first (one level up only), then to its
// connected targets; requests it forwards are offered to its parent first and so climb to the root.
// No accessor adds a reference to what it returns.
class cICompositionTreeNode : public cIObjectGraphNode {
public:
    static constexpr uint32_t kIID = 0x4512DD13;

    // Mask bits 0 to 9 name the node kinds a node is built from, each set by its kind's constructor.
    static constexpr uint32_t kTransformNodeMaskBit = 0;
    static constexpr uint32_t kBoundedNodeMaskBit = 1;
    static constexpr uint32_t kLightRefNodeMaskBit = 2;
    static constexpr uint32_t kResourceNodeMaskBit = 3;
    static constexpr uint32_t kShapeRefNodeMaskBit = 4;
    static constexpr uint32_t kRenderableNodeMaskBit = 5;
    static constexpr uint32_t kPartitionNodeMaskBit = 6;
    static constexpr uint32_t kSceneNodeMaskBit = 7;
    static constexpr uint32_t kViewerRefNodeBaseMaskBit = 8;
    static constexpr uint32_t kExplicitBoundNodeMaskBit = 9;
    // State bits: the node's geometry goes into the display list; the node takes part in spatial
    // partitioning; its cached spatial data must be recomputed; it waits on its scene's partitioning
    // update list. Bits 14 to 31 carry no meaning.
    static constexpr uint32_t kAddToDisplayListMaskBit = 10;
    static constexpr uint32_t kIncludeInPartitionMaskBit = 11;
    static constexpr uint32_t kCachedSpatialDataUpdateReqMaskBit = 12;
    static constexpr uint32_t kPartitioningUpdateReqMaskBit = 13;

    static constexpr uint32_t kPartitioningUpdateReqStateChangedID = 0x0A884A15;
    static constexpr uint32_t kIncludeInPartitionStateChangedID = 0xCC6C9992;

    // The object-graph node's attributes, plus the two partitioning events.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cIObjectGraphNode> {
    public:
        VX_EVENT_ATTRIBUTE(PartitioningUpdateReqStateChanged,
                           nVXEvent::nAttributes::kPartitioningUpdateReqStateChanged);
        VX_EVENT_ATTRIBUTE(IncludeInPartitionStateChanged,
                           nVXEvent::nAttributes::kIncludeInPartitionStateChanged);
    };

    // The order of a branch enumeration; every value other than kPreorder gives post-order.
    enum tTravStyle : uint32_t { kPreorder = 0, kPostorder = 1 };
    // The link SetTreeLink sets; other values set nothing.
    enum tLinkType : uint32_t { kParentLink = 0, kPrevSiblingLink = 1, kNextSiblingLink = 2 };

    // The children, from the first child along next-sibling links.
    using tChildSequence = cVXSequence<cChildNodeIteratorTraits<cICompositionTreeNode*>>;
    using tConstChildSequence = cVXSequence<cChildNodeIteratorTraits<const cICompositionTreeNode*>>;
    // The nodes of a branch, the branch's root included.
    using tBranchSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<cICompositionTreeNode*>>>;
    using tConstBranchSequence =
        cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<const cICompositionTreeNode*>>>;
    using tArrayAttributeNameSequence =
        cVXSequence<cIVXIteratorTraits<cIVXRandomAccessIterator<cArrayAttributeEntryName>>>;
    // A bone id with the bone's transform, as UpdateCachedSpatialData receives them.
    using tBoneTransform = std::pair<uint32_t, nVXCompGeom::cOrthogonalTransform>;

    // Sets or clears one mask bit; a bit number of 32 or more changes nothing.
    virtual void SetMaskBit(uint32_t bit, bool on) = 0;
    // Calls the traversal's operation for the node's kind with the node.
    virtual void TraverseNode(cICompositionTreeTraversal* traversal) = 0;
    // The scene node of the tree the node is in; null when there is none.
    virtual cISceneNode* SceneNode() = 0;
    virtual cICompositionTreeNode* Parent() = 0;
    virtual cICompositionTreeNode* PrevSibling() = 0;
    virtual cICompositionTreeNode* NextSibling() = 0;
    virtual cICompositionTreeNode* FirstChild() = 0;
    virtual tChildSequence Children() = 0;
    // The nodes of the node's branch in the style's order, filtered by the strategy (null: every node).
    virtual tBranchSequence BranchNodes(tTravStyle style, const cIBranchNodesStrategy* strategy) = 0;
    // Makes the child the node's first child. The child must be a root that is neither the node nor one of
    // its ancestors.
    virtual void AddChild(cICompositionTreeNode* child) = 0;
    // Unlinks a child of the node, which becomes a root; a child nothing else holds is destroyed with its
    // branch.
    virtual void RemoveChild(cICompositionTreeNode* child) = 0;
    // Sets one link without notifications; the next-sibling link holds a reference, the others none. The
    // caller keeps the tree well formed.
    virtual void SetTreeLink(tLinkType type, cICompositionTreeNode* node) = 0;
    // False for a bit number of 32 or more.
    virtual bool TestMaskBit(uint32_t bit) const = 0;
    virtual uint32_t Mask() const = 0;
    virtual void TraverseNodeReadOnly(cICompositionTreeReadOnlyTraversal* traversal) const = 0;
    // The element names of an array attribute; empty for an attribute that is not an array.
    virtual tArrayAttributeNameSequence ArrayAttributeNames(uint32_t attribute) const = 0;
    virtual const cISceneNode* SceneNode() const = 0;
    virtual const cICompositionTreeNode* Parent() const = 0;
    virtual const cICompositionTreeNode* PrevSibling() const = 0;
    virtual const cICompositionTreeNode* NextSibling() const = 0;
    virtual const cICompositionTreeNode* FirstChild() const = 0;
    virtual tConstChildSequence Children() const = 0;
    virtual tConstBranchSequence BranchNodes(tTravStyle style,
                                             const cIBranchNodesStrategy* strategy) const = 0;
    virtual bool HasChildren() const = 0;
    // The node's own transform relative to its parent; the identity for a node without one.
    virtual nVXCompGeom::cOrthogonalTransform Transform() const = 0;
    // The node's transform relative to the root.
    virtual nVXCompGeom::cOrthogonalTransform GlobalTransform() const = 0;
    // The node's id as a bone of a skeleton; 0x7FFFFFFF for a node that is no bone.
    virtual uint32_t BoneID() const = 0;
    // out := the node's own transform followed by `in` (a child's global transform from its parent's).
    virtual void PreMultNodeTransform(nVXCompGeom::cOrthogonalTransform* out,
                                      const nVXCompGeom::cOrthogonalTransform& in) const = 0;
    virtual void PreMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                                      const nVXCompGeom::cAffineTransform& in) const = 0;
    // out := `in` followed by the node's own transform.
    virtual void PostMultNodeTransform(nVXCompGeom::cOrthogonalTransform* out,
                                       const nVXCompGeom::cOrthogonalTransform& in) const = 0;
    virtual void PostMultNodeTransform(nVXCompGeom::cAffineTransform* out,
                                       const nVXCompGeom::cAffineTransform& in) const = 0;
    // Lets the node refresh what it caches from its global transform and its bones' transforms; clears
    // kCachedSpatialDataUpdateReqMaskBit.
    virtual void UpdateCachedSpatialData(const nVXCompGeom::cOrthogonalTransform& globalTransform,
                                         const tBoneTransform* bones, uint32_t boneCount) const = 0;

protected:
    ~cICompositionTreeNode() = default;
};

} // namespace nVXSceneGraph
