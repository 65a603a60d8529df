// The shape reference node: shapes and their part indices, bounds, intersections, the
// display list and the block. The attributes and the value block are in VXSGShapeRefNodeAttributes.cpp.

#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"

#include <algorithm>
#include <cstring>

#include "files/VXStream.h"
#include "framework/KJSysServPtr.h"
#include "numerics/VXCompGeomShape.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"
#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

using nVXCompGeom::cAffineTransform;
using nVXCompGeom::cBoundingBox;
using nVXCompGeom::cOrthogonalTransform;
using tVector3 = nVXNumerics::cVector3f;

constexpr const char* kClassName = "cShapeRefNode";
constexpr uint32_t kBoundsUpdatedID = 0xDD041F30;
// Arrives as a request in ImplHandleRequest; the other IDs here arrive as notifications.
constexpr uint32_t kHandleGeometryNodeUpdatedID = 0x2A7E3A48;
constexpr uint32_t kMaterialBindingsUpdatedID = 0x3D44B140;
constexpr uint32_t kPartCountUpdatedID = 0xEDF79966;
constexpr uint32_t kSubordinateListChangedID = 0x1D05597B;

using tSceneGraphSystem =
    cKJSysServPtr<cISceneGraphSystem, cISceneGraphSystem::kIID, cISceneGraphSystem::kServiceID>;

// The scene graph's display list, asked of the service at each use as the shapes do (the scene utilities'
// process-wide copy would outlive a display list that is replaced); null without the service.
cIDisplayList* CurrentDisplayList() {
    tSceneGraphSystem system;
    cISceneGraphSystem* service = system;
    return service != nullptr ? service->DisplayList() : nullptr;
}

// The composed transform `first` followed by `then`.
cAffineTransform Followed(const cAffineTransform& first, const cAffineTransform& then) {
    // Works on a copy, so neither argument changes. The order of the arguments matters, as
    // composing transforms is not commutative.
    cAffineTransform result(first);
    result *= then;
    return result;
}

// True when the reader's stream has failed (a record that ended early).
bool StreamFailed(cIVXPersistReader* reader) {
    // A reader without a stream counts as failed, so the loops that ask this stop instead of
    // reading on.
    cIVXIStream* stream = reader->InputStream();
    return stream == nullptr || stream->GetError();
}

} // namespace

cShapeRefNodeImpl::cShapeRefNodeImpl() : mHalfExtents(0.0f), mCentre(0.0f) {}

cShapeRefNodeImpl::~cShapeRefNodeImpl() {
    FreeBlock();
    // The template removed the shapes; whatever is left still holds its reference.
    for (cIShape* shape : mShapes) {
        shape->Release();
    }
}

// ---- Shapes -------------------------------------------------------------------------------------------

void cShapeRefNodeImpl::ImplAddShape(cIShapeRefNode* node, cIShape* shape) {
    if (shape == nullptr) {
        return;
    }
    // mShapes and mShapeInfos run in parallel: both grow here and shrink together in
    // ImplRemoveShape, so index i must mean the same shape in both. The part indices of the new
    // entry are allocated later, when UpdatePartIndexArrays finds that the counts differ.
    BeginAddSubordinate(node, cIShape::kIID);
    shape->AddRef();
    mShapes.push_back(shape);
    mShapeInfos.push_back(cShapeRefInfo{});
    shape->AddReferentNodeManager(node);
    FinalizeAddSubordinate(node, cIShape::kIID, shape);
}

void cShapeRefNodeImpl::ImplRemoveShape(cIShapeRefNode* node, cIShape* shape) {
    // Settled here: a shape the node does not hold changes nothing.
    if (shape == nullptr || std::find(mShapes.begin(), mShapes.end(), shape) == mShapes.end()) {
        return;
    }
    BeginRemoveSubordinate(node, cIShape::kIID, shape);
    shape->RemoveReferentNodeManager(node);
    // Searched again instead of keeping the first result, because the two calls above leave this
    // function and an iterator might not survive them.
    const auto found = std::find(mShapes.begin(), mShapes.end(), shape);
    if (found != mShapes.end()) {
        const size_t position = static_cast<size_t>(found - mShapes.begin());
        const cShapeRefInfo info = mShapeInfos[position];
        if (info.count != 0) {
            if (cIDisplayList* list = CurrentDisplayList()) {
                list->FreePartIndices(info.handle, info.count);
            }
        }
        mShapeInfos.erase(mShapeInfos.begin() + static_cast<std::ptrdiff_t>(position));
        mShapes.erase(found);
        // Comes after both erasures because it may destroy the shape; the call below gets only the
        // interface ID.
        shape->Release();
    }
    FinalizeRemoveSubordinate(node, cIShape::kIID);
}

bool cShapeRefNodeImpl::ImplHasGeometries(const cIShapeRefNode*) const {
    // A shape without a loaded level does not count, so a node with only empty shapes answers
    // false, as does a node without shapes.
    return std::any_of(mShapes.begin(), mShapes.end(), [](const cIShape* shape) { return shape->Info().numLODs != 0; });
}

// Brings the part-index array of each shape to its present part count. The stored count is the
// size last allocated, so an unchanged shape costs one comparison. A shape that grows from 3 parts
// to 5 has its handle reallocated from 3 to 5.
void cShapeRefNodeImpl::UpdatePartIndexArrays(cIShapeRefNode*) {
    cIDisplayList* list = nullptr;
    for (size_t i = 0; i < mShapes.size(); ++i) {
        const uint32_t parts = mShapes[i]->Info().numParts;
        cShapeRefInfo& info = mShapeInfos[i];
        if (parts == info.count) {
            continue;
        }
        if (list == nullptr) {
            // Looked up only once an array has to change. Without a display list the stored counts
            // stay as they were, so the next call sees the same difference and tries again.
            list = CurrentDisplayList();
            if (list == nullptr) {
                return;
            }
        }
        info.handle = list->ReallocPartIndices(info.handle, info.count, parts);
        info.count = parts;
    }
}

// ---- Notifications --------------------------------------------------------------------------------------

void cShapeRefNodeImpl::ImplHandleNotification(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                                               const nVXEvent::cIEventHeader& body,
                                               nVXEvent::cIAbstractBehaviorType* sender) {
    // The base class gets every notification first, including those that are ignored below.
    cCompositionTreeNodeImpl::ImplHandleNotification(node, attribute, index, body, sender);
    switch (attribute) {
    case kSubordinateListChangedID: {
        // The cast below is valid only for this body type.
        if (body.TypeID() != cSubordinateListChanged::kTypeID) {
            return;
        }
        const auto& change = static_cast<const cSubordinateListChanged&>(body);
        if (change.listID != cIShape::kIID) {
            return;
        }
        // Only a completed change alters the list of shapes; the other phases announce one, so
        // they leave the spatial extent alone.
        const bool made =
            change.phase == cSubordinateListChanged::kAdded || change.phase == cSubordinateListChanged::kRemoved;
        if (made) {
            nVXSceneGraph::HandleNodeSpatialExtentModified(node);
        }
        // Runs in every phase, since it does nothing for shapes whose counts already match.
        UpdatePartIndexArrays(node);
        if (made) {
            UpdateAttributeValuesAndFlags(node);
        } else {
            // Announced, not yet made: the shapes are the ones the block was laid out for.
            RefreshAttributeValues(node);
        }
        return;
    }
    case kMaterialBindingsUpdatedID:
        // The remembered materials are dropped before the attributes are rebuilt, so that the
        // rebuild does not pick up those of the old bindings.
        ForgetBindingMaterials();
        UpdateAttributeValuesAndFlags(node);
        ResetLastModifiedFrame();
        return;
    case kBoundsUpdatedID:
        // New bounds leave materials, part indices and attributes as they are, so only the spatial
        // extent is marked.
        nVXSceneGraph::HandleNodeSpatialExtentModified(node);
        return;
    case kPartCountUpdatedID:
        ForgetBindingMaterials();
        UpdatePartIndexArrays(node);
        return;
    default:
        return;
    }
}

bool cShapeRefNodeImpl::ImplHandleRequest(cIShapeRefNode* node, uint32_t attribute, uint32_t index,
                                          const nVXEvent::cIEventHeader& body) {
    // A geometry update can touch materials, parts, attributes and bounds at once, so this joins
    // the steps that the notifications above take singly. Returning true settles the request here;
    // any other goes to the base class.
    if (attribute == kHandleGeometryNodeUpdatedID) {
        ForgetBindingMaterials();
        UpdatePartIndexArrays(node);
        UpdateAttributeValuesAndFlags(node);
        nVXSceneGraph::HandleNodeSpatialExtentModified(node);
        return true;
    }
    return cObjectGraphNodeImpl::ImplHandleRequest(node, attribute, index, body);
}

bool cShapeRefNodeImpl::ImplSupports(uint32_t iid) const {
    return iid == cIShapeRefNode::kIID || cRenderableNodeImpl::ImplSupports(iid);
}

// ---- Spatial data ------------------------------------------------------------------------------------------

void cShapeRefNodeImpl::ImplUpdateCachedSpatialData(const cIShapeRefNode*, const tTransform& global,
                                                    const tBoneTransform* bones, uint32_t count) {
    cRenderableNodeImpl::ImplUpdateCachedSpatialData(global);
    // A new placement restarts the countdown and takes the bones to be deforming.
    // ImplAddElementsToDisplayList clears the flag again once the countdown has run out and the
    // bones prove to be in their rest pose.
    mPoseCountdown = kPoseCountdownStart;
    mGeomDisplayListFlags |= kBonesMayDeformFlag;

    const uint32_t boneCount = BoneCount();
    tTransform* boneTransforms = BoneTransforms();
    if (boneTransforms != nullptr && count > 0 && bones != nullptr) {
        // Bones that the list does not mention take the transform of its first entry. With four
        // bones and the entries (2, A) and (0, B), all four get A and then bone 0 gets B, so bones
        // 1 and 3 keep A. When no bones are passed, the block keeps its earlier transforms.
        std::fill(boneTransforms, boneTransforms + boneCount, bones[0].second);
        for (uint32_t i = 0; i < count; ++i) {
            // Indices beyond the block's bone count are dropped, as the array has no room for
            // them.
            if (bones[i].first < boneCount) {
                boneTransforms[bones[i].first] = bones[i].second;
            }
        }
    }

    cBoundingBox box{nVXCompGeom::cEmptyBBoxTag{}};
    if (boneTransforms != nullptr) {
        // The bone transforms are global, so the inverse of the node's transform brings the box
        // back to the node's own space, in which mCentre and mHalfExtents are kept.
        const tTransform inverse = tTransform::Inverse(global);
        for (const cIShape* shape : mShapes) {
            shape->GrowShapeBoundingBox(&box, inverse, static_cast<int32_t>(boneCount), boneTransforms);
        }
    } else {
        for (const cIShape* shape : mShapes) {
            shape->GrowShapeBoundingBox(&box);
        }
    }
    // A box that nothing has grown has its minimum above its maximum, and one such axis is enough
    // to call it empty. It then becomes a point at the node's origin instead of getting negative
    // extents.
    bool empty = mShapes.empty();
    for (int k = 0; k < 3 && !empty; ++k) {
        empty = box.Minimum()[k] > box.Maximum()[k];
    }
    if (empty) {
        mHalfExtents = tVector3(0.0f);
        mCentre = tVector3(0.0f);
        return;
    }
    // A box from (-1, 0, 0) to (3, 2, 2) has the size (4, 2, 2), which gives half extents (2, 1,
    // 1) and the centre (1, 1, 1).
    const tVector3 size = box.Maximum() - box.Minimum();
    mHalfExtents = size * 0.5f;
    mCentre = static_cast<const tVector3&>(box.Minimum()) + size / 2.0f;
}

// Lets the const queries work lazily: the branch is updated only when the mask bit says that the
// cached data is out of date. Code that reads mCentre, mHalfExtents or the cached global transform
// has to call this first.
void cShapeRefNodeImpl::BringUpToDate(const cIShapeRefNode* node) const {
    if (ImplTestMaskBit(cICompositionTreeNode::kCachedSpatialDataUpdateReqMaskBit)) {
        nVXSceneGraph::UpdateBranchCachedSpatialData(node);
    }
}

// Places the cuboid, which is centred on its own origin, around mCentre: the linear part of the
// transform stays and the translation becomes the transformed centre. A plain move by (10, 0, 0)
// with the centre (1, 1, 1) gives the translation (11, 1, 1).
cAffineTransform cShapeRefNodeImpl::PlacedBy(const cAffineTransform& m) const {
    cAffineTransform placed(m);
    placed.Translation() = m.TransformH1(nVXCompGeom::cPoint(mCentre));
    return placed;
}

cBoundingBox cShapeRefNodeImpl::ImplNodeBoundingBox(const cIShapeRefNode* node) const {
    BringUpToDate(node);
    // The same shift to the centre as in PlacedBy, built here as an orthogonal transform.
    const tTransform placement(mGlobalTransform.TransformH1(nVXCompGeom::cPoint(mCentre)), mGlobalTransform.Rotation());
    return CachedCuboid().BoundingBox(placement);
}

cBoundingBox cShapeRefNodeImpl::ImplNodeBoundingBox(const cIShapeRefNode* node, const cAffineTransform& m) const {
    BringUpToDate(node);
    // The given transform acts after the node's own, and the centre is carried through both.
    return CachedCuboid().BoundingBox(PlacedBy(Followed(CachedAffine(), m)));
}

// Works in two stages: whatever misses the cuboid around the whole node is rejected at once, then
// the intersection bounds of the shapes decide. Hitting the cuboid alone is not enough, and a
// shape without intersection bounds cannot be hit.
bool cShapeRefNodeImpl::ImplIntersect(const cIShapeRefNode* node, const nVXCompGeom::cILinear3& linear) const {
    BringUpToDate(node);
    const cAffineTransform& global = CachedAffine();
    if (!linear.IntersectsWith(CachedCuboid(), PlacedBy(global))) {
        return false;
    }
    const uint32_t boneCount = BoneCount();
    const tTransform* bones = BoneTransforms();
    for (const cIShape* shape : mShapes) {
        const cShapeInfo info = shape->Info();
        if (info.intersectionBounds == nullptr) {
            continue;
        }
        if (bones != nullptr) {
            // The smaller count keeps both arrays in range: the bounds go by the shape's pose
            // transforms, the bones by the block. With 20 pose transforms and 16 bones, only 0 to
            // 15 are tested.
            const uint32_t n = std::min(info.numPoseTransforms, boneCount);
            for (uint32_t i = 0; i < n; ++i) {
                const nVXCompGeom::cIBound* bound = info.intersectionBounds[i];
                // Bone transforms are already global, so the node's transform is not applied
                // again. Without bones only bound 0 is tested, placed by the node.
                if (bound != nullptr && linear.IntersectsWith(*bound, nVXCompGeom::AffineFrom(bones[i]))) {
                    return true;
                }
            }
        } else if (const nVXCompGeom::cIBound* bound = info.intersectionBounds[0]) {
            if (linear.IntersectsWith(*bound, global)) {
                return true;
            }
        }
    }
    return false;
}

bool cShapeRefNodeImpl::ImplIntersect(const cIShapeRefNode* node, const nVXCompGeom::cIBound& bound,
                                      const cAffineTransform& m) const {
    BringUpToDate(node);
    const cAffineTransform& global = CachedAffine();
    // The same two stages as the test against a linear; `m` places only the incoming bound.
    if (!bound.IntersectsWith(m, CachedCuboid(), PlacedBy(global))) {
        return false;
    }
    const uint32_t boneCount = BoneCount();
    const tTransform* bones = BoneTransforms();
    for (const cIShape* shape : mShapes) {
        const cShapeInfo info = shape->Info();
        if (info.intersectionBounds == nullptr) {
            continue;
        }
        if (bones != nullptr) {
            const uint32_t n = std::min(info.numPoseTransforms, boneCount);
            for (uint32_t i = 0; i < n; ++i) {
                const nVXCompGeom::cIBound* boneBound = info.intersectionBounds[i];
                // Each bound has to stay paired with its own placement: the bone's transform goes
                // with the shape's bound, `m` with the incoming one.
                if (boneBound != nullptr && boneBound->IntersectsWith(nVXCompGeom::AffineFrom(bones[i]), bound, m)) {
                    return true;
                }
            }
        } else if (const nVXCompGeom::cIBound* boneBound = info.intersectionBounds[0]) {
            if (boneBound->IntersectsWith(global, bound, m)) {
                return true;
            }
        }
    }
    return false;
}

bool cShapeRefNodeImpl::ImplNearerIntersection(const cIShapeRefNode* node, float* best,
                                               const nVXCompGeom::cILinear3& linear) const {
    // `best` is both the limit to beat and the result, so the caller must set it before the call.
    if (mShapes.empty() || best == nullptr) {
        return false;
    }
    BringUpToDate(node);
    const uint32_t boneCount = BoneCount();
    const tTransform* bones = BoneTransforms();
    bool lowered = false;
    // Lowers the limit only for a strictly nearer hit. Starting from 5.0, hits at 7.0 and 3.0
    // leave 3.0 and the answer true, while a single hit at 5.0 changes nothing and answers false.
    // The bounds are all tried, since a later one may be nearer.
    const auto test = [&](const nVXCompGeom::cIBound& bound, const cAffineTransform& placement) {
        float t = 0.0f;
        if (linear.SurfaceIntersection(&t, bound, placement) && t < *best) {
            *best = t;
            lowered = true;
        }
    };
    for (const cIShape* shape : mShapes) {
        const cShapeInfo info = shape->Info();
        if (info.intersectionBounds == nullptr) {
            continue;
        }
        if (bones != nullptr) {
            const uint32_t n = std::min(info.numPoseTransforms, boneCount);
            for (uint32_t i = 0; i < n; ++i) {
                if (const nVXCompGeom::cIBound* bound = info.intersectionBounds[i]) {
                    test(*bound, nVXCompGeom::AffineFrom(bones[i]));
                }
            }
        } else if (const nVXCompGeom::cIBound* bound = info.intersectionBounds[0]) {
            test(*bound, CachedAffine());
        }
    }
    return lowered;
}

// ---- Display list -------------------------------------------------------------------------------------------

void cShapeRefNodeImpl::ImplAddSelfToDisplayList(cIShapeRefNode* node, const cRenderQueryContext& context,
                                                 uint8_t clipMask) {
    if (mShapes.empty()) {
        return;
    }
    BringUpToDate(node);
    const cAffineTransform objectToCamera = Followed(CachedAffine(), context.globalToCamera);
    // The test is skipped for a node marked as infinite, whose box says nothing about its reach,
    // and when the mask already has all planes as inside.
    if ((mGeomDisplayListFlags & kInfiniteExtentFlag) == 0 && clipMask != nVXCompGeom::cFrustum::kAllPlanesInside) {
        nVXCompGeom::cFrustum frustum;
        for (int i = 0; i < 6; ++i) {
            const nVXNumerics::cVector4f& plane = context.frustum[i];
            frustum.Plane(i) = nVXCompGeom::cPlane(tVector3(plane[0], plane[1], plane[2]), plane[3]);
        }
        // The cuboid is placed in camera space, where the planes of the context lie. Cull gets the
        // mask by address, so the value handed to AddRenderable below may differ from the one
        // received.
        if (frustum.Cull(&clipMask, CachedCuboid(), PlacedBy(objectToCamera)) > 0) {
            return;
        }
    }
    cIDisplayList* list = CurrentDisplayList();
    if (list == nullptr) {
        return;
    }
    // The box is given in the node's own space, beside the transform that takes it to the camera.
    const cBoundingBox local(nVXCompGeom::cPoint(mCentre - mHalfExtents), nVXCompGeom::cPoint(mCentre + mHalfExtents));
    list->AddRenderable(node, objectToCamera, local, clipMask);
}

void cShapeRefNodeImpl::ImplAddElementsToDisplayList(cIShapeRefNode*, const cRenderQueryContext& context, uint8_t) {
    const float* weights = mMorphWeights.empty() ? nullptr : mMorphWeights.data();
    const void* const* parts = nullptr;
    const tTransform* bones = nullptr;
    if (mBlock != nullptr) {
        parts = PartEntries();
        bones = BoneTransforms();
        if (bones != nullptr) {
            // Counts the calls since ImplUpdateCachedSpatialData last set the start value, so
            // nodes that keep moving do not pay for the comparison below. A value above the start
            // is left alone.
            if (mPoseCountdown <= kPoseCountdownStart) {
                --mPoseCountdown;
            }
            if (mPoseCountdown == 0) {
                // Takes the pose as rigid until a bone disagrees. Bone i agrees when the first
                // bone's transform, combined with the shape's inverse pose transform i, comes
                // close to the transform of bone i. A shape without inverse pose transforms raises
                // no objection.
                mGeomDisplayListFlags &= static_cast<uint16_t>(~kBonesMayDeformFlag);
                // The bones are compared only up to the block's bone count.
                const uint32_t boneCount = BoneCount();
                for (const cIShape* shape : mShapes) {
                    // One deforming bone settles the matter for the whole node, because its shapes
                    // share a single set of flags.
                    if ((mGeomDisplayListFlags & kBonesMayDeformFlag) != 0) {
                        break;
                    }
                    const cShapeInfo info = shape->Info();
                    const uint32_t n = std::min(info.numPoseTransforms, boneCount);
                    for (uint32_t i = 0; i < n && info.inversePoseTransforms != nullptr; ++i) {
                        tTransform posed(bones[0]);
                        posed *= info.inversePoseTransforms[i];
                        if (!nKJSceneGraph::AreTransformsApproxEqual(&posed, &bones[i])) {
                            mGeomDisplayListFlags |= kBonesMayDeformFlag;
                            break;
                        }
                    }
                }
                // Keeps the comparison from being repeated until the spatial data is updated
                // again.
                mPoseCountdown = kPoseCountdownDone;
            }
        }
    }
    for (size_t i = 0; i < mShapes.size(); ++i) {
        // The part and weight pointers go over by address and the same two variables serve all the
        // shapes, so a shape can move them past its own entries and the next goes on from there.
        // The order of mShapes therefore has to match the order of those entries. The bones go
        // over by value, so each shape starts at bone 0.
        mShapes[i]->AddGeometryToDisplayList(mGeomDisplayListFlags, parts != nullptr ? &parts : nullptr,
                                             weights != nullptr ? &weights : nullptr, bones, context,
                                             mShapeInfos[i].handle);
    }
}

// ---- Block --------------------------------------------------------------------------------------------------

cVXPersistTypeInfo cShapeRefNodeImpl::ImplTypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString(kClassName)), kTypeID, kVersion};
}

bool cShapeRefNodeImpl::ImplReadFrom(cIShapeRefNode* node, cIVXPersistReader* reader) {
    const cVXPersistTypeInfo info = reader->ReadTypeInfo();
    const uint32_t version = info.version;
    if (!cRenderableNodeImpl::ImplReadFrom(node, reader)) {
        return false;
    }
    const uint32_t shapes = reader->SReadUint32();
    for (uint32_t i = 0; i < shapes; ++i) {
        cKJAutoRefCount<cIShape> shape;
        // A failed read ends the whole block, while a null reference is skipped, so the node may
        // hold fewer shapes than were stored. The shapes have to be in place before the morph
        // channels below, which are counted and named from them.
        if (!reader->SReadObjectRef(cIShape::kIID, shape.AsPPVoidParam())) {
            return false;
        }
        if (shape != nullptr) {
            node->AddShape(shape);
        }
    }
    mGeomDisplayListFlags = static_cast<uint16_t>(reader->SReadUint32() & 0xFFFF);

    const uint32_t stored = reader->SReadUint32();
    // The channels from the shapes, without left-over ones, all at 0.0.
    mMorphChannelNames.clear();
    mMorphWeights.clear();
    mProvidedChannels = 0;
    for (const cIShape* shape : mShapes) {
        const uint32_t targets = shape->Info().numMorphTargets;
        mProvidedChannels += targets;
        for (uint32_t j = 0; j < targets; ++j) {
            const cIShape::tMorphTargetName name = shape->MorphTargetChannelName(j);
            // A null half counts as empty: "face" and "smile" join to "face::smile", a null first
            // half to "::smile".
            std::string joined = std::string(name.first != nullptr ? name.first : "") + "::" +
                                 (name.second != nullptr ? name.second : "");
            mMorphChannelNames.push_back(nKJSceneGraph::MorphTargetChannelNameToHandle(joined.c_str()));
        }
    }
    // Clamped before it is narrowed, so kMaxChannelCount has to fit into a byte. The names and
    // weights keep their full length and can be longer than this count.
    mMorphChannelCount = static_cast<uint8_t>(std::min(mProvidedChannels, kMaxChannelCount));
    mMorphWeights.assign(mMorphChannelNames.size(), 0.0f);
    if (stored > 0) {
        // A count the record cannot hold ends the read instead of wrapping the skip or reading names
        // past the record's end (where a string read answers the whole record again).
        const uint64_t weightBytes = uint64_t{4} * stored;
        // Stored weights are used only when their number matches the channels of the shapes;
        // otherwise they are skipped and the weights stay at 0.0. The size is worked out in 64
        // bits: 0x40000000 weights take 0x100000000 bytes and are refused, where 32 bits would
        // give 0.
        const bool weightsRead =
            stored == mMorphChannelCount
                ? reader->SReadFloat32Array(mMorphWeights.data(), stored)
                : weightBytes <= UINT32_MAX && reader->SSkipBytes(static_cast<uint32_t>(weightBytes));
        if (!weightsRead || StreamFailed(reader)) {
            return false;
        }
        // The names are read only to get past them, as the shapes have already named the channels.
        if (version >= 21) {
            for (uint32_t i = 0; i < stored; ++i) {
                cKJString name;
                if (!reader->SReadString(name) || StreamFailed(reader)) {
                    return false;
                }
            }
        }
    }

    const uint32_t size = reader->SReadUint32();
    if (size > 0) {
        // The values are raw bytes that fit only a block of the same size. Others are skipped, so
        // that the colour after them is read from the right place.
        if (mBlock != nullptr && ValueSize() == size && ValueSection() != nullptr) {
            reader->SReadUint8Array(ValueSection(), size);
        } else {
            reader->SSkipBytes(size);
        }
    }
    UpdateMorphFlag();
    if (version >= 20) {
        const uint32_t colour = reader->SReadUint32();
        // The first component sits in the top byte, as ImplWriteTo packs it: 0x11223344 gives
        // 0x11, 0x22, 0x33 and 0x44. A block before version 20 leaves the colour as it is.
        mShapeColor[0] = static_cast<uint8_t>(colour >> 24);
        mShapeColor[1] = static_cast<uint8_t>(colour >> 16);
        mShapeColor[2] = static_cast<uint8_t>(colour >> 8);
        mShapeColor[3] = static_cast<uint8_t>(colour);
    }
    return true;
}

bool cShapeRefNodeImpl::ImplWriteTo(const cIShapeRefNode* node, cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(ImplTypeInfo()) || !cRenderableNodeImpl::ImplWriteTo(node, writer)) {
        return false;
    }
    bool written = writer->SWriteUint32(static_cast<uint32_t>(mShapes.size()));
    for (cIShape* shape : mShapes) {
        written = writer->SWriteObjectRef(static_cast<cIVXUnknown*>(shape)) && written;
    }
    written = writer->SWriteUint32(mGeomDisplayListFlags) && written;
    // The same number governs the weights and the names, so a reader can step over both by it.
    const uint32_t count = std::min<uint32_t>(mMorphChannelCount, static_cast<uint32_t>(mMorphWeights.size()));
    written = writer->SWriteUint32(count) && written;
    if (count > 0) {
        written = writer->SWriteFloat32Array(mMorphWeights.data(), count) && written;
        for (uint32_t i = 0; i < count; ++i) {
            written = writer->SWriteString(mMorphChannelNames[i].String()) && written;
        }
    }
    // A node without a block stores size 0 and no bytes, which the reader takes as nothing to
    // restore.
    const uint32_t size = mBlock != nullptr ? ValueSize() : 0;
    written = writer->SWriteUint32(size) && written;
    if (size > 0) {
        written = writer->SWriteUint8Array(ValueSection(), size) && written;
    }
    const uint32_t colour = (static_cast<uint32_t>(mShapeColor[0]) << 24) |
                            (static_cast<uint32_t>(mShapeColor[1]) << 16) |
                            (static_cast<uint32_t>(mShapeColor[2]) << 8) | mShapeColor[3];
    return writer->SWriteUint32(colour) && written;
}

void cShapeRefNodeImpl::InitClone(const cIShapeRefNode* source, cIShapeRefNode* clone, cShapeRefNodeImpl* cloneImpl,
                                  uint32_t mode, cINodeCloneContext* context) const {
    cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
    cloneImpl->mGeomDisplayListFlags = mGeomDisplayListFlags;
    // The clone shares the shapes, and no geometry is copied. They are added before the values,
    // whose copy below needs a block of equal size in the clone.
    for (cIShape* shape : mShapes) {
        clone->AddShape(shape);
    }
    if (mBlock != nullptr) {
        cloneImpl->mMorphChannelNames = mMorphChannelNames;
        cloneImpl->mMorphWeights = mMorphWeights;
        cloneImpl->mMorphChannelCount = mMorphChannelCount;
        cloneImpl->mProvidedChannels = mProvidedChannels;
        // With no value section on either side, or with different sizes, the clone keeps the
        // values it has.
        if (ValueSection() != nullptr && cloneImpl->ValueSection() != nullptr && cloneImpl->ValueSize() == ValueSize()) {
            std::memcpy(cloneImpl->ValueSection(), ValueSection(), ValueSize());
        }
    }
    std::memcpy(cloneImpl->mShapeColor, mShapeColor, sizeof(mShapeColor));
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShapeRefNode() {
    // The cast makes the pointer to the base interface go through cIShapeRefNode. No reference is
    // added here.
    return static_cast<nVXSceneGraph::cIShapeRefNode*>(new nVXSceneGraph::cShapeRefNode());
}

uint32_t VXCOM_nVXSceneGraph_cShapeRefNodeCLSID() {
    return nVXSceneGraph::cShapeRefNode::kCLSID;
}
