// The general heap against glibc's malloc, tcmalloc and jemalloc on a replayed trace of a running program:
// sizes from 8 bytes to 256 KiB (most below 256 bytes, a few above 32 KiB), 5 % reallocs, and mixed
// lifetimes (temporaries freed almost at once, a 10,000-block ring that each block lives once around, and a
// long-lived set replaced now and then). About 1.2 million calls a replay; every block has its first bytes
// written, as a caller would.
//
// Three conditions: the program's only thread; the same with one other thread merely alive (waiting, never
// calling the heap), which is what every program with a worker looks like to a heap; and four threads
// each replaying a trace of their own on the one heap at the same time.
//
// Each peer runs in a process of its own (this program started again with an argument that names the
// heap), so that no peer replaces the malloc that another is measured on: glibc as the process's malloc,
// tcmalloc and jemalloc put in front of it with LD_PRELOAD (Debian's libtcmalloc_minimal and libjemalloc),
// the general heap as a QB::Allocator::GeneralAllocator of its own in a process left with glibc. The child
// makes its traces first and times only the replay; the time is handed back to the benchmark as its
// iteration time. The child also reports its resident memory above what it had before the replay: with
// the trace's last blocks still live ("rss_live_MB") and after every block was freed ("rss_freed_MB").
//
// Peers are measured alternately in one run: unless told otherwise the program repeats every benchmark
// seven times in random interleaved order and reports the medians.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "system/KJGeneralAllocator.h"

extern char** environ;

namespace {

constexpr uint32_t kTemporarySlots = 256;
constexpr uint32_t kRingSlots = 10000;
constexpr uint32_t kLongLivedSlots = 2000;
constexpr uint32_t kSlotCount = kTemporarySlots + kRingSlots + kLongLivedSlots;
constexpr uint32_t kStepsPerReplay = 800000;
constexpr uint32_t kWorkerThreads = 4;

// One call of the trace on a slot: allocate into an empty slot, free a full one, or resize a full one.
enum class eCall : uint8_t { kMalloc, kFree, kRealloc };

struct cCall {
    uint32_t slot;
    uint32_t size;
    eCall call;
};

class cRandom {
public:
    explicit cRandom(uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t Next() {
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return mState;
    }
    uint32_t Below(uint32_t bound) { return static_cast<uint32_t>(Next() % bound); }
    // A uniform number in [0, 1000).
    uint32_t PerMille() { return Below(1000); }

private:
    uint64_t mState;
};

uint32_t TraceSize(cRandom& random) {
    const uint32_t pick = random.PerMille();
    if (pick < 800) {
        return 8 + random.Below(248);
    }
    if (pick < 970) {
        return 256 + random.Below(4096 - 256);
    }
    if (pick < 995) {
        return 4096 + random.Below(32768 - 4096);
    }
    return 32768 + random.Below(262144 - 32768 + 1);
}

// The calls of one replay, ending with a free of every block still live. `finalLive` is where that last
// part begins.
struct cTrace {
    std::vector<cCall> calls;
    size_t finalLive = 0;
};

cTrace MakeTrace(uint64_t seed) {
    cRandom random(seed);
    std::vector<bool> full(kSlotCount, false);
    cTrace trace;
    trace.calls.reserve(kStepsPerReplay * 3 / 2);
    auto toggle = [&](uint32_t slot) {
        trace.calls.push_back(
            {slot, full[slot] ? 0u : TraceSize(random), full[slot] ? eCall::kFree : eCall::kMalloc});
        full[slot] = !full[slot];
    };
    auto replace = [&](uint32_t slot) {
        if (full[slot]) {
            trace.calls.push_back({slot, 0, eCall::kFree});
        }
        trace.calls.push_back({slot, TraceSize(random), eCall::kMalloc});
        full[slot] = true;
    };
    uint32_t ring = 0;
    for (uint32_t step = 0; step < kStepsPerReplay; ++step) {
        const uint32_t pick = random.PerMille();
        if (pick < 50) {
            const uint32_t slot = kTemporarySlots + random.Below(kRingSlots);
            if (full[slot]) {
                trace.calls.push_back({slot, TraceSize(random), eCall::kRealloc});
            } else {
                replace(slot);
            }
        } else if (pick < 600) {
            toggle(random.Below(kTemporarySlots));
        } else if (pick < 970) {
            replace(kTemporarySlots + ring);
            ring = ring + 1 == kRingSlots ? 0 : ring + 1;
        } else {
            replace(kTemporarySlots + kRingSlots + random.Below(kLongLivedSlots));
        }
    }
    trace.finalLive = trace.calls.size();
    for (uint32_t slot = 0; slot < kSlotCount; ++slot) {
        if (full[slot]) {
            trace.calls.push_back({slot, 0, eCall::kFree});
        }
    }
    return trace;
}

// The heaps a child can replay on.
struct cProcessHeap {
    void* Malloc(size_t size) { return std::malloc(size); }
    void Free(void* block) { std::free(block); }
    void* Realloc(void* block, size_t size) { return std::realloc(block, size); }
};

struct cGeneralHeap {
    QB::Allocator::GeneralAllocator allocator;
    void* Malloc(size_t size) { return allocator.Malloc(size); }
    void Free(void* block) { allocator.Free(block); }
    void* Realloc(void* block, size_t size) { return allocator.Realloc(block, size); }
};

// Replays calls [from, to) on `slots`; false when the heap refused a block.
template <typename Heap>
bool Replay(Heap& heap, const cTrace& trace, size_t from, size_t to, std::vector<void*>& slots) {
    for (size_t i = from; i < to; ++i) {
        const cCall& call = trace.calls[i];
        void*& block = slots[call.slot];
        switch (call.call) {
        case eCall::kMalloc:
            block = heap.Malloc(call.size);
            if (block == nullptr) {
                return false;
            }
            std::memset(block, static_cast<int>(i), call.size < 16 ? call.size : 16);
            break;
        case eCall::kFree:
            heap.Free(block);
            block = nullptr;
            break;
        case eCall::kRealloc:
            block = heap.Realloc(block, call.size);
            if (block == nullptr) {
                return false;
            }
            static_cast<volatile uint8_t*>(block)[0] = static_cast<uint8_t>(i);
            break;
        }
    }
    return true;
}

int64_t ResidentBytes() {
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (statm != nullptr) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

enum class eCondition { kAlone, kIdleThread, kWorkers };

// The child's part: replays and prints "seconds live-bytes freed-bytes" on standard output.
template <typename Heap> int RunChild(eCondition condition) {
    Heap heap;
    const uint32_t replayers = condition == eCondition::kWorkers ? kWorkerThreads : 1;
    std::vector<cTrace> traces;
    std::vector<std::vector<void*>> slots;
    for (uint32_t t = 0; t < replayers; ++t) {
        traces.push_back(MakeTrace(17 + t));
        slots.emplace_back(kSlotCount, nullptr);
    }
    // A thread that is merely alive: it waits until the replay is over and never calls the heap.
    std::mutex idleMutex;
    std::condition_variable idleWake;
    bool over = false;
    std::thread idle;
    if (condition == eCondition::kIdleThread) {
        idle = std::thread([&] {
            std::unique_lock<std::mutex> lock(idleMutex);
            idleWake.wait(lock, [&] { return over; });
        });
    }
    const int64_t before = ResidentBytes();
    std::atomic<bool> intact{true};
    double seconds = 0;
    if (replayers == 1) {
        const auto start = std::chrono::steady_clock::now();
        intact = Replay(heap, traces[0], 0, traces[0].finalLive, slots[0]);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } else {
        std::atomic<uint32_t> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        for (uint32_t t = 0; t < replayers; ++t) {
            workers.emplace_back([&, t] {
                ready.fetch_add(1);
                while (!go.load(std::memory_order_acquire)) {
                    std::this_thread::yield();
                }
                if (!Replay(heap, traces[t], 0, traces[t].finalLive, slots[t])) {
                    intact = false;
                }
            });
        }
        while (ready.load() != replayers) {
            std::this_thread::yield();
        }
        const auto start = std::chrono::steady_clock::now();
        go.store(true, std::memory_order_release);
        for (std::thread& worker : workers) {
            worker.join();
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const int64_t live = ResidentBytes() - before;
    for (uint32_t t = 0; t < replayers; ++t) {
        intact = Replay(heap, traces[t], traces[t].finalLive, traces[t].calls.size(), slots[t]) && intact;
    }
    const int64_t freed = ResidentBytes() - before;
    {
        std::lock_guard<std::mutex> lock(idleMutex);
        over = true;
    }
    idleWake.notify_all();
    if (idle.joinable()) {
        idle.join();
    }
    if (!intact) {
        return 1;
    }
    std::printf("%.9f %lld %lld\n", seconds, static_cast<long long>(live), static_cast<long long>(freed));
    return 0;
}

struct cPeer {
    const char* name;
    // The heap the child replays on, and the library put in front of the process's malloc, if any.
    const char* heap;
    const char* preload;
};

const cPeer kPeers[] = {
    {"glibc", "malloc", nullptr},
    {"tcmalloc", "malloc", "libtcmalloc_minimal.so.4"},
    {"jemalloc", "malloc", "libjemalloc.so.2"},
    {"GeneralAllocator", "general", nullptr},
};

const char* const kConditions[] = {"alone", "idle-thread", "4-workers"};

std::string sProgram;

// Starts the child for one replay and reads its three figures; false when it failed.
bool RunReplay(const cPeer& peer, int condition, double& seconds, double& live, double& freed) {
    int channel[2];
    if (pipe(channel) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, channel[0]);
    posix_spawn_file_actions_addclose(&actions, channel[1]);
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "LD_PRELOAD=", 11) != 0) {
            environment.emplace_back(*variable);
        }
    }
    if (peer.preload != nullptr) {
        environment.push_back(std::string("LD_PRELOAD=") + peer.preload);
    }
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment) {
        environmentPointers.push_back(variable.data());
    }
    environmentPointers.push_back(nullptr);
    std::string conditionText = std::to_string(condition);
    char childFlag[] = "--replay-child";
    char* const arguments[] = {sProgram.data(), childFlag, const_cast<char*>(peer.heap), conditionText.data(),
                               nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, sProgram.c_str(), &actions, nullptr, arguments, environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    close(channel[1]);
    std::string output;
    char buffer[256];
    ssize_t got = 0;
    while (spawned == 0 && (got = read(channel[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, static_cast<size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return false;
    }
    long long liveBytes = 0;
    long long freedBytes = 0;
    if (std::sscanf(output.c_str(), "%lf %lld %lld", &seconds, &liveBytes, &freedBytes) != 3) {
        return false;
    }
    live = static_cast<double>(liveBytes) / (1 << 20);
    freed = static_cast<double>(freedBytes) / (1 << 20);
    return true;
}

void BM_HeapTrace(benchmark::State& state, const cPeer* peer, int condition) {
    double live = 0;
    double freed = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!RunReplay(*peer, condition, seconds, live, freed)) {
            state.SkipWithError("the replay failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["rss_live_MB"] = live;
    state.counters["rss_freed_MB"] = freed;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--replay-child") == 0) {
        const auto condition = static_cast<eCondition>(std::atoi(argv[3]));
        return std::strcmp(argv[2], "general") == 0 ? RunChild<cGeneralHeap>(condition)
                                                    : RunChild<cProcessHeap>(condition);
    }
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "cannot find this program's own file\n");
        return 1;
    }
    sProgram.assign(self, static_cast<size_t>(length));

    std::vector<char*> arguments(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int index = 1; index < argc; ++index) {
        repetitionsGiven = repetitionsGiven || std::strncmp(argv[index], "--benchmark_repetitions", 23) == 0;
    }
    static char repetitions[] = "--benchmark_repetitions=7";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitionsGiven) {
        arguments.insert(arguments.begin() + 1, {repetitions, interleave, aggregates});
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    for (int condition = 0; condition < 3; ++condition) {
        for (const cPeer& peer : kPeers) {
            const std::string name = std::string("HeapTrace/") + kConditions[condition] + "/" + peer.name;
            benchmark::RegisterBenchmark(name.c_str(), BM_HeapTrace, &peer, condition)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
