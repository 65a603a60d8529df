// The swatch panels' page over the sample screen (the editor initialised on a windowed device of the Direct3D
// emulation with the sample installation, its editor content and UI package): UpdateThumbnails of a 48-cell
// page of swatches (a grid of 8 x 6 picker cells, each swatch the built-in tone image fitted to the cell's
// mask), against the same Resample, ApplyAlphaMask and SetBMP calls made directly on the 48 cells (the
// bound). And GetEntries of the eye-colour panel over 2,000 colours in 20 bins, resources warm, against the
// listing's tests in a plain loop over a vector of those entries. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/JQUICreateKivoTaskSwatch.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "app/projects/support/JQImageResample.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/common/QVPersistSystem.h"
#include "restypes/VXPersistBufferResource.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

constexpr uint32_t kCells = 48;
const cVXPersistResourceKey kSwatch(nQVSampleGame::kBuiltInSwatchType, nQVSampleGame::kBuiltInSwatchGroup,
                                    nQVSampleGame::kBuiltInSwatches[0], 0);

// 48 colours, each shown with the first built-in tone's swatch.
class PagePanel final : public nPendra::cJQSwatchPanel {
public:
    PagePanel()
        : cJQSwatchPanel(nPendra::tTaskPanelLayout{0x4403, 0x4401, 0x4402, 0x4404, 0x4405, 0xEECA0013, 0,
                                                   false, true}) {}
    void ListEntries() override {
        for (uint32_t index = 0; index < kCells; ++index) {
            Append(this, cQVLID(0x7E5C0000, 0, 0, index), cVXPersistResourceKey(1, 2, index + 1, 0), kSwatch,
                   nullptr);
        }
    }

protected:
    uint32_t OwnIID() const override { return 0; }
    cQVLID CharacterColour() const override { return cQVLID::EmptyId; }
    bool CurrentGives(nPendra::cIJQUndoable*, const cQVLID&) const override { return false; }
    nPendra::cIJQUndoable* MakeAction(const cQVLID&, const cQVLID&) const override { return nullptr; }
    bool FindReplacement(const cQVLID&, cQVLID&) const override { return false; }
    void Replace(nPendra::cIJQUICreateKivo*, const cQVLID&, const cQVLID&) const override {}
    std::span<const uint32_t> DeletedTypes() const override { return {}; }
};

struct tPage {
    nJQEditorTest::EditorProgram* program = nullptr;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor;
    cKJAutoRefCount<PagePanel> panel;
};

tPage* Page() {
    static tPage* sPage = [] {
        auto* page = new tPage();
        page->program = new nJQEditorTest::EditorProgram();
        if (!page->program->Start()) {
            std::fprintf(stderr, "the editor's program did not start: %s\n",
                         page->program->FailureReason().c_str());
            return static_cast<tPage*>(nullptr);
        }
        page->program->Controller().NewPreview(8, 1);
        page->editor = new nPendra::cJQUICreateKivo();
        page->editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                              int32_t(nJQEditorTest::EditorProgram::kHeight));
        page->program->Main()->ChildAdd(page->editor);
        // 8 columns and 6 rows of the 80 x 96 picker cells.
        page->editor->GetChildWindowFromIDRecursive(0x4403)->SetArea(8, 8, 8 + 8 * 80, 8 + 6 * 96);
        page->panel = new PagePanel();
        page->panel->Init(page->editor);
        if (page->panel->PageSize() != kCells) {
            std::fprintf(stderr, "the page has %u cells\n", page->panel->PageSize());
            return static_cast<tPage*>(nullptr);
        }
        return page;
    }();
    if (sPage != nullptr) {
        sPage->program->Resume();
    }
    return sPage;
}

void BM_SwatchPageUpdate(benchmark::State& state) {
    tPage* page = Page();
    if (page == nullptr) {
        state.SkipWithError("the page was not made");
        return;
    }
    for (auto _ : state) {
        page->panel->UpdateThumbnails();
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_SwatchPageUpdate)->Unit(benchmark::kMillisecond);

// The bound: each cell's swatch resampled to its mask, masked and set, from the image loaded once.
void BM_SwatchCallsDirect(benchmark::State& state) {
    tPage* page = Page();
    if (page == nullptr) {
        state.SkipWithError("the page was not made");
        return;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> image;
    cKJAutoRefCount<cIVXBuffer> source;
    if (!QV::PersistSystem()->GetResource(kSwatch, cIVXPersistBufferResource::kIID, image.AsPPVoidParam(), 0,
                                          nullptr) ||
        image == nullptr) {
        state.SkipWithError("the swatch did not load");
        return;
    }
    *source.AsPPTypeParam() = image->GetBuffer();
    struct tCell {
        cKJAutoRefCount<cIVXBuffer> mask;
        cKJAutoRefCount<cIVXWinBMP> swatch;
    };
    std::vector<tCell> cells;
    for (const cKJAutoRefCount<cIVXWin>& button : page->panel->CellButtons()) {
        tCell cell;
        cKJAutoRefCount<cIVXWinBMP> mask;
        button->GetParentWin()->GetChildAsRecursive(4, cIVXWinBMP::kIID, mask.AsPPVoidParam());
        button->GetParentWin()->GetChildAsRecursive(3, cIVXWinBMP::kIID, cell.swatch.AsPPVoidParam());
        if (mask == nullptr || cell.swatch == nullptr ||
            !mask->GetBMP(cIVXBuffer::kIID, cell.mask.AsPPVoidParam())) {
            state.SkipWithError("a cell has no mask");
            return;
        }
        cells.push_back(cell);
    }
    for (auto _ : state) {
        for (tCell& cell : cells) {
            cKJAutoRefCount<cIVXBuffer> resampled;
            nPendra::Resample(source, cell.mask->Width(), cell.mask->Height(), cIVXBuffer::kIID,
                              resampled.AsPPVoidParam(), true);
            nPendra::ApplyAlphaMask(cell.mask, resampled);
            cell.swatch->SetBMP(resampled);
        }
    }
    state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_SwatchCallsDirect)->Unit(benchmark::kMillisecond);

constexpr uint32_t kEyeColors = 2000;
constexpr uint32_t kEyeBins = 20;

// The eye-colour panel over 2,000 more colours in 20 more bins (a package opened beside the sample's), its
// listing done once so that the resources and the kept fragment lists are warm.
struct tEyeList {
    std::unique_ptr<nJQEditorTest::PanelController> controller;
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    cKJAutoRefCount<nPendra::cJQUICreateKivoTaskEyeColor> panel;
};

tEyeList* EyeList() {
    static tEyeList* sList = [] {
        tPage* page = Page();
        if (page == nullptr) {
            return static_cast<tEyeList*>(nullptr);
        }
        auto* list = new tEyeList();
        const std::string folder = page->program->Layout().userDataDir + "Downloads/";
        cIQVPersistSystem* persist = QV::PersistSystem();
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
        KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                           nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
        if (!nQVSampleGame::WriteEyeColorPackage(folder + "BenchEyes.package", kEyeColors, kEyeBins) ||
            persist == nullptr || bins == nullptr ||
            !persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, list->package.AsPPVoidParam(), 1,
                                            folder.c_str(), "BenchEyes",
                                            cIQVPersistSystem::kSegmentTypePackage, true) ||
            list->package == nullptr) {
            std::fprintf(stderr, "the eye colours were not written\n");
            return static_cast<tEyeList*>(nullptr);
        }
        bins->RemoveAllBins();
        list->controller = std::make_unique<nJQEditorTest::PanelController>(page->program->Controller());
        page->program->App().mController = list->controller.get();
        list->panel = new nPendra::cJQUICreateKivoTaskEyeColor();
        list->panel->Init(page->editor);
        if (list->panel->Entries().size() < kEyeColors) {
            std::fprintf(stderr, "%zu eye colours listed\n", list->panel->Entries().size());
            return static_cast<tEyeList*>(nullptr);
        }
        return list;
    }();
    return sList;
}

void BM_EyeColorListing(benchmark::State& state) {
    tEyeList* list = EyeList();
    if (list == nullptr) {
        state.SkipWithError("the eye colours were not listed");
        return;
    }
    for (auto _ : state) {
        list->panel->GetEntries();
    }
    state.SetItemsProcessed(state.iterations() * list->panel->Entries().size());
}
BENCHMARK(BM_EyeColorListing)->Unit(benchmark::kMillisecond);

// The bound: the listing's tests (a texture overlay, sub-type 3, the tone, not listed yet) over a vector of
// the same entries, appending what passes.
void BM_EyeColorTestsPlainLoop(benchmark::State& state) {
    tEyeList* list = EyeList();
    if (list == nullptr) {
        state.SkipWithError("the eye colours were not listed");
        return;
    }
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>> entries;
    for (const nPendra::cJQSwatchPanel::tSwatch& swatch : list->panel->Entries()) {
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> entry;
        swatch.entry->QueryInterface(nQVMKRCore::cIQVTextureOverlayEntry::kIID, entry.AsPPVoidParam());
        entries.push_back(entry);
    }
    const cQVLID skin = Page()->program->Controller().GetPreviewKivo()->SkinColor();
    for (auto _ : state) {
        std::set<cVXPersistResourceKey> listed;
        std::vector<nQVMKRCore::cIQVTextureOverlayEntry*> shown;
        for (nQVMKRCore::cIQVTextureOverlayEntry* entry : entries) {
            if (entry == nullptr || uint32_t(entry->SubType()) != 3 ||
                (!(entry->SkinTone() == cQVLID::EmptyId) && !(entry->SkinTone() == skin))) {
                continue;
            }
            if (listed.insert(entry->AsIQVSkinEntryBase()->GetKey()).second) {
                shown.push_back(entry);
            }
        }
        benchmark::DoNotOptimize(shown.data());
    }
    state.SetItemsProcessed(state.iterations() * entries.size());
}
BENCHMARK(BM_EyeColorTestsPlainLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
