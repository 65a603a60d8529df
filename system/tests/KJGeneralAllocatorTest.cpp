/*
 * Checks the general allocator one behaviour at a time, with exact figures for option values,
 * chunk sizes, footprints and mappings. The allocator tests build their own instances, so an
 * option set in one has no effect on another. Where a test looks at the top chunk, the fast bins
 * or the footprint right after a free, it calls FreeInternal rather than Free. Validate then
 * confirms that the heap is still consistent after the step under test. Several expected values
 * depend on the order of the allocations, because neighbouring requests must lie side by side in
 * the core.
 */
#include "system/KJGeneralAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "system/internal/KJVirtualMemory.h"

namespace {

using QB::Allocator::GeneralAllocator;

constexpr std::size_t kMiB = 1024 * 1024;

struct cFailures {
    std::vector<std::string> mTexts;
    // A static member fits a plain function pointer, and the context pointer leads back to the
    // object. The text is copied into a string, so it need not outlive the call.
    static void Record(const char* text, void* context) {
        static_cast<cFailures*>(context)->mTexts.push_back(text);
    }
};

const char* AsBytes(const void* block) {
    return static_cast<const char*>(block);
}

// The chunk header lies directly in front of the block, so stepping back by its size gives the
// address that TopChunk can be compared with.
const GeneralAllocator::Chunk* ChunkOf(const void* block) {
    return reinterpret_cast<const GeneralAllocator::Chunk*>(AsBytes(block) -
                                                            GeneralAllocator::kChunkHeaderSize);
}

// Construction takes no core: there is no top chunk, no core block and no footprint until a
// request or AddCore brings some in. The option table below relies on the same defaults.
TEST(KJGeneralAllocator, DefaultsAfterConstructionWithoutCore) {
    GeneralAllocator allocator;
    EXPECT_TRUE(allocator.IsInitialised());
    EXPECT_TRUE(allocator.IsThreadSafe());
    EXPECT_EQ(allocator.TopChunk(), nullptr);
    EXPECT_EQ(allocator.CoreBlockCount(), 0u);
    // The chunk of a 64-byte request: the request and a size word rounded up to 16 bytes.
    EXPECT_EQ(allocator.FastBinLimit(), 80u);
    EXPECT_FALSE(allocator.MayHaveFastChunks());
    EXPECT_EQ(allocator.TrimThreshold(), 131072u);
    EXPECT_EQ(allocator.TrimPad(), 65536u);
    EXPECT_EQ(allocator.PageSize(), 4096u);
    EXPECT_EQ(allocator.CoreIncrement(), 16u * kMiB);
    EXPECT_EQ(allocator.CommitSize(), 4u * kMiB);
    EXPECT_EQ(allocator.MapThreshold(), 131072u);
    EXPECT_EQ(allocator.Option9Value(), 65536u);
    EXPECT_EQ(allocator.FirstCoreLatchValue(), 0u);
    EXPECT_FALSE(allocator.FirstCoreLatched());
    EXPECT_TRUE(allocator.MapLargeChunks());
    EXPECT_EQ(allocator.MappedChunkCount(), 0u);
    EXPECT_EQ(allocator.Footprint(), 0u);
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocator, OptionsSetTheirValues) {
    using Read = uint32_t (*)(const GeneralAllocator&);
    // One row sets a single option on a fresh allocator and reads one value back. The readers are
    // lambdas without captures, as only those convert to the function pointer type.
    struct Case {
        const char* name;
        int32_t option;
        int32_t value;
        Read read;
        uint32_t expected;
    };
    const Read coreIncrement = [](const GeneralAllocator& a) { return a.CoreIncrement(); };
    const Read commitSize = [](const GeneralAllocator& a) { return a.CommitSize(); };
    const Read fastLimit = [](const GeneralAllocator& a) { return static_cast<uint32_t>(a.FastBinLimit()); };
    // Page values round up to 4096, so 5000 becomes 8192. A fast limit is the request plus 8,
    // rounded up to 16: 64 gives 80 and 168 gives 176. A request of 5 would give 16 but is raised
    // to the smallest chunk, 32, whereas 0 gives 16, which no chunk is small enough to meet. The
    // last two rows show that an unknown option leaves the default fast limit of 80 alone.
    const Case kCases[] = {
        {"core increment of one byte is one page", 3, 1, coreIncrement, 4096},
        {"core increment rounds up to pages", 3, 5000, coreIncrement, 8192},
        {"core increment 0 is the default", 3, 0, coreIncrement, 16u * kMiB},
        {"commit size is held at the core increment", 4, 32 * kMiB, commitSize, 16u * kMiB},
        {"commit size of one byte is one page", 4, 1, commitSize, 4096},
        {"commit size 0 is the default", 4, 0, commitSize, 4u * kMiB},
        {"fast limit 0 turns fast bins off", 5, 0, fastLimit, 16},
        {"fast limit of 5 bytes is the smallest chunk", 5, 5, fastLimit, 32},
        {"fast limit of 64 bytes", 5, 64, fastLimit, 80},
        {"fast limit of the largest fast bin", 5, 168, fastLimit, 176},
        {"fast limit beyond the table is held at its end", 5, 1000, fastLimit, 176},
        {"trim threshold", 6, 777, [](const GeneralAllocator& a) { return a.TrimThreshold(); }, 777},
        {"trim pad", 7, 0, [](const GeneralAllocator& a) { return a.TrimPad(); }, 0},
        {"map threshold", 8, 1 << 20, [](const GeneralAllocator& a) { return a.MapThreshold(); }, 1u << 20},
        {"option 9", 9, 5, [](const GeneralAllocator& a) { return a.Option9Value(); }, 5},
        {"option 2 off", 2, 0, [](const GeneralAllocator& a) { return uint32_t(a.MapLargeChunks()); }, 0},
        {"option 2 on", 2, 7, [](const GeneralAllocator& a) { return uint32_t(a.MapLargeChunks()); }, 1},
        {"unknown option", 10, 5, fastLimit, 80},
        {"negative option", -1, 5, fastLimit, 80},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        GeneralAllocator allocator;
        allocator.SetOption(c.option, c.value);
        EXPECT_EQ(c.read(allocator), c.expected);
    }
}

TEST(KJGeneralAllocator, ThreadSafetyOptionRemovesAndRecreatesTheMutex) {
    GeneralAllocator allocator;
    allocator.SetOption(GeneralAllocator::kOptionThreadSafe, 0);
    EXPECT_FALSE(allocator.IsThreadSafe());
    // This block is allocated without a mutex and freed after one has been created again, so
    // switching the option must leave existing blocks usable.
    void* block = allocator.Malloc(100);
    EXPECT_NE(block, nullptr);
    allocator.SetOption(GeneralAllocator::kOptionThreadSafe, 1);
    EXPECT_TRUE(allocator.IsThreadSafe());
    allocator.Free(block);
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocator, FirstCoreLatchIsSetByTheFirstRegion) {
    GeneralAllocator allocator;
    allocator.SetOption(GeneralAllocator::kOptionFirstCoreLatch, 1);
    EXPECT_EQ(allocator.FirstCoreLatchValue(), 1u);
    // The first request brings in the first region, which clears the value and sets the latch.
    ASSERT_NE(allocator.Malloc(10), nullptr);
    EXPECT_EQ(allocator.FirstCoreLatchValue(), 0u);
    EXPECT_TRUE(allocator.FirstCoreLatched());
    // Once latched, setting the option again has no effect.
    allocator.SetOption(GeneralAllocator::kOptionFirstCoreLatch, 1);
    EXPECT_EQ(allocator.FirstCoreLatchValue(), 0u);
}

TEST(KJGeneralAllocator, BlocksAreAlignedAndUsable) {
    GeneralAllocator allocator;
    // The list includes the edges of the chunk sizes: 24 bytes and the 8-byte size word just fill
    // the smallest chunk of 32, while 25 needs 48. Size 0 must still give a block, and 200000
    // exceeds the default map threshold of 131072.
    for (std::size_t size : {0u, 1u, 8u, 24u, 25u, 100u, 1000u, 1024u, 5000u, 200000u}) {
        SCOPED_TRACE(size);
        void* block = allocator.Malloc(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        EXPECT_GE(allocator.UsableSize(block), size);
        // The whole usable size is written, not just the request. If UsableSize promised too much,
        // this would run into the next chunk's size word and the Validate below would fail.
        std::memset(block, 0xC3, allocator.UsableSize(block));
    }
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocator, FreeingAChunkThatBordersTheTopMakesItTheTop) {
    GeneralAllocator allocator;
    void* first = allocator.Malloc(200);
    void* second = allocator.Malloc(200);
    ASSERT_NE(second, nullptr);
    // The low three bits of mSize hold flags and are masked off to get the size.
    const std::size_t topSize = allocator.TopChunk()->mSize & ~std::size_t(7);
    allocator.FreeInternal(second);
    EXPECT_EQ(allocator.TopChunk(), ChunkOf(second));
    // A 200-byte request and its 8-byte size word make 208, already a multiple of 16. That is
    // above the fast limit of 80, so the chunk merges at once instead of waiting in a fast bin.
    EXPECT_EQ(allocator.TopChunk()->mSize & ~std::size_t(7), topSize + 208);
    // The first block borders the top only now that the second has become part of it, so the order
    // of these two frees matters.
    allocator.FreeInternal(first);
    EXPECT_EQ(allocator.TopChunk(), ChunkOf(first));
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocator, SmallChunksWaitInFastBinsUntilCleared) {
    GeneralAllocator allocator;
    void* first = allocator.Malloc(40);
    void* second = allocator.Malloc(40);
    // The guard keeps the two chunks away from the top. Without it, merging would run on into the
    // top chunk and leave no separate chunk of 96 bytes.
    void* guard = allocator.Malloc(40);
    ASSERT_NE(guard, nullptr);
    allocator.FreeInternal(first);
    allocator.FreeInternal(second);
    EXPECT_TRUE(allocator.MayHaveFastChunks());
    EXPECT_TRUE(allocator.Validate());
    allocator.ClearFastBins();
    EXPECT_FALSE(allocator.MayHaveFastChunks());
    EXPECT_TRUE(allocator.Validate());
    // The two 48-byte chunks merged into one of 96, an exact fit for an 88-byte request.
    EXPECT_EQ(allocator.Malloc(88), first);

    GeneralAllocator noFastBins;
    noFastBins.SetOption(GeneralAllocator::kOptionMaxFastRequest, 0);
    void* small = noFastBins.Malloc(8);
    // Stands between the small block and the top, as the guard does above.
    noFastBins.Malloc(8);
    noFastBins.FreeInternal(small);
    EXPECT_FALSE(noFastBins.MayHaveFastChunks());
    EXPECT_TRUE(noFastBins.Validate());
}

TEST(KJGeneralAllocator, AddCoreRefusesTooSmallRegionsAndUsesTheCallersMemory) {
    // The region must outlive the allocator that uses it, and the block addresses are compared
    // with its bounds below.
    alignas(16) static unsigned char sCore[65536];
    struct cRelease {
        int mCalls = 0;
        std::size_t mSize = 0;
        // The context is the release object itself, through which a function without captures can
        // count its calls and keep the size it was given.
        static uint32_t Free(GeneralAllocator*, void*, std::size_t size, void* context) {
            auto* release = static_cast<cRelease*>(context);
            ++release->mCalls;
            release->mSize = size;
            return 1;
        }
    } release;
    {
        GeneralAllocator allocator;
        // A refused region must leave the allocator as it was, without a core block or a top
        // chunk.
        EXPECT_FALSE(allocator.AddCore(sCore, 63, true, false, nullptr, nullptr));
        EXPECT_FALSE(allocator.AddCore(nullptr, 0, true, false, nullptr, nullptr));
        EXPECT_EQ(allocator.CoreBlockCount(), 0u);
        EXPECT_EQ(allocator.TopChunk(), nullptr);

        ASSERT_TRUE(allocator.AddCore(sCore, sizeof sCore, true, false, cRelease::Free, &release));
        EXPECT_EQ(allocator.CoreBlockCount(), 1u);
        void* block = allocator.Malloc(1000);
        EXPECT_GE(AsBytes(block), reinterpret_cast<const char*>(sCore));
        EXPECT_LT(AsBytes(block), reinterpret_cast<const char*>(sCore) + sizeof sCore);
        EXPECT_TRUE(allocator.Validate());
        // The region is handed back when the allocator is destroyed at the end of this scope and
        // not before, once and with its full size.
        EXPECT_EQ(release.mCalls, 0);
    }
    EXPECT_EQ(release.mCalls, 1);
    EXPECT_EQ(release.mSize, sizeof sCore);
}

TEST(KJGeneralAllocator, CallersRegionWithoutFreeFunctionStaysTheCallers) {
    alignas(16) static unsigned char sCore[32768];
    {
        // With no free function given, the allocator has no way to hand the region back and must
        // leave it alone when it is destroyed.
        GeneralAllocator allocator(sCore, sizeof sCore, true, true, nullptr, nullptr);
        EXPECT_EQ(allocator.CoreBlockCount(), 1u);
        EXPECT_NE(allocator.Malloc(5000), nullptr);
        // Even with a pad of 0, nothing of the caller's region is given back.
        EXPECT_EQ(allocator.TrimCore(0), 0u);
    }
    // Still mapped and writable after the allocator is gone.
    std::memset(sCore, 1, sizeof sCore);
    EXPECT_EQ(sCore[sizeof sCore - 1], 1);
}

TEST(KJGeneralAllocator, ReservedOnlyRegionGetsChunksAsItIsCommitted) {
    const std::size_t size = 2 * kMiB;
    // Reserving claims the address range without memory behind it, so touching it before a commit
    // would fault.
    void* reserved = nKJVirtualMemory::Reserve(size);
    ASSERT_NE(reserved, nullptr);
    {
        GeneralAllocator allocator;
        // The first false says that the region is not committed yet. There is no room for a chunk
        // header then, which is why the top stays null until the first request commits a part.
        ASSERT_TRUE(allocator.AddCore(reserved, size, false, false, nullptr, nullptr));
        EXPECT_EQ(allocator.TopChunk(), nullptr);
        auto* block = static_cast<char*>(allocator.Malloc(3000));
        ASSERT_NE(block, nullptr);
        EXPECT_GE(block, static_cast<char*>(reserved));
        EXPECT_LT(block, static_cast<char*>(reserved) + size);
        // Writing the block proves that its pages were really committed.
        std::memset(block, 7, 3000);
        EXPECT_TRUE(allocator.Validate());
    }
    // The region is still the test's own, as no free function was given. It is released after the
    // scope above has destroyed the allocator, which keeps its chunk headers inside it.
    nKJVirtualMemory::Release(reserved, size);
}

TEST(KJGeneralAllocator, TrimCoreGivesBackFreeTailsInSteps) {
    GeneralAllocator allocator;
    // Though 1 MiB is asked for, 4 MiB are committed. With the 8 MiB of the second region that
    // makes the 12 MiB expected below.
    ASSERT_TRUE(allocator.AddCore(nullptr, kMiB, true, false, nullptr, nullptr));
    // The first region is never trimmed; the second one is.
    EXPECT_EQ(allocator.TrimCore(0), 0u);
    ASSERT_TRUE(allocator.AddCore(nullptr, 8 * kMiB, true, false, nullptr, nullptr));
    const std::size_t before = allocator.Footprint();
    // Each region commits at least the commit size at once.
    EXPECT_EQ(before, 12 * kMiB);
    // Steps of half the commit size (2 MiB) below the excess over the pad: 6 MiB of 8.
    EXPECT_EQ(allocator.TrimCore(65536), 6 * kMiB);
    // This leaves 4 MiB in the first region and 2 MiB in the second.
    EXPECT_EQ(allocator.Footprint(), before - 6 * kMiB);
    EXPECT_TRUE(allocator.Validate());
    // The region grows again when it is needed.
    allocator.SetOption(GeneralAllocator::kOptionMapThreshold, 0x7FFFFFFF);
    void* large = allocator.Malloc(5 * kMiB);
    ASSERT_NE(large, nullptr);
    std::memset(large, 9, 5 * kMiB);
    EXPECT_TRUE(allocator.Validate());
    // Freeing it leaves a large free tail, which is trimmed at once: the region had grown by one commit
    // step to 6 MiB and keeps 2.
    const std::size_t grown = allocator.Footprint();
    EXPECT_EQ(grown, 10 * kMiB);
    allocator.FreeInternal(large);
    // The free tail is 6 MiB and the pad 64 KiB, so two steps of 2 MiB fit into the excess and a
    // third does not.
    EXPECT_EQ(allocator.Footprint(), grown - 4 * kMiB);
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocator, LargeRequestsGetMappingsOfTheirOwn) {
    GeneralAllocator allocator;
    void* first = allocator.Malloc(200000);
    void* second = allocator.Malloc(300000);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(allocator.MappedChunkCount(), 2u);
    // Mappings are counted in whole pages: 200000 bytes take 49 pages, or 200704 bytes, and 300000
    // take 74 pages, or 303104.
    EXPECT_EQ(allocator.MappedBytes(), std::size_t(200704 + 303104));
    std::memset(first, 1, allocator.UsableSize(first));
    std::memset(second, 2, allocator.UsableSize(second));
    EXPECT_TRUE(allocator.Validate());
    allocator.Free(first);
    EXPECT_EQ(allocator.MappedChunkCount(), 1u);
    // Shutdown frees the one left.
    allocator.Shutdown();
    EXPECT_EQ(allocator.MappedChunkCount(), 0u);
    EXPECT_EQ(allocator.MappedBytes(), 0u);

    GeneralAllocator unmapped;
    // With mappings turned off, a request above the threshold must come from the core.
    unmapped.SetOption(GeneralAllocator::kOptionMapLargeChunks, 0);
    void* inCore = unmapped.Malloc(200000);
    ASSERT_NE(inCore, nullptr);
    EXPECT_EQ(unmapped.MappedChunkCount(), 0u);
    EXPECT_TRUE(unmapped.Validate());
}

TEST(KJGeneralAllocator, ReallocResizesInPlaceWhereItCanAndKeepsContents) {
    GeneralAllocator allocator;
    auto* block = static_cast<unsigned char*>(allocator.Malloc(100));
    // The marked 100 bytes lie within every size used up to the move, so they must survive each
    // step until the loop checks them.
    std::memset(block, 0x11, 100);
    // Next to the top it grows into the top.
    EXPECT_EQ(allocator.Realloc(block, 2000), block);
    // The neighbour cuts the block off from the top, and the guard does the same for the
    // neighbour. Freed later, the neighbour thus stays a chunk of its own size instead of joining
    // the top.
    void* neighbour = allocator.Malloc(3000);
    void* guard = allocator.Malloc(100);
    ASSERT_NE(guard, nullptr);
    // Shrinking keeps the block; growing into the tail it gave up needs no move either.
    EXPECT_EQ(allocator.Realloc(block, 500), block);
    EXPECT_EQ(allocator.Realloc(block, 1500), block);
    // A free neighbour is absorbed.
    allocator.FreeInternal(neighbour);
    // The block's chunk of 2016 bytes and the neighbour's 3008 make 5024, enough for the 4016 that
    // 4000 bytes need. The next request of 9000 does not fit, and the guard blocks any further
    // growth.
    EXPECT_EQ(allocator.Realloc(block, 4000), block);
    // With no room around it the block moves.
    auto* moved = static_cast<unsigned char*>(allocator.Realloc(block, 9000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, block);
    for (int index = 0; index < 100; ++index) {
        ASSERT_EQ(moved[index], 0x11);
    }
    EXPECT_TRUE(allocator.Validate());

    // Size 0 gives null, and a null block makes Realloc act as Malloc.
    EXPECT_EQ(allocator.Realloc(moved, 0), nullptr);
    void* fresh = allocator.Realloc(nullptr, 30);
    EXPECT_NE(fresh, nullptr);
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocator, ReallocOfAMappedChunkKeepsItsMappingWhileItStillFits) {
    // A large request goes to a mapping of its own when the top cannot serve it: here there is no top.
    GeneralAllocator allocator;
    auto* mapped = static_cast<unsigned char*>(allocator.Malloc(400000));
    ASSERT_NE(mapped, nullptr);
    std::memset(mapped, 0x22, 400000);
    EXPECT_EQ(allocator.MappedChunkCount(), 1u);
    // The smaller size is still above the map threshold, so the chunk stays in its mapping at the
    // same address.
    EXPECT_EQ(allocator.Realloc(mapped, 350000), mapped);
    auto* wider = static_cast<unsigned char*>(allocator.Realloc(mapped, 900000));
    ASSERT_NE(wider, nullptr);
    // Byte 349999 is the last one of the previous size, so this shows that the copy reached the
    // end. A count of 1 shows that the old mapping is gone.
    EXPECT_EQ(wider[349999], 0x22);
    EXPECT_EQ(allocator.MappedChunkCount(), 1u);
    // 50 bytes are far below the map threshold, so the contents move into the core and the mapping
    // is dropped.
    auto* back = static_cast<unsigned char*>(allocator.Realloc(wider, 50));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[49], 0x22);
    EXPECT_EQ(allocator.MappedChunkCount(), 0u);
    EXPECT_TRUE(allocator.Validate());
}

// Shutdown takes away the core and the mutex and may be called again with the same result. Until
// Init runs, Malloc returns null instead of starting the heap by itself.
TEST(KJGeneralAllocator, ShutdownTwiceOnlyHandlesTheMutexOnce) {
    GeneralAllocator allocator;
    ASSERT_NE(allocator.Malloc(1000), nullptr);
    EXPECT_TRUE(allocator.Shutdown());
    EXPECT_FALSE(allocator.IsInitialised());
    EXPECT_FALSE(allocator.IsThreadSafe());
    EXPECT_EQ(allocator.TopChunk(), nullptr);
    EXPECT_EQ(allocator.CoreBlockCount(), 0u);
    EXPECT_TRUE(allocator.Shutdown());
    EXPECT_EQ(allocator.Malloc(10), nullptr);
    // Init starts again from the beginning.
    EXPECT_TRUE(allocator.Init());
    EXPECT_TRUE(allocator.IsThreadSafe());
    EXPECT_NE(allocator.Malloc(10), nullptr);
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocator, ValidateReportsADamagedChunk) {
    GeneralAllocator allocator;
    cFailures failures;
    allocator.SetAssertionFailureFunction(cFailures::Record, &failures);
    void* first = allocator.Malloc(300);
    void* second = allocator.Malloc(300);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(allocator.Validate());
    EXPECT_TRUE(failures.mTexts.empty());
    // A write past the end of the first block runs into the second chunk's size word.
    auto* size = reinterpret_cast<std::size_t*>(static_cast<char*>(second) - 8);
    // The word is saved because the heap must be whole again before the free below. The value 0x7
    // written next leaves a size of 0 once the three flag bits are masked off, which no real chunk
    // has.
    const std::size_t saved = *size;
    *size = 0x7;
    EXPECT_FALSE(allocator.Validate());
    // One damaged chunk must lead to one message, not to a series of follow-up reports.
    ASSERT_EQ(failures.mTexts.size(), 1u);
    EXPECT_NE(failures.mTexts[0].find("GeneralAllocator"), std::string::npos);
    *size = saved;
    EXPECT_TRUE(allocator.Validate());
    allocator.Free(first);
}

TEST(KJGeneralAllocator, MutexFunctionsCountNestedLocks) {
    using namespace QB::Allocator;
    EXPECT_EQ(ZRVMutexCreate(nullptr), nullptr);
    // The caller supplies the storage, aligned to 16 bytes, and the mutex lives inside it. Without
    // storage, creation returns null.
    alignas(16) unsigned char storage[kZRVMutexStorageSize];
    ZRVMutex* mutex = ZRVMutexCreate(storage);
    ASSERT_NE(mutex, nullptr);
    // Lock and unlock return the depth after the call. It goes to 1 here, to 2 in the automatic
    // lock, to 3 and back to 2, then to 1 when the scope ends and to 0 at the last unlock.
    EXPECT_EQ(ZRVMutexLock(mutex), 1);
    {
        ZRVAutoMutex nested(mutex);
        EXPECT_EQ(ZRVMutexLock(mutex), 3);
        EXPECT_EQ(ZRVMutexUnlock(mutex), 2);
    }
    EXPECT_EQ(ZRVMutexUnlock(mutex), 0);
    // An automatic lock on a null mutex must do nothing, both here and when it is destroyed at the
    // end of the test.
    ZRVAutoMutex none(nullptr);
    ZRVMutexDestroy(mutex);
}

} // namespace
