/*
 * Keeps geometry as flat lists of element arrays, mesh components, primitives, pose transforms,
 * morph target names and triangle-set bounds, and saves and loads them as one record. Records
 * refer to one another by list position: a primitive names a mesh component, and a component's
 * layout names element arrays, so removing or reordering records changes what those numbers mean.
 * Callers add a record, keep the returned number and fill the record through it; a number past the
 * end of its list is ignored by the setters and answered with an empty or default result by the
 * getters. Sequences and name pointers handed out look straight into the stored vectors and last
 * only until those are changed. WriteTo and ReadFields must keep the same field order, while the
 * stored version selects the older, wider index formats on reading.
 */
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "files/KJByteOrder.h"
#include "files/VXStream.h"
#include "framework/KJMemPtrIterator.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using nVXCompGeom::cITriangleSetShape;

// Stored lists are read in pieces of this many values, so that a count larger than the bytes behind it
// fails at the end of the block instead of allocating what the count claims.
constexpr uint32_t kReadChunk = 16384;
// Piece size in bytes for element array data, which is read directly into its destination and so
// needs no temporary buffer of this size.
constexpr uint32_t kRawReadChunk = 1u << 20;
// Bone bounds are addressed by 16-bit bone numbers.
constexpr uint32_t kMaxBones = 65536;

// Moves the lowest byte to the top: 0x11223344 becomes 0x44112233. WriteTo applies it to colour
// words, and RotateLeft8 undoes it on reading.
uint32_t RotateRight8(uint32_t word) {
    return (word >> 8) | (word << 24);
}

// Exact inverse of RotateRight8: 0x44112233 becomes 0x11223344. The two must change together, or
// saved colours come back with their channels shifted.
uint32_t RotateLeft8(uint32_t word) {
    return (word << 8) | (word >> 24);
}

// True when the reader's stream has failed; every scalar read is checked through it.
bool StreamFailed(cIVXPersistReader* reader) {
    cIVXIStream* stream = reader->InputStream();
    // A reader without a stream counts as failed, so callers need no separate null check before
    // trusting a value.
    return stream == nullptr || stream->GetError();
}

// Gives out-of-range getters a real sequence object to return, with null iterators at both ends,
// so a caller can treat it like a filled one.
template <typename T> tGDSequence<T> EmptySequence() {
    return tGDSequence<T>(new cKJNullRandomAccessIterator<T>(), new cKJNullRandomAccessIterator<T>());
}

// Wraps the list without copying it, stepping 2 bytes per value. The list must outlive the
// sequence and must not be resized while it is in use. For an empty list both ends hold the same
// pointer.
tGDIndexSequence IndexSequence(const std::vector<uint16_t>& list) {
    const uint16_t* begin = list.data();
    return tGDIndexSequence(new cKJMemPtrIterator<uint16_t>(begin, 2),
                            new cKJMemPtrIterator<uint16_t>(begin + list.size(), 2));
}

// Views raw bytes as values of type T without copying them or consulting the array's declared data
// type; the caller has to choose the matching T. The same lifetime rule holds as for
// IndexSequence.
template <typename T> tGDSequence<T> DataSequence(const std::vector<uint8_t>& data) {
    constexpr uint32_t stride = sizeof(T);
    // Rounds down to whole values, so the end pointer never lies inside a partial one: 10 bytes
    // seen as 4-byte floats give 2 values, and the last 2 bytes are left out.
    const size_t count = data.size() / stride;
    const auto* begin = reinterpret_cast<const T*>(data.data());
    const auto* end = reinterpret_cast<const T*>(data.data() + count * stride);
    return tGDSequence<T>(new cKJMemPtrIterator<T>(begin, stride), new cKJMemPtrIterator<T>(end, stride));
}

// Reads `count` values of type T in pieces and hands each to `take`.
template <typename T, typename Read, typename Take>
bool ReadInPieces(uint32_t count, Read read, Take take) {
    // One buffer is reused for the pieces, so the temporary memory stays at kReadChunk values
    // however large the stored count is.
    std::vector<T> piece;
    for (uint32_t done = 0; done < count;) {
        // The last piece is cut to what remains, so `done` ends exactly at `count` and cannot
        // wrap. A count of 40000 is read as 16384, 16384 and 7232 values.
        const uint32_t n = std::min(kReadChunk, count - done);
        piece.resize(n);
        // Pieces handed over earlier stay with the receiver when a later one fails, so on false
        // the caller has to discard its partly filled list.
        if (!read(piece.data(), n)) {
            return false;
        }
        take(piece.data(), n);
        done += n;
    }
    // Reached at once for a count of 0, without calling `read` or `take`; an empty list is a
    // success.
    return true;
}

// A 16-bit list: a count, then 16-bit values (32-bit values narrowed to 16 bits up to version 2).
bool ReadIndexList(cIVXPersistReader* reader, uint32_t version, std::vector<uint16_t>& list) {
    list.clear();
    const uint32_t count = reader->SReadUint32();
    // The count has to be checked before use, since a failed read would otherwise supply an
    // arbitrary length for the loop below.
    if (StreamFailed(reader)) {
        return false;
    }
    if (version >= 3) {
        return ReadInPieces<uint16_t>(
            count, [reader](uint16_t* values, uint32_t n) { return reader->SReadUint16Array(values, n); },
            [&list](const uint16_t* values, uint32_t n) { list.insert(list.end(), values, values + n); });
    }
    return ReadInPieces<int32_t>(
        count, [reader](int32_t* values, uint32_t n) { return reader->SReadSint32Array(values, n); },
        [&list](const int32_t* values, uint32_t n) {
            for (uint32_t i = 0; i < n; ++i) {
                // Keeps the low 16 bits: a stored -1 becomes 65535 and 65537 becomes 1.
                list.push_back(static_cast<uint16_t>(values[i]));
            }
        });
}

// Writes the form that ReadIndexList expects from version 3 on. An empty list is just its zero
// count; the array call is skipped because an empty vector may have no storage to point to.
bool WriteIndexList(cIVXPersistWriter* writer, const std::vector<uint16_t>& list) {
    const auto count = static_cast<uint32_t>(list.size());
    return writer->SWriteUint32(count) && (count == 0 || writer->SWriteUint16Array(list.data(), count));
}

// A string read at the record's end answers the whole record again, so the stream's state decides.
bool ReadText(cIVXPersistReader* reader, std::string& text) {
    // Reads into a temporary, so `text` keeps its old value when the read fails.
    cKJString read;
    if (!reader->SReadString(read) || StreamFailed(reader)) {
        return false;
    }
    text = read.ToChar();
    return true;
}

// Stores a bound as vertex count, index count, coordinates and 16-bit indices, the order ReadBound
// follows from version 4 on. A missing shape and a shape without vertices are both stored as a
// single 0, so after loading they can't be told apart: both come back as null.
bool WriteBound(cIVXPersistWriter* writer, const cITriangleSetShape* shape) {
    if (shape == nullptr || shape->DataRef().VertexCount() == 0) {
        return writer->SWriteUint32(0);
    }
    const nVXCompGeom::cTriangleSet& set = shape->DataRef();
    const uint32_t vertices = set.VertexCount();
    const auto indices = static_cast<uint32_t>(set.Indices().size());
    // Coordinates are flattened to x, y, z floats first so that they go out in one array write.
    // Two vertices give six floats.
    std::vector<float> points;
    points.reserve(size_t{vertices} * 3);
    for (const nVXCompGeom::cPoint& point : set.Vertices()) {
        points.push_back(point[0]);
        points.push_back(point[1]);
        points.push_back(point[2]);
    }
    return writer->SWriteUint32(vertices) && writer->SWriteUint32(indices) &&
           writer->SWriteFloat32Array(points.data(), vertices * 3) &&
           (indices == 0 || writer->SWriteUint16Array(set.Indices().data(), indices));
}

// Creates an empty triangle-set shape through its factory, or returns null when creation fails or
// the object does not offer the interface.
cKJAutoRefCount<cITriangleSetShape> NewTriangleSetShape() {
    cKJAutoRefCount<cIVXUnknown> object(::VXCOM_nVXCompGeom_CreatecTriangleSetShape());
    cKJAutoRefCount<cITriangleSetShape> shape;
    if (object != nullptr) {
        cITriangleSetShape* face = nullptr;
        if (object->QueryInterface(cITriangleSetShape::kIID, reinterpret_cast<void**>(&face))) {
            shape = face;
            // QueryInterface handed out a counted reference of its own. It is given back once
            // `shape` holds the object, or the shape would outlive its last owner.
            face->Release();
        }
    }
    return shape;
}

// A stored bound. A vertex count of 0 leaves `slot` as it is. A bound whose vertices cannot be addressed
// by 16 bits, whose index count is not whole triangles or whose indices pass the vertex count is read
// over and not built (the slot becomes null), since the set would alias or reject its vertices.
bool ReadBound(cIVXPersistReader* reader, uint32_t version, cKJAutoRefCount<cITriangleSetShape>& slot) {
    const uint32_t vertices = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    // No index count follows a zero vertex count, so reading has to stop here to stay in step with
    // WriteBound.
    if (vertices == 0) {
        return true;
    }
    const uint32_t indexCount = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    // Worked out in 64 bits because the product can pass 32: 2,000,000,000 vertices would need
    // 6,000,000,000 coordinates. Such a count fails the read rather than wrapping to a smaller
    // number and losing the position in the stream.
    const uint64_t coordinates = uint64_t{vertices} * 3;
    std::vector<float> points;
    if (coordinates > 0xFFFFFFFFu ||
        !ReadInPieces<float>(
            static_cast<uint32_t>(coordinates),
            [reader](float* values, uint32_t n) { return reader->SReadFloat32Array(values, n); },
            [&points](const float* values, uint32_t n) { points.insert(points.end(), values, values + n); })) {
        return false;
    }
    std::vector<uint16_t> indices;
    // Gathered across the pieces. One bad index rejects the bound but does not stop the reading,
    // as the remaining indices still have to be consumed before the next field.
    bool indicesFit = true;
    bool read = false;
    if (version >= 4) {
        read = ReadInPieces<uint16_t>(
            indexCount, [reader](uint16_t* values, uint32_t n) { return reader->SReadUint16Array(values, n); },
            [&](const uint16_t* values, uint32_t n) {
                for (uint32_t i = 0; i < n; ++i) {
                    indicesFit = indicesFit && values[i] < vertices;
                }
                indices.insert(indices.end(), values, values + n);
            });
    } else {
        read = ReadInPieces<uint32_t>(
            indexCount, [reader](uint32_t* values, uint32_t n) { return reader->SReadUint32Array(values, n); },
            [&](const uint32_t* values, uint32_t n) {
                for (uint32_t i = 0; i < n; ++i) {
                    // The test uses the narrowed value because that is what gets stored. With 3
                    // vertices, a stored 65538 becomes 2 and passes, while 65539 becomes 3 and is
                    // rejected.
                    indicesFit = indicesFit && static_cast<uint16_t>(values[i]) < vertices;
                    indices.push_back(static_cast<uint16_t>(values[i]));
                }
            });
    }
    if (!read) {
        return false;
    }
    // From here the stored bound has been read in full, so the slot is replaced whatever happens
    // next. The early returns above leave it untouched.
    slot = nullptr;
    // These cases return true: the stream stands correctly at the next field, so a bound that
    // can't be built costs just that bound and not the whole container.
    if (vertices > nVXCompGeom::cTriangleSetBase::kMaxVertices || indexCount % 3 != 0 || !indicesFit) {
        return true;
    }
    cKJAutoRefCount<cITriangleSetShape> shape = NewTriangleSetShape();
    if (shape == nullptr) {
        return true;
    }
    nVXCompGeom::cTriangleSet& set = shape->DataRef();
    // Storage is set up for the exact counts before anything is filled in. An index count of 12,
    // for example, means 4 triangles.
    set.AllocateMemory(vertices, indexCount / 3);
    for (uint32_t i = 0; i < vertices; ++i) {
        // The vertex limit checked above keeps this narrowing exact; with more vertices than 16
        // bits can number, later ones would overwrite earlier ones.
        set.SetVertex(static_cast<uint16_t>(i),
                      nVXCompGeom::cPoint(nVXNumerics::cVector3f(points[3 * i], points[3 * i + 1], points[3 * i + 2])));
    }
    for (uint32_t t = 0; t < indexCount / 3; ++t) {
        set.SetTriangle(t, indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]);
    }
    // Comes after the vertices and triangles are in place, since the hierarchy is built from them;
    // filling them in later would leave it out of date.
    set.BuildHierarchy();
    slot = shape;
    return true;
}

} // namespace

// Answers for the base interface alone. On success the caller receives a counted reference and has
// to release it; on failure `out` is not written.
bool cUnitIterator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

uint32_t cUnitIterator::Release() {
    // Counts of 0 and 1 are both treated as the last reference, so an iterator that was never
    // AddRef'd is also deleted by its first Release. The object must not be touched after 0 is
    // returned.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

// Compares positions, which is how a walk from cUnitIterator(0) finds its end at
// cUnitIterator(numVertices). A null pointer or another kind of iterator fails the cast and counts
// as unequal.
bool cUnitIterator::Equal(const tBase* other) const {
    const auto* unit = dynamic_cast<const cUnitIterator*>(other);
    return unit != nullptr && unit->mPosition == mPosition;
}

// Handles the geometry interface here and leaves other ids to cSGResource, so both sides of the
// object can be reached from either one.
bool cGeometryDataContainer::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIGeometryDataContainer::kIID) {
        *out = static_cast<cIGeometryDataContainer*>(this);
        AddRef();
        return true;
    }
    return cSGResource::QueryInterface(iid, out);
}

// Forwarded, like Release, so that references taken through the geometry interface and through the
// resource share one count. Separate counts would let one side delete the object while the other
// still uses it.
uint32_t cGeometryDataContainer::AddRef() {
    return cSGResource::AddRef();
}

uint32_t cGeometryDataContainer::Release() {
    return cSGResource::Release();
}

cIVXPersistResource2* cGeometryDataContainer::Resource() {
    return cSGResource::Resource();
}

// The version given here is the one ReadFrom later receives and uses to choose field widths, so a
// change of layout in WriteTo needs a new kVersion and a matching branch in the reading code.
cVXPersistTypeInfo cGeometryDataContainer::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cGeometryDataContainer")), kCLSID, kVersion};
}

// Writes the type information, the base resource and then the lists. `ok` is carried through the
// whole method: after the first failure nothing more is written, the remaining loops run idle and
// false is returned. Record numbers and the counts of vertex and bone indices are not stored,
// because ReadFields derives them from positions and list lengths.
bool cGeometryDataContainer::WriteTo(cIVXPersistWriter* writer) const {
    CheckIntegrity();
    if (!writer->WriteTypeInfo(TypeInfo()) || !cSGResource::WriteTo(writer)) {
        return false;
    }
    bool ok = writer->SWriteUint32(static_cast<uint32_t>(mElementArrays.size()));
    // Words are converted through a small buffer, one piece at a time.
    uint8_t words[16384];
    for (const cGDElementArrayInfoEx& array : mElementArrays) {
        // Data goes out as whole 4-byte words, so the length is rounded down to a multiple of 4
        // and that same length is stored: 10 bytes are written as 8. Reader and writer stay in
        // step because the stored count matches the bytes that follow.
        const uint32_t byteCount = static_cast<uint32_t>(array.data.size()) & ~3u;
        ok = ok && writer->SWriteUint32(array.numElements) && writer->SWriteUint32(array.identifier) &&
             writer->SWriteUint32(array.setIndex) && writer->SWriteUint32(array.dataType) &&
             writer->SWriteUint32(array.elementClass) && writer->SWriteUint32(byteCount);
        // The words go out little-endian; colour words alpha first.
        const bool colour = array.identifier == kColourIdentifier;
        for (uint32_t start = 0; ok && start < byteCount; start += sizeof words) {
            // The buffer size and byteCount are both multiples of 4, so `n` is too and no word is
            // split between pieces. 20000 bytes go out as 16384 and 3616.
            const uint32_t n = std::min<uint32_t>(sizeof words, byteCount - start);
            const uint8_t* from = array.data.data() + start;
            if (colour) {
                for (uint32_t at = 0; at < n; at += 4) {
                    uint32_t word = 0;
                    // Copied with memcpy because the data is a plain byte vector; this avoids
                    // reading it through a pointer of another type.
                    std::memcpy(&word, from + at, 4);
                    nKJByteOrder::StoreLittleEndian(RotateRight8(word), words + at);
                }
            } else {
                for (uint32_t at = 0; at < n; at += 4) {
                    uint32_t word = 0;
                    std::memcpy(&word, from + at, 4);
                    nKJByteOrder::StoreLittleEndian(word, words + at);
                }
            }
            ok = writer->SWriteUint8Array(words, n);
        }
        ok = ok && WriteIndexList(writer, array.elementIndices);
    }
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mMeshComponents.size()));
    for (const cGDMeshComponentInfoEx& component : mMeshComponents) {
        ok = ok && WriteIndexList(writer, component.eltArrayIndices) && writer->SWriteUint32(component.numVertices) &&
             writer->SWriteUint32(component.numVertexFormatComponents) &&
             WriteIndexList(writer, component.positionClassIndices) &&
             WriteIndexList(writer, component.surfaceClassIndices) &&
             WriteIndexList(writer, component.materialClassIndices);
    }
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mPrimitives.size()));
    for (const cGDPrimitiveInfoEx& primitive : mPrimitives) {
        const auto bones = static_cast<uint32_t>(primitive.remappedBoneIndices.size());
        ok = ok && writer->SWriteUint32(primitive.primType) && writer->SWriteUint32(primitive.meshComponentIndex) &&
             writer->SWriteString(primitive.name.c_str()) && WriteIndexList(writer, primitive.vertexIndices) &&
             writer->SWriteSint32(primitive.alphaSortHint) && writer->SWriteUint32(bones) &&
             (bones == 0 || writer->SWriteUint16Array(primitive.remappedBoneIndices.data(), bones));
    }
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mPoseTransforms.size()));
    for (const nVXCompGeom::cOrthogonalTransform& pose : mPoseTransforms) {
        // Rotation comes first and translation second, seven floats per pose. ReadFields picks
        // them apart by these positions.
        const float values[7] = {pose.Rotation()[0],    pose.Rotation()[1],    pose.Rotation()[2],
                                 pose.Rotation()[3],    pose.Translation()[0], pose.Translation()[1],
                                 pose.Translation()[2]};
        ok = ok && writer->SWriteFloat32Array(values, 7);
    }
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mMorphTargets.size()));
    for (const cMorphTargetInfo& target : mMorphTargets) {
        ok = ok && writer->SWriteString(target.groupName.c_str()) && writer->SWriteString(target.channelName.c_str());
    }
    // The rigid bound has no presence flag; its leading vertex count serves as one. The bone
    // bounds follow with their count, and null slots are written too so that positions still match
    // bone numbers.
    ok = ok && WriteBound(writer, mRigidBound) && writer->SWriteUint32(static_cast<uint32_t>(mBoneBounds.size()));
    for (const cKJAutoRefCount<cITriangleSetShape>& bound : mBoneBounds) {
        ok = ok && WriteBound(writer, bound);
    }
    return ok;
}

// Replaces the container's lists with the stored ones. They are emptied before reading, since
// ReadFields appends, and again after a failure, so a broken record leaves no half-filled lists
// behind.
bool cGeometryDataContainer::ReadFrom(cIVXPersistReader* reader) {
    // The type information comes first in the stream and has to be consumed before the base
    // resource is read.
    const uint32_t version = reader->ReadTypeInfo().version;
    ClearAll();
    if (!cSGResource::ReadFrom(reader) || !ReadFields(reader, version)) {
        ClearAll();
        return false;
    }
    return true;
}

// Reads the lists in the order WriteTo stores them and returns false at the first failure, leaving
// the clean-up to ReadFrom. Index lists hold 32-bit values up to version 2, bone remapping lists
// exist from version 2 on, and the indices of bounds are 32-bit up to version 3.
bool cGeometryDataContainer::ReadFields(cIVXPersistReader* reader, uint32_t version) {
    // Records are appended one by one as they are read, never sized up front from a stored count.
    const uint32_t arrays = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    for (uint32_t i = 0; i < arrays; ++i) {
        cGDElementArrayInfoEx array;
        // Not stored in the stream; the number is the record's position, as in AddElementArray.
        array.index = i;
        array.numElements = reader->SReadUint32();
        array.identifier = reader->SReadUint32();
        array.setIndex = reader->SReadUint32();
        array.dataType = static_cast<tGDDataType>(reader->SReadUint32());
        array.elementClass = static_cast<tGDElementClass>(reader->SReadUint32());
        const uint32_t byteCount = reader->SReadUint32();
        // Checked before byteCount is used, because the loop below sizes the array from it.
        if (StreamFailed(reader)) {
            return false;
        }
        // Straight into the array, in pieces, so that the size grows only with bytes that were there.
        std::vector<uint8_t>& data = array.data;
        for (uint32_t done = 0; done < byteCount;) {
            const uint32_t n = std::min(kRawReadChunk, byteCount - done);
            // Computed in size_t so that the new size cannot wrap for a byte count close to the
            // 32-bit limit.
            data.resize(size_t{done} + n);
            if (!reader->SReadUint8Array(data.data() + done, n)) {
                return false;
            }
            done += n;
        }
        uint8_t* bytes = data.data();
        // Bytes are now turned in place from little-endian words into the machine's own order. If
        // the stored length is not a multiple of 4, the last one to three bytes stay as they were
        // read.
        const size_t words = data.size() / 4;
        if (array.identifier == kColourIdentifier) {
            for (size_t i = 0; i < words; ++i) {
                // The rotation has to follow the byte-order conversion, as it works on the word's
                // value. It reverses what WriteTo did: a stored 0x44112233 becomes 0x11223344
                // again.
                const uint32_t word = RotateLeft8(nKJByteOrder::LoadLittleEndian<uint32_t>(bytes + 4 * i));
                std::memcpy(bytes + 4 * i, &word, 4);
            }
        } else {
            for (size_t i = 0; i < words; ++i) {
                const uint32_t word = nKJByteOrder::LoadLittleEndian<uint32_t>(bytes + 4 * i);
                std::memcpy(bytes + 4 * i, &word, 4);
            }
        }
        if (!ReadIndexList(reader, version, array.elementIndices)) {
            return false;
        }
        // Appended only when complete, so a record that fails halfway never enters the list.
        mElementArrays.push_back(std::move(array));
    }
    const uint32_t components = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    for (uint32_t i = 0; i < components; ++i) {
        cGDMeshComponentInfoEx component;
        component.index = i;
        if (!ReadIndexList(reader, version, component.eltArrayIndices)) {
            return false;
        }
        component.numVertices = reader->SReadUint32();
        component.numVertexFormatComponents = reader->SReadUint32();
        if (StreamFailed(reader) || !ReadIndexList(reader, version, component.positionClassIndices) ||
            !ReadIndexList(reader, version, component.surfaceClassIndices) ||
            !ReadIndexList(reader, version, component.materialClassIndices)) {
            return false;
        }
        mMeshComponents.push_back(std::move(component));
    }
    const uint32_t primitives = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    for (uint32_t i = 0; i < primitives; ++i) {
        cGDPrimitiveInfoEx primitive;
        primitive.index = i;
        primitive.primType = static_cast<tGDPrimType>(reader->SReadUint32());
        primitive.meshComponentIndex = reader->SReadUint32();
        if (StreamFailed(reader) || !ReadText(reader, primitive.name) ||
            !ReadIndexList(reader, version, primitive.vertexIndices)) {
            return false;
        }
        // Derived from the list just read, so the count and the list can't disagree after loading.
        primitive.numVertexIndices = static_cast<uint32_t>(primitive.vertexIndices.size());
        primitive.alphaSortHint = reader->SReadSint32();
        // Version 1 records have no bone list. Reading a count from them would consume the start
        // of the next field, so the list stays empty and its count becomes 0.
        if (version >= 2) {
            const uint32_t bones = reader->SReadUint32();
            if (StreamFailed(reader)) {
                return false;
            }
            std::vector<uint16_t>& list = primitive.remappedBoneIndices;
            if (!ReadInPieces<uint16_t>(
                    bones, [reader](uint16_t* values, uint32_t n) { return reader->SReadUint16Array(values, n); },
                    [&list](const uint16_t* values, uint32_t n) { list.insert(list.end(), values, values + n); })) {
                return false;
            }
        }
        // For version 1 records this is the one check that covers the sort hint; later versions
        // have also been checked at the bone count.
        if (StreamFailed(reader)) {
            return false;
        }
        primitive.numRemappedBoneIndices = static_cast<uint32_t>(primitive.remappedBoneIndices.size());
        mPrimitives.push_back(std::move(primitive));
    }
    const uint32_t poses = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    for (uint32_t i = 0; i < poses; ++i) {
        float values[7] = {};
        if (!reader->SReadFloat32Array(values, 7)) {
            return false;
        }
        // The constructor takes the translation first, the reverse of the stored order, hence
        // values 4 to 6 before 0 to 3.
        mPoseTransforms.emplace_back(
            nVXCompGeom::tVector3(values[4], values[5], values[6]),
            nVXCompGeom::tQuaternion(nVXNumerics::cVector4f(values[0], values[1], values[2], values[3])));
    }
    const uint32_t targets = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    for (uint32_t i = 0; i < targets; ++i) {
        cMorphTargetInfo target;
        if (!ReadText(reader, target.groupName) || !ReadText(reader, target.channelName)) {
            return false;
        }
        mMorphTargets.push_back(std::move(target));
    }
    // A stored count of 0 leaves the slot alone, and this one is null because ReadFrom has cleared
    // it.
    if (!ReadBound(reader, version, mRigidBound)) {
        return false;
    }
    const uint32_t slots = reader->SReadUint32();
    if (StreamFailed(reader)) {
        return false;
    }
    for (uint32_t i = 0; i < slots; ++i) {
        // Fresh and null for every bone, so an empty or unusable stored bound still takes up its
        // position and later bones keep their numbers.
        cKJAutoRefCount<cITriangleSetShape> slot;
        if (!ReadBound(reader, version, slot)) {
            return false;
        }
        mBoneBounds.push_back(slot);
    }
    return true;
}

// Empties the lists and drops the references to the bounds. A shape that someone else also holds
// lives on.
void cGeometryDataContainer::ClearAll() {
    mElementArrays.clear();
    mMeshComponents.clear();
    mPrimitives.clear();
    mPoseTransforms.clear();
    mMorphTargets.clear();
    mRigidBound = nullptr;
    mBoneBounds.clear();
}

// Appends an array without data and returns its number, to be passed to SetElementArrayData. The
// number stays valid until arrays are removed.
uint32_t cGeometryDataContainer::AddElementArray(uint32_t identifier, uint32_t setIndex, tGDDataType type,
                                                 tGDElementClass elementClass) {
    cGDElementArrayInfoEx array;
    array.index = static_cast<uint32_t>(mElementArrays.size());
    array.identifier = identifier;
    array.setIndex = setIndex;
    array.dataType = type;
    array.elementClass = elementClass;
    mElementArrays.push_back(std::move(array));
    return mElementArrays.back().index;
}

// Removes the arrays for which identifier, data type and element class all match, whatever their
// set index, then renumbers the rest and the layouts that name them. Array numbers held by callers
// may be out of date afterwards.
void cGeometryDataContainer::RemoveElementArraysOfType(uint32_t identifier, tGDDataType type,
                                                       tGDElementClass elementClass) {
    constexpr uint32_t kRemoved = 0xFFFFFFFF;
    // Maps old array numbers to new ones. With four arrays of which number 1 matches, it becomes
    // {0, kRemoved, 1, 2}.
    std::vector<uint32_t> newIndex(mElementArrays.size(), kRemoved);
    uint32_t kept = 0;
    for (size_t i = 0; i < mElementArrays.size(); ++i) {
        const cGDElementArrayInfoEx& array = mElementArrays[i];
        if (array.identifier != identifier || array.dataType != type || array.elementClass != elementClass) {
            newIndex[i] = kept++;
        }
    }
    // Nothing matched, so numbers and layouts are already right and the arrays need not be moved.
    if (kept == mElementArrays.size()) {
        return;
    }
    std::vector<cGDElementArrayInfoEx> remaining;
    remaining.reserve(kept);
    for (size_t i = 0; i < mElementArrays.size(); ++i) {
        if (newIndex[i] != kRemoved) {
            remaining.push_back(std::move(mElementArrays[i]));
            // The stored number has to follow the new position, since ElementArrayInfo reports it
            // to callers.
            remaining.back().index = newIndex[i];
        }
    }
    mElementArrays = std::move(remaining);
    for (cGDMeshComponentInfoEx& component : mMeshComponents) {
        std::vector<uint16_t> layout;
        // Entries of removed arrays drop out and the others are translated. With the map {0,
        // kRemoved, 1, 2}, a layout {0, 1, 3} becomes {0, 2}.
        for (uint16_t entry : component.eltArrayIndices) {
            // An entry naming no array at all is kept as it stands.
            if (entry >= newIndex.size()) {
                layout.push_back(entry);
            } else if (newIndex[entry] != kRemoved) {
                layout.push_back(static_cast<uint16_t>(newIndex[entry]));
            }
        }
        component.eltArrayIndices = std::move(layout);
        // Kept equal to the layout's length, as in AddVertexFormatComponent.
        component.numVertexFormatComponents = static_cast<uint32_t>(component.eltArrayIndices.size());
    }
}

void cGeometryDataContainer::SetElementArrayClass(uint32_t array, tGDElementClass elementClass) {
    if (array < mElementArrays.size()) {
        mElementArrays[array].elementClass = elementClass;
    }
}

// Replaces an array's contents with copies of the given data and indices, so the caller may free
// its buffers afterwards. A null pointer leaves the matching list empty. `numElements` is stored
// as given, while the typed getters work out their length from the bytes.
void cGeometryDataContainer::SetElementArrayData(uint32_t array, uint32_t numElements, const void* data,
                                                 uint32_t byteCount, const uint16_t* indices, uint32_t indexCount) {
    if (array >= mElementArrays.size()) {
        return;
    }
    cGDElementArrayInfoEx& target = mElementArrays[array];
    target.numElements = numElements;
    target.data.clear();
    target.elementIndices.clear();
    if (byteCount != 0 && data != nullptr) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        target.data.assign(bytes, bytes + byteCount);
    }
    if (indices != nullptr) {
        target.elementIndices.assign(indices, indices + indexCount);
    }
}

uint32_t cGeometryDataContainer::AddMeshComponent() {
    cGDMeshComponentInfoEx component;
    component.index = static_cast<uint32_t>(mMeshComponents.size());
    mMeshComponents.push_back(std::move(component));
    return mMeshComponents.back().index;
}

// Appends an array number to the component's layout. The number is stored in 16 bits and is not
// compared with the arrays present.
void cGeometryDataContainer::AddVertexFormatComponent(uint32_t component, uint32_t array) {
    if (component < mMeshComponents.size()) {
        cGDMeshComponentInfoEx& target = mMeshComponents[component];
        target.eltArrayIndices.push_back(static_cast<uint16_t>(array));
        target.numVertexFormatComponents = static_cast<uint32_t>(target.eltArrayIndices.size());
    }
}

// Replaces an existing layout entry and cannot extend the layout, so the component count needs no
// update. New entries go through AddVertexFormatComponent.
void cGeometryDataContainer::SetVertexFormatElementArrayIndex(uint32_t component, uint32_t position,
                                                              uint32_t array) {
    if (component < mMeshComponents.size() && position < mMeshComponents[component].eltArrayIndices.size()) {
        mMeshComponents[component].eltArrayIndices[position] = static_cast<uint16_t>(array);
    }
}

// Sets the vertex count and discards the index lists made for the old one. It therefore has to be
// called before SetVertexElementIndices; the other way round, the new lists are lost.
void cGeometryDataContainer::SetMeshComponentNumVertices(uint32_t component, uint32_t count) {
    if (component < mMeshComponents.size()) {
        cGDMeshComponentInfoEx& target = mMeshComponents[component];
        target.numVertices = count;
        target.positionClassIndices.clear();
        target.surfaceClassIndices.clear();
        target.materialClassIndices.clear();
    }
}

// Reuses the const lookup so that the mapping from class to list exists once. Casting const away
// is valid here because this overload runs on a non-const object.
std::vector<uint16_t>* cGeometryDataContainer::ClassList(uint32_t component, tGDElementClass elementClass) {
    return const_cast<std::vector<uint16_t>*>(std::as_const(*this).ClassList(component, elementClass));
}

// Finds the list that holds a component's indices for one element class. Null means either an
// unknown component or a class without a list of its own, such as kGDVertexClass; callers that
// need to tell these apart check the component first.
const std::vector<uint16_t>* cGeometryDataContainer::ClassList(uint32_t component,
                                                               tGDElementClass elementClass) const {
    if (component >= mMeshComponents.size()) {
        return nullptr;
    }
    const cGDMeshComponentInfoEx& target = mMeshComponents[component];
    switch (elementClass) {
    case kGDPositionClass:
        return &target.positionClassIndices;
    case kGDSurfaceClass:
        return &target.surfaceClassIndices;
    case kGDMaterialClass:
        return &target.materialClassIndices;
    default:
        return nullptr;
    }
}

// Copies one index list for the class. Null indices empty it, which makes VertexElementIndices
// fall back to counting 0, 1, 2 and so on. A class without a list is ignored.
void cGeometryDataContainer::SetVertexElementIndices(uint32_t component, tGDElementClass elementClass,
                                                     const uint16_t* indices, uint32_t count) {
    std::vector<uint16_t>* list = ClassList(component, elementClass);
    if (list != nullptr) {
        if (indices == nullptr) {
            list->clear();
        } else {
            list->assign(indices, indices + count);
        }
    }
}

void cGeometryDataContainer::ClearVertexElementIndices(uint32_t component, tGDElementClass elementClass) {
    std::vector<uint16_t>* list = ClassList(component, elementClass);
    if (list != nullptr) {
        list->clear();
    }
}

// Makes room without adding primitives; NumPrimitives stays the same and AddPrimitive is still
// needed.
void cGeometryDataContainer::ReservePrimitives(uint32_t count) {
    mPrimitives.reserve(count);
}

// Appends a primitive without vertex indices and returns its number. The mesh component number is
// stored unchecked, so the component may be added later.
uint32_t cGeometryDataContainer::AddPrimitive(tGDPrimType type, const char* name, uint32_t component,
                                              int32_t alphaSortHint) {
    cGDPrimitiveInfoEx primitive;
    primitive.index = static_cast<uint32_t>(mPrimitives.size());
    primitive.primType = type;
    // A std::string must not be built from a null pointer, so a missing name is stored as empty
    // text.
    primitive.name = name != nullptr ? name : "";
    primitive.meshComponentIndex = component;
    primitive.alphaSortHint = alphaSortHint;
    mPrimitives.push_back(std::move(primitive));
    return mPrimitives.back().index;
}

void cGeometryDataContainer::SetPrimitiveVertexIndices(uint32_t primitive, const uint16_t* indices,
                                                       uint32_t count) {
    if (primitive >= mPrimitives.size()) {
        return;
    }
    cGDPrimitiveInfoEx& target = mPrimitives[primitive];
    if (indices == nullptr) {
        // With a count of 0 the range below is empty even for a null pointer, so null clears the
        // indices and sets the stored count to 0.
        count = 0;
    }
    target.vertexIndices.assign(indices, indices + count);
    target.numVertexIndices = count;
}

// The range is tested here as well, because the sort hint is written directly and not through the
// method called before it.
void cGeometryDataContainer::SetPrimitiveVertexIndicesWithAlphaSortHint(uint32_t primitive, const uint16_t* indices,
                                                                        uint32_t count, int32_t alphaSortHint) {
    if (primitive < mPrimitives.size()) {
        SetPrimitiveVertexIndices(primitive, indices, count);
        mPrimitives[primitive].alphaSortHint = alphaSortHint;
    }
}

void cGeometryDataContainer::SetPrimitiveVertexIndicesWithRemappedBoneIndices(uint32_t primitive,
                                                                              const uint16_t* indices,
                                                                              uint32_t count,
                                                                              const uint16_t* bones,
                                                                              uint32_t boneCount) {
    if (primitive >= mPrimitives.size()) {
        return;
    }
    SetPrimitiveVertexIndices(primitive, indices, count);
    cGDPrimitiveInfoEx& target = mPrimitives[primitive];
    if (bones == nullptr) {
        boneCount = 0;
    }
    // Replaces the earlier bone list. As with the vertex indices, null clears it, and the stored
    // count is set along with the list so that PrimitiveInfo reports the right length.
    target.remappedBoneIndices.assign(bones, bones + boneCount);
    target.numRemappedBoneIndices = boneCount;
}

void cGeometryDataContainer::AddPoseTransform(const nVXCompGeom::cOrthogonalTransform& transform) {
    mPoseTransforms.push_back(transform);
}

void cGeometryDataContainer::AddMorphTargetInfo(const char* groupName, const char* channelName) {
    mMorphTargets.push_back({groupName != nullptr ? groupName : "", channelName != nullptr ? channelName : ""});
}

// Shares the shape rather than copying it, so later changes to it show up here. Null removes the
// bound.
void cGeometryDataContainer::SetRigidBound(cITriangleSetShape* shape) {
    if (mRigidBound != shape) {
        mRigidBound = shape;
    }
}

// Sets one bone's bound and lengthens the table as needed. Setting bone 5 on an empty table gives
// 6 slots, with 0 to 4 null. Numbers from kMaxBones up are ignored, which also limits how far the
// table can grow.
void cGeometryDataContainer::SetBoneBound(uint32_t bone, cITriangleSetShape* shape) {
    if (bone >= kMaxBones) {
        return;
    }
    if (mBoneBounds.size() < size_t{bone} + 1) {
        mBoneBounds.resize(size_t{bone} + 1);
    }
    if (mBoneBounds[bone] != shape) {
        mBoneBounds[bone] = shape;
    }
}

// Primitives keep their mesh component numbers, which then refer to whatever components are added
// next.
void cGeometryDataContainer::RemoveAllMeshComponents() {
    mMeshComponents.clear();
}

// Unlike RemoveElementArraysOfType, this leaves the layouts of mesh components as they are; their
// entries apply to the arrays added afterwards.
void cGeometryDataContainer::RemoveAllElementArrays() {
    mElementArrays.clear();
}

void cGeometryDataContainer::RemoveAllPrimitives() {
    mPrimitives.clear();
}

uint32_t cGeometryDataContainer::NumElementArrays() const {
    return static_cast<uint32_t>(mElementArrays.size());
}

// Returns a copy of the descriptive part, without the data or index lists; those come from the
// element getters. An unknown number gives a default record.
cGDElementArrayInfo cGeometryDataContainer::ElementArrayInfo(uint32_t array) const {
    return array < mElementArrays.size() ? static_cast<const cGDElementArrayInfo&>(mElementArrays[array])
                                         : cGDElementArrayInfo{};
}

// This and the four getters below view the same bytes as different types. None of them compares
// the type with the array's dataType, so callers look that up through ElementArrayInfo first.
tGDFloatSequence cGeometryDataContainer::FloatElements(uint32_t array) const {
    return array < mElementArrays.size() ? DataSequence<float>(mElementArrays[array].data) : EmptySequence<float>();
}

tGDVector2fSequence cGeometryDataContainer::Vector2fElements(uint32_t array) const {
    return array < mElementArrays.size() ? DataSequence<nVXNumerics::cVector2f>(mElementArrays[array].data)
                                         : EmptySequence<nVXNumerics::cVector2f>();
}

tGDVector3fSequence cGeometryDataContainer::Vector3fElements(uint32_t array) const {
    return array < mElementArrays.size() ? DataSequence<nVXNumerics::cVector3f>(mElementArrays[array].data)
                                         : EmptySequence<nVXNumerics::cVector3f>();
}

tGDVector4fSequence cGeometryDataContainer::Vector4fElements(uint32_t array) const {
    return array < mElementArrays.size() ? DataSequence<nVXNumerics::cVector4f>(mElementArrays[array].data)
                                         : EmptySequence<nVXNumerics::cVector4f>();
}

tGDIntSequence cGeometryDataContainer::IntElements(uint32_t array) const {
    return array < mElementArrays.size() ? DataSequence<uint32_t>(mElementArrays[array].data)
                                         : EmptySequence<uint32_t>();
}

tGDIndexSequence cGeometryDataContainer::ElementArrayIndices(uint32_t array) const {
    return array < mElementArrays.size() ? IndexSequence(mElementArrays[array].elementIndices)
                                         : EmptySequence<uint16_t>();
}

uint32_t cGeometryDataContainer::NumMeshComponents() const {
    return static_cast<uint32_t>(mMeshComponents.size());
}

cGDMeshComponentInfo cGeometryDataContainer::MeshComponentInfo(uint32_t component) const {
    return component < mMeshComponents.size()
               ? static_cast<const cGDMeshComponentInfo&>(mMeshComponents[component])
               : cGDMeshComponentInfo{};
}

tGDIndexSequence cGeometryDataContainer::VertexFormatElementArrayIndices(uint32_t component) const {
    return component < mMeshComponents.size() ? IndexSequence(mMeshComponents[component].eltArrayIndices)
                                              : EmptySequence<uint16_t>();
}

// Gives the indices that lead from a component's vertices to the elements of one class. An
// explicit list is used if there is one; otherwise vertex i uses element i, and the numbers are
// generated without being stored.
tGDIndexSequence cGeometryDataContainer::VertexElementIndices(uint32_t component,
                                                              tGDElementClass elementClass) const {
    if (component >= mMeshComponents.size()) {
        return EmptySequence<uint16_t>();
    }
    const std::vector<uint16_t>* list = ClassList(component, elementClass);
    if (list != nullptr && !list->empty()) {
        return IndexSequence(*list);
    }
    // The end iterator stands one past the last vertex: with 4 vertices the sequence is 0, 1, 2,
    // 3. Classes without a list also end up here, kGDVertexClass among them.
    return tGDIndexSequence(new cUnitIterator(0), new cUnitIterator(mMeshComponents[component].numVertices));
}

// Tells whether a stored list backs the class. False does not mean that VertexElementIndices is
// empty, as it may still be counting up to the vertex count.
bool cGeometryDataContainer::HasVertexElementIndices(uint32_t component, tGDElementClass elementClass) const {
    if (component >= mMeshComponents.size()) {
        return false;
    }
    // The vertex class has no list to look for; its indices are the vertex numbers themselves, so
    // they exist as soon as there are vertices.
    if (elementClass == kGDVertexClass) {
        return mMeshComponents[component].numVertices != 0;
    }
    const std::vector<uint16_t>* list = ClassList(component, elementClass);
    return list != nullptr && !list->empty();
}

uint32_t cGeometryDataContainer::NumPrimitives() const {
    return static_cast<uint32_t>(mPrimitives.size());
}

// The name in the result points into the stored primitive. Copy it before adding, removing or
// reading primitives, since any of these may move or free the text.
cGDPrimitiveInfo cGeometryDataContainer::PrimitiveInfo(uint32_t primitive) const {
    if (primitive >= mPrimitives.size()) {
        return {};
    }
    const cGDPrimitiveInfoEx& source = mPrimitives[primitive];
    return {source.index,         source.primType,     source.numVertexIndices,      source.meshComponentIndex,
            source.alphaSortHint, source.name.c_str(), source.numRemappedBoneIndices};
}

tGDIndexSequence cGeometryDataContainer::PrimitiveVertexIndices(uint32_t primitive) const {
    return primitive < mPrimitives.size() ? IndexSequence(mPrimitives[primitive].vertexIndices)
                                          : EmptySequence<uint16_t>();
}

tGDIndexSequence cGeometryDataContainer::PrimitiveBoneRemappingIndices(uint32_t primitive) const {
    return primitive < mPrimitives.size() ? IndexSequence(mPrimitives[primitive].remappedBoneIndices)
                                          : EmptySequence<uint16_t>();
}

uint32_t cGeometryDataContainer::NumPoseTransforms() const {
    return static_cast<uint32_t>(mPoseTransforms.size());
}

// An unknown index gives a default-constructed transform, so callers that must tell it from a
// stored one compare with NumPoseTransforms first.
nVXCompGeom::cOrthogonalTransform cGeometryDataContainer::PoseTransform(uint32_t index) const {
    return index < mPoseTransforms.size() ? mPoseTransforms[index] : nVXCompGeom::cOrthogonalTransform();
}

uint32_t cGeometryDataContainer::NumMorphTargets() const {
    return static_cast<uint32_t>(mMorphTargets.size());
}

// Null marks an unknown index, whereas a target added without a name gives empty text. The pointer
// belongs to the container.
const char* cGeometryDataContainer::MorphTargetGroupName(uint32_t index) const {
    return index < mMorphTargets.size() ? mMorphTargets[index].groupName.c_str() : nullptr;
}

const char* cGeometryDataContainer::MorphTargetChannelName(uint32_t index) const {
    return index < mMorphTargets.size() ? mMorphTargets[index].channelName.c_str() : nullptr;
}

cITriangleSetShape* cGeometryDataContainer::RigidBound() const {
    return mRigidBound;
}

// Returns null both for a bone past the table's end and for a slot without a bound. No reference
// is added, so a caller that keeps the shape has to take its own.
cITriangleSetShape* cGeometryDataContainer::BoneBound(uint32_t bone) const {
    return bone < mBoneBounds.size() ? static_cast<cITriangleSetShape*>(mBoneBounds[bone]) : nullptr;
}

// Builds an independent container with its own lists. The rigid bound is cloned too, but the bone
// bounds are shared: changing a bone's shape in place affects both containers, while SetBoneBound
// on one does not.
bool cGeometryDataContainer::Clone(uint32_t iid, void** out) const {
    cKJAutoRefCount<cGeometryDataContainer> copy(new cGeometryDataContainer());
    copy->mElementArrays = mElementArrays;
    copy->mMeshComponents = mMeshComponents;
    copy->mPrimitives = mPrimitives;
    copy->mPoseTransforms = mPoseTransforms;
    copy->mMorphTargets = mMorphTargets;
    copy->mBoneBounds = mBoneBounds;
    if (mRigidBound != nullptr) {
        cITriangleSetShape* rigid = nullptr;
        // If the shape can't be cloned, the copy simply has no rigid bound and Clone carries on.
        if (mRigidBound->Clone(cITriangleSetShape::kIID, reinterpret_cast<void**>(&rigid))) {
            copy->mRigidBound = rigid;
            rigid->Release();
        }
    }
    // Gives the caller its own reference. `copy` releases the container on return, so an
    // unsupported id destroys it here instead of leaking it.
    return copy->QueryInterface(iid, out);
}

// Overwrites one component with another, index lists and layout included. The array numbers in the
// layout are not translated, so the destination needs its element arrays in the same order.
// Nothing happens unless both components exist and the destination is of this class.
void cGeometryDataContainer::CopyMeshComponentData(uint32_t component, cIGeometryDataContainer* destination,
                                                   uint32_t destinationComponent) const {
    auto* target = dynamic_cast<cGeometryDataContainer*>(destination);
    if (target == nullptr || component >= mMeshComponents.size() ||
        destinationComponent >= target->mMeshComponents.size() ||
        (target == this && component == destinationComponent)) {
        return;
    }
    target->mMeshComponents[destinationComponent] = mMeshComponents[component];
}

// Appends a copy of the primitive, with its indices, bones and name, to the destination and
// attaches it to `component` there. That number is not checked, and the vertex indices are taken
// over unchanged, so they have to suit the new component.
void cGeometryDataContainer::CopyAndAddPrimitive(uint32_t primitive, cIGeometryDataContainer* destination,
                                                 uint32_t component) const {
    auto* target = dynamic_cast<cGeometryDataContainer*>(destination);
    if (target == nullptr || primitive >= mPrimitives.size()) {
        return;
    }
    cGDPrimitiveInfoEx copy = mPrimitives[primitive];
    copy.meshComponentIndex = component;
    target->mPrimitives.push_back(std::move(copy));
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecGeometryDataContainer() {
    // The cast selects the resource side of the object as the route to cIVXUnknown. Callers get at
    // the geometry interface through QueryInterface.
    return static_cast<cIVXPersistResource*>(new nVXSceneGraph::cGeometryDataContainer());
}

uint32_t VXCOM_nVXSceneGraph_cGeometryDataContainerCLSID() {
    return nVXSceneGraph::cGeometryDataContainer::kCLSID;
}
