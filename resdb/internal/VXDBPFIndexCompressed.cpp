#include "resdb/internal/VXDBPFIndexCompressed.h"

#include <algorithm>
#include <unordered_map>

namespace {

uint32_t HomeSlot(uint32_t type, uint32_t group, uint32_t slotCount) {
    return (type + group) % slotCount;
}

// Equality that the optimiser cannot use to replace one value by the other.
bool SameValue(int32_t left, int32_t right) {
    int32_t difference = left ^ right;
    asm("" : "+r"(difference));
    return difference == 0;
}

// Type and group as one number, so that a slot is matched by one comparison.
uint64_t PairOf(uint32_t type, uint32_t group) {
    return (uint64_t{group} << 32) | type;
}

// The order of entries within a group as one number: resource number first, then instance.
uint64_t OrderOf(uint32_t resource, uint32_t instance) {
    return (uint64_t{resource} << 32) | instance;
}

uint64_t OrderOf(const cVXDBPFIndexCompressed::IndexEntry& entry) {
    return OrderOf(entry.resource, entry.instance);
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
    const TypeGroupEntry* slots = mGroups.data();
    const uint64_t wantedPair = PairOf(key.type, key.group);
    int32_t slot = static_cast<int32_t>(mHomeDivisor.Remainder(key.type + key.group));
    for (;;) {
        const TypeGroupEntry& candidate = slots[slot];
        if (PairOf(candidate.type, candidate.group) == wantedPair) {
            break;
        }
        const int32_t next = candidate.next;
        if (next < 0) {
            return -1;
        }
        // Spare groups of a crowded home fill neighbouring slots and are chained downwards, so the next
        // link is mostly the slot below. Taking that as a predicted branch lets the processor load the
        // next slot before this one's link has arrived; SameValue keeps the optimiser from merging the
        // two branches back into the dependent load.
        const int32_t below = slot - 1;
        if (__builtin_expect(SameValue(next, below), 1)) {
            slot = below;
        } else {
            slot = next;
        }
    }
    const IndexEntry* first = mEntries.data() + slots[slot].firstEntry;
    const IndexEntry* last = mEntries.data() + slots[slot + 1].firstEntry;
    const uint64_t wanted = OrderOf(key.resource, key.instance);
    // A binary search without branches on the comparisons, whose outcomes the branch predictor cannot
    // learn. If the group holds the key, its entry stays in [found, found + length), so the search ends
    // on it. Large groups span many cache lines, each probe's line a miss: the four entries that the step
    // after next may probe are fetched while this step's comparison waits, so the misses of three steps
    // overlap.
    if (first != last) {
        const IndexEntry* found = first;
        for (size_t length = static_cast<size_t>(last - first); length > 1;) {
            const size_t half = length / 2;
            const size_t nextLength = length - half;
            const size_t nextHalf = nextLength / 2;
            const size_t thirdHalf = (nextLength - nextHalf) / 2;
            if (thirdHalf > 0) {
                __builtin_prefetch(found + nextHalf + thirdHalf - 1);
                __builtin_prefetch(found + half + nextHalf + thirdHalf - 1);
                __builtin_prefetch(found + thirdHalf - 1);
                __builtin_prefetch(found + half + thirdHalf - 1);
            }
            // A mask rather than a conditional, which the compiler would turn back into a branch.
            found += half & (size_t{0} - size_t{OrderOf(found[half - 1]) < wanted});
            length -= half;
        }
        if (OrderOf(*found) == wanted) {
            return found - mEntries.data();
        }
    }
    if (!nVXDBPFIndexShared::AllowsLegacy(key, promote, demote)) {
        return -1;
    }
    // Entries are sorted by resource number first, so the first match has the smallest one.
    for (const IndexEntry* entry = first; entry != last; ++entry) {
        if (entry->instance == key.instance && (key.resource == 0 || entry->resource == 0)) {
            return entry - mEntries.data();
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
    mHomeDivisor = nVXDBPFIndexShared::cDivisor(1);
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
            return OrderOf(keys[left].resource, keys[left].instance) <
                   OrderOf(keys[right].resource, keys[right].instance);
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
    mHomeDivisor = nVXDBPFIndexShared::cDivisor(groupCount);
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
