// The installer's UI texts: 10,000 look-ups of 500 distinct texts through the localized string factory
// (`VXUIScriptLoadString`: the current language, the record, trimming, a new string) against the bound,
// `OpenDBRecord` + read + `CloseDBRecord` of the same records through the resource manager; and beside
// them glibc's `dgettext` on a ".mo" catalog of the same texts made with `msgfmt` (gettext), no target.
// The package and the catalog are made once in the temporary folder and removed at the end.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <libintl.h>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "installer/LocalizedStringScriptServiceResourceFactory.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJLanguageManagerService.h"

namespace {

// The package's records are stored under the group kEnglish, but the factory is asked with
// kTextGroup, so its look-ups depend on the current language that Setup selects.
constexpr uint32_t kTextType = 0x2026960B;
constexpr uint32_t kTextGroup = 0x7F8760BB;
constexpr uint32_t kEnglish = 1;
constexpr uint32_t kFirstText = 0x00090000;
constexpr uint32_t kDistinctTexts = 500;
// Has to stay a multiple of kDistinctTexts for equal visits (10000 / 500 = 20). The benchmarks
// also use it as their item count, so it must match the length of Setup::order.
constexpr uint32_t kLookUps = 10000;
constexpr const char* kDomain = "parcelor";

// The one source of the texts: the package, the catalog and the probe in Setup all call it, so the
// same index has to give the same bytes each time. Even a ten-digit index makes only 60
// characters, well within the buffer.
std::string Wording(uint32_t index) {
    char text[96];
    // Blanks at both ends, as translators leave them, so that the factory's trimming has work.
    std::snprintf(text, sizeof text, "  Installer text number %u, as the window shows it \t", index);
    return text;
}

// The state the three benchmarks share. A failed step leaves its reason in error and ends the
// constructor early; the object still counts as built, so its destructor runs, and each benchmark
// must check that error is empty before using the rest.
struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cKJLanguageManager> languages{new cKJLanguageManager()};
    cKJAutoRefCount<cVXDBSegmentPackedFile> package{new cVXDBSegmentPackedFile()};
    std::string folder;
    // The texts asked for, in a shuffled order that visits every text 20 times.
    std::vector<uint32_t> order;
    std::string error;

    Setup() {
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        framework.COM().RealInit();
        languages->Init();
        framework.AddSystemService(resources);
        framework.AddSystemService(languages);
        KJ::ResetServiceCaches();
        languages->SetCurrentLanguage(kEnglish);
        for (uint32_t i = 0; i < kLookUps; ++i) {
            order.push_back(kFirstText + i % kDistinctTexts);
        }
        // The fixed seed gives the same order on each run with the same standard library, and all
        // three benchmarks walk this one order.
        std::shuffle(order.begin(), order.end(), std::mt19937(227));
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/vx-bench-installertext-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = "no temporary folder";
            return;
        }
        // Set only once the directory exists; the destructor takes an empty folder to mean there
        // is nothing to delete.
        folder = pattern;
        if (!WritePackage() || !WriteCatalog()) {
            return;
        }
        // C.UTF-8 is the only locale besides C that a bare Debian has; gettext skips catalogs only in
        // "C" itself and honours LANGUAGE otherwise.
        setenv("LANGUAGE", "en", 1);
        if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr ||
            bindtextdomain(kDomain, (folder + "/locale").c_str()) == nullptr ||
            bind_textdomain_codeset(kDomain, "UTF-8") == nullptr) {
            error = "gettext cannot bind the catalog";
            return;
        }
        // dgettext hands back the message id itself when it finds no translation, so a missing
        // catalog would go unnoticed and misses would be timed. The probe tells "0x00090000" from
        // the real wording of text 0.
        const std::string probe = dgettext(kDomain, MessageId(kFirstText).c_str());
        if (probe != Wording(0)) {
            error = "gettext does not translate from the catalog";
        }
    }
    // Undoes the constructor, also after an early return: the services are removed in the reverse
    // of the order they were added, and the COM shutdown comes after both are gone.
    ~Setup() {
        package->Shutdown();
        resources->Shutdown();
        framework.RemoveSystemService(languages);
        framework.RemoveSystemService(resources);
        KJ::ResetServiceCaches();
        framework.COM().RealShutdown();
        if (!folder.empty()) {
            const std::string command = "rm -rf '" + folder + "'";
            [[maybe_unused]] const int removed = std::system(command.c_str());
        }
    }

    // Gives the catalog's key for a text, such as "0x00090000" for the first. WriteCatalog and the
    // look-ups must both use it, or dgettext finds nothing.
    static std::string MessageId(uint32_t id) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", id);
        return text;
    }

    // Writes the texts with one segment object, closes it, then opens the same path with the
    // member package and registers that with the resource manager for the look-ups.
    bool WritePackage() {
        const std::string path = folder + "/ParcelorText.package";
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        bool written = writer->Init() && writer->SetPath(cKJString(path.c_str())) && writer->Open(true, true);
        for (uint32_t i = 0; written && i < kDistinctTexts; ++i) {
            const std::string text = Wording(i);
            // The size leaves out the terminating zero, so a reader has to go by the record's
            // size.
            written = writer->WriteRecord(cVXPersistResourceKey(kTextType, kEnglish, kFirstText + i),
                                          text.data(), uint32_t(text.size()));
        }
        // Close stands first so that it runs even when a write has failed.
        written = writer->Close() && written;
        writer->Shutdown();
        if (!written || !package->Init() || !package->SetPath(cKJString(path.c_str())) ||
            !package->Open(true, false) || !resources->RegisterDBSegment(package)) {
            error = "the package did not write or open";
            return false;
        }
        return true;
    }

    // Writes a gettext source file and has msgfmt compile it. The path en/LC_MESSAGES plus the
    // domain's name is where gettext searches below the bound folder, so it must agree with
    // LANGUAGE and kDomain.
    bool WriteCatalog() {
        const std::string messages = folder + "/locale/en/LC_MESSAGES";
        const std::string po = folder + "/parcelor.po";
        FILE* file = std::fopen(po.c_str(), "wb");
        if (file == nullptr || std::system(("mkdir -p '" + messages + "'").c_str()) != 0) {
            error = "cannot write the catalog's source";
            if (file != nullptr) {
                std::fclose(file);
            }
            return false;
        }
        // The entry with the empty id is the catalog's header; its charset tells gettext what to
        // convert from.
        std::fputs("msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n", file);
        for (uint32_t i = 0; i < kDistinctTexts; ++i) {
            std::string text;
            // Only the tab needs escaping in the present wording; a quote or backslash added there
            // would need it here too.
            for (const char c : Wording(i)) {
                text += c == '\t' ? std::string("\\t") : std::string(1, c);
            }
            std::fprintf(file, "msgid \"%s\"\nmsgstr \"%s\"\n\n", MessageId(kFirstText + i).c_str(),
                         text.c_str());
        }
        // Closing flushes the buffered entries, which msgfmt has to find in the file.
        std::fclose(file);
        const std::string command = "msgfmt -o '" + messages + "/" + kDomain + ".mo' '" + po + "'";
        if (std::system(command.c_str()) != 0) {
            error = "msgfmt failed (Debian package gettext)";
            return false;
        }
        return true;
    }
};

// Built on the first call, inside whichever benchmark runs first but before its timed loop, and
// destroyed at program exit.
Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_FactoryLoadString(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    auto* factory = new cLocalizedStringScriptServiceResourceFactory();
    factory->AddRef();
    size_t bytes = 0;
    for (auto _ : state) {
        for (const uint32_t id : setup.order) {
            cIVXString* text =
                factory->VXUIScriptLoadString(cVXPersistResourceKey(kTextType, kTextGroup, id));
            bytes += text->Strlen();
            // Each look-up hands over a reference, so releasing the string is part of the timed
            // work.
            text->Release();
        }
    }
    benchmark::DoNotOptimize(bytes);
    factory->Release();
    // One iteration is a whole pass over the order, so the item rate counts single look-ups while
    // the reported time is for 10,000.
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookUps);
}

// The bound: the same records opened, read and closed through the resource manager, with the language
// already in the key.
void BM_ResourceManagerReadRecord(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    cIVXPersistResourceManager* resources = setup.resources;
    size_t bytes = 0;
    for (auto _ : state) {
        for (const uint32_t id : setup.order) {
            const cVXPersistResourceKey key(kTextType, kEnglish, id);
            cIVXPersistDBRecord* record = nullptr;
            if (!resources->OpenDBRecord(key, &record, false)) {
                // SkipWithError does not leave the loop by itself, hence the return.
                state.SkipWithError("a record did not open");
                return;
            }
            // The bytes are copied out before the record is closed, with the blanks at both ends
            // still on them.
            std::string text(record->GetSize(), '\0');
            record->GetFieldVoid(text.data(), uint32_t(text.size()));
            resources->CloseDBRecord(key, record);
            bytes += text.size();
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookUps);
}

void BM_GlibcDgettext(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    // The ids are formatted ahead of the loop to keep that cost out of the timing.
    std::vector<std::string> ids;
    for (const uint32_t id : setup.order) {
        ids.push_back(Setup::MessageId(id));
    }
    size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& id : ids) {
            // dgettext returns a pointer to text that gettext owns, so nothing is copied or freed
            // here; taking the length reads the text through.
            bytes += std::char_traits<char>::length(dgettext(kDomain, id.c_str()));
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(int64_t(state.iterations()) * kLookUps);
}

BENCHMARK(BM_FactoryLoadString)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResourceManagerReadRecord)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlibcDgettext)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
