// Morphery's window-control set-up on the sample installation: SetupWindowControlManager (the fonts of
// "Res/UI/Fonts/" added, the seven styles of its style file made and registered, the colours, texts and
// the three system bitmaps from the UI-text package) on a new font system each time, against the bound,
// adding the same folder to a new font system and acquiring the same seven fonts alone.
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/application/JQAppFW.h"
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

// The application with its game-data folder in the benchmark's home.
class BenchApp : public nPendra::cJQAppFW {
public:
    explicit BenchApp(std::string folder) : cJQAppFW(kServiceID, ""), mFolder(std::move(folder)) {}

protected:
    void directory_accessor_set_base_dirs() override {
        mAppDir = mFolder;
        mGameDataDir = mFolder;
        mViewerDataDir = mFolder;
        mAppDataDir = mFolder;
    }

private:
    std::string mFolder;
};

struct Sample {
    Sample() {
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetPixovCOMDllDirector());
        ok = framework.COM().RealInit();
        layout = nQVSampleGame::MakeLayout(home.Path() + "/Game", home.Path() + "/Documents");
        ok = ok && nQVSampleGame::WriteApplicationData(layout);
        ok = ok && screen->Init(4, 4, {cVXBufferColorType::kColorTypeRGB565, 16});
        graphics->SetActiveDrawBuffer(screen);
        framework.AddSystemService(graphics);
        framework.AddSystemService(resources);
        framework.AddSystemService(controls);
        ok = ok && controls->Init() && package->Init() &&
             package->SetPath(cKJString((layout.gameDataDir + kUITextPackage).c_str())) &&
             package->Open(true, false) && resources->RegisterDBSegment(package);
        app = std::make_unique<BenchApp>(layout.gameDataDir);
        app->directory_accessor_setup();
        KJ::ResetServiceCaches();
    }
    vx::testing::TempHome home;
    nQVSampleGame::tLayout layout;
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<vx::testing::FakeGraphicSystem> graphics{new vx::testing::FakeGraphicSystem()};
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXWinCtrlMgr> controls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXDBSegmentPackedFile> package{new cVXDBSegmentPackedFile()};
    cKJAutoRefCount<cVXBuffer> screen{new cVXBuffer()};
    std::unique_ptr<BenchApp> app;
    bool ok = true;
};

Sample& TheSample() {
    static auto* sample = new Sample();
    return *sample;
}

// A new font system as the framework's, for one run.
class FreshFonts {
public:
    explicit FreshFonts(Sample& sample) : mSample(sample) {
        mFonts->Init();
        mSample.framework.AddSystemService(mFonts);
        KJ::ResetServiceCaches();
    }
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
            FreshFonts fonts(sample);
            state.ResumeTiming();
            sample.app->SetupWindowControlManager();
            state.PauseTiming();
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
    const Face faces[] = {{"DejaVu Sans", 11, 0}, {"DejaVu Sans", 11, 1}, {"DejaVu Sans", 10, 0},
                          {"DejaVu Sans", 11, 1}, {"VN Password", 12, 0}, {"DejaVu Sans Mono", 10, 0},
                          {"DejaVu Sans", 9, 0}};
    for (auto _ : state) {
        state.PauseTiming();
        {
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
                font->Release();
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_SetupWindowControlManager)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddFolderAndFontAcquire)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
