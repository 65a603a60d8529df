#pragma once

#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

class cIVXIStream;
class cIVXOStream;

// The stored form of float vectors and quaternions: the elements in index order (x, y, z, then w), one
// 32-bit float each, in the stream's byte order.
//
// Writing does not look at the results of the single writes; the stream's GetError tells. Reading stops
// at the first element that cannot be read and then leaves the value as it was, so a stream that ends
// early never yields a half-read value; the stream is left in the error state of that failed read.
namespace nVXNumerics {

cIVXOStream& operator<<(cIVXOStream& stream, const cVector3f& v);
cIVXOStream& operator<<(cIVXOStream& stream, const cVector4f& v);
cIVXOStream& operator<<(cIVXOStream& stream, const cQuaternionf& q);

cIVXIStream& operator>>(cIVXIStream& stream, cVector3f& v);
cIVXIStream& operator>>(cIVXIStream& stream, cVector4f& v);
cIVXIStream& operator>>(cIVXIStream& stream, cQuaternionf& q);

} // namespace nVXNumerics
