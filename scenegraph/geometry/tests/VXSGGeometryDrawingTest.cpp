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

// vs_3_0 tokens. Programs of that model run on the processor in the emulation, which is what
// ProcessVertices needs.
constexpr uint32_t kInput = 1;
constexpr uint32_t kConstant = 2;
constexpr uint32_t kOutput = 6;
constexpr uint32_t kTemporary = 0;

DWORD Destination(uint32_t type, uint32_t number, uint32_t mask = 0xF) {
    return 0x80000000u | (type << 28) | (mask << 16) | number;
}
DWORD Source(uint32_t type, uint32_t number, uint32_t swizzle = 0xE4) {
    return 0x80000000u | (type << 28) | (swizzle << 16) | number;
}

// Declares v0 to v2 and o0 to o2 as position, normal and colour, then runs `body`.
std::vector<DWORD> Program(const std::vector<DWORD>& body) {
    std::vector<DWORD> tokens = {0xFFFE0300};
    const uint32_t usages[3] = {D3DDECLUSAGE_POSITION, D3DDECLUSAGE_NORMAL, D3DDECLUSAGE_COLOR};
    for (uint32_t type : {kInput, kOutput}) {
        for (uint32_t k = 0; k < 3; ++k) {
            tokens.insert(tokens.end(), {0x0200001F, 0x80000000u | usages[k], Destination(type, k)});
        }
    }
    tokens.insert(tokens.end(), body.begin(), body.end());
    tokens.push_back(0x0000FFFF);
    return tokens;
}

constexpr DWORD kMov = 0x02000001;
constexpr DWORD kMad = 0x04000004;
constexpr DWORD kMul = 0x03000005;

// Position, normal and colour handed through unchanged.
std::vector<DWORD> PassThroughProgram() {
    std::vector<DWORD> body;
    for (uint32_t k = 0; k < 3; ++k) {
        body.insert(body.end(), {kMov, Destination(kOutput, k), Source(kInput, k)});
    }
    return Program(body);
}

// The normal lines: each line's vertices share a position and differ in its w, 0 at the vertex and 1 at
// the far end, which is moved along the normal by c0 (xyz); the colour is c1.
std::vector<DWORD> NormalLinesProgram() {
    return Program({kMul, Destination(kTemporary, 0), Source(kInput, 1), Source(kInput, 0, 0xFF),  // r0 = n * p.w
                    kMad, Destination(kOutput, 0), Source(kTemporary, 0), Source(kConstant, 0),
                    Source(kInput, 0),                                                           // o0 = r0 * c0 + p
                    kMov, Destination(kOutput, 2), Source(kConstant, 1)});                       // o2 = c1
}

// The lines' length in clip space, with depth pressed as the cube's is.
constexpr float kLineLength = 0.25f;
const float kNormalLineConstants[8] = {kLineLength, kLineLength, 0.4f * kLineLength, 0, 1, 1, 1, 1};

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

    // How one set of parts is drawn: through SetVertexDataStateAndDrawPart in software or hardware, or
    // processed by `program` (with float constants from c0) into a dynamic buffer, keeping the layout of
    // the part's stream 0, and drawn from there by fixed function.
    struct cPass {
        tPath path;
        std::function<bool(const std::string&)> wanted;
        std::vector<DWORD> program;
        std::vector<float> constants;
    };

    // Clears to dark grey, then draws the parts of each pass, each part by itself.
    cPicture Draw(const std::vector<cPass>& passes) {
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
        cKJAutoRefCount<cIVXUnknown> made(nVXGraphic4::VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX());
        EXPECT_TRUE(made->QueryInterface(nVXGraphic4::cIDynamicVertexComponentArray::kIID, buffer.AsPPVoidParam()));
        EXPECT_TRUE(buffer->Init(device, 4096, nVXGraphic4::kArraySoftwareProcessing));
        context.dynamicVertexBuffers[0] = buffer;
        for (const cPass& pass : passes) {
            IDirect3DVertexShader9* shader = nullptr;
            if (pass.path == tPath::kProcessed) {
                EXPECT_EQ(d3d->CreateVertexShader(pass.program.data(), &shader), D3D_OK);
                if (!pass.constants.empty()) {
                    d3d->SetVertexShaderConstantF(0, pass.constants.data(),
                                                  static_cast<UINT>(pass.constants.size() / 4));
                }
            }
            for (uint32_t part = 0; part < mNode->Info()->numParts; ++part) {
                if (!pass.wanted(mNode->PartSubsetName(static_cast<int32_t>(part)))) {
                    continue;
                }
                if (pass.path != tPath::kProcessed) {
                    mNode->SetVertexDataStateAndDrawPart(part, context, pass.path == tPath::kHardware, true);
                    continue;
                }
                // The program is set on the emulation itself and taken off again, so the device state's
                // record of it stays true.
                d3d->SetVertexShader(shader);
                const int32_t start =
                    mNode->ProcessPartVertices(part, context, OutputDeclaration(), true);
                d3d->SetVertexShader(nullptr);
                EXPECT_GE(start, 0) << part;
                if (start >= 0) {
                    mNode->DrawPart(part, context, static_cast<uint32_t>(start));
                }
            }
            if (shader != nullptr) {
                shader->Release();
            }
        }
        device->EndRender();
        return ReadBack(d3d);
    }

    // The stream-0 layout of the mesh's first part: position, normal and colour.
    nVXGraphic4::cIVertexDeclaration* OutputDeclaration() const {
        for (const cGeometryNode::cGeomPartInfoEx& part : mNode->Parts()) {
            if (part.primitiveIndex >= 0) {
                return part.swDeclarationStream0;
            }
        }
        return nullptr;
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

// Subset names are kept in lower case.
bool NormalLines(const std::string& subset) {
    return subset == "@@visualizenormals@@";
}

} // namespace

TEST_F(GeometryDrawing, SoftwareHardwareAndProcessedVerticesDrawTheSameCube) {
    BuildCube(mBuilder);
    ASSERT_EQ(mNode->Info()->numParts, 6u);
    const cPicture software = Draw({{tPath::kSoftware, MeshParts, {}, {}}});
    const cPicture processed = Draw({{tPath::kProcessed, MeshParts, PassThroughProgram(), {}}});
    ASSERT_TRUE(mNode->CreateVertexDataForHWVP(true));
    const cPicture hardware = Draw({{tPath::kHardware, MeshParts, {}, {}}});
    Compare(software, "cube.png");
    EXPECT_EQ(software.pixels, hardware.pixels);
    Compare(processed, "cube.png");
    EXPECT_EQ(software.pixels, processed.pixels);
}

// The line vertices hold the vertex position twice, with w 0 and 1, and the normal only on the second: a
// vertex program moves that end along the normal. Fixed function alone would take w as the homogeneous
// coordinate and send the first end to infinity.
TEST_F(GeometryDrawing, NormalLinesDrawnByAVertexProgramShowEachCornersFaceNormals) {
    mNode->SetFlags(cGeometryNode::kVisualizeVectorsFlag);
    BuildCube(mBuilder);
    ASSERT_EQ(mNode->Info()->numParts, 9u);
    const std::vector<float> constants(std::begin(kNormalLineConstants), std::end(kNormalLineConstants));
    const cPicture lines = Draw({{tPath::kSoftware, MeshParts, {}, {}},
                                 {tPath::kProcessed, NormalLines, NormalLinesProgram(), constants}});
    Compare(lines, "cube-normals.png");
    const cPicture cube = Draw({{tPath::kSoftware, MeshParts, {}, {}}});
    Compare(cube, "cube.png");
}
