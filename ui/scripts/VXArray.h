#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "framework/KJAutoRefCount.h"
#include "system/VXDefaultAllocator.h"

// The growable array of the script layer: elements kept contiguous and in order, in storage that comes
// from an allocator object the array holds (the class-wide default allocator unless another is given).
//
// Adding an element to a full array makes the capacity twice the element count (1 for an empty array):
// the elements move over in order, the new one at its position, and the old block goes back to the
// allocator. Adding fails (false, the array unchanged) only when the allocator gives no block or the new
// size would not fit in 32 bits.
//
// The array does not own what its elements point to: an array of interface pointers leaves their
// references to its owner. Not copyable; one thread at a time uses an array.
template <typename T> class cVXArray {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    explicit cVXArray(cIVXAllocator* allocator = cVXStandardSTLAllocator<void>::mAllocator)
        : mAllocator(allocator) {}
    cVXArray(const cVXArray&) = delete;
    cVXArray& operator=(const cVXArray&) = delete;
    ~cVXArray() {
        clear();
        mAllocator->Deallocate(mBegin);
    }

    iterator begin() { return mBegin; }
    iterator end() { return mEnd; }
    const_iterator begin() const { return mBegin; }
    const_iterator end() const { return mEnd; }
    uint32_t size() const { return static_cast<uint32_t>(mEnd - mBegin); }
    uint32_t capacity() const { return static_cast<uint32_t>(mCapacityEnd - mBegin); }
    bool empty() const { return mEnd == mBegin; }
    T& operator[](uint32_t index) { return mBegin[index]; }
    const T& operator[](uint32_t index) const { return mBegin[index]; }
    // The allocator the storage comes from (borrowed).
    cIVXAllocator* allocator() const { return mAllocator; }

    // Makes room for at least `count` elements at once; false when the block cannot be had.
    bool reserve(uint32_t count) { return count <= capacity() || Regrow(count, size(), nullptr); }
    bool push_back(const T& value) { return insert(size(), value); }
    // Puts `value` before the element at `index` (at the end when `index` is the size); false for an
    // index beyond the size.
    bool insert(uint32_t index, const T& value) {
        const uint32_t count = size();
        if (index > count) {
            return false;
        }
        // The value may be an element of this array, which the move below would overwrite.
        const T copy(value);
        if (mEnd == mCapacityEnd) {
            if (count > kMaxCount / 2) {
                return false;
            }
            return Regrow(count == 0 ? 1 : count * 2, index, &copy);
        }
        if (index == count) {
            new (mEnd) T(copy);
        } else {
            // Open a gap at `index` by moving the tail one place back, last element first.
            new (mEnd) T(std::move(mEnd[-1]));
            for (T* slot = mEnd - 1; slot != mBegin + index; --slot) {
                *slot = std::move(slot[-1]);
            }
            mBegin[index] = copy;
        }
        ++mEnd;
        return true;
    }
    // Destroys every element and keeps the storage.
    void clear() {
        for (T* element = mBegin; element != mEnd; ++element) {
            element->~T();
        }
        mEnd = mBegin;
    }

private:
    static constexpr uint32_t kMaxCount = std::numeric_limits<uint32_t>::max() / sizeof(T);

    // Moves the elements into a new block of `newCapacity`, leaving a place at `gap` for `value` when
    // one is given.
    bool Regrow(uint32_t newCapacity, uint32_t gap, const T* value) {
        if (newCapacity > kMaxCount) {
            return false;
        }
        T* block = static_cast<T*>(mAllocator->Allocate(newCapacity * static_cast<uint32_t>(sizeof(T))));
        if (block == nullptr) {
            return false;
        }
        const uint32_t count = size();
        T* target = block;
        for (uint32_t i = 0; i < count; ++i) {
            if (value != nullptr && i == gap) {
                new (target++) T(*value);
            }
            new (target++) T(std::move(mBegin[i]));
            mBegin[i].~T();
        }
        if (value != nullptr && gap == count) {
            new (target++) T(*value);
        }
        mAllocator->Deallocate(mBegin);
        mBegin = block;
        mEnd = target;
        mCapacityEnd = block + newCapacity;
        return true;
    }

    cKJAutoRefCount<cIVXAllocator> mAllocator;
    T* mBegin = nullptr;
    T* mEnd = nullptr;
    T* mCapacityEnd = nullptr;
};
