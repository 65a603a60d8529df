/*
 * Runs material scripts through a real material parser inside a child process and hands that
 * parser to a test body. WithoutDevice builds a log-keeping framework and the scene-graph service
 * itself, while WithDevice takes both from the shader device host; either one then calls
 * StartParser, the body and StopParser in that order. StartParser publishes the parser in the
 * process-wide manager cache, so StopParser has to run before the service goes away. Inside a
 * body, Definition and QuadContext supply the input of Create, which returns the result code
 * together with the shader, and LoggedScriptError searches the text logged meanwhile.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>

#include "cmdparser/VXCommandParserFileParser.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceHost.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTestData.h"
#include "testing/VXTestMaterialManager.h"

// Material scripts of tests/data/ run through the file parser by the process's material parser, in a child
// process per case: without a device, or on the 64 x 64 windowed device of the emulation under xvfb-run -a.
namespace nVXSGMaterialScriptTest {

using namespace nVXSceneGraph;

// The scene-graph service as the parser reaches it: the parser, the test material manager and the
// process's texture manager.
class cScriptTestSystem : public cISceneGraphSystem, public cKJSystemService {
public:
    cScriptTestSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            // The caller receives a counted reference and has to release it.
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases bring reference counting; forwarding to cKJSystemService keeps a single count
    // whichever interface a holder uses.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // Ends the process if anything asks for scenes, whereas the getters that return null let their
    // caller carry on.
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

    // Held by value and handed out by address, so a pointer from MaterialManager() is valid only
    // as long as this service lives.
    vx::testing::cTestMaterialManager materials;
    cKJAutoRefCount<cMaterialParser> parser;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> files;

protected:
    ~cScriptTestSystem() override = default;
};

// Makes the parser, hands it to a file parser (which initialises it), lets `registerCommands` add the test's
// commands and parses the scripts of tests/data/ named; the parser is the process's material parser.
inline cMaterialParser* StartParser(cScriptTestSystem& system, std::initializer_list<const char*> scripts,
                                    const std::function<void(cMaterialParser&)>& registerCommands) {
    system.parser = new cMaterialParser();
    system.files = new nVXCommandParser::cFileParser();
    system.files->Init();
    EXPECT_TRUE(system.files->SetParser(static_cast<cIMaterialParser*>(system.parser), true));
    nKJSceneGraph::nManagerCache::gMaterialParser.store(system.parser);
    nKJSceneGraph::nManagerCache::gTextureManager.store(cTextureManager::Instance());
    // Has to come before ParseFiles, so that the scripts may use the added commands; an empty
    // function adds none.
    if (registerCommands) {
        registerCommands(*system.parser);
    }
    for (const char* script : scripts) {
        system.files->AddInputFilePath(vx::testing::DataPath(script).c_str(),
                                       nVXCommandParser::cIFileParser::kMustSucceed);
    }
    EXPECT_TRUE(system.files->ParseFiles()) << system.parser->LastErrorString();
    return system.parser;
}

// Clears the cached parser pointer before dropping the references, so that the cache is not left
// pointing at a destroyed parser. The file parser is shut down while the material parser it was
// given is still held.
inline void StopParser(cScriptTestSystem& system) {
    nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
    system.files->Shutdown();
    system.files = nullptr;
    system.parser = nullptr;
    system.materials.Shutdown();
}

using cLogFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::FakeFrameWork>;
using cHost = nVXSGShaderTest::cShaderDeviceHost<cScriptTestSystem>;

// Refers to objects that live in WithoutDevice, so it must not be kept beyond the body it is
// passed to.
struct tNoDevice {
    cLogFramework& framework;
    cMaterialParser& parser;
    std::string Log() const { return framework.LogText(); }
};

inline void WithoutDevice(std::initializer_list<const char*> scripts,
                          const std::function<void(cMaterialParser&)>& registerCommands,
                          const std::function<void(tNoDevice&)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            // The enclosing scope destroys the service and the framework before the failures are
            // counted, so a failure raised during teardown still reaches the exit status.
            cLogFramework framework;
            cKJAutoRefCount<cScriptTestSystem> system(new cScriptTestSystem());
            framework.AddSystemService(system);
            nVXSGBlockTest::UseProcessStringPool();
            tNoDevice run{framework, *StartParser(*system, scripts, registerCommands)};
            // An ASSERT that fails in the body returns from the body alone, so StopParser still
            // runs.
            body(run);
            StopParser(*system);
        }
        // The child records its test failures in its own memory, so the parent learns of them
        // through this status alone.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

inline void WithDevice(std::initializer_list<const char*> scripts,
                       const std::function<void(cMaterialParser&)>& registerCommands,
                       const std::function<void(cHost&, cMaterialParser&)>& body) {
    nVXSGShaderTest::WithShaderDevice<cScriptTestSystem>([&](cHost& host) {
        nKJSceneGraph::nManagerCache::gTextureManager.store(cTextureManager::Instance());
        cMaterialParser* parser = StartParser(*host.sceneGraph, scripts, registerCommands);
        body(host, *parser);
        StopParser(*host.sceneGraph);
    });
}

// The first name is the one script errors are logged under; the second selects the definition to
// run.
inline cKJAutoRefCount<cMaterialDefinition> Definition(const char* material, const char* definition) {
    cKJAutoRefCount<cMaterialDefinition> made(new cMaterialDefinition());
    made->SetMaterialName(material);
    made->SetDefinition(definition);
    return made;
}

// A context of the quad format with hardware vertex processing, light counts by type and a viewer type.
inline cRenderShaderContext QuadContext(std::initializer_list<std::pair<uint32_t, uint32_t>> lights = {},
                                        uint32_t viewerRenderType = 0) {
    uint32_t counts[cRenderShaderContext::kLightTypeCount] = {};
    for (const auto& [type, count] : lights) {
        // The type is used directly as an index and must be below kLightTypeCount. {{3, 1}} sets
        // one light of type 3 and leaves the others at 0; a type listed twice keeps its last
        // count.
        counts[type] = count;
    }
    cRenderShaderContext context;
    EXPECT_TRUE(cRenderShaderContext::FromLightCounts(counts, &context));
    nVXGraphic4::cIVertexFormat* format = nVXSGShaderTest::QuadVertexFormat();
    context.SetVertexFormatID(format != nullptr ? format->FormatID() : 0);
    context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, true);
    context.SetViewerRenderType(viewerRenderType);
    return context;
}

struct tCreated {
    cIMaterialParser::tCreateShaderResult result;
    cKJAutoRefCount<cShader> shader;
};

inline const cValidationVertexBuffers& ValidationBuffers() {
    static const cValidationVertexBuffers kBuffers;
    return kBuffers;
}

inline tCreated Create(cMaterialParser& parser, cIMaterialDefinition* definition,
                       const cRenderShaderContext& context) {
    cIShader* out = nullptr;
    // CreateShader fills `out` while this initialiser runs, so the pointer can be tested right
    // after it.
    tCreated created{parser.CreateShader(&out, definition, ValidationBuffers(), context), {}};
    if (out != nullptr) {
        // The smart pointer takes a reference of its own before the one received from CreateShader
        // is given back.
        created.shader = static_cast<cShader*>(out);
        out->Release();
    }
    return created;
}

// Gives -1 when there is no shader, so comparing with an expected layer also catches a failed
// creation.
inline int32_t Layer(const tCreated& created) {
    return created.shader != nullptr ? created.shader->ShaderInfo()->layer : -1;
}

// The text logged for a script error of the material, its message included.
inline bool LoggedScriptError(const std::string& log, const char* material, const char* message) {
    const std::string head = std::string("Error whilst parsing material definition '") + material + "':";
    const size_t at = log.find(head);
    // The message is searched from the heading onwards, so the same words logged before this
    // material's error do not count.
    return at != std::string::npos && log.find(message, at) != std::string::npos;
}

} // namespace nVXSGMaterialScriptTest
