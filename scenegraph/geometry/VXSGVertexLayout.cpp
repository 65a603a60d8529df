#include "scenegraph/geometry/internal/VXSGVertexLayout.h"

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4VertexHelpers.h"

namespace nVXSceneGraph::nVertexLayout {

namespace nID = nVXGraphic4::nVertexElementID;
using nVXGraphic4::cVertexElement;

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
        return array.identifier == nID::kColor ? cVertexElement::kColorARGB : cVertexElement::kUByte4;
    }
    return cVertexElement::kNoType;
}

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

cKJAutoRefCount<nVXGraphic4::cIVertexFormat> ComponentFormat(const cIGeometryDataContainer* data,
                                                             uint32_t component, bool skipTangents) {
    nVXGraphic4::cIVertexFormatsManager* manager = nKJGraphic4::VertexFormatsManager();
    if (manager == nullptr) {
        return {};
    }
    manager->BeginVertexFormat();
    for (tGDIndexSequence arrays = data->VertexFormatElementArrayIndices(component); !arrays.AtEnd();
         arrays.Next()) {
        const cGDElementArrayInfo array = data->ElementArrayInfo(arrays.Current());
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

uint32_t Stride(const nVXGraphic4::cIVertexFormat* format, int32_t stream) {
    return format != nullptr && stream < format->NumComponents() ? format->ComponentDataSize(stream) : 0;
}

uint32_t PlaceVertices(uint32_t stride0, uint32_t stride1, uint32_t numVertices, uint32_t& offset0,
                       uint32_t& offset1) {
    auto roundUp = [](uint32_t offset, uint32_t stride) {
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

std::vector<uint32_t> VertexValues(const cIGeometryDataContainer* data, uint32_t component,
                                   uint32_t position) {
    tGDIndexSequence arrays = data->VertexFormatElementArrayIndices(component);
    const cGDMeshComponentInfo info = data->MeshComponentInfo(component);
    std::vector<uint32_t> values;
    if (position >= info.numVertexFormatComponents) {
        return values;
    }
    arrays.Advance(static_cast<int32_t>(position));
    const cGDElementArrayInfo array = data->ElementArrayInfo(arrays.Current());
    const uint32_t words = DataTypeSize(array.dataType) / 4;
    std::vector<uint32_t> stored = SequenceValues(data->IntElements(array.index), array.numElements * words);
    const uint32_t available = static_cast<uint32_t>(stored.size()) / words;
    const bool direct = array.elementClass == kGDVertexClass;
    if (direct) {
        // Vertex v takes element v: the stored values are the answer, cut or padded with zeros.
        stored.resize(static_cast<size_t>(info.numVertices) * words, 0);
        return stored;
    }
    values.assign(static_cast<size_t>(info.numVertices) * words, 0);
    const std::vector<uint16_t> classIndices =
        direct ? std::vector<uint16_t>()
               : SequenceValues(data->VertexElementIndices(component, array.elementClass), info.numVertices);
    for (uint32_t v = 0; v < info.numVertices; ++v) {
        if (!direct && v >= classIndices.size()) {
            break;
        }
        const uint32_t element = direct ? v : classIndices[v];
        // An index past the array's elements reads as zeros rather than past the stored data.
        if (element < available) {
            for (uint32_t w = 0; w < words; ++w) {
                values[static_cast<size_t>(v) * words + w] = stored[static_cast<size_t>(element) * words + w];
            }
        }
    }
    return values;
}

} // namespace nVXSceneGraph::nVertexLayout
