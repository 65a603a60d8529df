// Package files against their peers: opening a package of 10,000 records of random sizes and reading
// every record, against /bin/cat copying the same file to /dev/null (started with posix_spawn, the
// bandwidth limit); and looking a key up in the open package against std::unordered_map of the same keys.
// Each index kind is also looked up on its own (compressed and modifiable with the same 10,000 keys, static
// with 63, the most it is built for), against std::unordered_map of the same keys.
// A second package of 10,000 compressible records (text-like bytes) is written with compression on and read
// back whole, counted in expanded bytes, against cat of that file counted in file bytes; also open for
// reading and writing, where each record is read from the file on its own. Look-ups run at
// 10,000, 100,000 and 1,000,000 entries, in the open package and in the compressed index, against
// std::unordered_map with a hash that mixes all four key fields.
// The index's memory per entry is measured on a package of 100,000 entries from the heap's counters.
// The packages are made once in the temporary folder and removed at the end; every run reads them from
// the page cache, so the figures compare the layers, not the disk.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFIndex.h"
#include "resdb/VXDBSegmentPackedFile.h"

extern char** environ;

namespace {

using Key = cVXPersistResourceKey;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;

constexpr uint32_t kRecordCount = 10000;
constexpr uint32_t kMaxRecordSize = 16384;
constexpr uint32_t kLargeIndexCount = 100000;
constexpr uint32_t kStaticIndexCount = 63;
constexpr uint32_t kHugeIndexCount = 1000000;

// A hash over all four key fields, as a general-purpose map of these keys would use.
struct FourFieldHash {
    size_t operator()(const cVXPersistResourceKey& key) const {
        uint64_t h = ((uint64_t{key.type} << 32) | key.group) * 0x9E3779B97F4A7C15ull;
        h ^= (uint64_t{key.instance} << 32) | key.resource;
        h ^= h >> 32;
        h *= 0xD6E8FEB86659FD93ull;
        h ^= h >> 32;
        return static_cast<size_t>(h);
    }
};

std::string sPackagePath;
std::string sLargePackagePath;
std::string sHugePackagePath;
std::string sCompressiblePackagePath;
std::vector<Key> sKeys;
int64_t sPackageBytes = 0;
int64_t sCompressibleFileBytes = 0;
int64_t sCompressibleExpandedBytes = 0;

Key KeyNumber(uint32_t i) {
    return Key(0x10000 + i % 23, i % 101, i * 2654435761u);
}

Segment MakeSegment(const std::string& path) {
    Segment segment(new cVXDBSegmentPackedFile);
    segment->Init();
    segment->SetPath(cKJString(path.c_str()));
    return segment;
}

bool MakePackage(std::string& path, uint32_t count, uint32_t maxSize, bool compressible = false) {
    char pattern[] = "/tmp/bench_package_XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0)
        return false;
    close(descriptor);
    path = pattern;
    Segment segment = MakeSegment(path);
    // Incompressible data is stored as it is; compressible data with compression on, as a tool saving
    // its own records would.
    segment->EnableCompressionForAllRecords(compressible);
    if (!segment->Open(true, true))
        return false;
    std::mt19937 random(11);
    std::vector<uint8_t> bytes(maxSize + 1);
    if (compressible) {
        // Words of a small vocabulary with numbers between them: text and table-like records.
        static const char* const kWords[] = {"model", "texture", "<lot>", "value=", "0.500",        "sim",
                                             "  ",    "name",    "\n",    "group",  "<prop key=\"", "true"};
        size_t at = 0;
        while (at < bytes.size()) {
            std::string piece = kWords[random() % 12];
            if (random() % 4 == 0)
                piece += std::to_string(random() % 1000);
            for (char c : piece) {
                if (at < bytes.size())
                    bytes[at++] = static_cast<uint8_t>(c);
            }
        }
    } else {
        for (uint8_t& byte : bytes)
            byte = static_cast<uint8_t>(random());
    }
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = maxSize == 0 ? 0 : random() % (maxSize + 1);
        if (!segment->WriteRecord(KeyNumber(i), bytes.data() + random() % (maxSize + 1 - size), size))
            return false;
        if (compressible)
            sCompressibleExpandedBytes += size;
    }
    return segment->Close();
}

void OpenAndReadEveryRecord(benchmark::State& state, const std::string& path, int64_t bytes,
                            bool writable = false) {
    std::vector<uint8_t> buffer(kMaxRecordSize);
    for (auto _ : state) {
        Segment segment = MakeSegment(path);
        if (!segment->Open(true, writable)) {
            state.SkipWithError("cannot open the package");
            return;
        }
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, nullptr);
        uint64_t total = 0;
        for (const Key& key : keys) {
            uint32_t size = static_cast<uint32_t>(buffer.size());
            total += segment->ReadRecord(key, buffer.data(), size);
        }
        segment->Close();
        if (keys.size() != kRecordCount) {
            state.SkipWithError("records missing");
            return;
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_PackageOpenAndReadEveryRecord(benchmark::State& state) {
    OpenAndReadEveryRecord(state, sPackagePath, sPackageBytes);
}

// Counted in expanded bytes: what the caller receives.
void BM_CompressedPackageOpenAndReadEveryRecord(benchmark::State& state) {
    OpenAndReadEveryRecord(state, sCompressiblePackagePath, sCompressibleExpandedBytes);
}

// The same package open for reading and writing: each compressed record is read from the file on its
// own rather than through the read-only package's window.
void BM_CompressedPackageOpenWritableAndReadEveryRecord(benchmark::State& state) {
    OpenAndReadEveryRecord(state, sCompressiblePackagePath, sCompressibleExpandedBytes, true);
}

void CatToDevNull(benchmark::State& state, const std::string& path, int64_t bytes) {
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>("cat"), const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, "/bin/cat", &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_CatPackageToDevNull(benchmark::State& state) {
    CatToDevNull(state, sPackagePath, sPackageBytes);
}

// Counted in file bytes: cat's own bandwidth on the compressed package.
void BM_CatCompressedPackageToDevNull(benchmark::State& state) {
    CatToDevNull(state, sCompressiblePackagePath, sCompressibleFileBytes);
}

// The keys in a shuffled order, so that lookups do not walk the index in its own order.
std::vector<Key> ShuffledKeys() {
    std::vector<Key> keys = sKeys;
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    return keys;
}

void BM_PackageKeyLookup(benchmark::State& state) {
    Segment segment = MakeSegment(sPackagePath);
    if (!segment->Open(true, false)) {
        state.SkipWithError("cannot open the package");
        return;
    }
    const std::vector<Key> keys = ShuffledKeys();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(segment->GetRecordSize(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    segment->Close();
}

void BM_UnorderedMapKeyLookup(benchmark::State& state) {
    struct Where {
        uint32_t offset;
        uint32_t size;
    };
    std::unordered_map<Key, Where, cVXPersistResourceKeyHash> map;
    for (uint32_t i = 0; i < sKeys.size(); ++i)
        map.emplace(sKeys[i], Where{i, i});
    const std::vector<Key> keys = ShuffledKeys();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[next])->second.size);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

// The index of the first `count` keys, records back to back as a package would hold them.
std::unique_ptr<cIVXDBPFIndex> MakeIndex(uint32_t count, bool modifiable) {
    std::vector<cVXDBPFIndexRecordTGI> records;
    uint32_t offset = 96;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = 1 + i % 3000;
        records.push_back({cVXDBPFKeyTGI(sKeys[i]), cVXDBPFRecordDataInfo(offset, size, size, true)});
        offset += size;
    }
    std::unique_ptr<cIVXDBPFIndex> index = nVXDBPFIndex::CreateFromRecords(records.data(), count, nullptr);
    if (modifiable)
        nVXDBPFIndex::MakeModifiable(index, nullptr);
    return index;
}

void LookUpInIndex(benchmark::State& state, uint32_t count, bool modifiable) {
    const std::unique_ptr<cIVXDBPFIndex> index = MakeIndex(count, modifiable);
    std::vector<Key> keys(sKeys.begin(), sKeys.begin() + count);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index->FindRecord(keys[next], false, false)->GetDecompressedSize());
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

void LookUpInUnorderedMap(benchmark::State& state, uint32_t count) {
    struct Where {
        uint32_t offset;
        uint32_t size;
    };
    std::unordered_map<Key, Where, cVXPersistResourceKeyHash> map;
    for (uint32_t i = 0; i < count; ++i)
        map.emplace(sKeys[i], Where{i, i});
    std::vector<Key> keys(sKeys.begin(), sKeys.begin() + count);
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[next])->second.size);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

void BM_CompressedIndexKeyLookup(benchmark::State& state) {
    LookUpInIndex(state, kRecordCount, false);
}

void BM_ModifiableIndexKeyLookup(benchmark::State& state) {
    LookUpInIndex(state, kRecordCount, true);
}

void BM_StaticIndexKeyLookup(benchmark::State& state) {
    LookUpInIndex(state, kStaticIndexCount, false);
}

void BM_UnorderedMapSmallKeyLookup(benchmark::State& state) {
    LookUpInUnorderedMap(state, kStaticIndexCount);
}

const std::string& PackageOfCount(uint32_t count) {
    return count == kRecordCount       ? sPackagePath
           : count == kLargeIndexCount ? sLargePackagePath
                                       : sHugePackagePath;
}

std::vector<Key> ShuffledKeys(uint32_t count) {
    std::vector<Key> keys;
    keys.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        keys.push_back(KeyNumber(i));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    return keys;
}

// state.range(0) entries: the open package's GetRecordSize.
void BM_PackageKeyLookupAt(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    Segment segment = MakeSegment(PackageOfCount(count));
    if (!segment->Open(true, false)) {
        state.SkipWithError("cannot open the package");
        return;
    }
    const std::vector<Key> keys = ShuffledKeys(count);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(segment->GetRecordSize(keys[next]));
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    segment->Close();
}

// The compressed index of state.range(0) entries on its own.
void BM_CompressedIndexKeyLookupAt(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    std::vector<cVXDBPFIndexRecordTGI> records;
    uint32_t offset = 96;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = 1 + i % 3000;
        records.push_back({cVXDBPFKeyTGI(KeyNumber(i)), cVXDBPFRecordDataInfo(offset, size, size, true)});
        offset += size;
    }
    const std::unique_ptr<cIVXDBPFIndex> index =
        nVXDBPFIndex::CreateFromRecords(records.data(), count, nullptr);
    const std::vector<Key> keys = ShuffledKeys(count);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(index->FindRecord(keys[next], false, false)->GetDecompressedSize());
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

// The peer: std::unordered_map of the same keys, hashing all four fields.
void BM_UnorderedMapFourFieldKeyLookupAt(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    struct Where {
        uint32_t offset;
        uint32_t size;
    };
    std::unordered_map<Key, Where, FourFieldHash> map;
    map.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        map.emplace(KeyNumber(i), Where{i, i});
    const std::vector<Key> keys = ShuffledKeys(count);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[next])->second.size);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}

// Heap bytes held by an open package of 100,000 empty records, per entry.
void BM_PackageIndexMemoryPerEntry(benchmark::State& state) {
    double perEntry = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        Segment segment = MakeSegment(sLargePackagePath);
        if (!segment->Open(true, false)) {
            state.SkipWithError("cannot open the package");
            return;
        }
        const size_t after = mallinfo2().uordblks;
        perEntry = static_cast<double>(after - before) / kLargeIndexCount;
        segment->Close();
    }
    state.counters["bytes_per_entry"] = perEntry;
}

} // namespace

BENCHMARK(BM_PackageOpenAndReadEveryRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatPackageToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressedPackageOpenAndReadEveryRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatCompressedPackageToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompressedPackageOpenWritableAndReadEveryRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackageKeyLookupAt)->Arg(kRecordCount)->Arg(kLargeIndexCount)->Arg(kHugeIndexCount);
BENCHMARK(BM_CompressedIndexKeyLookupAt)->Arg(kRecordCount)->Arg(kLargeIndexCount)->Arg(kHugeIndexCount);
BENCHMARK(BM_UnorderedMapFourFieldKeyLookupAt)
    ->Arg(kRecordCount)
    ->Arg(kLargeIndexCount)
    ->Arg(kHugeIndexCount);
BENCHMARK(BM_PackageKeyLookup);
BENCHMARK(BM_UnorderedMapKeyLookup);
BENCHMARK(BM_CompressedIndexKeyLookup);
BENCHMARK(BM_ModifiableIndexKeyLookup);
BENCHMARK(BM_StaticIndexKeyLookup);
BENCHMARK(BM_UnorderedMapSmallKeyLookup);
BENCHMARK(BM_PackageIndexMemoryPerEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (uint32_t i = 0; i < kRecordCount; ++i)
        sKeys.push_back(KeyNumber(i));
    const bool made = MakePackage(sPackagePath, kRecordCount, kMaxRecordSize) &&
                      MakePackage(sLargePackagePath, kLargeIndexCount, 0) &&
                      MakePackage(sHugePackagePath, kHugeIndexCount, 0) &&
                      MakePackage(sCompressiblePackagePath, kRecordCount, kMaxRecordSize, true);
    if (made) {
        Segment segment = MakeSegment(sPackagePath);
        segment->Open(true, false);
        sPackageBytes = segment->GetSegmentFile()->Length();
        segment->Close();
        Segment compressible = MakeSegment(sCompressiblePackagePath);
        compressible->Open(true, false);
        sCompressibleFileBytes = compressible->GetSegmentFile()->Length();
        compressible->Close();
        std::fprintf(stderr, "compressible package: %lld bytes in the file, %lld expanded\n",
                     static_cast<long long>(sCompressibleFileBytes),
                     static_cast<long long>(sCompressibleExpandedBytes));
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "cannot make the packages in /tmp\n");
    }
    benchmark::Shutdown();
    for (const std::string& path :
         {sPackagePath, sLargePackagePath, sHugePackagePath, sCompressiblePackagePath}) {
        if (!path.empty())
            unlink(path.c_str());
    }
    return made ? 0 : 1;
}
