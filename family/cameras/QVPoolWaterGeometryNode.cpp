/*
 * Draws one part of a mesh with its vertices raised by a height field, leaving the static vertex
 * buffer unchanged. The draw method reserves room in a dynamic vertex buffer, copies the part's
 * whole component there, and lets one of two copy functions overwrite positions and normals
 * according to the copy mode. Both copy functions expect vertices in the field's row order and
 * write nothing when the counts disagree. The dynamic buffer then replaces stream 0, and the part
 * is drawn with a base vertex shifted to the reserved place.
 */
#include "family/cameras/QVPoolWaterGeometryNode.h"

#include <cstring>

#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"

namespace {

using nVXGraphic4::cVertexElement;
namespace nID = nVXGraphic4::nVertexElementID;

// Static arrays lock for reading with 0; dynamic ones ignore the flags.
constexpr uint32_t kLockForReading = 0;
constexpr uint32_t kLockForWriting = 1;

constexpr float kSqrt2 = 1.4142135f;

// Where the position and the normal sit in a vertex of stream 0; -1 for an element the format lacks.
struct tLayout {
    // A position of -1 makes both copy functions return early, while a normal of -1 only leaves
    // the normals as they were.
    int64_t position = -1;
    int64_t normal = -1;
};

tLayout LayoutOf(const nVXGraphic4::cIVertexFormat* format) {
    tLayout layout;
    if (format == nullptr) {
        return layout;
    }
    auto offset = [format](uint32_t id) -> int64_t {
        // Only three or four floats are accepted, because the displacement writes raw floats at
        // the offset; an element of another type counts as absent.
        const cVertexElement element = format->ElementByType(0, id, 0);
        if (element.dataType != cVertexElement::kFloat3 && element.dataType != cVertexElement::kFloat4) {
            return -1;
        }
        return format->ElementDataOffsetByType(0, id, 0);
    };
    layout.position = offset(nID::kPosition);
    layout.normal = offset(nID::kNormal);
    return layout;
}

// The sample at (x, y) with both coordinates clamped to the field.
float Clamped(const cHeightField& field, int32_t x, int32_t y) {
    // The field must not be empty: a width of 0 would turn x = 0 into -1. Both copy functions
    // check the sizes first.
    x = x < 0 ? 0 : (x >= field.mWidth ? field.mWidth - 1 : x);
    y = y < 0 ? 0 : (y >= field.mHeight ? field.mHeight - 1 : y);
    return field.At(x, y);
}


// The displaced copy of one vertex: the position raised by `lift` and, with a normal, (nx, ny, 1).
template <bool tWithNormal>
inline void DisplaceVertex(const uint8_t* __restrict from, uint8_t* __restrict to, size_t position, size_t normal,
                           float lift, float nx, float ny) {
    // Scalar moves only: a local array would make the compiler keep it on the stack.
    std::memcpy(to + position, from + position, 2 * sizeof(float));
    float z;
    // Vertex bytes are read and written through memcpy, so the offsets need no float alignment.
    // The fourth component of a four-float element is not touched.
    std::memcpy(&z, from + position + 2 * sizeof(float), sizeof z);
    z += lift;
    std::memcpy(to + position + 2 * sizeof(float), &z, sizeof z);
    // The normal is not scaled to unit length: slopes of -1 and 0 give (-1, 0, 1).
    if constexpr (tWithNormal) {
        constexpr float kUp = 1.0f;
        std::memcpy(to + normal, &nx, sizeof nx);
        std::memcpy(to + normal + sizeof(float), &ny, sizeof ny);
        std::memcpy(to + normal + 2 * sizeof(float), &kUp, sizeof kUp);
    }
}

// The displaced copy of one row of the two-triangle grid: `row` holds the row's samples, `above` and
// `below` the neighbouring rows (the row itself at the field's edges). The first and last vertices, whose
// side neighbours are clamped, are done apart from the loop.
template <bool tWithNormal>
void DisplaceRow2X(const float* __restrict row, const float* __restrict above, const float* __restrict below,
                   int32_t width, float k, const uint8_t* __restrict source, uint8_t* __restrict destination,
                   uint32_t vertexSize, size_t position, size_t normal) {
    // Every value the loop needs is local, so that the byte stores cannot make the compiler read it again.
    const size_t stride = vertexSize;
    const int32_t last = width - 1;
    // With a single column the vertex serves as its own right neighbour, so nx becomes 0 instead
    // of reading past the row.
    DisplaceVertex<tWithNormal>(source, destination, position, normal, row[0], k * (row[0] - row[last > 0 ? 1 : 0]),
                                k * (above[0] - below[0]));
    for (int32_t x = 1; x < last; ++x) {
        const size_t offset = static_cast<size_t>(x) * stride;
        // Left minus right and above minus below tilt the normal away from rising ground. With k =
        // 0.5, a left sample of 1 and a right one of 3 give nx = -1.
        DisplaceVertex<tWithNormal>(source + offset, destination + offset, position, normal, row[x],
                                    k * (row[x - 1] - row[x + 1]), k * (above[x] - below[x]));
    }
    // A single column was finished by the first call; without this test row[-1] would be read.
    if (last > 0) {
        const size_t offset = static_cast<size_t>(last) * stride;
        DisplaceVertex<tWithNormal>(source + offset, destination + offset, position, normal, row[last],
                                    k * (row[last - 1] - row[last]), k * (above[last] - below[last]));
    }
}

void Displace4X(const uint8_t* from, uint8_t* to, const tLayout& layout, float lift, float nx, float ny) {
    if (layout.normal >= 0) {
        DisplaceVertex<true>(from, to, static_cast<size_t>(layout.position), static_cast<size_t>(layout.normal),
                             lift, nx, ny);
    } else {
        // The 0 passed for the normal offset is a placeholder, which this instantiation does not
        // use.
        DisplaceVertex<false>(from, to, static_cast<size_t>(layout.position), 0, lift, nx, ny);
    }
}

} // namespace

// One vertex per sample, row by row. `source` and `destination` must not overlap, since the row
// helpers take them as restricted pointers.
void CopyVertexMapToVertices2X(const cHeightField& field, const uint8_t* source, uint8_t* destination,
                               uint32_t vertexSize, uint32_t count, const nVXGraphic4::cIVertexFormat* format) {
    const tLayout layout = LayoutOf(format);
    // The product is formed in 64 bits so that large fields cannot wrap into a matching count. The
    // sample array is checked as well because the rows are read through raw pointers.
    if (layout.position < 0 || field.mWidth <= 0 || field.mHeight <= 0 ||
        uint64_t{count} != uint64_t(field.mWidth) * uint64_t(field.mHeight) ||
        field.mSamples.size() != uint64_t{count}) {
        return;
    }
    // Inner neighbours lie two cells apart, hence half the inverse cell size.
    const float k = 0.5f * field.mInverseCellSize;
    const int32_t width = field.mWidth;
    const int32_t height = field.mHeight;
    const float* h = field.mSamples.data();
    const size_t rowBytes = static_cast<size_t>(width) * vertexSize;
    const auto position = static_cast<size_t>(layout.position);
    const auto normal = static_cast<size_t>(layout.normal >= 0 ? layout.normal : 0);
    for (int32_t y = 0; y < height; ++y) {
        const float* row = h + static_cast<size_t>(y) * static_cast<size_t>(width);
        const float* above = y > 0 ? row - width : row;
        const float* below = y + 1 < height ? row + width : row;
        const size_t offset = static_cast<size_t>(y) * rowBytes;
        // The choice is made once per row, which keeps the test for a normal out of the vertex
        // loop.
        if (layout.normal >= 0) {
            DisplaceRow2X<true>(row, above, below, width, k, source + offset, destination + offset, vertexSize,
                                position, normal);
        } else {
            DisplaceRow2X<false>(row, above, below, width, k, source + offset, destination + offset, vertexSize,
                                 position, normal);
        }
    }
}

// Expects a grid with an extra vertex in the middle of each cell. Every sample's vertex is
// followed by the centre of the cell to its right and below, except in the last column and last
// row.
void CopyVertexMapToVertices4X(const cHeightField& field, const uint8_t* source, uint8_t* destination,
                               uint32_t vertexSize, uint32_t count, const nVXGraphic4::cIVertexFormat* format) {
    const tLayout layout = LayoutOf(format);
    const int64_t width = field.mWidth;
    const int64_t height = field.mHeight;
    // The expected count equals width * height + (width - 1) * (height - 1). A 3 by 3 field needs
    // 3 * 5 + 1 - 3 = 13 vertices: 9 samples and 4 centres.
    if (layout.position < 0 || width <= 0 || height <= 0 ||
        field.mSamples.size() != static_cast<size_t>(width * height) ||
        int64_t{count} != height * (2 * width - 1) + 1 - width) {
        return;
    }
    // The inverse length of a cell's diagonal. Multiplied by the later kSqrt2 it comes back to the
    // inverse cell size.
    const float s = kSqrt2 * 0.5f * field.mInverseCellSize;
    size_t offset = 0;
    for (int32_t y = 0; y < field.mHeight; ++y) {
        for (int32_t x = 0; x < field.mWidth; ++x) {
            const float nw = Clamped(field, x - 1, y - 1);
            const float n = Clamped(field, x, y - 1);
            const float ne = Clamped(field, x + 1, y - 1);
            const float w = Clamped(field, x - 1, y);
            const float c = field.At(x, y);
            const float e = Clamped(field, x + 1, y);
            const float sw = Clamped(field, x - 1, y + 1);
            const float south = Clamped(field, x, y + 1);
            const float se = Clamped(field, x + 1, y + 1);
            // g1 and g2 are height differences along the two diagonals, smoothed over six
            // neighbours; their difference and sum turn them back to the x and y axes.
            const float g1 = s * (e + ne + n - sw - south - w) * 0.25f;
            const float g2 = s * (w + nw + n - se - south - e) * 0.25f;
            Displace4X(source + offset, destination + offset, layout, c, kSqrt2 * (g2 - g1), kSqrt2 * (g2 + g1));
            offset += vertexSize;
            // The offset has already moved past the sample's vertex, so skipping the centre here
            // keeps the following vertices in step.
            if (x + 1 == field.mWidth || y + 1 == field.mHeight) {
                continue;
            }
            const float a = s * (c - se);
            const float b = s * (e - south);
            // The centre takes the mean of its four corners: heights 0, 1, 1 and 2 lift it by 1.
            Displace4X(source + offset, destination + offset, layout, (c + e + south + se) * 0.25f,
                       kSqrt2 * (a - b), kSqrt2 * (a + b));
            offset += vertexSize;
        }
    }
}

// A null field or an unknown copy mode is accepted; the part is then drawn from an undisplaced
// copy.
cPoolWaterGeometryNode::cPoolWaterGeometryNode(cHeightField* field, int32_t copyMode)
    : mHeightField(field), mCopyMode(copyMode) {}

cPoolWaterGeometryNode::~cPoolWaterGeometryNode() = default;

// Returns the base vertex used for the draw, or 0 when it gives up before drawing. A successful
// draw can also return 0, when the reservation starts there.
uint32_t cPoolWaterGeometryNode::SetVertexDataStateAndDrawPart(uint32_t partIndex,
                                                               const nVXSceneGraph::cRenderContext& context,
                                                               bool hardware, bool withStream1) {
    nVXGraphic4::cIDeviceState* state = context.deviceState;
    nVXGraphic4::cIStaticVertexComponentArray* stream0 = Stream0Array();
    if (state == nullptr || stream0 == nullptr || partIndex >= Parts().size()) {
        return 0;
    }
    const cGeomPartInfoEx& part = Parts()[partIndex];
    // The part's mesh component: its vertices are the ones the field moves.
    const cVertexFormatInfo* component = nullptr;
    for (const cVertexFormatInfo& info : VertexFormats()) {
        if (info.vertexFormat.operator->() == part.vertexFormat) {
            component = &info;
            break;
        }
    }
    if (component == nullptr || part.stride0 == 0) {
        return 0;
    }
    // The part's declaration as the geometry node sets it; stream 0 is replaced below.
    if (hardware) {
        // Device state changes from here on, even if a later check returns without drawing.
        state->SetStateBlock(withStream1 ? part.hwStateBlock : part.hwStateBlockStream0);
    } else {
        state->SetVertexDeclaration(withStream1 ? part.swDeclaration : part.swDeclarationStream0);
        if (withStream1 && Stream1Array() != nullptr && part.stride1 != 0) {
            state->SetVertexComponentArray(1, Stream1Array(), part.stride1, 0);
        }
        state->SetVertexIndexArray(IndexArray());
    }
    const uint32_t stride = part.stride0;
    const uint32_t count = component->numVertices;
    const uint64_t bytes = uint64_t{stride} * count;
    nVXGraphic4::cIDynamicVertexComponentArray* buffer = context.dynamicVertexBuffers[hardware ? 0 : 1];
    // The size is computed in 64 bits and compared before it is narrowed for the lock.
    if (buffer == nullptr || bytes == 0 || bytes > buffer->MaxReserve()) {
        return 0;
    }
    const uint32_t start = buffer->Reserve(stride, count);
    if (start == nVXGraphic4::cIDynamicVertexBuffer::kNoReservation) {
        return 0;
    }
    const auto* source = static_cast<const uint8_t*>(
        stream0->Lock(kLockForReading, component->baseVertex * stride, static_cast<uint32_t>(bytes)));
    if (source == nullptr) {
        return 0;
    }
    // Writing begins at the returned pointer without adding `start`, so this lock must yield the
    // range just reserved.
    auto* destination = static_cast<uint8_t*>(buffer->Lock(kLockForWriting, 0, 0));
    if (destination == nullptr) {
        stream0->Unlock();
        return 0;
    }
    // Displacement writes only positions and normals, so the other vertex data must come from this
    // copy.
    std::memcpy(destination, source, static_cast<size_t>(bytes));
    if (mHeightField != nullptr) {
        if (mCopyMode == kCopyMode2X) {
            CopyVertexMapToVertices2X(*mHeightField, source, destination, stride, count, part.vertexFormat);
        } else if (mCopyMode == kCopyMode4X) {
            CopyVertexMapToVertices4X(*mHeightField, source, destination, stride, count, part.vertexFormat);
        }
    }
    buffer->Unlock();
    stream0->Unlock();
    // The buffer is bound at offset 0, which leaves the base vertex to carry the reservation's
    // start.
    state->SetVertexComponentArray(0, buffer, stride, 0);
    // The part's indices are relative to its smallest vertex, which sits as far into the copy as into the
    // component.
    const uint32_t baseVertex = start + (part.baseVertex - component->baseVertex);
    DrawPart(partIndex, context, baseVertex);
    return baseVertex;
}
