// Runs the fuzz input as a material script through the process's material parser (made and initialised
// by a file parser, as the scene-graph service makes it), then, for every name the script defines and a
// definition without a material name, the attribute pass of a material definition naming it and the
// shader request without a device. Bad scripts may fail with the parser's error, never crash, hang or
// allocate more than their size allows.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "files/KJNullStream.h"
#include "framework/KJSystemService.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "fuzz/RecordFuzzSupport.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGShaderComponent.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "testing/VXTestMaterialManager.h"

namespace {

using namespace nVXSceneGraph;
using recordfuzz::Check;

// The scene-graph service as the parser reaches it.
class cScriptSystem : public cISceneGraphSystem, public cKJSystemService {
public:
    cScriptSystem() : cKJSystemService(kServiceID, 200000) {}

    // The cast picks the cISceneGraphSystem base, whose address may differ from that of the
    // object's other base, so a plain this would be wrong behind a void pointer. The caller owns
    // the added reference. Other ids, and a null out, go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases declare the counting calls; forwarding them to the service base keeps one count
    // for the object, whichever interface a caller holds.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    tSceneSequence Scenes() override { std::abort(); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return &materials; }
    cITextureManager* TextureManager() override { return cTextureManager::Instance(); }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return nullptr; }
    cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return files; }
    cIMaterialParser* MaterialParser() override { return parser; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    // Lives as long as the system and is shut down at the end of an input, whereas parser and
    // files are made anew for each one and are null in between.
    vx::testing::cTestMaterialManager materials;
    cKJAutoRefCount<cMaterialParser> parser;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> files;

protected:
    ~cScriptSystem() override = default;
};

// Made on the first call and kept for the life of the process: the reference taken before
// registration is never given back here.
cScriptSystem& System() {
    static cScriptSystem* sSystem = [] {
        vx::testing::FakeFrameWork& framework = recordfuzz::SceneGraphFramework();
        auto* system = new cScriptSystem();
        system->AddRef();
        Check(framework.AddSystemService(system));
        return system;
    }();
    return *sSystem;
}

// The names of the script's "define" lines.
std::vector<std::string> DefinedNames(const std::string& script) {
    std::vector<std::string> names;
    std::istringstream lines(script);
    std::string line;
    // The cap of 16 bounds the work per input: two requests for each name and one more at the end
    // make at most 33.
    while (std::getline(lines, line) && names.size() < 16) {
        std::istringstream words(line);
        std::string word;
        std::string name;
        // The line "define foo bar" gives "foo"; "define" alone or "defines foo" gives nothing.
        // Repeated names are kept and requested again.
        if (words >> word >> name && word == "define") {
            names.push_back(name);
        }
    }
    return names;
}

cRenderShaderContext Context() {
    uint32_t counts[cRenderShaderContext::kLightTypeCount] = {};
    // One light of the first type and none of the others.
    counts[0] = 1;
    cRenderShaderContext context;
    cRenderShaderContext::FromLightCounts(counts, &context);
    context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, true);
    return context;
}

// A null material is passed on as the material name, while a null definitionName leaves the
// definition unset.
void Request(cMaterialParser& parser, const char* material, const char* definitionName) {
    cKJAutoRefCount<cMaterialDefinition> definition(new cMaterialDefinition());
    definition->SetMaterialName(material);
    if (definitionName != nullptr) {
        definition->SetDefinition(definitionName);
    }
    definition->SetParameter("color", "1,0,0");
    definition->SetParameter("stdMatDiffCoef", "0.5,0.5,0.5,1");
    definition->SetParameter("stdMatBaseTextureName", "fuzz_txtr");
    try {
        // An error thrown here skips EndParseMaterialDefinition, and the shader is requested all
        // the same, with the definition as the failed pass left it.
        const tParseMaterialDefinitionResult result = parser.BeginParseMaterialDefinition(definition);
        (void)result;
        parser.EndParseMaterialDefinition();
    } catch (const nVXCommandParser::cError&) {
    }
    static const cValidationVertexBuffers kBuffers;
    // Starts null so that a request that yields no shader leaves nothing to release.
    cIShader* shader = nullptr;
    parser.CreateShader(&shader, definition, kBuffers, Context());
    if (shader != nullptr) {
        shader->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cScriptSystem& system = System();
    recordfuzz::cInputScope scope(size);
    system.parser = new cMaterialParser();
    system.files = new nVXCommandParser::cFileParser();
    system.files->Init();
    // The file parser is initialised before it is given the material parser, and both must be in
    // place before ParseFileRaw runs.
    Check(system.files->SetParser(static_cast<cIMaterialParser*>(system.parser), true));
    system.parser->SetStream(new cKJNullOStream());
    // Set anew for each input because the parser is new; the entry is cleared again before that
    // parser is let go.
    nKJSceneGraph::nManagerCache::gMaterialParser.store(system.parser);
    nKJSceneGraph::nManagerCache::gTextureManager.store(cTextureManager::Instance());

    const std::string script(reinterpret_cast<const char*>(data), size);
    std::vector<char> text(script.begin(), script.end());
    // The terminator is not counted in the size passed on: a 5-byte script gives a 6-byte buffer
    // and a size of 5. The parser gets this writable copy, so script stays intact for
    // DefinedNames.
    text.push_back('\0');
    try {
        system.parser->ParseFileRaw(text.data(), static_cast<uint32_t>(script.size()), "fuzz.matscript");
    } catch (const nVXCommandParser::cError&) {
    }
    // Runs even after a failed parse, so names are also requested whose define lines the parser
    // never reached.
    for (const std::string& name : DefinedNames(script)) {
        Request(*system.parser, "fuzz", name.c_str());
        Request(*system.parser, nullptr, name.c_str());
    }
    Request(*system.parser, "fuzz", nullptr);

    // Cleared before system.parser drops its reference below, so that the cache never holds a
    // pointer to a parser already released here.
    nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
    system.files->Shutdown();
    system.files = nullptr;
    system.parser = nullptr;
    system.materials.Shutdown();
    return 0;
}
