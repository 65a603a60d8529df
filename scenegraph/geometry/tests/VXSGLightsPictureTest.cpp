// A sphere lit through the display list on the windowed device of the emulation: a red point light and a
// blue spot light placed by light reference nodes, ranked per part by the lighting step, and applied by a
// test shader that sets the device's fixed-function lights from the part's light list. Compared with the
// reviewed tests/data/lights-sphere.png and lights-sphere-no-red.png (VX_WRITE_REFERENCE=1 writes them).
// Run under xvfb-run.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scenegraph/geometry/VXSGFrameCache.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGPictureCompare.h"
#include "scenegraph/geometry/tests/VXSGLightsTestSupport.h"
#include "testing/VXTestData.h"

using namespace nVXSceneGraph;
using namespace nVXSGDisplayListTest;
using namespace nVXSGGeometryTest;

namespace {

using tVector3 = nVXNumerics::cVector3f;

// Sets one fixed-function light per entry of the part's light list (directional, point and spot lights;
// the colour from RadianceInfo, attenuation 1 + falloff d^2, the cone from the full angles), the
// ambient colour before the list, lighting with a white material, then draws the part.
class cLightingShader : public cTestShader {
public:
    cLightingShader() : cTestShader(0) {}

    // Turns the part's light list into device lights, draws, and switches lighting off again. The
    // call is counted before the device is checked, so the counter shows calls and not successful
    // draws.
    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        ++drawn;
        context->currentShader = this;
        context->shaderPasses += 1;
        nVXGraphic4::cIDeviceState* state = context->deviceState;
        // The texture stages below are set on the Direct3D 9 device itself, so any other device
        // ends here without drawing.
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
        // A part that no light reaches has a null list; it is still drawn, with the ambient colour
        // alone.
        const uint32_t total = part.lightList != nullptr ? part.renderShaderContext.TotalLights() : 0;
        for (uint32_t i = 0; i < total && count < 8; ++i) {
            const cLightInfo* info = part.lightList[i];
            cIStandardLight* standard = info != nullptr ? info->light->AsIStandardLight() : nullptr;
            // Fog and other kinds outside directional to spot have no fixed-function counterpart
            // here and are skipped.
            if (standard == nullptr || info->type < cILight::kDirectional || info->type > cILight::kSpot) {
                continue;
            }
            cIStandardLight::cRadianceInfo radiance;
            standard->RadianceInfo(&radiance, part);
            nVXGraphic4::cFFLight light;
            // The index advances only for lights that are used, so the device lights stay numbered
            // from 0 without gaps. The loop's limit of 8 keeps the index within 0 to 7.
            light.index = count++;
            // The light kinds count from 1 and the device's types from 0: directional 1 becomes 0,
            // point 2 becomes 1.
            light.type = info->type - 1;
            const tVector3& at = info->lightToCamera.Translation();
            tVector3 direction;
            // A light shines along its own -z axis. The direction is turned into camera space
            // without the translation, which belongs to the position only.
            info->lightToCamera.ImplTransformH0(direction, tVector3(0.0f, 0.0f, -1.0f));
            for (int k = 0; k < 3; ++k) {
                light.position[k] = at[k];
                light.direction[k] = direction[k];
            }
            light.diffuse[0] = radiance.radiance.r;
            light.diffuse[1] = radiance.radiance.g;
            light.diffuse[2] = radiance.radiance.b;
            light.attenuation[0] = 1.0f;
            // The factor of the squared distance: with a falloff rate of 3, a point at distance 1
            // gets 1 / (1 + 3), a quarter of the light.
            light.attenuation[2] = radiance.falloffRate;
            // A directional light does not fade with distance, so it gets a large fixed range
            // instead of the reported one.
            light.range = info->type == cILight::kDirectional ? 10000.0f : radiance.range;
            light.innerCone = radiance.coneAngle;
            // The penumbra lies outside the cone: a cone of 0.5 with a penumbra of 0.2 is fully
            // lit up to 0.5 and dark from 0.7 on.
            light.outerCone = radiance.coneAngle + radiance.conePenumbra;
            state->SetStateObject(light);
        }
        nVXGraphic4::cFFEnabledLights enabled;
        // Tells the device how many of the lights set above are in use, counted from index 0.
        enabled.count = count;
        part.AmbientIllumination(enabled.ambient);
        state->SetStateObject(enabled);
        if (part.transform != nullptr) {
            state->SetFFModelTransform(*part.transform);
        }
        IDirect3DDevice9* d3d = dx->Direct3DDevice();
        // Stage 0 passes its first argument on unchanged, and that argument is the lit vertex
        // colour. The picture therefore shows the lighting alone, with no texture mixed in.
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

// A sphere of radius 0.5 around (0, 0, 0.5) with its normals, as one subset.
void BuildSphere(cIIndexedMeshBuilder* builder) {
    constexpr int kRings = 16;
    constexpr int kSegments = 24;
    const float pi = 3.14159265f;
    builder->Begin(false);
    // Both loops include their last value, giving 17 rows of 25 vertices, 425 in all. The last
    // column repeats the first one's place, so the faces need no wrap-around in their indices.
    for (int r = 0; r <= kRings; ++r) {
        const float theta = pi * static_cast<float>(r) / kRings;
        for (int s = 0; s <= kSegments; ++s) {
            const float phi = 2.0f * pi * static_cast<float>(s) / kSegments;
            // On a unit sphere the normal is also the position, which is why the vertex below is
            // the normal halved and moved by 0.5 along z.
            const tVector3 normal(std::sin(theta) * std::cos(phi), std::cos(theta),
                                  std::sin(theta) * std::sin(phi));
            builder->AddPosition(tVector3(0.5f * normal[0], 0.5f * normal[1], 0.5f + 0.5f * normal[2]));
            builder->AddNormal(normal);
        }
    }
    // Set before the first polygon, so that the whole sphere falls into one subset and becomes one
    // part.
    builder->SetSubset("sphere");
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            // A row holds kSegments + 1 vertices. For r = 1 and s = 2, a is 1 * 25 + 2 = 27 and
            // the corners are 27, 52, 53 and 28: down to the next ring, across, and back up.
            const int32_t a = r * (kSegments + 1) + s;
            const int32_t corners[4] = {a, a + kSegments + 1, a + kSegments + 2, a + 1};
            builder->BeginPolygon();
            builder->AddPositionIndices(4, corners, 0);
            // Positions and normals were added in pairs, so the same indices serve for both.
            builder->AddNormalIndices(4, corners, 0);
            builder->EndPolygon();
        }
    }
    builder->End();
}

class VXSGLightsPicture : public cDeviceFixture {
protected:
    void SetUp() override {
        nVXSGLightsTest::RegisterLightClasses();
        cDeviceFixture::SetUp();
        InstallPartitioningSupport();
    }
    void TearDown() override {
        // Clears the hook that goes with the partitioning support from SetUp, before the base
        // class cleans up.
        SetSpatialUpdate(nullptr);
        cDeviceFixture::TearDown();
    }

    template <class Light> static cKJAutoRefCount<Light> Make() {
        cKJAutoRefCount<cILight> light;
        VXCOM()->GetClassObject(Light::kCLSID, cILight::kIID, light.AsPPVoidParam());
        return cKJAutoRefCount<Light>(dynamic_cast<Light*>(light.operator->()));
    }
    // The caller owns the returned reference. This fixture keeps no list of nodes, so the test
    // takes the lights off its nodes itself.
    static cKJAutoRefCount<cLightRefNode> NodeOf(cILight* light, const tVector3& at) {
        cKJAutoRefCount<cILightRefNode> made;
        VXCOM()->GetClassObject(cLightRefNode::kCLSID, cILightRefNode::kIID, made.AsPPVoidParam());
        cKJAutoRefCount<cLightRefNode> node(dynamic_cast<cLightRefNode*>(made.operator->()));
        node->SetLight(light);
        node->SetTranslation(at);
        return node;
    }
};

} // namespace

TEST_F(VXSGLightsPicture, ASphereUnderARedPointLightAndABlueSpot) {
    cKJAutoRefCount<cGeometryNode> sphere(new cGeometryNode());
    cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
    sphere->AddGeometryBuilder(builder);
    BuildSphere(builder);
    // One part is what makes the count of a single draw below meaningful.
    ASSERT_EQ(sphere->Info()->numParts, 1u);

    cKJAutoRefCount<cDisplayList> list(new cDisplayList());
    cKJAutoRefCount<cDisplayListMaterialManager> manager(new cDisplayListMaterialManager());
    cKJAutoRefCount<cLightingShader> shader(new cLightingShader());
    manager->Add(1, shader, "lit");
    list->SetMaterialManager(manager);
    list->SetDynamicVertexBufferSizesInKB(64, 16);
    ASSERT_TRUE(list->BuffersReady());

    cKJAutoRefCount<cPointLight> red = Make<cPointLight>();
    red->SetDiffuseScale(1.0f);
    red->SetColor({1.0f, 0.0f, 0.0f});
    cKJAutoRefCount<cSpotLight> blue = Make<cSpotLight>();
    blue->SetDiffuseScale(1.0f);
    blue->SetColor({0.0f, 0.0f, 1.0f});
    blue->SetConeAngle(0.5f);
    blue->SetConePenumbra(0.2f);
    cKJAutoRefCount<cLightRefNode> redNode = NodeOf(red, tVector3(-0.6f, 0.5f, -0.3f));
    // The spot shines along its -z axis: turned half round y it shines into the view.
    cKJAutoRefCount<cLightRefNode> blueNode = NodeOf(blue, tVector3(0.3f, -0.2f, -0.7f));
    // A quaternion with y = 1 and w = 0 is a half turn round y, which takes the direction (0, 0,
    // -1) to (0, 0, 1).
    blueNode->SetOrientation(nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 1.0f, 0.0f, 0.0f)));

    cKJAutoRefCount<cTestViewerNode> viewer(new cTestViewerNode());
    viewer->Impl().mFrameCache = cKJAutoRefCount<cIVXUnknown>(static_cast<cIVXUnknown*>(new cFrameCache()));
    cIViewerRefNodeBase::cClearValues clear;
    clear.flags = 3;
    clear.color[0] = 1.0f;
    // The first component is alpha, so the background is opaque black. Any red in it would spoil
    // the count of red pixels below.
    clear.color[1] = clear.color[2] = clear.color[3] = 0.0f;
    clear.z = 1.0f;
    viewer->SetClearValues(clear);
    cKJAutoRefCount<cTestRenderable> renderable(new cTestRenderable());
    cIGeometryRender* geometry = sphere->AsIGeometryRender();
    // The lambda captures by reference and uses the geometry of the sphere node, so both have to
    // outlive the renders below.
    renderable->Impl().elements = [&](cIDisplayList* displayList, const cRenderQueryContext&, uint8_t) {
        const uint32_t handle = 1;
        displayList->AddGeometry(geometry, 0, &handle, nullptr, nullptr, nullptr, nullptr, 0);
    };

    auto render = [&]() {
        list->NextFrame(0.0f);
        list->BeginRenderScene();
        cRenderContextEx* view = OpenView(list, viewer);
        redNode->AddSelfToDisplayList(*view, 63);
        blueNode->AddSelfToDisplayList(*view, 63);
        list->AddRenderable(renderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
        list->EndView(0, nullptr, 0);
        // Read once the view has ended but before the scene is closed, while the drawn picture is
        // still in the device's target.
        const cPicture picture = ReadBack(Device()->Direct3DDevice());
        list->EndRenderScene();
        return picture;
    };

    const cPicture lit = render();
    EXPECT_EQ(shader->drawn, 1u);
    ComparePicture(lit, "lights-sphere.png");

    // Out of its range the point light leaves the part: no red remains.
    redNode->SetTranslation(tVector3(-5.0f, 0.0f, 0.0f));
    // The red light was about 1.1 from the sphere's centre at (0, 0, 0.5) and is now about 5.0
    // away.
    const cPicture withoutRed = render();
    ComparePicture(withoutRed, "lights-sphere-no-red.png");
    uint32_t reddest = 0;
    for (uint32_t pixel : withoutRed.pixels) {
        // Red is the third byte from the low end: a pixel of 0xFF204060 gives 0x20, which is 32.
        reddest = std::max(reddest, (pixel >> 16) & 0xFF);
    }
    EXPECT_EQ(reddest, 0u);
    uint32_t reddestLit = 0;
    for (uint32_t pixel : lit.pixels) {
        reddestLit = std::max(reddestLit, (pixel >> 16) & 0xFF);
    }
    // Guards the check above: if the first picture had no red either, its absence in the second
    // would prove nothing.
    EXPECT_GT(reddestLit, 100u);

    redNode->SetLight(nullptr);
    blueNode->SetLight(nullptr);
}
