/*
 * Exercises the engine that draws into a buffer in memory, partly through a draw context and
 * partly by calling the engine directly, and checks the result by reading pixels back. Sources
 * hold pixels that encode their own coordinates, so a blit test can tell from a target pixel which
 * source pixel was read. The fixture registers a draw system, clears a 64 x 64 target and attaches
 * a context to it; the context must be released before the system is shut down. Later tests cover
 * lock levels, refused input, several colour types, private buffers and a comparison with cairo.
 */
#include "draw/VXDrawContextRenderToBuffer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>

#include <vector>

#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXFakeGraphicSystem.h"

namespace {

using Op = cIVXDrawContext::eDrawingOp;

cKJAutoRefCount<cVXBuffer> MakeBuffer(uint32_t width, uint32_t height,
                                      cVXBufferColorType::eColorType type = cVXBufferColorType::kColorTypeARGB8888) {
    // A failed Init is recorded by EXPECT and the buffer is still returned, because the ASSERT
    // macros need a function that returns void.
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, cVXBufferColorType::Standard(type)));
    return buffer;
}

// Gives a raw pointer in two steps: out of the counted holder, then up to the interface. It owns
// nothing, so the holder must outlive its use.
cIVXBuffer* B(const cKJAutoRefCount<cVXBuffer>& buffer) {
    return static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(buffer));
}

// Pixels of a source that tell where they were read from: 0xFF000000 + (y << 8) + x.
cKJAutoRefCount<cVXBuffer> MakeSource(uint32_t width, uint32_t height) {
    auto source = MakeBuffer(width, height);
    source->Lock(cIVXBuffer::kLockWrite);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Column and row have a byte each, so the code is unambiguous only up to 256 x 256.
            // Pixel (3, 2) holds 0xFF000203. The top byte is 0xFF, so even pixel (0, 0) differs
            // from a cleared target.
            source->SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), 0xFF000000u + (y << 8) + x);
        }
    }
    source->Unlock(cIVXBuffer::kLockWrite);
    return source;
}

// Shared state for the engine tests. The target starts at 0 so that Touched() reports just what a
// test has drawn; a test that draws again and counts again must clear it in between.
class SoftwareEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        ASSERT_TRUE(system->Init());
        ASSERT_TRUE(framework.AddSystemService(system));
        target = MakeBuffer(64, 64);
        target->Fill(0);
        context = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
        context->SetTarget(B(target));
        ASSERT_NE(context->GetEngine(), nullptr);
        // The cast is unchecked and rests on the context choosing this engine for a plain memory
        // buffer. The pointer holds no reference, so it is to be used only while the context keeps
        // that engine.
        engine = static_cast<cVXDrawContextRenderToBuffer*>(context->GetEngine());
    }
    // The context goes first, while the draw system is still registered and running; then the
    // service is removed and shut down.
    void TearDown() override {
        context = cKJAutoRefCount<cVXDrawContext>();
        framework.RemoveSystemService(system);
        system->Shutdown();
    }
    // The pixels that are not 0.
    std::vector<std::pair<int, int>> Touched() {
        // Collected row by row, so expected lists must be ordered by y and then x. A pixel drawn
        // with the value 0 can't be told from an untouched one.
        std::vector<std::pair<int, int>> touched;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                if (target->GetPixel(x, y) != 0) {
                    touched.push_back({x, y});
                }
            }
        }
        return touched;
    }

    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXDrawSystem> system;
    cKJAutoRefCount<cVXBuffer> target;
    cKJAutoRefCount<cVXDrawContext> context;
    cVXDrawContextRenderToBuffer* engine = nullptr;
};

TEST_F(SoftwareEngineTest, AnswersByAntialiasing) {
    const float tri[6] = {0, 0, 1, 0, 0, 1};
    // The answer tells the caller who has work left. Without antialiasing the triangle is handed
    // back for rasterizing; with it, a line is handed back for tesselation while a filled triangle
    // is finished by the engine itself.
    EXPECT_EQ(engine->Draw(Op::kFillTri, tri, 3), cIVXDrawContextEngine::kDrawRasterize);
    engine->SetAntialiasing(true);
    EXPECT_EQ(engine->Draw(Op::kDrawLine, tri, 2), cIVXDrawContextEngine::kDrawTesselate);
    EXPECT_EQ(engine->Draw(Op::kFillTri, tri, 3), cIVXDrawContextEngine::kDrawDone);
}

TEST_F(SoftwareEngineTest, SolidShapesThroughTheContext) {
    context->SetColor(0xFF00FF00u);
    // Right and bottom are exclusive: columns 2 to 4 of row 3 make three pixels. The whole target
    // is compared here, before the other shapes add to it.
    context->Fill({2, 3, 5, 4});
    EXPECT_EQ(Touched(), (std::vector<std::pair<int, int>>{{2, 3}, {3, 3}, {4, 3}}));
    EXPECT_EQ(target->GetPixel(2, 3), 0xFF00FF00u);
    // The end point of a line isn't drawn, so x runs from 10 to 12.
    context->Line(10, 10, 13, 10);
    context->FillEllipse(20, 20, 24, 24);
    const float tri[6] = {40, 40, 48, 40, 40, 48};
    context->Draw(Op::kFillTri, tri, 3);
    EXPECT_EQ(target->GetPixel(12, 10), 0xFF00FF00u);
    EXPECT_EQ(target->GetPixel(13, 10), 0u);
    EXPECT_EQ(target->GetPixel(21, 20), 0xFF00FF00u);
    EXPECT_EQ(target->GetPixel(20, 20), 0u);
    EXPECT_EQ(target->GetPixel(40, 40), 0xFF00FF00u);
    // Beyond the slanted edge, where x + y = 88, since 47 + 47 = 94.
    EXPECT_EQ(target->GetPixel(47, 47), 0u);
}

TEST_F(SoftwareEngineTest, AntialiasedRectangles) {
    context->SetColor(0xFFFF0000u);
    context->SetAntialiasing(true);
    // Edges on whole pixels leave no partly covered border, so the result is the same four pixels
    // a plain fill gives.
    context->Fill({1, 1, 3, 3});
    EXPECT_EQ(Touched(), (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(target->GetPixel(1, 1), 0xFFFF0000u);

    target->Fill(0);
    // The left edge cuts column 1 in half. Coverage 32 of 64 over black gives 255 * 32 / 64 =
    // 127.5, stored as 0x7F; column 2 is fully covered and keeps the full colour. The alpha byte
    // is masked out of the first check.
    const float half[4] = {1.5f, 1, 3, 3};
    context->Draw(Op::kFillRect, half, 2);
    EXPECT_EQ(target->GetPixel(1, 1) & 0x00FFFFFFu, 0x007F0000u) << "coverage 32 of 64";
    EXPECT_EQ(target->GetPixel(2, 2), 0xFFFF0000u);
    EXPECT_EQ(Touched().size(), 4u);
}

TEST_F(SoftwareEngineTest, AntialiasedQuadOfSevenPointsFillsOne) {
    // These calls bypass the context, so the test hands the engine its colour and clip rectangle
    // itself.
    engine->SetColorTable(0, 1, std::vector<uint32_t>{0xFFFFFFFFu}.data());
    engine->SetClipRect({0, 0, 64, 64});
    engine->SetAntialiasing(true);
    // Four points make a quad, so seven hold one and three left over. The 4 x 4 quad gives 16
    // pixels; the incomplete one around (30, 30) must add none.
    const float points[14] = {0, 0, 4, 0, 4, 4, 0, 4, 30, 30, 40, 30, 40, 40};
    EXPECT_EQ(engine->Draw(Op::kFillQuad, points, 7), cIVXDrawContextEngine::kDrawDone);
    EXPECT_EQ(Touched().size(), 16u);
}

TEST_F(SoftwareEngineTest, PlainBlitRoundsItsOffset) {
    auto source = MakeSource(4, 4);
    // With a blit source set, Clear draws that source. The offset rounds to the nearest pixel,
    // 10.4 to 10 and 20.6 to 21, so source pixel (3, 3) lands on (13, 24).
    context->SetBlt(B(source), 10.4f, 20.6f, 1.0f, 1.0f);
    context->Clear();
    context->ClearBlt();
    EXPECT_EQ(Touched().size(), 16u);
    EXPECT_EQ(target->GetPixel(10, 21), 0xFF000000u);
    EXPECT_EQ(target->GetPixel(13, 24), 0xFF000303u);
}

TEST_F(SoftwareEngineTest, TiledBlitAnchorsAtItsOffset) {
    auto source = MakeSource(16, 1);
    const struct {
        int32_t offset;
        // The source column seen at x = 0 is the negated offset modulo 16, brought into 0 to 15.
        // For 19, -19 + 32 = 13; for 81, -81 + 96 = 15. A plain % would give negative values for
        // the positive offsets.
        uint32_t column0;
    } cases[] = {{-3, 3}, {19, 13}, {0, 0}, {16 * 5 + 1, 15}};
    for (const auto& c : cases) {
        EXPECT_EQ(cVXDrawContextRenderToBuffer::TileOrigin(c.offset, 16), c.column0) << c.offset;
        // The tile is one row high and the destination two, so row 1 must repeat row 0. Column 39
        // shows the wrap: with offset 19 it reads (13 + 39) % 16 = 4.
        context->BltTiled(B(source), {0, 0, 16, 1}, {0, 0, 40, 2}, c.offset, 0);
        EXPECT_EQ(target->GetPixel(0, 0), 0xFF000000u + c.column0) << c.offset;
        EXPECT_EQ(target->GetPixel(0, 1), 0xFF000000u + c.column0) << c.offset;
        EXPECT_EQ(target->GetPixel(39, 0), 0xFF000000u + (c.column0 + 39) % 16) << c.offset;
        EXPECT_EQ(target->GetPixel(40, 0), 0u);
    }
}

TEST_F(SoftwareEngineTest, TileIsCutToItsSource) {
    auto source = MakeSource(16, 1);
    // The tile reaches past the source: only columns 8 to 15 repeat.
    context->BltTiled(B(source), {8, 0, 100, 1}, {0, 0, 20, 1}, 0, 0);
    for (int x = 0; x < 20; ++x) {
        // The repeat length is the cut width of 8, not the requested 92: x = 9 reads column 8 + 9
        // % 8 = 9.
        EXPECT_EQ(target->GetPixel(x, 0), 0xFF000000u + 8 + static_cast<uint32_t>(x % 8)) << x;
    }
    target->Fill(0);
    context->BltTiled(B(source), {20, 0, 30, 1}, {0, 0, 20, 1}, 0, 0);
    EXPECT_TRUE(Touched().empty()) << "a tile outside its source draws nothing";
}

TEST_F(SoftwareEngineTest, StretchedBltEnlargesAndStaysInItsSource) {
    auto source = MakeSource(32, 32);
    // Each source pixel becomes a 4 x 4 block, so x = 39 reads column 10 + 39 / 4 = 19, the last
    // one inside the requested part. Steps of 3 against blocks of 4 sample every position within a
    // block.
    context->Blt(B(source), {10, 10, 20, 20}, {0, 0, 40, 40});
    for (int y = 0; y < 40; y += 3) {
        for (int x = 0; x < 40; x += 3) {
            EXPECT_EQ(target->GetPixel(x, y), 0xFF000000u + (static_cast<uint32_t>(10 + y / 4) << 8) +
                                                  static_cast<uint32_t>(10 + x / 4))
                << x << "," << y;
        }
    }
    // A scale whose covered rectangle rounds past the source's edge reads the last row and column.
    target->Fill(0);
    auto small = MakeSource(3, 3);
    // 3 * 1.7 = 5.1, so the drawn size isn't whole. Target pixel 4 maps to 4 / 1.7 = 2.35, source
    // index 2; no index may exceed 2.
    context->SetBlt(B(small), 0.0f, 0.0f, 1.7f, 1.7f);
    context->Clear();
    context->ClearBlt();
    const auto touched = Touched();
    ASSERT_FALSE(touched.empty());
    for (const auto& [x, y] : touched) {
        const uint32_t pixel = target->GetPixel(x, y);
        EXPECT_LE(pixel & 0xFF, 2u);
        EXPECT_LE((pixel >> 8) & 0xFF, 2u);
    }
    EXPECT_EQ(target->GetPixel(4, 4), 0xFF000202u);
}

TEST_F(SoftwareEngineTest, ColourKeyedBltSkipsTheKey) {
    auto source = MakeSource(4, 1);
    // The key is the full pixel value, alpha included, and matches just column 2. That target
    // pixel keeps the 0 from SetUp.
    source->SetTransparency(0xFF000002u);
    context->SetBlt(B(source), 0.0f, 0.0f, 1.0f, 1.0f);
    context->Clear();
    context->ClearBlt();
    EXPECT_EQ(target->GetPixel(1, 0), 0xFF000001u);
    EXPECT_EQ(target->GetPixel(2, 0), 0u);
    EXPECT_EQ(target->GetPixel(3, 0), 0xFF000003u);
}

TEST_F(SoftwareEngineTest, AlphaBlendOnlyAboveZero) {
    // White at alpha 0x80 over black gives a red near 0x80 when blended and 0xFF when simply
    // written. Settings 1 and 200 must land in the same range, so the setting switches blending on
    // while the colour's alpha decides the amount.
    context->SetColor(0x80FFFFFFu);
    const struct {
        int32_t alpha;
        bool blended;
    } cases[] = {{-5, false}, {0, false}, {1, true}, {200, true}};
    for (const auto& c : cases) {
        // Black has to be restored for each case: blending white over the white left by an earlier
        // case would still read 0xFF.
        target->Fill(0xFF000000u);
        context->SetAlphaBlend(c.alpha);
        context->Fill({0, 0, 1, 1});
        const uint32_t red = (target->GetPixel(0, 0) >> 16) & 0xFF;
        if (c.blended) {
            EXPECT_GT(red, 0x60u) << c.alpha;
            EXPECT_LT(red, 0xA0u) << c.alpha;
        } else {
            EXPECT_EQ(red, 0xFFu) << c.alpha;
        }
    }
}

TEST_F(SoftwareEngineTest, GradientFillsFollowTheMatrix) {
    // Red rises by 1/64 per pixel along x from 0 at the origin.
    const float matrix[12] = {0, 0, 0, 1, 0, 0, 1.0f / 64, 0, 0, 0, 0, 0};
    context->SetGradientTransform(matrix, 0.0f, 0.0f);
    // No colour is set, as the gradient supplies it. At x = 32 red is 32 / 64 = 0.5, expected as
    // 128, with green and blue at 0.
    context->Fill({0, 0, 64, 1});
    EXPECT_EQ((target->GetPixel(0, 0) >> 16) & 0xFF, 0u);
    EXPECT_EQ((target->GetPixel(32, 0) >> 16) & 0xFF, 128u);
    EXPECT_EQ(target->GetPixel(32, 0) & 0xFFFF, 0u);
    context->ClearGradient();
    EXPECT_FALSE(engine->IsGradientOn());
}

TEST_F(SoftwareEngineTest, LockLevels) {
    // Attaching the target already leaves it locked for writing, before any drawing. The caller's
    // own Lock below doesn't change that level and hands out the buffer's own pixel memory.
    EXPECT_EQ(engine->GetLockLevel(), cVXDrawContextRenderToBuffer::kLockWriteLevel);
    EXPECT_TRUE(target->IsLocked());
    cVXBufferSurfaceDesc desc;
    EXPECT_TRUE(context->Lock(desc, true));
    EXPECT_EQ(desc.pixels, target->GetColorSurfaceBits());
    EXPECT_EQ(desc.width, 64u);
    EXPECT_EQ(engine->GetLockLevel(), cVXDrawContextRenderToBuffer::kLockWriteLevel);
    // Suspend gives up the write level, but the caller's lock is still out, so the level falls to
    // read rather than none. Only Unlock frees the buffer, and Resume then takes the write level
    // again.
    context->Suspend();
    EXPECT_EQ(engine->GetLockLevel(), cVXDrawContextRenderToBuffer::kLockRead);
    context->Unlock();
    EXPECT_EQ(engine->GetLockLevel(), cVXDrawContextRenderToBuffer::kLockNone);
    EXPECT_FALSE(target->IsLocked());
    context->Resume();
    EXPECT_EQ(engine->GetLockLevel(), cVXDrawContextRenderToBuffer::kLockWriteLevel);
    context->SetTarget(nullptr);
    EXPECT_FALSE(target->IsLocked()) << "shutdown unlocks the target";
}

TEST_F(SoftwareEngineTest, RefusesWhatItCannotDraw) {
    // Both Init calls on this engine must fail and leave the refused buffer unlocked. Blit sources
    // are checked independently of that, so the last one is accepted although the engine has no
    // target.
    cKJAutoRefCount<cVXDrawContextRenderToBuffer> fresh(new cVXDrawContextRenderToBuffer());
    auto wide = MakeBuffer(65536, 1);
    EXPECT_FALSE(fresh->Init(B(wide)));
    EXPECT_FALSE(wide->IsLocked());
    auto unknownType = cKJAutoRefCount<cVXBuffer>(new cVXBuffer());
    EXPECT_TRUE(unknownType->Init(4, 4, {cVXBufferColorType::kColorTypeUnknown, 24}));
    EXPECT_FALSE(fresh->Init(B(unknownType)));
    EXPECT_FALSE(unknownType->IsLocked());
    cKJRect covered;
    EXPECT_FALSE(fresh->SetBltSource(static_cast<cIVXDrawContextEngine*>(engine), 0, 0, 1, 1, covered))
        << "an engine is no buffer";
    EXPECT_FALSE(fresh->SetBltSource(B(target), 0, 0, 0.0f, 1, covered));
    auto source = MakeBuffer(4, 4);
    // The covered rectangle is the offset plus the scaled size: 1.5 + 4 * 2 = 9.5 across and 2.5 +
    // 8 = 10.5 down. Halves go down on both edges, giving 1 to 9 and 2 to 10, which keeps the
    // width and height at 8.
    EXPECT_TRUE(fresh->SetBltSource(B(source), 1.5f, 2.5f, 2.0f, 2.0f, covered));
    EXPECT_EQ(covered, (cKJRect{1, 2, 9, 10}));
}

TEST_F(SoftwareEngineTest, EveryColourTypeDrawsAScene) {
    const cVXBufferColorType::eColorType types[] = {
        cVXBufferColorType::kColorTypeRGB555,   cVXBufferColorType::kColorTypeRGB565,
        cVXBufferColorType::kColorTypeARGB1555, cVXBufferColorType::kColorTypeARGB4444,
        cVXBufferColorType::kColorTypeXRGB8888, cVXBufferColorType::kColorTypeARGB8888,
        cVXBufferColorType::kColorTypeA8};
    auto source = MakeSource(16, 16);
    for (auto type : types) {
        auto buffer = MakeBuffer(256, 256, type);
        buffer->Fill(0);
        cKJAutoRefCount<cVXDrawContext> scene(new cVXDrawContext());
        scene->SetTarget(B(buffer));
        ASSERT_NE(scene->GetEngine(), nullptr) << type;
        scene->SetColor(0xFFFFFFFFu);
        scene->Fill({10, 10, 20, 20});
        scene->Line(0, 100, 255, 120);
        scene->Ellipse(100, 100, 200, 180);
        scene->FillEllipse(30, 150, 90, 200);
        scene->SetAntialiasing(true);
        const float tri[6] = {150.5f, 10, 250, 60.25f, 160, 90};
        scene->Draw(Op::kFillTri, tri, 3);
        scene->SetAntialiasing(false);
        scene->Blt(B(source), {0, 0, 16, 16}, {0, 220, 64, 252});
        scene->BltTiled(B(source), {0, 0, 16, 16}, {100, 220, 200, 250}, 5, 5);
        // Just right of the filled rectangle, which ends before x = 20, and clear of the other
        // shapes: it catches writes that spill over, as from a wrong pixel size.
        EXPECT_EQ(buffer->GetPixel(25, 15), 0u) << type;
        if (type == cVXBufferColorType::kColorTypeA8) {
            continue;  // an A8 buffer has no native value for a colour
        }
        EXPECT_NE(buffer->GetPixel(15, 15), 0u) << type;
        // Inside the antialiased triangle, whose edges at x = 200 lie near y = 35 and y = 77.
        EXPECT_NE(buffer->GetPixel(200, 40), 0u) << type;
    }
}

TEST(DrawSystemPrivateBuffer, DrawsThroughAContext) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    ASSERT_TRUE(system->Init());
    ASSERT_TRUE(framework.AddSystemService(system));
    cKJAutoRefCount<cIVXBuffer> buffer;
    // The refusal below depends on finding no graphic system, so service lookups cached earlier
    // are dropped first.
    KJ::ResetServiceCaches();
    EXPECT_FALSE(system->CreatePrivateBuffer(buffer.AsPPTypeParam(), 8, 8, cVXBufferColorType::kColorTypeRGB565))
        << "no graphic system";
    {
        vx::testing::FakeGraphicSystem::Install graphics(framework);
        ASSERT_TRUE(system->CreatePrivateBuffer(buffer.AsPPTypeParam(), 8, 8, cVXBufferColorType::kColorTypeRGB565));
        EXPECT_EQ(buffer->Width(), 8u);
        EXPECT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeRGB565);
        // Buffer code locks before it draws; the lock attaches the context.
        EXPECT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite));
        EXPECT_TRUE(buffer->Fill(0));
        // Colours here are native RGB565 values, 0xF800 being full red. The last four numbers are
        // edges, not a size: (4, 4) stays 0.
        EXPECT_TRUE(buffer->Fill(0xF800, 2, 2, 4, 4));
        EXPECT_EQ(buffer->GetPixel(2, 2), 0xF800u);
        EXPECT_EQ(buffer->GetPixel(4, 4), 0u);
        EXPECT_TRUE(buffer->DrawLine(0, 7, 7, 7, 0x001F, 1));
        EXPECT_EQ(buffer->GetPixel(6, 7), 0x001Fu);
        EXPECT_TRUE(buffer->Unlock(cIVXBuffer::kLockWrite));
        cKJAutoRefCount<cIVXBuffer> refused;
        EXPECT_FALSE(system->CreatePrivateBuffer(refused.AsPPTypeParam(), 0, 8, cVXBufferColorType::kColorTypeRGB565));
        // A refusal by the graphic system must come back as a failed call, just as the zero width
        // above does.
        graphics->SetRefuseBuffers(true);
        EXPECT_FALSE(system->CreatePrivateBuffer(refused.AsPPTypeParam(), 8, 8, cVXBufferColorType::kColorTypeRGB565));
        // The holder is declared outside this block, so it is emptied here to release the buffer
        // while the fake graphic system is still installed.
        buffer = nullptr;
    }
    framework.RemoveSystemService(system);
    system->Shutdown();
}

TEST_F(SoftwareEngineTest, IntegerRectanglesEqualCairosNonAntialiasedFills) {
    // ARGB32 keeps each pixel as a native 32-bit value with alpha on top, the same layout as the
    // target, so whole pixels can be compared.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 64);
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    // A fixed seed repeats the same 60 rectangles on every run. The upper bits are used because
    // the low bits of such a generator repeat after short periods.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % range);
    };
    for (int i = 0; i < 60; ++i) {
        // Positions run from -8 to 71 and sizes from 0 to 29, so rectangles cross all four
        // borders, miss the target or are empty. Both sides must clip them alike.
        const int32_t left = next(80) - 8;
        const int32_t top = next(80) - 8;
        const cKJRect rect{left, top, left + next(30), top + next(30)};
        const uint32_t color = 0xFF000000u | static_cast<uint32_t>(next(0xFFFFFF));
        context->SetColor(color);
        context->Fill(rect);
        cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                             (color & 0xFF) / 255.0);
        cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
        cairo_fill(cr);
    }
    // Cairo requires a flush before the pixel memory is read directly.
    cairo_surface_flush(surface);
    const uint8_t* expected = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    int differing = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            uint32_t pixel = 0;
            // The stride counts bytes and may exceed 64 * 4, so rows are addressed through it.
            // Differences are counted and checked once, which gives one failure instead of
            // thousands.
            std::memcpy(&pixel, expected + y * stride + x * 4, 4);
            differing += pixel != target->GetPixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

}  // namespace
