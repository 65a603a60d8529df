/*
 * Checks the billboards that show debug text in a scene, from the node under the parent down to
 * the painted bytes. The tests run inside InBillboardWorld, add billboards to fresh transform
 * nodes, and then look at the parent's children, at the material parameters the system recorded
 * and at the texture as painted. Parent and name together identify a billboard, and its material
 * and texture share one name derived from both. Text lines belong to the texture, which outlives
 * the node.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "event/VXEventSystemService.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/util/KJSceneGraphTextOutput.h"
#include "scenegraph/util/tests/KJSceneGraphBillboardWorld.h"
#include "testing/VXChildProcess.h"
#include "testing/VXGraphicsStandIns.h"

namespace {

using nKJSceneGraph::AddTextOutputBillboard;
using nKJSceneGraph::RemoveTextOutputBillboard;
using nVXGraphic4::cColorARGB;
using nVXGraphic4::cColorARGBPacked;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cTransformNode;

using nKJSceneGraphTest::cBillboardSystem;
using nKJSceneGraphTest::InBillboardWorld;
using nKJSceneGraphTest::PaintedTexture;

// Follows the first-child and next-sibling links. The pointers carry no references, so they hold
// good only while the parent keeps its children, and the list has to be taken again after a
// billboard is added or removed.
std::vector<cICompositionTreeNode*> Children(cICompositionTreeNode* parent) {
    std::vector<cICompositionTreeNode*> children;
    for (cICompositionTreeNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
        children.push_back(child);
    }
    return children;
}

// cColorARGB takes alpha first, so the leading 1 is the opacity. It shows up in the material as
// "(1,0,0,0)".
const cColorARGB kOpaqueBlack{1.0f, 0.0f, 0.0f, 0.0f};

// Material names are kept with their letters in lower case.
std::string Folded(const cKJString& name) {
    std::string folded = name.Data();
    for (char& c : folded) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

TEST(TextOutputBillboard, HangsOneTaggedQuadPerNameUnderTheParent) {
    InBillboardWorld([](cBillboardSystem& system) {
        cKJAutoRefCount<cTransformNode> parent(new cTransformNode());
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(0.0f, 0.0f, 3.0f), "anims", 512, 128, kOpaqueBlack, 12);
        // Same parent and name with another position and size: this call must change nothing. The
        // checks below therefore find z still at 3 and the size still at 512 by 128.
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(1.0f, 1.0f, 1.0f), "anims", 64, 64, kOpaqueBlack, 12);
        const std::vector<cICompositionTreeNode*> children = Children(parent);
        ASSERT_EQ(children.size(), 1u) << "one billboard per name and parent";
        // The node's tag holds just the name, while the texture name also holds the parent's
        // address.
        EXPECT_STREQ(nKJSceneGraph::Tag(children[0]), "@@TextOutput_anims");
        EXPECT_EQ(children[0]->Transform().Translation()[2], 3.0f);

        cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> node;
        // An ASSERT, because the lines below use the node and would go through a null pointer if
        // the query failed.
        ASSERT_TRUE(children[0]->QueryInterface(nVXSceneGraph::cIShapeRefNode::kIID, node.AsPPVoidParam()));
        ASSERT_EQ(node->NumShapes(), 1u);
        const nVXSceneGraph::cIShape* shape = node->Shapes().Current();
        const cKJString material = nKJSceneGraph::TextOutputTextureName(parent, "anims");
        EXPECT_STREQ(shape->BoundMaterialName("layer"), material.Data());
        ASSERT_NE(shape->GeometryRepresentationForLOD(0), nullptr) << "the quad at level 0";

        // The count comes before the look-up below, since operator[] on the map would add an empty
        // entry for a missing name.
        ASSERT_EQ(system.materials.registered.size(), 1u);
        const std::map<std::string, std::string> expected = {
            {"definition", "BillboardTextOutputMaterial"},
            {"width", "512"},
            {"height", "128"},
            {"textureName", material.Data()},
            {"enableAlphaBlend", "false"},
            {"backgroundColor", "(1,0,0,0)"},
            {"flags", "2"}};
        // The key is folded to lower case, but the textureName parameter inside the entry keeps
        // its letters as they were given.
        EXPECT_EQ(system.materials.registered[Folded(material)], expected);
        ASSERT_EQ(system.materials.definitions.size(), 1u);
        EXPECT_EQ(system.materials.definitions[0]->NumDependentTextures(), 1u) << "the texture, added after";
    });
}

TEST(TextOutputBillboard, TranslucentBackgroundsAreBlended) {
    InBillboardWorld([](cBillboardSystem& system) {
        cKJAutoRefCount<cTransformNode> parent(new cTransformNode());
        // Alpha 0.5 is below 1, so blending is switched on; the opaque background of the test
        // above leaves it off.
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(), "half", 64, 32, cColorARGB{0.5f, 0.25f, 1.0f, 0.0f},
                               12);
        const std::string material = Folded(nKJSceneGraph::TextOutputTextureName(parent, "half"));
        EXPECT_EQ(system.materials.registered[material]["enableAlphaBlend"], "true");
        EXPECT_EQ(system.materials.registered[material]["backgroundColor"], "(0.5,0.25,1,0)");
    });
}

TEST(TextOutputBillboard, LinesSurviveRemovingAndAddingTheBillboardAgain) {
    InBillboardWorld([](cBillboardSystem& system) {
        cKJAutoRefCount<cTransformNode> parent(new cTransformNode());
        cKJAutoRefCount<cTransformNode> other(new cTransformNode());
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(), "anims", 64, 64, kOpaqueBlack, 12);
        const std::vector<uint8_t> empty = PaintedTexture(parent, "anims");
        // 64 by 64 texels of 4 bytes, all zero: a billboard without lines is painted fully
        // transparent.
        EXPECT_EQ(empty, std::vector<uint8_t>(64 * 64 * 4, 0));

        nKJSceneGraph::TextOutputMaterialAddTextLine(parent, "anims", cColorARGBPacked{255, 255, 0, 255}, "Walk");
        // This parent has no billboard, so the line has nowhere to go. The end of the test checks
        // that it did not bring a texture into being.
        nKJSceneGraph::TextOutputMaterialAddTextLine(other, "anims", cColorARGBPacked{255, 255, 0, 255}, "Run");
        const std::vector<uint8_t> written = PaintedTexture(parent, "anims");
        EXPECT_NE(written, empty);

        RemoveTextOutputBillboard(parent, "anims");
        EXPECT_TRUE(Children(parent).empty());
        // Removing a billboard that is already gone must do nothing.
        RemoveTextOutputBillboard(parent, "anims");
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(), "anims", 64, 64, kOpaqueBlack, 12);
        EXPECT_EQ(Children(parent).size(), 1u);
        // Equal bytes show that "Walk" was kept across the removal, although the node is a new
        // one. The same parent and name lead to the same material name, so there is still one
        // registration.
        EXPECT_EQ(PaintedTexture(parent, "anims"), written) << "the texture and its lines were kept";
        EXPECT_EQ(system.materials.registered.size(), 1u);

        nKJSceneGraph::TextOutputMaterialClearTextLines(parent, "anims");
        EXPECT_EQ(PaintedTexture(parent, "anims"), empty);
        EXPECT_FALSE(nVXSceneGraph::cTextureManager::Instance()->HasRegisteredTextureByName(
            nKJSceneGraph::TextOutputTextureName(other, "anims").Data()))
            << "lines for a billboard that is not there are ignored";
    });
}

} // namespace
