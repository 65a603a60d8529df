#pragma once

#include <cmath>
#include <concepts>
#include <type_traits>
#include <utility>

#include "numerics/VXNumericsTraits.h"

// Slices: fixed-length views of elements spaced a fixed stride apart, through which the element-wise
// operations of vectors, matrix rows and columns, quaternions and points are written once.
//
// A slice over vector, quaternion or point traits is the owner's own storage (the owner derives from
// it), so it costs nothing; a matrix slice is one pointer to its first element. Slices are plain values
// with no virtual operations and no heap memory; constructing one initialises nothing.
namespace nVXNumerics {

template <int N, class Traits> class cVector;
template <class Traits> class cQuaternion;

template <int N, class Traits> struct cVectorSliceTraits {
    using tTraits = Traits;
    using tType = typename Traits::tType;
    using tValueType = cVector<N, Traits>;
    static constexpr int kCount = N;
    static constexpr int kStride = 1;
};

template <class Traits> struct cQuaternionSliceTraits {
    using tTraits = Traits;
    using tType = typename Traits::tType;
    using tValueType = cVector<4, Traits>;
    static constexpr int kCount = 4;
    static constexpr int kStride = 1;
};

template <int N, class Traits> struct cPointSliceTraits {
    using tTraits = Traits;
    using tType = typename Traits::tType;
    using tValueType = cVector<N, Traits>;
    static constexpr int kCount = N;
    static constexpr int kStride = 1;
};

// N elements of a square matrix, each `Stride` elements after the previous one. `Writable` false gives
// the read-only form.
template <int N, int Stride, class Traits, bool Writable = true> struct cMatrixSliceTraits {
    using tTraits = Traits;
    using tType = typename Traits::tType;
    using tValueType = cVector<N, Traits>;
    static constexpr int kCount = N;
    static constexpr int kStride = Stride;
    static constexpr bool kWritable = Writable;
};

// The slice that is its owner's storage: N contiguous elements.
template <class SliceTraits> class cSlice {
public:
    using tSliceTraits = SliceTraits;
    using tTraits = typename SliceTraits::tTraits;
    using tType = typename SliceTraits::tType;
    using tValueType = typename SliceTraits::tValueType;
    static constexpr int kCount = SliceTraits::kCount;
    static constexpr int kStride = SliceTraits::kStride;

    tType* Elements() { return mElements; }
    const tType* Elements() const { return mElements; }

protected:
    cSlice() = default;

    tType mElements[kCount];
};

// The matrix slice: a pointer to the first element. Writing through a writable slice does not depend on
// the slice object itself being const.
template <int N, int Stride, class Traits, bool Writable>
class cSlice<cMatrixSliceTraits<N, Stride, Traits, Writable>> {
public:
    using tSliceTraits = cMatrixSliceTraits<N, Stride, Traits, Writable>;
    using tTraits = Traits;
    using tType = typename Traits::tType;
    using tValueType = cVector<N, Traits>;
    using tPointer = std::conditional_t<Writable, tType*, const tType*>;
    static constexpr int kCount = N;
    static constexpr int kStride = Stride;

    explicit cSlice(tPointer first) : mFirst(first) {}

    tPointer Elements() const { return mFirst; }
    auto& operator[](int index) const { return mFirst[index * Stride]; }

private:
    tPointer mFirst;
};

// Anything that views elements as a slice: slices, vectors, quaternions, points, matrix rows and columns.
template <class S>
concept SliceLike = requires {
    typename std::remove_cvref_t<S>::tSliceTraits;
};

template <class A, class B>
concept SameLengthSlices =
    SliceLike<A> && SliceLike<B> && std::remove_cvref_t<A>::kCount == std::remove_cvref_t<B>::kCount;

namespace nVXSliceDetail {

template <class S> constexpr int kCountOf = std::remove_cvref_t<S>::kCount;
template <class S> constexpr int kStrideOf = std::remove_cvref_t<S>::kStride;

// Element `index` of a slice, following its stride.
template <class S> constexpr decltype(auto) At(S&& slice, int index) {
    return slice.Elements()[index * kStrideOf<S>];
}

// Calls f(0), f(1), ..., f(N - 1), written out.
template <int N, class F> constexpr void Unrolled(F&& f) {
    [&]<int... I>(std::integer_sequence<int, I...>) {
        (f(I), ...);
    }
    (std::make_integer_sequence<int, N>{});
}

// True when f(i) holds for every i, tested in index order; the first false ends the test.
template <int N, class F> constexpr bool AllOf(F&& f) {
    return [&]<int... I>(std::integer_sequence<int, I...>) {
        return (f(I) && ...);
    }
    (std::make_integer_sequence<int, N>{});
}

// True when f(i) holds for some i, tested in index order; the first success ends the test.
template <int N, class F> constexpr bool AnyOf(F&& f) {
    return [&]<int... I>(std::integer_sequence<int, I...>) {
        return (f(I) || ...);
    }
    (std::make_integer_sequence<int, N>{});
}

// f(0) + f(1) + ... + f(N - 1), added left to right.
template <int N, class F> constexpr auto SumOf(F&& f) {
    return [&]<int... I>(std::integer_sequence<int, I...>) {
        return (... + f(I));
    }
    (std::make_integer_sequence<int, N>{});
}

} // namespace nVXSliceDetail

// The fixed-length element loops of the slice functions, written out for N elements.
template <int N> struct cSliceOps {
    // Copies N elements of `src` to the first N elements of `dst`, a plain array that may be longer.
    template <class T, SliceLike S>
    requires(nVXSliceDetail::kCountOf<S> == N) static constexpr void Assign(T* dst, const S& src) {
        nVXSliceDetail::Unrolled<N>([&](int i) { dst[i] = nVXSliceDetail::At(src, i); });
    }
    // Copies N elements between slices, following both strides.
    template <SliceLike D, SliceLike S>
    requires(nVXSliceDetail::kCountOf<D> == N &&
             nVXSliceDetail::kCountOf<S> == N) static constexpr void Assign(D&& dst, const S& src) {
        nVXSliceDetail::Unrolled<N>([&](int i) { nVXSliceDetail::At(dst, i) = nVXSliceDetail::At(src, i); });
    }
    // The tolerant equality, element by element in index order.
    template <SliceLike A, SliceLike B> static constexpr bool AreEqualEpsilon(const A& a, const B& b) {
        using tTraits = typename std::remove_cvref_t<A>::tTraits;
        return nVXSliceDetail::AllOf<N>([&](int i) {
            return tTraits::AreEqualEpsilon(nVXSliceDetail::At(a, i), nVXSliceDetail::At(b, i));
        });
    }
    // dst[i] = slice[i] x s.
    template <class T, SliceLike S> static constexpr void ProductScalar(T* dst, const S& slice, T s) {
        nVXSliceDetail::Unrolled<N>([&](int i) { dst[i] = nVXSliceDetail::At(slice, i) * s; });
    }
    template <SliceLike D, SliceLike S, class T>
    static constexpr void ProductScalar(D&& dst, const S& slice, T s) {
        nVXSliceDetail::Unrolled<N>(
            [&](int i) { nVXSliceDetail::At(dst, i) = nVXSliceDetail::At(slice, i) * s; });
    }
};

// Sum of the squares of the elements.
template <SliceLike S> constexpr auto SqrMag(const S& slice) {
    return nVXSliceDetail::SumOf<nVXSliceDetail::kCountOf<S>>([&](int i) {
        const auto e = nVXSliceDetail::At(slice, i);
        return e * e;
    });
}

// Square root of SqrMag, taken in double precision and rounded to the element type.
template <SliceLike S> auto Magnitude(const S& slice) {
    using tType = typename std::remove_cvref_t<S>::tType;
    return static_cast<tType>(std::sqrt(static_cast<double>(SqrMag(slice))));
}

// A new value with every element plus s.
template <SliceLike S> constexpr auto Sum(const S& slice, typename std::remove_cvref_t<S>::tType s) {
    typename std::remove_cvref_t<S>::tValueType result;
    nVXSliceDetail::Unrolled<nVXSliceDetail::kCountOf<S>>(
        [&](int i) { result[i] = nVXSliceDetail::At(slice, i) + s; });
    return result;
}

// A new value with every element times s.
template <SliceLike S> constexpr auto Product(const S& slice, typename std::remove_cvref_t<S>::tType s) {
    typename std::remove_cvref_t<S>::tValueType result;
    nVXSliceDetail::Unrolled<nVXSliceDetail::kCountOf<S>>(
        [&](int i) { result[i] = nVXSliceDetail::At(slice, i) * s; });
    return result;
}

// A new value of the absolute values.
template <SliceLike S> constexpr auto Abs(const S& slice) {
    typename std::remove_cvref_t<S>::tValueType result;
    nVXSliceDetail::Unrolled<nVXSliceDetail::kCountOf<S>>([&](int i) {
        const auto e = nVXSliceDetail::At(slice, i);
        result[i] = e < 0 ? -e : e;
    });
    return result;
}

// Element-wise copy between slices of the same length (a vector into a matrix column, for example).
template <SliceLike D, SliceLike S>
requires SameLengthSlices<D, S>
constexpr void Copy(D&& dst, const S& src) {
    cSliceOps<nVXSliceDetail::kCountOf<S>>::Assign(dst, src);
}

// Every element set to s.
template <SliceLike D> constexpr void Fill(D&& dst, typename std::remove_cvref_t<D>::tType s) {
    nVXSliceDetail::Unrolled<nVXSliceDetail::kCountOf<D>>([&](int i) { nVXSliceDetail::At(dst, i) = s; });
}

// True when some element of a is greater than the element of b at the same index; tested in index
// order, the first success ends the test.
template <SliceLike A, SliceLike B>
requires SameLengthSlices<A, B>
constexpr bool HasElementGreaterThan(const A& a, const B& b) {
    return nVXSliceDetail::AnyOf<nVXSliceDetail::kCountOf<A>>(
        [&](int i) { return nVXSliceDetail::At(a, i) > nVXSliceDetail::At(b, i); });
}

// Sum of the products of corresponding elements.
template <SliceLike A, SliceLike B>
requires SameLengthSlices<A, B>
constexpr auto Dot(const A& a, const B& b) {
    using tTypeParam = typename std::remove_cvref_t<A>::tTraits::tTypeParam;
    return static_cast<tTypeParam>(nVXSliceDetail::SumOf<nVXSliceDetail::kCountOf<A>>(
        [&](int i) { return nVXSliceDetail::At(a, i) * nVXSliceDetail::At(b, i); }));
}

} // namespace nVXNumerics
