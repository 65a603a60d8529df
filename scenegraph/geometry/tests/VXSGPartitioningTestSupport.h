/*
 * Builds a small scene tree whose nodes record what the partitioning support does to them. The
 * kinds stack up: the bounded node extends the transform, the partition extends the bounded node
 * and the scene extends the partition, so each inherits the mask bits, interfaces and recording of
 * the one below. Entries are appended in call order, which lets a test compare a whole sequence of
 * updates, listings and removals at once. The nodes hold state but make no partitioning decisions,
 * so a test files a node in a partition or takes it off the list by hand.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "event/tests/VXEventTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGBoundedNode.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGPartitionNode.h"
#include "scenegraph/core/VXSGSceneNode.h"

// Tree nodes of the kinds the partitioning support handles, built on the core's composition-tree
// template: a transform with a bone id, a bounded node (optionally a shape-reference node), a partition
// and a scene. Each writes into one trace what the support does to it: "name sends" for
// PartitioningUpdateReqStateChanged, "name flushed", "P removes node X", "S lists X", "S unlists X", and
// "name updated" with the bone ids it was handed.
namespace nVXSGPartitioningTest {

using nVXSceneGraph::cCompositionTreeNodeImpl;
using nVXSceneGraph::cCompositionTreeNodeT;
using nVXSceneGraph::cIBoundedNode;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIPartitionNode;
using nVXSceneGraph::cISceneNode;
using nVXSceneGraph::cITransformNode;
using tTransform = nVXCompGeom::cOrthogonalTransform;
using vx::testing::EventTrace;

// Declared ahead of its body because the partition template below calls it with a non-dependent
// argument, while the body needs the transform template to be defined first.
inline std::string NameOf(const cICompositionTreeNode* node);

// A transform node: a local transform and a bone id; its global transform is the local one followed by
// its parent's. Setting either marks the branch through the partitioning support.
template <class I> class cTransformStandInT : public cCompositionTreeNodeT<I, cCompositionTreeNodeImpl> {
    using tBase = cCompositionTreeNodeT<I, cCompositionTreeNodeImpl>;

public:
    // In the initialiser list the argument name is the parameter, not the member, so it can be
    // moved from. The transform bit set here is carried by the bounded, partition and scene nodes
    // too, as they all run this constructor.
    cTransformStandInT(std::string name, EventTrace* trace) : name(std::move(name)), trace(trace) {
        this->SetMaskBit(cICompositionTreeNode::kTransformNodeMaskBit, true);
    }

    // On success the caller receives a counted reference and must release it. A null out skips
    // this branch and is passed on to the base.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cITransformNode::kIID) {
            *out = static_cast<cITransformNode*>(this);
            this->AddRef();
            return true;
        }
        return tBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return iid == cITransformNode::kIID || tBase::Supports(iid); }
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}
    void TraverseNode(nVXSceneGraph::cICompositionTreeTraversal*) override {}
    void TraverseNodeReadOnly(nVXSceneGraph::cICompositionTreeReadOnlyTraversal*) const override {}
    // The entry is written before the base handles the notification, so it precedes whatever the
    // base's handling adds to the trace. Other attributes pass through unrecorded.
    void SendNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) override {
        if (attribute == cICompositionTreeNode::kPartitioningUpdateReqStateChangedID) {
            Note(name + " sends");
        }
        tBase::SendNotification(attribute, index, body);
    }

    tTransform Transform() const override { return local; }
    // Computed afresh by recursion up to the root, without reading cachedGlobal; a node without a
    // parent is combined with a default transform. With no rotations, a local translation of (0,
    // 1, 0) under a parent at (10, 0, 0) gives (10, 1, 0).
    tTransform GlobalTransform() const override {
        tTransform global;
        const cICompositionTreeNode* parent = this->Parent();
        PreMultNodeTransform(&global, parent != nullptr ? parent->GlobalTransform() : tTransform());
        return global;
    }
    uint32_t BoneID() const override { return bone; }
    // The local transform is applied first and the incoming one after it. out is overwritten
    // before in is read, so the two must not be the same object.
    void PreMultNodeTransform(tTransform* out, const tTransform& in) const override {
        *out = local;
        *out *= in;
    }
    // Const like the interface method it overrides, so what it learns goes into mutable members.
    // The order matters: the entry and cachedGlobal are stored before onUpdate runs, so anything a
    // nested call records lands after this node's own entry, and the base does its part last.
    void UpdateCachedSpatialData(const tTransform& global, const cICompositionTreeNode::tBoneTransform* bones,
                                 uint32_t count) const override {
        std::string entry = name + " updated";
        // Only a shape-reference node keeps its bones. They are copied, so a test can examine them
        // after the call, and their ids are appended in the order received: ids 0, 1 and 2 on R
        // give "R updated 0 1 2", while a count of 0 gives just "R updated".
        if (this->TestMaskBit(cICompositionTreeNode::kShapeRefNodeMaskBit)) {
            receivedBones.assign(bones, bones + count);
            for (uint32_t i = 0; i < count; ++i) {
                entry += " " + std::to_string(bones[i].first);
            }
        }
        Note(entry);
        cachedGlobal = global;
        if (onUpdate) {
            onUpdate();
        }
        tBase::UpdateCachedSpatialData(global, bones, count);
    }

    void SetBoneID(uint32_t id) override { bone = id; }
    void SetTransform(const tTransform& transform) override { local = transform; }
    void SetTransform(const nVXNumerics::cVector3f& translation, const nVXNumerics::cQuaternionf& rotation) override {
        local = tTransform(translation, rotation);
    }
    void SetTranslation(const nVXNumerics::cVector3f& translation) override { local.Translation() = translation; }
    void SetOrientation(const nVXNumerics::cQuaternionf& rotation) override { local.Rotation() = rotation; }

    // A node made with a null trace works as usual and records nothing.
    void Note(const std::string& entry) const {
        if (trace != nullptr) {
            trace->push_back(entry);
        }
    }

    const std::string name;
    // Not owned; the trace has to outlive the node's last recorded call.
    EventTrace* trace;
    // Tests may write this directly. Doing so marks nothing stale, so they call
    // HandleNodeSpatialExtentModified themselves afterwards.
    tTransform local;
    // Zero is also the id of a skeleton's root in the tests, so a node that should not appear
    // among the bones needs another value set explicitly.
    uint32_t bone = 0;
    mutable tTransform cachedGlobal;
    // Holds the list from the latest update only, since each assign replaces the one before. It
    // stays empty on nodes without the shape-reference bit.
    mutable std::vector<cICompositionTreeNode::tBoneTransform> receivedBones;
    // A plain function pointer, so a lambda assigned to it cannot capture; a test has to reach
    // other nodes through a static variable.
    void (*onUpdate)() = nullptr;
};

// A bounded node; with `shapeRef` it carries the shape-reference bit, and waits for its pass's bones.
template <class I> class cBoundedStandInT : public cTransformStandInT<I> {
    using tBase = cTransformStandInT<I>;

public:
    // Passing shapeRef straight through clears the bit when it is false, which is the default that
    // partitions and scenes get.
    cBoundedStandInT(std::string name, EventTrace* trace, bool shapeRef = false) : tBase(std::move(name), trace) {
        this->SetMaskBit(cICompositionTreeNode::kBoundedNodeMaskBit, true);
        this->SetMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit, true);
        this->SetMaskBit(cICompositionTreeNode::kShapeRefNodeMaskBit, shapeRef);
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIBoundedNode::kIID) {
            *out = static_cast<cIBoundedNode*>(this);
            this->AddRef();
            return true;
        }
        return tBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return iid == cIBoundedNode::kIID || tBase::Supports(iid); }

    void SetIncludeInPartition(bool include) override {
        this->SetMaskBit(cICompositionTreeNode::kIncludeInPartitionMaskBit, include);
    }
    // Stores the pair as given and adds no reference to the partition. A null partition with
    // handle 0 means the node is filed nowhere, which is also its initial state.
    void SetPartitionInfo(cIPartitionNode* partition, uint32_t handle) override {
        holder = partition;
        holderHandle = handle;
    }
    cIPartitionNode* Partition() override { return holder; }
    const cIPartitionNode* Partition() const override { return holder; }
    uint32_t PartitionInfoHandle() const override { return holderHandle; }
    bool InfiniteSpatialExtent() const override { return false; }
    // The bounds are value-initialised boxes and the intersection tests fail whatever the
    // argument, so these nodes suit tests of bookkeeping but not of geometry. NearerIntersection
    // leaves its float unwritten.
    nVXCompGeom::cBoundingBox NodeBoundingBox() const override { return {}; }
    nVXCompGeom::cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform&) const override { return {}; }
    bool Intersect(const nVXCompGeom::cILinear3&) const override { return false; }
    bool Intersect(const nVXCompGeom::cIBound&, const nVXCompGeom::cAffineTransform&) const override {
        return false;
    }
    bool NearerIntersection(float*, const nVXCompGeom::cILinear3&) const override { return false; }

    cIPartitionNode* holder = nullptr;
    uint32_t holderHandle = 0;
};

// A partition: it notes being flushed and the nodes and sub-partitions taken out of it.
template <class I> class cPartitionStandInT : public cBoundedStandInT<I> {
    using tBase = cBoundedStandInT<I>;

public:
    // Base constructors run first, so a partition ends up with the transform, bounded and
    // include-in-partition bits besides its own. It is therefore itself a node that can be listed
    // and filed in another partition.
    cPartitionStandInT(std::string name, EventTrace* trace) : tBase(std::move(name), trace) {
        this->SetMaskBit(cICompositionTreeNode::kPartitionNodeMaskBit, true);
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIPartitionNode::kIID) {
            *out = static_cast<cIPartitionNode*>(this);
            this->AddRef();
            return true;
        }
        return tBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return iid == cIPartitionNode::kIID || tBase::Supports(iid); }

    // Only records the call; nodes filed here keep their holder and handle.
    void FlushPartition() override { this->Note(this->name + " flushed"); }
    // Like every partition, it forgets itself in what it drops.
    void RemovePartition(cIPartitionNode* partition) override {
        // The dropped partition must not be null, as it is dereferenced after the entry is
        // written. Clearing its link here means its Partition() answers null afterwards. Whether
        // it was really filed in this partition is not checked.
        this->Note(this->name + " removes partition " + NameOf(partition));
        partition->SetPartitionInfo(nullptr, 0);
    }
    void RemoveNode(cIBoundedNode* node) override {
        this->Note(this->name + " removes node " + NameOf(node));
        node->SetPartitionInfo(nullptr, 0);
    }
    // The four update calls refuse every node and file nothing, so a test that needs a filed node
    // calls SetPartitionInfo itself.
    bool PartitioningUpdateForSubpartition(cIPartitionNode*) override { return false; }
    bool PartitioningUpdateAddPartition(cIPartitionNode*) override { return false; }
    bool PartitioningUpdateForNode(cIBoundedNode*) override { return false; }
    bool PartitioningUpdateAddNode(cIBoundedNode*) override { return false; }
    uint32_t SubQuery(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cILinear3&) override {
        return 0;
    }
    uint32_t SubQuery(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cIBound&,
                      const nVXCompGeom::cAffineTransform&) override {
        return 0;
    }
    // Leaves the distance and the found node as the caller set them.
    void SubQueryNearer(float*, cIBoundedNode**, nVXSceneGraph::cINearerIntersectionQueryStrategy*,
                        const nVXCompGeom::cILinear3&) override {}
    void SubQueryPotentiallyVisible(const nVXSceneGraph::cRenderQueryContext&) override {}
};

// The root of a scene: it keeps the partitioning update list and answers itself as the scene node.
class cSceneStandIn : public cPartitionStandInT<cISceneNode> {
    using tBase = cPartitionStandInT<cISceneNode>;

public:
    cSceneStandIn(std::string name, EventTrace* trace) : tBase(std::move(name), trace) {
        SetMaskBit(cICompositionTreeNode::kSceneNodeMaskBit, true);
    }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneNode::kIID) {
            *out = static_cast<cISceneNode*>(this);
            AddRef();
            return true;
        }
        return tBase::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return iid == cISceneNode::kIID || tBase::Supports(iid); }
    // Returns a plain pointer without adding a reference, unlike QueryInterface.
    cISceneNode* SceneNode() override { return this; }
    const cISceneNode* SceneNode() const override { return this; }

    nVXSceneGraph::cISGResource* AsISGResource() override { return nullptr; }
    const nVXSceneGraph::cISGResource* AsISGResource() const override { return nullptr; }
    void Query(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cILinear3&) override {}
    void Query(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cIBound&,
               const nVXCompGeom::cAffineTransform&) override {}
    cIBoundedNode* QueryNearer(float*, nVXSceneGraph::cINearerIntersectionQueryStrategy*,
                               const nVXCompGeom::cILinear3&) override {
        return nullptr;
    }
    void QueryPotentiallyVisible(const nVXSceneGraph::cRenderQueryContext&) override {}
    // Does not drain listed or clear any mask bit; a test plays out a finished update by clearing
    // both itself.
    void UpdatePartitioning() override {}
    // Neither looks for duplicates nor touches the node's mask bits. A node listed twice would
    // therefore show up as two entries here and in the trace, which is how a test notices it.
    void AddNodeToPartitioningUpdateList(cIBoundedNode* node) override {
        Note(name + " lists " + NameOf(node));
        listed.push_back(node);
    }
    void RemoveNodeFromPartitioningUpdateList(cIBoundedNode* node) override {
        Note(name + " unlists " + NameOf(node));
        // Erases the first match and leaves the loop at once, because erase invalidates the
        // iterator. A node that is not listed changes nothing here, although the call has already
        // been recorded.
        for (auto it = listed.begin(); it != listed.end(); ++it) {
            if (*it == node) {
                listed.erase(it);
                break;
            }
        }
    }

    // Uncounted pointers in the order of listing; tests compare that order, so new nodes must go
    // to the end.
    std::vector<cIBoundedNode*> listed;
};

using cTransformStandIn = cTransformStandInT<cITransformNode>;
using cBoundedStandIn = cBoundedStandInT<cIBoundedNode>;
using cPartitionStandIn = cPartitionStandInT<cIPartitionNode>;

// Arguments are forwarded to the constructor and its defaults still apply, so
// Make<cBoundedStandIn>("X", &trace) yields a node without the shape-reference bit.
template <class T, class... tArgs> cKJAutoRefCount<T> Make(tArgs&&... args) {
    return cKJAutoRefCount<T>(new T(std::forward<tArgs>(args)...));
}

// Each instantiation of the transform template is a separate class with no shared base that holds
// the name, so every interface type is tried in turn. A bounded or partition node matches through
// the transform template it derives from. A new kind of node over another interface needs its own
// cast here, or it is reported as "?".
inline std::string NameOf(const cICompositionTreeNode* node) {
    if (const auto* t = dynamic_cast<const cTransformStandInT<cITransformNode>*>(node)) {
        return t->name;
    }
    if (const auto* b = dynamic_cast<const cTransformStandInT<cIBoundedNode>*>(node)) {
        return b->name;
    }
    if (const auto* p = dynamic_cast<const cTransformStandInT<cIPartitionNode>*>(node)) {
        return p->name;
    }
    if (const auto* s = dynamic_cast<const cTransformStandInT<cISceneNode>*>(node)) {
        return s->name;
    }
    // dynamic_cast turns a null pointer into null, so a null node falls through the four casts and
    // is named here. A plain tree node that is none of these kinds gives "?".
    return node == nullptr ? "null" : "?";
}

} // namespace nVXSGPartitioningTest
