/*
 * Answers how many types and groups the package uses and handles the compression state of single
 * records. With counting on, two maps hold the number of index entries per type and per group;
 * they are filled from the whole index once and then adjusted as the store and delete paths add
 * and remove entries. With counting off, the ids are gathered from the index at each call. The
 * public methods take the segment lock, while the counting helpers leave that to their callers.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include "resdb/VXDBPFIndex.h"
#include "resdb/VXDBRecordPackedFile.h"

// Use counts of types and groups, and the per-record compression settings and queries.

namespace {

void Increment(std::unordered_map<uint32_t, uint32_t>& counts, uint32_t id) {
    ++counts[id];
}

// An id leaves the map with its last use, because the size of the map is the answer to "how many
// are used". A count of 2 drops to 1; a count of 1 removes the entry. An unknown id is ignored, so
// no count can wrap below zero.
void Decrement(std::unordered_map<uint32_t, uint32_t>& counts, uint32_t id) {
    auto it = counts.find(id);
    if (it == counts.end()) {
        return;
    }
    if (it->second <= 1) {
        counts.erase(it);
    } else {
        --it->second;
    }
}

} // namespace

// Does nothing while counting is off, so the store path can call it without asking.
void cVXDBSegmentPackedFile::CountKeyAdded(const cVXPersistResourceKey& key) {
    if (mTypeUseCounts != nullptr && mGroupUseCounts != nullptr) {
        Increment(*mTypeUseCounts, key.type);
        Increment(*mGroupUseCounts, key.group);
    }
}

void cVXDBSegmentPackedFile::CountKeyRemoved(const cVXPersistResourceKey& key) {
    if (mTypeUseCounts != nullptr && mGroupUseCounts != nullptr) {
        Decrement(*mTypeUseCounts, key.type);
        Decrement(*mGroupUseCounts, key.group);
    }
}

// Creates the maps first, since CountKeyAdded skips its work without them. Without an index they
// stay empty until Open calls this again.
void cVXDBSegmentPackedFile::RebuildUseCounts() {
    mTypeUseCounts = std::make_unique<tUseCounts>();
    mGroupUseCounts = std::make_unique<tUseCounts>();
    if (mIndex == nullptr) {
        return;
    }
    cVXPersistResourceKeyList keys;
    mIndex->GetKeyList(&keys, nullptr);
    // The key list leaves out the compressed-set record; it is a record of the package all the same.
    if (mIndex->FindRecord(nVXDBPFFormat::kCompressedSetKey, kNoLegacyLookup, kNoLegacyLookup) != nullptr) {
        keys.push_back(nVXDBPFFormat::kCompressedSetKey);
    }
    for (const cVXPersistResourceKey& key : keys) {
        CountKeyAdded(key);
    }
}

bool cVXDBSegmentPackedFile::EnableUsedTypeAndGroupCounting(bool enable) {
    cKJLock lock(GetSegmentLock());
    if (enable == mUseCounting) {
        return true;
    }
    // Switching on counts the present index at once; switching off frees the maps.
    mUseCounting = enable;
    mTypeUseCounts.reset();
    mGroupUseCounts.reset();
    if (enable) {
        RebuildUseCounts();
    }
    return true;
}

uint32_t cVXDBSegmentPackedFile::GetUsedTypeCount() {
    cKJLock lock(GetSegmentLock());
    if (mIndex == nullptr) {
        return 0;
    }
    if (mUseCounting && mTypeUseCounts != nullptr) {
        return static_cast<uint32_t>(mTypeUseCounts->size());
    }
    cIVXDBPFIndex::tIdSet types;
    mIndex->GetTypes(types);
    // An open record may be new and not yet in the index, so its type is added here. The set holds
    // an id once however often it is inserted.
    for (const auto& [key, open] : mOpenRecords) {
        types.insert(key.type);
    }
    return static_cast<uint32_t>(types.size());
}

uint32_t cVXDBSegmentPackedFile::GetUsedGroupCount() {
    cKJLock lock(GetSegmentLock());
    if (mIndex == nullptr) {
        return 0;
    }
    if (mUseCounting && mGroupUseCounts != nullptr) {
        return static_cast<uint32_t>(mGroupUseCounts->size());
    }
    cIVXDBPFIndex::tIdSet groups;
    mIndex->GetGroups(groups);
    for (const auto& [key, open] : mOpenRecords) {
        groups.insert(key.group);
    }
    return static_cast<uint32_t>(groups.size());
}

// The settings are consulted when a record is stored, so changing them leaves the records already
// in the package as they are.
bool cVXDBSegmentPackedFile::EnableCompressionForAllRecords(bool enable) {
    cKJLock lock(GetSegmentLock());
    return mCompression.EnableCompressionForAllRecords(enable);
}

bool cVXDBSegmentPackedFile::EnableCompressionByType(uint32_t type, bool enable) {
    cKJLock lock(GetSegmentLock());
    return mCompression.EnableCompressionByType(type, enable);
}

bool cVXDBSegmentPackedFile::EnableCompressionByGroup(uint32_t group, bool enable) {
    cKJLock lock(GetSegmentLock());
    return mCompression.EnableCompressionByGroup(group, enable);
}

bool cVXDBSegmentPackedFile::GetRecordCompressed(const cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    if (mIndex == nullptr) {
        return false;
    }
    const cVXDBPFRecordDataInfo* data = mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions);
    return data != nullptr && data->IsCompressed();
}

// Changes only the index entry, not the stored bytes, so the caller must know that those bytes
// really have the form it declares.
bool cVXDBSegmentPackedFile::SetRecordCompressed(const cVXPersistResourceKey& key, bool compressed,
                                                 uint32_t decompressedSize) {
    cKJLock lock(GetSegmentLock());
    // The index is made modifiable before the lookup, because that step may replace mIndex and
    // would leave an earlier pointer dangling.
    if (mIndex == nullptr || !IsWritable() || !MakeIndexModifiable()) {
        return false;
    }
    cVXDBPFRecordDataInfo* data = mIndex->FindRecordToModify(key, mLegacyPromotions, mLegacyDemotions);
    if (data == nullptr) {
        return false;
    }
    // Equal sizes mark an uncompressed record: with 300 stored bytes, a decompressed size of 1000
    // means compressed, while 300 means stored as it is.
    data->SetDecompressedSize(compressed ? decompressedSize : data->size);
    mIndexChanged = true;
    mChangeID = 0;
    return true;
}

// Returns the number of bytes in the file, not the expanded length. A missing record and an
// uncompressed one both give -1.
int32_t cVXDBSegmentPackedFile::GetCompressedRecordLength(const cVXPersistResourceKey& key) {
    cKJLock lock(GetSegmentLock());
    if (mIndex == nullptr) {
        return -1;
    }
    const cVXDBPFRecordDataInfo* data = mIndex->FindRecord(key, mLegacyPromotions, mLegacyDemotions);
    if (data == nullptr || !data->IsCompressed()) {
        return -1;
    }
    return static_cast<int32_t>(data->size);
}
