#pragma once

#include <cstdint>
#include <new>

// One array of T for a function, kept inside the object (placed in the function's stack frame) while it
// has fewer than N elements and on the heap otherwise. Flag changes nothing.
//
// Allocate hands out the array; while it is out, further requests get heap arrays of their own. Every
// array goes back through Deallocate; the destructor frees a heap array still held. Allocation never
// throws: null when the heap is exhausted or the count is negative. One thread.
template <typename T, uint32_t N, int Flag> class cKJStackAllocator {
public:
    static_assert(N > 0);

    cKJStackAllocator() = default;
    ~cKJStackAllocator() {
        if (mCount != -1 && mHeapArray != nullptr) {
            delete[] mHeapArray;
        }
    }
    cKJStackAllocator(const cKJStackAllocator&) = delete;
    cKJStackAllocator& operator=(const cKJStackAllocator&) = delete;

    T* Allocate(int32_t count) {
        if (count < 0) {
            return nullptr;
        }
        if (mCount != -1) {
            return new (std::nothrow) T[count];
        }
        if (static_cast<uint32_t>(count) < N) {
            mCount = count;
            return mInline;
        }
        T* array = new (std::nothrow) T[count];
        // A failed request leaves the object free, so that the next one may still use the inline storage.
        if (array != nullptr) {
            mCount = count;
            mHeapArray = array;
        }
        return array;
    }

    void Deallocate(T* array) {
        if (array == mInline) {
            mCount = -1;
        } else if (array != nullptr && array == mHeapArray) {
            delete[] mHeapArray;
            mHeapArray = nullptr;
            mCount = -1;
        } else {
            delete[] array;
        }
    }

    // -1 while nothing is handed out, else the element count of the current array.
    int32_t Count() const { return mCount; }
    bool IsInline(const T* array) const { return array == mInline; }

private:
    int32_t mCount = -1;
    T* mHeapArray = nullptr;
    T mInline[N];
};
