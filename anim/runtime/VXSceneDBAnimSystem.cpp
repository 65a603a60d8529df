#include "anim/runtime/VXSceneDBAnimSystem.h"

#include "anim/resources/VXChannelStrategy.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"

namespace nVXSceneDBAnim {

namespace {

constexpr uint32_t kNoiseDimensions = 1;
// Room for the default LRU cache's 122 editable resources and their missing neighbours without a rehash.
constexpr size_t kCacheMapBuckets = 256;

} // namespace

cSceneDBAnimSystem::cSceneDBAnimSystem()
    : cKJSystemService(cISceneDBAnimSystem::kServiceID, kPriority), mRandom(cKJRandom::kSeedFromClock) {
    // Seeded again from the time and the processor clock, so that two runs draw different numbers.
    mRandom.Seed(cKJRandom::kSeedFromClock);
    mCacheMap.reserve(kCacheMapBuckets);
}

cSceneDBAnimSystem::~cSceneDBAnimSystem() {
    mCacheMap.clear();
    mPredictiveMap.clear();
    // Unlinking one by one leaves resources that live on elsewhere uncached and keeps the release of a
    // long list from recursing down its links.
    Clear(mLRU);
    Clear(mPermanent);
    mNoise = nullptr;
    mTimers.clear();
    mManagers.clear();
}

bool cSceneDBAnimSystem::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == kCLSID || iid == cISceneDBAnimSystem::kIID) {
        *out = static_cast<cISceneDBAnimSystem*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cSceneDBAnimSystem::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cSceneDBAnimSystem::Release() {
    return cKJSystemService::Release();
}

bool cSceneDBAnimSystem::Init() {
    for (uint32_t type : kResourceClasses) {
        // The service is looked up afresh for each class, as a framework may replace it meanwhile.
        cIVXFrameWork* framework = KJGetFramework();
        cKJAutoRefCount<nVXSceneGraph::cISceneGraphSystem> sceneGraph;
        if (framework == nullptr ||
            !framework->GetSystemService(nVXSceneGraph::cISceneGraphSystem::kServiceID,
                                         nVXSceneGraph::cISceneGraphSystem::kIID,
                                         sceneGraph.AsPPVoidParam()) ||
            sceneGraph == nullptr) {
            continue;
        }
        if (nVXSceneGraph::cISceneGraphFactory* factory = sceneGraph->SceneGraphFactory()) {
            factory->RegisterAsObjectFactory(type);
        }
    }
    return true;
}

bool cSceneDBAnimSystem::Shutdown() {
    ClearLRUCache();
    ClearPermanentCache();
    ClearAllFollowerAnimLists();
    while (NumAnimManagers() > 0) {
        AnimManager(0)->Shutdown();
        RemoveAnimManager(0, true);
    }
    while (NumAnimTimers() > 0) {
        AnimTimer(0)->Stop();
        RemoveAnimTimer(0);
    }
    mNoise = nullptr;
    return true;
}

cIAnimTimerFull* cSceneDBAnimSystem::AnimTimer(int32_t index) {
    return mTimers[static_cast<size_t>(index)];
}

void cSceneDBAnimSystem::AddAnimTimer(cIAnimTimerFull* timer) {
    mTimers.emplace_back(timer);
}

void cSceneDBAnimSystem::RemoveAnimTimer(int32_t index) {
    mTimers.erase(mTimers.begin() + index);
}

cIAnimManagerFull* cSceneDBAnimSystem::AnimManager(const nVXSceneGraph::cISceneNode* node) {
    for (cIAnimManagerFull* manager : mManagers) {
        if (manager->SceneNode() == node) {
            return manager;
        }
    }
    return nullptr;
}

cIAnimManagerFull* cSceneDBAnimSystem::AnimManager(int32_t index) {
    return mManagers[static_cast<size_t>(index)];
}

void cSceneDBAnimSystem::AddAnimManager(cIAnimManagerFull* manager) {
    mManagers.emplace_back(manager);
}

void cSceneDBAnimSystem::RemoveAnimManager(int32_t index, bool detach) {
    // Both stay alive until the end, whatever the erase and the detach release.
    cKJAutoRefCount<cIAnimManagerFull> manager(mManagers[static_cast<size_t>(index)]);
    cKJAutoRefCount<cIAnimTimerFull> timer;
    if (detach) {
        timer = manager->AnimTimerFull();
    }
    mManagers.erase(mManagers.begin() + index);
    if (detach && timer != nullptr) {
        manager->SetAnimTimer(nullptr);
        if (timer->NumAnimManagers() == 0) {
            const int32_t timerIndex = IndexOfAnimTimer(timer);
            if (timerIndex >= 0) {
                RemoveAnimTimer(timerIndex);
            }
        }
    }
}

void cSceneDBAnimSystem::SetFrameSamplingEnabled(bool enabled) {
    cChannelStrategyQ::GetChannelStrategy()->SetFrameSamplingEnabled(enabled);
}

const cIAnimTimerFull* cSceneDBAnimSystem::AnimTimer(int32_t index) const {
    return mTimers[static_cast<size_t>(index)];
}

int32_t cSceneDBAnimSystem::IndexOfAnimTimer(const cIAnimTimerFull* timer) const {
    for (size_t i = 0; i < mTimers.size(); ++i) {
        if (mTimers[i].operator->() == timer) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t cSceneDBAnimSystem::NumAnimTimers() const {
    return static_cast<uint32_t>(mTimers.size());
}

const cIAnimManagerFull* cSceneDBAnimSystem::AnimManager(int32_t index) const {
    return mManagers[static_cast<size_t>(index)];
}

int32_t cSceneDBAnimSystem::IndexOfAnimManager(const cIAnimManagerFull* manager) const {
    for (size_t i = 0; i < mManagers.size(); ++i) {
        if (mManagers[i].operator->() == manager) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

uint32_t cSceneDBAnimSystem::NumAnimManagers() const {
    return static_cast<uint32_t>(mManagers.size());
}

nVXNumerics::cIPerlinNoise* cSceneDBAnimSystem::Noise() const {
    if (mNoise == nullptr) {
        cIVXCOM* com = VXCOM();
        if (com != nullptr &&
            com->GetClassObject(nVXNumerics::cPerlinNoise::kCLSID, nVXNumerics::cIPerlinNoise::kIID,
                                mNoise.AsPPVoidParam()) &&
            mNoise != nullptr) {
            mNoise->Init(kNoiseDimensions, cKJRandom::kSeedFromClock);
        }
    }
    return mNoise;
}

uint32_t cSceneDBAnimSystem::RandomInt() const {
    return mRandom.RandomUint32Uniform();
}

float cSceneDBAnimSystem::RandomFraction() const {
    return static_cast<float>(mRandom.RandomDoubleUniform());
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSceneDBAnimSystem() {
    return static_cast<cIVXSystemService*>(new nVXSceneDBAnim::cSceneDBAnimSystem());
}

uint32_t VXCOM_nVXSceneDBAnim_cSceneDBAnimSystemCLSID() {
    return nVXSceneDBAnim::cSceneDBAnimSystem::kCLSID;
}
