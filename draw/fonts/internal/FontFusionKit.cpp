/*
 * Runs a FreeType library on a memory budget kept per scaler, and tells and prepares font file
 * formats. Each scaler hands FreeType its own allocation callbacks, which find their way back to
 * it through the user pointer and keep its byte count. Apart from that, FontTypeFromFile tells a
 * font's format from its first bytes, and ExtractPureT1FromPCType1 strips the segment headers from
 * a Type 1 font in memory.
 */
#include "draw/fonts/internal/FontFusionKit.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each block carries its size in front, so the limit can be kept without FreeType's help.
constexpr size_t kBlockHeader = 16;

// The user pointer is the scaler's own address, set in its constructor, so a scaler must stay
// where it was built.
FontFusionFontData::sScaler* Owner(FT_Memory memory) {
    return static_cast<FontFusionFontData::sScaler*>(memory->user);
}

void* Allocate(FT_Memory memory, long size) {
    auto* owner = Owner(memory);
    // Subtracting keeps the test from overflowing, as memoryInUse stays within the limit. With a
    // limit of 100 and 90 in use, 10 bytes pass and 11 fail. Headers are not counted.
    if (size <= 0 || size_t(size) > owner->kMemoryLimit - owner->memoryInUse) {
        return nullptr;
    }
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(size) + kBlockHeader));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof(size));
    owner->memoryInUse += size_t(size);
    // Sixteen bytes, more than the size needs, keep the alignment that malloc gave.
    return block + kBlockHeader;
}

void Free(FT_Memory memory, void* pointer) {
    if (pointer == nullptr) {
        return;
    }
    auto* block = static_cast<uint8_t*>(pointer) - kBlockHeader;
    long size = 0;
    std::memcpy(&size, block, sizeof(size));
    Owner(memory)->memoryInUse -= size_t(size);
    std::free(block);
}

void* Reallocate(FT_Memory memory, long currentSize, long newSize, void* pointer) {
    (void)currentSize;
    if (pointer == nullptr) {
        return Allocate(memory, newSize);
    }
    // The old size comes from the header, the same figure that was added to the count. On failure
    // the old block, its header and the count stay untouched, since FreeType still owns the block.
    auto* block = static_cast<uint8_t*>(pointer) - kBlockHeader;
    long oldSize = 0;
    std::memcpy(&oldSize, block, sizeof(oldSize));
    auto* owner = Owner(memory);
    // The old block is credited first: with a limit of 100, 90 in use and 40 of them in this
    // block, it may grow to 50.
    if (newSize <= 0 || size_t(newSize) > owner->kMemoryLimit - (owner->memoryInUse - size_t(oldSize))) {
        return nullptr;
    }
    auto* grown = static_cast<uint8_t*>(std::realloc(block, size_t(newSize) + kBlockHeader));
    if (grown == nullptr) {
        return nullptr;
    }
    std::memcpy(grown, &newSize, sizeof(newSize));
    owner->memoryInUse = owner->memoryInUse - size_t(oldSize) + size_t(newSize);
    return grown + kBlockHeader;
}

uint32_t BigEndian32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// Packs four characters in file order, so "OTTO" is 0x4F54544F and compares directly with
// BigEndian32 of the file's bytes.
uint32_t Tag(const char (&text)[5]) {
    return BigEndian32(reinterpret_cast<const uint8_t*>(text));
}

// Whether the sfnt's table directory lists a CFF table.
bool HasCFFTable(QDFFile& file) {
    uint8_t count[2];
    if (!file.Read(count, 4, 2)) {
        return false;
    }
    // The directory starts at byte 12 with 16 bytes per table, tag first, so 10 tables take 160
    // bytes. The 16-bit count keeps the buffer under 1 MB.
    const uint32_t tables = (uint32_t(count[0]) << 8) | count[1];
    std::vector<uint8_t> directory(size_t(tables) * 16);
    if (tables == 0 || !file.Read(directory.data(), 12, static_cast<int32_t>(directory.size()))) {
        return false;
    }
    for (uint32_t k = 0; k < tables; ++k) {
        if (BigEndian32(&directory[k * 16]) == Tag("CFF ")) {
            return true;
        }
    }
    return false;
}

} // namespace

FontFusionFontData::sScaler::sScaler() {
    // The callbacks must be set before FT_New_Library, which already allocates through them. It
    // adds no modules itself, hence the separate call below.
    memory.user = this;
    memory.alloc = Allocate;
    memory.free = Free;
    memory.realloc = Reallocate;
    if (FT_New_Library(&memory, &library) != 0) {
        library = nullptr;
        return;
    }
    FT_Add_Default_Modules(library);
}

FontFusionFontData::sScaler::~sScaler() {
    // The face goes first because FT_Done_Library destroys the faces still open, which would leave
    // this pointer dangling.
    if (face != nullptr) {
        FT_Done_Face(face);
    }
    if (library != nullptr) {
        FT_Done_Library(library);
    }
}

namespace nVXFontKit {

// Returns 0 for an unknown format or fewer than 4 bytes. A failed read of the table directory
// counts as no CFF table, so such a file is reported as TrueType.
int32_t FontTypeFromFile(QDFFile& file) {
    constexpr uint32_t kProbe = 14;
    const uint32_t length = file.PayloadLength();
    uint8_t head[kProbe] = {};
    const uint32_t probe = length < kProbe ? length : kProbe;
    if (probe < 4 || !file.Read(head, 0, static_cast<int32_t>(probe))) {
        return 0;
    }
    const uint32_t version = BigEndian32(head);
    if (version == Tag("OTTO")) {
        return kTypeOpenTypeCFF;
    }
    if (version == 0x00010000 || version == Tag("true")) {
        return HasCFFTable(file) ? kTypeOpenTypeCFF : kTypeTrueType;
    }
    if (version == Tag("ttcf")) {
        return kTypeTrueType;
    }
    // The mark may stand anywhere in the probe, because a segmented file has a 6-byte header in
    // front of it.
    for (uint32_t k = 0; k + 1 < probe; ++k) {
        if (head[k] == '%' && head[k + 1] == '!') {
            return kTypeType1;
        }
    }
    // A CFF header: major version 1, minor 0, header size at least 4, offset size 1 to 4.
    if (head[0] == 1 && head[1] == 0 && head[2] >= 4 && head[3] >= 1 && head[3] <= 4) {
        return kTypeBareCFF;
    }
    return 0;
}

// Works in place and gives true with nothing changed when the data does not start with a segment
// mark. On false the length is unchanged, but earlier segments may already have been moved.
bool ExtractPureT1FromPCType1(uint8_t* buffer, uint32_t& length) {
    constexpr uint8_t kSegmentMark = 0x80;
    constexpr uint8_t kSegmentText = 1;
    constexpr uint8_t kSegmentBinary = 2;
    constexpr uint8_t kSegmentEnd = 3;
    if (length == 0 || buffer[0] != kSegmentMark) {
        return true;
    }
    uint32_t read = 0;
    uint32_t written = 0;
    while (read < length) {
        if (length - read < 2 || buffer[read] != kSegmentMark) {
            return false;
        }
        const uint8_t type = buffer[read + 1];
        // Tested before the 6-byte check because the end mark has no size field and may be the
        // last 2 bytes.
        if (type == kSegmentEnd) {
            break;
        }
        if ((type != kSegmentText && type != kSegmentBinary) || length - read < 6) {
            return false;
        }
        const uint32_t size = uint32_t(buffer[read + 2]) | (uint32_t(buffer[read + 3]) << 8) |
                              (uint32_t(buffer[read + 4]) << 16) | (uint32_t(buffer[read + 5]) << 24);
        read += 6;
        // Comparing with what is left avoids the wrap that `read + size` could have with a huge
        // size.
        if (size > length - read) {
            return false;
        }
        // Source and target can overlap, and writing stays behind reading by 6 bytes per segment.
        // Segments of 10 and 20 bytes plus the end mark make 44 bytes and leave a length of 30.
        std::memmove(buffer + written, buffer + read, size);
        written += size;
        read += size;
    }
    length = written;
    return written > 0;
}

} // namespace nVXFontKit
