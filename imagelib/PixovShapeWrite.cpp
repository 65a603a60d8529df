/*
 * Builds a list of shape records from images and writes it to a stream as a shape file.
 * SHPWNewShapeList makes empty slots, SHPWAddShape fills one with separately allocated parts,
 * SHPWWriteShapeFile emits them and SHPWFreeShapes releases the list. Writing changes the list:
 * mip levels held as separate shapes are folded into one bitmap, cube faces are regrouped and
 * bitmaps may be padded. The parts of a shape are chained through sizes in their headers, and a
 * directory is filled in last, because offsets are known only once the data is out.
 */
#include "imagelib/PixovShape.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "imagelib/PixovDXT.h"
#include "imagelib/PixovRefPack.h"
#include "imagelib/internal/PixovShapeGeometry.h"

using namespace nPixovShape;

namespace {

// These bits come from the caller's formatFlags and are kept in the record, where the merge and
// cube steps read them at write time. The "No" bits suppress a part that would otherwise be built.
constexpr uint32_t kFlagNoPalette = 0x1;
constexpr uint32_t kFlagNoBitmap = 0x2;
constexpr uint32_t kFlagNoHotSpots = 0x4;
constexpr uint32_t kFlagNoComment = 0x8;
constexpr uint32_t kFlagNoMerge = 0x200;
constexpr uint32_t kFlagCube = 0x40000;
constexpr uint32_t kFlagMetal = 0x200000;
// A caller asking for more reserved user data than this gets none.
constexpr uint32_t kMostUserData = 1u << 24;
constexpr char kPadText[] = "Buy PLOM";

uint8_t* Zeroed(uint64_t size) {
    auto* block = static_cast<uint8_t*>(galloc(static_cast<size_t>(size)));
    if (block != nullptr) {
        std::memset(block, 0, static_cast<size_t>(size));
    }
    return block;
}

// Fills a 16-byte part header in a block that must already be zeroed. Bytes 4 to 7 stay zero here,
// since SHPWWriteShapeFile puts the distance to the next part there. The value at offset 8 equals
// the offset where the data begins, 16 here and 32 for hot spots.
void SmallHeader(uint8_t* block, int32_t type, uint32_t dataLength, int32_t variant) {
    block[0] = static_cast<uint8_t>(type);
    gputx(block + 1, 1, 3, variant);
    gputx(block + 8, 16, 4, variant);
    gputx(block + 12, dataLength, 4, variant);
}

char* CopyText(const char* text, size_t most) {
    // The bounded length lets text fill its whole field without a terminator; the copy gets one of
    // its own.
    const size_t length = strnlen(text, most);
    auto* block = static_cast<char*>(galloc(length + 1));
    if (block != nullptr) {
        std::memcpy(block, text, length);
        block[length] = '\0';
    }
    return block;
}

void FreeRecord(sShapeRecord& record) {
    FreeShapeRecord(record);
}

} // namespace

ShapeList* SHPWNewShapeList(int32_t capacity) {
    if (capacity < 0 || capacity > (1 << 20)) {
        return nullptr;
    }
    auto* list = static_cast<ShapeList*>(galloc(sizeof(ShapeList)));
    if (list == nullptr) {
        return nullptr;
    }
    // The count starts at the full capacity, not at zero, so slots that were not filled yet are
    // counted as well.
    list->count = capacity;
    list->capacity = capacity;
    list->image = nullptr;
    // At least one record is allocated even for capacity 0, so a null pointer here can only mean
    // that allocation failed.
    list->shapes = static_cast<sShapeRecord*>(galloc(sizeof(sShapeRecord) * static_cast<size_t>(std::max(capacity, 1))));
    if (list->shapes == nullptr) {
        gfree(list);
        return nullptr;
    }
    for (int32_t i = 0; i < std::max(capacity, 1); ++i) {
        // galloc returns raw memory, and SHPWAddShape frees a slot before filling it. Without this
        // the first add would free garbage pointers.
        list->shapes[i] = sShapeRecord{};
    }
    return list;
}

int32_t SHPWAddShape(ShapeList* list, const GINFO* info, const uint8_t* pixels, int32_t stride, int32_t index,
                     int32_t variant, int32_t) {
    if (list == nullptr || info == nullptr || index < 0 || index >= list->capacity) {
        return 0;
    }
    sShapeRecord& record = list->shapes[index];
    // A slot can be filled again; what it held before is released first.
    FreeRecord(record);
    const uint32_t flags = info->formatFlags;
    const sShapeEncoding encoding = SHPWChooseEncoding(info, variant);
    int32_t result = 1;
    if ((flags & kFlagNoBitmap) == 0) {
        record.bitmapSize = SHPWBuildBitmap(info, pixels, stride, variant, &record.bitmap);
        // The return value reflects the bitmap alone. When another part cannot be allocated, its
        // pointer stays null and the shape is kept without it.
        result = record.bitmap != nullptr ? 1 : 0;
    }
    if ((flags & kFlagNoPalette) == 0 && encoding.intensity == 0) {
        record.paletteSize = SHPWBuildPalette(info, variant, &record.palette);
    }
    if ((flags & kFlagMetal) != 0) {
        // The sizes include the 16-byte header. Variant 5 has no room beyond it, which is why the
        // text is skipped there; the others leave 240 or 64 bytes, enough for the text in use.
        const uint32_t size = variant == 5 ? 16 : variant == 6 ? 256 : 80;
        if ((record.metal = Zeroed(size)) != nullptr) {
            SmallHeader(record.metal, 0x69, size - 16, variant);
            const char* text = variant == 6 ? "QBGL240 metal bin attachment for runtime texture management"
                                            : "QBGL64 metal bin attachment for runtime texture management";
            if (variant != 5) {
                std::memcpy(record.metal + 16, text, std::strlen(text));
            }
            record.metalSize = size;
        }
    }
    // The size field has to be checked before the cast, because a plain GINFO ends before the
    // extended fields.
    if (info->size >= kGInfoExtendedSize) {
        const uint32_t length = reinterpret_cast<const GINFOX*>(info)->userDataLength;
        if (length > 0 && length <= kMostUserData) {
            // Header plus data, rounded up to 16: a length of 20 needs 36 bytes and gets 48. The
            // header still records the exact 20.
            const uint32_t size = (length + 31) & ~15u;
            if ((record.userData = Zeroed(size)) != nullptr) {
                SmallHeader(record.userData, 0x6B, length, variant);
                const char text[] = "UserData Reserved Area";
                // The marker text is cut to the reserved length, so a short area is not overrun.
                std::memcpy(record.userData + 16, text, std::min<size_t>(length, sizeof(text) - 1));
                record.userDataSize = size;
            }
        }
    }
    if ((flags & kFlagNoHotSpots) == 0 && (info->hotSpotCount > 0 || info->positionX != 0 || info->positionY != 0)) {
        const uint32_t count = std::min(info->hotSpotCount, kShapeMaxHotSpots);
        // A 32-byte header and 8 bytes a point, rounded up to 16: 3 points need 56 bytes and get
        // 64. With no points but a nonzero position, the header alone is written to carry that
        // position.
        const uint32_t size = (count * 8 + 47) & ~15u;
        if ((record.hotSpots = Zeroed(size)) != nullptr) {
            uint8_t* p = record.hotSpots;
            p[0] = 0x7C;
            gputx(p + 1, 1, 3, variant);
            gputx(p + 8, 32, 4, variant);
            // This length includes the rounding, so the number of points has to be read from
            // offset 28.
            gputx(p + 12, size - 32, 4, variant);
            gputx(p + 16, static_cast<uint32_t>(info->positionX), 4, variant);
            gputx(p + 20, static_cast<uint32_t>(info->positionY), 4, variant);
            gputx(p + 28, count, 4, variant);
            for (uint32_t i = 0; i < count; ++i) {
                gputx(p + 32 + 8 * i, static_cast<uint32_t>(info->hotSpots[i][0]), 4, variant);
                gputx(p + 36 + 8 * i, static_cast<uint32_t>(info->hotSpots[i][1]), 4, variant);
            }
            record.hotSpotSize = size;
        }
    }
    const size_t commentLength = strnlen(info->comment, sizeof(info->comment) - 1);
    if ((flags & kFlagNoComment) == 0 && commentLength > 0) {
        // Room for the header, the text and its terminator, rounded up to 16. A 15-character
        // comment fits in 32 bytes, one of 16 needs 48. The terminator comes from the zeroed
        // block.
        const uint32_t size = (static_cast<uint32_t>(commentLength) + 32) & ~15u;
        if ((record.comment = Zeroed(size)) != nullptr) {
            SmallHeader(record.comment, 0x6F, static_cast<uint32_t>(commentLength) + 1, variant);
            std::memcpy(record.comment + 16, info->comment, commentLength);
            record.commentSize = size;
        }
    }
    record.name = CopyText(info->name, sizeof(info->name) - 1);
    const size_t nameLength = record.name != nullptr ? std::strlen(record.name) : 0;
    if (nameLength > 4) {
        for (size_t i = 0; i < 4; ++i) {
            // The tag is taken from characters five to eight of the name, padded with spaces:
            // "abcdef" gives "ef" and two spaces. Names of four characters or fewer get '!' and
            // three zero bytes.
            record.tag[i] = 4 + i < nameLength ? record.name[4 + i] : ' ';
        }
    } else {
        std::memset(record.tag, 0, sizeof(record.tag));
        record.tag[0] = '!';
    }
    record.flags = flags;
    record.alignment = 0;
    if (info->size == kGInfoExtendedSize) {
        const uint32_t signature = info->signature;
        const bool shapeRecord = (signature >> 8) == (kShapeSignature >> 8);
        const uint32_t alignment = reinterpret_cast<const GINFOX*>(info)->alignment;
        if (shapeRecord && alignment > 0) {
            // Kept as a mask: an alignment of 64 is stored as 63. An alignment of 1 becomes 0,
            // which the writer takes as no wish of its own and replaces with alignMask.
            record.alignment = alignment - 1;
        }
    }
    return result;
}

void SHPWFreeShapes(ShapeList* list) {
    if (list == nullptr) {
        return;
    }
    // Walks the capacity, not the count, because merging lowers the count while the slots behind
    // it still exist.
    for (int32_t i = 0; i < list->capacity; ++i) {
        FreeRecord(list->shapes[i]);
    }
    gfree(list->shapes);
    if (list->image != nullptr) {
        gfree(list->image);
    }
    gfree(list);
}

// Accepts names that begin with "mm" and a digit, or that hold "_mm" and a digit further on, such
// as "wall_mm1". The first test ignores length. For the second, 0 searches the whole name, other
// values below 5 find nothing, and the rest limit the start positions. A null name gives 0, which
// MergeLevels counts on for shapes without one.
int32_t ismipmap(const char* name, int32_t length) {
    if (name == nullptr) {
        return 0;
    }
    const size_t size = std::strlen(name);
    if (size >= 3 && name[0] == 'm' && name[1] == 'm' && std::isdigit(static_cast<unsigned char>(name[2]))) {
        return 1;
    }
    int64_t positions = length;
    if (length == 0) {
        positions = static_cast<int64_t>(size) - 3;
    } else if (length < 5) {
        return 0;
    }
    for (int64_t i = 0; i < positions && static_cast<size_t>(i) + 3 < size; ++i) {
        if (name[i] == '_' && name[i + 1] == 'm' && name[i + 2] == 'm' &&
            std::isdigit(static_cast<unsigned char>(name[i + 3]))) {
            return 1;
        }
    }
    return 0;
}

namespace {

// Gives block types the bits their pixels really take, 4 or 8, where SHPRGetShpbpp would report 16
// or 32. It looks at the type byte alone, so it is cheap enough to rule out a merge before data is
// unpacked.
int32_t MergeBits(const uint8_t* bitmap, int32_t variant) {
    const int32_t type = bitmap[0] & 0x7F;
    if (type == 0x1E || type == 0x60) {
        return 4;
    }
    if (type == 0x61 || type == 0x62) {
        return 8;
    }
    return SHPRGetShpbpp(reinterpret_cast<const SHPHeaderStruct*>(bitmap), variant);
}

// Level 0 of a record's bitmap as plain bytes (RefPack data decoded), and where its data starts.
bool LevelData(const sShapeRecord& record, int32_t variant, sBitmapInfo& info, std::vector<uint8_t>& out) {
    if (record.bitmap == nullptr || !DescribeBitmap(record.bitmap, record.bitmapSize, variant, info) || info.idec) {
        return false;
    }
    const uint64_t level = LevelSize(info, 0, variant);
    // The output has exactly the computed level size. Data that turns out shorter leaves zeros at
    // the end, and extra bytes are cut off.
    out.assign(static_cast<size_t>(level), 0);
    // A coded stream has 8 bytes of its own header between the shape header and the pixels.
    const uint64_t start = 32 + (info.codedStream ? 8 : 0);
    if (info.refPack) {
        std::vector<uint8_t> decoded(static_cast<size_t>(level + 1024));
        const int64_t got = REF_decode(decoded.data(), decoded.size(), record.bitmap + 32, record.bitmapSize - 32);
        if (got < 0) {
            return false;
        }
        std::memcpy(out.data(), decoded.data(), static_cast<size_t>(std::min<uint64_t>(level, static_cast<uint64_t>(got))));
        return true;
    }
    if (record.bitmapSize > start) {
        std::memcpy(out.data(), record.bitmap + start,
                    static_cast<size_t>(std::min<uint64_t>(level, record.bitmapSize - start)));
    }
    return true;
}

// Walks the shapes in order and appends matching mip levels to the shape at base, then closes the
// gaps. The merged buffer, baseInfo, levels and base describe the chain being built; an empty
// buffer means none has been started. A shape that does not fit ends the chain and becomes the
// next base, so levels must directly follow their base, largest first.
void MergeLevels(ShapeList* list, int32_t variant, uint64_t levelMask) {
    int32_t base = 0;
    std::vector<uint8_t> merged;   // header, stream header, then the levels
    sBitmapInfo baseInfo;
    int32_t levels = 1;
    const auto finish = [&]() {
        if (merged.empty()) {
            return;
        }
        sShapeRecord& record = list->shapes[base];
        const size_t start = 32 + (baseInfo.codedStream ? 8 : 0);
        merged.resize(static_cast<size_t>(RoundUp(merged.size(), 15)), 0);
        // Stores the count less one in flag bits 20 to 23, the form SHPRLevelCount reads: four
        // levels are stored as 3. A coded stream repeats the number in the upper half of byte 5 of
        // its header.
        gputx(merged.data() + 1, (ggetx(merged.data() + 1, 3, variant) & ~0xF00000u) |
                                     static_cast<uint32_t>(levels - 1) << 20, 3, variant);
        if (baseInfo.codedStream) {
            merged[32 + 5] = static_cast<uint8_t>((merged[32 + 5] & 0x0F) | (levels - 1) << 4);
        }
        std::vector<uint8_t> data;
        // LevelData unpacked the levels, so a RefPack base has to be packed again, now as one
        // stream over the whole chain. The shape header stays outside it.
        if (baseInfo.refPack) {
            std::vector<uint8_t> packed(REF_maxEncodedSize(merged.size() - start) + 1024);
            const uint32_t length =
                REF_encode(packed.data(), merged.data() + start, static_cast<uint32_t>(merged.size() - start));
            packed.resize(length);
            merged.resize(start);
            merged.insert(merged.end(), packed.begin(), packed.end());
            merged.resize(static_cast<size_t>(RoundUp(merged.size(), 15)), 0);
        }
        // Set after the last resize, so the length covers the final padding but not the 32-byte
        // header.
        gputx(merged.data() + 12, static_cast<uint32_t>(merged.size() - 32), 4, variant);
        // If this allocation fails, the base record keeps its earlier bitmap.
        if (uint8_t* block = static_cast<uint8_t*>(galloc(merged.size()))) {
            std::memcpy(block, merged.data(), merged.size());
            ReplaceBitmap(record, block, static_cast<uint32_t>(merged.size()));
        }
        merged.clear();
    };
    for (int32_t index = 1; index < list->count; ++index) {
        sShapeRecord& record = list->shapes[index];
        const sShapeRecord& baseRecord = list->shapes[base];
        bool merge = record.bitmap != nullptr && baseRecord.bitmap != nullptr && ismipmap(record.name, 0) != 0 &&
                     MergeBits(record.bitmap, variant) == MergeBits(baseRecord.bitmap, variant);
        sBitmapInfo info;
        std::vector<uint8_t> data;
        if (merge) {
            // The chain starts only when a first candidate turns up, so shapes without levels are
            // not unpacked or rebuilt.
            if (merged.empty()) {
                std::vector<uint8_t> level0;
                merge = LevelData(baseRecord, variant, baseInfo, level0);
                if (merge) {
                    const size_t start = 32 + (baseInfo.codedStream ? 8 : 0);
                    merged.assign(baseRecord.bitmap, baseRecord.bitmap + start);
                    merged.insert(merged.end(), level0.begin(), level0.end());
                    levels = 1;
                }
            }
            // A level merges only when it has the size of the next level down.
            merge = merge && LevelData(record, variant, info, data) &&
                    info.width == LevelDimension(baseInfo.width, levels) &&
                    info.height == LevelDimension(baseInfo.height, levels);
        }
        if (!merge) {
            finish();
            base = index;
            continue;
        }
        const size_t start = 32 + (baseInfo.codedStream ? 8 : 0);
        // The padding is measured from the start of the pixel data, so the headers do not shift
        // where a level begins.
        merged.resize(start + static_cast<size_t>(RoundUp(merged.size() - start, levelMask)), 0);
        merged.insert(merged.end(), data.begin(), data.end());
        ++levels;
        // The level's bytes are in the merged buffer by now, so its record can go. The emptied
        // slot is removed by the loop at the end.
        FreeRecord(record);
    }
    finish();
    int32_t kept = 0;
    for (int32_t index = 0; index < list->count; ++index) {
        sShapeRecord& record = list->shapes[index];
        if (record.bitmap == nullptr && record.palette == nullptr && record.metal == nullptr &&
            record.hotSpots == nullptr && record.comment == nullptr) {
            FreeRecord(record);
            continue;
        }
        // Records move by plain copy, so the source is cleared to leave each block with one owner.
        // Without this test a record already in its place would be wiped.
        if (kept != index) {
            list->shapes[kept] = record;
            record = sShapeRecord{};
        }
        ++kept;
    }
    list->count = kept;
}

// Turns six faces of level 0, then six of level 1 and so on, into one face with its levels, then
// the next face. A bitmap with a single level is skipped, as both orders are the same for it.
// Packed data is skipped because its faces cannot be addressed by offset.
void ReorderCubeFaces(ShapeList* list, int32_t variant, uint64_t levelMajorMask, uint64_t levelMask) {
    for (int32_t index = 0; index < list->count; ++index) {
        sShapeRecord& record = list->shapes[index];
        sBitmapInfo info;
        if ((record.flags & kFlagCube) == 0 || record.bitmap == nullptr ||
            !DescribeBitmap(record.bitmap, record.bitmapSize, variant, info) || info.levels <= 1 || info.refPack ||
            info.idec) {
            continue;
        }
        const uint64_t bits = static_cast<uint64_t>(info.blocks ? info.blockBits : info.bits == 15 ? 16 : info.bits);
        const uint64_t start = 32 + (info.codedStream ? 8 : 0);
        std::vector<uint64_t> face(static_cast<size_t>(info.levels));
        std::vector<uint64_t> levelAt(static_cast<size_t>(info.levels));
        uint64_t levelMajor = 0;
        uint64_t total = 0;
        for (int32_t k = 0; k < info.levels; ++k) {
            // One level holds the six faces together, hence the division. A 16 by 96 bitmap at 32
            // bits gives 16 * 4 * 96 / 6 = 1024 bytes a face, and 256 at level 1.
            face[k] = static_cast<uint64_t>(LevelDimension(info.width, k)) * bits / 8 *
                      static_cast<uint64_t>(LevelDimension(info.height, k)) / 6;
            if (k > 0) {
                levelMajor = RoundUp(levelMajor, levelMajorMask);
                total = RoundUp(total, levelMask);
            }
            // Remembers where the level starts in the source, which is padded by levelMajorMask;
            // the output below uses levelMask instead.
            levelAt[k] = levelMajor;
            levelMajor += 6 * face[k];
            total += face[k];
        }
        // The copies below read up to this end, so a bitmap that is too short keeps its old order.
        if (start + levelMajor > record.bitmapSize) {
            continue;
        }
        // An upper bound that grants full padding for each level of each face. The length really
        // used is worked out after copying and becomes the record's size.
        const uint64_t size = start + 6 * total + 6 * levelMask * static_cast<uint64_t>(info.levels);
        uint8_t* block = Zeroed(RoundUp(size, 15));
        if (block == nullptr) {
            continue;
        }
        std::memcpy(block, record.bitmap, static_cast<size_t>(start));
        uint64_t position = 0;
        for (int32_t f = 0; f < 6; ++f) {
            for (int32_t k = 0; k < info.levels; ++k) {
                std::memcpy(block + start + position, record.bitmap + start + levelAt[k] + f * face[k],
                            static_cast<size_t>(face[k]));
                position += face[k];
                // No padding follows the last level of a face; the next face starts right behind
                // it.
                if (k + 1 < info.levels) {
                    position = RoundUp(position, levelMask);
                }
            }
        }
        gputx(block + 1, ggetx(block + 1, 3, variant) | kShapeFlagCube, 3, variant);
        const uint64_t used = RoundUp(start + position, 15);
        gputx(block + 12, static_cast<uint32_t>(used - 32), 4, variant);
        ReplaceBitmap(record, block, static_cast<uint32_t>(used));
    }
}

struct sPart {
    uint8_t** block;
    uint32_t* size;
};

// Lists the parts present, in the order they go to the file. The linking pass and the output pass
// both depend on this order, so it must be the same for both. Entries point at the record's own
// fields, and parts too small for a 16-byte header are left out.
std::vector<sPart> Parts(sShapeRecord& r) {
    std::vector<sPart> parts;
    for (sPart part : {sPart{&r.bitmap, &r.bitmapSize}, sPart{&r.palette, &r.paletteSize},
                       sPart{&r.metal, &r.metalSize}, sPart{&r.userData, &r.userDataSize},
                       sPart{&r.hotSpots, &r.hotSpotSize}, sPart{&r.comment, &r.commentSize}}) {
        if (*part.block != nullptr && *part.size >= 16) {
            parts.push_back(part);
        }
    }
    return parts;
}

// The container's own headers use a fixed byte order for each field, whatever the variant, so they
// do not go through gputx.
void PutBig32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void PutLittle32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// The position moves on only after a complete write. An empty write succeeds without touching the
// stream, and counts beyond the 32-bit signed range gwrite takes are refused.
bool Write(GSTREAM* stream, const void* data, uint64_t count, uint64_t& position) {
    if (count == 0) {
        return true;
    }
    if (count > 0x7FFFFFFF || gwrite(stream, data, static_cast<int32_t>(count)) != static_cast<int32_t>(count)) {
        return false;
    }
    position += count;
    return true;
}

} // namespace

// Writes the list and returns 1, or 0 on a null argument or a failed write or seek. Container 0
// with headers gets a directory, container 1 with headers gets a small head before each shape, and
// other combinations write the bare parts. Offsets are counted from where this call starts and the
// directory is patched at offset 0, so for that form the stream must be at its beginning.
int32_t SHPWWriteShapeFile(GSTREAM* stream, ShapeList* list, int32_t variant, int32_t container, int32_t headers,
                           uint32_t signature, uint32_t alignMask, uint32_t paddedBitmapMask, uint32_t levelMajorMask,
                           uint32_t levelMask, uint32_t compressedMask) {
    if (stream == nullptr || list == nullptr) {
        return 0;
    }
    list->count = std::clamp(list->count, 0, list->capacity);
    // The first shape's flag decides for the whole list.
    if (list->count > 0 && (list->shapes[0].flags & kFlagNoMerge) == 0) {
        MergeLevels(list, variant, levelMask);
    }
    ReorderCubeFaces(list, variant, levelMajorMask, levelMask);
    for (int32_t index = 0; index < list->count; ++index) {
        sShapeRecord& record = list->shapes[index];
        if (record.bitmap != nullptr && record.palette != nullptr) {
            // Bytes added behind the bitmap push the palette that follows it to the wanted
            // boundary. If the larger block cannot be allocated, the bitmap goes out unpadded.
            const uint64_t padded = RoundUp(record.bitmapSize, paddedBitmapMask);
            if (padded != record.bitmapSize) {
                if (uint8_t* block = Zeroed(padded)) {
                    std::memcpy(block, record.bitmap, record.bitmapSize);
                    ReplaceBitmap(record, block, static_cast<uint32_t>(padded));
                }
            }
        }
        std::vector<sPart> parts = Parts(record);
        for (size_t i = 0; i < parts.size(); ++i) {
            // Links the parts: the value is the part's own size, which is the distance to the next
            // one, and 0 ends the chain. It has to come after the merging and padding above, which
            // change the sizes.
            gputx(*parts[i].block + 4, i + 1 < parts.size() ? *parts[i].size : 0, 4, variant);
        }
    }
    const bool directory = container == 0 && headers != 0;
    const bool chunked = container == 1 && headers != 0;
    std::vector<uint8_t> entries;
    uint64_t position = 0;
    if (directory) {
        for (int32_t index = 0; index < list->count; ++index) {
            const char* name = list->shapes[index].name != nullptr ? list->shapes[index].name : "";
            // Eight bytes for offset and size, then the name and its terminator: a name of four
            // characters takes 13.
            entries.resize(entries.size() + 9 + std::strlen(name), 0);
        }
        const uint8_t zero[16] = {};
        // Reserves the space with zeros, so the shape offsets come out right before the
        // directory's contents are known.
        if (!Write(stream, zero, 16, position) || !Write(stream, entries.data(), entries.size(), position)) {
            return 0;
        }
    }
    size_t entryAt = 0;
    for (int32_t index = 0; index < list->count; ++index) {
        sShapeRecord& record = list->shapes[index];
        std::vector<sPart> parts = Parts(record);
        uint64_t total = 0;
        for (const sPart& part : parts) {
            total += *part.size;
        }
        if (directory) {
            const bool compressed =
                record.bitmap != nullptr && (ggetx(record.bitmap + 1, 3, variant) & kShapeFlagCompressed) != 0;
            // Compressed bitmaps use their own mask and ignore the record's wish; for the others a
            // nonzero record alignment goes before the caller's.
            const uint64_t mask = compressed ? compressedMask : record.alignment != 0 ? record.alignment : alignMask;
            // The pixel data is aligned, not the shape's start. At position 50 with mask 63 the
            // data would fall on 82, so 46 bytes of padding move the shape to 96 and its data to
            // 128.
            const uint64_t dataAt = position + (compressed ? 40 : 32);
            const uint64_t pad = RoundUp(dataAt, mask) - dataAt;
            std::vector<uint8_t> padding(static_cast<size_t>(pad), 0);
            if (!padding.empty()) {
                std::memcpy(padding.data(), kPadText, std::min<size_t>(padding.size(), 8));
            }
            if (!Write(stream, padding.data(), padding.size(), position)) {
                return 0;
            }
            const char* name = record.name != nullptr ? record.name : "";
            // The padding is already out, so the position is the shape's first byte. The name's
            // terminator is the zero left by the resize.
            PutBig32(entries.data() + entryAt, static_cast<uint32_t>(position));
            PutBig32(entries.data() + entryAt + 4, static_cast<uint32_t>(total));
            std::memcpy(entries.data() + entryAt + 8, name, std::strlen(name));
            entryAt += 9 + std::strlen(name);
        } else if (chunked) {
            uint8_t head[8];
            PutBig32(head, signature);
            // The size counts these 8 head bytes as well as the parts.
            PutLittle32(head + 4, static_cast<uint32_t>(total + 8));
            if (!Write(stream, head, 8, position)) {
                return 0;
            }
        }
        for (const sPart& part : parts) {
            if (!Write(stream, *part.block, *part.size, position)) {
                return 0;
            }
        }
    }
    if (!directory) {
        return 1;
    }
    uint8_t head[16];
    PutBig32(head, signature);
    // The position is now the length of the whole file. The rewrite below counts into a separate
    // variable, as it covers bytes already included.
    PutLittle32(head + 4, static_cast<uint32_t>(position));
    PutBig32(head + 8, static_cast<uint32_t>(list->count));
    PutBig32(head + 12, static_cast<uint32_t>(entries.size() + 24));
    uint64_t ignored = 0;
    // Goes back over the reserved bytes. Head and entries have the same lengths as before, so the
    // shape data behind them is not touched.
    if (!gseek(stream, 0) || !Write(stream, head, 16, ignored)) {
        return 0;
    }
    return Write(stream, entries.data(), entries.size(), ignored) ? 1 : 0;
}
