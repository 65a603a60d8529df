#pragma once

#include <cstdint>

#include "resdb/internal/VXDBPFIndexBase.h"

// The index that supports adding and deleting: an open-addressing hash table of full records (key and
// data, 28 bytes) with Robin Hood placement and backward-shift deletion, and one occupancy bit per slot.
// The table is kept between 88 % and 94 % full, so an entry costs at most about 32 bytes. Pointers handed
// out stay valid until the next AddRecord, DeleteRecord or Read.
class cVXDBPFIndexModifiable final : public cVXDBPFIndexBase {
public:
    cVXDBPFIndexModifiable() = default;

    bool IsModifiable() const override { return true; }
    uint32_t GetSize() const override { return mCount; }
    uint32_t GetMemoryFootprint() const override { return mCount * 32 + 24; }
    const cVXDBPFRecordDataInfo* FindRecord(const cVXPersistResourceKey& key, bool promote,
                                            bool demote) override;
    cVXDBPFRecordDataInfo* FindRecordToModify(const cVXPersistResourceKey& key, bool promote,
                                              bool demote) override;
    bool AddRecord(const cVXPersistResourceKey& key, const cVXDBPFRecordDataInfo& data) override;
    bool DeleteRecord(const cVXPersistResourceKey& key, cVXDBPFRecordDataInfo& data, bool promote,
                      bool demote) override;
    bool SetDecompressedSize(const cVXPersistResourceKey& key, uint32_t decompressedSize) override;
    bool Read(const cVXDBPFIndexRecordTGI* records, uint32_t count,
              cIVXPersistDBSegmentNamespace* keyNamespace) override;
    void MarkRecordsCommitted() override;
    void ForEachEntry(tVisitor visit, void* context) const override;

    uint32_t GetCapacity() const { return static_cast<uint32_t>(mSlots.size()); }
    // Heap bytes held by the table.
    uint64_t GetStorageBytes() const;

private:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    static uint32_t HashOf(const cVXDBPFKeyTGI& key);
    uint32_t HomeOf(const cVXDBPFKeyTGI& key) const;
    uint32_t Distance(uint32_t slot) const;
    uint32_t Next(uint32_t slot) const { return slot + 1 == mSlots.size() ? 0 : slot + 1; }
    bool IsUsed(uint32_t slot) const { return (mUsed[slot >> 6] >> (slot & 63)) & 1; }
    void SetUsed(uint32_t slot, bool used);

    // The slot of the exact key, or kNotFound.
    uint32_t FindExact(const cVXDBPFKeyTGI& key) const;
    // The exact key's slot, else the first legacy match's slot, or kNotFound.
    uint32_t FindSlot(const cVXDBPFKeyTGI& key, bool promote, bool demote) const;
    void Place(cVXDBPFIndexRecordTGI record);
    void Erase(uint32_t slot);
    // Grows the table so that `count` entries fit below the highest fill.
    void Reserve(uint32_t count);
    void Rebuild(uint32_t capacity);

    tArray<cVXDBPFIndexRecordTGI> mSlots;
    tArray<uint64_t> mUsed;
    uint32_t mCount = 0;
};
