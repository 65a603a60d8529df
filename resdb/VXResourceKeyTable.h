#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "resdb/VXPersistResourceKey.h"

class cIVXPersistResource;

// A hash table from resource key to resource pointer kept in one array (open addressing, linear probing,
// at most half full), so that a look-up reads one slot where a node-based map reads a bucket and then a
// node. A null resource marks a free slot, so the table holds non-null resources only. It takes no
// references: its owner does. Erasing moves later slots of the same run back (no tombstones), so the
// order of a walk is only the slots' order and changes with every insertion or erasure.
class cVXResourceKeyTable {
public:
    struct tSlot {
        cVXPersistResourceKey key;
        cIVXPersistResource* resource = nullptr;
    };

    uint32_t Size() const { return mCount; }
    bool Empty() const { return mCount == 0; }

    // The resource under `key`, or null.
    cIVXPersistResource* Find(const cVXPersistResourceKey& key) const {
        if (mCount == 0) {
            return nullptr;
        }
        const uint32_t mask = Mask();
        for (uint32_t place = Home(key);; place = (place + 1) & mask) {
            const tSlot& slot = mSlots[place];
            if (slot.resource == nullptr) {
                return nullptr;
            }
            if (slot.key == key) {
                return slot.resource;
            }
        }
    }

    // Adds `resource` under `key`; false (nothing changed) when the key is present or the resource null.
    bool Insert(const cVXPersistResourceKey& key, cIVXPersistResource* resource) {
        if (resource == nullptr || Find(key) != nullptr) {
            return false;
        }
        if ((uint64_t{mCount} + 1) * 2 > mSlots.size()) {
            Grow();
        }
        Place(key, resource);
        ++mCount;
        return true;
    }

    // Removes the key's slot and gives its resource, or null when absent.
    cIVXPersistResource* Erase(const cVXPersistResourceKey& key) {
        if (mCount == 0) {
            return nullptr;
        }
        const uint32_t mask = Mask();
        uint32_t hole = Home(key);
        while (mSlots[hole].resource != nullptr && !(mSlots[hole].key == key)) {
            hole = (hole + 1) & mask;
        }
        cIVXPersistResource* const removed = mSlots[hole].resource;
        if (removed == nullptr) {
            return nullptr;
        }
        // Close the gap: a later slot of the run moves into the hole unless its home lies cyclically
        // after the hole and not after itself (it would then be found before reaching the hole).
        for (uint32_t next = (hole + 1) & mask; mSlots[next].resource != nullptr; next = (next + 1) & mask) {
            const uint32_t home = Home(mSlots[next].key);
            const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!stays) {
                mSlots[hole] = mSlots[next];
                hole = next;
            }
        }
        mSlots[hole] = tSlot{};
        --mCount;
        return removed;
    }

    // Calls visit(key, resource) for every entry, in slot order. `visit` must not change the table.
    template <typename Visit> void ForEach(Visit&& visit) const {
        for (const tSlot& slot : mSlots) {
            if (slot.resource != nullptr) {
                visit(slot.key, slot.resource);
            }
        }
    }

    void Swap(cVXResourceKeyTable& other) noexcept {
        mSlots.swap(other.mSlots);
        std::swap(mCount, other.mCount);
        std::swap(mShift, other.mShift);
    }

    // Memory of the slot array in bytes.
    size_t StorageBytes() const { return mSlots.capacity() * sizeof(tSlot); }

private:
    static constexpr uint32_t kFirstBits = 4;

    uint32_t Mask() const { return static_cast<uint32_t>(mSlots.size() - 1); }

    // All four words mixed, the place taken from the top bits.
    uint32_t Home(const cVXPersistResourceKey& key) const {
        uint64_t h = ((uint64_t{key.type} << 32) | key.group) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t{key.instance} << 32) | key.resource;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        h ^= h >> 29;
        return static_cast<uint32_t>((h * 0x9E3779B97F4A7C15ull) >> mShift);
    }

    void Place(const cVXPersistResourceKey& key, cIVXPersistResource* resource) {
        const uint32_t mask = Mask();
        uint32_t place = Home(key);
        while (mSlots[place].resource != nullptr) {
            place = (place + 1) & mask;
        }
        mSlots[place] = tSlot{key, resource};
    }

    void Grow() {
        const uint32_t bits = mSlots.empty() ? kFirstBits : 64 - mShift + 1;
        std::vector<tSlot> old(size_t{1} << bits);
        old.swap(mSlots);
        mShift = 64 - bits;
        for (const tSlot& slot : old) {
            if (slot.resource != nullptr) {
                Place(slot.key, slot.resource);
            }
        }
    }

    std::vector<tSlot> mSlots;
    uint32_t mCount = 0;
    uint32_t mShift = 64;
};
