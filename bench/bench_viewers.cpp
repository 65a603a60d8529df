// The viewer reference node, in one run (under xvfb-run -a):
// - BM_RenderScene: RenderScene of a viewer over 500 shape reference nodes (one lit box shape, shared) filed
//   in a loose octree and 8 point lights, through the real display list and the default strategy on a
//   256 x 256 windowed device of the emulation (llvmpipe); a fixed-function test shader sets each part's
//   lights and draws it. Each frame ends with glFinish.
// - BM_OsgViewerFrame: an osgViewer::Viewer frame (update, cull and draw, single-threaded) of the same 500
//   boxes as MatrixTransform + Geode pairs sharing one geometry, with 8 fixed-function point lights, on a
//   256 x 256 pbuffer of the same X server; its final draw callback calls glFinish. The peer of the first.
// - BM_ProjectToViewTargetSpace: 100,000 ProjectToViewTargetSpace calls of a perspective view on an 800 x 600
//   target against BM_BareMatrixProduct, the bare product of the same points with the view's
//   global-to-view-target matrix (row vector times matrix, then the three components times 1 / w). That
//   viewer is placed by a rotation and a translation, with the partitioning support installed as an
//   application has it (it keeps the cached global transforms); its target is a stand-in surface.
#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/Light>
#include <osg/LightModel>
#include <osg/LightSource>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/ref_ptr>
#include <osgViewer/Viewer>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/VXBenchSceneGraphDevice.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGLooseOctreePartitionNodeClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "testing/VXTestMaterialManager.h"

namespace {

using namespace nVXSceneGraph;
using tVector = nVXNumerics::cVector3f;
using tMatrix = nVXNumerics::cSqMatrix4f;

// Also the number of items reported per iteration by both projection benchmarks, so their items
// per second can be compared directly.
constexpr uint32_t kPoints = 100000;

// A surface with no device and no pixels behind it. It reports a size of 800 x 600, a
// render-target type and one sample, and refuses each copy and conversion, so it suits projection
// maths but not drawing.
class cBenchSurface final : public nVXGraphic4::cISurface {
public:
    virtual ~cBenchSurface() = default;
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mCount; }
    // The count starts at 0, so the first AddRef takes ownership and the matching Release deletes
    // the object. The literal 0 is returned because mCount is gone once the object is deleted.
    uint32_t Release() override {
        if (--mCount == 0) {
            delete this;
            return 0;
        }
        return mCount;
    }
    void Shutdown() override {}
    nVXGraphic4::cIDevice* Device() override { return nullptr; }
    bool IsInitialized() const override { return true; }
    const nVXGraphic4::cIDevice* Device() const override { return nullptr; }
    uint32_t SystemMemorySizeEstimate() const override { return 0; }
    bool SurvivesDeviceSetup() const override { return true; }
    bool ValidateResource() const override { return true; }
    void SetPriority(uint32_t) override {}
    void Warm() override {}
    uint32_t AllocationType() const override { return 0; }
    uint32_t LocalVideoMemorySizeEstimate() const override { return 0; }
    uint32_t Priority() const override { return 0; }
    bool CopyPixelsFrom(cISurface*) override { return false; }
    bool CopyPixelsFrom(int32_t, int32_t, cISurface*, const cKJRect&) override { return false; }
    bool ConvertPixelsFrom(cISurface*) override { return false; }
    bool ConvertPixelsFrom(const cKJRect&, cISurface*, const cKJRect&) override { return false; }
    uint32_t SurfaceType() const override { return kRenderTarget; }
    int32_t Width() const override { return 800; }
    int32_t Height() const override { return 600; }
    nVXGraphic4::cIPixelFormat* Format() const override { return nullptr; }
    int32_t MultisampleLevel() const override { return 0; }
    int32_t NumSamples() const override { return 1; }

private:
    uint32_t mCount = 0;
};

// Holds what the two projection benchmarks share: the placed viewer, the global-space points and
// the combined matrix. Both read the same data, so a difference in their times comes from the
// calls and not from the input.
struct cScene {
    cScene() : viewer(new cViewerRefNode()), surface(new cBenchSurface()) {
        // The target and the number of views are set before the view's transforms are read further
        // down. The points and globalToTarget are computed once from that state, so moving the
        // viewer or changing its target later would leave both stale.
        viewer->SetRenderTargetSurface(surface, nullptr, 1.0f);
        viewer->SetNumberOfViews(1);
        viewer->SetTranslation(tVector(1.0f, -2.0f, 0.5f));
        // The quaternion has w last: sin 22.5 = 0.38268343 and cos 22.5 = 0.92387953, which is a
        // turn of 45 degrees about z. With the translation it makes the camera transform differ
        // from the identity.
        viewer->SetOrientation(
            nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0f, 0.0f, 0.38268343f, 0.92387953f)));
        const nVXCompGeom::cOrthogonalTransform cameraToGlobal = viewer->CameraToGlobalSpaceTransform(0);
        uint32_t seed = 12345;
        // A linear congruential generator with a fixed seed, so each run gets the same points. The
        // product wraps modulo 2^32; the top 24 bits divided by 2^24 give a value in [0, 1) that a
        // float holds exactly. The first step turns 12345 into 87628868, and 87628868 >> 8 =
        // 342300 gives about 0.0204.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        // Points are chosen in camera space, with x and z from -2 to 2 and y, the depth, from 2 to
        // 22, then moved to global space. A depth of at least 2 keeps the perspective divide away
        // from zero. Some near points lie outside the view, which does not matter for projection.
        for (uint32_t i = 0; i < kPoints; ++i) {
            points.push_back(cameraToGlobal.TransformH1(
                nVXCompGeom::cPoint(next() * 4.0f - 2.0f, 2.0f + next() * 20.0f, next() * 4.0f - 2.0f)));
        }
        // With row vectors the leftmost factor applies first: global to camera, camera to clip,
        // then clip to target pixels. Changing the order of the factors would give a different
        // mapping.
        globalToTarget = nVXCompGeom::cOrthogonalTransform::Inverse(cameraToGlobal).AsMatrix() *
                         viewer->ViewDefinition(0).cameraToClip * viewer->ClipToViewTargetSpaceTransform(0);
    }
    cKJAutoRefCount<cViewerRefNode> viewer;
    cKJAutoRefCount<cBenchSurface> surface;
    std::vector<tVector> points;
    tMatrix globalToTarget;
};

// Built on the first call and kept until the process ends. The comma operator makes the
// installation finish before the viewer is constructed.
cScene& Scene() {
    // As in an application: the partitioning support keeps the cached global transforms.
    static cScene* sScene = (InstallPartitioningSupport(), new cScene());
    return *sScene;
}

// ---- RenderScene against an osgViewer frame ----

constexpr uint32_t kColumns = 25;
// 25 columns by 20 rows give the 500 boxes. Both frame benchmarks take their layout from these
// constants, so a change here keeps the two scenes alike.
constexpr uint32_t kRows = 20;
constexpr uint32_t kBoxes = kColumns * kRows;
// Fixed-function OpenGL guarantees at least eight lights, so this fits the slots 0 to 7 used by
// both scenes. cLitShader also uses it as its limit per part.
constexpr uint32_t kLights = 8;
constexpr int kSide = 256;
// Centres are 1 unit apart and a box is 0.6 wide, so neighbours leave a gap of 0.4 and do not
// touch.
constexpr float kHalfBox = 0.3f;

// Box i's centre in camera space (x right, y ahead, z up), all inside the 60-degree view.
tVector BoxCentre(uint32_t i) {
    // The index runs along x first, then up z. Box 27 is column 2 of row 1, so its centre is (-10,
    // 30, -8.5). At depth 30 the view reaches about 17.3 to each side, more than the 12.3 at the
    // outermost box face.
    return tVector(-12.0f + static_cast<float>(i % kColumns), 30.0f, -9.5f + static_cast<float>(i / kColumns));
}

// Light k's position and colour.
tVector LightPosition(uint32_t k) {
    // Each bit of k picks one of two values: bit 0 for x, bit 1 for z, bit 2 for depth. Light 5
    // (binary 101) is at (10, 20, -8). Both depths are less than the 29.7 of the nearest box
    // faces, so the lights shine on the sides that the camera sees.
    const float x = (k & 1) != 0 ? 10.0f : -10.0f;
    const float z = (k & 2) != 0 ? 8.0f : -8.0f;
    return tVector(x, (k & 4) != 0 ? 20.0f : 26.0f, z);
}
nVXGraphic4::cColorRGB LightColour(uint32_t k) {
    // Red repeats every 3 lights and green every 4, so a pair would first recur after 12 and the 8
    // lights all differ. Light 7 has red 0.1 + 0.05 = 0.15 and green 0.08 + 0.09 = 0.17.
    return {0.1f + 0.05f * static_cast<float>(k % 3), 0.08f + 0.03f * static_cast<float>(k % 4), 0.12f};
}
// Shared with the OpenSceneGraph scene as its quadratic attenuation. At distance 10 the divisor is
// 1 + 0.002 * 100 = 1.2, so about 83 percent of the light arrives.
constexpr float kFalloff = 0.002f;

// Sets one fixed-function point light per entry of the part's light list (the colour from RadianceInfo,
// attenuation 1 + falloff d^2), lighting with a white material, then draws the part.
class cLitShader : public cShaderComponentT<cIShader> {
public:
    // Announces one pass. firstPass gets the address of a plain integer, not of real pass data, so
    // the pointer must not be read through.
    cLitShader() {
        mInfo.firstPass = reinterpret_cast<const cShaderRenderPassInfo*>(&mPassToken);
        mInfo.numPasses = 1;
    }
    uint32_t Hash() const override { return 0; }
    // Equality is identity, so two instances do not count as the same shader. The constant Hash
    // agrees with this, since equal objects still hash alike.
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
    // Sets the shared state when the shader becomes current, then this part's lights, ambient and
    // transform, and draws last, once all the state is in place. The method is const, which is why
    // the light total is mutable.
    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        nVXGraphic4::cIDeviceState* state = context->deviceState;
        // State common to all parts is sent once, when this shader takes over from another. Code
        // that changes lighting, culling, vertex colour or texture stage 0 without also changing
        // currentShader would leave its settings in force for the next part.
        if (context->currentShader != this) {
            context->currentShader = this;
            ++context->shaderChanges;
            nVXGraphic4::cFFLightingState lighting;
            lighting.lighting = true;
            lighting.normalizeNormals = true;
            state->SetStateObject(lighting);
            nVXGraphic4::cCullModeState culling;
            culling.mode = 0;
            state->SetStateObject(culling);
            nVXGraphic4::cFFPerVertexColorState vertexColours;
            vertexColours.enabled = false;
            state->SetStateObject(vertexColours);
            state->SetStateObject(nVXGraphic4::cFFMaterial());
            // The cast is unchecked, so this shader works on a cDeviceDX device and no other.
            // Stage 0 then passes on its first argument, the interpolated lit colour, and leaves
            // any texture out of the result.
            IDirect3DDevice9* d3d = static_cast<nVXGraphic4::cDeviceDX*>(context->device)->Direct3DDevice();
            d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        }
        ++context->shaderPasses;
        uint32_t count = 0;
        // A part without a light list counts as having no lights, so the loop does not index a
        // null pointer. Such a part is still drawn, with its ambient light alone.
        const uint32_t total = part.lightList != nullptr ? part.renderShaderContext.TotalLights() : 0;
        for (uint32_t i = 0; i < total && count < kLights; ++i) {
            const cLightInfo* info = part.lightList[i];
            // Null entries, lights without the standard interface and lights that are not point
            // lights are passed over without using up a slot. A list of point, null, point
            // therefore fills slots 0 and 1.
            cIStandardLight* standard = info != nullptr ? info->light->AsIStandardLight() : nullptr;
            if (standard == nullptr || info->type != cILight::kPoint) {
                continue;
            }
            cIStandardLight::cRadianceInfo radiance;
            standard->RadianceInfo(&radiance, part);
            nVXGraphic4::cFFLight light;
            light.index = count++;
            light.type = info->type - 1;
            // The translation of the light-to-camera transform is where the light's origin falls
            // in camera space, so the position does not depend on the part being drawn.
            const tVector& at = info->lightToCamera.Translation();
            for (int k = 0; k < 3; ++k) {
                light.position[k] = at[k];
            }
            light.diffuse[0] = radiance.radiance.r;
            light.diffuse[1] = radiance.radiance.g;
            light.diffuse[2] = radiance.radiance.b;
            light.attenuation[0] = 1.0f;
            light.attenuation[2] = radiance.falloffRate;
            light.range = radiance.range;
            state->SetStateObject(light);
        }
        lightsSet += count;
        // Sent for each part, even with a count of 0. Without it, a part with fewer lights than
        // the one before would still be lit by the leftover slots.
        nVXGraphic4::cFFEnabledLights enabled;
        enabled.count = count;
        part.AmbientIllumination(enabled.ambient);
        state->SetStateObject(enabled);
        state->SetFFModelTransform(*part.transform);
        part.geometry->SetVertexDataStateAndDrawPart(part.partIndex, *context, false, true);
    }
    void PrintDebugInfo(cIVXOStream*, uint32_t) const override {}

    // The fixed-function lights set, over all parts drawn.
    mutable uint64_t lightsSet = 0;

private:
    tShaderInfo mInfo;
    uint32_t mPassToken = 0;
};

// "lit" is handle 1, drawn by the lit shader.
class cLitMaterials : public vx::testing::cTestMaterialManager {
public:
    // A null name or an unknown one gives the null handle, for which ShaderFromHandle returns no
    // shader.
    uint32_t HandleForMaterial(const char* name) override {
        return name != nullptr && std::string(name) == "lit" ? 1 : kNullHandle;
    }
    // Handle 1 is a constant and not a counted resource, so duplicating or releasing it has
    // nothing to record.
    void DuplicateHandle(uint32_t) override {}
    void ReleaseHandle(uint32_t) override {}
    cIShader* ShaderFromHandle(uint32_t handle, const cRenderShaderContext&, bool, uint32_t, uint32_t) override {
        return handle == 1 ? shader.operator->() : nullptr;
    }
    // The manager holds the reference and ShaderFromHandle lends a plain pointer. The member is
    // public so that the benchmark can reset and read lightsSet.
    cKJAutoRefCount<cLitShader> shader{new cLitShader()};

private:
    static constexpr uint32_t kNullHandle = 0xFFFFFFFF;
};

// One object that is both a framework service and the scene-graph system. It supplies the material
// manager, the string pool and the display list; the other managers and parsers are null and the
// list of scenes is empty.
class cRenderSystem : public cKJSystemService, public cISceneGraphSystem {
public:
    cRenderSystem() : cKJSystemService(kServiceID, 200000) {}
    // The scene-graph interface is answered here, with a reference added for the caller. Other
    // ids, and a null out, go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases declare AddRef and Release. Forwarding to the service base gives the object a
    // single count, whichever interface a caller holds.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }
    tSceneSequence Scenes() override {
        return tSceneSequence(new cKJNullRandomAccessIterator<cISceneNode*>(),
                              new cKJNullRandomAccessIterator<cISceneNode*>());
    }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &materials; }
    cITextureManager* TextureManager() override { return nullptr; }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return cStringPool::Instance(); }
    cIDisplayList* DisplayList() override { return list; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    // The display list is given a pointer to this manager. Members are destroyed in reverse order,
    // so declaring materials first lets it outlast the service's own reference to the list.
    cLitMaterials materials;
    cKJAutoRefCount<cDisplayList> list;
};

// The device, the scene-graph service with the real display list, and the scene: made once.
struct cRenderWorld {
    // The first member, so the device is set up before the constructor body runs. The body tests
    // graphics.ready before it builds anything on the device.
    vx::bench::SceneGraphDevice graphics{Director(), kSide, kSide, nVXGraphic4::kDeviceConfigNoPureDevice};
    cKJAutoRefCount<cRenderSystem> system;
    cKJAutoRefCount<cShape> shape;
    cKJAutoRefCount<cSceneNode> scene;
    cKJAutoRefCount<cLooseOctreePartitionNode> octree;
    std::vector<cKJAutoRefCount<cShapeRefNode>> boxes;
    std::vector<cKJAutoRefCount<cLightRefNode>> lights;
    cKJAutoRefCount<cViewerRefNode> viewer;
    // Turns true at the very end of a complete set-up. An early return leaves it false, and
    // BM_RenderScene then reports an error in place of timings.
    bool ready = false;

    // A static inside a function, so it exists when the initializer of graphics calls it and stays
    // alive after that.
    static vx::bench::SceneGraphClassesDirector& Director() {
        static vx::bench::SceneGraphClassesDirector sDirector({GeometryClasses()}, 0x7E5C0D38);
        return sDirector;
    }

    // The order matters: first the device, then the service with its display list and materials,
    // then the partitioning support, and last the nodes that depend on them.
    cRenderWorld() {
        if (!graphics.ready) {
            return;
        }
        system = new cRenderSystem();
        system->list = new cDisplayList();
        system->list->SetMaterialManager(&system->materials);
        system->list->SetDynamicVertexBufferSizesInKB(256, 64);
        graphics.framework->AddSystemService(system);
        // The global cache must name the same manager as the service and the display list, so that
        // a material handle means the same thing wherever it is looked up.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(&system->materials);
        InstallPartitioningSupport();

        // A box of six faces, each with its own normal.
        cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
        cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
        geometry->AddGeometryBuilder(builder);
        builder->Begin(false);
        // The bits of the corner number choose the signs: bit 0 for x, bit 1 for y, bit 2 for z.
        // Corner 5 (binary 101) is (0.3, -0.3, 0.3).
        for (int corner = 0; corner < 8; ++corner) {
            builder->AddPosition(tVector((corner & 1) != 0 ? kHalfBox : -kHalfBox,
                                         (corner & 2) != 0 ? kHalfBox : -kHalfBox,
                                         (corner & 4) != 0 ? kHalfBox : -kHalfBox));
        }
        // Row n of faces belongs to entry n of normals. Face 0 uses corners 0, 2, 6 and 4, which
        // all have bit 0 clear, so it lies at x = -0.3 and its normal is -x. The corners go round
        // the edge of each face, clockwise seen from outside, so a reordered row could cross over
        // itself.
        const int32_t faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        const tVector normals[6] = {tVector(-1, 0, 0), tVector(1, 0, 0), tVector(0, -1, 0),
                                    tVector(0, 1, 0),  tVector(0, 0, -1), tVector(0, 0, 1)};
        for (const tVector& normal : normals) {
            builder->AddNormal(normal);
        }
        // The name ties these polygons to the material: SetMaterialBinding below has to use the
        // same "box".
        builder->SetSubset("box");
        for (int32_t face = 0; face < 6; ++face) {
            // The four corners share one normal index, which keeps the face flat. The eight
            // positions are shared between faces, while the normals are not.
            const int32_t normal[4] = {face, face, face, face};
            builder->BeginPolygon();
            builder->AddPositionIndices(4, faces[face], 0);
            builder->AddNormalIndices(4, normal, 0);
            builder->EndPolygon();
        }
        builder->End();
        shape = new cShape();
        shape->AddGeometry(geometry, 0);
        // "lit" is the one name that cLitMaterials turns into a valid handle. Another name would
        // leave the boxes without a shader.
        shape->SetMaterialBinding("lit", "box");

        scene = new cSceneNode();
        octree = new cLooseOctreePartitionNode();
        octree->Setup(128.0f);
        scene->AddChild(octree);
        const nVXNumerics::cQuaternionf unit(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
        for (uint32_t i = 0; i < kBoxes; ++i) {
            cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
            node->SetTransform(nVXCompGeom::cOrthogonalTransform(BoxCentre(i), unit));
            node->AddShape(shape);
            octree->AddChild(node);
            boxes.push_back(node);
        }
        for (uint32_t k = 0; k < kLights; ++k) {
            // The smart pointer keeps the light alive while the raw one sets its properties, until
            // the node takes it. If no point light is made, the cast gives null and the
            // constructor stops with ready still false.
            cKJAutoRefCount<cILight> made;
            VXCOM()->GetClassObject(cPointLight::kCLSID, cILight::kIID, made.AsPPVoidParam());
            auto* light = dynamic_cast<cPointLight*>(made.operator->());
            if (light == nullptr) {
                return;
            }
            light->SetDiffuseScale(1.0f);
            light->SetColor(LightColour(k));
            light->SetFalloffRate(kFalloff);
            // Last: the radiant properties above set the range from the radiance cutoff.
            light->SetRange(100.0f);
            cKJAutoRefCount<cLightRefNode> node(new cLightRefNode());
            node->SetLight(light);
            node->SetTranslation(LightPosition(k));
            // Lights and viewer are children of the scene itself; the boxes alone are filed in the
            // octree.
            scene->AddChild(node);
            lights.push_back(node);
        }
        // Not given a position, an orientation or a target surface, unlike the viewer in cScene.
        // It keeps its defaults, and box and light positions can be written directly in camera
        // space.
        viewer = new cViewerRefNode();
        viewer->SetNumberOfViews(1);
        cIViewerRefNodeBase::cClearValues clear;
        clear.flags = 3;
        // The first element is alpha and the other three are the grey. 0.125 * 255 = 31.875 rounds
        // to 32, the 0x20 that DrawnPixels takes as background, so the two must change together.
        clear.color[0] = 1.0f;
        clear.color[1] = clear.color[2] = clear.color[3] = 0.125f;
        clear.z = 1.0f;
        viewer->SetClearValues(clear);
        scene->AddChild(viewer);
        // Runs once, after all the nodes are in place. The scene stays still from here on, so the
        // timed frames do not include moving nodes within the octree.
        scene->UpdatePartitioning();
        ready = system->list->BuffersReady();
    }
};

// Built on the first call and never destroyed. A failed set-up is also kept, so later calls find
// ready false and do not try again.
cRenderWorld& RenderWorld() {
    static auto* sWorld = new cRenderWorld();
    return *sWorld;
}

// What the current colour buffer shows: the pixels that differ from the clear colour (the boxes drawn) and
// their mean channel value (how brightly the lights reach them).
struct cDrawn {
    double pixels = 0;
    double brightness = 0;
};
// Reads back the whole 256 x 256 image, so the context that was drawn to must be current. Four
// bytes per pixel make rows of 1024 bytes, which fit OpenGL's default row alignment without
// padding.
cDrawn DrawnPixels() {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    cDrawn drawn;
    double sum = 0;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // A pixel counts as drawn if one of its three channels differs from the background; alpha
        // is ignored. A drawn pixel of (60, 90, 30) adds 60 to the sum. A box pixel that happened
        // to be exactly the clear grey would be missed.
        if (pixels[i] != 0x20 || pixels[i + 1] != 0x20 || pixels[i + 2] != 0x20) {
            drawn.pixels += 1;
            sum += (pixels[i] + pixels[i + 1] + pixels[i + 2]) / 3.0;
        }
    }
    // An image with nothing drawn gives brightness 0 and not 0 / 0.
    drawn.brightness = drawn.pixels > 0 ? sum / drawn.pixels : 0;
    return drawn;
}

void BM_RenderScene(benchmark::State& state) {
    cRenderWorld& world = RenderWorld();
    if (!world.ready) {
        state.SkipWithError("no device or scene: run under xvfb-run -a");
        return;
    }
    // The library may call this function several times with growing iteration counts, while the
    // world is kept between calls. Both totals are therefore cleared here, or the averages below
    // would include earlier runs.
    world.system->list->Statistics(true);
    world.system->materials.shader->lightsSet = 0;
    for (auto _ : state) {
        world.system->list->NextFrame(0.0f);
        world.viewer->RenderScene();
        // Waits until the drawing is complete, so the time includes rendering and not just the
        // queuing of commands.
        glFinish();
    }
    const cIDisplayList::tDisplayListStatistics statistics = world.system->list->Statistics(true);
    // Read after the timed loop, so the slow readback is not measured. The two figures let a
    // reader check that both frame benchmarks draw about the same picture.
    const cDrawn drawn = DrawnPixels();
    state.counters["drawn"] = drawn.pixels;
    state.counters["brightness"] = drawn.brightness;
    state.counters["parts"] = static_cast<double>(statistics.partsRendered) / static_cast<double>(state.iterations());
    state.counters["lights"] =
        static_cast<double>(statistics.lightsGathered) / static_cast<double>(state.iterations());
    // Both totals cover all the frames, so the frame count cancels out and the result is the mean
    // number of lights set per part. The "lights" counter, in contrast, is per frame.
    state.counters["partLights"] = static_cast<double>(world.system->materials.shader->lightsSet) /
                                   static_cast<double>(statistics.partsRendered);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBoxes);
}
BENCHMARK(BM_RenderScene)->Unit(benchmark::kMicrosecond);

// Ends each frame's drawing with glFinish, as the first benchmark does; counts the drawn pixels when asked.
struct cFinish : osg::Camera::DrawCallback {
    void operator()(osg::RenderInfo&) const override {
        glFinish();
        // A one-shot request: it is cleared after a single readback, so later frames do no extra
        // work. The readback happens here because the context is sure to be current inside the
        // draw callback.
        if (count) {
            drawn = DrawnPixels();
            count = false;
        }
    }
    mutable bool count = false;
    mutable cDrawn drawn;
};

// The same boxes and lights for OpenSceneGraph, whose camera looks down -z with y up: camera (x, y, z)
// becomes osg (x, z, -y).
osg::Vec3 OsgPoint(const tVector& p) { return osg::Vec3(p[0], p[2], -p[1]); }

// Builds one box geometry and hangs it under 500 transforms, next to eight light sources. All the
// state is set on the root, so the boxes inherit it.
osg::ref_ptr<osg::Group> OsgScene() {
    osg::ref_ptr<osg::Geometry> box = new osg::Geometry();
    box->setUseVertexBufferObjects(true);
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
    osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array();
    osg::ref_ptr<osg::DrawElementsUShort> triangles = new osg::DrawElementsUShort(GL_TRIANGLES);
    const int faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
    const tVector faceNormals[6] = {tVector(-1, 0, 0), tVector(1, 0, 0), tVector(0, -1, 0),
                                    tVector(0, 1, 0),  tVector(0, 0, -1), tVector(0, 0, 1)};
    // Normals are bound per vertex, so corners cannot be shared between faces: 6 faces of 4
    // corners give 24 vertices. OsgPoint is a pure rotation, which makes it right for normals as
    // well as positions and keeps the winding.
    for (int face = 0; face < 6; ++face) {
        const auto first = static_cast<uint16_t>(vertices->size());
        for (int corner : faces[face]) {
            vertices->push_back(OsgPoint(tVector((corner & 1) != 0 ? kHalfBox : -kHalfBox,
                                                 (corner & 2) != 0 ? kHalfBox : -kHalfBox,
                                                 (corner & 4) != 0 ? kHalfBox : -kHalfBox)));
            normals->push_back(OsgPoint(faceNormals[face]));
        }
        // Splits the quad into two triangles along its first diagonal. For face 2, first is 8 and
        // the indices are 8, 9, 10 and 8, 10, 11.
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) {
            triangles->push_back(static_cast<uint16_t>(first + k));
        }
    }
    box->setVertexArray(vertices);
    box->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    box->addPrimitiveSet(triangles);
    osg::ref_ptr<osg::Geode> geode = new osg::Geode();
    geode->addDrawable(box);

    osg::ref_ptr<osg::Group> root = new osg::Group();
    osg::StateSet* states = root->getOrCreateStateSet();
    states->setMode(GL_LIGHTING, osg::StateAttribute::ON);
    states->setMode(GL_CULL_FACE, osg::StateAttribute::OFF);
    states->setMode(GL_NORMALIZE, osg::StateAttribute::ON);
    osg::ref_ptr<osg::Material> material = new osg::Material();
    material->setDiffuse(osg::Material::FRONT_AND_BACK, osg::Vec4(1, 1, 1, 1));
    material->setAmbient(osg::Material::FRONT_AND_BACK, osg::Vec4(1, 1, 1, 1));
    states->setAttributeAndModes(material);
    // No ambient term: the scene has no ambient light.
    osg::ref_ptr<osg::LightModel> model = new osg::LightModel();
    model->setAmbientIntensity(osg::Vec4(0, 0, 0, 1));
    states->setAttributeAndModes(model);
    for (uint32_t k = 0; k < kLights; ++k) {
        osg::ref_ptr<osg::Light> light = new osg::Light(static_cast<int>(k));
        const osg::Vec3 at = OsgPoint(LightPosition(k));
        // The w of 1 makes this a point light at that position; with 0 OpenGL would treat it as a
        // direction.
        light->setPosition(osg::Vec4(at, 1.0f));
        const nVXGraphic4::cColorRGB colour = LightColour(k);
        light->setDiffuse(osg::Vec4(colour.r, colour.g, colour.b, 1.0f));
        // OpenSceneGraph lights start with small ambient and specular terms. Setting them to zero
        // leaves diffuse light alone, to match what cLitShader sends.
        light->setAmbient(osg::Vec4(0, 0, 0, 1));
        light->setSpecular(osg::Vec4(0, 0, 0, 1));
        light->setConstantAttenuation(1.0f);
        light->setQuadraticAttenuation(kFalloff);
        osg::ref_ptr<osg::LightSource> source = new osg::LightSource();
        source->setLight(light);
        source->setLocalStateSetModes(osg::StateAttribute::ON);
        // The boxes are siblings of the light sources, not their children. Switching each light on
        // in the root's state is what makes it reach them.
        source->setStateSetModes(*states, osg::StateAttribute::ON);
        root->addChild(source);
    }
    for (uint32_t i = 0; i < kBoxes; ++i) {
        osg::ref_ptr<osg::MatrixTransform> transform =
            new osg::MatrixTransform(osg::Matrix::translate(OsgPoint(BoxCentre(i))));
        transform->addChild(geode);
        root->addChild(transform);
    }
    return root;
}

void BM_OsgViewerFrame(benchmark::State& state) {
    osg::ref_ptr<osg::GraphicsContext::Traits> traits = new osg::GraphicsContext::Traits();
    traits->width = kSide;
    traits->height = kSide;
    traits->pbuffer = true;
    // With a single buffer the finished image stays where glReadPixels looks for it, and no swap
    // is involved.
    traits->doubleBuffer = false;
    traits->depth = 24;
    traits->readDISPLAY();
    traits->setUndefinedScreenDetailsToDefaultScreen();
    osg::ref_ptr<osg::GraphicsContext> context = osg::GraphicsContext::createGraphicsContext(traits);
    // Creation returns null when no display can be reached, so this is the place where a run
    // without an X server ends.
    if (context == nullptr) {
        state.SkipWithError("no pbuffer: run under xvfb-run -a");
        return;
    }
    osgViewer::Viewer viewer;
    // Drawing then happens on the calling thread, so the results in cFinish are complete when
    // frame() returns and need no locking.
    viewer.setThreadingModel(osgViewer::Viewer::SingleThreaded);
    viewer.setSceneData(OsgScene());
    osg::Camera* camera = viewer.getCamera();
    camera->setGraphicsContext(context);
    camera->setViewport(0, 0, kSide, kSide);
    // The same grey as in the first benchmark, since DrawnPixels compares against that value.
    camera->setClearColor(osg::Vec4(0.125f, 0.125f, 0.125f, 1.0f));
    // The viewer's default view: 60 degrees, near 1, far 100, looking along camera y.
    camera->setProjectionMatrixAsPerspective(60.0, 1.0, 1.0, 100.0);
    // By default OpenSceneGraph fits the near and far planes to the scene in each cull. That would
    // replace the planes set above and add work to the frame.
    camera->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // The identity puts the camera at the origin looking down -z, which is where OsgPoint maps the
    // direction ahead.
    camera->setViewMatrix(osg::Matrix::identity());
    osg::ref_ptr<cFinish> finish = new cFinish();
    camera->setFinalDrawCallback(finish);
    // The viewer would otherwise add a headlight of its own, which would brighten the boxes and
    // compete for a light slot.
    viewer.setLightingMode(osg::View::NO_LIGHT);
    // Opens the context before the loop, so that this set-up is not timed.
    viewer.realize();
    for (auto _ : state) {
        // Calls frame() and not run(), because run() installs a trackball manipulator when there
        // is none, and that would overwrite the view matrix.
        viewer.frame();
    }
    // One more frame after the timed ones does the pixel count, so the readback stays out of the
    // measurement.
    finish->count = true;
    viewer.frame();
    state.counters["drawn"] = finish->drawn.pixels;
    state.counters["brightness"] = finish->drawn.brightness;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBoxes);
}
BENCHMARK(BM_OsgViewerFrame)->Unit(benchmark::kMicrosecond);

// ---- ProjectToViewTargetSpace ----

void BM_ProjectToViewTargetSpace(benchmark::State& state) {
    cScene& scene = Scene();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const tVector& point : scene.points) {
            // Goes through the viewer's public call for each point, including whatever it does to
            // find the view's transforms. The distance to BM_BareMatrixProduct is the cost of that
            // path.
            const tVector pixel = scene.viewer->ProjectToViewTargetSpace(point, 0);
            sum += pixel[0] + pixel[1] + pixel[2];
        }
        // The sum uses all three components, and handing it over here stops the compiler from
        // dropping the loop as unused work.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_ProjectToViewTargetSpace)->Unit(benchmark::kMicrosecond);

void BM_BareMatrixProduct(benchmark::State& state) {
    cScene& scene = Scene();
    // Each group of four elements yields one output: 0 to 3 give x, 4 to 7 y, 8 to 11 z and 12 to
    // 15 w. The last element of a group is the translation part, so the point (0, 0, 0) has x =
    // e[3] / e[15].
    const float* e = scene.globalToTarget.Elements();
    for (auto _ : state) {
        float sum = 0.0f;
        for (const tVector& p : scene.points) {
            // One division gives 1 / w, which then scales the three components, so each point
            // costs one divide and not three. The depths chosen in cScene keep w away from zero.
            const float r = 1.0f / (e[12] * p[0] + e[13] * p[1] + e[14] * p[2] + e[15]);
            const float x = (e[0] * p[0] + e[1] * p[1] + e[2] * p[2] + e[3]) * r;
            const float y = (e[4] * p[0] + e[5] * p[1] + e[6] * p[2] + e[7]) * r;
            const float z = (e[8] * p[0] + e[9] * p[1] + e[10] * p[2] + e[11]) * r;
            sum += x + y + z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPoints);
}
BENCHMARK(BM_BareMatrixProduct)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
