// A cube drawn part by part through the geometry node's render face on a windowed device of the emulation,
// compared with reviewed pictures in tests/data/ (VX_WRITE_REFERENCE=1 writes them instead). Run under
// xvfb-run.
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "testing/VXTestData.h"

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;

namespace {

using tVector3 = nVXNumerics::cVector3f;

// The corner i of the cube has x, y and z from bits 0, 1 and 2; each face lists its four corners.
constexpr int32_t kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3},
                                  {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
const tVector3 kFaceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
const nVXGraphic4::cColorARGB kFaceColours[6] = {{1, 1, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1},
                                                 {1, 1, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}};

// Turned 35 degrees about y and 25 about x, then pressed into the depth range: positions are clip-space
// positions under the device's identity transforms.
tVector3 Turned(tVector3 p) {
    const float a = 35.0f * 3.14159265f / 180.0f;
    const float b = 25.0f * 3.14159265f / 180.0f;
    const tVector3 y(std::cos(a) * p[0] + std::sin(a) * p[2], p[1], -std::sin(a) * p[0] + std::cos(a) * p[2]);
    const tVector3 x(y[0], std::cos(b) * y[1] - std::sin(b) * y[2], std::sin(b) * y[1] + std::cos(b) * y[2]);
    return tVector3(x[0], x[1], 0.5f + 0.4f * x[2]);
}

void BuildCube(cIIndexedMeshBuilder* builder) {
    builder->Begin(false);
    for (int32_t i = 0; i < 8; ++i) {
        builder->AddPosition(
            Turned(tVector3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f)));
    }
    for (int32_t face = 0; face < 6; ++face) {
        const tVector3 n = Turned(kFaceNormals[face]) - Turned(tVector3(0, 0, 0));
        builder->AddNormal(tVector3(n[0], n[1], n[2] / 0.4f));
        builder->AddColor(kFaceColours[face], 0);
    }
    for (int32_t face = 0; face < 6; ++face) {
        builder->SetSubset(("face" + std::to_string(face)).c_str());
        builder->BeginPolygon();
        builder->AddPositionIndices(4, kFaces[face], 0);
        builder->AddNormalIndex(face);
        builder->AddColorIndex(face, 0);
        builder->EndPolygon();
    }
    builder->End();
}

bool WritePNG(const std::string& path, const cPicture& picture) {
    std::vector<uint8_t> rgba;
    for (uint32_t pixel : picture.pixels) {
        rgba.insert(rgba.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                 static_cast<uint8_t>(pixel), 0xFF});
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = picture.width;
    image.height = picture.height;
    image.format = PNG_FORMAT_RGBA;
    const std::string temporary = path + ".tmp";
    if (png_image_write_to_file(&image, temporary.c_str(), 0, rgba.data(), 0, nullptr) == 0) {
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

bool ReadPNG(const std::string& path, std::vector<uint8_t>& rgba, std::string& message) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        message = image.message;
        return false;
    }
    if (image.width != kPictureSize || image.height != kPictureSize) {
        png_image_free(&image);
        message = "not 64 x 64";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
        message = image.message;
        return false;
    }
    return true;
}

// A vs_3_0 program that hands position, normal and colour through unchanged: the emulation runs it on the
// processor, which is what ProcessVertices needs.
std::vector<DWORD> PassThroughShader() {
    auto dcl = [](uint32_t usage, uint32_t type, uint32_t number) {
        return std::vector<DWORD>{0x0200001F, 0x80000000u | usage, 0x80000000u | (type << 28) | (0xFu << 16) | number};
    };
    std::vector<DWORD> tokens = {0xFFFE0300};
    const uint32_t usages[3] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR};
    for (uint32_t type : {1u, 6u}) {
        for (uint32_t k = 0; k < 3; ++k) {
            const std::vector<DWORD> line = dcl(usages[k], type, k);
            tokens.insert(tokens.end(), line.begin(), line.end());
        }
    }
    for (uint32_t k = 0; k < 3; ++k) {
        // mov o(k), v(k)
        tokens.insert(tokens.end(), {0x02000001, 0x80000000u | (6u << 28) | (0xFu << 16) | k,
                                     0x80000000u | (1u << 28) | (0xE4u << 16) | k});
    }
    tokens.push_back(0x0000FFFF);
    return tokens;
}

enum class tPath { kSoftware, kHardware, kProcessed };

class GeometryDrawing : public cDeviceFixture {
protected:
    void SetUp() override {
        cDeviceFixture::SetUp();
        mNode = new cGeometryNode();
        mBuilder = new cIndexedMeshBuilder();
        mNode->AddGeometryBuilder(mBuilder);
    }
    void TearDown() override {
        mNode = nullptr;
        mBuilder = nullptr;
        cDeviceFixture::TearDown();
    }

    // Clears to dark grey, then draws the parts whose subset names pass `wanted`, each by itself.
    cPicture Draw(tPath path, const std::function<bool(const std::string&)>& wanted) {
        nVXGraphic4::cDeviceDX* device = Device();
        nVXGraphic4::cIDeviceState* state = device->AsIDeviceState();
        device->BeginRender();
        IDirect3DDevice9* d3d = device->Direct3DDevice();
        // The emulation's clear colour holds red in its most significant byte and alpha in its least.
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x202020FF, 1.0f, 0);
        nVXGraphic4::cFFLightingState lighting;
        lighting.lighting = false;
        state->SetStateObject(lighting);
        nVXGraphic4::cCullModeState culling;
        culling.mode = 0;
        state->SetStateObject(culling);
        d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d3d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        cRenderContext context;
        context.device = device;
        context.deviceState = state;
        cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> buffer;
        IDirect3DVertexShader9* shader = nullptr;
        if (path == tPath::kProcessed) {
            cKJAutoRefCount<cIVXUnknown> made(nVXGraphic4::VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX());
            EXPECT_TRUE(made->QueryInterface(nVXGraphic4::cIDynamicVertexComponentArray::kIID, buffer.AsPPVoidParam()));
            EXPECT_TRUE(buffer->Init(device, 4096, nVXGraphic4::kArraySoftwareProcessing));
            context.dynamicVertexBuffers[0] = buffer;
            const std::vector<DWORD> tokens = PassThroughShader();
            EXPECT_EQ(d3d->CreateVertexShader(tokens.data(), &shader), D3D_OK);
        }
        for (uint32_t part = 0; part < mNode->Info()->numParts; ++part) {
            if (!wanted(mNode->PartSubsetName(static_cast<int32_t>(part)))) {
                continue;
            }
            if (path != tPath::kProcessed) {
                mNode->SetVertexDataStateAndDrawPart(part, context, path == tPath::kHardware, true);
                continue;
            }
            // The processed vertices keep the layout of the part's stream 0 and are drawn by fixed function.
            // The program is set on the emulation itself and taken off again, so the device state's record
            // of it stays true.
            d3d->SetVertexShader(shader);
            const int32_t start =
                mNode->ProcessPartVertices(part, context, mNode->Parts()[part].swDeclarationStream0, true);
            d3d->SetVertexShader(nullptr);
            EXPECT_GE(start, 0) << part;
            if (start >= 0) {
                mNode->DrawPart(part, context, static_cast<uint32_t>(start));
            }
        }
        device->EndRender();
        if (shader != nullptr) {
            shader->Release();
        }
        return ReadBack(d3d);
    }

    // Compares with the reviewed picture, or writes it when asked to.
    void Compare(const cPicture& picture, const std::string& name) {
        ASSERT_EQ(picture.width, static_cast<uint32_t>(kPictureSize));
        const std::string reference = vx::testing::DataPath(name);
        const char* write = std::getenv("VX_WRITE_REFERENCE");
        if (write != nullptr && std::string(write) == "1") {
            EXPECT_TRUE(WritePNG(reference, picture)) << reference;
            return;
        }
        std::vector<uint8_t> expected;
        std::string message;
        ASSERT_TRUE(ReadPNG(reference, expected, message)) << reference << ": " << message;
        uint32_t differing = 0;
        for (size_t i = 0; i < picture.pixels.size(); ++i) {
            const uint32_t pixel = picture.pixels[i];
            const uint8_t actual[3] = {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                       static_cast<uint8_t>(pixel)};
            for (int k = 0; k < 3; ++k) {
                if (std::abs(static_cast<int>(actual[k]) - static_cast<int>(expected[i * 4 + k])) > 2) {
                    ++differing;
                    break;
                }
            }
        }
        if (differing != 0) {
            WritePNG(std::string(name) + "-actual.png", picture);
            ADD_FAILURE() << differing << " pixels differ from " << reference << "; the picture drawn is "
                          << name << "-actual.png in the working folder";
        }
    }

    cKJAutoRefCount<cGeometryNode> mNode;
    cKJAutoRefCount<cIndexedMeshBuilder> mBuilder;
};

bool MeshParts(const std::string& subset) {
    return subset.rfind("face", 0) == 0;
}

} // namespace

TEST_F(GeometryDrawing, SoftwareHardwareAndProcessedVerticesDrawTheSameCube) {
    BuildCube(mBuilder);
    ASSERT_EQ(mNode->Info()->numParts, 6u);
    const cPicture software = Draw(tPath::kSoftware, MeshParts);
    const cPicture processed = Draw(tPath::kProcessed, MeshParts);
    ASSERT_TRUE(mNode->CreateVertexDataForHWVP(true));
    const cPicture hardware = Draw(tPath::kHardware, MeshParts);
    Compare(software, "cube.png");
    EXPECT_EQ(software.pixels, hardware.pixels);
    Compare(processed, "cube.png");
    EXPECT_EQ(software.pixels, processed.pixels);
}
