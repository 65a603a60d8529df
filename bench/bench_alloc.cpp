// The system's allocators against glibc's malloc and free.
//
// Fixed size: 64-byte blocks in allocate/free pairs on an allocator holding nothing else (each pair
// empties a slab block) or one other live block, in bursts freed last-in first-out (32 on 65,536 and on
// 64,000 live blocks, 4,096 on none and on 65,536), and in random replacement with 64k live,
// through the slab allocator (a 64-byte-unit slab whose blocks come from the small slab allocator, which
// takes its own from the large one), the small slab allocator's 512-byte unit (against glibc with
// 512-byte blocks as well), and the fixed-size allocator. General heap: requests of 8 to 1024 bytes in
// random replacement with 16k and 1M live blocks, and in batches freed in and against allocation order.
//
// Peers are measured alternately in one run: unless told otherwise the program repeats every benchmark
// nine times in random interleaved order and reports the medians. Footprints are measured once, before
// the timings, each in a fresh child process: "committed" is the bytes the heap obtained from the host
// (glibc: arena and mappings; the general allocator: committed core and mappings), "resident" the part
// of it backed by memory, each over the bytes requested by the blocks live at the time.
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "system/KJFixedSizeAllocator.h"
#include "system/KJGeneralAllocator.h"
#include "system/KJSlabAllocator.h"

namespace {

class cRandom {
public:
    uint32_t Below(uint32_t bound) {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return static_cast<uint32_t>(((mState >> 32) * bound) >> 32);
    }

private:
    uint64_t mState = 0x2545F4914F6CDD1Dull;
};

void Touch(void* block, uint64_t value) {
    *static_cast<uint64_t*>(block) = value;
}

// ---- Fixed-size peers -------------------------------------------------------------------------------

struct cGlibcFixed {
    static constexpr const char* kName = "glibc";
    void* Alloc() { return std::malloc(64); }
    void Free(void* block) { std::free(block); }
};

// The peer of the small slab allocator's 512-byte unit.
struct cGlibcFixed512 {
    static constexpr const char* kName = "glibc512";
    void* Alloc() { return std::malloc(512); }
    void Free(void* block) { std::free(block); }
};

struct cFixedSize {
    static constexpr const char* kName = "FixedSize2";
    cKJFastFixedAllocator2<64> mAllocator;
    void* Alloc() { return mAllocator.New(); }
    void Free(void* block) { mAllocator.Delete(block); }
};

class cSlab64 final : public cKJSlabAllocator<6, 11> {
public:
    explicit cSlab64(cKJSlabAllocatorSmall* small) : mSmall(small) {}
    ~cSlab64() { Clear(); }
    void* AllocBlock(Block&) override { return mSmall->Alloc(11); }
    void FreeBlock(Block&, void* address) override { mSmall->Free(address, 11); }

private:
    cKJSlabAllocatorSmall* mSmall;
};

struct cSlab {
    static constexpr const char* kName = "Slab64";
    cKJSlabAllocatorLarge mLarge;
    cKJSlabAllocatorSmall mSmall{&mLarge};
    cSlab64 mSlab{&mSmall};
    void* Alloc() { return mSlab.Alloc(6); }
    void Free(void* block) { mSlab.Free(block, 6); }
};

struct cSmallSlab {
    static constexpr const char* kName = "SmallSlab512";
    cKJSlabAllocatorLarge mLarge;
    cKJSlabAllocatorSmall mSmall{&mLarge};
    void* Alloc() { return mSmall.Alloc(9); }
    void Free(void* block) { mSmall.Free(block, 9); }
};

constexpr std::size_t kFixedLive = 65536;

// One block allocated, written and freed per step, beside `live` (0 or 1) other live blocks. With none
// the slab block empties on every free.
template <typename Peer> void FixedPairs(benchmark::State& state) {
    const auto live = static_cast<std::size_t>(state.range(0));
    auto peer = std::make_unique<Peer>();
    std::vector<void*> blocks(live);
    for (std::size_t index = 0; index < live; ++index) {
        blocks[index] = peer->Alloc();
        Touch(blocks[index], index);
    }
    uint64_t value = 0;
    for (auto _ : state) {
        void* block = peer->Alloc();
        Touch(block, ++value);
        benchmark::DoNotOptimize(block);
        peer->Free(block);
    }
    state.SetItemsProcessed(state.iterations());
    for (void* block : blocks) {
        peer->Free(block);
    }
}

// Bursts of range(1) allocations on top of range(0) live blocks, freed in reverse order. With 65,536
// live blocks every block of every slab level is full, so each burst needs a fresh block at each level.
template <typename Peer> void FixedLastInFirstOut(benchmark::State& state) {
    const auto live = static_cast<std::size_t>(state.range(0));
    const auto burst = static_cast<std::size_t>(state.range(1));
    auto peer = std::make_unique<Peer>();
    std::vector<void*> blocks(live + burst);
    for (std::size_t index = 0; index < live; ++index) {
        blocks[index] = peer->Alloc();
        Touch(blocks[index], index);
    }
    for (auto _ : state) {
        for (std::size_t index = 0; index < burst; ++index) {
            void* block = peer->Alloc();
            Touch(block, index);
            blocks[live + index] = block;
        }
        for (std::size_t index = burst; index-- > 0;) {
            peer->Free(blocks[live + index]);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(burst));
    for (std::size_t index = 0; index < live; ++index) {
        peer->Free(blocks[index]);
    }
}

template <typename Peer> void FixedRandom(benchmark::State& state) {
    auto peer = std::make_unique<Peer>();
    std::vector<void*> blocks(kFixedLive);
    for (std::size_t index = 0; index < kFixedLive; ++index) {
        blocks[index] = peer->Alloc();
        Touch(blocks[index], index);
    }
    cRandom random;
    for (auto _ : state) {
        const uint32_t index = random.Below(kFixedLive);
        peer->Free(blocks[index]);
        void* block = peer->Alloc();
        Touch(block, index);
        blocks[index] = block;
    }
    state.SetItemsProcessed(state.iterations());
    for (void* block : blocks) {
        peer->Free(block);
    }
}

// ---- General heap peers -----------------------------------------------------------------------------

// Bytes of a mapping range that are backed by memory.
std::size_t ResidentBytes(uintptr_t start, uintptr_t end) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages((end - start + page - 1) / page);
    if (pages.empty() || mincore(reinterpret_cast<void*>(start), end - start, pages.data()) != 0) {
        return 0;
    }
    std::size_t resident = 0;
    for (unsigned char flags : pages) {
        resident += (flags & 1) * page;
    }
    return resident;
}

std::size_t GlibcHeapResident() {
    FILE* maps = std::fopen("/proc/self/maps", "r");
    std::size_t resident = 0;
    char line[512];
    while (maps != nullptr && std::fgets(line, sizeof line, maps) != nullptr) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        if (std::strstr(line, "[heap]") != nullptr &&
            std::sscanf(line, "%" SCNxPTR "-%" SCNxPTR, &start, &end) == 2) {
            resident += ResidentBytes(start, end);
        }
    }
    if (maps != nullptr) {
        std::fclose(maps);
    }
    return resident;
}

struct cGlibcHeap {
    static constexpr const char* kName = "glibc";
    void* Malloc(std::size_t size) { return std::malloc(size); }
    void Free(void* block) { std::free(block); }
    // What other users already hold is not this workload's: committed bytes start from the bytes in use,
    // and resident bytes from what is resident now.
    void StartMeasuring() {
        const struct mallinfo2 info = mallinfo2();
        mCommittedBase = info.uordblks + info.hblkhd;
        mResidentBase = GlibcHeapResident() + info.hblkhd;
    }
    std::size_t Committed() const {
        const struct mallinfo2 info = mallinfo2();
        return info.arena + info.hblkhd - mCommittedBase;
    }
    std::size_t Resident() const { return GlibcHeapResident() + mallinfo2().hblkhd - mResidentBase; }
    std::size_t mCommittedBase = 0;
    std::size_t mResidentBase = 0;
};

struct cGeneralHeap {
    static constexpr const char* kName = "GeneralAllocator";
    QB::Allocator::GeneralAllocator mAllocator;
    void* Malloc(std::size_t size) { return mAllocator.Malloc(size); }
    void Free(void* block) { mAllocator.Free(block); }
    void StartMeasuring() {}
    std::size_t Committed() const { return mAllocator.Footprint(); }
    std::size_t Resident() const { return mAllocator.ResidentFootprint(); }
};

uint32_t MixedSize(cRandom& random) {
    return 8 + random.Below(1017);
}

struct cFootprint {
    double mCommitted = 0;
    double mResident = 0;
};

std::map<std::string, cFootprint>& Footprints() {
    static std::map<std::string, cFootprint> sFootprints;
    return sFootprints;
}

// Runs `measure` in a child process, so that each heap starts fresh.
template <typename Measure> cFootprint InChild(Measure measure) {
    int channel[2];
    cFootprint result;
    if (pipe(channel) != 0) {
        return result;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const cFootprint measured = measure();
        const ssize_t written = write(channel[1], &measured, sizeof measured);
        _exit(written == sizeof measured ? 0 : 1);
    }
    close(channel[1]);
    if (child > 0 && read(channel[0], &result, sizeof result) != sizeof result) {
        result = {};
    }
    close(channel[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return result;
}

template <typename Heap> struct cReplacement {
    explicit cReplacement(std::size_t live) : mBlocks(live), mSizes(live) {
        for (std::size_t index = 0; index < live; ++index) {
            mSizes[index] = MixedSize(mRandom);
            mBlocks[index] = mHeap.Malloc(mSizes[index]);
            Touch(mBlocks[index], index);
            mRequested += mSizes[index];
        }
    }
    ~cReplacement() {
        for (void* block : mBlocks) {
            mHeap.Free(block);
        }
    }
    void Step(uint64_t value) {
        const uint32_t index = mRandom.Below(static_cast<uint32_t>(mBlocks.size()));
        mHeap.Free(mBlocks[index]);
        mRequested -= mSizes[index];
        mSizes[index] = MixedSize(mRandom);
        mRequested += mSizes[index];
        void* block = mHeap.Malloc(mSizes[index]);
        Touch(block, value);
        mBlocks[index] = block;
    }

    Heap mHeap;
    cRandom mRandom;
    std::vector<void*> mBlocks;
    std::vector<uint32_t> mSizes;
    std::size_t mRequested = 0;
};

template <typename Heap> void Replace(benchmark::State& state) {
    cReplacement<Heap> workload(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        workload.Step(state.iterations());
    }
    state.SetItemsProcessed(state.iterations());
}

template <typename Heap> cFootprint MeasureReplace(std::size_t live) {
    return InChild([live] {
        // The workload's own tables come from glibc for both heaps, before measuring starts.
        std::vector<void*> blocks(live);
        std::vector<uint32_t> sizes(live);
        auto heap = std::make_unique<Heap>();
        heap->StartMeasuring();
        cRandom random;
        std::size_t requested = 0;
        for (std::size_t index = 0; index < live; ++index) {
            sizes[index] = MixedSize(random);
            blocks[index] = heap->Malloc(sizes[index]);
            Touch(blocks[index], index);
            requested += sizes[index];
        }
        for (std::size_t step = 0; step < 4 * live; ++step) {
            const uint32_t index = random.Below(static_cast<uint32_t>(live));
            heap->Free(blocks[index]);
            requested -= sizes[index];
            sizes[index] = MixedSize(random);
            requested += sizes[index];
            blocks[index] = heap->Malloc(sizes[index]);
            Touch(blocks[index], step);
        }
        return cFootprint{double(heap->Committed()) / double(requested),
                          double(heap->Resident()) / double(requested)};
    });
}

enum class eFreeOrder { kInOrder, kReverse };

template <typename Heap>
std::size_t RunBatch(Heap& heap, cRandom& random, std::vector<void*>& blocks, eFreeOrder order,
                     cFootprint* footprint) {
    std::size_t requested = 0;
    for (std::size_t index = 0; index < blocks.size(); ++index) {
        const uint32_t size = MixedSize(random);
        requested += size;
        blocks[index] = heap.Malloc(size);
        Touch(blocks[index], index);
    }
    if (footprint != nullptr) {
        *footprint = {double(heap.Committed()) / double(requested),
                      double(heap.Resident()) / double(requested)};
    }
    if (order == eFreeOrder::kInOrder) {
        for (void* block : blocks) {
            heap.Free(block);
        }
    } else {
        for (std::size_t index = blocks.size(); index-- > 0;) {
            heap.Free(blocks[index]);
        }
    }
    return requested;
}

template <typename Heap, eFreeOrder kOrder> void Batch(benchmark::State& state) {
    auto heap = std::make_unique<Heap>();
    std::vector<void*> blocks(static_cast<std::size_t>(state.range(0)));
    cRandom random;
    for (auto _ : state) {
        RunBatch(*heap, random, blocks, kOrder, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename Heap> cFootprint MeasureBatch(std::size_t count, eFreeOrder order) {
    return InChild([count, order] {
        auto heap = std::make_unique<Heap>();
        std::vector<void*> blocks(count);
        heap->StartMeasuring();
        cRandom random;
        cFootprint peak;
        for (int round = 0; round < 3; ++round) {
            RunBatch(*heap, random, blocks, order, round == 2 ? &peak : nullptr);
        }
        return peak;
    });
}

void Report(benchmark::State& state, const std::string& key) {
    const cFootprint& footprint = Footprints()[key];
    state.counters["committed_x"] = footprint.mCommitted;
    state.counters["resident_x"] = footprint.mResident;
}

template <typename Heap> void ReplaceReported(benchmark::State& state) {
    Replace<Heap>(state);
    Report(state, std::string(Heap::kName) + "/replace/" + std::to_string(state.range(0)));
}

template <typename Heap, eFreeOrder kOrder> void BatchReported(benchmark::State& state) {
    Batch<Heap, kOrder>(state);
    Report(state, std::string(Heap::kName) + "/batch/" + std::to_string(state.range(0)) +
                      (kOrder == eFreeOrder::kInOrder ? "/in-order" : "/reverse"));
}

template <typename Heap> void MeasureFootprints() {
    for (std::size_t live : {std::size_t(16384), std::size_t(1000000)}) {
        Footprints()[std::string(Heap::kName) + "/replace/" + std::to_string(live)] =
            MeasureReplace<Heap>(live);
    }
    for (std::size_t count : {std::size_t(1000), std::size_t(100000)}) {
        const std::string base = std::string(Heap::kName) + "/batch/" + std::to_string(count);
        Footprints()[base + "/in-order"] = MeasureBatch<Heap>(count, eFreeOrder::kInOrder);
        Footprints()[base + "/reverse"] = MeasureBatch<Heap>(count, eFreeOrder::kReverse);
    }
}

template <typename Peer> void RegisterFixed() {
    benchmark::RegisterBenchmark((std::string("Fixed64/Pairs/") + Peer::kName).c_str(), FixedPairs<Peer>)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(5000000);
    benchmark::RegisterBenchmark((std::string("Fixed64/LastInFirstOut/") + Peer::kName).c_str(),
                                 FixedLastInFirstOut<Peer>)
        ->Args({kFixedLive, 32})
        ->Args({64000, 32})
        ->Iterations(200000);
    benchmark::RegisterBenchmark((std::string("Fixed64/LastInFirstOut/") + Peer::kName).c_str(),
                                 FixedLastInFirstOut<Peer>)
        ->Args({0, 4096})
        ->Args({kFixedLive, 4096})
        ->Iterations(2000);
    benchmark::RegisterBenchmark((std::string("Fixed64/Random64k/") + Peer::kName).c_str(), FixedRandom<Peer>)
        ->Iterations(5000000);
}

template <typename Heap> void RegisterGeneral() {
    benchmark::RegisterBenchmark((std::string("Mixed/Replace/") + Heap::kName).c_str(), ReplaceReported<Heap>)
        ->Arg(16384)
        ->Iterations(5000000);
    benchmark::RegisterBenchmark((std::string("Mixed/Replace/") + Heap::kName).c_str(), ReplaceReported<Heap>)
        ->Arg(1000000)
        ->Iterations(2000000);
    for (int64_t count : {int64_t(1000), int64_t(100000)}) {
        const int64_t rounds = 4000000 / count;
        benchmark::RegisterBenchmark((std::string("Mixed/BatchInOrder/") + Heap::kName).c_str(),
                                     BatchReported<Heap, eFreeOrder::kInOrder>)
            ->Arg(count)
            ->Iterations(rounds);
        benchmark::RegisterBenchmark((std::string("Mixed/BatchReverse/") + Heap::kName).c_str(),
                                     BatchReported<Heap, eFreeOrder::kReverse>)
            ->Arg(count)
            ->Iterations(rounds);
    }
}

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> arguments(argv, argv + argc);
    bool repetitionsGiven = false;
    // Footprints take a while; they are measured only when a general-heap benchmark may run.
    bool footprints = true;
    for (int index = 1; index < argc; ++index) {
        repetitionsGiven = repetitionsGiven || std::strncmp(argv[index], "--benchmark_repetitions", 23) == 0;
        if (std::strncmp(argv[index], "--benchmark_filter=", 19) == 0) {
            footprints = std::strstr(argv[index], "Mixed") != nullptr;
        }
    }
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        arguments.insert(arguments.begin() + 1, {repetitions, interleave, aggregates});
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());

    if (footprints) {
        MeasureFootprints<cGlibcHeap>();
        MeasureFootprints<cGeneralHeap>();
    }

    RegisterFixed<cGlibcFixed>();
    RegisterFixed<cSlab>();
    RegisterFixed<cSmallSlab>();
    RegisterFixed<cGlibcFixed512>();
    RegisterFixed<cFixedSize>();
    RegisterGeneral<cGlibcHeap>();
    RegisterGeneral<cGeneralHeap>();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
