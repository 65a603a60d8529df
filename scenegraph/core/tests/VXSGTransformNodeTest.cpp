/*
 * Checks a tree node that carries a local translation, a rotation and a bone id. Global transforms
 * are composed along the chain of parents, and setters and attribute events work on the same local
 * state. A change also marks cached spatial data as stale, and the bone ids of the node and its
 * root decide how far up the marking reaches. The stored form is compared byte by byte, read into
 * a new node, and read back as part of a whole resource.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"

namespace {

using namespace nVXSGNodeTest;
using nVXSceneGraph::cBoneOrientationEvent;
using nVXSceneGraph::cBoneTransformEvent;
using nVXSceneGraph::cITransformNode;
using nVXSceneGraph::cTransformNode;
using nVXSGRecordTest::tBytes;
using tTransform = nVXCompGeom::cOrthogonalTransform;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;

// While this bit is set, a node's cached spatial data waits for an update; the marking and the
// read-back tests look for it.
constexpr uint32_t kStaleBit = cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit;

// Only the translation is set, so the rotation stays the identity and offsets along a chain of
// such nodes simply add up.
cKJAutoRefCount<cTransformNode> At(float x, float y, float z) {
    cKJAutoRefCount<cTransformNode> node(new cTransformNode());
    node->SetTranslation(cVector3f(x, y, z));
    return node;
}

// A rotation by a quarter turn about z.
cQuaternionf QuarterTurn() {
    // The components are x, y, z, w. A quaternion holds the sine and cosine of half the angle, and
    // for 90 degrees both are those of 45, about 0.7071.
    return cQuaternionf(cVector4f(0.0f, 0.0f, 0.70710678f, 0.70710678f));
}

bool Same(const tTransform& left, const tTransform& right) {
    return left.Translation() == right.Translation() && left.Rotation() == right.Rotation();
}

class VXSGTransformNode : public cNodeFixture {};

TEST_F(VXSGTransformNode, ANewNodeIsAnIdentityThatIsNoBone) {
    cKJAutoRefCount<cTransformNode> node(new cTransformNode());
    EXPECT_TRUE(Same(node->Transform(), tTransform()));
    EXPECT_TRUE(Same(node->GlobalTransform(), tTransform()));
    // This value means that the node is no bone; setting it again later takes a node out of its
    // skeleton.
    EXPECT_EQ(node->BoneID(), 0x7FFFFFFFu);
    EXPECT_EQ(node->Mask(), 1u);
    // QueryInterface and Supports have to agree on both ids.
    for (uint32_t iid : {cITransformNode::kIID, cICompositionTreeNode::kIID}) {
        SCOPED_TRACE(vx::testing::Hex(iid));
        cKJAutoRefCount<cIVXUnknown> asked;
        EXPECT_TRUE(node->QueryInterface(iid, asked.AsPPVoidParam()));
        EXPECT_TRUE(node->Supports(iid));
    }
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecTransformNode());
    cKJAutoRefCount<cITransformNode> asTransform;
    EXPECT_TRUE(made->QueryInterface(cITransformNode::kIID, asTransform.AsPPVoidParam()));
    EXPECT_EQ(VXCOM_nVXSceneGraph_cTransformNodeCLSID(), 0x65246462u);
}

TEST_F(VXSGTransformNode, TheGlobalTransformIsTheLocalOneFollowedByTheParents) {
    struct Case {
        const char* name;
        bool throughPlainNode;
    };
    // A plain tree node in between adds no transform of its own, so both trees give (1, 2, 3) +
    // (10, 0, 0) = (11, 2, 3).
    for (const Case& c : {Case{"directly", false}, Case{"through a plain node", true}}) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTransformNode> root = At(1.0f, 2.0f, 3.0f);
        cKJAutoRefCount<cTransformNode> leaf = At(10.0f, 0.0f, 0.0f);
        if (c.throughPlainNode) {
            // This local reference ends with the block, so the tree has to keep the group alive
            // for the leaf to reach the root afterwards.
            cKJAutoRefCount<cCompositionTreeNode> group(new cCompositionTreeNode());
            root->AddChild(group);
            group->AddChild(leaf);
        } else {
            root->AddChild(leaf);
        }
        EXPECT_TRUE(leaf->GlobalTransform().Translation() == cVector3f(11.0f, 2.0f, 3.0f));
    }
    // The parent's rotation turns the child's offset: (10, 0, 0) becomes (0, 10, 0).
    cKJAutoRefCount<cTransformNode> turned(new cTransformNode());
    turned->SetTransform(cVector3f(1.0f, 2.0f, 3.0f), QuarterTurn());
    cKJAutoRefCount<cTransformNode> leaf = At(10.0f, 0.0f, 0.0f);
    turned->AddChild(leaf);
    const tTransform global = leaf->GlobalTransform();
    // The turned offset (0, 10, 0) plus the parent's (1, 2, 3) gives (1, 12, 3). Adding first and
    // turning afterwards would give another point.
    EXPECT_TRUE(global.Translation() == cVector3f(1.0f, 12.0f, 3.0f));
    tTransform composed;
    // Passing the parent's global transform must repeat what GlobalTransform does, so the two ways
    // of composing can't drift apart.
    leaf->PreMultNodeTransform(&composed, turned->GlobalTransform());
    EXPECT_TRUE(Same(composed, global));
    // With an identity as the other factor, the node's own transform comes back.
    leaf->PostMultNodeTransform(&composed, tTransform());
    EXPECT_TRUE(Same(composed, leaf->Transform()));
    nVXCompGeom::cAffineTransform affine;
    // The affine overload has to place the node at the same point as the orthogonal one.
    leaf->PreMultNodeTransform(&affine, nVXCompGeom::AffineFrom(turned->GlobalTransform()));
    EXPECT_TRUE(affine.Translation() == cVector3f(1.0f, 12.0f, 3.0f));
}

TEST_F(VXSGTransformNode, EachSetterAndAttributeReplacesItsOwnPart) {
    cKJAutoRefCount<cTransformNode> node(new cTransformNode());
    // Both parts start away from their defaults, so a setter that reset the other part would be
    // noticed.
    node->SetTransform(cVector3f(7.0f, 8.0f, 9.0f), QuarterTurn());
    node->SetTranslation(cVector3f(4.0f, 5.0f, 6.0f));
    EXPECT_TRUE(Same(node->Transform(), tTransform(cVector3f(4.0f, 5.0f, 6.0f), QuarterTurn())));
    node->SetOrientation(cQuaternionf(cVector4f(1.0f, 0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(Same(node->Transform(), tTransform(cVector3f(4.0f, 5.0f, 6.0f),
                                                   cQuaternionf(cVector4f(1.0f, 0.0f, 0.0f, 0.0f)))));
    // Brings back a known rotation, against which the translation written by attribute is checked
    // next.
    node->SetOrientation(QuarterTurn());

    node->WriteAttribute(cITransformNode::kBoneTranslationID, 0,
                         nVXEvent::cVector3fEvent(cVector3f(1.0f, 2.0f, 3.0f)));
    cBoneTransformEvent transform;
    // Reading the whole transform shows both parts at once: the new translation, and the rotation
    // that the write must leave alone.
    node->ReadAttribute(&transform, cITransformNode::kBoneTransformID, 0);
    EXPECT_TRUE(Same(transform.value, tTransform(cVector3f(1.0f, 2.0f, 3.0f), QuarterTurn())));

    node->WriteAttribute(cITransformNode::kBoneOrientationID, 0,
                         cBoneOrientationEvent(cQuaternionf(cVector4f(0, 1, 0, 0))));
    node->WriteAttribute(cITransformNode::kBoneIDID, 0, nVXEvent::cScalarEventUint32(9));
    cBoneOrientationEvent orientation;
    node->ReadAttribute(&orientation, cITransformNode::kBoneOrientationID, 0);
    EXPECT_TRUE(orientation.value == cQuaternionf(cVector4f(0, 1, 0, 0)));
    nVXEvent::cScalarEventUint32 bone;
    node->ReadAttribute(&bone, cITransformNode::kBoneIDID, 0);
    EXPECT_EQ(bone.value, 9u);
    nVXEvent::cVector3fEvent translation;
    node->ReadAttribute(&translation, cITransformNode::kBoneTranslationID, 0);
    EXPECT_TRUE(translation.value == cVector3f(1.0f, 2.0f, 3.0f));

    // A body of another type than the attribute's, and an id that is no bone attribute, change nothing.
    const tTransform before = node->Transform();
    // The vector would do as a translation, but this attribute takes a whole transform, so the
    // event is ignored and not applied in part.
    node->WriteAttribute(cITransformNode::kBoneTransformID, 0,
                         nVXEvent::cVector3fEvent(cVector3f(5.0f, 5.0f, 5.0f)));
    // A float is not converted to an id: the bone stays 9 and doesn't become 3.
    node->WriteAttribute(cITransformNode::kBoneIDID, 0, nVXEvent::cScalarEventFloat(3.0f));
    node->WriteAttribute(0x29DE3049, 0, cBoneTransformEvent());
    EXPECT_TRUE(Same(node->Transform(), before));
    EXPECT_EQ(node->BoneID(), 9u);
    // Reading into an event of the wrong type leaves the event alone, so 77 is still there.
    nVXEvent::cScalarEventUint32 small(77);
    node->ReadAttribute(&small, cITransformNode::kBoneTransformID, 0);
    EXPECT_EQ(small.value, 77u);
}

TEST_F(VXSGTransformNode, ChangesMarkTheBranchThatTheBoneIdsSelect) {
    nVXSceneGraph::InstallPartitioningSupport();
    struct Case {
        const char* name;
        // The two ids go to the root and to the node being changed; the grandchild keeps the
        // default.
        uint32_t rootBone;
        uint32_t nodeBone;
        bool sceneBit;
        std::function<void(cTransformNode*)> change;
        // Letters of the nodes expected to be stale, in the fixed order R, N, G: "NG" is the
        // changed node with its child, "RNG" takes in the root as well.
        std::string marked;
    };
    // Where the root is no bone, marking starts at the changed node and goes down. Setting the
    // current bone id marks nothing, but setting the current transform does, so the transform
    // setter doesn't skip equal values. With the scene bit on, a new bone id marks nothing either.
    const Case cases[] = {
        {"the current bone id", 0x7FFFFFFF, 0x7FFFFFFF, false,
         [](cTransformNode* n) { n->SetBoneID(0x7FFFFFFF); }, ""},
        {"a new id on a scene node", 0x7FFFFFFF, 0x7FFFFFFF, true, [](cTransformNode* n) { n->SetBoneID(3); },
         ""},
        {"a new id", 0x7FFFFFFF, 0x7FFFFFFF, false, [](cTransformNode* n) { n->SetBoneID(3); }, "NG"},
        // The old id selects the skeleton from its root bone.
        {"a bone leaving its skeleton", 0, 3, false, [](cTransformNode* n) { n->SetBoneID(0x7FFFFFFF); },
         "RNG"},
        // The new id selects it: the call before the change has marked the node already.
        {"a bone joining its skeleton", 0, 0x7FFFFFFF, false, [](cTransformNode* n) { n->SetBoneID(3); },
         "RNG"},
        {"the current transform", 0x7FFFFFFF, 0x7FFFFFFF, false,
         [](cTransformNode* n) { n->SetTransform(n->Transform()); }, "NG"},
        {"a new translation", 0x7FFFFFFF, 0x7FFFFFFF, false,
         [](cTransformNode* n) { n->SetTranslation(cVector3f(1.0f, 0.0f, 0.0f)); }, "NG"},
        {"an orientation by attribute", 0x7FFFFFFF, 0x7FFFFFFF, false,
         [](cTransformNode* n) {
             n->WriteAttribute(cITransformNode::kBoneOrientationID, 0, cBoneOrientationEvent());
         },
         "NG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTransformNode> r(new cTransformNode());
        cKJAutoRefCount<cTransformNode> n(new cTransformNode());
        cKJAutoRefCount<cTransformNode> g(new cTransformNode());
        // Ids are given and nodes linked before the update below, so marks left by this
        // preparation are gone when the change under test is made.
        r->SetBoneID(c.rootBone);
        n->SetBoneID(c.nodeBone);
        r->AddChild(n);
        n->AddChild(g);
        // The call names only the leaf, but the assertion after it requires all three nodes to
        // have lost the bit.
        nVXSceneGraph::UpdateBranchCachedSpatialData(g);
        ASSERT_FALSE(r->TestMaskBit(kStaleBit) || n->TestMaskBit(kStaleBit) || g->TestMaskBit(kStaleBit));
        n->SetMaskBit(cICompositionTreeNode::kSceneNodeMaskBit, c.sceneBit);
        c.change(n);
        std::string marked;
        // Only the first pair spells out its type, which the braced pairs after it take over.
        // Their order fixes the order of the letters.
        for (auto [name, node] :
             {std::pair{'R', r.operator->()}, {'N', n.operator->()}, {'G', g.operator->()}}) {
            if (node->TestMaskBit(kStaleBit)) {
                marked += name;
            }
        }
        EXPECT_EQ(marked, c.marked);
    }
}

TEST_F(VXSGTransformNode, ItAnswersTheTenAttributesOfItsInterface) {
    cKJAutoRefCount<cTransformNode> node(new cTransformNode());
    // The ids are in ascending order and compared as a sequence, so another attribute belongs at
    // its sorted place, and the count below changes with it.
    const std::vector<uint32_t> expected = {0x0A884A15, 0x1D05597B, 0x5B51E806, 0x7B54C99C, 0x9B59FB00,
                                            0x9B5B3506, 0xC9DE8B96, 0xCC6C9992, 0xE9DD42CF, 0xFB5B3383};
    EXPECT_EQ(vx::testing::Elements(node->AttributeIDs()), expected);
    EXPECT_EQ(node->NumAttributes(), 10u);
    const nVXEvent::cAttributeInfo bone = node->AttributeInfo(cITransformNode::kBoneTransformID);
    EXPECT_EQ(bone.count, 1u);
    EXPECT_EQ(bone.eventTypeID, cBoneTransformEvent::kTypeID);
    // An id the node doesn't know gives an info with id and count zero. It is the same id whose
    // write is ignored in the setter test.
    const nVXEvent::cAttributeInfo light = node->AttributeInfo(0x29DE3049);
    EXPECT_EQ(light.id, 0u);
    EXPECT_EQ(light.count, 0u);
}

TEST_F(VXSGTransformNode, ItsBlockFollowsTheCompositionTreeBlockAndReadsBack) {
    cKJAutoRefCount<cTransformNode> node = At(1.0f, 2.0f, 3.0f);
    node->SetBoneID(5);
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
    resource->mWrite = [&node](cIVXPersistWriter* writer) { return node->WriteTo(writer); };
    const tBytes blocks = nVXSGBlockTest::WrittenBlocks(resource);
    // Thirty-two bytes, little-endian: the translation as three floats (1.0 is 00 00 80 3F), the
    // rotation as four floats 0, 0, 0, 1, and the bone id 5 as a 32-bit number.
    const tBytes fields = {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40,
                           0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x05, 0x00, 0x00, 0x00};
    // The type information, then the composition-tree block (ending in a child count of 0), then the fields.
    tBytes header = {14};
    // The byte 14 already in the header is the length of this name.
    nVXSGRecordTest::AppendText(header, "cTransformNode");
    nVXSGRecordTest::AppendWord(header, 0x65246462);
    nVXSGRecordTest::AppendWord(header, 7);
    // The comparisons below step back 32 and 36 bytes from the end, which is undefined on a
    // shorter vector, so the test stops here if there are too few.
    ASSERT_GE(blocks.size(), fields.size() + 4);
    // Counting from the end avoids depending on the size of the blocks in front.
    EXPECT_EQ(tBytes(blocks.end() - static_cast<std::ptrdiff_t>(fields.size()), blocks.end()), fields);
    EXPECT_EQ(tBytes(blocks.end() - static_cast<std::ptrdiff_t>(fields.size() + 4),
                     blocks.end() - static_cast<std::ptrdiff_t>(fields.size())),
              (tBytes{0, 0, 0, 0}));
    // The header is searched for because its offset in the written bytes isn't part of what is
    // checked.
    EXPECT_NE(std::search(blocks.begin(), blocks.end(), header.begin(), header.end()), blocks.end());

    cKJAutoRefCount<cTransformNode> read(new cTransformNode());
    cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> reading(new nVXSGBlockTest::cHarnessResource());
    reading->mRead = [&read](cIVXPersistReader* reader) { return read->ReadFrom(reader); };
    ASSERT_TRUE(nVXSGBlockTest::ReadBlocks(reading, blocks));
    EXPECT_TRUE(Same(read->Transform(), node->Transform()));
    EXPECT_EQ(read->BoneID(), 5u);
    // The transform has just been replaced by the one in the block, so data cached for the node
    // has to be worked out again.
    EXPECT_TRUE(read->TestMaskBit(kStaleBit));

    // Stored below a resource's root, the node is made again by its class id, with its child.
    node->AddChild(At(0.0f, 1.0f, 0.0f));
    cKJAutoRefCount<cResourceRootNode> root(new cResourceRootNode("root", &mTrace));
    root->AddChild(node);
    cKJAutoRefCount<cICompositionTreeNode> stored = StoredAndRead(root);
    ASSERT_NE(stored, nullptr);
    const cICompositionTreeNode* storedNode = stored->FirstChild();
    // The cast to the concrete class fails if the reader made just a plain tree node.
    ASSERT_NE(dynamic_cast<const cTransformNode*>(storedNode), nullptr);
    EXPECT_EQ(storedNode->BoneID(), 5u);
    ASSERT_NE(storedNode->FirstChild(), nullptr);
    // The child's (0, 1, 0) on top of its parent's (1, 2, 3) gives (1, 3, 3). Since the global
    // transform is found by going up, this also shows that the parent link was restored.
    EXPECT_TRUE(storedNode->FirstChild()->GlobalTransform().Translation() == cVector3f(1.0f, 3.0f, 3.0f));
}

} // namespace
