#include <gtest/gtest.h>

#include "GraphicsTestEnvironment.h"
#include "graphics/device/KJGraphic4BufferViews.h"

using namespace nVXGraphic4;
using namespace nKJGraphic4;

namespace {

cIPixelFormat* Format(uint32_t id) { return cPixelFormatsManagerDX::Instance().FromID(id); }

} // namespace

TEST(ColorTypes, PixelFormatsAndColourTypesMapBothWays) {
    GraphicsTestEnvironment::Get();
    // The mapping is not symmetric: id 30 gives type 3, yet type 3 gives no format below. Ids 20,
    // 50 and 35 have no colour type and give 0.
    const struct {
        uint32_t id;
        int32_t type;
    } cases[] = {{28, 2}, {22, 8}, {21, 9}, {23, 5}, {24, 4}, {30, 3}, {25, 6}, {26, 7}, {20, 0}, {50, 0}, {35, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColorTypeFromPixelFormat(Format(c.id)), c.type) << c.id;
    }
    for (int32_t type : {2, 4, 5, 6, 7, 8, 9}) {
        ASSERT_NE(PixelFormatFromColorType(type), nullptr) << type;
        EXPECT_EQ(ColorTypeFromPixelFormat(PixelFormatFromColorType(type)), type);
    }
    for (int32_t type : {0, 1, 3, 10, -1}) {
        EXPECT_EQ(PixelFormatFromColorType(type), nullptr) << type;
    }
}

TEST(VXBufferStub, AnswersNothing) {
    // One Release after the successful query must reach 0, so the refused query may not leave a
    // reference behind.
    auto* stub = new cVXBufferStub();
    void* out = nullptr;
    ASSERT_TRUE(stub->QueryInterface(cIVXBuffer::kIID, &out));
    EXPECT_FALSE(stub->QueryInterface(0x42, &out));
    EXPECT_FALSE(stub->Lock(0));
    EXPECT_EQ(stub->Width(), 0u);
    // Filled with distinct values so that a write by the stub would show; the overload that
    // returns an area gives an empty one instead.
    cKJRect area{1, 2, 3, 4};
    stub->GetBufferArea(area);
    EXPECT_EQ(area, (cKJRect{1, 2, 3, 4}));
    EXPECT_TRUE(stub->GetBufferArea().IsEmpty());
    EXPECT_EQ(stub->GetColorSurfaceBits(), nullptr);
    EXPECT_EQ(stub->Release(), 0u);
}

TEST(SurfaceLockAsVXBuffer, PresentsTheLockedPixels) {
    vx::testing::StandInLockableSurface surface(Format(20), 4, 3); // 24-bit
    // Pixel (1, 2) lies 3 * 1 bytes into row 2, and rows are pitch bytes apart. The byte at the
    // lowest address becomes the lowest byte of the pixel value.
    surface.memory[3 * 1 + surface.pitch * 2 + 0] = 0x11;
    surface.memory[3 * 1 + surface.pitch * 2 + 1] = 0x22;
    surface.memory[3 * 1 + surface.pitch * 2 + 2] = 0x33;
    {
        // The view holds one lock and one reference for its lifetime; the scope ends it so that
        // both can be seen to return to 0.
        cSurfaceLockAsVXBuffer buffer(&surface);
        EXPECT_EQ(surface.Locks(), 1);
        EXPECT_TRUE(buffer.IsLocked());
        EXPECT_TRUE(buffer.IsReady());
        EXPECT_TRUE(buffer.Lock(0));
        EXPECT_EQ(buffer.Width(), 4u);
        EXPECT_EQ(buffer.Height(), 3u);
        EXPECT_EQ(buffer.GetBytesPerPixel(), 3u);
        const uint32_t pixel = buffer.GetPixel(1, 2);
        EXPECT_EQ(pixel & 0xFF, 0x11u);
        EXPECT_EQ((pixel >> 16) & 0xFF, 0x33u);
        buffer.SetPixel(3, 0, 0x00ABCDEF);
        // Pixel (3, 0) starts at byte 3 * 3 = 9, so 0xABCDEF is stored as EF at 9, CD at 10 and AB
        // at 11.
        EXPECT_EQ(surface.memory[9], 0xEF);
        EXPECT_EQ(surface.memory[11], 0xAB);
        EXPECT_EQ(surface.refCount, 1u);
    }
    EXPECT_EQ(surface.Locks(), 0);
    EXPECT_EQ(surface.refCount, 0u);
}

TEST(SurfaceLockAsVXBuffer, StaysInsideItsRectangle) {
    vx::testing::StandInLockableSurface surface(Format(23), 2, 2);
    std::vector<uint8_t> before = surface.memory;
    cSurfaceLockAsVXBuffer buffer(&surface);
    // On a 2 by 2 surface these lie one step past each edge, plus one far out. Writes are dropped
    // and reads give 0.
    for (auto [x, y] : {std::pair{-1, 0}, {2, 0}, {0, 2}, {0, -1}, {100000, 100000}}) {
        buffer.SetPixel(x, y, 0xFFFF);
        EXPECT_EQ(buffer.GetPixel(x, y), 0u);
    }
    EXPECT_EQ(surface.memory, before);
    buffer.SetPixel(1, 1, 0xF800);
    EXPECT_EQ(buffer.GetPixel(1, 1), 0xF800u);
    EXPECT_EQ(buffer.GetColorType().colorType, cVXBufferColorType::kColorTypeRGB565);
    EXPECT_EQ(buffer.GetColorType().bitsPerPixel, 16u);
    // Full red becomes 31 in five bits, and 31 << 11 is 0xF800.
    EXPECT_EQ(buffer.ConvertRGBValueToNative(255, 0, 0), 0xF800u);
    uint8_t r = 0, g = 0, b = 0;
    // The way back returns the raw field values, 31 and 63, without scaling them up to 255.
    EXPECT_TRUE(buffer.ConvertNativeValueToRGB(0xFFFF, r, g, b));
    EXPECT_EQ(r, 31);
    EXPECT_EQ(g, 63);
}

TEST(SurfaceLockAsVXBuffer, EachBufferHasItsOwnArea) {
    vx::testing::StandInLockableSurface small(Format(21), 2, 3);
    vx::testing::StandInLockableSurface large(Format(21), 7, 5);
    cSurfaceLockAsVXBuffer a(&small);
    cSurfaceLockAsVXBuffer b(&large);
    // Both areas are fetched before either is compared, so an area shared between views would show
    // 7 by 5 twice.
    const cKJRect& areaA = a.GetBufferArea();
    const cKJRect& areaB = b.GetBufferArea();
    EXPECT_EQ(areaA, (cKJRect{0, 0, 2, 3}));
    EXPECT_EQ(areaB, (cKJRect{0, 0, 7, 5}));
}

TEST(Draw2DImageHandle, CountsReferences) {
    GraphicsTestEnvironment& environment = GraphicsTestEnvironment::Get();
    auto& references = environment.draw2D.references;
    references.clear();
    {
        cDraw2DImageHandle handle(5);
        EXPECT_EQ(references[5], 1);
        // Self-assignment must leave the count at 1.
        handle = handle;
        EXPECT_EQ(references[5], 1);
        cDraw2DImageHandle other(6);
        // Assignment takes a reference on 5 and gives up the only one on 6.
        other = handle;
        EXPECT_EQ(references[5], 2);
        EXPECT_EQ(references[6], 0);
        EXPECT_FALSE(other.IsNullHandle());
    }
    EXPECT_EQ(references[5], 0);
    environment.draw2D.calls.clear();
    cDraw2DImageHandle null;
    EXPECT_TRUE(null.IsNullHandle());
    null.Release();
    EXPECT_TRUE(environment.draw2D.calls.empty());
}

TEST(ClipSourceDestCopyRects, Cases) {
    // In the first case 8 columns fall off the left, so the source starts at 8. In the second the
    // destination is twice the source size: 5 of its 20 columns remain, which is 2.5 source
    // columns and comes out as 3. The failing cases leave both rectangles unchanged.
    const struct {
        cKJRect source, sourceBounds, dest, destBounds;
        bool result;
        cKJRect sourceOut, destOut;
    } cases[] = {
        {{0, 0, 32, 32}, {0, 0, 32, 32}, {-8, 0, 24, 32}, {0, 0, 100, 100}, true, {8, 0, 32, 32}, {0, 0, 24, 32}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {95, 0, 115, 20}, {0, 0, 100, 100}, true, {0, 0, 3, 10}, {95, 0, 100, 20}},
        {{50, 50, 60, 60}, {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 100, 100}, false, {50, 50, 60, 60}, {0, 0, 10, 10}},
        {{0, 0, 0, 10}, {0, 0, 10, 10}, {0, 0, 10, 10}, {0, 0, 100, 100}, false, {0, 0, 0, 10}, {0, 0, 10, 10}},
        {{0, 0, 10, 10}, {0, 0, 10, 10}, {200, 0, 210, 10}, {0, 0, 100, 100}, false, {0, 0, 10, 10}, {200, 0, 210, 10}},
    };
    for (const auto& c : cases) {
        cKJRect source = c.source;
        cKJRect dest = c.dest;
        EXPECT_EQ(ClipSourceDestCopyRects(source, c.sourceBounds, dest, c.destBounds), c.result);
        EXPECT_EQ(source, c.sourceOut);
        EXPECT_EQ(dest, c.destOut);
    }
}
