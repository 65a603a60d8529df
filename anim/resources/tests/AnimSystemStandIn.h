/*
 * Answers the whole animation system interface as a system that holds nothing: lookups give null,
 * indices -1, counts 0, and changes are ignored. A test derives from it and overrides the few
 * operations it wants to observe or control. References are not counted, so whoever creates the
 * derived object owns its lifetime, and no call here changes any state.
 */
#pragma once

#include <cstdint>

#include "anim/resources/VXAnimServices.h"

namespace nVXAnimTest {

// The animation system with every operation empty (null, 0, false) and a fixed count; stand-ins override
// what their tests look at.
class cAnimSystemStandInBase : public nVXSceneDBAnim::cISceneDBAnimSystem {
public:
    using tAnimID = nVXSceneDBAnim::tAnimID;
    using cIAnimResource = nVXSceneDBAnim::cIAnimResource;
    using cIAnimTimerFull = nVXSceneDBAnim::cIAnimTimerFull;
    using cIAnimManagerFull = nVXSceneDBAnim::cIAnimManagerFull;

    // Offers no interface at all and leaves the out pointer unwritten; a derived class that must
    // be found by id has to override this.
    bool QueryInterface(uint32_t, void**) override { return false; }
    // AddRef and Release both give a constant 1, so dropping a counted pointer never deletes the
    // object. It can therefore be a local or static object, but must outlive every pointer to it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    cIAnimTimerFull* AnimTimer(int32_t) override { return nullptr; }
    void AddAnimTimer(cIAnimTimerFull*) override {}
    void RemoveAnimTimer(int32_t) override {}
    cIAnimManagerFull* AnimManager(const nVXSceneGraph::cISceneNode*) override { return nullptr; }
    cIAnimManagerFull* AnimManager(int32_t) override { return nullptr; }
    void AddAnimManager(cIAnimManagerFull*) override {}
    void RemoveAnimManager(int32_t, bool) override {}
    void SetFrameSamplingEnabled(bool) override {}
    void AddToPermanentCache(cIAnimResource*) override {}
    void AddToMissingAnimCache(const tAnimID&) override {}
    void UpdateCache(cIAnimResource*, bool) override {}
    void RemoveFromCache(cIAnimResource*) override {}
    bool CachedAnimResource(const tAnimID&, const char*, cIAnimResource** resource) override {
        *resource = nullptr;
        return false;
    }
    cIAnimResource* LRUCacheHead() override { return nullptr; }
    cIAnimResource* LRUCacheTail() override { return nullptr; }
    void SetLRUCacheMaxSize(uint32_t) override {}
    void ClearLRUCache() override {}
    void ClearPermanentCache() override {}
    void AddFollowerAnim(const tAnimID&, const tAnimID&, const char*, const char*) override {}
    void ClearFollowerAnimList(const tAnimID&) override {}
    void ClearAllFollowerAnimLists() override {}
    void ResetPredictiveStats() override {}
    bool LoadPredictiveMapFromStream(cIVXIStream&) override { return false; }
    bool SavePredictiveMapToStream(cIVXOStream&) override { return false; }
    const cIAnimTimerFull* AnimTimer(int32_t) const override { return nullptr; }
    // Minus one means not found, in keeping with a timer count of 0.
    int32_t IndexOfAnimTimer(const cIAnimTimerFull*) const override { return -1; }
    uint32_t NumAnimTimers() const override { return 0; }
    const cIAnimManagerFull* AnimManager(int32_t) const override { return nullptr; }
    int32_t IndexOfAnimManager(const cIAnimManagerFull*) const override { return -1; }
    uint32_t NumAnimManagers() const override { return 0; }
    uint32_t LRUCacheMaxSize() const override { return 0; }
    uint32_t LRUCacheSize() const override { return 0; }
    uint32_t PermanentCacheSize() const override { return 0; }
    uint32_t NumLRUAnimResources() const override { return 0; }
    uint32_t NumPermanentAnimResources() const override { return 0; }
    const tAnimID* FollowerAnimList(const tAnimID&) const override { return nullptr; }
    uint32_t NumPredictiveMapEntries() const override { return 0; }
    // The pointer argument is not written; a test that reads its variable afterwards must
    // initialise it.
    uint32_t NumFollowerAnimStats(uint32_t*) const override { return 0; }
    uint32_t NumPredictiveTouches() const override { return 0; }
    uint32_t NumPredictivePurges() const override { return 0; }
    nVXNumerics::cIPerlinNoise* Noise() const override { return nullptr; }
    // Constant results make code that draws random numbers from the system repeatable; override
    // these to steer such a choice.
    uint32_t RandomInt() const override { return 0; }
    float RandomFraction() const override { return 0.0f; }

protected:
    // Protected, so outside code can neither delete through this class nor declare an object of
    // it; a derived class is needed.
    ~cAnimSystemStandInBase() = default;
};

} // namespace nVXAnimTest
