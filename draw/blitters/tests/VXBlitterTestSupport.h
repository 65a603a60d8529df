#pragma once

// Buffers with padding and either row direction, random pixels that hit the colour key, and the
// span lists and records the table-driven tests share.

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "draw/blitters/VXBlitterRecords.h"
#include "VXBlitterReference.h"

namespace vx_blit_test {

// width x height pixels of bpp bytes; each row is followed by padBytes that no blit may touch; a
// bottom-up surface keeps row 0 last in memory and walks with a negative stride. leadBytes moves
// the whole surface off its allocation's alignment.
class Surface {
public:
    Surface(uint32_t width, uint32_t height, uint32_t bpp, uint32_t padBytes = 6, bool bottomUp = false,
            uint32_t leadBytes = 0)
        : mWidth(width), mHeight(height), mBpp(bpp), mPitch(width * bpp + (padBytes + bpp - 1) / bpp * bpp), mLead(leadBytes),
          mBottomUp(bottomUp), mBytes(size_t(mPitch) * height + leadBytes + 16, 0xA5) {}

    uint8_t* Origin() { return mBytes.data() + mLead + (mBottomUp ? size_t(mPitch) * (mHeight - 1) : 0); }
    const uint8_t* Origin() const { return const_cast<Surface*>(this)->Origin(); }
    int32_t Stride() const { return mBottomUp ? -int32_t(mPitch) : int32_t(mPitch); }
    uint8_t* PixelAddress(uint32_t x, uint32_t y) { return Origin() + int64_t(y) * Stride() + size_t(x) * mBpp; }
    const uint8_t* PixelAddress(uint32_t x, uint32_t y) const {
        return const_cast<Surface*>(this)->PixelAddress(x, y);
    }
    uint32_t Get(uint32_t x, uint32_t y) const {
        uint32_t v = 0;
        std::memcpy(&v, PixelAddress(x, y), mBpp);
        return v;
    }
    void Set(uint32_t x, uint32_t y, uint32_t v) { std::memcpy(PixelAddress(x, y), &v, mBpp); }

    cVXBufferSurfaceDesc Desc() {
        cVXBufferSurfaceDesc desc;
        desc.pixels = Origin();
        desc.stride = Stride();
        desc.width = mWidth;
        desc.height = mHeight;
        desc.bytesPerPixel = mBpp;
        return desc;
    }
    // The descriptor of a sub-rectangle, as a tiled blit's caller narrows its source to the tile.
    cVXBufferSurfaceDesc Narrowed(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
        cVXBufferSurfaceDesc desc = Desc();
        desc.pixels = PixelAddress(x, y);
        desc.width = width;
        desc.height = height;
        return desc;
    }

    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    uint32_t Width() const { return mWidth; }
    uint32_t Height() const { return mHeight; }

private:
    uint32_t mWidth, mHeight, mBpp, mPitch, mLead;
    bool mBottomUp;
    std::vector<uint8_t> mBytes;
};

inline uint32_t PixelMask(uint32_t bytes) { return bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

// A random pixel; one in four carries the key in its colour bits with random other bits.
inline uint32_t RandomPixel(std::mt19937& rng, uint32_t format, uint32_t key) {
    const Layout& l = LayoutOf(format);
    uint32_t p = rng() & PixelMask(l.bytes);
    if (l.keyMask != 0 && rng() % 4 == 0)
        p = (p & ~l.keyMask) | key;
    return p;
}

inline void FillRandom(Surface& s, std::mt19937& rng, uint32_t format, uint32_t key) {
    for (uint32_t y = 0; y < s.Height(); ++y)
        for (uint32_t x = 0; x < s.Width(); ++x)
            s.Set(x, y, RandomPixel(rng, format, key));
}

// Sets the alpha of runs of eight columns to opaque, clear or leaves it, as in drawn sprites, so
// that whole vector blocks of one alpha occur.
inline void MakeAlphaRuns(Surface& s, uint32_t format) {
    const Field a = LayoutOf(format).a;
    if (a.bits == 0)
        return;
    const uint32_t field = ((1u << a.bits) - 1) << a.shift;
    for (uint32_t y = 0; y < s.Height(); ++y)
        for (uint32_t x = 0; x < s.Width(); ++x) {
            const uint32_t kind = (x / 8 + y) % 3;
            if (kind < 2)
                s.Set(x, y, (s.Get(x, y) & ~field) | (kind == 0 ? field : 0));
        }
}

inline uint32_t SpanWord(uint32_t x, uint32_t y) { return (y << 16) | x; }

} // namespace vx_blit_test
