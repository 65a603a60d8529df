// A view drawn through the display list and its default strategy on the windowed device of the emulation:
// an opaque quad, a translucent quad in front of it and a compositing pass over the whole view through the
// compositing rectangle, compared with the reviewed tests/data/displaylist.png (VX_WRITE_REFERENCE=1
// writes it). Run under xvfb-run.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGPictureCompare.h"
#include "testing/VXTestData.h"

using namespace nVXSceneGraph;
using namespace nVXSGDisplayListTest;
using namespace nVXSGGeometryTest;

namespace {

using tVector3 = nVXNumerics::cVector3f;

// One quad from (x0, y0) to (x1, y1) at depth z in clip space, in one colour, as its own subset.
void AddQuad(cIIndexedMeshBuilder* builder, const char* subset, float x0, float y0, float x1, float y1,
             float z, const nVXGraphic4::cColorARGB& colour, int32_t first) {
    builder->AddPosition(tVector3(x0, y0, z));
    builder->AddPosition(tVector3(x1, y0, z));
    builder->AddPosition(tVector3(x1, y1, z));
    builder->AddPosition(tVector3(x0, y1, z));
    builder->AddColor(colour, 0);
    builder->SetSubset(subset);
    builder->BeginPolygon();
    const int32_t corners[4] = {first, first + 1, first + 2, first + 3};
    builder->AddPositionIndices(4, corners, 0);
    builder->AddColorIndex(first / 4, 0);
    builder->EndPolygon();
}

class DisplayListPicture : public cDeviceFixture {};

} // namespace

TEST_F(DisplayListPicture, OpaqueThenTranslucentThenACompositingPassOverTheView) {
    cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
    cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
    node->AddGeometryBuilder(builder);
    builder->Begin(false);
    AddQuad(builder, "opaque", -0.7f, -0.7f, 0.3f, 0.3f, 0.6f, {1, 0.9f, 0.1f, 0.1f}, 0);
    AddQuad(builder, "glass", -0.3f, -0.3f, 0.7f, 0.7f, 0.3f, {0.5f, 0.1f, 0.9f, 0.1f}, 4);
    builder->End();
    ASSERT_EQ(node->Info()->numParts, 2u);

    cKJAutoRefCount<cDisplayList> list(new cDisplayList());
    cKJAutoRefCount<cDisplayListMaterialManager> manager(new cDisplayListMaterialManager());
    cKJAutoRefCount<cTestShader> opaque(new cTestShader(0));
    cKJAutoRefCount<cTestShader> glass(new cTestShader(1, true));
    // 25 % blue over everything (the emulation's colour words hold red in the top byte, alpha in the lowest).
    cKJAutoRefCount<cTestShader> tint(new cTestShader(2, true, 0x0000FF40));
    manager->Add(1, opaque, "opaque");
    manager->Add(2, glass, "glass");
    manager->Add(3, tint, "tint");
    list->SetMaterialManager(manager);
    list->SetDynamicVertexBufferSizesInKB(64, 16);
    ASSERT_TRUE(list->BuffersReady());

    std::vector<uint32_t> handles(2);
    for (uint32_t part = 0; part < 2; ++part) {
        handles[part] = std::string(node->PartSubsetName(static_cast<int32_t>(part))) == "glass" ? 2 : 1;
    }
    cKJAutoRefCount<cTestViewerNode> viewer(new cTestViewerNode());
    cIViewerRefNodeBase::cClearValues clear;
    clear.flags = 3;
    clear.color[0] = 1.0f;
    clear.color[1] = clear.color[2] = clear.color[3] = 0.125f;
    clear.z = 1.0f;
    viewer->SetClearValues(clear);
    cKJAutoRefCount<cTestRenderable> renderable(new cTestRenderable());
    cIGeometryRender* geometry = node->AsIGeometryRender();
    renderable->Impl().elements = [&](cIDisplayList* displayList, const cRenderQueryContext&, uint8_t) {
        displayList->AddGeometry(geometry, 0, handles.data(), nullptr, nullptr, nullptr, nullptr, 0);
    };

    const uint32_t pass = 3;
    list->BeginRenderScene();
    OpenView(list, viewer);
    list->AddRenderable(renderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
    list->EndView(1, &pass, 40);
    const cPicture picture = ReadBack(Device()->Direct3DDevice());
    list->EndRenderScene();

    EXPECT_EQ(opaque->drawn, 1u);
    EXPECT_EQ(glass->drawn, 1u);
    EXPECT_EQ(tint->drawn, 1u);
    const cIDisplayList::tDisplayListStatistics statistics = list->Statistics(true);
    EXPECT_EQ(statistics.partsRendered, 3u);
    EXPECT_EQ(statistics.shaderChanges, 3u);
    ComparePicture(picture, "displaylist.png");

    // The same view once more, with rendering switched off by a view without parts: the target is still
    // cleared (only the tint is drawn over the clear colour).
    renderable->Impl().elements = nullptr;
    list->BeginRenderScene();
    OpenView(list, viewer);
    list->AddRenderable(renderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
    list->EndView(0, nullptr, 0);
    const cPicture cleared = ReadBack(Device()->Direct3DDevice());
    list->EndRenderScene();
    ASSERT_EQ(cleared.width, static_cast<uint32_t>(kPictureSize));
    // The clear colour, 0.125 grey.
    EXPECT_EQ(cleared.At(2, 2) & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(cleared.At(40, 20) & 0xFFFFFF, 0x202020u);
}
