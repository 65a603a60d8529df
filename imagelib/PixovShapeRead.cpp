/*
 * Builds a ShapeList from a file image in memory and answers queries about the side data of its
 * shapes. SHPRReadShapeMemory and SHPRReadShapeFile make an image for the list to own, and
 * ReadImage picks ReadDirectory or ReadChunks to locate the shapes. Both call CollectShape, which
 * walks a chain of attachments and has Extract fetch them one at a time. Cube maps are then
 * reordered, and SplitLevels gives each level its own record. Bitmaps may point into the image, so
 * it has to live until SHPRDeleteShape releases the list.
 */
#include "imagelib/PixovShape.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagelib/PixovIDEC.h"
#include "imagelib/PixovRefPack.h"
#include "imagelib/internal/PixovShapeGeometry.h"

using namespace nPixovShape;

namespace {

// RefPack never expands one command byte into more than this many output bytes, so a header asking for
// more than that much output from the bytes the file has is damaged, and is refused before allocating.
constexpr uint64_t kRefPackMostExpansion = 1100;

// Both readers cap the length at 0x7FFFFFFF, so adding a 32-bit field from the file to an offset
// cannot overflow the 64-bit sums used for bounds checks.
struct sFileBytes {
    uint8_t* data;    // the list's file image
    uint64_t length;
};

uint8_t* Copy(const uint8_t* source, uint64_t size) {
    auto* block = static_cast<uint8_t*>(galloc(static_cast<size_t>(size)));
    if (block != nullptr) {
        std::memcpy(block, source, static_cast<size_t>(size));
    }
    return block;
}

char* CopyText(const char* text) {
    const size_t length = std::strlen(text);
    auto* block = static_cast<char*>(galloc(length + 1));
    if (block != nullptr) {
        std::memcpy(block, text, length + 1);
    }
    return block;
}

// The size an attachment claims from its header; 0 when it cannot be told.
uint64_t AttachmentSize(const sFileBytes& file, uint64_t at, int32_t kind, int32_t variant, sBitmapInfo* bitmap) {
    // The caller must have at least 16 bytes at this offset. Kinds with a 32-byte header check for
    // the rest themselves before reading it.
    const uint8_t* p = file.data + at;
    const uint64_t left = file.length - at;
    const auto* header = reinterpret_cast<const SHPHeaderStruct*>(p);
    switch (kind) {
    case kShapeKindPalette: {
        if (left < 32) {
            return 0;
        }
        int32_t first = 0;
        int32_t colours = SHPRclutcolours(header, &first, 8, variant);
        const uint32_t flags = ggetx(p + 1, 3, variant);
        if ((variant == 6 || variant == 16) && (flags & kShapeFlagSwizzled) != 0) {
            colours = SHPRcsmsize(colours);
        }
        // The top bit of the type byte is masked off before the comparison. This type keeps its
        // entries in two planes, the second starting at a rounded offset, so the plain row size
        // would not cover it.
        if ((p[0] & 0x7F) == 0x33) {
            const uint64_t plane = 2 * static_cast<uint64_t>(colours);
            return plane + RoundUp(plane, 31) + 32;
        }
        return SHPRRowSize(static_cast<uint64_t>(colours), SHPRGetShpbpp(header, variant), variant) + 32;
    }
    case kShapeKindHotSpots:
        // Each hot spot takes eight bytes after the header, so three of them claim 56 bytes. The
        // count is widened to 64 bits first, so a huge value cannot wrap to a small size.
        return left < 32 ? 0 : uint64_t{ggetx(p + 28, 4, variant)} * 8 + 32;
    case kShapeKindComment:
    case kShapeKindUserData:
        return uint64_t{ggetx(p + 12, 4, variant)} + 16;
    case kShapeKindMetal:
        return 16;
    case kShapeKindBitmap: {
        if (!DescribeBitmap(p, left, variant, *bitmap)) {
            return 0;
        }
        // The size of this kind of data comes from the stream itself, not from the dimensions. A
        // stream that cannot be measured makes the whole attachment unsizable.
        if (bitmap->idec) {
            int32_t total = 0;
            if (IDEC_decodeinfo(p + 32, static_cast<size_t>(left - 32), nullptr, nullptr, nullptr, nullptr, &total) ==
                    0 ||
                total <= 0) {
                return 0;
            }
            return static_cast<uint64_t>(total) + 32;
        }
        uint64_t size = 32;
        for (int32_t level = 0; level < bitmap->levels; ++level) {
            size += LevelSize(*bitmap, level, variant);
        }
        if (bitmap->codedStream) {
            size += 8;
        }
        return size;
    }
    default:
        return 0;
    }
}

// A null block with pastEnd unset means the attachment could not be sized, decoded or allocated,
// and the walk may go on to the next one. With pastEnd set the walk has to stop.
struct sExtracted {
    uint8_t* block = nullptr;
    uint32_t size = 0;
    bool pastEnd = false;   // the attachment claims bytes the file does not have
    bool borrowed = false;  // the block lies in the file image
};

sExtracted Extract(const sFileBytes& file, uint64_t at, int32_t kind, int32_t variant, sBitmapInfo& bitmap) {
    sExtracted result;
    const uint64_t left = file.length - at;
    const uint64_t size = AttachmentSize(file, at, kind, variant, &bitmap);
    if (size == 0 || size > 0xFFFFFFF0u) {
        result.pastEnd = size != 0;
        return result;
    }
    const uint8_t* p = file.data + at;
    if (kind == kShapeKindBitmap && bitmap.refPack) {
        // The compressed bytes run to the next attachment, or to the end of the file.
        const uint64_t next = ggetx(p + 4, 4, variant);
        // The link at offset 4 counts from the start of this attachment. A link of 0, or one
        // beyond the file, makes the compressed data run to the end of the file.
        const uint64_t sourceEnd = next != 0 && next <= left ? next : left;
        const uint64_t sourceLength = sourceEnd > 32 ? sourceEnd - 32 : 0;
        const uint64_t expanded = size - 32 + 1024;
        // The output size includes 1024 bytes of slack. A source of 1000 bytes may ask for at most
        // 1000 * 1100 + 4096 = 1104096 bytes; the constant term leaves room for tiny images.
        if (expanded > sourceLength * kRefPackMostExpansion + 4096) {
            result.pastEnd = true;
            return result;
        }
        auto* block = static_cast<uint8_t*>(galloc(static_cast<size_t>(32 + expanded)));
        if (block == nullptr) {
            return result;
        }
        std::memcpy(block, p, 32);
        std::memset(block + 32, 0, static_cast<size_t>(expanded));
        const int64_t decoded = REF_decode(block + 32, static_cast<size_t>(expanded), p + 32,
                                           static_cast<size_t>(sourceLength));
        if (decoded < 0) {
            gfree(block);
            return result;
        }
        // The data in memory is plain pixels now; only the record remembers how it was stored.
        gputx(block + 1, ggetx(block + 1, 3, variant) & ~kShapeFlagCompressed, 3, variant);
        result.block = block;
        result.size = static_cast<uint32_t>(32 + std::min<uint64_t>(static_cast<uint64_t>(decoded), expanded));
        return result;
    }
    uint64_t copied = size;
    // The computed size is treated as an estimate here, so half as much again plus 1024 bytes is
    // taken, limited to what the file has. A size of 4128 takes up to 7216 bytes, and a short file
    // is not refused at this point.
    if (kind == kShapeKindBitmap && (bitmap.blocks || bitmap.idec)) {
        copied = std::min<uint64_t>(size * 3 / 2 + 1024, left);
    } else if (size > left) {
        result.pastEnd = true;
        return result;
    }
    if (kind == kShapeKindBitmap) {
        // Pixels are the bulk of a file; they are read where they lie rather than copied.
        result.block = file.data + at;
        result.size = static_cast<uint32_t>(copied);
        // The record must not free this block, and the block is valid just as long as the list's
        // image.
        result.borrowed = true;
        return result;
    }
    // Other kinds are copied, so each record owns them and can free them without regard to the
    // image.
    result.block = Copy(p, copied);
    result.size = result.block != nullptr ? static_cast<uint32_t>(copied) : 0;
    return result;
}

int32_t KindAt(const sFileBytes& file, uint64_t at, int32_t variant) {
    if (at >= file.length) {
        return kShapeKindUnknown;
    }
    return SHPRGetShapetype(reinterpret_cast<const SHPHeaderStruct*>(file.data + at), variant);
}

void FreeRecord(sShapeRecord& record) {
    FreeShapeRecord(record);
}

// Fills `record` with the shape whose first attachment is at `at`; false when nothing could be filed.
bool CollectShape(const sFileBytes& file, uint64_t at, int32_t variant, sShapeRecord& record) {
    // Resetting the record first means that its pointers are null or owned by this call, which the
    // duplicate checks and the cleanup below rely on.
    record = sShapeRecord{};
    bool bitmapBlocks = false;
    bool bitmapCoded = false;
    int32_t bitmapType = 0;
    while (at + 16 <= file.length) {
        const int32_t kind = KindAt(file, at, variant);
        sBitmapInfo bitmap;
        const sExtracted part = Extract(file, at, kind, variant, bitmap);
        // What was filed before the damaged attachment is kept, so a truncated file can still
        // yield a shape. No block was allocated in this case, so there is nothing to free.
        if (part.pastEnd) {
            break;
        }
        record.total += part.size;
        bool filed = false;
        if (part.block != nullptr) {
            switch (kind) {
            case kShapeKindBitmap:
                if (record.bitmap == nullptr) {
                    record.bitmap = part.block;
                    record.bitmapSize = part.size;
                    record.bitmapBorrowed = part.borrowed;
                    record.compression = bitmap.refPack  ? kShapeCompressionRefPack
                                         : bitmap.idec   ? kShapeCompressionIdec
                                         : bitmap.blocks ? kShapeCompressionBlocks
                                                         : kShapeCompressionNone;
                    bitmapBlocks = bitmap.blocks;
                    bitmapCoded = bitmap.codedStream;
                    bitmapType = bitmap.type;
                    filed = true;
                }
                break;
            case kShapeKindPalette:
                if (record.palette == nullptr) {
                    record.palette = part.block;
                    record.paletteSize = part.size;
                    filed = true;
                }
                break;
            case kShapeKindHotSpots:
                if (record.hotSpots == nullptr) {
                    record.hotSpots = part.block;
                    record.hotSpotSize = part.size;
                    filed = true;
                }
                break;
            case kShapeKindComment:
                if (record.comment == nullptr) {
                    record.comment = part.block;
                    record.commentSize = part.size;
                    filed = true;
                }
                break;
            case kShapeKindMetal:
                if (record.metal == nullptr) {
                    record.metal = part.block;
                    record.metalSize = part.size;
                    filed = true;
                }
                break;
            case kShapeKindUserData:
                if (record.userData == nullptr) {
                    record.userData = part.block;
                    record.userDataSize = part.size;
                    filed = true;
                }
                break;
            default:
                break;
            }
            // The first attachment of a kind wins and a later one is dropped. A borrowed bitmap is
            // not freed, because it lies inside the file image and is not a heap block of its own.
            if (!filed && !part.borrowed) {
                gfree(part.block);
            }
        }
        // Each next attachment must lie wholly after this header and inside the file, so the walk ends.
        const uint64_t next = ggetx(file.data + at + 4, 4, variant);
        // A link of 0 ends the chain, and variant 3 stops after its first attachment whatever the
        // link says. Since a link must be at least 16, the offset grows on each pass.
        if (next < 16 || variant == 3 || at + next + 16 > file.length || kind == kShapeKindUnknown) {
            break;
        }
        const uint64_t nextAt = at + next;
        if (KindAt(file, nextAt, variant) == kShapeKindUnknown) {
            break;
        }
        // Looks one link further ahead: an attachment whose own link leads out of the file is not
        // entered at all. A link of 0 is accepted, as it marks the end of the chain.
        const uint64_t nextNext = ggetx(file.data + nextAt + 4, 4, variant);
        if (nextNext != 0 && nextAt + nextNext >= file.length) {
            break;
        }
        at = nextAt;
    }
    if (record.bitmap == nullptr && record.palette == nullptr && record.hotSpots == nullptr &&
        record.comment == nullptr && record.metal == nullptr && record.userData == nullptr) {
        return false;
    }
    // Type 0x64 is the one bitmap type that does not get this flag when the shape has no palette.
    if (record.palette == nullptr && (record.bitmap == nullptr || bitmapType != 0x64)) {
        record.flags |= kShapeRecordNoPalette;
    }
    // A shape without a bitmap gets one made for it: a single row whose pixels count 0, 1, 2 and
    // so on, one for each palette colour. With no palette either, the row is 256 pixels wide. The
    // block is owned, and the flag set below tells it from a bitmap that was read.
    if (record.bitmap == nullptr) {
        int32_t colours = 256;
        if (record.palette != nullptr) {
            int32_t first = 0;
            colours = SHPRclutcolours(reinterpret_cast<const CLUTHeaderStruct*>(record.palette), &first, 8, variant);
        }
        auto* block = static_cast<uint8_t*>(galloc(32 + static_cast<size_t>(colours)));
        if (block == nullptr) {
            FreeRecord(record);
            return false;
        }
        std::memset(block, 0, 32);
        const int32_t type = PaletteBitmapType(variant);
        block[0] = static_cast<uint8_t>(type < 0 ? 0 : type);
        gputx(block + 8, 32, 4, variant);
        gputx(block + 12, static_cast<uint32_t>(colours), 4, variant);
        gputx(block + 24, static_cast<uint32_t>(colours), 4, variant);
        gputx(block + 28, 1, 4, variant);
        for (int32_t i = 0; i < colours; ++i) {
            block[32 + i] = static_cast<uint8_t>(i);
        }
        record.bitmap = block;
        record.bitmapSize = 32 + static_cast<uint32_t>(colours);
        record.flags |= kShapeRecordMadeBitmap;
    }
    // These facts come from the bitmap that was filed, not from a dropped duplicate, which is why
    // they were saved during the walk.
    if (bitmapBlocks && bitmapCoded && !IsBlockType(bitmapType)) {
        record.flags |= kShapeRecordCodedBlocks;
    }
    return true;
}

// Callers append with count++ and no capacity check, so the capacity must cover every record they
// may add. At least one record is allocated even for 0, and all are set to the empty state because
// galloc returns raw memory.
ShapeList* NewList(int32_t capacity) {
    auto* list = static_cast<ShapeList*>(galloc(sizeof(ShapeList)));
    if (list == nullptr) {
        return nullptr;
    }
    list->count = 0;
    list->capacity = capacity;
    list->image = nullptr;
    list->shapes = static_cast<sShapeRecord*>(galloc(sizeof(sShapeRecord) * static_cast<size_t>(std::max(capacity, 1))));
    if (list->shapes == nullptr) {
        gfree(list);
        return nullptr;
    }
    for (int32_t i = 0; i < std::max(capacity, 1); ++i) {
        list->shapes[i] = sShapeRecord{};
    }
    return list;
}

// Reads a fixed byte order whatever the variant, unlike ggetx, which is given the variant. The
// widening casts keep a high first byte from being shifted into the sign bit of an int.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

uint32_t LittleEndian32(const uint8_t* p) {
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

ShapeList* ReadDirectory(const sFileBytes& file, int32_t variant) {
    if (file.length < 16) {
        return nullptr;
    }
    // Every entry takes at least nine bytes, which bounds the count a file can honestly claim.
    const uint64_t claimed = BigEndian32(file.data + 8);
    // A 43-byte file leaves 27 bytes after the 16-byte header, so at most three entries are
    // believed. This also bounds the list's capacity, and the loop adds no more than one record
    // per entry.
    const uint64_t count = std::min<uint64_t>(claimed, (file.length - 16) / 9);
    ShapeList* list = NewList(static_cast<int32_t>(count));
    if (list == nullptr) {
        return nullptr;
    }
    uint64_t at = 16;
    for (uint64_t entry = 0; entry < count; ++entry) {
        if (at + 9 > file.length) {
            break;
        }
        const uint64_t offset = BigEndian32(file.data + at);
        const auto* nameStart = reinterpret_cast<const char*>(file.data + at + 8);
        // The search is limited to the rest of the file, so a name without a terminator ends the
        // directory instead of running past the image.
        const void* end = std::memchr(nameStart, 0, static_cast<size_t>(file.length - at - 8));
        if (end == nullptr) {
            break;
        }
        const uint64_t nameLength = static_cast<uint64_t>(static_cast<const char*>(end) - nameStart);
        // An entry is eight bytes, the name and its terminator: "abcd" takes 13 bytes. The
        // position moves on before the shape is read, so a bad shape can be skipped without losing
        // the place.
        at += 8 + nameLength + 1;
        sShapeRecord record;
        // Skipped entries leave no gap, so an index into the list need not match the position in
        // the directory. On failure CollectShape has left nothing to free.
        if (offset >= file.length || !CollectShape(file, offset, variant, record)) {
            continue;
        }
        record.name = CopyText(nameStart);
        if (record.name == nullptr) {
            FreeRecord(record);
            continue;
        }
        list->shapes[list->count++] = record;
    }
    return list;
}

ShapeList* ReadChunks(const sFileBytes& file, int32_t variant, uint32_t shapeSignature, uint32_t fontSignature) {
    struct sChunk {
        uint64_t first;
    };
    std::vector<sChunk> chunks;
    bool bare = false;
    // The length check comes first because the subtraction is unsigned and would wrap for a file
    // under eight bytes.
    for (uint64_t offset = 0; file.length >= 8 && offset < file.length - 8;) {
        const uint32_t signature = BigEndian32(file.data + offset);
        const uint64_t length = LittleEndian32(file.data + offset + 4);
        // The first attachment follows the eight-byte chunk header. Chunk lengths count from the
        // chunk's start: one at offset 0 with length 100 has its attachment at 8, and the next
        // chunk is at 100.
        if (signature == shapeSignature) {
            chunks.push_back({offset + 8});
        } else if (signature == fontSignature) {
            // The font's first attachment must lie inside its own chunk.
            if (length >= 52 && offset + 52 <= file.length) {
                const uint64_t first = ggetx(file.data + offset + 48, 4, variant);
                if (first < length && offset + first < file.length) {
                    chunks.push_back({offset + first});
                }
            }
        } else if (offset == 0 && SHPRisvalidtype(file.data, variant) != 0) {
            bare = true;
            break;
        }
        // A shorter length could not cover the chunk's own header, and a length of 0 would keep
        // the loop on the same chunk. The shape just found is still kept.
        if (length < 8) {
            break;
        }
        offset += length;
    }
    if (bare) {
        chunks.assign(1, {0});
    }
    ShapeList* list = NewList(static_cast<int32_t>(chunks.size()));
    if (list == nullptr) {
        return nullptr;
    }
    // Records made here have no name, which is why SplitLevels falls back to an empty base name.
    for (const sChunk& chunk : chunks) {
        sShapeRecord record;
        if (CollectShape(file, chunk.first, variant, record)) {
            list->shapes[list->count++] = record;
        }
    }
    return list;
}

// Bits per pixel used to size cube faces and levels.
int32_t SizingBits(const sBitmapInfo& info) {
    if (info.blocks) {
        return info.blockBits;
    }
    // A 15-bit pixel takes up two whole bytes, so sizing it by its nominal depth would place the
    // levels too early.
    return info.bits == 15 ? 16 : info.bits;
}

// The file stores all levels of one face, then those of the next; this rewrites them as all six
// faces of one level, then the next level. SplitLevels cuts the data into consecutive levels, so
// it needs this order. A cube map that cannot be rearranged is left as it was.
void ReorderCubeMaps(ShapeList* list, int32_t variant, uint64_t alignMask) {
    for (int32_t index = 0; index < list->count; ++index) {
        sShapeRecord& record = list->shapes[index];
        sBitmapInfo info;
        if (record.bitmap == nullptr || !DescribeBitmap(record.bitmap, record.bitmapSize, variant, info) ||
            (info.flags & kShapeFlagCube) == 0 || info.levels <= 1 || info.idec) {
            continue;
        }
        const uint64_t bits = static_cast<uint64_t>(SizingBits(info));
        const uint64_t start = 32 + (info.codedStream ? 8 : 0);
        std::vector<uint64_t> faceSize(static_cast<size_t>(info.levels));
        // The described height spans all six faces, hence the division by 6: an 8-bit level of 64
        // by 384 gives 64 * 384 / 6 = 4096 bytes per face.
        for (int32_t k = 0; k < info.levels; ++k) {
            faceSize[k] = static_cast<uint64_t>(LevelDimension(info.width, k)) * bits / 8 *
                          static_cast<uint64_t>(LevelDimension(info.height, k)) / 6;
        }
        uint64_t levelMajorTotal = 0;
        std::vector<uint64_t> levelOffset(static_cast<size_t>(info.levels));
        for (int32_t k = 0; k < info.levels; ++k) {
            if (k > 0) {
                levelMajorTotal = RoundUp(levelMajorTotal, alignMask);
            }
            levelOffset[k] = levelMajorTotal;
            levelMajorTotal += 6 * faceSize[k];
        }
        // The faces must all lie inside the data read.
        uint64_t fileOrderEnd = 0;
        for (int32_t f = 0; f < 6; ++f) {
            for (int32_t k = 0; k < info.levels; ++k) {
                fileOrderEnd += faceSize[k];
                // Padding goes between the levels of a face but not after its last one. The copy
                // loop below advances by the same rule, so this total is exactly where its reads
                // end.
                if (k + 1 < info.levels) {
                    fileOrderEnd = RoundUp(fileOrderEnd, alignMask);
                }
            }
        }
        if (start + fileOrderEnd > record.bitmapSize) {
            continue;
        }
        const uint64_t newSize = start + levelMajorTotal;
        auto* block = static_cast<uint8_t*>(galloc(static_cast<size_t>(newSize)));
        if (block == nullptr) {
            continue;
        }
        std::memset(block, 0, static_cast<size_t>(newSize));
        std::memcpy(block, record.bitmap, static_cast<size_t>(start));
        uint64_t position = 0;
        // With two levels, faces of 4096 and 1024 bytes and no padding, level 1 of face 2 is read
        // at 2 * 5120 + 4096 = 14336 and written at 24576 + 2 * 1024 = 26624.
        for (int32_t f = 0; f < 6; ++f) {
            for (int32_t k = 0; k < info.levels; ++k) {
                std::memcpy(block + start + levelOffset[k] + static_cast<uint64_t>(f) * faceSize[k],
                            record.bitmap + start + position, static_cast<size_t>(faceSize[k]));
                position += faceSize[k];
                if (k + 1 < info.levels) {
                    position = RoundUp(position, alignMask);
                }
            }
        }
        ReplaceBitmap(record, block, static_cast<uint32_t>(newSize));
    }
}

// Makes an owned bitmap holding a single level: the source header with its width and height
// replaced, the extra eight bytes of a coded stream if there are any, then the level's data. The
// source record is not changed.
uint8_t* LevelBitmap(const sShapeRecord& record, const sBitmapInfo& info, int32_t level, uint64_t dataAt,
                     uint64_t dataSize, int32_t variant, uint32_t* size) {
    const uint64_t headerBytes = 32 + (info.codedStream ? 8 : 0);
    const uint64_t streamStart = 32 + (info.codedStream ? 8 : 0);
    // The comparison keeps the unsigned subtraction from wrapping when the level starts past the
    // data. With a 32-byte header, 4640 bytes in all and a level at 4096, 512 bytes are available.
    const uint64_t available =
        record.bitmapSize > streamStart + dataAt ? record.bitmapSize - streamStart - dataAt : 0;
    // Only the bytes the file holds are taken, whatever size the header claims.
    const uint64_t copied = std::min(available, dataSize);
    auto* block = static_cast<uint8_t*>(galloc(static_cast<size_t>(headerBytes + copied)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, static_cast<size_t>(headerBytes));
    std::memcpy(block, record.bitmap, static_cast<size_t>(std::min<uint64_t>(headerBytes, record.bitmapSize)));
    gputx(block + 24, static_cast<uint32_t>(LevelDimension(info.width, level)), 4, variant);
    gputx(block + 28, static_cast<uint32_t>(LevelDimension(info.height, level)), 4, variant);
    std::memcpy(block + headerBytes, record.bitmap + streamStart + dataAt, static_cast<size_t>(copied));
    // A level that the file did not hold in full keeps only the bytes it had, so decoding it fails.
    *size = static_cast<uint32_t>(headerBytes + copied);
    return block;
}

// Takes over the list passed in: the result is either that same list or a new one that has
// absorbed its records and image, so the caller must use just the returned pointer. If the new
// list cannot be allocated, the old one comes back unsplit.
ShapeList* SplitLevels(ShapeList* list, int32_t variant, uint64_t alignMask) {
    std::vector<int32_t> levels(static_cast<size_t>(list->count), 1);
    int64_t total = 0;
    for (int32_t index = 0; index < list->count; ++index) {
        const sShapeRecord& record = list->shapes[index];
        sBitmapInfo info;
        if (record.bitmap != nullptr && DescribeBitmap(record.bitmap, record.bitmapSize, variant, info) &&
            !info.idec) {
            levels[index] = info.levels;
        }
        total += levels[index];
    }
    if (total <= list->count) {
        return list;
    }
    ShapeList* split = NewList(static_cast<int32_t>(total));
    if (split == nullptr) {
        return list;
    }
    for (int32_t index = 0; index < list->count; ++index) {
        sShapeRecord& record = list->shapes[index];
        if (levels[index] == 1) {
            split->shapes[split->count++] = record;
            // The record's pointers now belong to the new list; clearing the old copy leaves them
            // with a single owner.
            record = sShapeRecord{};
            continue;
        }
        sBitmapInfo info;
        DescribeBitmap(record.bitmap, record.bitmapSize, variant, info);
        uint64_t dataAt = 0;
        for (int32_t level = 0; level < levels[index]; ++level) {
            const uint64_t size = RoundUp(LevelSize(info, level, variant), alignMask);
            uint32_t bitmapSize = 0;
            uint8_t* bitmap = LevelBitmap(record, info, level, dataAt, size, variant, &bitmapSize);
            // The offset moves on even when the level's bitmap could not be allocated, so later
            // levels are still cut at the right place.
            dataAt += size;
            sShapeRecord level0;
            sShapeRecord& out = level == 0 ? level0 : split->shapes[split->count];
            if (level == 0) {
                // Level 0 inherits the name, palette and other attachments by pointer. Later
                // levels get their own palette and name, and none of the remaining attachments.
                level0 = record;
                level0.bitmap = bitmap;
                level0.bitmapSize = bitmap != nullptr ? bitmapSize : 0;
                level0.bitmapBorrowed = false;
                split->shapes[split->count++] = level0;
                continue;
            }
            out = sShapeRecord{};
            out.bitmap = bitmap;
            out.bitmapSize = bitmap != nullptr ? bitmapSize : 0;
            out.flags = record.flags;
            out.compression = record.compression;
            out.total = out.bitmapSize;
            if (record.paletteSize != 0 && record.palette != nullptr) {
                out.palette = Copy(record.palette, record.paletteSize);
                out.paletteSize = out.palette != nullptr ? record.paletteSize : 0;
            }
            const char* base = record.name != nullptr ? record.name : "";
            // Sixteen extra bytes hold "_mm", up to ten digits and the terminator. Level 1 of
            // "wall" becomes "wall_mm01".
            std::vector<char> name(std::strlen(base) + 16);
            std::snprintf(name.data(), name.size(), "%s_mm%02d", base, level);
            out.name = CopyText(name.data());
            ++split->count;
        }
        // Each level has its own bitmap by now, so an owned source bitmap has no user left. A
        // borrowed one goes away with the image.
        if (!record.bitmapBorrowed) {
            gfree(record.bitmap);
        }
        record = sShapeRecord{};
    }
    // The image moves to the new list along with the records. The old list is then freed
    // piecemeal, since SHPRDeleteShape would release the image too.
    split->image = list->image;
    gfree(list->shapes);
    gfree(list);
    return split;
}

} // namespace

namespace {

// A block for the file image that gfree releases. Large files are mostly pixels that are read once, so
// their block asks for huge pages: a fresh 64 MiB image otherwise costs more in page faults than in
// reading.
uint8_t* NewImage(uint64_t length) {
    constexpr uint64_t kHugePage = uint64_t{2} << 20;
    if (length >= 2 * kHugePage) {
        void* block = nullptr;
        // Aligning the start and rounding the length to 2 MiB makes the block consist of whole
        // huge pages: a 5 MiB file gets 6 MiB. The advice below then touches no neighbouring
        // allocation.
        if (posix_memalign(&block, static_cast<size_t>(kHugePage), static_cast<size_t>(RoundUp(length, kHugePage - 1))) == 0) {
            // The result is ignored because this is just a hint; the block works with ordinary
            // pages as well.
            madvise(block, static_cast<size_t>(RoundUp(length, kHugePage - 1)), MADV_HUGEPAGE);
            return static_cast<uint8_t*>(block);
        }
        return nullptr;
    }
    return static_cast<uint8_t*>(galloc(static_cast<size_t>(length)));
}

// Reads the file image, which the list takes over; it is freed here when no list is made.
int32_t ReadImage(uint8_t* image, uint64_t length, ShapeList** out, int32_t named, int32_t variant,
                  uint32_t shapeSignature, uint32_t fontSignature, uint32_t alignMask) {
    *out = nullptr;
    const sFileBytes file{image, length};
    const bool fontLed = length >= 16 && BigEndian32(image) == fontSignature;
    ShapeList* list = nullptr;
    // A file that starts with the font signature is read as chunks for any variant, named or not.
    // Otherwise named is required: variants below 10 use the directory and 10 to 19 use chunks.
    // Anything else yields no list.
    if (!fontLed && named != 0 && variant < 10) {
        list = ReadDirectory(file, variant);
    } else if (fontLed || (named != 0 && variant >= 10 && variant <= 19)) {
        list = ReadChunks(file, variant, shapeSignature, fontSignature);
    }
    if (list == nullptr) {
        gfree(image);
        return 0;
    }
    // Attached before the empty check, so that SHPRDeleteShape frees the image together with the
    // list.
    list->image = image;
    if (list->count == 0) {
        SHPRDeleteShape(list);
        return 0;
    }
    // Has to run before the split, while each record still holds its whole chain of levels.
    ReorderCubeMaps(list, variant, alignMask);
    *out = SplitLevels(list, variant, alignMask);
    return 1;
}

} // namespace

int32_t SHPRReadShapeMemory(const uint8_t* data, uint64_t length, ShapeList** out, int32_t named, int32_t variant,
                            uint32_t shapeSignature, uint32_t fontSignature, uint32_t alignMask) {
    *out = nullptr;
    if (data == nullptr || length > 0x7FFFFFFFu) {
        return 0;
    }
    // The list keeps and later frees its image, so it gets a copy and the caller keeps ownership
    // of the data passed in.
    auto* image = static_cast<uint8_t*>(galloc(static_cast<size_t>(length)));
    if (image == nullptr) {
        return 0;
    }
    if (length != 0) {
        std::memcpy(image, data, static_cast<size_t>(length));
    }
    return ReadImage(image, length, out, named, variant, shapeSignature, fontSignature, alignMask);
}

int32_t SHPRReadShapeFile(GSTREAM* stream, ShapeList** out, int32_t named, int32_t variant, uint32_t shapeSignature,
                          uint32_t fontSignature, uint32_t alignMask) {
    *out = nullptr;
    if (stream == nullptr || !gseek(stream, 0)) {
        return 0;
    }
    const uint64_t length = glen(stream);
    // The upper limit also keeps the length within the int32_t that gread takes and returns.
    if (length < 16 || length > 0x7FFFFFFFu) {
        return 0;
    }
    uint8_t* image = NewImage(length);
    if (image == nullptr) {
        return 0;
    }
    // A short read is refused as a whole, and the image is freed here because ReadImage has not
    // taken it over yet.
    if (gread(stream, image, static_cast<int32_t>(length)) != static_cast<int32_t>(length)) {
        gfree(image);
        return 0;
    }
    return ReadImage(image, length, out, named, variant, shapeSignature, fontSignature, alignMask);
}

// Returns 1 with a count of 0 when there is nothing to report, including a null list or a bad
// index. A result of 0 is kept for hot spot data whose count does not fit.
int32_t SHPRGetShapeHotSpot(const ShapeList* list, int32_t index, GINFO* info, int32_t variant) {
    info->hotSpotCount = 0;
    if (list == nullptr || index < 0 || index >= list->count) {
        return 1;
    }
    const sShapeRecord& record = list->shapes[index];
    if (record.hotSpots == nullptr || record.hotSpotSize < 32) {
        return 1;
    }
    const uint8_t* p = record.hotSpots;
    const uint32_t count = ggetx(p + 28, 4, variant);
    // Bounds the count by both the array in GINFO and the bytes held, so the loop can read pairs
    // at 32 + 8 * i unchecked. For i = 2 those are offsets 48 and 52.
    if (count > kShapeMaxHotSpots || uint64_t{count} * 8 + 32 > record.hotSpotSize) {
        return 0;
    }
    info->positionX = static_cast<int32_t>(ggetx(p + 16, 4, variant));
    info->positionY = static_cast<int32_t>(ggetx(p + 20, 4, variant));
    info->hotSpotCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        info->hotSpots[i][0] = static_cast<int32_t>(ggetx(p + 32 + 8 * i, 4, variant));
        info->hotSpots[i][1] = static_cast<int32_t>(ggetx(p + 36 + 8 * i, 4, variant));
    }
    return 1;
}

int32_t SHPRGetShapeComment(const ShapeList* list, int32_t index, GINFO* info, int32_t) {
    info->comment[0] = '\0';
    if (list == nullptr || index < 0 || index >= list->count) {
        return 1;
    }
    const sShapeRecord& record = list->shapes[index];
    if (record.comment != nullptr && record.commentSize > 16) {
        // The text follows a 16-byte header and need not be terminated, so it is limited by the
        // stored size and by the target buffer less one byte for the terminator. A longer comment
        // is cut.
        const size_t length = std::min<size_t>(record.commentSize - 16, sizeof(info->comment) - 1);
        const auto* text = reinterpret_cast<const char*>(record.comment + 16);
        const size_t used = strnlen(text, length);
        std::memcpy(info->comment, text, used);
        info->comment[used] = '\0';
    }
    return 1;
}

int32_t SHPRGetShapeMetal(const ShapeList* list, int32_t index, GINFO* info, int32_t) {
    // The flag is set but not cleared here, so the caller has to start from clean format flags.
    if (list != nullptr && index >= 0 && index < list->count && list->shapes[index].metal != nullptr) {
        info->formatFlags |= 0x200000;
    }
    return 1;
}

int32_t SHPRGetShapeDataBin(const ShapeList* list, int32_t index, GINFO* info, int32_t variant) {
    // The size field tells whether the caller passed the larger GINFOX; without this check the
    // cast below would write past a plain GINFO. Just the length is reported, not the data.
    if (list == nullptr || index < 0 || index >= list->count || info->size < kGInfoExtendedSize) {
        return 1;
    }
    const sShapeRecord& record = list->shapes[index];
    if (record.userData != nullptr && record.userDataSize >= 16) {
        reinterpret_cast<GINFOX*>(info)->userDataLength = ggetx(record.userData + 12, 4, variant);
    }
    return 1;
}

// Accepts null. The image goes after the records because borrowed bitmaps point into it, and any
// bitmap pointer taken from the list is invalid afterwards.
void SHPRDeleteShape(ShapeList* list) {
    if (list == nullptr) {
        return;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        FreeRecord(list->shapes[i]);
    }
    gfree(list->shapes);
    if (list->image != nullptr) {
        gfree(list->image);
    }
    gfree(list);
}
