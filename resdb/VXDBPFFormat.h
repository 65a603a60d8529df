#pragma once

#include <cstdint>

#include "framework/KJContainers.h"
#include "resdb/VXPersistResourceKey.h"

// The bytes of a package file: the 96-byte header, the hole table and the checks a reader applies to
// them. Every stored number is an unsigned 32-bit little-endian word on every host; offsets count from
// the package's starting offset within its file. These are plain functions without state, callable from
// any thread.

namespace nVXDBPFFormat {

inline constexpr uint32_t kHeaderSize = 96;
// "DBPF" read as a little-endian word.
inline constexpr uint32_t kMagic = 0x46504244;
// "BUSY" read as a little-endian word: the stamp of a package in the middle of an update.
inline constexpr uint32_t kBusyMagic = 0x59535542;
// Index and hole counts must stay below this.
inline constexpr uint32_t kCountLimit = 0x07FFFFFF;
inline constexpr uint32_t kHoleEntrySize = 8;
inline constexpr uint32_t kReservedSize = 32;

// Index entry sizes on disk: type, group, instance, [resource,] offset, stored size.
inline constexpr uint32_t kIndexEntrySizeKeyType1 = 20;
inline constexpr uint32_t kIndexEntrySizeKeyType2 = 24;
// Compressed-set entry sizes: type, group, instance, [resource,] decompressed size.
inline constexpr uint32_t kCompressedSetEntrySizeKeyType1 = 16;
inline constexpr uint32_t kCompressedSetEntrySizeKeyType2 = 20;

// The record that lists the decompressed sizes of the compressed records. It is never compressed.
inline constexpr uint32_t kCompressedSetType = 0xE86B1EEF;
inline constexpr cVXPersistResourceKey kCompressedSetKey{0xE86B1EEF, 0xE86B1EEF, 0x286B1F03, 0};

// 20 for key type 1, 24 for key type 2, 0 for a key type without a layout.
uint32_t IndexEntrySize(uint32_t keyType);
// 16 for key type 1, 20 for key type 2, 0 for a key type without a layout.
uint32_t CompressedSetEntrySize(uint32_t keyType);
// True for the key types that have an entry layout (1 and 2).
bool IsKnownKeyType(uint32_t keyType);

} // namespace nVXDBPFFormat

// The header fields in host order, as read or as to be written.
struct tVXDBPFHeader {
    uint32_t magic = 0;                                  // +0
    uint32_t majorVersion = 0;                           // +4
    uint32_t minorVersion = 0;                           // +8
    uint32_t userMajorVersion = 0;                       // +12
    uint32_t userMinorVersion = 0;                       // +16
    uint32_t spareWord20 = 0;                            // +20, kept as read
    uint32_t firstTimeStamp = 0;                         // +24
    uint32_t secondTimeStamp = 0;                        // +28
    uint32_t spareWord32 = 0;                            // +32, kept as read
    uint32_t indexEntryCount = 0;                        // +36
    uint32_t indexOffset = 0;                            // +40
    uint32_t indexSize = 0;                              // +44
    uint32_t holeCount = 0;                              // +48
    uint32_t holeTableOffset = 0;                        // +52
    uint32_t holeTableSize = 0;                          // +56
    uint32_t keyType = 1;                                // +60, 1 when the version is 1.0 or below
    uint8_t reserved[nVXDBPFFormat::kReservedSize] = {}; // +64, kept byte for byte

    bool operator==(const tVXDBPFHeader& other) const = default;
};

// A free range of a package: offset and size. Ordered by offset.
struct tVXDBPFHole {
    uint32_t offset = 0;
    uint32_t size = 0;

    constexpr bool operator<(const tVXDBPFHole& other) const { return offset < other.offset; }
    constexpr bool operator==(const tVXDBPFHole& other) const = default;
};

// The first failed check of VerifyHeaderRecordIntegrity or VerifyHoleTableIntegrity.
enum class eVXDBPFHeaderProblem {
    kNone,
    kBadMagic,           // not "DBPF" (for instance "BUSY")
    kBadMajorVersion,    // above 1
    kIndexCountTooLarge, // not below 0x07FFFFFF
    kIndexOffsetPastEnd, // not below the file length
    kIndexEndPastEnd,    // offset + size above the file length
    kHoleCountTooLarge,  // not below 0x07FFFFFF
    kHoleTableOffsetPastEnd,
    kHoleTableEndPastEnd,
    kBadKeyType,        // neither 1 nor 2
    kHoleTableInHeader, // a hole table that starts inside the header
    kHoleCountMismatch, // the count is not the table size / 8
};

namespace nVXDBPFFormat {

// Fills `header` from 96 stored bytes. +60 is read only when the version is above 1.0 (major above 1,
// or major 1 with a non-zero minor); otherwise the key type is 1. +64 to +95 are copied unchanged.
void DecodeHeader(const uint8_t* bytes, tVXDBPFHeader& header);
// Writes the 96 bytes of `header`, every word little-endian.
void EncodeHeader(const tVXDBPFHeader& header, uint8_t* bytes);

// The header of a new package: "DBPF", version 1.1, the given user version, no time stamps, spare words
// 0 and 7, no index, no holes, key type 1, reserved bytes zero.
tVXDBPFHeader MakeNewHeader(uint32_t nextUserMajor, uint32_t nextUserMinor);
// Sets the fields that every header write sets: "DBPF", version 1.1, the next user version, both time
// stamps 0 and the key type. Counts, offsets, sizes, spare words and reserved bytes stay as they are.
void PrepareHeaderForWrite(tVXDBPFHeader& header, uint32_t nextUserMajor, uint32_t nextUserMinor,
                           uint32_t keyType);

// The reader's header check against the length of the whole file; all sums are computed without
// overflow. True when every check passes; otherwise false, with the first failed check in `problem` when
// it is given. The hole-table offset and count checks that follow the reading of the table are apart, in
// VerifyHoleTableIntegrity.
bool VerifyHeaderRecordIntegrity(const tVXDBPFHeader& header, uint64_t fileLength,
                                 eVXDBPFHeaderProblem* problem = nullptr);
// The check after the hole table was read: a table with entries lies at offset 96 or beyond and below the
// file length (an empty table may have offset 0), and the count is the size / 8 rounded down. False, with
// the failed check in `problem` when it is given.
bool VerifyHoleTableIntegrity(const tVXDBPFHeader& header, uint64_t fileLength,
                              eVXDBPFHeaderProblem* problem = nullptr);

// One hole-table entry: offset, size.
void DecodeHole(const uint8_t* bytes, tVXDBPFHole& hole);
void EncodeHole(const tVXDBPFHole& hole, uint8_t* bytes);

// Appends `count` entries decoded from `bytes` (count × 8 readable bytes) to `holes`.
void DecodeHoleTable(const uint8_t* bytes, uint32_t count, ivector<tVXDBPFHole>& holes);
// Replaces `bytes` by the stored table of the holes in [first, last), in their order; the caller passes
// them ascending by offset with adjacent holes joined. Elements need `offset` and `size` members.
template <typename Iterator> void EncodeHoleTable(Iterator first, Iterator last, ivector<uint8_t>& bytes) {
    bytes.clear();
    for (; first != last; ++first) {
        const size_t at = bytes.size();
        bytes.resize(at + kHoleEntrySize);
        EncodeHole(tVXDBPFHole{first->offset, first->size}, bytes.data() + at);
    }
}

} // namespace nVXDBPFFormat
