/*
 * Writes generated pictures as shape files and checks both the bytes on disk and the pixels that
 * come back. Writer tests pass a picture through a Frame record, SHPWAddShape, WriteList, Read,
 * Decode and Compare, and must use the same variant at both ends except where a test says
 * otherwise. Encoding tests stop earlier and look at the built bitmap or palette in memory. Codec
 * tests go through the PIXOV_ calls or the EncodeFile and DecodeFile helpers with codec number 1.
 * Lossless types are compared exactly, while block, YUV and narrow types get error bounds.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/PixovShape.h"
#include "imagelib/VXPixov.h"
#include "imagelib/tests/PixovTestSupport.h"

namespace {

using namespace vx::pixovtest;
using Bytes = std::vector<uint8_t>;

// Directory counts, offsets and sizes are read this way. Each high byte is widened to uint32_t
// before its shift, since a byte of 0x80 or more shifted by 24 would not fit in an int. The caller
// must make sure that at + 3 is inside the buffer.
uint32_t Big32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Counterpart of Big32 for the total file size at byte 4 and for the shape header word, which the
// tests expect with the lowest byte first.
uint32_t Little32(const Bytes& b, size_t at) {
    return uint32_t{b[at + 3]} << 24 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 1]} << 8 | b[at];
}

// A smooth, opaque ARGB picture that block coders and the DCT coder keep close.
Bytes Gradient(int32_t w, int32_t h, bool alpha = false) {
    // The cast comes first so that the whole product is computed in size_t.
    Bytes p(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            // The alpha ramp drops by 4 per column, so it stays above zero only up to column 63.
            // At the 40 columns used by the codec test it runs from 255 down to 99.
            q[0] = alpha ? static_cast<uint8_t>(255 - 4 * x) : 255;
            // Red rises across the row and reaches 255 in the last column. The std::max keeps a
            // picture one pixel wide from dividing by zero; its single column gets 0.
            q[1] = static_cast<uint8_t>(x * 255 / std::max(w - 1, 1));
            q[2] = static_cast<uint8_t>(y * 255 / std::max(h - 1, 1));
            // Blue stays between 128 and 191 and changes with both axes, so swapped rows, columns
            // or channels show up in a comparison.
            q[3] = static_cast<uint8_t>(128 + (x ^ y) % 64);
        }
    }
    return p;
}

// Describes 32-bit input pixels with a chosen number of alpha bits. The selector goes into the
// compression field, and tests ask for a narrower stored type by changing sourceDepth and the
// channel bits afterwards.
GINFO Frame(int32_t w, int32_t h, uint32_t a, uint32_t selector, const char* name = "frame") {
    GINFO info = MakeRecord(w, h, 32);
    info.sourceDepth = 32;
    info.alphaBits = a;
    info.compression = selector;
    std::snprintf(info.name, sizeof(info.name), "%s", name);
    return info;
}

// Owns the list for the length of a test, including early returns from a failed ASSERT. It must
// not be copied, because both copies would free the same list.
struct Written {
    ShapeList* list;
    explicit Written(int32_t capacity) : list(SHPWNewShapeList(capacity)) {}
    ~Written() { SHPWFreeShapes(list); }
};

// Uses EXPECT and not ASSERT because a fatal assertion can only return from a void function. A
// container value of 0 gives the form with a directory and 1 the chunked form.
Bytes WriteList(ShapeList* list, int32_t variant, int32_t container = 0, uint32_t levelMask = 0) {
    TempFolder folder;
    const std::string path = folder.Path("out.fsh");
    {
        // The inner scope destroys the file object before ReadFileBytes opens the same path, so
        // the bytes are read after the writer has let go of the file.
        OpenFile file(path, cIVXFile::kAccessWrite);
        EXPECT_EQ(SHPWWriteShapeFile(file, list, variant, container, 1, kShapeSignature, 15, 15, 15, levelMask, 15), 1);
    }
    return ReadFileBytes(path);
}

// Owns the list that the reader hands back and deletes it at the end of the scope, so like Written
// it must not be copied. Records taken from it, and their bitmap pointers, are used only while it
// lives.
struct Read {
    ShapeList* list = nullptr;
    explicit Read(const Bytes& file, int32_t variant = 2) {
        EXPECT_EQ(SHPRReadShapeMemory(file.data(), file.size(), &list, 1, variant, kShapeSignature, kFontSignature, 0),
                  1);
    }
    ~Read() { SHPRDeleteShape(list); }
};

// Takes the size from the stored header, at bytes 24 and 28, and not from the caller, so a wrong
// stored size shows up as a length mismatch in Compare. The result is tightly packed at 4 bytes a
// pixel, and is empty when the reader refuses the bitmap.
Bytes Decode(const sShapeRecord& r, int32_t variant) {
    const int32_t w = static_cast<int32_t>(ggetx(r.bitmap + 24, 4, variant));
    const int32_t h = static_cast<int32_t>(ggetx(r.bitmap + 28, 4, variant));
    Bytes out(static_cast<size_t>(w) * h * 4);
    if (SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(r.bitmap), r.bitmapSize, out.data(), w * 4,
                       variant) != 1) {
        return {};
    }
    return out;
}

struct Error {
    double mean = 0;
    int max = 0;
};

// The mean is taken over all bytes even when alpha is skipped: a difference of 4 in each colour
// byte gives a mean of 3. Bounds used with colourOnly are set on that scale.
Error Compare(const Bytes& a, const Bytes& b, bool colourOnly = false) {
    Error e;
    // An empty or mismatched buffer fails any peak bound through 999, but the mean stays 0. A test
    // that checks just the mean has to establish first that the decode succeeded.
    if (a.size() != b.size() || a.empty()) {
        e.max = 999;
        return e;
    }
    double total = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // Byte 0 of each four is alpha in the ARGB order that Gradient produces.
        if (colourOnly && i % 4 == 0) {
            continue;
        }
        const int d = std::abs(int(a[i]) - int(b[i]));
        total += d;
        e.max = std::max(e.max, d);
    }
    e.mean = total / static_cast<double>(a.size());
    return e;
}

TEST(PixovShapeEncoding, TypesFromChannelsVariantsAndSelectors) {
    // The variant, depths, channel bits, selector and flags are the inputs; type and swizzle are
    // what the header must say. frameBits is the depth of the pixels handed in, while depth is the
    // one asked for in the file.
    struct Case {
        const char* name;
        int32_t variant;
        uint32_t frameBits;
        uint32_t depth;
        uint32_t a, r, g, b;
        uint32_t selector;
        uint32_t flags;
        int32_t type;
        bool swizzle;
    };
    // Neighbouring rows often differ in one input to show what decides the type. With selector 3,
    // for example, 8 alpha bits give 0x61 and 3 alpha bits give 0x62, while adding flag 0x100000
    // with no alpha gives 0x78.
    const Case cases[] = {
        {"32-bit ARGB", 2, 32, 32, 8, 8, 8, 8, 0, 0, 0x7D, false},
        {"S3TC with alpha", 2, 32, 32, 8, 8, 8, 8, 3, 0, 0x61, false},
        {"S3TC interpolated alpha", 2, 32, 32, 3, 8, 8, 8, 3, 0, 0x62, false},
        {"DXT coder writes colour blocks only", 2, 32, 32, 8, 8, 8, 8, 5, 0, 0x60, false},
        {"1:5:5:5", 2, 32, 16, 1, 5, 5, 5, 0, 0, 0x7E, false},
        {"5:6:5", 2, 32, 16, 0, 5, 6, 5, 0, 0, 0x78, false},
        {"intensity alpha", 2, 32, 16, 8, 8, 0, 0, 0, 0, 0x65, false},
        {"alpha only", 2, 32, 8, 8, 0, 0, 0, 0, 0, 0x64, false},
        {"indices", 2, 8, 8, 0, 8, 8, 8, 0, 0, 0x7B, false},
        {"twiddled", 2, 32, 32, 8, 8, 8, 8, 0, 0x2000, 0x7D, true},
        {"tiled console blocks", 5, 32, 32, 0, 8, 8, 8, 5, 0, 0x1E, true},
        {"console 1:5:5:5", 6, 32, 16, 1, 5, 5, 5, 0, 0, 0x03, false},
        {"stream kept", 2, 32, 32, 0, 8, 8, 8, 3, 0x100000, 0x78, false},
        {"IDEC", 2, 32, 32, 8, 8, 8, 8, 4, 0, 0x7D, false},
        {"YUY2", 2, 32, 16, 0, 4, 8, 4, 0, 0, 0x68, false},
        {"YUV 4:2:0", 6, 32, 16, 0, 2, 8, 2, 0, 0, 0x6C, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GINFO info = Frame(64, 64, c.a, c.selector);
        info.bitsPerPixel = c.frameBits;
        info.sourceDepth = c.depth;
        info.redBits = c.r;
        info.greenBits = c.g;
        info.blueBits = c.b;
        info.formatFlags = c.flags;
        // The picture has 4 bytes per pixel for every row of the table. For the 8-bit index row
        // this is more than one byte per pixel needs, and the stride of 256 bytes still fits the
        // buffer.
        const Bytes pixels = Gradient(64, 64);
        uint8_t* bitmap = nullptr;
        // The header takes 32 bytes, so a larger result means that pixel data was produced too.
        // The builder allocates the block and the test releases it with gfree.
        ASSERT_GT(SHPWBuildBitmap(&info, pixels.data(), 64 * 4, c.variant, &bitmap), 32u);
        EXPECT_EQ(bitmap[0], c.type);
        // The first header byte is the type and the next three hold the flags, read in the byte
        // order of the variant.
        EXPECT_EQ((ggetx(bitmap + 1, 3, c.variant) & kShapeFlagSwizzled) != 0, c.swizzle);
        gfree(bitmap);
    }
    // A twiddled order needs powers of two.
    GINFO odd = Frame(100, 64, 8, 0);
    odd.formatFlags = 0x2000;
    EXPECT_FALSE(SHPWChooseEncoding(&odd, 2).swizzle);
}

TEST(PixovShapeEncoding, PalettesByVariant) {
    GINFO info = MakeRecord(4, 4, 8);
    info.colorCount = 4;
    for (int i = 0; i < 4; ++i) {
        info.palette[i][0] = 255;
        // The four greys are 10, 70, 130 and 190, a rising ramp, which matters for the variant 4
        // check below.
        info.palette[i][1] = info.palette[i][2] = info.palette[i][3] = static_cast<uint8_t>(10 + 60 * i);
    }
    uint8_t* palette = nullptr;
    // Entries start at byte 32, so four of 3 bytes end at 44, and the expected size is the next
    // multiple of 16.
    ASSERT_EQ(SHPWBuildPalette(&info, 2, &palette), 48u);
    EXPECT_EQ(palette[0], 0x24);
    EXPECT_EQ(palette[32 + 3], 70);   // second entry, 3 bytes each
    gfree(palette);
    // A rising grey ramp is not stored in variant 4.
    EXPECT_EQ(SHPWBuildPalette(&info, 4, &palette), 0u);
    // The variable still held the freed palette from the first call, so this shows that the
    // builder clears the pointer when it stores nothing.
    EXPECT_EQ(palette, nullptr);
    // Turning the third entry from 130, 130, 130 into 0, 130, 130 breaks the grey ramp, so variant
    // 4 now has to store the table.
    info.palette[2][1] = 0;
    ASSERT_GT(SHPWBuildPalette(&info, 4, &palette), 0u);
    EXPECT_EQ(palette[0], 0x27);
    gfree(palette);
    // The caller's flag 0x1 leaves the palette out of the shape.
    Written list(1);
    info.formatFlags = 0x1;
    const Bytes pixels(16, 1);
    ASSERT_EQ(SHPWAddShape(list.list, &info, pixels.data(), 4, 0, 2, 0), 1);
    EXPECT_EQ(list.list->shapes[0].palette, nullptr);
    EXPECT_NE(list.list->shapes[0].bitmap, nullptr);
}

// Frames written in every variant and selector read back within the stored type's precision.
TEST(PixovShapeWriter, EveryVariantAndSelectorReadsBack) {
    const Bytes pixels = Gradient(32, 32);
    for (int32_t variant = 1; variant <= 9; ++variant) {
        for (uint32_t selector : {0u, 2u, 3u, 4u, 5u}) {
            SCOPED_TRACE("variant " + std::to_string(variant) + " selector " + std::to_string(selector));
            Written list(1);
            // One alpha bit is asked for although the picture is opaque. The comparison below
            // leaves alpha out, so only the colour bytes are judged.
            GINFO info = Frame(32, 32, 1, selector, "g");
            if (variant == 3) {
                // Variant 3 stores 8-bit indices only, and its shapes end after their first attachment.
                GINFO indexed = MakeRecord(32, 32, 8);
                indexed.colorCount = 256;
                indexed.compression = selector;
                Bytes indices(32 * 32);
                for (size_t i = 0; i < indices.size(); ++i) {
                    // Gives runs of five equal indices, from 0 up to 204 in the last pixels, all
                    // inside the 256 entries declared.
                    indices[i] = static_cast<uint8_t>(i / 5);
                }
                ASSERT_EQ(SHPWAddShape(list.list, &indexed, indices.data(), 32, 0, 3, 0), 1);
                Read back(WriteList(list.list, 3), 3);
                ASSERT_EQ(back.list->count, 1);
                Bytes out(32 * 32);
                ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(back.list->shapes[0].bitmap),
                                         back.list->shapes[0].bitmapSize, out.data(), 32, 3),
                          1);
                // Indices must match exactly, since a changed index would select an unrelated
                // colour. The continue then skips the 32-bit path, which variant 3 does not take
                // here.
                EXPECT_EQ(out, indices);
                continue;
            }
            ASSERT_EQ(SHPWAddShape(list.list, &info, pixels.data(), 32 * 4, 0, variant, 0), 1);
            const int32_t type = list.list->shapes[0].bitmap[0];
            const Bytes file = WriteList(list.list, variant);
            Read back(file, variant);
            ASSERT_EQ(back.list->count, 1);
            const Bytes decoded = Decode(back.list->shapes[0], variant);
            // The depth of the stored type sets the tolerance: at 24 bits or more nothing may be
            // lost, while a five-bit channel keeps one value in eight and so may be off by up to
            // 8.
            const int32_t bits = SHPRGetShpbpp(reinterpret_cast<const SHPHeaderStruct*>(back.list->shapes[0].bitmap),
                                               variant);
            const Error e = Compare(decoded, pixels, true);
            SCOPED_TRACE("type " + std::to_string(type));
            // Selectors 3, 4 and 5 get a bound on the average as well as the peak, so a few poor
            // pixels pass but a generally poor picture does not. Selectors 0 and 2 are held to the
            // stored depth alone.
            if (selector == 3 || selector == 4 || selector == 5) {
                EXPECT_LE(e.mean, 5.0);
                EXPECT_LE(e.max, 48);
            } else {
                EXPECT_LE(e.max, bits >= 24 ? 0 : 8);
            }
        }
    }
}

// Pixels stored in the console orders (flag 0x2000) read back as they were given.
TEST(PixovShapeWriter, ConsoleOrdersReadBack) {
    struct Case {
        int32_t variant;
        int32_t w, h;
        uint32_t depth;
        uint32_t a, r, g, b;
        int tolerance;
    };
    // The tolerance is 0 for 32-bit types and 8 for 16-bit ones. The sizes include wide and tall
    // rectangles, and for variant 5 a 20 x 12 picture whose sides are not powers of two.
    const Case cases[] = {
        {2, 32, 16, 32, 8, 8, 8, 8, 0}, {8, 16, 64, 32, 8, 8, 8, 8, 0}, {2, 64, 32, 16, 1, 5, 5, 5, 8},
        {5, 20, 12, 32, 8, 8, 8, 8, 0}, {5, 20, 12, 16, 1, 5, 5, 5, 8}, {6, 64, 64, 16, 1, 5, 5, 5, 8},
        {6, 32, 32, 32, 8, 8, 8, 8, 0}, {2, 512, 256, 32, 8, 8, 8, 8, 0}, {8, 256, 512, 16, 0, 5, 6, 5, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.variant) + " " + std::to_string(c.depth));
        const Bytes pixels = Gradient(c.w, c.h);
        Written list(1);
        GINFO info = Frame(c.w, c.h, c.a, 0, "s");
        info.sourceDepth = c.depth;
        info.redBits = c.r;
        info.greenBits = c.g;
        info.blueBits = c.b;
        info.formatFlags = 0x2000;
        ASSERT_EQ(SHPWAddShape(list.list, &info, pixels.data(), c.w * 4, 0, c.variant, 0), 1);
        const bool swizzled = (ggetx(list.list->shapes[0].bitmap + 1, 3, c.variant) & kShapeFlagSwizzled) != 0;
        // Variant 6 keeps 32-bit pixels in plain order even though the flag asks otherwise; its
        // 16-bit row and all rows of the other variants must be marked as reordered.
        EXPECT_EQ(swizzled, c.variant != 6 || c.depth != 32);
        Read back(WriteList(list.list, c.variant), c.variant);
        EXPECT_LE(Compare(Decode(back.list->shapes[0], c.variant), pixels, true).max, c.tolerance);
    }
    // 8-bit indices in the page order of variant 6 and the twiddled order of variant 2.
    for (auto [variant, w, h] : {std::tuple{6, 128, 64}, std::tuple{2, 256, 512}}) {
        SCOPED_TRACE(variant);
        GINFO indexed = MakeRecord(w, h, 8);
        indexed.colorCount = 256;
        indexed.formatFlags = 0x2000;
        Bytes indices(static_cast<size_t>(w) * h);
        for (size_t i = 0; i < indices.size(); ++i) {
            // Seven is odd, so 256 pixels in a row take every index once. The i / 128 term keeps
            // rows apart: without it each row of the 256-wide picture would be the same, and
            // swapped rows would go unnoticed.
            indices[i] = static_cast<uint8_t>(i * 7 + i / 128);
        }
        Written list(1);
        ASSERT_EQ(SHPWAddShape(list.list, &indexed, indices.data(), w, 0, variant, 0), 1);
        Read back(WriteList(list.list, variant), variant);
        Bytes out(indices.size());
        ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(back.list->shapes[0].bitmap),
                                 back.list->shapes[0].bitmapSize, out.data(), w, variant),
                  1);
        EXPECT_EQ(out, indices);
        // Shows that the stored order really differs from the given one. A writer and reader that
        // both ignored the flag would pass the equality check above.
        EXPECT_NE(0, std::memcmp(back.list->shapes[0].bitmap + 32, indices.data(), 256));
    }
}

TEST(PixovShapeWriter, YuvTypesReadBack) {
    const Bytes pixels = Gradient(16, 16);
    // Variant 2 takes the pair coder with 4 red and blue bits, variants 6 and 5 the planar one
    // with 2. The bounds below tell the two apart by r.
    for (auto [variant, r, b] : {std::tuple{2, 4u, 4u}, std::tuple{6, 2u, 2u}, std::tuple{5, 2u, 2u}}) {
        SCOPED_TRACE(variant);
        Written list(1);
        GINFO info = Frame(16, 16, 0, 0, "y");
        info.redBits = r;
        info.blueBits = b;
        info.formatFlags = 0x2000;
        ASSERT_EQ(SHPWAddShape(list.list, &info, pixels.data(), 16 * 4, 0, variant, 0), 1);
        Read back(WriteList(list.list, variant), variant);
        const Error e = Compare(Decode(back.list->shapes[0], variant), pixels, true);
        // The planar coder stores full-range luma that the reader widens from the studio range, so
        // its round trip is looser than the pair coder's.
        EXPECT_LE(e.mean, r == 4 ? 4.0 : 8.0);
        EXPECT_LE(e.max, r == 4 ? 24 : 32);
    }
}

TEST(PixovShapeWriter, TiledBlocksGoAtTheCallersStride) {
    const Bytes pixels = Gradient(12, 10);
    Written list(1);
    // Twelve columns fill three 4-pixel blocks, but ten rows leave the last block row half used,
    // so the reader must cut it off.
    GINFO info = Frame(12, 10, 0, 3, "t");
    ASSERT_EQ(SHPWAddShape(list.list, &info, pixels.data(), 12 * 4, 0, 5, 0), 1);
    EXPECT_EQ(list.list->shapes[0].bitmap[0], 0x1E);
    Read back(WriteList(list.list, 5), 5);
    const sShapeRecord& r = back.list->shapes[0];
    const Bytes packed = Decode(r, 5);
    // Needed because the next line looks at the mean alone, which Compare leaves at 0 for an empty
    // buffer.
    ASSERT_FALSE(packed.empty());
    EXPECT_LE(Compare(packed, pixels, true).mean, 12.0);
    // Each output row has 48 bytes of pixels and 20 of padding, so row 1 starts at byte 68 and its
    // padding at 116. The 0xEE fill reveals a reader that writes past a row or steps by the packed
    // width.
    const int32_t stride = 12 * 4 + 20;
    Bytes out(static_cast<size_t>(stride) * 10, 0xEE);
    ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(r.bitmap), r.bitmapSize, out.data(), stride, 5), 1);
    for (int y = 0; y < 10; ++y) {
        EXPECT_TRUE(std::equal(packed.begin() + y * 48, packed.begin() + y * 48 + 48, out.begin() + y * stride)) << y;
        EXPECT_EQ(out[static_cast<size_t>(y) * stride + 48], 0xEE) << y;
    }
}

TEST(PixovShapeWriter, LevelRecordsMergeIntoOneShape) {
    Written list(4);
    // The first three names form a chain of 16, 8 and 4 pixels a side and can share one shape. The
    // last has no "bush" to belong to and must stay on its own.
    const char* names[] = {"tree", "tree_mm01", "tree_mm02", "bush_mm01"};
    const int32_t sides[] = {16, 8, 4, 4};
    std::vector<Bytes> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(Gradient(sides[i], sides[i]));
        GINFO info = Frame(sides[i], sides[i], 0, 0, names[i]);
        ASSERT_EQ(SHPWAddShape(list.list, &info, frames[i].data(), sides[i] * 4, i, 2, 0), 1);
    }
    const Bytes file = WriteList(list.list, 2);
    // One entry for the tree and one for the level that had no base of its size.
    ASSERT_EQ(Big32(file, 8), 2u);
    // Directory entries start at byte 16, each with a 4-byte offset, a 4-byte size and then the
    // name, ended by a zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[16 + 8])), "tree");
    const uint32_t treeAt = Big32(file, 16);
    // Shifting by 8 drops the type byte and leaves the flags, whose top four bits count the levels
    // beyond the first. Two are expected, for the 8 and 4 pixel frames.
    EXPECT_EQ((Little32(file, treeAt) >> 8 >> 20) & 15, 2u);
    Read back(file);
    // The reader undoes the merge: it gives each level its own record again, with its _mm name
    // rebuilt, so two file entries become four shapes.
    ASSERT_EQ(back.list->count, 4);
    EXPECT_STREQ(back.list->shapes[1].name, "tree_mm01");
    EXPECT_STREQ(back.list->shapes[2].name, "tree_mm02");
    EXPECT_STREQ(back.list->shapes[3].name, "bush_mm01");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Compare(Decode(back.list->shapes[i], 2), frames[i]).max, 0) << i;
    }
}

TEST(PixovShapeWriter, LevelNamesAndLevelsOfTheWrongSize) {
    EXPECT_NE(ismipmap("tree_mm01", 0), 0);
    EXPECT_NE(ismipmap("mm3", 2), 0);
    EXPECT_EQ(ismipmap("tree_mm01", 3), 0);
    // The letters alone do not make a level name; digits have to follow them.
    EXPECT_EQ(ismipmap("tree_mmx", 0), 0);
    Written list(3);
    const Bytes big = Gradient(16, 16);
    // Order and size both matter for merging. This level comes before its base, and the last
    // record has the level name but the full 16 x 16 size, so neither may join and three entries
    // remain.
    GINFO first = Frame(8, 8, 0, 0, "tree_mm01");
    GINFO base = Frame(16, 16, 0, 0, "tree");
    GINFO wrong = Frame(16, 16, 0, 0, "tree_mm01");
    // The 8 x 8 frame reads the upper left corner of the larger picture, which is why the stride
    // is still that of 16 pixels.
    ASSERT_EQ(SHPWAddShape(list.list, &first, big.data(), 16 * 4, 0, 2, 0), 1);
    ASSERT_EQ(SHPWAddShape(list.list, &base, big.data(), 16 * 4, 1, 2, 0), 1);
    ASSERT_EQ(SHPWAddShape(list.list, &wrong, big.data(), 16 * 4, 2, 2, 0), 1);
    const Bytes file = WriteList(list.list, 2);
    EXPECT_EQ(Big32(file, 8), 3u);

    // Flag 0x200 on the first shape keeps every level record apart.
    Written apart(2);
    GINFO top = Frame(16, 16, 0, 0, "tree");
    top.formatFlags = 0x200;
    GINFO next = Frame(8, 8, 0, 0, "tree_mm01");
    ASSERT_EQ(SHPWAddShape(apart.list, &top, big.data(), 16 * 4, 0, 2, 0), 1);
    ASSERT_EQ(SHPWAddShape(apart.list, &next, big.data(), 16 * 4, 1, 2, 0), 1);
    // The same 16 and 8 pixel pair would become one entry without the flag, as in the merging
    // test.
    EXPECT_EQ(Big32(WriteList(apart.list, 2), 8), 2u);
}

TEST(PixovShapeWriter, PixelDataStartsOnSixteenBytesAfterPadding) {
    Written list(3);
    // Names of different lengths, the odd 3 x 5 size and the comments make the shapes end at
    // uneven places, so padding has to be worked out for each one.
    const char* names[] = {"a", "abcdefghij", "xyz"};
    const Bytes pixels = Gradient(3, 5);
    for (int i = 0; i < 3; ++i) {
        GINFO info = Frame(3, 5, 0, 0, names[i]);
        std::snprintf(info.comment, sizeof(info.comment), "comment %d", i);
        ASSERT_EQ(SHPWAddShape(list.list, &info, pixels.data(), 3 * 4, i, 2, 0), 1);
    }
    const Bytes file = WriteList(list.list, 2);
    EXPECT_EQ(Little32(file, 4), file.size());
    size_t entry = 16;
    // The field at byte 12 counts 24 bytes beyond what the entries take. The names here need 10,
    // 19 and 12 bytes, so a field of 65 puts the end of the entries at 16 + 65 - 24 = 57, where
    // the padding begins.
    size_t previousEnd = 16 + Big32(file, 12) - 24;
    for (int i = 0; i < 3; ++i) {
        const uint32_t at = Big32(file, entry);
        EXPECT_EQ((at + 32) % 16, 0u) << i;
        const size_t pad = at - previousEnd;
        // The filler text starts afresh in each gap. A gap shorter than 8 bytes is compared only
        // as far as it reaches, and an empty gap passes.
        EXPECT_EQ(std::memcmp(&file[previousEnd], "Buy PLOM", std::min<size_t>(pad, 8)), 0);
        previousEnd = at + Big32(file, entry + 4);
        // Nine bytes are the offset, the size and the zero that ends the name.
        entry += 9 + std::strlen(names[i]);
    }
    Read back(file);
    GINFO info{};
    SHPRGetShapeComment(back.list, 1, &info, 2);
    EXPECT_STREQ(info.comment, "comment 1");
}

TEST(PixovShapeWriter, ChunkedFormHasNoDirectory) {
    Written list(2);
    const Bytes pixels = Gradient(4, 4);
    for (int i = 0; i < 2; ++i) {
        GINFO info = Frame(4, 4, 0, 0, "c");
        ASSERT_EQ(SHPWAddShape(list.list, &info, pixels.data(), 16, i, 2, 0), 1);
    }
    const uint32_t first = list.list->shapes[0].bitmapSize;
    const Bytes file = WriteList(list.list, 2, 1);
    EXPECT_EQ(std::memcmp(file.data(), "ShpF", 4), 0);
    // The size field covers the chunk's own 8-byte header as well as the bitmap, and the type byte
    // of the first shape follows straight after it.
    EXPECT_EQ(Little32(file, 4), first + 8);
    EXPECT_EQ(file[8], 0x7D);
    // The file was written as variant 2, but this chunked form is read back with variant 12.
    Read back(file, 12);
    EXPECT_EQ(back.list->count, 2);
}

TEST(PixovShapeWriter, CubeMapLevelsGoFaceMajorAndComeBack) {
    // Six 8 x 8 faces with two levels, the second written as a level record.
    Written list(2);
    // The six faces are stacked from top to bottom, so 8 x 48 pixels hold faces of 8 x 8, and the
    // second level halves both sides.
    const Bytes level0 = Gradient(8, 48);
    const Bytes level1 = Gradient(4, 24);
    GINFO info = Frame(8, 48, 0, 0, "cube");
    info.formatFlags = 0x40000;
    GINFO small = Frame(4, 24, 0, 0, "cube_mm01");
    small.formatFlags = 0x40000;
    ASSERT_EQ(SHPWAddShape(list.list, &info, level0.data(), 8 * 4, 0, 2, 0), 1);
    ASSERT_EQ(SHPWAddShape(list.list, &small, level1.data(), 4 * 4, 1, 2, 0), 1);
    const Bytes file = WriteList(list.list, 2);
    const uint32_t at = Big32(file, 16);
    // In the file face 1 of level 0 follows both levels of face 0 (pixels stored blue, green, red, alpha).
    const size_t face1 = at + 32 + 8 * 8 * 4 + 4 * 4 * 4;
    // Face 1 starts 32 + 256 + 64 = 352 bytes into the shape: the header, then 64 pixels of level
    // 0 and 16 of level 1 for face 0. In the source picture the same face starts at pixel 64,
    // right after face 0.
    for (size_t i = 0; i < 8 * 8; ++i) {
        const uint8_t* source = &level0[(8 * 8 + i) * 4];
        ASSERT_EQ(file[face1 + 4 * i], source[3]) << i;
        ASSERT_EQ(file[face1 + 4 * i + 2], source[1]) << i;
    }
    Read back(file);
    ASSERT_EQ(back.list->count, 2);
    // The reader has to gather the faces of each level back into a stack, so both pictures must
    // equal what was handed in.
    EXPECT_EQ(Compare(Decode(back.list->shapes[0], 2), level0).max, 0);
    EXPECT_EQ(Compare(Decode(back.list->shapes[1], 2), level1).max, 0);
}

// ---- The shape-file codec (row 1 of the table) ----

TEST(PixovShapeCodec, EveryCompressedTypeReadsBackThroughTheCodec) {
    TempFolder folder;
    const Bytes pixels = Gradient(40, 24, true);
    for (uint32_t selector : {0u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(selector);
        GINFO info = Frame(40, 24, 8, selector, "pic");
        const std::string path = folder.Path("c" + std::to_string(selector) + ".fsh");
        ASSERT_TRUE(EncodeFile(1, path, info, pixels));
        const Bytes file = ReadFileBytes(path);
        // Reads the file with the shape reader directly first, so a failure can be told apart from
        // one in the codec layer that DecodeFile uses.
        Read checked(file);
        ASSERT_EQ(checked.list->count, 1);
        std::optional<Decoded> back = DecodeFile(1, path);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->info.width, 40);
        EXPECT_EQ(back->info.bitsPerPixel, 32u);
        // Colour-block coding without alpha blocks leaves alpha out of the comparison.
        const Error e = Compare(back->pixels, pixels, selector == 5);
        // Selectors 0 and 2 lose nothing, alpha ramp included. The others are held to an average
        // error only.
        if (selector == 0 || selector == 2) {
            EXPECT_EQ(e.max, 0);
        } else {
            EXPECT_LE(e.mean, 6.0);
        }
    }
}

TEST(PixovShapeCodec, FramesNamesAndContentScores) {
    TempFolder folder;
    const std::string path = folder.Path("five.fsh");
    {
        OpenFile file(path, cIVXFile::kAccessWrite);
        // The PIXOV_ calls that follow take no codec number and depend on this choice, so it is
        // made again before the file is reopened and after the lookup by extension.
        PIXOV_set(1);
        GINSTANCE* instance = nullptr;
        // The last argument announces five frames. The sixth write below must return 0, and
        // closing must still succeed and leave a valid file.
        ASSERT_EQ(PIXOV_wopen(&instance, file, nullptr, 5), 1);
        const Bytes pixels = Gradient(4, 4);
        for (int i = 0; i < 5; ++i) {
            // Frame 2 gets a name with trailing blanks, which must be gone when it is read back as
            // "ab".
            GINFO info = Frame(4, 4, 0, 0, i == 2 ? "ab  " : "shape");
            info.centreX = -3;
            ASSERT_EQ(PIXOV_write(instance, &info, pixels.data(), 16), 1);
        }
        GINFO extra = Frame(4, 4, 0, 0);
        EXPECT_EQ(PIXOV_write(instance, &extra, pixels.data(), 16), 0);
        ASSERT_EQ(PIXOV_wclose(instance), 1);
    }
    OpenFile file(path, cIVXFile::kAccessRead);
    PIXOV_set(1);
    GCODECINFO* about = PIXOV_about();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->signature, kShapeSignature);
    EXPECT_EQ(about->fileType, 0x2E667368u);
    EXPECT_EQ(about->number1 * 1000 + about->number2, 504075u);
    EXPECT_STREQ(about->versionText, "4.14");
    EXPECT_STREQ(about->extensions[1], ".newfsh");
    EXPECT_STREQ(about->longName, "PC Shape File");
    gfree(about);
    int32_t slot = -1;
    EXPECT_EQ(PIXOV_find(".newfsh", &slot), 1);
    EXPECT_EQ(slot, 1);
    PIXOV_set(1);
    EXPECT_EQ(PIXOV_is(file), 100);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(PIXOV_open(&instance, file, nullptr, 1), 5);
    // Frames are numbered from 0 to 4, so index 5 is the first one out of range and gives null.
    EXPECT_EQ(PIXOV_info(instance, 5), nullptr);
    GINFO* info = PIXOV_info(instance, 2);
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->name, "ab");
    EXPECT_EQ(info->size, kGInfoExtendedSize);
    EXPECT_EQ(info->centreX, -3);
    gfree(info);
    PIXOV_close(instance);

    Bytes font = ReadFileBytes(path);
    // Only the signature changes. The file is still recognised, but scores 98 and not 100.
    std::memcpy(font.data(), "FntF", 4);
    WriteFileBytes(folder.Path("font.fsh"), font);
    OpenFile fontFile(folder.Path("font.fsh"), cIVXFile::kAccessRead);
    EXPECT_EQ(PIXOV_is(fontFile), 98);
}

TEST(PixovShapeCodec, HotSpotsAndUserDataSurviveTheRoundTrip) {
    TempFolder folder;
    const std::string path = folder.Path("extras.fsh");
    // The extended record begins with a GINFO, which is why the result of PIXOV_info can be cast
    // back to it below. base.size announces the extended form, as EncodeFile is handed just the
    // base part.
    GINFOX info{};
    info.base = Frame(4, 4, 0, 0, "spot");
    info.base.size = kGInfoExtendedSize;
    info.base.signature = kShapeSignature;
    info.base.hotSpotCount = 3;
    // Only the last of the three spots is set, and to a negative value, so losing an entry or the
    // sign would show.
    info.base.hotSpots[2][1] = -77;
    info.base.positionX = 5;
    // Goes together with the 40 bytes of user data, and must come back set. The comment has to be
    // found behind that block.
    info.base.formatFlags = 0x200000;
    info.userDataLength = 40;
    std::snprintf(info.base.comment, sizeof(info.base.comment), "after the user data");
    ASSERT_TRUE(EncodeFile(1, path, info.base, Gradient(4, 4)));
    OpenFile file(path, cIVXFile::kAccessRead);
    PIXOV_set(1);
    GINSTANCE* instance = nullptr;
    ASSERT_EQ(PIXOV_open(&instance, file, nullptr, 1), 1);
    auto* back = reinterpret_cast<GINFOX*>(PIXOV_info(instance, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->base.hotSpotCount, 3u);
    EXPECT_EQ(back->base.hotSpots[2][1], -77);
    EXPECT_EQ(back->base.positionX, 5);
    EXPECT_STREQ(back->base.comment, "after the user data");
    EXPECT_EQ(back->userDataLength, 40u);
    EXPECT_NE(back->base.formatFlags & 0x200000, 0u);
    gfree(back);
    PIXOV_close(instance);
}

TEST(PixovShapeCodec, WritingPastTheAnnouncedFramesKeepsTheFirstOnes) {
    TempFolder folder;
    const std::string path = folder.Path("two.fsh");
    {
        OpenFile file(path, cIVXFile::kAccessWrite);
        PIXOV_set(1);
        GINSTANCE* instance = nullptr;
        ASSERT_EQ(PIXOV_wopen(&instance, file, nullptr, 2), 1);
        const Bytes pixels = Gradient(2, 2);
        for (int i = 0; i < 3; ++i) {
            GINFO info = Frame(2, 2, 0, 0);
            // The refused third write must not disturb the two frames already accepted, which the
            // count in the finished file confirms.
            EXPECT_EQ(PIXOV_write(instance, &info, pixels.data(), 8), i < 2 ? 1 : 0);
        }
        ASSERT_EQ(PIXOV_wclose(instance), 1);
    }
    EXPECT_EQ(Big32(ReadFileBytes(path), 8), 2u);
}

TEST(PixovShapeCodec, PaletteShapesReportTheirTable) {
    TempFolder folder;
    const std::string path = folder.Path("pal.fsh");
    GINFO info = MakeRecord(16, 16, 8);
    info.colorCount = 256;
    // The loop stops at 254 so that the last entry keeps what MakeRecord put there; the check on
    // the transparent colour depends on it.
    for (int i = 0; i < 255; ++i) {
        info.palette[i][0] = 255;
        info.palette[i][1] = static_cast<uint8_t>(i);
        info.palette[i][2] = 7;
        info.palette[i][3] = static_cast<uint8_t>(255 - i);
    }
    Bytes indices(256);
    for (int i = 0; i < 256; ++i) {
        indices[i] = static_cast<uint8_t>(i);
    }
    ASSERT_TRUE(EncodeFile(1, path, info, indices));
    std::optional<Decoded> back = DecodeFile(1, path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->info.bitsPerPixel, 8u);
    EXPECT_EQ(back->info.colorCount, 256u);
    EXPECT_EQ(back->pixels, indices);
    // A full 24-bit table whose last entry is black keeps entry 255 as the transparent colour.
    EXPECT_EQ(back->info.alphaBits, 1u);
    EXPECT_EQ(back->info.palette[255][0], 0);
    EXPECT_EQ(back->info.palette[9][1], 9);
    EXPECT_EQ(back->info.palette[9][3], 246);
}

TEST(PixovShapeCodec, HostileFilesAreRefused) {
    TempFolder folder;
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes huge(64, 0);
    std::memcpy(huge.data(), "ShpF", 4);
    // The count is stored with the highest byte first, so setting its last byte at offset 11 means
    // one shape.
    huge[11] = 1;
    huge[16 + 3] = 24;   // entry at 24, directory one entry
    huge[24] = 0x7D;
    huge[24 + 26] = 0xFF;   // 16 million pixels wide in a 48-byte file
    huge[24 + 28] = 1;
    const Case cases[] = {
        {"empty", {}},
        {"signature only", Bytes{'S', 'h', 'p', 'F'}},
        {"bitmap past the end", huge},
        {"zero chunk", Bytes{'F', 'n', 't', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Each case overwrites the same file. Refusal shows as an empty optional, including for inputs
    // too short to hold a header.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path("bad.fsh");
        WriteFileBytes(path, c.bytes);
        EXPECT_FALSE(DecodeFile(1, path).has_value());
    }
}

TEST(PixovShapeCodec, AFailedSaveLeavesTheOldFile) {
    TempFolder folder;
    const std::string path = folder.Path("keep.fsh");
    const Bytes old = {'o', 'l', 'd'};
    WriteFileBytes(path, old);
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    ASSERT_TRUE(buffer->Init(128, 128, {cVXBufferColorType::kColorTypeARGB8888,
                                        cVXBufferColorType::StandardDepth(cVXBufferColorType::kColorTypeARGB8888)}));
    cKJAutoRefCount<cVXPixovFactory> factory(new cVXPixovFactory());
    // The file system refuses anything past 4 KiB: the new file cannot be written in full.
    rlimit before{};
    // This limit holds for the whole process, so the old value is saved here and put back before
    // anything is checked.
    getrlimit(RLIMIT_FSIZE, &before);
    // Without this the signal sent on exceeding the limit would end the test process; when it is
    // ignored, the write fails with an error that the save can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // Only the soft limit is lowered, so the process may raise it again without special rights.
    // The picture has 128 x 128 x 4 = 65536 bytes of pixels, far beyond 4096.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = factory->SaveToFile(path.c_str(), buffer, 90);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFileBytes(path), old);
    // Finding a single file shows that the failed save left no partly written file beside the old
    // one.
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Root())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);
    // The same save works once the limit is lifted, so the failure above came from the limit and
    // not from the buffer or path.
    ASSERT_TRUE(factory->SaveToFile(path.c_str(), buffer, 90));
    EXPECT_EQ(std::memcmp(ReadFileBytes(path).data(), "ShpF", 4), 0);
}

} // namespace
