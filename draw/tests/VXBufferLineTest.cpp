// Lines of the pixel buffer against a reference walker: every slope, thickness and depth, clipped and
// unclipped, comparing every byte of the pixel memory (row padding included).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"

namespace {

// No byte of kColor equals this value, so a written byte can be told from an untouched one.
constexpr uint8_t kBackground = 0xA5;
// Four different bytes, so a wrong byte order or pixel size shows up in the comparison.
constexpr uint32_t kColor = 0x12345678;

struct Depth {
    const char* name;
    cVXBufferColorType type;
};

const Depth kDepths[] = {
    {"8", {cVXBufferColorType::kColorTypeA8, 8}},
    {"16", {cVXBufferColorType::kColorTypeRGB565, 16}},
    {"24", {cVXBufferColorType::kColorTypeXRGB8888, 24}},
    {"32", {cVXBufferColorType::kColorTypeARGB8888, 32}},
};

// Fills the whole stride times height, because the comparison also covers the padding at the end
// of each row. EXPECT is used since the ASSERT macros need a function that returns void.
cKJAutoRefCount<cVXBuffer> MakeBuffer(int32_t width, int32_t height, cVXBufferColorType type) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(static_cast<uint32_t>(width), static_cast<uint32_t>(height), type));
    std::memset(buffer->GetColorSurfaceBits(), kBackground,
                static_cast<size_t>(buffer->GetColorSurfaceStride()) * buffer->Height());
    return buffer;
}

// The expected picture: the background with the reference line's pixels written in the buffer's own
// pixel size.
class Expected {
public:
    // The stride comes from the buffer under test, so pixels and padding fall at the same offsets
    // in both memories.
    Expected(int32_t width, int32_t height, int32_t bytes, int32_t stride)
        : mWidth(width), mHeight(height), mBytes(bytes), mStride(stride),
          mMemory(static_cast<size_t>(stride) * height, kBackground) {}

    void Plot(int32_t x, int32_t y) {
        // Returns before the write, so a wrong reference point is reported and does not touch
        // memory outside the vector.
        ASSERT_TRUE(x >= 0 && y >= 0 && x < mWidth && y < mHeight) << x << "," << y;
        for (int32_t i = 0; i < mBytes; ++i) {
            // Low byte first: a 16-bit pixel becomes 78 56 and a 24-bit one 78 56 34, with the top
            // byte dropped.
            mMemory[static_cast<size_t>(y) * mStride + static_cast<size_t>(x) * mBytes + i] =
                static_cast<uint8_t>(kColor >> (8 * i));
        }
    }
    // A block cut to the buffer.
    void Block(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        // Right and bottom are exclusive. The cut matters for thick lines walking left or up,
        // whose block can start at a negative coordinate.
        for (int32_t y = std::max(top, 0); y < std::min(bottom, mHeight); ++y) {
            for (int32_t x = std::max(left, 0); x < std::min(right, mWidth); ++x) {
                Plot(x, y);
            }
        }
    }
    const std::vector<uint8_t>& Memory() const { return mMemory; }
    int32_t Bytes() const { return mBytes; }

private:
    int32_t mWidth, mHeight, mBytes, mStride;
    std::vector<uint8_t> mMemory;
};

// Gives one bit for each side the point lies beyond: 1 above, 2 below, 4 left, 8 right. Zero means
// inside, with maxX and maxY still counted as inside.
int Code(int64_t x, int64_t y, int64_t maxX, int64_t maxY) {
    return (y < 0 ? 1 : y > maxY ? 2 : 0) | (x < 0 ? 4 : x > maxX ? 8 : 0);
}

// The segment cut to (0, 0, maxX, maxY) inclusive, crossings with truncating division; false when it
// misses.
bool ReferenceClip(int64_t& x1, int64_t& y1, int64_t& x2, int64_t& y2, int64_t maxX, int64_t maxY) {
    for (;;) {
        const int c1 = Code(x1, y1, maxX, maxY);
        const int c2 = Code(x2, y2, maxX, maxY);
        if ((c1 | c2) == 0) {
            return true;
        }
        // A shared bit puts both ends beyond the same side, so no part can be visible. It also
        // keeps the divisions below from dividing by zero: an end beyond a side that the other end
        // is not beyond must differ from it in that coordinate.
        if ((c1 & c2) != 0) {
            return false;
        }
        // One end is moved to one border per pass. Later crossings start from the already
        // truncated point, so the order of ends and sides affects the rounding and is part of the
        // rule being tested.
        const int c = c1 != 0 ? c1 : c2;
        int64_t x = 0;
        int64_t y = 0;
        if (c & 1) {
            // Coordinate differences can come close to 2^32, so their product may not fit in 64
            // bits and is formed in 128.
            x = x1 + static_cast<int64_t>(static_cast<__int128>(x2 - x1) * (0 - y1) / (y2 - y1));
        } else if (c & 2) {
            x = x1 + static_cast<int64_t>(static_cast<__int128>(x2 - x1) * (maxY - y1) / (y2 - y1));
            y = maxY;
        } else if (c & 8) {
            y = y1 + static_cast<int64_t>(static_cast<__int128>(y2 - y1) * (maxX - x1) / (x2 - x1));
            x = maxX;
        } else {
            y = y1 + static_cast<int64_t>(static_cast<__int128>(y2 - y1) * (0 - x1) / (x2 - x1));
        }
        (c == c1 ? x1 : x2) = x;
        (c == c1 ? y1 : y2) = y;
    }
}

// The line as the buffer must draw it. The diagonal walk is written in closed form: along the major
// axis, point i lies floor((2 i minor + major) / (2 major)) steps along the minor axis, which is the
// walk whose zero decision takes the diagonal step.
void ReferenceLine(Expected& expected, int32_t width, int32_t height, int64_t x1, int64_t y1, int64_t x2,
                   int64_t y2, int32_t t) {
    // The limits leave room for the thickness: with width 20 and t 3 the last start column is 17,
    // which covers 17 to 19.
    if (!ReferenceClip(x1, y1, x2, y2, width - t, height - t)) {
        return;
    }
    const auto ax = static_cast<int32_t>(x1), ay = static_cast<int32_t>(y1);
    const auto bx = static_cast<int32_t>(x2), by = static_cast<int32_t>(y2);
    // Straight lines are fills, and fills of 24-bit buffers write nothing.
    if ((ay == by || ax == bx) && expected.Bytes() == 3) {
        return;
    }
    if (ay == by) {
        // The end point belongs to the line while the block's right side is exclusive, hence the +
        // 1.
        expected.Block(std::min(ax, bx), ay, std::max(ax, bx) + 1, ay + t);
        return;
    }
    if (ax == bx) {
        expected.Block(ax, std::min(ay, by), ax + t, std::max(ay, by) + 1);
        return;
    }
    const int32_t dx = std::abs(bx - ax), dy = std::abs(by - ay);
    const int32_t sx = bx > ax ? 1 : -1, sy = by > ay ? 1 : -1;
    const int32_t major = std::max(dx, dy), minor = std::min(dx, dy);
    for (int32_t i = 0; i <= major; ++i) {
        // For (0, 0) to (3, 1), major is 3 and minor 1, so i = 0 to 3 gives 3/6, 5/6, 7/6 and 9/6,
        // that is 0, 0, 1, 1. Major cannot be zero here, as straight lines have already returned.
        const int32_t along = (2 * i * minor + major) / (2 * major);
        const int32_t x = ax + sx * (dx >= dy ? i : along);
        const int32_t y = ay + sy * (dx >= dy ? along : i);
        if (t == 1) {
            expected.Plot(x, y);
        } else {
            // The block trails on the side the walk heads to: moving left with t 3 at x 10 it
            // covers 8 to 10, moving right 10 to 12.
            const int32_t left = sx < 0 ? x - t + 1 : x;
            const int32_t top = sy < 0 ? y - t + 1 : y;
            expected.Block(left, top, left + t, top + t);
        }
    }
}

// Draws the line on a fresh buffer and compares all of its memory with the reference.
void ExpectLine(const Depth& depth, int32_t width, int32_t height, int32_t x1, int32_t y1, int32_t x2,
                int32_t y2, int32_t t) {
    auto buffer = MakeBuffer(width, height, depth.type);
    // DrawLine must report success even when clipping leaves nothing to draw.
    ASSERT_TRUE(buffer->DrawLine(x1, y1, x2, y2, kColor, t));
    Expected expected(width, height, static_cast<int32_t>(buffer->GetBytesPerPixel()),
                      buffer->GetColorSurfaceStride());
    ReferenceLine(expected, width, height, x1, y1, x2, y2, t);
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    const std::vector<uint8_t> actual(bits, bits + expected.Memory().size());
    // Comparing inside EXPECT_TRUE keeps a failure to one line naming the case instead of a dump
    // of both vectors.
    EXPECT_TRUE(actual == expected.Memory()) << "depth " << depth.name << " line (" << x1 << ", " << y1
                                             << ") - (" << x2 << ", " << y2 << ") t " << t;
}

TEST(VXBufferLine, CasesOfTheBufferClippingRule) {
    // (buffer side, line, thickness, rectangle that must hold the colour and nothing else)
    struct Case {
        const char* name;
        int32_t side, x1, y1, x2, y2, t;
        std::vector<std::pair<int32_t, int32_t>> pixels;
        cKJRect filled;
    };
    // In the third case side 10 and thickness 3 limit coordinates to 7, so the end at 9 is cut to
    // 7 and columns 0 to 7 are filled. The last case pins the tie rounding by hand, independently
    // of the reference walker.
    const Case cases[] = {
        {"thin horizontal", 20, 0, 0, 9, 0, 1, {}, {0, 0, 10, 1}},
        {"thick leftward horizontal", 20, 9, 0, 0, 0, 3, {}, {0, 0, 10, 3}},
        {"cut to the thickness", 10, 9, 0, 0, 0, 3, {}, {0, 0, 8, 3}},
        {"shallow diagonal", 20, 0, 0, 3, 1, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = MakeBuffer(c.side, c.side, {cVXBufferColorType::kColorTypeRGB565, 16});
        ASSERT_TRUE(buffer->DrawLine(c.x1, c.y1, c.x2, c.y2, 0x7E0, c.t));
        for (int32_t y = 0; y < c.side; ++y) {
            for (int32_t x = 0; x < c.side; ++x) {
                const bool listed =
                    std::find(c.pixels.begin(), c.pixels.end(), std::make_pair(x, y)) != c.pixels.end();
                const bool inside =
                    x >= c.filled.left && x < c.filled.right && y >= c.filled.top && y < c.filled.bottom;
                // Comparing the two truth values catches missing pixels as well as stray ones.
                EXPECT_EQ(buffer->GetPixel(x, y) == 0x7E0, listed || inside) << x << "," << y;
            }
        }
    }
}

TEST(VXBufferLine, EverySlopeThicknessAndDepthMatchesTheReferenceWalker) {
    constexpr int32_t kWidth = 23;
    constexpr int32_t kHeight = 17;
    for (const Depth& depth : kDepths) {
        for (int32_t t = 1; t <= 4; ++t) {
            // Ends stay within the limits for this thickness, so no line here is clipped and a
            // failure points at the walk itself.
            const int32_t maxX = kWidth - t;
            const int32_t maxY = kHeight - t;
            const int32_t cx = maxX / 2;
            const int32_t cy = maxY / 2;
            // Every point of the border of the reachable area, seen from the middle and towards it.
            for (int32_t x = 0; x <= maxX; ++x) {
                for (int32_t y = 0; y <= maxY; ++y) {
                    if (x != 0 && y != 0 && x != maxX && y != maxY) {
                        continue;
                    }
                    ExpectLine(depth, kWidth, kHeight, cx, cy, x, y, t);
                    // The reverse direction is a separate case, since the side a thick line grows
                    // to and the rounding of ties depend on where the walk starts.
                    ExpectLine(depth, kWidth, kHeight, x, y, cx, cy, t);
                }
            }
        }
    }
}

TEST(VXBufferLine, ClippedLinesMatchTheReferenceAndStayInside) {
    // A fixed seed repeats the same generator sequence on each run. The coordinates reach well
    // past the 21 by 14 buffer on all sides, so lines may miss it, cross it or end inside it.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int32_t> coordinate(-60, 80);
    std::uniform_int_distribution<int32_t> thickness(1, 6);
    for (const Depth& depth : kDepths) {
        for (int i = 0; i < 600; ++i) {
            ExpectLine(depth, 21, 14, coordinate(random), coordinate(random), coordinate(random),
                       coordinate(random), thickness(random));
        }
        // Extreme coordinates do not overflow the crossing arithmetic.
        ExpectLine(depth, 21, 14, -2147483647, -2147483647, 2147483647, 2147483647, 1);
        // Nearly flat: the cuts leave (19, 1) to (0, 1), so this slanted line ends as a horizontal
        // fill of rows 1 and 2, and at 24 bits as nothing.
        ExpectLine(depth, 21, 14, 2147483647, -5, -2147483647, 9, 2);
    }
}

TEST(VXBufferLine, ThicknessesThatCannotFitDrawNothing) {
    for (const Depth& depth : kDepths) {
        SCOPED_TRACE(depth.name);
        auto buffer = MakeBuffer(4, 6, depth.type);
        const std::vector<uint8_t> before(static_cast<const uint8_t*>(buffer->GetColorSurfaceBits()),
                                          static_cast<const uint8_t*>(buffer->GetColorSurfaceBits()) +
                                              buffer->GetColorSurfaceStride() * 6);
        const uint32_t changes = buffer->GetChangeCounter();
        // In a buffer 4 wide and 6 high, 5 is too thick for the width alone and 7 for both sides.
        // Each value is tried on a diagonal, a horizontal and a vertical line, since straight
        // lines are drawn as fills.
        for (int32_t t : {0, -1, 5, 7}) {
            EXPECT_TRUE(buffer->DrawLine(0, 0, 3, 5, kColor, t));
            EXPECT_TRUE(buffer->DrawLine(0, 2, 3, 2, kColor, t));
            EXPECT_TRUE(buffer->DrawLine(1, 0, 1, 5, kColor, t));
        }
        EXPECT_EQ(std::memcmp(before.data(), buffer->GetColorSurfaceBits(), before.size()), 0);
        // A call that draws nothing must not count as a change either.
        EXPECT_EQ(buffer->GetChangeCounter(), changes);
    }
}

} // namespace
