#include "resdb/internal/VXDBPFIndexCompressed.h"

#include <algorithm>
#include <unordered_map>

namespace {

uint32_t HomeSlot(uint32_t type, uint32_t group, uint32_t slotCount) {
    return (type + group) % slotCount;
}

bool EntryBelow(const cVXDBPFIndexCompressed::IndexEntry& entry, uint32_t resource, uint32_t instance) {
    if (entry.resource != resource) {
        return entry.resource < resource;
    }
    return entry.instance < instance;
}

} // namespace

uint32_t cVXDBPFIndexCompressed::GetMemoryFootprint() const {
    return GetSize() * 16 + GetOverflowCount() * 8 + (mGroupCount + 1) * 16 + 56;
}

uint64_t cVXDBPFIndexCompressed::GetStorageBytes() const {
    return nVXDBPFIndexShared::StorageBytes(mEntries) + nVXDBPFIndexShared::StorageBytes(mOverflow) +
           nVXDBPFIndexShared::StorageBytes(mGroups);
}

void cVXDBPFIndexCompressed::GetTypes(tIdSet& types) const {
    for (uint32_t s = 0; s < mGroupCount; ++s) {
        types.insert(mGroups[s].type);
    }
}

void cVXDBPFIndexCompressed::GetGroups(tIdSet& groups) const {
    for (uint32_t s = 0; s < mGroupCount; ++s) {
        groups.insert(mGroups[s].group);
    }
}

cVXDBPFRecordDataInfo cVXDBPFIndexCompressed::DataOf(const IndexEntry& entry) const {
    if (entry.storedSize == kOverflowMarker) {
        const OverflowPair& pair = mOverflow[entry.decompressedSizeOrOverflow];
        return cVXDBPFRecordDataInfo(entry.offset, pair.storedSize, pair.decompressedSize, true);
    }
    return cVXDBPFRecordDataInfo(entry.offset, entry.storedSize, entry.decompressedSizeOrOverflow, true);
}

int64_t cVXDBPFIndexCompressed::FindEntry(const cVXDBPFKeyTGI& key, bool promote, bool demote) const {
    if (mGroupCount == 0) {
        return -1;
    }
    int32_t slot = static_cast<int32_t>(HomeSlot(key.type, key.group, mGroupCount));
    while (slot >= 0 && (mGroups[slot].type != key.type || mGroups[slot].group != key.group)) {
        slot = mGroups[slot].next;
    }
    if (slot < 0) {
        return -1;
    }
    const auto first = mEntries.begin() + mGroups[slot].firstEntry;
    const auto last = mEntries.begin() + mGroups[slot + 1].firstEntry;
    const auto found =
        std::lower_bound(first, last, key, [](const IndexEntry& entry, const cVXDBPFKeyTGI& wanted) {
            return EntryBelow(entry, wanted.resource, wanted.instance);
        });
    if (found != last && found->instance == key.instance && found->resource == key.resource) {
        return found - mEntries.begin();
    }
    if (!nVXDBPFIndexShared::AllowsLegacy(key, promote, demote)) {
        return -1;
    }
    // Entries are sorted by resource number first, so the first match has the smallest one.
    for (auto entry = first; entry != last; ++entry) {
        if (entry->instance == key.instance && (key.resource == 0 || entry->resource == 0)) {
            return entry - mEntries.begin();
        }
    }
    return -1;
}

const cVXDBPFRecordDataInfo* cVXDBPFIndexCompressed::FindRecord(const cVXPersistResourceKey& key,
                                                                bool promote, bool demote) {
    const int64_t position = FindEntry(cVXDBPFKeyTGI(key), promote, demote);
    if (position < 0) {
        return nullptr;
    }
    mScratch = DataOf(mEntries[static_cast<size_t>(position)]);
    return &mScratch;
}

bool cVXDBPFIndexCompressed::SetDecompressedSize(const cVXPersistResourceKey& key,
                                                 uint32_t decompressedSize) {
    const int64_t position = FindEntry(cVXDBPFKeyTGI(key), false, false);
    if (position < 0) {
        return false;
    }
    IndexEntry& entry = mEntries[static_cast<size_t>(position)];
    if (entry.storedSize == kOverflowMarker) {
        mOverflow[entry.decompressedSizeOrOverflow].decompressedSize = decompressedSize;
        return true;
    }
    if (decompressedSize <= kInlineLimit) {
        entry.decompressedSizeOrOverflow = static_cast<uint16_t>(decompressedSize);
        return true;
    }
    if (mOverflow.size() >= nVXDBPFIndex::kMaxOverflowPairs) {
        return false;
    }
    mOverflow.push_back(OverflowPair{entry.storedSize, decompressedSize});
    entry.storedSize = kOverflowMarker;
    entry.decompressedSizeOrOverflow = static_cast<uint16_t>(mOverflow.size() - 1);
    return true;
}

void cVXDBPFIndexCompressed::Clear() {
    tArray<IndexEntry>().swap(mEntries);
    tArray<OverflowPair>().swap(mOverflow);
    tArray<TypeGroupEntry>().swap(mGroups);
    mGroupCount = 0;
}

bool cVXDBPFIndexCompressed::Read(const cVXDBPFIndexRecordTGI* records, uint32_t count,
                                  cIVXPersistDBSegmentNamespace* keyNamespace) {
    Clear();
    if (count == 0) {
        return true;
    }
    // Group the records by (type, group), in the order in which each pair first appears.
    struct Group {
        uint32_t type;
        uint32_t group;
        tArray<uint32_t> members;
    };
    tArray<cVXDBPFKeyTGI> keys(count);
    tArray<Group> groups;
    std::unordered_map<uint64_t, uint32_t> groupOfPair;
    uint32_t overflowNeeded = 0;
    for (uint32_t i = 0; i < count; ++i) {
        keys[i] = nVXDBPFIndexShared::ToGlobal(keyNamespace, records[i].key);
        const uint64_t pair = (uint64_t{keys[i].type} << 32) | keys[i].group;
        const auto [place, added] = groupOfPair.try_emplace(pair, static_cast<uint32_t>(groups.size()));
        if (added) {
            groups.push_back(Group{keys[i].type, keys[i].group, {}});
        }
        groups[place->second].members.push_back(i);
        if (records[i].data.size > kInlineLimit || records[i].data.GetDecompressedSize() > kInlineLimit) {
            ++overflowNeeded;
        }
    }
    if (overflowNeeded > nVXDBPFIndex::kMaxOverflowPairs) {
        return false;
    }
    const uint32_t groupCount = static_cast<uint32_t>(groups.size());

    // Home lists: the groups whose home each slot is.
    tArray<tArray<uint32_t>> homes(groupCount);
    for (uint32_t g = 0; g < groupCount; ++g) {
        homes[HomeSlot(groups[g].type, groups[g].group, groupCount)].push_back(g);
    }
    tArray<TypeGroupEntry> slots(size_t{groupCount} + 1, TypeGroupEntry{0, 0, 0, -1});
    tArray<IndexEntry> entries;
    entries.reserve(count);
    tArray<OverflowPair> overflow;
    overflow.reserve(overflowNeeded);
    uint32_t searchFrom = 0;
    for (uint32_t j = 0; j < groupCount; ++j) {
        uint32_t g;
        if (!homes[j].empty()) {
            g = homes[j].front();
        } else {
            // Every group has a slot: a slot without home groups takes a spare group of a crowded home
            // and is chained behind that home. Lists only shrink, so the search never has to look back.
            while (homes[searchFrom].size() < 2) {
                ++searchFrom;
            }
            g = homes[searchFrom].back();
            homes[searchFrom].pop_back();
            slots[j].next = slots[searchFrom].next;
            slots[searchFrom].next = static_cast<int32_t>(j);
        }
        slots[j].type = groups[g].type;
        slots[j].group = groups[g].group;
        slots[j].firstEntry = static_cast<uint32_t>(entries.size());
        tArray<uint32_t>& members = groups[g].members;
        std::sort(members.begin(), members.end(), [&](uint32_t left, uint32_t right) {
            if (keys[left].resource != keys[right].resource) {
                return keys[left].resource < keys[right].resource;
            }
            return keys[left].instance < keys[right].instance;
        });
        for (uint32_t member : members) {
            const cVXDBPFRecordDataInfo& data = records[member].data;
            IndexEntry entry{keys[member].instance, keys[member].resource, data.offset, 0, 0};
            if (data.size > kInlineLimit || data.GetDecompressedSize() > kInlineLimit) {
                entry.storedSize = kOverflowMarker;
                entry.decompressedSizeOrOverflow = static_cast<uint16_t>(overflow.size());
                overflow.push_back(OverflowPair{data.size, data.GetDecompressedSize()});
            } else {
                entry.storedSize = static_cast<uint16_t>(data.size);
                entry.decompressedSizeOrOverflow = static_cast<uint16_t>(data.GetDecompressedSize());
            }
            entries.push_back(entry);
        }
        tArray<uint32_t>().swap(members);
    }
    slots[groupCount].firstEntry = count;
    mEntries.swap(entries);
    mOverflow.swap(overflow);
    mGroups.swap(slots);
    mGroupCount = groupCount;
    return true;
}

void cVXDBPFIndexCompressed::ForEachEntry(tVisitor visit, void* context) const {
    for (uint32_t s = 0; s < mGroupCount; ++s) {
        const cVXDBPFKeyTGI key(mGroups[s].type, mGroups[s].group, 0, 0);
        for (uint32_t i = mGroups[s].firstEntry; i < mGroups[s + 1].firstEntry; ++i) {
            const IndexEntry& entry = mEntries[i];
            visit(context, cVXDBPFKeyTGI(key.type, key.group, entry.instance, entry.resource), DataOf(entry));
        }
    }
}
