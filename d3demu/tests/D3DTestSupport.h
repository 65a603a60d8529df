#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DGL.h"
#include "d3demu/D3DObject.h"
#include "host/VXHostDisplay.h"
#include "host/VXPreferences.h"
#include "host/VXHostWindow.h"

namespace d3dtest {

// The SDL windows of the whole run (SDL's offscreen driver unless SDL_VIDEODRIVER names another),
// with in-memory displays the tests lay out: one 1024 x 768 display by default.
struct Host {
    std::unique_ptr<vx::host::WindowFactory> windows;
    vx::host::NullDisplayServices displays;
};
Host& TheHost();

// A fixture with the host handed to the shell, window mode in the preferences and a Direct3D
// object; Device() makes a windowed device on a window of the given content size.
class D3DFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A windowed device on a new window; width and height 0 take the window's size.
    IDirect3DDevice_Mac* MakeDevice(int windowWidth, int windowHeight, UINT width = 0, UINT height = 0,
                                    D3DFORMAT depth = D3DFMT_D24S8);
    HWND MakeWindow(int width, int height);

    std::unique_ptr<vx::host::Preferences> mPreferences;
    IDirect3D9* mD3D = nullptr;
    IDirect3DDevice_Mac* mDevice = nullptr;
    std::vector<HWND> mWindows;
};

// RGBA bytes of the device's back buffer, rows top first (Direct3D's order).
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};
Image ReadBackBuffer(IDirect3DDevice_Mac* device);
// Writes the image and its difference from `expected` as PNG files under "d3demu-failures/" in
// the working folder; returns the folder's path.
std::string KeepDiff(const std::string& name, const Image& actual, const Image& expected);

// Draws a quad over the whole viewport with identity matrices and the given vertex colour.
void DrawQuad(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

// A 1 x 1 texture made with the test's own GL calls, standing for the device's textures.
class TestTexture final : public IDirect3DBaseTexture_Mac, public IDirect3DBaseTexture9 {
public:
    TestTexture(IDirect3DDevice_Mac* device, uint32_t rgba, uint32_t levels = 1, GLenum target = GL_TEXTURE_2D);
    ~TestTexture() override;

    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3D_OK; }
    HRESULT SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return D3D_OK; }
    HRESULT GetPrivateData(REFGUID, void*, DWORD*) override { return D3D_OK; }
    HRESULT FreePrivateData(REFGUID) override { return D3D_OK; }
    DWORD SetPriority(DWORD) override { return 0; }
    DWORD GetPriority() override { return 0; }
    void PreLoad() override {}
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD SetLOD(DWORD lod) override {
        mLOD = lod;
        return 0;
    }
    DWORD GetLOD() override { return mLOD; }
    DWORD GetLevelCount() override { return mLevelCount; }
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return D3D_OK; }
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void GenerateMipSubLevels() override {}

    IDirect3DBaseTexture9* MacInterface() override { return this; }
    void Bind() override;
};

} // namespace d3dtest
