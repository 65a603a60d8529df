#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "numerics/VXPerlinNoise.h"
#include "system/KJRandom.h"

namespace nVXSceneDBAnim {

// The animation module's one system service (see cISceneDBAnimSystem). Init registers the four animation
// resource classes with the scene-graph factory, so that their records load from the resource database;
// Shutdown empties the caches and follower lists, shuts down and removes every manager and stops and
// removes every timer. Its tick and idle do nothing: the code that shows a scene advances time through
// the scene's timer and manager. Main thread only; the count is the service base's thread-aware one.
//
// Both cache lists are linked through the resources' own links (the next one held, the previous one
// borrowed), with the service holding the head: a move to the head or an unlink costs constant time.
class cSceneDBAnimSystem final : public cISceneDBAnimSystem, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0x5AFEED72;
    static constexpr int32_t kPriority = 199999;
    static constexpr uint32_t kDefaultLRUCacheMaxSize = 6144;
    static constexpr uint32_t kPredictiveMapSignature = 0x8CC0A14B;
    static constexpr uint32_t kPredictiveMapVersion = 2;
    static constexpr const char* kPredictiveMapTag = "cSceneDBAnimSystem_PredictiveMap";
    // The resource classes whose records the scene-graph factory reads and writes: the editable and the
    // compact animation, the animation scene and the cinematic scene.
    static constexpr uint32_t kResourceClasses[4] = {0xFB00791D, 0xFB00791E, 0x499743E5, 0x4D51F042};

    // One cache-map entry: the resource, or null for an animation known to be missing.
    struct cCacheEntry {
        cKJAutoRefCount<cIAnimResource> resource;
    };
    // One leader's followers, position 0 the most recent.
    struct cPredictiveMapEntry {
        tAnimID followers[kNumFollowers];
    };

    cSceneDBAnimSystem();
    ~cSceneDBAnimSystem() override;
    cSceneDBAnimSystem(const cSceneDBAnimSystem&) = delete;
    cSceneDBAnimSystem& operator=(const cSceneDBAnimSystem&) = delete;

    // kCLSID and cISceneDBAnimSystem::kIID give this interface; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;

    cIAnimTimerFull* AnimTimer(int32_t index) override;
    void AddAnimTimer(cIAnimTimerFull* timer) override;
    void RemoveAnimTimer(int32_t index) override;
    cIAnimManagerFull* AnimManager(const nVXSceneGraph::cISceneNode* node) override;
    cIAnimManagerFull* AnimManager(int32_t index) override;
    void AddAnimManager(cIAnimManagerFull* manager) override;
    void RemoveAnimManager(int32_t index, bool detach) override;
    void SetFrameSamplingEnabled(bool enabled) override;

    void AddToPermanentCache(cIAnimResource* resource) override;
    void AddToMissingAnimCache(const tAnimID& id) override;
    void UpdateCache(cIAnimResource* resource, bool flag) override;
    void RemoveFromCache(cIAnimResource* resource) override;
    bool CachedAnimResource(const tAnimID& id, const char* name, cIAnimResource** resource) override;
    cIAnimResource* LRUCacheHead() override;
    cIAnimResource* LRUCacheTail() override;
    void SetLRUCacheMaxSize(uint32_t size) override;
    // Both clear until their list is empty, so resources of size 0 leave as well.
    void ClearLRUCache() override;
    void ClearPermanentCache() override;
    void AddFollowerAnim(const tAnimID& leader, const tAnimID& follower, const char* leaderName,
                         const char* followerName) override;
    void ClearFollowerAnimList(const tAnimID& leader) override;
    void ClearAllFollowerAnimLists() override;
    void ResetPredictiveStats() override;
    // Reads everything first and merges only a complete stream: negative counts, counts larger than the
    // bytes a record has left and a stream that ends early give false with the lists untouched.
    bool LoadPredictiveMapFromStream(cIVXIStream& stream) override;
    // False when the stream refuses a write.
    bool SavePredictiveMapToStream(cIVXOStream& stream) override;

    const cIAnimTimerFull* AnimTimer(int32_t index) const override;
    int32_t IndexOfAnimTimer(const cIAnimTimerFull* timer) const override;
    uint32_t NumAnimTimers() const override;
    const cIAnimManagerFull* AnimManager(int32_t index) const override;
    int32_t IndexOfAnimManager(const cIAnimManagerFull* manager) const override;
    uint32_t NumAnimManagers() const override;
    uint32_t LRUCacheMaxSize() const override;
    uint32_t LRUCacheSize() const override;
    uint32_t PermanentCacheSize() const override;
    uint32_t NumLRUAnimResources() const override;
    uint32_t NumPermanentAnimResources() const override;
    const tAnimID* FollowerAnimList(const tAnimID& leader) const override;
    uint32_t NumPredictiveMapEntries() const override;
    uint32_t NumFollowerAnimStats(uint32_t counts[kNumFollowers]) const override;
    uint32_t NumPredictiveTouches() const override;
    uint32_t NumPredictivePurges() const override;
    nVXNumerics::cIPerlinNoise* Noise() const override;
    uint32_t RandomInt() const override;
    float RandomFraction() const override;

private:
    // One of the two cache lists.
    struct cCacheList {
        uint32_t totalSize = 0;
        uint32_t count = 0;
        cKJAutoRefCount<cIAnimResource> head;
        cIAnimResource* tail = nullptr;
    };

    static void LinkAtHead(cCacheList& list, cIAnimResource* resource);
    // Both expect the resource held by the caller and in the list.
    static void Unlink(cCacheList& list, cIAnimResource* resource);
    static void MoveToHead(cCacheList& list, cIAnimResource* resource);
    // Removes the tail until the total is within `maximum` or the list is empty.
    void TrimLRU(uint32_t maximum);
    void Clear(cCacheList& list);

    std::vector<cKJAutoRefCount<cIAnimTimerFull>> mTimers;
    std::vector<cKJAutoRefCount<cIAnimManagerFull>> mManagers;
    mutable cKJRandom mRandom;
    mutable cKJAutoRefCount<nVXNumerics::cIPerlinNoise> mNoise;
    cCacheList mPermanent;
    cCacheList mLRU;
    uint32_t mLRUMaxSize = kDefaultLRUCacheMaxSize;
    std::unordered_map<tAnimID, cCacheEntry, tAnimID::cHashCacheKey> mCacheMap;
    std::unordered_map<tAnimID, cPredictiveMapEntry, tAnimID::cHashCacheKey> mPredictiveMap;
    uint32_t mTouches = 0;
    uint32_t mPurges = 0;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSceneDBAnimSystem();
uint32_t VXCOM_nVXSceneDBAnim_cSceneDBAnimSystemCLSID();
