/*
 * Chooses the lights and ambient colour for a geometry part and remembers the choice per part
 * index, so that the next view can reuse it. Two generations of entries and light references are
 * kept; UpdateForView swaps them, and a stamp in each entry tells whether it belongs to the
 * generation just before. CalculateIlluminationInfo first tries to carry over or amend the
 * previous entry through UpdateIlluminationCache, and otherwise weighs all lights of the view. The
 * strongest lights gather in two bounded lists, are laid out in order of type, and end up as the
 * record's light list and shader context words. UpdateForView therefore has to run between views,
 * before parts are lit.
 */
#include "scenegraph/geometry/VXSGFrameCache.h"

#include <cmath>
#include <cstdint>

#include "numerics/VXNumericsTraits.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGLights.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kNoRenderIndex = 0xFFFFFFFF;
constexpr uint32_t kLastLightType = 11;

// The light's type as a count field: types above 11 count as 11, type 0 (never a light info) as 1.
uint32_t CountedType(uint32_t type) {
    if (type == 0) {
        return 1;
    }
    return type > kLastLightType ? kLastLightType : type;
}

// Each word holds eight 4-bit fields, lowest first: field 9 is bits 4 to 7 of words[1].
uint32_t Field(const uint32_t* words, uint32_t k) {
    return (words[k / 8] >> (4 * (k % 8))) & 0xF;
}

// The cumulative 4-bit fields of the entries of both lists; counts[t] receives the number of type t.
void CountsOf(const cIlluminationList& a, const cIlluminationList& b, uint32_t* words) {
    uint32_t counts[kLastLightType + 1] = {};
    for (const cIlluminationList* list : {&a, &b}) {
        for (uint32_t i = 0; i < list->Count(); ++i) {
            ++counts[CountedType((*list)[i].lightInfo->type)];
        }
    }
    words[0] = 0;
    words[1] = 0;
    uint32_t running = 0;
    for (uint32_t k = 1; k <= kLastLightType; ++k) {
        // Field k holds the number of lights of types 1 to k. Lights of types 1, 1 and 4 give 2 in
        // fields 1 to 3 and 3 in fields 4 to 11, so the words are 0x33332220 and 0x00003333. A
        // field holds at most 15, which bounds what both lists may contain together.
        running += counts[k];
        words[k / 8] |= (running & 0xF) << (4 * (k % 8));
    }
}

// Visits the entries of A, then of B, each with its slot in type order.
template <class Visit> void ForEachInTypeOrder(const cIlluminationList& a, const cIlluminationList& b,
                                               const uint32_t* words, Visit visit) {
    uint32_t stored[kLastLightType + 1] = {};
    for (const cIlluminationList* list : {&a, &b}) {
        for (uint32_t i = 0; i < list->Count(); ++i) {
            const cIlluminationInfo& entry = (*list)[i];
            const uint32_t type = CountedType(entry.lightInfo->type);
            // The field below a type counts the lights of all lower types and so is the first slot
            // of that type. For types 1, 1 and 4 the type 4 light gets slot 2 + 0. CountedType
            // never returns 0, so type - 1 stays in range.
            visit(entry, Field(words, type - 1) + stored[type]++);
        }
    }
}

// Inserts the light info with its weight into the list its type belongs to; true when stored.
bool InsertByType(const cLightInfo* info, float weight, cIlluminationList& a, cIlluminationList& b) {
    return info->type >= 1 && info->type <= 3 ? a.Insert(info, weight) : b.Insert(info, weight);
}

// The view's light info a node stands for, or null when its render index is none or out of the view.
const cLightInfo* LightInfoOf(const cIlluminationView& view, const cILightRefNode* node) {
    // The index is asked for again in each view, because the cache holds nodes across views while
    // the light infos belong to a single view.
    const uint32_t index = node->LightRenderIndex();
    if (index == kNoRenderIndex || index >= view.numLightInfos) {
        return nullptr;
    }
    return &view.lightInfos[index];
}

void Add(uint32_t* statistic, uint32_t n) {
    if (statistic != nullptr) {
        *statistic += n;
    }
}

float WeightAt(const cLightInfo& info, const nVXCompGeom::cBoundingBox& box,
               const nVXCompGeom::cAffineTransform& objectToCamera) {
    // The product goes from object space through camera space into the light's space, where the
    // irradiance on the box is estimated.
    const nVXCompGeom::cAffineTransform objectToLight = objectToCamera * info.cameraToLight;
    return info.light->RepresentativeIrradiance(box, objectToLight);
}

// Within 32 units in the last place of 0.0.
bool NearZero(float value) {
    return nVXNumerics::cTypeTraits<float>::AreEqualEpsilon(value, 0.0f);
}

} // namespace

// ---- cIlluminationList ----

bool cIlluminationList::RanksBefore(const cIlluminationInfo& entry, float weight, const cILightRefNode* node) {
    // Weights closer than 0.01 count as equal, and the higher node address goes first. 0.500 and
    // 0.505 are thus ordered by address, so a tiny change in weight does not swap two such lights.
    const float difference = std::fabs(entry.weight - weight);
    if (difference >= 0.01f) {
        return entry.weight > weight;
    }
    return reinterpret_cast<uintptr_t>(entry.lightInfo->lightRefNode) > reinterpret_cast<uintptr_t>(node);
}

bool cIlluminationList::Insert(const cLightInfo* info, float weight) {
    // Written as a negated comparison so that a NaN weight is refused along with zero and negative
    // ones.
    if (!(weight > 0.0f) || mCapacity == 0) {
        return false;
    }
    const cILightRefNode* node = info->lightRefNode;
    // In a full list a light that ranks behind the last entry is refused. This also keeps the
    // search below from ending at mCount, which would be past the array when the list is full.
    if (mCount == mCapacity && RanksBefore(mItems[mCount - 1], weight, node)) {
        return false;
    }
    // Binary search for the first entry that does not rank before the new light; the entries from
    // there on move back by one.
    uint32_t low = 0;
    uint32_t high = mCount;
    while (low < high) {
        const uint32_t middle = (low + high) / 2;
        if (RanksBefore(mItems[middle], weight, node)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // A full list drops its last entry to make room.
    const uint32_t last = mCount < mCapacity ? mCount : mCapacity - 1;
    for (uint32_t i = last; i > low; --i) {
        mItems[i] = mItems[i - 1];
    }
    mItems[low] = {info, weight};
    if (mCount < mCapacity) {
        ++mCount;
    }
    return true;
}

// ---- cFrameCache ----

bool cFrameCache::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

// A count of 0 or 1 deletes the object, so one that never received an AddRef can also be disposed
// of with a single Release.
uint32_t cFrameCache::Release() {
    if (mRefCount < 2) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

cFrameCache::~cFrameCache() {
    // The first call releases the previous references and moves the current ones into their place;
    // the second releases those.
    UpdateForView(0, 0);
    UpdateForView(0, 0);
}

cFrameCache* cFrameCache::FromUnknown(cIVXUnknown* object) {
    void* out = nullptr;
    if (object == nullptr || !object->QueryInterface(kIID, &out) || out == nullptr) {
        return nullptr;
    }
    // The pointer was handed out as cIVXUnknown, so it has to go back through that type before the
    // downcast. The count is then lowered directly, because Release would delete an object whose
    // count had only just risen from 0 to 1.
    auto* cache = static_cast<cFrameCache*>(static_cast<cIVXUnknown*>(out));
    // Borrowed: whoever handed out the object holds it.
    --cache->mRefCount;
    return cache;
}

// Starts a new generation: what was current becomes previous, and the old previous storage is used
// again for the new entries. The entries are not cleared, since their stamps already mark them as
// outdated.
void cFrameCache::UpdateForView(uint32_t partIndexCount, uint32_t frame) {
    std::swap(mPreviousEntries, mCurrentEntries);
    std::swap(mPreviousLimit, mCurrentLimit);
    if (mPreviousEntries.size() < partIndexCount) {
        mPreviousEntries.resize(partIndexCount);
        mPreviousLimit = partIndexCount;
    }
    if (mCurrentEntries.size() < partIndexCount) {
        mCurrentEntries.resize(partIndexCount);
        mCurrentLimit = partIndexCount;
    }
    // References are released by walking the array, not through the entries, so those of an entry
    // that was written twice in one view are released as well. Nulling them leaves the array empty
    // for its turn as the current one.
    for (uint32_t i = 0; i < mNumPreviousLightRefs; ++i) {
        if (mPreviousLightRefs[i].first != nullptr) {
            mPreviousLightRefs[i].first->Release();
        }
        mPreviousLightRefs[i] = {nullptr, 0.0f};
    }
    std::swap(mPreviousLightRefs, mCurrentLightRefs);
    mNumPreviousLightRefs = mNumCurrentLightRefs;
    mNumCurrentLightRefs = 0;
    mLastFrame = frame;
    ++mGeneration;
}

// May resize the vector, so a reference to another current entry must not be held across this
// call.
cFrameCache::cCacheData& cFrameCache::CurrentSlot(uint32_t index) {
    if (index >= mCurrentLimit) {
        if (mCurrentEntries.size() < index + 1) {
            mCurrentEntries.resize(index + 1);
        }
        mCurrentLimit = index + 1;
    }
    return mCurrentEntries[index];
}

// Returns an index rather than a pointer, because a later reservation may move the array.
uint32_t cFrameCache::ReserveLightRefs(uint32_t n) {
    const uint32_t first = mNumCurrentLightRefs;
    mNumCurrentLightRefs += n;
    if (mCurrentLightRefs.size() < mNumCurrentLightRefs) {
        mCurrentLightRefs.resize(mNumCurrentLightRefs, tLightRef(nullptr, 0.0f));
    }
    return first;
}

const cFrameCache::cCacheData* cFrameCache::PreviousEntry(uint32_t index) const {
    if (index >= mPreviousLimit || index >= mPreviousEntries.size()) {
        return nullptr;
    }
    const cCacheData& entry = mPreviousEntries[index];
    // An entry written in generation 7 is accepted only while mGeneration is 8; older entries left
    // in the reused storage are refused.
    return entry.stamp == mGeneration - 1 ? &entry : nullptr;
}

const cFrameCache::cCacheData* cFrameCache::AddDataForCurrentFrame(uint32_t index, const float* ambient,
                                                                   const cCacheData& previous) {
    // Copied before the slot is fetched, so the values survive any resizing or overwriting of
    // entries that follows.
    const cCacheData carried = previous;
    cCacheData& entry = CurrentSlot(index);
    const uint32_t n = carried.NumLights();
    entry.stamp = mGeneration;
    entry.firstLight = ReserveLightRefs(n);
    entry.ambient[0] = ambient[0];
    entry.ambient[1] = ambient[1];
    entry.ambient[2] = ambient[2];
    entry.lightCounts[0] = carried.lightCounts[0];
    entry.lightCounts[1] = carried.lightCounts[1];
    entry.spare = carried.spare;
    // The new generation takes its own reference on each node, as the previous one gives up its
    // references at the next UpdateForView. The order of the slots is kept, so the copied counts
    // still fit.
    for (uint32_t i = 0; i < n; ++i) {
        const tLightRef& ref = mPreviousLightRefs[carried.firstLight + i];
        if (ref.first != nullptr) {
            ref.first->AddRef();
        }
        mCurrentLightRefs[entry.firstLight + i] = ref;
    }
    return &entry;
}

const cFrameCache::cCacheData* cFrameCache::AddIlluminationInfoForCurrentFrame(uint32_t index, const float* ambient,
                                                                               const cIlluminationList& a,
                                                                               const cIlluminationList& b) {
    cCacheData& entry = CurrentSlot(index);
    entry.stamp = mGeneration;
    entry.firstLight = ReserveLightRefs(a.Count() + b.Count());
    entry.ambient[0] = ambient[0];
    entry.ambient[1] = ambient[1];
    entry.ambient[2] = ambient[2];
    entry.spare = 0;
    CountsOf(a, b, entry.lightCounts);
    const uint32_t first = entry.firstLight;
    ForEachInTypeOrder(a, b, entry.lightCounts, [&](const cIlluminationInfo& info, uint32_t slot) {
        cILightRefNode* node = info.lightInfo->lightRefNode;
        if (node != nullptr) {
            node->AddRef();
        }
        mCurrentLightRefs[first + slot] = {node, info.weight};
    });
    return &entry;
}

// ---- the lighting step ----

bool LightReachesPart(uint32_t lightBits, uint32_t lightID, uint8_t mode, const tRenderGroupPair& part) {
    // The part and the light must share a render group bit before the mode matters. Mode 2 then
    // accepts any part, mode 0 only the part whose ID equals the light's, mode 1 only parts with
    // another ID, and other modes none.
    if ((part.first & lightBits) == 0) {
        return false;
    }
    return mode == 2 || (mode == 0 && part.second == lightID) || (mode == 1 && part.second != lightID);
}

namespace nIllumination {

// Sums the radiance of the ambient lights that reach the part; lights without a standard light
// interface add nothing.
void AmbientOfView(const cIlluminationView& view, const cGeomPartRenderInfo& record, const tRenderGroupPair& pair,
                   float* ambient) {
    ambient[0] = ambient[1] = ambient[2] = 0.0f;
    for (uint32_t i = 0; i < view.numAmbientLightInfos; ++i) {
        const cAmbientLightInfo& info = view.ambientLightInfos[i];
        if (info.light == nullptr ||
            !LightReachesPart(info.renderGroupBits, info.renderGroupID, info.renderGroupIDCompareMode, pair)) {
            continue;
        }
        if (cIStandardLight* standard = info.light->AsIStandardLight()) {
            cIStandardLight::cRadianceInfo radiance;
            standard->RadianceInfo(&radiance, record);
            ambient[0] += radiance.radiance.r;
            ambient[1] += radiance.radiance.g;
            ambient[2] += radiance.radiance.b;
        }
    }
}

// Returns null when the part has no entry from the previous generation, leaving *changed alone;
// the caller then makes a full selection. Otherwise it writes an entry for the current generation,
// either carried over or built from the cached lights plus the modified ones.
const cFrameCache::cCacheData* UpdateIlluminationCache(const cIlluminationView& view, cFrameCache& cache,
                                                       uint32_t index, const cGeomPartRenderInfo& record,
                                                       const nVXCompGeom::cBoundingBox& box,
                                                       const nVXCompGeom::cAffineTransform& objectToCamera,
                                                       const tRenderGroupPair& pair, bool* changed) {
    const cFrameCache::cCacheData* previous = cache.PreviousEntry(index);
    if (previous == nullptr) {
        return nullptr;
    }
    float ambient[3] = {previous->ambient[0], previous->ambient[1], previous->ambient[2]};
    if (view.numModifiedAmbientLightInfos > 0) {
        AmbientOfView(view, record, pair, ambient);
    }
    const uint32_t n = previous->NumLights();
    // Stays valid through the calls below, since they grow only the current arrays.
    const cFrameCache::tLightRef* refs = cache.PreviousLightRefs(*previous);
    if (view.numModifiedLightInfos == 0) {
        // With no modified lights, the old selection holds as long as each of its lights is still
        // found in this view.
        bool allFound = true;
        for (uint32_t i = 0; i < n && allFound; ++i) {
            allFound = refs[i].first != nullptr && LightInfoOf(view, refs[i].first) != nullptr;
        }
        if (allFound) {
            Add(view.cachedLightsReused, n);
            *changed = false;
            return cache.AddDataForCurrentFrame(index, ambient, *previous);
        }
    }
    bool reusable = true;
    cIlluminationList a(cIlluminationList::kCapacityA);
    cIlluminationList b(cIlluminationList::kCapacityB);
    for (uint32_t i = 0; i < n; ++i) {
        const cLightInfo* info = refs[i].first != nullptr ? LightInfoOf(view, refs[i].first) : nullptr;
        // A modified light is left out here because its stored weight is out of date; the loop
        // over the modified lights weighs it anew.
        if (info == nullptr || info->modifiedThisFrame != 0) {
            reusable = false;
            continue;
        }
        // The stored weight can be used again, as the caller comes here only for parts not
        // modified this frame and the light is unmodified too.
        InsertByType(info, refs[i].second, a, b);
    }
    bool storedModified = false;
    for (uint32_t i = 0; i < view.numModifiedLightInfos; ++i) {
        const cLightInfo* info = view.modifiedLightInfos[i];
        if (info == nullptr ||
            !LightReachesPart(info->renderGroupBits, info->renderGroupID, info->renderGroupIDCompareMode, pair)) {
            continue;
        }
        // A modified light that is too weak to enter its list does not count as a change, so the
        // old entry can still be carried over.
        if (InsertByType(info, WeightAt(*info, box, objectToCamera), a, b)) {
            storedModified = true;
        }
    }
    if (reusable && !storedModified) {
        Add(view.cachedLightsReused, n);
        *changed = false;
        return cache.AddDataForCurrentFrame(index, ambient, *previous);
    }
    Add(view.lightsEvaluated, a.Count() + b.Count());
    *changed = true;
    return cache.AddIlluminationInfoForCurrentFrame(index, ambient, a, b);
}

// Fills the record's shader context and light list, and returns false only when the previous light
// selection was carried over.
bool CalculateIlluminationInfo(const cIlluminationView& view, cGeomPartRenderInfo* record,
                               const nVXCompGeom::cBoundingBox& box,
                               const nVXCompGeom::cAffineTransform& objectToCamera, const tRenderGroupPair& pair) {
    cFrameCache* cache = view.frameCache;
    bool changed = true;
    const cFrameCache::cCacheData* entry = nullptr;
    // A part modified this frame skips the cached entry, because the stored weights depend on its
    // box and transform.
    if (view.lightCaching && cache != nullptr &&
        (record->flags & cGeomPartRenderInfo::kFlagModifiedThisFrame) == 0) {
        entry = UpdateIlluminationCache(view, *cache, record->globalPartIndex, *record, box, objectToCamera, pair,
                                        &changed);
    }

    // Without a cache in the view the fresh selection is laid out here.
    uint32_t words[2] = {0, 0};
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    const cLightInfo* fresh[cIlluminationList::kCapacityA + cIlluminationList::kCapacityB] = {};
    if (entry == nullptr) {
        AmbientOfView(view, *record, pair, ambient);
        cIlluminationList a(cIlluminationList::kCapacityA);
        cIlluminationList b(cIlluminationList::kCapacityB);
        for (uint32_t i = 0; i < view.numLightInfos; ++i) {
            const cLightInfo& info = view.lightInfos[i];
            if (info.light == nullptr ||
                !LightReachesPart(info.renderGroupBits, info.renderGroupID, info.renderGroupIDCompareMode, pair)) {
                continue;
            }
            InsertByType(&info, WeightAt(info, box, objectToCamera), a, b);
        }
        Add(view.lightsEvaluated, a.Count() + b.Count());
        // The fresh selection is stored whenever there is a cache, even with light caching
        // switched off or for a modified part.
        if (cache != nullptr) {
            entry = cache->AddIlluminationInfoForCurrentFrame(record->globalPartIndex, ambient, a, b);
        } else {
            CountsOf(a, b, words);
            ForEachInTypeOrder(a, b, words,
                               [&](const cIlluminationInfo& info, uint32_t slot) { fresh[slot] = info.lightInfo; });
        }
    }
    if (entry != nullptr) {
        words[0] = entry->lightCounts[0];
        words[1] = entry->lightCounts[1];
        ambient[0] = entry->ambient[0];
        ambient[1] = entry->ambient[1];
        ambient[2] = entry->ambient[2];
    }
    // Only the two words of light counts are replaced; the third word keeps its value.
    record->renderShaderContext = cRenderShaderContext(words[0], words[1], record->renderShaderContext.Word(2));
    // The fields are cumulative, so the one for the last type is the total number of lights.
    const uint32_t n = Field(words, kLastLightType);
    if ((n == 0 && NearZero(ambient[0]) && NearZero(ambient[1]) && NearZero(ambient[2])) ||
        view.allocateLightList == nullptr) {
        record->lightList = nullptr;
        return changed;
    }
    // The entry lives in the cache's vector, which the reservation does not touch.
    const cLightInfo** lights = view.allocateLightList(view.owner, ambient, n);
    if (lights == nullptr) {
        record->lightList = nullptr;
        return changed;
    }
    if (entry != nullptr) {
        const cFrameCache::tLightRef* refs = cache->CurrentLightRefs(*entry);
        for (uint32_t i = 0; i < n; ++i) {
            // Entries hold nodes, so each is turned back into this view's light info; a node that
            // has none leaves a null in its slot, which keeps the others aligned with the type
            // counts.
            lights[i] = refs[i].first != nullptr ? LightInfoOf(view, refs[i].first) : nullptr;
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            lights[i] = fresh[i];
        }
    }
    record->lightList = lights;
    return changed;
}

} // namespace nIllumination

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecFrameCache() {
    return new nVXSceneGraph::cFrameCache();
}

uint32_t VXCOM_nVXSceneGraph_cFrameCacheCLSID() {
    return nVXSceneGraph::cFrameCache::kCLSID;
}
