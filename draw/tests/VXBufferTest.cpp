/*
 * Exercises the pixel buffer from setup to teardown: row layout, refused sizes and depths, locks,
 * interfaces, pixel access, fills, colour conversion, colour key, shade colour and the attached
 * hardware cache. Tests mostly set up a buffer, act on it, then read back pixels or the change
 * counter, which must move for real writes and stay put for calls that do nothing. Many run a
 * table of cases, and a local helper supplies ready buffers to the later ones.
 */
#include "draw/VXBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXFakeGraphicSystem.h"

namespace {

TEST(VXBuffer, InitMakesAlignedRowsOfTheColourTypesDepth) {
    struct Case {
        cVXBufferColorType::eColorType type;
        uint32_t bits;
        uint32_t width;
        int32_t stride;
    };
    // Rows are padded to a multiple of four bytes: three 16-bit pixels take 6 bytes and get a
    // stride of 8, and a single one takes 2 and gets 4.
    const Case cases[] = {
        {cVXBufferColorType::kColorTypeA8, 8, 3, 4},
        {cVXBufferColorType::kColorTypeRGB565, 16, 3, 8},
        {cVXBufferColorType::kColorTypeARGB8888, 32, 3, 12},
        {cVXBufferColorType::kColorTypeARGB4444, 16, 1, 4},
    };
    for (const Case& c : cases) {
        cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
        ASSERT_TRUE(buffer->Init(c.width, 2, {c.type, c.bits}));
        EXPECT_TRUE(buffer->IsReady());
        EXPECT_EQ(buffer->GetColorSurfaceStride(), c.stride);
        EXPECT_EQ(buffer->GetColorType().colorType, c.type);
        EXPECT_EQ(buffer->GetBitsPerPixel(), c.bits);
        EXPECT_EQ(buffer->GetBufferArea(), (cKJRect{0, 0, static_cast<int32_t>(c.width), 2}));
        EXPECT_NE(buffer->GetColorSurfaceBits(), nullptr);
    }
}

TEST(VXBuffer, InitRefusesReadyBuffersZeroAndHugeSides) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_FALSE(buffer->Init(0, 5, {cVXBufferColorType::kColorTypeRGB565, 16}));
    // This height does not fit a signed 32-bit coordinate.
    EXPECT_FALSE(buffer->Init(5, 0x80000000u, {cVXBufferColorType::kColorTypeRGB565, 16}));
    // Sides the memory limit cannot hold fail without a giant allocation.
    EXPECT_FALSE(buffer->Init(0x7FFFFFFF, 0x7FFFFFFF, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_FALSE(buffer->IsReady());
    // The refused calls above must leave the object usable, so a valid Init still works
    // afterwards.
    ASSERT_TRUE(buffer->Init(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16}));
    // A ready buffer keeps its memory until Shutdown; after that it may be set up again with
    // another size and type.
    EXPECT_FALSE(buffer->Init(8, 8, {cVXBufferColorType::kColorTypeRGB565, 16}));
    EXPECT_TRUE(buffer->Shutdown());
    EXPECT_FALSE(buffer->IsReady());
    EXPECT_TRUE(buffer->Init(8, 8, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_EQ(buffer->Width(), 8u);
}

TEST(VXBuffer, OpenSixteenBitTypesBecomeRGB565) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    // No graphic system is installed in this test, so the type cannot come from a screen.
    ASSERT_TRUE(buffer->Init(2, 2, {cVXBufferColorType::kColorTypeAny16, 16}));
    EXPECT_EQ(buffer->GetColorType().colorType, cVXBufferColorType::kColorTypeRGB565);
}

TEST(VXBuffer, LockNeedsMemoryAndCountsWrites) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_FALSE(buffer->Lock(cIVXBuffer::kLockPixels));
    ASSERT_TRUE(buffer->Init(2, 2, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    const uint32_t changes = buffer->GetChangeCounter();
    // Locking for reading leaves the counter alone, while the write lock below adds one.
    ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockBltSource));
    EXPECT_TRUE(buffer->IsLocked());
    EXPECT_EQ(buffer->GetChangeCounter(), changes);
    ASSERT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels));
    EXPECT_EQ(buffer->GetChangeCounter(), changes + 1);
    buffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockPixels);
    // The two locks overlap, and each is undone with the flags it was taken with. The buffer
    // counts as unlocked after both are gone.
    buffer->Unlock(cIVXBuffer::kLockBltSource);
    EXPECT_FALSE(buffer->IsLocked());
}

TEST(VXBuffer, AnswersItsInterfacesOnly) {
    cKJAutoRefCount<cIVXUnknown> object(VXCOM_CreatecVXBuffer());
    void* out = nullptr;
    ASSERT_TRUE(object->QueryInterface(cIVXBuffer::kIID, &out));
    static_cast<cIVXBuffer*>(out)->Release();
    void* shader = nullptr;
    ASSERT_TRUE(object->QueryInterface(cIVXBufferShader::kIID, &shader));
    // The two interfaces sit at different addresses inside one object, so each void pointer must
    // be cast back to exactly the interface that was asked for.
    EXPECT_NE(shader, out);
    static_cast<cIVXBufferShader*>(shader)->Release();
    // Starts as a known non-null address to show that a refused query does not write to the
    // output, not even null.
    void* untouched = &out;
    EXPECT_FALSE(object->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &out);
    EXPECT_EQ(VXCOM_cVXBufferCLSID(), 0xC470D325u);
}

TEST(VXBufferColorType, StandardDepths) {
    EXPECT_EQ(cVXBufferColorType::StandardDepth(2), 8u);
    for (int32_t type = 3; type <= 7; ++type) {
        EXPECT_EQ(cVXBufferColorType::StandardDepth(type), 16u);
    }
    EXPECT_EQ(cVXBufferColorType::StandardDepth(8), 32u);
    EXPECT_EQ(cVXBufferColorType::StandardDepth(9), 32u);
    // 1 and 10 lie just outside the range of types with a depth; zero stands for no standard
    // depth.
    EXPECT_EQ(cVXBufferColorType::StandardDepth(1), 0u);
    EXPECT_EQ(cVXBufferColorType::StandardDepth(10), 0u);
}

// Zero bits selects the standard depth of the type. Tests pass the depth themselves where the type
// has none or where another one is wanted, such as 24 bits with kColorTypeUnknown.
cKJAutoRefCount<cVXBuffer> MakeBuffer(uint32_t width, uint32_t height, cVXBufferColorType::eColorType type,
                                     uint32_t bits = 0) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, {type, bits != 0 ? bits : cVXBufferColorType::StandardDepth(type)}));
    return buffer;
}

TEST(VXBuffer, MemoryUsageRoundsTheWidthUpToFour) {
    cKJAutoRefCount<cVXBuffer> empty(new cVXBuffer());
    EXPECT_EQ(empty->GetMemoryUsage(), 0u);
    auto buffer = MakeBuffer(3, 5, cVXBufferColorType::kColorTypeRGB565);
    EXPECT_EQ(buffer->GetColorSurfaceStride(), 8);
    // Five rows of two-byte pixels with the width of 3 rounded up to 4 give 40 bytes, here the
    // same as stride times height.
    EXPECT_EQ(buffer->GetMemoryUsage(), 5u * 2 * 4);
}

TEST(VXBuffer, InitRefusesDepthsWithoutAPixelLayout) {
    // These are refused even though the colour type itself is valid, so the depth is checked on
    // its own.
    for (uint32_t bits : {0u, 1u, 4u, 12u, 33u, 64u}) {
        cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
        EXPECT_FALSE(buffer->Init(4, 4, {cVXBufferColorType::kColorTypeARGB8888, bits})) << bits;
        EXPECT_FALSE(buffer->IsReady());
        EXPECT_EQ(buffer->GetColorSurfaceBits(), nullptr);
    }
    cKJAutoRefCount<cVXBuffer> wide(new cVXBuffer());
    // The reverse holds too: 24 bits is accepted without a known colour type. Three pixels take 9
    // bytes, padded to 12.
    EXPECT_TRUE(wide->Init(3, 1, {cVXBufferColorType::kColorTypeUnknown, 24}));
    EXPECT_EQ(wide->GetColorSurfaceStride(), 12);
}

TEST(VXBuffer, OpenTypesTakeTheScreenTypeOfTheGraphicSystem) {
    vx::testing::FakeFrameWork framework;
    // The installed fake must stay in scope while the buffers are set up, as Init takes the screen
    // type from it.
    vx::testing::FakeGraphicSystem::Install graphics(framework, {cVXBufferColorType::kColorTypeARGB4444, 16});
    cKJAutoRefCount<cVXBuffer> any(new cVXBuffer());
    // The depth of 0 is replaced along with the open type; a fixed type, as below, ignores the
    // screen.
    ASSERT_TRUE(any->Init(2, 2, {cVXBufferColorType::kColorTypeAny, 0}));
    EXPECT_EQ(any->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB4444);
    EXPECT_EQ(any->GetBitsPerPixel(), 16u);
    auto fixed = MakeBuffer(2, 2, cVXBufferColorType::kColorTypeXRGB8888);
    EXPECT_EQ(fixed->GetColorType().colorType, cVXBufferColorType::kColorTypeXRGB8888);
}

TEST(VXBuffer, PixelsOfEveryDepthAndCoordinatesOutsideTheBuffer) {
    struct Case {
        cVXBufferColorType::eColorType type;
        uint32_t bits;
        uint32_t value;
        uint32_t stored;
    };
    const Case cases[] = {
        {cVXBufferColorType::kColorTypeA8, 8, 0x1234, 0x34},
        {cVXBufferColorType::kColorTypeRGB565, 16, 0x12345678, 0x5678},
        {cVXBufferColorType::kColorTypeUnknown, 24, 0x12345678, 0x345678},
        {cVXBufferColorType::kColorTypeARGB8888, 32, 0x12345678, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        auto buffer = MakeBuffer(3, 2, c.type, c.bits);
        // Cleared by hand because the test goes on to read a neighbouring pixel it never wrote.
        std::fill_n(static_cast<uint8_t*>(buffer->GetColorSurfaceBits()), 2 * buffer->GetColorSurfaceStride(), 0);
        buffer->SetPixel(2, 1, c.value);
        EXPECT_EQ(buffer->GetPixel(2, 1), c.stored);
        EXPECT_EQ(buffer->GetPixel(1, 1), 0u);
        if (c.bits == 24) {
            const auto* row = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits()) + buffer->GetColorSurfaceStride();
            // Pixel 2 starts at byte 2 * 3 = 6 and is stored low byte first, so 0x345678 puts 0x78
            // at 6 and 0x34 at 8.
            EXPECT_EQ(row[6], 0x78);
            EXPECT_EQ(row[8], 0x34);
        }
        const uint32_t changes = buffer->GetChangeCounter();
        // Covers one step past each side, where x 3 and y 2 equal the width and height, and a pair
        // large enough to overflow careless offset arithmetic. Such writes are dropped uncounted
        // and such reads give 0.
        for (auto [x, y] : {std::pair{-1, 0}, {3, 0}, {0, 2}, {0, -1}, {0x7FFFFFFF, 0x7FFFFFFF}}) {
            buffer->SetPixel(x, y, 0xFFFFFFFF);
            EXPECT_EQ(buffer->GetPixel(x, y), 0u);
        }
        EXPECT_EQ(buffer->GetChangeCounter(), changes);
    }
}

TEST(VXBuffer, FillCutsToTheBufferAndCountsOneChange) {
    auto buffer = MakeBuffer(4, 4, cVXBufferColorType::kColorTypeRGB565);
    buffer->Fill(0, nullptr);
    uint32_t changes = buffer->GetChangeCounter();
    EXPECT_FALSE(buffer->Fill(0xFFFF, 10, 10, 20, 20));
    // Left equals right, so the rectangle is empty; like one wholly outside, it returns false and
    // is not counted.
    EXPECT_FALSE(buffer->Fill(0xFFFF, 2, 2, 2, 3));
    EXPECT_EQ(buffer->GetChangeCounter(), changes);
    // Cut to columns 0 and 1 of row 3, since right and bottom are exclusive. However many pixels
    // are written, the counter goes up by one.
    EXPECT_TRUE(buffer->Fill(0xABCD, -2, 3, 2, 9));
    EXPECT_EQ(buffer->GetChangeCounter(), changes + 1);
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
            EXPECT_EQ(buffer->GetPixel(x, y), (y == 3 && x < 2) ? 0xABCDu : 0u) << x << "," << y;
        }
    }
    const cKJRect clip{1, 0, 3, 1};
    EXPECT_TRUE(buffer->Fill(0x1111, &clip));
    EXPECT_EQ(buffer->GetPixel(0, 0), 0u);
    EXPECT_EQ(buffer->GetPixel(1, 0), 0x1111u);
    EXPECT_EQ(buffer->GetPixel(3, 0), 0u);

    auto wide = MakeBuffer(2, 2, cVXBufferColorType::kColorTypeUnknown, 24);
    // Two rows of 6 bytes padded to 8 make 16 bytes.
    std::fill_n(static_cast<uint8_t*>(wide->GetColorSurfaceBits()), 16, 0x5A);
    changes = wide->GetChangeCounter();
    EXPECT_TRUE(wide->Fill(0x123456, nullptr));
    EXPECT_EQ(wide->GetChangeCounter(), changes + 1);
    // A 24-bit fill reports success and counts a change, yet leaves the pixels as they were. The
    // line tests depend on the same rule for straight lines.
    EXPECT_EQ(wide->GetPixel(1, 1), 0x5A5A5Au);
}

TEST(VXBuffer, NativeValuesOfEachColourType) {
    struct Case {
        cVXBufferColorType::eColorType type;
        uint8_t r, g, b, a;
        uint32_t rgb, rgba;
    };
    // Channels keep their high bits: for RGB565, 0xFF, 0x84 and 0x08 become 31, 33 and 1, so
    // 0xF800 + 0x420 + 1 = 0xFC21. The form without alpha sets the alpha bits to opaque. With one
    // alpha bit, 0x80 sets it and 0x7F does not.
    const Case cases[] = {
        {cVXBufferColorType::kColorTypeRGB555, 0xFF, 0x80, 0x08, 0x7F, 0xFE01, 0x7E01},
        {cVXBufferColorType::kColorTypeARGB1555, 0xFF, 0x80, 0x08, 0x80, 0xFE01, 0xFE01},
        {cVXBufferColorType::kColorTypeRGB565, 0xFF, 0x84, 0x08, 0x00, 0xFC21, 0xFC21},
        {cVXBufferColorType::kColorTypeARGB4444, 0xFF, 0x8F, 0x10, 0x20, 0xFF81, 0x2F81},
        {cVXBufferColorType::kColorTypeXRGB8888, 1, 2, 3, 4, 0xFF010203, 0x04010203},
        {cVXBufferColorType::kColorTypeARGB8888, 1, 2, 3, 4, 0xFF010203, 0x04010203},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        auto buffer = MakeBuffer(1, 1, c.type);
        EXPECT_EQ(buffer->ConvertRGBValueToNative(c.r, c.g, c.b), c.rgb);
        EXPECT_EQ(buffer->ConvertRGBAValueToNative(c.r, c.g, c.b, c.a), c.rgba);
    }
    auto eight = MakeBuffer(1, 1, cVXBufferColorType::kColorTypeA8);
    EXPECT_EQ(eight->ConvertRGBValueToNative(255, 255, 255), 0u);
    uint8_t r = 7, g = 7, b = 7, a = 7;
    EXPECT_FALSE(eight->ConvertNativeValueToRGBA(0xFF, r, g, b, a));
    // The sum is still 4 * 7, so the failed conversion left the outputs alone.
    EXPECT_EQ(r + g + b + a, 28);
}

TEST(VXBuffer, NativeValuesReadBackAsChannels) {
    struct Case {
        cVXBufferColorType::eColorType type;
        uint32_t value;
        uint8_t r, g, b, a;
    };
    // Colour channels widen by repeating their high bits: five-bit 16 gives 128 + 4 = 132, six-bit
    // 33 gives 132 + 2 = 134, four-bit 8 gives 136. Four-bit alpha differs: 14 gives 14 * 16 = 224
    // and not 238, while 15 gives 255. RGB565 has no alpha and reads as opaque.
    const Case cases[] = {
        {cVXBufferColorType::kColorTypeARGB4444, 0xF000, 0, 0, 0, 255},
        {cVXBufferColorType::kColorTypeARGB4444, 0xE000, 0, 0, 0, 224},
        {cVXBufferColorType::kColorTypeARGB4444, 0x0F84, 255, 136, 68, 0},
        {cVXBufferColorType::kColorTypeARGB1555, 0x8000, 0, 0, 0, 255},
        {cVXBufferColorType::kColorTypeARGB1555, 0x7FFF, 255, 255, 255, 0},
        {cVXBufferColorType::kColorTypeRGB555, 0x4210, 132, 132, 132, 0},
        {cVXBufferColorType::kColorTypeRGB565, 0x0420, 0, 134, 0, 255},
        {cVXBufferColorType::kColorTypeXRGB8888, 0x7F102030, 0x10, 0x20, 0x30, 0x7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto buffer = MakeBuffer(1, 1, c.type);
        uint8_t r = 0, g = 0, b = 0, a = 0;
        ASSERT_TRUE(buffer->ConvertNativeValueToRGBA(c.value, r, g, b, a));
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(a, c.a);
    }
}

TEST(VXBuffer, ColourKeyComparesColourBitsOnly) {
    auto buffer = MakeBuffer(2, 1, cVXBufferColorType::kColorTypeARGB1555);
    buffer->SetPixel(0, 0, 0x0000);
    buffer->SetPixel(1, 0, 0x0001);
    uint32_t key = 99;
    EXPECT_FALSE(buffer->GetTransparentColor(key));
    EXPECT_EQ(key, 99u);
    EXPECT_FALSE(buffer->IsPixelTransparent(0, 0));
    // The key differs from pixel 0 in the alpha bit alone and still matches it, while pixel 1
    // differs in blue and does not. The key is handed back unmasked, as 0x8000.
    buffer->SetTransparency(0x8000);
    EXPECT_TRUE(buffer->GetTransparency());
    EXPECT_TRUE(buffer->IsPixelTransparent(0, 0));
    EXPECT_FALSE(buffer->IsPixelTransparent(1, 0));
    // Coordinates outside the buffer are never transparent, even with a key set.
    EXPECT_FALSE(buffer->IsPixelTransparent(2, 0));
    EXPECT_FALSE(buffer->IsPixelTransparent(-1, 0));
    ASSERT_TRUE(buffer->GetTransparentColor(key));
    EXPECT_EQ(key, 0x8000u);
    buffer->RemoveTransparency();
    EXPECT_FALSE(buffer->GetTransparency());
}

TEST(VXBuffer, ShadeColourWhiteOpaqueMeansNone) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    uint8_t r = 0, g = 0, b = 0, a = 0;
    // The shade colour works on a buffer that has had no Init.
    EXPECT_FALSE(buffer->GetShadeColor(r, g, b, a));
    ASSERT_TRUE(buffer->SetShadeColor(1, 2, 3, 4));
    ASSERT_TRUE(buffer->GetShadeColor(r, g, b, a));
    EXPECT_EQ(std::vector<int>({r, g, b, a}), std::vector<int>({1, 2, 3, 4}));
    // Opaque white would leave colours unchanged, so setting it is the way to remove the shade.
    buffer->SetShadeColor(255, 255, 255, 255);
    EXPECT_FALSE(buffer->GetShadeColor(r, g, b, a));
}

// A cache that records what the buffer asks of it.
class RecordingCache : public cIVXBufferHardwareCache {
public:
    explicit RecordingCache(bool accept) : mAccept(accept) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override { return --mRefs; }
    bool Init(cIVXBuffer* buffer) override {
        // Recorded even when the cache refuses, before the answer is returned.
        mBuffer = buffer;
        return mAccept;
    }
    void Shutdown() override {}
    bool InitCache(uint32_t) override { return true; }
    void ShutdownCache() override {}
    cIVXBuffer* GetBuffer() override { return mBuffer; }
    bool IsDirty() override { return true; }
    void Invalidate() override { ++mInvalidations; }
    bool IsAllocated() override { return false; }
    bool Refresh(uint32_t) override { return true; }
    uint32_t GetLastAccess() override { return 0; }

    uint32_t mRefs = 0;
    int mInvalidations = 0;
    bool mAccept;
    cIVXBuffer* mBuffer = nullptr;
};

TEST(VXBuffer, HardwareCacheIsKeptOnlyWhenItAcceptsAndHearsOfKeyChanges) {
    RecordingCache accepting(true);
    RecordingCache refusing(false);
    {
        // The inner scope destroys the buffer while both caches still exist, so the last check can
        // see that it gave up its reference.
        auto buffer = MakeBuffer(2, 2, cVXBufferColorType::kColorTypeRGB565);
        ASSERT_TRUE(buffer->SetHardwareCache(&accepting));
        EXPECT_EQ(buffer->GetHardwareCache(), &accepting);
        EXPECT_EQ(accepting.mBuffer, buffer.operator cVXBuffer*());
        EXPECT_EQ(accepting.mRefs, 1u);
        buffer->SetTransparency(1);
        buffer->RemoveTransparency();
        // One call for setting the key and one for removing it.
        EXPECT_EQ(accepting.mInvalidations, 2);
        // A refusal does not bring the old cache back: that one has been released, the new one is
        // not held, and the buffer ends up with none.
        EXPECT_FALSE(buffer->SetHardwareCache(&refusing));
        EXPECT_EQ(accepting.mRefs, 0u);
        EXPECT_EQ(refusing.mRefs, 0u);
        EXPECT_EQ(buffer->GetHardwareCache(), nullptr);
        ASSERT_TRUE(buffer->SetHardwareCache(&accepting));
    }
    EXPECT_EQ(accepting.mRefs, 0u);
}

} // namespace
