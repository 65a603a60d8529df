#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

namespace nVXSceneGraph {

// The values of a container sequence, in order. When the sequence holds exactly `expected` values they are
// read by position, which spares the per-step end test of the walk; any other length is walked.
template <typename Sequence>
std::vector<typename Sequence::tResult> ReadSequence(Sequence sequence, size_t expected) {
    std::vector<typename Sequence::tResult> values;
    if (expected != 0 && expected < 0x7FFFFFFF) {
        Sequence end = sequence;
        end.Advance(static_cast<int32_t>(expected));
        if (end.AtEnd()) {
            values.resize(expected);
            for (size_t i = 0; i < expected; ++i) {
                values[i] = sequence.Element(static_cast<int32_t>(i));
            }
            return values;
        }
    }
    for (; !sequence.AtEnd(); sequence.Next()) {
        values.push_back(sequence.Current());
    }
    return values;
}

// The number of floats an array holds by its description.
inline size_t FloatsOf(const cGDElementArrayInfo& info) {
    const size_t components = info.dataType == kGDVector2f   ? 2
                              : info.dataType == kGDVector3f ? 3
                              : info.dataType == kGDVector4f ? 4
                                                             : 1;
    return components * info.numElements;
}

// A primitive's vertex indices; straight from the stored list when the container is the concrete one.
inline std::vector<uint16_t> PrimitiveIndices(const cIGeometryDataContainer* data, uint32_t primitive) {
    if (const auto* concrete = dynamic_cast<const cGeometryDataContainer*>(data)) {
        const std::vector<uint16_t>* list = concrete->VertexIndexList(primitive);
        return list != nullptr ? *list : std::vector<uint16_t>();
    }
    return ReadSequence(data->PrimitiveVertexIndices(primitive),
                        data->PrimitiveInfo(primitive).numVertexIndices);
}

// What VertexElementIndices gives: the class list when it is not empty, otherwise 0 .. numVertices - 1.
inline std::vector<uint16_t> ClassIndices(const cIGeometryDataContainer* data, uint32_t component,
                                          tGDElementClass elementClass) {
    const uint32_t vertices = data->MeshComponentInfo(component).numVertices;
    if (const auto* concrete = dynamic_cast<const cGeometryDataContainer*>(data)) {
        if (component >= concrete->NumMeshComponents()) {
            return {};
        }
        const std::vector<uint16_t>* list = concrete->ClassList(component, elementClass);
        if (list != nullptr && !list->empty()) {
            return *list;
        }
        std::vector<uint16_t> identity(vertices);
        for (uint32_t v = 0; v < vertices; ++v) {
            identity[v] = static_cast<uint16_t>(v);
        }
        return identity;
    }
    return ReadSequence(data->VertexElementIndices(component, elementClass), vertices);
}

} // namespace nVXSceneGraph
