// Packaging a character as an archive over the sample installation (the package screen on a windowed device
// of the Direct3D emulation, its dialogs answered at once), against its peers in one run:
// - PackageKivo of a character with three parts in 4 MiB packages, against copying the same bytes into one
//   file with copy_file_range behind a header of the archive's manifest size (archive_check.py's);
// - CollectCustomParts over a 200-key custom-content list (200 lipstick variants of four families in one
//   package), against the GetResource calls it makes, made directly.
// Rates are operations per second; the ratio is ours over the peer's. Needs a display: run under xvfb-run -a.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/core/tests/JQUIControllerStandIn.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/screens/JQUIPackageKivo.h"
#include "app/screens/tests/program/JQDialogAnswers.h"
#include "app/screens/tests/program/JQSavedCharacters.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVContentRegistry.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

namespace fs = std::filesystem;
using nPendra::screenstest::DialogAnswers;
using nPendra::screenstest::SavedCharacters;
using tBins = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                            nQVMKRCore::cQVBinCatalog::kServiceID>;

// Each part package gets this many bytes of filler keys, so the three parts together come to about
// 12 MiB before the character's own file is added.
constexpr uint32_t kPartPackageBytes = 4u << 20;
constexpr uint32_t kListKeys = 200;
// UseLongList gives key number index the family index % kFamilies, so 200 keys over 4 families
// make 50 variants each. BM_CollectCustomParts then expects exactly this many parts, so changing
// either constant changes what that check means.
constexpr uint32_t kFamilies = 4;

// The screen's controller: the user bin's fragments from the catalog, the program's main window as the
// parent of dialogs, no pictures.
class PackageController final : public nPendra::testing::UIControllerStandInBase {
public:
    // Answers for interface 1 and for the controller's own id. The pointer goes out without a
    // reference being counted, because the counts below are constants.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != kIID)) {
            return false;
        }
        *out = static_cast<nPendra::cIJQUIController*>(this);
        return true;
    }
    // The controller is a plain member of Bench, so its life is Bench's. AddRef and Release return
    // fixed numbers and never delete anything, however often the screen calls them.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    cIVXWin* AsIVXWin() override { return mWindow; }
    // Looks the bin up by key in the catalog's sorted list on every call, with no cache of its
    // own, which is why ClearBinFragmentCache has nothing to do. A key that matches no bin gives
    // an empty list.
    nPendra::tFragmentList GetBinFragments(const cVXPersistResourceKey& key) override {
        nPendra::tFragmentList fragments;
        const tBins bins;
        nQVMKRCore::tBinList all;
        bins->GetSortedBins(all);
        for (auto& bin : all) {
            if (bin->GetKey() == key) {
                bins->GetSortedFragments(bin, fragments);
            }
        }
        return fragments;
    }
    void ClearBinFragmentCache(const cVXPersistResourceKey&) override {}
    const cQVLID& GetMannequinTone() override { return mTone; }
    void SetMannequinTone(const cQVLID&) override {}
    bool IsShutdownPending() override { return false; }

    // Borrowed and not counted. It stays null until Bench::Start sets it to the program's main
    // window, which must happen before a screen opens dialogs on it.
    cIVXWin* mWindow = nullptr;
    cQVLID mTone;
};

// The state that all four benchmarks share. Start fills it in the order program, registry,
// controller, saved characters, screen, and each step uses what the earlier ones set up.
struct Bench {
    nJQEditorTest::EditorProgram program;
    PackageController controller;
    cKJAutoRefCount<cQVContentRegistry> registry;
    std::unique_ptr<SavedCharacters> saved;
    cKJAutoRefCount<nPendra::cJQUIPackageKivo> screen;
    // The files that go into the archive: the character's package first, then the lipstick, hair
    // and skin parts. The copying benchmark reads the same list, so both sides move the same
    // bytes.
    std::vector<std::string> packagedFiles;
    std::string desktop;
    // Empty means the bench is usable. Shared tests it on each call, so a failure set after Start,
    // for instance by OpenScreen from UseLongList, also stops the benchmarks that follow.
    std::string failure;
    // Zero means not measured yet. BM_PackageKivo sets it after its first successful packaging,
    // and BM_CopyFileRangeArchive refuses to run without it.
    size_t manifestBytes = 0;

    // Returns false in every case, so that a caller can record the reason and leave in one
    // statement.
    bool Fail(const char* reason) {
        failure = reason;
        return false;
    }

    // A part package of about 4 MiB: the part's entry and fragment, and a key list that fills it.
    bool BigPart(const std::string& name, nQVMKRCore::cQVSkinBase& entry, uint32_t type,
                 std::vector<cVXPersistResourceKey>& list) {
        const cKJAutoRefCount<cIVXPersistDBSegment> package = saved->Package("Downloads/", name);
        SavedCharacters::tPart part;
        if (package == nullptr || !saved->AddPart(package, entry, type, 0x100, 8, 40, part)) {
            return false;
        }
        // The fragment's key is what ties the part to the character: Start hands the collected
        // list to Save once all three parts are written.
        list.push_back(part.fragmentKey);
        cKJAutoRefCount<cIQVPersistResKeyList> filler;
        if (!VXCOM()->GetClassObject(SavedCharacters::kKeyListType, cIQVPersistResKeyList::kIID,
                                     filler.AsPPVoidParam())) {
            return false;
        }
        // Keys drawn at random, so that the package's compression keeps their size.
        std::mt19937 random(uint32_t(list.size()));
        // The generator is seeded with the list's size after the push above, so the three parts
        // get seeds 1, 2 and 3: their contents differ from each other, yet a seed gives the same
        // sequence in every run. Dividing by the key's size makes the key data come to 4 MiB.
        for (size_t index = 0; index < kPartPackageBytes / sizeof(cVXPersistResourceKey); ++index) {
            filler->Data().emplace_back(random(), random(), random(), random());
        }
        filler->AsIVXPersistResource()->SetKey(cVXPersistResourceKey(
            SavedCharacters::kKeyListType, SavedCharacters::DefaultGroup(package), 0x77, 0));
        // The package is flushed before its path is recorded, because the benchmarks later ask the
        // file system for the file's size and copy its bytes directly, past the persistence
        // system.
        if (!QV::PersistSystem()->SaveResource(filler->AsIVXPersistResource(), package) ||
            !package->Flush()) {
            return false;
        }
        cKJString path("");
        package->GetPath(path);
        packagedFiles.push_back(path.ToChar());
        return true;
    }

    bool Start() {
        if (!program.Start()) {
            failure = program.FailureReason();
            return false;
        }
        // The registry has to be initialised before it is offered as a service, and the service
        // caches are reset afterwards so that getters look it up again instead of keeping an
        // earlier result.
        registry = new cQVContentRegistry();
        if (!registry->Init() || !program.Framework().AddSystemService(registry)) {
            return Fail("the content registry did not start");
        }
        KJ::ResetServiceCaches();
        // The controller is wired to the window and the application before OpenScreen creates the
        // first screen, since the screen works through it.
        controller.mWindow = program.Main();
        program.App().mController = &controller;
        saved = std::make_unique<SavedCharacters>(program.Layout().userDataDir);
        const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> sample = saved->SampleOutfit();
        if (sample == nullptr) {
            return Fail("no sample character");
        }
        // The user's own bin is the sample character's package's.
        cKJAutoRefCount<cIVXPersistDBSegment> samplePackage;
        const tBins bins;
        // The sample's package is added to the catalog only when there is no user bin yet.
        // ParseCatalog must follow AddSegment for the new segment's bins to appear, and the check
        // is then repeated, because the segment may not be found or may hold no such bin.
        if (bins->GetUserBin(nQVMKRCore::eBITypeFlags(1)) == nullptr &&
            QV::PersistSystem()->FindPreferredGameSegment(sample->GetKey(), cIVXPersistDBSegment::kIID,
                                                          samplePackage.AsPPVoidParam())) {
            bins->AddSegment(samplePackage);
            bins->ParseCatalog();
        }
        if (bins->GetUserBin(nQVMKRCore::eBITypeFlags(1)) == nullptr) {
            return Fail("no user bin");
        }
        std::vector<cVXPersistResourceKey> list;
        cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> lipstick(
            new nQVMKRCore::cQVTextureOverlayEntry());
        lipstick->SetSubType(2);
        cKJAutoRefCount<nQVMKRCore::cQVHairToneEntry> hair(new nQVMKRCore::cQVHairToneEntry());
        cKJAutoRefCount<nQVMKRCore::cQVSkinToneEntry> skin(new nQVMKRCore::cQVSkinToneEntry());
        SavedCharacters::tCharacter character;
        // The order matters: each BigPart appends its fragment key to the list, so Save comes last
        // and sees all three. The chain stops at the first failure, and no character is written
        // with a part missing.
        if (!BigPart("Lipstick", *lipstick, nQVMKRCore::kTextureOverlayResourceType, list) ||
            !BigPart("Hair", *hair, nQVMKRCore::kHairToneResourceType, list) ||
            !BigPart("Skin", *skin, nQVMKRCore::kSkinToneResourceType, list) ||
            !saved->Save("Packaged", list, character)) {
            return Fail("the character and its parts were not written");
        }
        packagedFiles.insert(packagedFiles.begin(), character.path);
        // VX_DESKTOP_DIR names the folder where the archive is looked for, with /tmp when it is
        // unset. The slash is added after the folder is created, so later code can append a bare
        // file name.
        desktop =
            std::string(std::getenv("VX_DESKTOP_DIR") != nullptr ? std::getenv("VX_DESKTOP_DIR") : "/tmp");
        fs::create_directories(desktop);
        desktop += "/";
        return OpenScreen();
    }
    // Replaces any open screen with a new one. The old one is taken out of the main window and
    // shut down first, while the member still holds a reference to it. UseLongList calls this
    // again after saving a second character.
    bool OpenScreen() {
        if (screen != nullptr) {
            program.Main()->ChildRemove(screen);
            screen->Shutdown();
        }
        screen = new nPendra::cJQUIPackageKivo();
        screen->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                        int32_t(nJQEditorTest::EditorProgram::kHeight));
        // Being added to the window is not enough: a screen without a selected character would
        // leave the benchmarks nothing to package or collect from.
        if (!program.Main()->ChildAdd(screen) || screen->Selection() == nullptr) {
            return Fail("the package screen shows no character");
        }
        return true;
    }

    // One packaging to the desktop with the name dialog and the done message answered at once.
    bool Package() {
        // Two answers are queued in the order the dialogs come. The first types "Bench" into both
        // text fields and confirms, which gives the archive the name BM_PackageKivo looks for; an
        // id that is absent or is no text edit is skipped. The second only confirms. The object
        // must outlive the PackageKivo call below.
        DialogAnswers answers({DialogAnswers::tAnswer{DialogAnswers::kYesOK,
                                                      [](cIVXWin* dialog) {
                                                          for (uint32_t id : {0x10100u, 0x10200u}) {
                                                              auto* edit = dynamic_cast<cIVXWinTextEdit*>(
                                                                  dialog->GetChildWindowFromIDRecursive(id));
                                                              if (edit != nullptr) {
                                                                  edit->SetText("Bench", 5, false);
                                                              }
                                                          }
                                                      }},
                               DialogAnswers::tAnswer{DialogAnswers::kYesOK, nullptr}});
        screen->PackageKivo(false);
        // Both tests are needed: the first catches a dialog that was not foreseen, the second a
        // packaging that ended before showing its two dialogs.
        return answers.unexpected == 0 && answers.Answered() == 2;
    }
};

// Sets the bench up once, on the first call, and prints a failure once. Later calls return the
// same object, or null when it failed. It is never deleted, so no teardown runs at exit.
Bench* Shared() {
    static Bench* sBench = [] {
        auto* bench = new Bench();
        if (!bench->Start()) {
            std::fprintf(stderr, "bench_packagekivo: %s\n", bench->failure.c_str());
        }
        return bench;
    }();
    return sBench->failure.empty() ? sBench : nullptr;
}

void BM_PackageKivo(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    const std::string archive = bench->desktop + "Bench.Kivos2Pack";
    for (auto _ : state) {
        if (!bench->Package()) {
            state.SkipWithError("the packaging asked something unexpected");
            return;
        }
        // Measuring and deleting the archive are kept out of the timing, which leaves only the
        // packaging itself.
        state.PauseTiming();
        if (bench->manifestBytes == 0 && fs::exists(archive)) {
            size_t files = 0;
            for (const std::string& file : bench->packagedFiles) {
                // For example, files of 12,600,000 bytes in all inside an archive of 12,601,500
                // bytes leave 1,500 bytes for the header and manifest.
                files += fs::file_size(file);
            }
            // The archive is the fixed header, the manifest and the files.
            bench->manifestBytes = fs::file_size(archive) - files;
        }
        // Removed after every iteration, so that each packaging starts with no archive of that
        // name in place.
        fs::remove(archive);
        state.ResumeTiming();
    }
    size_t bytes = 0;
    for (const std::string& file : bench->packagedFiles) {
        bytes += fs::file_size(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.SetItemsProcessed(state.iterations());
}
// Registered first on purpose: benchmarks run in registration order by default, the copy below
// needs the manifest size measured here, and UseLongList later replaces the screen with one for
// another character.
BENCHMARK(BM_PackageKivo)->Unit(benchmark::kMillisecond);

// The same bytes into one file: a header of the manifest's size, then every package with copy_file_range.
void BM_CopyFileRangeArchive(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr || bench->manifestBytes == 0) {
        state.SkipWithError("the packaging benchmark did not run first");
        return;
    }
    const std::string target = bench->desktop + "Copied.Kivos2Pack";
    const std::string header(bench->manifestBytes, ' ');
    size_t bytes = 0;
    for (auto _ : state) {
        // O_TRUNC empties the target left by the previous iteration, so every iteration writes the
        // whole file again.
        const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = out >= 0 && ::write(out, header.data(), header.size()) == ssize_t(header.size());
        bytes = 0;
        for (const std::string& file : bench->packagedFiles) {
            const int in = ::open(file.c_str(), O_RDONLY);
            // Zeroed, so that a file that fails to open adds 0 to the byte count and never enters
            // the copy loop.
            struct stat info {};
            ok = ok && in >= 0 && ::fstat(in, &info) == 0;
            // copy_file_range may copy less than asked, hence the loop. With null offsets it
            // advances both descriptors' own positions, so each piece continues where the last one
            // ended and each file lands behind the one before.
            for (off_t left = info.st_size; ok && left > 0;) {
                const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(left), 0);
                // A result of 0 or -1 clears ok, which ends this loop and keeps the remaining
                // files from being copied.
                ok = copied > 0;
                left -= copied;
            }
            bytes += size_t(info.st_size);
            if (in >= 0) {
                ::close(in);
            }
        }
        // The flush to disk is inside the timed loop and counts towards the peer's time. With ok
        // tested last, it runs even after a failed copy.
        ok = out >= 0 && ::fsync(out) == 0 && ok;
        if (out >= 0) {
            ::close(out);
        }
        if (!ok) {
            state.SkipWithError("the copy failed");
            return;
        }
    }
    fs::remove(target);
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CopyFileRangeArchive)->Unit(benchmark::kMillisecond);

// The 200-key list: lipstick variants of four families in one package, selected on a fresh screen.
bool UseLongList(Bench* bench) {
    // Runs once per process and is shared by the two benchmarks below, whichever comes first. A
    // failure is remembered too and is not tried again.
    static bool sReady = [bench] {
        const cKJAutoRefCount<cIVXPersistDBSegment> package = bench->saved->Package("Downloads/", "Variants");
        std::vector<cVXPersistResourceKey> list;
        // A package that could not be made skips the loop, and the empty list then fails the size
        // check at the end.
        for (uint32_t index = 0; index < kListKeys && package != nullptr; ++index) {
            cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> variant(
                new nQVMKRCore::cQVTextureOverlayEntry());
            variant->SetSubType(2);
            variant->SetFamilyId(cQVLID(0xF0, 0, 0, index % kFamilies));
            SavedCharacters::tPart part;
            // The number rises with the index, from 0x1000 to 0x10C7, so no two variants share
            // one.
            if (!bench->saved->AddPart(package, *variant, nQVMKRCore::kTextureOverlayResourceType,
                                       0x1000 + index, 8, 40, part)) {
                return false;
            }
            list.push_back(part.fragmentKey);
        }
        SavedCharacters::tCharacter character;
        // The character is saved before the screen is opened, so the new screen is built when the
        // long list already exists.
        return list.size() == kListKeys && bench->saved->Save("Varied", list, character) &&
               bench->OpenScreen();
    }();
    return sReady;
}

void BM_CollectCustomParts(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr || !UseLongList(bench)) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    std::vector<nPendra::nPackage::cCustomPartInfo> parts;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments;
    for (auto _ : state) {
        bench->screen->CollectCustomParts(parts, segments);
        benchmark::DoNotOptimize(parts.data());
    }
    // The vectors are reused by every iteration, so this also shows that a call replaces the
    // earlier results: appending would give 8 parts after two calls.
    if (parts.size() != kFamilies) {
        state.SkipWithError("not one part per family");
        return;
    }
    // Counted in keys rather than parts, so the rate compares directly with BM_GetResourceDirect.
    state.SetItemsProcessed(int64_t(state.iterations() * kListKeys));
}
BENCHMARK(BM_CollectCustomParts)->Unit(benchmark::kMicrosecond);

// The list, each fragment and each fragment's entry loaded through the persistence system.
void BM_GetResourceDirect(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr || !UseLongList(bench)) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    // The list is found through the selected character: it lies in the same group, under the fixed
    // key-list type and instance.
    const cVXPersistResourceKey listKey(SavedCharacters::kKeyListType, bench->screen->SelectedKey().group,
                                        SavedCharacters::kKeyListInstance, 0);
    size_t loaded = 0;
    for (auto _ : state) {
        // Reset in each iteration, so the check after the loop judges the last pass alone.
        loaded = 0;
        cKJAutoRefCount<cIQVPersistResKeyList> list;
        persist->GetResource(listKey, cIQVPersistResKeyList::kIID, list.AsPPVoidParam(), 0, nullptr);
        for (const cVXPersistResourceKey& key : list->Data()) {
            cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
            // The fragment must load first, because its ObjectKey names the entry. One pass
            // therefore makes 401 calls when all succeed: one for the list and two for each of the
            // 200 keys.
            if (persist->GetResource(key, nQVMKRCore::cIQVKivoFragment::kIID, fragment.AsPPVoidParam(), 0,
                                     nullptr) &&
                persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVSkinEntryBase::kIID,
                                     entry.AsPPVoidParam(), 0, nullptr)) {
                ++loaded;
            }
        }
    }
    if (loaded != kListKeys) {
        state.SkipWithError("the list did not load");
        return;
    }
    state.SetItemsProcessed(int64_t(state.iterations() * kListKeys));
}
BENCHMARK(BM_GetResourceDirect)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
