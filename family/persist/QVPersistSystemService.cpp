/*
 * Starts and stops the persist system and does its regular work in between. Init sets up four
 * cache strategies, the default segment type, the resource factories and the background loader,
 * then joins the framework's ticks and hooks. Each tick drives the loader and, once the initial
 * load is over, the flushes. PreAppShutdown writes out segments and drops the caches; Shutdown
 * stops the rest and ends with the base manager. Profilers hear of cache collections and of their
 * own coming and going, with the cache lock guarding their list.
 */
#include "family/persist/QVPersistSystemService.h"

#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/persist/QVObjectFileRef.h"
#include "family/persist/QVPersistCacheStrategyGenerational.h"
#include "family/persist/QVPersistKeyFilters.h"
#include "family/persist/QVResourceFactoryForIVXSerializable.h"
#include "files/KJFile.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "system/KJThread.h"

namespace {

// Ties one resource type to the class that makes it. A class may appear in many rows, since one
// factory can serve many types.
struct tFactoryRow {
    uint32_t clsid;
    uint32_t type;
};

constexpr uint32_t kSerializableFactory = cQVResourceFactoryForIVXSerializable::kCLSID;
constexpr uint32_t kStringSetFactory = 0xDB4CB1E8;

// Factories registered by class id, in this order. The first four name classes no module of this system
// has; their registrations fail and leave the types without a factory.
constexpr tFactoryRow kFactories[] = {
    {0xABA91DE9, 0x54544142},           {0xCC3113E4, 0x2C310F46},
    {0xAC870753, 0x8C870733},           {0xAC870757, 0x8C870743},
    {kSerializableFactory, 0x4F424A44}, {kSerializableFactory, 0x42434F4E},
    {kSerializableFactory, 0x43415252}, {kSerializableFactory, 0x42484156},
    {kSerializableFactory, 0x54524545}, {kSerializableFactory, 0x4F424A66},
    {kSerializableFactory, 0x0C06B721}, {kSerializableFactory, 0xABD0DC63},
    {kSerializableFactory, 0xABCB5DA4}, {kSerializableFactory, 0x4E474248},
    {kSerializableFactory, 0x0BF999E7}, {kSerializableFactory, 0xCC2A6A34},
    {kSerializableFactory, 0xAACE2EFB}, {kSerializableFactory, 0x46414D49},
    {kSerializableFactory, 0x46414D68}, {kSerializableFactory, 0xCC8A6A69},
    {kSerializableFactory, 0xAC8A7A2E}, {kSerializableFactory, 0x54415454},
    {kSerializableFactory, 0xAC506764}, {kSerializableFactory, 0x4B495649},
    {kStringSetFactory, 0x53545223},    {kStringSetFactory, 0x43545353},
    {kStringSetFactory, 0x54544173},    {kSerializableFactory, 0xCD8B6498},
    {kSerializableFactory, 0x2DB5C0F4}, {kSerializableFactory, 0x6DB6F410},
    {kStringSetFactory, 0x46414D73},
};

// The string factories stay out of the table because the system keeps the made objects in members,
// whereas the table's rows are registered by class id alone.
constexpr uint32_t kStringFactoryClass = 0xDB5CB1AB;
constexpr uint32_t kStringType = 0x2026960B;
constexpr uint32_t kStringDescriptionFactoryClass = 0xED45F777;
constexpr uint32_t kStringDescriptionType = 0x4D45F8E6;
// The interface the string factories are made with.
constexpr uint32_t kStringFactoryIID = 0xA56B8E23;

// Sent with profiling events that concern no single resource.
constexpr cVXPersistResourceKey kNoKey{};

} // namespace

cQVPersistSystem::cQVPersistSystem() {
    // Remembers the thread that creates the system as its owner.
    cKJThread::GetCurrentThreadId(mOwnerThreadID);
    cQVObjectFileRef::InitCache();
}

cQVPersistSystem::~cQVPersistSystem() {
    // Pairs with InitCache in the constructor, so this cache lasts as long as the object and
    // outlives Shutdown.
    cQVObjectFileRef::ShutdownCache();
}

// The casts matter because each interface base may lie at its own address within the object. The
// caller receives a counted reference and must release it.
bool cQVPersistSystem::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVPersistSystem::kIID) {
        *out = static_cast<cIQVPersistSystem*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXFrameWorkHooks::kIID) {
        *out = static_cast<cIVXFrameWorkHooks*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResourceManager::QueryInterface(iid, out);
}

// Several bases declare reference counting; sending both calls to the manager keeps a single count
// for the object.
uint32_t cQVPersistSystem::AddRef() {
    return cVXPersistResourceManager::AddRef();
}

uint32_t cQVPersistSystem::Release() {
    return cVXPersistResourceManager::Release();
}

int32_t cQVPersistSystem::GetServicePriority() {
    return kServicePriority;
}

cIVXPersistResourceManager* cQVPersistSystem::AsIVXPersistResourceManager() {
    return this;
}

bool cQVPersistSystem::PreInit() {
    return true;
}

bool cQVPersistSystem::Init() {
    cVXPersistResourceManager::Init();

    // Has no key filter, unlike the three strategies below. Each strategy is fully configured
    // before it is added, so the manager doesn't see one half set up.
    mGeneralCache = new cQVPersistCacheStrategyGenerational();
    AddCacheStrategy(mGeneralCache);

    mLongTermCache = new cQVPersistCacheStrategyGenerational();
    mLongTermCache->SetBehavior(2);
    mLongTermCache->SetKeyFilter(
        cKJAutoRefCount<cIVXPersistResourceKeyFilter>(new cQVPersistLongTermObjectKeyFilter()));
    AddCacheStrategy(mLongTermCache);

    mSmallObjectCache = new cQVPersistCacheStrategyGenerational();
    mSmallObjectCache->SetKeyFilter(
        cKJAutoRefCount<cIVXPersistResourceKeyFilter>(new cQVPersistSmallObjectKeyFilter()));
    mSmallObjectCache->SetResourceLimit(kSmallObjectLimit);
    mSmallObjectCache->SetBehavior(1);
    AddCacheStrategy(mSmallObjectCache);

    mKivoCache = new cVXPersistCacheStrategyBasic();
    mKivoCache->SetKeyFilter(cKJAutoRefCount<cIVXPersistResourceKeyFilter>(new cQVPersistKivoKeyFilter()));
    AddCacheStrategy(mKivoCache);

    // May change the default segment type, which CreateGameDataSegment falls back on, so it runs
    // before Init hands the system over for use.
    ReadSignedData();
    RegisterFactories();
    StartSpeculativeLoader();

    // Without a framework Init still succeeds, but nothing here arranges for OnTick or the hooks
    // to be called.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->AddToTick(static_cast<cIVXSystemService*>(this));
        framework->AddHook(static_cast<cIVXFrameWorkHooks*>(this));
    }
    // Zero turns the timed flush off until SetFlushInterval gives another value. The timer runs
    // from here all the same.
    mFlushInterval = 0;
    mFlushTimer.SetUnits(cKJTimer::kMilliseconds);
    mFlushTimer.Start();
    return true;
}

// The first folder that holds the signature file decides: packages become the default type and the
// flag is set. If none has it, both keep their earlier values. The file name is added to the
// folder text as it stands.
void cQVPersistSystem::ReadSignedData() {
    std::vector<cKJString> folders;
    QV::DirList(kGameSysDirectory, &folders, true, false);
    for (const cKJString& folder : folders) {
        cKJString path(folder);
        path += kSignatureFileName;
        if (cKJFile::FileExists(path)) {
            SetDefaultSegmentType(kSegmentTypePackage);
            mSignedData = true;
            break;
        }
    }
}

void cQVPersistSystem::RegisterStringFactory(uint32_t clsid, uint32_t type,
                                             cKJAutoRefCount<cIVXPersistResourceFactory>& slot) {
    // Cleared first, so that each way of failing leaves the slot null and not with an older
    // factory.
    slot = nullptr;
    cIVXCOM* registry = VXCOM();
    cKJAutoRefCount<cIVXUnknown> made;
    if (registry == nullptr || !registry->GetClassObject(clsid, kStringFactoryIID, made.AsPPVoidParam()) ||
        made == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    // The object is made through one interface and then asked for the factory interface; only if
    // it has that is it kept and registered.
    if (made->QueryInterface(cIVXPersistResourceFactory::kIID, factory.AsPPVoidParam())) {
        slot = factory;
        RegisterObjectFactory(clsid, type, factory);
    }
}

void cQVPersistSystem::RegisterFactories() {
    for (const tFactoryRow& row : kFactories) {
        // With a null factory the manager has only the class id to go by; the string factories
        // below pass their object.
        RegisterObjectFactory(row.clsid, row.type, nullptr);
    }
    RegisterStringFactory(kStringFactoryClass, kStringType, mStringFactory);
    RegisterStringFactory(kStringDescriptionFactoryClass, kStringDescriptionType, mStringDescriptionFactory);
}

// Runs from PreAppShutdown and again from Shutdown. The null tests, and setting the pointers to
// null at the end, make the second run do nothing.
void cQVPersistSystem::ShutdownResourceCaches() {
    for (cQVPersistCacheStrategyGenerational* cache : {mSmallObjectCache, mLongTermCache, mGeneralCache}) {
        if (cache != nullptr) {
            // Taken from the manager before it is shut down, so the manager can't use a strategy
            // that has already stopped.
            RemoveCacheStrategy(cache);
            cache->Shutdown();
        }
    }
    mSmallObjectCache = nullptr;
    mLongTermCache = nullptr;
    mGeneralCache = nullptr;
    if (mKivoCache != nullptr) {
        RemoveCacheStrategy(mKivoCache);
        mKivoCache->Shutdown();
        mKivoCache = nullptr;
    }
}

// The order matters: background work ends first, then the profilers are told, then caches and
// factories go. The base manager shuts down last because the steps before it still call on it.
bool cQVPersistSystem::Shutdown() {
    mFlushTimer.Stop();
    // A running background opening is waited for, never left running over a system that goes away.
    WaitForOpenResources();
    StopSpeculativeLoader();
    FlushAttributeCaches();
    // Sent while the list is still filled; after the clear below nobody would receive it.
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kProfilerRemoved, kNoKey);
    {
        cKJLock lock(GetCacheLock());
        mProfilers.clear();
    }
    ShutdownResourceCaches();
    mStringFactory = nullptr;
    mStringDescriptionFactory = nullptr;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->RemoveHook(static_cast<cIVXFrameWorkHooks*>(this));
    }
    return cVXPersistResourceManager::Shutdown();
}

bool cQVPersistSystem::OnTick(uint32_t frame) {
    if (mLoader != nullptr) {
        mLoader->Tick();
    }
    // These flushes are held back during the initial load and start with the first tick after
    // EndInitialLoadStage.
    if (!mInitialLoad) {
        FlushAttributeCaches();
        if (cIVXPersistDBSegment* cache = GetSegmentCacheSegment()) {
            cache->Flush();
        }
    }
    // The timer restarts only after a flush, so the interval is the least time between two
    // flushes, and the real gap is rounded up to the next tick.
    if (mFlushInterval != 0 && mFlushTimer.GetElapsedTime() > mFlushInterval) {
        FlushAllSegments();
        mFlushTimer.Restart();
    }
    return cKJSystemService::OnTick(frame);
}

bool cQVPersistSystem::OnIdle(uint32_t idleCall) {
    // Begin and end events are sent as a pair around the collection, here and in FlushCache and
    // GC, so a profiler can time it.
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kCacheCollectBegin, kNoKey);
    const bool result = cVXPersistResourceManager::OnIdle(idleCall);
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kCacheCollectEnd, kNoKey);
    return result;
}

// Forces a collection in the three generational caches. mKivoCache takes no part, and caches
// already shut down are skipped.
void cQVPersistSystem::FlushCache() {
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kCacheCollectBegin, kNoKey);
    for (cQVPersistCacheStrategyGenerational* cache : {mLongTermCache, mSmallObjectCache, mGeneralCache}) {
        if (cache != nullptr) {
            cache->ForceGarbageCollection();
        }
    }
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kCacheCollectEnd, kNoKey);
}

// The milder counterpart of FlushCache: an ordinary collection on the same three caches, with no
// limit set.
void cQVPersistSystem::GC() {
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kCacheCollectBegin, kNoKey);
    for (cQVPersistCacheStrategyGenerational* cache : {mSmallObjectCache, mLongTermCache, mGeneralCache}) {
        if (cache != nullptr) {
            cache->GarbageCollect(1, false, cQVPersistCacheStrategyGenerational::kUnlimited);
        }
    }
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kCacheCollectEnd, kNoKey);
}

void cQVPersistSystem::EndInitialLoadStage() {
    mInitialLoad = false;
}

// Of the framework hooks here, PreAppShutdown alone has work to do; the others just answer true.
bool cQVPersistSystem::PreFrameWorkInit() {
    return true;
}

bool cQVPersistSystem::PreAppInit() {
    return true;
}

bool cQVPersistSystem::PostAppInit() {
    return true;
}

// Waits for background openings before flushing, so none is still running while segments are
// written. The caches go last, after the collection that needs them; later calls to FlushCache or
// GC then only send their events.
bool cQVPersistSystem::PreAppShutdown() {
    WaitForOpenResources();
    FlushAllSegments();
    ForceGarbageCollection();
    ShutdownResourceCaches();
    return true;
}

bool cQVPersistSystem::PostAppShutdown() {
    return true;
}

bool cQVPersistSystem::PostSystemServiceShutdown() {
    return true;
}

bool cQVPersistSystem::AbortiveQuit() {
    return true;
}

bool cQVPersistSystem::OnInstall() {
    return true;
}

// The lock stays held after the return, which keeps other threads out of the methods that take the
// segment lock. Each successful call needs its own EndExclusiveAccess.
bool cQVPersistSystem::BeginExclusiveAccess() {
    return GetSegmentLock().Lock() != 0;
}

bool cQVPersistSystem::EndExclusiveAccess() {
    return GetSegmentLock().Unlock() == 0;
}

// Does not restart the timer. If 5000 is set 8000 ms after Init with no flush so far, the next
// tick flushes at once, since 8000 is greater than 5000.
void cQVPersistSystem::SetFlushInterval(uint32_t milliseconds) {
    mFlushInterval = milliseconds;
}

uint32_t cQVPersistSystem::GetFlushInterval() {
    return mFlushInterval;
}

bool cQVPersistSystem::IsSignedDataSet() {
    return mSignedData;
}

void cQVPersistSystem::SetDefaultSegmentType(int32_t segmentType) {
    mDefaultSegmentType = segmentType;
}

void cQVPersistSystem::AddProfiler(cIQVPersistSystemProfiler* profiler) {
    if (profiler == nullptr) {
        return;
    }
    cKJLock lock(GetCacheLock());
    // There is no test for duplicates: a profiler added twice gets each event twice and has to be
    // removed twice.
    mProfilers.emplace_back(profiler);
    profiler->OnProfilingEvent(cIQVPersistSystemProfiler::kProfilerAdded, kNoKey);
}

void cQVPersistSystem::RemoveProfiler(cIQVPersistSystemProfiler* profiler) {
    if (profiler == nullptr) {
        return;
    }
    cKJLock lock(GetCacheLock());
    // Alive until it has heard of its removal, whoever held it.
    cKJAutoRefCount<cIQVPersistSystemProfiler> held(profiler);
    // Only the first matching entry is erased. The removal event below is sent even if the
    // profiler was not in the list.
    for (auto entry = mProfilers.begin(); entry != mProfilers.end(); ++entry) {
        if (static_cast<cIQVPersistSystemProfiler*>(*entry) == profiler) {
            mProfilers.erase(entry);
            break;
        }
    }
    profiler->OnProfilingEvent(cIQVPersistSystemProfiler::kProfilerRemoved, kNoKey);
}

// The cache lock stays held during the calls, so other threads wait until the profilers are done.
// A profiler removed by another one during the round still gets this event, because the copy keeps
// it alive.
void cQVPersistSystem::DispatchProfilingEvent(uint32_t eventType, const cVXPersistResourceKey& key) {
    cKJLock lock(GetCacheLock());
    // A copy, so that the list may change while the profilers are called.
    const std::vector<cKJAutoRefCount<cIQVPersistSystemProfiler>> profilers = mProfilers;
    for (cIQVPersistSystemProfiler* profiler : profilers) {
        profiler->OnProfilingEvent(eventType, key);
    }
}

// Counts entries, so a profiler added twice counts as two.
uint32_t cQVPersistSystem::GetProfilerCount() {
    cKJLock lock(GetCacheLock());
    return static_cast<uint32_t>(mProfilers.size());
}
