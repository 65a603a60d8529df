#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGFrameCache.h"

// The lighting step over the display list's current view: what VXSGDisplayListIllumination.cpp forwards
// to. Kept apart from the cache so that the cache and the selection link without the display list.
namespace nVXSceneGraph::nIllumination {

namespace {

// The ambient colour, then room for the pointers, in the part light data; the three floats lie just
// before the pointers, which stay pointer-aligned. Growth rebases the records' light lists.
const cLightInfo** AllocateLightList(void* owner, const float* ambient, uint32_t count) {
    cDisplayList& list = *static_cast<cDisplayList*>(owner);
    constexpr uint32_t kAmbientBytes = 3 * sizeof(float);
    constexpr auto kAlign = static_cast<uint32_t>(alignof(const cLightInfo*));
    uint32_t start = list.mGeomPartLightDataBytes;
    while ((start + kAmbientBytes) % kAlign != 0) {
        ++start;
    }
    const uint32_t end = start + kAmbientBytes + count * static_cast<uint32_t>(sizeof(const cLightInfo*));
    list.ResizeGeomPartLightData(end);
    list.mGeomPartLightDataBytes = end;
    uint8_t* base = list.mGeomPartLightData.data() + start;
    auto* colour = reinterpret_cast<float*>(base);
    colour[0] = ambient[0];
    colour[1] = ambient[1];
    colour[2] = ambient[2];
    return reinterpret_cast<const cLightInfo**>(base + kAmbientBytes);
}

uint32_t Bounded(uint32_t count, size_t size) {
    return count < size ? count : static_cast<uint32_t>(size);
}

} // namespace

cIlluminationView IlluminationViewOf(cDisplayList& list) {
    cIlluminationView view;
    view.lightCaching = list.mLightCaching;
    cRenderContextEx* top = list.mViewStack.empty() ? nullptr : list.mViewStack.back();
    view.frameCache = top != nullptr ? top->frameCache : nullptr;
    view.lightInfos = list.mLightInfos.data();
    view.numLightInfos = Bounded(list.mNumLightInfos, list.mLightInfos.size());
    view.modifiedLightInfos = list.mModifiedLightInfos.data();
    view.numModifiedLightInfos = Bounded(list.mNumModifiedLightInfos, list.mModifiedLightInfos.size());
    view.ambientLightInfos = list.mAmbientLightInfos.data();
    view.numAmbientLightInfos = Bounded(list.mNumAmbientLightInfos, list.mAmbientLightInfos.size());
    view.numModifiedAmbientLightInfos = list.mNumModifiedAmbientLightInfos;
    view.cachedLightsReused = &list.mStatistics.cachedLightsReused;
    view.lightsEvaluated = &list.mStatistics.lightsEvaluated;
    view.allocateLightList = AllocateLightList;
    view.owner = &list;
    return view;
}

bool CalculateIlluminationInfo(cDisplayList& list, cGeomPartRenderInfo* record,
                               const nVXCompGeom::cBoundingBox& box,
                               const nVXCompGeom::cAffineTransform& objectToCamera, const tRenderGroupPair& pair) {
    return CalculateIlluminationInfo(IlluminationViewOf(list), record, box, objectToCamera, pair);
}

void PrepareFrameCacheForView(const cDisplayList& list, cFrameCache* cache) {
    if (cache != nullptr && list.FrameNumber() - cache->LastFrame() > 1) {
        cache->UpdateForView(0, 0);
        cache->UpdateForView(0, 0);
    }
}

void UpdateFrameCacheForView(const cDisplayList& list, cFrameCache* cache) {
    if (cache != nullptr) {
        cache->UpdateForView(list.NumPartIndices(), list.FrameNumber());
    }
}

} // namespace nVXSceneGraph::nIllumination
