/*
 * Runs the service behind 2D drawing: it picks an engine for a drawing target, makes software
 * buffers that can be drawn on, and limits the memory held by device copies and transient buffers.
 * Buffers and caches register themselves here as bare pointers, and mLock guards both lists. The
 * framework's tick drives a clock, and at intervals a flush compares that clock with the last use
 * of each entry to choose what to drop. Init has to run before the clock moves or the software
 * engine can be found. The director at the end registers the library's classes and hands the
 * service to the framework at start.
 */
#include "draw/VXDrawSystem.h"

#include <algorithm>
#include <cmath>

#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawContextRenderToBuffer.h"
#include "draw/VXDrawFontRenderer.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"

cVXDrawSystem::cVXDrawSystem() : cKJSystemService(kServiceID, kPriority) {}

cVXDrawSystem::~cVXDrawSystem() = default;

bool cVXDrawSystem::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXDrawSystem::kIID) {
        *out = static_cast<cIVXDrawSystem*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

// Both base classes bring in AddRef and Release, so these overrides send either path to the one
// count kept by the service base.
uint32_t cVXDrawSystem::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXDrawSystem::Release() {
    return cKJSystemService::Release();
}

bool cVXDrawSystem::Init() {
    // The software engine is the last resort: it accepts every buffer.
    mFactories.push_back(cKJAutoRefCount<cIVXDrawContextEngineFactory>(new cVXDrawContextRenderToBufferFactory()));
    // Without a framework Init still succeeds, but nothing calls OnTick, so the clock stays put
    // and idle buffers are flushed only on an explicit call.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->AddToTick(this);
    }
    return true;
}

bool cVXDrawSystem::Shutdown() {
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->RemoveFromTick(this);
    }
    return true;
}

bool cVXDrawSystem::OnTick(uint32_t) {
    // The clock starts at 0, so flushes run at clock 0, 5, 10 and so on. A cache last used at
    // clock 3 is idle for 2 at the flush at 5 and stays; at 10 it is idle for 7 and goes.
    const uint32_t clock = mBufferCacheClock.load();
    if (clock % kCacheAge == 0) {
        FlushOldBufferCaches(kCacheAge);
    }
    // A separate load and store is enough because OnTick is the only writer; registrations on
    // other threads only read the clock.
    mBufferCacheClock.store(clock + 1);
    return true;
}

void cVXDrawSystem::AddEngine(cIVXDrawContextEngineFactory* factory) {
    if (factory == nullptr) {
        return;
    }
    // Inserting at the front keeps the software factory last, since Init appends it at the back,
    // whichever of the two runs first.
    mFactories.insert(mFactories.begin(), cKJAutoRefCount<cIVXDrawContextEngineFactory>(factory));
}

bool cVXDrawSystem::CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) {
    for (cIVXDrawContextEngineFactory* factory : mFactories) {
        if (factory->CreateEngine(target, engine)) {
            return true;
        }
    }
    return false;
}

bool cVXDrawSystem::CreatePrivateBuffer(cIVXBuffer** buffer, int32_t width, int32_t height, int32_t colorType) {
    cIVXGraphicSystem* graphics = KJ::GS();
    if (buffer == nullptr || graphics == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    // The pixels live in a plain buffer; a draw context targets it, and the wrapper returned to
    // the caller joins the two. On any failure the caller's pointer is left unwritten.
    cKJAutoRefCount<cIVXBuffer> pixels;
    if (!graphics->CreateBuffer(pixels.AsPPTypeParam()) || pixels == nullptr) {
        return false;
    }
    if (!pixels->Init(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                      cVXBufferColorType::Standard(colorType))) {
        return false;
    }
    cKJAutoRefCount<cVXDrawContextAsBuffer> asBuffer(new cVXDrawContextAsBuffer());
    cKJAutoRefCount<cVXDrawContext> context(new cVXDrawContext());
    context->SetTarget(pixels);
    asBuffer->Init(static_cast<cIVXDrawContext*>(context), pixels);
    *buffer = static_cast<cIVXBuffer*>(asBuffer);
    (*buffer)->AddRef();
    // The reference just added belongs to the caller; the local holders release theirs on return.
    return true;
}

bool cVXDrawSystem::Blt(void* dest, int32_t destStride, int32_t destType, const void* source,
                        int32_t sourceStride, int32_t sourceType, uint32_t width, uint32_t height,
                        const uint32_t* colorKey) {
    if (width == 0 || height == 0) {
        return true;
    }
    return cVXBuffer::StaticBlt(dest, destStride, destType, source, sourceStride, sourceType, width, height,
                                colorKey);
}

// Only stores the number: a lower limit discards nothing until the next FlushOldBufferCaches.
void cVXDrawSystem::SetBufferWorkingSetLimit(uint32_t bytes) {
    mWorkingSetLimit = bytes;
}

uint32_t cVXDrawSystem::GetBufferWorkingSetLimit() {
    return mWorkingSetLimit;
}

void cVXDrawSystem::RegisterTransientBuffer(cIVXTransientBuffer* buffer) {
    if (buffer == nullptr) {
        return;
    }
    cKJLock lock(mLock);
    // Starting from the present counter and clock makes a new buffer count as just used, so it is
    // not idle at the next flush.
    mTransientBuffers.push_back({buffer, buffer->GetAccessCounter(), mBufferCacheClock.load(), 0.0f});
}

void cVXDrawSystem::UnregisterTransientBuffer(cIVXTransientBuffer* buffer) {
    cKJLock lock(mLock);
    auto found = std::find_if(mTransientBuffers.begin(), mTransientBuffers.end(),
                              [buffer](const TransientBufferEntry& entry) { return entry.buffer == buffer; });
    // The last entry fills the gap, so removal shifts nothing but the list keeps no order. One
    // call removes one entry, and an unknown pointer is ignored.
    if (found != mTransientBuffers.end()) {
        *found = mTransientBuffers.back();
        mTransientBuffers.pop_back();
    }
}

void cVXDrawSystem::RegisterBufferCache(cIVXBufferHardwareCache* cache) {
    if (cache == nullptr) {
        return;
    }
    cKJLock lock(mLock);
    mBufferCaches.push_back(cache);
}

void cVXDrawSystem::UnregisterBufferCache(cIVXBufferHardwareCache* cache) {
    cKJLock lock(mLock);
    auto found = std::find(mBufferCaches.begin(), mBufferCaches.end(), cache);
    if (found != mBufferCaches.end()) {
        *found = mBufferCaches.back();
        mBufferCaches.pop_back();
    }
}

uint32_t cVXDrawSystem::BufferSize(cIVXBuffer* buffer) {
    if (buffer == nullptr) {
        return 0;
    }
    const cKJRect& area = buffer->GetBufferArea();
    // Negative extents become 0 before the unsigned cast, which would otherwise make them huge.
    // The 64-bit product is then capped: 40000 x 40000 at 4 bytes is 6,400,000,000 and returns
    // 4,294,967,295.
    const uint64_t size = uint64_t(std::max(area.Width(), 0)) * uint64_t(std::max(area.Height(), 0)) *
                          buffer->GetBytesPerPixel();
    return static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
}

// The comparison must stay strict: std::sort needs equal costs to compare false both ways.
bool cVXDrawSystem::SortByDescendingCost(const TransientBufferEntry& left,
                                         const TransientBufferEntry& right) {
    return left.cost > right.cost;
}

void cVXDrawSystem::FlushOldBufferCaches(uint32_t age) {
    cKJLock lock(mLock);
    const uint32_t clock = mBufferCacheClock.load();
    // Walked by index: a cache that unregisters while it is shut down shortens the array.
    for (size_t i = 0; i < mBufferCaches.size(); ++i) {
        cIVXBufferHardwareCache* cache = mBufferCaches[i];
        if (cache->IsAllocated() && clock - cache->GetLastAccess() >= age) {
            cache->ShutdownCache();
        }
    }

    // Counts all ready buffers, including those in recent use, so the total can stay over the
    // limit when too few are idle.
    uint64_t total = 0;
    for (TransientBufferEntry& entry : mTransientBuffers) {
        cIVXBuffer* buffer = entry.buffer->AsIVXBuffer();
        if (!buffer->IsReady()) {
            continue;
        }
        total += BufferSize(buffer);
        const uint32_t accesses = entry.buffer->GetAccessCounter();
        // A changed counter restarts the idle time from this flush, not from the moment of use: a
        // buffer used at clock 7 is noticed at 10 and can be a candidate from 15.
        if (accesses != entry.lastAccessCount) {
            entry.lastAccessCount = accesses;
            entry.lastAccessClock = clock;
            continue;
        }
        // Unsigned subtraction stays right when the clock wraps: 2 - 4294967294 gives 4.
        const uint32_t idle = clock - entry.lastAccessClock;
        if (idle >= age) {
            // Size weighs more than idle time. 1,228,800 bytes idle for 9 ticks cost 3,686,400,
            // while 40,000 bytes idle for 100 ticks cost 400,000, so the larger buffer goes first.
            entry.cost = static_cast<float>(BufferSize(buffer)) * std::sqrt(static_cast<float>(idle));
            mFlushCandidates.push_back(entry);
        }
    }
    if (total > mWorkingSetLimit) {
        std::sort(mFlushCandidates.begin(), mFlushCandidates.end(), SortByDescendingCost);
        for (const TransientBufferEntry& candidate : mFlushCandidates) {
            if (total <= mWorkingSetLimit) {
                break;
            }
            // A hook called by an earlier discard may have unregistered or destroyed this buffer.
            const bool registered = std::any_of(
                mTransientBuffers.begin(), mTransientBuffers.end(),
                [&candidate](const TransientBufferEntry& entry) { return entry.buffer == candidate.buffer; });
            if (!registered) {
                continue;
            }
            // Measured before the discard, because the buffer may be gone afterwards.
            const uint32_t size = BufferSize(candidate.buffer->AsIVXBuffer());
            candidate.buffer->DiscardBuffer();
            // Capping at the total keeps the unsigned subtraction from wrapping if the size has
            // changed since it was summed.
            total -= std::min<uint64_t>(size, total);
        }
    }
    mFlushCandidates.clear();
}

void cVXDrawSystem::FlushBufferCaches() {
    cKJLock lock(mLock);
    for (size_t i = 0; i < mBufferCaches.size(); ++i) {
        mBufferCaches[i]->ShutdownCache();
    }
    // Discarding can unregister buffers and reorder the list, so the loop walks a copy of the
    // pointers and looks each one up again before touching it.
    std::vector<cIVXTransientBuffer*> buffers;
    for (const TransientBufferEntry& entry : mTransientBuffers) {
        buffers.push_back(entry.buffer);
    }
    for (cIVXTransientBuffer* buffer : buffers) {
        const bool registered =
            std::any_of(mTransientBuffers.begin(), mTransientBuffers.end(),
                        [buffer](const TransientBufferEntry& entry) { return entry.buffer == buffer; });
        if (registered) {
            buffer->DiscardBuffer();
        }
    }
}

uint32_t cVXDrawSystem::GetBufferCacheClock() {
    return mBufferCacheClock.load();
}

void cVXDrawSystem::GetBufferCacheStatus(uint32_t& count, uint32_t& bytes) {
    cKJLock lock(mLock);
    count = 0;
    bytes = 0;
    for (cIVXBufferHardwareCache* cache : mBufferCaches) {
        if (cache->IsAllocated()) {
            ++count;
            bytes += BufferSize(cache->GetBuffer());
        }
    }
}

void cVXDrawSystem::GetTransientBufferStatus(uint32_t& total, uint32_t& ready, uint32_t& bytes) {
    cKJLock lock(mLock);
    total = static_cast<uint32_t>(mTransientBuffers.size());
    ready = 0;
    bytes = 0;
    for (const TransientBufferEntry& entry : mTransientBuffers) {
        cIVXBuffer* buffer = entry.buffer->AsIVXBuffer();
        if (buffer->IsReady()) {
            ++ready;
            bytes += BufferSize(buffer);
        }
    }
}

bool cVXDrawSystem::GetBufferStatus(uint32_t&, uint32_t&) {
    return false;
}

// The preference is only stored for others to ask about; no drawing path here reads it.
void cVXDrawSystem::SetAlphaBlendPreferred(bool preferred) {
    mAlphaBlendPreferred = preferred;
}

bool cVXDrawSystem::IsAlphaBlendPreferred() {
    return mAlphaBlendPreferred;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXDrawSystem, cIVXDrawSystem, cVXDrawSystem::kCLSID)

cVXDrawCOMDirector::cVXDrawCOMDirector() {
    // Each entry pairs a class id with its creating function. OnStart depends on the draw system's
    // entry, as it makes the service by class id.
    AddCls(VXCOM_cVXDrawContextCLSID(), VXCOM_CreatecVXDrawContext);
    AddCls(VXCOM_cVXDrawSystemCLSID(), VXCOM_CreatecVXDrawSystem);
    AddCls(VXCOM_cVXDrawContextAsBufferCLSID(), VXCOM_CreatecVXDrawContextAsBuffer);
    AddCls(VXCOM_cVXBufferCLSID(), VXCOM_CreatecVXBuffer);
    AddCls(VXCOM_cVXTransientBufferCLSID(), VXCOM_CreatecVXTransientBuffer);
    // The font renderer of draw contexts lives here so that the font library need not be linked.
    AddCls(VXCOM_cVXDrawFontRendererCLSID(), VXCOM_CreatecVXDrawFontRenderer);
}

uint32_t cVXDrawCOMDirector::GetDirectorID() {
    return kDirectorID;
}

bool cVXDrawCOMDirector::OnStart(cIVXCOM* com) {
    cIVXFrameWork* framework = KJGetFrameWork();
    // Start reports success even when there is nothing to add the service to.
    if (com == nullptr || framework == nullptr) {
        return true;
    }
    cKJAutoRefCount<cIVXSystemService> service;
    com->GetClassObject(cVXDrawSystem::kCLSID, cIVXSystemService::kIID, service.AsPPVoidParam());
    // The framework refuses a null service and keeps its own reference to an accepted one.
    framework->AddSystemService(service);
    return true;
}

cVXDrawCOMDirector* GetVXDrawCOMDllDirector() {
    // Built on the first call, so the class table is filled before anyone receives the pointer.
    // The caller must not delete it.
    static cVXDrawCOMDirector sDirector;
    return &sDirector;
}
