/*
 * Turns the header bytes of shape attachments into facts that sizes can be computed from: byte
 * order, kind, bit depth, level count, row and level lengths. The variant number steers this,
 * mostly after BaseVariant has folded it into a base number. DescribeBitmap gathers a bitmap's
 * fields into an sBitmapInfo, which LevelSize works from, so it has to succeed first. ggetx and
 * gputx move multi-byte header fields in the variant's byte order, and the record helpers free or
 * swap the blocks that a shape record owns.
 */
#include "imagelib/PixovShape.h"

#include <algorithm>

#include "imagelib/PixovDXT.h"
#include "imagelib/PixovIDEC.h"
#include "imagelib/PixovRefPack.h"
#include "imagelib/internal/PixovShapeGeometry.h"

namespace nPixovShape {

// Variants 12 and 15 to 18 behave as the base ten lower, so 16 gives 6. Other numbers outside 1 to
// 9, such as 13, give 0, which callers treat as a base of its own.
int32_t BaseVariant(int32_t variant) {
    if (variant >= 1 && variant <= 9) {
        return variant;
    }
    switch (variant) {
    case 12:
    case 15:
    case 16:
    case 17:
    case 18:
        return variant - 10;
    default:
        return 0;
    }
}

// Bases 5 and 7 keep header fields most significant byte first. ggetx and gputx both ask here, so
// a field written for a variant reads back unchanged.
bool LittleEndianFields(int32_t variant) {
    const int32_t base = BaseVariant(variant);
    return base != 5 && base != 7;
}

int32_t RowPadding(int32_t variant) {
    const int32_t base = BaseVariant(variant);
    return base == 0 || base == 1 || base == 6 || base == 9 ? 2 : 1;
}

// The codes returned are all 8-bit ones in BitmapBits. Bases 0 and 4 give -1, which has to be
// tested for before the result is stored in a type byte.
int32_t PaletteBitmapType(int32_t variant) {
    switch (BaseVariant(variant)) {
    case 1:
        return 0x41;
    case 2:
    case 3:
    case 8:
        return 0x7B;
    case 5:
        return 0x19;
    case 6:
    case 9:
        return 0x02;
    case 7:
        return 0x59;
    default:
        return -1;
    }
}

bool IsBlockType(int32_t type) {
    return type == 0x60 || type == 0x61 || type == 0x62 || type == 0x1E;
}

// On false, info is left as it was. The available count covers the 32-byte header too and bounds
// the probes of the data behind it.
bool DescribeBitmap(const uint8_t* attachment, uint64_t available, int32_t variant, sBitmapInfo& info) {
    if (available < 32) {
        return false;
    }
    info = sBitmapInfo{};
    // The top bit is not part of the type code: 0xE1 and 0x61 give the same type.
    info.type = attachment[0] & 0x7F;
    info.flags = ggetx(attachment + 1, 3, variant);
    info.width = static_cast<int32_t>(ggetx(attachment + 24, 4, variant));
    info.height = static_cast<int32_t>(ggetx(attachment + 28, 4, variant));
    info.bits = SHPRGetShpbpp(reinterpret_cast<const SHPHeaderStruct*>(attachment), variant);
    info.levels = SHPRLevelCount(reinterpret_cast<const SHPHeaderStruct*>(attachment), variant);
    const uint8_t* data = attachment + 32;
    const size_t dataLength = static_cast<size_t>(available - 32);
    if ((info.flags & kShapeFlagCompressed) != 0) {
        // The compressed flag does not tell which coding was used, so the data itself is probed.
        // The first match wins, and with no match none of the three markers is set.
        if (DXT_is(data, dataLength) != 0) {
            info.codedStream = true;
        } else if (REF_is(data, dataLength) != 0) {
            info.refPack = true;
        } else if (IDEC_is_idec(data, dataLength) != 0) {
            info.idec = true;
        }
    }
    info.blocks = info.codedStream || IsBlockType(info.type);
    if (info.blocks) {
        // For a coded stream the stream decides the block size and the type code is ignored.
        // info.bits cannot stand in for blockBits: type 0x60 reports 16 there, while its blocks
        // take 4 bits a pixel.
        const bool wide = info.codedStream ? DXT3_is(data, dataLength) != 0 || DXT5_is(data, dataLength) != 0
                                           : info.type == 0x61 || info.type == 0x62;
        info.blockBits = wide ? 8 : 4;
    }
    info.swizzled = (info.flags & kShapeFlagSwizzled) != 0;
    return true;
}

int32_t LevelDimension(int32_t size, int32_t level) {
    // Shifting a 32-bit value by 32 or more is undefined, so high levels skip the shift. The
    // result stays at least 1: size 20 gives 2 at level 3 and 1 at level 5.
    const int32_t value = level >= 31 ? 0 : size >> level;
    return std::max(value, 1);
}

// Byte length of one level once unpacked, without any header. A width or height that is not
// positive gives 0.
uint64_t LevelSize(const sBitmapInfo& info, int32_t level, int32_t variant) {
    if (info.width <= 0 || info.height <= 0) {
        return 0;
    }
    const int32_t base = BaseVariant(variant);
    const uint64_t w = static_cast<uint64_t>(LevelDimension(info.width, level));
    const uint64_t h = static_cast<uint64_t>(LevelDimension(info.height, level));
    if (info.blocks) {
        // Base 5 pads both sides to multiples of 8 pixels, the others to 4. With 4, a 10 by 6
        // level at 4 bits takes 12 * 8 * 4 / 8 = 48 bytes, and a 1 by 1 level takes 8, which the
        // last rounding lifts to 16.
        const uint64_t mask = base == 5 ? 7 : 3;
        const uint64_t bw = std::max<uint64_t>(RoundUp(w, mask), 4);
        const uint64_t bh = std::max<uint64_t>(RoundUp(h, mask), 4);
        return RoundUp(bw * bh * static_cast<uint64_t>(info.blockBits) / 8, 15);
    }
    if (info.type == 0x63 || info.type == 0x68) {
        // Pixel pairs: an odd last pixel still takes a whole pair.
        return h * ((w + 1) / 2 * 4);
    }
    // Swizzled data on bases 5 and 6 covers a padded area, so the helpers supply the width and
    // height to count with. 12-bit pixels are left out and sized as plain rows.
    if (info.swizzled && (base == 5 || base == 6) && info.bits != 12) {
        int32_t pw = 0;
        int32_t ph = 0;
        const int32_t bits = info.bits;
        if (base == 5) {
            RetGSHSwizzleWidthHeight(&pw, &ph, static_cast<int32_t>(w), static_cast<int32_t>(h), bits);
        } else {
            RetSSHSwizzleWidthHeight(&pw, &ph, static_cast<int32_t>(w), static_cast<int32_t>(h), bits);
        }
        return static_cast<uint64_t>(ph) * SHPRRowSize(static_cast<uint64_t>(pw), info.bits, variant);
    }
    return h * SHPRRowSize(w, info.bits, variant);
}

// The record takes ownership of block. The old bitmap is freed first unless it was borrowed, so
// block must not be the bitmap the record already owns.
void ReplaceBitmap(sShapeRecord& record, uint8_t* block, uint32_t size) {
    if (record.bitmap != nullptr && !record.bitmapBorrowed) {
        gfree(record.bitmap);
    }
    record.bitmap = block;
    record.bitmapSize = block != nullptr ? size : 0;
    record.bitmapBorrowed = false;
}

void FreeShapeRecord(sShapeRecord& record) {
    ReplaceBitmap(record, nullptr, 0);
    for (uint8_t* block : {record.palette, record.hotSpots, record.comment, record.metal, record.userData}) {
        if (block != nullptr) {
            gfree(block);
        }
    }
    if (record.name != nullptr) {
        gfree(record.name);
    }
    // Clearing the record leaves no stale pointers behind, so freeing it again finds nothing to
    // free.
    record = sShapeRecord{};
}

} // namespace nPixovShape

using namespace nPixovShape;

// Bytes 01 02 03 read as 0x030201 in little-endian variants and as 0x010203 in the others. A width
// outside 1 to 4 reads nothing and gives 0.
uint32_t ggetx(const uint8_t* field, int32_t width, int32_t variant) {
    if (width < 1 || width > 4) {
        return 0;
    }
    uint32_t value = 0;
    if (LittleEndianFields(variant)) {
        for (int32_t i = width - 1; i >= 0; --i) {
            value = value << 8 | field[i];
        }
    } else {
        for (int32_t i = 0; i < width; ++i) {
            value = value << 8 | field[i];
        }
    }
    return value;
}

void gputx(uint8_t* field, uint32_t value, int32_t width, int32_t variant) {
    if (width < 1 || width > 4) {
        return;
    }
    const bool little = LittleEndianFields(variant);
    for (int32_t i = 0; i < width; ++i) {
        // Bits beyond the width are dropped. 0x1234 at width 3 becomes 34 12 00 little-endian or
        // 00 12 34 big-endian.
        const uint8_t byte = static_cast<uint8_t>(value >> (8 * i));
        field[little ? i : width - 1 - i] = byte;
    }
}

namespace {

// Takes the code without its top bit. Zero doubles as "not a bitmap", which SHPRGetShapetype
// relies on, so a new bitmap code has to be added here to be recognised.
int32_t BitmapBits(int32_t code) {
    switch (code) {
    case 0x44:
        return 1;
    case 0x01: case 0x10: case 0x18: case 0x40: case 0x58: case 0x79: case 0x7A:
        return 4;
    case 0x02: case 0x11: case 0x12: case 0x19: case 0x41: case 0x59: case 0x64: case 0x7B:
        return 8;
    case 0x1C: case 0x6C:
        return 12;
    case 0x03: case 0x15: case 0x5A: case 0x7E:
        return 15;
    case 0x13: case 0x14: case 0x1A: case 0x1E: case 0x42: case 0x5B: case 0x5C: case 0x60: case 0x63:
    case 0x65: case 0x67: case 0x68: case 0x6D: case 0x78:
        return 16;
    case 0x04: case 0x43: case 0x5D: case 0x66: case 0x7F:
        return 24;
    case 0x05: case 0x16: case 0x5E: case 0x61: case 0x62: case 0x6A: case 0x7D:
        return 32;
    default:
        return 0;
    }
}

int32_t PaletteBits(int32_t code) {
    switch (code) {
    case 0x20: case 0x32: case 0x39:
        return 15;
    case 0x23: case 0x27: case 0x28: case 0x29: case 0x2D: case 0x30: case 0x31:
        return 16;
    case 0x22: case 0x24:
        return 24;
    case 0x21: case 0x2A: case 0x2C: case 0x2E: case 0x33: case 0x38:
        return 32;
    default:
        return 0;
    }
}

} // namespace

int32_t SHPRGetShapetype(const SHPHeaderStruct* header, int32_t variant) {
    const int32_t full = header->bytes[0];
    // Variant 3 compares the whole byte, top bit included, and takes whatever is left as a bitmap.
    // It therefore never reports an unknown kind, and SHPRisvalidtype accepts any byte for it.
    if (variant == 3) {
        switch (full) {
        case 0x22:
            return kShapeKindPalette;
        case 0x6F:
            return kShapeKindComment;
        case 0x7C:
            return kShapeKindHotSpots;
        default:
            return kShapeKindBitmap;
        }
    }
    const int32_t code = full & 0x7F;
    switch (code) {
    case 0x7C:
        return kShapeKindHotSpots;
    case 0x6F:
        return kShapeKindComment;
    case 0x69:
        return kShapeKindMetal;
    case 0x6B:
        return kShapeKindUserData;
    default:
        break;
    }
    if (BitmapBits(code) != 0) {
        return kShapeKindBitmap;
    }
    if (PaletteBits(code) != 0) {
        return kShapeKindPalette;
    }
    return kShapeKindUnknown;
}

int32_t SHPRGetShpbpp(const SHPHeaderStruct* header, int32_t variant) {
    const int32_t full = header->bytes[0];
    if (variant == 3) {
        return full == 0x22 || full == 0x24 ? 24 : 8;
    }
    const int32_t code = full & 0x7F;
    if (const int32_t bits = BitmapBits(code); bits != 0) {
        return bits;
    }
    if (const int32_t bits = PaletteBits(code); bits != 0) {
        return bits;
    }
    return 8;
}

int32_t SHPRisvalidtype(const uint8_t* attachment, int32_t variant) {
    return SHPRGetShapetype(reinterpret_cast<const SHPHeaderStruct*>(attachment), variant) != kShapeKindUnknown
               ? 1
               : 0;
}

int32_t SHPRclutcolours(const CLUTHeaderStruct* header, int32_t* firstIndex, int32_t bits, int32_t variant) {
    const int64_t full = bits >= 1 && bits <= 8 ? int64_t{1} << bits : 256;
    // Depths from 1 to 8 allow 1 << bits colours. A zero, negative or too large count falls back
    // to that full number: at 4 bits a count of 20 gives 16, while 10 stays 10.
    const int64_t limit = bits >= 1 && bits <= 8 ? full : 255;
    int64_t count = static_cast<int32_t>(ggetx(header->bytes + 24, 4, variant));
    if (count == 0) {
        count = full;
    }
    if (count > 256) {
        count = 256;
    }
    if (count < 0 || count > limit) {
        count = full;
    }
    if (firstIndex != nullptr) {
        *firstIndex = 0;
    }
    // A palette never holds more than 256 colours, whatever the bits asked for.
    return static_cast<int32_t>(std::min<int64_t>(count, 256));
}

uint64_t SHPRRowSize(uint64_t width, int32_t bits, int32_t variant) {
    // 15-bit pixels occupy 16 bits. Five 4-bit pixels make 20 bits, which is 3 bytes with byte
    // padding and 4 where rows end on 16 bits.
    const uint64_t total = width * static_cast<uint64_t>(bits == 15 ? 16 : bits);
    return RowPadding(variant) == 2 ? (total + 15) / 16 * 2 : (total + 7) / 8;
}

int32_t SHPRLevelCount(const SHPHeaderStruct* header, int32_t variant) {
    const uint32_t flags = ggetx(header->bytes + 1, 3, variant);
    // The top four of the 24 flag bits hold the level count less one; 0 and 15 both mean a single
    // level.
    const uint32_t field = (flags >> 20) & 15;
    if (field == 0 || field == 15) {
        return 1;
    }
    const int32_t count = static_cast<int32_t>(field) + 1;
    const int64_t width = static_cast<int32_t>(ggetx(header->bytes + 24, 4, variant));
    // A count the width cannot be halved down to is rejected: a field of 3 means 4 levels and
    // needs a width of at least 8, otherwise 1 is returned.
    return width < (int64_t{1} << (count - 1)) ? 1 : count;
}
