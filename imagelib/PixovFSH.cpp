/*
 * Reads and writes images kept in a shape-file container, as one codec behind the library's
 * function table. Opening loads the file into a shape list that hangs on the instance; queries and
 * pixel reads then work from that list in memory. A query translates a shape's header and colour
 * table into an info record, whose frame number then tells the read which shape to decode. Writing
 * runs the other way: frames gather in a new list, and the file goes out when the writer is
 * closed. Reading and writing lists have different release functions, so each kind of instance
 * needs its own close.
 */
#include <algorithm>
#include <cstring>

#include "imagelib/PixovShape.h"
#include "imagelib/internal/PixovCodecs.h"
#include "imagelib/internal/PixovShapeGeometry.h"

using namespace nPixov;

// Row 1 of the codec table: images read and written through the shape-file container, variant 2.

namespace {

constexpr int32_t kVariant = 2;

GCODECINFO* FSH_about() {
    return MakeAbout({kShapeSignature,
                      0xFF,
                      0xED,
                      0x20,
                      504,
                      75,
                      PixovFourCC('.', 'f', 's', 'h'),
                      0,
                      {".fsh", ".newfsh"},
                      "4.14",
                      "FSH",
                      "FSH",
                      "PC Shape File"});
}

// Rewinds the stream and demands 32 bytes although four decide, so a shorter stream gives 0. The
// font signature scores slightly lower than the shape signature, and the stream is left after the
// bytes read.
int32_t FSH_is(GSTREAM* stream) {
    uint8_t head[32];
    if (stream == nullptr || !gseek(stream, 0) || !ReadExact(stream, head, 32)) {
        return 0;
    }
    const uint32_t word = uint32_t{head[0]} << 24 | uint32_t{head[1]} << 16 | uint32_t{head[2]} << 8 | head[3];
    return word == kShapeSignature ? 100 : word == kFontSignature ? 98 : 0;
}

// Returns the number of shapes, not just 1. The caller's pointer is cleared before loading, so it
// stays null on failure. On success the instance owns the list until FSH_close.
int32_t FSH_open(GINSTANCE** instance, GSTREAM* stream, const char*, bool) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = nullptr;
    ShapeList* list = nullptr;
    if (SHPRReadShapeFile(stream, &list, 1, kVariant, kShapeSignature, kFontSignature, 0) == 0) {
        return 0;
    }
    GINSTANCE* made = MakeInstance(kShapeSignature, stream);
    if (made == nullptr) {
        SHPRDeleteShape(list);
        return 0;
    }
    made->frameCount = static_cast<uint32_t>(list->count);
    made->codecData = list;
    *instance = made;
    return list->count;
}

// Bits above the low 12 are ignored: 0x7FF gives 2047, 0x800 gives -2048 and 0xFFF gives -1.
int32_t SignExtend12(uint32_t value) {
    const int32_t low = static_cast<int32_t>(value & 0xFFF);
    return low >= 0x800 ? low - 0x1000 : low;
}

uint32_t Unit16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}

// Palette bytes are stored in the order alpha, red, green, blue, whatever the machine's byte
// order.
void SetEntry(GINFO& info, int32_t index, uint32_t argb) {
    info.palette[index][0] = static_cast<uint8_t>(argb >> 24);
    info.palette[index][1] = static_cast<uint8_t>(argb >> 16);
    info.palette[index][2] = static_cast<uint8_t>(argb >> 8);
    info.palette[index][3] = static_cast<uint8_t>(argb);
}

void SetChannels(GINFO& info, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    info.alphaBits = a;
    info.redBits = r;
    info.greenBits = g;
    info.blueBits = b;
}

// The colour table into the record's palette, from the first index on.
void ReadPalette(const sShapeRecord& shape, GINFO& info) {
    const uint8_t* p = shape.palette;
    int32_t first = 0;
    const int32_t count = SHPRclutcolours(reinterpret_cast<const CLUTHeaderStruct*>(p), &first, 8, kVariant);
    // Bit 7 is masked off, so the format code is the low seven bits. The colours begin after a
    // 32-byte header.
    const int32_t code = p[0] & 0x7F;
    const bool swizzled = (ggetx(p + 1, 3, kVariant) & kShapeFlagSwizzled) != 0;
    const uint8_t* data = p + 32;
    const uint64_t bytes = shape.paletteSize > 32 ? shape.paletteSize - 32 : 0;
    const int32_t entryBytes = code == 0x21 || code == 0x2A || code == 0x2C || code == 0x2E || code == 0x38 ? 4
                               : code == 0x22 || code == 0x24                                               ? 3
                                                                                                             : 2;
    // Code 0x33 splits an entry over two planes: alpha and red in the first, green and blue in the
    // second, which starts here.
    const uint64_t secondPlane = nPixovShape::RoundUp(2 * static_cast<uint64_t>(count), 31);
    // The count includes the indices below first, which stay zero: 16 colours starting at index 16
    // give a colorCount of 32.
    info.colorCount = static_cast<uint32_t>(std::min(first + count, 256));
    info.reserved1 = static_cast<uint32_t>(first);
    bool known = true;
    for (int32_t i = 0; i < count && first + i < 256 && known; ++i) {
        // For these two codes a swizzled table stores its colours in another order, so the stored
        // position is looked up while the palette index still advances by one.
        const int32_t at = swizzled && (code == 0x20 || code == 0x21) ? SHPcsmindex(i) : i;
        const uint64_t offset = static_cast<uint64_t>(at) * static_cast<uint64_t>(entryBytes);
        // A table shorter than its stated count stops the loop before reading past the record; the
        // remaining entries stay zero. For 0x33 the end of the second plane is the one to test,
        // since it lies behind the first.
        if (code == 0x33 ? secondPlane + 2 * static_cast<uint64_t>(at) + 2 > bytes : offset + entryBytes > bytes) {
            break;
        }
        const uint8_t* e = data + offset;
        uint32_t argb = 0;
        switch (code) {
        case 0x20: argb = SSHRpixel5To8(Unit16(e, false)); break;
        case 0x21: argb = uint32_t{e[3]} << 24 | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]; break;
        case 0x22:
            // Scales 6 bits to 8 with rounding: 63 gives 255, and 32 gives (8160 + 32) / 63 = 130.
            argb = 0xFF000000u | ((e[0] & 63u) * 255 + 32) / 63 << 16 | ((e[1] & 63u) * 255 + 32) / 63 << 8 |
                   ((e[2] & 63u) * 255 + 32) / 63;
            break;
        case 0x23: argb = PSHRpixel5To8(Unit16(e, false)); break;
        case 0x24: argb = 0xFF000000u | uint32_t{e[0]} << 16 | uint32_t{e[1]} << 8 | e[2]; break;
        case 0x29: argb = FSHRpixel565To8(Unit16(e, false)); break;
        case 0x31: argb = FSHRpixel565To8(Unit16(e, true)); break;
        case 0x2A: argb = uint32_t{e[3]} << 24 | uint32_t{e[2]} << 16 | uint32_t{e[1]} << 8 | e[0]; break;
        // The colour sits in the first two bytes and the alpha in the fourth. The alpha from the
        // 16-bit conversion is masked out before the stored one goes in; code 0x2E works the same
        // way with 5:5:5 colour.
        case 0x2C: argb = (FSHRpixel565To8(Unit16(e, false)) & 0xFFFFFF) | uint32_t{e[3]} << 24; break;
        case 0x2D: argb = FSHRpixel5To8(Unit16(e, false)); break;
        case 0x39: argb = FSHRpixel5To8(Unit16(e, true)); break;
        case 0x2E: argb = (FSHRpixel5To8(Unit16(e, false)) & 0xFFFFFF) | uint32_t{e[3]} << 24; break;
        case 0x30: argb = GSHRpixelIATo8(Unit16(e, true)); break;
        case 0x32: argb = GSHRpixel5To8(Unit16(e, true)); break;
        case 0x33: {
            const uint8_t* g = data + secondPlane + 2 * static_cast<uint64_t>(at);
            argb = uint32_t{data[2 * at]} << 24 | uint32_t{data[2 * at + 1]} << 16 | uint32_t{g[0]} << 8 | g[1];
            break;
        }
        case 0x38: argb = uint32_t{e[0]} << 24 | uint32_t{e[1]} << 16 | uint32_t{e[2]} << 8 | e[3]; break;
        default: known = false; break;
        }
        if (known) {
            SetEntry(info, first + i, argb);
        }
    }
    // Palette entries are now 8 bits per channel, so the depth the colours had in the file is
    // recorded separately here.
    switch (code) {
    case 0x20: case 0x23: case 0x2D: case 0x39: SetChannels(info, 1, 5, 5, 5); break;
    case 0x21: case 0x2A: case 0x33: case 0x38: SetChannels(info, 8, 8, 8, 8); break;
    case 0x22: SetChannels(info, 0, 6, 6, 6); break;
    case 0x24: SetChannels(info, 0, 8, 8, 8); break;
    case 0x29: case 0x31: SetChannels(info, 0, 5, 6, 5); break;
    case 0x2C: SetChannels(info, 8, 5, 6, 5); break;
    case 0x2E: SetChannels(info, 8, 5, 5, 5); break;
    case 0x30: SetChannels(info, 8, 8, 0, 0); break;
    case 0x32: SetChannels(info, 3, 5, 5, 5); break;
    default: SetChannels(info, 1, 8, 8, 8); break;
    }
    if (code == 0x22 || code == 0x24) {
        // A full table whose last entry is black keeps that entry as the transparent colour.
        const uint8_t* last = info.palette[255];
        if (count == 256 && first == 0 && last[1] == 0 && last[2] == 0 && last[3] == 0) {
            info.palette[255][0] = 0;
            info.alphaBits = 1;
        }
    }
}

// Stands in for a missing colour table, so that an indexed image can still be shown. The depth is
// clamped to 1 to 8 bits, giving 2 to 256 entries; 4 bits give 16.
void MakeGreyPalette(int32_t code, int32_t bits, GINFO& info) {
    const int32_t count = std::max(1 << std::clamp(bits, 1, 8), 2);
    info.colorCount = static_cast<uint32_t>(count);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t argb = 0;
        switch (code) {
        case 0x10: { const uint32_t g = static_cast<uint32_t>(i) * 255 / 15; argb = 0xFF000000u | g << 16 | g << 8 | g; break; }
        case 0x11: { const uint32_t g = static_cast<uint32_t>(i); argb = 0xFF000000u | g << 16 | g << 8 | g; break; }
        case 0x12: {
            // The index holds alpha in its high four bits and grey in its low four: 0xF5 becomes
            // alpha 255 and grey 5 x 17 = 85.
            const uint32_t a = (static_cast<uint32_t>(i) >> 4) * 255 / 15;
            const uint32_t g = (static_cast<uint32_t>(i) & 15) * 17;
            argb = a << 24 | g << 16 | g << 8 | g;
            break;
        }
        // The index is used as the alpha of a white pixel.
        case 0x64: argb = static_cast<uint32_t>(i) << 24 | 0xFFFFFF; break;
        default: {
            // Spreads the entries evenly from black to white: with 4 entries the greys are 0, 85,
            // 170 and 255.
            const uint32_t g = static_cast<uint32_t>(i) * 255 / static_cast<uint32_t>(count - 1);
            argb = 0xFF000000u | g << 16 | g << 8 | g;
            break;
        }
        }
        SetEntry(info, i, argb);
    }
    switch (code) {
    case 0x10: SetChannels(info, 0, 4, 0, 0); break;
    case 0x11: SetChannels(info, 0, 8, 0, 0); break;
    case 0x12: SetChannels(info, 4, 4, 0, 0); break;
    case 0x64: SetChannels(info, 8, 0, 0, 0); break;
    default: SetChannels(info, 0, 8, 8, 8); break;
    }
}

// Builds a new record per call out of the loaded shape, and returns null for a bad frame, a bitmap
// shorter than its 32-byte header, or a failed allocation or hot spot lookup.
GINFO* FSH_info(GINSTANCE* instance, int32_t frame) {
    if (instance == nullptr || instance->codecData == nullptr || frame < 0 ||
        static_cast<uint32_t>(frame) >= instance->frameCount) {
        return nullptr;
    }
    auto* list = static_cast<ShapeList*>(instance->codecData);
    if (frame >= list->count || list->shapes[frame].bitmap == nullptr || list->shapes[frame].bitmapSize < 32) {
        return nullptr;
    }
    // Taken by non-const reference because the flags worked out below are stored back in the list.
    // Bits are merely set or cleared to fixed results, so querying the same frame again changes
    // nothing more.
    sShapeRecord& shape = list->shapes[frame];
    const uint8_t* header = shape.bitmap;
    const uint32_t headerFlags = ggetx(header + 1, 3, kVariant);
    // Pairs a header flag with its record flag: a header with 0x8000 set adds 0x1000 to the
    // record.
    constexpr uint32_t kMap[][2] = {{0x8000, 0x1000},     {0x4000, 0x2000},  {0x2000, 0x1000000},
                                    {0x1000, 0x2000000},  {0x0800, 0x4000000}, {0x0400, 0x20000},
                                    {0x0200, 0x10000},    {0x0100, 0x40000}};
    for (const auto& pair : kMap) {
        if ((headerFlags & pair[0]) != 0) {
            shape.flags |= pair[1];
        }
    }
    int32_t bits = SHPRGetShpbpp(reinterpret_cast<const SHPHeaderStruct*>(header), kVariant);
    // Pixels deeper than 8 bits use no colour table, so the flag that reports a missing one is
    // dropped.
    if (bits > 8) {
        shape.flags &= ~kShapeRecordNoPalette;
    }
    auto* record = static_cast<GINFOX*>(galloc(sizeof(GINFOX)));
    if (record == nullptr) {
        return nullptr;
    }
    std::memset(record, 0, sizeof(GINFOX));
    GINFO& info = record->base;
    info.signature = kShapeSignature;
    info.size = kGInfoExtendedSize;
    info.version = kPixovVersion;
    info.frame = frame;
    info.width = static_cast<int32_t>(ggetx(header + 24, 4, kVariant));
    info.height = static_cast<int32_t>(ggetx(header + 28, 4, kVariant));
    info.formatFlags = shape.flags;
    info.compression = shape.compression;
    info.auxiliary = shape.total;
    info.quality = 100;
    SetChannels(info, 1, 8, 8, 8);
    info.centreX = SignExtend12(ggetx(header + 16, 4, kVariant));
    info.centreY = SignExtend12(ggetx(header + 20, 4, kVariant));
    if (shape.name != nullptr) {
        // The record was zeroed and at least one byte of the field is left out of the copy, so the
        // name ends in NUL even when it is cut.
        const size_t length = strnlen(shape.name, sizeof(info.name) - 1);
        std::memcpy(info.name, shape.name, length);
        // A short name is stored blank-padded to four characters.
        for (size_t end = std::min<size_t>(length, 4); end > 0 && length <= 4 && info.name[end - 1] == ' '; --end) {
            info.name[end - 1] = '\0';
        }
    }
    // The hot spot is the one lookup whose failure discards the record; the results of the
    // comment, metal and data lookups after it are ignored.
    if (SHPRGetShapeHotSpot(list, frame, &info, kVariant) == 0) {
        gfree(record);
        return nullptr;
    }
    SHPRGetShapeComment(list, frame, &info, kVariant);
    SHPRGetShapeMetal(list, frame, &info, kVariant);
    SHPRGetShapeDataBin(list, frame, &info, kVariant);
    const int32_t code = header[0] & 0x7F;
    // Indexed images are reported as 8 bits per pixel, with the depth in the file kept in
    // sourceDepth: a 4-bit image gives 8 and 4. A depth of 0 is taken as 8.
    if (bits <= 8) {
        bits = bits == 0 ? 8 : bits;
        info.bitsPerPixel = 8;
        info.sourceDepth = static_cast<uint32_t>(bits);
        // A colour table must at least contain its 32-byte header, which ReadPalette reads without
        // checking; otherwise a grey ramp takes its place.
        if (shape.palette != nullptr && shape.paletteSize >= 32) {
            ReadPalette(shape, info);
        } else {
            MakeGreyPalette(code, bits, info);
        }
        return &info;
    }
    info.bitsPerPixel = 32;
    info.sourceDepth = static_cast<uint32_t>(bits);
    info.colorCount = 0;
    if (bits == 12) {
        SetChannels(info, 0, 2, 8, 2);
    } else if (bits <= 15) {
        SetChannels(info, 1, 5, 5, 5);
    } else if (bits == 16) {
        switch (code) {
        case 0x6D: SetChannels(info, 4, 4, 4, 4); break;
        case 0x67: SetChannels(info, 0, 6, 5, 5); break;
        case 0x65: SetChannels(info, 8, 8, 0, 0); break;
        case 0x68: SetChannels(info, 0, 4, 8, 4); break;
        default: SetChannels(info, 0, 5, 6, 5); break;
        }
    } else if (code == 0x66) {
        SetChannels(info, 6, 6, 6, 6);
    } else if (code == 0x6A) {
        SetChannels(info, 2, 10, 10, 10);
    } else {
        // Colour channels share the depth equally, up to 8 bits each, and alpha gets the
        // remainder: 24 bits give 8 per colour and no alpha, 32 give 8 for alpha too.
        const uint32_t each = std::min(static_cast<uint32_t>(bits) / 3, 8u);
        SetChannels(info, static_cast<uint32_t>(bits) - 3 * each, each, each, each);
    }
    // Has to follow the depth-based choice, because block-compressed images replace the channel
    // sizes set there with those of their 5:6:5 blocks.
    const bool blocksByCompression = shape.compression == kShapeCompressionBlocks;
    if ((bits == 32 && blocksByCompression) || code == 0x61 || code == 0x62) {
        // The two bytes after the shape header are the DXT3 kind and the marker of a DXT stream.
        // The size test ensures they exist before they are read. Alpha is then reported as 4 bits,
        // otherwise as 3.
        const bool dxt3Mark = shape.bitmapSize >= 34 && header[32] == 0x1A && header[33] == 0xFB;
        SetChannels(info, code == 0x61 || dxt3Mark ? 4 : 3, 5, 6, 5);
    } else if ((bits == 16 && blocksByCompression) || code == 0x1E || code == 0x60) {
        SetChannels(info, 1, 5, 6, 5);
    }
    return &info;
}

// The frame comes from the info record, so that record must belong to a shape of this instance.
// Decoding starts from the bitmap held in memory, and its size goes along as the limit of the
// input.
int32_t FSH_read(GINSTANCE* instance, GINFO* info, uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || info == nullptr || info->frame == -1 || instance->codecData == nullptr) {
        return 0;
    }
    auto* list = static_cast<ShapeList*>(instance->codecData);
    if (info->frame < 0 || info->frame >= list->count) {
        return 0;
    }
    const sShapeRecord& shape = list->shapes[info->frame];
    return SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(shape.bitmap), shape.bitmapSize, pixels, pitch,
                          kVariant);
}

// The list goes first, because FreeInstance does not release codecData.
int32_t FSH_close(GINSTANCE* instance) {
    if (instance == nullptr) {
        return 0;
    }
    SHPRDeleteShape(static_cast<ShapeList*>(instance->codecData));
    instance->codecData = nullptr;
    FreeInstance(instance);
    return 1;
}

// Nothing reaches the stream yet: the list is sized for the announced frames and filled by
// FSH_write. A negative count becomes 0, after which FSH_write refuses every frame.
int32_t FSH_wopen(GINSTANCE** instance, GSTREAM* stream, const char*, int32_t frameCount) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = nullptr;
    ShapeList* list = SHPWNewShapeList(std::max(frameCount, 0));
    if (list == nullptr) {
        return 0;
    }
    GINSTANCE* made = MakeInstance(kShapeSignature, stream);
    if (made == nullptr) {
        SHPWFreeShapes(list);
        return 0;
    }
    made->frameCount = static_cast<uint32_t>(std::max(frameCount, 0));
    made->framesWritten = 0;
    made->codecData = list;
    *instance = made;
    return 1;
}

int32_t FSH_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    if (instance == nullptr || instance->codecData == nullptr || info == nullptr ||
        instance->framesWritten >= instance->frameCount) {
        return 0;
    }
    auto* list = static_cast<ShapeList*>(instance->codecData);
    const int32_t result =
        SHPWAddShape(list, info, pixels, pitch, static_cast<int32_t>(instance->framesWritten), kVariant, 0);
    // The counter doubles as the slot for the next shape and advances even when adding failed, so
    // a failed frame still uses up one of the announced places.
    ++instance->framesWritten;
    return result;
}

// This is where the file is written, so skipping it loses the frames. The instance is released
// whatever the outcome, and the result is that of the writing, or 0 without a list.
int32_t FSH_wclose(GINSTANCE* instance) {
    if (instance == nullptr) {
        return 0;
    }
    auto* list = static_cast<ShapeList*>(instance->codecData);
    int32_t result = 0;
    if (list != nullptr) {
        // Fewer frames may have come than were announced, so the count is set to the slots used
        // before the file is written.
        list->count = static_cast<int32_t>(instance->framesWritten);
        result = SHPWWriteShapeFile(instance->stream, list, kVariant, 0, 1, kShapeSignature, 15, 15, 15, 0, 15);
        SHPWFreeShapes(list);
    }
    instance->codecData = nullptr;
    FreeInstance(instance);
    return result;
}

} // namespace

// The entries are positional and must keep the order of the members of sPixovCodec, through which
// the dispatcher calls them.
const sPixovCodec kPixovCodecFSH = {FSH_about, FSH_is,    FSH_open,  FSH_info,  FSH_read,
                                    FSH_close, FSH_wopen, FSH_write, FSH_wclose};
