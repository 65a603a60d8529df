// Object files and string sets against their peers, in one run:
// - GetIDByName on the 10,000 named OBJD records of one package (the group's name map warm, as after
//   its first use) against std::unordered_map<std::string, uint16_t> holding the same names, looking the
//   names up in a shuffled order;
// - SortStringIndexArray on a set of 20,000 strings against std::stable_sort of the same strings.
// The installation lives in the temporary folder and is removed at the end.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVObjectFileRef.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/QVStringSet.h"
#include "files/KJHash.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXFakeFrameWork.h"

namespace {

// Compares name lookup and string sorting with standard containers and algorithms. The two lookup
// benchmarks share one Installation, whose constructor writes a package of named records, starts
// the framework and persist system on it and opens the group as an object file; its destructor
// undoes this. Both look up the same names in the same shuffled order. The two sorting benchmarks
// need no installation and take their texts from SortInput.
constexpr uint32_t kNames = 10000;
constexpr uint32_t kStrings = 20000;
constexpr uint32_t kOBJD = 0x4F424A44;

std::string NameOf(uint32_t i) {
    // 100003 is prime and does not divide 7919, so the names are distinct for all i below 100003.
    // The product stays under 80 million for 10,000 names and can't overflow. For i = 13 it is
    // 102947, which leaves 2944 and gives "Object 2944 of the catalog".
    return "Object " + std::to_string((i * 7919u) % 100003u) + " of the catalog";
}

struct Installation {
    Installation() {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/vx-bench-objectfiles-XXXXXX";
        root = ::mkdtemp(pattern);
        layout = nQVSampleGame::MakeLayout(root + "/Game", root + "/Documents");
        const std::string folder = layout.resDir + "Objects/";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(layout.userDataDir);
        // The records are written under this same value and the object file is opened with it, so
        // the two have to agree.
        group = 0x7F000000 | nKJHash::CRC24("BenchObjects", true);
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        ok = package->Init() && package->SetPath(cKJString(folder + "BenchObjects.package")) && package->Open(true, true);
        for (uint32_t i = 0; ok && i < kNames; ++i) {
            // A record is a 64-byte name field padded with zeros, followed by four bytes of
            // content, 68 in all. The longest possible name has 28 characters, so a terminating
            // zero always remains.
            std::string bytes(64, '\0');
            const std::string name = NameOf(i);
            bytes.replace(0, name.size(), name);
            bytes += "data";
            // Instance ids start at 1, so names[i] belongs to id i + 1. The map benchmark relies
            // on the same rule.
            ok = package->WriteRecord(cVXPersistResourceKey(kOBJD, group, i + 1), bytes.data(), uint32_t(bytes.size()));
            names.push_back(name);
        }
        // Close stands before `ok` so that it runs even after a failed write. The package is
        // finished on disk before the persist system starts.
        ok = package->Close() && ok;
        package->Shutdown();
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        ok = framework.COM().RealInit() && ok;
        app = std::make_unique<cQVSampleGameApp>(layout);
        app->SetUpDirectories();
        framework.SetApplication(app.get());
        system = new cQVPersistSystem();
        ok = system->Init() && framework.AddSystemService(system) && system->BuildGroupMap(0xFFFF) && ok;
        file = new cQVObjectFileRef();
        ok = file->Open(group, 0) == 0 && ok;
    }
    ~Installation() {
        // Teardown runs against the order of setup: the object file is released before the system
        // it was opened through, then the application and COM go, and the folder is deleted last,
        // when nothing should be using its files.
        file = nullptr;
        system->Shutdown();
        framework.RemoveSystemService(system);
        system = nullptr;
        framework.SetApplication(nullptr);
        framework.COM().RealShutdown();
        std::filesystem::remove_all(root);
    }

    std::string root;
    nQVSampleGame::tLayout layout;
    uint32_t group = 0;
    std::vector<std::string> names;
    vx::testing::FakeFrameWork framework;
    std::unique_ptr<cQVSampleGameApp> app;
    cKJAutoRefCount<cQVPersistSystem> system;
    cKJAutoRefCount<cQVObjectFileRef> file;
    bool ok = true;
};

Installation& TheInstallation() {
    // Built on the first call and destroyed at program exit. The library may call a benchmark
    // function several times to settle its iteration count, and this keeps the package from being
    // written again each time.
    static Installation sInstallation;
    return sInstallation;
}

std::vector<uint32_t> ShuffledOrder(uint32_t count) {
    std::vector<uint32_t> order(count);
    for (uint32_t i = 0; i < count; ++i) {
        order[i] = i;
    }
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    return order;
}

void BM_GetIDByName(benchmark::State& state) {
    Installation& installation = TheInstallation();
    std::vector<cKJString> names;
    for (uint32_t i : ShuffledOrder(kNames)) {
        names.emplace_back(installation.names[i].c_str());
    }
    uint16_t id = 0;
    // This untimed lookup checks the installation and also counts as the first use, so the cost of
    // building the name map stays out of the loop.
    if (!installation.ok || !installation.file->GetIDByName(kOBJD, names[0], id)) {
        state.SkipWithError("installation");
        return;
    }
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const cKJString& name : names) {
            installation.file->GetIDByName(kOBJD, name, id);
            sum += id;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNames);
}
BENCHMARK(BM_GetIDByName)->Unit(benchmark::kMicrosecond);

void BM_UnorderedMapByName(benchmark::State& state) {
    Installation& installation = TheInstallation();
    std::unordered_map<std::string, uint16_t> map;
    for (uint32_t i = 0; i < kNames; ++i) {
        // These are the ids the records were stored under, and 10,000 fits in 16 bits. With every
        // name found, a pass adds up to 50,005,000, well within the 32-bit sum.
        map[installation.names[i]] = uint16_t(i + 1);
    }
    std::vector<cKJString> names;
    for (uint32_t i : ShuffledOrder(kNames)) {
        names.emplace_back(installation.names[i].c_str());
    }
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const cKJString& name : names) {
            // The same input as the object file gets: a framework string.
            const auto found = map.find(std::string(name.Data(), name.Strlen()));
            sum += found != map.end() ? found->second : 0;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kNames);
}
BENCHMARK(BM_UnorderedMapByName)->Unit(benchmark::kMicrosecond);

std::vector<std::string> SortInput() {
    std::mt19937 random(7);
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < kStrings; ++i) {
        std::string text = "Item ";
        // Lengths run from 4 to 15 letters, drawn from a to h. Four letters allow only 4096 texts,
        // and roughly 1,667 strings have that length, so equal strings are to be expected. The
        // common prefix makes comparisons go past five characters before they can differ.
        const uint32_t length = 4 + random() % 12;
        for (uint32_t k = 0; k < length; ++k) {
            text += char('a' + random() % 8);
        }
        texts.push_back(text);
    }
    return texts;
}

void BM_SortStringIndexArray(benchmark::State& state) {
    const std::vector<std::string> texts = SortInput();
    cKJAutoRefCount<cQVStringSet> set(new cQVStringSet());
    for (uint32_t i = 0; i < kStrings; ++i) {
        // Strings are numbered from 1 here. Filling happens once, before timing, so a pass
        // measures only the sort call and one read of its result.
        set->SetString(cKJString(texts[i].c_str()), i + 1, 0);
    }
    for (auto _ : state) {
        set->SortStringIndexArray();
        benchmark::DoNotOptimize(set->GetSortedIndex(1));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrings);
}
BENCHMARK(BM_SortStringIndexArray)->Unit(benchmark::kMillisecond);

void BM_StableSortStrings(benchmark::State& state) {
    const std::vector<std::string> texts = SortInput();
    for (auto _ : state) {
        // The index is rebuilt on every pass; otherwise later passes would sort data already in
        // order. Its allocation and filling are therefore part of the measured time.
        std::vector<uint32_t> index(kStrings);
        for (uint32_t i = 0; i < kStrings; ++i) {
            index[i] = i;
        }
        // Only the 4-byte indices move, not the strings. Equal texts keep their ascending index
        // order because the sort is stable.
        std::stable_sort(index.begin(), index.end(), [&texts](uint32_t a, uint32_t b) { return texts[a] < texts[b]; });
        benchmark::DoNotOptimize(index[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kStrings);
}
BENCHMARK(BM_StableSortStrings)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
