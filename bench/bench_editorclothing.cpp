// The clothing listing of the editor's clothing panel over the sample screen (the editor initialised on a
// windowed device of the Direct3D emulation with the sample installation, its editor content and UI package)
// and 2,000 more adult female Casual1 tops in 20 more clothing bins (a package opened beside the sample's):
// - a listing of a kept combination against the first listing of the same combination (the ten lists
//   dropped before each), resources and the controller's fragment lists warm;
// - that first listing against the same selection from an indexed in-memory sqlite3 table of the entries'
//   fields through a prepared statement, in bin and fragment order.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/JQClothingListing.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleEditorClothes.h"
#include "family/common/QVPersistSystem.h"

namespace {

// kTops is also the least number of entries the setup accepts; the sample's own tops may raise the
// count above it.
constexpr uint32_t kTops = 2000;
constexpr uint32_t kBins = 20;

// State shared by the three benchmarks. The listing works on the editor's controls and on the
// controller, so these are kept here for as long as it is. listed holds the entry count of the
// first listing, against which later results are checked.
struct tListing {
    nJQEditorTest::EditorProgram* program = nullptr;
    std::unique_ptr<nJQEditorTest::PanelController> controller;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor;
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    std::unique_ptr<nPendra::cJQClothingListing> listing;
    std::size_t listed = 0;
};

// The setup runs once, on the first call, and its result is kept for the rest of the process. A
// failure is kept as well: later calls return nullptr without trying again, and each benchmark
// then skips with an error.
tListing* Listing() {
    static tListing* sListing = [] {
        auto* made = new tListing();
        made->program = new nJQEditorTest::EditorProgram();
        if (!made->program->Start()) {
            std::fprintf(stderr, "the editor's program did not start: %s\n",
                         made->program->FailureReason().c_str());
            return static_cast<tListing*>(nullptr);
        }
        // The same 8 and 1 are bound to the age and gender tests of the sqlite selection; change
        // them together.
        made->program->Controller().NewPreview(8, 1);
        made->editor = new nPendra::cJQUICreateKivo();
        made->editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                              int32_t(nJQEditorTest::EditorProgram::kHeight));
        made->program->Main()->ChildAdd(made->editor);
        const std::string folder = made->program->Layout().userDataDir + "Downloads/";
        cIQVPersistSystem* persist = QV::PersistSystem();
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
        KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                           nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
        // The order of the tests matters: the package has to be on disk before a segment is made
        // over it, and both services are checked for null before persist is used. The segment is
        // held in tListing, so it is not released when the setup ends.
        if (!nQVSampleGame::WriteClothingPackage(folder + "BenchClothes.package", kTops, kBins) ||
            persist == nullptr || bins == nullptr ||
            !persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, made->package.AsPPVoidParam(), 1,
                                            folder.c_str(), "BenchClothes",
                                            cIQVPersistSystem::kSegmentTypePackage, true) ||
            made->package == nullptr) {
            std::fprintf(stderr, "the clothes were not written\n");
            return static_cast<tListing*>(nullptr);
        }
        // Done after the new package is open and before the first listing is made.
        bins->RemoveAllBins();
        made->controller = std::make_unique<nJQEditorTest::PanelController>(made->program->Controller());
        // The application gets a plain pointer, while tListing owns the controller and so must
        // keep it alive.
        made->program->App().mController = made->controller.get();
        // Casual1 tops, as the editor's category button and the top button leave them.
        nPendra::cJQUISelectParts* parts = made->editor->GetControls();
        // These button states choose the combination that gets listed. The sqlite selection binds
        // its outfit and category masks separately, so another choice here needs other masks
        // there.
        parts->Button(0x4241)->ToggleOn();
        parts->Button(0x4B07)->ToggleOn();
        parts->Button(0x4B09)->ToggleOff();
        made->listing =
            std::make_unique<nPendra::cJQClothingListing>(nPendra::cJQClothingListing::eVariant::kPanel);
        made->listing->Attach(parts, made->controller.get());
        // This untimed listing loads the resources and the fragment lists, so the timed loops
        // start warm, and it leaves the combination's list in place for BM_ClothingListingKept.
        made->listing->GetClothingEntries();
        made->listed = made->listing->CurrentEntryList().size();
        // Fewer entries than were written means the package was not fully listed, and timings over
        // such a list would mislead.
        if (made->listed < kTops) {
            std::fprintf(stderr, "%zu tops listed\n", made->listed);
            return static_cast<tListing*>(nullptr);
        }
        return made;
    }();
    if (sListing != nullptr) {
        // Runs on every successful call, including the first, because it stands outside the static
        // initialiser.
        sListing->program->Resume();
    }
    return sListing;
}

// Nothing is reset between passes, so each call meets the list that the setup or the previous pass
// left for the same combination.
void BM_ClothingListingKept(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the clothes were not listed");
        return;
    }
    for (auto _ : state) {
        listing->listing->GetClothingEntries();
        benchmark::DoNotOptimize(listing->listing->CurrentEntryList().data());
    }
    state.SetItemsProcessed(state.iterations() * listing->listed);
}
BENCHMARK(BM_ClothingListingKept)->Unit(benchmark::kMicrosecond);

void BM_ClothingListingFirst(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the clothes were not listed");
        return;
    }
    for (auto _ : state) {
        // The reset is inside the timed loop, so dropping the lists counts towards the result
        // along with rebuilding one.
        listing->listing->ResetCache();
        listing->listing->GetClothingEntries();
        benchmark::DoNotOptimize(listing->listing->CurrentEntryList().data());
    }
    // Compares only the number of entries, and only after the last pass.
    if (listing->listing->CurrentEntryList().size() != listing->listed) {
        state.SkipWithError("another list came out");
    }
    state.SetItemsProcessed(state.iterations() * listing->listed);
}
BENCHMARK(BM_ClothingListingFirst)->Unit(benchmark::kMicrosecond);

// The peer: every listed bin's fragments as rows (key, bin sort, fragment sort and the entry's age, gender,
// species, flags, outfit and category), indexed by outfit and category, selected with the listing's tests
// in bin and fragment order; each row's key is read into a vector.
void BM_ClothingSqliteSelection(benchmark::State& state) {
    tListing* listing = Listing();
    if (listing == nullptr) {
        state.SkipWithError("the clothes were not listed");
        return;
    }
    sqlite3* database = nullptr;
    // sqlite3_open can hand back a handle even when it fails, so the error path closes it in both
    // cases.
    if (sqlite3_open(":memory:", &database) != SQLITE_OK ||
        sqlite3_exec(
            database,
            "CREATE TABLE skins(type INTEGER, grp INTEGER, instance INTEGER, resource INTEGER, bin INTEGER, "
            "sort INTEGER, age INTEGER, gender INTEGER, species INTEGER, flags INTEGER, outfit INTEGER, "
            "category INTEGER);"
            "CREATE INDEX wear ON skins(outfit, category, bin, sort);",
            nullptr, nullptr, nullptr) != SQLITE_OK) {
        state.SkipWithError("no sqlite3 table");
        sqlite3_close(database);
        return;
    }
    // A single transaction around the inserts spares a commit per row. All of the loading happens
    // before the timed loop.
    sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(database,
                       "INSERT INTO skins VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)", -1,
                       &insert, nullptr);
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog;
    KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                       nQVMKRCore::cIQVBinCatalog::kIID, catalog.AsPPVoidParam());
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, 0x80);
    // The position in the sorted bins becomes the bin column. It advances for bins without rows
    // too, which leaves gaps but keeps the order.
    int64_t binOrder = 0;
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        int64_t fragmentOrder = 0;
        // The rows come from the same controller the listing uses, so both sides start from the
        // same fragments.
        for (const auto& fragment : listing->controller->GetBinFragments(bin->GetKey())) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
            // Fragments whose entry cannot be loaded get no row. The skip comes before
            // fragmentOrder is advanced, so the sort numbers within a bin stay consecutive.
            if (!QV::PersistSystem()->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVSkinEntry::kIID,
                                                  entry.AsPPVoidParam(), 0, nullptr) ||
                entry == nullptr) {
                continue;
            }
            nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            const cVXPersistResourceKey key = base->GetKey();
            // The order must match the table's twelve columns, because the values are bound by
            // position. The first row of the first bin gets bin 0 and sort 0; the next in that bin
            // gets 0 and 1.
            const int64_t values[] = {key.type,        key.group,       key.instance,    key.resource,
                                      binOrder,        fragmentOrder++, base->Age(),     base->Gender(),
                                      base->Species(), base->Flags(),   entry->Outfit(), entry->Category()};
            for (int column = 0; column < 12; ++column) {
                // sqlite3 numbers parameters from 1, hence column + 1; result columns, read
                // further down, count from 0.
                sqlite3_bind_int64(insert, column + 1, values[column]);
            }
            sqlite3_step(insert);
            // A statement must be reset before it can be bound again. Old bindings survive the
            // reset, but all twelve are overwritten for the next row.
            sqlite3_reset(insert);
        }
        ++binOrder;
    }
    sqlite3_finalize(insert);
    sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_stmt* select = nullptr;
    // An outfit, category or species of 0 passes its test, whereas age and gender must share a bit
    // with the mask. With ?1 = 4, outfit 6 passes (6 & 4 = 4) and outfit 3 does not (3 & 4 = 0).
    // An entry with flag bit 1 set is left out.
    sqlite3_prepare_v2(
        database,
        "SELECT type, grp, instance, resource FROM skins WHERE (outfit = 0 OR (outfit & ?1) != 0) AND "
        "(category = 0 OR (category & ?2) != 0) AND (age & ?3) != 0 AND (gender & ?4) != 0 AND "
        "(species = 0 OR (species & 1) != 0) AND (flags & 1) = 0 ORDER BY bin, sort",
        -1, &select, nullptr);
    std::size_t selected = 0;
    for (auto _ : state) {
        // A new vector each pass puts its allocation and growth into the measured time.
        std::vector<cVXPersistResourceKey> keys;
        sqlite3_bind_int(select, 1, 4);
        sqlite3_bind_int(select, 2, 1);
        sqlite3_bind_int(select, 3, 8);
        sqlite3_bind_int(select, 4, 1);
        while (sqlite3_step(select) == SQLITE_ROW) {
            // Read as 64-bit values and then narrowed, since key parts above 2^31 - 1 don't fit a
            // signed 32-bit column read.
            keys.emplace_back(
                uint32_t(sqlite3_column_int64(select, 0)), uint32_t(sqlite3_column_int64(select, 1)),
                uint32_t(sqlite3_column_int64(select, 2)), uint32_t(sqlite3_column_int64(select, 3)));
        }
        // Without the reset, the binds of the next pass would be refused.
        sqlite3_reset(select);
        selected = keys.size();
        benchmark::DoNotOptimize(keys.data());
    }
    // Statements have to be finalized first: sqlite3_close refuses to close a connection that
    // still has any.
    sqlite3_finalize(select);
    sqlite3_close(database);
    // The selection may return more rows than the listing, but fewer would make the comparison
    // uneven.
    if (selected < listing->listed) {
        state.SkipWithError("the table selected fewer rows");
    }
    // Counts the rows actually selected, so items per second stays right when that number differs
    // from listed.
    state.SetItemsProcessed(state.iterations() * selected);
}
BENCHMARK(BM_ClothingSqliteSelection)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
