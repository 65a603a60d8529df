#pragma once

#include <cstdint>

#include "imagelib/PixovShape.h"

// What the shape reader, decoder and writer share about a bitmap: its variant's rules and the sizes of
// its levels.
namespace nPixovShape {

// The variant whose tables apply (1 to 9; 0 for the chunked codes that have none of their own).
int32_t BaseVariant(int32_t variant);
bool LittleEndianFields(int32_t variant);
// 1 or 2 bytes.
int32_t RowPadding(int32_t variant);
// Type code of the 8-bit bitmap made up for a palette-only shape; -1 when the variant has none.
int32_t PaletteBitmapType(int32_t variant);

bool IsBlockType(int32_t type);

// A bitmap's header and what its data says about it.
struct sBitmapInfo {
    int32_t type = 0;        // low seven bits of the type code
    uint32_t flags = 0;      // 24-bit header flags
    int32_t width = 0;
    int32_t height = 0;
    int32_t levels = 1;
    int32_t bits = 8;        // stored bits per pixel (15 for 1:5:5:5 types)
    bool blocks = false;     // block-compressed, by type code or by stream
    bool codedStream = false;  // the data starts with an 8-byte block stream header
    int32_t blockBits = 4;   // 4 or 8 bits per pixel of block data
    bool refPack = false;
    bool idec = false;
    bool swizzled = false;
};

// Reads the header and recognises the data (which starts `dataOffset` bytes in, `available` bytes of
// attachment in all). False when the header does not fit.
bool DescribeBitmap(const uint8_t* attachment, uint64_t available, int32_t variant, sBitmapInfo& info);
int32_t LevelDimension(int32_t size, int32_t level);
// Bytes of one level's pixel data, without the stream header.
uint64_t LevelSize(const sBitmapInfo& info, int32_t level, int32_t variant);

inline uint64_t RoundUp(uint64_t value, uint64_t mask) { return (value + mask) & ~mask; }

} // namespace nPixovShape

namespace nPixovShape {

// Moves the pixels of a width x height image (padded dimensions for variants 5 and 6, rows of the
// variant's row size) between the linear order and the variant's stored order. Both buffers hold
// SHPRRowSize(width) x height bytes. Variants without a console order copy.
void ReorderPixels(const uint8_t* source, uint8_t* destination, int32_t variant, int32_t type, int32_t bits,
                   int32_t width, int32_t height, bool toStored);

// Whether the 8-bit planes of the YUV 4:2:0 type can take the variant's order at this size.
bool PlaneOrderApplies(int32_t variant, int32_t width, int32_t height);

} // namespace nPixovShape

namespace nPixovShape {

// Puts `block` (a galloc block of `size` bytes) in place of the record's bitmap, freeing the old one
// unless it lies in the file image.
void ReplaceBitmap(sShapeRecord& record, uint8_t* block, uint32_t size);
// Frees every attachment and the name the record owns and clears it.
void FreeShapeRecord(sShapeRecord& record);

} // namespace nPixovShape

#include <vector>

namespace nPixovShape {

// The twiddled order as tables: the coordinates of the pixel stored at a place, for images of up to
// 2^28 pixels, without walking the bits of every place.
class cTwiddleMap {
public:
    cTwiddleMap(int32_t width, int32_t height);
    void At(uint32_t place, uint32_t& x, uint32_t& y) const {
        const uint32_t low = place & 0x3FFF;
        const uint32_t high = (place >> 14) & 0x3FFF;
        x = mX[low] | mX[0x4000 + high];
        y = mY[low] | mY[0x4000 + high];
    }

private:
    std::vector<uint32_t> mX;
    std::vector<uint32_t> mY;
};

} // namespace nPixovShape

namespace nPixovShape {

// The other way round: the place at which pixel (x, y) is stored is SpreadX(x) | SpreadY(y).
class cTwiddleSpread {
public:
    cTwiddleSpread(int32_t width, int32_t height);
    const uint32_t* X() const { return mX.data(); }
    uint32_t Y(int32_t y) const { return mY[static_cast<size_t>(y)]; }

private:
    std::vector<uint32_t> mX;
    std::vector<uint32_t> mY;
};

} // namespace nPixovShape
