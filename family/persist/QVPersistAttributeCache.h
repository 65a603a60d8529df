#pragma once

#include <cstdint>
#include <unordered_map>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJVariantInterface.h"

class cIVXPersistDBSerialRecord;

// Values computed from resources, per resource key, each remembered with the change id that the
// resource's record had when the value was stored: a value serves only while that change id holds.
// No lock: the persistence system uses its caches under its cache lock.
//
// Stored form (little-endian serial fields): version 1, the entry count, then per entry the key's type,
// group and instance, the change id and the value as a variant field. Keys with a non-zero fourth word
// are kept in memory but not stored, since the stored key has three words and would name another key.
class cQVPersistAttributeCache {
public:
    static constexpr uint32_t kVersion = 1;
    // The record type of a stored cache (group 0, instance = the attribute id).
    static constexpr uint32_t kRecordType = 0xAD1A6720;

    struct tKeyHash {
        size_t operator()(const cVXPersistResourceKey& key) const {
            return uint32_t(key.type + key.group + key.instance);
        }
    };
    struct tEntry {
        cKJAutoRefCount<cIVXVariant> value;
        uint32_t changeId = 0;
    };

    cQVPersistAttributeCache() = default;
    cQVPersistAttributeCache(const cQVPersistAttributeCache&) = delete;
    cQVPersistAttributeCache& operator=(const cQVPersistAttributeCache&) = delete;

    // Empties the cache, then reads it; false (the entries read so far kept) when a field cannot be read
    // or the version is not 1. Leaves the dirty flag as it is.
    bool Read(cIVXPersistDBSerialRecord& record);
    // False at the first write that fails; clears the dirty flag on success.
    bool Write(cIVXPersistDBSerialRecord& record);

    // The value for the key when it was stored under `changeId` (a new reference in `*out`); an entry of
    // another change id is erased (and the cache made dirty) and false returned.
    bool GetAttribute(const cVXPersistResourceKey& key, uint32_t changeId, cIVXVariant** out);
    // Keeps a copy of the value.
    void SetAttribute(const cVXPersistResourceKey& key, uint32_t changeId, const cIVXVariant& value);
    void DeleteAttribute(const cVXPersistResourceKey& key);

    bool IsDirty() const { return mDirty; }
    void SetDirty(bool dirty) { mDirty = dirty; }
    size_t GetCount() const { return mEntries.size(); }
    void Clear() { mEntries.clear(); }

private:
    std::unordered_map<cVXPersistResourceKey, tEntry, tKeyHash> mEntries;
    bool mDirty = false;
};
