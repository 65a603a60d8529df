/*
 * Checks the pixel format objects that the shared manager hands out: their names, row sizes,
 * interface queries, colour conversion both ways and sort order. Formats are fetched by numeric
 * identifier through two small helpers, and the expected values are written out as literals. The
 * ordering test also builds formats of its own, to act as search keys against the shared ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

using namespace nVXGraphic4;

namespace {

cIPixelFormat* Format(uint32_t id) { return cPixelFormatsManagerDX::Instance().FromID(id); }
// The cast can give null for another kind of format, and callers use the result at once, so pass
// only identifiers of ARGB formats.
const cIPixelFormatARGB* ARGB(uint32_t id) { return PixelFormatAs<cIPixelFormatARGB>(Format(id)); }

// These identifiers are the four characters of the name with the first in the lowest byte:
// 0x31545844 holds 44 58 54 31, which reads "DXT1".
constexpr uint32_t kDXT1 = 0x31545844;
constexpr uint32_t kDXT5 = 0x35545844;
constexpr uint32_t kYUY2 = 0x32595559;
constexpr uint32_t kUYVY = 0x59565955;

} // namespace

TEST(PixelFormat, DisplayNamesFollowTheKindRules) {
    const struct {
        uint32_t id;
        const char* name;
    } cases[] = {
        {20, "BPP24R8G8B8"},   {21, "BPP32A8R8G8B8"}, {22, "BPP32R8G8B8"},       {28, "BPP8A8"},
        {35, "BPP32A2R10G10B10"}, {50, "BPP8L8"},     {51, "BPP16A8L8"},         {111, "R16F"},
        {113, "A16B16G16R16F"}, {kYUY2, "YUY2"},      {kDXT1, "DXT1"},           {71, "D32"},
        {79, "D24S4X4"},       {83, "D24FS8"},         {77, "D24X8"},             {41, "Unimplemented:41"},
        {0x3154454D, "Unimplemented:827606349"},       {0, "UNKNOWN"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(Format(c.id)->DisplayName(), c.name) << c.id;
    }
}

// Block formats round the width up to whole blocks: five DXT1 pixels need two blocks of 8 bytes,
// so 16, and three YUY2 pixels need two pairs of 4 bytes, so 8. Rows get no padding, as three
// 24-bit pixels give 9.
TEST(PixelFormat, RowsPerKind) {
    const struct {
        uint32_t id;
        uint32_t width;
        uint32_t bytes;
    } cases[] = {
        {kDXT1, 1, 8}, {kDXT1, 5, 16}, {kDXT5, 4, 16}, {kYUY2, 3, 8}, {23, 3, 6}, {20, 3, 9},
        {0, 100, 0},   {116, 2, 32},   {41, 7, 7},      {80, 3, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format(c.id)->ComputeBytesPerRow(c.width), c.bytes) << Format(c.id)->DisplayName() << " " << c.width;
    }
    EXPECT_EQ(Format(kDXT1)->PixelRowsPerMemoryRow(), 4);
    EXPECT_EQ(Format(kDXT1)->BlockWidth(), 4);
    EXPECT_EQ(Format(kYUY2)->BlockWidth(), 2);
    // The unknown format reports 0 rows here, so code that divides a height by this value must
    // check it first.
    EXPECT_EQ(Format(0)->PixelRowsPerMemoryRow(), 0);
    EXPECT_EQ(PixelFormatAs<cIPixelFormatDXT>(Format(kDXT1))->BlockSize(), 8);
    EXPECT_EQ(PixelFormatAs<cIPixelFormatDXT>(Format(kDXT5))->BlockSize(), 16);
    EXPECT_EQ(PixelFormatAs<cIPixelFormatABGRFloat>(Format(116))->Precision(), 32);
    EXPECT_EQ(ARGB(22)->UnusedBitsPerPixel(), 8);
    EXPECT_EQ(ARGB(24)->UnusedBitsPerPixel(), 1);
}

TEST(PixelFormat, QueryInterfaceAnswersTheKindAndItsBases) {
    void* out = nullptr;
    cIPixelFormat* argb = Format(21);
    for (uint32_t iid : {1u, 0xBAC3896Fu, 0x9AC38991u, 0x4C96818Du}) {
        out = nullptr;
        EXPECT_TRUE(argb->QueryInterface(iid, &out)) << std::hex << iid;
        EXPECT_NE(out, nullptr);
    }
    // The variable's own address serves as a marker that a refused query must leave unchanged.
    out = &out;
    EXPECT_FALSE(argb->QueryInterface(0x9AC3899E, &out));
    EXPECT_EQ(out, &out);
    EXPECT_FALSE(Format(75)->QueryInterface(0x4C96818D, &out));
    EXPECT_FALSE(argb->QueryInterface(1, nullptr));
    // Shared formats are not counted: both calls keep answering 1, and the format still works
    // afterwards.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(argb->AddRef(), 1u);
        EXPECT_EQ(argb->Release(), 1u);
    }
    EXPECT_STREQ(argb->DisplayName(), "BPP32A8R8G8B8");
}

// Channels are scaled to the field width and rounded to nearest. For 5 bits, 128 * 31 / 255 is
// 15.56 and gives 16, while 127 gives 15.44 and so 15.
TEST(PixelFormat, ConvertARGBToPixelRoundsEachChannel) {
    EXPECT_EQ(ARGB(21)->ConvertARGBToPixel({0x12, 0x34, 0x56, 0x78}), 0x78123456u);
    EXPECT_EQ(ARGB(25)->ConvertARGBToPixel({0, 0, 0, 127}), 0u);
    EXPECT_EQ(ARGB(25)->ConvertARGBToPixel({0, 0, 0, 128}), 0x8000u);
    EXPECT_EQ(ARGB(24)->ConvertARGBToPixel({128, 0, 0, 0}), 16u << 10);
    EXPECT_EQ(ARGB(24)->ConvertARGBToPixel({127, 0, 0, 0}), 15u << 10);
    EXPECT_EQ(ARGB(35)->ConvertARGBToPixel(kPackedWhite255), 0xFFFFFFFFu);
    EXPECT_EQ(ARGB(28)->ConvertARGBToPixel(kPackedWhite255), 0xFFu);
    // Unused bits stay 0.
    EXPECT_EQ(ARGB(22)->ConvertARGBToPixel(kPackedWhite255), 0x00FFFFFFu);
}

// Fields come back unscaled, so full 5-6-5 white reads 31, 63, 31. A round trip through a narrow
// format therefore does not restore the 0 to 255 values.
TEST(PixelFormat, ConvertPixelToARGBGivesRawFields) {
    EXPECT_EQ(ARGB(22)->ConvertPixelToARGB(0xFF102030), (cColorARGBPacked{0x10, 0x20, 0x30, 0}));
    EXPECT_EQ(ARGB(23)->ConvertPixelToARGB(0xFFFF), (cColorARGBPacked{31, 63, 31, 0}));
    EXPECT_EQ(ARGB(21)->ConvertPixelToARGB(0x78123456), (cColorARGBPacked{0x12, 0x34, 0x56, 0x78}));
    EXPECT_EQ(ARGB(35)->ConvertPixelToARGB(0xFFFFFFFF).a, 3);
}

TEST(PixelFormat, LessOrdersKindsByTypeAndFormatsByTheirKeys) {
    // Same technique: neither sorts first.
    cPixelFormatDXT other(0x12345678, 1);
    EXPECT_FALSE(Format(kDXT1)->Less(&other, false));
    EXPECT_FALSE(other.Less(Format(kDXT1), false));
    // A search key with A8R8G8B8's widths.
    cPixelFormatARGB key(0, 32, 8, 8, 8, 8);
    // With true the identifier is left out, so equal widths tie; with false, identifier 0 sorts
    // before 21.
    EXPECT_FALSE(key.Less(Format(21), true));
    EXPECT_FALSE(Format(21)->Less(&key, true));
    EXPECT_TRUE(key.Less(Format(21), false));
    EXPECT_FALSE(Format(21)->Less(&key, false));
    // ARGB (0x9AC38991) before YUV (0x9AC3899E) whatever the widths.
    EXPECT_TRUE(Format(35)->Less(Format(kYUY2), false));
    EXPECT_FALSE(Format(kYUY2)->Less(Format(27), false));
    // Depth-stencil: float depth last.
    EXPECT_TRUE(Format(71)->Less(Format(83), false));
    EXPECT_FALSE(Format(83)->Less(Format(71), false));
    EXPECT_TRUE(Format(kYUY2)->Less(Format(kUYVY), false));
}

TEST(PixelFormat, ColourTypes) {
    EXPECT_EQ(sizeof(cColorARGB), 16u);
    const cColorARGBPacked red = kPackedRed255;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&red);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(bytes[1], 0);
    const auto v = kColorRGBOrange.AsVector3();
    EXPECT_EQ(v[0], 1.0f);
    EXPECT_EQ(v[1], 0.5f);
    EXPECT_EQ(v[2], 0.0f);
}
