// The eye-colour and texture-overlay projects:
// - the eye-colour project on the sample's green eyes, its two textures scaled to 1024 x 1024: a whole
//   Export then a whole Import, against Magick++ 6.9.11 writing and then reading the same four BMP files
//   and the swatch (goal: at least 0.8x its speed);
// - the texture-overlay project's gathering of its template's variants (GetTemplateEntries) from a family
//   of 10 variants in a catalog of 5,000 texture overlays, against the same queries as plain loops over a
//   vector of the entries (goal: at least 0.5x its speed).
// Run in the release preset: build/release/bench/bench_overlayprojects.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectSkinRules.h"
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

using nQVMKRCore::cIQVTextureOverlayEntry;
using nQVMKRCore::cQVTextureOverlayEntry;
using nVXSceneGraph::cIImageData;
using Key = cVXPersistResourceKey;

constexpr uint32_t kSide = vx::bench::kProjectTextureSide;
// This must stay a multiple of 10: MakeCatalog places one family member every kCatalogOverlays /
// 10 entries, which is every 500th.
constexpr uint32_t kCatalogOverlays = 5000;
constexpr uint32_t kFixtureGroup = 0x00B3C400;

Key KeyOfName(const std::string& name) {
    Key key(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
    return key;
}

// Runs a job that works in steps: a negative result is a failure, 100 means finished, and anything
// else asks for another call. A job still unfinished after 16 calls counts as failed, so a stuck
// one cannot hang the benchmark.
template <class Project> bool RunJob(Project* project, int32_t (Project::*job)()) {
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

// One overlay of the catalog in the benchmark's terms.
struct tOverlay {
    uint8_t age;
    uint8_t gender;
    uint8_t species;
    cQVLID family;
    cQVLID hairTone;
    // Borrowed, with no reference held, so the destructor clears the vector before it lets go of
    // the segment and stops the program.
    const cIQVTextureOverlayEntry* entry;
};

// The state shared by the four benchmarks. The constructor prepares the eye-colour project and
// records in ready whether each step worked. The catalog is costly and is left to MakeCatalog,
// which only the template benchmarks call.
struct tBench {
    tBench() {
        ready = program.Start();
        // A swatch factory is registered only if the program has none for this type, so an
        // existing one is not replaced.
        if (ready && !program.mPersist->FindObjectFactory(nPendra::kSwatchResourceType, found.AsPPTypeParam())) {
            swatchFactory = new cVXPixovFactory();
            ready = program.mPersist->RegisterObjectFactory(cVXPixovFactory::kCLSID, nPendra::kSwatchResourceType,
                                                            swatchFactory);
        }
        // Every texture of the green eyes' material, scaled.
        if (ready) {
            const cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> material =
                nPendra::nSkinRules::Material(KeyOfName("kvproj_eyes_green_txmt"));
            ready = material != nullptr;
            uint32_t seed = 0;
            // The loop runs over an empty list when the material was not found, which keeps the
            // null pointer from being dereferenced.
            for (const auto& parameter : ready ? nPendra::nSkinRules::TextureParameters(*material)
                                               : std::vector<nPendra::nSkinRules::tTextureParameter>{}) {
                // The seed counts the textures as well as varying their pictures. After a failure
                // the && skips the call together with its ++seed, so nothing further is scaled.
                ready = ready && vx::bench::ScaleProjectTexture(program.mPersist, parameter.value.ToChar(), ++seed);
            }
            // Exactly two textures are expected. With any other number, the comparison with the
            // four BMP files and the swatch would no longer be like for like.
            ready = ready && seed == 2;
        }
        if (ready) {
            // The name matters: EyeColorExportImportMagick asks for the project folder of "Eyes"
            // and writes its files there.
            eyes = new nPendra::cJQProjectEyeColor();
            eyes->SetName("Eyes");
            cKJAutoRefCount<cIQVTextureOverlayEntry> green;
            program.mPersist->GetResource(Key(nQVMKRCore::kTextureOverlayResourceType, nQVSampleGame::kCharacterGroup,
                                              59, 0),
                                          cIQVTextureOverlayEntry::kIID, green.AsPPVoidParam(), 0, nullptr);
            eyes->SetTemplate(green);
            eyes->SetSwatchKey(Key(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 59, 0));
            // Success is judged by the project having a template, which also covers a template
            // resource that could not be loaded.
            ready = eyes->Template() != nullptr;
        }
        Magick::InitializeMagick(nullptr);
        // Magick is held to one thread, so its figure does not depend on the number of cores.
        MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    }
    // The projects, the borrowed entries and the segment are let go by hand before Stop. Left to
    // the members' own destructors, they would be released only after the program had been
    // stopped.
    ~tBench() {
        overlay = nullptr;
        eyes = nullptr;
        family.clear();
        fixture = nullptr;
        program.Stop();
    }

    // 4,990 overlays of other families and one family of ten variants (one per age and gender, all of one
    // hair tone), written into a package of their own and entered in the catalog.
    bool MakeCatalog() {
        // Both template benchmarks call this, and only the first call builds anything. An existing
        // segment without an overlay means that the earlier attempt broke off, so it is reported
        // as a failure again.
        if (fixture != nullptr) {
            return overlay != nullptr;
        }
        const std::string folder = program.Layout().userDataDir + "BenchFamilies/";
        std::filesystem::create_directories(folder);
        if (!program.mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, fixture.AsPPVoidParam(), 1,
                                                     folder.c_str(), "Families", cIQVPersistSystem::kSegmentTypePackage,
                                                     true)) {
            return false;
        }
        const cQVLID hair(7, 7, 7, 7);
        const cQVLID target(0xFA, 0x10, 0, 0);
        // The fixed seed gives the same catalog in every run, so that figures can be compared
        // between runs.
        std::mt19937 random(5);
        Key templateKey(0, 0, 0, 0);
        for (uint32_t index = 0; index < kCatalogOverlays; ++index) {
            cKJAutoRefCount<cQVTextureOverlayEntry> entry(new cQVTextureOverlayEntry());
            // Members fall at index 0, 500, 1000 and so on up to 4500, so they are spread through
            // the catalog rather than bunched at one end. Index 1500 is slot 3 and takes
            // kVariants[3].
            const bool member = index % (kCatalogOverlays / 10) == 0;
            const size_t slot = index / (kCatalogOverlays / 10);
            const nPendra::cJQProjectTextureOverlay::tVariant variant =
                nPendra::cJQProjectTextureOverlay::kVariants[slot % 10];
            // The others get a single age bit from 0x01 to 0x10 and a gender mask from 1 to 3, so
            // they pass the same age and gender tests as the members and have to be told apart by
            // family.
            entry->SetAge(member ? variant.age : uint8_t(1u << (random() % 5)));
            entry->SetGender(member ? variant.gender : uint8_t(1 + random() % 3));
            entry->SetSpecies(1);
            // The first field, 0xFB against 0xFA, keeps the others out of the target family. They
            // share 400 families, about 12 overlays in each.
            entry->SetFamilyId(member ? target : cQVLID(0xFB, random() % 400, 0, 0));
            entry->SetHairTone(member ? hair : cQVLID(random() % 3, 0, 0, 0));
            // Instances count from 1 within a group of their own, so the keys are distinct.
            const Key key(nQVMKRCore::kTextureOverlayResourceType, kFixtureGroup, index + 1, 0);
            entry->SetKey(key);
            if (!program.mSkins->AddEntry(entry->AsIQVSkinEntryBase(), fixture)) {
                return false;
            }
            // The member with age 0x08 and gender 0x01 becomes the template. TemplateEntriesVector
            // depends on that age: it decides which ages need a further pass.
            if (member && variant.age == 0x08 && variant.gender == 0x01) {
                templateKey = key;
            }
        }
        // The plain loops' vector: every overlay the catalog answers for any age and gender.
        ivector<const cIQVTextureOverlayEntry*> all;
        program.mSkins->QueryTextureOverlays(&all, 0xFF, 0xFF, 0, nullptr, nullptr, nullptr, 0, 0);
        for (const cIQVTextureOverlayEntry* entry : all) {
            // The cast is there only to reach the base interface, from which nothing but values is
            // read.
            auto* base = const_cast<cIQVTextureOverlayEntry*>(entry)->AsIQVSkinEntryBase();
            family.push_back({base->Age(), base->Gender(), base->Species(), entry->FamilyId(), entry->HairTone(), entry});
        }
        cKJAutoRefCount<cIQVTextureOverlayEntry> templateEntry;
        program.mPersist->GetResource(templateKey, cIQVTextureOverlayEntry::kIID, templateEntry.AsPPVoidParam(), 0,
                                      nullptr);
        overlay = new nPendra::cJQProjectTextureOverlay();
        overlay->SetTemplate(templateEntry);
        // A gender mask of 3 has both bits set, so this confirms that the project found both
        // members of the adult and the elder pair before anything is timed.
        return overlay->Template() != nullptr && overlay->AdultGender() == 3 && overlay->ElderGender() == 3;
    }

    // Declared first and therefore destroyed last, after the references below have been released.
    nJQSkinTest::SkinProjectProgram program;
    cKJAutoRefCount<cIVXPersistResourceFactory> found;
    cKJAutoRefCount<cVXPixovFactory> swatchFactory;
    cKJAutoRefCount<nPendra::cJQProjectEyeColor> eyes;
    cKJAutoRefCount<cIVXPersistDBSegment> fixture;
    cKJAutoRefCount<nPendra::cJQProjectTextureOverlay> overlay;
    std::vector<tOverlay> family;
    bool ready = false;
};

tBench& Bench() {
    // Built on the first call from a benchmark, so a run whose filter selects none of them does
    // not start the program.
    static tBench bench;
    return bench;
}

void EyeColorExportImportOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    for (auto _ : state) {
        if (bench.eyes->Export() == 100) {
            bench.eyes->Export();
        }
        // RunJob takes a plain pointer to match the member function's class, hence operator->().
        // Import runs only after a complete Export, as it reads the files that Export has written.
        if (!RunJob(bench.eyes.operator->(), &nPendra::cJQProjectEyeColor::Export) ||
            !RunJob(bench.eyes.operator->(), &nPendra::cJQProjectEyeColor::Import)) {
            state.SkipWithError("export or import failed");
            break;
        }
    }
}

void EyeColorExportImportMagick(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the program did not start");
        return;
    }
    const std::string folder = bench.program.ProjectFolder("Eyes");
    std::filesystem::create_directories(folder);
    struct tFile {
        const char* stem;
        uint32_t side;
        bool alpha;
    };
    // Four textures of full size and a 16 x 16 swatch. The alpha flag marks the files from which a
    // single channel is read back.
    const tFile files[] = {{"base", kSide, false}, {"base_alpha", kSide, true}, {"mask", kSide, false},
                           {"mask_alpha", kSide, true}, {"swatch", 16, false}};
    std::vector<std::vector<uint32_t>> pixels;
    for (uint32_t seed = 0; seed < 5; ++seed) {
        std::vector<uint32_t> words = vx::bench::ProjectPicture(seed + 1);
        for (uint32_t& word : words) {
            // On a little-endian machine the top byte of the word is the fourth byte in memory,
            // which is the A of the "BGRA" map below. Setting it makes each pixel opaque.
            word |= 0xFF000000;
        }
        pixels.push_back(std::move(words));
    }
    // Sized for the largest read, four bytes for each pixel of a full texture, and reused for the
    // smaller ones.
    std::vector<uint8_t> read(size_t{kSide} * kSide * 4);
    for (auto _ : state) {
        for (size_t i = 0; i < std::size(files); ++i) {
            Magick::Image image(files[i].side, files[i].side, "BGRA", Magick::CharPixel, pixels[i].data());
            // Dropping the alpha channel and asking for true colour makes Magick write plain
            // 24-bit pixels, and the BMP3 prefix fixes the version of the header.
            image.matte(false);
            image.type(Magick::TrueColorType);
            // The .magick.bmp ending keeps these files apart from the ones the project exports
            // into the same folder.
            image.write(std::string("BMP3:") + folder + files[i].stem + ".magick.bmp");
        }
        for (const tFile& file : files) {
            Magick::Image image(folder + file.stem + ".magick.bmp");
            // This overload of write copies pixels into memory and touches no file. Alpha pictures
            // need one channel only, so they fill a quarter of the buffer.
            image.write(0, 0, file.side, file.side, file.alpha ? "B" : "BGRA", Magick::CharPixel, read.data());
            benchmark::DoNotOptimize(read.data());
        }
    }
}

void TemplateEntriesOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready || !bench.MakeCatalog()) {
        state.SkipWithError("the catalog could not be made");
        return;
    }
    for (auto _ : state) {
        bench.overlay->GetTemplateEntries();
        benchmark::DoNotOptimize(bench.overlay->Variant(0));
    }
}

// The same work over the vector: the family's members, each age's hair tone (by a further pass for the
// ages the template does not serve) and the slots.
void TemplateEntriesVector(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready || !bench.MakeCatalog()) {
        state.SkipWithError("the catalog could not be made");
        return;
    }
    const cIQVTextureOverlayEntry* templateEntry = bench.overlay->Template();
    const cQVLID familyId = templateEntry->FamilyId();
    const cQVLID templateHair = templateEntry->HairTone();
    const uint8_t templateAge = const_cast<cIQVTextureOverlayEntry*>(templateEntry)->AsIQVSkinEntryBase()->Age();
    // The same filter as the catalog query, written as a plain scan: any shared age bit, any
    // gender, species 0 or 1, and the exact family. The output vector is cleared but keeps its
    // capacity, so later iterations do not allocate.
    auto query = [&](uint8_t age, std::vector<const tOverlay*>& out) {
        out.clear();
        for (const tOverlay& one : bench.family) {
            if ((one.age & age) != 0 && (one.gender & 0xFF) != 0 && (one.species == 0 || one.species == 1) &&
                one.family == familyId) {
                out.push_back(&one);
            }
        }
    };
    constexpr uint8_t kAges[] = {0x01, 0x02, 0x04, 0x08, 0x10};
    std::vector<const tOverlay*> members;
    std::vector<const tOverlay*> ofAge;
    for (auto _ : state) {
        std::array<const cIQVTextureOverlayEntry*, 10> slots{};
        std::array<uint32_t, 5> masks{};
        query(0xFF, members);
        std::array<cQVLID, 5> hair;
        for (size_t age = 0; age < 5; ++age) {
            // A template without a hair tone makes every age look for the empty one. Otherwise the
            // template's own age uses its tone, and each other age takes the tone of the first
            // member found for it. With a template of age 0x08 that is four further scans, five in
            // all per iteration.
            if (templateHair == cQVLID::EmptyId) {
                hair[age] = cQVLID::EmptyId;
            } else if ((templateAge & kAges[age]) == kAges[age]) {
                hair[age] = templateHair;
            } else {
                query(kAges[age], ofAge);
                hair[age] = ofAge.empty() ? cQVLID::EmptyId : ofAge.front()->hairTone;
            }
        }
        for (const tOverlay* one : members) {
            for (size_t age = 0; age < 5; ++age) {
                // A member counts for an age only if it also has the hair tone chosen for that
                // age.
                if ((one->age & kAges[age]) == 0 || one->hairTone != hair[age]) {
                    continue;
                }
                // Each age owns two slots: gender bit 1 goes to the odd one and bit 2 to the even
                // one. At age 0x08, index 3, these are slots 7 and 6. An overlay with both bits
                // fills both, and a later match replaces an earlier one.
                if ((one->gender & 1) != 0) {
                    slots[age * 2 + 1] = one->entry;
                    masks[age] |= 1;
                }
                if ((one->gender & 2) != 0) {
                    slots[age * 2] = one->entry;
                    masks[age] |= 2;
                }
            }
        }
        benchmark::DoNotOptimize(slots.data());
        benchmark::DoNotOptimize(masks.data());
    }
}

// The export pair spends much of its time on files, where CPU time would miss the waiting, so it
// is measured by the wall clock. The template pair works in memory and keeps the default CPU time.
BENCHMARK(EyeColorExportImportOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EyeColorExportImportMagick)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TemplateEntriesOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(TemplateEntriesVector)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
