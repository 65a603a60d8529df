/*
 * Supplies a minimal texture object that a benchmark can set on the emulated device. The
 * constructor fills a GL texture with one pixel, and Bind hands its name to the device; nearly all
 * the other interface methods are stubs with fixed answers.
 */
#pragma once

// A texture for the Direct3D benchmarks, made with GL directly so that only what the benchmark
// measures goes through the emulation.

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"

namespace vxbench {

// A 1 x 1 texture made directly, standing for the device's textures.
class BenchTexture final : public IDirect3DBaseTexture_Mac, public IDirect3DBaseTexture9 {
public:
    // Needs a current GL context with the gGL entry points loaded. `levels` is only what
    // GetLevelCount reports: whatever its value, just level 0 is uploaded.
    BenchTexture(IDirect3DDevice_Mac* device, uint32_t levels) {
        mDevice = device;
        mLevelCount = levels;
        d3demu::gGL.GenTextures(1, &mTextureName);
        d3demu::gGL.BindTexture(GL_TEXTURE_2D, mTextureName);
        // On a little-endian host the bytes lie as C0 40 80 FF, which GL_RGBA reads as red C0,
        // green 40, blue 80 and opaque alpha.
        const uint32_t pixel = 0xFF8040C0;
        d3demu::gGL.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        // Leaves the active unit with texture 0, whatever was bound there before.
        d3demu::gGL.BindTexture(GL_TEXTURE_2D, 0);
    }
    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3D_OK; }
    HRESULT FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD) override { return 0; }
    DWORD GetLOD() override { return 0; }
    DWORD GetLevelCount() override { return mLevelCount; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}
    IDirect3DBaseTexture9* MacInterface() override { return this; }
    // Binding goes through the device, not straight to gGL, so this step is part of what a
    // benchmark measures.
    void Bind() override { mDevice->MacBindTexture(mTarget, mTextureName, false); }
};

inline HRESULT BenchTexture::QueryInterface(REFIID, void**) { return E_NOINTERFACE; }

} // namespace vxbench
