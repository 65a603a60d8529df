#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// A map from object pointers to list positions with open addressing, so that listing a graph of many
// objects costs no allocation per object. The null pointer is a key like any other.
class cVXPointerIndex {
public:
    // The position of `key`, or -1.
    int32_t Find(const void* key) const {
        if (key == nullptr) {
            return mNullPosition;
        }
        if (mSlots.empty()) {
            return -1;
        }
        for (size_t slot = Hash(key);; slot = (slot + 1) & (mSlots.size() - 1)) {
            const Slot& entry = mSlots[slot];
            if (entry.key == key) {
                return entry.position;
            }
            if (entry.key == nullptr) {
                return -1;
            }
        }
    }

    // Maps `key` to `position` unless it is there already; true when it was added.
    bool Insert(const void* key, int32_t position) {
        if (key == nullptr) {
            if (mNullPosition >= 0) {
                return false;
            }
            mNullPosition = position;
            return true;
        }
        if ((mCount + 1) * 2 > mSlots.size()) {
            Grow();
        }
        for (size_t slot = Hash(key);; slot = (slot + 1) & (mSlots.size() - 1)) {
            Slot& entry = mSlots[slot];
            if (entry.key == key) {
                return false;
            }
            if (entry.key == nullptr) {
                entry.key = key;
                entry.position = position;
                ++mCount;
                return true;
            }
        }
    }

    void Clear() {
        mSlots.clear();
        mCount = 0;
        mNullPosition = -1;
    }

private:
    struct Slot {
        const void* key = nullptr;
        int32_t position = -1;
    };

    size_t Hash(const void* key) const {
        // Objects made one after another lie close together, and so do their slots, which keeps the
        // look-ups of a graph walk in the cache; the higher address bits are folded in so that objects
        // a table size apart do not collide.
        const uintptr_t address = reinterpret_cast<uintptr_t>(key) >> 4;
        return static_cast<size_t>(address ^ (address >> mBits) ^ (address >> (2 * mBits))) & (mSlots.size() - 1);
    }

    void Grow() {
        std::vector<Slot> old;
        old.swap(mSlots);
        mSlots.resize(old.empty() ? 64 : old.size() * 2);
        mBits = 0;
        for (size_t size = mSlots.size(); size > 1; size >>= 1) {
            ++mBits;
        }
        mCount = 0;
        for (const Slot& entry : old) {
            if (entry.key != nullptr) {
                Insert(entry.key, entry.position);
            }
        }
    }

    std::vector<Slot> mSlots;
    size_t mCount = 0;
    uint32_t mBits = 0;
    int32_t mNullPosition = -1;
};
