/*
 * Keeps all records in one array sorted by bucket, with a second array giving where each bucket
 * starts. Read builds both arrays in one go; lookups then pick a bucket from the key and walk only
 * its records. The records' data can be changed in place through the pointers handed out, which
 * hold until the next Read.
 */
#include "resdb/internal/VXDBPFIndexStatic.h"

#include <algorithm>

uint32_t cVXDBPFIndexStatic::GetMemoryFootprint() const {
    // Worked out from the counts, not from the arrays' capacity: 100 records in 10 buckets give
    // 2800 + 44 + 32 = 2876.
    return GetSize() * 28 + (mBucketCount + 1) * 4 + 32;
}

uint64_t cVXDBPFIndexStatic::GetStorageBytes() const {
    return nVXDBPFIndexShared::StorageBytes(mRecords) + nVXDBPFIndexShared::StorageBytes(mBucketStarts);
}

const cVXDBPFRecordDataInfo* cVXDBPFIndexStatic::FindRecord(const cVXPersistResourceKey& key, bool promote,
                                                            bool demote) {
    return FindRecordToModify(key, promote, demote);
}

cVXDBPFRecordDataInfo* cVXDBPFIndexStatic::FindRecordToModify(const cVXPersistResourceKey& key, bool promote,
                                                              bool demote) {
    if (mRecords.empty()) {
        return nullptr;
    }
    const cVXDBPFKeyTGI wanted(key);
    const uint32_t bucket = BucketOf(wanted);
    cVXDBPFIndexRecordTGI* const first = mRecords.data() + mBucketStarts[bucket];
    // The extra start position after the last bucket makes this valid for every bucket; an empty
    // bucket has first == last.
    cVXDBPFIndexRecordTGI* const last = mRecords.data() + mBucketStarts[bucket + 1];
    for (cVXDBPFIndexRecordTGI* record = first; record != last; ++record) {
        if (record->key == wanted) {
            return &record->data;
        }
    }
    if (!nVXDBPFIndexShared::AllowsLegacy(wanted, promote, demote)) {
        return nullptr;
    }
    // The last stand-in of the bucket wins, as it would in a single walk.
    for (cVXDBPFIndexRecordTGI* record = last; record != first;) {
        --record;
        if (nVXDBPFIndexShared::IsLegacyMatch(wanted, record->key, promote, demote)) {
            return &record->data;
        }
    }
    return nullptr;
}

bool cVXDBPFIndexStatic::SetDecompressedSize(const cVXPersistResourceKey& key, uint32_t decompressedSize) {
    cVXDBPFRecordDataInfo* data = FindRecordToModify(key, false, false);
    if (data == nullptr) {
        return false;
    }
    data->SetDecompressedSize(decompressedSize);
    return true;
}

bool cVXDBPFIndexStatic::Read(const cVXDBPFIndexRecordTGI* records, uint32_t count,
                              cIVXPersistDBSegmentNamespace* keyNamespace) {
    mBucketCount = BucketCountFor(count);
    mBucketDivisor = nVXDBPFIndexShared::cDivisor(mBucketCount);
    tArray<uint32_t> starts(size_t{mBucketCount} + 1, 0);
    tArray<cVXDBPFIndexRecordTGI> global(records, records + count);
    // A counting sort: count each bucket, turn the counts into start positions, then place the records.
    for (cVXDBPFIndexRecordTGI& record : global) {
        record.key = nVXDBPFIndexShared::ToGlobal(keyNamespace, record.key);
        ++starts[BucketOf(record.key) + 1];
    }
    // Counts of 2, 0 and 3 are held as 0, 2, 0, 3 and become the starts 0, 2, 2, 5.
    for (uint32_t b = 0; b < mBucketCount; ++b) {
        starts[b + 1] += starts[b];
    }
    // Write positions advance in a copy, because lookups need the starts unchanged.
    tArray<uint32_t> next(starts.begin(), starts.end() - 1);
    tArray<cVXDBPFIndexRecordTGI> sorted(count);
    for (const cVXDBPFIndexRecordTGI& record : global) {
        // Records of one bucket keep their input order, so the first of two equal keys is the one
        // found.
        sorted[next[BucketOf(record.key)]++] = record;
    }
    mRecords.swap(sorted);
    mBucketStarts.swap(starts);
    return true;
}

void cVXDBPFIndexStatic::ForEachEntry(tVisitor visit, void* context) const {
    for (const cVXDBPFIndexRecordTGI& record : mRecords) {
        visit(context, record.key, record.data);
    }
}
