/*
 * Checks copies from two sides: the recorder tells which Direct3D calls were made and with which
 * arguments, and a lock on the destination tells which pixels changed. Sources are painted or
 * drawn so that a pixel's colour can be recomputed from its coordinates, which turns the
 * expectations into small formulas with the offset of the copy subtracted. Tests that count calls
 * clear the recorder right before the copy, since creating surfaces leaves calls in it as well.
 * Destinations are often preset to a known value so that pixels outside the copied area can be
 * checked too.
 */
#include <gtest/gtest.h>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/resources/tests/SurfaceTestSupport.h"

// Copies and conversions between surfaces on the llvmpipe device: the path each pair of pools takes (seen
// through the recorder) and the pixels that arrive (read back).
namespace surfacetest {
namespace {

class Copies : public DeviceFixture {
protected:
    // Sets every pixel of a lockable 32-bit surface to f(x, y).
    template <class F> static void Paint(cILockableSurface* surface, F f) {
        // ASSERT_TRUE returns only from Paint when the lock fails. The calling test goes on and
        // would then fail on its pixel comparison.
        cSurfaceLock lock;
        ASSERT_TRUE(surface->Lock(lock, false));
        for (int32_t y = 0; y < lock.rect.Height(); ++y) {
            // The pitch counts bytes and may be larger than width x 4, so the row address is
            // worked out on the byte pointer before the cast to 32-bit pixels.
            auto* row = reinterpret_cast<uint32_t*>(lock.pixels + static_cast<ptrdiff_t>(y) * lock.pitch);
            for (int32_t x = 0; x < lock.rect.Width(); ++x) {
                row[x] = f(x, y);
            }
        }
        surface->Unlock(lock);
    }
    // Stores the position in the colour: x in the low byte, y in the next one, alpha full. Pixel
    // (3, 2) becomes 0xFF000203. Values stay unique while x and y are below 256.
    static uint32_t Pattern(int32_t x, int32_t y) { return 0xFF000000u | static_cast<uint32_t>(y << 8 | x); }

    // A 16 x 16 render target: red, with a green square at (4, 4)-(8, 8).
    cKJAutoRefCount<cRenderTargetDX> DrawnTarget() {
        auto target = Target(16, 16);
        // Clear colours of the emulation are red, green, blue, alpha from the high byte down.
        Fill(target->Direct3DSurface(), 0xFF0000FF);
        // Right and bottom are exclusive, so the square covers columns and rows 4 to 7, the same
        // range that Drawn() tests for.
        const D3DRECT square{4, 4, 8, 8};
        Fill(target->Direct3DSurface(), 0x00FF00FF, &square);
        return target;
    }
    // The expected read-back of DrawnTarget() in A8R8G8B8 order, where alpha is the high byte. The
    // fill value 0xFF0000FF (red first) therefore arrives as 0xFFFF0000. (4, 4) is green, (8, 8)
    // is red again.
    static uint32_t Drawn(int32_t x, int32_t y) {
        return x >= 4 && x < 8 && y >= 4 && y < 8 ? 0xFF00FF00 : 0xFFFF0000;
    }

    // The recorder keeps arguments as 64-bit numbers, so pointers are converted before they are
    // compared with them.
    uint64_t Address(const void* p) { return reinterpret_cast<uint64_t>(p); }
};

TEST_F(Copies, AWholeRenderTargetIsReadBackOnceAnythingElseTakesStaging) {
    auto target = DrawnTarget();
    auto whole = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
    // Drops the calls made while the two surfaces were created and filled, so that the counts
    // below belong to the copy alone.
    Recorder().Clear();
    const int flushes = Device().flushes;
    ASSERT_TRUE(whole->CopyPixelsFrom(target));
    ASSERT_EQ(Recorder().Count("GetRenderTargetData"), 1u);
    // Argument 1 is the destination of GetRenderTargetData. Finding the image's own surface there
    // proves that no staging surface came between.
    EXPECT_EQ(Recorder().CallsOf("GetRenderTargetData")[0].args[1], Address(whole->Direct3DSurface()));
    EXPECT_EQ(Device().flushes, flushes + 1) << "the driver finishes before the read-back";
    std::vector<uint32_t> pixels = Pixels(whole);
    ASSERT_EQ(pixels.size(), 256u);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            ASSERT_EQ(pixels[y * 16 + x], Drawn(x, y)) << x << "," << y;
        }
    }

    // One column to the right: read into a staging surface, then copied row by row.
    auto shifted = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
    // Presets column 0, which the shifted copy doesn't reach, so that the check for 0 below has a
    // defined value to find.
    Paint(shifted, [](int32_t, int32_t) { return 0u; });
    Recorder().Clear();
    // Destination column x receives source column x - 1, and source column 15 falls off the right
    // edge. Destination (5, 4) shows source (4, 4), the first green pixel.
    ASSERT_TRUE(shifted->CopyPixelsFrom(1, 0, target, cKJRect{0, 0, 16, 16}));
    ASSERT_EQ(Recorder().Count("GetRenderTargetData"), 1u);
    EXPECT_NE(Recorder().CallsOf("GetRenderTargetData")[0].args[1], Address(shifted->Direct3DSurface()));
    pixels = Pixels(shifted);
    for (int32_t y = 0; y < 16; ++y) {
        EXPECT_EQ(pixels[y * 16], 0u);
        for (int32_t x = 1; x < 16; ++x) {
            ASSERT_EQ(pixels[y * 16 + x], Drawn(x - 1, y)) << x << "," << y;
        }
    }

    // A source rectangle wholly outside: true, nothing called, nothing changed.
    Recorder().Clear();
    EXPECT_TRUE(shifted->CopyPixelsFrom(0, 0, target, cKJRect{20, 20, 30, 30}));
    EXPECT_TRUE(Recorder().Calls().empty());
    // The vector still holds the result of the shifted copy, so equality means that the image was
    // left as it was.
    EXPECT_EQ(Pixels(shifted), pixels);
}

TEST_F(Copies, LockedCopiesClipAtTheDestinationEdgesAndAtANegativePoint) {
    auto source = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kScratch);
    Paint(source, Pattern);
    auto dest = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kScratch);
    struct Case {
        const char* name;
        cKJPoint point;
        cKJRect rect;
        // Destination minus source position, and the destination pixels written.
        int32_t ox, oy;
        cKJRect written;
    };
    // Clipping one side has to move the other by the same amount. In the third case the source
    // rectangle starts at -3, so three columns are cut and writing starts at destination column 3.
    // Source columns 0 to 4 land on 3 to 7, and of rows 10 to 29 only 10 to 15 exist, giving six
    // rows. Destination (3, 0) then holds Pattern(0, 10). In the last case nothing is written, so
    // its offsets are never used.
    const Case cases[] = {
        {"near the right edge", {12, 0}, {0, 0, 16, 16}, 12, 0, {12, 0, 16, 16}},
        {"left of and above the destination", {-4, -2}, {0, 0, 16, 16}, -4, -2, {0, 0, 12, 14}},
        {"source rectangle partly outside", {0, 0}, {-3, 10, 5, 30}, 3, -10, {3, 0, 8, 6}},
        {"negative point past the source", {-20, 0}, {0, 0, 16, 16}, 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The destination is shared by the cases, so pixels left by the previous one must be wiped
        // before the next copy.
        Paint(dest, [](int32_t, int32_t) { return 0u; });
        // The copy must return true even for the last case, where clipping leaves nothing to do.
        ASSERT_TRUE(dest->CopyPixelsFrom(c.point.x, c.point.y, source, c.rect));
        const std::vector<uint32_t> pixels = Pixels(dest);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                const bool inside =
                    x >= c.written.left && x < c.written.right && y >= c.written.top && y < c.written.bottom;
                ASSERT_EQ(pixels[y * 16 + x], inside ? Pattern(x - c.ox, y - c.oy) : 0u) << x << "," << y;
            }
        }
    }
}

TEST_F(Copies, ADxt1RectangleCopiesWholeBlockRows) {
    auto source = Image(32, 16, D3DFMT_DXT1, cIImageSurface::kScratch);
    auto dest = Image(32, 16, D3DFMT_DXT1, cIImageSurface::kSystemMemory);
    // Both pointers are cast to their common base so that the two pairs have one type, as the
    // braced list requires.
    for (auto [surface, base] : {std::pair{static_cast<cILockableSurface*>(source), 1},
                                 std::pair{static_cast<cILockableSurface*>(dest), 0}}) {
        cSurfaceLock lock;
        ASSERT_TRUE(surface->Lock(lock, false));
        ASSERT_EQ(lock.memoryRows, 4u);
        // 32 texels are 8 blocks of 8 bytes, hence 64 bytes a row, and 16 texel rows make 4 block
        // rows.
        ASSERT_EQ(lock.bytesPerRow, 64u);
        for (uint32_t row = 0; row < lock.memoryRows; ++row) {
            for (uint32_t i = 0; i < lock.bytesPerRow; ++i) {
                // Source bytes count up from 1, so in the copied part they differ from the zeros
                // of the destination. Only the very last byte, 192 + 63 + 1 = 256, wraps to 0, and
                // it lies outside that part.
                lock.pixels[row * lock.pitch + i] = base != 0 ? static_cast<uint8_t>(row * 64 + i + 1) : 0;
            }
        }
        surface->Unlock(lock);
    }
    ASSERT_TRUE(dest->CopyPixelsFrom(0, 0, source, cKJRect{0, 0, 16, 8}));
    cSurfaceLock lock;
    ASSERT_TRUE(dest->Lock(lock, true));
    for (uint32_t row = 0; row < 4; ++row) {
        for (uint32_t i = 0; i < 64; ++i) {
            // 16 x 8 texels are 4 x 2 blocks, so 32 bytes in each of the first two rows arrive and
            // the rest stays 0. Byte 31 of row 1 is 64 + 31 + 1 = 96.
            const uint8_t want = row < 2 && i < 32 ? static_cast<uint8_t>(row * 64 + i + 1) : 0;
            ASSERT_EQ(lock.pixels[row * lock.pitch + i], want) << row << "," << i;
        }
    }
    dest->Unlock(lock);
}

TEST_F(Copies, UploadsIntoRenderTargetsShowInTheReadBack) {
    struct Case {
        cIImageSurface::tAllocType kind;
        const char* name;
    };
    for (const Case& c : {Case{cIImageSurface::kSystemMemory, "system memory: one upload"},
                          Case{cIImageSurface::kScratch, "scratch: through a staging surface"}}) {
        SCOPED_TRACE(c.name);
        auto source = Image(16, 16, D3DFMT_A8R8G8B8, c.kind);
        Paint(source, Pattern);
        auto target = Target(16, 16);
        // Blue differs from the pattern at most positions, so pixels missed by the upload would
        // show.
        Fill(target->Direct3DSurface(), 0x0000FFFF);
        Recorder().Clear();
        ASSERT_TRUE(target->CopyPixelsFrom(source));
        ASSERT_EQ(Recorder().Count("UpdateSurface"), 1u);
        const uint64_t uploaded = Recorder().CallsOf("UpdateSurface")[0].args[0];
        // UpdateSurface takes only a system-memory source. Such an image is passed directly, while
        // for a scratch image the recorded source must be some other surface.
        EXPECT_EQ(uploaded == Address(source->Direct3DSurface()), c.kind == cIImageSurface::kSystemMemory);
        auto back = Image(16, 16, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
        ASSERT_TRUE(back->CopyPixelsFrom(target));
        const std::vector<uint32_t> pixels = Pixels(back);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                ASSERT_EQ(pixels[y * 16 + x], Pattern(x, y)) << x << "," << y;
            }
        }
    }
}

TEST_F(Copies, ConversionsStretchBetweenDeviceSurfacesOnly) {
    auto small = DrawnTarget();
    auto large = Target(32, 32);
    Recorder().Clear();
    ASSERT_TRUE(large->ConvertPixelsFrom(small));
    ASSERT_EQ(Recorder().Count("StretchRect"), 1u);
    const DWORD caps = Device().Enumeration().Direct3DDeviceCaps()->StretchRectFilterCaps;
    // Linear filtering is expected only if both capability bits are set. The expectation follows
    // the device, so the test holds with either kind of driver.
    const uint64_t linear = (caps & 0x200) != 0 && (caps & 0x2000000) != 0 ? D3DTEXF_LINEAR : D3DTEXF_NONE;
    EXPECT_EQ(Recorder().CallsOf("StretchRect")[0].args.back(), linear);
    auto back = Image(32, 32, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
    ASSERT_TRUE(back->CopyPixelsFrom(large));
    const std::vector<uint32_t> pixels = Pixels(back);
    EXPECT_EQ(pixels[0], 0xFFFF0000u);
    // The green square covers 8 to 15 in the large target. Pixel (12, 12) samples near (6.25,
    // 6.25) in the small one, far enough inside that linear filtering mixes green with green only.
    EXPECT_EQ(pixels[12 * 32 + 12], 0xFF00FF00u) << "the square, twice as large";

    EXPECT_FALSE(large->ConvertPixelsFrom(large)) << "onto itself";
    auto a = Image(8, 8, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
    auto b = Image(8, 8, D3DFMT_A8R8G8B8, cIImageSurface::kSystemMemory);
    EXPECT_FALSE(a->ConvertPixelsFrom(b)) << "not in device memory";
    // The destination rectangle starts at 40 in a 32-pixel target. An empty result of clipping
    // counts as success, unlike the two refusals above.
    EXPECT_TRUE(large->ConvertPixelsFrom(cKJRect{40, 40, 50, 50}, small, cKJRect{0, 0, 16, 16}))
        << "nothing left after clipping";
}

TEST_F(Copies, ADepthStencilDeviceCopyLeavesTheSceneForItsDuration) {
    auto from = Make<cDepthStencilSurfaceDX>();
    auto to = Make<cDepthStencilSurfaceDX>();
    ASSERT_TRUE(from->Init(&Device(), 16, 16, Format(D3DFMT_D24S8), 0, 0));
    ASSERT_TRUE(to->Init(&Device(), 16, 16, Format(D3DFMT_D24S8), 0, 0));
    for (bool inScene : {true, false}) {
        SCOPED_TRACE(inScene);
        Device().inScene = inScene;
        Recorder().Clear();
        // The result is not checked: what matters here is that the scene calls enclose whatever
        // the copy does.
        to->CopyPixelsFrom(from);
        std::vector<std::string> names = Recorder().Names();
        if (inScene) {
            // front() and back() need entries, and two are the least that can hold both the ending
            // and the beginning of the scene.
            ASSERT_GE(names.size(), 2u);
            EXPECT_EQ(names.front(), "EndScene");
            EXPECT_EQ(names.back(), "BeginScene");
        } else {
            EXPECT_EQ(Recorder().Count("EndScene"), 0u);
            EXPECT_EQ(Recorder().Count("BeginScene"), 0u);
        }
    }
    Device().inScene = true;
    // A failing EndScene must surface as an exception rather than as a false return.
    Recorder().Inject("EndScene", D3DERR_INVALIDCALL);
    EXPECT_THROW(to->CopyPixelsFrom(from), nKJGraphic4::cD3DException);
    Device().inScene = false;
}

} // namespace
} // namespace surfacetest
