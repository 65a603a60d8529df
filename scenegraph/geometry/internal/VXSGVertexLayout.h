#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

// The vertex layout that the geometry node and the optimized-geometry builder share: which element
// arrays of a mesh component become vertex elements, in which stream, and where each component's vertices
// start in the two streams.
namespace nVXSceneGraph::nVertexLayout {

// Deformation data (weights, blend and target indices, deltas) goes to stream 1.
bool IsStream1Element(uint32_t identifier);
// The vertex element type of an array: the data type's own, a 32-bit word as a packed colour for "col".
nVXGraphic4::cVertexElement::tDataType ElementType(const cGDElementArrayInfo& array);
// Bytes of one value of the data type.
uint32_t DataTypeSize(tGDDataType type);

// The format of the component's vertex element arrays (tangents and binormals left out with
// `skipTangents`), with a reference; null when its position is not three floats.
cKJAutoRefCount<nVXGraphic4::cIVertexFormat> ComponentFormat(const cIGeometryDataContainer* data,
                                                             uint32_t component, bool skipTangents);
// The strides of the format's two streams (0 for a stream the format lacks).
uint32_t Stride(const nVXGraphic4::cIVertexFormat* format, int32_t stream);

// Places `numVertices` vertices of the given strides after the running stream offsets (bytes): both
// streams start at the same vertex index, at a multiple of each stride. Returns that base vertex and
// advances both offsets past the vertices.
uint32_t PlaceVertices(uint32_t stride0, uint32_t stride1, uint32_t numVertices, uint32_t& offset0,
                       uint32_t& offset1);

// The values the component's vertices take from the array at layout position `position`, one value per
// vertex in vertex order (each DataTypeSize bytes, as 32-bit words), read through the element access:
// vertex v takes the element that its class list names (v itself for the vertex class); an element past
// the array's end reads as zeros.
std::vector<uint32_t> VertexValues(const cIGeometryDataContainer* data, uint32_t component,
                                   uint32_t position);

// The elements of a sequence that should hold `expected` of them. When it does (one comparison shows it),
// they are read by position, which spares a comparison per element; otherwise it is walked to its end.
template <typename T> std::vector<T> SequenceValues(const tGDSequence<T>& sequence, uint32_t expected) {
    std::vector<T> values;
    tGDSequence<T> probe = sequence;
    probe.Advance(static_cast<int32_t>(expected));
    if (probe.AtEnd()) {
        values.resize(expected);
        for (uint32_t i = 0; i < expected; ++i) {
            values[i] = sequence.Element(static_cast<int32_t>(i));
        }
        return values;
    }
    for (tGDSequence<T> walk = sequence; !walk.AtEnd(); walk.Next()) {
        values.push_back(walk.Current());
    }
    return values;
}

} // namespace nVXSceneGraph::nVertexLayout
