// The conversions without blending against pixman's SRC composites, which define the same
// widening by bit replication and narrowing by truncation. Every 16-bit source value is tried;
// 32-bit sources take 64K random pixels. Bits that a pixman format leaves undefined (bit 15 of
// x1r5g5b5, the top byte of x8r8g8b8) are not compared.

#include <gtest/gtest.h>

#include <pixman.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "draw/blitters/VXBlitter.h"
#include "VXBlitterTestSupport.h"

namespace {

using namespace vx_blit_test;
namespace soft = nVXDrawSoftRender;

constexpr int kSide = 256; // 256 x 256 pixels: every 16-bit value once

// One row gives both sides of a comparison: the library's table positions and pixman's code for
// the same memory layout. All fields must describe that one layout.
struct Format {
    const char* name;
    uint32_t rectIndex; // kPixelBlitterTable index, or 6 for none
    uint32_t sourceIndex;
    pixman_format_code_t pixman;
    uint32_t bytes;
    uint32_t definedBits; // bits pixman defines when it writes this format
};

const Format kFormats[] = {
    {"RGB555", soft::kRectRGB555, soft::kSourceRGB555, PIXMAN_x1r5g5b5, 2, 0x7FFF},
    {"RGB565", soft::kRectRGB565, soft::kSourceRGB565, PIXMAN_r5g6b5, 2, 0xFFFF},
    {"ARGB1555", soft::kRectARGB1555, soft::kSourceARGB1555, PIXMAN_a1r5g5b5, 2, 0xFFFF},
    {"ARGB4444", soft::kRectARGB4444, soft::kSourceARGB4444, PIXMAN_a4r4g4b4, 2, 0xFFFF},
    {"XRGB8888", soft::kRectXRGB8888, soft::kSourceXRGB8888, PIXMAN_x8r8g8b8, 4, 0x00FFFFFF},
    {"ARGB8888", soft::kRectARGB8888, soft::kSourceARGB8888, PIXMAN_a8r8g8b8, 4, 0xFFFFFFFF},
};

// Owns the pixel memory and one pixman reference to an image laid over it. The destructor drops
// that reference, so objects are passed by reference and not copied. The initialiser of image uses
// words and stride, so these two must stay declared before it.
struct Image {
    std::vector<uint32_t> words; // 32-bit words keep pixman's alignment
    int stride;
    pixman_image_t* image;
    // The vector starts zeroed, so both destinations begin equal. Rows have no padding: the stride
    // is 256, 512 or 1024 bytes for 1, 2 or 4 bytes a pixel, each a multiple of the four bytes
    // pixman asks for.
    Image(pixman_format_code_t format, uint32_t bytes)
        : words(size_t(kSide) * kSide * bytes / 4 + 1), stride(kSide * int(bytes)),
          image(pixman_image_create_bits(format, kSide, kSide, words.data(), stride)) {}
    ~Image() { pixman_image_unref(image); }
    // Counts pixels through the whole image, which works because the rows are packed: pixel 257 is
    // column 1 of row 1. Copying into the first bytes of a zeroed word assumes a little-endian
    // machine.
    uint32_t Get(size_t i, uint32_t bytes) const {
        uint32_t v = 0;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(words.data()) + i * bytes, bytes);
        return v;
    }
    cVXBufferSurfaceDesc Desc() {
        cVXBufferSurfaceDesc desc;
        desc.pixels = words.data();
        desc.stride = stride;
        desc.width = kSide;
        desc.height = kSide;
        return desc;
    }
};

// For 2-byte formats the low half of i is the pixel. The fixed seed gives 4-byte formats the same
// pixels on every run, so a failure can be repeated.
void FillSource(Image& src, uint32_t bytes) {
    std::mt19937 rng(99);
    uint8_t* p = reinterpret_cast<uint8_t*>(src.words.data());
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
        const uint32_t v = bytes == 2 ? uint32_t(i) : uint32_t(rng());
        std::memcpy(p + i * bytes, &v, bytes);
    }
}

void ExpectSameDefinedBits(const Image& ours, const Image& theirs, const Format& dst) {
    for (size_t i = 0; i < size_t(kSide) * kSide; ++i) {
        const uint32_t a = ours.Get(i, dst.bytes) & dst.definedBits, b = theirs.Get(i, dst.bytes) & dst.definedBits;
        // Stops at the first difference, since one wrong channel could otherwise report up to
        // 65536 failures for a single pair of formats.
        if (a != b) {
            ADD_FAILURE() << "pixel " << i << ": ours 0x" << std::hex << a << ", pixman 0x" << b;
            return;
        }
    }
}

TEST(VXBlitterPixman, RectangleCopiesAgreeWithSourceComposites) {
    for (const Format& dst : kFormats)
        for (const Format& src : kFormats) {
            SCOPED_TRACE(std::string(dst.name) + " from " + src.name);
            Image source(src.pixman, src.bytes), ours(dst.pixman, dst.bytes), theirs(dst.pixman, dst.bytes);
            FillSource(source, src.bytes);
            pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, theirs.image, 0, 0, 0, 0, 0, 0, kSide,
                                     kSide);
            soft::cBltInfo info;
            // Each destination has twelve entries, two for each of six sources, and the first of
            // the two is taken: destination index 1 with source index 2 gives entry 16.
            soft::kPixelBlitterTable[dst.rectIndex * 12 + src.rectIndex * 2](kSide, kSide, ours.Desc(), source.Desc(),
                                                                            info);
            ExpectSameDefinedBits(ours, theirs, dst);
        }
}

// The span copies of each destination with span operations agree as well, over one span per row.
template <class D>
void CheckSpanCopies(const char* name, pixman_format_code_t pixmanDst, uint32_t bytes, uint32_t definedBits) {
    const Format dst = {name, 6, 0, pixmanDst, bytes, definedBits};
    std::vector<uint32_t> spans;
    for (uint32_t y = 0; y < kSide; ++y) {
        spans.push_back(SpanWord(0, y));
        // The end is exclusive. With the row in the high half and x in the low half, row 3 gives
        // 0x30000 and 0x30100, which covers columns 0 to 255.
        spans.push_back(SpanWord(kSide - 1, y) + 1);
    }
    for (const Format& src : kFormats) {
        SCOPED_TRACE(std::string(name) + " from " + src.name);
        Image source(src.pixman, src.bytes), ours(pixmanDst, bytes), theirs(pixmanDst, bytes);
        FillSource(source, src.bytes);
        pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, theirs.image, 0, 0, 0, 0, 0, 0, kSide, kSide);
        soft::cBltInfo info;
        // The count is in spans, not words: 256 spans take 512 words. Doubling the source index
        // picks the set without a colour key.
        soft::cBlitterSet<D>::sRenderVtbl[src.sourceIndex * 2][soft::kBlt](spans.data(), kSide, ours.Desc(),
                                                                           source.Desc(), info);
        ExpectSameDefinedBits(ours, theirs, dst);
    }
}

TEST(VXBlitterPixman, SpanCopiesAgreeWithSourceComposites) {
    CheckSpanCopies<soft::ARGB1555>("ARGB1555", PIXMAN_a1r5g5b5, 2, 0xFFFF);
    CheckSpanCopies<soft::ARGB4444>("ARGB4444", PIXMAN_a4r4g4b4, 2, 0xFFFF);
    CheckSpanCopies<soft::RGB565>("RGB565", PIXMAN_r5g6b5, 2, 0xFFFF);
    CheckSpanCopies<soft::ARGB8888>("ARGB8888", PIXMAN_a8r8g8b8, 4, 0xFFFFFFFF);
    CheckSpanCopies<soft::A8>("A8", PIXMAN_a8, 1, 0xFF);
}

} // namespace
