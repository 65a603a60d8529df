// Textures and surfaces of the graphics resources against the GL calls their work comes down to, on one
// llvmpipe context (SDL's offscreen driver unless SDL_VIDEODRIVER names another):
// - filling a 1024 x 1024 A8R8G8B8 managed texture through its level's Lock and drawing it over a
//   256 x 256 back buffer, against glTexSubImage2D of the same pixels and the same textured quad drawn
//   with GL directly;
// - reading a 512 x 512 render target back into a system-memory surface with CopyPixelsFrom, against
//   glReadPixels of its framebuffer.
// Every iteration ends with glFinish, so that both sides pay for the work they queued.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "d3demu/D3D9Textures.h"
#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "d3demu/D3DResource.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "testing/VXTestDevice.h"

namespace {

using d3demu::gGL;
using namespace nVXGraphic4;

// At four bytes a pixel the texture is 4,194,304 bytes and the render target below is 1,048,576,
// the amounts the benchmarks report per iteration.
constexpr int kTextureEdge = 1024;
constexpr int kTargetEdge = 512;

cIPixelFormat* Format(D3DFORMAT id) {
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

// One device and one set of resources serve all the benchmarks, so the Direct3D and GL sides work
// on the same pixels and the same target. glTexture stays 0 until the GL upload benchmark first
// runs.
struct Rig {
    std::unique_ptr<vx::testing::TestDevice> device;
    cKJAutoRefCount<cTextureDX> texture;
    cKJAutoRefCount<cRenderTargetDX> target;
    cKJAutoRefCount<cImageSurfaceDX> readBack;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> glReadBuffer;
    GLuint glTexture = 0;

    Rig() {
        // The last argument 0 keeps a driver already named in the environment. This has to come
        // before the device is made.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        vx::testing::TestDevice::Options options;
        options.record = false;
        options.width = options.height = 256;
        device = std::make_unique<vx::testing::TestDevice>(options);
        // Leaving here keeps the texture and target references empty; Ok() tests the device first
        // and so doesn't reach them.
        if (!device->Ok()) {
            return;
        }
        pixels.resize(size_t{kTextureEdge} * kTextureEdge);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // A multiplicative scramble under a fixed opaque alpha: i = 0 gives 0xFF000000, and i
            // = 1 gives 0x9E3779B1 >> 8, so 0xFF9E3779. Product bits that reach the top byte are
            // covered by the alpha.
            pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        }
        texture = cKJAutoRefCount<cTextureDX>(new cTextureDX());
        texture->Init(device.get(), kTextureEdge, kTextureEdge, Format(D3DFMT_A8R8G8B8), 1, 1.0f,
                      cITexture::kManaged);
        target = cKJAutoRefCount<cRenderTargetDX>(new cRenderTargetDX());
        target->Init(device.get(), kTargetEdge, kTargetEdge, Format(D3DFMT_A8R8G8B8), 0, 0);
        readBack = cKJAutoRefCount<cImageSurfaceDX>(new cImageSurfaceDX());
        readBack->Init(device.get(), kTargetEdge, kTargetEdge, Format(D3DFMT_A8R8G8B8),
                       cIImageSurface::kSystemMemory);
        glReadBuffer.resize(size_t{kTargetEdge} * kTargetEdge);
        IDirect3DSurface9* previous = nullptr;
        IDirect3DDevice9* d3d = device->Real();
        // GetRenderTarget adds a reference, which the Release below gives back. The old target is
        // restored after the clear so that later draws go to the back buffer and not to the
        // read-back source.
        d3d->GetRenderTarget(0, &previous);
        d3d->SetRenderTarget(0, target->Direct3DSurface());
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x336699FF, 1.0f, 0);
        d3d->SetRenderTarget(0, previous);
        previous->Release();
    }
    bool Ok() const { return device && device->Ok() && texture->IsInitialized() && target->IsInitialized(); }

    // The emulation's draw of the texture over the back buffer, point-sampled, no blending.
    void DrawThroughDirect3D() {
        IDirect3DDevice9* d = device->Real();
        d->BeginScene();
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetTexture(0, texture->Direct3DBaseTexture());
        // Shrinking 1024 texels to 256 pixels with point sampling reads one texel in four along
        // each axis, so the draw touches a sixteenth of the texture.
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        // The stage passes the texture's colour through unchanged, the counterpart of GL_REPLACE
        // in DrawWithGL.
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        // The field order must match the FVF set below: four floats of already transformed
        // position, then two of texture coordinates, 24 bytes a vertex. Because of rhw, x and y
        // are back buffer pixels.
        struct Vertex {
            float x, y, z, rhw, u, v;
        };
        const Vertex quad[] = {{0, 0, 0.5f, 1, 0, 0},
                               {256, 0, 0.5f, 1, 1, 0},
                               {0, 256, 0.5f, 1, 0, 1},
                               {256, 256, 0.5f, 1, 1, 1}};
        d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        d->EndScene();
    }

    // The same quad with GL alone, into the back buffer's framebuffer.
    void DrawWithGL() {
        auto* mac = dynamic_cast<IDirect3DDevice_Mac*>(device->Real());
        gGL.BindFramebuffer(GL_FRAMEBUFFER, mac->MacBackBufferFramebuffer());
        gGL.Viewport(0, 0, 256, 256);
        // The emulation draws in the same context, so state it may have left on is switched off
        // before the fixed-function draw. With both matrices at identity, the vertices are given
        // directly in the -1 to 1 range.
        gGL.Disable(GL_VERTEX_PROGRAM_ARB);
        gGL.Disable(GL_FRAGMENT_PROGRAM_ARB);
        gGL.Disable(GL_LIGHTING);
        gGL.Disable(GL_DEPTH_TEST);
        gGL.Disable(GL_BLEND);
        gGL.Disable(GL_ALPHA_TEST);
        gGL.Disable(GL_CULL_FACE);
        gGL.MatrixMode(GL_PROJECTION);
        gGL.LoadIdentity();
        gGL.MatrixMode(GL_MODELVIEW);
        gGL.LoadIdentity();
        gGL.ActiveTexture(GL_TEXTURE0);
        gGL.Enable(GL_TEXTURE_2D);
        gGL.BindTexture(GL_TEXTURE_2D, glTexture);
        gGL.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        gGL.Begin(GL_TRIANGLE_STRIP);
        // GL's y axis points up, so the bottom corners take v = 1 and the first row of pixels
        // lands at the top edge.
        gGL.TexCoord2f(0, 1);
        gGL.Vertex2f(-1, -1);
        gGL.TexCoord2f(1, 1);
        gGL.Vertex2f(1, -1);
        gGL.TexCoord2f(0, 0);
        gGL.Vertex2f(-1, 1);
        gGL.TexCoord2f(1, 0);
        gGL.Vertex2f(1, 1);
        gGL.End();
    }
};

// Built by whichever benchmark asks first. The object is never deleted, so no device or GL
// teardown runs from a static destructor at exit.
Rig& TheRig() {
    static Rig* rig = new Rig();
    return *rig;
}

void BM_ManagedTextureLockFillAndDraw(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    cILockableSurface* level = rig.texture->LockableMipSurface(0);
    for (auto _ : state) {
        cSurfaceLock lock;
        level->Lock(lock, false);
        const auto* from = reinterpret_cast<const uint8_t*>(rig.pixels.data());
        // Copied row by row because the locked pitch may differ from the source's tight 4,096
        // bytes. The signed offset also lets the pitch be negative.
        for (uint32_t row = 0; row < lock.memoryRows; ++row) {
            std::memcpy(lock.pixels + static_cast<ptrdiff_t>(row) * lock.pitch,
                        from + size_t{row} * kTextureEdge * 4, lock.bytesPerRow);
        }
        // The level must be unlocked before the draw that samples it.
        level->Unlock(lock);
        rig.DrawThroughDirect3D();
        gGL.Finish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kTextureEdge} * kTextureEdge * 4);
}
BENCHMARK(BM_ManagedTextureLockFillAndDraw)->Unit(benchmark::kMillisecond);

void BM_GLTexSubImageAndDraw(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    // The library may call this function several times while it settles the iteration count; the
    // nonzero name makes later calls reuse the texture.
    if (rig.glTexture == 0) {
        gGL.GenTextures(1, &rig.glTexture);
        gGL.BindTexture(GL_TEXTURE_2D, rig.glTexture);
        // GL's default minifying filter expects mipmaps, and this texture has only level 0;
        // without this setting it would be incomplete and not sampled.
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gGL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // The null pointer reserves storage without uploading. BGRA with the reversed packed type
        // reads each word as 0xAARRGGBB, the layout of the pixels given to the Direct3D texture.
        gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTextureEdge, kTextureEdge, 0, GL_BGRA,
                       GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    }
    for (auto _ : state) {
        gGL.BindTexture(GL_TEXTURE_2D, rig.glTexture);
        gGL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gGL.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kTextureEdge, kTextureEdge, GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, rig.pixels.data());
        rig.DrawWithGL();
        gGL.Finish();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kTextureEdge} * kTextureEdge * 4);
}
BENCHMARK(BM_GLTexSubImageAndDraw)->Unit(benchmark::kMillisecond);

void BM_RenderTargetCopyPixelsFrom(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    for (auto _ : state) {
        // A failed copy ends the benchmark at once, so no throughput is reported for it.
        if (!rig.readBack->CopyPixelsFrom(rig.target)) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kTargetEdge} * kTargetEdge * 4);
}
BENCHMARK(BM_RenderTargetCopyPixelsFrom)->Unit(benchmark::kMillisecond);

void BM_GLReadPixels(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!rig.Ok()) {
        state.SkipWithError("no llvmpipe device");
        return;
    }
    auto* surface = dynamic_cast<IDirect3DSurface_Mac*>(rig.target->Direct3DSurface());
    for (auto _ : state) {
        // Only the read binding changes; the draw framebuffer stays as it was. The lookup of the
        // framebuffer is inside the loop and is timed with the read.
        gGL.BindFramebuffer(GL_READ_FRAMEBUFFER, surface->MacFramebuffer());
        gGL.PixelStorei(GL_PACK_ALIGNMENT, 4);
        // Reading into client memory returns once the pixels are there, so the time covers the
        // whole transfer. The format matches the A8R8G8B8 words that CopyPixelsFrom delivers on
        // the other side.
        gGL.ReadPixels(0, 0, kTargetEdge, kTargetEdge, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                       rig.glReadBuffer.data());
        benchmark::DoNotOptimize(rig.glReadBuffer.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kTargetEdge} * kTargetEdge * 4);
}
BENCHMARK(BM_GLReadPixels)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
