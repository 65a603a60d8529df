/*
 * Turns the element arrays of a mesh component into what a vertex buffer needs: a vertex format,
 * strides, a place in the buffers and the raw values. ComponentFormat spreads the elements over
 * two streams using IsStream1Element and ElementType, and Stride reads the vertex size of a stream
 * from the resulting format. PlaceVertices uses two such strides to find one base vertex that is
 * valid in both streams. VertexValues delivers the values of one element as 32-bit words, sized by
 * DataTypeSize. The functions keep no state of their own; PlaceVertices advances offsets that the
 * caller holds.
 */
#include "scenegraph/geometry/internal/VXSGVertexLayout.h"

#include <cstring>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"

namespace nVXSceneGraph::nVertexLayout {

namespace nID = nVXGraphic4::nVertexElementID;
using nVXGraphic4::cVertexElement;

// Decides the stream in ComponentFormat: identifiers listed here go to stream 1, others to stream
// 0.
bool IsStream1Element(uint32_t identifier) {
    switch (identifier) {
    case nID::kWeights:
    case nID::kPositionDelta:
    case nID::kNormalDelta:
    case nID::kUVDelta:
    case nID::kTargetIndex:
    case nID::kColorDelta:
    case nID::kBlendIndices:
        return true;
    default:
        return false;
    }
}

cVertexElement::tDataType ElementType(const cGDElementArrayInfo& array) {
    switch (array.dataType) {
    case kGDFloat:
        return cVertexElement::kFloat1;
    case kGDVector2f:
        return cVertexElement::kFloat2;
    case kGDVector3f:
        return cVertexElement::kFloat3;
    case kGDVector4f:
        return cVertexElement::kFloat4;
    case kGDUInt32:
        // The same 32-bit data can be a packed colour or four separate bytes, so only the
        // identifier can tell which type to declare.
        return array.identifier == nID::kColor ? cVertexElement::kColorARGB : cVertexElement::kUByte4;
    }
    return cVertexElement::kNoType;
}

// Sizes are in bytes and multiples of 4, which lets VertexValues divide by 4 to get words per
// vertex.
uint32_t DataTypeSize(tGDDataType type) {
    switch (type) {
    case kGDVector2f:
        return 8;
    case kGDVector3f:
        return 12;
    case kGDVector4f:
        return 16;
    case kGDFloat:
    case kGDUInt32:
        return 4;
    }
    return 4;
}

// Returns an empty reference when there is no formats manager, when no format results, or when the
// format lacks a three-float position in set 0. Callers have to test for that.
cKJAutoRefCount<nVXGraphic4::cIVertexFormat> ComponentFormat(const cIGeometryDataContainer* data,
                                                             uint32_t component, bool skipTangents) {
    nVXGraphic4::cIVertexFormatsManager* manager = nKJGraphic4::VertexFormatsManager();
    if (manager == nullptr) {
        return {};
    }
    // The manager collects the elements between the Begin and End calls, so there must be no
    // return from the loop before EndVertexFormat.
    manager->BeginVertexFormat();
    for (tGDIndexSequence arrays = data->VertexFormatElementArrayIndices(component); !arrays.AtEnd();
         arrays.Next()) {
        const cGDElementArrayInfo array = data->ElementArrayInfo(arrays.Current());
        // Arrays whose identifier is not a vertex element stay in the container but take no part
        // in the format.
        if (!nKJGraphic4::IsVertexElementID(array.identifier)) {
            continue;
        }
        if (skipTangents && (array.identifier == nID::kTangent || array.identifier == nID::kBinormal)) {
            continue;
        }
        manager->AddElement(IsStream1Element(array.identifier) ? 1 : 0, ElementType(array), array.identifier,
                            static_cast<uint8_t>(array.setIndex));
    }
    cKJAutoRefCount<nVXGraphic4::cIVertexFormat> format;
    manager->EndVertexFormat(format.AsPPTypeParam());
    if (format == nullptr || format->ElementByType(nID::kPosition, 0).dataType != cVertexElement::kFloat3) {
        return {};
    }
    return format;
}

// A missing format or a stream past the last one has stride 0, which PlaceVertices accepts as a
// stream that is not used.
uint32_t Stride(const nVXGraphic4::cIVertexFormat* format, int32_t stream) {
    return format != nullptr && stream < format->NumComponents() ? format->ComponentDataSize(stream) : 0;
}

// Both streams are addressed with the same vertex number, so the larger of the two rounded-up
// positions becomes the base. With strides 12 and 8, offsets 20 and 40 and 4 vertices, the offsets
// round to 24 and 40, vertices 2 and 5. The base is 5 and the offsets end at 60 + 48 = 108 and 40
// + 32 = 72.
uint32_t PlaceVertices(uint32_t stride0, uint32_t stride1, uint32_t numVertices, uint32_t& offset0,
                       uint32_t& offset1) {
    auto roundUp = [](uint32_t offset, uint32_t stride) {
        // Stride 0 is passed through to avoid a division by zero.
        return stride == 0 ? offset : (offset + stride - 1) / stride * stride;
    };
    offset0 = roundUp(offset0, stride0);
    offset1 = roundUp(offset1, stride1);
    const uint32_t base0 = stride0 != 0 ? offset0 / stride0 : 0;
    const uint32_t base1 = stride1 != 0 ? offset1 / stride1 : 0;
    const uint32_t base = base0 > base1 ? base0 : base1;
    offset0 = stride0 * base + stride0 * numVertices;
    offset1 = stride1 * base + stride1 * numVertices;
    return base;
}

namespace {

// Appends the components of vector values as words.
template <typename Vector, size_t N>
void AppendVectors(const std::vector<Vector>& vectors, std::vector<uint32_t>& words) {
    for (const Vector& vector : vectors) {
        for (size_t k = 0; k < N; ++k) {
            const float component = vector[k];
            uint32_t word = 0;
            // Copies the bits instead of converting the number: 1.0f becomes 0x3F800000, not 1.
            std::memcpy(&word, &component, sizeof(word));
            words.push_back(word);
        }
    }
}

} // namespace

std::vector<uint32_t> VertexValues(const cIGeometryDataContainer* data, uint32_t component,
                                   uint32_t position) {
    const cGDMeshComponentInfo info = data->MeshComponentInfo(component);
    const cGDElementArrayInfo array = nKJSceneGraph::VertexFormatElementArrayInfo(data, component, position);
    std::vector<uint32_t> words;
    // No array at this position gives an empty result, not a block of zeros.
    if (array.index == nKJSceneGraph::kNoElementArray) {
        return words;
    }
    const uint32_t n = info.numVertices;
    // Three vertices of a three-float type take 3 * (12 / 4) = 9 words.
    words.reserve(static_cast<size_t>(n) * (DataTypeSize(array.dataType) / 4));
    switch (array.dataType) {
    case kGDFloat: {
        const std::vector<float> values =
            SequenceValues(nKJSceneGraph::VertexFloatElements(data, component, position), n);
        words.resize(values.size());
        std::memcpy(words.data(), values.data(), values.size() * sizeof(float));
        break;
    }
    case kGDVector2f:
        AppendVectors<nVXNumerics::cVector2f, 2>(
            SequenceValues(nKJSceneGraph::VertexVector2fElements(data, component, position), n), words);
        break;
    case kGDVector3f:
        AppendVectors<nVXNumerics::cVector3f, 3>(
            SequenceValues(nKJSceneGraph::VertexVector3fElements(data, component, position), n), words);
        break;
    case kGDVector4f:
        AppendVectors<nVXNumerics::cVector4f, 4>(
            SequenceValues(nKJSceneGraph::VertexVector4fElements(data, component, position), n), words);
        break;
    case kGDUInt32:
        words = SequenceValues(nKJSceneGraph::VertexIntElements(data, component, position), n);
        break;
    }
    // A sequence shorter than the component reads as zeros for the vertices past its end.
    words.resize(static_cast<size_t>(n) * (DataTypeSize(array.dataType) / 4), 0);
    return words;
}

} // namespace nVXSceneGraph::nVertexLayout
