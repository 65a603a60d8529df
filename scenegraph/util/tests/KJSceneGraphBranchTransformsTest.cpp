#include "scenegraph/util/KJSceneGraphBranchTransforms.h"

#include <gtest/gtest.h>

#include <cmath>

#include "framework/KJNullRandomAccessIterator.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/tests/VXSGPartitioningTestSupport.h"

namespace {

using namespace nKJSceneGraph;
using nVXCompGeom::cBoundingBox;
using nVXCompGeom::cOrthogonalTransform;
using nVXCompGeom::cPoint;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIShapeRefNode;
using nVXSGPartitioningTest::cBoundedStandIn;
using nVXSGPartitioningTest::cBoundedStandInT;
using nVXSGPartitioningTest::cTransformStandInT;
using nVXSGPartitioningTest::Make;
using cTransformStandIn = cTransformStandInT<nVXSceneGraph::cITransformNode>;

cOrthogonalTransform Transform(cVector3f translation, cVector4f rotation) {
    return cOrthogonalTransform(translation, cQuaternionf(rotation));
}

// A quarter turn about z.
const cVector4f kQuarterTurn(0.0f, 0.0f, 0.70710678f, 0.70710678f);

// A quaternion holds the sine and cosine of half the angle, so the extra turn is halved as well.
// The dot product with kQuarterTurn is therefore cos(radians / 2): 0.05 further gives cos(0.025),
// about 0.99969.
cVector4f QuarterTurnAnd(float radians) {
    const float half = (3.14159265f / 2.0f + radians) / 2.0f;
    return cVector4f(0.0f, 0.0f, std::sin(half), std::cos(half));
}

TEST(AreTransformsApproxEqual, AllowsAHundredthInTranslationAndANegatedQuaternion) {
    struct Case {
        const char* name;
        cOrthogonalTransform other;
        bool equal;
    };
    const cOrthogonalTransform base = Transform(cVector3f(1, 2, 3), kQuarterTurn);
    // A quaternion and its negation describe the same rotation, though their dot product is -1, so
    // the comparison has to ignore the sign. The translation limit must still hold for a negated
    // rotation, which the 2.989 case checks.
    const cVector4f negated(-kQuarterTurn[0], -kQuarterTurn[1], -kQuarterTurn[2], -kQuarterTurn[3]);
    const Case cases[] = {
        {"0.009 apart, negated rotation", Transform(cVector3f(1.009f, 2, 3), negated), true},
        {"0.009 apart in z", Transform(cVector3f(1, 2, 3.009f), kQuarterTurn), true},
        {"0.011 apart", Transform(cVector3f(1, 2.011f, 3), kQuarterTurn), false},
        {"0.011 apart, negated rotation", Transform(cVector3f(1, 2, 2.989f), negated), false},
        {"another rotation", Transform(cVector3f(1, 2, 3), cVector4f(0, 0, 0, 1)), false},
        // Turns 0.01 and 0.05 radians further: dot products about 0.99999 and 0.99969.
        {"a rotation 0.01 further", Transform(cVector3f(1, 2, 3), QuarterTurnAnd(0.01f)), true},
        {"a rotation 0.05 further", Transform(cVector3f(1, 2, 3), QuarterTurnAnd(0.05f)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AreTransformsApproxEqual(&base, &c.other), c.equal);
        // Swapping the arguments must not change the answer.
        EXPECT_EQ(AreTransformsApproxEqual(&c.other, &base), c.equal);
    }
}

void ExpectPoint(const cVector3f& got, const cVector3f& want) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], 1e-5f) << "component " << k;
    }
}

// Both nodes hang under a root that is itself moved and turned, and its transform has to cancel
// out. The point (0.5, -2, 1) of a is (1.5, -2, 1) in the root's space. Taking off b's translation
// gives (1.5, -5, 1), and undoing a quarter turn that carries x to y gives (-5, -1.5, 1) in b.
TEST(NodeToNodeTransform, MapsPointsFromOneNodesSpaceIntoTheOthers) {
    auto root = Make<cTransformStandIn>("root", nullptr);
    auto a = Make<cTransformStandIn>("a", nullptr);
    auto b = Make<cTransformStandIn>("b", nullptr);
    root->local = Transform(cVector3f(0, 0, 5), kQuarterTurn);
    a->local = Transform(cVector3f(1, 0, 0), cVector4f(0, 0, 0, 1));
    b->local = Transform(cVector3f(0, 3, 0), kQuarterTurn);
    root->AddChild(a);
    root->AddChild(b);

    const cOrthogonalTransform self = NodeToNodeTransform(a, a);
    ExpectPoint(self.Translation(), cVector3f(0, 0, 0));
    // The identity rotation may come back with w as 1 or -1, so only its magnitude is compared.
    EXPECT_NEAR(std::fabs(self.Rotation()[3]), 1.0f, 1e-6f);

    // A point of a's space lands where b sees the same world point.
    const cOrthogonalTransform aToB = NodeToNodeTransform(a, b);
    const cVector3f point(0.5f, -2.0f, 1.0f);
    cPoint world(point);
    a->GlobalTransform().ImplTransformH1(world);
    cPoint inB(world);
    // The reference result goes the long way through world space, a's global transform and then
    // the inverse of b's, independently of the combined transform under test.
    cOrthogonalTransform::Inverse(b->GlobalTransform()).ImplTransformH1(inB);
    cPoint mapped(point);
    aToB.ImplTransformH1(mapped);
    ExpectPoint(mapped, inB);
    root->RemoveChild(a);
    root->RemoveChild(b);
}

// A shape-reference node whose bounds are a box of its own moved by the transform it is given.
class cShapeRefStandIn : public cBoundedStandInT<cIShapeRefNode> {
    using tBase = cBoundedStandInT<cIShapeRefNode>;

public:
    cShapeRefStandIn(const std::string& name, cBoundingBox bounds, bool geometry = true,
                     bool infinite = false)
        : tBase(name, nullptr, true), bounds(bounds), geometry(geometry), infinite(infinite) {}

    // Answers for the shape-reference interface itself and leaves other IDs to the base. The
    // reference added here belongs to the caller, who has to release it.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIShapeRefNode::kIID) {
            *out = static_cast<cIShapeRefNode*>(this);
            AddRef();
            return true;
        }
        return tBase::QueryInterface(iid, out);
    }
    bool InfiniteSpatialExtent() const override { return infinite; }
    cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform& transform) const override {
        // Works on a copy, so the stored box stays in the node's own space and repeated queries
        // with different transforms do not add up.
        cBoundingBox moved = bounds;
        moved.TransformInplace(transform);
        return moved;
    }
    bool HasGeometries() const override { return geometry; }

    // The rest of the interface does nothing or reports empty results. A walk that went by
    // Shapes() or the render groups would find nothing here; only the bounds, HasGeometries and
    // InfiniteSpatialExtent carry test data.
    void AddToRenderGroup(const char*) override {}
    void AddToRenderGroups(uint32_t) override {}
    void RemoveFromRenderGroup(const char*) override {}
    void RemoveFromRenderGroups(uint32_t) override {}
    void SetRenderGroupID(uint32_t) override {}
    void AddSelfToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override {}
    void AddElementsToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override {}
    uint32_t NumRenderGroups() const override { return 0; }
    tRenderGroupNameSequence RenderGroupNames() const override {
        return tRenderGroupNameSequence(new cKJNullRandomAccessIterator<const char*>(),
                                        new cKJNullRandomAccessIterator<const char*>());
    }
    tRenderGroupInfo RenderGroupInfo() const override { return {0, 0}; }
    uint8_t RenderGroupIDCompareMode() const override { return kCompareNoIDs; }
    uint32_t LastModifiedFrame() const override { return 0; }
    void SetGeomDisplayListFlags(uint32_t) override {}
    tShapeSequence Shapes() override { return tShapeSequence(nullptr, nullptr); }
    void AddShape(nVXSceneGraph::cIShape*) override {}
    void RemoveShape(nVXSceneGraph::cIShape*) override {}
    uint16_t GeomDisplayListFlags() const override { return 0; }
    tConstShapeSequence Shapes() const override { return tConstShapeSequence(nullptr, nullptr); }
    uint32_t NumShapes() const override { return 0; }
    bool HasShape(const nVXSceneGraph::cIShape*) const override { return false; }

    cBoundingBox bounds;
    bool geometry;
    bool infinite;
};

cBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return cBoundingBox(cPoint(x0, y0, z0), cPoint(x1, y1, z1));
}

// The reference node sits at x = 10 without rotation, so expected boxes are shifted by -10 in x:
// near covers -10..-9 and far -6..-5, together -10..-5. Counting endless would stretch the box to
// -110, and counting empty would stretch it to -60. Stopping at bit 9 cuts off group and with it
// far, which leaves near alone. A stop bit of -1 stops nowhere.
TEST(GrowBranchGeomBBox, CollectsTheBoundsOfShapeReferencesInTheReferenceNodesSpace) {
    // root
    // +- near (0..1 cube)
    // +- group (mask bit 9)
    // |  +- far (x 4..5)
    // +- endless (infinite extent)  +- empty (no geometry)  +- plain (a bounded node without the bit)
    auto root = Make<cTransformStandIn>("root", nullptr);
    auto reference = Make<cTransformStandIn>("camera", nullptr);
    reference->local = Transform(cVector3f(10, 0, 0), cVector4f(0, 0, 0, 1));
    auto nearShape = Make<cShapeRefStandIn>("near", Box(0, 0, 0, 1, 1, 1));
    auto group = Make<cTransformStandIn>("group", nullptr);
    group->SetMaskBit(9, true);
    auto farShape = Make<cShapeRefStandIn>("far", Box(4, -1, 0, 5, 0, 2));
    auto endless = Make<cShapeRefStandIn>("endless", Box(-100, -100, -100, 100, 100, 100), true, true);
    auto empty = Make<cShapeRefStandIn>("empty", Box(-50, 0, 0, -49, 1, 1), false);
    auto plain = Make<cBoundedStandIn>("plain", nullptr);
    root->AddChild(plain);
    root->AddChild(empty);
    root->AddChild(endless);
    group->AddChild(farShape);
    root->AddChild(group);
    root->AddChild(nearShape);

    struct Case {
        const char* name;
        int32_t stopMaskBit;
        cBoundingBox expected;
    };
    const Case cases[] = {
        {"every child", -1, Box(-10, -1, 0, -5, 1, 2)},
        {"stopping at bit 9", 9, Box(-10, 0, 0, -9, 1, 1)},
        {"stopping at an unused bit", 20, Box(-10, -1, 0, -5, 1, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty box, so the result holds the branch's bounds and nothing
        // left from the case before.
        cBoundingBox box(nVXCompGeom::cEmptyBBoxTag{});
        GrowBranchGeomBBox(&box, c.stopMaskBit, reference, root);
        ExpectPoint(box.Minimum(), c.expected.Minimum());
        ExpectPoint(box.Maximum(), c.expected.Maximum());
    }
    // A box is grown, not replaced.
    cBoundingBox box = Box(-20, 0, 0, -19, 1, 1);
    // The branch may be a single shape: near adds x -10..-9 to the existing -20..-19, and the
    // result spans -20..-9.
    GrowBranchGeomBBox(&box, 9, reference, nearShape);
    ExpectPoint(box.Minimum(), cVector3f(-20, 0, 0));
    ExpectPoint(box.Maximum(), cVector3f(-9, 1, 1));

    for (cICompositionTreeNode* child :
         {static_cast<cICompositionTreeNode*>(plain), static_cast<cICompositionTreeNode*>(empty),
          static_cast<cICompositionTreeNode*>(endless), static_cast<cICompositionTreeNode*>(group),
          static_cast<cICompositionTreeNode*>(nearShape)}) {
        root->RemoveChild(child);
    }
    group->RemoveChild(farShape);
}

} // namespace
