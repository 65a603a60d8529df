#pragma once

#include <cstdint>

// Forward declarations of the numerics library's value types, for headers that only pass them on.
namespace nVXNumerics {

template <class T> struct cTypeTraits;
template <int N, class Traits> class cVector;
template <int N, class Traits> class cSqMatrix;
template <class Traits> class cQuaternion;

using cVector2f = cVector<2, cTypeTraits<float>>;
using cVector3f = cVector<3, cTypeTraits<float>>;
using cVector4f = cVector<4, cTypeTraits<float>>;
using cVector2i = cVector<2, cTypeTraits<int32_t>>;
using cVector4i = cVector<4, cTypeTraits<int32_t>>;
using cSqMatrix2f = cSqMatrix<2, cTypeTraits<float>>;
using cSqMatrix3f = cSqMatrix<3, cTypeTraits<float>>;
using cSqMatrix4f = cSqMatrix<4, cTypeTraits<float>>;
using cQuaternionf = cQuaternion<cTypeTraits<float>>;

class cIPerlinNoise;

} // namespace nVXNumerics
