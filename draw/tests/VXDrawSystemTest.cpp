/*
 * Drives a real cVXDrawSystem with recording helpers and checks which of them it calls, in what
 * order and at which clock. Each test makes its own system, registers what it needs and, where
 * time matters, steps the clock through OnTick; a tick that finds the clock at a multiple of five
 * also flushes. A cache is dropped there once it has idled five ticks, while a transient buffer
 * needs that idle time and a total above the working set limit. Factory and DiscardLog write into
 * a vector owned by the test, which must outlive them.
 */
#include "draw/VXDrawSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRecordingBufferCache.h"
#include "testing/VXRefBalance.h"

using vx::testing::RecordingBufferCache;

namespace {

// A factory that accepts what answers cIVXBuffer (or everything) and records that it was asked.
class Factory : public cIVXDrawContextEngineFactory {
public:
    Factory(std::vector<std::string>& log, const char* name, bool buffersOnly)
        : mLog(log), mName(name), mBuffersOnly(buffersOnly) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return refs == 0 ? 0 : --refs; }
    // Logs its name before deciding, so a refusal shows up in the log as well as an acceptance.
    bool CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) override {
        mLog.push_back(mName);
        cKJAutoRefCount<cIVXBuffer> buffer;
        // Asking for the buffer interface is the whole test of acceptance; the holder takes the
        // reference that a successful query returns and gives it back on return.
        if (mBuffersOnly && !target->QueryInterface(cIVXBuffer::kIID, buffer.AsPPVoidParam())) {
            return false;
        }
        *engine = nullptr;
        return true;
    }
    uint32_t refs = 0;

private:
    std::vector<std::string>& mLog;
    std::string mName;
    bool mBuffersOnly;
};

// A hook that gives the memory up when discarded and logs which buffer it was.
class DiscardLog : public cIVXTransientBufferHook {
public:
    explicit DiscardLog(std::vector<std::string>& log) : mLog(log) {}
    bool QueryInterface(uint32_t, void**) override { return false; }
    // Both counting calls return a constant: the hook belongs to the test's stack and must outlive
    // the buffers that point to it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void OnAttach(cIVXTransientBuffer*) override {}
    void OnDetach(cIVXTransientBuffer*) override {}
    bool OnRestore(cIVXTransientBuffer*) override { return false; }
    // The width stands for the buffer in the log, so a test that compares entries needs buffers of
    // distinct widths, such as 500 and 300.
    void OnDiscard(cIVXTransientBuffer* buffer) override {
        mLog.push_back(std::to_string(buffer->AsIVXBuffer()->Width()));
        // Read first, because the SetBuffer call below replaces the buffer's description; the same
        // size with null memory keeps the dimensions and makes IsReady false.
        const cKJRect area = buffer->AsIVXBuffer()->GetBufferArea();
        buffer->SetBuffer(nullptr, 0, static_cast<uint32_t>(area.right), static_cast<uint32_t>(area.bottom),
                          cVXBufferColorType::kColorTypeARGB8888, nullptr);
    }

private:
    std::vector<std::string>& mLog;
};

// A transient ARGB8888 buffer of width x height over memory of its own test, with a discard hook.
struct Transient {
    // `memory` is declared before `buffer`, so it is allocated first and freed last: the holder
    // lets go of the buffer while its pixels still exist.
    Transient(uint32_t width, uint32_t height, cIVXTransientBufferHook* hook)
        : memory(new uint32_t[size_t{width} * height]), buffer(new cVXTransientBuffer()) {
        buffer->SetAutoRestoreHook(hook);
        buffer->SetBuffer(memory.get(), static_cast<int32_t>(width * 4), width, height,
                          cVXBufferColorType::kColorTypeARGB8888, nullptr);
    }
    std::unique_ptr<uint32_t[]> memory;
    cKJAutoRefCount<cVXTransientBuffer> buffer;
};

// RGB565 takes 2 bytes a pixel, so a 10 x 10 buffer counts as 200 bytes in the cache status. A
// failed Init is reported, but the buffer is still returned.
cKJAutoRefCount<cVXBuffer> MakeBuffer(uint32_t width, uint32_t height) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, {cVXBufferColorType::kColorTypeRGB565, 16}));
    return buffer;
}

TEST(VXDrawSystem, IdentityAndDefaults) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    EXPECT_EQ(system->GetServiceID(), 0xEB2EA3CBu);
    EXPECT_EQ(system->GetServicePriority(), 1500000);
    EXPECT_EQ(system->GetServiceTickPriority(), 1500000);
    cIVXDrawSystem* draw = system;
    vx::testing::ExpectQueryInterface(draw, draw,
                                      {{"draw system", 0x4B2EA3B3, true, true},
                                       {"null out", 0x4B2EA3B3, false, false},
                                       {"other", 0x6B2EA76C, true, false}});
    cIVXSystemService* service = system;
    vx::testing::ExpectQueryInterface(draw, service, {{"system service", 0x287FB697, true, true}});
    EXPECT_EQ(system->GetBufferWorkingSetLimit(), 1000000u);
    system->SetBufferWorkingSetLimit(77);
    EXPECT_EQ(system->GetBufferWorkingSetLimit(), 77u);
    EXPECT_TRUE(system->IsAlphaBlendPreferred());
    system->SetAlphaBlendPreferred(false);
    EXPECT_FALSE(system->IsAlphaBlendPreferred());
    uint32_t first = 11, second = 12;
    EXPECT_FALSE(system->GetBufferStatus(first, second));
    EXPECT_EQ(first, 11u);
    EXPECT_EQ(second, 12u);
    EXPECT_EQ(VXCOM_cVXDrawSystemCLSID(), 0xAB2EA3AAu);
}

TEST(VXDrawSystem, EnginesComeFromTheNewestFactoryThatAccepts) {
    std::vector<std::string> log;
    // The factories are declared before the system so that they still exist when it releases its
    // references to them.
    Factory older(log, "older", true);
    Factory newer(log, "newer", true);
    Factory any(log, "any", false);
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    auto buffer = MakeBuffer(2, 2);
    cIVXDrawContextEngine* engine = nullptr;
    EXPECT_FALSE(system->CreateEngine(static_cast<cIVXBuffer*>(buffer), &engine));
    system->AddEngine(nullptr);
    EXPECT_FALSE(system->CreateEngine(static_cast<cIVXBuffer*>(buffer), &engine));
    system->AddEngine(&older);
    system->AddEngine(&newer);
    EXPECT_EQ(older.refs, 1u);
    EXPECT_TRUE(system->CreateEngine(static_cast<cIVXBuffer*>(buffer), &engine));
    EXPECT_EQ(log, (std::vector<std::string>{"newer"}));
    log.clear();
    // An object that is no buffer is refused by both.
    RecordingBufferCache notABuffer;
    EXPECT_FALSE(system->CreateEngine(&notABuffer, &engine));
    // Both names appear because a refusal passes the request on to the next older factory.
    EXPECT_EQ(log, (std::vector<std::string>{"newer", "older"}));
    log.clear();
    system->AddEngine(&any);
    EXPECT_TRUE(system->CreateEngine(&notABuffer, &engine));
    EXPECT_EQ(log, (std::vector<std::string>{"any"}));
    system = nullptr;
    EXPECT_EQ(older.refs, 0u);
    EXPECT_EQ(any.refs, 0u);
}

TEST(VXDrawSystem, TicksFlushEveryFifthClockAndDropCachesIdleFiveTicks) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    auto buffer = MakeBuffer(10, 10);
    // Declared after the buffer, so it would be destroyed first; the buffer has to be dropped by
    // hand before the test ends, while the cache it points to still exists.
    RecordingBufferCache cache(system);
    ASSERT_TRUE(buffer->SetHardwareCache(&cache));
    EXPECT_TRUE(cache.Registered());
    // Clock 0 flushes (nothing is allocated yet) and becomes 1.
    ASSERT_TRUE(system->OnTick(0));
    EXPECT_EQ(system->GetBufferCacheClock(), 1u);
    EXPECT_EQ(cache.Count("IsAllocated"), 1);
    system->OnTick(1);
    system->OnTick(2);
    ASSERT_EQ(system->GetBufferCacheClock(), 3u);
    ASSERT_TRUE(cache.Refresh(system->GetBufferCacheClock()));
    uint32_t count = 0, bytes = 0;
    system->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(bytes, 200u);
    // The flush at clock 5 keeps it (5 - 3 < 5); the one at clock 10 drops it.
    for (uint32_t clock = 3; clock <= 9; ++clock) {
        system->OnTick(clock);
        EXPECT_EQ(cache.Count("ShutdownCache"), 0) << clock;
    }
    // Three checks so far: the flush at clock 0, the status query and the flush at clock 5. The
    // ticks in between do not look at the cache.
    EXPECT_EQ(cache.Count("IsAllocated"), 3);
    system->OnTick(10);
    EXPECT_EQ(cache.Count("ShutdownCache"), 1);
    EXPECT_FALSE(cache.IsAllocated());
    // Dropping gives up the cache's memory only. It stays registered, so the status has to skip
    // caches that are registered but not allocated.
    EXPECT_TRUE(cache.Registered());
    system->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(bytes, 0u);
    // The cache leaves the registry with its buffer.
    buffer = nullptr;
    EXPECT_FALSE(cache.Registered());
    EXPECT_EQ(cache.Refs(), 0u);
    cache.ClearCalls();
    system->FlushOldBufferCaches(0);
    system->FlushBufferCaches();
    system->GetBufferCacheStatus(count, bytes);
    EXPECT_TRUE(cache.Calls().empty());
}

TEST(VXDrawSystem, BuffersTellTheirCacheWhatHappens) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    RecordingBufferCache first(system);
    RecordingBufferCache refusing(system, false);
    {
        auto buffer = MakeBuffer(4, 4);
        ASSERT_TRUE(buffer->SetHardwareCache(&first));
        EXPECT_EQ(first.Refs(), 1u);
        buffer->SetTransparency(0x1F);
        buffer->RemoveTransparency();
        // A refused cache is not kept; the one before was shut down and released.
        EXPECT_FALSE(buffer->SetHardwareCache(&refusing));
        EXPECT_EQ(buffer->GetHardwareCache(), nullptr);
        EXPECT_EQ(first.Refs(), 0u);
        EXPECT_FALSE(first.Registered());
        EXPECT_FALSE(refusing.Registered());
        EXPECT_EQ(refusing.Refs(), 0u);
    }
    // Checked after the buffer is gone: its destruction adds no call for either cache, because it
    // held none by then. A cache whose Init failed gets no Shutdown.
    EXPECT_EQ(first.Calls(), (std::vector<std::string>{"Init", "Invalidate", "Invalidate", "Shutdown"}));
    EXPECT_EQ(refusing.Calls(), (std::vector<std::string>{"Init"}));
}

TEST(VXDrawSystem, UnregisteringMovesTheLastEntryIntoTheHole) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    std::vector<std::string> log;
    DiscardLog hook(log);
    Transient one(1, 1, &hook), two(2, 1, &hook), three(3, 1, &hook);
    for (Transient* t : {&one, &two, &three}) {
        system->RegisterTransientBuffer(t->buffer);
    }
    // The last entry, of width 3, takes the place of the first, leaving 3, 2. The second call
    // finds nothing and must not disturb them.
    system->UnregisterTransientBuffer(one.buffer);
    system->UnregisterTransientBuffer(one.buffer);
    RecordingBufferCache unknown;
    system->UnregisterBufferCache(&unknown);
    // This flush ignores idle time and the limit: no tick has passed and the buffers are tiny, yet
    // both remaining ones are discarded.
    system->FlushBufferCaches();
    EXPECT_EQ(log, (std::vector<std::string>{"3", "2"}));
    uint32_t total = 0, ready = 0, bytes = 0;
    system->GetTransientBufferStatus(total, ready, bytes);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(ready, 0u);
    EXPECT_EQ(bytes, 0u);

    // The same for caches: the flush shuts them down in registry order.
    RecordingBufferCache ca(system), cb(system), cc(system);
    auto a = MakeBuffer(1, 1), b = MakeBuffer(1, 1), c = MakeBuffer(1, 1);
    a->SetHardwareCache(&ca);
    b->SetHardwareCache(&cb);
    c->SetHardwareCache(&cc);
    ca.Refresh(0);
    system->UnregisterBufferCache(&ca);
    ca.ClearCalls();
    system->FlushBufferCaches();
    EXPECT_TRUE(ca.Calls().empty());
    EXPECT_EQ(cb.Count("ShutdownCache"), 1);
    EXPECT_EQ(cc.Count("ShutdownCache"), 1);
    system->UnregisterTransientBuffer(two.buffer);
    system->UnregisterTransientBuffer(three.buffer);
}

TEST(VXDrawSystem, WorkingSetFlushDiscardsTheCostliestIdleBuffersUntilUnderTheLimit) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    std::vector<std::string> log;
    DiscardLog hook(log);
    // Two buffers of 600,000 bytes (150,000 pixels).
    Transient older(500, 300, &hook);
    for (int tick = 0; tick < 3; ++tick) {
        // The clock counts ticks and ignores the argument: three calls with 0 bring it to 3.
        system->OnTick(0);
    }
    Transient newer(300, 500, &hook);
    system->RegisterTransientBuffer(older.buffer);
    system->RegisterTransientBuffer(newer.buffer);
    EXPECT_EQ(system->GetBufferCacheClock(), 3u);
    // Both registered at clock 3; `newer` is used at clock 6.
    for (uint32_t clock = 3; clock < 6; ++clock) {
        // Runs the flush at clock 5, where both have idled 5 - 3 = 2 ticks and stay although their
        // 1200000 bytes exceed the limit.
        system->OnTick(clock);
    }
    ASSERT_TRUE(newer.buffer->Lock(cIVXBuffer::kLockReadPixels));
    newer.buffer->Unlock(cIVXBuffer::kLockReadPixels);
    // A Lock only leaves a mark, which the next flush turns into its own clock value. Without this
    // call the mark would be read at clock 10 and `newer` would count as idle for 0 ticks, not 4.
    system->FlushOldBufferCaches(5); // sees the access at clock 6
    EXPECT_TRUE(log.empty());
    for (uint32_t clock = 6; clock <= 10; ++clock) {
        system->OnTick(clock);
    }
    // Clock 10: `older` idle 7 ticks, `newer` 4: only `older` is a candidate, and one is enough.
    EXPECT_EQ(log, (std::vector<std::string>{"500"}));
    EXPECT_FALSE(older.buffer->IsReady());
    EXPECT_TRUE(newer.buffer->IsReady());
    uint32_t total = 0, ready = 0, bytes = 0;
    system->GetTransientBufferStatus(total, ready, bytes);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(ready, 1u);
    // One discard brings 1200000 down to 600000, under the default limit of 1000000, so the flush
    // stops there.
    EXPECT_EQ(bytes, 600000u);
    system->UnregisterTransientBuffer(older.buffer);
    system->UnregisterTransientBuffer(newer.buffer);
}

// Both buffers have the same size, so idle time alone decides which costs more. In registry order
// the first would go, so the expected "300" shows that the choice follows the cost.
TEST(VXDrawSystem, OfTwoIdleBuffersOverTheLimitExactlyTheCostlierGoes) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    std::vector<std::string> log;
    DiscardLog hook(log);
    // Two buffers of 600,000 bytes, registered at clock 0 in this order; the first is used before the
    // flush at clock 5, so at clock 10 it has idled 5 ticks and the second 10.
    Transient first(500, 300, &hook);
    Transient second(300, 500, &hook);
    system->RegisterTransientBuffer(first.buffer);
    system->RegisterTransientBuffer(second.buffer);
    // Raised above the 1200000 bytes in use; otherwise the flush at clock 5 would already discard
    // the second buffer, idle for 5 ticks by then.
    system->SetBufferWorkingSetLimit(2000000);
    for (uint32_t clock = 0; clock < 10; ++clock) {
        if (clock == 2) {
            // Used at clock 2 but stamped 5, the clock of the next flush.
            ASSERT_TRUE(first.buffer->Lock(cIVXBuffer::kLockReadPixels));
            first.buffer->Unlock(cIVXBuffer::kLockReadPixels);
        }
        system->OnTick(clock);
    }
    EXPECT_TRUE(log.empty());
    system->SetBufferWorkingSetLimit(1000000);
    system->OnTick(10);
    EXPECT_EQ(log, (std::vector<std::string>{"300"}));
    uint32_t total = 0, ready = 0, bytes = 0;
    system->GetTransientBufferStatus(total, ready, bytes);
    EXPECT_EQ(total, 2u);
    EXPECT_EQ(ready, 1u);
    EXPECT_EQ(bytes, 600000u);
    // Under the limit nothing more goes.
    for (uint32_t clock = 11; clock <= 30; ++clock) {
        // Flushes run at 15, 20, 25 and 30 while the idle time of the first buffer grows to 25;
        // unlike a cache, a transient buffer is not dropped for age alone.
        system->OnTick(clock);
    }
    EXPECT_EQ(log.size(), 1u);
    system->UnregisterTransientBuffer(first.buffer);
    system->UnregisterTransientBuffer(second.buffer);
}

TEST(VXDrawSystem, ABufferLockedSinceTheLastFlushIsNeverACandidate) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    std::vector<std::string> log;
    DiscardLog hook(log);
    Transient busy(1000, 1000, &hook);
    system->SetBufferWorkingSetLimit(1000);
    system->RegisterTransientBuffer(busy.buffer);
    for (uint32_t clock = 0; clock < 40; ++clock) {
        // Locked between every two flushes.
        if (clock % 5 == 4) {
            ASSERT_TRUE(busy.buffer->Lock(cIVXBuffer::kLockReadPixels));
            busy.buffer->Unlock(cIVXBuffer::kLockReadPixels);
        }
        system->OnTick(clock);
    }
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(busy.buffer->IsReady());
    // Left alone, it goes at the first flush that finds it idle long enough.
    for (uint32_t clock = 40; clock <= 45; ++clock) {
        system->OnTick(clock);
    }
    // The lock at clock 39 is stamped 40 by the flush there, so the one at clock 45 is the first
    // to find 5 idle ticks.
    EXPECT_EQ(log, (std::vector<std::string>{"1000"}));
    system->UnregisterTransientBuffer(busy.buffer);
}

TEST(VXDrawSystem, RawBltOfAnEmptySizeTouchesNoMemory) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    // A width of 0 here, a height of 0 in the next call: both succeed with null memory, so the
    // size has to be checked before a pixel is read.
    EXPECT_TRUE(system->Blt(nullptr, 0, 9, nullptr, 0, 9, 0, 5, nullptr));
    EXPECT_TRUE(system->Blt(nullptr, 0, 2, nullptr, 0, 2, 5, 0, nullptr));
    uint16_t from[2] = {0xF800, 0x001F};
    uint32_t to[2] = {};
    ASSERT_TRUE(system->Blt(to, 8, cVXBufferColorType::kColorTypeARGB8888, from, 4,
                            cVXBufferColorType::kColorTypeRGB565, 2, 1, nullptr));
    // Full 5-bit red, 0xF800, has to widen to 0xFF and not 0xF8; the alpha byte is masked out and
    // left open.
    EXPECT_EQ(to[0] & 0x00FFFFFF, 0x00FF0000u);
    EXPECT_EQ(to[1] & 0x00FFFFFF, 0x000000FFu);
    EXPECT_FALSE(system->Blt(to, 8, cVXBufferColorType::kColorTypeA8, from, 4,
                             cVXBufferColorType::kColorTypeRGB565, 2, 1, nullptr));
    cIVXBuffer* out = nullptr;
    EXPECT_FALSE(system->CreatePrivateBuffer(&out, 4, 4, cVXBufferColorType::kColorTypeAny));
    EXPECT_EQ(out, nullptr);
}

} // namespace
