#pragma once

// What the shared library's tests use: the window program's windowed device of the Direct3D emulation
// (run under xvfb-run -a), textures made and read on it, and a Draw2D stand-in that keeps the vertices
// and indices a brush writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "draw/draw2d/VXGraphic4Brushes.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "testing/VXGraphicsStandIns.h"
#include "testing/VXWindowProgram.h"

namespace nJQSharedTest {

using nVXGraphic4::cITexture;

// The program of the test program, current; fails the test when there is no display or device.
inline vx::testing::WindowProgram* Program() {
    vx::testing::WindowProgram* program = vx::testing::WindowProgram::Shared();
    EXPECT_NE(program, nullptr) << "no display or device: run the tests under xvfb-run -a";
    return program;
}

inline nVXGraphic4::cIPixelFormat* Format(int32_t bits, int32_t alpha, int32_t red, int32_t green,
                                          int32_t blue) {
    nVXGraphic4::cIPixelFormatsManager* formats = nKJGraphic4::PixelFormatsManager();
    return formats != nullptr ? formats->PixelFormatARGB(bits, alpha, red, green, blue) : nullptr;
}

// A one-level texture on the current device; null when it cannot be made.
inline cKJAutoRefCount<cITexture> NewTexture(int32_t width, int32_t height,
                                             nVXGraphic4::cIPixelFormat* format,
                                             uint32_t kind = cITexture::kManaged) {
    cKJAutoRefCount<cITexture> texture;
    cIVXCOM* com = VXCOM();
    if (com == nullptr || format == nullptr ||
        !com->GetClassObject(nVXGraphic4::cTextureDX::kCLSID, cITexture::kIID, texture.AsPPVoidParam()) ||
        !texture->Init(nKJGraphic4::CurrentDevice(), width, height, format, 1, 1.0f, kind)) {
        return {};
    }
    return texture;
}

// Level 0 of a texture as 32-bit words (16-bit formats in the low half), through a system-memory copy when
// the texture itself cannot be locked. Empty when it cannot be read.
inline std::vector<uint32_t> ReadTexture(cITexture* texture) {
    std::vector<uint32_t> texels;
    if (texture == nullptr) {
        return texels;
    }
    cKJAutoRefCount<cITexture> copy;
    nVXGraphic4::cILockableSurface* surface = texture->LockableMipSurface(0);
    if (surface == nullptr || texture->AllocationType() == 0) {
        copy = NewTexture(texture->Width(0), texture->Height(0), texture->Format(), cITexture::kSystemMemory);
        if (copy == nullptr || !copy->MipSurface(0)->CopyPixelsFrom(texture->MipSurface(0))) {
            return texels;
        }
        surface = copy->LockableMipSurface(0);
    }
    nVXGraphic4::cSurfaceLock lock;
    if (surface == nullptr || !surface->Lock(lock, true)) {
        return texels;
    }
    const int32_t width = surface->Width();
    const int32_t height = surface->Height();
    const uint32_t bytes = static_cast<uint32_t>(surface->Format()->BitsPerPixel()) / 8;
    texels.resize(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t value = 0;
            std::memcpy(&value, lock.pixels + static_cast<int64_t>(y) * lock.pitch + x * bytes, bytes);
            texels[static_cast<size_t>(y) * width + x] = value;
        }
    }
    surface->Unlock(lock);
    return texels;
}

// Fills level 0 of a 32-bit texture with one word.
inline bool FillTexture(cITexture* texture, uint32_t word) {
    nVXGraphic4::cILockableSurface* surface = texture != nullptr ? texture->LockableMipSurface(0) : nullptr;
    nVXGraphic4::cSurfaceLock lock;
    if (surface == nullptr || !surface->Lock(lock, false)) {
        return false;
    }
    for (int32_t y = 0; y < surface->Height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(lock.pixels + static_cast<int64_t>(y) * lock.pitch);
        for (int32_t x = 0; x < surface->Width(); ++x) {
            row[x] = word;
        }
    }
    surface->Unlock(lock);
    return true;
}

// Fills the program's back buffer with one colour through a Draw2D colour brush, inside a coordinate space
// over the whole target, as the brushes under test are drawn.
inline void Fill(nVXGraphic4::cIDraw2D* draw, const cKJRect& rect,
                 const nVXGraphic4::cColorARGBPacked& color) {
    cKJAutoRefCount<nVXGraphic4::cColorBrush> brush(new nVXGraphic4::cColorBrush());
    brush->SetNumColors(1);
    brush->SetColor(0, color);
    draw->PushCoordSpace(cKJRect{0, 0, 4096, 4096}, false, 0.5f);
    draw->SelectBrush(brush);
    draw->FillRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    draw->SelectBrush(nullptr);
    draw->PopCoordSpace();
}

// The brush's shape drawn over a rectangle in a coordinate space over the whole target.
inline void Paint(nVXGraphic4::cIDraw2D* draw, nVXGraphic4::cIBrush* brush, const cKJRect& rect) {
    draw->PushCoordSpace(cKJRect{0, 0, 4096, 4096}, false, 0.5f);
    draw->SelectBrush(brush);
    draw->FillRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    draw->SelectBrush(nullptr);
    draw->PopCoordSpace();
}

// One vertex as a brush wrote it.
struct Vertex {
    float x, y;
    nVXGraphic4::cColorARGBPacked color;
    float u, v;
};

// A Draw2D object that lends arrays of its own, keeps what the brush wrote into them and counts the draws.
class RecordingDraw2D : public vx::testing::StandInDraw2D {
public:
    bool ReserveVertexData(uint32_t vertexCount, uint32_t indexCount, float** positions,
                           nVXGraphic4::cColorARGBPacked** colors, float** uvs, uint16_t** index) override {
        ++reservations;
        if (vertexCount > kMaxReserveVertices || indexCount > kMaxReserveIndices) {
            return false;
        }
        vertices.assign(vertexCount, Vertex{});
        indices.assign(indexCount, 0);
        *positions = &vertices.data()->x;
        *colors = &vertices.data()->color;
        *uvs = &vertices.data()->u;
        *index = indices.data();
        return true;
    }
    bool DrawTriangleList() override {
        ++draws;
        return true;
    }

    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    int reservations = 0;
    int draws = 0;
};
static_assert(sizeof(Vertex) == nVXGraphic4::cIDraw2D::kVertexSize);

} // namespace nJQSharedTest
