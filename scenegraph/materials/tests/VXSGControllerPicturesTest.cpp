// Pictures of the controllers on a windowed 64 x 64 device of the emulation on the X server of xvfb-run -a,
// started through the graphics director in a child process (as the shader tests do), read back from the
// back buffer and compared with the reviewed PNG files of tests/data/ (each channel within 2;
// VX_WRITE_REFERENCE=1 writes them instead): a fixed-function lit sphere with one directional and one point
// light, its lights, transforms, projection and material set by the controllers; and a part drawn into a
// render-target texture selected, cleared and undone by the render-target controller, that texture then
// shown on a quad; and a quad drawn by an assembled vertex program whose transform and colour come from the
// program-constant controller.

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d3demu/D3D9.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4COMDirector.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4ShaderProgramsManager.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "graphics/resources/VXGraphic4VertexDeclaration.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGAttributeControllers.h"
#include "scenegraph/materials/VXSGShaderProgramConstants.h"
#include "scenegraph/materials/VXSGStateControllers.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/tests/VXSGControllerTestSupport.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceHost.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNHost.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "text/KJString.h"
#include "testing/VXBackBufferPicture.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestData.h"
#include "testing/VXTestMaterialManager.h"
#include "testing/VXWindowTestHost.h"

using namespace nVXSceneGraph;
using nVXSGShaderTest::cDynamicBuffers;

namespace {

constexpr int32_t kPictureSize = 64;
using cPicture = vx::testing::BackBufferPicture;

// ---------------------------------------------------------------------------------------------------------
// The device host of the shader tests.

class cShaderTestSystem : public cISceneGraphSystem, public cKJSystemService {
public:
    cShaderTestSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    tSceneSequence Scenes() override { std::abort(); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &materials; }
    cITextureManager* TextureManager() override { return cTextureManager::Instance(); }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return nullptr; }
    cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    vx::testing::cTestMaterialManager materials;

protected:
    ~cShaderTestSystem() override = default;
};

using cDeviceHost = nVXSGShaderTest::cShaderDeviceHost<cShaderTestSystem>;

void WithDevice(const std::function<void(cDeviceHost&)>& body, bool pureDevice = false) {
    nVXSGShaderTest::WithShaderDevice<cShaderTestSystem>(body, pureDevice);
}

// Compares with the reviewed picture (each channel within 2), or writes it when asked to.
void Compare(const cPicture& picture, const std::string& name) {
    nVXSGShaderTest::CompareWithReference(picture, name);
}

// ---------------------------------------------------------------------------------------------------------
// A sphere of position and normal vertices, as a triangle list.

nVXGraphic4::cIVertexFormat* PositionNormalFormat() {
    nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
    static cKJAutoRefCount<nVXGraphic4::cIVertexFormat> sFormat;
    if (sFormat == nullptr && formats != nullptr) {
        formats->BeginVertexFormat();
        formats->AddElement(0, nVXGraphic4::cVertexElement::kFloat3, nVXGraphic4::nVertexElementID::kPosition,
                            0);
        formats->AddElement(0, nVXGraphic4::cVertexElement::kFloat3, nVXGraphic4::nVertexElementID::kNormal,
                            0);
        formats->EndVertexFormat(sFormat.AsPPTypeParam());
    }
    return sFormat;
}

// Unit sphere: stacks x slices quads of two triangles each, six floats a vertex (position = normal).
std::vector<float> SphereVertices(int stacks, int slices) {
    std::vector<float> vertices;
    const auto point = [&](int stack, int slice) {
        const double theta = M_PI * stack / stacks;
        const double phi = 2.0 * M_PI * slice / slices;
        const float p[3] = {static_cast<float>(std::sin(theta) * std::cos(phi)),
                            static_cast<float>(std::cos(theta)),
                            static_cast<float>(std::sin(theta) * std::sin(phi))};
        vertices.insert(vertices.end(), {p[0], p[1], p[2], p[0], p[1], p[2]});
    };
    for (int stack = 0; stack < stacks; ++stack) {
        for (int slice = 0; slice < slices; ++slice) {
            point(stack, slice);
            point(stack + 1, slice);
            point(stack + 1, slice + 1);
            point(stack, slice);
            point(stack + 1, slice + 1);
            point(stack, slice + 1);
        }
    }
    return vertices;
}

// A perspective projection of 60 degrees, near 1 and far 10, for row vectors: z' = q z - q and w' = z.
nVXNumerics::cSqMatrix4f Perspective() {
    nVXNumerics::cSqMatrix4f m = nVXNumerics::cSqMatrixCreate<4>::Zero();
    const float f = 1.0f / std::tan(static_cast<float>(M_PI) / 6.0f);
    const float q = 10.0f / 9.0f;
    m(0, 0) = f;
    m(1, 1) = f;
    m(2, 2) = q;
    m(2, 3) = 1.0f;
    m(3, 2) = -q;
    return m;
}

TEST(VXSGControllerPictures, FixedFunctionLitSphereWithADirectionalAndAPointLight) {
    WithDevice([](cDeviceHost& host) {
        nVXGraphic4::cIVertexFormat* format = PositionNormalFormat();
        ASSERT_NE(format, nullptr);
        cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> declaration;
        ASSERT_TRUE(nKJGraphic4::VertexDeclarationsManager()->CreateDeclaration(host.Device(), format,
                                                                                declaration.AsPPTypeParam()));
        const std::vector<float> sphere = SphereVertices(12, 16);
        const uint32_t vertexCount = static_cast<uint32_t>(sphere.size() / 6);

        // The lights: a red directional light shining along (1, -1, 1) and a blue point light up right.
        cKJAutoRefCount<nVXSGControllerTest::cTestDirectionalLight> sun(
            new nVXSGControllerTest::cTestDirectionalLight());
        sun->info.radiance = {0.9f, 0.3f, 0.2f};
        cKJAutoRefCount<nVXSGControllerTest::cTestPointLight> lamp(
            new nVXSGControllerTest::cTestPointLight());
        lamp->info.radiance = {0.2f, 0.4f, 1.0f};
        lamp->info.falloffRate = 0.25f;
        lamp->info.range = 20.0f;
        nVXNumerics::cSqMatrix3f basis = nVXNumerics::cSqMatrixCreate<3>::Identity();
        // Direction = -(e2, e5, e8): row 2 of the storage order is the negated direction.
        basis.Elements()[2] = -0.577f;
        basis.Elements()[5] = 0.577f;
        basis.Elements()[8] = -0.577f;
        nVXSGControllerTest::cPartWithLights lights;
        lights.SetAmbient(0.1f, 0.1f, 0.1f);
        lights.Add(sun, nVXCompGeom::cAffineTransform(nVXCompGeom::kAffineGeneral, basis,
                                                      nVXNumerics::cVector3f(0, 0, 0)));
        nVXCompGeom::cAffineTransform lampPlace;
        lampPlace.SetTranslation(nVXNumerics::cVector3f(1.5f, 1.5f, 1.5f));
        lights.Add(lamp, lampPlace);
        nVXCompGeom::cAffineTransform modelToView;
        modelToView.SetTranslation(nVXNumerics::cVector3f(0.0f, 0.0f, 3.0f));
        lights.part.transform = &modelToView;
        const cGeomPartRenderInfo& part = lights.Build();

        cApplyFFLightStates lightStates;
        ASSERT_TRUE(lightStates.InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(),
                                                               part.renderShaderContext, false, true));
        cFFApplyTransforms transforms;
        cFFDepthOffset offset;
        cAttributeFFMaterial material;
        material.SetAmbient(cVector3Param(tParamVector3(1.0f, 1.0f, 1.0f)), cFloatParam(1.0f));
        material.SetDiffuse(cVector3Param(tParamVector3(1.0f, 1.0f, 1.0f)), cFloatParam(1.0f));

        cRenderContext context = host.Context();
        context.cameraToClip = Perspective();
        const cPicture picture = host.Frame([&] {
            nVXGraphic4::cIDeviceState* state = context.deviceState;
            nVXGraphic4::cCullModeState cull;
            cull.mode = 0;
            state->SetStateObject(cull);
            nVXGraphic4::cFFLightingState lighting;
            lighting.lighting = true;
            lighting.normalizeNormals = true;
            state->SetStateObject(lighting);
            nVXGraphic4::cFFPerVertexColorState perVertex;
            perVertex.enabled = false;
            state->SetStateObject(perVertex);
            // Stage 0 selects the lit diffuse colour (argument 3).
            state->SetStateObject(nVXGraphic4::cTextureBlendState::TwoArgBlend(0, 1, 3, 3, 1, 3, 3));
            material.ApplyStateForStateBlock(state, part.renderShaderContext);
            // The emulation enables only lights it has been given, and the controller sets the count before
            // the lights, so the first part of a frame only fills the light slots.
            lightStates.ApplyDynamicState(context, part);
            lightStates.ApplyDynamicState(context, part);
            transforms.ApplyDynamicState(context, part);
            offset.ApplyDynamicState(context, part);

            nVXGraphic4::cIDynamicVertexComponentArray* buffer = context.dynamicVertexBuffers[0];
            constexpr uint32_t kStride = 6 * sizeof(float);
            const uint32_t start = buffer->Reserve(kStride, vertexCount);
            auto* vertices = static_cast<float*>(buffer->Lock(1, 0, 0));
            ASSERT_NE(vertices, nullptr);
            std::memcpy(vertices, sphere.data(), sphere.size() * sizeof(float));
            buffer->Unlock();
            state->SetVertexComponentArray(0, buffer, kStride, 0);
            state->SetVertexDeclaration(declaration);
            // The device's triangle list (the Direct3D type less one).
            host.Device()->DrawPrimitives(static_cast<nVXGraphic4::cIDevice::tPrimType>(3), vertexCount / 3,
                                          start);
            offset.UndoDynamicState(context);
        });
        Compare(picture, "controllers-lit-sphere.png");
    });
}

// A clip-space quad of position and texture coordinate from (x0, y0) to (x1, y1), drawn at once.
void DrawQuad(cDeviceHost& host, const cRenderContext& context, nVXGraphic4::cIVertexDeclaration* declaration,
              float x0, float y0, float x1, float y1) {
    nVXGraphic4::cIDynamicVertexComponentArray* buffer = context.dynamicVertexBuffers[0];
    constexpr uint32_t kStride = 5 * sizeof(float);
    const uint32_t start = buffer->Reserve(kStride, 4);
    auto* vertices = static_cast<float*>(buffer->Lock(1, 0, 0));
    ASSERT_NE(vertices, nullptr);
    const float data[20] = {x0, y1, 0.5f, 0.0f, 0.0f, x1, y1, 0.5f, 1.0f, 0.0f,
                            x0, y0, 0.5f, 0.0f, 1.0f, x1, y0, 0.5f, 1.0f, 1.0f};
    std::memcpy(vertices, data, sizeof(data));
    buffer->Unlock();
    context.deviceState->SetVertexComponentArray(0, buffer, kStride, 0);
    context.deviceState->SetVertexDeclaration(declaration);
    // The device's triangle strip (the Direct3D type less one).
    host.Device()->DrawPrimitives(static_cast<nVXGraphic4::cIDevice::tPrimType>(4), 2, start);
}

TEST(VXSGControllerPictures, APartDrawnIntoARenderTargetTextureShownOnAQuad) {
    WithDevice([](cDeviceHost& host) {
        cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> declaration;
        ASSERT_TRUE(nKJGraphic4::VertexDeclarationsManager()->CreateDeclaration(
            host.Device(), nVXSGShaderTest::QuadVertexFormat(), declaration.AsPPTypeParam()));
        cKJAutoRefCount<cRenderTargetTexture> target(new cRenderTargetTexture());
        ASSERT_TRUE(target->InitializeWithFixedDimensions(32, 32, 24, 8, 0, 1,
                                                          nVXGraphic4::kColorARGBOpaqueBlack, 0));
        cTextureManager::Instance()->RegisterTexture(target, "controllertarget", 0);

        // Into the texture: the whole target as viewport, cleared to blue, the context's targets after.
        cApplyRenderTarget intoTexture;
        intoTexture.SetRenderTargetSelect("controllertarget", 0);
        intoTexture.SetViewportStateSelect(2);
        intoTexture.SetColorClear(true, {1.0f, 0.0f, 0.25f, 0.75f});
        intoTexture.SetUndoStateRenderTargetSelect(true);
        ASSERT_TRUE(
            intoTexture.InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), {}, true, true))
            << host.Log();
        ASSERT_EQ(intoTexture.DynamicStateFlags(), 3u);
        // The part's colour: yellow through the colour scalar.
        cAttributeColorScalar yellow;
        yellow.SetColorAlpha(cVector3Param(tParamVector3(1.0f, 1.0f, 0.0f)), cFloatParam(1.0f));

        cRenderContext context = host.Context();
        context.numRenderTargetSurfaces = 1;
        context.renderTargetSurfaces[0] = host.Device()->Backbuffer(0);
        context.renderTargetDepthStencilSurface = host.Device()->BackbufferDepthStencilSurface();
        context.viewportMinimum = nVXNumerics::cVector2f(0.0f, 0.0f);
        context.viewportMaximum = nVXNumerics::cVector2f(1.0f, 1.0f);
        const cPicture picture = host.Frame([&] {
            nVXGraphic4::cIDeviceState* state = context.deviceState;
            nVXGraphic4::cCullModeState cull;
            cull.mode = 0;
            state->SetStateObject(cull);
            nVXGraphic4::cFFLightingState lighting;
            lighting.lighting = false;
            state->SetStateObject(lighting);
            nVXGraphic4::cDepthTestState depth;
            depth.test = false;
            depth.write = false;
            state->SetStateObject(depth);
            state->SetStateObject(nVXGraphic4::cTextureFilterState(0));

            intoTexture.ApplyDynamicState(context, {});
            yellow.ApplyStateForStateBlock(state, {});
            // Stage 0 selects the colour scalar (argument 5).
            state->SetStateObject(nVXGraphic4::cTextureBlendState::TwoArgBlend(0, 1, 5, 5, 1, 5, 5));
            DrawQuad(host, context, declaration, -0.5f, -0.5f, 0.5f, 0.25f);
            intoTexture.UndoDynamicState(context);

            // The texture on a quad of the back buffer (stage 0 selects the texture, argument 2).
            state->SetTexture(0, target->DeviceTexture(0));
            state->SetStateObject(nVXGraphic4::cTextureBlendState::TwoArgBlend(0, 1, 2, 2, 1, 2, 2));
            DrawQuad(host, context, declaration, -0.75f, -0.75f, 0.75f, 0.75f);
            state->SetTexture(0, nullptr);
        });
        Compare(picture, "controllers-render-target-quad.png");
        intoTexture.ShutdownDeviceResources();
    });
}

// The vertex program takes the geometry-to-clip rows from c0 to c3 and its colour from c4: the program-constant
// controller binds the part's transform and projection there, and the colours of the standard lights from c4
// on, so the quad lands where the projection puts it in the first light's colour.
TEST(VXSGControllerPictures, AVertexProgramFedByTheProgramConstants) {
    WithDevice([](cDeviceHost& host) {
        static const char kSource[] = "vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\nmov oD0, c4\n";
        cKJAutoRefCount<nVXGraphic4::cIShaderProgram> program;
        cKJString errors;
        ASSERT_EQ(nKJGraphic4::ShaderProgramsManager()->AssembleFromSource(host.Device(), kSource, sizeof(kSource) - 1,
                                                                           program.AsPPTypeParam(), &errors, 0),
                  0)
            << errors.ToChar();
        cKJAutoRefCount<nVXGraphic4::cIVertexDeclaration> declaration;
        ASSERT_TRUE(nKJGraphic4::VertexDeclarationsManager()->CreateDeclaration(
            host.Device(), nVXSGShaderTest::QuadVertexFormat(), declaration.AsPPTypeParam()));

        // An orange directional light first, a blue point light second.
        cKJAutoRefCount<nVXSGControllerTest::cTestDirectionalLight> sun(
            new nVXSGControllerTest::cTestDirectionalLight());
        sun->info.radiance = {1.0f, 0.5f, 0.125f};
        cKJAutoRefCount<nVXSGControllerTest::cTestPointLight> lamp(new nVXSGControllerTest::cTestPointLight());
        lamp->info.radiance = {0.0f, 0.25f, 1.0f};
        nVXSGControllerTest::cPartWithLights lights;
        lights.Add(sun, {});
        lights.Add(lamp, {});
        // The quad (z 0.5 in its own space) moved right, up and away from the camera.
        nVXCompGeom::cAffineTransform geomToCamera;
        geomToCamera.SetTranslation(nVXNumerics::cVector3f(0.5f, 0.25f, 2.5f));
        lights.part.transform = &geomToCamera;
        const cGeomPartRenderInfo& part = lights.Build();

        using B = cIApplyShaderProgramConstants;
        const auto binding = [](uint8_t kind, uint32_t base, uint32_t count) {
            B::cRegisterBindingDefinition b{};
            b.bindingID = kind;
            b.registerFile = B::kVertexFloat;
            b.baseRegister = base;
            b.constantCount = count;
            b.attributeDataOffset = -1;
            return b;
        };
        cKJAutoRefCount<cApplyShaderProgramConstants> constants(new cApplyShaderProgramConstants());
        constants->AddShaderProgramConstantBinding(binding(B::kGeomToClip, 0, 4));
        constants->AddShaderProgramConstantBinding(binding(B::kAllStandardLightColors, 4, 2));
        ASSERT_TRUE(constants->InitDeviceResourcesAndValidate(host.Device()->AsIDeviceEnum(), part.renderShaderContext,
                                                              true, true))
            << host.Log();
        ASSERT_EQ(constants->DynamicStateFlags(), 1u);

        // A projection of 60 degrees, near 1 and far 10, for points taken as rows: clip component r is the
        // point's dot product with stored row r (x and y scaled, z mapped to 0 .. 1 over w = z).
        cRenderContext context = host.Context();
        nVXNumerics::cSqMatrix4f projection = nVXNumerics::cSqMatrixCreate<4>::Zero();
        const float f = 1.0f / std::tan(static_cast<float>(M_PI) / 6.0f);
        const float q = 10.0f / 9.0f;
        float* e = projection.Elements();
        e[0] = f;
        e[5] = f;
        e[10] = q;
        e[11] = -q;
        e[14] = 1.0f;
        context.cameraToClip = projection;
        const cPicture picture = host.Frame([&] {
            nVXGraphic4::cIDeviceState* state = context.deviceState;
            nVXGraphic4::cCullModeState cull;
            cull.mode = 0;
            state->SetStateObject(cull);
            nVXGraphic4::cDepthTestState depth;
            depth.test = false;
            depth.write = false;
            state->SetStateObject(depth);
            // Stage 0 selects the vertex colour (argument 3).
            state->SetStateObject(nVXGraphic4::cTextureBlendState::TwoArgBlend(0, 1, 3, 3, 1, 3, 3));
            state->SetVertexProgram(program);
            constants->ApplyDynamicState(context, part);
            DrawQuad(host, context, declaration, -0.5f, -0.5f, 0.5f, 0.5f);
            state->SetVertexProgram(nullptr);
        });
        Compare(picture, "controllers-program-constants-quad.png");
    });
}

} // namespace
