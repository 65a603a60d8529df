#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// Iterators through which interfaces hand out collections without exposing their containers. Each is a
// reference-counted framework object; a collection stays alive as long as an iterator that keeps it does.
//
// The interfaces have no ids of their own: the framework's iterator classes answer only id 1 in
// QueryInterface. No iterator checks bounds; the end iterator of the collection is the only limit, so
// callers test for the end before reading and never step past it. Iterators are used by one thread at a
// time.

// The element-access policy of the system: every access returns a copy of the element.
template <typename T> struct cVXElementByValue {
    using tElement = T;
    using tResult = T;
};

template <typename T, typename Policy = cVXElementByValue<T>> class cIVXIterator : public cIVXUnknown {
public:
    using tElement = typename Policy::tElement;
    using tResult = typename Policy::tResult;

    // A new iterator of the same class at the same position. It carries no reference yet: the receiver
    // adopts it by holding it.
    virtual cIVXIterator* Clone() const = 0;
    // True when both stand at the same position. Only iterators of one class over one collection can be
    // compared; an iterator of another class is never equal (except to the null iterator, which is equal
    // to anything).
    virtual bool Equal(const cIVXIterator* other) const = 0;
    // The element at the position.
    virtual tResult Current() const = 0;

protected:
    ~cIVXIterator() = default;
};

template <typename T, typename Policy = cVXElementByValue<T>>
class cIVXForwardIterator : public cIVXIterator<T, Policy> {
public:
    cIVXForwardIterator* Clone() const override = 0;
    // One element forward.
    virtual void Next() = 0;

protected:
    ~cIVXForwardIterator() = default;
};

template <typename T, typename Policy = cVXElementByValue<T>>
class cIVXBidirectionalIterator : public cIVXForwardIterator<T, Policy> {
public:
    cIVXBidirectionalIterator* Clone() const override = 0;
    // One element back.
    virtual void Prev() = 0;

protected:
    ~cIVXBidirectionalIterator() = default;
};

template <typename T, typename Policy = cVXElementByValue<T>>
class cIVXRandomAccessIterator : public cIVXBidirectionalIterator<T, Policy> {
public:
    using tResult = typename Policy::tResult;

    cIVXRandomAccessIterator* Clone() const override = 0;
    // `count` elements forward, back when negative.
    virtual void Advance(int32_t count) = 0;
    // The element `offset` elements from the position, without moving.
    virtual tResult Element(int32_t offset) const = 0;

protected:
    ~cIVXRandomAccessIterator() = default;
};
