#pragma once

// The Draw2D object of a benchmark: the test device on SDL's offscreen window (Mesa llvmpipe), current
// in the graphic-system stand-in, with the draw system holding the Draw2D object as its engine. The
// device draws as the device module's own device does. Also the pieces a direct-GL peer in the same
// context needs: the GL state it must leave as it found it, and the vertex program the Draw2D object
// runs, written for GL.
//
// Benchmarks that include this build testing/VXTestDevice.cpp and testing/VXRecordingD3DDevice.cpp
// into themselves (the release preset has no test libraries) and link libGL.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <GL/gl.h>
#include <GL/glext.h>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4Draw2D.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "testing/VXFakeDeviceEnum.h"
#include "testing/VXTestDevice.h"

namespace vxbench {

// The test device drawing like the module's device: pending state committed before a draw, the scene
// open from BeginRender to EndRender, indexed draws reaching the real device.
class Draw2DBenchDevice final : public vx::testing::TestDevice {
public:
    using TestDevice::TestDevice;

    bool BeginRender() override {
        if (++mScenes == 1) {
            State().CommitState(nVXGraphic4::kCategoryAll);
            Real()->BeginScene();
        }
        return true;
    }
    void EndRender() override {
        if (mScenes != 0 && --mScenes == 0) {
            Real()->EndScene();
        }
    }
    void DrawPrimitivesIndexed(tPrimType type, uint32_t primitives, uint32_t baseVertex, uint32_t minIndex,
                               uint32_t vertices, uint32_t startIndex) override {
        if (State().AnyPending()) {
            State().CommitState(nVXGraphic4::kCategoryAll);
        }
        Real()->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type + 1), static_cast<INT>(baseVertex),
                                     minIndex, vertices, startIndex, primitives);
    }
    IDirect3DDevice_Mac* Emulated() const { return dynamic_cast<IDirect3DDevice_Mac*>(Real()); }

private:
    uint32_t mScenes = 0;
};

// The device, current in the graphic-system stand-in, and the Draw2D object on it inside a running draw
// system. Ok() is false when any of it could not be made.
struct Draw2DBenchRig {
    std::unique_ptr<Draw2DBenchDevice> device;
    nVXGraphic4::cDraw2D* draw = nullptr;
    cKJAutoRefCount<cVXDrawSystem> system;

    Draw2DBenchRig(uint32_t width, uint32_t height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        vx::testing::TestDevice::Options options;
        options.record = false;
        options.width = width;
        options.height = height;
        device = std::make_unique<Draw2DBenchDevice>(options);
        if (!device->Ok()) {
            std::fprintf(stderr, "no device: %s\n", device->Error().c_str());
            return;
        }
        void* out = nullptr;
        if (device->Framework().GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                                 nVXGraphic4::cIGraphicSystem::kIID, &out) &&
            out != nullptr) {
            auto* graphics = static_cast<vx::testing::FakeEnumGraphicSystem*>(
                static_cast<nVXGraphic4::cIGraphicSystemDX*>(out));
            graphics->devices.push_back(device.get());
            graphics->SetCurrentDeviceNum(0);
            graphics->Release();
        }
        draw = new nVXGraphic4::cDraw2D();
        draw->AddRef();
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        system->AddEngine(draw);
        device->Framework().AddSystemService(system);
        system->Init();
    }
    ~Draw2DBenchRig() {
        if (system != nullptr) {
            system->Shutdown();
            device->Framework().RemoveSystemService(system);
        }
        system = cKJAutoRefCount<cVXDrawSystem>();
        if (draw != nullptr) {
            draw->Release();
        }
    }
    Draw2DBenchRig(const Draw2DBenchRig&) = delete;
    Draw2DBenchRig& operator=(const Draw2DBenchRig&) = delete;

    bool Ok() const { return device && device->Ok() && draw != nullptr && draw->Device() != nullptr; }
};

// Everything a direct-GL peer changes, saved on entry and put back on exit, so that the emulation, which
// keeps its own copy of the GL state, finds the context as it left it: the server and client attribute
// stacks, the bound programs, array and element buffers and the draw framebuffer. The peer draws into
// the emulation's back buffer.
class PeerGLState {
public:
    explicit PeerGLState(IDirect3DDevice_Mac* device) {
        using d3demu::gGL;
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
        gGL.GetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &mVertexProgram);
        gGL.GetProgramivARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_BINDING_ARB, &mFragmentProgram);
        gGL.GetIntegerv(GL_ARRAY_BUFFER_BINDING_ARB, &mArrayBuffer);
        gGL.GetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB, &mElementBuffer);
        gGL.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &mDrawFramebuffer);
        if (device != nullptr) {
            gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, device->MacBackBufferFramebuffer());
        }
    }
    ~PeerGLState() {
        using d3demu::gGL;
        gGL.BindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(mDrawFramebuffer));
        gGL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, static_cast<GLuint>(mElementBuffer));
        gGL.BindBufferARB(GL_ARRAY_BUFFER_ARB, static_cast<GLuint>(mArrayBuffer));
        gGL.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, static_cast<GLuint>(mFragmentProgram));
        gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, static_cast<GLuint>(mVertexProgram));
        glPopClientAttrib();
        glPopAttrib();
    }
    PeerGLState(const PeerGLState&) = delete;
    PeerGLState& operator=(const PeerGLState&) = delete;

private:
    GLint mVertexProgram = 0;
    GLint mFragmentProgram = 0;
    GLint mArrayBuffer = 0;
    GLint mElementBuffer = 0;
    GLint mDrawFramebuffer = 0;
};

// The plain state a direct-GL peer draws Draw2D vertices in (after PeerGLState saved the emulation's):
// the vertex program on and no fragment program, no lighting, culling, depth, alpha, scissor, stencil or
// fog test, every colour channel written, blending as the Draw2D default (source alpha) or off, every
// texture unit off with unit 0 active, no generic attribute array, the viewport over the whole target.
inline void SetPeerDrawState(uint32_t width, uint32_t height, bool blend) {
    using d3demu::gGL;
    gGL.Enable(GL_VERTEX_PROGRAM_ARB);
    gGL.Disable(GL_FRAGMENT_PROGRAM_ARB);
    for (GLenum test : {GL_LIGHTING, GL_CULL_FACE, GL_DEPTH_TEST, GL_ALPHA_TEST, GL_SCISSOR_TEST,
                        GL_STENCIL_TEST, GL_FOG}) {
        gGL.Disable(test);
    }
    gGL.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (blend) {
        gGL.Enable(GL_BLEND);
        gGL.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gGL.Disable(GL_BLEND);
    }
    for (GLenum unit = 0; unit < 8; ++unit) {
        gGL.ActiveTexture(GL_TEXTURE0_ARB + unit);
        gGL.Disable(GL_TEXTURE_2D);
    }
    gGL.ActiveTexture(GL_TEXTURE0_ARB);
    for (GLuint i = 0; i < 16; ++i) {
        gGL.DisableVertexAttribArrayARB(i);
    }
    gGL.Viewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    gGL.DepthRange(0.0, 1.0);
}

// The client arrays of the Draw2D vertex (position, colour, texture coordinate on unit 0) on, the rest off.
inline void EnablePeerClientArrays() {
    using d3demu::gGL;
    gGL.DisableClientState(GL_NORMAL_ARRAY);
    gGL.DisableClientState(GL_SECONDARY_COLOR_ARRAY);
    gGL.EnableClientState(GL_VERTEX_ARRAY);
    gGL.EnableClientState(GL_COLOR_ARRAY);
    gGL.ClientActiveTexture(GL_TEXTURE0_ARB);
    gGL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
}

// The Draw2D vertex program for GL, with the constants of a coordinate space covering the whole
// width × height target at `depth`: position × c0 + c1, colour and texture coordinate passed through.
// The Draw2D object moves positions by half a pixel to Direct3D's pixel centres, and the emulation moves
// its GL viewport back by as much; GL's own pixel centres need neither, so the same positions cover the
// same pixels and take the same colours.
inline std::string Draw2DVertexProgram(uint32_t width, uint32_t height, float depth) {
    const float sx = 2.0f / static_cast<float>(width);
    const float sy = -2.0f / static_cast<float>(height);
    const float tx = -static_cast<float>(width) / 2.0f * sx;
    const float ty = -static_cast<float>(height) / 2.0f * sy;
    char text[512];
    std::snprintf(text, sizeof text,
                  "!!ARBvp1.0\n"
                  "PARAM c0 = { %.9g, %.9g, 0, 0 };\n"
                  "PARAM c1 = { %.9g, %.9g, %.9g, 1 };\n"
                  "TEMP r0;\n"
                  "MUL r0, vertex.position, c0;\n"
                  "ADD result.position, r0, c1;\n"
                  "MOV result.color, vertex.color;\n"
                  "MOV result.texcoord[0], vertex.texcoord[0];\n"
                  "END\n",
                  static_cast<double>(sx), static_cast<double>(sy), static_cast<double>(tx),
                  static_cast<double>(ty), static_cast<double>(depth));
    return text;
}

// A GL vertex program made from text and bound; 0 when GL refuses it.
inline GLuint MakeVertexProgram(const std::string& text) {
    using d3demu::gGL;
    GLuint program = 0;
    gGL.GenProgramsARB(1, &program);
    gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
    gGL.GetError();
    gGL.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                         static_cast<GLsizei>(text.size()), text.data());
    if (gGL.GetError() != GL_NO_ERROR) {
        gGL.DeleteProgramsARB(1, &program);
        return 0;
    }
    return program;
}

} // namespace vxbench
