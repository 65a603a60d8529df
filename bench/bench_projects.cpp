// The project store: listing 1,000 stored projects sorted by name with a cold resource cache, against a bare
// loop that parses the same files with expat and sorts the names with strcoll; and one project record
// written and read back through the project factory, against the property-set serializer alone on the
// same set.

#include <benchmark/benchmark.h>

#include <expat.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/projects/JQProject.h"
#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJLanguageManagerService.h"
#include "text/VXAny.h"
#include "text/VXPropertySet.h"
#include "text/VXPropertySetSerializer.h"

namespace {

// Shared by both listing benchmarks: the number of projects saved, the number of items reported
// per iteration and, in the expat loop, the number of names that must come back.
constexpr int kProjectCount = 1000;

// A persistence system, a language manager and a project system over a temporary user-data folder.
struct tStore {
    // The steps build on one another: the environment is redirected before the framework starts,
    // the component directors are added before RealInit, the application is set before the
    // persistence system and the language manager are initialised, and the project system, whose
    // records go through the persistence system, comes last. The destructor takes the services
    // down in the opposite order, so a new service needs its lines in both places.
    tStore() {
        // mkdtemp replaces the six X characters in place, so the template has to be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/bench_projects_XXXXXX";
        root = ::mkdtemp(folder);
        // A home of its own, so that the folders, preferences and lock files of the run are not shared with
        // other programs of the user.
        const char* const redirected[][2] = {{"HOME", ""},
                                             {"XDG_CONFIG_HOME", "/.config"},
                                             {"XDG_DATA_HOME", "/.local/share"},
                                             {"XDG_CACHE_HOME", "/.cache"},
                                             {"XDG_RUNTIME_DIR", "/run"},
                                             {"VX_DOCUMENTS_DIR", "/Documents"},
                                             {"VX_DESKTOP_DIR", "/Desktop"}};
        // Each pair is a variable and the part appended to root. With root
        // /tmp/bench_projects_Ab12Cd, XDG_DATA_HOME becomes
        // /tmp/bench_projects_Ab12Cd/.local/share. The last argument of setenv makes it replace a
        // value inherited from the shell.
        for (const auto& [name, subfolder] : redirected) {
            const std::string path = root + subfolder;
            std::filesystem::create_directories(path);
            ::setenv(name, path.c_str(), 1);
        }
        nQVSampleGame::AddComponentDirectors();
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        framework.COM().RealInit();
        // Both folders lie below root, so the remove_all in the destructor takes them away with
        // everything saved in them.
        layout = nQVSampleGame::MakeLayout(root + "/Game", root + "/Documents");
        std::filesystem::create_directories(layout.userDataDir);
        app = std::make_unique<cQVSampleGameApp>(layout);
        app->SetUpDirectories();
        // The framework gets a bare pointer while app keeps the ownership, which is why the
        // destructor sets the application back to null before app is destroyed.
        framework.SetApplication(app.get());
        persist = new cQVPersistSystem();
        persist->Init();
        framework.AddSystemService(persist);
        languages = new cKJLanguageManager();
        languages->Init();
        framework.AddSystemService(languages);
        // Unlike the two services above, the project system is not added to the framework here;
        // the benchmarks call it through this member.
        system = new nPendra::cJQProjectSystem();
        system->Init();
    }
    // The body runs before the members are destroyed, so the services are shut down and released
    // while the framework and its COM side still stand. Left to the members' own destructors, the
    // references would be dropped after RealShutdown. The folder goes last, once the services that
    // use it are down.
    ~tStore() {
        system->Shutdown();
        system = nullptr;
        languages->Shutdown();
        framework.RemoveSystemService(languages);
        languages = nullptr;
        persist->Shutdown();
        framework.RemoveSystemService(persist);
        persist = nullptr;
        framework.SetApplication(nullptr);
        // The benchmarks build one tStore after another in the same process, so service pointers
        // cached for this one must be forgotten before the next one registers its own.
        QV::ResetServiceCaches();
        framework.COM().RealShutdown();
        std::filesystem::remove_all(root);
    }

    std::string root;
    // Declared before app and the service references and therefore destroyed after them, since
    // members are destroyed in reverse order.
    vx::testing::FakeFrameWork framework;
    nQVSampleGame::tLayout layout;
    std::unique_ptr<cQVSampleGameApp> app;
    cKJAutoRefCount<cQVPersistSystem> persist;
    cKJAutoRefCount<cKJLanguageManager> languages;
    cKJAutoRefCount<nPendra::cJQProjectSystem> system;
};

// Makes an unsaved project whose content depends on number alone, so both listing benchmarks work
// on the same set. It sets no key. BM_SerializerWriteReadInMemory expects five properties from
// such a project, so a change to the fields set here may need a new count there.
cKJAutoRefCount<nPendra::cIJQProject> MakeProject(int number) {
    cKJAutoRefCount<nPendra::cIJQProject> project(new nPendra::cJQProject());
    // Number 1 gives "Project 07919"; number 13 gives 102947 % 100000, so "Project 02947". 7919
    // shares no factor with 100000, so the names of the 1,000 projects all differ, and the fixed
    // five digits make text order the same as number order.
    char name[32];
    // Scrambled so that the sort has work to do.
    std::snprintf(name, sizeof(name), "Project %05d", (number * 7919) % 100000);
    project->SetName(name);
    project->SetToolTipText("A project of the benchmark");
    project->SetType(nPendra::kProjectTypePlain);
    project->SetProjectType(0xECAE1B68);
    // A different date for each project, rising with number and so unrelated to the order of the
    // names.
    project->SetLastModified(KJDateTime(1000 + number));
    return project;
}

// Saves the projects once outside the timed loop, then times GetSortedProjects alone. Each pass
// first unregisters every saved key with the clock stopped, because a listing leaves resources
// behind that would make the next one warm.
void BM_GetSortedProjects(benchmark::State& state) {
    tStore store;
    std::vector<cVXPersistResourceKey> keys;
    for (int number = 0; number < kProjectCount; ++number) {
        auto project = MakeProject(number);
        if (!store.system->SaveProject(project, nullptr)) {
            state.SkipWithError("save failed");
            return;
        }
        // MakeProject sets no key, so it is read from the project after the save.
        keys.push_back(project->GetKey());
    }
    cIVXPersistResourceManager* manager = store.persist->AsIVXPersistResourceManager();
    for (auto _ : state) {
        state.PauseTiming();
        for (const cVXPersistResourceKey& key : keys) {
            manager->UnregisterResource(key);
        }
        state.ResumeTiming();
        nPendra::tProjectList projects;
        store.system->GetSortedProjects(projects, nPendra::kSortProjectsByName);
        // A listing that lost a project would look faster than it is, so the count is checked in
        // every pass. SkipWithError does not leave the loop by itself, hence the return.
        if (projects.size() != keys.size()) {
            state.SkipWithError("projects missing");
            return;
        }
        benchmark::DoNotOptimize(projects.data());
        // Letting go of 1,000 list entries is kept out of the measured time, and the list is empty
        // before the next pass unregisters the keys.
        state.PauseTiming();
        projects.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kProjectCount);
}

// The text of the first AnyString element whose key is "name".
struct tNameParser {
    // Set between the start tag of the wanted element and the next end tag; Text collects while it
    // is true.
    bool inName = false;
    // Stays set after the first match, so a later element with the same key cannot add to name.
    bool done = false;
    std::string name;

    // The handlers are static because expat takes plain function pointers; data is the parser
    // object given to XML_SetUserData.
    static void Start(void* data, const XML_Char* element, const XML_Char** attributes) {
        auto* self = static_cast<tNameParser*>(data);
        if (self->done || std::strcmp(element, "AnyString") != 0) {
            return;
        }
        // expat passes attributes as name, value, name, value and a closing null, so the index
        // moves by two and index + 1 is valid whenever the name is not null.
        for (int index = 0; attributes[index] != nullptr; index += 2) {
            if (std::strcmp(attributes[index], "key") == 0 &&
                std::strcmp(attributes[index + 1], "name") == 0) {
                self->inName = true;
            }
        }
    }
    // The element's name is not compared: whichever end tag comes first while inName is set ends
    // the capture. That suits an element holding text alone.
    static void End(void* data, const XML_Char*) {
        auto* self = static_cast<tNameParser*>(data);
        if (self->inName) {
            self->inName = false;
            self->done = true;
        }
    }
    // expat may deliver one text in several calls, for instance "A&amp;B" as "A", "&" and "B", so
    // the pieces are appended. The text has no closing zero, so length must be used.
    static void Text(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<tNameParser*>(data);
        if (self->inName) {
            self->name.append(text, static_cast<size_t>(length));
        }
    }
};

// The bound for BM_GetSortedProjects: the files are written by the project system, but the timed
// loop reads them from the folder without it. A failed save is not reported at once; it shows up
// as a missing name in the count below.
void BM_ExpatNamesWithStrcoll(benchmark::State& state) {
    tStore store;
    for (int number = 0; number < kProjectCount; ++number) {
        auto project = MakeProject(number);
        store.system->SaveProject(project, nullptr);
    }
    // Joined without a separator, so userDataDir has to end with one.
    const std::string folder = store.layout.userDataDir + "Projects/";
    // strcoll follows LC_COLLATE, and a program starts in the "C" locale, where it would compare
    // plain bytes. The setting holds for the whole process, not just for this benchmark.
    std::setlocale(LC_COLLATE, "");
    // One buffer serves all files. A file over 65,536 bytes would be cut off, fail to parse and
    // end up as a missing name.
    std::vector<char> buffer(64 * 1024);
    for (auto _ : state) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() != ".prjdata") {
                continue;
            }
            FILE* file = std::fopen(entry.path().c_str(), "rb");
            if (file == nullptr) {
                continue;
            }
            const size_t size = std::fread(buffer.data(), 1, buffer.size(), file);
            std::fclose(file);
            tNameParser parser;
            XML_Parser xml = XML_ParserCreate(nullptr);
            XML_SetUserData(xml, &parser);
            XML_SetElementHandler(xml, tNameParser::Start, tNameParser::End);
            XML_SetCharacterDataHandler(xml, tNameParser::Text);
            // The final 1 tells expat that this is the whole document, so a truncated file is an
            // error. Passing size keeps the previous file's leftover bytes in the buffer out of
            // the parse.
            if (XML_Parse(xml, buffer.data(), static_cast<int>(size), 1) == XML_STATUS_OK) {
                names.push_back(std::move(parser.name));
            }
            XML_ParserFree(xml);
        }
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return std::strcoll(a.c_str(), b.c_str()) < 0;
        });
        if (names.size() != static_cast<size_t>(kProjectCount)) {
            state.SkipWithError("names missing");
            return;
        }
        benchmark::DoNotOptimize(names.data());
    }
    state.SetItemsProcessed(state.iterations() * kProjectCount);
}

// One record of the store, written and read back in each iteration.
template <typename tWriteRead> void RecordLoop(benchmark::State& state, tWriteRead writeRead) {
    // The project is saved once so that its record exists before the first pass. writeRead then
    // gets the segment, the key and the project, and returns false to stop the run as failed.
    tStore store;
    auto project = MakeProject(1);
    store.system->SaveProject(project, nullptr);
    cIVXPersistDBSegment* segment = store.persist->AsIVXPersistResourceManager()->GetSegmentByIndex(0);
    const cVXPersistResourceKey key = project->GetKey();
    for (auto _ : state) {
        if (!writeRead(*segment, key, *project)) {
            state.SkipWithError("record failed");
            return;
        }
    }
}

// Opens the record, hands it to use, then closes it and drops the reference that OpenRecord gave.
// The close comes before the Release because the segment still needs the record. If the open
// fails, use is not called and the result is false.
template <typename tUse>
bool WithRecord(cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key, int32_t access, tUse use) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment.OpenRecord(key, &record, access)) {
        return false;
    }
    const bool ok = use(record);
    segment.CloseRecord(record);
    record->Release();
    return ok;
}

void BM_ProjectRecordWriteRead(benchmark::State& state) {
    cKJAutoRefCount<nPendra::cJQProjectFactory> factory(new nPendra::cJQProjectFactory());
    RecordLoop(state, [&](cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key,
                          nPendra::cIJQProject& project) {
        const bool written =
            WithRecord(segment, key, cIVXPersistDBSegment::kAccessWrite,
                       [&](cIVXPersistDBRecord* record) { return factory->Write(&project, record); });
        // The copy lives on the stack, so it takes a reference of its own: an AddRef and Release
        // pair during Read would otherwise bring the count to zero and delete it. A new copy in
        // each pass starts without the fields of the last one.
        nPendra::cJQProject copy;
        copy.AddRef();
        const bool read =
            WithRecord(segment, key, cIVXPersistDBSegment::kAccessRead,
                       [&](cIVXPersistDBRecord* record) { return factory->Read(&copy, record); });
        benchmark::DoNotOptimize(copy.Name());
        return written && read;
    });
}

void BM_SerializerWriteRead(benchmark::State& state) {
    cVXPropertySetSerializerT<tVXPropertyKeyStringTraits> serializer;
    RecordLoop(state, [&](cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key,
                          nPendra::cIJQProject& project) {
        cVXPropertySetString set;
        // Filling the set is inside the timed loop, so it counts towards this benchmark's result.
        project.FillProperties(set);
        const bool written =
            WithRecord(segment, key, cIVXPersistDBSegment::kAccessWrite, [&](cIVXPersistDBRecord* record) {
                // The stream reference ends with the lambda, before WithRecord closes the record.
                // The && keeps the stream from being dereferenced when QueryInterface fails.
                cKJAutoRefCount<cIVXOStream> stream;
                return record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam()) &&
                       serializer.Write(*stream, set, false);
            });
        cVXPropertySetString readSet;
        const bool read =
            WithRecord(segment, key, cIVXPersistDBSegment::kAccessRead, [&](cIVXPersistDBRecord* record) {
                cKJAutoRefCount<cIVXIStream> stream;
                return record->QueryInterface(cIVXIStream::kIID, stream.AsPPVoidParam()) &&
                       serializer.Read(*stream, readSet);
            });
        benchmark::DoNotOptimize(readSet.NumValues());
        return written && read;
    });
}

// The same pair on the persistence system's in-memory record, without the file rewrite that dominates the
// store's record.
template <typename tWriteRead> void MemoryRecordLoop(benchmark::State& state, tWriteRead writeRead) {
    // The XML reader and writer are components of the framework.
    tStore store;
    auto project = MakeProject(1);
    // This record belongs to no segment and the project is not saved, so the key is made up here.
    const cVXPersistResourceKey key(nPendra::kProjectTypePlain, 0x6CA3A629, 0x12345678);
    for (auto _ : state) {
        // A fresh record in each pass, so nothing is left from the pass before; creating it is
        // part of the measured time.
        cKJAutoRefCount<cQVPersistDBRecord> record(new cQVPersistDBRecord(true));
        record->Init(true);
        record->SetKey(key);
        if (!writeRead(*record, *project)) {
            state.SkipWithError("record failed");
            return;
        }
    }
}

void BM_ProjectRecordWriteReadInMemory(benchmark::State& state) {
    cKJAutoRefCount<nPendra::cJQProjectFactory> factory(new nPendra::cJQProjectFactory());
    MemoryRecordLoop(state, [&](cQVPersistDBRecord& record, nPendra::cIJQProject& project) {
        const bool written = factory->Write(&project, record.AsIVXPersistDBRecord());
        // The write leaves the position behind the data, so the record is wound back before it is
        // read.
        record.AsIVXPersistDBRecord()->SeekAbsolute(0);
        nPendra::cJQProject copy;
        copy.AddRef();
        const bool read = factory->Read(&copy, record.AsIVXPersistDBRecord());
        benchmark::DoNotOptimize(copy.Name());
        return written && read;
    });
}

void BM_SerializerWriteReadInMemory(benchmark::State& state) {
    // One serializer for every iteration, as the factory keeps one.
    cVXPropertySetSerializerT<tVXPropertyKeyStringTraits> serializer;
    MemoryRecordLoop(state, [&](cQVPersistDBRecord& record, nPendra::cIJQProject& project) {
        cVXPropertySetString set;
        project.FillProperties(set);
        const bool written = serializer.Write(*record.AsIVXOStream(), set, false);
        record.AsIVXPersistDBRecord()->SeekAbsolute(0);
        cVXPropertySetString readSet;
        const bool read = serializer.Read(*record.AsIVXIStream(), readSet);
        benchmark::DoNotOptimize(readSet.NumValues());
        // The count catches a read that reports success but brings back fewer values than the
        // project filled in.
        return written && read && readSet.NumValues() == 5;
    });
}

} // namespace

// The two listing benchmarks handle 1,000 projects per pass and report in milliseconds; the four
// after them handle one record and report in microseconds.
BENCHMARK(BM_GetSortedProjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpatNamesWithStrcoll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectRecordWriteRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerializerWriteRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProjectRecordWriteReadInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SerializerWriteReadInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
