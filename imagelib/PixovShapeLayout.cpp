/*
 * Converts pixel data between plain row order and several tiled or bit-interleaved orders, in both
 * directions. ReorderPixels picks the method from the base variant and depth: base 6 goes to the
 * SHAPE_ functions, base 5 to a pixel loop over the GC tile offsets, bases 2 and 8 to cTwiddleMap,
 * and the rest is a plain byte copy. At 4 and 8 bits the SHAPE_ functions stage one page at a time
 * through ConvertPages, while at 16 bits they compute an offset for each pixel. Both directions
 * share one mapping and only swap the roles of source and destination, so changing a table or an
 * offset formula changes reading and writing together.
 */
#include "imagelib/PixovShape.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Console pixel orders. Every function only rearranges bytes, nibbles or 16-bit units, and never reads or
// writes outside the width x height image it is given: stored layouts that would need more room than the
// image (pages cut by the right edge) lose the part outside.

namespace {

// Entry k is the linear position, inside a group of four 16-byte rows, of stored byte k: row is
// value / 16, column is value % 16. Entry 1 is 36, so stored byte 1 comes from row 2, column 4.
// Each value 0 to 63 occurs once, which is what makes the conversion reversible.
constexpr uint8_t kGroupTable8[64] = {
    0,  36, 8,  44, 1,  37, 9,  45, 2,  38, 10, 46, 3,  39, 11, 47, 4,  32, 12, 40, 5,  33,
    13, 41, 6,  34, 14, 42, 7,  35, 15, 43, 16, 52, 24, 60, 17, 53, 25, 61, 18, 54, 26, 62,
    19, 55, 27, 63, 20, 48, 28, 56, 21, 49, 29, 57, 22, 50, 30, 58, 23, 51, 31, 59};

// The same idea counted in nibbles: entry m names the linear nibble, 0 to 127, that stored nibble
// m holds. Each value must stay present exactly once, or RBlockConv4to32 could not undo
// WBlockConv4to32.
constexpr uint8_t kGroupTable4[128] = {
    0,  68, 8,  76,  16, 84,  24, 92,  1,  69, 9,  77,  17, 85,  25, 93,  2,  70, 10, 78,  18, 86,
    26, 94, 3,  71,  11, 79,  19, 87,  27, 95, 4,  64,  12, 72,  20, 80,  28, 88, 5,  65,  13, 73,
    21, 81, 29, 89,  6,  66,  14, 74,  22, 82, 30, 90,  7,  67,  15, 75,  23, 83, 31, 91,  32, 100,
    40, 108, 48, 116, 56, 124, 33, 101, 41, 109, 49, 117, 57, 125, 34, 102, 42, 110, 50, 118, 58, 126,
    35, 103, 43, 111, 51, 119, 59, 127, 36, 96, 44, 104, 52, 112, 60, 120, 37, 97, 45, 105, 53, 113,
    61, 121, 38, 98, 46, 106, 54, 114, 62, 122, 39, 99, 47, 107, 55, 115, 63, 123};

// Block numbers of a 32-bit page by position, eight blocks to a row. Block4Destination searches it
// backwards, from number to position.
constexpr uint8_t kPageArrangement32[32] = {0, 1,  4,  5,  16, 17, 20, 21, 2,  3,  6,  7,  18, 19, 22, 23,
                                            8, 9, 12, 13, 24, 25, 28, 29, 10, 11, 14, 15, 26, 27, 30, 31};

// Block numbers of a 4-bit page by position, four blocks to a row and eight rows.
constexpr uint8_t kBlockNumbering4[32] = {0,  2,  8,  10, 1,  3,  9,  11, 4,  6,  12, 14, 5,  7,  13, 15,
                                          16, 18, 24, 26, 17, 19, 25, 27, 20, 22, 28, 30, 21, 23, 29, 31};

// A 32-bit page is 256 x 32 = 8192 bytes, the same as an 8-bit page of 128 x 64 bytes and a 4-bit
// page of 64 x 128 bytes, so a full page converts without loss.
constexpr int32_t kPage32RowBytes = 256;
constexpr int32_t kPage32Rows = 32;

// Odd groups swap the two 16-byte halves of each 32-byte stored row, which is what flipping bit 4
// of k does. Stored byte 0 is linear byte 0 in group 0 but entry 16, linear byte 4, in group 1.
int32_t Table8(int32_t group, int32_t k) {
    return (group & 1) == 0 ? kGroupTable8[k] : kGroupTable8[k ^ 16];
}

// The half-row swap of Table8 in nibbles: 16 bytes are 32 nibbles, hence bit 5.
int32_t Table4(int32_t group, int32_t m) {
    return (group & 1) == 0 ? kGroupTable4[m] : kGroupTable4[m ^ 32];
}

// Only the parity of n matters here, an even n being the low nibble; the caller has already turned
// n into the byte offset.
uint8_t GetNibble(const uint8_t* bytes, int32_t offset, int32_t n) {
    const uint8_t b = bytes[offset];
    return (n & 1) == 0 ? b & 0x0F : b >> 4;
}

// Keeps the other nibble of the byte. The value must be at most 15, because the low-nibble case
// ORs it in without masking.
void PutNibble(uint8_t* bytes, int32_t offset, int32_t n, uint8_t value) {
    uint8_t& b = bytes[offset];
    b = (n & 1) == 0 ? static_cast<uint8_t>((b & 0xF0) | value) : static_cast<uint8_t>((b & 0x0F) | value << 4);
}

// Position of a 4-bit page's block (row r, column c) in the 32-bit page.
int32_t Block4Destination(int32_t r, int32_t c) {
    // Both tables hold each number 0 to 31 once, so the search succeeds for r in 0 to 7 and c in 0
    // to 3. The net effect is a transposition: block (r, c) lands in block row c, block column r.
    // Block (0, 1) has number 2, found at position 8, which gives byte 2048; block (1, 0) has
    // number 1 and gives byte 32.
    const int32_t number = kBlockNumbering4[r * 4 + c];
    const int32_t position =
        static_cast<int32_t>(std::find(std::begin(kPageArrangement32), std::end(kPageArrangement32), number) -
                             std::begin(kPageArrangement32));
    return (position / 8) * 8 * kPage32RowBytes + (position % 8) * 32;
}

// Page geometry of the variant-6 swizzles.
struct sPages {
    int32_t across;
    int32_t down;
    int32_t sourceRowBytes;   // bytes of one page row taken from the image
    int32_t sourceRows;       // rows of one page taken from the image
    int32_t storedRowBytes;   // bytes of one stored row taken from the 32-bit page
    int32_t storedRows;       // stored rows of one page
    int32_t pageWidthBytes;   // image bytes across one page
    int32_t pageHeight;       // image rows in one page
};

// Two image rows of 8-bit pixels share one stored row, so stored rows are twice as wide and half
// as many. A side that fits in one page uses its real size, while a longer side is counted in full
// pages. For 64 x 32 this gives 16 stored rows of 128 bytes, the same 2048 bytes as the image.
sPages Pages8(int32_t width, int32_t height) {
    sPages p{};
    p.across = (width + 127) / 128;
    p.down = (height + 63) / 64;
    p.sourceRowBytes = p.across == 1 ? width : 128;
    p.storedRowBytes = p.across == 1 ? 2 * width : 256;
    p.sourceRows = p.down == 1 ? height : 64;
    p.storedRows = p.down == 1 ? height / 2 : 32;
    p.pageWidthBytes = 128;
    p.pageHeight = 64;
    return p;
}

// Because Block4Destination transposes the blocks, the stored row count follows the width and the
// stored row length follows the height. For 64 x 32 the image has 32 bytes a row, and the stored
// form is 64 / 4 = 16 rows of 2 * 32 = 64 bytes, 1024 bytes either way.
sPages Pages4(int32_t width, int32_t height) {
    sPages p{};
    p.across = (width + 127) / 128;
    p.down = (height + 127) / 128;
    p.sourceRowBytes = p.across == 1 ? width / 2 : 64;
    p.storedRows = p.across == 1 ? width / 4 : 32;
    p.sourceRows = p.down == 1 ? height : 128;
    p.storedRowBytes = p.down == 1 ? 2 * height : 256;
    p.pageWidthBytes = 64;
    p.pageHeight = 128;
    return p;
}

using PageConversion = void (*)(int32_t, int32_t, const uint8_t*, uint8_t*);

// Runs the page conversion over the image; `toStored` chooses the direction.
void ConvertPages(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t imageRowBytes,
                  const sPages& pages, bool toStored, PageConversion write, PageConversion read, int32_t pageWidth,
                  int32_t pageHeight) {
    // The row size needs its own test: a 4-bit image of width 1 has width / 2 = 0 bytes a row, and
    // nothing is written for it.
    if (width <= 0 || height <= 0 || imageRowBytes <= 0) {
        return;
    }
    const uint64_t imageBytes = uint64_t{static_cast<uint32_t>(imageRowBytes)} * static_cast<uint32_t>(height);
    // Stored pages lie side by side, so one stored line runs through all pages across. A
    // 256-pixel-wide 8-bit image has two pages and a stored line of 512 bytes.
    const int64_t storedLine = int64_t{pages.across} * pages.storedRowBytes;
    std::vector<uint8_t> linearPage(static_cast<size_t>(pages.pageWidthBytes) * pages.pageHeight);
    std::vector<uint8_t> storedPage(static_cast<size_t>(kPage32RowBytes) * kPage32Rows);
    for (int32_t py = 0; py < pages.down; ++py) {
        for (int32_t px = 0; px < pages.across; ++px) {
            const int64_t imageX = int64_t{px} * pages.pageWidthBytes;
            const int64_t imageY = int64_t{py} * pages.pageHeight;
            const int64_t storedX = int64_t{px} * pages.storedRowBytes;
            const int64_t storedY = int64_t{py} * pages.storedRows;
            // Both scratch pages are reused, so they are cleared each time; otherwise the
            // uncovered part of a partial page would carry bytes over from the page before.
            std::fill(linearPage.begin(), linearPage.end(), 0);
            std::fill(storedPage.begin(), storedPage.end(), 0);
            if (toStored) {
                for (int32_t row = 0; row < pages.sourceRows && imageY + row < height; ++row) {
                    // The last page across takes only what is left of the row: at 8 bits and width
                    // 200, page 1 gets 200 - 128 = 72 bytes.
                    const int64_t bytes = std::min<int64_t>(pages.sourceRowBytes, imageRowBytes - imageX);
                    if (bytes > 0) {
                        std::memcpy(&linearPage[static_cast<size_t>(row) * pages.pageWidthBytes],
                                    source + (imageY + row) * imageRowBytes + imageX, static_cast<size_t>(bytes));
                    }
                }
                write(pageWidth, pageHeight, linearPage.data(), storedPage.data());
                for (int32_t row = 0; row < pages.storedRows; ++row) {
                    const int64_t at = (storedY + row) * storedLine + storedX;
                    // Clips against the end of the whole image buffer, not the row, since stored
                    // lines do not match image rows. The count turns zero or negative for rows
                    // wholly past the end, and they are skipped.
                    const int64_t bytes = std::min<int64_t>(pages.storedRowBytes, static_cast<int64_t>(imageBytes) - at);
                    if (bytes > 0) {
                        std::memcpy(destination + at, &storedPage[static_cast<size_t>(row) * kPage32RowBytes],
                                    static_cast<size_t>(bytes));
                    }
                }
            } else {
                // Mirror of the branch above. Stored bytes past the end of the image are not read
                // and stay zero in the scratch page, so pixels that would come from them are
                // written as zero.
                for (int32_t row = 0; row < pages.storedRows; ++row) {
                    const int64_t at = (storedY + row) * storedLine + storedX;
                    const int64_t bytes = std::min<int64_t>(pages.storedRowBytes, static_cast<int64_t>(imageBytes) - at);
                    if (bytes > 0) {
                        std::memcpy(&storedPage[static_cast<size_t>(row) * kPage32RowBytes], source + at,
                                    static_cast<size_t>(bytes));
                    }
                }
                read(pageWidth, pageHeight, storedPage.data(), linearPage.data());
                for (int32_t row = 0; row < pages.sourceRows && imageY + row < height; ++row) {
                    const int64_t bytes = std::min<int64_t>(pages.sourceRowBytes, imageRowBytes - imageX);
                    if (bytes > 0) {
                        std::memcpy(destination + (imageY + row) * imageRowBytes + imageX,
                                    &linearPage[static_cast<size_t>(row) * pages.pageWidthBytes],
                                    static_cast<size_t>(bytes));
                    }
                }
            }
        }
    }
}

} // namespace

// Converts one 16 x 16 byte block, with a linear pitch of 128, into eight stored rows of 32 bytes
// with a pitch of 256. Each group g turns four linear rows into two stored ones. For g = 1 and k =
// 33, Table8 reads entry 49, which is 48, so the byte at (4 + 3) * 128 = 896 goes to (2 + 1) * 256
// + 1 = 769.
void WBlockConv8to32(const uint8_t* source, uint8_t* destination) {
    for (int32_t g = 0; g < 4; ++g) {
        for (int32_t k = 0; k < 64; ++k) {
            const int32_t t = Table8(g, k);
            destination[(2 * g + k / 32) * kPage32RowBytes + k % 32] = source[(4 * g + t / 16) * 128 + t % 16];
        }
    }
}

// Uses the same index pair as WBlockConv8to32 with the two sides exchanged; the two must be
// changed together.
void RBlockConv8to32(const uint8_t* source, uint8_t* destination) {
    for (int32_t g = 0; g < 4; ++g) {
        for (int32_t k = 0; k < 64; ++k) {
            const int32_t t = Table8(g, k);
            destination[(4 * g + t / 16) * 128 + t % 16] = source[(2 * g + k / 32) * kPage32RowBytes + k % 32];
        }
    }
}

// A page is four rows of eight blocks. A block row takes 2048 bytes on both sides (16 rows of 128,
// or 8 rows of 256), but a block is 16 bytes wide in the linear page and 32 in the stored one. The
// size arguments are ignored because the page size is fixed.
void WPageConv8to32(int32_t, int32_t, const uint8_t* source, uint8_t* destination) {
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 8; ++c) {
            WBlockConv8to32(source + r * 16 * 128 + c * 16, destination + r * 2048 + c * 32);
        }
    }
}

void RPageConv8to32(int32_t, int32_t, const uint8_t* source, uint8_t* destination) {
    for (int32_t r = 0; r < 4; ++r) {
        for (int32_t c = 0; c < 8; ++c) {
            RBlockConv8to32(source + r * 2048 + c * 32, destination + r * 16 * 128 + c * 16);
        }
    }
}

// The block is 32 pixels, or 16 bytes, wide and 16 rows high. For g = 0 and m = 1, Table4 gives
// nibble 68, which is the low half of byte 34 at row 2, column 2, so the source offset is 2 * 64 +
// 2 = 130; it goes to the high half of stored byte 0.
void WBlockConv4to32(const uint8_t* source, uint8_t* destination) {
    for (int32_t g = 0; g < 4; ++g) {
        for (int32_t m = 0; m < 128; ++m) {
            const int32_t n = Table4(g, m);
            const int32_t from = (4 * g + (n / 2) / 16) * 64 + (n / 2) % 16;
            const int32_t to = (2 * g + (m / 2) / 32) * kPage32RowBytes + (m / 2) % 32;
            PutNibble(destination, to, m, GetNibble(source, from, n));
        }
    }
}

// PutNibble takes n for the target and m for the source here, the reverse of WBlockConv4to32,
// since the parity has to belong to the side being addressed.
void RBlockConv4to32(const uint8_t* source, uint8_t* destination) {
    for (int32_t g = 0; g < 4; ++g) {
        for (int32_t m = 0; m < 128; ++m) {
            const int32_t n = Table4(g, m);
            const int32_t to = (4 * g + (n / 2) / 16) * 64 + (n / 2) % 16;
            const int32_t from = (2 * g + (m / 2) / 32) * kPage32RowBytes + (m / 2) % 32;
            PutNibble(destination, to, n, GetNibble(source, from, m));
        }
    }
}

// Unlike the 8-bit page, the blocks change places as well: the linear side is walked in row order
// and Block4Destination gives the stored place.
void WPageConv4to32(int32_t, int32_t, const uint8_t* source, uint8_t* destination) {
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
            WBlockConv4to32(source + r * 16 * 64 + c * 16, destination + Block4Destination(r, c));
        }
    }
}

void RPageConv4to32(int32_t, int32_t, const uint8_t* source, uint8_t* destination) {
    for (int32_t r = 0; r < 8; ++r) {
        for (int32_t c = 0; c < 4; ++c) {
            RBlockConv4to32(source + Block4Destination(r, c), destination + r * 16 * 64 + c * 16);
        }
    }
}

void SHAPE_swizzle8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
    ConvertPages(source, destination, width, height, width, Pages8(width, height), true, WPageConv8to32,
                 RPageConv8to32, 128, 64);
}

void SHAPE_unswizzle8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
    ConvertPages(source, destination, width, height, width, Pages8(width, height), false, WPageConv8to32,
                 RPageConv8to32, 128, 64);
}

// Two pixels share a byte, so the row size is width / 2, and an odd last pixel is not carried
// over.
void SHAPE_swizzle4(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
    ConvertPages(source, destination, width, height, width / 2, Pages4(width, height), true, WPageConv4to32,
                 RPageConv4to32, 128, 128);
}

void SHAPE_unswizzle4(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
    ConvertPages(source, destination, width, height, width / 2, Pages4(width, height), false, WPageConv4to32,
                 RPageConv4to32, 128, 128);
}

namespace {

// Byte offset of a 16-bit pixel, counted in 4-byte slots that hold two pixels each. Bit 3 of x
// picks the half of the slot, bits 4 and 5 of x move down by 8 rows a step, and bits 3 to 5 of y
// move right. For x = 25, y = 10, width 64 the slot is 8 + 1 + 64 * (2 + 8) = 649, and the offset
// is 649 * 4 + 2 = 2598.
int64_t Swizzle16Offset(int32_t x, int32_t y, int32_t width) {
    // Narrow images have no room for this pattern and use one slot for each pixel in row order.
    if (width < 16) {
        return 4 * (int64_t{width} * y + x);
    }
    const int64_t slot = (x & ~63) + (y & 0x38) + (x & 7) +
                         int64_t{width} * (32 * (y >> 6) + (y & 7) + ((x >> 1) & 0x18));
    return 4 * slot + ((x & 8) != 0 ? 2 : 0);
}

int32_t Move16(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, bool toStored) {
    if (width <= 0 || height <= 0) {
        return 1;
    }
    const int64_t bytes = int64_t{width} * height * 2;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int64_t stored = Swizzle16Offset(x, y, width);
            const int64_t linear = (int64_t{y} * width + x) * 2;
            // A pixel whose stored place passes the end of the image is skipped in both
            // directions, and its destination bytes keep what they held before. The result is 1
            // regardless.
            if (stored + 2 > bytes) {
                continue;
            }
            if (toStored) {
                std::memcpy(destination + stored, source + linear, 2);
            } else {
                std::memcpy(destination + linear, source + stored, 2);
            }
        }
    }
    return 1;
}

} // namespace

int32_t SHAPE_swizzle16(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
    return Move16(source, destination, width, height, true);
}

int32_t SHAPE_unswizzle16(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height) {
    return Move16(source, destination, width, height, false);
}

// Exchanges entries 8 to 15 with 16 to 23 in each run of 32 by flipping bits 3 and 4: 41 has
// remainder 9 and becomes 49. Applying it twice gives the index back, so one function serves both
// directions.
int32_t SHPcsmindex(int32_t index) {
    const int32_t r = index & 31;
    return r >= 8 && r <= 23 ? index ^ 0x18 : index;
}

// Gives the entry count that covers the places SHPcsmindex moves entries to. With 10 entries, 8
// and 9 move to 16 and 17, so 18 are needed; with 20, entries 8 to 15 fill 16 to 23, so 24 are.
// Remainders below 8 or above 23 leave the count as it is.
int32_t SHPRcsmsize(int32_t count) {
    const int32_t r = count % 32;
    if (r >= 8 && r <= 15) {
        return count + 8;
    }
    if (r >= 16 && r <= 23) {
        return count / 32 * 32 + 24;
    }
    return count;
}

int32_t SHPWcsmsize(int32_t count) {
    return SHPRcsmsize(count);
}

// Rounds the size up to whole tiles of the GC offset functions: 8 x 8 at 4 bits, 8 x 4 at 8 bits,
// 4 x 4 otherwise. A width of 13 at 8 bits becomes (13 + 7) / 8 * 8 = 16. An unlisted depth, 24
// included, yields 0 x 0.
void RetGSHSwizzleWidthHeight(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height, int32_t bits) {
    const auto up = [](int32_t v, int32_t m) { return (v + m - 1) / m * m; };
    switch (bits) {
    case 4:
        *outWidth = up(width, 8);
        *outHeight = up(height, 8);
        break;
    case 8:
        *outWidth = up(width, 8);
        *outHeight = up(height, 4);
        break;
    case 15:
    case 16:
    case 32:
        *outWidth = up(width, 4);
        *outHeight = up(height, 4);
        break;
    default:
        *outWidth = 0;
        *outHeight = 0;
        break;
    }
}

// An unlisted depth, including 32, returns the size unchanged here, where RetGSHSwizzleWidthHeight
// returns zeros.
void RetSSHSwizzleWidthHeight(int32_t* outWidth, int32_t* outHeight, int32_t width, int32_t height, int32_t bits) {
    const auto up = [](int32_t v, int32_t m) { return (v + m - 1) / m * m; };
    switch (bits) {
    case 4:
        *outWidth = up(width, 32);
        *outHeight = up(height, 32);
        break;
    case 8:
    case 15:
    case 16:
        *outWidth = up(width, 16);
        *outHeight = up(height, 16);
        break;
    default:
        *outWidth = width;
        *outHeight = height;
        break;
    }
}

// Takes a stored position and returns the linear pixel index it holds. The bits of the place are
// dealt out from the lowest, one to x and then one to y, and once one side has enough bits the
// rest go to the other. In an 8 x 4 image, (5, 1) is place 13, binary 1101, which deals out to x =
// 3, y = 2 and returns 19. The mapping is one to one only when both sides are powers of two.
int32_t SHPWtwiddleXSH(int32_t x, int32_t y, int32_t width, int32_t height) {
    const uint32_t place = static_cast<uint32_t>(x) + static_cast<uint32_t>(y) * static_cast<uint32_t>(width);
    uint32_t px = 0;
    uint32_t py = 0;
    int32_t bit = 0;
    for (int32_t k = 0; k < 31; ++k) {
        const bool xTakes = (int64_t{1} << k) < width;
        const bool yTakes = (int64_t{1} << k) < height;
        if (!xTakes && !yTakes) {
            break;
        }
        if (xTakes) {
            px |= ((place >> bit++) & 1u) << k;
        }
        if (yTakes) {
            py |= ((place >> bit++) & 1u) << k;
        }
    }
    return static_cast<int32_t>(px + py * static_cast<uint32_t>(width));
}

int32_t SHPRtwiddleXSH(int32_t x, int32_t y, int32_t width, int32_t height) {
    return SHPWtwiddleXSH(x, y, width, height);
}

// Returns the offset of the first two bytes only: a 4 x 4 tile takes 64 bytes, and the other two
// bytes lie 32 further on, as ReorderPixels does. For x = 5, y = 6, width 8 the tile is 1 + 1 * 2
// = 3, and the offset is 192 + 16 + 2 = 210. The tile count per row is rounded up, so a partial
// last tile still takes a full one.
int32_t GC_SHPCMN_TwiddleGetPixelOffset32(int32_t x, int32_t y, int32_t width) {
    const int32_t tile = (x >> 2) + (y >> 2) * ((width + 3) >> 2);
    return tile * 64 + (y & 3) * 8 + (x & 3) * 2;
}

int32_t GC_SHPCMN_TwiddleGetPixelOffset16(int32_t x, int32_t y, int32_t width) {
    const int32_t tile = (x >> 2) + (y >> 2) * ((width + 3) >> 2);
    return tile * 32 + (y & 3) * 8 + (x & 3) * 2;
}

int32_t GC_SHPCMN_TwiddleGetPixelOffset8(int32_t x, int32_t y, int32_t width) {
    const int32_t tile = (x >> 3) + (y >> 2) * ((width + 7) >> 3);
    return tile * 32 + (y & 3) * 8 + (x & 7);
}

// This is a byte offset, so x = 4 and x = 5 give the same result; the caller has to deal with the
// nibble.
int32_t GC_SHPCMN_TwiddleGetPixelOffset4(int32_t x, int32_t y, int32_t width) {
    const int32_t tile = (x >> 3) + (y >> 3) * ((width + 7) >> 3);
    return tile * 32 + (y & 7) * 4 + ((x >> 1) & 3);
}

int32_t SHPWtwiddleGC(int32_t x, int32_t y, int32_t width, int32_t bits) {
    switch (bits) {
    case 4:
        return GC_SHPCMN_TwiddleGetPixelOffset4(x, y, width);
    case 8:
        return GC_SHPCMN_TwiddleGetPixelOffset8(x, y, width);
    case 15:
    case 16:
        return GC_SHPCMN_TwiddleGetPixelOffset16(x, y, width);
    case 32:
        return GC_SHPCMN_TwiddleGetPixelOffset32(x, y, width);
    default:
        return 0;
    }
}

int32_t SHPRtwiddleGC(int32_t x, int32_t y, int32_t width, int32_t bits) {
    return SHPWtwiddleGC(x, y, width, bits);
}

// Numbers 4 x 4 pixel blocks in groups of 2 x 2, left to right and then down within a group. For
// bx = 3, by = 2, width 16 there are two groups a row, so the index is (1 + 1 * 2) * 4 + 0 + 1 =
// 13.
int32_t SHPGCBlockIndex(int32_t bx, int32_t by, int32_t width) {
    const int32_t blocksWide = width / 4;
    return ((bx >> 1) + (by >> 1) * ((blocksWide + 1) >> 1)) * 4 + (by & 1) * 2 + (bx & 1);
}

#include "imagelib/internal/PixovShapeGeometry.h"

namespace nPixovShape {

namespace {

// For the four listed types the even pixel sits in the high nibble. ReorderPixels consults this
// only for 4-bit data in bases 2 and 8.
bool LowNibbleFirst(int32_t type) {
    return type != 0x7A && type != 0x10 && type != 0x18 && type != 0x58;
}

uint8_t Nibble(const uint8_t* bytes, uint64_t offset, bool high) {
    return high ? bytes[offset] >> 4 : bytes[offset] & 0x0F;
}

// Reads the byte before changing half of it, so the destination must hold defined bytes; the value
// must be at most 15.
void SetNibble(uint8_t* bytes, uint64_t offset, bool high, uint8_t value) {
    bytes[offset] = high ? static_cast<uint8_t>((bytes[offset] & 0x0F) | value << 4)
                         : static_cast<uint8_t>((bytes[offset] & 0xF0) | value);
}

} // namespace

// The buffers must not overlap, since the destination is cleared or written while the source is
// still being read. For bases 5, 2 and 8 and for the plain copy, both must hold the row size times
// the height.
void ReorderPixels(const uint8_t* source, uint8_t* destination, int32_t variant, int32_t type, int32_t bits,
                   int32_t width, int32_t height, bool toStored) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const uint64_t rowBytes = SHPRRowSize(static_cast<uint64_t>(width), bits, variant);
    const uint64_t total = rowBytes * static_cast<uint64_t>(height);
    const int32_t base = BaseVariant(variant);
    if (base == 6 && (bits == 4 || bits == 8 || bits == 15 || bits == 16)) {
        if (bits == 4) {
            (toStored ? SHAPE_swizzle4 : SHAPE_unswizzle4)(source, destination, width, height);
        } else if (bits == 8) {
            (toStored ? SHAPE_swizzle8 : SHAPE_unswizzle8)(source, destination, width, height);
        } else {
            (toStored ? SHAPE_swizzle16 : SHAPE_unswizzle16)(source, destination, width, height);
        }
        return;
    }
    if (base == 5 && (bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 32)) {
        // Pixels whose stored or linear place falls outside are skipped below, so clearing first
        // leaves zeros there instead of old contents.
        std::memset(destination, 0, static_cast<size_t>(total));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint64_t stored = static_cast<uint64_t>(SHPRtwiddleGC(x, y, width, bits));
                const uint64_t row = static_cast<uint64_t>(y) * rowBytes;
                auto move = [&](uint64_t storedAt, uint64_t linearAt, size_t count) {
                    // Tests both ends because tiles are counted in whole units: with a width or
                    // height that is not a multiple of the tile, the stored offset can pass the
                    // end of the image.
                    if (storedAt + count > total || linearAt + count > total) {
                        return;
                    }
                    if (toStored) {
                        std::memcpy(destination + storedAt, source + linearAt, count);
                    } else {
                        std::memcpy(destination + linearAt, source + storedAt, count);
                    }
                };
                if (bits == 32) {
                    // A 32-bit pixel is split in two halves that sit 32 bytes apart in the same
                    // 64-byte tile.
                    move(stored, row + 4 * static_cast<uint64_t>(x), 2);
                    move(stored + 32, row + 4 * static_cast<uint64_t>(x) + 2, 2);
                } else if (bits == 16 || bits == 15) {
                    move(stored, row + 2 * static_cast<uint64_t>(x), 2);
                } else if (bits == 8) {
                    // At 4 bits only even x moves a byte, which carries both pixels of the pair
                    // and keeps their nibble order.
                    move(stored, row + static_cast<uint64_t>(x), 1);
                } else if ((x & 1) == 0) {
                    move(stored, row + static_cast<uint64_t>(x) / 2, 1);
                }
            }
        }
        return;
    }
    if ((base == 2 || base == 8) && (bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32)) {
        std::memset(destination, 0, static_cast<size_t>(total));
        const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        const uint64_t bytes = bits == 15 ? 2 : static_cast<uint64_t>(bits) / 8;
        const bool lowFirst = LowNibbleFirst(type);
        const cTwiddleMap map(width, height);
        // The bound of 2^28 is the range of cTwiddleMap, whose tables cover 28 bits of a place;
        // pixels beyond it stay zero.
        for (uint64_t place = 0; place < pixels && place < (uint64_t{1} << 28); ++place) {
            const int32_t x = static_cast<int32_t>(place % static_cast<uint64_t>(width));
            const int32_t y = static_cast<int32_t>(place / static_cast<uint64_t>(width));
            uint32_t mx = 0;
            uint32_t my = 0;
            map.At(static_cast<uint32_t>(place), mx, my);
            const uint64_t position = uint64_t{mx} + uint64_t{my} * static_cast<uint64_t>(width);
            // Happens when a side is not a power of two: in a 5 x 3 image, place 14 deals out to x
            // = 2, y = 3, which is position 17 of only 15 pixels.
            if (position >= pixels) {
                continue;
            }
            const uint64_t lx = position % static_cast<uint64_t>(width);
            const uint64_t ly = position / static_cast<uint64_t>(width);
            if (bits == 4) {
                const uint64_t storedAt = static_cast<uint64_t>(y) * rowBytes + static_cast<uint64_t>(x) / 2;
                const uint64_t linearAt = ly * rowBytes + lx / 2;
                // An even pixel is high unless the type puts the low nibble first, and an odd
                // pixel is the opposite; the inequality covers all four cases.
                const bool storedHigh = ((x & 1) == 0) != lowFirst;
                const bool linearHigh = ((lx & 1) == 0) != lowFirst;
                if (toStored) {
                    SetNibble(destination, storedAt, storedHigh, Nibble(source, linearAt, linearHigh));
                } else {
                    SetNibble(destination, linearAt, linearHigh, Nibble(source, storedAt, storedHigh));
                }
                continue;
            }
            const uint64_t storedAt = static_cast<uint64_t>(y) * rowBytes + static_cast<uint64_t>(x) * bytes;
            const uint64_t linearAt = ly * rowBytes + lx * bytes;
            if (toStored) {
                std::memcpy(destination + storedAt, source + linearAt, static_cast<size_t>(bytes));
            } else {
                std::memcpy(destination + linearAt, source + storedAt, static_cast<size_t>(bytes));
            }
        }
        return;
    }
    // Combinations without a reordering, such as base 6 at 24 or 32 bits, have the same stored and
    // linear form.
    std::memcpy(destination, source, static_cast<size_t>(total));
}

// Precomputes the bit dealing of SHPWtwiddleXSH so that a lookup replaces the loop over bits. A
// 28-bit place is cut into two 14-bit halves, the low one indexing entries from 0 and the high one
// from 0x4000; ORing the two entries gives the coordinate. For 8 x 4, toX starts 1, 0, 2, 0, 4 and
// toY 0, 1, 0, 2, so place 13 gives x = 3, y = 2.
cTwiddleMap::cTwiddleMap(int32_t width, int32_t height) : mX(0x8000, 0), mY(0x8000, 0) {
    // Where each bit of a place goes: bit k of x or of y, in the order of SHPWtwiddleXSH.
    uint32_t toX[28] = {};
    uint32_t toY[28] = {};
    int32_t bit = 0;
    for (int32_t k = 0; k < 28 && bit < 28; ++k) {
        const bool xTakes = (int64_t{1} << k) < width;
        const bool yTakes = (int64_t{1} << k) < height;
        if (!xTakes && !yTakes) {
            break;
        }
        if (xTakes && bit < 28) {
            toX[bit++] = 1u << k;
        }
        if (yTakes && bit < 28) {
            toY[bit++] = 1u << k;
        }
    }
    for (uint32_t v = 0; v < 0x4000; ++v) {
        for (int32_t b = 0; b < 14; ++b) {
            if ((v >> b & 1) != 0) {
                mX[v] |= toX[b];
                mY[v] |= toY[b];
                mX[0x4000 + v] |= toX[14 + b];
                mY[0x4000 + v] |= toY[14 + b];
            }
        }
    }
}

// The inverse of cTwiddleMap: ORing mX[x] and mY[y] gives the place. For 8 x 4, x = 3 spreads to 1
// + 4 = 5 and y = 2 to 8, which makes place 13 again. A negative side gives an empty table.
cTwiddleSpread::cTwiddleSpread(int32_t width, int32_t height)
    : mX(static_cast<size_t>(std::max(width, 0))), mY(static_cast<size_t>(std::max(height, 0))) {
    uint32_t fromX[31] = {};
    uint32_t fromY[31] = {};
    int32_t bit = 0;
    for (int32_t k = 0; k < 31 && bit < 32; ++k) {
        const bool xTakes = (int64_t{1} << k) < width;
        const bool yTakes = (int64_t{1} << k) < height;
        if (!xTakes && !yTakes) {
            break;
        }
        if (xTakes) {
            fromX[k] = bit < 32 ? 1u << bit : 0;
            ++bit;
        }
        if (yTakes) {
            // x may have just taken bit 31, leaving bit at 32, and shifting a 32-bit value by 32
            // is undefined; such a bit adds nothing instead.
            fromY[k] = bit < 32 ? 1u << bit : 0;
            ++bit;
        }
    }
    const auto spread = [](std::vector<uint32_t>& out, const uint32_t* from) {
        for (size_t v = 0; v < out.size(); ++v) {
            uint32_t place = 0;
            for (int32_t k = 0; k < 31; ++k) {
                if ((v >> k & 1) != 0) {
                    place |= from[k];
                }
            }
            out[v] = place;
        }
    };
    spread(mX, fromX);
    spread(mY, fromY);
}

// Accepts only sizes the order fills without a remainder: multiples of 16 for base 6 and whole 8 x
// 4 tiles for base 5. Bases 2 and 8 need powers of two, where v & (v - 1) is zero: 64 passes,
// while 48 & 47 = 32 fails. Other bases are refused.
bool PlaneOrderApplies(int32_t variant, int32_t width, int32_t height) {
    const int32_t base = BaseVariant(variant);
    if (base == 6) {
        return width > 0 && height > 0 && width % 16 == 0 && height % 16 == 0;
    }
    if (base == 5) {
        return width > 0 && height > 0 && width % 8 == 0 && height % 4 == 0;
    }
    if (base == 2 || base == 8) {
        return width > 0 && height > 0 && (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
    }
    return false;
}

} // namespace nPixovShape
