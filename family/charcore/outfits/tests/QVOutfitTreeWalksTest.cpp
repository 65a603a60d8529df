// The composition-tree walks of the outfit helpers over real transform nodes, shape-reference nodes,
// shapes and geometry built on the device.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"

namespace {

using namespace nQVMKRCore;
using nVXSceneGraph::cGeometryNode;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIGeometryNode;
using nVXSceneGraph::cIShape;
using nVXSceneGraph::cShape;
using nVXSceneGraph::cShapeRefNode;
using nVXSceneGraph::cTransformNode;

// Checks the helpers that walk a composition tree, gathering its nodes or shapes or finding a
// shape by the name of a subset. The trees are built from real nodes: ShapeOf makes a shape with
// the given subsets at level 0, and Holding puts shapes into a reference node. Expected results
// are compared by pointer, so the order of the walk is checked along with its content.
class QVOutfitTreeWalks : public nVXSGShapeTest::cShapeFixture {
protected:
    // A shape whose only level is a geometry of one part per subset.
    cKJAutoRefCount<cShape> ShapeOf(const std::vector<std::string>& subsets) {
        cKJAutoRefCount<cShape> shape = NewShape();
        shape->AddGeometry(MakeGeometry(nullptr, subsets), 0);
        return shape;
    }
    // The shapes are added in the given order, which the walks and the name search rely on below.
    static cKJAutoRefCount<cShapeRefNode> Holding(const std::vector<cIShape*>& shapes) {
        cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
        for (cIShape* shape : shapes) {
            node->AddShape(shape);
        }
        return node;
    }
    // Turns the different node classes into the one interface pointer that the node lists hold, so
    // that they can be listed and compared together.
    static cICompositionTreeNode* Node(cICompositionTreeNode* node) { return node; }
};

TEST_F(QVOutfitTreeWalks, NodesAndShapesComeDepthFirstEachNodeBeforeItsChildren) {
    // root (transform)
    //   body (shapes: torso, arms)
    //     hands (shape: hands)
    //   props (transform)
    //     hat (shape: hat)
    //   head (shape: face)
    cKJAutoRefCount<cShape> torso = ShapeOf({"Torso"});
    cKJAutoRefCount<cShape> arms = ShapeOf({"Arms"});
    cKJAutoRefCount<cShape> hands = ShapeOf({"Hands"});
    cKJAutoRefCount<cShape> hat = ShapeOf({"Hat"});
    cKJAutoRefCount<cShape> face = ShapeOf({"Face"});
    cKJAutoRefCount<cTransformNode> root(new cTransformNode());
    cKJAutoRefCount<cShapeRefNode> body = Holding({torso, arms});
    cKJAutoRefCount<cShapeRefNode> handsNode = Holding({hands});
    cKJAutoRefCount<cTransformNode> props(new cTransformNode());
    cKJAutoRefCount<cShapeRefNode> hatNode = Holding({hat});
    cKJAutoRefCount<cShapeRefNode> head = Holding({face});
    // A node added becomes its parent's first child.
    root->AddChild(head);
    // The children go on in reverse, head, props, body, so that the walk meets them as body,
    // props, head.
    root->AddChild(props);
    root->AddChild(body);
    body->AddChild(handsNode);
    props->AddChild(hatNode);
    ASSERT_EQ(root->FirstChild(), Node(body));

    tCompositionNodeList nodes;
    AppendTreeNodes(root, nodes);
    const tCompositionNodeList expectedNodes{Node(root), Node(body), Node(handsNode), Node(props), Node(hatNode),
                                             Node(head)};
    EXPECT_EQ(nodes, expectedNodes);
    tShapeList shapes;
    AppendTreeShapes(root, shapes);
    // Transform nodes add nothing to this list. A node's own shapes come in the order it holds
    // them, ahead of those of its children: torso and arms before hands.
    const tShapeList expectedShapes{torso, arms, hands, hat, face};
    EXPECT_EQ(shapes, expectedShapes);

    // A walk from an inner node stays below it, and the lists are appended to.
    AppendTreeNodes(props, nodes);
    // The six nodes of the first walk stay and props and hatNode follow, 6 + 2 = 8. The starting
    // node is included, but its sibling head is not.
    EXPECT_EQ(nodes.size(), 8u);
    EXPECT_EQ(nodes[6], Node(props));
    EXPECT_EQ(nodes[7], Node(hatNode));
    shapes.clear();
    AppendTreeShapes(body, shapes);
    const tShapeList bodyShapes{torso, arms, hands};
    EXPECT_EQ(shapes, bodyShapes);

    nodes.clear();
    AppendTreeNodes(nullptr, nodes);
    // A null root adds nothing and clears nothing: the three shapes of the walk from body are
    // still there.
    AppendTreeShapes(nullptr, shapes);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(shapes.size(), 3u);
}

TEST_F(QVOutfitTreeWalks, TheNamedShapeIsTheFirstWhoseMostDetailedLevelHasTheSubset) {
    cKJAutoRefCount<cShape> shirt = ShapeOf({"Torso", "Sleeves"});
    cKJAutoRefCount<cShape> gloves = ShapeOf({"Hands"});
    // Its coarse level has the subset, its most detailed one does not.
    cKJAutoRefCount<cShape> coarse = ShapeOf({"Torso"});
    cKJAutoRefCount<cGeometryNode> coarseLevel = MakeGeometry(nullptr, {"Hands", "Cuffs"});
    coarse->AddGeometry(coarseLevel, 1);
    cKJAutoRefCount<cShapeRefNode> node = Holding({coarse, shirt, gloves});
    cKJAutoRefCount<cShape> second = ShapeOf({"sleeves"});
    // This shape comes last in the node, so a search for \"sleeves\" still ends at shirt, even
    // though the spelling here matches exactly.
    node->AddShape(second);

    struct Case {
        const char* name;
        // Null marks a name that must not be found. \"torso\" gives coarse, which stands before
        // shirt, while \"hands\" passes over coarse because only its level 1 has that subset.
        // \"Cuffs\" exists at level 1 alone and so is not found.
        cIShape* shape;
    } const cases[] = {{"Sleeves", shirt}, {"SLEEVES", shirt}, {"torso", coarse}, {"hands", gloves},
                       {"Cuffs", nullptr}, {"", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIShape* found = nullptr;
        cIGeometryNode* geometry = nullptr;
        EXPECT_EQ(FindNamedShape(node, c.name, &found, &geometry), c.shape != nullptr);
        EXPECT_EQ(found, c.shape);
        // The geometry handed out belongs to the shape found and is its most detailed level.
        EXPECT_EQ(geometry, c.shape != nullptr ? c.shape->GeometryRepresentationForHighestLOD() : nullptr);
    }
    // Starting from a shape instead of null lets the check below notice any write made by a
    // failing search.
    cIShape* untouched = shirt;
    EXPECT_FALSE(FindNamedShape(nullptr, "Torso", &untouched, nullptr));
    EXPECT_FALSE(FindNamedShape(node, nullptr, &untouched, nullptr));
    EXPECT_EQ(untouched, shirt);
    EXPECT_TRUE(FindNamedShape(node, "Hands", nullptr, nullptr)) << "the out pointers are optional";
}

} // namespace
