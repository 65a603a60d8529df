/*
 * Takes the builder's mesh out in two forms. ProcessGeometryData hands it to a geometry container
 * with 16-bit indices, while WriteTo and ReadFrom store and restore it as a persistent block. The
 * block has no field names, so the writer and ReadFields must agree on order and sizes, and the
 * version in the type info chooses between older and newer layouts. Reading goes through
 * cBlockReader, which remembers the first failure; ReadFrom then discards what was read and
 * reports false.
 */
#include <algorithm>
#include <cstdint>
#include <vector>

#include "files/VXStream.h"
#include "numerics/VXSqMatrix.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

// The vectors are handed over as raw bytes, counted as 12 and 8 per element, so padding in either
// type would break the sizes.
static_assert(sizeof(nVXNumerics::cVector3f) == 12 && sizeof(nVXNumerics::cVector2f) == 8);

// The container gets one of these with each basic array; the channels of one kind share an
// identifier and differ in their set index.
constexpr uint32_t kPositionArrayID = 0x5B830781;
constexpr uint32_t kNormalArrayID = 0x3B83078B;
constexpr uint32_t kTexCoordArrayID = 0xBB8307AB;
constexpr uint32_t kColorArrayID = 0xDB830795;
// 16-bit indices address this many elements; the builder's counts must stay below it.
constexpr size_t kIndexLimit = 65536;
// Stored lists are read in pieces, so that a count the stream cannot carry fails at its end instead of
// allocating what the count claims.
constexpr uint32_t kReadPiece = 16384;
// The largest number there is, so a size check against it passes and the reads themselves have to
// find the end.
constexpr uint64_t kUnknownSize = UINT64_MAX;

// Applied to colours on writing: the lowest byte moves to the top, so 0x11223344 is stored as
// 0x44112233.
uint32_t RotateRight8(uint32_t word) {
    return (word >> 8) | (word << 24);
}

// Undoes RotateRight8 on reading: 0x44112233 becomes 0x11223344 again.
uint32_t RotateLeft8(uint32_t word) {
    return (word << 8) | (word >> 24);
}

// The count must not exceed the list's size. Numbers up to 65535 keep their value; 65536 would
// turn into 0, which is why the mesh's counts are checked before this is used.
std::vector<uint16_t> LowHalves(const std::vector<int32_t>& list, size_t count) {
    std::vector<uint16_t> halves(count);
    for (size_t i = 0; i < count; ++i) {
        halves[i] = static_cast<uint16_t>(list[i]);
    }
    return halves;
}

// Reads the block's fields, checking each count against the bytes left in the record. A read past the end
// does not always mark the stream, so every read's own answer counts; after the first failure everything
// reads as failed.
class cBlockReader {
public:
    explicit cBlockReader(cIVXPersistReader* reader) : mReader(reader) {}

    // Also asks the stream and keeps a bad answer, so one call is enough to catch an error that an
    // earlier read did not report.
    bool Failed() {
        cIVXIStream* stream = mReader->InputStream();
        mFailed = mFailed || stream == nullptr || stream->GetError();
        return mFailed;
    }
    // A count whose items take at least `bytesEach` bytes each; false when the read failed or the items
    // cannot be there.
    bool Count(uint32_t& count, uint32_t bytesEach) {
        count = Word();
        // Multiplied in 64 bits: a count of 0x20000000 with 8 bytes each is 2^32, which would be 0
        // in 32 bits and pass.
        if (Failed() || uint64_t{count} * bytesEach > Remaining()) {
            mFailed = true;
        }
        return !mFailed;
    }
    // Scalars are read as arrays of one, whose reads say whether they succeeded.
    uint32_t Word() {
        // The value alone does not reveal a failure. Callers may go on, since the next checked
        // read or Failed() reports it.
        uint32_t value = 0;
        if (!Fits(4) || !mReader->SReadUint32Array(&value, 1)) {
            mFailed = true;
        }
        return value;
    }
    float Float() {
        float value = 0.0f;
        if (!Fits(4) || !mReader->SReadFloat32Array(&value, 1)) {
            mFailed = true;
        }
        return value;
    }
    bool Floats(std::vector<float>& values, uint64_t count) {
        return Pieces(values, count,
                      [this](float* at, uint32_t n) { return mReader->SReadFloat32Array(at, n); });
    }
    bool Words(std::vector<uint32_t>& values, uint64_t count) {
        return Pieces(values, count,
                      [this](uint32_t* at, uint32_t n) { return mReader->SReadUint32Array(at, n); });
    }
    bool Indices(std::vector<int32_t>& values, uint64_t count) {
        return Pieces(values, count,
                      [this](int32_t* at, uint32_t n) { return mReader->SReadSint32Array(at, n); });
    }
    // A count, then that many signed 32-bit numbers.
    bool CountedIndices(std::vector<int32_t>& values) {
        // The items are four bytes each, which is what the count is checked against.
        uint32_t count = 0;
        return Count(count, 4) && Indices(values, count);
    }
    bool Vectors3(std::vector<nVXNumerics::cVector3f>& values, uint64_t count) {
        // The target list is changed only after all the floats have arrived.
        std::vector<float> floats;
        if (!Floats(floats, count * 3)) {
            return false;
        }
        values.resize(count);
        for (size_t i = 0; i < count; ++i) {
            values[i] = nVXNumerics::cVector3f(floats[3 * i], floats[3 * i + 1], floats[3 * i + 2]);
        }
        return true;
    }
    bool Text(std::string& text) {
        cKJString read;
        // Even an empty string takes a byte. The stream is asked again after the read, because the
        // read's answer is not the only sign of an error, and the text stays as it was on failure.
        if (!Fits(1) || !mReader->SReadString(read) || Failed()) {
            mFailed = true;
            return false;
        }
        text = read.ToChar();
        return true;
    }

private:
    // The bytes left in the record the stream reads; kUnknownSize when it is no record.
    uint64_t Remaining() const {
        cIVXIStream* stream = mReader->InputStream();
        if (stream == nullptr) {
            return 0;
        }
        cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
        // A stream that is not a database record cannot tell its size here, so the limit is left
        // open.
        if (!stream->QueryInterface(cIVXPersistDBSerialRecord::kIID, record.AsPPVoidParam()) ||
            record == nullptr) {
            return kUnknownSize;
        }
        cIVXPersistDBRecord* asRecord = record->AsIVXPersistDBRecord();
        if (asRecord == nullptr) {
            return kUnknownSize;
        }
        const uint32_t size = asRecord->GetSize();
        const uint32_t position = asRecord->GetPosition();
        // A position past the end counts as nothing left; the plain difference would wrap to a
        // huge number.
        return position <= size ? size - position : 0;
    }
    bool Fits(uint64_t bytes) {
        // Remaining is asked only while nothing has failed, so after a failure the answer is false
        // even for 0 bytes.
        if (!Failed() && bytes > Remaining()) {
            mFailed = true;
        }
        return !mFailed;
    }
    template <typename T, typename Read> bool Pieces(std::vector<T>& values, uint64_t count, Read read) {
        values.clear();
        // Grows the list piece by piece and checks each piece before reading it: 40000 items come
        // as 16384, 16384 and 7232. On failure the list keeps the pieces read so far plus the room
        // for the failed one, so the caller must not use it. A count of 0 gives an empty list
        // without a read.
        for (uint64_t done = 0; done < count;) {
            const auto n = static_cast<uint32_t>(std::min<uint64_t>(kReadPiece, count - done));
            values.resize(done + n);
            if (!Fits(uint64_t{n} * sizeof(T)) || !read(values.data() + done, n) || Failed()) {
                mFailed = true;
                return false;
            }
            done += n;
        }
        return true;
    }

    // Held as a plain pointer and not released here, so the reader has to outlive this object.
    cIVXPersistReader* mReader;
    // Once set it is not reset; a new attempt needs a new cBlockReader.
    bool mFailed = false;
};

// With nothing to write it succeeds without a call, so an empty vector's pointer is not passed on.
bool WriteFloats(cIVXPersistWriter* writer, const float* values, size_t count) {
    return count == 0 || writer->SWriteFloat32Array(values, static_cast<uint32_t>(count));
}

bool WriteIndices(cIVXPersistWriter* writer, const std::vector<int32_t>& list, size_t count) {
    // Exactly count words go out, with zeros where the list is shorter, so the block always
    // matches the count written ahead of it. A -1 is stored as 0xFFFFFFFF and comes back as -1
    // when read as a signed number.
    std::vector<uint32_t> words(count, 0);
    std::copy_n(list.begin(), std::min(count, list.size()), words.begin());
    return count == 0 || writer->SWriteUint32Array(words.data(), static_cast<uint32_t>(count));
}

// The counterpart of cBlockReader::CountedIndices.
bool WriteCountedIndices(cIVXPersistWriter* writer, const std::vector<int32_t>& list) {
    return writer->SWriteUint32(static_cast<uint32_t>(list.size())) &&
           WriteIndices(writer, list, list.size());
}

bool WriteVectors3(cIVXPersistWriter* writer, const std::vector<nVXNumerics::cVector3f>& values) {
    // Three floats per vector, in the order Vectors3 puts them back together.
    std::vector<float> floats;
    floats.reserve(values.size() * 3);
    for (const nVXNumerics::cVector3f& v : values) {
        floats.insert(floats.end(), {v[0], v[1], v[2]});
    }
    return WriteFloats(writer, floats.data(), floats.size());
}

} // namespace

// Adds the mesh to the container: first the element arrays, then the components that refer to
// them, then the primitives that refer to the components. Each stage keeps the numbers the
// container gave out for the next one.
void cIndexedMeshBuilder::ProcessGeometryData(cIGeometryDataContainer* data) {
    if (data == nullptr) {
        return;
    }
    const bool componentTooLarge =
        std::any_of(mMeshComponentArray.begin(), mMeshComponentArray.end(),
                    [](const cMeshComponent& component) { return component.mNumVertices >= kIndexLimit; });
    // Checked before anything is added, so a mesh that is too large leaves the container as it
    // was. A count of 65535 passes and 65536 is refused.
    if (mPositionArray.size() >= kIndexLimit || mNormalArray.size() >= kIndexLimit ||
        mNumMaterialElements >= kIndexLimit || componentTooLarge) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("IndexedMeshBuilder", 2,
                        "The mesh of %zu positions, %zu normals and %u material elements does not fit 16-bit "
                        "indices and was not built.\n",
                        mPositionArray.size(), mNormalArray.size(), mNumMaterialElements);
        return;
    }

    // numElements is the size of the array that the values belong to, and byteCount covers the
    // values actually given. The two differ for sparse arrays, whose indices say which element
    // each value is for; without indices a null pointer and 0 are passed.
    const auto setData = [data](uint32_t array, size_t numElements, const void* bytes, size_t byteCount,
                                const std::vector<uint16_t>& indices) {
        data->SetElementArrayData(
            array, static_cast<uint32_t>(numElements), bytes, static_cast<uint32_t>(byteCount),
            indices.empty() ? nullptr : indices.data(), static_cast<uint32_t>(indices.size()));
    };
    const std::vector<uint16_t> none;
    // Positions, normals, texture channels 0 to 3, colour channels 0 and 1.
    std::vector<uint32_t> basicArrays;
    // Empty arrays are added too, so that the slots in basicArrays stay fixed and the components
    // below can find a channel by its number.
    const auto addBasic = [&](uint32_t identifier, uint32_t setIndex, tGDDataType type,
                              tGDElementClass elementClass, size_t numElements, const void* bytes,
                              size_t byteCount) {
        basicArrays.push_back(data->AddElementArray(identifier, setIndex, type, elementClass));
        setData(basicArrays.back(), numElements, bytes, byteCount, none);
    };
    addBasic(kPositionArrayID, 0, kGDVector3f, kGDPositionClass, mPositionArray.size(), mPositionArray.data(),
             mPositionArray.size() * 12);
    addBasic(kNormalArrayID, 0, kGDVector3f, kGDSurfaceClass, mNormalArray.size(), mNormalArray.data(),
             mNormalArray.size() * 12);
    for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
        const std::vector<tVector2>& array = mTexCoordArrays[c];
        addBasic(kTexCoordArrayID, c, kGDVector2f, kGDMaterialClass, array.size(), array.data(),
                 array.size() * 8);
    }
    for (uint32_t c = 0; c < kColorChannels; ++c) {
        const std::vector<uint32_t>& array = mColorArrays[c];
        addBasic(kColorArrayID, c, kGDUInt32, kGDMaterialClass, array.size(), array.data(), array.size() * 4);
    }
    std::vector<uint32_t> boneArrays;
    for (uint32_t b = 0; b < mBoneInfluencesArray.size(); ++b) {
        const cBoneInfluences& influences = mBoneInfluencesArray[b];
        // Indices and weights count as pairs, so a surplus in either list is left out.
        const size_t n = std::min(influences.mIndices.size(), influences.mWeights.size());
        boneArrays.push_back(data->AddElementArray(kBoneWeightArrayID, b, kGDFloat, kGDPositionClass));
        // A bone with 3 weights in a mesh of 100 positions is given as 100 elements, 12 bytes and
        // 3 indices.
        setData(boneArrays.back(), mPositionArray.size(), influences.mWeights.data(), n * 4,
                LowHalves(influences.mIndices, n));
    }
    std::vector<uint32_t> positionDeltaArrays;
    std::vector<uint32_t> normalDeltaArrays;
    // Each target adds one position array and one normal array under its own number t, even when
    // it moves nothing of that kind, so the set index matches the target's place among the
    // builder's targets.
    for (uint32_t t = 0; t < mMorphTargetArray.size(); ++t) {
        const cMorphTarget& target = mMorphTargetArray[t];
        const size_t p = std::min(target.mPositionIndices.size(), target.mPositionDeltas.size());
        positionDeltaArrays.push_back(
            data->AddElementArray(kMorphPositionDeltaArrayID, t, kGDVector3f, kGDPositionClass));
        setData(positionDeltaArrays.back(), mPositionArray.size(), target.mPositionDeltas.data(), p * 12,
                LowHalves(target.mPositionIndices, p));
        const size_t q = std::min(target.mNormalIndices.size(), target.mNormalDeltas.size());
        normalDeltaArrays.push_back(
            data->AddElementArray(kMorphNormalDeltaArrayID, t, kGDVector3f, kGDSurfaceClass));
        setData(normalDeltaArrays.back(), mNormalArray.size(), target.mNormalDeltas.data(), q * 12,
                LowHalves(target.mNormalIndices, q));
        data->AddMorphTargetInfo(target.mGroupName.c_str(), target.mChannelName.c_str());
    }

    // Arrays, components and primitives are addressed by the numbers the container answers, which are the
    // builder's own only in an empty container.
    std::vector<uint32_t> componentOf;
    for (const cMeshComponent& component : mMeshComponentArray) {
        const uint32_t m = data->AddMeshComponent();
        // The position in componentOf is the builder's component number, the value the
        // container's.
        componentOf.push_back(m);
        data->SetMeshComponentNumVertices(m, component.mNumVertices);
        data->AddVertexFormatComponent(m, basicArrays[0]);
        const uint32_t flags = component.mFlags;
        if ((flags & kHasNormals) != 0) {
            data->AddVertexFormatComponent(m, basicArrays[1]);
        }
        for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
            // The channel flags are neighbouring bits, so shifting the first one by c tests
            // channel c.
            if ((flags & (kHasTexCoord0 << c)) != 0) {
                data->AddVertexFormatComponent(m, basicArrays[2 + c]);
            }
        }
        for (uint32_t c = 0; c < kColorChannels; ++c) {
            if ((flags & (kHasColor0 << c)) != 0) {
                data->AddVertexFormatComponent(m, basicArrays[2 + kTexCoordChannels + c]);
            }
        }
        // A component with the flag gets the arrays of every bone or target, not just of those
        // that touch its own wedges.
        const auto addAll = [data, m](const std::vector<uint32_t>& arrays, bool wanted) {
            for (uint32_t array : arrays) {
                if (wanted) {
                    data->AddVertexFormatComponent(m, array);
                }
            }
        };
        addAll(boneArrays, (flags & kSkinned) != 0);
        addAll(positionDeltaArrays, (flags & kPositionsMorph) != 0);
        addAll(normalDeltaArrays, (flags & kNormalsMorph) != 0);
        // An empty list means the component lacks that class, and nothing is set for it.
        const auto setClass = [data, m](tGDElementClass elementClass, const std::vector<int32_t>& list) {
            if (!list.empty()) {
                const std::vector<uint16_t> halves = LowHalves(list, list.size());
                data->SetVertexElementIndices(m, elementClass, halves.data(),
                                              static_cast<uint32_t>(halves.size()));
            }
        };
        setClass(kGDPositionClass, component.mPositionIndices);
        setClass(kGDSurfaceClass, component.mNormalIndices);
        setClass(kGDMaterialClass, component.mMaterialIndices);
    }

    // Primitives already in the container are counted in, since the new ones come on top of them.
    // The number may turn out too high, as some primitives can be skipped below.
    data->ReservePrimitives(static_cast<uint32_t>(mPrimitiveArray.size()) + data->NumPrimitives());
    for (const cPrimitive& primitive : mPrimitiveArray) {
        // Only a block read from outside holds a primitive that names nothing or reaches past its triangles.
        if (primitive.mMeshComponent < 0 ||
            static_cast<size_t>(primitive.mMeshComponent) >= componentOf.size()) {
            continue;
        }
        const std::vector<int32_t>& triangles =
            mMeshComponentArray[primitive.mMeshComponent].mTriangleIndices;
        // The same rule as RangeFits; it keeps the iterators taken from this list below inside it.
        if (primitive.mFirstIndex < 0 || primitive.mEndIndex < primitive.mFirstIndex ||
            static_cast<size_t>(primitive.mEndIndex) > triangles.size()) {
            continue;
        }
        // A primitive without a valid subset is still drawn, under an empty name.
        const bool named =
            primitive.mSubset >= 0 && static_cast<size_t>(primitive.mSubset) < mSubsetArray.size();
        const uint32_t k =
            data->AddPrimitive(kGDTriangleList, named ? mSubsetArray[primitive.mSubset].c_str() : "",
                               componentOf[primitive.mMeshComponent], -1);
        // Narrows each wedge number to 16 bits. Numbers below the component's wedge count fit,
        // because that count was checked at the start.
        std::vector<uint16_t> indices(triangles.begin() + primitive.mFirstIndex,
                                      triangles.begin() + primitive.mEndIndex);
        data->SetPrimitiveVertexIndices(k, indices.data(), static_cast<uint32_t>(indices.size()));
    }
    // Added in the order of the builder's list.
    for (const nVXCompGeom::cOrthogonalTransform& transform : mPoseTransformArray) {
        data->AddPoseTransform(transform);
    }
}

// ReadFrom gets this version back and takes other paths below 9 and below 10, so a change of the
// stored layout needs a new version and a branch there.
cVXPersistTypeInfo cIndexedMeshBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cIndexedMeshBuilder")), kCLSID, kVersion};
}

// Each step is joined to ok, so after the first failed write nothing more is written, although the
// loops still run to their end. The mesh itself is not changed; colours are rotated in a copy.
bool cIndexedMeshBuilder::WriteTo(cIVXPersistWriter* writer) const {
    bool ok = writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer);
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mPositionArray.size())) &&
         WriteVectors3(writer, mPositionArray);
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mNormalArray.size())) &&
         WriteVectors3(writer, mNormalArray);
    // The count is in coordinates, while twice as many floats follow.
    for (const std::vector<tVector2>& array : mTexCoordArrays) {
        std::vector<float> floats;
        for (const tVector2& coordinate : array) {
            floats.insert(floats.end(), {coordinate[0], coordinate[1]});
        }
        ok = ok && writer->SWriteUint32(static_cast<uint32_t>(array.size())) &&
             WriteFloats(writer, floats.data(), floats.size());
    }
    for (const std::vector<uint32_t>& array : mColorArrays) {
        std::vector<uint32_t> words(array.size());
        // Stored with the bytes rotated; ReadFields turns them back.
        std::transform(array.begin(), array.end(), words.begin(), RotateRight8);
        ok = ok && writer->SWriteUint32(static_cast<uint32_t>(words.size())) &&
             (words.empty() || writer->SWriteUint32Array(words.data(), static_cast<uint32_t>(words.size())));
    }
    ok = ok && writer->SWriteUint32(mNumMaterialElements) &&
         writer->SWriteUint32(static_cast<uint32_t>(mBoneInfluencesArray.size()));
    // The influences of all bones come first and the poses follow as a block of their own, not
    // bone by bone.
    for (const cBoneInfluences& influences : mBoneInfluencesArray) {
        const size_t n = std::min(influences.mIndices.size(), influences.mWeights.size());
        ok = ok && writer->SWriteUint32(static_cast<uint32_t>(n)) &&
             WriteIndices(writer, influences.mIndices, n) &&
             WriteFloats(writer, influences.mWeights.data(), n);
    }
    // The poses have no count of their own: the reader expects one per bone, so
    // mPoseTransformArray must hold at least as many entries as there are bones.
    for (size_t b = 0; b < mBoneInfluencesArray.size(); ++b) {
        const nVXCompGeom::cOrthogonalTransform& pose = mPoseTransformArray[b];
        // Four rotation numbers, then three of translation: 7 floats, the 28 bytes the reader
        // expects from version 9 on.
        const float rotation[4] = {pose.Rotation()[0], pose.Rotation()[1], pose.Rotation()[2],
                                   pose.Rotation()[3]};
        const float translation[3] = {pose.Translation()[0], pose.Translation()[1], pose.Translation()[2]};
        ok = ok && WriteFloats(writer, rotation, 4) && WriteFloats(writer, translation, 3);
    }
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mMorphTargetArray.size()));
    for (const cMorphTarget& target : mMorphTargetArray) {
        // Both lists of a pair are cut to the shorter length, so the single count written holds
        // for indices and deltas alike.
        const size_t p = std::min(target.mPositionIndices.size(), target.mPositionDeltas.size());
        const size_t q = std::min(target.mNormalIndices.size(), target.mNormalDeltas.size());
        ok = ok && writer->SWriteString(target.mGroupName.c_str()) &&
             writer->SWriteString(target.mChannelName.c_str());
        ok = ok && writer->SWriteUint32(static_cast<uint32_t>(p)) &&
             WriteIndices(writer, target.mPositionIndices, p) &&
             WriteVectors3(writer, std::vector<tVector3>(target.mPositionDeltas.begin(),
                                                         target.mPositionDeltas.begin() +
                                                             static_cast<std::ptrdiff_t>(p)));
        ok = ok && writer->SWriteUint32(static_cast<uint32_t>(q)) &&
             WriteIndices(writer, target.mNormalIndices, q) &&
             WriteVectors3(writer, std::vector<tVector3>(target.mNormalDeltas.begin(),
                                                         target.mNormalDeltas.begin() +
                                                             static_cast<std::ptrdiff_t>(q)));
    }
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mMeshComponentArray.size()));
    for (const cMeshComponent& component : mMeshComponentArray) {
        // Bits outside kFormatBits are not stored, and the reader masks them again. The wedge
        // count serves as the count of the position list as well, while the other three lists
        // carry their own, since they may be empty.
        ok = ok && writer->SWriteUint32(component.mFlags & kFormatBits) &&
             writer->SWriteUint32(component.mNumVertices) &&
             WriteIndices(writer, component.mPositionIndices, component.mNumVertices) &&
             WriteCountedIndices(writer, component.mNormalIndices) &&
             WriteCountedIndices(writer, component.mMaterialIndices) &&
             WriteCountedIndices(writer, component.mTriangleIndices);
    }
    std::vector<int32_t> primitives;
    // Flattened to four numbers per primitive, in the order ReadFields unpacks them; the count
    // written below is in primitives, not in numbers.
    for (const cPrimitive& primitive : mPrimitiveArray) {
        primitives.insert(primitives.end(), {primitive.mSubset, primitive.mMeshComponent,
                                             primitive.mFirstIndex, primitive.mEndIndex});
    }
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mPrimitiveArray.size())) &&
         WriteIndices(writer, primitives, primitives.size());
    ok = ok && writer->SWriteUint32(static_cast<uint32_t>(mSubsetArray.size()));
    for (const std::string& name : mSubsetArray) {
        ok = ok && writer->SWriteString(name.c_str());
    }
    return ok;
}

// Restores what WriteTo stored: the type info first, then the base class's part, then the fields
// of this class. On success the derived data are built again; on failure nothing that was read is
// kept.
bool cIndexedMeshBuilder::ReadFrom(cIVXPersistReader* reader) {
    // Must be read first, both because it stands first in the block and because the layout of the
    // poses depends on it.
    const uint32_t version = reader->ReadTypeInfo().version;
    if (cGeometryBuilder::ReadFrom(reader) && ReadFields(reader, version)) {
        // The map from name to subset number is not stored, so it is rebuilt from the names just
        // read.
        mSubsetIndexMap.clear();
        for (size_t s = 0; s < mSubsetArray.size(); ++s) {
            mSubsetIndexMap.emplace(mSubsetArray[s], static_cast<int32_t>(s));
        }
        // For these versions the skin and morph bits are worked out from the influences and deltas
        // just read, and added to the flags that were stored.
        if (version < 10) {
            UpdateVertexFormatFlags();
        }
        return true;
    }
    // A failure can come halfway through, with some lists filled and others not, so the partial
    // mesh is cleared away.
    ClearData();
    MarkFirstElements();
    return false;
}

// Reads the fields in the order WriteTo writes them and stops at the first failure, leaving
// half-filled lists for ReadFrom to clear. Counts are checked against the bytes left, but indices
// are not checked against the lists they point into.
bool cIndexedMeshBuilder::ReadFields(cIVXPersistReader* reader, uint32_t version) {
    cBlockReader in(reader);
    uint32_t count = 0;
    // A vector is three floats, 12 bytes.
    if (!in.Count(count, 12) || !in.Vectors3(mPositionArray, count) || !in.Count(count, 12) ||
        !in.Vectors3(mNormalArray, count)) {
        return false;
    }
    for (std::vector<tVector2>& array : mTexCoordArrays) {
        std::vector<float> floats;
        // Two floats per coordinate make 8 bytes; the doubled number is computed in 64 bits.
        if (!in.Count(count, 8) || !in.Floats(floats, uint64_t{count} * 2)) {
            return false;
        }
        array.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            array[i] = tVector2(floats[2 * i], floats[2 * i + 1]);
        }
    }
    for (std::vector<uint32_t>& array : mColorArrays) {
        if (!in.Count(count, 4) || !in.Words(array, count)) {
            return false;
        }
        std::transform(array.begin(), array.end(), array.begin(), RotateLeft8);
    }
    // A failed read shows up at the next Count, which fails as well.
    mNumMaterialElements = in.Word();

    // Each bone holds at least its influence count and its pose.
    // The records grow as they are read: when the stream is no record, its counts cannot be checked
    // beforehand.
    const uint32_t poseBytes = version >= 9 ? 28 : 52;
    uint32_t bones = 0;
    // From version 9 on a pose is 7 floats, 28 bytes. Before that it is one word, nine matrix
    // numbers and three of translation, 52 bytes. With its influence count a bone therefore takes
    // at least 32 or 56 bytes.
    if (!in.Count(bones, 4 + poseBytes)) {
        return false;
    }
    // The loops append, so entries from before the read have to go first.
    mBoneInfluencesArray.clear();
    mPoseTransformArray.clear();
    for (uint32_t b = 0; b < bones; ++b) {
        cBoneInfluences& influences = mBoneInfluencesArray.emplace_back();
        // Each influence takes 8 bytes, four for the index and four for the weight; the block
        // holds all indices before the weights.
        if (!in.Count(count, 8) || !in.Indices(influences.mIndices, count) ||
            !in.Floats(influences.mWeights, count)) {
            return false;
        }
    }
    for (uint32_t b = 0; b < bones; ++b) {
        nVXCompGeom::cOrthogonalTransform& pose = mPoseTransformArray.emplace_back();
        std::vector<float> values;
        if (version >= 9) {
            if (!in.Floats(values, 7)) {
                return false;
            }
            // The block has the rotation before the translation, while the constructor takes them
            // the other way round.
            pose = nVXCompGeom::cOrthogonalTransform(tVector3(values[4], values[5], values[6]),
                                                     nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(
                                                         values[0], values[1], values[2], values[3])));
            continue;
        }
        // The older layout has a word in front of the matrix. Its value is not used, but it must
        // be read to reach the numbers behind it.
        in.Word();
        if (!in.Floats(values, 9)) {
            return false;
        }
        // The nine numbers are the matrix in storage order, which is the element order of a basis that
        // points multiply from the left.
        nVXNumerics::cSqMatrix3f rotation;
        std::copy_n(values.begin(), 9, rotation.Elements());
        // Read in separate statements because the order in which function arguments are evaluated
        // is not fixed, and the three would then come from the stream in an uncertain order.
        const float x = in.Float();
        const float y = in.Float();
        const float z = in.Float();
        pose =
            nVXCompGeom::cOrthogonalTransform(tVector3(x, y, z), nVXNumerics::MatrixToQuaternion(rotation));
    }
    // Word and Float in the older layout give no answer of their own, so their failures are
    // collected here.
    if (in.Failed()) {
        return false;
    }

    // Each target holds at least two one-byte names and two counts.
    if (!in.Count(count, 10)) {
        return false;
    }
    mMorphTargetArray.clear();
    // The number of targets is copied because count is used again inside the loop for the lengths
    // of the lists.
    for (uint32_t targets = count; mMorphTargetArray.size() < targets;) {
        cMorphTarget& target = mMorphTargetArray.emplace_back();
        // An index of 4 bytes and a delta of 12 make 16 bytes per moved position, and likewise per
        // moved normal.
        if (!in.Text(target.mGroupName) || !in.Text(target.mChannelName) || !in.Count(count, 16) ||
            !in.Indices(target.mPositionIndices, count) || !in.Vectors3(target.mPositionDeltas, count) ||
            !in.Count(count, 16) || !in.Indices(target.mNormalIndices, count) ||
            !in.Vectors3(target.mNormalDeltas, count)) {
            return false;
        }
    }

    // Each component holds at least its flags, its wedge count and three list counts.
    if (!in.Count(count, 20)) {
        return false;
    }
    mMeshComponentArray.clear();
    for (uint32_t components = count; mMeshComponentArray.size() < components;) {
        cMeshComponent& component = mMeshComponentArray.emplace_back();
        // Bits that do not belong to the stored format are dropped, even if the block contains
        // them.
        component.mFlags = in.Word() & kFormatBits;
        // Here the count goes straight into the component, and the position list is read to
        // exactly that length. The normal and material lists may have other lengths, which
        // CompactWedges checks before it relies on them.
        if (!in.Count(component.mNumVertices, 4) ||
            !in.Indices(component.mPositionIndices, component.mNumVertices) ||
            !in.CountedIndices(component.mNormalIndices) || !in.CountedIndices(component.mMaterialIndices) ||
            !in.CountedIndices(component.mTriangleIndices)) {
            return false;
        }
    }

    std::vector<int32_t> primitives;
    // Four numbers of 4 bytes per primitive. They are taken as they come; CompactSubsets and
    // ProcessGeometryData test the ranges before using them.
    if (!in.Count(count, 16) || !in.Indices(primitives, uint64_t{count} * 4)) {
        return false;
    }
    mPrimitiveArray.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
        mPrimitiveArray[k] = {primitives[4 * k], primitives[4 * k + 1], primitives[4 * k + 2],
                              primitives[4 * k + 3]};
    }
    // A name takes at least one byte.
    if (!in.Count(count, 1)) {
        return false;
    }
    mSubsetArray.clear();
    // The limit is a copy, while the growing list itself serves as the counter.
    for (uint32_t subsets = count; mSubsetArray.size() < subsets;) {
        if (!in.Text(mSubsetArray.emplace_back())) {
            return false;
        }
    }
    // The last word on the whole block, so an error the stream has recorded by now still makes the
    // read fail.
    return !in.Failed();
}

} // namespace nVXSceneGraph
