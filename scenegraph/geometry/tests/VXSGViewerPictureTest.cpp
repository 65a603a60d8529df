// A lit scene drawn by the viewer reference node's RenderScene on the windowed device of the emulation: two
// shape reference nodes sharing one quad shape and a white point light, all children of a scene node with
// the viewer, seen through two side-by-side views of the one viewer, the left perspective and the right
// orthographic. The test shader sets the device's fixed-function lights from the part's light list.
// Compared with the reviewed tests/data/viewers-two-views.png; the same scene with a compositing pass that
// halves the red of the right view with the reviewed viewers-compositing-pass.png; a floor mirror drawn by
// a recursive viewer into a render-target texture that the floor's test material shows with the reviewed
// viewers-floor-mirror.png (VX_WRITE_REFERENCE=1 writes them). Run under xvfb-run.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGPictureCompare.h"
#include "scenegraph/geometry/tests/VXSGShapeRefNodeTestSupport.h"
#include "testing/VXTestData.h"

using namespace nVXSceneGraph;
using namespace nVXSGDisplayListTest;
using namespace nVXSGGeometryTest;

namespace {

using tVector3 = nVXNumerics::cVector3f;

// Sets one fixed-function light per entry of the part's light list (directional, point and spot lights;
// the colour from RadianceInfo, attenuation 1 + falloff d^2, the cone from the full angles), the
// ambient colour before the list, lighting with a white material, then draws the part.
// (Copied from the lights picture test, with the projection set as noted in RenderPart.)
class cLightingShader : public cTestShader {
public:
    cLightingShader() : cTestShader(0) {}

    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        ++drawn;
        context->currentShader = this;
        context->shaderPasses += 1;
        nVXGraphic4::cIDeviceState* state = context->deviceState;
        auto* dx = dynamic_cast<nVXGraphic4::cDeviceDX*>(context->device);
        if (state == nullptr || dx == nullptr) {
            return;
        }
        nVXGraphic4::cFFLightingState lighting;
        lighting.lighting = true;
        lighting.normalizeNormals = true;
        state->SetStateObject(lighting);
        nVXGraphic4::cCullModeState culling;
        culling.mode = 0;
        state->SetStateObject(culling);
        nVXGraphic4::cAlphaBlendState blend;
        blend.enabled = false;
        state->SetStateObject(blend);
        nVXGraphic4::cFFPerVertexColorState vertexColours;
        vertexColours.enabled = false;
        state->SetStateObject(vertexColours);
        state->SetStateObject(nVXGraphic4::cFFMaterial());

        uint32_t count = 0;
        const uint32_t total = part.lightList != nullptr ? part.renderShaderContext.TotalLights() : 0;
        for (uint32_t i = 0; i < total && count < 8; ++i) {
            const cLightInfo* info = part.lightList[i];
            cIStandardLight* standard = info != nullptr ? info->light->AsIStandardLight() : nullptr;
            if (standard == nullptr || info->type < cILight::kDirectional || info->type > cILight::kSpot) {
                continue;
            }
            cIStandardLight::cRadianceInfo radiance;
            standard->RadianceInfo(&radiance, part);
            nVXGraphic4::cFFLight light;
            light.index = count++;
            light.type = info->type - 1;
            const tVector3& at = info->lightToCamera.Translation();
            tVector3 direction;
            info->lightToCamera.ImplTransformH0(direction, tVector3(0.0f, 0.0f, -1.0f));
            for (int k = 0; k < 3; ++k) {
                light.position[k] = at[k];
                light.direction[k] = direction[k];
            }
            light.diffuse[0] = radiance.radiance.r;
            light.diffuse[1] = radiance.radiance.g;
            light.diffuse[2] = radiance.radiance.b;
            light.attenuation[0] = 1.0f;
            light.attenuation[2] = radiance.falloffRate;
            light.range = info->type == cILight::kDirectional ? 10000.0f : radiance.range;
            light.innerCone = radiance.coneAngle;
            light.outerCone = radiance.coneAngle + radiance.conePenumbra;
            state->SetStateObject(light);
        }
        nVXGraphic4::cFFEnabledLights enabled;
        enabled.count = count;
        part.AmbientIllumination(enabled.ambient);
        state->SetStateObject(enabled);
        if (part.transform != nullptr) {
            state->SetFFModelTransform(*part.transform);
        }
        state->SetFFProjectionMatrix(context->cameraToClip);
        IDirect3DDevice9* d3d = dx->Direct3DDevice();
        d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
        part.geometry->SetVertexDataStateAndDrawPart(part.partIndex, *context, false, true);
        // Leave the device as the other test shaders expect it.
        enabled.count = 0;
        state->SetStateObject(enabled);
        lighting.lighting = false;
        state->SetStateObject(lighting);
    }
};

// A compositing pass: multiplies what the view drew by the colour `factor` (a colour word, red in the top
// byte), over the pass rectangle of clip space, without depth test.
class cMultiplyPassShader : public cTestShader {
public:
    explicit cMultiplyPassShader(uint32_t factor) : cTestShader(10), mFactor(factor) {}

    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        ++drawn;
        context->currentShader = this;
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
        nVXGraphic4::cDepthTestState depth;
        depth.test = false;
        depth.write = false;
        state->SetStateObject(depth);
        nVXGraphic4::cAlphaBlendState blend;
        blend.enabled = true;
        // D3DBLEND_ZERO and D3DBLEND_SRCCOLOR, less one: the target times the source colour.
        blend.source = 0;
        blend.destination = 2;
        state->SetStateObject(blend);
        state->SetFFModelTransform(*part.transform);
        // The pass rectangle is already in clip space.
        state->SetFFProjectionMatrix(nVXNumerics::cSqMatrixCreate<4>::Identity());
        IDirect3DDevice9* d3d = dx->Direct3DDevice();
        d3d->SetRenderState(D3DRS_TEXTUREFACTOR, mFactor);
        d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        part.geometry->SetVertexDataStateAndDrawPart(part.partIndex, *context, false, true);
        state->SetFFProjectionMatrix(context->cameraToClip);
        depth.test = true;
        depth.write = true;
        state->SetStateObject(depth);
        blend.enabled = false;
        blend.source = 1;
        blend.destination = 0;
        state->SetStateObject(blend);
    }

private:
    uint32_t mFactor;
};

// The mirror floor: shows the render-target texture projected from the view (the texture coordinates are
// the camera-space positions times the view's camera-to-clip matrix and the clip-to-texture mapping,
// divided by w), so that each pixel shows the texel at its own place on the target. The recursive viewer's
// mirrored view keeps its handedness by turning its picture left to right, so the floor reads the texture
// turned back: u runs from the right. In a view that renders into a render-target texture (the mirror's own
// view) the floor draws nothing.
class cMirrorFloorShader : public cTestShader {
public:
    explicit cMirrorFloorShader(cRenderTargetTexture* texture) : cTestShader(0), mTexture(texture) {}

    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        context->currentShader = this;
        context->shaderPasses += 1;
        nVXGraphic4::cIDeviceState* state = context->deviceState;
        auto* dx = dynamic_cast<nVXGraphic4::cDeviceDX*>(context->device);
        if (state == nullptr || dx == nullptr) {
            return;
        }
        if (context->renderTargetTexture != nullptr) {
            ++skipped;
            return;
        }
        ++drawn;
        nVXGraphic4::cFFLightingState lighting;
        lighting.lighting = false;
        state->SetStateObject(lighting);
        nVXGraphic4::cCullModeState culling;
        culling.mode = 0;
        state->SetStateObject(culling);
        state->SetFFModelTransform(*part.transform);
        nVXNumerics::cSqMatrix4f toTexture = nVXNumerics::cSqMatrixCreate<4>::Zero();
        // Pixel centres lie on whole pixel coordinates: half a texel more reaches the texel centres. Turned
        // about the middle of the target, pixel i lands on pixel W - i.
        const auto width = static_cast<float>(context->renderTargetDefinition.width);
        const auto height = static_cast<float>(context->renderTargetDefinition.height);
        toTexture(0, 0) = -0.5f;
        toTexture(3, 0) = 0.5f + 0.5f / width;
        toTexture(1, 1) = -0.5f;
        toTexture(3, 1) = 0.5f + 0.5f / height;
        toTexture(2, 2) = 1.0f;
        toTexture(3, 3) = 1.0f;
        nVXGraphic4::cFFTextureMatrixState matrix(0);
        matrix.matrix = context->cameraToClip * toTexture;
        state->SetStateObject(matrix);
        state->SetStateObject(nVXGraphic4::cFFTextureCoordsSourceState(0, 0x101));
        nVXGraphic4::cFFTextureTransformTypeState projected(0);
        projected.count = 4;
        projected.projected = 1;
        state->SetStateObject(projected);
        state->SetTexture(0, mTexture->DeviceTexture(0));
        IDirect3DDevice9* d3d = dx->Direct3DDevice();
        d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        part.geometry->SetVertexDataStateAndDrawPart(part.partIndex, *context, false, true);
        state->SetTexture(0, nullptr);
        state->SetStateObject(nVXGraphic4::cFFTextureTransformTypeState(0));
        state->SetStateObject(nVXGraphic4::cFFTextureCoordsSourceState(0));
        state->SetStateObject(nVXGraphic4::cFFTextureMatrixState(0));
    }

    mutable uint32_t skipped = 0;

private:
    cRenderTargetTexture* mTexture;
};

class ViewerPicture : public cDeviceFixture {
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
        // The render-target textures of the viewers are registered with the texture manager.
        cTextureManager::Instance()->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(cTextureManager::Instance());
        InstallPartitioningSupport();
    }
    void TearDown() override {
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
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

namespace {

// The lit scene of the viewer pictures: two shape reference nodes sharing one quad shape bound to "lit", a
// white point light and a viewer of two side-by-side views clearing to dark grey, all children of one scene
// node.
struct cLitScene {
    explicit cLitScene(nVXSGShapeRefTest::cRefTestSystem* system) {
        list = new cDisplayList();
        nVXSGShapeRefTest::cAttributeMaterials& materials = nVXSGShapeRefTest::Materials();
        shader = new cLightingShader();
        materials.names["lit"] = 1;
        materials.shaders[1] = shader;
        list->SetMaterialManager(&materials);
        list->SetDynamicVertexBufferSizesInKB(64, 16);
        EXPECT_TRUE(list->BuffersReady());
        system->displayList = list;

        // A quad in the x-z plane facing -y (the camera looks along +y), the shape's only part.
        cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
        cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
        geometry->AddGeometryBuilder(builder);
        builder->Begin(false);
        builder->AddPosition(tVector3(-0.4f, 0.0f, -0.6f));
        builder->AddPosition(tVector3(0.4f, 0.0f, -0.6f));
        builder->AddPosition(tVector3(0.4f, 0.0f, 0.6f));
        builder->AddPosition(tVector3(-0.4f, 0.0f, 0.6f));
        builder->AddNormal(tVector3(0.0f, -1.0f, 0.0f));
        builder->SetSubset("quad");
        builder->BeginPolygon();
        const int32_t corners[4] = {0, 1, 2, 3};
        const int32_t normals[4] = {0, 0, 0, 0};
        builder->AddPositionIndices(4, corners, 0);
        builder->AddNormalIndices(4, normals, 0);
        builder->EndPolygon();
        builder->End();
        EXPECT_EQ(geometry->Info()->numParts, 1u);
        shape = new cShape();
        shape->AddGeometry(geometry, 0);
        shape->SetMaterialBinding("lit", "quad");

        const nVXNumerics::cQuaternionf unit(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
        left = new cShapeRefNode();
        right = new cShapeRefNode();
        left->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(-0.6f, 4.0f, 0.0f), unit));
        right->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(0.6f, 6.0f, 0.3f), unit));
        left->AddShape(shape);
        right->AddShape(shape);
        left->SetGeomDisplayListFlags(0x0100);
        right->SetGeomDisplayListFlags(0x0100);

        cKJAutoRefCount<cILight> made;
        VXCOM()->GetClassObject(cPointLight::kCLSID, cILight::kIID, made.AsPPVoidParam());
        light = dynamic_cast<cPointLight*>(made.operator->());
        EXPECT_NE(light, nullptr);
        if (light != nullptr) {
            light->SetDiffuseScale(1.0f);
            light->SetColor({1.0f, 0.9f, 0.6f});
            light->SetRange(50.0f);
            light->SetFalloffRate(0.02f);
        }
        lightNode = new cLightRefNode();
        lightNode->SetLight(light);
        lightNode->SetTranslation(tVector3(-0.5f, 1.0f, 0.5f));

        viewer = new cViewerRefNode();
        viewer->SetNumberOfViews(2);
        viewer->SetViewportRect(0, 0.0f, 0.0f, 0.5f, 1.0f);
        viewer->SetViewportRect(1, 0.5f, 0.0f, 0.5f, 1.0f);
        cIViewerRefNodeBase::cClearValues clear;
        clear.flags = 3;
        clear.color[0] = 1.0f;
        clear.color[1] = clear.color[2] = clear.color[3] = 0.125f;
        clear.z = 1.0f;
        viewer->SetClearValues(clear);

        scene = new cSceneNode();
        scene->AddChild(left);
        scene->AddChild(right);
        scene->AddChild(lightNode);
        scene->AddChild(viewer);
    }
    ~cLitScene() {
        scene->RemoveChild(viewer);
        scene->RemoveChild(lightNode);
        scene->RemoveChild(right);
        scene->RemoveChild(left);
        lightNode->SetLight(nullptr);
    }

    cKJAutoRefCount<cDisplayList> list;
    cKJAutoRefCount<cLightingShader> shader;
    cKJAutoRefCount<cShape> shape;
    cKJAutoRefCount<cShapeRefNode> left;
    cKJAutoRefCount<cShapeRefNode> right;
    cKJAutoRefCount<cPointLight> light;
    cKJAutoRefCount<cLightRefNode> lightNode;
    cKJAutoRefCount<cViewerRefNode> viewer;
    cKJAutoRefCount<cSceneNode> scene;
};

// The pixel of the picture at (x, y), without alpha.
uint32_t Pixel(const cPicture& picture, int x, int y) {
    return picture.At(x, y) & 0xFFFFFF;
}

} // namespace

TEST_F(ViewerPicture, TwoShapeReferenceNodesInTwoViewsOneOrthographic) {
    cLitScene lit(mSystem);
    lit.viewer->SetOrthographicViewVolume(1, -1.5f, 1.5f, -1.5f, 1.5f, 1.0f, 20.0f);
    lit.list->NextFrame(0.0f);
    lit.viewer->RenderScene();
    EXPECT_EQ(lit.shader->drawn, 4u);
    const cPicture picture = ReadBack(Device()->Direct3DDevice());
    ComparePicture(picture, "viewers-two-views.png");
}

TEST_F(ViewerPicture, ACompositingPassOverTheRightView) {
    cLitScene lit(mSystem);
    // Half the red, all of green and blue.
    cKJAutoRefCount<cMultiplyPassShader> pass(new cMultiplyPassShader(0x80FFFFFF));
    nVXSGShapeRefTest::Materials().names["halfRed"] = 2;
    nVXSGShapeRefTest::Materials().shaders[2] = pass;
    lit.viewer->SetNumViewTargetCompositingPasses(1, 1);
    lit.viewer->SetViewTargetCompositingPassMaterial(1, 0, "halfRed");
    lit.list->NextFrame(0.0f);
    lit.viewer->RenderScene();
    EXPECT_EQ(lit.shader->drawn, 4u);
    EXPECT_EQ(pass->drawn, 1u);
    const cPicture picture = ReadBack(Device()->Direct3DDevice());
    ComparePicture(picture, "viewers-compositing-pass.png");
    // The left view keeps its grey clear colour; the right one, quads and all, lost half its red after them.
    EXPECT_EQ(Pixel(picture, 2, 2), 0x202020u);
    EXPECT_EQ(Pixel(picture, 61, 2), 0x102020u);
    lit.viewer->SetNumViewTargetCompositingPasses(1, 0);
}

TEST_F(ViewerPicture, ANewViewerRendersToTheBackBuffer) {
    cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
    EXPECT_TRUE(viewer->RenderTargetSurfaceIsDefault());
    EXPECT_EQ(viewer->NumRenderTargetSurfaces(), 1u);
    const cIViewerRefNodeBase::cRenderTargetDef def = viewer->RenderTargetDef();
    EXPECT_EQ(def.width, static_cast<uint32_t>(kPictureSize));
    EXPECT_EQ(def.height, static_cast<uint32_t>(kPictureSize));
    EXPECT_EQ(viewer->RenderTargetSurface(0), Device()->Backbuffer(0));
    EXPECT_NE(viewer->RenderTargetSurface(0), nullptr);
    EXPECT_EQ(viewer->CompositingTargetSurface(), Device()->Backbuffer(0));
    EXPECT_EQ(viewer->RenderTargetDepthStencilSurface(), Device()->BackbufferDepthStencilSurface());
}

namespace {

// A quad of the shape `shape` (one subset bound to `material`) from (x0, y0) to (x1, y1) in the plane
// z = 0 with its normal along +z, or from (x0, z0 = y0) to (x1, z1 = y1) in the plane y = 0 facing -y.
cKJAutoRefCount<cShape> QuadShape(const char* material, float x0, float y0, float x1, float y1, bool upright) {
    cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
    cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
    geometry->AddGeometryBuilder(builder);
    builder->Begin(false);
    const auto corner = [upright](float a, float b) { return upright ? tVector3(a, 0.0f, b) : tVector3(a, b, 0.0f); };
    builder->AddPosition(corner(x0, y0));
    builder->AddPosition(corner(x1, y0));
    builder->AddPosition(corner(x1, y1));
    builder->AddPosition(corner(x0, y1));
    builder->SetSubset("quad");
    builder->BeginPolygon();
    const int32_t corners[4] = {0, 1, 2, 3};
    builder->AddPositionIndices(4, corners, 0);
    builder->EndPolygon();
    builder->End();
    EXPECT_EQ(geometry->Info()->numParts, 1u);
    cKJAutoRefCount<cShape> shape(new cShape());
    shape->AddGeometry(geometry, 0);
    shape->SetMaterialBinding(material, "quad");
    return shape;
}

} // namespace

// A red quad standing on a floor 1 below the camera; a recursive viewer aimed at the floor (mirrored across
// its plane, fitted to it) renders the mirrored view into a 64 x 64 render-target texture cleared to dark
// blue, and the floor's material shows that texture where the floor lies on screen: the quad's reflection
// hangs below it on the floor, upside down and not turned left to right.
TEST_F(ViewerPicture, AFloorMirrorDrawnByARecursiveViewerIntoARenderTargetTexture) {
    cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
    ASSERT_TRUE(target->InitializeWithFixedDimensions(kPictureSize, kPictureSize, 24, 8, 0, 1,
                                                      nVXGraphic4::kColorARGBOpaqueBlack,
                                                      cIRenderTargetTexture::kFlagDepthStencil));

    cKJAutoRefCount<cDisplayList> list(new cDisplayList());
    nVXSGShapeRefTest::cAttributeMaterials& materials = nVXSGShapeRefTest::Materials();
    cKJAutoRefCount<cTestShader> red(new cTestShader(0, false, 0xE01818FF));
    cKJAutoRefCount<cTestShader> yellow(new cTestShader(0, false, 0xF0E020FF));
    cKJAutoRefCount<cTestShader> green(new cTestShader(0, false, 0x20C040FF));
    cKJAutoRefCount<cMirrorFloorShader> mirror(new cMirrorFloorShader(target));
    materials.names["red"] = 1;
    materials.shaders[1] = red;
    materials.names["mirror"] = 2;
    materials.shaders[2] = mirror;
    materials.names["yellow"] = 3;
    materials.shaders[3] = yellow;
    materials.names["green"] = 4;
    materials.shaders[4] = green;
    list->SetMaterialManager(&materials);
    list->SetDynamicVertexBufferSizesInKB(64, 16);
    ASSERT_TRUE(list->BuffersReady());
    mSystem->displayList = list;

    const nVXNumerics::cQuaternionf unit(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
    // The camera looks along +y with z up; the red quad stands at y = 5 from the floor (z = -1) to z = 0, a
    // yellow band along its top and a green one down its left side just in front of it, so that the
    // reflection shows which way it is turned.
    cKJAutoRefCount<cShapeRefNode> quad(new cShapeRefNode());
    quad->AddShape(QuadShape("red", -0.5f, 0.0f, 0.5f, 1.0f, true));
    quad->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(0.0f, 5.0f, -1.0f), unit));
    cKJAutoRefCount<cShapeRefNode> top(new cShapeRefNode());
    top->AddShape(QuadShape("yellow", -0.5f, 0.8f, 0.5f, 1.0f, true));
    top->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(0.0f, 4.95f, -1.0f), unit));
    cKJAutoRefCount<cShapeRefNode> side(new cShapeRefNode());
    side->AddShape(QuadShape("green", -0.5f, 0.0f, -0.3f, 0.8f, true));
    side->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(0.0f, 4.95f, -1.0f), unit));
    cKJAutoRefCount<cShapeRefNode> floor(new cShapeRefNode());
    floor->AddShape(QuadShape("mirror", -2.0f, -3.5f, 2.0f, 3.5f, false));
    floor->SetTransform(nVXCompGeom::cOrthogonalTransform(tVector3(0.0f, 5.5f, -1.0f), unit));

    cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
    viewer->SetNumberOfViews(1);
    cIViewerRefNodeBase::cClearValues clear;
    clear.flags = 3;
    clear.color[0] = 1.0f;
    clear.color[1] = clear.color[2] = clear.color[3] = 0.125f;
    clear.z = 1.0f;
    viewer->SetClearValues(clear);

    cKJAutoRefCount<cViewerRefNodeRecursive> reflection(new cViewerRefNodeRecursive());
    reflection->SetTranslation(tVector3(0.0f, 5.5f, -1.0f));
    reflection->SetRenderTargetTexture("floormirror", target);
    ASSERT_EQ(reflection->RenderTargetTexture(), target.operator->());
    cIViewerRefNodeBase::cClearValues blue;
    blue.flags = 3;
    blue.color[0] = 1.0f;
    blue.color[1] = 0.05f;
    blue.color[2] = 0.1f;
    blue.color[3] = 0.4f;
    blue.z = 1.0f;
    reflection->SetClearValues(blue);
    // The floor's plane in its own space: z = 0, facing up.
    reflection->SetTargetBounded(floor, nVXCompGeom::cPlane(tVector3(0.0f, 0.0f, 1.0f), 0.0f),
                                 cIViewerRefNodeBase::kTargetMirrorFlag | cIViewerRefNodeBase::kTargetFitFlag);

    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    scene->AddChild(quad);
    scene->AddChild(top);
    scene->AddChild(side);
    scene->AddChild(floor);
    scene->AddChild(reflection);
    scene->AddChild(viewer);

    list->NextFrame(0.0f);
    viewer->RenderScene();
    // The quads twice (in the mirror and in the view), the floor once: not in its own reflection.
    EXPECT_EQ(red->drawn, 2u);
    EXPECT_EQ(yellow->drawn, 2u);
    EXPECT_EQ(green->drawn, 2u);
    EXPECT_EQ(mirror->drawn, 1u);
    EXPECT_EQ(mirror->skipped, 1u);
    const cPicture picture = ReadBack(Device()->Direct3DDevice());
    ComparePicture(picture, "viewers-floor-mirror.png");
    // The quad from row 32 (its top, yellow) to 43 (its foot on the floor); the reflection below, upside
    // down (yellow at its foot, about rows 52 to 54) with the green band still on the left; the floor
    // around it dark blue, the background grey.
    EXPECT_EQ(Pixel(picture, 36, 33), 0xF0E020u);
    EXPECT_EQ(Pixel(picture, 36, 38), 0xE01818u);
    EXPECT_EQ(Pixel(picture, 27, 38), 0x20C040u);
    EXPECT_EQ(Pixel(picture, 36, 47), 0xE01818u);
    EXPECT_EQ(Pixel(picture, 36, 53), 0xF0E020u);
    EXPECT_EQ(Pixel(picture, 27, 47), 0x20C040u);
    EXPECT_EQ(Pixel(picture, 32, 58), 0x0D1A66u);
    EXPECT_EQ(Pixel(picture, 32, 10), 0x202020u);

    scene->RemoveChild(viewer);
    scene->RemoveChild(reflection);
    scene->RemoveChild(floor);
    scene->RemoveChild(side);
    scene->RemoveChild(top);
    scene->RemoveChild(quad);
    reflection->SetTargetBounded(nullptr);
    reflection->SetRenderTargetTexture(nullptr, nullptr);
    mSystem->displayList = nullptr;
}
