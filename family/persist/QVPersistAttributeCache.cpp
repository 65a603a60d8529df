/*
 * Keeps computed values in a map and moves them to and from a serial record. Read fills the map in
 * the field order that Write produces, so the two must change together. Lookups drop an entry
 * whose change id no longer matches. Changes to the map mark the cache dirty, except in Read, and
 * a complete Write clears the mark.
 */
#include "family/persist/QVPersistAttributeCache.h"

#include "resdb/VXPersistDB.h"

bool cQVPersistAttributeCache::Read(cIVXPersistDBSerialRecord& record) {
    mEntries.clear();
    uint32_t version = 0;
    if (!record.GetFieldUint32(version) || version != kVersion) {
        return false;
    }
    uint32_t count = 0;
    if (!record.GetFieldUint32(count)) {
        return false;
    }
    // The count is not trusted for an allocation: entries are read one by one until it or the record ends.
    for (uint32_t i = 0; i < count; ++i) {
        cVXPersistResourceKey key;
        uint32_t changeId = 0;
        cKJAutoRefCount<cIVXVariant> value;
        // All three fields are read before the map is touched, so a record that ends early leaves
        // no half-filled entry, and Write can dereference every value it finds.
        if (!record.GetFieldResKey(key) || !record.GetFieldUint32(changeId) ||
            !record.GetFieldVariant(value.AsPPTypeParam()) || value == nullptr) {
            return false;
        }
        key.resource = 0;
        // A key that occurs twice in the record keeps its later value.
        tEntry& entry = mEntries[key];
        entry.changeId = changeId;
        entry.value = value;
    }
    return true;
}

bool cQVPersistAttributeCache::Write(cIVXPersistDBSerialRecord& record) {
    uint32_t count = 0;
    // The count precedes the entries, so it must use the same test as the loop below: five
    // entries, two with a non-zero `resource`, give 3.
    for (const auto& [key, entry] : mEntries) {
        count += key.resource == 0 ? 1 : 0;
    }
    if (!record.SetFieldUint32(kVersion) || !record.SetFieldUint32(count)) {
        return false;
    }
    for (const auto& [key, entry] : mEntries) {
        if (key.resource != 0) {
            continue;
        }
        if (!record.SetFieldResKey(key) || !record.SetFieldUint32(entry.changeId) ||
            !record.SetFieldVariant(*entry.value)) {
            return false;
        }
    }
    mDirty = false;
    return true;
}

bool cQVPersistAttributeCache::GetAttribute(const cVXPersistResourceKey& key, uint32_t changeId,
                                            cIVXVariant** out) {
    auto found = mEntries.find(key);
    if (found == mEntries.end()) {
        return false;
    }
    // A value stored under change id 7 and asked for with 8 is erased here.
    if (found->second.changeId != changeId) {
        mEntries.erase(found);
        mDirty = true;
        return false;
    }
    if (out != nullptr) {
        *out = found->second.value;
        (*out)->AddRef();
    }
    return true;
}

void cQVPersistAttributeCache::SetAttribute(const cVXPersistResourceKey& key, uint32_t changeId,
                                            const cIVXVariant& value) {
    // Copying first means that a failed copy leaves an earlier entry and the dirty flag untouched.
    cKJAutoRefCount<cIVXVariant> copy;
    if (!value.CreateCopy(copy.AsPPTypeParam()) || copy == nullptr) {
        return;
    }
    tEntry& entry = mEntries[key];
    entry.value = copy;
    entry.changeId = changeId;
    mDirty = true;
}

void cQVPersistAttributeCache::DeleteAttribute(const cVXPersistResourceKey& key) {
    if (mEntries.erase(key) != 0) {
        mDirty = true;
    }
}
