#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"

// Walks elements of type T laid out at a fixed distance in bytes, in place: a packed array (the stride is
// the element size) or one member of an array of records (the stride is the record size, the pointer the
// member's address in the first record).
//
// The iterator does not own the memory: whoever hands it out keeps the memory alive while it is walked.
// Two iterators are equal when they stand at the same address; the end iterator stands one stride past
// the last element.
template <typename T> class cKJMemPtrIterator final : public cKJUnknownImplT<cIVXRandomAccessIterator<T>> {
public:
    using tBase = cIVXIterator<T>;

    cKJMemPtrIterator(const T* position, uint32_t strideBytes)
        : mPosition(reinterpret_cast<const unsigned char*>(position)), mStride(strideBytes) {}

    cKJMemPtrIterator* Clone() const override {
        return new cKJMemPtrIterator(reinterpret_cast<const T*>(mPosition), mStride);
    }
    bool Equal(const tBase* other) const override {
        // Sequences compare their iterators at every step: the class is final, so the exact type tells what
        // a dynamic cast would, without the cast's walk through the class hierarchy.
        const auto* same = other != nullptr && typeid(*other) == typeid(*this)
                               ? static_cast<const cKJMemPtrIterator*>(other)
                               : nullptr;
        return same != nullptr && same->mPosition == mPosition;
    }
    T Current() const override { return Read(mPosition); }
    void Next() override { mPosition += mStride; }
    void Prev() override { mPosition -= mStride; }
    void Advance(int32_t count) override { mPosition += Offset(count); }
    T Element(int32_t offset) const override { return Read(mPosition + Offset(offset)); }

private:
    std::ptrdiff_t Offset(int32_t count) const {
        return static_cast<std::ptrdiff_t>(count) * static_cast<std::ptrdiff_t>(mStride);
    }
    // A stride need not keep T aligned (records of mixed members), so plain data is copied byte-wise.
    static T Read(const unsigned char* at) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            T value;
            std::memcpy(static_cast<void*>(&value), at, sizeof(T));
            return value;
        } else {
            return *reinterpret_cast<const T*>(at);
        }
    }

    const unsigned char* mPosition;
    uint32_t mStride;
};
