#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>

#include "resdb/VXPersistResourceKey.h"
#include "system/KJStackAllocator.h"

// Record compression of package files: which records are candidates, compressing with the fast
// compressor and keeping the result only when it saves enough, and expanding a stored record.
//
// Buffers handed out through `out` come from KJFastMalloc and the caller frees them with KJFastFree.
// Out-parameters are written only on success. Each call uses a compressor object of its own, so the
// free functions may run on any thread.

namespace nVXDBPFCompression {

// Records shorter than this or longer than kMaximumLength are never compressed.
inline constexpr uint32_t kMinimumLength = 50;
inline constexpr uint32_t kMaximumLength = 16000000;
// Compressed data is kept only when compressed length / length (32-bit float) is below this.
inline constexpr float kMaximumRatio = 0.8f;
// Inputs longer than this are compressed with the compressor's quick search.
inline constexpr uint32_t kQuickCompressionLength = 250000;
// Stored records up to this size are read for expansion without a heap buffer.
inline constexpr uint32_t kScratchSize = 3072;

// True for a length from 50 to 16,000,000.
bool IsCandidateLength(uint32_t length);
// True when compressedLength / length, computed in 32-bit float, is below 0.8.
bool IsWorthKeeping(uint32_t compressedLength, uint32_t length);

// Compresses `length` bytes into a new buffer of the compressor's worst-case size; `outLength` is the
// block's length. False when memory or the compressor fails.
bool CompressData(const void* data, uint32_t length, uint8_t*& out, uint32_t& outLength);
// Compresses a candidate length and keeps the result when it is worth keeping: true with the block in
// `out`. False (nothing allocated) otherwise.
bool ShouldRecordBeCompressed(const void* data, uint32_t length, uint8_t*& out, uint32_t& outLength);
// Expands a stored block. The block must validate and declare exactly `expectedLength`. With `out` null a
// buffer of that length is allocated; otherwise `out` is the caller's buffer of `outLength` bytes, which
// must hold the declared length. On success `outLength` is the expanded length (and `out` the new buffer
// when one was allocated). False when the block is damaged, declares another length, doesn't fit, or
// memory fails.
bool DecompressData(const void* data, uint32_t length, uint32_t expectedLength, uint8_t*& out,
                    uint32_t& outLength);

// Reads a stored compressed record through `readSpan` (bool(void* buffer, uint32_t position,
// uint32_t length), reading exactly `length` bytes at `position`) and expands it as DecompressData does.
// False for offset 0 and when the read fails.
template <typename ReadSpan>
bool DecompressRecord(ReadSpan&& readSpan, uint32_t offset, uint32_t storedSize, uint32_t decompressedSize,
                      uint8_t*& out, uint32_t& outLength) {
    if (offset == 0) {
        return false;
    }
    cKJStackAllocator<uint8_t, kScratchSize + 1, 0> scratch;
    uint8_t* stored = scratch.Allocate(static_cast<int32_t>(storedSize));
    if (stored == nullptr) {
        return false;
    }
    bool expanded = false;
    if (readSpan(static_cast<void*>(stored), offset, storedSize)) {
        expanded = DecompressData(stored, storedSize, decompressedSize, out, outLength);
    }
    scratch.Deallocate(stored);
    return expanded;
}

} // namespace nVXDBPFCompression

// The segment's compression settings: compress all records (on when made), and the sets of compressed
// types and groups, each made on first use and dropped when it becomes empty. No lock of its own: the
// segment calls it under its segment lock.
class cVXDBPFCompressionSettings {
public:
    cVXDBPFCompressionSettings() = default;

    // Always true.
    bool EnableCompressionForAllRecords(bool enable);
    // Adds the type to, or removes it from, the compressed types. Always false.
    bool EnableCompressionByType(uint32_t type, bool enable);
    // The same for the compressed groups. Always false.
    bool EnableCompressionByGroup(uint32_t group, bool enable);
    // Whether a record of this key and length is a candidate: a candidate length, not the compressed-set
    // record, and compress all records on, or its type or group selected.
    bool ShouldRecordBeCompressed(const cVXPersistResourceKey& key, uint32_t length) const;

    bool IsCompressingAllRecords() const { return mCompressAllRecords; }
    bool HasCompressedTypes() const { return mCompressedTypes != nullptr; }
    bool HasCompressedGroups() const { return mCompressedGroups != nullptr; }
    // Drops both sets (the segment's Shutdown); compress all records is kept.
    void DropSelections();

private:
    using tIdSet = std::unordered_set<uint32_t>;

    static void Select(std::unique_ptr<tIdSet>& set, uint32_t id, bool enable);

    bool mCompressAllRecords = true;
    std::unique_ptr<tIdSet> mCompressedTypes;
    std::unique_ptr<tIdSet> mCompressedGroups;
};
