#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "d3demu/D3D9Textures.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4SurfaceDX.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "testing/VXTestDevice.h"

// A real device of the Direct3D emulation on SDL's offscreen driver (llvmpipe), behind the recorder, with
// the real enumeration and resource manager, and helpers to make, fill, draw and read resources.
namespace surfacetest {

using namespace nVXGraphic4;

inline cIPixelFormat* Format(D3DFORMAT id) {
    return cPixelFormatsManagerDX::Instance().FromID(id);
}

// The test device, with a scene flag the test sets.
class SceneTestDevice : public vx::testing::TestDevice {
public:
    bool IsInRenderScene() const override { return inScene; }
    bool inScene = false;
};

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mDevice = std::make_unique<SceneTestDevice>();
        ASSERT_TRUE(mDevice->Ok()) << mDevice->Error();
    }
    void TearDown() override { mDevice.reset(); }

    SceneTestDevice& Device() { return *mDevice; }
    vx::testing::RecordingD3DDevice& Recorder() { return *mDevice->Recorder(); }
    IDirect3DDevice9* Real() { return mDevice->Real(); }

    // A new surface of class C with one reference held by the holder.
    template <class C> cKJAutoRefCount<C> Make() { return cKJAutoRefCount<C>(new C()); }

    cKJAutoRefCount<cImageSurfaceDX> Image(int32_t width, int32_t height, D3DFORMAT format,
                                           cIImageSurface::tAllocType kind) {
        auto surface = Make<cImageSurfaceDX>();
        EXPECT_TRUE(surface->Init(mDevice.get(), width, height, Format(format), kind));
        return surface;
    }

    cKJAutoRefCount<cRenderTargetDX> Target(int32_t width, int32_t height) {
        auto surface = Make<cRenderTargetDX>();
        EXPECT_TRUE(surface->Init(mDevice.get(), width, height, Format(D3DFMT_A8R8G8B8), 0, 0));
        return surface;
    }

    // Fills a render target with one colour through the real device.
    void Fill(IDirect3DSurface9* target, D3DCOLOR color, const D3DRECT* rect = nullptr) {
        IDirect3DSurface9* previous = nullptr;
        Real()->GetRenderTarget(0, &previous);
        ASSERT_EQ(Real()->SetRenderTarget(0, target), D3D_OK);
        ASSERT_EQ(Real()->Clear(rect != nullptr ? 1 : 0, rect, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
        Real()->SetRenderTarget(0, previous);
        if (previous != nullptr) {
            previous->Release();
        }
    }

    // The 32-bit pixels of a lockable surface, rows top first.
    static std::vector<uint32_t> Pixels(cILockableSurface* surface) {
        cSurfaceLock lock;
        std::vector<uint32_t> out;
        if (!surface->Lock(lock, true)) {
            return out;
        }
        for (uint32_t y = 0; y < lock.memoryRows; ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch);
            out.insert(out.end(), row, row + lock.bytesPerRow / 4);
        }
        surface->Unlock(lock);
        return out;
    }

    // Draws `texture` over the whole 64 x 64 back buffer, 1:1, point-sampled, and reads it back. `cube`
    // gives the texture coordinate as a direction (for a cube).
    vx::testing::TestImage Draw(IDirect3DBaseTexture9* texture, const float* direction = nullptr) {
        IDirect3DDevice9* d = Real();
        IDirect3DSurface9* back = nullptr;
        d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
        d->SetRenderTarget(0, back);
        if (back != nullptr) {
            back->Release();
        }
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        d->BeginScene();
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        d->SetTexture(0, texture);
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        if (direction == nullptr) {
            struct Vertex {
                float x, y, z, rhw, u, v;
            };
            const Vertex quad[] = {{0, 0, 0.5f, 1, 0, 0},
                                   {64, 0, 0.5f, 1, 1, 0},
                                   {0, 64, 0.5f, 1, 0, 1},
                                   {64, 64, 0.5f, 1, 1, 1}};
            d->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
            d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        } else {
            // Untransformed, through identity transforms: the whole target in clip space.
            struct Vertex {
                float x, y, z, s, t, r;
            };
            const float a = direction[0], b = direction[1], c = direction[2];
            const Vertex quad[] = {{-1, 1, 0.5f, a, b, c},
                                   {1, 1, 0.5f, a, b, c},
                                   {-1, -1, 0.5f, a, b, c},
                                   {1, -1, 0.5f, a, b, c}};
            D3DMATRIX identity{};
            identity.m[0][0] = identity.m[1][1] = identity.m[2][2] = identity.m[3][3] = 1.0f;
            d->SetTransform(D3DTS_WORLD, &identity);
            d->SetTransform(D3DTS_VIEW, &identity);
            d->SetTransform(D3DTS_PROJECTION, &identity);
            d->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE(1, 0));
            d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
        }
        d->EndScene();
        d->SetTexture(0, nullptr);
        return mDevice->ReadBack();
    }

    std::unique_ptr<SceneTestDevice> mDevice;
};

// Whether the resource is registered with the device's resource manager.
inline bool Registered(vx::testing::TestDevice& device, cIDeviceResource* resource) {
    auto sequence = device.Manager().RegisteredDeviceResources();
    for (; !sequence.AtEnd(); sequence.Next()) {
        if (sequence.Current() == resource) {
            return true;
        }
    }
    return false;
}

} // namespace surfacetest
