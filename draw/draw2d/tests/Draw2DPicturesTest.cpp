#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXGraphic4BackbufferAsVXBuffer.h"
#include "draw/draw2d/VXGraphic4Brushes.h"
#include "draw/draw2d/tests/Draw2DTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

// Whole pictures drawn through a draw context on the device's back buffer, read back from the device:
// against the software engine's picture of the same calls, or against pixels computed here.
namespace draw2dtest {
namespace {

constexpr uint32_t kBackground = 0xFF305070;

class Draw2DPicturesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SharedDevice().Ok()) << SharedDevice().Error();
        draw = new cDraw2D();
        draw->AddRef();
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        system->AddEngine(draw);
        ASSERT_TRUE(SharedDevice().Framework().AddSystemService(system));
        ASSERT_TRUE(system->Init());
        SetDrawsReachDevice(true);
        size = SharedDevice().RenderTargetDimensions();
        ASSERT_GT(size.cx, 0);

        view = cKJAutoRefCount<cBackbufferAsVXBuffer>(new cBackbufferAsVXBuffer());
        ASSERT_TRUE(view->InitForBackBuffer(SharedDevice().Backbuffer(0)));
        hardware = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
        hardware->SetTarget(static_cast<cIVXBuffer*>(view));
        ASSERT_EQ(hardware->GetEngine(), static_cast<cIVXDrawContextEngine*>(draw));

        memory = cKJAutoRefCount<cVXBuffer>(new cVXBuffer());
        ASSERT_TRUE(memory->Init(static_cast<uint32_t>(size.cx), static_cast<uint32_t>(size.cy),
                                 {cVXBufferColorType::kColorTypeARGB8888, 32}));
        software = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
        software->SetTarget(memory);
        ASSERT_NE(software->GetEngine(), static_cast<cIVXDrawContextEngine*>(draw));
    }
    void TearDown() override {
        if (hardware != nullptr) {
            hardware->SetTarget(nullptr);
        }
        if (software != nullptr) {
            software->SetTarget(nullptr);
        }
        hardware = cKJAutoRefCount<cVXDrawContext>();
        software = cKJAutoRefCount<cVXDrawContext>();
        SetDrawsReachDevice(false);
        system->Shutdown();
        SharedDevice().Framework().RemoveSystemService(system);
        system = cKJAutoRefCount<cVXDrawSystem>();
        draw->Release();
    }

    // Runs the same calls on the back buffer and on the memory buffer, each over the background.
    void DrawBoth(const std::function<void(cVXDrawContext&)>& calls) {
        for (cVXDrawContext* context :
             {static_cast<cVXDrawContext*>(hardware), static_cast<cVXDrawContext*>(software)}) {
            context->SetColor(kBackground);
            context->Fill(cKJRect{0, 0, size.cx, size.cy});
            calls(*context);
            context->Flush();
        }
        shot = SharedDevice().ReadBack();
    }
    uint32_t Shot(int32_t x, int32_t y) const {
        const uint8_t* p = shot.At(x, y);
        return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    // Pixels of `area` whose channels differ from the expected colour by more than `tolerance`; the first
    // few are reported.
    int Mismatches(const cKJRect& area, const std::function<uint32_t(int32_t, int32_t)>& expected,
                   int tolerance, const std::function<bool(int32_t, int32_t)>& skip = {}) {
        int count = 0;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            for (int32_t x = area.left; x < area.right; ++x) {
                if (skip && skip(x, y)) {
                    continue;
                }
                const uint32_t want = expected(x, y) & 0xFFFFFF;
                const uint32_t got = Shot(x, y);
                for (int shift : {0, 8, 16}) {
                    if (std::abs(static_cast<int>((want >> shift) & 0xFF) -
                                 static_cast<int>((got >> shift) & 0xFF)) > tolerance) {
                        if (++count <= 5) {
                            ADD_FAILURE() << "at (" << x << ", " << y << "): back buffer " << std::hex << got
                                          << ", expected " << want;
                        }
                        break;
                    }
                }
            }
        }
        return count;
    }
    int MismatchesAgainstSoftware(int tolerance) {
        EXPECT_TRUE(memory->Lock(cIVXBuffer::kLockReadPixels));
        const int count = Mismatches(
            cKJRect{0, 0, size.cx, size.cy}, [&](int32_t x, int32_t y) { return memory->GetPixel(x, y); },
            tolerance);
        memory->Unlock(cIVXBuffer::kLockReadPixels);
        return count;
    }

    cKJAutoRefCount<cVXBuffer> Source(uint32_t width, uint32_t height,
                                      const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
        cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
        EXPECT_TRUE(buffer->Init(width, height, {cVXBufferColorType::kColorTypeARGB8888, 32}));
        EXPECT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite));
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                buffer->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), pixel(x, y));
            }
        }
        buffer->Unlock(cIVXBuffer::kLockWrite);
        return buffer;
    }

    cDraw2D* draw = nullptr;
    cKJAutoRefCount<cVXDrawSystem> system;
    cKJSize size{};
    cKJAutoRefCount<cBackbufferAsVXBuffer> view;
    cKJAutoRefCount<cVXDrawContext> hardware;
    cKJAutoRefCount<cVXBuffer> memory;
    cKJAutoRefCount<cVXDrawContext> software;
    vx::testing::TestImage shot;
};

// Opaque, every pixel of a 70 × 40 source different.
uint32_t Pattern(uint32_t x, uint32_t y) {
    return 0xFF000000u | (x * 3) << 16 | (y * 6) << 8 | ((x + y) * 2);
}

TEST_F(Draw2DPicturesTest, UnscaledOpaqueBlitsEqualTheSoftwareEngine) {
    cKJAutoRefCount<cVXBuffer> source = Source(70, 40, Pattern);
    DrawBoth([&](cVXDrawContext& context) {
        context.Blt(source, cKJRect{0, 0, 70, 40}, cKJRect{10, 10, 80, 50});
        // A part of the source.
        context.Blt(source, cKJRect{5, 7, 45, 33}, cKJRect{200, 100, 240, 126});
        // Cut by the target's right and bottom edges.
        context.Blt(source, cKJRect{0, 0, 70, 40},
                    cKJRect{size.cx - 30, size.cy - 20, size.cx + 40, size.cy + 20});
        // Drawn twice: the second draw comes from the same device copy.
        context.Blt(source, cKJRect{0, 0, 70, 40}, cKJRect{400, 300, 470, 340});
    });
    EXPECT_EQ(MismatchesAgainstSoftware(0), 0);
}

// The Draw2D object's own calls, not a draw context: its coordinates put pixel edges on integers, so
// rectangles and unscaled blits land exactly where the software engine would put them, also inside a
// pushed coordinate space.
TEST_F(Draw2DPicturesTest, TheDraw2DObjectsOwnFillsAndBlitsLandOnTheirPixels) {
    // Channels below 128, which the colour brush's rounding (byte / 255 × 256) keeps as they are.
    constexpr uint32_t kFill = 0xFF602010;
    const auto colour = [](uint32_t argb) {
        return cColorARGBPacked{static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    };
    constexpr uint32_t kWidth = 70;
    constexpr uint32_t kHeight = 40;
    std::vector<uint32_t> pixels(kWidth * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            pixels[y * kWidth + x] = Pattern(x, y);
        }
    }
    const uint32_t image = draw->CreateImage(kWidth, kHeight, 32, 8);
    ASSERT_NE(image, cDraw2D::kNullImage);
    draw->UpdateImage(image, pixels.data(), cPixelFormatsManagerDX::Instance().PixelFormatARGB(32, 8, 8, 8, 8),
                      kWidth, kHeight, kWidth * 4, cColorARGBPacked{});

    cKJAutoRefCount<cColorBrush> brush(new cColorBrush());
    brush->SetNumColors(1);
    brush->SetColor(0, colour(kBackground));
    draw->SelectBrush(brush);
    draw->FillRect(0, 0, size.cx, size.cy);
    brush->SetColor(0, colour(kFill));
    draw->FillRect(10, 20, 30, 15);
    draw->PushCoordSpace(300, 200, cKJRect{0, 0, 50, 50}, true, 0.5f);
    draw->FillRect(5, 6, 7, 8);
    draw->FillRect(40, 40, 30, 30); // cut by the space's clip at (350, 250)
    draw->PopCoordSpace();
    draw->SetBlitMode(cDraw2D::kBlitOpaque, 1.0f);
    draw->Blit(100, 50, image);
    draw->Blit(cKJRect{500, 400, 540, 426}, image, cKJRect{5, 7, 45, 33});
    shot = SharedDevice().ReadBack();

    const auto expected = [&](int32_t x, int32_t y) -> uint32_t {
        const auto in = [&](int32_t l, int32_t t, int32_t r, int32_t b) {
            return x >= l && x < r && y >= t && y < b;
        };
        if (in(100, 50, 100 + kWidth, 50 + kHeight)) {
            return Pattern(static_cast<uint32_t>(x - 100), static_cast<uint32_t>(y - 50));
        }
        if (in(500, 400, 540, 426)) {
            return Pattern(static_cast<uint32_t>(x - 500 + 5), static_cast<uint32_t>(y - 400 + 7));
        }
        if (in(10, 20, 40, 35) || in(305, 206, 312, 214) || in(340, 240, 350, 250)) {
            return kFill;
        }
        return kBackground;
    };
    EXPECT_EQ(Mismatches(cKJRect{0, 0, size.cx, size.cy}, expected, 0), 0);
    draw->SelectBrush(nullptr);
    draw->ReleaseImageHandle(image);
}

TEST_F(Draw2DPicturesTest, GradientsAreWithinTwoPerChannelOfTheSoftwareEngine) {
    // Blue rises along x, red falls along y, green rises along both; opaque.
    const float ramp[12] = {0.1f, 0.2f, 0.9f, 1.0f, 0.002f, 0.001f, 0, 0, 0, 0.001f, -0.0025f, 0};
    DrawBoth([&](cVXDrawContext& context) {
        context.SetGradientTransform(ramp, 20, 20);
        context.Fill(cKJRect{20, 20, 420, 320});
        context.Fill(cKJRect{500, 50, 700, 90});
        context.ClearGradient();
    });
    EXPECT_EQ(MismatchesAgainstSoftware(2), 0);
}

TEST_F(Draw2DPicturesTest, KeyedBlitsLeaveTheKeyedPixelsAlone) {
    const uint32_t key = 0xFF00FF00u;
    // Key pixels on a checker of 4 × 4 squares.
    const auto keyed = [&](uint32_t x, uint32_t y) {
        return ((x / 4 + y / 4) % 2 == 0) ? key : Pattern(x, y);
    };
    cKJAutoRefCount<cVXBuffer> source = Source(48, 32, keyed);
    source->SetTransparency(key);
    const cKJRect to{100, 60, 148, 92};
    DrawBoth([&](cVXDrawContext& context) { context.Blt(source, cKJRect{0, 0, 48, 32}, to); });
    const auto expected = [&](int32_t x, int32_t y) {
        if (x < to.left || y < to.top || x >= to.right || y >= to.bottom) {
            return kBackground;
        }
        return keyed(static_cast<uint32_t>(x - to.left), static_cast<uint32_t>(y - to.top)) == key
                   ? kBackground
                   : Pattern(static_cast<uint32_t>(x - to.left), static_cast<uint32_t>(y - to.top));
    };
    // Exact: the key is cleared, the other pixels are copied unscaled.
    EXPECT_EQ(Mismatches(cKJRect{90, 50, 160, 100}, expected, 0), 0);
}

TEST_F(Draw2DPicturesTest, StretchedBlitsScaleBlocksOfTheSource) {
    // Blocks of 4 × 4 solid pixels, stretched twice in x and three times in y: away from the block
    // edges every pixel is its block's colour (within 2 per channel, the filter's rounding); pixels
    // within 2 of a block edge blend neighbours and are only required to lie between them.
    const auto block = [](uint32_t x, uint32_t y) {
        const uint32_t bx = x / 4;
        const uint32_t by = y / 4;
        return 0xFF000000u | (bx * 40) << 16 | (by * 50) << 8 | ((bx + by) * 20);
    };
    cKJAutoRefCount<cVXBuffer> source = Source(24, 16, block);
    const cKJRect to{300, 200, 348, 248};
    DrawBoth([&](cVXDrawContext& context) { context.Blt(source, cKJRect{0, 0, 24, 16}, to); });
    const auto expected = [&](int32_t x, int32_t y) {
        return block(static_cast<uint32_t>(x - to.left) / 2, static_cast<uint32_t>(y - to.top) / 3);
    };
    const auto nearEdge = [&](int32_t x, int32_t y) {
        const int32_t dx = (x - to.left) % 8;
        const int32_t dy = (y - to.top) % 12;
        return dx < 2 || dx >= 6 || dy < 2 || dy >= 10;
    };
    EXPECT_EQ(Mismatches(to, expected, 2, nearEdge), 0);
    // Around it the background stays.
    EXPECT_EQ(Mismatches(
                  cKJRect{to.left - 4, to.top - 4, to.right + 4, to.top},
                  [](int32_t, int32_t) { return kBackground; }, 0),
              0);
    EXPECT_EQ(Mismatches(
                  cKJRect{to.right, to.top, to.right + 4, to.bottom},
                  [](int32_t, int32_t) { return kBackground; }, 0),
              0);
}

TEST_F(Draw2DPicturesTest, TiledBlitsRepeatTheTileFromTheOffset) {
    cKJAutoRefCount<cVXBuffer> source = Source(70, 40, Pattern);
    const cKJRect tile{8, 4, 24, 16};
    const cKJRect to{100, 300, 230, 371};
    const int32_t offsetX = 5;
    const int32_t offsetY = 3;
    DrawBoth([&](cVXDrawContext& context) { context.BltTiled(source, tile, to, offsetX, offsetY); });
    const auto expected = [&](int32_t x, int32_t y) {
        if (x < to.left || y < to.top || x >= to.right || y >= to.bottom) {
            return kBackground;
        }
        // Tile texel (0, 0) lands at the destination's top-left plus the offset, repeating both ways.
        const int32_t u = ((x - to.left - offsetX) % tile.Width() + tile.Width()) % tile.Width();
        const int32_t v = ((y - to.top - offsetY) % tile.Height() + tile.Height()) % tile.Height();
        return Pattern(static_cast<uint32_t>(tile.left + u), static_cast<uint32_t>(tile.top + v));
    };
    EXPECT_EQ(Mismatches(cKJRect{90, 290, 240, 380}, expected, 0), 0);
}

TEST_F(Draw2DPicturesTest, AxisAlignedLinesCoverTheirPixels) {
    const uint32_t color = 0xFFE0C020;
    DrawBoth([&](cVXDrawContext& context) {
        context.SetColor(color);
        context.SetLineThickness(1.0f);
        context.Line(50, 400, 250, 400);
        context.Line(300, 380, 300, 480);
        context.SetLineThickness(3.0f);
        context.Line(400, 420, 600, 420);
    });
    // Against the software engine's picture, within one pixel at each end of a line.
    EXPECT_TRUE(memory->Lock(cIVXBuffer::kLockReadPixels));
    const auto software = [&](int32_t x, int32_t y) { return memory->GetPixel(x, y); };
    const auto nearEnd = [](int32_t x, int32_t y) {
        return std::abs(x - 50) <= 1 || std::abs(x - 250) <= 1 || std::abs(y - 380) <= 1 ||
               std::abs(y - 480) <= 1 || std::abs(x - 400) <= 1 || std::abs(x - 600) <= 1;
    };
    EXPECT_EQ(Mismatches(cKJRect{0, 360, size.cx, 500}, software, 0, nearEnd), 0);
    memory->Unlock(cIVXBuffer::kLockReadPixels);
    // Every line is really there.
    EXPECT_EQ(Shot(150, 400), color & 0xFFFFFF);
    EXPECT_EQ(Shot(300, 430), color & 0xFFFFFF);
    EXPECT_EQ(Shot(500, 420), color & 0xFFFFFF);
}

} // namespace
} // namespace draw2dtest
