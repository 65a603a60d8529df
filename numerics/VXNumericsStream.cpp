#include "numerics/VXNumericsStream.h"

#include "files/VXStream.h"

namespace nVXNumerics {

namespace {

template <int N> void WriteElements(cIVXOStream& stream, const float* elements) {
    for (int i = 0; i < N; ++i) {
        stream.SetFloat32(elements[i]);
    }
}

// Reads N floats into `elements` only when all of them could be read.
template <int N> void ReadElements(cIVXIStream& stream, float* elements) {
    float read[N];
    for (int i = 0; i < N; ++i) {
        if (!stream.GetFloat32(read[i])) {
            return;
        }
    }
    for (int i = 0; i < N; ++i) {
        elements[i] = read[i];
    }
}

} // namespace

cIVXOStream& operator<<(cIVXOStream& stream, const cVector3f& v) {
    WriteElements<3>(stream, v.Elements());
    return stream;
}

cIVXOStream& operator<<(cIVXOStream& stream, const cVector4f& v) {
    WriteElements<4>(stream, v.Elements());
    return stream;
}

cIVXOStream& operator<<(cIVXOStream& stream, const cQuaternionf& q) {
    WriteElements<4>(stream, q.Elements());
    return stream;
}

cIVXIStream& operator>>(cIVXIStream& stream, cVector3f& v) {
    ReadElements<3>(stream, v.Elements());
    return stream;
}

cIVXIStream& operator>>(cIVXIStream& stream, cVector4f& v) {
    ReadElements<4>(stream, v.Elements());
    return stream;
}

cIVXIStream& operator>>(cIVXIStream& stream, cQuaternionf& q) {
    // Read as a four-element vector, then copied into x, y, z, w.
    ReadElements<4>(stream, q.Elements());
    return stream;
}

} // namespace nVXNumerics
