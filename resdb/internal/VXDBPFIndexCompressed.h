#pragma once

#include <cstdint>

#include "resdb/internal/VXDBPFIndexBase.h"

// The read-only index of large packages, 16 bytes per entry and 16 per (type, group) pair. Entries are
// grouped by (type, group); each group's entries are sorted by resource number, then instance, and found
// by binary search. A group table of N + 1 slots (N groups, the last a sentinel) finds a group by its home
// slot (type + group) mod N and a chain of slots behind it. Sizes that don't fit 16 bits go to an overflow
// table of at most 65,535 pairs.
class cVXDBPFIndexCompressed final : public cVXDBPFIndexBase {
public:
    // 0xFFFF in the stored-size field marks an entry whose sizes are in the overflow table.
    static constexpr uint16_t kOverflowMarker = 0xFFFF;
    static constexpr uint32_t kInlineLimit = 0xFFFE;

    struct IndexEntry {
        uint32_t instance;
        uint32_t resource;
        uint32_t offset;
        uint16_t storedSize;
        // The decompressed size, or for an overflow entry the index of its overflow pair.
        uint16_t decompressedSizeOrOverflow;
    };
    struct OverflowPair {
        uint32_t storedSize;
        uint32_t decompressedSize;
    };
    struct TypeGroupEntry {
        uint32_t type;
        uint32_t group;
        uint32_t firstEntry;
        int32_t next;
    };
    static_assert(sizeof(IndexEntry) == 16 && sizeof(OverflowPair) == 8 && sizeof(TypeGroupEntry) == 16);

    cVXDBPFIndexCompressed() = default;

    bool IsModifiable() const override { return false; }
    uint32_t GetSize() const override { return static_cast<uint32_t>(mEntries.size()); }
    uint32_t GetMemoryFootprint() const override;
    void GetTypes(tIdSet& types) const override;
    void GetGroups(tIdSet& groups) const override;
    const cVXDBPFRecordDataInfo* FindRecord(const cVXPersistResourceKey& key, bool promote,
                                            bool demote) override;
    cVXDBPFRecordDataInfo* FindRecordToModify(const cVXPersistResourceKey&, bool, bool) override {
        return nullptr;
    }
    bool AddRecord(const cVXPersistResourceKey&, const cVXDBPFRecordDataInfo&) override { return false; }
    bool DeleteRecord(const cVXPersistResourceKey&, cVXDBPFRecordDataInfo&, bool, bool) override {
        return false;
    }
    bool SetDecompressedSize(const cVXPersistResourceKey& key, uint32_t decompressedSize) override;
    bool Read(const cVXDBPFIndexRecordTGI* records, uint32_t count,
              cIVXPersistDBSegmentNamespace* keyNamespace) override;
    void MarkRecordsCommitted() override {}
    void ForEachEntry(tVisitor visit, void* context) const override;

    uint32_t GetGroupCount() const { return mGroupCount; }
    uint32_t GetOverflowCount() const { return static_cast<uint32_t>(mOverflow.size()); }
    // Heap bytes held by the arrays.
    uint64_t GetStorageBytes() const;

private:
    // The position of the exact key (or its legacy stand-in) in mEntries, or -1.
    int64_t FindEntry(const cVXDBPFKeyTGI& key, bool promote, bool demote) const;
    cVXDBPFRecordDataInfo DataOf(const IndexEntry& entry) const;
    void Clear();

    tArray<IndexEntry> mEntries;
    tArray<OverflowPair> mOverflow;
    tArray<TypeGroupEntry> mGroups;
    uint32_t mGroupCount = 0;
    // Finds the home slot, (type + group) mod mGroupCount.
    nVXDBPFIndexShared::cDivisor mHomeDivisor;
    cVXDBPFRecordDataInfo mScratch;
};
