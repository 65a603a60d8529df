#include "resdb/VXDBPFHeaderCache.h"

#include <cstring>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/internal/VXDBPFHeaderCacheLayout.h"
#include "text/KJString.h"

cVXDBPFHeaderCache::cVXDBPFHeaderCache(cIVXPersistDBSegment* cacheSegment, const cIVXString& packagePath,
                                       cIVXPersistDBSegmentNamespace* keyNamespace)
    : mCacheSegment(cacheSegment), mPackagePath(packagePath), mKeyNamespace(keyNamespace) {}

bool cVXDBPFHeaderCache::UpdateHeaderCache(const tVXDBPFHeader& header, const cIVXDBPFIndex* index,
                                           const tHoleSet& committedHoles, uint32_t startingOffset) const {
    // The record has no room for a starting offset, so a package inside a larger file would come back
    // at offset 0.
    if (mCacheSegment == nullptr || startingOffset != 0) {
        return false;
    }
    const uint32_t entryCount = header.indexEntryCount;
    const uint32_t indexSize = index != nullptr ? index->GetSize() : 0;
    // The reader takes the entry count from the header; any other count would shift every later field.
    if (indexSize != entryCount) {
        return false;
    }
    const uint32_t pathLength = mPackagePath.Strlen();
    if (pathLength > kMaxPathLength) {
        return false;
    }
    const uint64_t holesAt = uint64_t{kPrefixSize} + uint64_t{entryCount} * kEntrySize;
    const uint64_t stampAt = holesAt + 4 + uint64_t{committedHoles.size()} * nVXDBPFFormat::kHoleEntrySize;
    const uint64_t recordSize = stampAt + kStampSize + pathLength;
    if (recordSize > 0xFFFFFFFFu) {
        return false;
    }
    // Taken after the package's last write, so the record describes the file exactly as it is now.
    tVXDBPFFileStamp stamp;
    if (!GetFileStamp(mPackagePath, stamp)) {
        return false;
    }

    using nKJByteOrder::StoreLittleEndian;
    ivector<uint8_t> bytes(static_cast<size_t>(recordSize));
    uint8_t* out = bytes.data();
    StoreLittleEndian(kVersion, out);
    StoreLittleEndian(MakeChangeId(stamp), out + 4);
    nVXDBPFFormat::EncodeHeader(header, out + 8);
    if (entryCount != 0) {
        ivector<cVXDBPFIndexRecordTGI> records(entryCount);
        index->Write(records.data(), mKeyNamespace);
        uint8_t* entry = out + kPrefixSize;
        for (const cVXDBPFIndexRecordTGI& record : records) {
            nVXDBPFHeaderCacheLayout::EncodeEntry(record, entry);
            entry += kEntrySize;
        }
    }
    StoreLittleEndian(static_cast<uint32_t>(committedHoles.size()), out + holesAt);
    uint8_t* hole = out + holesAt + 4;
    for (const tVXDBPFHole& committed : committedHoles) {
        nVXDBPFFormat::EncodeHole(committed, hole);
        hole += nVXDBPFFormat::kHoleEntrySize;
    }
    nVXDBPFHeaderCacheLayout::EncodeStamp(stamp, out + stampAt);
    StoreLittleEndian(pathLength, out + stampAt + nVXDBPFHeaderCacheLayout::kStampFieldsSize);
    if (pathLength != 0) {
        std::memcpy(out + stampAt + kStampSize, mPackagePath.Data(), pathLength);
    }

    // A cache segment may open only keys it holds for writing; the first record of a package is
    // created instead.
    const cVXPersistResourceKey key = MakeRecordKey(mPackagePath);
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!mCacheSegment->OpenRecord(key, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessWrite) &&
        !mCacheSegment->CreateNewRecord(key, record.AsPPTypeParam())) {
        return false;
    }
    const bool written =
        record->SetSize(0) && record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(recordSize));
    if (!written) {
        record->Abort();
        return false;
    }
    return record->Close();
}

bool cVXDBPFHeaderCache::InvalidateCachedHeaders() const {
    return mCacheSegment != nullptr && mCacheSegment->DeleteRecord(MakeRecordKey(mPackagePath));
}
