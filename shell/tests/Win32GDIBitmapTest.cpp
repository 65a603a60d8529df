/*
 * Checks how device-independent bitmaps are turned into the pixel ports behind bitmap handles, and
 * back. MakeInfo builds a header with a colour table, Make passes it with the source rows to
 * CreateDIBitmap, and World gives direct access to the resulting port, so that pixels and colours
 * can be compared without another GDI call. Source rows run from the bottom up and port rows from
 * the top down: source row r ends in port row height - 1 - r. SetDIBits and GetDIBits are then
 * tried on bitmaps made this way.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "shell/Win32GDI.h"

namespace {

// A BITMAPINFO with room for a full 256-entry colour table.
struct InfoWithTable {
    // The table follows the header directly, as in BITMAPINFO itself, which declares room for one
    // entry only; AsInfo relies on this layout.
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

InfoWithTable MakeInfo(LONG width, LONG height, WORD bitCount, DWORD colorsUsed = 0) {
    InfoWithTable info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = bitCount;
    info.header.biCompression = BI_RGB;
    info.header.biClrUsed = colorsUsed;
    // Entry i has blue i, green 255 - i and red i / 2, so swapped channels show up: entry 128 is
    // blue 128, green 127, red 64.
    for (int i = 0; i < 256; ++i)
        info.colors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    return info;
}

const BITMAPINFO* AsInfo(const InfoWithTable& info) {
    return reinterpret_cast<const BITMAPINFO*>(&info);
}

class Win32GDIBitmapTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (HBITMAP bitmap : mBitmaps)
            DeleteObject(bitmap);
        DeleteDC(mContext);
    }

    // Bitmaps that were made are remembered and deleted in TearDown, so a test must not delete
    // them itself. Empty bits are passed as null.
    HBITMAP Make(const InfoWithTable& info, const std::vector<uint8_t>& bits, UINT usage = DIB_RGB_COLORS,
                 HDC hdc = nullptr) {
        const HBITMAP bitmap =
            CreateDIBitmap(hdc, &info.header, CBM_INIT, bits.empty() ? nullptr : bits.data(), AsInfo(info), usage);
        if (bitmap)
            mBitmaps.push_back(bitmap);
        return bitmap;
    }

    // The port still belongs to the bitmap, so the pointer must not outlive it. Null stands both
    // for a handle that is no bitmap and for a bitmap without a port.
    static KRNPixelPort* World(HBITMAP bitmap) {
        const HBITMAP_Mac* object = HGDIOBJ_Mac::As<HBITMAP_Mac>(bitmap);
        return object ? object->World().get() : nullptr;
    }

    std::vector<HBITMAP> mBitmaps;
    HDC mContext = HDC_Mac::Create(KRNPixelPort::Make(1, 1, 32), true);
};

TEST_F(Win32GDIBitmapTest, AnEightBitDIBGetsAFullTableAndLandsUpsideDown) {
    const InfoWithTable info = MakeInfo(32, 32, 8);
    // Source row r is filled with the value r.
    std::vector<uint8_t> bits(32 * 32);
    for (size_t r = 0; r < 32; ++r)
        std::memset(bits.data() + r * 32, static_cast<int>(r), 32);
    const HBITMAP bitmap = Make(info, bits);
    KRNPixelPort* world = World(bitmap);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->depth, 8);
    EXPECT_EQ(world->width, 32);
    EXPECT_EQ(world->height, 32);
    ASSERT_EQ(world->colorTable.size(), 256u);
    for (int i : {0, 1, 128, 255}) {
        // Eight-bit components widen to sixteen by a factor of 257, which maps 255 to 65535
        // exactly; entry 128 gets a blue of 32896.
        EXPECT_EQ(world->colorTable[i].red, (i / 2) * 257) << i;
        EXPECT_EQ(world->colorTable[i].green, (255 - i) * 257) << i;
        EXPECT_EQ(world->colorTable[i].blue, i * 257) << i;
    }
    // The first source row is the bottom of the picture.
    for (int y = 0; y < 32; ++y) {
        EXPECT_EQ(world->Row(y)[0], 31 - y) << y;
        EXPECT_EQ(world->Row(y)[31], 31 - y) << y;
    }
}

TEST_F(Win32GDIBitmapTest, ColourTablesComeFromTheHeaderTheContextOrTheSystem) {
    // A partial table overwrites only its entries.
    const InfoWithTable partial = MakeInfo(4, 4, 4, 3);
    // Four pixels of 4 bits take 2 bytes, padded to 4, so four rows need 16 bytes. Entries 0 to 2
    // come from the header, 3 to 15 from the system table.
    KRNPixelPort* world = World(Make(partial, std::vector<uint8_t>(16)));
    ASSERT_NE(world, nullptr);
    const std::vector<MacRGBColor> system4 = KRNPixelPort::SystemColorTable(4);
    ASSERT_EQ(world->colorTable.size(), 16u);
    EXPECT_EQ(world->colorTable[2].blue, 2 * 257);
    EXPECT_EQ(world->colorTable[3].red, system4[3].red);
    EXPECT_EQ(world->colorTable[15].green, system4[15].green);

    // A 1-bit bitmap keeps the default table whatever the header brings.
    world = World(Make(MakeInfo(8, 1, 1, 2), std::vector<uint8_t>(4)));
    ASSERT_NE(world, nullptr);
    // Entry 0 is white and entry 1 black, although the header's own entry 0 has a red of 0.
    EXPECT_EQ(world->colorTable[0].red, 0xFFFF);
    EXPECT_EQ(world->colorTable[1].red, 0);

    // Palette indexes name colours of the context's port.
    std::shared_ptr<KRNPixelPort> palettePort = KRNPixelPort::Make(1, 1, 8);
    palettePort->colorTable[7] = MacRGBColor{0x1111, 0x2222, 0x3333};
    const HDC paletteContext = HDC_Mac::Create(palettePort, false);
    InfoWithTable indexed = MakeInfo(4, 4, 8, 2);
    const uint16_t indexes[2] = {7, 9999};
    // With DIB_PAL_COLORS the table holds 16-bit indexes instead of colours, so the two of them
    // fill just its first four bytes.
    std::memcpy(indexed.colors, indexes, sizeof indexes);
    world = World(Make(indexed, std::vector<uint8_t>(16), DIB_PAL_COLORS, paletteContext));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->colorTable[0].green, 0x2222);
    EXPECT_EQ(world->colorTable[1].green, KRNPixelPort::SystemColorTable(8)[1].green); // out of range: kept
    // Without a context there is nothing to take the colours from.
    EXPECT_EQ(World(Make(indexed, std::vector<uint8_t>(16), DIB_PAL_COLORS)), nullptr);
    DeleteDC(paletteContext);

    // A colour count beyond the depth reads no further than the table it can use.
    const InfoWithTable tooMany = MakeInfo(2, 2, 8, 100000);
    world = World(Make(tooMany, std::vector<uint8_t>(8)));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->colorTable.size(), 256u);
}

TEST_F(Win32GDIBitmapTest, SourceRowsArePaddedToFourBytes) {
    struct Case {
        LONG width;
        WORD bitCount;
        size_t stride;
    };
    // A row takes width times depth in bits, rounded up to a multiple of 32: 33 pixels of 1 bit
    // need 64 bits, or 8 bytes, and 5 pixels of 4 bits need 32, or 4 bytes.
    for (const Case& c : {Case{3, 8, 4}, Case{5, 4, 4}, Case{9, 1, 4}, Case{33, 1, 8}, Case{6, 8, 8}}) {
        SCOPED_TRACE(c.width * 100 + c.bitCount);
        const LONG height = 3;
        std::vector<uint8_t> bits(c.stride * height, 0xEE); // padding bytes are 0xEE
        const size_t used = (static_cast<size_t>(c.width) * c.bitCount + 7) / 8;
        for (LONG r = 0; r < height; ++r)
            std::memset(bits.data() + static_cast<size_t>(r) * c.stride, 0x10 + r, used);
        KRNPixelPort* world = World(Make(MakeInfo(c.width, height, c.bitCount), bits));
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(static_cast<size_t>(world->rowBytes), c.stride);
        for (LONG y = 0; y < height; ++y) {
            for (size_t i = 0; i < used; ++i)
                EXPECT_EQ(world->Row(y)[i], 0x10 + (height - 1 - y)) << y << " " << i;
        }
    }
}

TEST_F(Win32GDIBitmapTest, ALaterStartLineWritesOnlyItsRows) {
    const InfoWithTable info = MakeInfo(4, 8, 8);
    const HBITMAP bitmap = Make(info, std::vector<uint8_t>(32, 0xAA));
    KRNPixelPort* world = World(bitmap);
    ASSERT_NE(world, nullptr);
    // Three rows starting at source row 2: they go to rows 5, 4 and 3.
    std::vector<uint8_t> rows(12);
    for (size_t r = 0; r < 3; ++r)
        std::memset(rows.data() + r * 4, static_cast<int>(r + 1), 4);
    // The buffer begins with source row 2, not row 0. In a picture of 8 rows source row s lands on
    // row 7 - s, so the values 1, 2 and 3 go to rows 5, 4 and 3.
    EXPECT_EQ(SetDIBits(mContext, bitmap, 2, 3, rows.data(), AsInfo(info), DIB_RGB_COLORS), 3);
    const uint8_t expected[8] = {0xAA, 0xAA, 0xAA, 3, 2, 1, 0xAA, 0xAA};
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(world->Row(y)[0], expected[y]) << y;

    // Rows past the picture are left out: start 6 with four lines writes rows 1 and 0 only, and
    // reads only the two rows the buffer needs for them.
    std::vector<uint8_t> two(8);
    std::memset(two.data(), 7, 4);
    std::memset(two.data() + 4, 8, 4);
    // The result is the number of lines asked for, not the two that were stored. The huge count
    // shows that the height of the picture limits the copy, as the buffer has only 8 bytes.
    EXPECT_EQ(SetDIBits(mContext, bitmap, 6, 4000000, two.data(), AsInfo(info), DIB_RGB_COLORS), 4000000);
    EXPECT_EQ(world->Row(1)[0], 7);
    EXPECT_EQ(world->Row(0)[0], 8);
    EXPECT_EQ(world->Row(2)[0], 0xAA);
    EXPECT_EQ(SetDIBits(mContext, bitmap, 8, 1, two.data(), AsInfo(info), DIB_RGB_COLORS), 1);
    EXPECT_EQ(world->Row(0)[0], 8);
}

TEST_F(Win32GDIBitmapTest, TwentyFourBitSourcesBecomeOpaqueThirtyTwoBitPixels) {
    const InfoWithTable info = MakeInfo(3, 2, 24);
    // Rows of 9 bytes padded to 12; pixels in blue, green, red order.
    std::vector<uint8_t> bits(24, 0xEE);
    const uint8_t bottom[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const uint8_t top[9] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90};
    std::memcpy(bits.data(), bottom, 9);
    std::memcpy(bits.data() + 12, top, 9);
    KRNPixelPort* world = World(Make(info, bits));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->depth, 32);
    auto pixel = [&](int x, int y) {
        uint32_t value;
        std::memcpy(&value, world->Row(y) + x * 4, 4);
        return value;
    };
    // The source bytes 0x10, 0x20, 0x30 are blue, green and red; the word has blue lowest and an
    // added 0xFF on top. Row 0 is the second source row.
    EXPECT_EQ(pixel(0, 0), 0xFF302010u);
    EXPECT_EQ(pixel(2, 0), 0xFF908070u);
    EXPECT_EQ(pixel(0, 1), 0xFF030201u);
    EXPECT_EQ(pixel(1, 1), 0xFF060504u);
}

TEST_F(Win32GDIBitmapTest, OtherDepthPairsAndBadHeadersChangeNothing) {
    // A 16-bit source into a 16-bit bitmap is not a supported pair.
    const InfoWithTable sixteen = MakeInfo(2, 2, 16);
    KRNPixelPort* world = World(Make(sixteen, std::vector<uint8_t>(8, 0x5A)));
    ASSERT_NE(world, nullptr);
    // The bitmap is still created at its own depth; only the copy is left out, so the pixels stay
    // zero.
    EXPECT_EQ(world->depth, 16);
    for (uint8_t byte : world->pixels)
        EXPECT_EQ(byte, 0);
    // An 8-bit source into a 24-bit picture's bitmap neither.
    const InfoWithTable color = MakeInfo(2, 2, 24);
    const HBITMAP colorBitmap = Make(color, std::vector<uint8_t>(16, 0));
    const InfoWithTable eight = MakeInfo(2, 2, 8);
    // The pair is skipped without an error: the call returns 2 although no pixel changes.
    EXPECT_EQ(SetDIBits(mContext, colorBitmap, 0, 2, std::vector<uint8_t>(8, 9).data(), AsInfo(eight), 0), 2);
    ASSERT_NE(World(colorBitmap), nullptr);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            uint32_t value;
            std::memcpy(&value, World(colorBitmap)->Row(y) + x * 4, 4);
            EXPECT_EQ(value, 0xFF000000u); // as the black 24-bit source left it
        }
    }

    struct Bad {
        DWORD size;
        LONG width;
        LONG height;
        WORD bitCount;
    };
    // Each row breaks one rule: a header size other than 40, a zero or negative width, a zero
    // height, a depth of 3, a width of 40000, and finally 30000 by 30000 pixels of 32 bits, which
    // would take 3.6 billion bytes.
    for (const Bad& bad : {Bad{12, 4, 4, 8}, Bad{40, 0, 4, 8}, Bad{40, -4, 4, 8}, Bad{40, 4, 0, 8},
                           Bad{40, 4, 4, 3}, Bad{40, 40000, 4, 8}, Bad{40, 30000, 30000, 32}}) {
        SCOPED_TRACE(bad.width);
        InfoWithTable info = MakeInfo(bad.width, bad.height, bad.bitCount);
        info.header.biSize = bad.size;
        // The object is built directly, so its state after a bad header can be examined. It is not
        // in mBitmaps, so the loop deletes it itself.
        auto* bitmap = new HBITMAP_Mac(mContext, AsInfo(info), DIB_RGB_COLORS);
        EXPECT_EQ(bitmap->World(), nullptr);
        std::vector<uint8_t> out(64);
        EXPECT_EQ(GetDIBits(mContext, bitmap->BitmapHandle(), 0, 1, out.data(), reinterpret_cast<BITMAPINFO*>(&info),
                            DIB_RGB_COLORS),
                  0);
        DeleteObject(bitmap->Handle());
    }
    const InfoWithTable good = MakeInfo(2, 2, 8);
    EXPECT_EQ(CreateDIBitmap(mContext, &good.header, 0, nullptr, AsInfo(good), DIB_RGB_COLORS), nullptr);
    EXPECT_EQ(SetDIBits(mContext, nullptr, 0, 2, std::vector<uint8_t>(8).data(), AsInfo(good), 0), 0);
}

TEST_F(Win32GDIBitmapTest, GetDIBitsCopiesRowsOrWidensToColourWords) {
    InfoWithTable info = MakeInfo(3, 4, 8);
    std::vector<uint8_t> bits(16);
    // The value 10 * row + column tells where a byte came from: 21 is source row 2, column 1. The
    // fourth byte of a row is padding.
    for (size_t r = 0; r < 4; ++r)
        for (size_t x = 0; x < 3; ++x)
            bits[r * 4 + x] = static_cast<uint8_t>(r * 10 + x);
    const HBITMAP bitmap = Make(info, bits);
    ASSERT_NE(World(bitmap), nullptr);

    // Same depth: rows as they lie in the bitmap (top first), width × depth / 8 bytes each.
    std::vector<uint8_t> same(9, 0xEE);
    // Rows count from the top of the bitmap here, so 1 to 3 are source rows 2, 1 and 0, packed
    // without padding. The result 1 means success and is not a row count.
    EXPECT_EQ(GetDIBits(mContext, bitmap, 1, 3, same.data(), reinterpret_cast<BITMAPINFO*>(&info), 0), 1);
    const uint8_t expected[9] = {20, 21, 22, 10, 11, 12, 0, 1, 2};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(same[i], expected[i]) << i;

    // A 32-bit request: 0x00BBGGRR words from the colour table; rows past the bitmap are left alone.
    InfoWithTable request = MakeInfo(3, 4, 32);
    std::vector<uint32_t> words(9, 0xDEADBEEF);
    EXPECT_EQ(GetDIBits(mContext, bitmap, 2, 3, words.data(), reinterpret_cast<BITMAPINFO*>(&request), 0), 1);
    // Builds the expected word from the table formula in MakeInfo: index 10 has red 5, green 245
    // and blue 10, which gives 0x000AF505.
    auto word = [](int index) {
        const uint32_t red = static_cast<uint32_t>(index / 2);
        const uint32_t green = static_cast<uint32_t>(255 - index);
        const uint32_t blue = static_cast<uint32_t>(index);
        return red | green << 8 | blue << 16;
    };
    EXPECT_EQ(words[0], word(10));
    EXPECT_EQ(words[2], word(12));
    EXPECT_EQ(words[3], word(0));
    EXPECT_EQ(words[5], word(2));
    EXPECT_EQ(words[6], 0xDEADBEEFu);

    std::vector<uint8_t> out(16);
    EXPECT_EQ(GetDIBits(nullptr, bitmap, 0, 1, out.data(), reinterpret_cast<BITMAPINFO*>(&info), 0), 0);
    EXPECT_EQ(GetDIBits(mContext, nullptr, 0, 1, out.data(), reinterpret_cast<BITMAPINFO*>(&info), 0), 0);
    EXPECT_EQ(GetDIBits(mContext, bitmap, 0, 1, nullptr, reinterpret_cast<BITMAPINFO*>(&info), 0), 0);
}

} // namespace
