#pragma once

#include "numerics/VXSlice.h"

// The fixed-size vector of the numerics library: exactly N elements of the traits' element type, stored
// contiguously in index order (x, y, z, w) and nothing else, so arrays of vectors can be handed to
// graphics code and copied as raw memory. A vector is its own slice. Nothing checks indices.
namespace nVXNumerics {

template <int N, class Traits> class cVector : public cSlice<cVectorSliceTraits<N, Traits>> {
    using tBase = cSlice<cVectorSliceTraits<N, Traits>>;

public:
    using tTraits = Traits;
    using tType = typename Traits::tType;
    using tTypeParam = typename Traits::tTypeParam;
    static constexpr int kSize = N;

    // Elements left unset.
    cVector() = default;
    cVector(const cVector&) = default;
    cVector& operator=(const cVector&) = default;

    // Every element set to x.
    explicit constexpr cVector(tTypeParam x) {
        nVXSliceDetail::Unrolled<N>([&](int i) { this->mElements[i] = x; });
    }
    constexpr cVector(tTypeParam x, tTypeParam y) requires(N == 2) {
        this->mElements[0] = x;
        this->mElements[1] = y;
    }
    constexpr cVector(tTypeParam x, tTypeParam y, tTypeParam z) requires(N == 3) {
        this->mElements[0] = x;
        this->mElements[1] = y;
        this->mElements[2] = z;
    }
    constexpr cVector(tTypeParam x, tTypeParam y, tTypeParam z, tTypeParam w) requires(N == 4) {
        this->mElements[0] = x;
        this->mElements[1] = y;
        this->mElements[2] = z;
        this->mElements[3] = w;
    }
    // Copies the N elements of any other slice of length N, following its stride (a matrix row or column).
    template <SliceLike S>
    requires(nVXSliceDetail::kCountOf<S> == N &&
             !std::is_same_v<std::remove_cvref_t<S>, cVector>) constexpr cVector(const S& slice) {
        cSliceOps<N>::Assign(this->mElements, slice);
    }

    constexpr tType& operator[](int index) { return this->mElements[index]; }
    constexpr tTypeParam operator[](int index) const { return this->mElements[index]; }
    constexpr tType& operator()(int index) { return this->mElements[index]; }
    constexpr tTypeParam operator()(int index) const { return this->mElements[index]; }

    constexpr cVector& operator+=(const cVector& v) {
        nVXSliceDetail::Unrolled<N>([&](int i) { this->mElements[i] += v.mElements[i]; });
        return *this;
    }
    constexpr cVector& operator-=(const cVector& v) {
        nVXSliceDetail::Unrolled<N>([&](int i) { this->mElements[i] -= v.mElements[i]; });
        return *this;
    }
    // A true division of every element (not a multiplication by 1 / s); nothing checks the divisor.
    constexpr cVector& operator/=(tTypeParam s) {
        nVXSliceDetail::Unrolled<N>([&](int i) { this->mElements[i] /= s; });
        return *this;
    }
};

using cVector2f = cVector<2, cTypeTraits<float>>;
using cVector3f = cVector<3, cTypeTraits<float>>;
using cVector4f = cVector<4, cTypeTraits<float>>;
using cVector2i = cVector<2, cTypeTraits<int32_t>>;
using cVector4i = cVector<4, cTypeTraits<int32_t>>;

template <int N, class Traits>
constexpr cVector<N, Traits> operator*(const cVector<N, Traits>& v, typename Traits::tTypeParam s) {
    return Product(v, s);
}
template <int N, class Traits>
constexpr cVector<N, Traits> operator*(typename Traits::tTypeParam s, const cVector<N, Traits>& v) {
    return Product(v, s);
}
template <int N, class Traits>
constexpr cVector<N, Traits> operator/(const cVector<N, Traits>& v, typename Traits::tTypeParam s) {
    cVector<N, Traits> result(v);
    result /= s;
    return result;
}
template <int N, class Traits>
constexpr cVector<N, Traits> operator+(const cVector<N, Traits>& a, const cVector<N, Traits>& b) {
    cVector<N, Traits> result(a);
    result += b;
    return result;
}
template <int N, class Traits>
constexpr cVector<N, Traits> operator-(const cVector<N, Traits>& a, const cVector<N, Traits>& b) {
    cVector<N, Traits> result(a);
    result -= b;
    return result;
}
template <int N, class Traits> constexpr cVector<N, Traits> operator-(const cVector<N, Traits>& v) {
    cVector<N, Traits> result;
    nVXSliceDetail::Unrolled<N>([&](int i) { result[i] = -v[i]; });
    return result;
}

// Every pair of elements passes the tolerant equality, tested in index order.
template <int N, class Traits>
constexpr bool operator==(const cVector<N, Traits>& a, const cVector<N, Traits>& b) {
    return cSliceOps<N>::AreEqualEpsilon(a, b);
}

// a x b = (a.y b.z - a.z b.y, a.z b.x - a.x b.z, a.x b.y - a.y b.x).
template <SliceLike A, SliceLike B>
requires(nVXSliceDetail::kCountOf<A> == 3 &&
         nVXSliceDetail::kCountOf<B> == 3) constexpr auto Cross(const A& a, const B& b) {
    using nVXSliceDetail::At;
    typename std::remove_cvref_t<A>::tValueType result;
    result[0] = At(a, 1) * At(b, 2) - At(a, 2) * At(b, 1);
    result[1] = At(a, 2) * At(b, 0) - At(a, 0) * At(b, 2);
    result[2] = At(a, 0) * At(b, 1) - At(a, 1) * At(b, 0);
    return result;
}

// v divided by its Magnitude, element by element.
template <int N, class Traits> cVector<N, Traits> Normalized(const cVector<N, Traits>& v) {
    return v / Magnitude(v);
}

} // namespace nVXNumerics
