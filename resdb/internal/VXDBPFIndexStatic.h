#pragma once

#include <cstdint>

#include "resdb/internal/VXDBPFIndexBase.h"

// The read-only index of small packages and the fall-back of the compressed kind: all records in one
// array ordered by bucket, and a table of where each bucket starts. The bucket of a key is
// (type + instance + group) mod B with B = n - (n mod 6) + 1, so a bucket holds about six records.
class cVXDBPFIndexStatic final : public cVXDBPFIndexBase {
public:
    cVXDBPFIndexStatic() = default;

    bool IsModifiable() const override { return false; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(mRecords.size()); }
    uint32_t GetMemoryFootprint() const override;
    const cVXDBPFRecordDataInfo* FindRecord(const cVXPersistResourceKey& key, bool promote,
                                            bool demote) override;
    cVXDBPFRecordDataInfo* FindRecordToModify(const cVXPersistResourceKey& key, bool promote,
                                              bool demote) override;
    bool AddRecord(const cVXPersistResourceKey&, const cVXDBPFRecordDataInfo&) override { return false; }
    bool DeleteRecord(const cVXPersistResourceKey&, cVXDBPFRecordDataInfo&, bool, bool) override {
        return false;
    }
    bool SetDecompressedSize(const cVXPersistResourceKey& key, uint32_t decompressedSize) override;
    bool Read(const cVXDBPFIndexRecordTGI* records, uint32_t count,
              cIVXPersistDBSegmentNamespace* keyNamespace) override;
    void MarkRecordsCommitted() override {}
    void ForEachEntry(tVisitor visit, void* context) const override;

    uint32_t GetBucketCount() const { return mBucketCount; }
    // Heap bytes held by the arrays.
    uint64_t GetStorageBytes() const;

    static uint32_t BucketCountFor(uint32_t recordCount) { return recordCount - recordCount % 6 + 1; }

private:
    uint32_t BucketOf(const cVXDBPFKeyTGI& key) const {
        return mBucketDivisor.Remainder(key.type + key.instance + key.group);
    }

    tArray<cVXDBPFIndexRecordTGI> mRecords;
    // mBucketCount + 1 positions: bucket b runs from mBucketStarts[b] to mBucketStarts[b + 1].
    tArray<uint32_t> mBucketStarts;
    uint32_t mBucketCount = 1;
    nVXDBPFIndexShared::cDivisor mBucketDivisor;
};
