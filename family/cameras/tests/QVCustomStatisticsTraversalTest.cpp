#include "family/cameras/QVCustomStatisticsTraversal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/cameras/QVCameraCOMDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXGraphicsStandIns.h"

// The statistics traversal over real scene branches: transform nodes, shape-reference nodes holding real
// shapes whose levels are geometry nodes built by the indexed-mesh builder, and light-reference nodes with
// a point light. The geometry is built without a device: the parts' layouts come from the process's
// vertex-format manager, which a graphic system stand-in hands to the graphics helpers once (they keep it,
// and every graphic system hands out that one). The stand-in is gone before any geometry is built, so
// the helpers keep no graphic system of this test for later tests of the program.
namespace {

using namespace nVXSceneGraph;
using nQVCommon::cCustomStatisticsTraversal;
using nQVCommon::cICustomStatisticsTraversal;

// A geometry node of one part per count, each a list of count / 3 triangles over vertices of its own.
cKJAutoRefCount<cGeometryNode> Geometry(const std::vector<uint32_t>& partVertices) {
    cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
    cKJAutoRefCount<cIndexedMeshBuilder> mesh(new cIndexedMeshBuilder());
    node->AddGeometryBuilder(mesh);
    mesh->Begin(false);
    int32_t base = 0;
    for (size_t part = 0; part < partVertices.size(); ++part) {
        mesh->SetSubset(("part" + std::to_string(part)).c_str());
        const auto count = static_cast<int32_t>(partVertices[part]);
        for (int32_t i = base; i < base + count; ++i) {
            mesh->AddPosition(nVXNumerics::cVector3f(static_cast<float>(i), i % 3 == 1 ? 1.0f : 0.0f,
                                                     i % 3 == 2 ? 1.0f : 0.0f));
        }
        for (int32_t corner = base; corner < base + count; corner += 3) {
            mesh->BeginPolygon();
            for (int32_t k = 0; k < 3; ++k) {
                mesh->AddElementIndex(cIIndexedMeshBuilder::kPositionElement, corner + k);
            }
            mesh->EndPolygon();
        }
        base += count;
    }
    mesh->End();
    return node;
}

template <class T> cKJAutoRefCount<T> MakeGeometryClass(uint32_t clsid) {
    for (const tClassEntry& entry : GeometryClasses()) {
        if (entry.clsid == clsid) {
            cKJAutoRefCount<cIVXUnknown> made(entry.create());
            return cKJAutoRefCount<T>(dynamic_cast<T*>(made.operator->()));
        }
    }
    return nullptr;
}

cKJAutoRefCount<cShapeRefNode> ShapeRef(cIShape* shape) {
    cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
    if (shape != nullptr) {
        node->AddShape(shape);
    }
    return node;
}

struct cCounts {
    int32_t shapeRefs, shapes, lods, parts, lightRefs, lights, vertices;
    bool operator==(const cCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const cCounts& c) {
    return out << "{" << c.shapeRefs << ", " << c.shapes << ", " << c.lods << ", " << c.parts << ", "
               << c.lightRefs << ", " << c.lights << ", " << c.vertices << "}";
}

class QVCustomStatisticsTraversal : public ::testing::Test {
protected:
    void SetUp() override {
        nVXSGBlockTest::UseProcessStringPool();
        vx::testing::StandInGraphicSystem graphics;
        ASSERT_TRUE(mFramework.AddSystemService(&graphics));
        ASSERT_EQ(nKJGraphic4::VertexFormatsManager(), &nVXGraphic4::cVertexFormatsManager::Instance());
        mFramework.RemoveSystemService(&graphics);
        twoParts = Geometry({24, 36});
        onePart = Geometry({12});
        // The geometry is real: two parts of 24 and 36 vertices.
        const cGeomInfo* info = twoParts->AsIGeometryRender()->Info();
        ASSERT_EQ(info->numParts, 2u);
        ASSERT_EQ(twoParts->AsIGeometryRender()->PartInfo(0)->numVertices, 24u);
        ASSERT_EQ(twoParts->AsIGeometryRender()->PartInfo(1)->numVertices, 36u);
        // Levels 0 and 1: the highest is the two-part geometry.
        shape = new cShape();
        shape->AddGeometry(twoParts, 0);
        shape->AddGeometry(onePart, 1);
        ASSERT_EQ(shape->Info().numLODs, 2u);
    }

    cCounts Gather(const cICompositionTreeNode* root) {
        statistics->Gather(root);
        return {statistics->NumShapeRefNodes(), statistics->NumInstancedShapes(),
                statistics->NumInstancedLODs(), statistics->NumInstancedGeomParts(),
                statistics->NumLightRefNodes(), statistics->NumInstancedLights(),
                statistics->NumVertices()};
    }

    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cGeometryNode> twoParts;
    cKJAutoRefCount<cGeometryNode> onePart;
    cKJAutoRefCount<cShape> shape;
    cKJAutoRefCount<cCustomStatisticsTraversal> statistics{new cCustomStatisticsTraversal()};
};

TEST_F(QVCustomStatisticsTraversal, IsMadeByClassIdAsAReadOnlyTraversal) {
    static const bool sChained = [] {
        KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
        return true;
    }();
    (void)sChained;
    ASSERT_TRUE(mFramework.COM().RealInit());
    EXPECT_EQ(VXCOM_nQVCommon_cCustomStatisticsTraversalCLSID(), 0x2BA6A6FCu);
    cKJAutoRefCount<cICustomStatisticsTraversal> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x2BA6A6FC, 0x2BA6A6F2, made.AsPPVoidParam()));
    void* out = nullptr;
    ASSERT_TRUE(made->QueryInterface(cICompositionTreeReadOnlyTraversal::kIID, &out));
    EXPECT_EQ(out, static_cast<cICompositionTreeReadOnlyTraversal*>(made.operator->()));
    static_cast<cIVXUnknown*>(out)->Release();
    EXPECT_FALSE(made->QueryInterface(cICompositionTreeTraversal::kIID, &out));
    EXPECT_EQ(made->NumShapeRefNodes() + made->NumInstancedShapes() + made->NumInstancedLODs() +
                  made->NumInstancedGeomParts() + made->NumLightRefNodes() + made->NumInstancedLights() +
                  made->NumVertices(),
              0);
    // A null branch counts nothing.
    made->Gather(nullptr);
    EXPECT_EQ(made->NumVertices(), 0);
}

TEST_F(QVCustomStatisticsTraversal, ABranchWithoutReferencesCountsNothing) {
    cKJAutoRefCount<cTransformNode> root(new cTransformNode());
    cKJAutoRefCount<cTransformNode> child(new cTransformNode());
    cKJAutoRefCount<cCompositionTreeNode> leaf(new cCompositionTreeNode());
    root->AddChild(child);
    child->AddChild(leaf);
    EXPECT_EQ(Gather(root), (cCounts{0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(QVCustomStatisticsTraversal, TwoReferencesToOneTwoPartShapeCountEachInstance) {
    cKJAutoRefCount<cTransformNode> root(new cTransformNode());
    cKJAutoRefCount<cTransformNode> group(new cTransformNode());
    cKJAutoRefCount<cShapeRefNode> first = ShapeRef(shape);
    cKJAutoRefCount<cShapeRefNode> second = ShapeRef(shape);
    root->AddChild(first);
    root->AddChild(group);
    group->AddChild(second);
    EXPECT_EQ(Gather(root), (cCounts{2, 2, 4, 4, 0, 0, 120}));
    // Children of a shape reference are walked too.
    cKJAutoRefCount<cShapeRefNode> below = ShapeRef(shape);
    second->AddChild(below);
    EXPECT_EQ(Gather(root), (cCounts{3, 3, 6, 6, 0, 0, 180}));
    // Only the branch asked for.
    EXPECT_EQ(Gather(group), (cCounts{2, 2, 4, 4, 0, 0, 120}));
}

TEST_F(QVCustomStatisticsTraversal, WithoutHighestLevelGeometryOnlyShapesAndLevelsCount) {
    // Level 0 has no geometry; level 1's parts are not counted.
    cKJAutoRefCount<cShape> hollow(new cShape());
    hollow->AddGeometry(nullptr, 0);
    hollow->AddGeometry(twoParts, 1);
    cKJAutoRefCount<cShape> empty(new cShape());
    cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
    node->AddShape(hollow);
    node->AddShape(empty);
    EXPECT_EQ(Gather(node), (cCounts{1, 2, 2, 0, 0, 0, 0}));
    // A reference without shapes counts as a node.
    cKJAutoRefCount<cShapeRefNode> bare = ShapeRef(nullptr);
    EXPECT_EQ(Gather(bare), (cCounts{1, 0, 0, 0, 0, 0, 0}));
}

TEST_F(QVCustomStatisticsTraversal, LightReferencesCountTheirLightsWhenTheyHaveOne) {
    cKJAutoRefCount<cPointLight> light = MakeGeometryClass<cPointLight>(cPointLight::kCLSID);
    ASSERT_NE(light, nullptr);
    cKJAutoRefCount<cTransformNode> root(new cTransformNode());
    cKJAutoRefCount<cLightRefNode> lit(new cLightRefNode());
    cKJAutoRefCount<cLightRefNode> dark(new cLightRefNode());
    lit->SetLight(light);
    root->AddChild(lit);
    root->AddChild(dark);
    root->AddChild(ShapeRef(shape));
    EXPECT_EQ(Gather(root), (cCounts{1, 1, 2, 2, 2, 1, 60}));
    EXPECT_EQ(Gather(dark), (cCounts{0, 0, 0, 0, 1, 0, 0}));
}

TEST_F(QVCustomStatisticsTraversal, EachGatherStartsFromZero) {
    cKJAutoRefCount<cTransformNode> root(new cTransformNode());
    root->AddChild(ShapeRef(shape));
    root->AddChild(cKJAutoRefCount<cLightRefNode>(new cLightRefNode()));
    const cCounts once{1, 1, 2, 2, 1, 0, 60};
    EXPECT_EQ(Gather(root), once);
    EXPECT_EQ(Gather(root), once);
    // A plain walk without Gather adds to the counts.
    statistics->TraverseOver(root);
    EXPECT_EQ(statistics->NumShapeRefNodes(), 2);
    EXPECT_EQ(statistics->NumVertices(), 120);
    cKJAutoRefCount<cTransformNode> other(new cTransformNode());
    EXPECT_EQ(Gather(other), (cCounts{0, 0, 0, 0, 0, 0, 0}));
}

} // namespace
