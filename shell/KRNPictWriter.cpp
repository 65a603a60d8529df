/*
 * Writes 32-bit pixels as a version-2 picture in memory. WritePict appends the fixed header, clip
 * and pixel map fields through Writer, then splits each row into component planes, compresses them
 * with PackBits and appends them behind a byte count. The fields must keep their order, since a
 * reader finds them by position; only the leading size word is filled in afterwards.
 */
#include "shell/KRNPictWriter.h"

#include <cstring>

namespace KRN {

namespace {

constexpr uint32_t kResolution72 = 0x00480000; // 72.0 as 16.16
constexpr uint16_t kOpClip = 0x0001;
constexpr uint16_t kOpVersion = 0x0011;
constexpr uint16_t kOpHeader = 0x0C00;
constexpr uint16_t kOpDirectBitsRect = 0x009A;
constexpr uint16_t kOpEnd = 0x00FF;
constexpr uint16_t kPackPerComponent = 4;
constexpr uint16_t kPixelTypeDirect = 16;
constexpr uint16_t kComponentCount = 4;

// Appends big-endian values to a vector it borrows, whatever the host's byte order.
class Writer {
public:
    explicit Writer(std::vector<uint8_t>* out) : mOut(out) {}
    void U8(uint8_t value) { mOut->push_back(value); }
    void U16(uint32_t value) {
        mOut->push_back(static_cast<uint8_t>(value >> 8));
        mOut->push_back(static_cast<uint8_t>(value));
    }
    void U32(uint32_t value) {
        U16(value >> 16);
        U16(value & 0xFFFF);
    }
    void Rect(int32_t width, int32_t height) {
        // The order is top, left, bottom, right, so height goes before width: 640 x 480 is written
        // as 0, 0, 480, 640.
        U16(0);
        U16(0);
        U16(static_cast<uint32_t>(height));
        U16(static_cast<uint32_t>(width));
    }

private:
    std::vector<uint8_t>* mOut;
};

// Length of the run of equal bytes starting at `at` (at most 128).
size_t RunLength(const uint8_t* data, size_t at, size_t size) {
    const uint8_t value = data[at];
    size_t end = at + 1;
    const size_t limit = at + 128 < size ? at + 128 : size;
    while (end < limit && data[end] == value)
        ++end;
    return end - at;
}

} // namespace

void PackBits(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
    size_t at = 0;
    size_t literal = 0; // start of the pending literal bytes
    auto flushLiterals = [&](size_t end) {
        // A literal block holds at most 128 bytes behind a byte of count - 1, so 300 pending bytes
        // go out as 128, 128 and 44.
        while (literal < end) {
            const size_t count = end - literal < 128 ? end - literal : 128;
            out->push_back(static_cast<uint8_t>(count - 1));
            out->insert(out->end(), data + literal, data + literal + count);
            literal += count;
        }
    };
    while (at < size) {
        // Most bytes of a literal stretch differ from the next one: skip them without counting a run.
        if (at + 2 < size && (data[at] != data[at + 1] || data[at] != data[at + 2])) {
            ++at;
            continue;
        }
        // Reached when three equal bytes start here or when fewer than three bytes remain. A run
        // below three therefore occurs only at the very end, where it joins the pending literals.
        const size_t run = RunLength(data, at, size);
        if (run >= 3) {
            flushLiterals(at);
            // The run code is 1 - run as a signed byte: 5 equal bytes give 252, or -4. Runs of 3
            // to 128 give 254 down to 129, clear of the literal codes 0 to 127 and of 128, which
            // PackBits leaves unused.
            out->push_back(static_cast<uint8_t>(257 - run));
            out->push_back(data[at]);
            at += run;
            // The run is already written, so the next literal stretch begins after it.
            literal = at;
        } else {
            at += run;
        }
    }
    flushLiterals(size);
}

std::vector<uint8_t> WritePict(const uint8_t* pixels, int32_t width, int32_t height, size_t rowBytes) {
    std::vector<uint8_t> picture;
    if (!pixels || width < 1 || height < 1 || width > kMaxPictWidth || height > kMaxPictHeight ||
        rowBytes < static_cast<size_t>(width) * 4)
        return picture;
    const uint32_t pictRowBytes = static_cast<uint32_t>(width) * 4;
    picture.reserve(static_cast<size_t>(pictRowBytes) * static_cast<size_t>(height) / 2 + 256);
    Writer out(&picture);
    out.U16(0); // size, filled in at the end
    out.Rect(width, height);
    out.U16(kOpVersion);
    out.U16(0x02FF);
    out.U16(kOpHeader);
    out.U16(0xFFFE); // extended version -2
    out.U16(0);
    out.U32(kResolution72);
    out.U32(kResolution72);
    out.Rect(width, height);
    out.U32(0);

    out.U16(kOpClip);
    // The region's length in bytes counts itself: 2 for this word and 8 for the rectangle.
    out.U16(10);
    out.Rect(width, height);

    out.U16(kOpDirectBitsRect);
    out.U32(0x000000FF); // no base address: direct pixels follow
    // The top bit marks a pixel map. The largest width, 4095, gives 16380 row bytes, which stays
    // below the two top bits.
    out.U16(0x8000 | pictRowBytes);
    out.Rect(width, height);
    out.U16(0); // pixel map version
    out.U16(kPackPerComponent);
    out.U32(0); // pack size
    out.U32(kResolution72);
    out.U32(kResolution72);
    out.U16(kPixelTypeDirect);
    out.U16(32);
    out.U16(kComponentCount);
    out.U16(8);
    out.U32(0); // plane bytes
    out.U32(0); // colour table
    out.U32(0);
    out.Rect(width, height); // source
    out.Rect(width, height); // destination
    out.U16(0);              // source copy

    // Each row is recorded as its alpha, red, green and blue planes, packed together.
    std::vector<uint8_t> planes(pictRowBytes);
    std::vector<uint8_t> packed;
    packed.reserve(pictRowBytes + pictRowBytes / 64 + 2);
    const size_t w = static_cast<size_t>(width);
    // The count before each row takes one byte up to 250 row bytes. The widest such row is 62
    // pixels, 248 bytes, which packs to at most 250 and so still fits the byte.
    const bool wideCount = pictRowBytes > 250;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels + static_cast<size_t>(y) * rowBytes;
        uint8_t* alpha = planes.data();
        uint8_t* red = alpha + w;
        uint8_t* green = red + w;
        uint8_t* blue = green + w;
        for (size_t x = 0; x < w; ++x) {
            uint32_t pixel;
            // memcpy allows rows at any alignment; the shifts below then work on the value, not on
            // its byte order.
            std::memcpy(&pixel, row + x * 4, 4);
            alpha[x] = static_cast<uint8_t>(pixel >> 24);
            red[x] = static_cast<uint8_t>(pixel >> 16);
            green[x] = static_cast<uint8_t>(pixel >> 8);
            blue[x] = static_cast<uint8_t>(pixel);
        }
        packed.clear();
        // The planes are packed as one block, so a run may cross from one to the next: 100 white
        // opaque pixels are 400 bytes of 0xFF, stored as runs of 128, 128, 128 and 16 in 8 bytes.
        PackBits(planes.data(), planes.size(), &packed);
        if (wideCount)
            out.U16(static_cast<uint32_t>(packed.size()));
        else
            out.U8(static_cast<uint8_t>(packed.size()));
        picture.insert(picture.end(), packed.begin(), packed.end());
    }
    // Opcodes in version-2 pictures start at even offsets. What precedes the rows is written in
    // whole words, so only the packed rows can leave an odd length.
    if (picture.size() % 2 != 0)
        out.U8(0);
    out.U16(kOpEnd);

    // The size word keeps the low 16 bits, as pictures larger than 32 KB have always done.
    picture[0] = static_cast<uint8_t>(picture.size() >> 8);
    picture[1] = static_cast<uint8_t>(picture.size());
    return picture;
}

} // namespace KRN
