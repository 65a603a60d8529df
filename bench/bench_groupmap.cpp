// The persistence system's group map against its peers, in one run:
// - a warm BuildGroupMap (every package seen before, "Groups.cache" written, the folder listings kept in
//   the segment-cache segment as the application has it) over 2,000 packages in 20 folders of the game's
//   "Objects/" folder, against `find DIR -name '*.package'` started through /bin/sh
//   over the same folder (the command a user would type to find them);
// - FindDBSegment of keys spread over all 2,000 packages, through the group map, against asking every
//   registered segment in search order for the record (the plain resource manager's look-up).
// The installation lives in the temporary folder and is removed at the end.

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "family/common/QVAppCommon.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "files/KJHash.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "text/KJString.h"
#include "testing/VXFakeFrameWork.h"

extern char** environ;

namespace {

constexpr uint32_t kPackages = 2000;
constexpr uint32_t kFolders = 20;
constexpr uint32_t kType = 0x53414D50;

uint32_t GroupOf(const std::string& name) {
    return 0x7F000000 | nKJHash::CRC24(name.c_str(), true);
}

struct Installation {
    Installation() {
        char pattern[] = "/tmp/vx-bench-groupmap-XXXXXX";
        root = ::mkdtemp(pattern);
        layout = nQVSampleGame::MakeLayout(root + "/Game", root + "/Documents");
        objects = layout.resDir + "Objects/";
        std::filesystem::create_directories(layout.userDataDir);
        const uint32_t instances[] = {1, 2, 3};
        for (uint32_t i = 0; i < kPackages; ++i) {
            const std::string folder = objects + "Set" + std::to_string(i % kFolders) + "/";
            std::filesystem::create_directories(folder);
            const std::string name = "Package" + std::to_string(i);
            ok = nQVSampleGame::WriteSamplePackage(folder + name + ".package", kType, GroupOf(name), instances, 3) &&
                 ok;
            groups.push_back(GroupOf(name));
        }
        // An installed game's folders are older than the current second, so their listings are kept.
        for (uint32_t folder = 0; folder < kFolders; ++folder) {
            const std::string path = objects + "Set" + std::to_string(folder);
            std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
        }
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        ok = framework.COM().RealInit() && ok;
        app = std::make_unique<cQVSampleGameApp>(layout);
        app->SetUpDirectories();
        framework.SetApplication(app.get());
        system = new cQVPersistSystem();
        ok = system->Init() && ok;
        // As the application runs it: with a segment-cache segment, in which folder listings are kept.
        cache = new cVXDBSegmentPackedFile();
        ok = cache->Init() && cache->SetPath(cKJString(layout.userDataDir + "Cache.package")) &&
             cache->Open(true, true) && ok;
        system->SetSegmentCacheSegment(cache->AsIVXPersistDBSegment());
        ok = system->BuildGroupMap(cIQVPersistSystem::kDirType0) && ok;
        ok = system->GetSegmentCount() == kPackages && ok;
    }
    ~Installation() {
        system->Shutdown();
        system = nullptr;
        cache->Shutdown();
        cache = nullptr;
        framework.SetApplication(nullptr);
        framework.COM().RealShutdown();
        std::filesystem::remove_all(root);
    }

    std::string root;
    nQVSampleGame::tLayout layout;
    std::string objects;
    std::vector<uint32_t> groups;
    vx::testing::FakeFrameWork framework;
    std::unique_ptr<cQVSampleGameApp> app;
    cKJAutoRefCount<cQVPersistSystem> system;
    cKJAutoRefCount<cVXDBSegmentPackedFile> cache;
    bool ok = true;
};

Installation& TheInstallation() {
    static Installation sInstallation;
    return sInstallation;
}

void BM_BuildGroupMapWarm(benchmark::State& state) {
    Installation& installation = TheInstallation();
    if (!installation.ok) {
        state.SkipWithError("the installation could not be made");
        return;
    }
    for (auto _ : state) {
        if (!installation.system->BuildGroupMap(cIQVPersistSystem::kDirType0)) {
            state.SkipWithError("build failed");
            break;
        }
    }
    if (installation.system->GetSegmentCount() != kPackages) {
        state.SkipWithError("a build changed the segments");
    }
    state.SetItemsProcessed(state.iterations() * kPackages);
}
BENCHMARK(BM_BuildGroupMapWarm)->Unit(benchmark::kMillisecond);

void BM_FindPackages(benchmark::State& state) {
    Installation& installation = TheInstallation();
    const std::string command = "find '" + installation.objects + "' -name '*.package' > /dev/null";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start /bin/sh");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("find failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPackages);
}
BENCHMARK(BM_FindPackages)->Unit(benchmark::kMillisecond);

std::vector<cVXPersistResourceKey> SpreadKeys(const Installation& installation) {
    std::vector<cVXPersistResourceKey> keys;
    std::mt19937 random(5);
    for (uint32_t i = 0; i < 1000; ++i) {
        const uint32_t package = random() % kPackages;
        keys.emplace_back(kType, installation.groups[package], 1 + random() % 3);
    }
    return keys;
}

void BM_FindDBSegmentByGroup(benchmark::State& state) {
    Installation& installation = TheInstallation();
    const auto keys = SpreadKeys(installation);
    size_t next = 0;
    for (auto _ : state) {
        cIVXPersistDBSegment* segment = nullptr;
        if (!installation.system->FindDBSegment(keys[next], &segment)) {
            state.SkipWithError("key not found");
            break;
        }
        segment->Release();
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_FindDBSegmentByGroup);

void BM_FindDBSegmentAskingEach(benchmark::State& state) {
    Installation& installation = TheInstallation();
    const auto keys = SpreadKeys(installation);
    size_t next = 0;
    for (auto _ : state) {
        cIVXPersistDBSegment* segment = nullptr;
        if (!installation.system->cVXPersistResourceManager::FindDBSegment(keys[next], &segment)) {
            state.SkipWithError("key not found");
            break;
        }
        segment->Release();
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_FindDBSegmentAskingEach);

} // namespace

BENCHMARK_MAIN();
