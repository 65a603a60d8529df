/*
 * Swaps the geometry of a draw for a clip-space rectangle owned by the strategy. RectContext
 * builds the matching render-shader context, and both Adjust methods go through it, so the context
 * announced beforehand and the one in the adjusted part agree. The adjusted part is kept in a
 * member and returned by reference, pointing at the strategy's own rectangle and identity
 * transform, so it depends on the strategy staying alive.
 */
#include "scenegraph/materials/VXSGShaderDynamicRectStrategy.h"

#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "numerics/VXNumericsHash.h"

namespace nVXSceneGraph {

namespace {

// The context of the rectangle's part: its vertex format and vertex-processing flags (as the display list
// fills them: 1 hardware-compatible format, 2 skinned, 4 morphed) and the viewer render type.
cRenderShaderContext RectContext(const cGeomPartInfo* part, uint32_t viewerRenderType) {
    cRenderShaderContext context;
    // Without part information the context carries the viewer render type alone.
    if (part != nullptr) {
        if (part->vertexFormat != nullptr) {
            context.SetVertexFormatID(part->vertexFormat->FormatID());
        }
        context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, part->hardwareCompatible);
        context.SetFlag(cRenderShaderContext::kFlagSkinning, part->numBoneIndices != 0);
        context.SetFlag(cRenderShaderContext::kFlagMorphing, part->numMorphTargets != 0);
    }
    context.SetViewerRenderType(viewerRenderType);
    return context;
}

} // namespace

cShaderDynamicRectPreRenderStrategy::cShaderDynamicRectPreRenderStrategy() : mRect(new cDynamicGeometryRect()) {}

bool cShaderDynamicRectPreRenderStrategy::QueryInterface(uint32_t iid, void** out) {
    // No reference is added for this id, so the caller must not release the pointer.
    if (out != nullptr && iid == kImplementationID) {
        *out = this;
        return true;
    }
    return cShaderComponentT::QueryInterface(iid, out);
}

uint32_t cShaderDynamicRectPreRenderStrategy::Hash() const {
    return nVXNumerics::Hash32(uint32_t{cIShaderPreRenderStrategy::kIID});
}

bool cShaderDynamicRectPreRenderStrategy::IsEqualTo(const cIShaderComponent* other) const {
    // Serves only as a place for the answer; the pointer is never used.
    void* same = nullptr;
    // The implementation id takes no reference, so asking through a const view changes nothing.
    return other != nullptr && const_cast<cIShaderComponent*>(other)->QueryInterface(kImplementationID, &same);
}

const cGeomPartRenderInfo& cShaderDynamicRectPreRenderStrategy::AdjustGeomPartRenderInfo(
    const cGeomPartRenderInfo& info, const cRenderContext&) {
    const cGeomPartInfo* part = mRect->PartInfo(0);
    // The full copy has to come first, as the assignments below override parts of it.
    mAdjustedPartInfo = info;
    mAdjustedPartInfo.geometry = mRect;
    mAdjustedPartInfo.partIndex = 0;
    // The bitwise or yields an int, hence the cast back to the field's 16 bits.
    mAdjustedPartInfo.flags = static_cast<uint16_t>(info.flags | cGeomPartRenderInfo::kFlagClippingRequired);
    mAdjustedPartInfo.transform = &mIdentity;
    mAdjustedPartInfo.lightList = nullptr;
    // Replaced along with the light list, so the context does not count lights the part no longer
    // has.
    mAdjustedPartInfo.renderShaderContext = RectContext(part, info.renderShaderContext.ViewerRenderType());
    return mAdjustedPartInfo;
}

cRenderShaderContext cShaderDynamicRectPreRenderStrategy::AdjustRenderShaderContext(
    const cRenderShaderContext& context) const {
    return RectContext(mRect->PartInfo(0), context.ViewerRenderType());
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShaderDynamicRectPreRenderStrategy() {
    return static_cast<nVXSceneGraph::cIShaderPreRenderStrategy*>(
        new nVXSceneGraph::cShaderDynamicRectPreRenderStrategy());
}

uint32_t VXCOM_nVXSceneGraph_cShaderDynamicRectPreRenderStrategyCLSID() {
    return nVXSceneGraph::cShaderDynamicRectPreRenderStrategy::kCLSID;
}
