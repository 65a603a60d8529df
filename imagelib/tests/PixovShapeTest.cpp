/*
 * Builds shape files in memory and checks what the reader makes of them, then the pixel decoding
 * and the console pixel orders by themselves. Input grows from the inside out: Attachment or Small
 * makes one piece, Chain links the pieces of a shape, and Directory or Chunk wraps shapes into a
 * file. List runs the reader and holds the resulting records until it goes out of scope. Decoding
 * tests skip the reader and hand an Attachment straight to SHPRReadBitmap.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagelib/PixovRefPack.h"
#include "imagelib/PixovShape.h"
#include "imagelib/internal/PixovShapeGeometry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes into bytes that must already exist. With `big` the lowest byte goes last: 0x0102 is
// stored as 00 00 01 02.
void Put32(Bytes& b, size_t at, uint32_t v, bool big = false) {
    for (int i = 0; i < 4; ++i) {
        b[at + (big ? 3 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// A 32-byte attachment header in variant 2 (little-endian fields), followed by `data`.
Bytes Attachment(uint8_t type, uint32_t flags, uint32_t width, uint32_t height, const Bytes& data, bool big = false) {
    Bytes b(32, 0);
    b[0] = type;
    for (int i = 0; i < 3; ++i) {
        // Type and flags share the first four bytes. The type stays in byte 0 in either order;
        // just the three flag bytes are turned round.
        b[1 + (big ? 2 - i : i)] = static_cast<uint8_t>(flags >> (8 * i));
    }
    // Offset 8 gets the header length, 32 here and 16 in Small. The next offset at 4 stays 0 until
    // Chain fills it in.
    Put32(b, 8, 32, big);
    Put32(b, 12, static_cast<uint32_t>(data.size()), big);
    Put32(b, 24, width, big);
    Put32(b, 28, height, big);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The short form for comments and user data: a 16-byte header that has no width or height.
Bytes Small(uint8_t type, const Bytes& data) {
    Bytes b(16, 0);
    b[0] = type;
    b[1] = 1;
    Put32(b, 8, 16);
    Put32(b, 12, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// Chains the attachments of one shape: each next offset is the attachment's length.
Bytes Chain(std::vector<Bytes> parts) {
    Bytes out;
    for (size_t i = 0; i < parts.size(); ++i) {
        Bytes& p = parts[i];
        // Padding keeps each attachment on a 16-byte boundary. It counts in the next offset but
        // not in the data length, which was stored earlier: 22 bytes of user data take 48 bytes in
        // the chain and still report 22.
        while (p.size() % 16 != 0) {
            p.push_back(0);
        }
        // 0 ends the chain. Offsets are written little-endian, so a big-endian attachment works
        // here only as the last one, where 0 reads the same both ways.
        Put32(p, 4, i + 1 < parts.size() ? static_cast<uint32_t>(p.size()) : 0);
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

Bytes Directory(const std::vector<std::pair<std::string, Bytes>>& shapes) {
    Bytes file(16, 0);
    std::memcpy(file.data(), "ShpF", 4);
    size_t dir = 0;
    for (const auto& s : shapes) {
        // Offset and size take 8 bytes, then comes the name with its closing zero, hence 9 more
        // than its length. The zero is never written, it is left from the resize.
        dir += s.first.size() + 9;
    }
    file.resize(16 + dir, 0);
    size_t at = 16;
    for (const auto& s : shapes) {
        // The file's present size is where this shape is about to be appended, so the entry must
        // be written before the insert. Three shapes with three-letter names have a directory of
        // 36 bytes, and the first shape starts at 52.
        Put32(file, at, static_cast<uint32_t>(file.size()), true);
        Put32(file, at + 4, static_cast<uint32_t>(s.second.size()), true);
        std::memcpy(file.data() + at + 8, s.first.data(), s.first.size());
        at += s.first.size() + 9;
        file.insert(file.end(), s.second.begin(), s.second.end());
    }
    // The total size is little-endian while the count and the directory fields are big-endian,
    // independent of the variant the shapes are for.
    Put32(file, 4, static_cast<uint32_t>(file.size()));
    Put32(file, 8, static_cast<uint32_t>(shapes.size()), true);
    Put32(file, 12, static_cast<uint32_t>(dir + 24), true);
    return file;
}

Bytes Chunk(const char* signature, const Bytes& body) {
    Bytes b(8, 0);
    std::memcpy(b.data(), signature, 4);
    // The length includes the 8 bytes of signature and length, so adding it to a chunk's start
    // leads to the next chunk.
    Put32(b, 4, static_cast<uint32_t>(body.size() + 8));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

// Reads in the constructor and owns what comes back: the destructor deletes it, so a List should
// not be copied. Count turns a missing list into 0, but operator[] checks nothing, so tests assert
// the count before they index.
struct List {
    ShapeList* list = nullptr;
    int32_t result = 0;
    List(const Bytes& file, int32_t variant = 2, uint32_t align = 0) {
        result = SHPRReadShapeMemory(file.data(), file.size(), &list, 1, variant, kShapeSignature, kFontSignature, align);
    }
    ~List() { SHPRDeleteShape(list); }
    int32_t Count() const { return list != nullptr ? list->count : 0; }
    const sShapeRecord& operator[](int32_t i) const { return list->shapes[i]; }
};

Bytes Bitmap8(uint32_t w, uint32_t h, uint32_t flags = 1) {
    // One byte per pixel and no row padding. Steps of 7 make neighbouring pixels differ.
    Bytes pixels(w * h);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7);
    }
    return Attachment(0x7B, flags, w, h, pixels);
}

uint32_t Width(const sShapeRecord& r, int32_t variant = 2) {
    // Offset 24 is the width field; the variant decides the byte order in which it is read.
    return ggetx(r.bitmap + 24, 4, variant);
}

TEST(PixovShapeReader, DirectorySkipsAShapeOfUnknownType) {
    Bytes unknown = Attachment(0x4F, 1, 2, 2, Bytes(4, 0));
    const Bytes file = Directory({{"one", Chain({Bitmap8(2, 2)})}, {"two", Chain({unknown})}, {"six", Chain({Bitmap8(4, 1)})}});
    List shapes(file);
    ASSERT_EQ(shapes.result, 1);
    // The unknown shape leaves no gap: "six" moves up to index 1.
    ASSERT_EQ(shapes.Count(), 2);
    EXPECT_STREQ(shapes[0].name, "one");
    EXPECT_STREQ(shapes[1].name, "six");
    EXPECT_EQ(Width(shapes[1]), 4u);
    EXPECT_EQ(shapes[0].flags & kShapeRecordNoPalette, kShapeRecordNoPalette);
}

TEST(PixovShapeReader, ChunksSkipUnknownSignaturesAndCarryNoNames) {
    Bytes file = Chunk("ShpF", Chain({Bitmap8(2, 2)}));
    // 32 bytes in all; its length must carry the walk over it to the second shape.
    const Bytes other = Chunk("Junk", Bytes(24, 0x41));
    file.insert(file.end(), other.begin(), other.end());
    const Bytes second = Chunk("ShpF", Chain({Bitmap8(3, 3)}));
    file.insert(file.end(), second.begin(), second.end());
    List shapes(file, 12);
    ASSERT_EQ(shapes.Count(), 2);
    EXPECT_EQ(Width(shapes[1]), 3u);
    // Names come from the directory, which a chunk file does not have.
    EXPECT_EQ(shapes[0].name, nullptr);
}

TEST(PixovShapeReader, ChunkWalkEndsAtShortLengthsAndFontOffsetsStayInside) {
    // A length of 0 would otherwise look at the same chunk for ever.
    Bytes file = Chunk("ShpF", Chain({Bitmap8(2, 2)}));
    Bytes stuck = Chunk("Junk", Bytes(24, 0));
    Put32(stuck, 4, 0);
    file.insert(file.end(), stuck.begin(), stuck.end());
    const Bytes later = Chunk("ShpF", Chain({Bitmap8(3, 3)}));
    file.insert(file.end(), later.begin(), later.end());
    List shapes(file, 12);
    // The 3 x 3 shape behind the stuck chunk stays unread: the walk ends there and does not search
    // on.
    EXPECT_EQ(shapes.Count(), 1);

    // A font chunk whose attachment offset points past the chunk is not a shape.
    Bytes font = Chunk("FntF", Bytes(56, 0));
    // Offset 48 of the file lies inside the 64-byte font chunk. The chunk is refused for the bad
    // offset, but its length is sound, so the shape behind it must still be found; that is the one
    // counted.
    Put32(font, 48, 0x7FFFFFF0);
    const Bytes good = Chunk("ShpF", Chain({Bitmap8(2, 2)}));
    font.insert(font.end(), good.begin(), good.end());
    List fonts(font, 2);
    EXPECT_EQ(fonts.Count(), 1);
}

TEST(PixovShapeReader, BareShapeAndPaletteOnlyShape) {
    Bytes palette = Attachment(0x24, 1, 5, 1, Bytes(15, 0x22));
    // The file is a temporary that is gone once the constructor returns, so the records examined
    // below must not point into it.
    List bare(Chain({palette}), 12);
    ASSERT_EQ(bare.Count(), 1);
    const sShapeRecord& r = bare[0];
    EXPECT_EQ(r.flags & kShapeRecordMadeBitmap, kShapeRecordMadeBitmap);
    EXPECT_EQ(r.bitmap[0], 0x7B);
    EXPECT_EQ(Width(r), 5u);
    EXPECT_EQ(ggetx(r.bitmap + 28, 4, 2), 1u);
    // The made bitmap is one row with as many pixels as the palette has colours, pixel i holding
    // index i, so that every entry is seen once.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(r.bitmap[32 + i], i);
    }
}

TEST(PixovShapeReader, LevelChainSplitsIntoNamedRecords) {
    Bytes data;
    for (int level = 0; level < 7; ++level) {
        const int side = 64 >> level;
        // Sides 64, 32, 16, 8, 4, 2 and 1, stored one behind the other. Each level is filled with
        // its own number, so a wrong start offset shows in the first byte and a wrong length in
        // the last.
        data.insert(data.end(), static_cast<size_t>(side * side), static_cast<uint8_t>(level));
    }
    const Bytes base = Attachment(0x7B, 1 | 6u << 20, 64, 64, data);
    // Claims six further levels as well, but has data for its 4 x 4 pixels alone. It must give a
    // single record, which makes 7 + 1 = 8.
    const Bytes narrow = Attachment(0x7B, 1 | 6u << 20, 4, 4, Bytes(16, 9));
    List shapes(Directory({{"base", Chain({base})}, {"thin", Chain({narrow})}}));
    ASSERT_EQ(shapes.Count(), 8);
    for (int level = 0; level < 7; ++level) {
        SCOPED_TRACE(level);
        const sShapeRecord& r = shapes[level];
        // The base level keeps the plain name; level 1 becomes "base_mm01".
        const std::string name = level == 0 ? "base" : "base_mm0" + std::to_string(level);
        EXPECT_EQ(name, r.name);
        EXPECT_EQ(Width(r), static_cast<uint32_t>(64 >> level));
        EXPECT_EQ(ggetx(r.bitmap + 28, 4, 2), static_cast<uint32_t>(64 >> level));
        EXPECT_EQ(r.bitmap[32], level);
        // Exactly as large as the level, with its side as the stride, so there is no spare room
        // for a decode that takes the level for a larger one.
        Bytes out(static_cast<size_t>((64 >> level) * (64 >> level)));
        EXPECT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(r.bitmap), r.bitmapSize, out.data(),
                                 64 >> level, 2),
                  1);
        EXPECT_EQ(out.back(), level);
    }
    EXPECT_STREQ(shapes[7].name, "thin");
}

TEST(PixovShapeReader, BigEndianVariantReadsWidthsTheOtherWay) {
    // 0x0102 is chosen because its bytes differ: read the wrong way it becomes 0x02010000 and
    // can't pass for the right width.
    const Bytes big = Attachment(0x19, 1, 0x0102, 1, Bytes(0x0102, 1), true);
    List five(Directory({{"g", Chain({big})}}), 5);
    ASSERT_EQ(five.Count(), 1);
    EXPECT_EQ(Width(five[0], 5), 0x0102u);
    EXPECT_EQ(ggetx(five[0].bitmap + 24, 4, 2), 0x02010000u);
}

TEST(PixovShapeReader, UserDataDoesNotEndTheChain) {
    // The field at the height's place carries the number of hot spots. The position is at 16 and
    // 20, and the spots follow the header at 8 bytes each, so two of them fill the 16 data bytes.
    Bytes hot = Attachment(0x7C, 1, 0, 2, Bytes(16, 0));
    Put32(hot, 16, 7);
    Put32(hot, 20, 9);
    Put32(hot, 32, 11);
    const Bytes comment = Small(0x6F, Bytes{'h', 'i', 0});
    const Bytes file = Directory({{"u", Chain({Bitmap8(2, 2), Small(0x6B, Bytes(22, 'U')), hot, comment})}});
    List shapes(file);
    ASSERT_EQ(shapes.Count(), 1);
    GINFOX info{};
    // The extended size has to be set before the call: userDataLength, checked at the end, lies
    // outside info.base.
    info.base.size = kGInfoExtendedSize;
    ASSERT_EQ(SHPRGetShapeHotSpot(shapes.list, 0, &info.base, 2), 1);
    EXPECT_EQ(info.base.hotSpotCount, 2u);
    EXPECT_EQ(info.base.positionX, 7);
    EXPECT_EQ(info.base.hotSpots[0][0], 11);
    SHPRGetShapeComment(shapes.list, 0, &info.base, 2);
    EXPECT_STREQ(info.base.comment, "hi");
    SHPRGetShapeDataBin(shapes.list, 0, &info.base, 2);
    // The length without the padding that Chain added.
    EXPECT_EQ(info.userDataLength, 22u);
}

TEST(PixovShapeReader, HostileFilesEndShapesOrAreRefused) {
    struct Case {
        const char* name;
        Bytes file;
        int32_t shapes;
    };
    // The count times 8 bytes does not fit into 32 bits, and the data holds one spot. The bitmap
    // ahead of it is sound, so the shape is still counted.
    Bytes hugeHot = Attachment(0x7C, 1, 0, 0x7FFFFFFF, Bytes(8, 0));
    // 0x10000 * 0x10000 is 2^32, which a 32-bit product would turn into 0 and so find room for in
    // 16 bytes.
    Bytes hugeBitmap = Attachment(0x7D, 1, 0x10000, 0x10000, Bytes(16, 0));
    Bytes loop = Bitmap8(2, 2);
    Bytes selfLoop = Chain({Bitmap8(2, 2), Small(0x6F, Bytes{'a', 0})});
    Put32(selfLoop, 32 + 4, 0xFFFFFFF0);   // next offset of the comment wraps
    Bytes refBig = Attachment(0x7D, 1 | kShapeFlagCompressed, 4096, 4096, Bytes{0x10, 0xFB, 0xFF, 0xFF, 0xFF, 0xFC});
    // A bare 16-byte header with no entry behind it. The count in it can't be used for a loop or
    // an allocation before it is held against the file's size.
    Bytes manyEntries(16, 0);
    std::memcpy(manyEntries.data(), "ShpF", 4);
    Put32(manyEntries, 8, 0xFFFFFFFF, true);
    const Case cases[] = {
        {"hot-spot count past the end", Directory({{"h", Chain({Bitmap8(2, 2), hugeHot})}}), 1},
        {"bitmap larger than the file", Directory({{"b", Chain({hugeBitmap})}}), 0},
        {"next offset wraps", Directory({{"l", selfLoop}}), 1},
        {"RefPack larger than its level", Directory({{"r", Chain({refBig})}}), 0},
        {"directory claims four billion entries", manyEntries, 0},
        {"short file", Bytes{'S', 'h', 'p'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        List shapes(c.file);
        EXPECT_EQ(shapes.Count(), c.shapes);
        // The result is 1 as soon as one shape was read and 0 when none was, also if other parts
        // of the file were dropped.
        EXPECT_EQ(shapes.result, c.shapes > 0 ? 1 : 0);
    }
}

TEST(PixovShapeReader, RefPackBitmapIsExpandedAndStopsAtItsBlock) {
    Bytes pixels(64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Runs of 16 equal bytes, which give the packer something to shorten.
        pixels[i] = static_cast<uint8_t>(i / 16);
    }
    // The packed size is unknown beforehand, so the buffer starts at the largest possible size and
    // is cut to what REF_encode returns.
    Bytes packed(REF_maxEncodedSize(pixels.size()));
    packed.resize(REF_encode(packed.data(), pixels.data(), static_cast<uint32_t>(pixels.size())));
    const Bytes bitmap = Attachment(0x7D, 1 | kShapeFlagCompressed, 8, 8, packed);
    List shapes(Directory({{"r", Chain({bitmap})}}));
    ASSERT_EQ(shapes.Count(), 1);
    EXPECT_EQ(shapes[0].compression, kShapeCompressionRefPack);
    Bytes out(8 * 8 * 4);
    ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(shapes[0].bitmap), shapes[0].bitmapSize,
                             out.data(), 32, 2),
              1);
    EXPECT_EQ(out[4 * 63], pixels[4 * 63 + 3]);   // BGRA stored, ARGB out
}

// ---- Decoding ----

struct DecodeCase {
    uint8_t type;
    Bytes stored;        // one pixel as stored
    Bytes expected;      // one decoded pixel: a byte, or alpha, red, green, blue
};

TEST(PixovShapeDecode, EveryTypeDecodesAsItsConverterSays) {
    // Several rows differ in storage order only. From 0x3A, type 0x01 takes the low nibble first
    // and 0x7A the high one. For 0x8000, types 0x7E and 0x42 read the same black pixel, but the
    // set alpha bit becomes 255 in one and 128 in the other.
    const DecodeCase cases[] = {
        {0x44, {0x80}, {1}},
        {0x01, {0x3A}, {0x0A}},
        {0x7A, {0x3A}, {0x03}},
        {0x7B, {0x99}, {0x99}},
        {0x7E, {0x00, 0x80}, {255, 0, 0, 0}},
        {0x42, {0x00, 0x80}, {128, 0, 0, 0}},
        {0x42, {0x00, 0x00}, {0, 0, 0, 0}},
        {0x5A, {0x7C, 0x00}, {0, 255, 0, 0}},
        {0x03, {0x1F, 0x00}, {0, 255, 0, 0}},
        {0x15, {0x70, 0xF0}, {255, 0, 255, 0}},
        {0x78, {0x1F, 0x00}, {255, 0, 0, 255}},
        {0x14, {0xF8, 0x00}, {255, 255, 0, 0}},
        {0x67, {0x00, 0xFC}, {255, 255, 0, 0}},
        {0x6D, {0x0F, 0xF0}, {255, 0, 0, 255}},
        {0x5C, {0xF0, 0x0F}, {255, 0, 0, 255}},
        {0x13, {0x80, 0x40}, {0x80, 0x40, 0x40, 0x40}},
        {0x65, {0x40, 0x80}, {0x80, 0x40, 0x40, 0x40}},
        {0x66, {0x3F, 0x00, 0xFC}, {255, 0, 0, 255}},
        {0x6A, {0x00, 0xFC, 0x0F, 0xC0}, {255, 0, 255, 0}},
        {0x04, {1, 2, 3}, {255, 1, 2, 3}},
        {0x7F, {1, 2, 3}, {255, 3, 2, 1}},
        {0x7D, {1, 2, 3, 4}, {4, 3, 2, 1}},
        {0x16, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {0x05, {1, 2, 3, 4}, {4, 1, 2, 3}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        const Bytes bitmap = Attachment(c.type, 1, 1, 1, c.stored);
        Bytes out(4, 0xEE);
        ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(bitmap.data()),
                                 static_cast<uint32_t>(bitmap.size()), out.data(), 4, 2),
                  1);
        // Index types write one byte per pixel and colour types four, so the buffer is cut to the
        // expected length before comparing.
        out.resize(c.expected.size());
        EXPECT_EQ(out, c.expected);
    }
}

TEST(PixovShapeDecode, YuvAndYuy2) {
    // YUY2: Y 16 is black, Y 235 white; rows go at the caller's stride.
    const Bytes yuy2 = Attachment(0x68, 1, 2, 2, Bytes{16, 128, 235, 128, 235, 128, 16, 128});
    Bytes out(2 * 12, 0xEE);
    ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(yuy2.data()), static_cast<uint32_t>(yuy2.size()),
                             out.data(), 12, 2),
              1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes{255, 0, 0, 0, 255, 255, 255, 255}));
    // A row is 8 bytes and the stride 12; the bytes between must stay untouched.
    EXPECT_EQ(out[8], 0xEE);
    EXPECT_EQ(Bytes(out.begin() + 12, out.begin() + 20), (Bytes{255, 255, 255, 255, 255, 0, 0, 0}));
    // Planar 4:2:0 with neutral chroma: grey levels from the luma plane.
    const Bytes yuv = Attachment(0x6C, 1, 2, 2, Bytes{16, 235, 235, 16, 128, 128});
    Bytes grey(16);
    ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(yuv.data()), static_cast<uint32_t>(yuv.size()),
                             grey.data(), 8, 2),
              1);
    EXPECT_EQ(grey[1], 0);
    EXPECT_EQ(grey[5], 255);
    EXPECT_EQ(grey[13], 0);
}

TEST(PixovShapeDecode, PartialBlocksAndFailures) {
    // 5 x 3 DXT1 from 2 x 1 blocks: one red block, one green block.
    Bytes blocks = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0, 0xE0, 0x07, 0xE0, 0x07, 0, 0, 0, 0};
    const Bytes dxt = Attachment(0x60, 1, 5, 3, blocks);
    Bytes out(3 * 32, 0xEE);
    ASSERT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(dxt.data()), static_cast<uint32_t>(dxt.size()),
                             out.data(), 32, 2),
              1);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 4), (Bytes{255, 255, 0, 0}));
    // Byte 16 is the fifth pixel, the first column of the second block; the other three columns
    // have to be dropped. Height 3 likewise drops the last row of both blocks.
    EXPECT_EQ(Bytes(out.begin() + 16, out.begin() + 20), (Bytes{255, 0, 255, 0}));
    EXPECT_EQ(out[20], 0xEE);   // nothing past the fifth pixel
    EXPECT_EQ(Bytes(out.begin() + 64, out.begin() + 68), (Bytes{255, 255, 0, 0}));

    // One pixel short: 4 x 4 at four bytes needs 64.
    const Bytes shortData = Attachment(0x7D, 1, 4, 4, Bytes(60, 0));
    const Bytes noDecoder = Attachment(0x1A, 1, 2, 2, Bytes(8, 0));
    // 8 x 8 pixels are four blocks. 40 bytes would do for blocks of 8 bytes, but not for the 16
    // bytes each that this type takes.
    const Bytes shortBlocks = Attachment(0x61, 1, 8, 8, Bytes(40, 0));
    for (const Bytes* bitmap : {&shortData, &noDecoder, &shortBlocks}) {
        Bytes pixels(8 * 8 * 4);
        EXPECT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(bitmap->data()),
                                 static_cast<uint32_t>(bitmap->size()), pixels.data(), 32, 2),
                  0);
    }
    Bytes narrow(4);
    EXPECT_EQ(SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(shortData.data()),
                             static_cast<uint32_t>(shortData.size()), narrow.data(), 4, 2),
              0);
}

// ---- Console layouts ----

TEST(PixovShapeLayout, TwiddledOrders) {
    // Entry t is the column and row of the pixel stored at place t. The bits of column and row
    // alternate, the column lowest, so places 0 to 3 fill a 2 x 2 square before the next one
    // starts: place 2 is (0, 1), place 4 is (2, 0).
    const int32_t square[16][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {2, 1}, {3, 1},
                                   {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 2}, {3, 2}, {2, 3}, {3, 3}};
    for (int32_t t = 0; t < 16; ++t) {
        EXPECT_EQ(SHPRtwiddleXSH(t % 4, t / 4, 4, 4), square[t][0] + 4 * square[t][1]) << t;
    }
    // Two rows give just one row bit, so after the lowest pair the remaining bits go to the
    // column: 2 x 2 squares in a line, with place 8 at (4, 0).
    const int32_t wide[9][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {3, 0}, {2, 1}, {3, 1}, {4, 0}};
    for (int32_t t = 0; t < 9; ++t) {
        EXPECT_EQ(SHPRtwiddleXSH(t % 8, t / 8, 8, 2), wide[t][0] + 8 * wide[t][1]) << t;
    }
}

TEST(PixovShapeLayout, PaddedSizesAndPaletteOrder) {
    int32_t w = 0;
    int32_t h = 0;
    RetSSHSwizzleWidthHeight(&w, &h, 20, 20, 4);
    // Both sides in one number, so one check covers the pair: 32032 is 32 x 32 and 24020 is 24 x
    // 20. A depth that the order does not take gives 0 x 0.
    EXPECT_EQ(w * 1000 + h, 32032);
    RetSSHSwizzleWidthHeight(&w, &h, 20, 20, 8);
    EXPECT_EQ(w * 1000 + h, 32032);
    RetGSHSwizzleWidthHeight(&w, &h, 20, 20, 8);
    EXPECT_EQ(w * 1000 + h, 24020);
    RetGSHSwizzleWidthHeight(&w, &h, 20, 20, 24);
    EXPECT_EQ(w * 1000 + h, 0);
    // Within each group of 32 entries, 8 to 15 change places with 16 to 23: 40 is 32 + 8 and goes
    // to 32 + 16 = 48, while 7 stays.
    EXPECT_EQ(SHPcsmindex(8), 16);
    EXPECT_EQ(SHPcsmindex(23), 15);
    EXPECT_EQ(SHPcsmindex(40), 48);
    EXPECT_EQ(SHPcsmindex(7), 7);
    // The room needed when the entries are stored in that order, one more than the highest place
    // used. Of 10 entries, index 9 lands on 17, so 18; of 50, index 47 lands on 55, so 56. A full
    // palette only swaps within itself.
    EXPECT_EQ(SHPRcsmsize(10), 18);
    EXPECT_EQ(SHPRcsmsize(50), 56);
    EXPECT_EQ(SHPRcsmsize(256), 256);
}

TEST(PixovShapeLayout, ConsolePageOfEightBitPixels) {
    Bytes image(128 * 64);
    for (size_t i = 0; i < image.size(); ++i) {
        // The row number is added so that rows don't simply continue one another.
        image[i] = static_cast<uint8_t>(i * 31 + i / 128);
    }
    Bytes stored(image.size());
    Bytes back(image.size());
    SHAPE_swizzle8(image.data(), stored.data(), 128, 64);
    SHAPE_unswizzle8(stored.data(), back.data(), 128, 64);
    // A plain copy would pass the round trip too, so the stored page must differ and one byte is
    // pinned: place 1 holds 126, where a copy would have 31.
    EXPECT_EQ(back, image);
    EXPECT_NE(stored, image);
    // Byte 1 of the first stored group is byte 36 of the first source group (row 2, column 4).
    EXPECT_EQ(stored[1], image[2 * 128 + 4]);
}

// Swizzle then unswizzle gives the image back, for every order and depth, at random sizes the order takes.
TEST(PixovShapeLayout, SwizzleThenUnswizzleIsTheIdentity) {
    std::mt19937 random(214);
    struct Order {
        int32_t variant;
        int32_t type;
        int32_t bits;
    };
    const Order orders[] = {{6, 0x01, 4},  {6, 0x02, 8},  {6, 0x03, 15}, {6, 0x05, 16}, {5, 0x18, 4},
                            {5, 0x19, 8},  {5, 0x15, 16}, {5, 0x16, 32}, {2, 0x7B, 8},  {2, 0x7E, 16},
                            {2, 0x7F, 24}, {2, 0x7D, 32}, {8, 0x79, 4},  {8, 0x7A, 4}};
    for (const Order& order : orders) {
        for (int round = 0; round < 6; ++round) {
            // Powers of two from 1 to 256, as a start for every order; the branches below adapt
            // them.
            int32_t w = 1 << (random() % 9);
            int32_t h = 1 << (random() % 9);
            // This variant takes any size once it is padded, so it starts from free values up to
            // 300. The old width and height are passed by value and may therefore be overwritten
            // through the pointers.
            if (order.variant == 5) {
                w = 1 + static_cast<int32_t>(random() % 300);
                h = 1 + static_cast<int32_t>(random() % 300);
                RetGSHSwizzleWidthHeight(&w, &h, w, h, order.bits);
            } else if (order.variant == 6) {
                RetSSHSwizzleWidthHeight(&w, &h, w, h, order.bits);
                if (order.bits >= 15) {
                    // The 16-bit order is only kept for whole 64 x 64 tiles.
                    w = std::max(w, 64);
                    h = std::max(h, 64);
                }
            }
            // One pixel of four bits would be half a byte, so a row gets at least two.
            if (order.bits == 4 && w < 2) {
                w = 2;
            }
            SCOPED_TRACE(std::to_string(order.variant) + " " + std::to_string(order.bits) + " bits " +
                         std::to_string(w) + "x" + std::to_string(h));
            // The row size comes from the library, so both buffers include the padding that the
            // variant gives its rows.
            const size_t bytes = static_cast<size_t>(SHPRRowSize(w, order.bits, order.variant) * h);
            Bytes image(bytes);
            for (uint8_t& b : image) {
                b = static_cast<uint8_t>(random());
            }
            Bytes stored(bytes);
            Bytes back(bytes);
            // `true` reorders into the stored layout and `false` undoes it. Source and target are
            // separate buffers, and random bytes make a misplaced one very likely to show.
            nPixovShape::ReorderPixels(image.data(), stored.data(), order.variant, order.type, order.bits, w, h, true);
            nPixovShape::ReorderPixels(stored.data(), back.data(), order.variant, order.type, order.bits, w, h, false);
            EXPECT_EQ(back, image);
            // Counted in bits: 4096, that is 512 bytes. Smaller images may come out of the
            // reordering unchanged, so a difference is demanded from that size on.
            if (w * h * order.bits >= 8 * 64 * 8) {
                EXPECT_NE(stored, image);
            }
        }
    }
}

} // namespace
