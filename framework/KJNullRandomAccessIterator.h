#pragma once

#include <cstdint>

#include "framework/KJUnknownImplT.h"
#include "framework/VXIterator.h"

// The iterator of an empty collection: a sequence of two of them is at its end from the start.
//
// It is equal to every iterator it is given, moving does nothing, and every read returns a copy of one
// value-initialised T (zero for numbers) that is built on first use and kept for the whole program.
template <typename T>
class cKJNullRandomAccessIterator : public cKJUnknownImplT<cIVXRandomAccessIterator<T>> {
public:
    using tBase = cIVXIterator<T>;

    cKJNullRandomAccessIterator() = default;

    cKJNullRandomAccessIterator* Clone() const override { return new cKJNullRandomAccessIterator(); }
    bool Equal(const tBase*) const override { return true; }
    T Current() const override { return DefaultElement(); }
    void Next() override {}
    void Prev() override {}
    void Advance(int32_t) override {}
    T Element(int32_t) const override { return DefaultElement(); }

private:
    static const T& DefaultElement() {
        static const T sDefault{};
        return sDefault;
    }
};
