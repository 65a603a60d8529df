// Shapes handing their parts to the real display list: the part tables and cursors it receives, and a
// two-subset shape bound to a red and a green test material drawn on the windowed device of the emulation,
// compared with the reviewed tests/data/shape_lod0.png and, after "useLODs" swapped in the coarser level,
// tests/data/shape_lod1.png (VX_WRITE_REFERENCE=1 writes them). Run under xvfb-run.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGRenderStrategy.h"
#include "scenegraph/geometry/tests/VXSGPictureCompare.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"
#include "testing/VXTestData.h"

using namespace nVXSceneGraph;
using namespace nVXSGShapeTest;
using namespace nVXSGDisplayListTest;
using nVXSGGeometryTest::ComparePicture;
using nVXSGGeometryTest::cPicture;
using nVXSGGeometryTest::kPictureSize;

namespace {

using tVector3 = nVXNumerics::cVector3f;

// A quad from (x0, y0) to (x1, y1) at depth 0.5 in clip space, as its own subset.
void AddQuad(cIIndexedMeshBuilder* builder, const char* subset, float x0, float y0, float x1, float y1,
             int32_t first) {
    builder->AddPosition(tVector3(x0, y0, 0.5f));
    builder->AddPosition(tVector3(x1, y0, 0.5f));
    builder->AddPosition(tVector3(x1, y1, 0.5f));
    builder->AddPosition(tVector3(x0, y1, 0.5f));
    builder->SetSubset(subset);
    builder->BeginPolygon();
    const int32_t corners[4] = {first, first + 1, first + 2, first + 3};
    builder->AddPositionIndices(4, corners, 0);
    builder->EndPolygon();
}

// The parts as the strategy saw them.
class cRecordingStrategy : public cDefaultDisplayListRenderStrategy {
public:
    void RenderParts(cRenderContext& context, const cGeomPartRenderInfo* parts, int32_t count) override {
        seen.assign(parts, parts + count);
        cDefaultDisplayListRenderStrategy::RenderParts(context, parts, count);
    }
    std::vector<cGeomPartRenderInfo> seen;
};

class ShapeDisplayList : public cShapeFixture {
protected:
    void SetUp() override {
        cShapeFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mList = new cDisplayList();
        mShaders = new cDisplayListMaterialManager();
        mList->SetMaterialManager(mShaders);
        mList->SetDynamicVertexBufferSizesInKB(64, 16);
        ASSERT_TRUE(mList->BuffersReady());
        mViewer = new cTestViewerNode();
        mRenderable = new cShapeHolder();
    }
    void TearDown() override {
        mRenderable = nullptr;
        mViewer = nullptr;
        mList = nullptr;
        mShaders = nullptr;
        cShapeFixture::TearDown();
    }

    // A test shader of one colour (red in the top byte, alpha in the lowest) for the material's handle.
    void Shade(const char* material, uint32_t colour) {
        cKJAutoRefCount<cTestShader> shader(new cTestShader(0, false, colour));
        mShaders->Add(Materials().HandleForMaterial(material), shader, material);
        mDrawn.push_back(shader);
    }

    // The renderable asks the shape for its parts.
    void Draws(cShape* shape, const void* const** partData = nullptr, const float** weights = nullptr) {
        mRenderable->Impl().elements = [=](const cRenderQueryContext& context) {
            shape->AddGeometryToDisplayList(0, partData, weights, nullptr, context, 20);
        };
    }

    cPicture RenderView() {
        cIViewerRefNodeBase::cClearValues clear;
        clear.flags = 3;
        clear.color[0] = 1.0f;
        clear.color[1] = clear.color[2] = clear.color[3] = 0.0f;
        clear.z = 1.0f;
        mViewer->SetClearValues(clear);
        mList->BeginRenderScene();
        OpenView(mList, mViewer);
        mList->AddRenderable(mRenderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
        mList->EndView(0, nullptr, 0);
        cPicture picture = nVXSGGeometryTest::ReadBack(Device()->Direct3DDevice());
        mList->EndRenderScene();
        return picture;
    }

    // A built geometry node of quads, registered under the name.
    cKJAutoRefCount<cGeometryNode>
    Quads(const char* name, const std::vector<std::pair<std::string, std::vector<float>>>& quads) {
        cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
        cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
        node->AddGeometryBuilder(builder);
        builder->Begin(false);
        int32_t first = 0;
        for (const auto& [subset, corners] : quads) {
            AddQuad(builder, subset.c_str(), corners[0], corners[1], corners[2], corners[3], first);
            first += 4;
        }
        builder->End();
        node->SetNameAndSegment(name, mSegment);
        mGeometries.push_back(node);
        return node;
    }

    cKJAutoRefCount<cDisplayList> mList;
    cKJAutoRefCount<cDisplayListMaterialManager> mShaders;
    cKJAutoRefCount<cTestViewerNode> mViewer;
    cKJAutoRefCount<cShapeHolder> mRenderable;
    std::vector<cKJAutoRefCount<cTestShader>> mDrawn;
};

} // namespace

TEST_F(ShapeDisplayList, TheLevelsPartsGoWithTheirMaterialsAndTheCursorsMoveByTheFirstLevel) {
    Shade("dl_red", 0xFF0000FF);
    cKJAutoRefCount<cShape> shape = NewShape();
    cKJAutoRefCount<cGeometryNode> geometry = MakeGeometry(nullptr, {"a", "b", "c"});
    shape->AddGeometry(geometry, 0);
    shape->SetMaterialBinding("dl_red", "a");
    shape->SetMaterialBinding("dl_red", "c");
    cKJAutoRefCount<cRecordingStrategy> strategy(new cRecordingStrategy());
    mList->SetRenderStrategy(strategy);

    const void* data[8] = {};
    const void* const* partData = data;
    const float weights[4] = {};
    const float* weightCursor = weights;
    Draws(shape, &partData, &weightCursor);
    RenderView();
    // Part "b" has no material and is left out by the display list.
    ASSERT_EQ(strategy->seen.size(), 2u);
    for (const cGeomPartRenderInfo& part : strategy->seen) {
        EXPECT_EQ(part.geometry, geometry->AsIGeometryRender());
        EXPECT_EQ(part.materialHandle, Materials().HandleForMaterial("dl_red"));
    }
    EXPECT_EQ(partData, data + 3);
    EXPECT_EQ(weightCursor, weights + shape->Info().numMorphTargets);
    EXPECT_EQ(mDrawn[0]->drawn, 2u);

    // Once one subset joins a group every part has a pair: the others' (0, 0) keeps them out of the view.
    shape->AddToRenderGroups(0x1, "c");
    RenderView();
    ASSERT_EQ(strategy->seen.size(), 1u);
    EXPECT_EQ(strategy->seen[0].partIndex, 2u);

    // Without levels nothing is added and the cursors stay.
    cKJAutoRefCount<cShape> empty = NewShape();
    const void* const* still = data;
    Draws(empty, &still, nullptr);
    RenderView();
    EXPECT_TRUE(strategy->seen.empty());
    EXPECT_EQ(still, data);
}

TEST_F(ShapeDisplayList, TwoSubsetsInRedAndGreenAndTheCoarserLevelAfterUseLODs) {
    StartStore(false);
    Shade("pic_red", 0xFF0000FF);
    Shade("pic_green", 0x00FF00FF);
    // The detailed level: red on the left, green on the right; the coarse one: a smaller red quad only.
    Quads("picfine_gmnd", {{"left", {-0.8f, -0.8f, 0.0f, 0.8f}}, {"right", {0.0f, -0.8f, 0.8f, 0.8f}}});
    Quads("piccoarse_gmnd", {{"left", {-0.5f, -0.5f, 0.5f, 0.5f}}});
    cKJAutoRefCount<cShape> shape = NewShape();
    ASSERT_TRUE(ReadBlocks(static_cast<cSGResource*>(shape.operator->()), cShape::kCLSID,
                           ShapeBlock(8, {15}, {{0, "picfine_gmnd"}, {1, "piccoarse_gmnd"}})));
    ASSERT_EQ(shape->LODs().size(), 1u);
    EXPECT_EQ(shape->LODs().front().level, 0);
    shape->SetMaterialBinding("pic_red", "left");
    shape->SetMaterialBinding("pic_green", "right");

    // The shape stands in a scene, so that the store's refresh reaches it.
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    scene->AddChild(mRenderable);
    mRenderable->AddShape(shape);
    Draws(shape);
    ComparePicture(RenderView(), "shape_lod0.png");
    EXPECT_EQ(mDrawn[0]->drawn, 1u);
    EXPECT_EQ(mDrawn[1]->drawn, 1u);

    SetUseLODs(true);
    ASSERT_EQ(shape->LODs().size(), 1u);
    EXPECT_EQ(shape->LODs().front().level, 1);
    ComparePicture(RenderView(), "shape_lod1.png");
    EXPECT_EQ(mDrawn[0]->drawn, 2u);
    EXPECT_EQ(mDrawn[1]->drawn, 1u);
    mRenderable->RemoveShape(shape);
    scene->RemoveChild(mRenderable);
}
