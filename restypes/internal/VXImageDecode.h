#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/VXBuffer.h"

// The image layouts that image and buffer resources read from records and files: Windows bitmaps and
// Targa images, their pixel translators into pixel buffers and the dithering into ARGB4444. Every size
// read from the data is checked against the bytes present and against kMaxImagePixels before anything
// is allocated, and every run-length packet stays inside the data and the pixel area.
namespace nVXImageDecode {

// A block of bytes whose contents start undefined, so that a large image is not zero-filled before it
// is overwritten.
class ByteBlock {
public:
    // False when the memory cannot be had.
    bool Allocate(size_t size);
    uint8_t* Data() { return mBytes.get(); }
    const uint8_t* Data() const { return mBytes.get(); }
    size_t Size() const { return mSize; }

private:
    std::unique_ptr<uint8_t[]> mBytes;
    size_t mSize = 0;
};

// The most pixels an image read from outside data may have (8192 x 8192).
constexpr uint64_t kMaxImagePixels = uint64_t{1} << 26;

constexpr uint32_t kBitmapFileHeaderSize = 14;
constexpr uint32_t kBitmapInfoHeaderSize = 40;

// Which bitmaps a reader takes. Image resources accept run-length 8-bit data and read a palette
// whenever the header names colours; buffer resources take uncompressed data and palettes only for
// 4 and 8 bits.
enum class eBitmapRules { kImageResource, kBufferResource };

struct BitmapImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t bitCount = 0;
    // Rows top first when set (a negative height in the file), else bottom first.
    bool topDown = false;
    uint32_t rowSize = 0;
    // 0x00RRGGBB; entries past the file's palette are 0.
    uint32_t palette[256] = {};
    uint32_t paletteCount = 0;
    // rowSize x height bytes: inside the data given to ParseBitmap (which must outlive the image) or,
    // for run-length data, in `expanded`.
    const uint8_t* rows = nullptr;
    std::vector<uint8_t> expanded;
};

// The two bytes "BM", the information header (compression 0 or 1, bit count 4, 8 or 24), the palette
// and the rows at the pixel-data offset of the whole file in `data`. False for anything damaged.
// Uncompressed rows are not copied: the image points into `data`.
bool ParseBitmap(const uint8_t* data, size_t size, eBitmapRules rules, BitmapImage& image);

// Which translator pairs a reader has.
enum class eTranslateSet { kImageResource, kBufferResource };

// Writes the bitmap's pixels into a ready, locked buffer of the bitmap's size, by the bitmap's bit
// count and the buffer's depth. `resourceColorType` 1 into an ARGB4444 buffer dithers 24-bit pixels.
// False for pairs without a translator.
bool TranslateBitmap(const BitmapImage& image, cIVXBuffer* buffer, int32_t resourceColorType, eTranslateSet set,
                     std::vector<uint32_t>& ditherScratch);

struct TargaHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    uint8_t imageType = 0;
    uint16_t colorMapFirst = 0;
    uint16_t colorMapLength = 0;
    uint8_t colorMapEntrySize = 0;
    uint16_t xOrigin = 0;
    uint16_t yOrigin = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 0;
    uint8_t descriptor = 0;

    uint32_t BytesPerPixel() const { return (depth + 7u) / 8u; }
    bool TopFirst() const { return (descriptor & 0x20) != 0; }
    uint32_t AlphaBits() const { return descriptor & 0x0Fu; }
    // Bytes of image id and colour map between the header and the pixels.
    uint32_t SkippedBytes() const { return idLength + uint32_t{colorMapLength} * ((colorMapEntrySize + 7u) / 8u); }
};

// Types 2 and 10 with depths 15, 16, 24 and 32 and a size within the limit.
bool IsAcceptedTarga(const TargaHeader& header);
// The pixels of an accepted header from the bytes after the header's skipped part: raw (type 2, where
// `pixels` points into `data`) or run-length packets (type 10, expanded into `storage`). False when the
// data end before every pixel is there.
bool DecodeTargaPixels(const TargaHeader& header, const uint8_t* data, size_t size, ByteBlock& storage,
                       const uint8_t*& pixels);
// Converts the decoded pixels into a ready, locked buffer of the image's size. A 32-bit image with
// `resourceColorType` 1 into an ARGB4444 buffer is dithered.
void TranslateTarga(const TargaHeader& header, const uint8_t* pixels, cIVXBuffer* buffer,
                    int32_t resourceColorType, std::vector<uint32_t>& ditherScratch);

// Floyd-Steinberg error diffusion to ARGB4444 in serpentine order. `pixel(x, y)` of the output row y
// (top first) gives 0xAARRGGBB; rows are written at the buffer's stride.
template <class PixelAt>
void DitherToARGB4444(uint32_t width, uint32_t height, uint8_t* bits, int32_t stride, std::vector<uint32_t>& scratch,
                      PixelAt pixel);

} // namespace nVXImageDecode

#include "restypes/internal/VXImageDither.inl"
