#include "scenegraph/geometry/VXSGDisplayListClass.h"

// The seam of Part 20.112 (illumination and frame cache, built separately): until it lands, every part
// gets zero light words and a null light list, as with AddGeometry flag 0x1, and the frame cache is not
// consulted. The illumination replaces the bodies below; the signatures stay.
namespace nVXSceneGraph {

bool cDisplayList::CalculateIlluminationInfo(cGeomPartRenderInfo* record, uint32_t, const nVXCompGeom::cBoundingBox&,
                                             const nVXCompGeom::cAffineTransform&, const tRenderGroupPair&) {
    record->renderShaderContext =
        cRenderShaderContext(0, 0, record->renderShaderContext.Word(2));
    record->lightList = nullptr;
    return false;
}

cFrameCache* cDisplayList::FrameCacheOf(cIVXUnknown*) {
    return nullptr;
}

void cDisplayList::PrepareFrameCacheForView(cFrameCache*) {}

void cDisplayList::UpdateFrameCacheForView(cFrameCache*) {}

} // namespace nVXSceneGraph
