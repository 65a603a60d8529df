/*
 * Ties a shape's levels of detail to their materials, the display list and bounding boxes.
 * UpdateDependentData resolves every geometry part to a material through the subset bindings,
 * keeps the results in per-level tables, and copies the first level's counts and pose pointers
 * into the shape. Info and AddGeometryToDisplayList read those results without recomputing them,
 * so it has to run again after a change of bindings or geometry. The GrowShapeBoundingBox
 * overloads read the first level's bounds directly instead. The level-of-detail store is looked up
 * once and shared by all shapes until ForgetLODLevelsStore clears it.
 */
#include <cstring>

#include "framework/KJSysServPtr.h"
#include "scenegraph/core/VXSGLODLevelsStore.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/geometry/VXSGShapeClass.h"

namespace nVXSceneGraph {

namespace {

using tSceneGraphSystem =
    cKJSysServPtr<cISceneGraphSystem, cISceneGraphSystem::kIID, cISceneGraphSystem::kServiceID>;

// The display list hands part materials on as one handle each.
static_assert(sizeof(nKJSceneGraph::cMaterialHandleRef) == sizeof(uint32_t));

// The store once found. Never "none": a shape that asked before the service ran asks again.
cILODLevelsStore* gLODLevelsStore = nullptr;

cILODLevelsStore* LODLevelsStore() {
    if (gLODLevelsStore == nullptr) {
        tSceneGraphSystem system;
        if (cISceneGraphSystem* service = system) {
            gLODLevelsStore = service->LODLevelsStore();
        }
    }
    return gLODLevelsStore;
}

// Subset names that name their own material hold "lod" in either case.
bool NamesALevelMaterial(const char* subset) {
    // This is a substring test, so "arm_lod1" and "explode" both match, while the mixed-case
    // "Lod1" does not.
    return subset != nullptr &&
           (std::strstr(subset, "lod") != nullptr || std::strstr(subset, "LOD") != nullptr);
}

} // namespace

// On a false return the caller's override level is left untouched, so it may be read only after
// true.
bool cShape::AreLODsEnabled(int32_t* overrideLevel) {
    cILODLevelsStore* store = LODLevelsStore();
    if (store == nullptr || !store->AreLODsEnabled()) {
        return false;
    }
    if (overrideLevel != nullptr) {
        // A stored level of -1 is reported as 0 and other values pass unchanged, so a caller
        // cannot tell -1 from a real 0.
        const int32_t level = store->LODOverrideLevel();
        *overrideLevel = level == -1 ? 0 : level;
    }
    return true;
}

// The cached pointer is dropped only if it is this store; another store's pointer survives. The
// next query then looks the store up through the service again.
void cShape::ForgetLODLevelsStore(const cILODLevelsStore* store) {
    if (gLODLevelsStore == store) {
        gLODLevelsStore = nullptr;
    }
}

void cShape::UpdateDependentData() {
    for (cLOD& lod : mLODs) {
        lod.partRenderGroups.clear();
        // A level without geometry or info counts as zero parts, which empties its tables.
        const cGeomInfo* info = lod.geometry != nullptr ? lod.geometry->AsIGeometryRender()->Info() : nullptr;
        const uint32_t count = info != nullptr ? info->numParts : 0;
        // The table is rewritten in place, so that an unchanged binding costs no reference traffic.
        lod.partMaterials.resize(count);
        for (uint32_t part = 0; part < count; ++part) {
            const nKJSceneGraph::cStringHandleRef subset =
                lod.geometry->PartSubsetNameHandle(static_cast<int32_t>(part));
            auto binding = mSubsetBindings.find(subset);
            if (binding == mSubsetBindings.end()) {
                const char* name = lod.geometry->PartSubsetName(static_cast<int32_t>(part));
                if (name == nullptr || name[0] == '\0' || !NamesALevelMaterial(name)) {
                    // The table is reused between runs, so a part without a binding must let go of
                    // the material it held last time.
                    lod.partMaterials[part].Release();
                    continue;
                }
                // The subset name doubles as the material name: an unbound "body_lod1" asks for
                // material "body_lod1", while an unbound "body" stays without one. The lookup is
                // repeated because the call may leave no binding behind.
                SetMaterialBindingForOneSubset(name, name);
                binding = mSubsetBindings.find(subset);
                if (binding == mSubsetBindings.end()) {
                    lod.partMaterials[part].Release();
                    continue;
                }
            }
            const cPerSubsetInfo& entry = binding->second;
            if (lod.partMaterials[part].Handle() != entry.material.Handle()) {
                lod.partMaterials[part] = entry.material;
            }
            // The group table is created at the first part that needs it, so an empty table means
            // no part has a group. With three parts where only part 1 has mask 4, entries 0 and 2
            // stay (0, 0).
            if (entry.renderGroupMask != 0 || entry.renderGroupID != 0) {
                if (lod.partRenderGroups.empty()) {
                    lod.partRenderGroups.assign(count, tRenderGroupPair(0, 0));
                }
                lod.partRenderGroups[part] = tRenderGroupPair(entry.renderGroupMask, entry.renderGroupID);
            }
        }
    }
    // Cleared before the early return, so a shape that lost its first geometry does not keep old
    // counts or pose pointers.
    mNumParts = 0;
    mNumMorphTargets = 0;
    mNumPoseTransforms = 0;
    mPoseTransforms = nullptr;
    mInversePoseTransforms = nullptr;
    if (mLODs.empty() || mLODs.front().geometry == nullptr) {
        return;
    }
    if (const cGeomInfo* info = mLODs.front().geometry->AsIGeometryRender()->Info()) {
        mNumParts = info->numParts;
        mNumMorphTargets = info->numMorphTargets;
        mNumPoseTransforms = info->numPoseTransforms;
        mPoseTransforms = info->poseTransforms;
        mInversePoseTransforms = info->inversePoseTransforms;
    }
}

cShapeInfo cShape::Info() const {
    cShapeInfo info;
    info.numParts = mNumParts;
    info.numMorphTargets = mNumMorphTargets;
    info.numPoseTransforms = mNumPoseTransforms;
    info.poseTransforms = mPoseTransforms;
    info.inversePoseTransforms = mInversePoseTransforms;
    if (mLODs.empty()) {
        return info;
    }
    const cLOD& first = mLODs.front();
    // This points into the first level's own table, so it must not be kept across
    // UpdateDependentData, whose resize can move the storage.
    info.partMaterials = first.partMaterials.empty() ? nullptr : first.partMaterials.data();
    info.numLODs = static_cast<uint32_t>(mLODs.size());
    if (first.geometry != nullptr) {
        info.intersectionBounds = first.geometry->BoundInfo().boneIntersectionBounds;
    }
    return info;
}

void cShape::AddGeometryToDisplayList(uint32_t flags, const void* const** partDataCursor,
                                      const float** morphWeightCursor,
                                      const nVXCompGeom::cOrthogonalTransform* boneTransforms,
                                      const cRenderQueryContext& context, uint32_t partHandle) {
    const cLOD* lod = LODToDraw();
    if (lod == nullptr || lod->render == nullptr || lod->partMaterials.empty()) {
        return;
    }
    // Shapes are asked only by the display list, whose per-view record the query context is.
    cIDisplayList* displayList = static_cast<const cRenderContext&>(context).displayList;
    if (displayList == nullptr) {
        return;
    }
    // The material table is passed as plain handles, which relies on the size assertion above. A
    // null group pointer tells the display list that no part has a render group.
    displayList->AddGeometry(
        lod->geometry->AsIGeometryRender(), flags,
        reinterpret_cast<const uint32_t*>(lod->partMaterials.data()), partDataCursor, morphWeightCursor,
        lod->partRenderGroups.empty() ? nullptr : lod->partRenderGroups.data(), boneTransforms, partHandle);
    // The cursors move by the first level's counts, whichever level was drawn.
    if (partDataCursor != nullptr) {
        *partDataCursor += mNumParts;
    }
    // Either cursor may be null and is then skipped. With 3 parts and 2 morph targets, the part
    // cursor moves 3 entries and the weight cursor 2 floats.
    if (morphWeightCursor != nullptr) {
        *morphWeightCursor += mNumMorphTargets;
    }
}

// Without geometry the box still grows to take in the origin. Otherwise the bone boxes are merged
// as stored, with no transform, and if all are empty the box stays as it was.
void cShape::GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* box) const {
    if (mLODs.empty() || mLODs.front().geometry == nullptr) {
        box->Grow(nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const cGeometryNodeBoundInfo& bounds = mLODs.front().geometry->BoundInfo();
    for (uint32_t i = 0; i < bounds.numBoneBoxes; ++i) {
        if (!bounds.boneBoxes[i].IsEmpty()) {
            box->Grow(bounds.boneBoxes[i]);
        }
    }
}

void cShape::GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* box,
                                  const nVXCompGeom::cOrthogonalTransform& transform, int32_t count,
                                  const nVXCompGeom::cOrthogonalTransform* transforms) const {
    if (mLODs.empty() || mLODs.front().geometry == nullptr) {
        box->Grow(nVXNumerics::cVector3f(0.0f, 0.0f, 0.0f));
        return;
    }
    const cGeometryNodeBoundInfo& bounds = mLODs.front().geometry->BoundInfo();
    // The sign is tested before the cast, since -1 would otherwise become 4294967295. With 5
    // boxes, a count of 8 gives 5 and a count of 2 gives 2, so neither array is read past its end.
    const uint32_t limit = count > 0 ? std::min(static_cast<uint32_t>(count), bounds.numBoneBoxes) : 0;
    for (uint32_t i = 0; i < limit; ++i) {
        if (bounds.boneBoxes[i].IsEmpty()) {
            continue;
        }
        // Box i belongs to transform i; the bone's transform is combined with the shape-wide one
        // before the box is moved.
        nVXCompGeom::cOrthogonalTransform placed = transforms[i];
        placed *= transform;
        // The box is transformed in place, so a copy is used to keep the geometry's stored bounds
        // intact for later calls.
        nVXCompGeom::cBoundingBox carried = bounds.boneBoxes[i];
        carried.TransformInplace(placed);
        box->Grow(carried);
    }
}

} // namespace nVXSceneGraph
