// The texture-overlay project on the sample make-up, its two textures scaled to 1024 x 1024:
// - a whole Import of five covered ages and genders (adult and elder female and male, teen female), five
//   BMP pairs read and converted, against Magick++ 6.9.11 reading the same five pairs (goal: at least 0.7x
//   its speed);
// - the choice of the entry a bin fragment shows, over 10 new entries, against a plain loop over a sorted
//   vector of the same entries (goal: at least 0.5x its speed).
// Run in the release preset: build/release/bench/bench_textureoverlay.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQProjectSkinProgram.h"
#include "bench/VXBenchProjectTextures.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"

// Last: ImageMagick defines macros (SetPixelAlpha, ...) that the headers above use as names.
#include <Magick++.h>

namespace {

using nVXSceneGraph::cIImageData;

constexpr uint32_t kSide = vx::bench::kProjectTextureSide;
const cVXPersistResourceKey kMakeUpFemale(nQVMKRCore::kTextureOverlayResourceType, nQVSampleGame::kCharacterGroup,
                                          60, 0);

struct tBench {
    tBench() {
        ready = program.Start() && vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_makeup_f-base", 1) &&
                vx::bench::ScaleProjectTexture(program.mPersist, "kvproj_makeup_m-base", 2);
        if (ready) {
            swatches = new cVXPixovFactory();
            program.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType, swatches);
            project = new nPendra::cJQProjectTextureOverlay();
            project->SetName("MakeUp");
            cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> entry;
            program.mPersist->GetResource(kMakeUpFemale, nQVMKRCore::cIQVTextureOverlayEntry::kIID,
                                          entry.AsPPVoidParam(), 0, nullptr);
            project->SetTemplate(entry);
            project->SetSwatchKey(cVXPersistResourceKey(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 60, 0));
            project->SetTeenGender(0x01);
            project->SetAdultGender(0x03);
            project->SetElderGender(0x03);
            ready = ExportAll();
        }
        Magick::InitializeMagick(nullptr);
        MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    }
    ~tBench() {
        project = nullptr;
        program.Stop();
    }

    bool Run(int32_t (nPendra::cJQProjectTextureOverlay::*job)()) {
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
        if (project->Export() == 100) {
            project->Export();
        }
        return Run(&nPendra::cJQProjectTextureOverlay::Export);
    }
    bool ImportAll() { return Run(&nPendra::cJQProjectTextureOverlay::Import); }

    nJQSkinTest::SkinProjectProgram program;
    cKJAutoRefCount<cVXPixovFactory> swatches;
    cKJAutoRefCount<nPendra::cJQProjectTextureOverlay> project;
    bool ready = false;
};

tBench& Bench() {
    static tBench bench;
    return bench;
}

void ImportOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (!bench.ImportAll()) {
            state.SkipWithError("import failed");
            break;
        }
    }
    state.counters["items"] = static_cast<double>(bench.project->JobItems().size());
}

void ImportMagick(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    // The five pairs the import reads, in its order: the female file for adult and elder female, the
    // male one for the other three.
    const std::string folder = bench.program.ProjectFolder("MakeUp");
    const std::string stems[] = {"kvproj_makeup_m-base", "kvproj_makeup_f-base", "kvproj_makeup_m-base",
                                 "kvproj_makeup_f-base", "kvproj_makeup_m-base"};
    std::vector<uint8_t> colours(size_t{kSide} * kSide * 4);
    std::vector<uint8_t> alphas(size_t{kSide} * kSide);
    for (auto _ : state) {
        for (const std::string& stem : stems) {
            Magick::Image colour(folder + stem + ".bmp");
            colour.write(0, 0, kSide, kSide, "BGRA", Magick::CharPixel, colours.data());
            Magick::Image alpha(folder + stem + "_alpha.bmp");
            alpha.write(0, 0, kSide, kSide, "B", Magick::CharPixel, alphas.data());
            for (size_t i = 0; i < alphas.size(); ++i) {
                colours[i * 4 + 3] = alphas[i];
            }
            benchmark::DoNotOptimize(colours.data());
        }
    }
}

// Ten new entries, one per age and gender, and the twenty questions a packaging may ask of them: the ten
// covered combinations and ten of other ages and genders (the sixth age, no gender bit).
nPendra::cJQProjectTextureOverlay::tNewEntries Entries() {
    nPendra::cJQProjectTextureOverlay::tNewEntries entries;
    for (const auto& variant : nPendra::cJQProjectTextureOverlay::kVariants) {
        cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> entry(new nQVMKRCore::cQVTextureOverlayEntry());
        entry->SetAge(variant.age);
        entry->SetGender(variant.gender);
        entry->SetKey(cVXPersistResourceKey(nQVMKRCore::kTextureOverlayResourceType, 0x7F000001,
                                            uint32_t{variant.age} * 256 + variant.gender, 0));
        entries[entry->GetKey()] = entry;
    }
    return entries;
}

struct tQuestion {
    uint8_t age;
    uint8_t gender;
};
std::vector<tQuestion> Questions() {
    std::vector<tQuestion> questions;
    for (const auto& variant : nPendra::cJQProjectTextureOverlay::kVariants) {
        questions.push_back({variant.age, variant.gender});
        questions.push_back({static_cast<uint8_t>(variant.age == 0x10 ? 0x20 : variant.age),
                             static_cast<uint8_t>(variant.age == 0x10 ? variant.gender : 0x04)});
    }
    return questions;
}

void ChoiceOurs(benchmark::State& state) {
    const auto entries = Entries();
    const std::vector<tQuestion> questions = Questions();
    for (auto _ : state) {
        for (const tQuestion& question : questions) {
            benchmark::DoNotOptimize(
                nPendra::cJQProjectTextureOverlay::ChooseShownEntry(entries, question.age, question.gender));
        }
    }
}

// The same choice as a plain loop over a vector sorted by key, each element holding its age and gender.
void ChoicePlainLoop(benchmark::State& state) {
    struct tRow {
        cVXPersistResourceKey key;
        uint8_t age;
        uint8_t gender;
        const void* entry;
    };
    const auto entries = Entries();
    std::vector<tRow> rows;
    for (const auto& [key, entry] : entries) {
        rows.push_back({key, entry->Age(), entry->Gender(), entry.operator nQVMKRCore::cQVTextureOverlayEntry*()});
    }
    std::sort(rows.begin(), rows.end(), [](const tRow& a, const tRow& b) { return a.key < b.key; });
    const std::vector<tQuestion> questions = Questions();
    for (auto _ : state) {
        for (const tQuestion& question : questions) {
            const void* both = nullptr;
            const void* sameAge = nullptr;
            const void* sameGender = nullptr;
            for (const tRow& row : rows) {
                const bool ageFits = (row.age & question.age) != 0;
                const bool genderFits = (row.gender & question.gender) != 0;
                if (ageFits && genderFits) {
                    both = row.entry;
                    break;
                }
                if (ageFits && sameAge == nullptr) {
                    sameAge = row.entry;
                }
                if (genderFits && sameGender == nullptr) {
                    sameGender = row.entry;
                }
            }
            const void* chosen = both != nullptr ? both : sameAge != nullptr ? sameAge
                                                    : sameGender != nullptr ? sameGender
                                                                            : rows.front().entry;
            benchmark::DoNotOptimize(chosen);
        }
    }
}

BENCHMARK(ImportOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ChoiceOurs);
BENCHMARK(ChoicePlainLoop);

} // namespace

BENCHMARK_MAIN();
