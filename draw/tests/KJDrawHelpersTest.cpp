/*
 * Checks the drawing helpers for framed images, tiled blits, circles, raised rectangles and
 * outlines by reading back the pixels they leave. Some helpers draw straight into a software
 * buffer. Others go through a draw context, for which the fixture registers a draw system and
 * points the context at a 40 x 32 target; those tests flush the context before reading. Expected
 * pixels are computed in the test from the geometry, mostly with a source or tile colour that
 * tells where a pixel came from. Rectangles leave out their right and bottom edges, whereas the
 * circle's box includes them.
 */
#include "draw/KJDrawHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>

#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawSystem.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using Type = cVXBufferColorType;

// Reports a failed Init with EXPECT rather than ASSERT, because a function that returns a value
// cannot use the fatal form.
cKJAutoRefCount<cVXBuffer> MakeBuffer(int32_t width, int32_t height,
                                      Type::eColorType type = Type::kColorTypeARGB8888, uint32_t fill = 0) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(uint32_t(width), uint32_t(height), Type::Standard(type)));
    buffer->Fill(fill);
    return buffer;
}

// Gives the helpers the plain interface pointer they take. It is meant as a borrowed pointer, so
// the smart pointer must outlive its use.
cIVXBuffer* B(const cKJAutoRefCount<cVXBuffer>& buffer) {
    return static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(buffer));
}

// A 10 x 10 source whose pixels tell where they were read from: 0xFF000000 + (y << 8) + x.
cKJAutoRefCount<cVXBuffer> Labelled(int32_t width, int32_t height) {
    auto source = MakeBuffer(width, height);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Pixel (3, 2) becomes 0xFF000203. The full alpha keeps even pixel (0, 0) different
            // from the zero of an untouched target.
            source->SetPixel(x, y, 0xFF000000u + (uint32_t(y) << 8) + uint32_t(x));
        }
    }
    return source;
}

// Collects the (x, y) pairs of non-zero pixels, so it works on buffers cleared to 0 and cannot see
// a pixel drawn with the value 0.
std::set<std::pair<int32_t, int32_t>> SetPixels(cVXBuffer* buffer) {
    std::set<std::pair<int32_t, int32_t>> set;
    for (int32_t y = 0; y < int32_t(buffer->Height()); ++y) {
        for (int32_t x = 0; x < int32_t(buffer->Width()); ++x) {
            if (buffer->GetPixel(x, y) != 0) {
                set.insert({x, y});
            }
        }
    }
    return set;
}

// A draw context on a software buffer, through the draw system's software engine.
class DrawHelpers : public ::testing::Test {
protected:
    // The draw system is initialised and registered before the context is given its target, and
    // the last check makes sure the context did get an engine from it.
    void SetUp() override {
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        ASSERT_TRUE(system->Init());
        ASSERT_TRUE(framework.AddSystemService(system));
        target = MakeBuffer(40, 32);
        context = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
        context->SetTarget(B(target));
        ASSERT_NE(context->GetEngine(), nullptr);
    }
    void TearDown() override {
        // The context is released first, while the draw system it draws through is still
        // registered and running. The system then leaves the framework before it is shut down.
        context = cKJAutoRefCount<cVXDrawContext>();
        framework.RemoveSystemService(system);
        system->Shutdown();
    }
    // Members are destroyed in reverse order, so the framework declared first outlives the objects
    // that were used with it.
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXDrawSystem> system;
    cKJAutoRefCount<cVXBuffer> target;
    cKJAutoRefCount<cVXDrawContext> context;
};

// The colour of tile (column, row) of the 3 x 3 frame image.
uint32_t TileColor(int32_t column, int32_t row) {
    // Gives nine different opaque colours from 0xFF000010 to 0xFF000090; column 2 of row 1 is 0x10
    // * 6, or 0xFF000060.
    return 0xFF000000u + uint32_t(0x10 * (row * 3 + column + 1));
}

TEST_F(DrawHelpers, BltEdgeCopiesCornersAndRepeatsEdgesAndCentre) {
    auto image = MakeBuffer(12, 12);
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 3; ++column) {
            image->Fill(TileColor(column, row), cKJRect{4 * column, 4 * row, 4 * column + 4, 4 * row + 4});
        }
    }
    // Only the top-left tile is passed. The helper has to find the other eight by stepping right
    // and down by this tile's size.
    const cKJRect tile{0, 0, 4, 4};
    struct Case {
        cKJRect dest;
        bool centre;
    };
    // The 8 x 8 frame has room for the corners alone. The 20 x 14 frame leaves 12 x 6 between
    // them: three whole tiles across, but one and a half down, so the last repeat must be cut.
    const Case cases[] = {{{4, 4, 12, 12}, true}, {{2, 3, 22, 17}, false}, {{2, 3, 22, 17}, true}};
    for (const Case& c : cases) {
        target->Fill(0);
        KJDrawBltEdge(context, B(image), tile, c.dest, c.centre);
        context->Flush();
        const cKJRect& d = c.dest;
        for (int32_t y = 0; y < 32; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                uint32_t expected = 0;
                if (x >= d.left && x < d.right && y >= d.top && y < d.bottom) {
                    // The first four columns of the frame belong to the left tiles and the last
                    // four to the right ones. For a frame from 2 to 22 that is x 2 to 5 and 18 to
                    // 21, with the repeated middle between them.
                    const int32_t column = x < d.left + 4 ? 0 : x >= d.right - 4 ? 2 : 1;
                    const int32_t row = y < d.top + 4 ? 0 : y >= d.bottom - 4 ? 2 : 1;
                    expected = column == 1 && row == 1 && !c.centre ? 0 : TileColor(column, row);
                }
                ASSERT_EQ(target->GetPixel(x, y), expected) << x << "," << y << " centre " << c.centre;
            }
        }
    }
}

// The expected grid start is the destination's edge plus the offset, moved back by whole tiles
// until it is at or before that edge: offset 3 gives 3 - 10 = -7, offset -23 gives -3, and a top
// of -4 with offset 2 gives -12. The second case repeats the first with a clip and keeps the same
// start, so a clip must not shift the pattern.
TEST(KJDrawBltTiled, TilesStartAtTheOffsetAndTheClipShrinksOnlyWhatIsDrawn) {
    auto source = Labelled(10, 10);
    struct Case {
        cKJRect dest;
        int32_t offsetX;
        int32_t offsetY;
        bool clipped;
        cKJRect clip;
        int32_t firstTileX; // the start of the tile grid
        int32_t firstTileY;
    };
    const Case cases[] = {
        {{0, 0, 35, 10}, 3, 0, false, {}, -7, 0},
        {{0, 0, 35, 10}, 3, 0, true, {25, 0, 35, 10}, -7, 0},
        {{0, 0, 35, 10}, -23, 0, false, {}, -3, 0},
        {{-15, -4, 20, 9}, 0, 2, false, {}, -15, -12},
        {{0, 0, 38, 12}, 4, 4, true, {5, 3, 31, 9}, -6, -6},
    };
    for (const Case& c : cases) {
        auto target = MakeBuffer(40, 12);
        EXPECT_TRUE(KJDrawBltTiled(B(target), B(source), cKJRect{0, 0, 10, 10}, c.dest, c.offsetX, c.offsetY,
                                   c.clipped ? &c.clip : nullptr));
        for (int32_t y = 0; y < 12; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                // A pixel is drawn if it lies in the destination, in the buffer and, where one is
                // given, in the clip. Destinations that start at negative coordinates are cut at
                // 0.
                const bool inside = x >= std::max(c.dest.left, 0) && x < c.dest.right &&
                                    y >= std::max(c.dest.top, 0) && y < c.dest.bottom &&
                                    (!c.clipped || (x >= c.clip.left && x < c.clip.right && y >= c.clip.top &&
                                                    y < c.clip.bottom));
                // The grid starts are zero or negative, so the remainder cannot be negative. With
                // a start of -7, pixel 0 reads source column 7 and pixel 3 begins a new tile at
                // column 0.
                const uint32_t sx = uint32_t((x - c.firstTileX) % 10);
                const uint32_t sy = uint32_t((y - c.firstTileY) % 10);
                ASSERT_EQ(target->GetPixel(x, y), inside ? 0xFF000000u + (sy << 8) + sx : 0u)
                    << x << "," << y << " case " << (&c - cases);
            }
        }
    }
}

TEST(KJDrawBltTiled, OnePixelAndEmptyTiles) {
    auto source = MakeBuffer(4, 4, Type::kColorTypeARGB8888, 0xFF102030);
    source->SetPixel(1, 1, 0xFF00FF00);
    source->SetTransparency(0xFF00FF00);
    auto target = MakeBuffer(8, 8, Type::kColorTypeRGB565, 0);
    const cKJRect dest{1, 1, 5, 5};
    // The one-pixel tile is exactly the source's transparent colour. The call succeeds, yet
    // nothing is drawn.
    EXPECT_TRUE(KJDrawBltTiled(B(target), B(source), cKJRect{1, 1, 2, 2}, dest, 0, 0, nullptr));
    EXPECT_TRUE(SetPixels(target).empty()); // transparent
    // The tile starts at column 4 of a source four pixels wide, so it lies outside and the call is
    // refused.
    EXPECT_FALSE(KJDrawBltTiled(B(target), B(source), cKJRect{4, 0, 5, 1}, dest, 0, 0, nullptr));
    const cKJRect clip{0, 0, 3, 8};
    EXPECT_TRUE(KJDrawBltTiled(B(target), B(source), cKJRect{0, 0, 1, 1}, dest, 0, 0, &clip));
    // The clip cuts the destination to columns 1 and 2 while rows 1 to 4 remain: 2 * 4 = 8 pixels.
    EXPECT_EQ(SetPixels(target).size(), 8u);
    EXPECT_EQ(target->GetPixel(2, 4), target->ConvertRGBValueToNative(0x10, 0x20, 0x30));
    // An empty tile draws nothing and divides by nothing.
    target->Fill(0);
    EXPECT_TRUE(KJDrawBltTiled(B(target), B(source), cKJRect{2, 2, 2, 4}, dest, 3, 3, nullptr));
    // The bottom lies above the top here, so the height is negative; it is treated like the zero
    // width before it.
    EXPECT_TRUE(KJDrawBltTiled(B(target), B(source), cKJRect{2, 2, 4, 1}, dest, 3, 3, nullptr));
    EXPECT_TRUE(SetPixels(target).empty());
}

// Draws the same clipped tiling into a plain buffer and through a context posing as a buffer, then
// expects identical pixels. The plain result serves as the reference, since the tests above check
// it on its own.
TEST_F(DrawHelpers, BltTiledOnAContextBackedBufferDrawsThroughTheContext) {
    auto source = Labelled(10, 10);
    auto software = MakeBuffer(40, 32);
    const cKJRect clip{5, 0, 31, 30};
    ASSERT_TRUE(
        KJDrawBltTiled(B(software), B(source), cKJRect{0, 0, 10, 10}, cKJRect{0, 0, 38, 25}, 4, 7, &clip));
    cKJAutoRefCount<cVXDrawContextAsBuffer> asBuffer(new cVXDrawContextAsBuffer());
    ASSERT_TRUE(asBuffer->Init(context, B(target)));
    cIVXBuffer* face = static_cast<cIVXBuffer*>(static_cast<cVXDrawContextAsBuffer*>(asBuffer));
    // Blits go to a locked buffer; locking the buffer face resumes its context.
    ASSERT_TRUE(face->Lock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite));
    ASSERT_TRUE(KJDrawBltTiled(face, B(source), cKJRect{0, 0, 10, 10}, cKJRect{0, 0, 38, 25}, 4, 7, &clip));
    face->Unlock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            ASSERT_EQ(target->GetPixel(x, y), software->GetPixel(x, y)) << x << "," << y;
        }
    }
}

TEST(KJDrawDrawCircle, CirclesAndRings) {
    auto buffer = MakeBuffer(32, 32, Type::kColorTypeRGB565);
    // The box from 2 to 20 puts the centre at 11 with radius 9. Pixels may lie up to one step off
    // that radius, hence the squared limits 8 * 8 = 64 and 10 * 10 = 100 below.
    EXPECT_TRUE(KJDrawDrawCircle(B(buffer), 2, 2, 20, 20, 0xF81F, 1));
    const auto circle = SetPixels(buffer);
    EXPECT_EQ(circle.size(), 52u);
    for (const auto& [x, y] : circle) {
        const int32_t distance2 = (x - 11) * (x - 11) + (y - 11) * (y - 11);
        EXPECT_TRUE(distance2 >= 64 && distance2 <= 100) << x << "," << y;
        EXPECT_EQ(buffer->GetPixel(x, y), 0xF81Fu);
    }

    // The columns that are set in one row, which lets a cut through the ring be compared as a
    // list.
    auto row = [](const std::set<std::pair<int32_t, int32_t>>& set, int32_t y) {
        std::set<int32_t> xs;
        for (const auto& [px, py] : set) {
            if (py == y) {
                xs.insert(px);
            }
        }
        return xs;
    };
    buffer->Fill(0);
    EXPECT_TRUE(KJDrawDrawCircle(B(buffer), 2, 2, 20, 99, 0xFFFF, 3)); // the bottom is not used
    const auto ring = SetPixels(buffer);
    // Through the centre the ring covers distances 9 down to 9 - 3 = 6 with both ends included,
    // which makes four pixels on each side for a thickness of 3.
    EXPECT_EQ(row(ring, 11), (std::set<int32_t>{2, 3, 4, 5, 17, 18, 19, 20}));
    EXPECT_EQ(row(ring, 2), (std::set<int32_t>{11}));
    EXPECT_EQ(row(ring, 1), (std::set<int32_t>{}));

    buffer->Fill(0);
    EXPECT_TRUE(KJDrawDrawCircle(B(buffer), 2, 2, 20, 20, 0xFFFF, 8)); // inner radius 1
    const auto thick = SetPixels(buffer);
    // The corners of this square are 6 * 6 + 6 * 6 = 72 from the centre in squared distance,
    // inside 9 * 9 = 81. So the whole square must be covered without gaps, except for the centre
    // pixel.
    for (int32_t y = 5; y <= 17; ++y) {
        for (int32_t x = 5; x <= 17; ++x) {
            EXPECT_EQ(thick.count({x, y}), (x == 11 && y == 11) ? 0u : 1u) << x << "," << y;
        }
    }
    EXPECT_TRUE(thick.count({2, 11}) && thick.count({20, 11}) && thick.count({11, 2}) &&
                thick.count({11, 20}));

    // A thickness of at least the radius fills the disc of the square box.
    buffer->Fill(0);
    auto disc = MakeBuffer(32, 32, Type::kColorTypeRGB565);
    EXPECT_TRUE(KJDrawDrawCircle(B(buffer), 2, 2, 20, 5, 0x1234, 9));
    FillEllipse(B(disc), 2, 2, 20, 20, 0x1234);
    EXPECT_EQ(SetPixels(buffer), SetPixels(disc));
    // Two empty buffers would also compare equal, so the disc must contain something.
    EXPECT_FALSE(SetPixels(buffer).empty());
}

TEST(KJDrawDrawCircle, WritesTheBuffersOwnPixelSizeAndRefusesBadArguments) {
    auto wide = MakeBuffer(32, 32, Type::kColorTypeARGB8888);
    EXPECT_TRUE(KJDrawDrawCircle(B(wide), 2, 2, 20, 20, 0xFF123456, 1));
    const auto pixels = SetPixels(wide);
    // The same 52 pixels as in the 16-bit buffer: the shape does not depend on the pixel size.
    EXPECT_EQ(pixels.size(), 52u);
    for (const auto& [x, y] : pixels) {
        EXPECT_EQ(wide->GetPixel(x, y), 0xFF123456u);
    }
    // Cut at the buffer's edges.
    auto small = MakeBuffer(8, 8, Type::kColorTypeRGB565);
    // The centre is (1, 1) and the radius 11, so the circle reaches past all four edges of the 8 x
    // 8 buffer. That is not an error and the call still succeeds.
    EXPECT_TRUE(KJDrawDrawCircle(B(small), -10, -10, 12, 12, 0xFFFF, 2));

    // In order: no thickness, right before left, and three boxes with an edge beyond 4096 in size.
    // In the fourth the top is 4090 and the width 10, so the square ends at 4100 although no
    // argument is that large.
    const struct {
        int32_t left, top, right;
        uint32_t thickness;
    } refused[] = {{2, 2, 20, 0}, {20, 2, 2, 1}, {-4097, 0, 10, 1}, {0, 4090, 10, 1}, {4000, 0, 4097, 1}};
    for (const auto& c : refused) {
        EXPECT_FALSE(KJDrawDrawCircle(B(small), c.left, c.top, c.right, 0, 0xFFFF, c.thickness)) << c.left;
    }
}

TEST_F(DrawHelpers, RaisedRectsAndOutlines) {
    const cKJRect rect{2, 3, 12, 9};
    struct Case {
        uint32_t color;
        bool raised;
        uint32_t base, light, dark;
    };
    // The light and dark edges are the base colour plus and minus 0x38 in each channel, held
    // between 0 and 0xFF. For 0x802010 the light edge is B8 58 48; the dark one is 48 00 00
    // because 0x20 and 0x10 would fall below zero. Alpha is set to full, and a sunken rectangle
    // swaps the two edges.
    const Case cases[] = {
        {0x00FFFFFF, true, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFC7C7C7},
        {0x00FFFFFF, false, 0xFFFFFFFF, 0xFFC7C7C7, 0xFFFFFFFF},
        {0x00802010, true, 0xFF802010, 0xFFB85848, 0xFF480000},
    };
    for (const Case& c : cases) {
        target->Fill(0);
        KJDrawRaisedRect(context, rect, c.color, c.raised, false);
        context->Flush();
        EXPECT_EQ(target->GetPixel(5, 3), c.light);  // top
        EXPECT_EQ(target->GetPixel(2, 6), c.light);  // left
        // The two corners where a light and a dark side meet belong to the light edge.
        EXPECT_EQ(target->GetPixel(11, 3), c.light); // top-right corner
        EXPECT_EQ(target->GetPixel(2, 8), c.light);  // bottom-left corner
        EXPECT_EQ(target->GetPixel(5, 8), c.dark);   // bottom
        EXPECT_EQ(target->GetPixel(11, 6), c.dark);  // right
        EXPECT_EQ(target->GetPixel(11, 8), c.dark);  // bottom-right corner
        EXPECT_EQ(target->GetPixel(6, 6), c.base);   // filled
        // Right 12 and bottom 9 are the first column and row outside the rectangle and must stay
        // untouched.
        EXPECT_EQ(target->GetPixel(12, 6), 0u);
        EXPECT_EQ(target->GetPixel(6, 9), 0u);
    }

    target->Fill(0);
    KJDrawRectangleOutline(context, cKJRect{1, 1, 11, 9}, 0xFFFF0000, 2);
    context->Flush();
    int red = 0;
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 14; ++x) {
            // The band lies wholly inside the rectangle: two pixels in from each side, leaving a 6
            // x 4 hole in the 10 x 8 area.
            const bool band = x >= 1 && x < 11 && y >= 1 && y < 9 && (x < 3 || x >= 9 || y < 3 || y >= 7);
            EXPECT_EQ(target->GetPixel(x, y), band ? 0xFFFF0000u : 0u) << x << "," << y;
            red += band;
        }
    }
    EXPECT_EQ(red, 10 * 8 - 6 * 4);
}

} // namespace
