#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXIterator.h"

// A collection handed out by value: a current position, a begin and an end, walked by the caller.
//
// The traits class fixes what an iterator is and how it is cloned, compared and moved. With the
// interface traits every position is a holder, so a sequence keeps its iterator objects (and what they
// keep alive) until it is destroyed; with the pointer traits it holds plain pointers into an array that
// the caller keeps alive.
//
// A copy clones the current position and shares begin and end, so it walks independently of its source
// and either may be destroyed first. Begin and end must be real iterators: an empty collection is a
// sequence of two null iterators (cKJNullRandomAccessIterator), which is at its end from the start.
// Nothing checks bounds: test AtEnd before reading or stepping. A sequence is used by one thread at a time.

// Traits over an iterator interface I (cIVXForwardIterator or one derived from it).
template <typename I> struct cIVXIteratorTraits {
    using tIterator = cKJAutoRefCount<I>;
    using tResult = typename I::tResult;

    // A clone of the iterator, not yet held.
    static I* Clone(const tIterator& iterator) { return iterator->Clone(); }
    static bool Equal(const tIterator& left, const tIterator& right) { return left->Equal(right); }
    static tResult Current(const tIterator& iterator) { return iterator->Current(); }
    static void Next(tIterator& iterator) { iterator->Next(); }
    static void Prev(tIterator& iterator) { iterator->Prev(); }
    static void Advance(tIterator& iterator, int32_t count) { iterator->Advance(count); }
    static tResult Element(const tIterator& iterator, int32_t offset) { return iterator->Element(offset); }
};

// Traits over a plain array of T: an iterator is a pointer, cloned by copying and compared by address.
template <typename T, typename Policy = cVXElementByValue<T>> struct cVXPointerIteratorTraits {
    using tIterator = const T*;
    using tResult = typename Policy::tResult;

    static const T* Clone(const T* iterator) { return iterator; }
    static bool Equal(const T* left, const T* right) { return left == right; }
    static tResult Current(const T* iterator) { return *iterator; }
    static void Next(const T*& iterator) { ++iterator; }
    static void Prev(const T*& iterator) { --iterator; }
    static void Advance(const T*& iterator, int32_t count) { iterator += count; }
    static tResult Element(const T* iterator, int32_t offset) { return iterator[offset]; }
};

template <typename Traits> class cVXSequence {
public:
    using tIterator = typename Traits::tIterator;
    using tResult = typename Traits::tResult;

    // The current position becomes a clone of `begin`. Producers pass iterators that nobody holds yet
    // (count 0): the sequence adopts them.
    cVXSequence(tIterator begin, tIterator end) : mCurrent(Traits::Clone(begin)), mBegin(begin), mEnd(end) {}
    cVXSequence(const cVXSequence& other)
        : mCurrent(Traits::Clone(other.mCurrent)), mBegin(other.mBegin), mEnd(other.mEnd) {}
    cVXSequence& operator=(const cVXSequence& other) {
        if (this != &other) {
            mCurrent = Traits::Clone(other.mCurrent);
            mBegin = other.mBegin;
            mEnd = other.mEnd;
        }
        return *this;
    }
    ~cVXSequence() = default;

    bool AtBegin() const { return Traits::Equal(mCurrent, mBegin); }
    bool AtEnd() const { return Traits::Equal(mCurrent, mEnd); }
    // Back to the first element.
    void Rewind() {
        if (!AtBegin()) {
            mCurrent = Traits::Clone(mBegin);
        }
    }

    tResult Current() const { return Traits::Current(mCurrent); }
    void Next() { Traits::Next(mCurrent); }
    // The current element, then one step forward.
    tResult ReadNext() {
        tResult element = Traits::Current(mCurrent);
        Traits::Next(mCurrent);
        return element;
    }
    void Prev() { Traits::Prev(mCurrent); }
    void Advance(int32_t count) { Traits::Advance(mCurrent, count); }
    tResult Element(int32_t offset) const { return Traits::Element(mCurrent, offset); }

    const tIterator& CurrentIterator() const { return mCurrent; }
    const tIterator& BeginIterator() const { return mBegin; }
    const tIterator& EndIterator() const { return mEnd; }

private:
    // Declared in this order so that construction holds current, begin, end and destruction releases
    // them the other way round.
    tIterator mCurrent;
    tIterator mBegin;
    tIterator mEnd;
};

// The number of elements from the sequence's current position to its end. The caller's sequence does not
// move: the function walks its own copy.
template <typename Traits> int32_t KJSeqLength(cVXSequence<Traits> sequence) {
    int32_t count = 0;
    while (!sequence.AtEnd()) {
        sequence.Next();
        ++count;
    }
    return count;
}

// A sequence over the same begin and end whose current position is the first element at or after the
// given sequence's current position that equals `value` (by T's operator==), or the end when none does.
template <typename Traits, typename T>
cVXSequence<Traits> KJSeqFind(cVXSequence<Traits> sequence, const T& value) {
    while (!sequence.AtEnd() && !(sequence.Current() == value)) {
        sequence.Next();
    }
    return sequence;
}
