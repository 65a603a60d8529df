/*
 * Exercises the singleton null device through its Direct3D interface and checks return codes,
 * reference counts and untouched outputs. Each output argument is first given a recognisable
 * value, so a write by the device, even of zero or null, shows up as a change. Methods that return
 * no HRESULT are checked against their own fixed answers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/device/VXGraphic4NullDevice.h"

// The device that refuses everything: each kind of method answers as its table says and never writes
// an output.
namespace {

using nVXGraphic4::cNullDevice;

TEST(NullDevice, RefusesEveryCallAndWritesNoOutput) {
    IDirect3DDevice9* device = cNullDevice::Instance();
    EXPECT_EQ(cNullDevice::Instance(), device) << "one per process";
    // Five releases in a row still answer 1, so the count is fixed and an unbalanced Release
    // cannot end the instance.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(device->Release(), 1u);
    }
    EXPECT_EQ(device->AddRef(), 1u);

    // The made-up address is only compared, not dereferenced.
    auto* sentinel = reinterpret_cast<IDirect3DSwapChain9*>(0x1234);
    IDirect3DSwapChain9* chain = sentinel;
    EXPECT_EQ(device->GetSwapChain(0, &chain), D3DERR_INVALIDCALL);
    EXPECT_EQ(chain, sentinel);
    void* object = &chain;
    EXPECT_EQ(device->QueryInterface(IID_IDirect3DBaseTexture9, &object), E_NOINTERFACE);
    EXPECT_EQ(object, &chain);

    auto* textureSentinel = reinterpret_cast<IDirect3DTexture9*>(0x5678);
    IDirect3DTexture9* texture = textureSentinel;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(texture, textureSentinel);
    D3DCAPS9 caps;
    // Only the first byte is compared later, which is enough to notice a structure that was
    // cleared or filled from its start.
    std::memset(&caps, 0xAB, sizeof caps);
    EXPECT_EQ(device->GetDeviceCaps(&caps), D3DERR_INVALIDCALL);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&caps)[0], 0xAB);
    DWORD value = 77;
    EXPECT_EQ(device->GetRenderState(D3DRS_LIGHTING, &value), D3DERR_INVALIDCALL);
    EXPECT_EQ(value, 77u);

    EXPECT_EQ(device->GetAvailableTextureMem(), 0u);
    EXPECT_EQ(device->GetNumberOfSwapChains(), 0u);
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    EXPECT_EQ(device->GetSoftwareVertexProcessing(), TRUE);
    EXPECT_EQ(device->GetNPatchMode(), 0.0f);
    D3DGAMMARAMP ramp;
    std::memset(&ramp, 0x11, sizeof ramp);
    // Returns void, so the buffer is the only evidence.
    device->GetGammaRamp(0, &ramp);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&ramp)[0], 0x11);
    device->SetCursorPosition(1, 2, 0);

    // The list is built before the loop starts, so all the calls have run by the first check.
    for (HRESULT result : {device->TestCooperativeLevel(), device->EvictManagedResources(),
                           device->BeginScene(), device->EndScene(), device->Clear(0, nullptr, 0, 0, 1.0f, 0),
                           device->Present(nullptr, nullptr, nullptr, nullptr),
                           device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), device->SetTexture(0, nullptr),
                           device->SetFVF(0), device->SetNPatchMode(1.0f), device->DeletePatch(0),
                           device->StretchRect(nullptr, nullptr, nullptr, nullptr, D3DTEXF_NONE),
                           device->UpdateSurface(nullptr, nullptr, nullptr, nullptr)}) {
        EXPECT_EQ(result, D3DERR_INVALIDCALL);
    }
}

} // namespace
