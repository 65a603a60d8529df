/*
 * Decodes Windows bitmaps and Targa images from memory and writes them, top row first, into a
 * colour buffer that already has the image's size. For a bitmap, ParseBitmap checks the headers
 * and describes the rows in a BitmapImage, which TranslateBitmap then converts to the buffer's
 * depth. For a Targa image, IsAcceptedTarga checks the header, DecodeTargaPixels finds or unpacks
 * the pixels, and TranslateTarga converts them. Uncompressed pixels are used in place, so the
 * source data must stay alive until the translation is done.
 */
#include "restypes/internal/VXImageDecode.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "draw/KJRGBColorConverter.h"
#include "files/KJByteOrder.h"

namespace nVXImageDecode {

namespace {

using nKJByteOrder::LoadLittleEndian;

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRLE8 = 1;

// Expands run-length 8-bit data into the zero-filled rows. Every read stays inside `data` and every
// write inside the rows; data that end early leave the rest of the area 0.
void DecodeRLE8(const uint8_t* data, size_t size, uint32_t rowSize, uint32_t height, std::vector<uint8_t>& rows) {
    size_t at = 0;
    uint64_t row = 0;
    uint64_t column = 0;
    const uint64_t area = uint64_t{rowSize} * height;
    // Positions are linear, so a run that passes the end of a row goes on into the next: with a
    // row size of 4, row 0 and column 6 address byte 6, the third byte of row 1. Past the area the
    // value is dropped but the column still advances.
    auto put = [&](uint8_t value) {
        const uint64_t position = row * rowSize + column;
        if (position < area) {
            rows[static_cast<size_t>(position)] = value;
        }
        ++column;
    };
    while (at + 2 <= size && row < height && row * rowSize + column < area) {
        const uint8_t count = data[at];
        const uint8_t value = data[at + 1];
        at += 2;
        // A pair with a non-zero count is a run: the bytes 3, 7 write the value 7 three times.
        if (count > 0) {
            for (uint32_t i = 0; i < count; ++i) {
                put(value);
            }
            continue;
        }
        // A zero count makes the second byte a code: 0 ends the row, 1 ends the image, 2 moves the
        // position, and larger values announce that many literal bytes.
        if (value == 0) {
            ++row;
            column = 0;
        } else if (value == 1) {
            return;
        } else if (value == 2) {
            if (at + 2 > size) {
                return;
            }
            // The move is relative to the current position, and the pixels it skips keep the 0
            // they were filled with.
            column += data[at];
            row += data[at + 1];
            at += 2;
        } else {
            // Literal bytes are padded to an even length, so a count of 3 consumes 4 bytes. When
            // the data are cut short, `at` may end up past `size`, which the loop condition then
            // catches.
            const size_t literal = std::min<size_t>(value, size - at);
            for (size_t i = 0; i < literal; ++i) {
                put(data[at + i]);
            }
            at += literal + (value & 1);
        }
    }
}

} // namespace

bool ParseBitmap(const uint8_t* data, size_t size, eBitmapRules rules, BitmapImage& image) {
    // The size test comes first, so the header bytes read at fixed offsets below lie inside
    // `data`.
    if (data == nullptr || size < kBitmapFileHeaderSize + kBitmapInfoHeaderSize || data[0] != 0x42 || data[1] != 0x4D) {
        return false;
    }
    const uint32_t fileSize = LoadLittleEndian<uint32_t>(data + 2);
    const uint32_t pixelOffset = LoadLittleEndian<uint32_t>(data + 10);
    const uint8_t* info = data + kBitmapFileHeaderSize;
    const int32_t width = LoadLittleEndian<int32_t>(info + 4);
    const int32_t height = LoadLittleEndian<int32_t>(info + 8);
    const uint16_t bitCount = LoadLittleEndian<uint16_t>(info + 14);
    const uint32_t compression = LoadLittleEndian<uint32_t>(info + 16);
    const uint32_t imageSize = LoadLittleEndian<uint32_t>(info + 20);
    const uint32_t colorsUsed = LoadLittleEndian<uint32_t>(info + 32);
    const bool rleAllowed = rules == eBitmapRules::kImageResource;
    if (!(compression == kCompressionNone || (rleAllowed && compression == kCompressionRLE8)) ||
        !(bitCount == 4 || bitCount == 8 || bitCount == 24)) {
        return false;
    }
    // A negative height means the rows run top first; the width has no such form.
    const int64_t rowCount = height < 0 ? -int64_t{height} : int64_t{height};
    // The row count was widened to 64 bits before negating, as the lowest 32-bit height has no
    // positive counterpart. The pixel limit also bounds the row and area sizes computed below.
    if (width <= 0 || rowCount == 0 || uint64_t(width) * uint64_t(rowCount) > kMaxImagePixels) {
        return false;
    }
    if (compression == kCompressionRLE8 && bitCount != 8) {
        return false;
    }
    // Bits are rounded up to whole bytes, then to a multiple of four. A 4-bit image 5 pixels wide
    // has 20 bits, so 3 bytes, stored as 4; a 24-bit one 3 pixels wide has 9 bytes, stored as 12.
    const uint64_t rowBytes = (uint64_t(width) * bitCount + 7) / 8;
    const uint64_t rowSize = (rowBytes + 3) & ~uint64_t{3};
    const uint64_t pixelSize = rowSize * uint64_t(rowCount);

    const bool indexed = bitCount == 4 || bitCount == 8;
    // Under the image resource rules a 24-bit file may carry a palette too. It is checked and
    // read, but the 24-bit translation does not use it.
    const bool hasPalette = rules == eBitmapRules::kImageResource
                                ? (indexed || compression == kCompressionRLE8 || colorsUsed != 0)
                                : indexed;
    uint32_t entries = 0;
    if (hasPalette) {
        // A palette larger than the bit count can address is damage, not data.
        if (colorsUsed > (uint64_t{1} << bitCount)) {
            return false;
        }
        // A count of zero stands for the full palette of the depth, 16 or 256 entries.
        entries = colorsUsed != 0 ? colorsUsed : (bitCount == 4 ? 16u : 256u);
    }
    const size_t paletteStart = kBitmapFileHeaderSize + kBitmapInfoHeaderSize;
    // The subtraction cannot wrap, because `size` was found to cover both headers at the top.
    if (size - paletteStart < size_t{entries} * 4) {
        return false;
    }
    // Keeps the pixels out of the headers and makes `size - pixelOffset` below safe from wrapping.
    if (pixelOffset < kBitmapFileHeaderSize + kBitmapInfoHeaderSize || pixelOffset > size) {
        return false;
    }
    // The fields are filled before the pixel data are checked, so an image for which the result is
    // false may be partly set and must not be used.
    image.width = static_cast<uint32_t>(width);
    image.height = static_cast<uint32_t>(rowCount);
    image.bitCount = bitCount;
    image.topDown = height < 0;
    image.rowSize = static_cast<uint32_t>(rowSize);
    std::fill(std::begin(image.palette), std::end(image.palette), 0u);
    // Only an 8-bit index can reach past entry 15, and nothing past entry 255.
    image.paletteCount = std::min<uint32_t>(entries, 256);
    for (uint32_t i = 0; i < image.paletteCount; ++i) {
        const uint8_t* entry = data + paletteStart + size_t{i} * 4;
        // Entries are stored blue, green, red and an unused byte, and are packed with red highest:
        // 0x10, 0x20, 0x30 becomes 0x302010.
        image.palette[i] = uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
    }
    const uint8_t* pixels = data + pixelOffset;
    const size_t available = size - pixelOffset;
    if (compression == kCompressionRLE8) {
        // A zero image size means the data run to the end of the file as its header states it. The
        // subtraction may wrap when the offset exceeds that size, which the next test refuses
        // before the value is used.
        const uint32_t compressedSize = imageSize != 0 ? imageSize : fileSize - pixelOffset;
        if (fileSize < pixelOffset || compressedSize >= fileSize || compressedSize > available) {
            return false;
        }
        image.expanded.assign(static_cast<size_t>(pixelSize), 0);
        DecodeRLE8(pixels, compressedSize, image.rowSize, image.height, image.expanded);
        // `rows` points into `expanded`, so it goes stale if that vector is resized or destroyed.
        image.rows = image.expanded.data();
        return true;
    }
    // Each row must be present with its padding, the last one included.
    if (available < pixelSize) {
        return false;
    }
    image.expanded.clear();
    image.rows = pixels;
    return true;
}

namespace {

// The rows of the buffer top first, with the bitmap row each one comes from.
template <class Row> void ForEachRow(const BitmapImage& image, cIVXBuffer* buffer, Row row) {
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    // A 64-bit stride keeps the row offset below from overflowing.
    const int64_t stride = buffer->GetColorSurfaceStride();
    for (uint32_t y = 0; y < image.height; ++y) {
        // Bottom-up files store the lowest row first: with 3 rows, buffer row 0 comes from file
        // row 2.
        const uint32_t from = image.topDown ? y : image.height - 1 - y;
        row(bits + stride * y, image.rows + size_t{from} * image.rowSize);
    }
}

void NativePalette(const BitmapImage& image, cIVXBuffer* buffer, uint32_t (&native)[256]) {
    // Indices past the file's palette take entry 0.
    const uint32_t first = buffer->ConvertRGBValueToNative(static_cast<uint8_t>(image.palette[0] >> 16),
                                                           static_cast<uint8_t>(image.palette[0] >> 8),
                                                           static_cast<uint8_t>(image.palette[0]));
    // Converting the palette once makes each pixel a table lookup. All 256 slots are filled, so
    // any byte can be an index without a range check.
    for (uint32_t i = 0; i < 256; ++i) {
        native[i] = i < image.paletteCount
                        ? buffer->ConvertRGBValueToNative(static_cast<uint8_t>(image.palette[i] >> 16),
                                                          static_cast<uint8_t>(image.palette[i] >> 8),
                                                          static_cast<uint8_t>(image.palette[i]))
                        : first;
    }
}

template <typename Pixel> void Translate4(const BitmapImage& image, cIVXBuffer* buffer, const uint32_t (&native)[256]) {
    const uint32_t width = image.width;
    ForEachRow(image, buffer, [&](uint8_t* out, const uint8_t* in) {
        auto* pixels = reinterpret_cast<Pixel*>(out);
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t byte = in[x / 2];
            // The left pixel of each pair is in the high half of the byte: 0x5A gives index 5,
            // then index 10.
            pixels[x] = static_cast<Pixel>(native[(x % 2) == 0 ? byte >> 4 : byte & 0x0F]);
        }
    });
}

template <typename Pixel> void Translate8(const BitmapImage& image, cIVXBuffer* buffer, const uint32_t (&native)[256]) {
    const uint32_t width = image.width;
    ForEachRow(image, buffer, [&](uint8_t* out, const uint8_t* in) {
        auto* pixels = reinterpret_cast<Pixel*>(out);
        for (uint32_t x = 0; x < width; ++x) {
            pixels[x] = static_cast<Pixel>(native[in[x]]);
        }
    });
}

} // namespace

bool TranslateBitmap(const BitmapImage& image, cIVXBuffer* buffer, int32_t resourceColorType, eTranslateSet set,
                     std::vector<uint32_t>& ditherScratch) {
    // The row loops take their limits from the image, so a buffer of another size has to be
    // refused before anything is written.
    if (buffer == nullptr || buffer->GetColorSurfaceBits() == nullptr || buffer->Width() != image.width ||
        buffer->Height() != image.height) {
        return false;
    }
    const uint32_t bits = buffer->GetBitsPerPixel();
    const uint32_t width = image.width;
    uint32_t native[256];
    // Indexed images reach a 32-bit buffer only with the image resource set. A 4-bit image that
    // does not qualify here matches no later case and gives false.
    if (image.bitCount == 4 && (bits == 16 || (bits == 32 && set == eTranslateSet::kImageResource))) {
        NativePalette(image, buffer, native);
        if (bits == 16) {
            Translate4<uint16_t>(image, buffer, native);
        } else {
            Translate4<uint32_t>(image, buffer, native);
        }
        return true;
    }
    if (image.bitCount == 8) {
        if (bits == 8) {
            // The indices are copied as they stand and the palette is not applied. Copying `width`
            // bytes leaves out the file's row padding.
            ForEachRow(image, buffer, [&](uint8_t* out, const uint8_t* in) { std::memcpy(out, in, width); });
            return true;
        }
        if (bits == 16 || (bits == 32 && set == eTranslateSet::kImageResource)) {
            NativePalette(image, buffer, native);
            if (bits == 16) {
                Translate8<uint16_t>(image, buffer, native);
            } else {
                Translate8<uint32_t>(image, buffer, native);
            }
            return true;
        }
        return false;
    }
    if (image.bitCount != 24) {
        return false;
    }
    switch (bits) {
    case 16:
        // Dithering is kept for a resource that accepts any colour type and whose buffer turned
        // out to be ARGB4444; other 16-bit buffers get a direct conversion.
        if (set == eTranslateSet::kImageResource && resourceColorType == cVXBufferColorType::kColorTypeAny &&
            buffer->GetColorType().colorType == cVXBufferColorType::kColorTypeARGB4444) {
            // The callback receives buffer coordinates, so it repeats the row flip of ForEachRow
            // and returns an opaque pixel with red above green above blue.
            DitherToARGB4444(width, image.height, static_cast<uint8_t*>(buffer->GetColorSurfaceBits()),
                             buffer->GetColorSurfaceStride(), ditherScratch, [&](uint32_t x, uint32_t y) {
                                 const uint32_t from = image.topDown ? y : image.height - 1 - y;
                                 const uint8_t* p = image.rows + size_t{from} * image.rowSize + size_t{x} * 3;
                                 return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
                             });
            return true;
        }
        ForEachRow(image, buffer, [&](uint8_t* out, const uint8_t* in) {
            auto* pixels = reinterpret_cast<uint16_t*>(out);
            for (uint32_t x = 0; x < width; ++x) {
                pixels[x] = static_cast<uint16_t>(buffer->ConvertRGBValueToNative(in[3 * x + 2], in[3 * x + 1], in[3 * x]));
            }
        });
        return true;
    case 24:
        ForEachRow(image, buffer, [&](uint8_t* out, const uint8_t* in) {
            for (uint32_t x = 0; x < width; ++x) {
                // The file stores blue first and the 24-bit buffer red first, so the outer two
                // bytes change places.
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
        });
        return true;
    case 32:
        ForEachRow(image, buffer, [&](uint8_t* out, const uint8_t* in) {
            auto* pixels = reinterpret_cast<uint32_t*>(out);
            // Blue, green, red in memory is the low three bytes of a little-endian word. Every pixel but
            // the row's last is read as a whole word; the last one's fourth byte may lie past the data.
            uint32_t x = 0;
            for (; x + 1 < width; ++x) {
                // The fourth byte loaded is the next pixel's blue, and the OR replaces it with
                // full alpha: the bytes 0x10, 0x20, 0x30, 0x40 give 0xFF302010.
                pixels[x] = nKJByteOrder::LoadLittleEndian<uint32_t>(in + 3 * x) | 0xFF000000u;
            }
            // Relies on a width of at least 1, which ParseBitmap ensures.
            pixels[x] = 0xFF000000u | uint32_t{in[3 * x + 2]} << 16 | uint32_t{in[3 * x + 1]} << 8 | in[3 * x];
        });
        return true;
    default:
        return false;
    }
}

bool IsAcceptedTarga(const TargaHeader& header) {
    // Masking out bit 3 accepts type 2, plain true colour, and type 10, its run-length form.
    if ((header.imageType & ~8) != 2) {
        return false;
    }
    if (header.depth != 15 && header.depth != 16 && header.depth != 24 && header.depth != 32) {
        return false;
    }
    // Zero sizes must be refused here, since TranslateTarga computes `height - 1`. The product is
    // taken in 64 bits before it is compared.
    return header.width != 0 && header.height != 0 &&
           uint64_t{header.width} * header.height <= kMaxImagePixels;
}

bool ByteBlock::Allocate(size_t size) {
    // An empty request still allocates one byte, so that a null pointer means failure alone. The
    // bytes are left uninitialised.
    mBytes.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]);
    mSize = mBytes ? size : 0;
    return mBytes != nullptr;
}

bool DecodeTargaPixels(const TargaHeader& header, const uint8_t* data, size_t size, ByteBlock& storage,
                       const uint8_t*& pixels) {
    const uint32_t bytesPerPixel = header.BytesPerPixel();
    const size_t total = size_t{header.width} * header.height * bytesPerPixel;
    // Plain pixels are returned as a pointer into `data`, with `storage` unused. Every other type
    // is unpacked as run-length data, so the header must have passed IsAcceptedTarga first.
    if (header.imageType == 2) {
        if (size < total) {
            return false;
        }
        pixels = data;
        return true;
    }
    if (!storage.Allocate(total)) {
        return false;
    }
    uint8_t* out = storage.Data();
    size_t at = 0;
    size_t produced = 0;
    while (produced < total) {
        // Either kind of packet holds its head byte and at least one pixel.
        if (at + 1 + bytesPerPixel > size) {
            return false;
        }
        const uint8_t packet = data[at++];
        // The low seven bits store the count less one, and the top bit marks a run: 0x83 repeats
        // one pixel 4 times, 0x02 is followed by 3 literal pixels.
        const size_t count = (packet & 0x7Fu) + 1u;
        // A packet reaching past the image is cut at its end.
        const size_t room = (total - produced) / bytesPerPixel;
        // `produced` grows by whole pixels, so `room` is at least 1 inside the loop and each
        // packet makes progress.
        const size_t used = std::min(count, room);
        if ((packet & 0x80) != 0) {
            for (size_t i = 0; i < used; ++i) {
                std::memcpy(out + produced + i * bytesPerPixel, data + at, bytesPerPixel);
            }
            at += bytesPerPixel;
        } else {
            // The whole packet must be present even when its tail is cut off at the image's end.
            // `at` cannot exceed `size` here, because of the test at the top of the loop.
            if (size - at < count * bytesPerPixel) {
                return false;
            }
            std::memcpy(out + produced, data + at, used * bytesPerPixel);
            at += count * bytesPerPixel;
        }
        produced += used * bytesPerPixel;
    }
    // The result points into `storage`, which has to outlive its use.
    pixels = out;
    return true;
}

void TranslateTarga(const TargaHeader& header, const uint8_t* pixels, cIVXBuffer* buffer,
                    int32_t resourceColorType, std::vector<uint32_t>& ditherScratch) {
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    // There is no result to report a mismatch; the buffer is simply left as it was.
    if (bits == nullptr || buffer->Width() != header.width || buffer->Height() != header.height) {
        return;
    }
    const uint32_t bytesPerPixel = header.BytesPerPixel();
    const int64_t rowBytes = int64_t{header.width} * bytesPerPixel;
    // The first source row shown on top, and the step from one shown row to the next.
    const uint8_t* first = header.TopFirst() ? pixels : pixels + rowBytes * (header.height - 1);
    // A negative pitch lets the same code walk a bottom-up image. With 3 rows of 6 bytes, it
    // starts at byte 12 and steps by -6.
    const int64_t pitch = header.TopFirst() ? rowBytes : -rowBytes;
    const uint32_t alphaBits = std::min<uint32_t>(header.AlphaBits(), 8);
    if (header.depth == 32 && resourceColorType == cVXBufferColorType::kColorTypeAny &&
        buffer->GetColorType().colorType == cVXBufferColorType::kColorTypeARGB4444) {
        // Zero alpha bits is handled apart because shifting a 32-bit value by 32 is undefined; 8
        // bits give 0xFF000000.
        const uint32_t alphaMask = alphaBits == 0 ? 0 : (0xFFFFFFFFu << (32 - alphaBits));
        DitherToARGB4444(header.width, header.height, bits, buffer->GetColorSurfaceStride(), ditherScratch,
                         [&](uint32_t x, uint32_t y) {
                             uint32_t value;
                             // Copied bytewise because the pixels may not be aligned for a 32-bit
                             // read.
                             std::memcpy(&value, first + pitch * y + int64_t{x} * 4, 4);
                             // Without declared alpha bits the top byte has no meaning, so the
                             // pixel is made opaque.
                             return alphaMask == 0 ? (value | 0xFF000000u) : value;
                         });
        return;
    }
    cKJRGBColorConverter::Format source;
    switch (header.depth) {
    case 15:
    case 16:
        // Both depths take two bytes with five bits per colour; the top bit counts as alpha only
        // when the header declares alpha bits.
        source = cKJRGBColorConverter::Format(16, alphaBits != 0 ? 0x8000 : 0, 0x7C00, 0x03E0, 0x001F);
        break;
    case 24:
        // Three-byte pixels are read first byte most significant; the file's first byte is blue.
        source = cKJRGBColorConverter::Format(24, 0, 0x0000FF, 0x00FF00, 0xFF0000);
        break;
    default:
        source = cKJRGBColorConverter::Format(32, alphaBits == 0 ? 0 : (0xFFFFFFFFu << (32 - alphaBits)), 0x00FF0000,
                                              0x0000FF00, 0x000000FF);
        break;
    }
    // The destination comes before the source in both the constructor and Convert; swapping them
    // would reverse the conversion.
    const cKJRGBColorConverter converter(cKJRGBColorConverter::Format(buffer->GetColorType()), source);
    converter.Convert(bits, buffer->GetColorSurfaceStride(), first, static_cast<int32_t>(pitch), header.width,
                      header.height);
}

} // namespace nVXImageDecode
