/*
 * Clones single nodes and small trees and compares each copy with its source: the state each mode
 * carries over, the order of children in a deep copy, and the pairing of source nodes with copies.
 * Probe nodes hold a plain pointer to another node, and their Clone asks the clone context for
 * that node's counterpart, so a test can see what a reference turns into. A callback on a probe
 * runs in the middle of a deep copy, while the context can still be questioned. The tests hold
 * each copy in a counted pointer and expect it to own the last reference.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSGNodeTest;
using nVXSceneGraph::cINodeCloneContext;
using nVXSceneGraph::cTransformNode;

// Both constants are bit positions, as SetMaskBit takes them; a comparison with Mask() has to
// shift them first.
constexpr uint32_t kStaleBit = cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit;
constexpr uint32_t kPartitioningBit = cICompositionTreeNode::kPartitioningUpdateReqMaskBit;

// A node that refers to another node of its tree (no reference held), as a viewer refers to its target.
// Its copy refers to what the clone context answers for that node; a probe, when set, runs with the
// context while the node is copied.
class cProbeImpl : public cCompositionTreeNodeImpl {
public:
    // The node named here must outlive every use of this pointer. Null means no reference, and a
    // clone then keeps null as well.
    const cICompositionTreeNode* refersTo = nullptr;
};

class cProbeNode : public cCompositionTreeNodeT<cICompositionTreeNode, cProbeImpl> {
public:
    using tProbe = std::function<void(cINodeCloneContext*)>;

    // CloneTarget supplies the node to fill, the state is copied unless the mode is blank, and
    // HandOutClone passes the result on under the interface asked for.
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override {
        cKJAutoRefCount<cProbeNode> copy =
            nVXSceneGraph::CloneTarget<cProbeNode, cICompositionTreeNode>(this, context);
        // With no target the out pointer stays as the caller left it. This is the path of a node
        // outside the branch being copied.
        if (copy == nullptr) {
            return;
        }
        // A blank copy skips the base state, the probe and the reference, so its refersTo stays
        // null.
        if (mode != nVXSceneGraph::kCloneBlank) {
            mImpl.cCompositionTreeNodeImpl::InitClone(this, copy, &copy->mImpl, mode, context);
            if (probe && context != nullptr) {
                probe(context);
            }
            // The source's own reference is the default. The lookup below replaces it only when
            // the context answers true, so a reference leading out of the branch survives
            // unchanged.
            copy->mImpl.refersTo = mImpl.refersTo;
            cICompositionTreeNode* counterpart = nullptr;
            if (mImpl.refersTo != nullptr && context != nullptr &&
                context->GetClonedPointerReference(mImpl.refersTo, cICompositionTreeNode::kIID,
                                                   reinterpret_cast<void**>(&counterpart))) {
                copy->mImpl.refersTo = counterpart;
                // The lookup hands over a counted reference while refersTo holds none, so it is
                // given back here; keeping it would leave the copied target with a count above 1.
                counterpart->Release();
            }
        }
        nVXSceneGraph::HandOutClone(copy.operator->(), iid, out);
    }
    const cICompositionTreeNode* RefersTo() const { return mImpl.refersTo; }
    void SetRefersTo(const cICompositionTreeNode* node) { mImpl.refersTo = node; }

    // Empty unless a test sets it. Clone does not carry it over, so a copy runs no callback when
    // it is cloned in turn.
    tProbe probe;
};

cKJAutoRefCount<cProbeNode> Probe(const char* tag) {
    cKJAutoRefCount<cProbeNode> node(new cProbeNode());
    node->SetTag(tag);
    return node;
}

// The tags of a branch in pre-order, each child list first to last.
void TagsOf(const cICompositionTreeNode* node, std::vector<std::string>& tags) {
    // An untagged node is listed as "-", because building a std::string from a null pointer is not
    // allowed.
    tags.push_back(node->TagString() != nullptr ? node->TagString() : "-");
    for (const cICompositionTreeNode* child = node->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        TagsOf(child, tags);
    }
}

std::vector<std::string> TagsOf(const cICompositionTreeNode* node) {
    std::vector<std::string> tags;
    TagsOf(node, tags);
    return tags;
}

// The null context makes this the outermost call of a clone. Clone writes into the counted pointer
// directly; if it writes nothing the result is null, which the tests assert against before using
// it.
template <class tNode> cKJAutoRefCount<cICompositionTreeNode> CloneOf(const tNode& node, uint32_t mode) {
    cKJAutoRefCount<cICompositionTreeNode> copy;
    node->Clone(mode, cICompositionTreeNode::kIID, copy.AsPPVoidParam(), nullptr);
    return copy;
}

class VXSGCompositionTreeClone : public cNodeFixture {};

TEST_F(VXSGCompositionTreeClone, EachModeCopiesItsShareOfTheNode) {
    cKJAutoRefCount<cTransformNode> source(new cTransformNode());
    source->SetTag("source");
    source->AddExtension(NamedList("list"));
    // The quaternion already has unit length: 0.6 * 0.6 + 0.8 * 0.8 = 1.
    source->SetTransform(nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f),
                         nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.6f, 0.0f, 0.8f)));
    source->SetBoneID(5);
    source->SetMaskBit(kStaleBit, true);
    source->SetMaskBit(kPartitioningBit, true);
    source->AddChild(new cCompositionTreeNode());
    // Read after the last edit, so whatever the earlier calls did to the mask is part of the
    // expected value.
    const uint32_t sourceMask = source->Mask();
    struct Case {
        const char* name;
        uint32_t mode;
        const char* tag;
        std::vector<std::string> chain;
        uint32_t mask;
        uint32_t bone;
        bool sourceTransform;
        bool children;
    };
    // A copy has the partitioning bit off and the stale bit on; every other bit follows the
    // source.
    const uint32_t copiedMask = (sourceMask & ~(1u << kPartitioningBit)) | (1u << kStaleBit);
    const Case cases[] = {
        {"shallow", 0, "source", {"list"}, copiedMask, 5, true, false},
        {"any other mode is shallow", 9, "source", {"list"}, copiedMask, 5, true, false},
        {"deep", 1, "source", {"list"}, copiedMask, 5, true, true},
        // A blank node has only what its constructor gave it.
        {"blank", 2, nullptr, {}, 1u, 0x7FFFFFFF, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cICompositionTreeNode> copy = CloneOf(source, c.mode);
        ASSERT_NE(copy, nullptr);
        // Even a blank copy must be of the source's own class, not just some composition tree
        // node.
        EXPECT_NE(dynamic_cast<cTransformNode*>(copy.operator->()), nullptr);
        EXPECT_STREQ(copy->TagString(), c.tag);
        EXPECT_EQ(ChainOf(*copy), c.chain);
        EXPECT_EQ(copy->Mask(), c.mask);
        EXPECT_EQ(copy->BoneID(), c.bone);
        const nVXCompGeom::cOrthogonalTransform expected =
            c.sourceTransform ? source->Transform() : nVXCompGeom::cOrthogonalTransform();
        // The comparison is exact, so a copy that recomputed its floats with a rounding error
        // would fail.
        EXPECT_TRUE(copy->Transform().Translation() == expected.Translation());
        EXPECT_TRUE(copy->Transform().Rotation() == expected.Rotation());
        EXPECT_EQ(copy->HasChildren(), c.children);
        EXPECT_EQ(vx::testing::CurrentRefs(copy.operator->()), 1u);
    }
}

TEST_F(VXSGCompositionTreeClone, ADeepCopyKeepsTheOrderAtEveryLevel) {
    cKJAutoRefCount<cProbeNode> root = Probe("r");
    // Children are added at the front, so each list is built last to first.
    for (const char* name : {"c", "b", "a"}) {
        root->AddChild(Probe(name));
    }
    // FirstChild is "a" here, since it was added last; a2 goes in before a1 for the same reason.
    for (const char* name : {"a2", "a1"}) {
        root->FirstChild()->AddChild(Probe(name));
    }
    const std::vector<std::string> order = {"r", "a", "a1", "a2", "b", "c"};
    // The source is checked first, so a later mismatch points to the copy and not to the way the
    // tree was built.
    ASSERT_EQ(TagsOf(root), order);
    // The copy is created and destroyed inside the lambda, so root's references can be compared
    // before and after. A failed ASSERT leaves only the lambda.
    EXPECT_TRUE(vx::testing::RefsBalanced(root.operator->(), [&root, &order] {
        cKJAutoRefCount<cICompositionTreeNode> copy = CloneOf(root, 1);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(TagsOf(copy), order);
        EXPECT_NE(copy->FirstChild(), root->FirstChild());
        // Every node of the copy is its own; the context kept none of them.
        EXPECT_EQ(vx::testing::CurrentRefs(copy.operator->()), 1u);
    }));
}

TEST_F(VXSGCompositionTreeClone, TheContextPairsEachNodeOfTheBranchWithOneCopy) {
    cKJAutoRefCount<cProbeNode> outside = Probe("outside");
    cKJAutoRefCount<cProbeNode> root = Probe("r");
    cKJAutoRefCount<cProbeNode> target = Probe("target");
    cKJAutoRefCount<cProbeNode> referrer = Probe("referrer");
    // The referrer comes last, so it is copied before its target.
    root->AddChild(referrer);
    // Added second, target becomes the first child. Copying the children last to first and adding
    // each copy at the front restores the same order.
    root->AddChild(target);
    referrer->SetRefersTo(target);
    struct Seen {
        const void* targetFirst = nullptr;
        const void* targetAgain = nullptr;
        const void* root = nullptr;
        // Starts as true, so a false afterwards proves that the context was asked.
        bool outsideAnswer = true;
        const void* outsideCopy = &outsideCopy;
        // Starts as its own address, a value no clone can have, so an untouched pointer can be
        // told from one set to null.
        void* outsideClone = &outsideClone;
    } seen;
    // Captures by reference, which adds no counts and is valid because the callback runs only
    // within CloneOf below.
    referrer->probe = [&](cINodeCloneContext* context) {
        auto ask = [context](const cICompositionTreeNode* node, bool* answer = nullptr) {
            cICompositionTreeNode* copy = nullptr;
            const bool found = context->GetClonedPointerReference(node, cICompositionTreeNode::kIID,
                                                                  reinterpret_cast<void**>(&copy));
            if (answer != nullptr) {
                *answer = found;
            }
            if (copy != nullptr) {
                copy->Release();
            }
            // The reference is already released, so the address is good for comparison only.
            return static_cast<const void*>(copy);
        };
        seen.targetFirst = ask(target);
        seen.targetAgain = ask(target);
        seen.root = ask(root);
        seen.outsideCopy = ask(outside, &seen.outsideAnswer);
        // A node outside the branch is not copied into it.
        outside->Clone(0, cICompositionTreeNode::kIID, &seen.outsideClone, context);
    };
    cKJAutoRefCount<cICompositionTreeNode> copy = CloneOf(root, 1);
    ASSERT_NE(copy, nullptr);
    const cICompositionTreeNode* targetCopy = copy->FirstChild();
    ASSERT_NE(targetCopy, nullptr);
    EXPECT_EQ(seen.targetFirst, targetCopy);
    EXPECT_EQ(seen.targetAgain, targetCopy);
    // The root is paired with its copy too, although the outermost call began with a null context.
    EXPECT_EQ(seen.root, copy.operator->());
    EXPECT_FALSE(seen.outsideAnswer);
    EXPECT_EQ(seen.outsideCopy, nullptr);
    EXPECT_EQ(seen.outsideClone, &seen.outsideClone);
    // The blank made for the referrer was filled when the walk reached the target.
    EXPECT_STREQ(targetCopy->TagString(), "target");
    const auto* referrerCopy = dynamic_cast<const cProbeNode*>(targetCopy->NextSibling());
    ASSERT_NE(referrerCopy, nullptr);
    // The copied referrer points into the copied branch, not back to the source's target.
    EXPECT_EQ(referrerCopy->RefersTo(), targetCopy);
    EXPECT_EQ(TagsOf(copy), (std::vector<std::string>{"r", "target", "referrer"}));
}

TEST_F(VXSGCompositionTreeClone, AReferenceOutOfTheBranchStaysOnTheSource) {
    cKJAutoRefCount<cProbeNode> outside = Probe("outside");
    cKJAutoRefCount<cProbeNode> root = Probe("r");
    cKJAutoRefCount<cProbeNode> referrer = Probe("referrer");
    root->AddChild(referrer);
    referrer->SetRefersTo(outside);
    cKJAutoRefCount<cICompositionTreeNode> copy = CloneOf(root, 1);
    ASSERT_NE(copy, nullptr);
    const auto* referrerCopy = dynamic_cast<const cProbeNode*>(copy->FirstChild());
    ASSERT_NE(referrerCopy, nullptr);
    // The context knows no counterpart for a node outside the branch, so source and copy end up
    // referring to the same one.
    EXPECT_EQ(referrerCopy->RefersTo(), outside.operator->());
}

} // namespace
