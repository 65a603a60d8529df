// Every drawing operation of a draw context, drawn into a 256 x 256 buffer of each colour type and compared
// pixel for pixel with a reviewed image in tests/data/scene/<type>.png.
//
// VX_WRITE_REFERENCE=1 writes the images instead of comparing (review them before committing). On a
// mismatch the test writes the drawn image and a difference image (red where pixels differ) to the folder
// named in the failure message.

#include <png.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestData.h"

namespace {

using Op = cIVXDrawContext::eDrawingOp;
using Type = cVXBufferColorType::eColorType;

constexpr uint32_t kSide = 256;

cIVXBuffer* B(const cKJAutoRefCount<cVXBuffer>& buffer) {
    return static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(buffer));
}

uint8_t Expand5(uint32_t v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
uint8_t Expand6(uint32_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
uint8_t Expand4(uint32_t v) {
    return static_cast<uint8_t>(v * 17);
}

// A native pixel as RGBA bytes. Each mapping is one to one, so equal images mean equal native pixels. The
// bits a type calls unused (bit 15 of RGB555, the top byte of XRGB8888) are written by the colour
// conversions like the alpha of ARGB1555 and ARGB8888, so they land in the alpha byte and are compared too.
void ToRGBA(Type type, uint32_t p, uint8_t* out) {
    switch (type) {
    case cVXBufferColorType::kColorTypeRGB555:
    case cVXBufferColorType::kColorTypeARGB1555:
        out[0] = Expand5((p >> 10) & 31);
        out[1] = Expand5((p >> 5) & 31);
        out[2] = Expand5(p & 31);
        out[3] = (p & 0x8000) != 0 ? 255 : 0;
        break;
    case cVXBufferColorType::kColorTypeRGB565:
        out[0] = Expand5((p >> 11) & 31);
        out[1] = Expand6((p >> 5) & 63);
        out[2] = Expand5(p & 31);
        out[3] = 255;
        break;
    case cVXBufferColorType::kColorTypeARGB4444:
        out[0] = Expand4((p >> 8) & 15);
        out[1] = Expand4((p >> 4) & 15);
        out[2] = Expand4(p & 15);
        out[3] = Expand4((p >> 12) & 15);
        break;
    case cVXBufferColorType::kColorTypeXRGB8888:
    case cVXBufferColorType::kColorTypeARGB8888:
        out[0] = static_cast<uint8_t>(p >> 16);
        out[1] = static_cast<uint8_t>(p >> 8);
        out[2] = static_cast<uint8_t>(p);
        out[3] = static_cast<uint8_t>(p >> 24);
        break;
    default: // A8: the alpha value as grey
        out[0] = out[1] = out[2] = static_cast<uint8_t>(p);
        out[3] = 255;
        break;
    }
}

const char* TypeName(Type type) {
    switch (type) {
    case cVXBufferColorType::kColorTypeRGB555:
        return "rgb555";
    case cVXBufferColorType::kColorTypeRGB565:
        return "rgb565";
    case cVXBufferColorType::kColorTypeARGB1555:
        return "argb1555";
    case cVXBufferColorType::kColorTypeARGB4444:
        return "argb4444";
    case cVXBufferColorType::kColorTypeXRGB8888:
        return "xrgb8888";
    case cVXBufferColorType::kColorTypeARGB8888:
        return "argb8888";
    default:
        return "a8";
    }
}

// Writes through a temporary file in the same folder, renamed when complete.
bool WritePNG(const std::string& path, const std::vector<uint8_t>& rgba) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kSide;
    image.height = kSide;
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
    if (image.width != kSide || image.height != kSide) {
        png_image_free(&image);
        message = "not " + std::to_string(kSide) + " x " + std::to_string(kSide);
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

// A 16 x 16 source: red rising along x, green along y, blue 0x80, with magenta cells on the diagonals.
cKJAutoRefCount<cVXBuffer> MakeSource(bool keyed) {
    cKJAutoRefCount<cVXBuffer> source(new cVXBuffer());
    EXPECT_TRUE(source->Init(16, 16, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
    source->Lock(cIVXBuffer::kLockWrite);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            const bool diagonal = x / 4 == y / 4 || x / 4 == 3 - y / 4;
            const uint32_t pixel =
                diagonal ? 0xFFFF00FFu : 0xFF000080u | ((x * 16 + 15) << 16) | ((y * 16 + 15) << 8);
            source->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), pixel);
        }
    }
    source->Unlock(cIVXBuffer::kLockWrite);
    if (keyed) {
        source->SetTransparency(0xFFFF00FFu);
    }
    return source;
}

// Every operation once, in four bands of 64 rows.
void DrawScene(cIVXDrawContext& c, cIVXBuffer* plain, cIVXBuffer* keyed) {
    c.SetColor(0xFF203040u);
    c.Fill({0, 0, 256, 256});

    // Band 1: lines 1, 2 and 4 wide, an antialiased 3 wide line, points, a curve, rectangles, a gradient.
    c.SetColor(0xFFFFFFFFu);
    c.Line(4, 4, 60, 20);
    c.SetLineThickness(2.0f);
    c.Line(4, 16, 60, 36);
    c.SetLineThickness(4.0f);
    c.Line(4, 30, 60, 52);
    c.SetLineThickness(3.0f);
    c.SetAntialiasing(true);
    const float aaLine[4] = {10.25f, 58.5f, 60.5f, 42.75f};
    c.Draw(Op::kDrawLine, aaLine, 2);
    c.SetAntialiasing(false);
    c.SetLineThickness(1.0f);
    c.SetColor(0xFFFFFF00u);
    for (int32_t i = 0; i < 6; ++i) {
        c.Point(66 + 3 * i, 4 + i);
    }
    const float curve[8] = {66, 58, 76, 10, 110, 10, 124, 58};
    c.Draw(Op::kDrawCubicBezier, curve, 4);
    c.SetColor(0xFFFF0000u);
    c.Fill({130, 4, 160, 30});
    c.SetColor(0x8000FF00u);
    c.SetAlphaBlend(128);
    c.Fill({145, 16, 180, 46});
    c.SetAlphaBlend(0);
    c.SetColor(0xFF00C0FFu);
    c.SetAntialiasing(true);
    const float aaRect[4] = {130.5f, 36.25f, 180.75f, 60.5f};
    c.Draw(Op::kFillRect, aaRect, 2);
    c.SetAntialiasing(false);
    // Red rising from 0 at x = 186 to 252 at x = 252, opaque.
    const float across[12] = {0, 0, 0, 1, 0, 0, 1.0f / 66, 0, 0, 0, 0, 0};
    c.SetGradientTransform(across, 186.0f, 0.0f);
    c.Fill({186, 4, 252, 60});
    c.ClearGradient();

    // Band 2: ellipses, outlined, filled, antialiased and filled with a downward green gradient.
    c.SetColor(0xFFFFFFFFu);
    c.Ellipse(4, 68, 60, 124);
    c.SetColor(0xFFFF8000u);
    c.FillEllipse(66, 72, 126, 120);
    c.SetAntialiasing(true);
    c.SetColor(0xFF80FF80u);
    const float aaEllipse[4] = {130.5f, 68.5f, 190.25f, 124.75f};
    c.Draw(Op::kFillEllipse, aaEllipse, 2);
    c.SetAntialiasing(false);
    const float down[12] = {0.5f, 0, 0, 1, 0, 0, 0, 0, 0, 1.0f / 56, 0, 0};
    c.SetGradientTransform(down, 0.0f, 68.0f);
    c.FillEllipse(196, 68, 252, 124);
    c.ClearGradient();

    // Band 3: triangles, a quad and polygons, each plain and antialiased.
    c.SetColor(0xFF4080FFu);
    const float tri[6] = {4, 132, 60, 150, 20, 190};
    c.Draw(Op::kFillTri, tri, 3);
    c.SetAntialiasing(true);
    const float aaTri[6] = {66.5f, 132.25f, 124, 160.5f, 80.75f, 190};
    c.Draw(Op::kFillTri, aaTri, 3);
    c.SetAntialiasing(false);
    c.SetColor(0xFFFF40C0u);
    const float quad[8] = {130, 136, 185, 132, 190, 190, 136, 180};
    c.Draw(Op::kFillQuad, quad, 4);
    c.SetColor(0xFFC0C0C0u);
    const float pentagon[10] = {224, 130, 252, 150, 242, 190, 206, 190, 196, 150};
    c.Draw(Op::kFillPolygon, pentagon, 5);

    // Band 4: blits, plain, stretched and tiled, each without and with the colour key, and an
    // antialiased hexagon.
    c.Blt(plain, {0, 0, 16, 16}, {4, 198, 20, 214});
    c.Blt(keyed, {0, 0, 16, 16}, {4, 220, 20, 236});
    c.Blt(plain, {0, 0, 16, 16}, {24, 198, 56, 250});
    c.Blt(keyed, {0, 0, 16, 16}, {60, 198, 92, 250});
    c.BltTiled(plain, {0, 0, 16, 16}, {96, 198, 148, 252}, 5, 3);
    c.BltTiled(keyed, {0, 0, 16, 16}, {152, 198, 200, 252}, 0, 0);
    c.SetColor(0xFFFFD040u);
    c.SetAntialiasing(true);
    const float hexagon[12] = {214.5f,  198.5f, 240.25f, 198.5f, 252, 225,
                               240.25f, 251.5f, 214.5f,  251.5f, 204, 225};
    c.Draw(Op::kFillPolygon, hexagon, 6);
    c.SetAntialiasing(false);
    c.Flush();
}

class DrawContextScene : public ::testing::Test {
protected:
    void SetUp() override {
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        ASSERT_TRUE(system->Init());
        ASSERT_TRUE(framework.AddSystemService(system));
    }
    void TearDown() override {
        framework.RemoveSystemService(system);
        system->Shutdown();
    }

    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXDrawSystem> system;
};

TEST_F(DrawContextScene, EveryColourTypeMatchesItsReferenceImage) {
    const Type types[] = {cVXBufferColorType::kColorTypeRGB555,   cVXBufferColorType::kColorTypeRGB565,
                          cVXBufferColorType::kColorTypeARGB1555, cVXBufferColorType::kColorTypeARGB4444,
                          cVXBufferColorType::kColorTypeXRGB8888, cVXBufferColorType::kColorTypeARGB8888,
                          cVXBufferColorType::kColorTypeA8};
    const char* write = std::getenv("VX_WRITE_REFERENCE");
    const bool writing = write != nullptr && std::string(write) == "1";
    auto plain = MakeSource(false);
    auto keyed = MakeSource(true);
    const std::filesystem::path failures = std::filesystem::absolute("scene-mismatch");

    for (Type type : types) {
        SCOPED_TRACE(TypeName(type));
        cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
        ASSERT_TRUE(buffer->Init(kSide, kSide, cVXBufferColorType::Standard(type)));
        buffer->Fill(0);
        cKJAutoRefCount<cVXDrawContext> context(new cVXDrawContext());
        context->SetTarget(B(buffer));
        ASSERT_NE(context->GetEngine(), nullptr);
        DrawScene(*context, B(plain), B(keyed));

        std::vector<uint8_t> actual(kSide * kSide * 4);
        for (uint32_t y = 0; y < kSide; ++y) {
            for (uint32_t x = 0; x < kSide; ++x) {
                ToRGBA(type, buffer->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y)),
                       &actual[(y * kSide + x) * 4]);
            }
        }
        context->SetTarget(nullptr);

        const std::string name = std::string(TypeName(type)) + ".png";
        const std::string reference = vx::testing::DataPath("scene/" + name);
        if (writing) {
            std::filesystem::create_directories(vx::testing::DataPath("scene"));
            EXPECT_TRUE(WritePNG(reference, actual)) << reference;
            continue;
        }
        std::vector<uint8_t> expected;
        std::string message;
        ASSERT_TRUE(ReadPNG(reference, expected, message)) << reference << ": " << message;

        std::vector<uint8_t> diff(actual.size());
        uint32_t differing = 0;
        int32_t firstX = -1;
        int32_t firstY = -1;
        for (uint32_t i = 0; i < kSide * kSide; ++i) {
            const bool same = std::equal(&actual[i * 4], &actual[i * 4 + 4], &expected[i * 4]);
            if (!same && differing++ == 0) {
                firstX = static_cast<int32_t>(i % kSide);
                firstY = static_cast<int32_t>(i / kSide);
            }
            // Matching pixels as a dim grey of the reference, differing ones bright red.
            const auto grey =
                static_cast<uint8_t>((expected[i * 4] + expected[i * 4 + 1] + expected[i * 4 + 2]) / 12);
            diff[i * 4] = same ? grey : 255;
            diff[i * 4 + 1] = same ? grey : 0;
            diff[i * 4 + 2] = same ? grey : 0;
            diff[i * 4 + 3] = 255;
        }
        if (differing != 0) {
            std::filesystem::create_directories(failures);
            const std::string stem = (failures / TypeName(type)).string();
            WritePNG(stem + "-actual.png", actual);
            WritePNG(stem + "-diff.png", diff);
            ADD_FAILURE() << differing << " pixels differ from " << reference << ", the first at (" << firstX
                          << ", " << firstY << "); the drawn image and the difference are in "
                          << failures.string();
        }
    }
}

} // namespace
