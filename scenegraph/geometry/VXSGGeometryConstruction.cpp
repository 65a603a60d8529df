/*
 * Rebuilds a geometry node from a geometry data container. It chooses a vertex format for each
 * mesh component in use, lays the components out in up to two vertex streams, and records one part
 * per usable primitive, plus three line parts when vector visualization is on. Only then are the
 * sizes known, so the device arrays are created, locked and filled after that. Bounds come from
 * positions read back out of the locked streams, so the vertices must be written before the
 * indices. Morph target names, bound copies and the summary pointers follow last.
 */
#include <algorithm>
#include <cstring>

#include "files/KJByteOrder.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/internal/VXSGDeviceArrays.h"
#include "scenegraph/geometry/internal/VXSGGeometrySettings.h"
#include "scenegraph/geometry/internal/VXSGVertexLayout.h"

namespace nVXSceneGraph {

namespace {

namespace nID = nVXGraphic4::nVertexElementID;
using nVXGraphic4::cIVertexFormat;
using nVXGraphic4::cVertexElement;
using tBox = nVXCompGeom::cBoundingBox;

constexpr uint32_t kLockForWriting = 2;
constexpr uint32_t kStream0CreateFlags = 3;
constexpr uint32_t kStream1CreateFlags = 2;
constexpr uint32_t kIndexCreateFlags = 3;
// 16-bit indices address this many vertices.
constexpr uint32_t kMaxIndexedVertices = 65536;
// The visualization parts are created in this order. They share the same vertices and index range
// and differ in their subset name.
constexpr const char* kVisualizationSubsets[] = {"@@VisualizeNormals@@", "@@VisualizeTangents@@",
                                                 "@@VisualizeBinormals@@"};
constexpr uint32_t kVisualizedVectors[] = {nID::kNormal, nID::kTangent, nID::kBinormal};

// Looks at set 0 alone. A null format counts as having no elements, so components that never
// received a format can be asked too.
bool HasElement(const cIVertexFormat* format, uint32_t id) {
    return format != nullptr && format->ElementByType(id, 0).dataType != cVertexElement::kNoType;
}

tBox EmptyBox() {
    return tBox(nVXCompGeom::cEmptyBBoxTag{});
}

// A box that no point was added to becomes a zero-size box at the origin, so that callers never
// receive the inverted or special empty form.
tBox ZeroIfEmpty(const tBox& box) {
    return box.IsEmpty() ? tBox(nVXCompGeom::cPoint(0, 0, 0), nVXCompGeom::cPoint(0, 0, 0)) : box;
}

// A locked static array, unlocked when it goes.
template <class Array> class cLocked {
public:
    // A null array or a failed lock leaves the data pointer null, and the destructor then unlocks
    // nothing. Callers must test Data() before writing.
    cLocked(Array* array) : mArray(array) {
        if (mArray != nullptr) {
            mData = static_cast<uint8_t*>(mArray->Lock(kLockForWriting, 0, 0));
        }
    }
    ~cLocked() {
        if (mData != nullptr) {
            mArray->Unlock();
        }
    }
    // A copy would unlock the same array a second time.
    cLocked(const cLocked&) = delete;
    cLocked& operator=(const cLocked&) = delete;
    uint8_t* Data() const { return mData; }

private:
    Array* mArray;
    uint8_t* mData = nullptr;
};

// Where an element of a vertex lies: the stream, its offset within the vertex and the stream's stride.
struct cElementPlace {
    // An absent element keeps stream 0, so indexing the two-entry stream array with it stays in
    // range; readers check this flag before they use the offset.
    bool present = false;
    int32_t stream = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;
    uint32_t size = 0;
};

// The element's component number serves as its stream number. The offset and stride are taken for
// that component, so the two streams can have different strides.
cElementPlace Place(const cIVertexFormat* format, uint32_t id, uint8_t usage) {
    cElementPlace place;
    const cVertexElement element = format->ElementByType(id, usage);
    if (element.dataType == cVertexElement::kNoType) {
        return place;
    }
    place.present = true;
    place.stream = element.component;
    place.offset = format->ElementDataOffset(element.component, element.position);
    place.stride = format->ComponentDataSize(element.component);
    place.size = cVertexElement::DataTypeSize(element.dataType);
    return place;
}

// Returns zero when the element is absent, the stream is null or the element is smaller than three
// floats. Of a four-float position it takes the first three. The copy goes through memcpy because
// the byte address carries no alignment promise.
nVXNumerics::cVector3f ReadVector(const uint8_t* stream, const cElementPlace& place, uint32_t vertex) {
    float values[3] = {0.0f, 0.0f, 0.0f};
    if (place.present && stream != nullptr && place.size >= sizeof(values)) {
        std::memcpy(values, stream + static_cast<size_t>(vertex) * place.stride + place.offset,
                    sizeof(values));
    }
    return nVXNumerics::cVector3f(values[0], values[1], values[2]);
}

std::vector<uint16_t> Indices(const cIGeometryDataContainer* data, uint32_t primitive, uint32_t count) {
    return nVertexLayout::SequenceValues(data->PrimitiveVertexIndices(primitive), count);
}

} // namespace

// Drops the old contents first, so a null container leaves the node cleared and counts as success.
// Null means success; otherwise the result is a string literal that the caller must not free.
const char* cGeometryNode::ConstructFromGeomData(cIGeometryDataContainer* data) {
    ClearInternalData();
    ClearHWData();
    if (data == nullptr) {
        return nullptr;
    }
    const bool skipTangents = nGeometrySettings::BoolSetting("skipTangentsInVertexData");
    const uint32_t numComponents = data->NumMeshComponents();
    const uint32_t numPrimitives = data->NumPrimitives();
    // One entry per mesh component, under the component's own index. Components that no drawable
    // primitive uses keep a null format and are skipped later.
    mVertexFormats.assign(numComponents, cVertexFormatInfo());
    // Running byte sizes of the two streams. Each placement advances them, and their final values
    // are the sizes of the vertex arrays.
    uint32_t offset0 = 0;
    uint32_t offset1 = 0;

    std::vector<cGDPrimitiveInfo> primitives(numPrimitives);
    std::vector<std::vector<uint16_t>> indices(numPrimitives);
    // Both passes over the primitives use this one test, so they skip the same ones. It also
    // checks the component index, which must hold before mVertexFormats is indexed.
    auto drawable = [&](uint32_t p) {
        const cGDPrimitiveInfo& info = primitives[p];
        return (info.primType == kGDLineList || info.primType == kGDTriangleList) &&
               info.numVertexIndices != 0 && info.meshComponentIndex < numComponents;
    };
    for (uint32_t p = 0; p < numPrimitives; ++p) {
        primitives[p] = data->PrimitiveInfo(p);
        if (!drawable(p)) {
            continue;
        }
        indices[p] = Indices(data, p, primitives[p].numVertexIndices);
        const uint32_t c = primitives[p].meshComponentIndex;
        const uint32_t numVertices = data->MeshComponentInfo(c).numVertices;
        cVertexFormatInfo& info = mVertexFormats[c];
        // Several primitives may share a component, whose vertices are placed once, by the first
        // of them.
        if (numVertices == 0 || info.vertexFormat != nullptr) {
            continue;
        }
        info.vertexFormat = nVertexLayout::ComponentFormat(data, c, skipTangents);
        if (info.vertexFormat == nullptr) {
            continue;
        }
        info.numVertices = numVertices;
        // One base vertex serves both streams: a component starts at base times stride in each.
        // With base 10 and a stride of 32 bytes, that is byte 320.
        info.baseVertex = nVertexLayout::PlaceVertices(nVertexLayout::Stride(info.vertexFormat, 0),
                                                       nVertexLayout::Stride(info.vertexFormat, 1),
                                                       numVertices, offset0, offset1);
    }

    const uint32_t numPoseTransforms = data->NumPoseTransforms();
    for (uint32_t i = 0; i < numPoseTransforms; ++i) {
        mPoseTransforms.push_back(data->PoseTransform(i));
        mInversePoseTransforms.push_back(nVXCompGeom::cOrthogonalTransform::Inverse(mPoseTransforms.back()));
    }

    mParts.reserve(numPrimitives);
    uint32_t indexCount = 0;
    std::vector<uint32_t> smallest;
    for (uint32_t p = 0; p < numPrimitives; ++p) {
        if (!drawable(p)) {
            continue;
        }
        const cGDPrimitiveInfo& primitive = primitives[p];
        const cVertexFormatInfo& info = mVertexFormats[primitive.meshComponentIndex];
        if (info.vertexFormat == nullptr) {
            continue;
        }
        // A primitive that names a vertex its component does not have would read and write past the streams.
        const auto [low, high] = std::minmax_element(indices[p].begin(), indices[p].end());
        // The empty test has to come first, because for an empty list the iterator is the end and
        // cannot be dereferenced.
        if (indices[p].empty() || *high >= info.numVertices) {
            continue;
        }
        // The number of parts before the append is the index the new part is about to get.
        mSubsetMap.emplace(nKJSceneGraph::SubsetNameToHandle(primitive.name),
                           static_cast<int32_t>(mParts.size()));
        cGeomPartInfoEx& part = mParts.emplace_back();
        const bool lines = primitive.primType == kGDLineList;
        part.devicePrimitiveType = lines ? 1 : 3;
        // A remainder forms no primitive: 7 triangle-list indices give 2 triangles, though all 7
        // are still stored and counted in indexCount.
        part.numPrimitives = primitive.numVertexIndices / (lines ? 2 : 3);
        part.alphaSortHint = primitive.alphaSortHint;
        part.vertexFormat = info.vertexFormat;
        part.subsetName = nKJSceneGraph::SubsetNameToHandle(primitive.name);
        part.primitiveIndex = static_cast<int32_t>(p);
        part.startIndex = indexCount;
        part.stride0 = nVertexLayout::Stride(info.vertexFormat, 0);
        part.stride1 = nVertexLayout::Stride(info.vertexFormat, 1);
        // Only bones that have a pose transform are kept, so a stored value is a valid index into
        // mPoseTransforms.
        for (tGDIndexSequence bones = data->PrimitiveBoneRemappingIndices(p); !bones.AtEnd(); bones.Next()) {
            if (bones.Current() < numPoseTransforms) {
                part.boneIndexStorage.push_back(bones.Current());
            }
        }
        if (HasElement(info.vertexFormat, nID::kTargetIndex)) {
            part.numMorphTargets = data->NumMorphTargets();
        }
        // The part draws its own range of the component: indices are stored rebased to its smallest.
        part.numVertices = static_cast<uint32_t>(*high - *low) + 1;
        // For indices from 100 to 163 the part has 64 vertices, its base lies 100 past the
        // component's, and the stored indices run from 0 to 63.
        part.baseVertex = info.baseVertex + *low;
        // Grows in step with mParts, so that entry i belongs to part i when the indices are
        // written.
        smallest.push_back(*low);
        indexCount += static_cast<uint32_t>(indices[p].size());
    }
    // Parts before this position come from primitives; those from here on are visualization parts.
    const size_t numMeshParts = mParts.size();

    // The normal, tangent and binormal lines: two vertices per drawn vertex, shared by three parts.
    uint32_t visualizedVertices = 0;
    if ((mFlags & kVisualizeVectorsFlag) != 0 && indexCount != 0) {
        for (const cVertexFormatInfo& info : mVertexFormats) {
            // This condition must match the one that skips components while the lines are written;
            // otherwise the reserved vertices and the written ones would differ in number.
            if (HasElement(info.vertexFormat, nID::kNormal) || HasElement(info.vertexFormat, nID::kTangent) ||
                HasElement(info.vertexFormat, nID::kBinormal)) {
                visualizedVertices += info.numVertices;
            }
        }
        // Every source vertex needs two line vertices, so 32768 of them just fit. One more
        // switches the visualization off for this build, and the mesh parts are unaffected.
        if (2 * visualizedVertices > kMaxIndexedVertices) {
            visualizedVertices = 0;
        }
    }
    if (visualizedVertices != 0) {
        nVXGraphic4::cIVertexFormatsManager* manager = nKJGraphic4::VertexFormatsManager();
        manager->BeginVertexFormat();
        manager->AddElement(0, cVertexElement::kFloat4, nID::kPosition, 0);
        for (uint32_t id : kVisualizedVectors) {
            manager->AddElement(0, cVertexElement::kFloat3, id, 0);
        }
        // Appended behind the component entries, so it has no component index. Later code finds it
        // as the last entry, and loops over real components stop before it.
        cVertexFormatInfo& info = mVertexFormats.emplace_back();
        manager->EndVertexFormat(info.vertexFormat.AsPPTypeParam());
        const uint32_t stride = nVertexLayout::Stride(info.vertexFormat, 0);
        uint32_t ignored = 0;
        info.numVertices = 2 * visualizedVertices;
        // The lines use stream 0 alone. The stride of 0 and the throwaway offset keep the size of
        // stream 1 unchanged.
        info.baseVertex = nVertexLayout::PlaceVertices(stride, 0, info.numVertices, offset0, ignored);
        for (const char* name : kVisualizationSubsets) {
            mSubsetMap.emplace(nKJSceneGraph::SubsetNameToHandle(name), static_cast<int32_t>(mParts.size()));
            cGeomPartInfoEx& part = mParts.emplace_back();
            part.subsetName = nKJSceneGraph::SubsetNameToHandle(name);
            // There is no source primitive behind this part, so it must stay out of the loop that
            // looks up indices by this value.
            part.primitiveIndex = -1;
            part.devicePrimitiveType = 1;
            part.numPrimitives = visualizedVertices;
            part.numVertices = info.numVertices;
            part.startIndex = indexCount;
            part.baseVertex = info.baseVertex;
            part.stride0 = stride;
            part.alphaSortHint = 0;
            part.vertexFormat = info.vertexFormat;
        }
        // Advanced once after the loop, because the three parts share a single index range.
        indexCount += info.numVertices;
    }

    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    // Without a device or without indices the parts are still recorded, but no arrays are created
    // and the part and node boxes end up as zero boxes.
    const bool deviceData = device != nullptr && indexCount != 0;
    if (deviceData) {
        if (!CreatePerPartVertexDeclarationsAndStateBlocks(false, false)) {
            return "Failed initialization of sw vertex declaration!";
        }
        // Created only now because offset0 must already include the visualization vertices.
        mStream0 = nDeviceArrays::NewVertexArray(device, offset0, kStream0CreateFlags);
        if (mStream0 == nullptr) {
            return "Failed initialization of vertex component array!";
        }
        if (offset1 != 0) {
            mStream1 = nDeviceArrays::NewVertexArray(device, offset1, kStream1CreateFlags);
            if (mStream1 == nullptr) {
                return "Failed initialization of vertex component array!";
            }
        }
    }
    {
        // The locks last until the end of this block and are released by the destructors, also on
        // the early error returns inside it.
        cLocked<nVXGraphic4::cIStaticVertexComponentArray> stream0(mStream0);
        cLocked<nVXGraphic4::cIStaticVertexComponentArray> stream1(mStream1);
        uint8_t* streams[2] = {stream0.Data(), stream1.Data()};
        // A null second stream is an error only when its array exists; components may need stream
        // 0 alone.
        if (deviceData && (streams[0] == nullptr || (mStream1 != nullptr && streams[1] == nullptr))) {
            return "Failed initialization of vertex component array!";
        }
        if (deviceData) {
            for (uint32_t c = 0; c < numComponents; ++c) {
                const cVertexFormatInfo& info = mVertexFormats[c];
                if (info.vertexFormat == nullptr) {
                    continue;
                }
                // Position of the element within the component, which selects its values. It
                // advances in the loop header, so elements skipped with continue are counted as
                // well.
                uint32_t position = 0;
                for (tGDIndexSequence arrays = data->VertexFormatElementArrayIndices(c); !arrays.AtEnd();
                     arrays.Next(), ++position) {
                    const cGDElementArrayInfo array = data->ElementArrayInfo(arrays.Current());
                    const cElementPlace place =
                        Place(info.vertexFormat, array.identifier, static_cast<uint8_t>(array.setIndex));
                    if (!place.present || streams[place.stream] == nullptr) {
                        continue;
                    }
                    const std::vector<uint32_t> values = nVertexLayout::VertexValues(data, c, position);
                    const uint32_t valueBytes = nVertexLayout::DataTypeSize(array.dataType);
                    // Copies no more than the source value holds and no more than the element has
                    // room for: a 12-byte value going into a 16-byte element copies 12 bytes.
                    const uint32_t bytes = std::min(valueBytes, place.size);
                    uint8_t* destination = streams[place.stream] +
                                           static_cast<size_t>(info.baseVertex) * place.stride + place.offset;
                    // Four-byte elements are Direct3D words stored least significant byte first: a colour
                    // (red in the top byte of its word here) as the D3DCOLOR 0xAARRGGBB, so blue first; any
                    // other word (bone and target slots) as it is, slot 0 first.
                    const bool word = array.dataType == kGDUInt32 && place.size == 4;
                    const bool colour = array.identifier == nID::kColor;
                    // Stops early when the source runs out. The values are counted in 4-byte
                    // words, so 30 words at 12 bytes per vertex fill 10 vertices.
                    for (uint32_t v = 0; v < info.numVertices && (v + 1) * valueBytes <= values.size() * 4;
                         ++v) {
                        if (word) {
                            // Moves alpha from the lowest byte to the top: 0x11223344 becomes
                            // 0x44112233, stored as the bytes 33 22 11 44.
                            const uint32_t value = colour ? (values[v] >> 8) | (values[v] << 24) : values[v];
                            nKJByteOrder::StoreLittleEndian<uint32_t>(value, destination);
                        } else {
                            std::memcpy(destination,
                                        reinterpret_cast<const uint8_t*>(values.data()) + v * valueBytes,
                                        bytes);
                        }
                        destination += place.stride;
                    }
                }
            }
        }

        cKJAutoRefCount<nVXGraphic4::cIStaticVertexIndexArray> indexArray;
        if (deviceData) {
            // The size is in bytes, two for each 16-bit index.
            indexArray = nDeviceArrays::NewIndexArray(device, 2 * indexCount, kIndexCreateFlags);
            if (indexArray == nullptr) {
                return "Failed initialization of vertex index array!\n";
            }
            mIndexArray = indexArray;
        }
        cLocked<nVXGraphic4::cIStaticVertexIndexArray> lockedIndices(mIndexArray);
        auto* indexData = reinterpret_cast<uint16_t*>(lockedIndices.Data());
        if (deviceData && indexData == nullptr) {
            return "Failed initialization of vertex index array!\n";
        }

        // Reads positions and vectors back from the streams, so it has to run after the vertex
        // fill above. All three parts have the same start index, so writing through the first one
        // serves them all.
        if (visualizedVertices != 0 && indexData != nullptr) {
            const cVertexFormatInfo& visual = mVertexFormats.back();
            const uint32_t stride = nVertexLayout::Stride(visual.vertexFormat, 0);
            uint8_t* out = streams[0] + static_cast<size_t>(visual.baseVertex) * stride;
            uint16_t* outIndices = indexData + mParts[numMeshParts].startIndex;
            const cElementPlace visualPosition = Place(visual.vertexFormat, nID::kPosition, 0);
            const cElementPlace visualVectors[3] = {Place(visual.vertexFormat, nID::kNormal, 0),
                                                    Place(visual.vertexFormat, nID::kTangent, 0),
                                                    Place(visual.vertexFormat, nID::kBinormal, 0)};
            // Indices count from 0 because the parts draw from the visualization's own base
            // vertex: the lines use 0 and 1, then 2 and 3, and so on. The earlier limit keeps them
            // within 16 bits.
            uint32_t written = 0;
            for (size_t c = 0; c + 1 < mVertexFormats.size(); ++c) {
                const cVertexFormatInfo& info = mVertexFormats[c];
                const cElementPlace vectors[3] = {Place(info.vertexFormat, nID::kNormal, 0),
                                                  Place(info.vertexFormat, nID::kTangent, 0),
                                                  Place(info.vertexFormat, nID::kBinormal, 0)};
                if (info.vertexFormat == nullptr ||
                    (!vectors[0].present && !vectors[1].present && !vectors[2].present)) {
                    continue;
                }
                const cElementPlace position = Place(info.vertexFormat, nID::kPosition, 0);
                for (uint32_t v = 0; v < info.numVertices; ++v) {
                    const nVXNumerics::cVector3f p = ReadVector(streams[0], position, info.baseVertex + v);
                    // The line runs from the vertex (w 0, no vectors) to the vertex with its vectors (w 1).
                    std::memset(out, 0, 2 * stride);
                    const float ends[2][4] = {{p[0], p[1], p[2], 0.0f}, {p[0], p[1], p[2], 1.0f}};
                    std::memcpy(out + visualPosition.offset, ends[0], sizeof(ends[0]));
                    std::memcpy(out + stride + visualPosition.offset, ends[1], sizeof(ends[1]));
                    for (int k = 0; k < 3; ++k) {
                        // A vector the component does not have is read as zero and written as
                        // zero.
                        const nVXNumerics::cVector3f vector =
                            ReadVector(streams[vectors[k].stream], vectors[k], info.baseVertex + v);
                        const float components[3] = {vector[0], vector[1], vector[2]};
                        std::memcpy(out + stride + visualVectors[k].offset, components, sizeof(components));
                    }
                    out += 2 * stride;
                    *outIndices++ = static_cast<uint16_t>(written);
                    *outIndices++ = static_cast<uint16_t>(written + 1);
                    written += 2;
                }
            }
        }

        tBox nodeBox = EmptyBox();
        // One box per pose transform, and at least one, so that points without blend indices
        // always have box 0 to go into.
        mBoundInfo.boneBoxStorage.assign(std::max(numPoseTransforms, 1u), EmptyBox());
        for (size_t i = 0; i < numMeshParts; ++i) {
            cGeomPartInfoEx& part = mParts[i];
            part.numBoneIndices = static_cast<uint32_t>(part.boneIndexStorage.size());
            // Set here, after the last part was added, so that no later growth of mParts can
            // affect the pointer.
            part.boneIndices = part.boneIndexStorage.empty() ? nullptr : part.boneIndexStorage.data();
            tBox partBox = EmptyBox();
            if (indexData != nullptr) {
                const cElementPlace position = Place(part.vertexFormat, nID::kPosition, 0);
                const cElementPlace blend = Place(part.vertexFormat, nID::kBlendIndices, 0);
                uint16_t* out = indexData + part.startIndex;
                for (uint16_t index : indices[part.primitiveIndex]) {
                    // Rebasing cancels out on reading: index 105 with smallest 100 is stored as 5,
                    // and the part's base vertex already includes the 100.
                    const uint32_t local = index - smallest[i];
                    *out++ = static_cast<uint16_t>(local);
                    const nVXCompGeom::cPoint p(
                        ReadVector(streams[position.stream], position, part.baseVertex + local));
                    nodeBox.Grow(p);
                    partBox.Grow(p);
                    if (!blend.present || streams[blend.stream] == nullptr) {
                        mBoundInfo.boneBoxStorage[0].Grow(p);
                        continue;
                    }
                    const uint32_t word = nKJByteOrder::LoadLittleEndian<uint32_t>(
                        streams[blend.stream] + static_cast<size_t>(part.baseVertex + local) * blend.stride +
                        blend.offset);
                    // The first blend slot alone decides which box the point goes to. The slot is
                    // looked up in the part's bone list: with the list {4, 7}, slot 1 means pose
                    // 7. A slot past the end of the list falls back to pose 0.
                    const uint32_t bone = word & 0xFF;
                    const uint32_t pose =
                        bone < part.boneIndexStorage.size() ? part.boneIndexStorage[bone] : 0;
                    if (pose < mBoundInfo.boneBoxStorage.size() && pose < mPoseTransforms.size()) {
                        // Bone boxes hold the point after the pose transform, whereas the part and
                        // node boxes take it untransformed.
                        mBoundInfo.boneBoxStorage[pose].Grow(mPoseTransforms[pose].TransformH1(p));
                    }
                }
            }
            part.bounds = ZeroIfEmpty(partBox);
        }
        nodeBox = ZeroIfEmpty(nodeBox);
        // Visualization parts have no box of their own and take the node's, which is complete only
        // after the loop above.
        for (size_t i = numMeshParts; i < mParts.size(); ++i) {
            mParts[i].bounds = nodeBox;
        }
        mGeomInfo.bounds = nodeBox;
    }

    for (uint32_t i = 0; i < data->NumMorphTargets(); ++i) {
        mMorphTargetChannelNames.push_back(
            nKJSceneGraph::MorphTargetChannelNameToHandle(data->MorphTargetChannelName(i)));
        mMorphTargetGroupNames.push_back(
            nKJSceneGraph::MorphTargetGroupNameToHandle(data->MorphTargetGroupName(i)));
    }

    // The node keeps its own clones, independent of the container's bounds. A null bound gives a
    // null copy, which keeps list positions intact.
    auto deepCopy = [](const nVXCompGeom::cIBound* bound) {
        cKJAutoRefCount<nVXCompGeom::cIBound> copy;
        if (bound != nullptr) {
            bound->Clone(nVXCompGeom::cIBound::kIID, copy.AsPPVoidParam());
        }
        return copy;
    };
    // A rigid bound takes precedence and is then the only entry. Otherwise, if at least one bone
    // has a bound, the list gets one entry per pose transform, null where a bone has none, so
    // entry i still belongs to bone i. With no bounds at all it gets no entries.
    if (data->RigidBound() != nullptr) {
        mBoundInfo.boundStorage.push_back(deepCopy(data->RigidBound()));
    } else {
        bool anyBoneBound = false;
        for (uint32_t i = 0; i < numPoseTransforms; ++i) {
            anyBoneBound = anyBoneBound || data->BoneBound(i) != nullptr;
        }
        if (anyBoneBound) {
            for (uint32_t i = 0; i < numPoseTransforms; ++i) {
                mBoundInfo.boundStorage.push_back(deepCopy(data->BoneBound(i)));
            }
        }
    }
    mBoundInfo.Refresh();

    // The part count includes the visualization parts. The transform pointers borrow from the
    // node's vectors, so resizing those vectors later would require setting them again.
    mGeomInfo.numParts = static_cast<uint32_t>(mParts.size());
    mGeomInfo.numMorphTargets = data->NumMorphTargets();
    mGeomInfo.numPoseTransforms = numPoseTransforms;
    mGeomInfo.poseTransforms = mPoseTransforms.empty() ? nullptr : mPoseTransforms.data();
    mGeomInfo.inversePoseTransforms =
        mInversePoseTransforms.empty() ? nullptr : mInversePoseTransforms.data();
    return nullptr;
}

} // namespace nVXSceneGraph
