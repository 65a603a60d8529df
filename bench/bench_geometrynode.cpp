// A geometry node of 1,000 parts drawn in one frame through SetVertexDataStateAndDrawPart against OpenGL
// drawing the same parts from the same buffers, in the device's own context (llvmpipe):
// - BM_GeometryNodeFrame: every part through the node's render face on the emulated device;
// - BM_GLFrame: per part, the vertex pointers moved to the part's first vertex in the node's vertex data
//   (its buffer object, or its memory when the emulation keeps it there, as it does by default) and
//   glDrawElements of its indices, which is what a base-vertex draw costs OpenGL without base-vertex calls;
// - BM_GLDrawElementsOnly: the glDrawElements calls alone, the pointers set once (the floor).
// Each part is a quad of its own subset, so each is one draw. Every frame ends with glFinish. Needs a
// display: run under xvfb-run -a.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchSceneGraphDevice.h"
#include "d3demu/D3DBuffers.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4DeviceDX.h"
#include "graphics/device/VXGraphic4GraphicSystemDX.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

using namespace nVXGraphic4;
using namespace nVXSceneGraph;

namespace {

constexpr uint32_t kParts = 1000;
constexpr uint32_t kGrid = 40; // 40 x 25 quads
constexpr int kSide = 256;

// The graphics module with a windowed device, the string pool, and a node of kParts quads built from the
// indexed-mesh builder; made once.
struct Module {
    // A device that is not pure offers the software vertex processing the parts are drawn with.
    vx::bench::SceneGraphDevice graphics{Director(), kSide, kSide, kDeviceConfigNoPureDevice};
    cKJAutoRefCount<cGeometryNode> node;
    cKJAutoRefCount<cIndexedMeshBuilder> builder;
    bool ready = false;

    Module() {
        if (!graphics.ready) {
            return;
        }
        node = new cGeometryNode();
        builder = new cIndexedMeshBuilder();
        node->AddGeometryBuilder(builder);
        Build();
        ready = node->Info()->numParts == kParts;
    }

    static vx::bench::SceneGraphClassesDirector& Director() {
        static vx::bench::SceneGraphClassesDirector sDirector({GeometryClasses()}, 0x7E5C0D31);
        return sDirector;
    }
    cDeviceDX* Device() const { return graphics.Device(); }

    // Quads over the clip square, each of its own subset and colour.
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
            builder->AddPosition(tVector3(x + w * 0.9f, y, 0.5f));
            builder->AddPosition(tVector3(x + w * 0.9f, y + h * 0.9f, 0.5f));
            builder->AddPosition(tVector3(x, y + h * 0.9f, 0.5f));
            builder->AddColor(cColorARGB(1.0f, static_cast<float>(q % 7) / 6.0f, static_cast<float>(q % 5) / 4.0f,
                                         static_cast<float>(q % 3) / 2.0f),
                              0);
        }
        for (uint32_t q = 0; q < kParts; ++q) {
            builder->SetSubset(("quad" + std::to_string(q)).c_str());
            builder->BeginPolygon();
            const int32_t corners[4] = {static_cast<int32_t>(4 * q), static_cast<int32_t>(4 * q + 1),
                                        static_cast<int32_t>(4 * q + 2), static_cast<int32_t>(4 * q + 3)};
            builder->AddPositionIndices(4, corners, 0);
            builder->AddColorIndex(static_cast<int32_t>(q), 0);
            builder->EndPolygon();
        }
        builder->End();
    }

    // The state both sides draw with: no lighting, no culling, the diffuse colour.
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
    static auto* module = new Module();
    return *module;
}

void BM_GeometryNodeFrame(benchmark::State& state) {
    Module& module = TheModule();
    if (!module.ready) {
        state.SkipWithError("no device or node: run under xvfb-run -a");
        return;
    }
    cDeviceDX* device = module.Device();
    module.Prepare();
    cRenderContext context;
    context.device = device;
    context.deviceState = device->AsIDeviceState();
    for (auto _ : state) {
        device->BeginRender();
        for (uint32_t part = 0; part < kParts; ++part) {
            module.node->SetVertexDataStateAndDrawPart(part, context, false, true);
        }
        device->EndRender();
        glFinish();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}
BENCHMARK(BM_GeometryNodeFrame)->Unit(benchmark::kMicrosecond);

// What OpenGL needs of the node's buffers: the vertex buffer object (or, when the emulation keeps the
// vertices in memory, their memory), the index memory and the layout.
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
        auto* vertices = dynamic_cast<IDirect3DVertexBuffer_Mac*>(static_cast<IDirect3DVertexBuffer9*>(out));
        out = nullptr;
        module.node->IndexArray()->QueryInterface(nArrayKind::tIndex::kBufferIID, &out);
        auto* indexBuffer = dynamic_cast<IDirect3DIndexBuffer_Mac*>(static_cast<IDirect3DIndexBuffer9*>(out));
        const cGeometryNode::cGeomPartInfoEx& first = module.node->Parts()[0];
        out = nullptr;
        first.swDeclaration->QueryInterface(0x8B448B4C, &out);
        auto* declaration =
            dynamic_cast<IDirect3DVertexDeclaration_Mac*>(static_cast<IDirect3DVertexDeclaration9*>(out));
        if (vertices == nullptr || indexBuffer == nullptr || declaration == nullptr) {
            return;
        }
        vertexBuffer = vertices->MacBufferObject();
        vertexMemory = vertexBuffer != 0 ? nullptr : vertices->MacData();
        indices = reinterpret_cast<const uint16_t*>(indexBuffer->MacData());
        stride = static_cast<GLsizei>(first.stride0);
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

    void Point(uint32_t baseVertex) const {
        const uint8_t* base = vertexMemory + static_cast<size_t>(baseVertex) * static_cast<size_t>(stride);
        glVertexPointer(3, GL_FLOAT, stride, base + positionOffset);
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, base + colourOffset);
    }
};

// Runs `frame` in the device's context with the node's vertex buffer bound and the arrays enabled, then
// puts the emulation's bindings back.
template <typename Frame> void RunGL(benchmark::State& state, Frame frame) {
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
    // One draw through the device leaves the emulation's fixed-function state in OpenGL.
    cRenderContext context;
    context.device = device;
    context.deviceState = device->AsIDeviceState();
    device->BeginRender();
    module.node->SetVertexDataStateAndDrawPart(0, context, false, true);
    device->EndRender();
    glFinish();
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, gl.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    for (auto _ : state) {
        frame(module, gl);
        glFinish();
    }
    glPopClientAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kParts);
}

void BM_GLFrame(benchmark::State& state) {
    RunGL(state, [](Module& module, const GLParts& gl) {
        for (uint32_t part = 0; part < kParts; ++part) {
            const cGeometryNode::cGeomPartInfoEx& info = module.node->Parts()[part];
            gl.Point(info.baseVertex);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * info.numPrimitives), GL_UNSIGNED_SHORT,
                           gl.indices + info.startIndex);
        }
    });
}
BENCHMARK(BM_GLFrame)->Unit(benchmark::kMicrosecond);

void BM_GLDrawElementsOnly(benchmark::State& state) {
    RunGL(state, [](Module& module, const GLParts& gl) {
        gl.Point(0);
        for (uint32_t part = 0; part < kParts; ++part) {
            const cGeometryNode::cGeomPartInfoEx& info = module.node->Parts()[part];
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(3 * info.numPrimitives), GL_UNSIGNED_SHORT,
                           gl.indices + info.startIndex);
        }
    });
}
BENCHMARK(BM_GLDrawElementsOnly)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
