// Two shape reference nodes sharing one shape, drawn through the real display list on the windowed device of
// the emulation: the left node with its material's default colour, the right one with a MaterialFloat4
// override that the test shader reads from the part data the node hands over. Compared with the reviewed
// tests/data/shaperefnode.png (VX_WRITE_REFERENCE=1 writes it). Run under xvfb-run.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGShapeRefNodeTestSupport.h"
#include "testing/VXTestData.h"

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;

namespace {

using tVector3 = nVXNumerics::cVector3f;

bool WritePNG(const std::string& path, const cPicture& picture) {
    std::vector<uint8_t> rgba;
    for (uint32_t pixel : picture.pixels) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                 static_cast<uint8_t>(pixel), 0xFF});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

bool ReadPNG(const std::string& path, std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    return image.width == kPictureSize && image.height == kPictureSize &&
           png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) != 0;
}

// Compares with the reviewed picture (each channel within 2), or writes it when asked to.
void Compare(const cPicture& picture, const std::string& name) {
    ASSERT_EQ(picture.width, static_cast<uint32_t>(kPictureSize));
    const std::string reference = vx::testing::DataPath(name);
    const char* write = std::getenv("VX_WRITE_REFERENCE");
    if (write != nullptr && std::string(write) == "1") {
        EXPECT_TRUE(WritePNG(reference, picture)) << reference;
        return;
    }
    std::vector<uint8_t> expected;
    ASSERT_TRUE(ReadPNG(reference, expected)) << reference;
    uint32_t differing = 0;
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        const uint32_t pixel = picture.pixels[i];
        const uint8_t actual[3] = {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                   static_cast<uint8_t>(pixel)};
        for (int k = 0; k < 3; ++k) {
            if (std::abs(static_cast<int>(actual[k]) - static_cast<int>(expected[i * 4 + k])) > 2) {
                ++differing;
                break;
            }
        }
    }
    if (differing != 0) {
        WritePNG(name + "-actual.png", picture);
        ADD_FAILURE() << differing << " pixels differ from " << reference << "; see " << name << "-actual.png";
    }
}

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
            state->SetFFModelTransform(*part.transform);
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
    right->WriteAttribute(0x09F5FDC0, 0, nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(0.9f, 0.1f, 0.1f, 1.0f)));
    ASSERT_NE(left->ImplPart().PartEntries()[0], right->ImplPart().PartEntries()[0]);

    cKJAutoRefCount<nVXSGDisplayListTest::cTestViewerNode> viewer(new nVXSGDisplayListTest::cTestViewerNode());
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
    Compare(picture, "shaperefnode.png");
    // The left quad in the material's default, the right one in the override.
    EXPECT_EQ(picture.At(16, 32) & 0xFFFFFF, 0x33CC33u);
    EXPECT_EQ(picture.At(48, 32) & 0xFFFFFF, 0xE61A1Au);
    mSystem->displayList = nullptr;
}
