/*
 * Turns the bytes of a cursor file into top-down RGBA pixels with a hot spot. An animated file is
 * first narrowed to its first frame, which then goes through the same directory walk as a plain
 * cursor file. For each directory entry an Image is built over the bytes the entry names, and its
 * Check must succeed before Decode, since Decode reads through the pointers and strides that Check
 * worked out and tests no bounds itself. Nothing is kept between calls, and the input bytes are
 * only borrowed.
 */
#include "shell/Win32CursorFile.h"

#include <cstring>

namespace KRN {

namespace {

// On-disk sizes in bytes: the file header, one directory entry, the smallest information header
// accepted, and a RIFF chunk's id plus size.
constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kChunkHeaderSize = 8;

// Built byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of `bytes`. The caller has made sure that two bytes are there.
uint16_t Load16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t Load32(const uint8_t* bytes) {
    // Each byte is widened before the shift: a top byte of 0x80 or more, shifted by 24 as a plain
    // int, would run into the sign bit.
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool IsId(const uint8_t* bytes, const char* id) {
    return std::memcmp(bytes, id, 4) == 0;
}

// Bytes per row of `width` pixels of `bits` each, padded to four bytes.
uint64_t RowBytes(uint64_t width, uint64_t bits) {
    // A 1-bit row 32 pixels wide gives (32 + 31) / 32 * 4 = 4 bytes; at 33 pixels it is already 8.
    return (width * bits + 31) / 32 * 4;
}

struct Colour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool IsBlack() const { return red == 0 && green == 0 && blue == 0; }
};

// One image of a cursor file, checked: its bytes are [data, data + size) inside the file.
class Image {
public:
    Image(const uint8_t* data, size_t size) : mData(data), mSize(size) {}

    // Reads and checks the information header, the colour table and the room for both bit planes.
    bool Check() {
        // The fields below are read at fixed offsets up to byte 35, so the 40 bytes must be there
        // first.
        if (mSize < kInfoHeaderSize)
            return false;
        const uint32_t headerSize = Load32(mData);
        const int32_t width = static_cast<int32_t>(Load32(mData + 4));
        const int32_t doubledHeight = static_cast<int32_t>(Load32(mData + 8));
        mBits = Load16(mData + 14);
        const uint32_t compression = Load32(mData + 16);
        const uint32_t coloursUsed = Load32(mData + 32);
        if (headerSize < kInfoHeaderSize || headerSize > mSize || compression != 0)
            return false;
        if (mBits != 1 && mBits != 4 && mBits != 8 && mBits != 16 && mBits != 24 && mBits != 32)
            return false;
        // The colour and mask images are stacked, so the header gives twice the height.
        if (width <= 0 || width > kMaxCursorSide || doubledHeight < 2 || doubledHeight / 2 > kMaxCursorSide)
            return false;
        // Halving drops an odd row: a stored height of 65 gives 32. From here both sides lie
        // between 1 and 256, which keeps the products below small.
        mWidth = width;
        mHeight = doubledHeight / 2;
        uint64_t colours = 0;
        if (mBits <= 8) {
            const uint32_t tableSize = 1u << mBits;
            if (coloursUsed > tableSize)
                return false;
            // A count of 0 stands for the full table, for example 256 colours at 8 bits. Above 8
            // bits there is no table to skip and the count stays 0.
            colours = coloursUsed != 0 ? coloursUsed : tableSize;
        }
        mColourCount = static_cast<uint32_t>(colours);
        mTable = mData + headerSize;
        mColourBits = mTable + colours * 4;
        mColourStride = RowBytes(static_cast<uint64_t>(mWidth), mBits);
        mMaskStride = RowBytes(static_cast<uint64_t>(mWidth), 1);
        mMaskBits = mColourBits + mColourStride * static_cast<uint64_t>(mHeight);
        // The sum is 64-bit, so a large header size cannot wrap it. A 32 by 32 image of 1 bit
        // needs 40 + 2 * 4 + (4 + 4) * 32 = 304 bytes.
        const uint64_t needed = headerSize + colours * 4 + (mColourStride + mMaskStride) * static_cast<uint64_t>(mHeight);
        return needed <= mSize;
    }

    int32_t Bits() const { return mBits; }

    // Call only after Check has returned true.
    void Decode(tCursorPixels* cursor) const {
        cursor->width = mWidth;
        cursor->height = mHeight;
        cursor->bitCount = mBits;
        cursor->rgba.assign(static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight) * 4, 0);
        for (int32_t row = 0; row < mHeight; ++row) {
            // Rows are stored bottom-up.
            const uint8_t* colourRow = mColourBits + mColourStride * static_cast<uint64_t>(row);
            const uint8_t* maskRow = mMaskBits + mMaskStride * static_cast<uint64_t>(row);
            // Row 0 of the file lands in the last output row, so the result runs top-down.
            uint8_t* out = cursor->rgba.data() + static_cast<size_t>(mHeight - 1 - row) * static_cast<size_t>(mWidth) * 4;
            for (int32_t x = 0; x < mWidth; ++x, out += 4) {
                const Colour colour = PixelColour(colourRow, x);
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                const bool masked = (maskRow[x / 8] >> (7 - x % 8)) & 1;
                out[0] = colour.red;
                out[1] = colour.green;
                out[2] = colour.blue;
                out[3] = !masked ? 255 : colour.IsBlack() ? 0 : 127;
            }
        }
    }

private:
    Colour PixelColour(const uint8_t* row, int32_t x) const {
        Colour colour;
        switch (mBits) {
        case 1:
        case 4:
        case 8: {
            const uint32_t perByte = 8 / static_cast<uint32_t>(mBits);
            // Leftmost pixels sit in the high bits. With 4 bits, x = 2 gives shift 4 and x = 3
            // gives shift 0, both in byte 1.
            const uint32_t shift = 8 - static_cast<uint32_t>(mBits) * (static_cast<uint32_t>(x) % perByte + 1);
            const uint32_t index = (row[static_cast<uint32_t>(x) / perByte] >> shift) & ((1u << mBits) - 1);
            // An index past a short table has no colour of its own: black.
            if (index < mColourCount) {
                const uint8_t* entry = mTable + index * 4;
                colour.blue = entry[0];
                colour.green = entry[1];
                colour.red = entry[2];
            }
            break;
        }
        case 16: {
            const uint16_t value = Load16(row + x * 2);
            // Repeating the top bits at the bottom stretches 0..31 over the whole of 0..255: 31
            // becomes 248 | 7 = 255 and 16 becomes 128 | 4 = 132.
            const auto widen = [](uint32_t five) { return static_cast<uint8_t>(five << 3 | five >> 2); };
            colour.red = widen((value >> 10) & 31);
            colour.green = widen((value >> 5) & 31);
            colour.blue = widen(value & 31);
            break;
        }
        // 24 and 32 bits. The fourth byte of a 32-bit pixel is not read; alpha is taken from the
        // mask alone.
        default: {
            const uint8_t* pixel = row + x * (mBits / 8);
            colour.blue = pixel[0];
            colour.green = pixel[1];
            colour.red = pixel[2];
            break;
        }
        }
        return colour;
    }

    const uint8_t* mData;
    size_t mSize;
    int32_t mBits = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    uint32_t mColourCount = 0;
    const uint8_t* mTable = nullptr;
    const uint8_t* mColourBits = nullptr;
    const uint8_t* mMaskBits = nullptr;
    uint64_t mColourStride = 0;
    uint64_t mMaskStride = 0;
};

int32_t DecodeCursorImages(const uint8_t* bytes, size_t length, tCursorPixels* cursor) {
    if (length < kHeaderSize)
        return kCursorFileDamaged;
    const uint32_t count = Load16(bytes + 4);
    // The whole directory must fit before any entry is read.
    if (count == 0 || kHeaderSize + static_cast<uint64_t>(count) * kEntrySize > length)
        return kCursorFileDamaged;
    bool found = false;
    // Filled locally, so a damaged later image still leaves the caller's `cursor` untouched.
    tCursorPixels chosen;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kHeaderSize + i * kEntrySize;
        const uint32_t size = Load32(entry + 8);
        const uint32_t offset = Load32(entry + 12);
        // Testing the offset first keeps the subtraction from wrapping; adding offset and size
        // could overflow where size_t has 32 bits.
        if (offset > length || size > length - offset)
            return kCursorFileDamaged;
        Image image(bytes + offset, size);
        if (!image.Check())
            return kCursorFileDamaged;
        // Comes after Check, so a damaged image of few colours still refuses the file. A lone
        // image is taken at any depth.
        if (count > 1 && image.Bits() < 8)
            continue;
        if (found)
            continue; // the first image left is the cursor; later ones are only checked
        image.Decode(&chosen);
        chosen.hotSpotX = Load16(entry + 4);
        chosen.hotSpotY = Load16(entry + 6);
        if (chosen.hotSpotX >= chosen.width || chosen.hotSpotY >= chosen.height)
            return kCursorFileDamaged;
        found = true;
    }
    if (!found)
        return kCursorFileDamaged;
    *cursor = std::move(chosen);
    return 0;
}

} // namespace

bool FindFirstCursorFrame(const uint8_t* bytes, size_t length, size_t* frameStart, size_t* frameLength) {
    if (!bytes)
        return false;
    size_t position = 0;
    size_t end = length;
    // `position` never passes `end`, so the subtraction cannot wrap, and each pass moves on by at
    // least 8 bytes, so the walk ends.
    while (end - position >= kChunkHeaderSize) {
        const uint8_t* chunk = bytes + position;
        const size_t dataStart = position + kChunkHeaderSize;
        const uint32_t size = Load32(chunk + 4);
        if (size > end - dataStart)
            return false;
        if (IsId(chunk, "RIFF") && size >= 4 && IsId(chunk + 8, "ACON")) {
            // Entered: its chunks follow the form type, and nothing of it lies past its size.
            end = dataStart + size;
            position = dataStart + 4;
            continue;
        }
        // The minimum size covers the list type and the first sub-chunk's header, both read below.
        if (IsId(chunk, "LIST") && size >= 4 + kChunkHeaderSize && IsId(chunk + 8, "fram")) {
            const size_t subStart = dataStart + 4;
            const uint32_t subSize = Load32(bytes + subStart + 4);
            if (IsId(bytes + subStart, "icon")) {
                if (subSize > dataStart + size - (subStart + kChunkHeaderSize))
                    return false;
                *frameStart = subStart + kChunkHeaderSize;
                *frameLength = subSize;
                return true;
            }
        }
        // A chunk of 5 bytes takes up 6. When the padding byte would lie past the end, no further
        // chunk can follow.
        const size_t padded = static_cast<size_t>(size) + (size & 1);
        if (padded > end - dataStart)
            break;
        position = dataStart + padded;
    }
    return false;
}

int32_t DecodeCursorFile(const uint8_t* bytes, size_t length, tCursorPixels* cursor) {
    if (!bytes || !cursor)
        return kCursorFileDamaged;
    if (length >= 4 && IsId(bytes, "RIFF")) {
        size_t start = 0;
        size_t frameLength = 0;
        if (!FindFirstCursorFrame(bytes, length, &start, &frameLength))
            return kCursorFileDamaged;
        // The frame is a cursor file of its own: its offsets count from its start.
        return DecodeCursorImages(bytes + start, frameLength, cursor);
    }
    return DecodeCursorImages(bytes, length, cursor);
}

} // namespace KRN
