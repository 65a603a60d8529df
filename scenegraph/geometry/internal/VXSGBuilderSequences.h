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

} // namespace nVXSceneGraph
