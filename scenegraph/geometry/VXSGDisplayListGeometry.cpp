/*
 * Turns the parts of one geometry into part records and defines the orders in which records are
 * sorted. Each part is filtered by material, render group and frustum, then gets its vertex setup,
 * lighting and shader, and is appended to the view's shared array; the shader lookup depends on
 * the steps before it. Layers come in two kinds: even ones are ordered by shader to keep equal
 * state together, odd ones by depth. Compositing passes enter separately and are inserted into an
 * array that must already be sorted.
 */
#include <algorithm>

#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/util/KJSceneGraphCompositing.h"
#include "scenegraph/util/KJSceneGraphExtents.h"
#include "system/KJStd.h"

namespace nVXSceneGraph {

namespace {

// A part with this material handle gets no record.
constexpr uint32_t kNullHandle = 0xFFFFFFFF;
// Depth offset per position in a geometry's sorted records, used to separate parts of equal depth.
constexpr float kDepthRekeyStep = 1e-5f;

// Testing the low bit also works for negative layers: -1 & 1 is 1, whereas -1 % 2 would give -1.
bool OddLayer(int32_t layer) {
    return (layer & 1) != 0;
}

// Pointers to unrelated objects have no guaranteed order under <, so their integer values are
// compared. The resulting order groups equal objects but can differ from run to run.
uintptr_t Identity(const void* object) {
    return reinterpret_cast<uintptr_t>(object);
}

} // namespace

// In an odd layer the larger depth comes first and nothing else counts, so parts of equal depth
// are equivalent. In an even layer shader, then geometry, then part index decide, which places
// parts sharing a shader side by side.
bool cLessGeomPartInfo::operator()(const cGeomPartRenderInfo& a, const cGeomPartRenderInfo& b) const {
    if (a.layer != b.layer) {
        return a.layer < b.layer;
    }
    if (OddLayer(a.layer)) {
        return a.depth > b.depth;
    }
    if (a.shader != b.shader) {
        return Identity(a.shader) < Identity(b.shader);
    }
    if (a.geometry != b.geometry) {
        return Identity(a.geometry) < Identity(b.geometry);
    }
    return a.partIndex < b.partIndex;
}

// Leaves out the geometry comparison because it sorts the records of a single AddGeometry call. In
// odd layers the higher alpha priority comes first and depth only breaks ties: priority 2 at depth
// 0.1 precedes priority 1 at depth 0.9.
bool cLessGeomPartInfoPerGeometry::operator()(const cGeomPartRenderInfo& a,
                                              const cGeomPartRenderInfo& b) const {
    if (a.layer != b.layer) {
        return a.layer < b.layer;
    }
    if (OddLayer(a.layer)) {
        if (a.alphaPriority != b.alphaPriority) {
            return a.alphaPriority > b.alphaPriority;
        }
        return a.depth > b.depth;
    }
    if (a.shader != b.shader) {
        return Identity(a.shader) < Identity(b.shader);
    }
    return a.partIndex < b.partIndex;
}

// The fields sit at bits 29, 22, 18, 11 and 5, and the low five bits stay 0. Flags 3, format 5,
// type 1, 200 bones and no morph targets give 0x6147F800, with the bones clamped to 127. Format id
// and render type are masked instead of clamped, so format 130 would be stored as 2.
uint32_t RenderShaderContextWord2(uint32_t flags, uint32_t vertexFormatID, uint32_t renderType,
                                  uint32_t boneCount, uint32_t morphCount) {
    // Counts beyond their fields are clamped instead of spilling into the neighbouring bits.
    boneCount = std::min<uint32_t>(boneCount, 127);
    morphCount = std::min<uint32_t>(morphCount, 63);
    return (flags & 7u) << 29 | (vertexFormatID & 0x7Fu) << 22 | (renderType & 0xFu) << 18 | boneCount << 11 |
           morphCount << 5;
}

// Works for the renderable at mCurrentRenderableIndex of the top view. A rejected part leaves the
// loop before the record counter moves, so the array has no gaps and a call can add fewer records
// than the geometry has parts.
void cDisplayList::AddGeometry(cIGeometryRender* geometry, uint32_t flags, const uint32_t* partMaterials,
                               const void* const** partData, const float** morphWeights,
                               const tRenderGroupPair* partRenderGroups,
                               const nVXCompGeom::cOrthogonalTransform* boneTransforms,
                               uint32_t firstPartIndex) {
    cRenderContextEx* view = TopView();
    if (view == nullptr || !mAskingRenderables || mCurrentRenderableIndex >= view->numRenderables) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("DisplayList", 4, "AddGeometry outside the renderables of EndView is ignored\n");
        return;
    }
    if (geometry == nullptr || partMaterials == nullptr) {
        return;
    }
    const cGeomInfo* info = geometry->Info();
    if (info == nullptr || info->numParts == 0) {
        return;
    }
    const uint32_t firstNew = mNumGeomPartRenderInfos;
    // Makes room for the largest possible number of new records up front, so appending in the loop
    // needs no growth.
    ResizeGeomPartRenderInfos(firstNew + info->numParts);
    const cRenderableInfo* renderable = &view->renderables[mCurrentRenderableIndex];

    // Skinning needs the caller's flag, the bone transforms and the global switch together; if one
    // is absent the parts are placed by the renderable's own transform. Morphing follows the same
    // rule with its weights.
    const bool skinning = (flags & kGeomSkinning) != 0 && boneTransforms != nullptr && mEnableSkinning;
    const float* weights = morphWeights != nullptr ? *morphWeights : nullptr;
    const bool morphing = (flags & kGeomMorphing) != 0 && weights != nullptr && mEnableMorphing;
    const void* const* dataArray = partData != nullptr ? *partData : nullptr;
    uint32_t poseStart = mNumPoseToCameraTransforms;
    // Builds one block of transforms that the skinned parts of this call share. The factors apply
    // left to right: pose, then bone into global space, then the camera. `boneTransforms` must
    // hold at least numPoseTransforms entries.
    if (skinning && info->numPoseTransforms > 0 && info->poseTransforms != nullptr) {
        ResizePoseToCameraTransforms(poseStart + info->numPoseTransforms);
        for (uint32_t j = 0; j < info->numPoseTransforms; ++j) {
            nVXCompGeom::cAffineTransform poseToCamera = nVXCompGeom::AffineFrom(info->poseTransforms[j]);
            poseToCamera *= boneTransforms[j];
            poseToCamera *= view->globalToCamera;
            mPoseToCameraTransforms[poseStart + j] = poseToCamera;
        }
        mNumPoseToCameraTransforms = poseStart + info->numPoseTransforms;
    }

    nVXCompGeom::cFrustum frustum;
    bool frustumReady = false;
    bool anyOdd = false;
    for (uint32_t i = 0; i < info->numParts; ++i) {
        const uint32_t handle = partMaterials[i];
        if (handle == kNullHandle) {
            continue;
        }
        // Groups given per part replace the renderable's group. With view mask 6, id 3 and mode 1,
        // a part with mask 2 and id 3 shares a mask bit but is rejected, because mode 1 wants a
        // different id.
        const tRenderGroupPair pair =
            partRenderGroups != nullptr
                ? partRenderGroups[i]
                : tRenderGroupPair(renderable->renderGroupBits, renderable->renderGroupID);
        if (!RenderGroupMatch(view->renderGroupBits, view->renderGroupID, view->renderGroupIDCompareMode,
                              pair.first, pair.second)) {
            continue;
        }
        const cGeomPartInfo* part = geometry->PartInfo(i);
        if (part == nullptr) {
            continue;
        }
        // A copy per part, because the cull below may change the mask and the next part must start
        // from the renderable's value.
        uint8_t clipMask = renderable->clipMask;
        if (clipMask != nVXCompGeom::cFrustum::kAllPlanesInside && (flags & kGeomFrustumCull) != 0) {
            // The planes are converted once per call, and only when some part really needs the
            // test.
            if (!frustumReady) {
                for (int k = 0; k < 6; ++k) {
                    const nVXNumerics::cVector4f& plane = view->frustum[k];
                    frustum.Plane(k) =
                        nVXCompGeom::cPlane(nVXNumerics::cVector3f(plane[0], plane[1], plane[2]), plane[3]);
                }
                frustumReady = true;
            }
            if (frustum.Cull(&clipMask, part->bounds, renderable->objectToCamera) > 0) {
                continue;
            }
        }
        cGeomPartRenderInfo record;
        record.geometry = geometry;
        // Counts from the part's place in the geometry, not from the stored records, so a part
        // keeps its global index even when parts before it are skipped.
        record.globalPartIndex = firstPartIndex + i;
        record.partIndex = static_cast<uint16_t>(i);
        uint16_t partFlags = 0;
        if (clipMask != nVXCompGeom::cFrustum::kAllPlanesInside) {
            partFlags |= cGeomPartRenderInfo::kFlagClippingRequired;
        }
        if (part->modifiedThisFrame || renderable->modifiedThisFrame != 0) {
            partFlags |= cGeomPartRenderInfo::kFlagModifiedThisFrame;
        }
        record.alphaPriority = part->alphaSortHint;
        record.partData = dataArray != nullptr ? dataArray[i] : nullptr;
        record.morphWeights = weights;
        // Points into the view's renderables, which must therefore stay in place while the record
        // is in use.
        record.transform = &renderable->objectToCamera;
        record.renderable = renderable;
        record.materialHandle = handle;
        uint32_t vertexFlags = part->hardwareCompatible ? 1u : 0u;
        uint32_t boneCount = 0;
        uint32_t morphCount = 0;
        // The last condition makes sure this call added transforms: with poseStart 12 and 4 poses
        // the count is 16. Without it a part could point at a block that was not filled.
        const bool skinned = skinning && part->numBoneIndices > 0 && mNumPoseToCameraTransforms > poseStart;
        if (skinned) {
            record.transform = mPoseToCameraTransforms.data() + poseStart;
            boneCount = part->numBoneIndices;
            vertexFlags |= 2;
        }
        if (morphing && part->numMorphTargets > 0) {
            morphCount = part->numMorphTargets;
            vertexFlags |= 4;
        }
        const uint32_t formatID = part->vertexFormat != nullptr ? part->vertexFormat->FormatID() : 0;
        // Words 0 and 1 start at zero and are filled by the lighting step; word 2 is complete
        // here.
        record.renderShaderContext = cRenderShaderContext(
            0, 0, RenderShaderContextWord2(vertexFlags, formatID, view->renderType, boneCount, morphCount));

        bool lightingChanged = false;
        if ((flags & kGeomNoLighting) == 0) {
            // Lighting is computed for each part when asked, otherwise only while the renderable
            // has no stored record yet. If the first part is dropped further down, the counter has
            // not moved and the next part computes the lighting itself.
            if ((flags & kGeomLightPerPart) != 0 || mNumGeomPartRenderInfos == mFirstPartOfRenderable) {
                lightingChanged = CalculateIlluminationInfo(
                    &record, handle, (flags & kGeomLightPerPart) != 0 ? part->bounds : renderable->box,
                    renderable->objectToCamera, pair);
            } else {
                // Later parts share the light words and light list of the renderable's first
                // record but keep their own word 2, as bones, morphs and vertex format differ
                // between parts.
                const cGeomPartRenderInfo& first = mGeomPartRenderInfos[mFirstPartOfRenderable];
                record.renderShaderContext =
                    cRenderShaderContext(first.renderShaderContext.Word(0), first.renderShaderContext.Word(1),
                                         record.renderShaderContext.Word(2));
                record.lightList = first.lightList;
            }
        }

        if (mMaterialManager == nullptr) {
            continue;
        }
        // Has to follow the lighting step, since the lookup takes the complete shader context.
        cIShader* shader = mMaterialManager->ShaderFromHandle(handle, record.renderShaderContext, true,
                                                              boneCount, morphCount);
        const tShaderInfo* shaderInfo = shader != nullptr ? shader->ShaderInfo() : nullptr;
        // The order of the tests matters: vertex data is requested from the geometry only for a
        // usable shader, and a part whose data cannot be created is dropped.
        if (shaderInfo == nullptr || shaderInfo->firstPass == nullptr ||
            !geometry->CreateVertexDataForHWVP(shaderInfo->anyHardwareVPBindingGeomData)) {
            continue;
        }
        record.shader = shader;
        record.layer = shaderInfo->layer;
        // Depth is computed only for odd layers, where the sort uses it.
        if (OddLayer(record.layer)) {
            const nVXCompGeom::cAffineTransform* placed = record.transform;
            // A skinned part has many transforms, so its first bone stands for the whole part:
            // poseStart 12 and bone index 2 select transform 14. An index outside the block falls
            // back to the block's first transform.
            if (skinned && part->boneIndices != nullptr && part->boneIndices[0] < info->numPoseTransforms) {
                placed += part->boneIndices[0];
            }
            const nVXNumerics::cSqMatrix4f matrix = placed->AsMatrix() * view->cameraToViewTarget;
            if ((flags & kGeomAlphaDepthFromCenter) != 0) {
                nKJSceneGraph::ComputePostClipSpaceCenterZExtent(&record.depth, part->bounds, matrix);
            } else {
                nKJSceneGraph::ComputePostClipSpaceMinZExtent(&record.depth, part->bounds, matrix);
            }
            anyOdd = true;
        }
        // Adds to the flag that a modified part or renderable may already have set; nothing here
        // clears it.
        if (shaderInfo->anyModifiedEachFrame || lightingChanged) {
            partFlags |= cGeomPartRenderInfo::kFlagModifiedThisFrame;
        }
        if (shaderInfo->anyRenderAlways || (flags & kGeomRenderAlways) != 0) {
            partFlags |= cGeomPartRenderInfo::kFlagRenderAlways;
        }
        record.flags = partFlags;
        mGeomPartRenderInfos[mNumGeomPartRenderInfos++] = record;
    }

    // Without an odd layer the depths play no part, so sorting and re-keying can be left out.
    if (!anyOdd) {
        return;
    }
    // Taken after the loop so the range covers exactly this call's records; those of earlier
    // geometries are not moved.
    const auto begin = mGeomPartRenderInfos.begin() + firstNew;
    const auto end = mGeomPartRenderInfos.begin() + mNumGeomPartRenderInfos;
    std::sort(begin, end, cLessGeomPartInfoPerGeometry());
    mScratchDepths.clear();
    for (uint32_t p = 0; p < mNumGeomPartRenderInfos - firstNew; ++p) {
        const cGeomPartRenderInfo& record = mGeomPartRenderInfos[firstNew + p];
        if (OddLayer(record.layer)) {
            // The position counts even-layer records too. Two parts at depth 0.5 in positions 0
            // and 1 become 0.5 and 0.50001.
            mScratchDepths.push_back(record.depth + kDepthRekeyStep * static_cast<float>(p));
        }
    }
    std::sort(mScratchDepths.begin(), mScratchDepths.end());
    // The second pass meets exactly as many odd-layer records as depths were collected, because
    // neither layers nor positions change in between, so `next` stays in range.
    size_t next = 0;
    for (uint32_t p = firstNew; p < mNumGeomPartRenderInfos; ++p) {
        if (OddLayer(mGeomPartRenderInfos[p].layer)) {
            mGeomPartRenderInfos[p].depth = mScratchDepths[next++];
        }
    }
}

// Needs an array already sorted by cLessGeomPartInfo, as the binary search relies on it. `record`
// must not be an element of that array, because growing or shifting it would change the source
// before it is copied.
void cDisplayList::InsertPartRecordInOrder(const cGeomPartRenderInfo& record) {
    ResizeGeomPartRenderInfos(mNumGeomPartRenderInfos + 1);
    // Iterators are taken after the resize, since growth can invalidate them. The extra slot it
    // made is what the shift to end + 1 moves into.
    const auto begin = mGeomPartRenderInfos.begin();
    const auto end = begin + mNumGeomPartRenderInfos;
    const auto position = std::lower_bound(begin, end, record, cLessGeomPartInfo());
    // Moves from the back so that no record is overwritten before it was copied on. A new record
    // goes in front of equivalent ones, as the search returns the first position that is not less.
    std::move_backward(position, end, end + 1);
    *position = record;
    ++mNumGeomPartRenderInfos;
}

// Needs just an open view, not the renderable callbacks, so it can be called once the view's parts
// are sorted.
void cDisplayList::AddRenderStrategyCompositingPassGeometry(cIGeometryRender* geometry, uint32_t material,
                                                            const cRenderContext& context,
                                                            uint32_t partIndex) {
    if (TopView() == nullptr) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("DisplayList", 4,
                        "AddRenderStrategyCompositingPassGeometry without a view is ignored\n");
        return;
    }
    cGeomPartRenderInfo record;
    // Nothing is inserted when the initialisation fails. It is not given the part index, which is
    // therefore set afterwards.
    if (nKJSceneGraph::InitializeCompositingPassGeometry(&record, geometry, mMaterialManager, material,
                                                         &context)) {
        record.globalPartIndex = partIndex;
        InsertPartRecordInOrder(record);
    }
}

} // namespace nVXSceneGraph
