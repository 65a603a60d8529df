// The display list in one run, on one device of the emulation (llvmpipe, one OpenGL context):
// - BM_DisplayListFrame: a view of 2,000 parts (one quad each, of one geometry node) gathered, sorted and
//   drawn by a fixed-function test shader through the default strategy, frame after frame;
// - BM_GeometryNodeFrame: the same parts through the node's render face alone, without the display list
//   (the floor of the first: what the emulation costs per draw);
// - BM_GLFrame: the same 2,000 quads drawn by a bare OpenGL loop in the same context (the vertex pointers
//   moved to each part's first vertex, then glDrawElements), the peer of the first;
// - BM_DisplayListGatherSort: 2,000 renderables of one part each (frustum-culled, half of them alpha-sorted,
//   the opaque ones over four shaders) reported, gathered and sorted with "perfRenderParts" off;
// - BM_OsgCullSort: OpenSceneGraph 3.6's CullVisitor over 2,000 drawables under their own transforms (the
//   same boxes, half in the depth-sorted transparent bin, the others over four state sets), then the
//   render stage's sort of its state-sorted and depth-sorted bins, the peer of the third.
// Every frame of the drawing pair ends with glFinish. Needs a display: run under xvfb-run -a.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <osg/BlendFunc>
#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/Viewport>
#include <osg/ref_ptr>
#include <osgUtil/CullVisitor>
#include <osgUtil/RenderStage>
#include <osgUtil/StateGraph>

#include "bench/VXBenchSceneGraphDevice.h"
#include "d3demu/D3DBuffers.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGRenderStrategy.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXTestMaterialManager.h"

using namespace nVXGraphic4;
using namespace nVXSceneGraph;

namespace {

// Should stay a multiple of kGrid, since Build divides the two to get the rows. At four vertices a
// quad this makes 8,000 vertices, well within the 16-bit indices that GLParts reads.
constexpr uint32_t kParts = 2000;
constexpr uint32_t kGrid = 50; // 50 x 40 quads
constexpr int kSide = 256;

// Draws a part by fixed function from the geometry's own vertex data; on a change of shader it sets the
// state (no lighting, no culling, the diffuse colour).
class cBenchShader : public cShaderComponentT<cIShader> {
public:
    // The pass pointer is just the address of this shader's own mPassToken: it is not null and
    // differs from shader to shader, but there is no pass record behind it to read.
    explicit cBenchShader(int32_t layer) {
        mInfo.firstPass = reinterpret_cast<const cShaderRenderPassInfo*>(&mPassToken);
        mInfo.layer = layer;
        mInfo.numPasses = 1;
    }
    // One hash for all shaders is valid, because equal objects still hash alike. IsEqualTo goes by
    // identity, so the four opaque shaders stay distinct although they draw the same way.
    uint32_t Hash() const override { return 0; }
    bool IsEqualTo(const cIShaderComponent* other) const override { return other == this; }
    bool Initialize(cIDevice*, const cShaderInitData&, const cValidationVertexBuffers&,
                    const cRenderShaderContext&, bool) override {
        return true;
    }
    const tShaderInfo* ShaderInfo() const override { return &mInfo; }
    bool SupportsRenderShaderContext(const cRenderShaderContext&, const cRenderShaderContext&,
                                     const cValidationVertexBuffers&, cIDevice*) const override {
        return true;
    }
    void RenderPart(cRenderContext* context, const cGeomPartRenderInfo& part) const override {
        // State is set when the shader changes, not per part. With one shader on all 2,000 parts
        // and one context, this block runs for the first part and the others go straight to the
        // draw.
        if (context->currentShader != this) {
            context->currentShader = this;
            ++context->shaderChanges;
            cFFLightingState lighting;
            lighting.lighting = false;
            context->deviceState->SetStateObject(lighting);
            cCullModeState culling;
            culling.mode = 0;
            context->deviceState->SetStateObject(culling);
            // The texture stage is set on Direct3D itself, past the device state object.
            // SELECTARG1 with DIFFUSE passes the vertex colour through, so no texture is needed.
            IDirect3DDevice9* d3d = static_cast<cDeviceDX*>(context->device)->Direct3DDevice();
            d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        }
        ++context->shaderPasses;
        // The last two arguments, false and true, are the ones BM_GeometryNodeFrame uses with {0,
        // 1}, which makes that run the floor of this one.
        part.geometry->SetVertexDataStateAndDrawPart(part.partIndex, *context, false, true);
    }
    void PrintDebugInfo(cIVXOStream*, uint32_t) const override {}

private:
    tShaderInfo mInfo;
    uint32_t mPassToken = 0;
};

class cBenchMaterialManager : public vx::testing::cTestMaterialManager {
public:
    cIShader* ShaderFromHandle(uint32_t handle, const cRenderShaderContext&, bool, uint32_t,
                               uint32_t) override {
        // An unknown handle gives null. The pointer returned is borrowed; the map keeps the
        // reference, so an entry must stay while parts that use it are being drawn.
        const auto found = shaders.find(handle);
        return found != shaders.end() ? static_cast<cIShader*>(found->second.operator->()) : nullptr;
    }
    std::map<uint32_t, cKJAutoRefCount<cBenchShader>> shaders;
};

// A renderable that hands its geometry to the display list when asked.
class cBenchRenderable : public cRenderableNodeT<cIRenderableNode, cRenderableNodeImpl> {
public:
    uint32_t AddRef() override { return cRenderableNodeT::AddRef(); }
    uint32_t Release() override { return cRenderableNodeT::Release(); }
    // Leaves the output pointer untouched, so a renderable of this class cannot be used where a
    // copy is expected.
    void Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const override {}
    void AddSelfToDisplayList(const cRenderQueryContext&, uint8_t) override {}
    void AddElementsToDisplayList(const cRenderQueryContext& context, uint8_t) override {
        // The cast is unchecked: the context passed in must really be a cRenderContextEx with its
        // displayList set.
        static_cast<const cRenderContextEx&>(context).displayList->AddGeometry(
            geometry, flags, handles.data(), nullptr, nullptr, nullptr, nullptr, firstIndex);
    }
    // Not owned: the geometry has to outlive the renderable.
    cIGeometryRender* geometry = nullptr;
    uint32_t flags = 0;
    // One shader handle for each part of the geometry: kParts entries for the node, a single entry
    // for a box. The display list gets the bare data pointer, without a length.
    std::vector<uint32_t> handles;
    uint32_t firstIndex = 0;
};

// A geometry of one part with a box, that draws nothing (the gathering pair).
class cBoxGeometry : public cIGeometryRender {
public:
    // The geometry and its single part share one box, so culling by either gives the same answer.
    explicit cBoxGeometry(const nVXCompGeom::cBoundingBox& box) {
        mInfo.numParts = 1;
        mInfo.bounds = box;
        mPart.bounds = box;
        mPart.alphaSortHint = 0;
    }
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The count is constant and Release never deletes. The lifetime belongs to the unique_ptr that
    // holds the geometry, whatever references others take or drop.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CreateVertexDataForHWVP(bool) override { return true; }
    const cGeomInfo* Info() const override { return &mInfo; }
    // The index is ignored, as there is one part.
    const cGeomPartInfo* PartInfo(uint32_t) const override { return &mPart; }
    int32_t ProcessPartVertices(uint32_t, const cRenderContext&, cIVertexDeclaration*, bool) override {
        return 0;
    }
    void DrawPart(uint32_t, const cRenderContext&, uint32_t) override {}
    uint32_t SetVertexDataStateAndDrawPart(uint32_t, const cRenderContext&, bool, bool) override { return 0; }

private:
    cGeomInfo mInfo;
    cGeomPartInfo mPart;
};

// The graphics module with a windowed device, the string pool, a node of kParts quads and a display list
// with its material manager; made once.
struct Module {
    // A device that is not pure offers the software vertex processing the parts are drawn with.
    vx::bench::SceneGraphDevice graphics{Director(), kSide, kSide, kDeviceConfigNoPureDevice};
    cKJAutoRefCount<cGeometryNode> node;
    cKJAutoRefCount<cIndexedMeshBuilder> builder;
    cKJAutoRefCount<cDisplayList> list;
    cKJAutoRefCount<cBenchMaterialManager> manager;
    // Stays false when the device failed or the node came out with the wrong number of parts; the
    // benchmarks that use the module then skip.
    bool ready = false;

    Module() {
        if (!graphics.ready) {
            return;
        }
        node = new cGeometryNode();
        builder = new cIndexedMeshBuilder();
        // The builder is attached to the node before Build runs, because its Begin to End sequence
        // is what fills the node.
        node->AddGeometryBuilder(builder);
        Build();
        list = new cDisplayList();
        manager = new cBenchMaterialManager();
        // Handles 1 to 4 are shaders on layer 0; handle 5 is on layer 1 and serves the
        // alpha-sorted half of the gathering run.
        for (uint32_t handle = 1; handle <= 5; ++handle) {
            manager->shaders[handle] = new cBenchShader(handle == 5 ? 1 : 0);
        }
        list->SetMaterialManager(manager);
        list->SetDynamicVertexBufferSizesInKB(600, 100);
        // The part count proves that every quad became a part of its own. Merged quads would mean
        // fewer draws and a comparison of unequal work.
        ready = node->Info()->numParts == kParts && list->BuffersReady();
    }

    static vx::bench::SceneGraphClassesDirector& Director() {
        // A function-local static is made on the first call. That call comes from the initializer
        // of graphics, so the class director exists before the device that uses it.
        static vx::bench::SceneGraphClassesDirector sDirector({GeometryClasses()}, 0x7E5C0D37);
        return sDirector;
    }

    cDeviceDX* Device() const { return graphics.Device(); }

    // Lays the quads out directly in clip space, which is why the frame benchmark can use an
    // identity matrix. A cell is 2/50 = 0.04 wide and 2/40 = 0.05 high; quad 51 is in column 1 of
    // row 1 and starts at (-0.96, -0.95).
    void Build() {
        using tVector3 = nVXNumerics::cVector3f;
        builder->Begin(false);
        const uint32_t rows = kParts / kGrid;
        const float w = 2.0f / kGrid;
        const float h = 2.0f / static_cast<float>(rows);
        for (uint32_t q = 0; q < kParts; ++q) {
            const float x = -1.0f + w * static_cast<float>(q % kGrid);
            const float y = -1.0f + h * static_cast<float>(q / kGrid);
            builder->AddPosition(tVector3(x, y, 0.5f));
            // A quad covers 0.9 of its cell in both directions, so neighbours do not touch.
            builder->AddPosition(tVector3(x + w * 0.9f, y, 0.5f));
            builder->AddPosition(tVector3(x + w * 0.9f, y + h * 0.9f, 0.5f));
            builder->AddPosition(tVector3(x, y + h * 0.9f, 0.5f));
            // One opaque colour per quad. The divisors are the largest remainders, which keeps the
            // channels within 0 to 1: quad 8 gets 1/6, 3/4 and 2/2.
            builder->AddColor(cColorARGB(1.0f, static_cast<float>(q % 7) / 6.0f,
                                         static_cast<float>(q % 5) / 4.0f, static_cast<float>(q % 3) / 2.0f),
                              0);
        }
        for (uint32_t q = 0; q < kParts; ++q) {
            // A subset name of its own is what makes the quad a separate part; the constructor
            // checks the outcome.
            builder->SetSubset(("quad" + std::to_string(q)).c_str());
            builder->BeginPolygon();
            // Positions were added four to a quad in the loop above, so quad 2 owns 8 to 11. Both
            // loops must keep the same order.
            const int32_t corners[4] = {static_cast<int32_t>(4 * q), static_cast<int32_t>(4 * q + 1),
                                        static_cast<int32_t>(4 * q + 2), static_cast<int32_t>(4 * q + 3)};
            builder->AddPositionIndices(4, corners, 0);
            // The colour index is q and not 4 * q, because colours were added once per quad.
            builder->AddColorIndex(static_cast<int32_t>(q), 0);
            builder->EndPolygon();
        }
        builder->End();
    }

    // Sets the same state as cBenchShader does on a shader change. The runs that draw without that
    // shader depend on it, and calling it before each timed loop keeps an earlier benchmark's
    // state out of the result.
    void Prepare() {
        cIDeviceState* state = Device()->AsIDeviceState();
        cFFLightingState lighting;
        lighting.lighting = false;
        state->SetStateObject(lighting);
        cCullModeState culling;
        culling.mode = 0;
        state->SetStateObject(culling);
        IDirect3DDevice9* d3d = Device()->Direct3DDevice();
        d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    }
};

Module& TheModule() {
    // Never deleted, so the device is not torn down among the other statics when the program
    // exits.
    static auto* module = new Module();
    return *module;
}

const nVXNumerics::cSqMatrix4f kIdentity = nVXNumerics::cSqMatrixCreate<4>::Identity();

// The camera transform is the identity in both uses, so camera space is world space, and the clip
// matrix alone tells the views apart: the identity for the quads, a perspective for the boxes.
void OpenView(cDisplayList* list, const nVXNumerics::cSqMatrix4f& cameraToClip) {
    list->BeginView(nullptr, nVXNumerics::cVector2f(0.0f, 0.0f), nVXNumerics::cVector2f(1.0f, 1.0f),
                    nVXNumerics::cVector2f(0.0f, 1.0f), nVXCompGeom::cAffineTransform(), cameraToClip,
                    kIdentity);
}

void BM_DisplayListFrame(benchmark::State& state) {
    Module& module = TheModule();
    if (!module.ready) {
        state.SkipWithError("no device or node: run under xvfb-run -a");
        return;
    }
    module.Prepare();
    cKJAutoRefCount<cBenchRenderable> renderable(new cBenchRenderable());
    renderable->geometry = module.node->AsIGeometryRender();
    // No frustum culling flag here: all parts must reach the draw for the count to match the
    // peers.
    renderable->flags = cDisplayList::kGeomNoLighting;
    // Every part uses handle 1, so a frame has no changes between shaders.
    renderable->handles.assign(kParts, 1);
    const nVXCompGeom::cBoundingBox box(nVXCompGeom::cPoint(-1, -1, 0), nVXCompGeom::cPoint(1, 1, 1));
    // Set explicitly, since the module is shared and the gathering benchmark switches this off for
    // its own loop.
    module.list->mRenderParts = true;
    // Drops the counts of earlier runs. The parts counter below divides by this run's iterations
    // and would come out too high if older frames were still included.
    module.list->Statistics(true);
    for (auto _ : state) {
        // The calls must nest in this order: the renderable is added between opening and ending
        // the view, and the view lies within the scene.
        module.list->NextFrame(0.0f);
        module.list->BeginRenderScene();
        OpenView(module.list, kIdentity);
        module.list->AddRenderable(renderable, nVXCompGeom::cAffineTransform(), box, 63);
        module.list->EndView(0, nullptr, 0);
        module.list->EndRenderScene();
        // Waits until the drawing is done. Without it a frame would be timed by how fast its
        // commands are queued, and the work would spill into later frames.
        glFinish();
    }
    // Read after the loop, so the counts cover all iterations; 4,000 parts over 2 iterations, for
    // example, give 2,000 per frame.
    const cIDisplayList::tDisplayListStatistics statistics = module.list->Statistics(true);
    state.counters["parts"] =
        static_cast<double>(statistics.partsRendered) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_DisplayListFrame)->Unit(benchmark::kMicrosecond);

// The floor of the first pair on the device: the 2,000 parts drawn through the node's render face alone.
void BM_GeometryNodeFrame(benchmark::State& state) {
    Module& module = TheModule();
    if (!module.ready) {
        state.SkipWithError("no device or node: run under xvfb-run -a");
        return;
    }
    cDeviceDX* device = module.Device();
    module.Prepare();
    // Hardware vertex data is created just for the runs that ask for it, and before the timed
    // loop, so its cost is not part of the frame.
    if (state.range(0) != 0 && !module.node->CreateVertexDataForHWVP(true)) {
        state.SkipWithError("no hardware vertex data");
        return;
    }
    // Device and device state are filled in by hand, as there is no display list here to supply
    // the context.
    cRenderContext context;
    context.device = device;
    context.deviceState = device->AsIDeviceState();
    for (auto _ : state) {
        device->BeginRender();
        for (uint32_t part = 0; part < kParts; ++part) {
            module.node->SetVertexDataStateAndDrawPart(part, context, state.range(0) != 0,
                                                       state.range(1) != 0);
        }
        device->EndRender();
        glFinish();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
// Arguments: hardware vertex data, with stream 1 (the display-list frame draws as {0, 1}).
BENCHMARK(BM_GeometryNodeFrame)->Args({0, 1})->Args({1, 0})->Unit(benchmark::kMicrosecond);

// Finds the memory, stride and offsets behind the node's buffers, so that the bare loop reads the
// very vertices and indices that the node draws.
struct GLParts {
    GLuint vertexBuffer = 0;
    const uint8_t* vertexMemory = nullptr;
    const uint16_t* indices = nullptr;
    GLsizei stride = 0;
    uintptr_t positionOffset = 0;
    uintptr_t colourOffset = 0;
    bool ready = false;

    explicit GLParts(Module& module) {
        void* out = nullptr;
        module.node->Stream0Array()->QueryInterface(nArrayKind::tVertex::kBufferIID, &out);
        // A null result of the query stays null through both casts, and a buffer of another class
        // also ends as null. One test below covers the two cases.
        auto* vertices = dynamic_cast<IDirect3DVertexBuffer_Mac*>(static_cast<IDirect3DVertexBuffer9*>(out));
        // Cleared before each query, so that a failed one cannot pass off the previous interface
        // as its own result.
        out = nullptr;
        module.node->IndexArray()->QueryInterface(nArrayKind::tIndex::kBufferIID, &out);
        auto* indexBuffer = dynamic_cast<IDirect3DIndexBuffer_Mac*>(static_cast<IDirect3DIndexBuffer9*>(out));
        // The layout of part 0 is used for all parts, so this holds as long as they share one
        // declaration and one stride.
        const cGeometryNode::cGeomPartInfoEx& first = module.node->Parts()[0];
        out = nullptr;
        first.swDeclaration->QueryInterface(0x8B448B4C, &out);
        auto* declaration =
            dynamic_cast<IDirect3DVertexDeclaration_Mac*>(static_cast<IDirect3DVertexDeclaration9*>(out));
        if (vertices == nullptr || indexBuffer == nullptr || declaration == nullptr) {
            return;
        }
        vertexBuffer = vertices->MacBufferObject();
        // With a buffer object the base is null, and the pointers given to GL become offsets into
        // that buffer. Without one they are plain addresses in memory.
        vertexMemory = vertexBuffer != 0 ? nullptr : vertices->MacData();
        indices = reinterpret_cast<const uint16_t*>(indexBuffer->MacData());
        stride = static_cast<GLsizei>(first.stride0);
        // Found elements are tracked by flags, because an offset of 0 is valid and cannot mean
        // missing.
        bool position = false;
        bool colour = false;
        for (const D3DVERTEXELEMENT9& element : declaration->MacElements()) {
            if (element.Stream == 0 && element.Usage == D3DDECLUSAGE_POSITION) {
                positionOffset = element.Offset;
                position = true;
            } else if (element.Stream == 0 && element.Usage == D3DDECLUSAGE_COLOR) {
                colourOffset = element.Offset;
                colour = true;
            }
        }
        ready = position && colour;
    }

    // Moves both arrays to a part's first vertex: with a stride of 16, base vertex 8 gives byte
    // 128. GL ties each pointer to the array buffer bound at the time of the call, so that buffer
    // must be bound first.
    void Point(uint32_t baseVertex) const {
        const uint8_t* base = vertexMemory + static_cast<size_t>(baseVertex) * static_cast<size_t>(stride);
        glVertexPointer(3, GL_FLOAT, stride, base + positionOffset);
        // GL_BGRA matches the byte order of a Direct3D colour in little-endian memory; a plain 4
        // would swap red and blue.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + colourOffset);
    }
};

void BM_GLFrame(benchmark::State& state) {
    Module& module = TheModule();
    if (!module.ready) {
        state.SkipWithError("no device or node: run under xvfb-run -a");
        return;
    }
    GLParts gl(module);
    if (!gl.ready) {
        state.SkipWithError("the node's buffers are not the emulation's");
        return;
    }
    cDeviceDX* device = module.Device();
    module.Prepare();
    cRenderContext context;
    context.device = device;
    context.deviceState = device->AsIDeviceState();
    device->BeginRender();
    // One part is drawn through the node before timing, so that the emulation pushes its state
    // into GL. The bare loop sets no shading or transform state and draws with what this leaves.
    module.node->SetVertexDataStateAndDrawPart(0, context, false, true);
    device->EndRender();
    glFinish();
    // Saves the vertex array state that the emulation left, to be put back after the loop for the
    // benchmarks that follow.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
    // With no element buffer bound, the last argument of glDrawElements is read as an address,
    // which is what gl.indices holds.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // An enabled normal array would be fetched through whatever pointer was set last, outside the
    // layout used here.
    glDisableClientState(GL_NORMAL_ARRAY);
    for (auto _ : state) {
        for (uint32_t part = 0; part < kParts; ++part) {
            const cGeometryNode::cGeomPartInfoEx& info = module.node->Parts()[part];
            gl.Point(info.baseVertex);
            // The count is in indices: two triangles make 6. The start is added to a uint16_t
            // pointer, so startIndex counts indices and not bytes. Indices are relative to the
            // base vertex set just before.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * info.numPrimitives), GL_UNSIGNED_SHORT,
                           gl.indices + info.startIndex);
        }
        glFinish();
    }
    glPopClientAttrib();
    // Comes after the pop, so that restoring the client state cannot bring an earlier binding
    // back.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_GLFrame)->Unit(benchmark::kMicrosecond);

// The boxes of the gathering pair: a 50 x 40 grid in front of the camera (camera space: y ahead, z up),
// a few outside the frustum at the rim.
nVXCompGeom::cBoundingBox BoxAt(uint32_t i) {
    // Boxes are 1 wide at a spacing of 1.05. Columns start from x = -26 up to 25.45 and rows from
    // z = -21 up to 19.95. Box 51 starts at (-24.95, 42, -19.95).
    const float x = -26.0f + 1.05f * static_cast<float>(i % kGrid);
    const float z = -21.0f + 1.05f * static_cast<float>(i / kGrid);
    // Depths cycle through 13 values, so the alpha-sorted parts do not arrive already in order.
    const float y = 30.0f + static_cast<float>(i % 13);
    return nVXCompGeom::cBoundingBox(nVXCompGeom::cPoint(x, y, z),
                                     nVXCompGeom::cPoint(x + 1.0f, y + 1.0f, z + 1.0f));
}

// A perspective camera-to-clip matrix for camera space with y ahead and z up (row-vector convention:
// p' = p * M), 90 degrees wide, depth 0 at 1 and 1 at 1000.
nVXNumerics::cSqMatrix4f CameraToClip() {
    const float n = 1.0f;
    const float f = 1000.0f;
    nVXNumerics::cSqMatrix4f m = kIdentity;
    // The matrix starts as a copy of the identity, so its diagonal has to be cleared before the
    // five terms go in.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            m(r, c) = 0.0f;
        }
    }
    m(0, 0) = 1.0f;        // x' = x
    m(2, 1) = 1.0f;        // y' = z
    // With these values the depth is (1000y - 1000) / 999, then divided by w' = y: y = 1 gives 0,
    // and y = 1000 gives 1000 / 1000 = 1.
    m(1, 2) = f / (f - n); // z' from y
    m(3, 2) = -n * f / (f - n);
    // Dividing by y makes a point visible when x and z both lie between -y and y, which is the 90
    // degree view.
    m(1, 3) = 1.0f; // w' = y
    return m;
}

void BM_DisplayListGatherSort(benchmark::State& state) {
    Module& module = TheModule();
    if (!module.ready) {
        state.SkipWithError("no device or node: run under xvfb-run -a");
        return;
    }
    // Declared before the renderables, and so destroyed after them, because they keep bare
    // pointers to these geometries. Growing the vector moves the unique_ptrs but not the objects.
    std::vector<std::unique_ptr<cBoxGeometry>> geometries;
    std::vector<cKJAutoRefCount<cBenchRenderable>> renderables;
    std::vector<nVXCompGeom::cBoundingBox> boxes;
    // Even i get handle 5; 1, 3, 5 and 7 get handles 1 to 4, and 9 starts again at 1. That makes
    // 1,000 alpha-sorted parts and 250 for each opaque shader, with neighbours on different
    // shaders.
    for (uint32_t i = 0; i < kParts; ++i) {
        boxes.push_back(BoxAt(i));
        geometries.push_back(std::make_unique<cBoxGeometry>(boxes.back()));
        cKJAutoRefCount<cBenchRenderable> renderable(new cBenchRenderable());
        renderable->geometry = geometries.back().get();
        renderable->flags = cDisplayList::kGeomNoLighting | cDisplayList::kGeomFrustumCull;
        // Half alpha-sorted (handle 5), the others over four shaders.
        renderable->handles.assign(1, i % 2 == 0 ? 5 : 1 + (i / 2) % 4);
        renderable->firstIndex = i;
        renderables.push_back(renderable);
    }
    const nVXNumerics::cSqMatrix4f cameraToClip = CameraToClip();
    const nVXCompGeom::cAffineTransform identity;
    // Keeps the view's end from drawing, so the loop times gathering and sorting alone.
    module.list->mRenderParts = false;
    uint32_t parts = 0;
    for (auto _ : state) {
        module.list->BeginRenderScene();
        OpenView(module.list, cameraToClip);
        for (uint32_t i = 0; i < kParts; ++i) {
            module.list->AddRenderable(renderables[i], identity, boxes[i], 0);
        }
        module.list->EndView(0, nullptr, 0);
        module.list->EndRenderScene();
        benchmark::ClobberMemory();
    }
    // One more view to count what the gathering kept.
    module.list->BeginRenderScene();
    OpenView(module.list, cameraToClip);
    for (uint32_t i = 0; i < kParts; ++i) {
        module.list->AddRenderable(renderables[i], identity, boxes[i], 0);
    }
    // Switched on after the gathering but before EndView, which is where the strategy gets the
    // sorted parts. It also leaves the shared list drawing again.
    module.list->mRenderParts = true;
    // Holds a reference, so the old strategy survives being replaced and can be put back below.
    cKJAutoRefCount<cIDisplayListRenderStrategy> previous(module.list->RenderStrategy());
    struct cCountingStrategy : public cDefaultDisplayListRenderStrategy {
        // Overrides the drawing with a note of how many parts arrived. It stores and does not add,
        // so seen is the count of the last call, or 0 if there was none.
        void RenderParts(cRenderContext&, const cGeomPartRenderInfo*, int32_t count) override {
            seen = count;
        }
        int32_t seen = 0;
    };
    cKJAutoRefCount<cCountingStrategy> counting(new cCountingStrategy());
    module.list->SetRenderStrategy(counting);
    module.list->EndView(0, nullptr, 0);
    module.list->EndRenderScene();
    parts = static_cast<uint32_t>(counting->seen);
    module.list->SetRenderStrategy(previous);
    state.counters["parts"] = parts;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_DisplayListGatherSort)->Unit(benchmark::kMicrosecond);

// The same 2,000 boxes as OpenSceneGraph drawables, each under its own transform; osg's camera looks down
// -z with y up, so camera-space (x, y, z) of ours is (x, z, -y) there.
osg::ref_ptr<osg::Group> OsgWorld() {
    osg::ref_ptr<osg::Group> root = new osg::Group();
    osg::ref_ptr<osg::StateSet> opaque[4];
    // The four sets have equal contents but are separate objects. OpenSceneGraph groups drawables
    // by state set pointer, so they still form four groups, like the four opaque shaders.
    for (auto& set : opaque) {
        set = new osg::StateSet();
        set->setRenderingHint(osg::StateSet::OPAQUE_BIN);
        set->setAttributeAndModes(new osg::BlendFunc(), osg::StateAttribute::OFF);
    }
    osg::ref_ptr<osg::StateSet> transparent = new osg::StateSet();
    // The transparent hint sends the drawables to the depth-sorted bin, the counterpart of handle
    // 5.
    transparent->setRenderingHint(osg::StateSet::TRANSPARENT_BIN);
    transparent->setAttributeAndModes(new osg::BlendFunc(), osg::StateAttribute::ON);
    for (uint32_t i = 0; i < kParts; ++i) {
        const nVXCompGeom::cBoundingBox box = BoxAt(i);
        osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry();
        osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array();
        // The quad runs diagonally through a unit box, so four vertices are enough for its bounds
        // to match the box of the other benchmark.
        vertices->push_back(osg::Vec3(0, 0, 0));
        vertices->push_back(osg::Vec3(1, 0, 0));
        vertices->push_back(osg::Vec3(1, 1, -1));
        vertices->push_back(osg::Vec3(0, 1, -1));
        geometry->setVertexArray(vertices);
        geometry->addPrimitiveSet(new osg::DrawArrays(GL_QUADS, 0, 4));
        // Same split as the shader handles: even i are transparent, and opaque[0] to opaque[3]
        // stand where handles 1 to 4 do.
        geometry->setStateSet(i % 2 == 0 ? transparent.get() : opaque[(i / 2) % 4].get());
        osg::ref_ptr<osg::Geode> geode = new osg::Geode();
        geode->addDrawable(geometry);
        // Moves the unit quad to the box's corner with the axes swapped: box 0 at (-26, 30, -21)
        // goes to (-26, -21, -30).
        osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(
            osg::Matrix::translate(box.Minimum()[0], box.Minimum()[2], -box.Minimum()[1]));
        transform->addChild(geode);
        root->addChild(transform);
    }
    return root;
}

void BM_OsgCullSort(benchmark::State& state) {
    osg::ref_ptr<osg::Group> root = OsgWorld();
    osg::ref_ptr<osgUtil::CullVisitor> cull = new osgUtil::CullVisitor();
    osg::ref_ptr<osgUtil::StateGraph> graph = new osgUtil::StateGraph();
    osg::ref_ptr<osgUtil::RenderStage> stage = new osgUtil::RenderStage();
    osg::ref_ptr<osg::Viewport> viewport = new osg::Viewport(0, 0, kSide, kSide);
    cull->setStateGraph(graph);
    cull->setRenderStage(stage);
    stage->setViewport(viewport);
    // The same 90 degree view, square aspect and depth range of 1 to 1000 as CameraToClip, so both
    // sides cull against equal frustums.
    osg::ref_ptr<osg::RefMatrix> projection =
        new osg::RefMatrix(osg::Matrix::perspective(90.0, 1.0, 1.0, 1000.0));
    osg::ref_ptr<osg::RefMatrix> view = new osg::RefMatrix(osg::Matrix::identity());
    // Otherwise the visitor would also work out near and far planes from the scene, which the
    // display list run has no counterpart for.
    cull->setComputeNearFarMode(osg::CullSettings::DO_NOT_COMPUTE_NEAR_FAR);
    // Replaces the default mode, which also drops small features, so that the frustum alone
    // decides what is kept.
    cull->setCullingMode(osg::CullSettings::VIEW_FRUSTUM_CULLING);
    size_t leaves = 0;
    for (auto _ : state) {
        // All three are emptied before a traversal; leaves of the previous iteration would
        // otherwise stay and be sorted again.
        cull->reset();
        graph->clean();
        stage->reset();
        // The pushes are undone in reverse order after the traversal, so the visitor's stacks are
        // balanced for the next iteration.
        cull->pushViewport(viewport);
        cull->pushProjectionMatrix(projection);
        cull->pushModelViewMatrix(view, osg::Transform::ABSOLUTE_RF);
        root->accept(*cull);
        cull->popModelViewMatrix();
        cull->popProjectionMatrix();
        cull->popViewport();
        stage->sort();
        // State-sorted bins keep their leaves in the state graphs, while a depth-sorted bin moves
        // them to its own leaf list and empties its graph list. Adding up both kinds therefore
        // counts a leaf once.
        leaves = stage->getRenderLeafList().size();
        for (const osgUtil::StateGraph* state : stage->getStateGraphList()) {
            leaves += state->_leaves.size();
        }
        for (const auto& bin : stage->getRenderBinList()) {
            for (const osgUtil::StateGraph* state : bin.second->getStateGraphList()) {
                leaves += state->_leaves.size();
            }
            leaves += bin.second->getRenderLeafList().size();
        }
        // Makes the count an observed result, so the compiler cannot discard the work that leads
        // to it.
        benchmark::DoNotOptimize(leaves);
    }
    // The count of the last iteration, to be compared with the parts counter of
    // BM_DisplayListGatherSort: the timings are comparable when both kept about the same number.
    state.counters["parts"] = static_cast<double>(leaves);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_OsgCullSort)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
