#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGFrameCache.h"

// The seam of Part 20.112: the lighting step and the frame-cache calls of the display list forward to the
// illumination and frame cache (VXSGFrameCache.h, VXSGFrameCacheDisplayList.cpp).
namespace nVXSceneGraph {

bool cDisplayList::CalculateIlluminationInfo(cGeomPartRenderInfo* record, uint32_t, const nVXCompGeom::cBoundingBox& box,
                                             const nVXCompGeom::cAffineTransform& objectToCamera,
                                             const tRenderGroupPair& pair) {
    return nIllumination::CalculateIlluminationInfo(*this, record, box, objectToCamera, pair);
}

cFrameCache* cDisplayList::FrameCacheOf(cIVXUnknown* viewerFrameCache) {
    return cFrameCache::FromUnknown(viewerFrameCache);
}

void cDisplayList::PrepareFrameCacheForView(cFrameCache* cache) {
    nIllumination::PrepareFrameCacheForView(*this, cache);
}

void cDisplayList::UpdateFrameCacheForView(cFrameCache* cache) {
    nIllumination::UpdateFrameCacheForView(*this, cache);
}

} // namespace nVXSceneGraph
