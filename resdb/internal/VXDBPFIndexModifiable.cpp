#include "resdb/internal/VXDBPFIndexModifiable.h"

#include <utility>

namespace {

// A full table walks long probe chains; an emptier one wastes memory. Growth aims at the lower fill so
// that the table stays between the two.
constexpr uint64_t kHighestFillPercent = 94;
constexpr uint64_t kGrowthFillPercent = 88;
constexpr uint32_t kMinimumCapacity = 16;

} // namespace

uint64_t cVXDBPFIndexModifiable::GetStorageBytes() const {
    return nVXDBPFIndexShared::StorageBytes(mSlots) + nVXDBPFIndexShared::StorageBytes(mUsed);
}

// Many keys of a package share an instance (one per type of a resource), so the whole key is hashed. Two
// multiplications spread every bit of the key into the high half that HomeOf uses; placing and walking
// hash the resident keys they pass, so the hash has to be cheap.
uint32_t cVXDBPFIndexModifiable::HashOf(const cVXDBPFKeyTGI& key) {
    uint64_t hash = ((uint64_t{key.type} << 32) | key.instance) * 0x9E3779B97F4A7C15u;
    hash ^= (uint64_t{key.group} << 32) | key.resource;
    hash *= 0xC2B2AE3D27D4EB4Fu;
    return static_cast<uint32_t>(hash >> 32);
}

uint32_t cVXDBPFIndexModifiable::HomeOf(const cVXDBPFKeyTGI& key) const {
    return static_cast<uint32_t>((uint64_t{HashOf(key)} * mSlots.size()) >> 32);
}

uint32_t cVXDBPFIndexModifiable::Distance(uint32_t slot) const {
    const uint32_t home = HomeOf(mSlots[slot].key);
    return slot >= home ? slot - home : static_cast<uint32_t>(slot + mSlots.size() - home);
}

void cVXDBPFIndexModifiable::SetUsed(uint32_t slot, bool used) {
    const uint64_t bit = uint64_t{1} << (slot & 63);
    mUsed[slot >> 6] = used ? (mUsed[slot >> 6] | bit) : (mUsed[slot >> 6] & ~bit);
}

uint32_t cVXDBPFIndexModifiable::FindExact(const cVXDBPFKeyTGI& key) const {
    if (mCount == 0) {
        return kNotFound;
    }
    uint32_t slot = HomeOf(key);
    // A Robin Hood table keeps the entries of a run ordered by home, so once the walk meets an entry that
    // is nearer its own home than the key would be, every later one of the run is too and the key is
    // absent. Hashing a resident key costs more than comparing it, so that test is made on every fourth
    // step only; a miss walks at most three steps further.
    for (uint32_t distance = 0;; ++distance) {
        if (!IsUsed(slot)) {
            return kNotFound;
        }
        if (mSlots[slot].key == key) {
            return slot;
        }
        if ((distance & 3) == 3 && Distance(slot) < distance) {
            return kNotFound;
        }
        slot = Next(slot);
    }
}

uint32_t cVXDBPFIndexModifiable::FindSlot(const cVXDBPFKeyTGI& key, bool promote, bool demote) const {
    const uint32_t exact = FindExact(key);
    if (exact != kNotFound || mCount == 0 || !nVXDBPFIndexShared::AllowsLegacy(key, promote, demote)) {
        return exact;
    }
    for (uint32_t slot = 0; slot < mSlots.size(); ++slot) {
        if (IsUsed(slot) && nVXDBPFIndexShared::IsLegacyMatch(key, mSlots[slot].key, promote, demote)) {
            return slot;
        }
    }
    return kNotFound;
}

const cVXDBPFRecordDataInfo* cVXDBPFIndexModifiable::FindRecord(const cVXPersistResourceKey& key,
                                                                bool promote, bool demote) {
    return FindRecordToModify(key, promote, demote);
}

cVXDBPFRecordDataInfo* cVXDBPFIndexModifiable::FindRecordToModify(const cVXPersistResourceKey& key,
                                                                  bool promote, bool demote) {
    const uint32_t slot = FindSlot(cVXDBPFKeyTGI(key), promote, demote);
    return slot == kNotFound ? nullptr : &mSlots[slot].data;
}

bool cVXDBPFIndexModifiable::AddRecord(const cVXPersistResourceKey& key, const cVXDBPFRecordDataInfo& data) {
    const cVXDBPFKeyTGI stored(key);
    if (FindExact(stored) != kNotFound) {
        return false;
    }
    Reserve(mCount + 1);
    Place(cVXDBPFIndexRecordTGI{stored, data});
    return true;
}

bool cVXDBPFIndexModifiable::DeleteRecord(const cVXPersistResourceKey& key, cVXDBPFRecordDataInfo& data,
                                          bool promote, bool demote) {
    const uint32_t slot = FindSlot(cVXDBPFKeyTGI(key), promote, demote);
    if (slot == kNotFound) {
        return false;
    }
    data = mSlots[slot].data;
    Erase(slot);
    return true;
}

bool cVXDBPFIndexModifiable::SetDecompressedSize(const cVXPersistResourceKey& key,
                                                 uint32_t decompressedSize) {
    const uint32_t slot = FindExact(cVXDBPFKeyTGI(key));
    if (slot == kNotFound) {
        return false;
    }
    mSlots[slot].data.SetDecompressedSize(decompressedSize);
    return true;
}

bool cVXDBPFIndexModifiable::Read(const cVXDBPFIndexRecordTGI* records, uint32_t count,
                                  cIVXPersistDBSegmentNamespace* keyNamespace) {
    tArray<cVXDBPFIndexRecordTGI>().swap(mSlots);
    tArray<uint64_t>().swap(mUsed);
    mCount = 0;
    Reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        cVXDBPFIndexRecordTGI record = records[i];
        record.key = nVXDBPFIndexShared::ToGlobal(keyNamespace, record.key);
        record.data.SetCommitted(true);
        // As with AddRecord, the first record of a key wins.
        if (FindExact(record.key) == kNotFound) {
            Place(record);
        }
    }
    return true;
}

void cVXDBPFIndexModifiable::MarkRecordsCommitted() {
    for (uint32_t slot = 0; slot < mSlots.size(); ++slot) {
        if (IsUsed(slot)) {
            mSlots[slot].data.SetCommitted(true);
        }
    }
}

void cVXDBPFIndexModifiable::ForEachEntry(tVisitor visit, void* context) const {
    for (uint32_t slot = 0; slot < mSlots.size(); ++slot) {
        if (IsUsed(slot)) {
            visit(context, mSlots[slot].key, mSlots[slot].data);
        }
    }
}

void cVXDBPFIndexModifiable::Place(cVXDBPFIndexRecordTGI record) {
    uint32_t slot = HomeOf(record.key);
    for (uint32_t distance = 0;; ++distance) {
        if (!IsUsed(slot)) {
            mSlots[slot] = record;
            SetUsed(slot, true);
            ++mCount;
            return;
        }
        const uint32_t residentDistance = Distance(slot);
        if (residentDistance < distance) {
            std::swap(record, mSlots[slot]);
            distance = residentDistance;
        }
        slot = Next(slot);
    }
}

void cVXDBPFIndexModifiable::Erase(uint32_t slot) {
    // Pull the following entries one step back towards their homes, so no lookup meets a gap early.
    uint32_t next = Next(slot);
    while (IsUsed(next) && Distance(next) > 0) {
        mSlots[slot] = mSlots[next];
        slot = next;
        next = Next(next);
    }
    SetUsed(slot, false);
    --mCount;
}

void cVXDBPFIndexModifiable::Reserve(uint32_t count) {
    if (uint64_t{count} * 100 <= uint64_t{mSlots.size()} * kHighestFillPercent && !mSlots.empty()) {
        return;
    }
    uint64_t capacity = (uint64_t{count} * 100 + kGrowthFillPercent - 1) / kGrowthFillPercent;
    if (capacity < kMinimumCapacity) {
        capacity = kMinimumCapacity;
    }
    Rebuild(static_cast<uint32_t>(capacity));
}

void cVXDBPFIndexModifiable::Rebuild(uint32_t capacity) {
    tArray<cVXDBPFIndexRecordTGI> oldSlots(capacity);
    tArray<uint64_t> oldUsed((size_t{capacity} + 63) / 64, 0);
    oldSlots.swap(mSlots);
    oldUsed.swap(mUsed);
    mCount = 0;
    for (uint32_t slot = 0; slot < oldSlots.size(); ++slot) {
        if ((oldUsed[slot >> 6] >> (slot & 63)) & 1) {
            Place(oldSlots[slot]);
        }
    }
}
