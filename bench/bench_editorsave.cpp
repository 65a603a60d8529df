// Saving the character over the sample installation (the editor initialised on a windowed device of the
// Direct3D emulation, the sample character as preview), against its peers in one run:
// - SaveKivo of a new character (the package, faces, outfit, key list, bin entry, catalog and registry),
//   against writing the same resources into a fresh package with SaveResource and one Flush;
// - SaveKivo of an edited character whose package holds 5,000 and then 10,000 key lists of other groups:
//   the time of the second over the first shows one pass over the package's keys.
// Each new package is taken away again outside the timing. Rates are saves per second; the ratio is ours
// over the peer's. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/tests/JQEditorCharacters.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataFactory.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/common/QVContentRegistry.h"
#include "family/persist/QVPersistResKeyList.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceManager.h"

namespace {

using Key = cVXPersistResourceKey;
using tBins = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                            nQVMKRCore::cQVBinCatalog::kServiceID>;
namespace fs = std::filesystem;

constexpr uint32_t kKeyListType = 0xAC506764;
// Keys of this type in a new package are loaded as fragments by RemoveNewPackages, so that the bin
// catalog can drop them before the file goes.
constexpr uint32_t kFragmentType = 0x0C560F39;
// Groups of the other keys of the edited package, none the character's.
constexpr uint32_t kOtherGroups = 0x7E000000;

class cFacialDataDirector final : public cKJCOMDllDirector {
public:
    cFacialDataDirector() { AddCls(nQVMKRCore::cQVFacialData::kCLSID, VXCOM_nQVMKRCore_CreatecQVFacialData); }
    uint32_t GetDirectorID() override { return 0x7E5C0E13; }
};

// The editor program with its services and two editors, built once by Shared and used by all three
// benchmarks of the run. What one benchmark changes in the sample package therefore reaches those
// that run after it.
struct Bench {
    nJQEditorTest::EditorProgram program;
    cKJAutoRefCount<cIVXPersistDBSegment> sample;
    cKJAutoRefCount<cQVContentRegistry> registry;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> edited;
    std::string failure;
    std::string folder;
    // Lists GrowOtherKeys has written so far. It outlives a single benchmark call, so after the
    // run with 5,000 the next one adds lists 5,000 to 9,999 and does not write the first half
    // again.
    uint32_t otherKeys = 0;
    // Raised before each peer package is created, so the names run peer1, peer2 and so on and do
    // not repeat when the library calls the benchmark again with more iterations.
    int peerPackages = 0;

    bool Fail(const char* reason) {
        failure = reason;
        return false;
    }

    bool Start() {
        KJGetCOMDllDirector()->AddDirector(new cFacialDataDirector());
        if (!program.Start()) {
            failure = program.FailureReason();
            return false;
        }
        cIQVPersistSystem* persist = QV::PersistSystem();
        nQVMKRCore::cQVMKRFaceSystem* faces = program.Faces();
        cKJAutoRefCount<nQVMKRCore::cQVFacialDataFactory> factory(new nQVMKRCore::cQVFacialDataFactory(
            [faces]() -> nQVMKRCore::cQVFaceMeshSource* { return faces; }));
        persist->AsIVXPersistResourceManager()->RegisterObjectFactory(
            nQVMKRCore::cQVFacialDataFactory::kFactoryID, nQVMKRCore::cQVFacialData::kType, factory);
        registry = new cQVContentRegistry();
        if (!registry->Init() || !program.Framework().AddSystemService(registry)) {
            return Fail("the content registry did not start");
        }
        // The registry has just been added as a service; service pointers cached before this are
        // dropped ahead of the lookup of the bin catalog.
        KJ::ResetServiceCaches();
        tBins bins;
        if (bins == nullptr || bins->NumBins() == 0) {
            return Fail("no bin catalog");
        }
        if (!nJQEditorTest::UseSampleCharacter(program, sample)) {
            return Fail("the sample character did not load");
        }
        program.Controller().mCreatorId = cQVLID(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
        // The closing slash matters: parent_path of this string is the folder itself, which equals
        // the parent_path of a file in it. Without the slash it would be the user data folder and
        // no new package would match.
        folder = program.Layout().userDataDir + "SavedKivos/";
        // No target segment is set here, so a save makes a new package; the second editor below
        // gets the sample package as target and saves into it.
        editor = MakeEditor(nullptr);
        cKJAutoRefCount<cIQVPersistDBSegment> package;
        cIVXPersistDBSegment* segment = SampleSegment();
        if (segment == nullptr ||
            !segment->QueryInterface(cIQVPersistDBSegment::kIID, package.AsPPVoidParam())) {
            return Fail("the sample package is not open");
        }
        edited = MakeEditor(package);
        return editor != nullptr && edited != nullptr;
    }

    cKJAutoRefCount<nPendra::cJQUICreateKivo> MakeEditor(cIQVPersistDBSegment* target) {
        cKJAutoRefCount<nPendra::cJQUICreateKivo> made(new nPendra::cJQUICreateKivo());
        made->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                      int32_t(nJQEditorTest::EditorProgram::kHeight));
        if (target != nullptr) {
            made->SetTargetSegment(nQVSampleGame::kSavedKivoGroup, target);
        }
        program.Main()->ChildAdd(made);
        return made;
    }

    // Finds the package by file name alone, whatever folder it lies in, and returns the first
    // match or null. The pointer is plain and no reference is added for the caller.
    cIVXPersistDBSegment* SampleSegment() {
        cIQVPersistSystem::tSegmentList segments;
        QV::PersistSystem()->GetWritableSegmentList(segments);
        for (const auto& segment : segments) {
            cKJString path;
            if (segment->GetPath(path) && fs::path(path.ToChar()).filename() == "SampleKivo.package") {
                return segment;
            }
        }
        return nullptr;
    }

    static void Save(nPendra::cJQUICreateKivo* target) {
        cVXMessage message{nPendra::cJQUICreateKivo::kSaveMessage, 0, 0, 0};
        target->DoMessage(message);
    }

    // The new packages of the folder, taken out of the catalog, the registry's sight and the resource
    // manager and deleted, with their fragments.
    void RemoveNewPackages() {
        tBins bins;
        cIQVPersistSystem* persist = QV::PersistSystem();
        cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager();
        cIQVPersistSystem::tSegmentList segments;
        persist->GetWritableSegmentList(segments);
        for (const auto& segment : segments) {
            cKJString path;
            if (!segment->GetPath(path)) {
                continue;
            }
            const fs::path file(path.ToChar());
            // Passes over packages outside the save folder, such as the peer's, and the sample
            // package, which the edited character needs for the rest of the run.
            if (file.parent_path() != fs::path(folder).parent_path() ||
                file.filename() == "SampleKivo.package") {
                continue;
            }
            // The keys are read while the segment is still open, because they are needed once more
            // after it has been shut down.
            cVXPersistResourceKeyList keys;
            segment->GetResourceKeyList(&keys, nullptr);
            for (const Key& key : keys) {
                if (key.type == kFragmentType) {
                    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
                    if (persist->GetResource(key, nQVMKRCore::cIQVKivoFragment::kIID,
                                             fragment.AsPPVoidParam(), 0, nullptr)) {
                        bins->DeleteFragment(fragment);
                    }
                }
            }
            // The catalog and the registry are told first, while the segment is still open. Then
            // it is closed and taken from the manager, and its keys are unregistered so that the
            // manager does not keep resources of a deleted package under them.
            bins->RemoveSegment(segment);
            registry->UpdateOnSegmentRemoval(segment);
            segment->Shutdown();
            manager->UnregisterDBSegment(segment);
            for (const Key& key : keys) {
                manager->UnregisterResource(key);
            }
            // The error code form does not throw, so a file that cannot be removed does not stop
            // the run.
            std::error_code ignored;
            fs::remove(file, ignored);
        }
    }

    // The edited package holds `count` key lists of other groups.
    bool GrowOtherKeys(uint32_t count) {
        cIQVPersistSystem* persist = QV::PersistSystem();
        cIVXPersistDBSegment* segment = SampleSegment();
        if (segment == nullptr) {
            return false;
        }
        // The count is a total, not an increase: with 5,000 lists written, a call for 5,000 writes
        // none and goes on to the Flush. A list that fails is not counted, so a later call tries
        // the same number again.
        for (; otherKeys < count; ++otherKeys) {
            cKJAutoRefCount<cIQVPersistResKeyList> list;
            if (!VXCOM()->GetClassObject(kKeyListType, cIQVPersistResKeyList::kIID, list.AsPPVoidParam())) {
                return false;
            }
            // List 70 gets group 0x7E000000 + 6 and number 70: the lists spread over 64 groups,
            // while the running number keeps each key distinct.
            list->AsIVXPersistResource()->SetKey(
                Key(kKeyListType, kOtherGroups + otherKeys % 64, otherKeys, 0));
            list->Data().push_back(Key(1, 2, otherKeys));
            if (!persist->SaveResource(list->AsIVXPersistResource(), segment)) {
                return false;
            }
        }
        return segment->Flush();
    }
};

// The static is set up on the first call and never deleted. A failed start is remembered in
// failure, so the later benchmarks get null and skip instead of trying again.
Bench* Shared() {
    static Bench* sBench = [] {
        auto* bench = new Bench();
        if (!bench->Start()) {
            std::fprintf(stderr, "the benchmark did not start: %s\n", bench->failure.c_str());
        }
        return bench;
    }();
    sBench->program.Resume();
    return sBench->failure.empty() ? sBench : nullptr;
}

void BM_SaveKivoNewCharacter(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    for (auto _ : state) {
        Bench::Save(bench->editor);
        // Taking the package away and resetting the controller stay outside the timing. The next
        // save then starts again as a new character with the same creator.
        state.PauseTiming();
        bench->RemoveNewPackages();
        bench->program.Controller().Clear();
        bench->program.Controller().mCreatorId = cQVLID(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveKivoNewCharacter)->Unit(benchmark::kMillisecond);

// The bound: the resources one save wrote, saved again into a fresh package with one Flush.
void BM_SaveResourcesDirect(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    // The names there before the save; a package whose name is not among them was written by the
    // save below. The directory iterator throws if the folder does not exist.
    const std::vector<std::string> before = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(bench->folder)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }();
    Bench::Save(bench->editor);
    std::vector<cKJAutoRefCount<cIVXPersistResource>> resources;
    {
        cIQVPersistSystem::tSegmentList segments;
        persist->GetWritableSegmentList(segments);
        for (const auto& segment : segments) {
            cKJString path;
            if (!segment->GetPath(path) ||
                fs::path(path.ToChar()).parent_path() != fs::path(bench->folder).parent_path() ||
                std::find(before.begin(), before.end(), fs::path(path.ToChar()).filename().string()) !=
                    before.end()) {
                continue;
            }
            cVXPersistResourceKeyList keys;
            segment->GetResourceKeyList(&keys, nullptr);
            for (const Key& key : keys) {
                cKJAutoRefCount<cIVXPersistResource> resource;
                if (persist->GetResource(key, cIVXPersistResource::kIID, resource.AsPPVoidParam(), 0,
                                         nullptr) &&
                    resource != nullptr) {
                    resources.push_back(resource);
                }
            }
        }
    }
    if (resources.empty()) {
        state.SkipWithError("the save wrote nothing to copy");
        return;
    }
    // A folder of its own keeps the peer packages out of reach of RemoveNewPackages; the loop
    // deletes them itself.
    const std::string peerFolder = bench->program.Layout().userDataDir + "BenchPeer/";
    fs::create_directories(peerFolder);
    for (auto _ : state) {
        cKJAutoRefCount<cIVXPersistDBSegment> fresh;
        const std::string name = "peer" + std::to_string(++bench->peerPackages);
        persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, fresh.AsPPVoidParam(), 1,
                                       peerFolder.c_str(), name.c_str(),
                                       cIQVPersistSystem::kSegmentTypePackage, true);
        for (const auto& resource : resources) {
            persist->SaveResource(resource, fresh);
        }
        fresh->Flush();
        // Creating, filling and flushing the package are timed; closing, unregistering and
        // deleting it are not. The name was passed without its extension, which is added for the
        // delete.
        state.PauseTiming();
        fresh->Shutdown();
        persist->AsIVXPersistResourceManager()->UnregisterDBSegment(fresh);
        std::error_code ignored;
        fs::remove(peerFolder + name + ".package", ignored);
        state.ResumeTiming();
    }
    // The package of the one save made above goes only now, after the copies of its resources have
    // been timed.
    bench->RemoveNewPackages();
    state.counters["resources"] = double(resources.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SaveResourcesDirect)->Unit(benchmark::kMillisecond);

// The edited sample character with 5,000 and 10,000 keys of other groups in its package.
void BM_SaveKivoEditedCharacter(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    if (!bench->GrowOtherKeys(uint32_t(state.range(0)))) {
        state.SkipWithError("the package did not grow");
        return;
    }
    for (auto _ : state) {
        Bench::Save(bench->edited);
        state.PauseTiming();
        bench->program.Controller().Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}
// The arguments have to rise: GrowOtherKeys takes nothing away, so a run with 5,000 after one with
// 10,000 would still save over 10,000 lists.
BENCHMARK(BM_SaveKivoEditedCharacter)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
