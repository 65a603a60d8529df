/*
 * Runs the draw system's registries under real contention: four threads register and unregister
 * caches and transient buffers while the main thread ticks, flushes and reads the status. Each
 * worker builds its objects afresh every round and takes them out before they are destroyed, so
 * the registries must end empty. An atomic counter of live workers tells the main thread when to
 * stop, and the system's clock lets a worker wait for a tick.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "draw/VXDrawSystem.h"
#include "draw/VXTransientBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXRecordingBufferCache.h"

namespace {

TEST(VXDrawSystemThreaded, RegistersFromFourThreadsWhileTheMainThreadTicksAndFlushes) {
    cKJAutoRefCount<cVXDrawSystem> system(new cVXDrawSystem());
    // One transient buffer is 64 x 16 x 4 = 4096 bytes, so a single one already exceeds the limit.
    system->SetBufferWorkingSetLimit(1000);
    constexpr int kThreads = 4;
    constexpr int kRounds = 300;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&system, &running, t] {
            std::vector<uint32_t> memory(64 * 16, static_cast<uint32_t>(t));
            for (int round = 0; round < kRounds; ++round) {
                // A cache registered through its buffer, refreshed at the current clock.
                vx::testing::RecordingBufferCache cache(system);
                {
                    // The inner scope ends the buffer before the cache it points to.
                    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
                    ASSERT_TRUE(buffer->Init(16, 8, {cVXBufferColorType::kColorTypeRGB565, 16}));
                    ASSERT_TRUE(buffer->SetHardwareCache(&cache));
                    const uint32_t refreshedAt = system->GetBufferCacheClock();
                    cache.Refresh(refreshedAt);
                    // A transient buffer over this thread's memory, registered and unregistered.
                    cKJAutoRefCount<cVXTransientBuffer> transient(new cVXTransientBuffer());
                    transient->SetBuffer(memory.data(), 64 * 4, 64, 16,
                                         cVXBufferColorType::kColorTypeARGB8888, nullptr);
                    system->RegisterTransientBuffer(transient);
                    // However the threads are scheduled, the main thread ticks at least once while each of
                    // them holds a cache and a transient buffer registered.
                    while (round == 0 && system->GetBufferCacheClock() == refreshedAt) {
                        // The main thread keeps ticking while `running` is above 0, and this
                        // worker has not counted down yet, so the wait ends.
                        std::this_thread::yield();
                    }
                    uint32_t total = 0, ready = 0, bytes = 0;
                    system->GetTransientBufferStatus(total, ready, bytes);
                    EXPECT_GE(total, 1u);
                    // The cache count is not checked because the main thread may already have
                    // dropped the cache.
                    uint32_t count = 0;
                    system->GetBufferCacheStatus(count, bytes);
                    system->UnregisterTransientBuffer(transient);
                }
                EXPECT_FALSE(cache.Registered());
            }
            --running;
        });
    }
    uint32_t frame = 0;
    while (running.load() > 0) {
        system->OnTick(frame++);
        system->FlushOldBufferCaches(0);
        uint32_t total = 0, ready = 0, bytes = 0;
        system->GetTransientBufferStatus(total, ready, bytes);
        uint32_t count = 0;
        system->GetBufferCacheStatus(count, bytes);
        if (frame % 64 == 0) {
            system->FlushBufferCaches();
        }
    }
    for (std::thread& thread : threads) {
        // Destroying a std::thread that is still joinable would terminate the program, even when
        // its work is done.
        thread.join();
    }
    uint32_t total = 0, ready = 0, bytes = 0;
    system->GetTransientBufferStatus(total, ready, bytes);
    EXPECT_EQ(total, 0u);
    uint32_t count = 0;
    system->GetBufferCacheStatus(count, bytes);
    EXPECT_EQ(count, 0u);
    EXPECT_GT(system->GetBufferCacheClock(), 0u);
}

} // namespace
