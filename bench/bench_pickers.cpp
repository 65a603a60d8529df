// The full-face picker's listing over the sample screen (the picker initialised on a windowed device of the
// Direct3D emulation with the sample installation, its character data and UI package, and a package of
// 2,000 more make-up overlays in a cosmetics bin): GetEntries of tab 0x4234 with the resources warm, against
// the listing's six tests in a plain loop over a vector of those entries (the bound). And the decoding of
// a cached thumbnail (the image-generation cache's JPEG with its alpha segments) against libjpeg-turbo
// decoding the same bytes from memory into RGB rows. And one page of the picker (UpdateThumbnails and the
// paints that serve a thumbnail) from those items with every thumbnail a cache hit that decodes its stored
// picture. The eye-colour picker's page over 2,000 more colours (ScrollRight and UpdateThumbnails, icons
// warm) against the same cells' Resample and ApplyAlphaMask done bare; its page of colours with icons of
// their own, every icon cold (read from its package and decoded from BMP), against the same pixels decoded
// from PNG files in memory by libpng, resampled and masked alike; and the make-up picker's GetEntries
// over 2,000 more blushes against its tests in a plain loop. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/core/tests/JQUIControllerStandIn.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/pickers/JQUISelectEyeColorPrjItem.h"
#include "app/pickers/JQUISelectFullFacePrjItem.h"
#include "app/pickers/JQUISelectMakeupPrjItem.h"
#include "app/projects/support/JQImageResample.h"
#include "restypes/VXPersistBufferResource.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSamplePickerContent.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVThumbnail.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace {

constexpr uint32_t kExtraOverlays = 2000;
constexpr uint32_t kFirstOverlay = 0x70000;
constexpr uint32_t kFirstEyeColor = 0x80000;
constexpr uint32_t kFirstBlush = 0x90000;
// Eye colours with an icon each, for the page of cold icons.
constexpr uint32_t kFirstIconedEyeColor = 0xA0000;
constexpr uint32_t kIconedEyeColors = 128;

struct tListing {
    nJQEditorTest::EditorProgram* program = nullptr;
    cKJAutoRefCount<nPendra::cJQUISelectFullFacePrjItem> picker;
};

bool Register(const std::string& path, uint32_t segmentId) {
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
    KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                       nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    if (bins == nullptr || !package->Init() || !package->SetPath(cKJString(path.c_str())) ||
        !package->Open(true, false)) {
        return false;
    }
    // The catalogs tell segments apart by id.
    package->SetSegmentID(segmentId);
    return QV::PersistSystem()->AsIVXPersistResourceManager()->RegisterDBSegmentFront(package) &&
           bins->AddSegment(package->AsIVXPersistDBSegment()) && bins->ParseCatalog() > 0;
}

// The picker added to the program's screen at the screen's size, which runs its Init.
template <typename tPicker>
cKJAutoRefCount<tPicker> AddPicker(nJQEditorTest::EditorProgram& program, cKJAutoRefCount<tPicker> picker) {
    picker->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                    int32_t(nJQEditorTest::EditorProgram::kHeight));
    program.Main()->ChildAdd(picker);
    picker->Init();
    return picker;
}
template <typename tPicker> cKJAutoRefCount<tPicker> AddPicker(nJQEditorTest::EditorProgram& program) {
    return AddPicker(program, cKJAutoRefCount<tPicker>(new tPicker()));
}
void RemovePicker(nJQEditorTest::EditorProgram& program, nPendra::cJQPickerFrame* picker) {
    picker->Shutdown();
    program.Main()->ChildRemove(picker);
}
// The full-face picker of mode 21 (the make-up tab), not yet added.
cKJAutoRefCount<nPendra::cJQUISelectFullFacePrjItem> MakeUpTabPicker() {
    cKJAutoRefCount<nPendra::cJQUISelectFullFacePrjItem> picker(new nPendra::cJQUISelectFullFacePrjItem());
    picker->SetMode(21);
    return picker;
}

tListing* Listing() {
    static tListing* sListing = [] {
        auto* listing = new tListing();
        listing->program = new nJQEditorTest::EditorProgram();
        if (!listing->program->Start()) {
            std::fprintf(stderr, "the program did not start: %s\n",
                         listing->program->FailureReason().c_str());
            return static_cast<tListing*>(nullptr);
        }
        const std::string path = listing->program->Layout().userDataDir + "Downloads/BenchOverlays.package";
        const std::string eyes = listing->program->Layout().userDataDir + "Downloads/BenchEyes.package";
        const std::string blushes = listing->program->Layout().userDataDir + "Downloads/BenchBlushes.package";
        const std::string iconed =
            listing->program->Layout().userDataDir + "Downloads/BenchIconedEyes.package";
        const cVXPersistResourceKey icon(0x856DDBAC, 0x499DB772, 0xCA2A0240, 0);
        if (!nQVSampleGame::WriteFaceOverlayPackage(path, kFirstOverlay, kExtraOverlays, true) ||
            !Register(path, 0x7E5C1001) ||
            !nQVSampleGame::WriteFaceOverlayPackage(eyes, kFirstEyeColor, kExtraOverlays, false, 3, icon) ||
            !Register(eyes, 0x7E5C1002) ||
            !nQVSampleGame::WriteFaceOverlayPackage(blushes, kFirstBlush, kExtraOverlays, false, 6, icon) ||
            !Register(blushes, 0x7E5C1003) ||
            !nQVSampleGame::WriteFaceOverlayPackage(iconed, kFirstIconedEyeColor, kIconedEyeColors, false, 3,
                                                    {}, true) ||
            !Register(iconed, 0x7E5C1004)) {
            std::fprintf(stderr, "the overlays were not installed\n");
            return static_cast<tListing*>(nullptr);
        }
        listing->program->Controller().NewPreview(8, 1);
        listing->picker = AddPicker(*listing->program, MakeUpTabPicker());
        if (listing->picker->GetEntryCount() < kExtraOverlays) {
            std::fprintf(stderr, "the picker lists %zu entries\n", listing->picker->GetEntryCount());
            return static_cast<tListing*>(nullptr);
        }
        return listing;
    }();
    if (sListing != nullptr) {
        sListing->program->Resume();
    }
    return sListing;
}

void BM_FullFaceGetEntries(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    for (auto _ : state) {
        listing->picker->GetEntries();
        benchmark::DoNotOptimize(listing->picker->GetEntryCount());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(listing->picker->GetEntryCount()));
}
BENCHMARK(BM_FullFaceGetEntries)->Unit(benchmark::kMillisecond);

// A texture overlay of the cosmetics bins, loaded once for the bounds.
struct tItem {
    cVXPersistResourceKey key;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> overlay;
};

// Every texture overlay of the cosmetics bins' fragments, in bin and fragment order.
std::vector<tItem> CosmeticsOverlays() {
    std::vector<tItem> items;
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
    KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                       nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
    nQVMKRCore::tBinList sorted;
    bins->GetSortedBins(sorted, 16);
    for (const auto& bin : sorted) {
        nQVMKRCore::tFragmentList fragments;
        bins->GetSortedFragments(bin, fragments);
        for (const auto& fragment : fragments) {
            tItem item;
            item.key = fragment->ObjectKey();
            if (QV::PersistSystem()->GetResource(item.key, nQVMKRCore::cIQVTextureOverlayEntry::kIID,
                                                 item.overlay.AsPPVoidParam(), 0, nullptr) &&
                item.overlay != nullptr &&
                item.overlay->QueryInterface(nQVMKRCore::cIQVSkinEntryBase::kIID,
                                             item.entry.AsPPVoidParam())) {
                items.push_back(item);
            }
        }
    }
    return items;
}

// The bound: the same overlays, loaded once, put through the same six tests.
void BM_FullFaceEntryTestsBound(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    const std::vector<tItem> items = CosmeticsOverlays();
    const uint8_t age = 8;
    const uint8_t gender = 1;
    const cQVLID skin;
    const cQVLID hair(1, 0, 0, 0);
    std::vector<const tItem*> listed;
    for (auto _ : state) {
        listed.clear();
        std::unordered_set<uint64_t> seen;
        for (const tItem& item : items) {
            const uint8_t ages = item.entry->Age();
            const uint8_t genders = item.entry->Gender();
            const cQVLID& tone = item.overlay->SkinTone();
            const cQVLID& hairTone = item.overlay->HairTone();
            if ((ages == 0 || (ages & age) == age) && (genders == 0 || (genders & gender) == gender) &&
                item.overlay->SubType() == 1 && (tone == cQVLID::EmptyId || tone == skin) &&
                (hairTone == cQVLID::EmptyId || hairTone == hair) &&
                seen.insert(uint64_t(item.key.group) << 32 | item.key.instance).second) {
                listed.push_back(&item);
            }
        }
        benchmark::DoNotOptimize(listed.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(listed.size()));
}
BENCHMARK(BM_FullFaceEntryTestsBound)->Unit(benchmark::kMillisecond);

// A 128 x 128 thumbnail as the cache keeps it: a face-like gradient with a round alpha.
std::vector<uint8_t> ThumbnailBytes() {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    buffer->Init(128, 128, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888));
    buffer->Lock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
    for (int32_t y = 0; y < 128; ++y) {
        for (int32_t x = 0; x < 128; ++x) {
            const int32_t dx = x - 64;
            const int32_t dy = y - 64;
            const uint32_t alpha = dx * dx + dy * dy < 60 * 60 ? 0xFF : 0x00;
            buffer->SetPixel(x, y,
                             alpha << 24 | uint32_t(0xC0 + x / 4) << 16 | uint32_t(0x90 + y / 4) << 8 | 0x70);
        }
    }
    buffer->Unlock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    if (!nQVCommon::QVEncodeThumbnail(record, buffer)) {
        return {};
    }
    return record->GetBytes();
}

void BM_ThumbnailDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ThumbnailBytes();
    if (bytes.empty()) {
        state.SkipWithError("the thumbnail was not encoded");
        return;
    }
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    record->SetVoid(bytes.data(), uint32_t(bytes.size()));
    for (auto _ : state) {
        record->SeekAbsolute(0);
        cKJAutoRefCount<cVXBuffer> picture(new cVXBuffer());
        if (!nQVCommon::QVDecodeThumbnail(record, picture, 9)) {
            state.SkipWithError("the thumbnail was not decoded");
            return;
        }
        benchmark::DoNotOptimize(picture->Width());
    }
}
BENCHMARK(BM_ThumbnailDecode)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailDecode_LibjpegTurbo(benchmark::State& state) {
    const std::vector<uint8_t> bytes = ThumbnailBytes();
    if (bytes.empty()) {
        state.SkipWithError("the thumbnail was not encoded");
        return;
    }
    std::vector<uint8_t> pixels(128 * 128 * 3);
    for (auto _ : state) {
        jpeg_decompress_struct decompressor;
        jpeg_error_mgr error;
        decompressor.err = jpeg_std_error(&error);
        jpeg_create_decompress(&decompressor);
        jpeg_mem_src(&decompressor, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&decompressor, TRUE);
        jpeg_start_decompress(&decompressor);
        while (decompressor.output_scanline < decompressor.output_height) {
            JSAMPROW row =
                pixels.data() + size_t(decompressor.output_scanline) * decompressor.output_width * 3;
            jpeg_read_scanlines(&decompressor, &row, 1);
        }
        jpeg_finish_decompress(&decompressor);
        jpeg_destroy_decompress(&decompressor);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_ThumbnailDecode_LibjpegTurbo)->Unit(benchmark::kMicrosecond);

// The controller as the picker's page sees it with every thumbnail in the image-generation cache: a look-up
// that finds its entry decodes the stored picture (the cache's JPEG with its alpha) and answers false.
class CachedController final : public nPendra::testing::UIControllerStandInBase {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return preview; }
    bool GetImage(nPendra::cJQImageGenData&, bool, cIVXBuffer** out, uint32_t) override {
        ++looks;
        record->SeekAbsolute(0);
        cKJAutoRefCount<cVXBuffer> picture(new cVXBuffer());
        if (out != nullptr && nQVCommon::QVDecodeThumbnail(record, picture, 9)) {
            ++decoded;
            picture->AddRef();
            *out = picture;
        }
        return false;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = nullptr;
    std::size_t looks = 0;
    std::size_t decoded = 0;
    cKJAutoRefCount<cVXMemoryRecord> record{new cVXMemoryRecord()};
};

// One page of the picker from its 2,000 items: UpdateThumbnails and the paints that serve a thumbnail, the
// paints that only wait left out of the time.
void BM_FullFacePageWithCachedThumbnails(benchmark::State& state) {
    tListing* listing = Listing();
    const std::vector<uint8_t> bytes = ThumbnailBytes();
    if (listing == nullptr || bytes.empty()) {
        state.SkipWithError("the picker was not made");
        return;
    }
    static CachedController sController;
    sController.preview = listing->program->Controller().GetPreviewKivo();
    sController.record = new cVXMemoryRecord();
    sController.record->SetVoid(bytes.data(), uint32_t(bytes.size()));
    sController.looks = 0;
    sController.decoded = 0;
    listing->program->App().mController = &sController;
    const cKJAutoRefCount<nPendra::cJQUISelectFullFacePrjItem> picker =
        AddPicker(*listing->program, MakeUpTabPicker());
    if (picker->GetUIController() != &sController) {
        state.SkipWithError("the page's picker has another controller");
        return;
    }
    if (picker->PageSize() == 0 || picker->ThumbnailButtons().empty()) {
        std::fprintf(stderr, "%zu cells, page size %u\n", picker->ThumbnailButtons().size(),
                     picker->PageSize());
        state.SkipWithError("the page's picker has no cells");
        return;
    }
    {
        cKJAutoRefCount<cIVXWinBMP> mask;
        cKJAutoRefCount<cIVXBuffer> image;
        cIVXWin* cell = picker->ThumbnailButtons()[0]->GetParentWin();
        if (cell == nullptr || !cell->GetChildAsRecursive(3, cIVXWinBMP::kIID, mask.AsPPVoidParam()) ||
            !mask->GetBMP(cIVXBuffer::kIID, image.AsPPVoidParam())) {
            state.SkipWithError("the cells have no mask");
            return;
        }
    }
    std::size_t served = 0;
    for (auto _ : state) {
        picker->UpdateThumbnails();
        while (picker->QueuedThumbnails() != 0) {
            if (picker->PaintCountdown() > 1) {
                state.PauseTiming();
                picker->VXPaint();
                state.ResumeTiming();
                continue;
            }
            picker->VXPaint();
            ++served;
        }
    }
    state.counters["cells"] = double(served) / double(state.iterations());
    state.counters["lookups"] = double(sController.looks) / double(state.iterations());
    state.counters["decoded"] = double(sController.decoded) / double(state.iterations());
    RemovePicker(*listing->program, picker);
    listing->program->App().mController = &listing->program->Controller();
}
BENCHMARK(BM_FullFacePageWithCachedThumbnails)->Unit(benchmark::kMillisecond);

// The image of each cell's mask (child 4 of the swatch cells, else child 3), in cell order.
std::vector<cKJAutoRefCount<cIVXBuffer>> CellMasks(const nPendra::cJQPickerFrame& picker) {
    std::vector<cKJAutoRefCount<cIVXBuffer>> masks;
    for (const cKJAutoRefCount<cIVXWin>& button : picker.ThumbnailButtons()) {
        for (uint32_t child : {3u, 4u}) {
            cKJAutoRefCount<cIVXWinBMP> bitmap;
            cKJAutoRefCount<cIVXBuffer> mask;
            if (button->GetParentWin()->GetChildAsRecursive(child, cIVXWinBMP::kIID,
                                                            bitmap.AsPPVoidParam()) &&
                bitmap->GetBMP(cIVXBuffer::kIID, mask.AsPPVoidParam()) && mask != nullptr) {
                masks.push_back(mask);
                break;
            }
        }
    }
    return masks;
}

// One page of the eye-colour picker over its 2,000 more colours: ScrollRight (back to the start near the
// end, out of the time) and UpdateThumbnails, as the right button does, with the icons warm.
void BM_EyeColorPage(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    const cKJAutoRefCount<nPendra::cJQUISelectEyeColorPrjItem> picker =
        AddPicker<nPendra::cJQUISelectEyeColorPrjItem>(*listing->program);
    if (picker->GetEntryCount() < kExtraOverlays || picker->PageSize() == 0) {
        state.SkipWithError("the eye colours were not listed");
        return;
    }
    for (auto _ : state) {
        if (picker->PageStart() + 2 * picker->PageSize() >= picker->GetEntryCount()) {
            state.PauseTiming();
            while (picker->PageStart() != 0) {
                picker->ScrollLeft();
            }
            state.ResumeTiming();
        }
        picker->ScrollRight();
        picker->UpdateThumbnails();
    }
    state.counters["cells"] = picker->PageSize();
    RemovePicker(*listing->program, picker);
}
BENCHMARK(BM_EyeColorPage)->Unit(benchmark::kMillisecond);

// The bound: the same cells done bare, the decoded icon resampled to each mask and masked, twice (the
// scroll and the update each draw the page).
void BM_EyeColorPageBare(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    const cKJAutoRefCount<nPendra::cJQUISelectEyeColorPrjItem> picker =
        AddPicker<nPendra::cJQUISelectEyeColorPrjItem>(*listing->program);
    cKJAutoRefCount<cIVXPersistBufferResource> image;
    const cVXPersistResourceKey icon(0x856DDBAC, 0x499DB772, 0xCA2A0240, 0);
    if (!QV::PersistSystem()->GetResource(icon, cIVXPersistBufferResource::kIID, image.AsPPVoidParam(), 0,
                                          nullptr) ||
        image == nullptr) {
        state.SkipWithError("the icon did not load");
        return;
    }
    cKJAutoRefCount<cIVXBuffer> source;
    *source.AsPPTypeParam() = image->GetBuffer();
    const std::vector<cKJAutoRefCount<cIVXBuffer>> masks = CellMasks(*picker);
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            for (const cKJAutoRefCount<cIVXBuffer>& mask : masks) {
                cKJAutoRefCount<cIVXBuffer> fitted;
                nPendra::Resample(source, mask->Width(), mask->Height(), cIVXBuffer::kIID,
                                  fitted.AsPPVoidParam(), true);
                nPendra::ApplyAlphaMask(mask, fitted);
                benchmark::DoNotOptimize(fitted.operator cIVXBuffer*());
            }
        }
    }
    state.counters["cells"] = double(masks.size());
    RemovePicker(*listing->program, picker);
}
BENCHMARK(BM_EyeColorPageBare)->Unit(benchmark::kMillisecond);

// The eye-colour picker on a page of colours whose icons are each its own and none is loaded yet: the icon
// keys of the page, or a reason why there is no such page.
struct tColdPage {
    cKJAutoRefCount<nPendra::cJQUISelectEyeColorPrjItem> picker;
    std::vector<cVXPersistResourceKey> icons;
    const char* failure = nullptr;
};
tColdPage ColdIconPage(tListing* listing) {
    tColdPage page;
    page.picker = AddPicker<nPendra::cJQUISelectEyeColorPrjItem>(*listing->program);
    nPendra::cJQUISelectEyeColorPrjItem& picker = *page.picker;
    if (picker.PageSize() == 0) {
        page.failure = "the eye-colour picker has no cells";
        return page;
    }
    while (picker.PageStart() + picker.PageSize() < picker.GetEntryCount() &&
           picker.EntryKey(picker.PageStart()).instance < kFirstIconedEyeColor) {
        picker.ScrollRight();
    }
    for (std::size_t position = picker.PageStart();
         position < picker.PageStart() + picker.PageSize() && position < picker.GetEntryCount(); ++position) {
        const uint32_t instance = picker.EntryKey(position).instance;
        if (instance < kFirstIconedEyeColor || instance >= kFirstIconedEyeColor + kIconedEyeColors) {
            page.failure = "no page of the picker holds only colours with icons of their own";
            return page;
        }
        page.icons.emplace_back(0x856DDBAC, nQVSampleGame::kCharacterGroup,
                                nQVSampleGame::kPickerIconBase + instance, 0);
    }
    if (page.icons.size() != picker.PageSize()) {
        page.failure = "the page is not full";
    }
    return page;
}

// Forgets the loaded icons, so that the next look-up reads and decodes each from its package; the count
// forgotten.
std::size_t Uncache(const std::vector<cVXPersistResourceKey>& icons) {
    std::size_t forgotten = 0;
    for (const cVXPersistResourceKey& icon : icons) {
        forgotten += QV::PersistSystem()->AsIVXPersistResourceManager()->UnregisterResource(icon) ? 1 : 0;
    }
    return forgotten;
}

// One page of the eye-colour picker's cells with every icon cold: UpdateThumbnails reads each cell's icon
// (a 16 x 16 BMP record) from its package, decodes it, resamples it to the mask and masks it.
void BM_EyeColorPageColdIcons(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    tColdPage page = ColdIconPage(listing);
    if (page.failure != nullptr) {
        state.SkipWithError(page.failure);
        return;
    }
    std::size_t forgotten = 0;
    for (auto _ : state) {
        state.PauseTiming();
        forgotten += Uncache(page.icons);
        state.ResumeTiming();
        page.picker->UpdateThumbnails();
    }
    state.counters["cells"] = double(page.icons.size());
    // The icons each pass found loaded and forgot, so that the page read them anew.
    state.counters["cold"] = double(forgotten) / double(state.iterations());
    RemovePicker(*listing->program, page.picker);
}
BENCHMARK(BM_EyeColorPageColdIcons)->Unit(benchmark::kMicrosecond);

// The peer: the same cells from the same pixels kept as PNG files in memory, each decoded by libpng's
// simplified API into a 32-bit buffer, then resampled to the mask and masked as the picker does.
void BM_EyeColorPageColdIcons_Libpng(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    tColdPage page = ColdIconPage(listing);
    if (page.failure != nullptr) {
        state.SkipWithError(page.failure);
        return;
    }
    const std::vector<cKJAutoRefCount<cIVXBuffer>> masks = CellMasks(*page.picker);
    // The icons' pixels as the resources decode them, written as PNG by libpng.
    std::vector<std::vector<uint8_t>> files;
    for (const cVXPersistResourceKey& key : page.icons) {
        cKJAutoRefCount<cIVXPersistBufferResource> image;
        if (!QV::PersistSystem()->GetResource(key, cIVXPersistBufferResource::kIID, image.AsPPVoidParam(), 0,
                                              nullptr) ||
            image == nullptr || image->GetBuffer() == nullptr) {
            state.SkipWithError("an icon did not load");
            return;
        }
        cKJAutoRefCount<cIVXBuffer> icon;
        *icon.AsPPTypeParam() = image->GetBuffer();
        if (!icon->Lock(0)) {
            state.SkipWithError("an icon did not lock");
            return;
        }
        // 0xAARRGGBB words, which are BGRA bytes on this machine.
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < int32_t(icon->Height()); ++y) {
            for (int32_t x = 0; x < int32_t(icon->Width()); ++x) {
                pixels.push_back(icon->GetPixel(x, y));
            }
        }
        icon->Unlock(0);
        png_image description{};
        description.version = PNG_IMAGE_VERSION;
        description.width = icon->Width();
        description.height = icon->Height();
        description.format = PNG_FORMAT_BGRA;
        png_alloc_size_t size = 0;
        png_image_write_to_memory(&description, nullptr, &size, 0, pixels.data(), 0, nullptr);
        std::vector<uint8_t> file(size);
        const bool written = size != 0 && png_image_write_to_memory(&description, file.data(), &size, 0,
                                                                    pixels.data(), 0, nullptr);
        if (!written) {
            state.SkipWithError("libpng did not write an icon");
            return;
        }
        file.resize(size);
        files.push_back(std::move(file));
    }
    for (auto _ : state) {
        for (std::size_t cell = 0; cell < files.size() && cell < masks.size(); ++cell) {
            png_image description{};
            description.version = PNG_IMAGE_VERSION;
            if (!png_image_begin_read_from_memory(&description, files[cell].data(), files[cell].size())) {
                state.SkipWithError("libpng did not read an icon");
                return;
            }
            description.format = PNG_FORMAT_BGRA;
            cKJAutoRefCount<cVXBuffer> decoded(new cVXBuffer());
            decoded->Init(description.width, description.height,
                          cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888));
            decoded->Lock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
            png_image_finish_read(&description, nullptr, decoded->GetColorSurfaceBits(),
                                  png_int_32(decoded->GetColorSurfaceStride()), nullptr);
            decoded->Unlock(cIVXBuffer::kLockPixels | cIVXBuffer::kLockWrite);
            cKJAutoRefCount<cIVXBuffer> fitted;
            nPendra::Resample(decoded, masks[cell]->Width(), masks[cell]->Height(), cIVXBuffer::kIID,
                              fitted.AsPPVoidParam(), true);
            nPendra::ApplyAlphaMask(masks[cell], fitted);
            benchmark::DoNotOptimize(fitted.operator cIVXBuffer*());
        }
    }
    state.counters["cells"] = double(files.size());
    RemovePicker(*listing->program, page.picker);
}
BENCHMARK(BM_EyeColorPageColdIcons_Libpng)->Unit(benchmark::kMicrosecond);

// The make-up listing of the first category over its 2,000 more blushes, resources warm.
void BM_MakeupGetEntries(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    const cKJAutoRefCount<nPendra::cJQUISelectMakeupPrjItem> picker =
        AddPicker<nPendra::cJQUISelectMakeupPrjItem>(*listing->program);
    // The program's controller keeps no bin fragments, so no category starts enabled: the first is pressed.
    picker->VXOnCommand(nPendra::cJQPickerFrame::kButtonCommand, 0x4A07);
    if (picker->GetEntryCount() < kExtraOverlays) {
        state.SkipWithError("the blushes were not listed");
        return;
    }
    for (auto _ : state) {
        picker->GetEntries();
        benchmark::DoNotOptimize(picker->GetEntryCount());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(picker->GetEntryCount()));
    RemovePicker(*listing->program, picker);
}
BENCHMARK(BM_MakeupGetEntries)->Unit(benchmark::kMillisecond);

// The bound: the same blushes, loaded once, through the same tests (age, gender, category, a new key).
void BM_MakeupEntryTestsBound(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the picker was not made");
        return;
    }
    const std::vector<tItem> items = CosmeticsOverlays();
    std::vector<const tItem*> listed;
    for (auto _ : state) {
        listed.clear();
        std::unordered_set<uint64_t> seen;
        for (const tItem& item : items) {
            const uint8_t ages = item.entry->Age();
            const uint8_t genders = item.entry->Gender();
            if ((ages == 0 || (ages & 8) == 8) && (genders == 0 || (genders & 1) == 1) &&
                item.overlay->SubType() == 6 &&
                seen.insert(uint64_t(item.key.group) << 32 | item.key.instance).second) {
                listed.push_back(&item);
            }
        }
        benchmark::DoNotOptimize(listed.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(listed.size()));
}
BENCHMARK(BM_MakeupEntryTestsBound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
