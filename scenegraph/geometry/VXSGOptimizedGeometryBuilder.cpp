/*
 * Rearranges the meshes of a geometry container so that triangles and vertices follow an order
 * that suits the device's vertex cache. ProcessGeometryData expands each drawn component into
 * interleaved stream bytes, cuts the drawable primitives into parts whose indices count from the
 * part's lowest vertex, passes eligible parts to OptimizePart, and writes the result back as plain
 * per-vertex arrays. The streams, parts and index buffer live for one call. Old vertex values are
 * all read before the first write to the container, because writing replaces or empties the arrays
 * they come from. The permitted level is the only setting this class adds to the persisted base
 * block.
 */
#include "scenegraph/geometry/VXSGOptimizedGeometryBuilder.h"

#include <algorithm>
#include <cstring>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4IndexOptimizer.h"
#include "scenegraph/geometry/internal/VXSGVertexLayout.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using tPart = cGeometryNode::cGeomPartInfoEx;

// Levels outside the range are accepted when set or loaded and brought into 0 to 2 here, at the
// point of use: -5 acts as 0 and 7 as 2.
int32_t Clamped(int32_t level) {
    return std::clamp(level, 0, 2);
}

// True when another mesh component's layout names the array.
bool UsedElsewhere(const cIGeometryDataContainer* data, uint32_t component, uint32_t array) {
    // The asking component is skipped because its own layout still names the array while it is
    // being replaced.
    for (uint32_t c = 0; c < data->NumMeshComponents(); ++c) {
        if (c == component) {
            continue;
        }
        for (tGDIndexSequence arrays = data->VertexFormatElementArrayIndices(c); !arrays.AtEnd();
             arrays.Next()) {
            if (arrays.Current() == array) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// A successful call adds a reference that the caller has to release. Other ids, and a null `out`,
// go to the base class.
bool cOptimizedGeometryBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIOptimizedGeometryBuilder::kIID) {
        *out = static_cast<cIOptimizedGeometryBuilder*>(this);
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

// Compares every pair of non-empty parts by the byte range each takes in stream 0. Bytes rather
// than vertex numbers are compared because parts of different formats have different strides, so
// equal vertex numbers may mean different places.
bool cOptimizedGeometryBuilder::NoTwoPartsOverlap(const std::vector<tPart>& parts) const {
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].numVertices == 0) {
            continue;
        }
        // Computed in 64 bits, since a base vertex times a stride can exceed 32 bits.
        const int64_t startI = int64_t{parts[i].baseVertex} * parts[i].stride0;
        const int64_t sizeI = int64_t{parts[i].numVertices} * parts[i].stride0;
        for (size_t j = i + 1; j < parts.size(); ++j) {
            if (parts[j].numVertices == 0) {
                continue;
            }
            const int64_t startJ = int64_t{parts[j].baseVertex} * parts[j].stride0;
            const int64_t sizeJ = int64_t{parts[j].numVertices} * parts[j].stride0;
            // With stride 32, a part of 10 vertices at base 0 takes bytes 0 to 319. A part at base
            // 5 starts at byte 160 and overlaps it; one at base 10 starts at 320 and does not.
            if (startJ < startI + sizeI - 1 && startI < startJ + sizeJ - 1) {
                return false;
            }
        }
    }
    return true;
}

void cOptimizedGeometryBuilder::OptimizePart(int32_t level, const tPart& part, uint16_t* indices,
                                             int32_t indexCount, uint8_t* stream0, uint8_t* stream1) const {
    // Type 3 is the triangle list that ProcessGeometryData assigns; line lists (type 1) keep their
    // order at every level.
    if (level < 1 || indices == nullptr || part.devicePrimitiveType != 3) {
        return;
    }
    // Level 1 permutes whole triangles only, so the vertex streams stay as they are and other
    // parts may share the vertices.
    if (level == 1) {
        nKJGraphic4::OptimizeIndexBuffer(indexCount / 3, indices);
        return;
    }
    std::vector<uint32_t> order;
    int triangles = 0;
    int vertices = 0;
    if (!nKJGraphic4::OptimizeIndexBuffer(indexCount / 3, indices, &order, triangles, vertices)) {
        return;
    }
    // New vertex i takes old vertex order[i]; vertices the order leaves out keep the places after it.
    const uint32_t count = part.numVertices;
    // Built up to a full permutation of the part's vertices: first those in `order`, with repeats
    // and out-of-range entries passed over, then the rest in ascending order. With 5 vertices and
    // the order 3, 0 it becomes 3, 0, 1, 2, 4, so no vertex is lost or doubled.
    std::vector<uint32_t> oldOf;
    std::vector<bool> taken(count, false);
    for (uint32_t old : order) {
        if (old < count && !taken[old] && oldOf.size() < count) {
            oldOf.push_back(old);
            taken[old] = true;
        }
    }
    for (uint32_t old = 0; old < count; ++old) {
        if (!taken[old]) {
            oldOf.push_back(old);
        }
    }
    // Both streams get the same permutation, because one index addresses a vertex in both. A
    // stream that is null or has stride 0 holds nothing to move.
    for (auto [stream, stride] : {std::pair{stream0, part.stride0}, std::pair{stream1, part.stride1}}) {
        if (stream == nullptr || stride == 0) {
            continue;
        }
        uint8_t* first = stream + static_cast<size_t>(part.baseVertex) * stride;
        // The old bytes are copied out first; moving vertices directly within the stream would
        // overwrite some before they were read.
        const std::vector<uint8_t> scratch(first, first + static_cast<size_t>(count) * stride);
        for (uint32_t i = 0; i < count; ++i) {
            std::memcpy(first + static_cast<size_t>(i) * stride,
                        scratch.data() + static_cast<size_t>(oldOf[i]) * stride, stride);
        }
    }
}

void cOptimizedGeometryBuilder::ProcessGeometryData(cIGeometryDataContainer* data) {
    if (data == nullptr) {
        return;
    }
    // Without the manager no device vertex format can be obtained, so the container is left
    // untouched and the failure is logged.
    if (nKJGraphic4::VertexFormatsManager() == nullptr) {
        cKJStd(8, "VXSceneGraphOptimizedGeometryBuilder", 734)
            .LogSprintf("OptimizedGeometryBuilder", 2,
                        "Failure whilst optimizing geometry data container: %s\n",
                        "no vertex formats manager");
        return;
    }
    const uint32_t numComponents = data->NumMeshComponents();
    const uint32_t numPrimitives = data->NumPrimitives();
    // One entry per mesh component. An entry whose vertexFormat stays null marks a component that
    // is not drawn, and the later loops pass over it.
    std::vector<cGeometryNode::cVertexFormatInfo> formats(numComponents);
    uint32_t offset0 = 0;
    uint32_t offset1 = 0;
    std::vector<cGDPrimitiveInfo> primitives(numPrimitives);
    std::vector<std::vector<uint16_t>> indices(numPrimitives);
    for (uint32_t p = 0; p < numPrimitives; ++p) {
        primitives[p] = data->PrimitiveInfo(p);
        const cGDPrimitiveInfo& info = primitives[p];
        // A skipped primitive keeps an empty index list, which excludes it below. This also keeps
        // an out-of-range component number from ever being used to index `formats`.
        if ((info.primType != kGDLineList && info.primType != kGDTriangleList) ||
            info.numVertexIndices == 0 || info.meshComponentIndex >= numComponents) {
            continue;
        }
        for (tGDIndexSequence sequence = data->PrimitiveVertexIndices(p); !sequence.AtEnd();
             sequence.Next()) {
            indices[p].push_back(sequence.Current());
        }
        const uint32_t numVertices = data->MeshComponentInfo(info.meshComponentIndex).numVertices;
        cGeometryNode::cVertexFormatInfo& format = formats[info.meshComponentIndex];
        // Several primitives may name one component; only the first of them that gets a format
        // places its vertices, so the component has room in the streams once.
        if (numVertices == 0 || format.vertexFormat != nullptr) {
            continue;
        }
        format.vertexFormat = nVertexLayout::ComponentFormat(data, info.meshComponentIndex, false);
        if (format.vertexFormat == nullptr) {
            continue;
        }
        format.numVertices = numVertices;
        // The returned base counts vertices, not bytes, and holds for both streams, each with its
        // own stride. The two offsets end up as the byte sizes of the streams.
        format.baseVertex = nVertexLayout::PlaceVertices(nVertexLayout::Stride(format.vertexFormat, 0),
                                                         nVertexLayout::Stride(format.vertexFormat, 1),
                                                         numVertices, offset0, offset1);
    }

    std::vector<tPart> parts;
    parts.reserve(numPrimitives);
    std::vector<uint32_t> smallest;
    uint32_t totalIndices = 0;
    for (uint32_t p = 0; p < numPrimitives; ++p) {
        const cGDPrimitiveInfo& info = primitives[p];
        // The empty test has to come first: it rules out primitives whose component number may be
        // invalid, and minmax_element below needs at least one index.
        if (indices[p].empty() || formats[info.meshComponentIndex].vertexFormat == nullptr) {
            continue;
        }
        const cGeometryNode::cVertexFormatInfo& format = formats[info.meshComponentIndex];
        const auto [low, high] = std::minmax_element(indices[p].begin(), indices[p].end());
        // A primitive naming a vertex its component lacks would move bytes of other components.
        if (*high >= format.numVertices) {
            continue;
        }
        tPart& part = parts.emplace_back();
        const bool lines = info.primType == kGDLineList;
        part.devicePrimitiveType = lines ? 1 : 3;
        // The division drops an incomplete last primitive: 7 triangle indices give 2 triangles,
        // and only 6 indices are written back at the end.
        part.numPrimitives = static_cast<uint32_t>(indices[p].size()) / (lines ? 2 : 3);
        part.alphaSortHint = info.alphaSortHint;
        part.vertexFormat = format.vertexFormat;
        part.primitiveIndex = static_cast<int32_t>(p);
        part.startIndex = totalIndices;
        part.stride0 = nVertexLayout::Stride(format.vertexFormat, 0);
        part.stride1 = nVertexLayout::Stride(format.vertexFormat, 1);
        // A part spans just the vertices between its lowest and highest index. With indices from
        // 10 to 25 in a component placed at base 100, it has 16 vertices from base 110, and index
        // 12 becomes 2.
        part.numVertices = static_cast<uint32_t>(*high - *low) + 1;
        part.baseVertex = format.baseVertex + *low;
        // Runs parallel to `parts`: entry i is what was taken off the indices of part i and has to
        // be added again when they are written back.
        smallest.push_back(*low);
        totalIndices += static_cast<uint32_t>(indices[p].size());
    }
    // Nothing drawable was found, so the container is left unchanged.
    if (totalIndices == 0) {
        return;
    }

    // Zero filled, so bytes that no element covers have a defined value.
    std::vector<uint8_t> streams[2] = {std::vector<uint8_t>(offset0, 0), std::vector<uint8_t>(offset1, 0)};
    for (uint32_t c = 0; c < numComponents; ++c) {
        const cGeometryNode::cVertexFormatInfo& format = formats[c];
        if (format.vertexFormat == nullptr) {
            continue;
        }
        uint32_t position = 0;
        for (tGDIndexSequence arrays = data->VertexFormatElementArrayIndices(c); !arrays.AtEnd();
             arrays.Next(), ++position) {
            const cGDElementArrayInfo array = data->ElementArrayInfo(arrays.Current());
            const nVXGraphic4::cVertexElement element =
                format.vertexFormat->ElementByType(array.identifier, static_cast<uint8_t>(array.setIndex));
            // An array the component's format has no element for is not copied into the streams;
            // the write-back below leaves it in the layout for the same reason.
            if (element.dataType == nVXGraphic4::cVertexElement::kNoType) {
                continue;
            }
            const uint32_t stride = format.vertexFormat->ComponentDataSize(element.component);
            const uint32_t size = nVertexLayout::DataTypeSize(array.dataType);
            uint8_t* destination =
                streams[element.component].data() + static_cast<size_t>(format.baseVertex) * stride +
                format.vertexFormat->ElementDataOffset(element.component, element.position);
            const std::vector<uint32_t> values = nVertexLayout::VertexValues(data, c, position);
            // `values` holds size / 4 words per vertex. For a 12-byte element that is 3 words, so
            // vertex 2 starts at word 6, while the destination advances by the whole stride.
            for (uint32_t v = 0; v < format.numVertices; ++v, destination += stride) {
                std::memcpy(destination, values.data() + static_cast<size_t>(v) * (size / 4), size);
            }
        }
    }

    // One overlapping pair lowers the level to 1 for every part. Renumbering the vertices of one
    // part would otherwise move vertices that another part still addresses by their old places.
    const int32_t level = std::min(Clamped(mOptimizationLevelAllowed), NoTwoPartsOverlap(parts) ? 2 : 1);
    std::vector<uint16_t> buffer(totalIndices);
    uint8_t* stream1 = streams[1].empty() ? nullptr : streams[1].data();
    for (size_t i = 0; i < parts.size(); ++i) {
        const tPart& part = parts[i];
        const std::vector<uint16_t>& source = indices[part.primitiveIndex];
        uint16_t* first = buffer.data() + part.startIndex;
        for (size_t k = 0; k < source.size(); ++k) {
            first[k] = static_cast<uint16_t>(source[k] - smallest[i]);
        }
        // Parts with any other hint keep the triangle order they came with, and their vertices
        // stay in place too.
        if (part.alphaSortHint == -1) {
            OptimizePart(level, part, first, static_cast<int32_t>(source.size()), streams[0].data(), stream1);
        }
    }

    // Several parts can belong to one component, but its arrays are replaced only once, with the
    // first of them. By now all parts have been reordered, so the streams are final.
    std::vector<bool> rewritten(numComponents, false);
    for (size_t i = 0; i < parts.size(); ++i) {
        const tPart& part = parts[i];
        const auto primitive = static_cast<uint32_t>(part.primitiveIndex);
        const uint32_t count = part.numPrimitives * (part.devicePrimitiveType == 1 ? 2 : 3);
        std::vector<uint16_t> rebuilt(buffer.begin() + part.startIndex,
                                      buffer.begin() + part.startIndex + count);
        for (uint16_t& index : rebuilt) {
            // Undoes the rebasing: 2 becomes 12 again when the lowest index was 10. Reordering
            // keeps vertices within the part's own span, so the sum stays within 16 bits.
            index = static_cast<uint16_t>(index + smallest[i]);
        }
        data->SetPrimitiveVertexIndices(primitive, rebuilt.data(), count);

        const uint32_t c = primitives[primitive].meshComponentIndex;
        if (rewritten[c]) {
            continue;
        }
        rewritten[c] = true;
        const cGeometryNode::cVertexFormatInfo& format = formats[c];
        // The new arrays hold one value per vertex in stream order, so index lists per class no
        // longer apply to this component.
        data->ClearVertexElementIndices(c, kGDPositionClass);
        data->ClearVertexElementIndices(c, kGDSurfaceClass);
        data->ClearVertexElementIndices(c, kGDMaterialClass);
        // A copy of the layout, because the loop below changes its entries while going through
        // them.
        std::vector<uint16_t> layout;
        for (tGDIndexSequence arrays = data->VertexFormatElementArrayIndices(c); !arrays.AtEnd();
             arrays.Next()) {
            layout.push_back(arrays.Current());
        }
        for (uint32_t k = 0; k < layout.size(); ++k) {
            const uint32_t old = layout[k];
            const cGDElementArrayInfo array = data->ElementArrayInfo(old);
            const nVXGraphic4::cVertexElement element =
                format.vertexFormat->ElementByType(array.identifier, static_cast<uint8_t>(array.setIndex));
            if (element.dataType == nVXGraphic4::cVertexElement::kNoType) {
                continue;
            }
            const uint32_t added =
                data->AddElementArray(array.identifier, array.setIndex, array.dataType, kGDVertexClass);
            // If components 0 and 1 both name array 4, it survives the rewrite of component 0.
            // When component 1 is rewritten, component 0 already names its new array, so array 4
            // is emptied then.
            if (!UsedElsewhere(data, c, old)) {
                data->SetElementArrayData(old, 0, nullptr, 0, nullptr, 0);
            }
            const int32_t stream = nVertexLayout::IsStream1Element(array.identifier) ? 1 : 0;
            const uint32_t stride = stream == 0 ? part.stride0 : part.stride1;
            const uint32_t size = nVertexLayout::DataTypeSize(array.dataType);
            const uint8_t* source =
                streams[stream].data() + static_cast<size_t>(format.baseVertex) * stride +
                format.vertexFormat->ElementDataOffset(element.component, element.position);
            // Takes the element out of the interleaved stream into a tight array: the source
            // advances by the stride, the destination by the element size.
            std::vector<uint8_t> packed(static_cast<size_t>(format.numVertices) * size);
            for (uint32_t v = 0; v < format.numVertices; ++v, source += stride) {
                std::memcpy(packed.data() + static_cast<size_t>(v) * size, source, size);
            }
            data->SetElementArrayData(added, format.numVertices, packed.data(),
                                      static_cast<uint32_t>(packed.size()), nullptr, 0);
            // The new array takes the old one's slot, so the order of elements in the layout is
            // kept.
            data->SetVertexFormatElementArrayIndex(c, k, added);
        }
    }
}

// Reads in the order WriteTo writes: type info, base block, level. If the base block fails, the
// level keeps its present value.
bool cOptimizedGeometryBuilder::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    if (!cGeometryBuilder::ReadFrom(reader)) {
        return false;
    }
    mOptimizationLevelAllowed = static_cast<tOptimizationLevel>(reader->SReadSint16());
    return true;
}

cVXPersistTypeInfo cOptimizedGeometryBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cOptimizedGeometryBuilder")), kCLSID, kVersion};
}

bool cOptimizedGeometryBuilder::WriteTo(cIVXPersistWriter* writer) const {
    // The chain stops at the first write that fails, and the answer is then false.
    return writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer) &&
           writer->SWriteSint16(static_cast<int16_t>(mOptimizationLevelAllowed));
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecOptimizedGeometryBuilder() {
    // The caller receives the cIVXUnknown that is reached through cIGeometryBuilder.
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nVXSceneGraph::cOptimizedGeometryBuilder());
}

uint32_t VXCOM_nVXSceneGraph_cOptimizedGeometryBuilderCLSID() {
    return nVXSceneGraph::cOptimizedGeometryBuilder::kCLSID;
}
