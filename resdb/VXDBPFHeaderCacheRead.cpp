/*
 * Restores a package's header, index and holes from its cache record, provided the record still
 * describes the file on disk. ReadCachedHeaders takes the file's current stamp, opens the record
 * and lets ReadPackage fill a local package, which reaches the caller only when every check has
 * passed. ReadPackage works out where each part lies from the counts stored before it, and
 * compares the stamp and path at the record's end before it decodes any entry. The index and holes
 * are then checked together against the file's length.
 */
#include "resdb/VXDBPFHeaderCache.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFLayoutCheck.h"
#include "resdb/VXPersistDB.h"
#include "resdb/internal/VXDBPFHeaderCacheLayout.h"
#include "text/KJString.h"

namespace {

constexpr bool kNoLegacyLookup = false;

// The casts lose nothing as long as callers first compare position and size with the record's
// 32-bit size, as ReadPackage does. The record is left positioned just after the piece read, which
// MatchesPackage relies on.
bool ReadAt(cIVXPersistDBRecord& record, uint64_t position, void* buffer, uint64_t size) {
    // An empty piece (a package without records or holes) has no buffer to read into.
    return record.SeekAbsolute(static_cast<uint32_t>(position)) &&
           (size == 0 || record.GetFieldVoid(buffer, static_cast<uint32_t>(size)));
}

// The stamp and path at the end of the record must be those of the package as it is now.
bool MatchesPackage(cIVXPersistDBRecord& record, uint64_t stampAt, uint32_t recordSize,
                    const cIVXString& packagePath, const tVXDBPFFileStamp& current) {
    uint8_t bytes[cVXDBPFHeaderCache::kStampSize];
    if (!ReadAt(record, stampAt, bytes, sizeof(bytes))) {
        return false;
    }
    tVXDBPFFileStamp stored;
    nVXDBPFHeaderCacheLayout::DecodeStamp(bytes, stored);
    const uint32_t pathLength =
        nKJByteOrder::LoadLittleEndian<uint32_t>(bytes + nVXDBPFHeaderCacheLayout::kStampFieldsSize);
    // The path length is compared before it sizes a buffer. The sum must equal the record size
    // exactly, so a record with bytes left over is refused too: with no entries, no holes and a
    // 10-byte path the stamp lies at 108 and the size must be 108 + 40 + 10 = 158.
    if (!(stored == current) || pathLength != packagePath.Strlen() ||
        pathLength > cVXDBPFHeaderCache::kMaxPathLength ||
        stampAt + cVXDBPFHeaderCache::kStampSize + pathLength != recordSize) {
        return false;
    }
    ivector<char> path(pathLength);
    // No seek is needed, since the path follows the stamp that was just read.
    return pathLength == 0 || (record.GetFieldVoid(path.data(), pathLength) &&
                               std::memcmp(path.data(), packagePath.Data(), pathLength) == 0);
}

// A file reader refuses an index that lists a key twice; so does the cache.
bool HasUniqueKeys(cIVXDBPFIndex& index) {
    cVXPersistResourceKeyList keys;
    index.GetKeyList(&keys, nullptr);
    const bool hasCompressedSet =
        index.FindRecord(nVXDBPFFormat::kCompressedSetKey, kNoLegacyLookup, kNoLegacyLookup) != nullptr;
    std::sort(keys.begin(), keys.end());
    // The compressed-set key is counted apart from the key list: an index of 5 entries including
    // that record passes with 4 listed keys plus 1. Sorting has put equal keys side by side, which
    // adjacent_find needs.
    return keys.size() + (hasCompressedSet ? 1 : 0) == index.GetSize() &&
           std::adjacent_find(keys.begin(), keys.end()) == keys.end();
}

// May leave `package` partly filled when it returns false, so the caller passes one it can throw
// away.
bool ReadPackage(cIVXPersistDBRecord& record, const cIVXString& packagePath, const tVXDBPFFileStamp& stamp,
                 cIVXPersistDBSegmentNamespace* keyNamespace, tVXDBPFCachedPackage& package) {
    using nKJByteOrder::LoadLittleEndian;
    // These constants are 64-bit so that the products below are too: 0x20000000 holes × 8 would be
    // 0 in 32 bits and slip past the size checks.
    constexpr uint64_t kEntrySize = cVXDBPFHeaderCache::kEntrySize;
    constexpr uint64_t kHoleSize = nVXDBPFFormat::kHoleEntrySize;
    const uint32_t recordSize = record.GetSize();
    uint8_t prefix[cVXDBPFHeaderCache::kPrefixSize];
    // The smallest record has 104 + 4 + 40 = 148 bytes. The change id turns away most outdated
    // records early, but different stamps can share one, so MatchesPackage still compares the
    // whole stamp.
    if (recordSize < sizeof(prefix) + 4 + cVXDBPFHeaderCache::kStampSize ||
        !ReadAt(record, 0, prefix, sizeof(prefix)) ||
        LoadLittleEndian<uint32_t>(prefix) != cVXDBPFHeaderCache::kVersion ||
        LoadLittleEndian<uint32_t>(prefix + 4) != cVXDBPFHeaderCache::MakeChangeId(stamp)) {
        return false;
    }
    nVXDBPFFormat::DecodeHeader(prefix + 8, package.header);
    const tVXDBPFHeader& header = package.header;

    // Every count is checked against the bytes the record really holds before anything is allocated.
    const uint32_t entryCount = header.indexEntryCount;
    const uint64_t holesAt = sizeof(prefix) + entryCount * kEntrySize;
    uint8_t word[4];
    if (holesAt + 4 + cVXDBPFHeaderCache::kStampSize > recordSize || !ReadAt(record, holesAt, word, 4)) {
        return false;
    }
    const uint32_t holeCount = LoadLittleEndian<uint32_t>(word);
    // With 2 entries the hole count lies at 104 + 56 = 160, and with 3 holes the stamp lies at 160
    // + 4 + 24 = 188.
    const uint64_t stampAt = holesAt + 4 + holeCount * kHoleSize;
    if (stampAt + cVXDBPFHeaderCache::kStampSize > recordSize ||
        !MatchesPackage(record, stampAt, recordSize, packagePath, stamp) ||
        !nVXDBPFFormat::VerifyHeaderRecordIntegrity(header, stamp.size)) {
        return false;
    }

    ivector<uint8_t> bytes(static_cast<size_t>(entryCount * kEntrySize));
    if (!ReadAt(record, sizeof(prefix), bytes.data(), bytes.size())) {
        return false;
    }
    ivector<cVXDBPFIndexRecordTGI> records(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i) {
        nVXDBPFHeaderCacheLayout::DecodeEntry(bytes.data() + i * kEntrySize, records[i]);
    }
    package.index = nVXDBPFIndex::CreateFromRecords(records.data(), entryCount, keyNamespace);
    if (package.index == nullptr || !HasUniqueKeys(*package.index)) {
        return false;
    }

    // The buffer can be reused because the entries were already decoded into `records`.
    bytes.resize(static_cast<size_t>(holeCount * kHoleSize));
    if (!ReadAt(record, holesAt + 4, bytes.data(), bytes.size())) {
        return false;
    }
    // No more holes than the header lists are taken, as a read of the hole table would.
    const uint32_t taken = std::min(holeCount, header.holeCount);
    for (uint32_t i = 0; i < taken; ++i) {
        tVXDBPFHole hole;
        nVXDBPFFormat::DecodeHole(bytes.data() + i * kHoleSize, hole);
        // The set orders holes by offset alone, so an empty hole let in first would keep out a
        // real one at the same offset.
        if (hole.size != 0) {
            package.committedHoles.insert(hole);
        }
    }
    // A damaged record must not hand the allocator space that records still use.
    return nVXDBPFFormat::VerifyHoleTableIntegrity(header, stamp.size) &&
           nVXDBPFFormat::CheckPackageLayout(header, *package.index, package.committedHoles, stamp.size);
}

} // namespace

bool cVXDBPFHeaderCache::ReadCachedHeaders(uint32_t startingOffset, tVXDBPFCachedPackage& package) const {
    tVXDBPFFileStamp stamp;
    if (mCacheSegment == nullptr || startingOffset != 0 || !GetFileStamp(mPackagePath, stamp)) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!mCacheSegment->OpenRecord(MakeRecordKey(mPackagePath), record.AsPPTypeParam(),
                                   cIVXPersistDBSegment::kAccessRead)) {
        return false;
    }
    // Filled apart from `package`, so that a failure halfway leaves the caller's object as it was.
    tVXDBPFCachedPackage loaded;
    const bool read = ReadPackage(*record, mPackagePath, stamp, mKeyNamespace, loaded);
    // Closed before the result is looked at, so the record is closed on failure as well.
    record->Close();
    if (!read) {
        return false;
    }
    loaded.changeId = MakeChangeId(stamp);
    package = std::move(loaded);
    return true;
}
