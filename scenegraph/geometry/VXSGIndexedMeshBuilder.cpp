/*
 * Collects a mesh between Begin and End and turns its polygons into indexed triangle lists. Begin
 * notes the current size of each array, so a caller's indices count from the elements added since;
 * the Add methods store transformed data and gather the index lists of one open polygon.
 * EndPolygon checks those lists, files the corners under the mesh component whose format matches
 * and extends or opens a primitive for the current subset. End closes the last primitive, merges
 * and compacts the result and then sends the build notification.
 */
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"

#include <algorithm>
#include <cmath>

#include "event/VXEventHeader.h"
#include "numerics/VXSqMatrix.h"
#include "system/KJStd.h"
#include "text/VXPropertySet.h"

namespace nVXSceneGraph {

namespace {

// Debug output with file and line, shown only at a debug level of 1 or more.
constexpr cKJStd::tMessageType kDebugMessageType = 7;

// Maps a colour component to a byte by 256 steps with both ends clamped: 0.5 gives 128, 1.0 would
// give 256 and becomes 255, and negative values give 0.
uint32_t PackComponent(float component) {
    const float scaled = component * 256.0f;
    // Also catches NaN.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    if (scaled >= 255.0f) {
        return 255;
    }
    return static_cast<uint32_t>(std::lround(scaled));
}

// Red lands in the highest byte and alpha in the lowest: red 1, green 0.5, blue 0, alpha 1 packs
// to 0xFF8000FF.
uint32_t PackColor(const nVXGraphic4::cColorARGB& color) {
    return PackComponent(color.r) << 24 | PackComponent(color.g) << 16 | PackComponent(color.b) << 8 |
           PackComponent(color.a);
}

// Gives 0 rather than a wrapped count when the array has become shorter than it was at the mark.
uint32_t SizeSince(size_t size, uint32_t first) {
    return size > first ? static_cast<uint32_t>(size - first) : 0;
}

// A polygon's list of a kind other than positions holds no entry, one (shared by all corners) or one per
// corner, and each index names an element of the array.
bool ListIsValid(const std::vector<int32_t>& list, size_t corners, uint32_t first, size_t arraySize) {
    if (list.empty()) {
        return true;
    }
    if (list.size() != 1 && list.size() != corners) {
        return false;
    }
    for (int32_t index : list) {
        // Summed in 64 bits so that a negative index or a large one cannot wrap into range. A
        // negative index may reach back to data kept from before Begin: with first 4, index -1
        // names element 3.
        const int64_t absolute = int64_t{first} + index;
        if (absolute < 0 || absolute >= static_cast<int64_t>(arraySize)) {
            return false;
        }
    }
    return true;
}

// The corner's entry of a list of one entry or one per corner.
int32_t CornerIndex(const std::vector<int32_t>& list, size_t corner, uint32_t first) {
    // Does no range check and needs a list that is not empty; EndPolygon calls it after
    // PolygonIsValid and skips empty lists.
    return static_cast<int32_t>(first) + (list.size() == 1 ? list[0] : list[corner]);
}

void AppendWithOffset(std::vector<int32_t>& list, uint32_t count, const int32_t* indices, int32_t offset) {
    if (indices == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // Wrapping, as the 32-bit sum would on the caller's side; the polygon check refuses the result.
        list.push_back(
            static_cast<int32_t>(static_cast<uint32_t>(indices[i]) + static_cast<uint32_t>(offset)));
    }
}

} // namespace

// Two wedges (corners of a component) can be merged when they agree in position, normal and
// material element. An empty list means the component has no such data, so it cannot tell wedges
// apart. The material index stands for all texture coordinates and colours together.
bool cIndexedMeshBuilder::cMeshComponent::WedgesMatch(uint32_t a, uint32_t b) const {
    if (mPositionIndices[a] != mPositionIndices[b]) {
        return false;
    }
    if (!mNormalIndices.empty() && mNormalIndices[a] != mNormalIndices[b]) {
        return false;
    }
    return mMaterialIndices.empty() || mMaterialIndices[a] == mMaterialIndices[b];
}

bool cIndexedMeshBuilder::cLessNoCase::operator()(const std::string& left, const std::string& right) const {
    return VXPropertyKeyLessNoCase(left.c_str(), right.c_str());
}

// The identity in row order, so normals pass unchanged until SetVertexTransform is called.
cIndexedMeshBuilder::cIndexedMeshBuilder() : mNormalTransform{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

bool cIndexedMeshBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIIndexedMeshBuilder::kIID) {
        *out = static_cast<cIIndexedMeshBuilder*>(this);
        // The caller receives its own reference and has to release it.
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

// Leaves the first-element marks alone, so MarkFirstElements has to follow, as it does in Begin.
void cIndexedMeshBuilder::ClearData() {
    mPositionArray.clear();
    mNormalArray.clear();
    for (auto& array : mTexCoordArrays) {
        array.clear();
    }
    for (auto& array : mColorArrays) {
        array.clear();
    }
    mNumMaterialElements = 0;
    mPoseTransformArray.clear();
    mBoneInfluencesArray.clear();
    mMorphTargetArray.clear();
    mMeshComponentArray.clear();
    mPrimitiveArray.clear();
    mSubsetArray.clear();
    mSubsetIndexMap.clear();
}

// Remembers where the new data starts. With 100 positions kept, a caller's position index 3 means
// element 103. Setting the last subset and component to -1 makes the first polygon open a
// primitive of its own.
void cIndexedMeshBuilder::MarkFirstElements() {
    mFirstMeshComponent = static_cast<uint32_t>(mMeshComponentArray.size());
    mFirstPosition = static_cast<uint32_t>(mPositionArray.size());
    mFirstNormal = static_cast<uint32_t>(mNormalArray.size());
    for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
        mFirstTexCoord[c] = static_cast<uint32_t>(mTexCoordArrays[c].size());
    }
    for (uint32_t c = 0; c < kColorChannels; ++c) {
        mFirstColor[c] = static_cast<uint32_t>(mColorArrays[c].size());
    }
    mNumMaterialElements = 0;
    mLastSubset = -1;
    mLastMeshComponent = -1;
}

void cIndexedMeshBuilder::Begin(bool keepData) {
    if (!keepData) {
        ClearData();
    } else {
        // Since the last End the texture and colour arrays hold one entry per material element, so each
        // channel a component has is indexed by its material indices again.
        for (cMeshComponent& component : mMeshComponentArray) {
            component.mFlags &= ~kDeformationBits;
            for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
                if ((component.mFlags & (kHasTexCoord0 << c)) != 0) {
                    component.mTexCoordIndices[c] = component.mMaterialIndices;
                }
            }
            for (uint32_t c = 0; c < kColorChannels; ++c) {
                if ((component.mFlags & (kHasColor0 << c)) != 0) {
                    component.mColorIndices[c] = component.mMaterialIndices;
                }
            }
            // Cleared after both loops, since they copy from it.
            component.mMaterialIndices.clear();
        }
    }
    MarkFirstElements();
    mInBegin = true;
}

// Writes the end of the newest primitive as the current length of its component's triangle list.
// It must therefore run before triangles of another primitive are added to that component; with no
// primitive open it does nothing.
void cIndexedMeshBuilder::CloseOpenPrimitive() {
    if (mLastMeshComponent < 0 || mPrimitiveArray.empty() ||
        static_cast<size_t>(mLastMeshComponent) >= mMeshComponentArray.size()) {
        return;
    }
    mPrimitiveArray.back().mEndIndex =
        static_cast<int32_t>(mMeshComponentArray[mLastMeshComponent].mTriangleIndices.size());
}

// The order matters. The open primitive is closed while the component numbers are still the ones
// it was opened with, and material elements are combined before wedges are compacted, because
// WedgesMatch compares material indices. The notification goes last, so listeners find finished
// data.
void cIndexedMeshBuilder::End() {
    CloseOpenPrimitive();
    CombineMaterialElements();
    CompactWedges();
    UpdateVertexFormatFlags();
    CompactMeshComponents();
    CompactSubsets();
    DropEmptyMeshComponents();
    // The components were renumbered: a polygon ended after End opens a new primitive.
    mLastSubset = -1;
    mLastMeshComponent = -1;
    mInBegin = false;
    const nVXEvent::cNullEvent body;
    SendNotification(nVXEvent::nAttributes::kBuildGeometry.id, 0, body);
}

// Affects what is added afterwards; positions and normals already stored stay as they are. A
// uniform scale of 2 gives a normal matrix of 0.5 on the diagonal, which is why users of
// TransformNormal have to deal with length themselves.
void cIndexedMeshBuilder::SetVertexTransform(const nVXCompGeom::cAffineTransform& transform) {
    mVertexTransform = transform;
    // Points map as p x basis, so a normal maps as the inverse basis times the normal.
    const nVXNumerics::cSqMatrix3f inverse = nVXNumerics::Inverse(transform.Basis());
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            mNormalTransform[row * 3 + column] = inverse(row, column);
        }
    }
}

// The matrix times the normal as a column, without normalising the result.
cIndexedMeshBuilder::tVector3 cIndexedMeshBuilder::TransformNormal(const tVector3& normal) const {
    tVector3 result;
    for (int row = 0; row < 3; ++row) {
        result[row] = mNormalTransform[row * 3] * normal[0] + mNormalTransform[row * 3 + 1] * normal[1] +
                      mNormalTransform[row * 3 + 2] * normal[2];
    }
    return result;
}

namespace {

// Room for `count` more values. Growing to exactly the new size at every call would copy the whole array
// each time a mesh is fed one value at a time; the capacity at least doubles instead.
template <typename tArray> void ReserveMore(tArray& array, size_t count) {
    // When 100 values fill a capacity of 100, adding one more reserves 200, while adding 150
    // reserves 250.
    const size_t needed = array.size() + count;
    if (needed > array.capacity()) {
        array.reserve(std::max(needed, 2 * array.capacity()));
    }
}

} // namespace

void cIndexedMeshBuilder::AddPositions(uint32_t count, const tVector3* points) {
    if (points == nullptr) {
        return;
    }
    ReserveMore(mPositionArray, count);
    for (uint32_t i = 0; i < count; ++i) {
        tVector3 transformed;
        // Positions take the translation part too, unlike the deltas in
        // AddMorphTargetPositionDelta.
        mVertexTransform.ImplTransformH1(transformed, points[i]);
        mPositionArray.push_back(transformed);
    }
}

void cIndexedMeshBuilder::AddNormals(uint32_t count, const tVector3* normals) {
    if (normals == nullptr) {
        return;
    }
    ReserveMore(mNormalArray, count);
    for (uint32_t i = 0; i < count; ++i) {
        tVector3 transformed = TransformNormal(normals[i]);
        const float length = nVXNumerics::Magnitude(transformed);
        // A zero normal has no direction to keep; dividing would store NaNs.
        if (length > 0.0f) {
            transformed /= length;
        }
        mNormalArray.push_back(transformed);
    }
}

// Coordinates are stored as given, without a transform; a channel outside the range is ignored.
void cIndexedMeshBuilder::AddTexCoords(uint32_t count, const tVector2* coordinates, uint32_t channel) {
    if (coordinates == nullptr || channel >= kTexCoordChannels) {
        return;
    }
    mTexCoordArrays[channel].insert(mTexCoordArrays[channel].end(), coordinates, coordinates + count);
}

void cIndexedMeshBuilder::AddColors(uint32_t count, const nVXGraphic4::cColorARGB* colors, uint32_t channel) {
    if (colors == nullptr || channel >= kColorChannels) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        mColorArrays[channel].push_back(PackColor(colors[i]));
    }
}

// Keeps both arrays the same length. It has to come before SetPoseTransform and AddBoneInfluences,
// which ignore bones beyond the count. Bones below the new count keep their data; shrinking drops
// the rest.
void cIndexedMeshBuilder::SetNumPoseTransforms(uint32_t count) {
    mBoneInfluencesArray.resize(count);
    mPoseTransformArray.resize(count);
}

void cIndexedMeshBuilder::SetPoseTransform(uint32_t bone,
                                           const nVXCompGeom::cOrthogonalTransform& transform) {
    if (bone < mPoseTransformArray.size()) {
        mPoseTransformArray[bone] = transform;
    }
}

void cIndexedMeshBuilder::AddBoneInfluences(uint32_t bone, uint32_t count, const int32_t* vertices,
                                            const float* weights) {
    if (bone >= mBoneInfluencesArray.size() || vertices == nullptr || weights == nullptr) {
        return;
    }
    cBoneInfluences& influences = mBoneInfluencesArray[bone];
    // Vertex numbers count from the positions added since Begin, so the mark is added here: vertex
    // 2 with 100 earlier positions is stored as 102. Indices and weights are parallel lists that
    // must grow by the same amount.
    AppendWithOffset(influences.mIndices, count, vertices, static_cast<int32_t>(mFirstPosition));
    influences.mWeights.insert(influences.mWeights.end(), weights, weights + count);
}

// Sets how many targets the other morph methods accept; they ignore target numbers beyond it.
void cIndexedMeshBuilder::SetNumMorphTargets(uint32_t count) {
    mMorphTargetArray.resize(count);
}

void cIndexedMeshBuilder::SetMorphTargetName(uint32_t target, const char* groupName,
                                             const char* channelName) {
    if (target >= mMorphTargetArray.size()) {
        return;
    }
    mMorphTargetArray[target].mGroupName = groupName != nullptr ? groupName : "";
    mMorphTargetArray[target].mChannelName = channelName != nullptr ? channelName : "";
}

// Point i is the moved place of vertex i since Begin. Entries are added to those the target
// already has.
void cIndexedMeshBuilder::AddMorphTargetPositions(uint32_t target, uint32_t count, const tVector3* points) {
    if (points == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        AddMorphTargetPosition(target, static_cast<int32_t>(i), points[i]);
    }
}

void cIndexedMeshBuilder::AddMorphTargetNormals(uint32_t target, uint32_t count, const tVector3* normals) {
    if (normals == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        AddMorphTargetNormal(target, static_cast<int32_t>(i), normals[i]);
    }
}

// Stores the difference between the moved point and the vertex, both transformed. The positions
// must have been added first, under the same vertex transform, or the delta would contain the
// change of transform as well. With no transform, a vertex at (1, 0, 0) and a target point at (1,
// 2, 0) give (0, 2, 0).
void cIndexedMeshBuilder::AddMorphTargetPosition(uint32_t target, int32_t vertex, const tVector3& point) {
    const int64_t index = int64_t{mFirstPosition} + vertex;
    // A delta needs the position it starts from.
    if (target >= mMorphTargetArray.size() || index < 0 ||
        index >= static_cast<int64_t>(mPositionArray.size())) {
        return;
    }
    tVector3 moved;
    mVertexTransform.ImplTransformH1(moved, point);
    cMorphTarget& morph = mMorphTargetArray[target];
    morph.mPositionIndices.push_back(static_cast<int32_t>(index));
    morph.mPositionDeltas.push_back(moved - mPositionArray[index]);
}

// The target normal is brought to unit length like the stored one in AddNormals, so the delta is
// the difference of two directions without any scale in it.
void cIndexedMeshBuilder::AddMorphTargetNormal(uint32_t target, int32_t vertex, const tVector3& normal) {
    const int64_t index = int64_t{mFirstNormal} + vertex;
    if (target >= mMorphTargetArray.size() || index < 0 ||
        index >= static_cast<int64_t>(mNormalArray.size())) {
        return;
    }
    tVector3 moved = TransformNormal(normal);
    const float length = nVXNumerics::Magnitude(moved);
    if (length > 0.0f) {
        moved /= length;
    }
    cMorphTarget& morph = mMorphTargetArray[target];
    morph.mNormalIndices.push_back(static_cast<int32_t>(index));
    morph.mNormalDeltas.push_back(moved - mNormalArray[index]);
}

// Replaces the target's position deltas, whereas AddMorphTargetPositions adds to them. Null
// arguments leave the old ones in place.
void cIndexedMeshBuilder::AddMorphTargetPositionDeltas(uint32_t target, uint32_t count,
                                                       const tVector3* deltas, const int32_t* vertices) {
    if (target >= mMorphTargetArray.size() || deltas == nullptr || vertices == nullptr) {
        return;
    }
    cMorphTarget& morph = mMorphTargetArray[target];
    morph.mPositionIndices.clear();
    morph.mPositionDeltas.clear();
    for (uint32_t i = 0; i < count; ++i) {
        AddMorphTargetPositionDelta(target, vertices[i], deltas[i]);
    }
}

// Replaces the target's normal deltas, then takes the scale of the normal transform back out of
// each new one.
void cIndexedMeshBuilder::AddMorphTargetNormalDeltas(uint32_t target, uint32_t count, const tVector3* deltas,
                                                     const int32_t* vertices) {
    if (target >= mMorphTargetArray.size() || deltas == nullptr || vertices == nullptr) {
        return;
    }
    cMorphTarget& morph = mMorphTargetArray[target];
    morph.mNormalIndices.clear();
    morph.mNormalDeltas.clear();
    // Deltas keep the scale a unit normal has; the normal transform of a uniform scale s shrinks them by s.
    const float scale =
        std::sqrt(mNormalTransform[0] * mNormalTransform[0] + mNormalTransform[3] * mNormalTransform[3] +
                  mNormalTransform[6] * mNormalTransform[6]);
    for (uint32_t i = 0; i < count; ++i) {
        AddMorphTargetNormalDelta(target, vertices[i], deltas[i]);
        // The target was checked at the top, so the call above has pushed an entry and back() is
        // the delta of this round. A zero scale is skipped to avoid dividing by it.
        if (scale > 0.0f) {
            morph.mNormalDeltas.back() /= scale;
        }
    }
}

void cIndexedMeshBuilder::AddMorphTargetPositionDelta(uint32_t target, int32_t vertex,
                                                      const tVector3& delta) {
    if (target >= mMorphTargetArray.size()) {
        return;
    }
    tVector3 moved;
    // A delta is a direction, so it takes the basis of the transform but not its translation; a
    // translated mesh keeps its deltas unchanged.
    mVertexTransform.ImplTransformH0(moved, delta);
    cMorphTarget& morph = mMorphTargetArray[target];
    morph.mPositionIndices.push_back(static_cast<int32_t>(mFirstPosition + static_cast<uint32_t>(vertex)));
    morph.mPositionDeltas.push_back(moved);
}

void cIndexedMeshBuilder::AddMorphTargetNormalDelta(uint32_t target, int32_t vertex, const tVector3& delta) {
    if (target >= mMorphTargetArray.size()) {
        return;
    }
    cMorphTarget& morph = mMorphTargetArray[target];
    morph.mNormalIndices.push_back(static_cast<int32_t>(mFirstNormal + static_cast<uint32_t>(vertex)));
    morph.mNormalDeltas.push_back(TransformNormal(delta));
}

// Gives a new name the next number and finds a known name's earlier one, so a caller may switch
// back and forth between subsets. A null name counts as the empty one. The current subset is read
// when a polygon ends, so it applies to the polygon still open.
void cIndexedMeshBuilder::SetSubset(const char* name) {
    const std::string key = name != nullptr ? name : "";
    const auto [entry, added] = mSubsetIndexMap.emplace(key, static_cast<int32_t>(mSubsetArray.size()));
    if (added) {
        mSubsetArray.push_back(key);
    }
    mCurrentSubset = entry->second;
}

// The caller's offset is added now and the mark of Begin later, in EndPolygon. The offset lets
// several batches of one mesh use indices that each start at 0.
void cIndexedMeshBuilder::AddPositionIndices(uint32_t count, const int32_t* indices, int32_t offset) {
    AppendWithOffset(mPolygonPositionIndices, count, indices, offset);
}

void cIndexedMeshBuilder::AddNormalIndices(uint32_t count, const int32_t* indices, int32_t offset) {
    AppendWithOffset(mPolygonNormalIndices, count, indices, offset);
}

void cIndexedMeshBuilder::AddTexCoordIndices(uint32_t count, const int32_t* indices, uint32_t channel,
                                             int32_t offset) {
    if (channel < kTexCoordChannels) {
        AppendWithOffset(mPolygonTexCoordIndices[channel], count, indices, offset);
    }
}

void cIndexedMeshBuilder::AddColorIndices(uint32_t count, const int32_t* indices, uint32_t channel,
                                          int32_t offset) {
    if (channel < kColorChannels) {
        AppendWithOffset(mPolygonColorIndices[channel], count, indices, offset);
    }
}

// Gives the same index list to each kind named in the mask. The shifts require the bits of the
// texture and colour channels to be adjacent and in channel order.
void cIndexedMeshBuilder::AddElementIndices(uint32_t elements, uint32_t count, const int32_t* indices,
                                            int32_t offset) {
    if ((elements & kPositionElement) != 0) {
        AddPositionIndices(count, indices, offset);
    }
    if ((elements & kNormalElement) != 0) {
        AddNormalIndices(count, indices, offset);
    }
    for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
        if ((elements & (kTexCoordElement0 << c)) != 0) {
            AddTexCoordIndices(count, indices, c, offset);
        }
    }
    for (uint32_t c = 0; c < kColorChannels; ++c) {
        if ((elements & (kColorElement0 << c)) != 0) {
            AddColorIndices(count, indices, c, offset);
        }
    }
}

// Counts since Begin. Read before a batch is added, it is the offset that batch's indices need.
uint32_t cIndexedMeshBuilder::NumPositions() const {
    return SizeSince(mPositionArray.size(), mFirstPosition);
}

uint32_t cIndexedMeshBuilder::NumNormals() const {
    return SizeSince(mNormalArray.size(), mFirstNormal);
}

uint32_t cIndexedMeshBuilder::NumTexCoords(uint32_t channel) const {
    return channel < kTexCoordChannels ? SizeSince(mTexCoordArrays[channel].size(), mFirstTexCoord[channel])
                                       : 0;
}

uint32_t cIndexedMeshBuilder::NumColors(uint32_t channel) const {
    return channel < kColorChannels ? SizeSince(mColorArrays[channel].size(), mFirstColor[channel]) : 0;
}

// The position list sets the number of corners and has no shared form, so each corner names its
// own position. The other lists are measured against that count. Nothing is changed here, which
// lets EndPolygon drop a bad polygon whole.
bool cIndexedMeshBuilder::PolygonIsValid() const {
    const size_t corners = mPolygonPositionIndices.size();
    for (int32_t index : mPolygonPositionIndices) {
        const int64_t absolute = int64_t{mFirstPosition} + index;
        if (absolute < 0 || absolute >= static_cast<int64_t>(mPositionArray.size())) {
            return false;
        }
    }
    bool valid = ListIsValid(mPolygonNormalIndices, corners, mFirstNormal, mNormalArray.size());
    for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
        valid = valid && ListIsValid(mPolygonTexCoordIndices[c], corners, mFirstTexCoord[c],
                                     mTexCoordArrays[c].size());
    }
    for (uint32_t c = 0; c < kColorChannels; ++c) {
        valid =
            valid && ListIsValid(mPolygonColorIndices[c], corners, mFirstColor[c], mColorArrays[c].size());
    }
    return valid;
}

// Runs after an accepted polygon and after a dropped one, so leftover indices cannot leak into the
// next.
void cIndexedMeshBuilder::ClearPolygon() {
    mPolygonPositionIndices.clear();
    mPolygonNormalIndices.clear();
    for (auto& list : mPolygonTexCoordIndices) {
        list.clear();
    }
    for (auto& list : mPolygonColorIndices) {
        list.clear();
    }
    mInPolygon = false;
}

// Turns the gathered lists into corners of one mesh component, then into triangles. The check
// comes first because everything after it indexes without testing.
void cIndexedMeshBuilder::EndPolygon() {
    if (!PolygonIsValid()) {
        cKJStd(kDebugMessageType, __FILE__, __LINE__)
            .VSprintf(
                "IndexedMeshBuilder: a polygon of %zu corners with an index list of another length or an "
                "index outside its array was dropped\n",
                mPolygonPositionIndices.size());
        ClearPolygon();
        return;
    }
    // One bit per kind of data supplied. A single entry shared by all corners counts as supplied,
    // so such a polygon goes with those that have one entry per corner.
    uint32_t format = mPolygonNormalIndices.empty() ? 0 : kHasNormals;
    for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
        format |= mPolygonTexCoordIndices[c].empty() ? 0 : kHasTexCoord0 << c;
    }
    for (uint32_t c = 0; c < kColorChannels; ++c) {
        format |= mPolygonColorIndices[c].empty() ? 0 : kHasColor0 << c;
    }

    // A block read since Begin may hold fewer components than there were.
    size_t chosen = std::min<size_t>(mFirstMeshComponent, mMeshComponentArray.size());
    // The search starts at the components opened since Begin, so new polygons do not join older
    // ones. An exact match of the format keeps a rule the corner loop relies on: each index list a
    // component uses has one entry per vertex, and the others stay empty.
    while (chosen < mMeshComponentArray.size() && mMeshComponentArray[chosen].mFlags != format) {
        ++chosen;
    }
    if (chosen == mMeshComponentArray.size()) {
        mMeshComponentArray.emplace_back().mFlags = format;
    }
    // Taken after the array may have grown, since growing could move the components and leave the
    // reference dangling.
    cMeshComponent& component = mMeshComponentArray[chosen];

    // The number of the polygon's first corner within the component, which the triangles below are
    // built from.
    const uint32_t first = component.mNumVertices;
    const size_t corners = mPolygonPositionIndices.size();
    for (size_t j = 0; j < corners; ++j) {
        // Indices become absolute here, and a shared entry is written out for each corner: a quad
        // with one normal stores that normal's index four times.
        component.mPositionIndices.push_back(CornerIndex(mPolygonPositionIndices, j, mFirstPosition));
        if (!mPolygonNormalIndices.empty()) {
            component.mNormalIndices.push_back(CornerIndex(mPolygonNormalIndices, j, mFirstNormal));
        }
        for (uint32_t c = 0; c < kTexCoordChannels; ++c) {
            if (!mPolygonTexCoordIndices[c].empty()) {
                component.mTexCoordIndices[c].push_back(
                    CornerIndex(mPolygonTexCoordIndices[c], j, mFirstTexCoord[c]));
            }
        }
        for (uint32_t c = 0; c < kColorChannels; ++c) {
            if (!mPolygonColorIndices[c].empty()) {
                component.mColorIndices[c].push_back(CornerIndex(mPolygonColorIndices[c], j, mFirstColor[c]));
            }
        }
    }
    component.mNumVertices = static_cast<uint32_t>(component.mPositionIndices.size());

    const auto componentNumber = static_cast<int32_t>(chosen);
    // A primitive is an unbroken run of triangles of one subset in one component. Two quads in one
    // subset followed by a triangle in another, all of one format, give the index ranges 0 to 12
    // and 12 to 15. The old run is closed before this polygon's triangles are added, so its end is
    // the new run's start.
    if (componentNumber != mLastMeshComponent || mCurrentSubset != mLastSubset) {
        CloseOpenPrimitive();
        // The end stays -1 while the primitive is open; CloseOpenPrimitive fills it in.
        mPrimitiveArray.push_back(
            {mCurrentSubset, componentNumber, static_cast<int32_t>(component.mTriangleIndices.size()), -1});
        mLastSubset = mCurrentSubset;
        mLastMeshComponent = componentNumber;
    }

    const auto o = static_cast<int32_t>(first);
    // A fan around the first corner, which suits convex polygons. A quad whose first vertex is 8
    // gives (8, 9, 10) and (8, 10, 11); n corners give n - 2 triangles, and fewer than three give
    // none.
    for (size_t j = 2; j < corners; ++j) {
        const auto corner = static_cast<int32_t>(j);
        component.mTriangleIndices.insert(component.mTriangleIndices.end(), {o, o + corner - 1, o + corner});
    }
    ClearPolygon();
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecIndexedMeshBuilder() {
    // Handed out through its cIGeometryBuilder side, the interface that a geometry node's
    // AddGeometryBuilder takes.
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nVXSceneGraph::cIndexedMeshBuilder());
}

uint32_t VXCOM_nVXSceneGraph_cIndexedMeshBuilderCLSID() {
    return nVXSceneGraph::cIndexedMeshBuilder::kCLSID;
}
