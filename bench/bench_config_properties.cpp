// LoadProperties of a "globalProps.xml" of 2,000 keys (bools, integers, floats and strings) into the global
// property set, against its bound: expat reading the same file and parsing it with empty handlers, in one
// run. LoadProperties should reach at least 0.3 of the bound's speed.

#include <benchmark/benchmark.h>

#include <expat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/config/QVConfigPropertyHelper.h"
#include "files/KJOFStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"
#include "text/VXPropertySetSerializerXml.h"

namespace {

// Times the loading of a generated XML property file and, as the bound, a bare expat parse of that
// same file. A static Setup, built by the first benchmark that asks for it, starts the framework,
// writes the file into a temporary game folder and removes that folder at exit. Both benchmarks
// skip themselves when its ok flag is false. kKeys sizes the file, the count check after loading
// and the items reported, so the three stay in step.
constexpr int kKeys = 2000;

class CommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return &mCommandLine; }
    cKJCmdLine mCommandLine{"Sample"};
};

// The framework with the XML components, the global property set and an application whose game data has a
// "Res/Config/" folder holding the file, for the whole run.
struct Setup {
    // Declared first and so destroyed last, after the application and the property set registered
    // with it.
    CommandLineFrameWork framework;
    cKJAutoRefCount<cVXPropertyManager> properties;
    std::unique_ptr<cQVSampleGameApp> app;
    std::string folder;
    std::string file;
    bool ok = false;

    Setup() {
        nQVSampleGame::AddComponentDirectors();
        if (!framework.COM().RealInit()) {
            return;
        }
        properties = new cVXPropertyManager();
        if (!framework.AddSystemService(properties)) {
            return;
        }
        char name[] = "/tmp/bench_config_properties_XXXXXX";
        if (mkdtemp(name) == nullptr) {
            return;
        }
        // Set only once the folder exists; the destructor takes an empty string to mean there is
        // nothing to delete.
        folder = name;
        const nQVSampleGame::tLayout layout =
            nQVSampleGame::MakeLayout(folder + "/Game", folder + "/Documents");
        std::filesystem::create_directories(layout.resDir + "Config");
        app = std::make_unique<cQVSampleGameApp>(layout);
        app->SetUpDirectories();
        framework.SetApplication(app.get());
        file = layout.resDir + "Config/globalProps.xml";
        ok = WriteFile();
    }
    // Runs after a failed setup too, since the constructor returns early without throwing. The
    // application is detached here because its unique_ptr frees it only after this body.
    ~Setup() {
        framework.SetApplication(nullptr);
        framework.RemoveSystemService(properties);
        KJ::ResetServiceCaches();
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
        framework.COM().RealShutdown();
    }

    bool WriteFile() const {
        cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = "setting" + std::to_string(i);
            switch (i % 4) {
            case 0:
                // Only multiples of 4 come here, so i % 8 alternates the value: true for 0, false
                // for 4, true for 8.
                set->SetValue(key.c_str(), AnyBoolean(i % 8 == 0));
                break;
            case 1:
                // Spreads the integers out; the largest, 1997 * 7919 = 15814243, still fits 32
                // bits.
                set->SetValue(key.c_str(), AnyUint32(static_cast<uint32_t>(i) * 7919u));
                break;
            case 2:
                // Eighths are exact in binary, so setting2 is exactly 0.25 and setting1998 exactly
                // 249.75.
                set->SetValue(key.c_str(), AnyFloat32(static_cast<float>(i) * 0.125f));
                break;
            default:
                set->SetValue(key.c_str(), AnyString(("value of setting " + std::to_string(i)).c_str()));
                break;
            }
        }
        cKJAutoRefCount<cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>> serializer(
            new cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>());
        cKJAutoRefCount<cKJOFStream> stream(new cKJOFStream(cKJString(file), cKJOFStream::kBinaryMode));
        return serializer->Write(*stream, *set, false);
    }

    static Setup& Get() {
        static Setup setup;
        return setup;
    }
};

void BM_LoadProperties(benchmark::State& run) {
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        run.SkipWithError("the configuration folder or its file could not be set up");
        return;
    }
    cQVConfigPropertyHelper helper(false);
    helper.EstablishFilenames();
    for (auto _ : run) {
        helper.LoadProperties();
    }
    // Each load writes the same keys, so the count should stay at 2000 however many rounds ran; a
    // smaller one means that keys were missed.
    if (setup.properties->NumValues() != kKeys) {
        run.SkipWithError("the global set did not receive every key");
    }
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()) * kKeys);
}

void XMLCALL OnStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL OnEnd(void*, const XML_Char*) {}
void XMLCALL OnText(void*, const XML_Char*, int) {}

void BM_ExpatEmptyHandlers(benchmark::State& run) {
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        run.SkipWithError("the configuration folder or its file could not be set up");
        return;
    }
    for (auto _ : run) {
        std::ifstream in(setup.file, std::ios::binary);
        // The parentheses around the first iterator keep this from being parsed as a function
        // declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(parser, OnStart, OnEnd);
        XML_SetCharacterDataHandler(parser, OnText);
        // The final 1 marks the last buffer, so an unclosed element counts as an error here. The
        // result is kept so that the parser can be freed before either outcome is handled.
        const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!parsed) {
            run.SkipWithError("expat refused the file");
            return;
        }
    }
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()) * kKeys);
}

BENCHMARK(BM_LoadProperties)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpatEmptyHandlers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
