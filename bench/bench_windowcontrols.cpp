// Morphery's window-control set-up on the sample installation: SetupWindowControlManager (the fonts of
// "Res/UI/Fonts/" added, the seven styles of its style file made and registered, the colours, texts and
// the three system bitmaps from the UI-text package) on a new font system each time, against the bound,
// adding the same folder to a new font system and acquiring the same seven fonts alone.
//
// And the packed-resource script source: LoadResource of 1,000 records of 4 KiB each through the resource
// manager (key from the path, open, size, read into a buffer with one zero byte added, close) against the
// bound, read(2) of the same 4 MiB from one file in 4 KiB pieces. Everything lives in a temporary home.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/core/application/JQAppFW.h"
#include "app/core/application/JQPackedResourceParserSource.h"
#include "app/core/tools/QVSampleUIData.h"
#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "imagelib/VXPixovCOMDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXFakeGraphicSystem.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"

namespace {

using namespace nQVSampleGame::nUIData;

constexpr uint32_t kRecords = 1000;
// The size of one record and also of one read in BM_ReadFromOneFile. A full pass over all records
// is 1000 * 4096 = 4096000 bytes.
constexpr size_t kRecordSize = 4096;

// The application with its game-data folder in the benchmark's home.
class BenchApp : public nPendra::cJQAppFW {
public:
    explicit BenchApp(std::string folder) : cJQAppFW(kServiceID, ""), mFolder(std::move(folder)) {}

protected:
    // Points all four directories at the one folder given to the constructor, so the application
    // looks for its files in the generated sample.
    void directory_accessor_set_base_dirs() override {
        mAppDir = mFolder;
        mGameDataDir = mFolder;
        mViewerDataDir = mFolder;
        mAppDataDir = mFolder;
    }

private:
    std::string mFolder;
};

// Holds what all four benchmarks share: the sample files, the fake framework with its services,
// the open packages and the application. The constructor builds them in order of dependence and
// gathers the outcome in ok, which every benchmark tests before it starts its loop.
struct Sample {
    Sample() {
        // Both directors are chained before RealInit is called on the COM object.
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetPixovCOMDllDirector());
        ok = framework.COM().RealInit();
        layout = nQVSampleGame::MakeLayout(home.Path() + "/Game", home.Path() + "/Documents");
        // The files must be written before the UI-text package is opened below, since its path
        // lies in this layout.
        ok = ok && nQVSampleGame::WriteApplicationData(layout);
        // A buffer of only 4 by 4 pixels is enough, as the benchmarks here measure loading and
        // draw no frames.
        ok = ok && screen->Init(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16});
        graphics->SetActiveDrawBuffer(screen);
        framework.AddSystemService(graphics);
        framework.AddSystemService(resources);
        framework.AddSystemService(controls);
        // The order matters, and && stops at the first failure: a package is initialised, given
        // its path and opened before it is registered with the resource manager.
        ok = ok && controls->Init() && package->Init() &&
             package->SetPath(cKJString((layout.gameDataDir + kUITextPackage).c_str())) &&
             package->Open(true, false) && resources->RegisterDBSegment(package);
        // Skipped if anything failed before. It registers a second package with the same resource
        // manager.
        ok = ok && WriteScripts();
        app = std::make_unique<BenchApp>(layout.gameDataDir);
        app->directory_accessor_setup();
        // Done after the services have been added, so that getters which cached an earlier answer
        // look them up again.
        KJ::ResetServiceCaches();
    }
    // The scripts' package, and the same bytes in one flat file.
    bool WriteScripts() {
        const std::string path = home.Path() + "/Scripts.package";
        // A separate object from the scripts member: this one writes the package and is shut down,
        // then scripts opens the finished file for reading.
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        bool written = writer->Init() && writer->SetPath(cKJString(path.c_str())) && writer->Open(true, true);
        FILE* flat = std::fopen(FlatPath().c_str(), "wb");
        written = written && flat != nullptr;
        std::vector<char> bytes(kRecordSize);
        // The first record that fails ends the loop, because written is part of the condition.
        for (uint32_t i = 0; written && i < kRecords; ++i) {
            for (size_t k = 0; k < kRecordSize; ++k) {
                // Fills with letters, shifted by one from record to record: record 0 begins with
                // "a", record 1 with "b", and record 26 with "a" again.
                bytes[k] = char('a' + (i + k) % 26);
            }
            char name[64];
            // Four digits with leading zeros, so i = 7 gives "packed:/scripts/script0007.txt". The
            // longest name stays well below 64 characters.
            std::snprintf(name, sizeof name, "packed:/scripts/script%04u.txt", i);
            scriptPaths.emplace_back(name);
            cVXPersistResourceKey key;
            // The key is derived from the same path that is later handed to LoadResource, which is
            // how the record is found again. Each record also goes to the flat file, so both hold
            // the same bytes in the same order.
            written = nPendra::cPackedResourceParserSource::KeyFromPath(name, key) &&
                      writer->WriteRecord(key, bytes.data(), uint32_t(bytes.size())) &&
                      std::fwrite(bytes.data(), 1, bytes.size(), flat) == bytes.size();
        }
        // Close stands on the left of && so that it runs even when writing has failed.
        written = writer->Close() && written;
        writer->Shutdown();
        // The flat file is closed whenever it was opened, whatever happened to the records. fclose
        // flushes, so a result other than 0 means bytes were lost and counts as a failure.
        written = flat != nullptr && std::fclose(flat) == 0 && written;
        return written && scripts->Init() && scripts->SetPath(cKJString(path.c_str())) &&
               scripts->Open(true, false) && resources->RegisterDBSegment(scripts);
    }
    std::string FlatPath() const { return home.Path() + "/Scripts.bin"; }

    vx::testing::TempHome home;
    nQVSampleGame::tLayout layout;
    std::vector<std::string> scriptPaths;
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<vx::testing::FakeGraphicSystem> graphics{new vx::testing::FakeGraphicSystem()};
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXWinCtrlMgr> controls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXDBSegmentPackedFile> package{new cVXDBSegmentPackedFile()};
    cKJAutoRefCount<cVXDBSegmentPackedFile> scripts{new cVXDBSegmentPackedFile()};
    cKJAutoRefCount<cVXBuffer> screen{new cVXBuffer()};
    std::unique_ptr<BenchApp> app;
    // Initialised before the constructor body runs, which then replaces it with the result of
    // RealInit.
    bool ok = true;
};

Sample& TheSample() {
    // Built on the first call and never deleted, so the services outlive every benchmark. A failed
    // set-up is not tried again: later callers find the same ok == false.
    static auto* sample = new Sample();
    return *sample;
}

// A new font system as the framework's, for one run.
class FreshFonts {
public:
    // mFonts is already made when this body runs. It is initialised first, then added as a
    // service, and the caches are reset last so that the getters find this font system and not the
    // one before it.
    explicit FreshFonts(Sample& sample) : mSample(sample) {
        mFonts->Init();
        mSample.framework.AddSystemService(mFonts);
        KJ::ResetServiceCaches();
    }
    // Undoes the constructor in reverse. The control manager outlives this object, so its entries
    // for the style fonts are cleared first; otherwise it would keep fonts of a font system that
    // is about to shut down.
    ~FreshFonts() {
        for (const tFontStyle& style : kFontStyles) {
            mSample.controls->SetSystemFont(style.id, nullptr);
        }
        mSample.framework.RemoveSystemService(mFonts);
        mFonts->Shutdown();
        KJ::ResetServiceCaches();
    }
    cVXFontSys* Fonts() { return mFonts; }

private:
    Sample& mSample;
    cKJAutoRefCount<cVXFontSys> mFonts{new cVXFontSys()};
};

void BM_SetupWindowControlManager(benchmark::State& state) {
    Sample& sample = TheSample();
    if (!sample.ok) {
        state.SkipWithError("the sample did not set up");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        {
            // The inner block sets the lifetime: the object is made after PauseTiming and
            // destroyed at the closing brace before the last ResumeTiming, so neither end is
            // measured.
            FreshFonts fonts(sample);
            state.ResumeTiming();
            sample.app->SetupWindowControlManager();
            state.PauseTiming();
            // A spot check on the first style and one bitmap, made while the clock is stopped, so
            // that a set-up that loaded nothing is not reported as a fast one.
            if (sample.controls->SystemFont(kFontStyles[0].id) == nullptr ||
                sample.controls->SystemBMP(0xE2B14588) == nullptr) {
                state.SkipWithError("a style or bitmap is missing");
                return;
            }
        }
        state.ResumeTiming();
    }
}

void BM_AddFolderAndFontAcquire(benchmark::State& state) {
    Sample& sample = TheSample();
    if (!sample.ok) {
        state.SkipWithError("the sample did not set up");
        return;
    }
    const cKJString folder((sample.layout.gameDataDir + kFontFolder).c_str());
    struct Face {
        const char* name;
        uint32_t size;
        uint32_t style;
    };
    // The second and fourth entries are the same on purpose of the count: seven acquires are made,
    // as many as there are styles, and a repeated face is asked for twice.
    const Face faces[] = {{"DejaVu Sans", 11, 0}, {"DejaVu Sans", 11, 1}, {"DejaVu Sans", 10, 0},
                          {"DejaVu Sans", 11, 1}, {"VN Password", 12, 0}, {"DejaVu Sans Mono", 10, 0},
                          {"DejaVu Sans", 9, 0}};
    for (auto _ : state) {
        state.PauseTiming();
        {
            // Every pass needs an empty font system, or the folder's fonts would already be there
            // from the pass before.
            FreshFonts fonts(sample);
            state.ResumeTiming();
            fonts.Fonts()->AddAllFontsFromDirectory(folder);
            for (const Face& face : faces) {
                cIVXFont* font =
                    fonts.Fonts()->FontAcquire(cKJString(face.name), 0, face.size, face.style, true);
                if (font == nullptr) {
                    state.SkipWithError("no font");
                    return;
                }
                // Gives back the reference from FontAcquire, which must happen before the font
                // system is shut down at the end of the block.
                font->Release();
            }
            // Stops the clock before the closing brace destroys the font system.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

void BM_PackedSourceLoadResource(benchmark::State& state) {
    Sample& sample = TheSample();
    if (!sample.ok) {
        state.SkipWithError("the sample did not set up");
        return;
    }
    cKJAutoRefCount<nPendra::cPackedResourceParserSource> source(new nPendra::cPackedResourceParserSource());
    // One buffer serves all loads, so its memory can be reused from one record to the next.
    ivector<char> bytes;
    size_t total = 0;
    for (auto _ : state) {
        for (const std::string& path : sample.scriptPaths) {
            if (!source->LoadResource(path.c_str(), bytes)) {
                state.SkipWithError("a record did not load");
                return;
            }
            // Only keeps the loads from being optimised away. The reported rate uses kRecordSize
            // instead, so an added zero byte does not raise it.
            total += bytes.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRecords * kRecordSize);
}

// The bound: the same bytes read from one file in record-sized pieces, without opening anything per piece.
void BM_ReadFromOneFile(benchmark::State& state) {
    Sample& sample = TheSample();
    if (!sample.ok) {
        state.SkipWithError("the sample did not set up");
        return;
    }
    // Opened once for the whole run; each pass goes back to the start of the file before reading.
    const int file = ::open(sample.FlatPath().c_str(), O_RDONLY);
    // One byte longer than a record, the size a loaded script has with its zero byte, though each
    // read asks for kRecordSize bytes only.
    std::vector<char> bytes(kRecordSize + 1);
    size_t total = 0;
    for (auto _ : state) {
        ::lseek(file, 0, SEEK_SET);
        for (uint32_t i = 0; i < kRecords; ++i) {
            total += size_t(::read(file, bytes.data(), kRecordSize));
        }
    }
    ::close(file);
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRecords * kRecordSize);
}

BENCHMARK(BM_SetupWindowControlManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFolderAndFontAcquire)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackedSourceLoadResource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromOneFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
