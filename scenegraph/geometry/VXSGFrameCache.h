#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "framework/VXUnknown.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGRenderContext.h"

// The light selection of Part 20.112: ranked lists of the lights that reach a geometry part, the frame
// cache that keeps each viewer's selections from one frame to the next, and the display list's lighting
// step over both.
namespace nVXSceneGraph {

class cDisplayList;
class cILightRefNode;

// One candidate light of a part: the view's light info and the light's representative irradiance there.
struct cIlluminationInfo {
    const cLightInfo* lightInfo = nullptr;
    float weight = 0.0f;
};

// A fixed-capacity list of candidates, kept in rank order: heavier first, weights within 0.01 of each
// other counting as equal and ordered by the identity of their light reference nodes (higher address
// first). List A (capacity 8) takes directional, point and spot lights, list B (capacity 4) the others.
class cIlluminationList {
public:
    static constexpr uint32_t kMaxCapacity = 8;
    static constexpr uint32_t kCapacityA = 8;
    static constexpr uint32_t kCapacityB = 4;

    explicit cIlluminationList(uint32_t capacity) : mCapacity(capacity < kMaxCapacity ? capacity : kMaxCapacity) {}

    // True when the entry ranks before the new one (weight, node).
    static bool RanksBefore(const cIlluminationInfo& entry, float weight, const cILightRefNode* node);
    // Ranked insertion: a weight of 0 or less, or one that the last entry of a full list ranks before, is
    // rejected. A full list that accepts an entry drops its last one. True when the entry was stored.
    bool Insert(const cLightInfo* info, float weight);

    uint32_t Count() const { return mCount; }
    uint32_t Capacity() const { return mCapacity; }
    const cIlluminationInfo& operator[](uint32_t i) const { return mItems[i]; }
    void Clear() { mCount = 0; }

private:
    cIlluminationInfo mItems[kMaxCapacity];
    uint32_t mCapacity;
    uint32_t mCount = 0;
};

// A viewer's light selections of its previous and current view periods, keyed by global part index.
// An entry written in one period is valid only in the next (its stamp is the generation then less one);
// the light reference nodes of an entry are held until the period after the one that used them ends.
class cFrameCache final : public cIVXUnknown {
public:
    static constexpr uint32_t kCLSID = 0x0BCF4E33;
    static constexpr uint32_t kIID = 0x4BCF4F66;

    // One part's selection of one generation.
    struct cCacheData {
        // The generation that wrote the entry (0: never).
        uint32_t stamp = 0;
        // Where the entry's light references start in its generation's light-reference vector.
        uint32_t firstLight = 0;
        float ambient[3] = {0.0f, 0.0f, 0.0f};
        // Render shader context words 0 and 1: the cumulative 4-bit type counts.
        uint32_t lightCounts[2] = {0, 0};
        uint32_t spare = 0;

        // Field 11 of the counts, the number of light references.
        uint32_t NumLights() const { return (lightCounts[1] >> 12) & 0xF; }
    };
    // A held light reference node and the weight it had.
    using tLightRef = std::pair<cILightRefNode*, float>;

    cFrameCache() = default;
    cFrameCache(const cFrameCache&) = delete;
    cFrameCache& operator=(const cFrameCache&) = delete;

    // Ids 1 and 0x4BCF4F66.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    // The cache behind an object that answers the cache's id, borrowed; null otherwise.
    static cFrameCache* FromUnknown(cIVXUnknown* object);

    // Ends a generation: the current entries become the previous ones, both vectors grow to n entries,
    // the previous generation's light references are released, and the generation advances.
    void UpdateForView(uint32_t partIndexCount, uint32_t frame);
    // Carries a previous entry over with a new ambient colour; its light references are held again.
    const cCacheData* AddDataForCurrentFrame(uint32_t index, const float* ambient, const cCacheData& previous);
    // Stores a fresh selection, its light references grouped by type in ascending type order.
    const cCacheData* AddIlluminationInfoForCurrentFrame(uint32_t index, const float* ambient,
                                                         const cIlluminationList& a, const cIlluminationList& b);

    // The previous generation's entry of the index when it was written in the last period, else null.
    const cCacheData* PreviousEntry(uint32_t index) const;
    // The light references of a previous-generation entry and of a current-generation entry.
    const tLightRef* PreviousLightRefs(const cCacheData& entry) const {
        return mPreviousLightRefs.data() + entry.firstLight;
    }
    const tLightRef* CurrentLightRefs(const cCacheData& entry) const {
        return mCurrentLightRefs.data() + entry.firstLight;
    }
    uint32_t LastFrame() const { return mLastFrame; }
    uint32_t Generation() const { return mGeneration; }
    uint32_t NumCurrentLightRefs() const { return mNumCurrentLightRefs; }
    uint32_t NumPreviousLightRefs() const { return mNumPreviousLightRefs; }

private:
    ~cFrameCache();

    // The current entry of the index, the vector grown to hold it.
    cCacheData& CurrentSlot(uint32_t index);
    // Room for n more current light references; returns the first.
    uint32_t ReserveLightRefs(uint32_t n);

    uint32_t mRefCount = 0;
    uint32_t mLastFrame = 0;
    uint32_t mGeneration = 2;
    std::vector<cCacheData> mPreviousEntries;
    uint32_t mPreviousLimit = 0;
    std::vector<cCacheData> mCurrentEntries;
    uint32_t mCurrentLimit = 0;
    uint32_t mNumCurrentLightRefs = 0;
    std::vector<tLightRef> mCurrentLightRefs;
    uint32_t mNumPreviousLightRefs = 0;
    std::vector<tLightRef> mPreviousLightRefs;
};

// The light match of Part 20.112: the light (mask, id, compare mode) reaches a part of (mask, id).
bool LightReachesPart(uint32_t lightBits, uint32_t lightID, uint8_t mode, const tRenderGroupPair& part);

// What the lighting step reads of the display list's current view (Part 20.111): the view's frame cache
// and switch, its light infos, modified light infos and ambient light infos, the two statistics it adds
// to, and the reservation of a part's light list in the part light data. IlluminationViewOf fills it from
// the display list; tests fill it from their own arrays. Every pointer is borrowed.
struct cIlluminationView {
    bool lightCaching = true;
    // Null: every part is computed afresh and nothing is stored.
    cFrameCache* frameCache = nullptr;
    const cLightInfo* lightInfos = nullptr;
    uint32_t numLightInfos = 0;
    cLightInfo* const* modifiedLightInfos = nullptr;
    uint32_t numModifiedLightInfos = 0;
    const cAmbientLightInfo* ambientLightInfos = nullptr;
    uint32_t numAmbientLightInfos = 0;
    uint32_t numModifiedAmbientLightInfos = 0;
    uint32_t* cachedLightsReused = nullptr;
    uint32_t* lightsEvaluated = nullptr;
    // Writes the ambient colour and returns room for `count` light-info pointers right after it, or null.
    const cLightInfo** (*allocateLightList)(void* owner, const float* ambient, uint32_t count) = nullptr;
    void* owner = nullptr;
};

// The display list's lighting step (Part 20.112).
namespace nIllumination {

// Fills render shader context words 0 and 1 and the light list of the record; returns whether the
// lighting changed since the cached selection.
bool CalculateIlluminationInfo(const cIlluminationView& view, cGeomPartRenderInfo* record,
                               const nVXCompGeom::cBoundingBox& box,
                               const nVXCompGeom::cAffineTransform& objectToCamera, const tRenderGroupPair& pair);
// The cached selection of the part, carried over or re-ranked into the current generation, or null when
// the previous generation has no valid entry for it. Sets *changed.
const cFrameCache::cCacheData* UpdateIlluminationCache(const cIlluminationView& view, cFrameCache& cache,
                                                       uint32_t index, const cGeomPartRenderInfo& record,
                                                       const nVXCompGeom::cBoundingBox& box,
                                                       const nVXCompGeom::cAffineTransform& objectToCamera,
                                                       const tRenderGroupPair& pair, bool* changed);
// The summed diffuse colour of the view's ambient lights that reach the part.
void AmbientOfView(const cIlluminationView& view, const cGeomPartRenderInfo& record, const tRenderGroupPair& pair,
                   float* ambient);

// The same over the display list's current view (VXSGFrameCacheDisplayList.cpp), for the seam of
// VXSGDisplayListIllumination.cpp.
cIlluminationView IlluminationViewOf(cDisplayList& list);
bool CalculateIlluminationInfo(cDisplayList& list, cGeomPartRenderInfo* record,
                               const nVXCompGeom::cBoundingBox& box,
                               const nVXCompGeom::cAffineTransform& objectToCamera, const tRenderGroupPair& pair);
// BeginView step 3: a cache not updated in the previous frame is emptied (UpdateForView (0, 0) twice).
void PrepareFrameCacheForView(const cDisplayList& list, cFrameCache* cache);
// EndView step 5: UpdateForView (NumPartIndices, frame number).
void UpdateFrameCacheForView(const cDisplayList& list, cFrameCache* cache);

} // namespace nIllumination

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFrameCache();
uint32_t VXCOM_nVXSceneGraph_cFrameCacheCLSID();
