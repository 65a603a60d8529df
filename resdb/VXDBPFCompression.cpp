/*
 * Packs and unpacks record data with cKJFastCompression3 and decides which records to pack. The
 * free functions try a block and keep it if it shrinks enough; the settings class answers from key
 * and length alone, through an all-records switch or sets of types and groups. Packed blocks are
 * KJFastMalloc memory that passes to the caller, to be released with KJFastFree.
 */
#include "resdb/VXDBPFCompression.h"

#include "files/KJFastCompression3.h"
#include "resdb/VXDBPFFormat.h"
#include "system/KJFastAlloc.h"

namespace nVXDBPFCompression {

bool IsCandidateLength(uint32_t length) {
    return length >= kMinimumLength && length <= kMaximumLength;
}

bool IsWorthKeeping(uint32_t compressedLength, uint32_t length) {
    // Keeps the division below away from zero.
    if (length == 0) {
        return false;
    }
    return static_cast<float>(compressedLength) / static_cast<float>(length) < kMaximumRatio;
}

bool CompressData(const void* data, uint32_t length, uint8_t*& out, uint32_t& outLength) {
    cKJFastCompression3 compressor;
    // The packed size is unknown until the work is done, so the buffer takes the compressor's
    // upper bound.
    const uint32_t capacity = compressor.GetMaxLengthRequiredForCompressedData(length);
    auto* buffer = static_cast<uint8_t*>(KJFastMalloc(capacity));
    if (buffer == nullptr) {
        return false;
    }
    if (length > kQuickCompressionLength) {
        compressor.EnableQuickCompression(true);
    }
    uint32_t blockLength = 0;
    if (!compressor.CompressData(data, length, buffer, blockLength)) {
        KJFastFree(buffer);
        return false;
    }
    // The outputs are set only on success; a failed call leaves them as they were.
    out = buffer;
    outLength = blockLength;
    return true;
}

bool ShouldRecordBeCompressed(const void* data, uint32_t length, uint8_t*& out, uint32_t& outLength) {
    if (!IsCandidateLength(length)) {
        return false;
    }
    // Works in locals so that a block not worth keeping can be freed without the caller seeing it.
    uint8_t* block = nullptr;
    uint32_t blockLength = 0;
    if (!CompressData(data, length, block, blockLength)) {
        return false;
    }
    if (!IsWorthKeeping(blockLength, length)) {
        KJFastFree(block);
        return false;
    }
    out = block;
    outLength = blockLength;
    return true;
}

bool DecompressData(const void* data, uint32_t length, uint32_t expectedLength, uint8_t*& out,
                    uint32_t& outLength) {
    cKJFastCompression3 compressor;
    // Validation comes before the declared length is read out of the block.
    if (!compressor.ValidateCompressedData(data, length)) {
        return false;
    }
    // The index's decompressed size is what callers size their buffers and records by, so a block that
    // declares another length is refused whether or not the caller gave a buffer.
    const uint32_t declared = compressor.GetLengthOfDecompressedData(data);
    if (declared != expectedLength) {
        return false;
    }
    // Both outputs are also inputs: a buffer with its capacity, or null to have one allocated.
    uint8_t* target = out;
    uint32_t capacity = outLength;
    if (target != nullptr && capacity < declared) {
        return false;
    }
    const bool allocated = target == nullptr;
    if (allocated) {
        // Empty content succeeds without an allocation, so the caller's pointer stays null.
        if (declared == 0) {
            outLength = 0;
            return true;
        }
        target = static_cast<uint8_t*>(KJFastMalloc(declared));
        if (target == nullptr) {
            return false;
        }
        capacity = declared;
    } else if (declared == 0) {
        outLength = 0;
        return true;
    }
    uint32_t expanded = 0;
    if (!compressor.DecompressData(data, length, target, capacity, expanded) || expanded != declared) {
        // Only memory allocated here is freed; a buffer passed in still belongs to the caller.
        if (allocated) {
            KJFastFree(target);
        }
        return false;
    }
    out = target;
    outLength = expanded;
    return true;
}

} // namespace nVXDBPFCompression

bool cVXDBPFCompressionSettings::EnableCompressionForAllRecords(bool enable) {
    mCompressAllRecords = enable;
    return true;
}

bool cVXDBPFCompressionSettings::EnableCompressionByType(uint32_t type, bool enable) {
    Select(mCompressedTypes, type, enable);
    return false;
}

bool cVXDBPFCompressionSettings::EnableCompressionByGroup(uint32_t group, bool enable) {
    Select(mCompressedGroups, group, enable);
    return false;
}

bool cVXDBPFCompressionSettings::ShouldRecordBeCompressed(const cVXPersistResourceKey& key,
                                                          uint32_t length) const {
    if (!nVXDBPFCompression::IsCandidateLength(length)) {
        return false;
    }
    // Tested ahead of the switches, so enabling all records does not reach this type.
    if (key.type == nVXDBPFFormat::kCompressedSetType) {
        return false;
    }
    if (mCompressAllRecords) {
        return true;
    }
    // A null set means nothing is selected; a match on either type or group is enough.
    if (mCompressedTypes != nullptr && mCompressedTypes->count(key.type) != 0) {
        return true;
    }
    return mCompressedGroups != nullptr && mCompressedGroups->count(key.group) != 0;
}

// The all-records switch is left as it is.
void cVXDBPFCompressionSettings::DropSelections() {
    mCompressedTypes.reset();
    mCompressedGroups.reset();
}

// Takes the owning pointer by reference, since the set is made on the first enable and dropped
// with its last id.
void cVXDBPFCompressionSettings::Select(std::unique_ptr<tIdSet>& set, uint32_t id, bool enable) {
    if (enable) {
        if (set == nullptr) {
            set = std::make_unique<tIdSet>();
        }
        set->insert(id);
        return;
    }
    if (set == nullptr) {
        return;
    }
    set->erase(id);
    if (set->empty()) {
        set.reset();
    }
}
