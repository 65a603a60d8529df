#pragma once

// The back buffer of a Direct3D device read into memory, for the graphics tests that check drawn pixels.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3demu/D3D9.h"

namespace vx::testing {

// The back buffer as 0xAARRGGBB words, rows top first.
struct BackBufferPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The back buffer of `device` copied through a system-memory surface; empty for a null device or where a
// step of the copy fails.
inline BackBufferPicture ReadBack(IDirect3DDevice9* device) {
    BackBufferPicture picture;
    IDirect3DSurface9* backbuffer = nullptr;
    if (device == nullptr || device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backbuffer) != D3D_OK) {
        return picture;
    }
    D3DSURFACE_DESC description{};
    backbuffer->GetDesc(&description);
    IDirect3DSurface9* copy = nullptr;
    if (device->CreateOffscreenPlainSurface(description.Width, description.Height, D3DFMT_A8R8G8B8,
                                            D3DPOOL_SYSTEMMEM, &copy, nullptr) == D3D_OK &&
        device->GetRenderTargetData(backbuffer, copy) == D3D_OK) {
        D3DLOCKED_RECT locked{};
        if (copy->LockRect(&locked, nullptr, 0) == D3D_OK) {
            picture.width = description.Width;
            picture.height = description.Height;
            for (uint32_t y = 0; y < picture.height; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(
                    static_cast<const uint8_t*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
                picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
            }
            copy->UnlockRect();
        }
    }
    if (copy != nullptr) {
        copy->Release();
    }
    backbuffer->Release();
    return picture;
}

// Every second pixel of every second row: a whole 800 x 600 capture within the 400 x 300 of a reference.
inline BackBufferPicture Halved(const BackBufferPicture& picture) {
    BackBufferPicture half;
    half.width = picture.width / 2;
    half.height = picture.height / 2;
    for (uint32_t y = 0; y < half.height; ++y) {
        for (uint32_t x = 0; x < half.width; ++x) {
            half.pixels.push_back(picture.At(x * 2, y * 2));
        }
    }
    return half;
}

} // namespace vx::testing
