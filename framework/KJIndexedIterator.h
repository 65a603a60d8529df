#pragma once

#include <cstdint>
#include <typeinfo>

#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"

// Presents the elements of a data iterator in the order of a list of 16-bit indices: the element at a
// position is the data element whose index the index iterator holds there.
//
// The data iterator never moves; every index counts from its position, read as unsigned 16-bit (65535
// addresses data element 65535). Stepping moves the index iterator only. Both iterators are held until the
// indexed iterator dies; a clone shares the data iterator and holds a clone of the index iterator, so it
// walks on its own. An indexed sequence is built from two indexed iterators over one data iterator, one
// over the index begin and one over the index end. Two indexed iterators are equal when their index
// iterators are.
template <typename T> class cIndexedIterator final : public cKJUnknownImplT<cIVXRandomAccessIterator<T>> {
public:
    using tBase = cIVXIterator<T>;
    using tData = cIVXRandomAccessIterator<T>;
    using tIndex = cIVXRandomAccessIterator<uint16_t>;

    // Holds both; neither may be null.
    cIndexedIterator(tData* data, tIndex* index) : mData(data), mIndex(index) {}

    cIndexedIterator* Clone() const override { return new cIndexedIterator(mData, mIndex->Clone()); }
    bool Equal(const tBase* other) const override {
        // Sequences compare their iterators at every step: the class is final, so the exact type tells what
        // a dynamic cast would, without the cast's walk through the class hierarchy.
        const auto* same = other != nullptr && typeid(*other) == typeid(*this)
                               ? static_cast<const cIndexedIterator*>(other)
                               : nullptr;
        return same != nullptr && mIndex->Equal(same->mIndex);
    }
    T Current() const override { return mData->Element(AsOffset(mIndex->Current())); }
    void Next() override { mIndex->Next(); }
    void Prev() override { mIndex->Prev(); }
    void Advance(int32_t count) override { mIndex->Advance(count); }
    T Element(int32_t offset) const override { return mData->Element(AsOffset(mIndex->Element(offset))); }

private:
    static int32_t AsOffset(uint16_t index) { return static_cast<int32_t>(index); }

    // Declared in this order so that destruction releases the index iterator first, then the data.
    cKJAutoRefCount<tData> mData;
    cKJAutoRefCount<tIndex> mIndex;
};
