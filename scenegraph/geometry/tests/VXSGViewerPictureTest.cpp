// A lit scene drawn by the viewer reference node's RenderScene on the windowed device of the emulation: two
// shape reference nodes sharing one quad shape and a white point light, all children of a scene node with
// the viewer, seen through two side-by-side views of the one viewer, the left perspective and the right
// orthographic. The test shader sets the device's fixed-function lights from the part's light list.
// Compared with the reviewed tests/data/viewers-two-views.png; the same scene with a compositing pass that
// halves the red of the right view with the reviewed viewers-compositing-pass.png (VX_WRITE_REFERENCE=1
// writes them). Run under xvfb-run.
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
