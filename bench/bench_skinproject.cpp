// The clothing project on the sample top, its three textures scaled to 1024 x 1024:
// - a whole Export then a whole Import, against Magick++ 6.9.11 writing and then reading the same five BMP
//   files (goal: at least 0.8x its speed);
// - a whole Package against a whole Import of the same project (goal: at most 1.3x the import's time).
// Run in the release preset: build/release/bench/bench_skinproject.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/projects/JQProjectSkin.h"
#include "app/projects/tests/JQProjectSkinProgram.h"
#include "bench/VXBenchProjectTextures.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"

// Last: ImageMagick defines macros (SetPixelAlpha, ...) that the headers above use as names.
#include <Magick++.h>

namespace {

using nVXSceneGraph::cIImageData;

constexpr uint32_t kSide = vx::bench::kProjectTextureSide;

struct tBench {
    tBench() {
        ready = program.Start() && vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_top-base", 1) &&
                vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_top-bump", 2) &&
                vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_topbody-base", 3);
        if (ready) {
            project = program.Project();
        }
        Magick::InitializeMagick(nullptr);
        MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    }
    ~tBench() {
        project = nullptr;
        program.Stop();
    }

    // Runs a job to its end; false when it failed.
    static bool Run(nPendra::cJQProjectSkin* project, int32_t (nPendra::cJQProjectSkin::*job)()) {
        for (int32_t steps = 0; steps < 16; ++steps) {
            const int32_t result = (project->*job)();
            if (result < 0) {
                return false;
            }
            if (result == 100) {
                return true;
            }
        }
        return false;
    }
    bool ExportAll() {
        // The call after a finished export ends it; the next one starts anew.
        if (project->Export() == 100) {
            project->Export();
        }
        return Run(project, &nPendra::cJQProjectSkin::Export);
    }
    bool ImportAll() { return Run(project, &nPendra::cJQProjectSkin::Import); }
    bool PackageAll() { return Run(project, &nPendra::cJQProjectSkin::Package); }

    // Takes the last packaging out of the running program and off the disk.
    void DropPackages() {
        for (const std::string& name : program.NewSavedFiles()) {
            const std::string path = program.SavedFolder() + name;
            cIVXPersistResourceManager* manager = program.mPersist->AsIVXPersistResourceManager();
            for (uint32_t index = 0; index < manager->GetSegmentCount(); ++index) {
                cIVXPersistDBSegment* segment = manager->GetSegmentByIndex(index);
                cKJString segmentPath;
                if (segment != nullptr && segment->GetPath(segmentPath) &&
                    std::filesystem::path(segmentPath.ToChar()).filename() == name) {
                    program.mSkins->RemoveSegment(segment);
                    program.mBins->RemoveSegment(segment);
                    program.mRegistry->UpdateOnSegmentRemoval(segment);
                    segment->Shutdown();
                    manager->UnregisterDBSegment(segment);
                    break;
                }
            }
            std::filesystem::remove(path);
        }
    }

    nJQSkinTest::SkinProjectProgram program;
    cKJAutoRefCount<nPendra::cJQProjectSkin> project;
    bool ready = false;
};

tBench& Bench() {
    static tBench bench;
    return bench;
}

// The five files of the export: base path, and whether the pixels are an alpha file's grey.
struct tFile {
    std::string stem;
    bool alpha;
};
const tFile kFiles[] = {{"body~stdMatBaseTextureName", false},
                        {"body~stdMatBaseTextureName_alpha", true},
                        {"top~stdMatNormalMapTextureName", false},
                        {"top~stdMatBaseTextureName", false},
                        {"top~stdMatBaseTextureName_alpha", true}};

void ExportImportOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!bench.ExportAll() || !bench.ImportAll()) {
            state.SkipWithError("export or import failed");
            break;
        }
    }
}

void ExportImportMagick(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::string folder = bench.program.ProjectFolder();
    std::filesystem::create_directories(folder);
    std::vector<std::vector<uint32_t>> pixels;
    for (uint32_t seed = 0; seed < 5; ++seed) {
        std::vector<uint32_t> words = vx::bench::ProjectPicture(seed + 1);
        for (uint32_t& word : words) {
            word |= 0xFF000000;
        }
        pixels.push_back(std::move(words));
    }
    std::vector<uint8_t> read(size_t{kSide} * kSide * 4);
    for (auto _ : state) {
        // The five 24-bit BMP files written from pixels and read back into pixels, as the two jobs do.
        for (size_t i = 0; i < std::size(kFiles); ++i) {
            Magick::Image image(kSide, kSide, "BGRA", Magick::CharPixel, pixels[i].data());
            image.matte(false);
            image.type(Magick::TrueColorType);
            image.write("BMP3:" + folder + kFiles[i].stem + ".magick.bmp");
        }
        for (const tFile& file : kFiles) {
            Magick::Image image(folder + file.stem + ".magick.bmp");
            image.write(0, 0, kSide, kSide, file.alpha ? "B" : "BGRA", Magick::CharPixel, read.data());
            benchmark::DoNotOptimize(read.data());
        }
    }
}

void ImportOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready || !bench.ExportAll()) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!bench.ImportAll()) {
            state.SkipWithError("import failed");
            break;
        }
    }
}

void PackageOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready || !bench.ExportAll()) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!bench.PackageAll()) {
            state.SkipWithError("packaging failed");
            break;
        }
        state.PauseTiming();
        bench.DropPackages();
        state.ResumeTiming();
    }
}

BENCHMARK(ExportImportOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportImportMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PackageOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
