#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/device/VXGraphic4DeviceStateDX.h"
#include "graphics/device/VXGraphic4StateBlockDX.h"
#include "system/VXLog.h"
#include "testing/VXLogServiceStandIn.h"
#include "framework/KJSystemService.h"
#include "testing/VXTestDevice.h"

namespace devstatetest {

using namespace nVXGraphic4;
using vx::testing::RecordingD3DDevice;
using vx::testing::TestDevice;
using vx::testing::TestImage;

// A log service keeping each line as "group|level|file|text".
class RecordingLog : public cKJSystemService, public vx::testing::cLogServiceStandIn {
public:
    RecordingLog() : cKJSystemService(nVXLog::cIService::kServiceID, 100) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == nVXLog::cIService::kIID) {
            *out = static_cast<nVXLog::cIService*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    // Lives as a member of its fixture: the last release destroys nothing.
    uint32_t Release() override { return cKJSystemService::RemoveRef(); }
    bool IsServiceRunning() override { return true; }

    void OutputLevel(const char* file, int32_t, const char* group, int32_t level, const char* format,
                     va_list* arguments) override {
        char text[512];
        if (arguments != nullptr) {
            va_list copy;
            va_copy(copy, *arguments);
            std::vsnprintf(text, sizeof(text), format, copy);
            va_end(copy);
        } else {
            std::snprintf(text, sizeof(text), "%s", format);
        }
        lines.push_back(std::string(group) + "|" + std::to_string(level) + "|" + (file ? file : "-") + "|" + text);
        texts.push_back(text);
    }

    std::vector<std::string> lines;
    std::vector<std::string> texts;
};

// A test device per test, with the state set up and the recorder cleared.
class DeviceStateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mDevice = std::make_unique<TestDevice>();
        ASSERT_TRUE(mDevice->Ok()) << mDevice->Error();
        Recorder().Clear();
    }
    void TearDown() override { mDevice.reset(); }

    cDeviceStateDX& State() { return mDevice->State(); }
    RecordingD3DDevice& Recorder() { return *mDevice->Recorder(); }

    std::unique_ptr<TestDevice> mDevice;
};

// One vertex of the quads: position and colour (the emulation reads vertex colours as the bytes red, green,
// blue, alpha).
struct Vertex {
    float x, y, z;
    uint8_t color[4];
};

struct Color {
    uint8_t r, g, b, a = 255;
};

// A clear colour word: red in the top byte, then green, blue and alpha.
inline uint32_t ClearColor(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) << 24 | static_cast<uint32_t>(g) << 16 | static_cast<uint32_t>(b) << 8 | 0xFF;
}

// Geometry through the device state: a vertex buffer of triangles in clip space, drawn with lighting off
// and the diffuse colour selected (or the stages the test set).
class Geometry {
public:
    explicit Geometry(TestDevice& device) : mDevice(device) {
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0},
        };
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(device.Real()->CreateVertexDeclaration(elements, &declaration), D3D_OK);
        mDeclaration = std::make_unique<vx::testing::TestDeclaration>(declaration);
        if (declaration != nullptr) {
            declaration->Release();
        }
    }

    // Draws the triangles (a list) in one scene.
    void Draw(const std::vector<Vertex>& vertices) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        const UINT size = static_cast<UINT>(vertices.size() * sizeof(Vertex));
        ASSERT_EQ(mDevice.Real()->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
        void* data = nullptr;
        ASSERT_EQ(buffer->Lock(0, size, &data, 0), D3D_OK);
        std::memcpy(data, vertices.data(), size);
        buffer->Unlock();
        auto stream = std::make_unique<vx::testing::TestVertexBuffer>(buffer);
        buffer->Release();
        cDeviceStateDX& state = mDevice.State();
        state.SetVertexDeclaration(mDeclaration.get());
        state.SetVertexComponentArray(0, stream.get(), sizeof(Vertex), 0);
        state.CommitState(kCategoryAll);
        IDirect3DDevice9* device = mDevice.StateDevice();
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size() / 3)), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // The stream goes before its buffer wrapper.
        state.SetVertexComponentArray(0, nullptr, 0, 0);
        mStreams.push_back(std::move(stream));
    }

    // A rectangle of clip space as two triangles, clockwise on screen unless asked otherwise.
    static void AddRect(std::vector<Vertex>& out, float left, float top, float right, float bottom, float z,
                        Color color, bool clockwise = true) {
        const Vertex tl{left, top, z, {color.r, color.g, color.b, color.a}};
        Vertex tr = tl, bl = tl, br = tl;
        tr.x = right;
        bl.y = bottom;
        br.x = right;
        br.y = bottom;
        if (clockwise) {
            out.insert(out.end(), {tl, tr, bl, bl, tr, br});
        } else {
            out.insert(out.end(), {tl, bl, tr, tr, bl, br});
        }
    }

private:
    TestDevice& mDevice;
    std::unique_ptr<vx::testing::TestDeclaration> mDeclaration;
    std::vector<std::unique_ptr<vx::testing::TestVertexBuffer>> mStreams;
};

// Lighting off and stage 0 passing the diffuse colour: what the pixel tests draw with.
inline void PlainColorState(cDeviceStateDX& state) {
    cFFLightingState lighting;
    lighting.lighting = false;
    state.SetStateObject(lighting);
    state.SetStateObject(cTextureBlendState::TwoArgBlend(0, 1, 3, 0, 1, 3, 0));
    cCullModeState cull;
    cull.mode = 0;
    state.SetStateObject(cull);
}

inline void Clear(TestDevice& device, uint32_t color, float z = 1.0f, DWORD stencil = 0) {
    device.State().CommitState(kCategoryRenderTargets | kCategoryViewport);
    ASSERT_EQ(device.StateDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, z,
                                          stencil),
              D3D_OK);
}

struct RGB {
    int r, g, b;
};

// Compares every pixel with the expected colour within the tolerance; reports the first few misses.
inline ::testing::AssertionResult ImageMatches(const TestImage& image, const std::function<RGB(int, int)>& expected,
                                               int tolerance) {
    if (image.width == 0) {
        return ::testing::AssertionFailure() << "nothing read back";
    }
    int misses = 0;
    std::string report;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const uint8_t* p = image.At(x, y);
            const RGB want = expected(x, y);
            if (std::abs(p[0] - want.r) > tolerance || std::abs(p[1] - want.g) > tolerance ||
                std::abs(p[2] - want.b) > tolerance) {
                if (++misses <= 4) {
                    report += " (" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(p[0]) +
                              "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + " want " +
                              std::to_string(want.r) + "," + std::to_string(want.g) + "," + std::to_string(want.b);
                }
            }
        }
    }
    if (misses == 0) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << misses << " pixels differ:" << report;
}

} // namespace devstatetest
