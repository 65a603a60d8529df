// The hair preview's redraw of a page of eight thumbnails (the preview entries of the sample's family C-13
// as its import made them, shown twice over) on the screens' program host: the real UI controller as the
// main window on a windowed device, the sample installation, the project exported, edited and imported.
// Against the same eight GetImage, CenterBlt and ApplyAlphaMask calls made directly with the requests the
// redraw sent (goal: at least 0.8x). Both sides ask with refresh on, as the screen does, so every picture is
// rendered again. Needs a display and ImageMagick and Pillow: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/projects/JQProjectHair.h"
#include "app/projects/support/JQImageResample.h"
#include "app/screens/previews/JQUIPreviewHairPrj.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "family/charcore/skins/QVSkinEntry.h"

namespace {

using tEntries = std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>;

// The hair project whose preview list is its import's, twice.
class TwiceListedHair : public nPendra::cJQProjectHair {
public:
    void GetPreviewList(tEntries& out) override {
        cJQProjectHair::GetPreviewList(out);
        const tEntries once = out;
        out.insert(out.end(), once.begin(), once.end());
    }

protected:
    ~TwiceListedHair() override = default;
};

class HairBench : public nPendra::screenstest::PreviewHost {
public:
    using ScreenHost::Control;
    void TestBody() override {}
    bool Start() {
        SetUp();
        if (HasFailure()) {
            return false;
        }
        cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                      nQVMKRCore::cQVSkinCatalog::kServiceID>
            catalog;
        ivector<const nQVMKRCore::cIQVHairToneEntry*> found;
        catalog->QueryHairTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
        const cVXPersistResourceKey key(nQVMKRCore::kHairToneResourceType, nQVSampleGame::kCharacterGroup, 6,
                                        0);
        project = new TwiceListedHair();
        for (const nQVMKRCore::cIQVHairToneEntry* entry : found) {
            if (const_cast<nQVMKRCore::cIQVHairToneEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() == key) {
                project->SetTemplateTone(entry);
            }
        }
        project->SetAge(0x08);
        project->SetGender(0x01);
        project->SetTemplateFamilyId(cQVLID(0x7f00c001, 0, 0, 13));
        project->SetProjectType(0xCCAE1B57);
        if (ExportedProject(static_cast<TwiceListedHair*>(project), "BenchHair") == nullptr ||
            Hair() == nullptr) {
            return false;
        }
        EditFolder(ProjectsFolder() + "BenchHair/");
        if (HasFailure() || !Press(nPendra::cJQUIPreviewPrj::kImportButtonID) || Hair() == nullptr) {
            return false;
        }
        return Hair()->PreviewList().size() >= 8 && Hair()->PageSize() >= 8;
    }
    nPendra::cJQUIPreviewHairPrj* Hair() { return dynamic_cast<nPendra::cJQUIPreviewHairPrj*>(Screen()); }
    nPendra::screenstest::ScreenController& Controller() { return *controller; }

    cKJAutoRefCount<TwiceListedHair> project;
};

HairBench* Bench() {
    static HairBench* sBench = [] {
        auto* bench = new HairBench();
        return bench->Start() ? bench : nullptr;
    }();
    return sBench;
}

void BM_HairPageRedraw(benchmark::State& state) {
    HairBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("the program or the hair project did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        bench->Hair()->UpdateThumbnails();
        bench->Controller().imageRequests.clear();
    }
}

// The eight calls a page makes, with the redraw's own requests and each cell's mask image.
void BM_HairPageRedraw_DirectCalls(benchmark::State& state) {
    HairBench* bench = Bench();
    if (bench == nullptr) {
        state.SkipWithError("the program or the hair project did not start: run under xvfb-run -a");
        return;
    }
    bench->Controller().imageRequests.clear();
    bench->Hair()->UpdateThumbnails();
    const std::vector<nPendra::cJQImageGenData> requests = bench->Controller().imageRequests;
    std::vector<cKJAutoRefCount<cIVXBuffer>> masks;
    for (uint32_t index = 0; index < requests.size(); ++index) {
        cIVXWin* cell =
            bench->Control(nPendra::cJQUIPreviewHairPrj::kFirstThumbnailID + index)->GetParentWin();
        cKJAutoRefCount<cIVXWinBMP> mask;
        cKJAutoRefCount<cIVXBuffer> image;
        if (cell->GetChildAsRecursive(3, cIVXWinBMP::kIID, mask.AsPPVoidParam())) {
            mask->GetBMP(cIVXBuffer::kIID, image.AsPPVoidParam());
        }
        masks.push_back(image);
    }
    if (requests.size() != 8) {
        state.SkipWithError("the page did not ask for eight pictures");
        return;
    }
    for (auto _ : state) {
        for (size_t index = 0; index < requests.size(); ++index) {
            nPendra::cJQImageGenData request = requests[index];
            cKJAutoRefCount<cIVXBuffer> picture;
            bench->Controller().cJQUIController::GetImage(request, true, picture.AsPPTypeParam(), 0);
            cKJAutoRefCount<cIVXBuffer> fitted;
            if (picture != nullptr && masks[index] != nullptr &&
                nPendra::CenterBlt(picture, masks[index]->Width(), masks[index]->Height(), cIVXBuffer::kIID,
                                   fitted.AsPPVoidParam())) {
                nPendra::ApplyAlphaMask(masks[index], fitted);
            }
            benchmark::DoNotOptimize(fitted.operator cIVXBuffer*());
        }
    }
}

} // namespace

BENCHMARK(BM_HairPageRedraw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HairPageRedraw_DirectCalls)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
