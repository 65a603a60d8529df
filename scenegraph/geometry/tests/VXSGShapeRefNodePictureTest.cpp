// Two shape reference nodes sharing one shape, drawn through the real display list on the windowed device of
// the emulation: the left node with its material's default colour, the right one with a MaterialFloat4
// override that the test shader reads from the part data the node hands over. Compared with the reviewed
// tests/data/shaperefnode.png (VX_WRITE_REFERENCE=1 writes it). Then two skinned two-bone arms sharing one
// shape, one with its elbow turned 90 degrees, the other tinted, compared with the reviewed
// tests/data/shaperefnode-arms.png, with the pose check on the tenth render.
// Run under xvfb-run.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGPictureCompare.h"
#include "scenegraph/geometry/tests/VXSGShapeRefNodeTestSupport.h"
#include "testing/VXTestData.h"

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;

namespace {

using tVector3 = nVXNumerics::cVector3f;

// Draws the part by fixed function under the part's transform in the colour the part data holds (four
// floats: red, green, blue, alpha), white without part data.
class cPartDataShader : public cShaderComponentT<cIShader> {
public:
    cPartDataShader() {
        mInfo.firstPass = reinterpret_cast<const cShaderRenderPassInfo*>(&mPassToken);
        mInfo.numPasses = 1;
    }
    uint32_t Hash() const override { return 0; }
    bool IsEqualTo(const cIShaderComponent* other) const override { return other == this; }
    bool Initialize(nVXGraphic4::cIDevice*, const cShaderInitData&, const cValidationVertexBuffers&,
                    const cRenderShaderContext&, bool) override {
        return true;
    }
    const tShaderInfo* ShaderInfo() const override { return &mInfo; }
    bool SupportsRenderShaderContext(const cRenderShaderContext&, const cRenderShaderContext&,
                                     const cValidationVertexBuffers&, nVXGraphic4::cIDevice*) const override {
        return true;
    }
    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        ++drawn;
        if (context->currentShader != this) {
            context->currentShader = this;
            ++context->shaderChanges;
        }
        context->shaderPasses += 1;
        nVXGraphic4::cIDeviceState* state = context->deviceState;
        auto* dx = dynamic_cast<nVXGraphic4::cDeviceDX*>(context->device);
        if (state == nullptr || dx == nullptr) {
            return;
        }
        nVXGraphic4::cFFLightingState lighting;
        lighting.lighting = false;
        state->SetStateObject(lighting);
        nVXGraphic4::cCullModeState culling;
        culling.mode = 0;
        state->SetStateObject(culling);
        nVXGraphic4::cAlphaBlendState blend;
        blend.enabled = false;
        blend.source = 1;
        blend.destination = 0;
        state->SetStateObject(blend);
        if (part.transform != nullptr) {
            // A skinned part's transforms are one per pose: the rigid parts here follow their first bone.
            const cGeomPartInfo* info = part.geometry->PartInfo(part.partIndex);
            const bool skinned =
                part.renderable != nullptr && part.transform != &part.renderable->objectToCamera;
            const uint32_t bone =
                skinned && info != nullptr && info->numBoneIndices > 0 ? info->boneIndices[0] : 0;
            state->SetFFModelTransform(part.transform[bone]);
            transforms.emplace_back(part.partIndex, part.transform[bone]);
        }
        float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        if (part.partData != nullptr) {
            std::memcpy(colour, part.partData, sizeof(colour));
        }
        uint32_t factor = 0;
        for (int k = 0; k < 4; ++k) {
            const auto channel = static_cast<uint32_t>(std::clamp(colour[k], 0.0f, 1.0f) * 255.0f + 0.5f);
            // The emulation's colour words hold red in the top byte, alpha in the lowest.
            factor |= channel << (24 - 8 * k);
        }
        IDirect3DDevice9* d3d = dx->Direct3DDevice();
        d3d->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        part.geometry->SetVertexDataStateAndDrawPart(part.partIndex, *context, false, true);
    }
    void PrintDebugInfo(cIVXOStream*, uint32_t) const override {}

    mutable uint32_t drawn = 0;
    // The model transform of each part drawn, with the part.
    mutable std::vector<std::pair<uint32_t, nVXCompGeom::cAffineTransform>> transforms;

private:
    tShaderInfo mInfo;
    uint32_t mPassToken = 0;
};

class ShapeRefNodePicture : public cDeviceFixture {
protected:
    void SetUp() override {
        cDeviceFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mSystem = new nVXSGShapeRefTest::cRefTestSystem();
        nVXSGShapeRefTest::Materials().Clear();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
        nKJSceneGraph::nManagerCache::gMaterialManager.store(&nVXSGShapeRefTest::Materials());
        KJ::ResetServiceCaches();
        InstallPartitioningSupport();
    }
    void TearDown() override {
        SetSpatialUpdate(nullptr);
        nVXSGShapeRefTest::Materials().Clear();
        if (mSystem != nullptr) {
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        KJ::ResetServiceCaches();
        cDeviceFixture::TearDown();
    }
    cKJAutoRefCount<nVXSGShapeRefTest::cRefTestSystem> mSystem;
};

} // namespace

TEST_F(ShapeRefNodePicture, TwoNodesShareAShapeAndOneOverridesItsColour) {
    cKJAutoRefCount<cDisplayList> list(new cDisplayList());
    nVXSGShapeRefTest::cAttributeMaterials& materials = nVXSGShapeRefTest::Materials();
    cKJAutoRefCount<cPartDataShader> shader(new cPartDataShader());
    materials.names["tinted"] = 1;
    materials.shaders[1] = shader;
    materials.materials[1] = nVXSGShapeRefTest::MakeAttributes("tinted", {});
    materials.materials[1]->AddMaterialAttribute(
        "colour", nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(0.2f, 0.8f, 0.2f, 1.0f)));
    list->SetMaterialManager(&materials);
    list->SetDynamicVertexBufferSizesInKB(64, 16);
    ASSERT_TRUE(list->BuffersReady());
    mSystem->displayList = list;

    // One quad around the origin (clip space: x right, y up, depth 0.5), the shape's only part.
    cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
    cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
    geometry->AddGeometryBuilder(builder);
    builder->Begin(false);
    builder->AddPosition(tVector3(-0.3f, -0.4f, 0.5f));
    builder->AddPosition(tVector3(0.3f, -0.4f, 0.5f));
    builder->AddPosition(tVector3(0.3f, 0.4f, 0.5f));
    builder->AddPosition(tVector3(-0.3f, 0.4f, 0.5f));
    builder->SetSubset("arm");
    builder->BeginPolygon();
    const int32_t corners[4] = {0, 1, 2, 3};
    builder->AddPositionIndices(4, corners, 0);
    builder->EndPolygon();
    builder->End();
    ASSERT_EQ(geometry->Info()->numParts, 1u);

    cKJAutoRefCount<cShape> shape(new cShape());
    shape->AddGeometry(geometry, 0);
    shape->SetMaterialBinding("tinted", "arm");
    ASSERT_EQ(shape->Info().numParts, 1u);

    const nVXNumerics::cQuaternionf unit(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
    cKJAutoRefCount<cShapeRefNode> left(new cShapeRefNode());
    cKJAutoRefCount<cShapeRefNode> right(new cShapeRefNode());
    left->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(-0.5f, 0.0f, 0.0f), unit));
    right->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(0.5f, 0.0f, 0.0f), unit));
    left->AddShape(shape);
    right->AddShape(shape);
    // The shape has no bounds of its own here: the nodes are never culled.
    left->SetGeomDisplayListFlags(0x0100);
    right->SetGeomDisplayListFlags(0x0100);
    ASSERT_EQ(right->AttributeInfo(0x09F5FDC0).count, 1u);
    right->WriteAttribute(0x09F5FDC0, 0,
                          nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(0.9f, 0.1f, 0.1f, 1.0f)));
    ASSERT_NE(left->ImplPart().PartEntries()[0], right->ImplPart().PartEntries()[0]);

    cKJAutoRefCount<nVXSGDisplayListTest::cTestViewerNode> viewer(
        new nVXSGDisplayListTest::cTestViewerNode());
    cIViewerRefNodeBase::cClearValues clear;
    clear.flags = 3;
    clear.color[0] = 1.0f;
    clear.color[1] = clear.color[2] = clear.color[3] = 0.125f;
    clear.z = 1.0f;
    viewer->SetClearValues(clear);

    list->BeginRenderScene();
    cRenderContextEx* view = nVXSGDisplayListTest::OpenView(list, viewer);
    ASSERT_NE(view, nullptr);
    left->AddSelfToDisplayList(*view, 0);
    right->AddSelfToDisplayList(*view, 0);
    list->EndView(0, nullptr, 0);
    const cPicture picture = ReadBack(Device()->Direct3DDevice());
    list->EndRenderScene();

    EXPECT_EQ(shader->drawn, 2u);
    ComparePicture(picture, "shaperefnode.png");
    // The left quad in the material's default, the right one in the override.
    EXPECT_EQ(picture.At(16, 32) & 0xFFFFFF, 0x33CC33u);
    EXPECT_EQ(picture.At(48, 32) & 0xFFFFFF, 0xE61A1Au);
    mSystem->displayList = nullptr;
}

namespace {

// A quad from (x0, y0) to (x1, y1) at depth 0.5, in its own subset, every corner following one bone.
void AddBoneQuad(cIIndexedMeshBuilder* builder, const char* subset, float x0, float y0, float x1, float y1,
                 uint32_t bone, int32_t first) {
    builder->AddPosition(tVector3(x0, y0, 0.5f));
    builder->AddPosition(tVector3(x1, y0, 0.5f));
    builder->AddPosition(tVector3(x1, y1, 0.5f));
    builder->AddPosition(tVector3(x0, y1, 0.5f));
    const int32_t corners[4] = {first, first + 1, first + 2, first + 3};
    const float weights[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    builder->AddBoneInfluences(bone, 4, corners, weights);
    builder->SetSubset(subset);
    builder->BeginPolygon();
    builder->AddPositionIndices(4, corners, 0);
    builder->EndPolygon();
}

// A skeleton: a root at `at` and an elbow bone (id 1) 0.4 along x, turned about z by `turn` (radians), with
// a shape reference node in the root's namespace.
struct cArm {
    cKJAutoRefCount<cTransformNode> root;
    cKJAutoRefCount<cTransformNode> elbow;
    cKJAutoRefCount<cShapeRefNode> node;
};

nVXNumerics::cQuaternionf TurnAboutZ(float turn) {
    return nVXNumerics::cQuaternionf(
        nVXNumerics::cVector4f(0.0f, 0.0f, std::sin(turn / 2.0f), std::cos(turn / 2.0f)));
}

cArm MakeArm(cIShape* shape, const tVector3& at, float turn) {
    cArm arm;
    arm.root = new cTransformNode();
    // The root of the bone namespace (bone 0 of the pass).
    arm.root->SetBoneID(0);
    arm.root->SetTransform(nVXCompGeom::cOrthogonalTransform(at, TurnAboutZ(0.0f)));
    arm.elbow = new cTransformNode();
    arm.elbow->SetBoneID(1);
    arm.elbow->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(0.4f, 0.0f, 0.0f), TurnAboutZ(turn)));
    arm.node = new cShapeRefNode();
    // In the skeleton's pass without being a bone of its own.
    arm.node->SetBoneID(0x7FFFFFFF);
    arm.root->AddChild(arm.elbow);
    arm.root->AddChild(arm.node);
    arm.node->AddShape(shape);
    return arm;
}

} // namespace

TEST_F(ShapeRefNodePicture, TwoArmsShareASkinnedShapeOneBentOneTinted) {
    cKJAutoRefCount<cDisplayList> list(new cDisplayList());
    nVXSGShapeRefTest::cAttributeMaterials& materials = nVXSGShapeRefTest::Materials();
    cKJAutoRefCount<cPartDataShader> shader(new cPartDataShader());
    materials.names["tinted"] = 1;
    materials.shaders[1] = shader;
    materials.materials[1] = nVXSGShapeRefTest::MakeAttributes("tinted", {});
    materials.materials[1]->AddMaterialAttribute(
        "colour", nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(0.2f, 0.8f, 0.2f, 1.0f)));
    list->SetMaterialManager(&materials);
    list->SetDynamicVertexBufferSizesInKB(64, 16);
    ASSERT_TRUE(list->BuffersReady());
    mSystem->displayList = list;

    // The arm: the upper part on bone 0 from x 0 to 0.4, the forearm on bone 1 from 0.4 to 0.8; the pose
    // transforms take the mesh into each bone's space (the elbow sits at 0.4).
    cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
    cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
    cKJAutoRefCount<cProcessDeformationsBuilder> deform(new cProcessDeformationsBuilder());
    geometry->AddGeometryBuilder(builder);
    geometry->AddGeometryBuilder(deform);
    builder->Begin(false);
    builder->SetNumPoseTransforms(2);
    builder->SetPoseTransform(0, nVXCompGeom::cOrthogonalTransform());
    builder->SetPoseTransform(
        1, nVXCompGeom::cOrthogonalTransform(tVector3(-0.4f, 0.0f, 0.0f), TurnAboutZ(0.0f)));
    AddBoneQuad(builder, "upper", 0.0f, -0.06f, 0.4f, 0.06f, 0, 0);
    AddBoneQuad(builder, "fore", 0.4f, -0.05f, 0.8f, 0.05f, 1, 4);
    builder->End();
    geometry->BuildGeometry();
    ASSERT_EQ(geometry->Info()->numParts, 2u);
    ASSERT_EQ(geometry->Info()->numPoseTransforms, 2u);

    cKJAutoRefCount<cShape> shape(new cShape());
    shape->AddGeometry(geometry, 0);
    shape->SetMaterialBinding("tinted", "upper");
    shape->SetMaterialBinding("tinted", "fore");
    ASSERT_EQ(shape->Info().numPoseTransforms, 2u);

    cArm bent = MakeArm(shape, tVector3(-0.9f, -0.5f, 0.0f), 3.14159265f / 2.0f);
    cArm tinted = MakeArm(shape, tVector3(0.1f, 0.4f, 0.0f), 0.0f);
    ASSERT_EQ(tinted.node->AttributeInfo(0x09F5FDC0).count, 1u);
    tinted.node->WriteAttribute(0x09F5FDC0, 0,
                                nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(0.9f, 0.1f, 0.1f, 1.0f)));
    for (cShapeRefNode* node : {bent.node.operator->(), tinted.node.operator->()}) {
        node->SetGeomDisplayListFlags(0x0100);
        ASSERT_EQ(node->ImplPart().BoneCount(), 2u);
    }

    cKJAutoRefCount<nVXSGDisplayListTest::cTestViewerNode> viewer(
        new nVXSGDisplayListTest::cTestViewerNode());
    cIViewerRefNodeBase::cClearValues clear;
    clear.flags = 3;
    clear.color[0] = 1.0f;
    clear.color[1] = clear.color[2] = clear.color[3] = 0.125f;
    clear.z = 1.0f;
    viewer->SetClearValues(clear);
    const auto render = [&]() {
        list->BeginRenderScene();
        cRenderContextEx* view = nVXSGDisplayListTest::OpenView(list, viewer);
        bent.node->AddSelfToDisplayList(*view, 0);
        tinted.node->AddSelfToDisplayList(*view, 0);
        list->EndView(0, nullptr, 0);
        const cPicture picture = ReadBack(Device()->Direct3DDevice());
        list->EndRenderScene();
        return picture;
    };

    const cPicture first = render();
    EXPECT_EQ(shader->drawn, 4u);
    // What the display list hands the shader for each forearm: the bent one's far end (0.8, 0) lies 0.4
    // above its elbow at (-0.5, -0.5), the straight one's 0.4 beyond its elbow at (0.5, 0.4).
    std::vector<nVXCompGeom::cPoint> ends;
    for (const auto& [partIndex, transform] : shader->transforms) {
        if (partIndex == 1) {
            ends.push_back(transform.TransformH1(nVXCompGeom::cPoint(0.8f, 0.0f, 0.5f)));
        }
    }
    ASSERT_EQ(ends.size(), 2u);
    std::sort(ends.begin(), ends.end(),
              [](const nVXCompGeom::cPoint& a, const nVXCompGeom::cPoint& b) { return a[0] < b[0]; });
    EXPECT_NEAR(ends[0][0], -0.5f, 1e-4f);
    EXPECT_NEAR(ends[0][1], -0.1f, 1e-4f);
    EXPECT_NEAR(ends[1][0], 0.9f, 1e-4f);
    EXPECT_NEAR(ends[1][1], 0.4f, 1e-4f);
    // The straight arm in the override colour: the upper part at the root, the forearm beyond the elbow;
    // the bent arm in the default colour, its forearm turned up from the elbow.
    ComparePicture(first, "shaperefnode-arms.png");
    const auto pixel = [&first](float x, float y) {
        return first.At(static_cast<int>((x + 1.0f) * 32.0f), static_cast<int>((1.0f - y) * 32.0f)) &
               0xFFFFFF;
    };
    EXPECT_EQ(pixel(0.3f, 0.4f), 0xE61A1Au);
    EXPECT_EQ(pixel(0.7f, 0.4f), 0xE61A1Au);
    EXPECT_EQ(pixel(-0.7f, -0.5f), 0x33CC33u);
    EXPECT_EQ(pixel(-0.5f, -0.25f), 0x33CC33u);
    EXPECT_EQ(pixel(-0.25f, -0.5f), 0x202020u) << "not straight on";
    EXPECT_EQ(pixel(0.0f, 0.0f), 0x202020u);
    // Renders 2 to 9 keep the bones flagged; the tenth runs the pose check once: the straight arm matches its
    // pose, the bent one does not.
    for (int i = 2; i <= 9; ++i) {
        render();
        EXPECT_EQ(tinted.node->GeomDisplayListFlags() & 0x0010, 0x0010) << i;
    }
    const cPicture tenth = render();
    EXPECT_EQ(tinted.node->GeomDisplayListFlags() & 0x0010, 0);
    EXPECT_EQ(bent.node->GeomDisplayListFlags() & 0x0010, 0x0010);
    EXPECT_EQ(tinted.node->ImplPart().mPoseCountdown, 11u);
    // Unskinned, the straight arm is drawn the same.
    EXPECT_EQ(tenth.At(41, 19) & 0xFFFFFF, first.At(41, 19) & 0xFFFFFF);
    EXPECT_EQ(tenth.At(54, 19) & 0xFFFFFF, first.At(54, 19) & 0xFFFFFF);
    // A bone move restarts the countdown.
    tinted.elbow->SetTransform(
        nVXCompGeom::cOrthogonalTransform(tVector3(0.4f, 0.0f, 0.0f), TurnAboutZ(0.0f)));
    render();
    EXPECT_EQ(tinted.node->GeomDisplayListFlags() & 0x0010, 0x0010);
    EXPECT_EQ(tinted.node->ImplPart().mPoseCountdown, 9u);
    mSystem->displayList = nullptr;
}
