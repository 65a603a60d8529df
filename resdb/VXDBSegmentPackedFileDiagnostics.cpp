/*
 * Tests whether a package's compressed records still expand, and reports its layout and space use.
 * Both jobs hold the segment lock and work from the in-memory index, header and hole sets. The
 * check first tries to open the segment; the report does not, so it describes only what is loaded
 * at that moment.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include "resdb/VXDBPFIndex.h"
#include "system/KJFastAlloc.h"

// Checks and descriptions of a package for diagnostics.

bool cVXDBSegmentPackedFile::VerifyDatabase() {
    cKJLock lock(GetSegmentLock());
    TryAutoOpen();
    if (mIndex == nullptr) {
        return false;
    }
    cVXPersistResourceKeyList keys;
    mIndex->GetKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& key : keys) {
        const cVXDBPFRecordDataInfo* found = mIndex->FindRecord(key, kNoLegacyLookup, kNoLegacyLookup);
        if (found == nullptr || !found->IsCompressed()) {
            // Records stored uncompressed have nothing to expand, so their bytes are not read here
            // and damage in them goes unnoticed.
            continue;
        }
        // Expanding the stored bytes is what opening the record would do; doing it here also checks
        // records that are open for writing at the moment.
        const cVXDBPFRecordDataInfo data = *found;
        const uint32_t size = data.GetDecompressedSize();
        auto* expanded = static_cast<uint8_t*>(KJFastMalloc(size));
        const bool expands =
            expanded != nullptr && ExpandRecord(data.offset, data.size, size, expanded, size);
        // The buffer is released before the result is tested, so the early return does not leak
        // it.
        KJFastFree(expanded);
        if (!expands) {
            return false;
        }
    }
    return IsOpen();
}

bool cVXDBSegmentPackedFile::GetDebugInfo(DebugInfo& info) {
    cKJLock lock(GetSegmentLock());
    DebugInfo result;
    const int32_t fileLength = mFile.IsOpen() ? mFile.Length() : 0;
    // A negative length is reported as 0 rather than wrapping to a huge unsigned value.
    result.fileLength = fileLength < 0 ? 0 : static_cast<uint32_t>(fileLength);
    uint32_t compressedSetSize = 0;
    if (mIndex != nullptr) {
        const cVXDBPFRecordDataInfo* set =
            mIndex->FindRecord(nVXDBPFFormat::kCompressedSetKey, kNoLegacyLookup, kNoLegacyLookup);
        if (set != nullptr) {
            result.compressedSetOffset = set->offset;
            compressedSetSize = set->size;
            result.compressedSetSize = set->size;
        }
        // The compressed-set record is bookkeeping and is never compressed, so the same size comes
        // off both totals: 1000 stored bytes with a 40-byte set give 960.
        result.storedBytes = mIndex->GetTotalCompressedBytes() - compressedSetSize;
        result.decompressedBytes = mIndex->GetTotalDecompressedBytes() - compressedSetSize;
    }
    result.headerOffset = 0;
    result.headerSize = nVXDBPFFormat::kHeaderSize;
    result.indexOffset = mHeader.indexOffset;
    result.indexSize = mHeader.indexSize;
    result.holeTableOffset = mHeader.holeTableOffset;
    result.holeTableSize = mHeader.holeTableSize;
    for (const HoleRecord& hole : mCommittedHoles) {
        result.committedHoles.push_back(DebugBlock{hole.offset, hole.size});
        result.committedHoleBytes += hole.size;
    }
    // Pending ranges are listed apart because the package on disk may still refer to them.
    for (const HoleRecord& hole : mPendingHoles) {
        result.pendingHoles.push_back(DebugBlock{hole.offset, hole.size});
        result.pendingHoleBytes += hole.size;
    }
    info = std::move(result);
    return true;
}
