// The skin-tone project on the sample tone C-51:
// - a whole Import of the four exported images at 1024 x 1024, against Magick++ 6.9.11 reading the same BMP
//   files plus zlib's crc32 over their pixels (goal: at least 0.7x its speed);
// - BuildExportMap on a catalog of 3,000 skins, against the same 36 queries and picks written as plain loops
//   over a vector of those skins (goal: at least 0.5x its speed).
// Run in the release preset: build/release/bench/bench_skintoneproject.

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/support/JQSwatch.h"
#include "app/projects/tests/JQProjectSkinProgram.h"
#include "bench/VXBenchProjectTextures.h"
#include "imagelib/VXPixov.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"

// Last: ImageMagick defines macros (SetPixelAlpha, ...) that the headers above use as names.
#include <Magick++.h>

namespace {

using nQVMKRCore::cIQVSkinEntry;
using nVXSceneGraph::cIImageData;
using Key = cVXPersistResourceKey;

// Four benchmarks share the one tBench that Bench() builds, in two pairs of ours against a peer.
// Start prepares the game program, enlarges the textures and runs one Export, and the BMP files it
// leaves are the input of both import benchmarks. The export-map pair also needs FillCatalog,
// which adds the skins to the catalog and then copies the catalog's contents into plain, so both
// sides search the same skins. ready guards every benchmark, and a failed set-up is reported as an
// error instead of a time.
constexpr uint32_t kSide = 1024;
constexpr uint32_t kGroup = nQVSampleGame::kCharacterGroup;
constexpr uint32_t kCatalogSkins = 3000;
// File names without extension, which must match what Export writes into the project folder,
// because ImportMagick opens them by name.
const char* const kStems[] = {"afface~face~stdMatBaseTextureName", "amface~face~stdMatBaseTextureName",
                              "afbodynormal~body~stdMatBaseTextureName", "ambodynormal~body~stdMatBaseTextureName"};

// Smooth gradients with a little noise, as opaque 0xAARRGGBB words.
std::vector<uint32_t> Picture(uint32_t seed) {
    // The generator's sequence is fixed by the standard, so a seed gives the same picture in every
    // run. With seed 52, x = 100, y = 2 and noise 0, red is 300 & 0xFF = 0x2C, green 10 + 52 =
    // 0x3E and blue 100 ^ 2 = 0x66, giving 0xFF2C3E66.
    std::vector<uint32_t> words(size_t{kSide} * kSide);
    std::mt19937 random(seed);
    for (uint32_t y = 0; y < kSide; ++y) {
        for (uint32_t x = 0; x < kSide; ++x) {
            const uint32_t noise = random() & 0x1F;
            words[size_t{y} * kSide + x] =
                0xFF000000u | ((x * 3 + noise) & 0xFF) << 16 | ((y * 5 + seed) & 0xFF) << 8 | ((x ^ y) & 0xFF);
        }
    }
    return words;
}

// The texture named by the base parameter of the skin's material, replaced in the resource cache by a
// 1024 x 1024 picture in its format.
bool ScaleTexture(cQVPersistSystem* persist, const cIQVSkinEntry* skin, uint32_t seed) {
    // Only the first override's material is followed; a skin without overrides fails the set-up.
    const nQVMKRCore::tMaterialOverrideList overrides = nPendra::nSkinRules::Overrides(skin);
    if (overrides.empty()) {
        return false;
    }
    const cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> material =
        nPendra::nSkinRules::Material(overrides.front()->ResourceKey());
    const char* texture = material != nullptr ? material->ParameterValue("stdMatBaseTextureName") : nullptr;
    Key key;
    cKJAutoRefCount<cIImageData> small;
    // The order of the tests matters: the name must exist before the key is built from it, and the
    // key before the resource is fetched.
    if (texture == nullptr || !nKJSceneGraph::CreateKeyFromName(&key, (std::string(texture) + "_txtr").c_str(), 0, nullptr) ||
        !persist->GetResource(key, cIImageData::kIID, small.AsPPVoidParam(), 0, nullptr) || small == nullptr) {
        return false;
    }
    const std::vector<uint32_t> words = Picture(seed);
    cKJAutoRefCount<cIImageData> large(new nVXSceneGraph::cImageData());
    if (!large->Init(kSide, kSide, 1, cIImageData::kFormatARGB8888, 1.0F, 1)) {
        return false;
    }
    // Copies 1024 x 1024 x 4 = 4,194,304 bytes in one block, which requires the image to store its
    // rows without padding. It has to happen while the image is still ARGB8888, before the format
    // change.
    std::memcpy(large->PixelData(0), words.data(), words.size() * 4);
    // The old texture is fetched only for its format, so the replacement differs from it in size
    // and content but not in format.
    if (!large->ChangeFormat(small->Format())) {
        return false;
    }
    return vx::bench::ReplaceCachedTexture(persist, key, large);
}

// What the plain loops know of a skin.
struct tPlainSkin {
    // FillCatalog fills this struct by position, so the order of the fields must stay in step with
    // its push_back.
    uint8_t age;
    uint8_t gender;
    uint8_t species;
    uint8_t outfit;
    uint16_t category;
    int32_t fitness;
    cQVLID tone;
    Key key;
};

struct tBench {
    tBench() {
        ready = Start();
        Magick::InitializeMagick(nullptr);
        // Holds ImageMagick to one thread, so that its figures do not depend on the number of
        // cores.
        MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    }
    ~tBench() {
        // Releases the project while the program still runs. Left to the member's own destruction,
        // it would go only after Stop.
        project = nullptr;
        program.Stop();
    }
    bool Start() {
        VX_PROGRAM_CHECK(program.Start());
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        // The image factory is registered for swatches only if the program has none for that type.
        if (!program.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            cKJAutoRefCount<cVXPixovFactory> images(new cVXPixovFactory());
            VX_PROGRAM_CHECK(program.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID,
                                                                     nPendra::kSwatchResourceType, images));
        }
        // The untoned naked skins would stand for the tone's own (see the tests).
        for (uint32_t number : {10u, 11u, 12u}) {
            cKJAutoRefCount<cIQVSkinEntry> skin = program.Entry(Key(nQVMKRCore::kSkinResourceType, kGroup, number, 0));
            VX_PROGRAM_CHECK(skin != nullptr && program.mSkins->DeleteEntry(skin->AsIQVSkinEntryBase()));
        }
        // The number is both the instance of the skin's key and the seed of its picture, so the
        // four textures differ. They must be replaced before the Export below, which is what makes
        // the BMP files 1024 x 1024.
        for (uint32_t number = 52; number <= 55; ++number) {
            cKJAutoRefCount<cIQVSkinEntry> skin = program.Entry(Key(nQVMKRCore::kSkinResourceType, kGroup, number, 0));
            VX_PROGRAM_CHECK(ScaleTexture(program.mPersist, skin, number));
        }
        project = new nPendra::cJQProjectSkinTone();
        // ImportMagick finds the exported files through this same name.
        project->SetName("Tone");
        cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> tone;
        VX_PROGRAM_CHECK(program.mPersist->GetResource(Key(nQVMKRCore::kSkinToneResourceType, kGroup, 51, 0),
                                                       nQVMKRCore::cIQVSkinToneEntry::kIID, tone.AsPPVoidParam(), 0,
                                                       nullptr));
        project->SetTemplate(tone);
        project->SetSwatchKey(Key(nPendra::kSwatchResourceType, kGroup, 51, 0));
        return Run(&nPendra::cJQProjectSkinTone::Export);
    }
    // Calls a job step by step: a negative result is failure, 100 is completion and anything else
    // asks for another call. Results of 40, 80 and 100 would end in success after three calls. A
    // job still unfinished after 16 calls counts as failed, so the loop cannot hang.
    bool Run(int32_t (nPendra::cJQProjectSkinTone::*job)()) {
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
    // 3,000 skins of every age, gender, part and fitness in a package of their own, a third of the tone's.
    bool FillCatalog() {
        // The library may enter a benchmark function several times while it settles the iteration
        // count, and two benchmarks come here; the flag keeps the skins from being added twice.
        if (filled) {
            return true;
        }
        filled = true;
        VX_PROGRAM_CHECK(program.Open(program.Layout().userDataDir, "BenchSkins"));
        // Takes the package opened on the line before, so nothing may open another in between.
        cIVXPersistDBSegment* segment = program.mPackages.back();
        // The first tone is the one the project exports; index % 3 gives it 1,000 of the 3,000
        // skins. The other two thirds are there to be rejected by the tone filter.
        const cQVLID tones[] = {cQVLID(kGroup, 0, 0, 51), cQVLID(kGroup, 0, 0, 0x77), cQVLID(kGroup, 0, 0, 0x78)};
        const uint8_t parts[] = {0x01, 0x02, 0x04, 0x08, 0x10};
        // A fixed seed keeps the catalog the same from run to run.
        std::mt19937 random(7);
        for (uint32_t index = 0; index < kCatalogSkins; ++index) {
            cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
            skin->SetAge(static_cast<uint8_t>(1u << (random() % 6)));
            skin->SetGender(static_cast<uint8_t>(1 + random() % 2));
            skin->SetSpecies(1);
            skin->SetOutfit(parts[random() % std::size(parts)]);
            // Every skin gets the category that the plain loops ask for, so this filter rejects
            // none of the added skins.
            skin->SetCategory(0x080);
            skin->SetFitnessType(random() % 3);
            skin->SetSkinTone(tones[index % std::size(tones)]);
            skin->SetKey(Key(nQVMKRCore::kSkinResourceType, 0x7E00B000, 1000 + index, 0));
            VX_PROGRAM_CHECK(program.mSkins->AddEntry(skin->AsIQVSkinEntryBase(), segment));
        }
        ivector<const cIQVSkinEntry*> all;
        // All six age bits and both genders, with zero for the filters left open. Reading the
        // catalog back also brings in the program's own skins and keeps the order in which the
        // query returns them.
        program.mSkins->QuerySkins(&all, 0x3F, 0x03, nullptr, nullptr, 0, 0, 0, nullptr);
        for (const cIQVSkinEntry* skin : all) {
            cIQVSkinEntry* entry = const_cast<cIQVSkinEntry*>(skin);
            nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            plain.push_back({base->Age(), base->Gender(), base->Species(), skin->Outfit(), skin->Category(),
                             static_cast<int32_t>(skin->FitnessType()), skin->SkinTone(), base->GetKey()});
        }
        // At least, not exactly, 3,000, because the program's own skins are counted too.
        return plain.size() >= kCatalogSkins;
    }

    nJQSkinTest::SkinProjectProgram program;
    cKJAutoRefCount<nPendra::cJQProjectSkinTone> project;
    std::vector<tPlainSkin> plain;
    bool ready = false;
    bool filled = false;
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
        if (!bench.Run(&nPendra::cJQProjectSkinTone::Import)) {
            state.SkipWithError("import failed");
            break;
        }
    }
}

void ImportMagick(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::string folder = bench.program.ProjectFolder("Tone");
    // Allocated once outside the loop, at four bytes a pixel, so the allocation is not timed.
    std::vector<uint8_t> read(size_t{kSide} * kSide * 4);
    for (auto _ : state) {
        // The four BMP files read into pixels and their pixels hashed, as the import does.
        for (const char* stem : kStems) {
            Magick::Image image(folder + stem + ".bmp");
            image.write(0, 0, kSide, kSide, "BGRA", Magick::CharPixel, read.data());
            // Passing the checksum on keeps the compiler from dropping the hash as an unused
            // result.
            benchmark::DoNotOptimize(crc32(0L, read.data(), static_cast<uInt>(read.size())));
        }
    }
}

void ExportMapOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready || !bench.FillCatalog()) {
        state.SkipWithError("the catalog was not filled");
        return;
    }
    for (auto _ : state) {
        bench.project->BuildExportMap();
        benchmark::DoNotOptimize(bench.project->ExportMap().size());
    }
}

void ExportMapPlain(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready || !bench.FillCatalog()) {
        state.SkipWithError("the catalog was not filled");
        return;
    }
    const cQVLID family(kGroup, 0, 0, 51);
    std::vector<const tPlainSkin*> found;
    std::map<Key, const tPlainSkin*> map;
    // Returns the first skin in found that has all the requested outfit bits and exactly this
    // fitness, or null. found is captured by reference, so each call searches the list of the
    // current age and gender.
    const auto pick = [&](int32_t fitness, uint32_t outfit) -> const tPlainSkin* {
        for (const tPlainSkin* skin : found) {
            if ((skin->outfit & outfit) == outfit && skin->fitness == fitness) {
                return skin;
            }
        }
        return nullptr;
    };
    for (auto _ : state) {
        map.clear();
        // Three fitness values, six ages and two genders make the 36 queries. Fitness is tested
        // only in pick, yet the list is rebuilt for each value, so a pass tests at least 36 x
        // 3,000 = 108,000 skins.
        for (int32_t fitness = 0; fitness < 3; ++fitness) {
            for (uint8_t age : {0x20, 0x01, 0x02, 0x04, 0x08, 0x10}) {
                for (uint8_t gender : {0x01, 0x02}) {
                    found.clear();
                    for (const tPlainSkin& skin : bench.plain) {
                        // Zero species, zero category and the empty tone each match any request.
                        // Of the added skins, only those of the project's own tone can pass.
                        if ((skin.age & age) != 0 && (skin.gender & gender) != 0 &&
                            (skin.species == 0 || (skin.species & 1) != 0) &&
                            (skin.category == 0 || (skin.category & 0x080) != 0) &&
                            (skin.tone == cQVLID::EmptyId || skin.tone == family)) {
                            found.push_back(&skin);
                        }
                    }
                    // The body part is looked for as 0x08, then 0x04, then 0x10, and the first hit
                    // wins. If no listed skin of this fitness has 0x08 but one has 0x04, that one
                    // is taken and 0x10 is not considered.
                    const tPlainSkin* body = pick(fitness, 0x08);
                    body = body != nullptr ? body : pick(fitness, 0x04);
                    body = body != nullptr ? body : pick(fitness, 0x10);
                    for (const tPlainSkin* skin : {pick(fitness, 0x01), pick(fitness, 0x02), body}) {
                        if (skin != nullptr) {
                            // Keyed by resource key, so a skin picked more than once is listed
                            // once: an outfit of 0x03 could answer both the 0x01 and the 0x02
                            // pick. The map holds at most 36 x 3 = 108 skins.
                            map[skin->key] = skin;
                        }
                    }
                }
            }
        }
        benchmark::DoNotOptimize(map.size());
    }
}

// Wall-clock time includes waiting for files, which processor time would leave out. The imports
// are registered first, so in this order they run before FillCatalog enlarges the catalog.
BENCHMARK(ImportOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ImportMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ExportMapOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ExportMapPlain)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
