/*
 * Builds triangle-set shapes with search trees from a mesh's triangle lists, one for a rigid mesh
 * or one per bone for a skinned one. ProcessGeometryData first finds the strongest bone of each
 * position, then runs the same triangle walk twice over shared shape slots. The first walk meets
 * empty slots, so it only counts, and its end allocates the shapes; the second fills them and
 * builds the trees. Both walks must therefore see unchanged mesh data and settings. The subset
 * names and the setting that limits the walk to them are saved and read back in matching order.
 */
#include "scenegraph/geometry/VXSGBoundingVolumeBuilder.h"

#include <strings.h>

#include <algorithm>

#include "files/VXStream.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using nVXCompGeom::cITriangleSetShape;

constexpr uint32_t kPositionID = 0x5B830781;
// Array indices here are 16-bit, so no real one can equal this value.
constexpr uint32_t kNoArray = 0xFFFFFFFF;

// The sequence is taken by value and walked to its end; an exhausted one gives an empty vector.
template <typename Sequence> auto ToVector(Sequence sequence) {
    std::vector<typename Sequence::tResult> values;
    for (; !sequence.AtEnd(); sequence.Next()) {
        values.push_back(sequence.Current());
    }
    return values;
}

// The first array of the component's layout holding set-0 positions as three floats; kNoArray when none.
uint32_t PositionArray(const cIGeometryDataContainer* data, uint32_t component) {
    for (uint16_t array : ToVector(data->VertexFormatElementArrayIndices(component))) {
        const cGDElementArrayInfo info = data->ElementArrayInfo(array);
        if (array < data->NumElementArrays() && info.identifier == kPositionID && info.setIndex == 0 &&
            info.dataType == kGDVector3f) {
            return array;
        }
    }
    return kNoArray;
}

// Returns null when the object cannot be created or lacks the interface. The slot then stays empty
// and the second pass only counts for it.
cKJAutoRefCount<cITriangleSetShape> NewShape(uint32_t vertices, uint32_t triangles) {
    cKJAutoRefCount<cIVXUnknown> object(::VXCOM_nVXCompGeom_CreatecTriangleSetShape());
    cKJAutoRefCount<cITriangleSetShape> shape;
    cITriangleSetShape* face = nullptr;
    if (object != nullptr && object->QueryInterface(cITriangleSetShape::kIID, reinterpret_cast<void**>(&face))) {
        shape = face;
        // The smart pointer now holds its own reference, so the one QueryInterface handed out is
        // given back.
        face->Release();
        // New vertices start at the origin.
        shape->DataRef().AllocateMemory(vertices, triangles);
    }
    return shape;
}

// The counts of one shape during a pass.
struct cTally {
    // The highest vertex number used. It is 32 bits wide so that a largest index of 65535 gives
    // 65536 vertices instead of wrapping to 0.
    uint32_t largest = 0;
    uint32_t triangles = 0;
};

// Serves both passes: without a shape it only updates the tally. With one, the running count is
// also the slot the triangle is written to, so slots fill from 0 in the order the first pass
// counted them. A corner shared by several triangles is simply written again with the same point.
void AddTriangle(cITriangleSetShape* shape, cTally& tally, const uint16_t (&corners)[3],
                 const nVXCompGeom::cPoint (&points)[3]) {
    if (shape != nullptr) {
        nVXCompGeom::cTriangleSet& set = shape->DataRef();
        for (int k = 0; k < 3; ++k) {
            set.SetVertex(corners[k], points[k]);
        }
        set.SetTriangle(tally.triangles, corners[0], corners[1], corners[2]);
    }
    tally.largest = std::max<uint32_t>({tally.largest, corners[0], corners[1], corners[2]});
    ++tally.triangles;
}

// Ends a pass for one slot. A slot that received no triangle is left null; otherwise an existing
// shape was just filled and gets its tree, and a missing one is allocated for the next pass.
void Finish(cKJAutoRefCount<cITriangleSetShape>& shape, const cTally& tally) {
    if (tally.triangles == 0) {
        return;
    }
    if (shape != nullptr) {
        shape->DataRef().BuildHierarchy();
    } else {
        // Vertices keep their mesh numbers, so room is needed up to the largest: a single triangle
        // 2, 5, 9 gives 10 vertices and 1 triangle.
        shape = NewShape(tally.largest + 1, tally.triangles);
    }
}

} // namespace

// Names that compare equal here are one set entry, so adding "Body" and then "body" keeps the
// first spelling, which is also the one written out.
bool cBoundingVolumeBuilder::cLessStringNoCase::operator()(const std::string& left, const std::string& right) const {
    return strcasecmp(left.c_str(), right.c_str()) < 0;
}

bool cBoundingVolumeBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIBoundingVolumeBuilder::kIID) {
        *out = static_cast<cIBoundingVolumeBuilder*>(this);
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

// Null counts as the empty name, both here and in the lookup.
void cBoundingVolumeBuilder::AddSubsetToProcess(const char* name) {
    mSubsetsToProcess.insert(name != nullptr ? name : "");
}

bool cBoundingVolumeBuilder::IsSubsetProcessed(const char* name) const {
    return mSubsetsToProcess.count(name != nullptr ? name : "") != 0;
}

// With no data, primitives or components it returns early and leaves the container's bounds as
// they were.
void cBoundingVolumeBuilder::ProcessGeometryData(cIGeometryDataContainer* data) {
    if (data == nullptr || data->NumPrimitives() == 0 || data->NumMeshComponents() == 0) {
        return;
    }
    cKJAutoRefCount<cITriangleSetShape> rigid;
    // All slots start null, which is what makes the first pass a counting pass.
    tShapeSlots bones(data->NumPoseTransforms());
    std::vector<int32_t> major;
    FindMajorBoneInfluencesUnpacked(data, major);
    GenerateBoundingVolumes(data, rigid, bones, major);
    // Same arguments on purpose: this call finds the shapes the previous one allocated and fills
    // them.
    GenerateBoundingVolumes(data, rigid, bones, major);
    data->SetRigidBound(rigid);
    for (uint32_t bone = 0; bone < bones.size(); ++bone) {
        data->SetBoneBound(bone, bones[bone]);
    }
}

// Scans the weight arrays in container order, keeping the best weight so far for each position. If
// bone 0 gives position 5 a weight of 0.3 and bone 1 gives it 0.7, major[5] goes from -1 to 0 and
// then to 1.
void cBoundingVolumeBuilder::FindMajorBoneInfluencesUnpacked(const cIGeometryDataContainer* data,
                                                             std::vector<int32_t>& major) const {
    major.clear();
    std::vector<uint32_t> arrays;
    uint32_t positions = 0;
    for (uint32_t array = 0; array < data->NumElementArrays(); ++array) {
        const cGDElementArrayInfo info = data->ElementArrayInfo(array);
        if (info.identifier == kBoneWeightArrayID && info.dataType == kGDFloat &&
            info.elementClass == kGDPositionClass) {
            arrays.push_back(array);
            positions = std::max(positions, info.numElements);
        }
    }
    if (arrays.empty()) {
        return;
    }
    // Sized by the largest array, so that no array's positions fall outside the lists.
    major.assign(positions, -1);
    // Starting below zero lets a stored weight of 0 still select its bone.
    std::vector<float> best(positions, -1.0f);
    for (uint32_t array : arrays) {
        const auto bone = static_cast<int32_t>(data->ElementArrayInfo(array).setIndex);
        const std::vector<float> weights = ToVector(data->FloatElements(array));
        const std::vector<uint16_t> indices = ToVector(data->ElementArrayIndices(array));
        // The two lists are read in parallel, so entries past the end of the shorter one are
        // ignored.
        const size_t count = std::min(weights.size(), indices.size());
        for (size_t i = 0; i < count; ++i) {
            const uint16_t position = indices[i];
            if (position < positions && weights[i] > best[position]) {
                best[position] = weights[i];
                major[position] = bone;
            }
        }
    }
}

void cBoundingVolumeBuilder::GenerateBoundingVolumes(const cIGeometryDataContainer* data,
                                                     cKJAutoRefCount<cITriangleSetShape>& rigid, tShapeSlots& bones,
                                                     const std::vector<int32_t>& major) const {
    cTally rigidTally;
    std::vector<cTally> boneTally(bones.size());
    // An empty list is the only sign of a rigid mesh, so weight arrays that all report zero
    // elements also lead to the rigid path.
    const bool skinned = !major.empty();
    const uint32_t poses = data->NumPoseTransforms();
    for (uint32_t p = 0; p < data->NumPrimitives(); ++p) {
        const cGDPrimitiveInfo info = data->PrimitiveInfo(p);
        if (mUseExplicitlyAddedSubsetsOnly && !IsSubsetProcessed(info.name)) {
            continue;
        }
        if (info.primType != kGDTriangleList || info.numVertexIndices == 0) {
            continue;
        }
        const uint32_t component = info.meshComponentIndex;
        const uint32_t array = PositionArray(data, component);
        if (array == kNoArray) {
            continue;
        }
        const std::vector<nVXNumerics::cVector3f> points = ToVector(data->Vector3fElements(array));
        const std::vector<uint16_t> classIndices =
            ToVector(data->VertexElementIndices(component, data->ElementArrayInfo(array).elementClass));
        // The bone list is indexed by position, so a skinned mesh resolves its corners through the
        // position class; a rigid one uses the class the position array belongs to.
        const std::vector<uint16_t> positionIndices =
            skinned ? ToVector(data->VertexElementIndices(component, kGDPositionClass)) : std::vector<uint16_t>();
        const std::vector<uint16_t> vertices = ToVector(data->PrimitiveVertexIndices(p));
        const std::vector<uint16_t>& corners = skinned ? positionIndices : classIndices;
        // Adding to t rather than subtracting from the unsigned size keeps short lists from
        // wrapping. Eight indices give triangles at 0 and 3, and the last two are dropped.
        for (size_t t = 0; t + 3 <= vertices.size(); t += 3) {
            uint16_t triangle[3];
            nVXCompGeom::cPoint place[3];
            bool usable = true;
            for (int k = 0; k < 3; ++k) {
                const uint16_t vertex = vertices[t + k];
                // The order matters: each index is checked before it is used to look up the next,
                // and one bad corner keeps the flag false for the rest.
                usable = usable && vertex < corners.size() && corners[vertex] < points.size();
                if (usable) {
                    triangle[k] = corners[vertex];
                    place[k] = nVXCompGeom::cPoint(points[triangle[k]]);
                }
            }
            // A corner outside the component's lists or the positions cannot be placed.
            if (!usable) {
                continue;
            }
            if (!skinned) {
                AddTriangle(rigid, rigidTally, triangle, place);
                continue;
            }
            // The different bones of the three corners. Corners led by bones 2, 2 and 5 put the
            // triangle once into bone 2 and once into bone 5, so triangles spanning a joint appear
            // in both bounds.
            uint32_t taken[3];
            int distinct = 0;
            for (int k = 0; k < 3; ++k) {
                const int32_t found = triangle[k] < major.size() ? major[triangle[k]] : -1;
                // No weight, or a bone without a pose, counts as bone 0.
                const uint32_t bone = found < 0 || static_cast<uint32_t>(found) >= poses ? 0 : uint32_t(found);
                if (std::find(taken, taken + distinct, bone) == taken + distinct) {
                    taken[distinct++] = bone;
                }
            }
            for (int i = 0; i < distinct; ++i) {
                const uint32_t bone = taken[i];
                // Reached when there are no pose transforms: the fallback bone 0 then has no slot
                // either, and the triangle is skipped.
                if (bone >= bones.size()) {
                    continue;
                }
                // Corners are moved by this bone's own pose, so a triangle shared by two bones is
                // stored with different points in each shape.
                const nVXCompGeom::cOrthogonalTransform pose = data->PoseTransform(bone);
                nVXCompGeom::cPoint posed[3];
                for (int k = 0; k < 3; ++k) {
                    posed[k] = pose.TransformH1(place[k]);
                }
                AddTriangle(bones[bone], boneTally[bone], triangle, posed);
            }
        }
    }
    Finish(rigid, rigidTally);
    for (size_t bone = 0; bone < bones.size(); ++bone) {
        Finish(bones[bone], boneTally[bone]);
    }
}

// Reads in the order WriteTo writes. A version 1 block leaves the setting and names untouched.
bool cBoundingVolumeBuilder::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cGeometryBuilder::ReadFrom(reader)) {
        return false;
    }
    if (version <= 1) {
        return true;
    }
    const bool only = reader->SReadBool();
    const uint32_t count = reader->SReadUint32();
    cIVXIStream* stream = reader->InputStream();
    // The two reads above return values, not success, so the stream is checked before either value
    // is used.
    if (stream == nullptr || stream->GetError()) {
        return false;
    }
    mUseExplicitlyAddedSubsetsOnly = only;
    for (uint32_t i = 0; i < count; ++i) {
        cKJString name;
        if (!reader->SReadString(name)) {
            return false;
        }
        mSubsetsToProcess.insert(name.ToChar());
    }
    return true;
}

cVXPersistTypeInfo cBoundingVolumeBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cBoundingVolumeBuilder")), kCLSID, kVersion};
}

bool cBoundingVolumeBuilder::WriteTo(cIVXPersistWriter* writer) const {
    // The chain stops at the first failure, and the loop below then writes no names.
    bool ok = writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer) &&
              writer->SWriteBool(mUseExplicitlyAddedSubsetsOnly) &&
              writer->SWriteUint32(static_cast<uint32_t>(mSubsetsToProcess.size()));
    for (const std::string& name : mSubsetsToProcess) {
        ok = ok && writer->SWriteString(name.c_str());
    }
    return ok;
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecBoundingVolumeBuilder() {
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nVXSceneGraph::cBoundingVolumeBuilder());
}

uint32_t VXCOM_nVXSceneGraph_cBoundingVolumeBuilderCLSID() {
    return nVXSceneGraph::cBoundingVolumeBuilder::kCLSID;
}
