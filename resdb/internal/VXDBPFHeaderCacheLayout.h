/*
 * Fixes the byte positions of index entries and file stamps in a header cache record. Each encoder
 * has a decoder that uses the same offsets, so the two must be changed together. Values are stored
 * little-endian at explicit offsets, which keeps the layout independent of struct padding and host
 * byte order. The caller supplies a buffer large enough for the whole item, as no length is
 * checked here.
 */
#pragma once

#include <cstdint>

#include "files/KJByteOrder.h"
#include "resdb/VXDBPFHeaderCache.h"

// The pieces of a header cache record that its writer and reader share.
namespace nVXDBPFHeaderCacheLayout {

// One cached index entry: seven words.
inline void EncodeEntry(const cVXDBPFIndexRecordTGI& record, uint8_t* bytes) {
    using nKJByteOrder::StoreLittleEndian;
    // The seven words take 28 bytes, the last one starting at 24.
    StoreLittleEndian(record.key.type, bytes);
    StoreLittleEndian(record.key.group, bytes + 4);
    StoreLittleEndian(record.key.instance, bytes + 8);
    StoreLittleEndian(record.key.resource, bytes + 12);
    StoreLittleEndian(record.data.offset, bytes + 16);
    StoreLittleEndian(record.data.size, bytes + 20);
    // The packed word is copied whole, so the decompressed size and the flag beside it return
    // together.
    StoreLittleEndian(record.data.decompressedSizeAndCommitted, bytes + 24);
}

inline void DecodeEntry(const uint8_t* bytes, cVXDBPFIndexRecordTGI& record) {
    using nKJByteOrder::LoadLittleEndian;
    record.key.type = LoadLittleEndian<uint32_t>(bytes);
    record.key.group = LoadLittleEndian<uint32_t>(bytes + 4);
    record.key.instance = LoadLittleEndian<uint32_t>(bytes + 8);
    record.key.resource = LoadLittleEndian<uint32_t>(bytes + 12);
    record.data.offset = LoadLittleEndian<uint32_t>(bytes + 16);
    record.data.size = LoadLittleEndian<uint32_t>(bytes + 20);
    record.data.decompressedSizeAndCommitted = LoadLittleEndian<uint32_t>(bytes + 24);
}

// The stamp, without the path length that follows it.
inline constexpr uint32_t kStampFieldsSize = cVXDBPFHeaderCache::kStampSize - 4;

inline void EncodeStamp(const tVXDBPFFileStamp& stamp, uint8_t* bytes) {
    using nKJByteOrder::StoreLittleEndian;
    // The width of each store follows the member's type, while DecodeStamp names the widths
    // itself; changing a member's type shifts the layout. The fields end at byte 36.
    StoreLittleEndian(stamp.size, bytes);
    StoreLittleEndian(stamp.modificationSeconds, bytes + 8);
    StoreLittleEndian(stamp.modificationNanoseconds, bytes + 16);
    StoreLittleEndian(stamp.inode, bytes + 20);
    StoreLittleEndian(stamp.device, bytes + 28);
}

inline void DecodeStamp(const uint8_t* bytes, tVXDBPFFileStamp& stamp) {
    using nKJByteOrder::LoadLittleEndian;
    stamp.size = LoadLittleEndian<uint64_t>(bytes);
    stamp.modificationSeconds = LoadLittleEndian<int64_t>(bytes + 8);
    stamp.modificationNanoseconds = LoadLittleEndian<uint32_t>(bytes + 16);
    // Offset 20 is no multiple of 8, so these bytes could not simply be overlaid with a naturally
    // aligned struct.
    stamp.inode = LoadLittleEndian<uint64_t>(bytes + 20);
    stamp.device = LoadLittleEndian<uint64_t>(bytes + 28);
}

} // namespace nVXDBPFHeaderCacheLayout
