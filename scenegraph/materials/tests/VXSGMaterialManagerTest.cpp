// The material manager with the material parser on the 64 x 64 windowed device of the emulation under
// xvfb-run -a: material definitions stored as "_txmt" records in a real package behind the resource manager,
// the scripts of tests/data/materialmanager.matscript read through the file parser. Each case runs in a
// child process of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGMaterialScriptGlobals.h"
#include "scenegraph/materials/VXSGShader.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceHost.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"
#include "text/KJString.h"

using namespace nVXSceneGraph;

namespace {

using tKey = cRenderShaderContext::tKey;

// The scene-graph service as the manager and the parser reach it: a material manager of its own (made
// once the device exists, so that it hears the graphic system's device events), the parser with its file
// parser, and the process's texture manager.
class cManagerTestSystem : public cISceneGraphSystem, public cKJSystemService {
public:
    cManagerTestSystem() : cKJSystemService(kServiceID, 200000), materials(new cMaterialManager()) {}

    // Hands out the scene graph interface with a reference for the caller; other ids, and a null
    // out pointer, go to the system service.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // The two bases share the system service's count, so it does not matter through which of them
    // a reference was taken.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    // A call that gets here ends the child process, so an unexpected use of the scenes cannot pass
    // unnoticed. The getters below that have nothing to offer return null instead.
    tSceneSequence Scenes() override { std::abort(); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return materials; }
    cITextureManager* TextureManager() override { return cTextureManager::Instance(); }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return nullptr; }
    cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return files; }
    cIMaterialParser* MaterialParser() override { return parser; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    // The material manager exists from construction on. The parser and its file parser stay null
    // until WithManager makes them, after the manager has been initialised, and it drops both
    // again before the system goes.
    cKJAutoRefCount<cMaterialManager> materials;
    cKJAutoRefCount<cMaterialParser> parser;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> files;

protected:
    ~cManagerTestSystem() override = default;
};

using cHost = nVXSGShaderTest::cShaderDeviceHost<cManagerTestSystem>;

// Shader runs seen by the test commands.
int gCountedRuns = 0;

// Counts its runs while a shader is being built.
class cCountRunCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    // The state check leaves out runs of the command outside the making of a shader. The counter
    // therefore tells whether a shader was built or an existing one returned.
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState == cMaterialParser::kInShader) {
            ++gCountedRuns;
        }
    }
    const char* Name() const override { return "countRun"; }
};

// Makes building a shader take at least 20 ms.
constexpr int kSlowRunMs = 20;
class cSlowRunCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState == cMaterialParser::kInShader) {
            // Counted as well as slowed, so that the pre-creation test can tell from the counter
            // how many shaders one tick has made.
            ++gCountedRuns;
            std::this_thread::sleep_for(std::chrono::milliseconds(kSlowRunMs));
        }
    }
    const char* Name() const override { return "slowRun"; }
};

// Stands for a state the device refuses: the shader block fails validation.
class cFailValidationCommand : public nVXCommandParser::cCommandT<cMaterialParser> {
public:
    void Execute(nVXCommandParser::cIArguments*) override {
        if (mState->mParseState == cMaterialParser::kInShader) {
            // Changes the parser's state alone and raises nothing. The material manager then has
            // to notice the failed block and serve the shader of the error state.
            mState->mParseState = cMaterialParser::kShaderFailed;
        }
    }
    const char* Name() const override { return "failValidation"; }
};

// The package the tests keep their stored material definitions in, behind the real resource manager.
struct tPackage {
    vx::testing::TempDir dir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment;
    cKJAutoRefCount<cVXPersistResourceManager> resources;

    // Stops at the first step that fails and returns false. The resource manager must be a service
    // and the factory registered before the segment is added, as definitions are stored and looked
    // up through them afterwards.
    bool Open(cIVXFrameWork& framework) {
        segment = new cVXDBSegmentPackedFile();
        resources = new cVXPersistResourceManager();
        if (!segment->Init() || !segment->SetPath(cKJString((dir / "materials.package").c_str())) ||
            !segment->Open(true, true) || !framework.AddSystemService(resources)) {
            return false;
        }
        // The resource manager has just been added, so a lookup remembered from before would miss
        // it.
        KJ::ResetServiceCaches();
        cSceneGraphFactory::Instance()->RegisterAsObjectFactory(cMaterialDefinition::kCLSID);
        return resources->RegisterDBSegment(segment);
    }
    // Stores "<material>_txmt" naming the definition, and drops it from the caches.
    void Store(const char* material, const char* definition) {
        cKJAutoRefCount<cMaterialDefinition> stored(new cMaterialDefinition());
        stored->SetMaterialName(material);
        stored->SetDefinition(definition);
        // The resource name is built with the suffix "_txmt", so "wood" is stored as "wood_txmt".
        const std::string name = std::string(material) + "_txmt";
        ASSERT_TRUE(stored->AsISGResource()->SetNameAndSegment(name.c_str(), segment));
        stored->SetDirty(true);
        ASSERT_TRUE(stored->Serialize());
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr);
        // Without this the resource manager could answer a later request with the object made
        // here. Dropped, the definition has to be read from the package.
        resources->UnregisterResource(key);
    }
    // Undoes Open from the end: the segment leaves the resource manager before that is shut down,
    // and the package is closed when nothing is registered on it.
    void Close(cIVXFrameWork& framework) {
        resources->UnregisterDBSegment(segment);
        resources->Shutdown();
        framework.RemoveSystemService(resources);
        segment->Close();
        segment->Shutdown();
        KJ::ResetServiceCaches();
    }
};

// What a test body works with. These are references to objects owned by WithManager and its host,
// so nothing of it may be kept once the body has returned.
struct tRun {
    cHost& host;
    cMaterialManager& manager;
    cMaterialParser& parser;
    tPackage& package;
    std::string Log() const { return host.Log(); }
};

void ChainDirectors() {
    // Chained once in the process, by the static's initialiser. The director is static too, since
    // the chain goes on using it after this function returns.
    static const bool sChained = [] {
        static nVXSGMaterialsTest::cMaterialsTestDirector sDirector(0x7E5C0D27);
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sChained;
}

// Runs `body` in a child process on the device, with the package holding wood, stone and oak ("Plain",
// "Counted", "Plain") and the scripts parsed; the manager is initialised and is the process's manager.
void WithManager(const std::function<void(tRun&)>& body) {
    // The directors come first because opening the package and storing the definitions already
    // create objects by class id.
    ChainDirectors();
    nVXSGShaderTest::WithShaderDevice<cManagerTestSystem>([&](cHost& host) {
        // The counter is global. Set back here, it lets a body expect exact numbers of runs.
        gCountedRuns = 0;
        cManagerTestSystem& system = *host.sceneGraph;
        tPackage package;
        ASSERT_TRUE(package.Open(host.framework));
        package.Store("wood", "Plain");
        package.Store("stone", "Counted");
        package.Store("oak", "Plain");
        // Makes the test's manager the one that the cached access to the material manager finds.
        // This happens before Init and before scripts are parsed, whose materials are registered
        // with it.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(system.materials);
        system.materials->Init();
        system.parser = new cMaterialParser();
        system.files = new nVXCommandParser::cFileParser();
        system.files->Init();
        // The parser is attached to the file parser before the test commands are added to it, and
        // the commands are added before the files are parsed.
        ASSERT_TRUE(system.files->SetParser(static_cast<cIMaterialParser*>(system.parser), true));
        nKJSceneGraph::nManagerCache::gMaterialParser.store(system.parser);
        // The script file belongs to these tests and uses the three commands. They must be known
        // before it is parsed.
        system.parser->RegisterCommand(new cCountRunCommand());
        system.parser->RegisterCommand(new cSlowRunCommand());
        system.parser->RegisterCommand(new cFailValidationCommand());
        system.files->AddInputFilePath(vx::testing::DataPath("materialmanager.matscript").c_str(),
                                       nVXCommandParser::cIFileParser::kMustSucceed);
        // The parser's last message goes with the failure, since the bare result would not tell
        // which script line was refused.
        ASSERT_TRUE(system.files->ParseFiles()) << system.parser->LastErrorString();
        tRun run{host, *system.materials, *system.parser, package};
        body(run);
        // The manager goes first, while the parser, the package and the device are still there.
        // The cached parser pointer is cleared before the last reference to the parser is dropped,
        // so it does not point to a dead object.
        system.materials->Shutdown();
        nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
        system.files->Shutdown();
        system.files = nullptr;
        system.parser = nullptr;
        package.Close(host.framework);
    });
}

// A context of the quad format with hardware vertex processing (which the fixed-function passes need).
cRenderShaderContext QuadContext() {
    cRenderShaderContext context;
    nVXGraphic4::cIVertexFormat* format = nVXSGShaderTest::QuadVertexFormat();
    // Without the quad format the id falls back to 0. Two calls give equal contexts, which is why
    // repeated requests in the tests below hit the same entry of a material.
    context.SetVertexFormatID(format != nullptr ? format->FormatID() : 0);
    context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, true);
    return context;
}

// The scripts give their shaders different layers, and that tells which one was run: 5 for
// "Plain", 6 for "Counted", 77 for the unknown material and 78 for the failed one. A null shader
// gives -1, which no test expects.
int32_t Layer(const cIShader* shader) {
    return shader != nullptr ? shader->ShaderInfo()->layer : -1;
}

// Runs the lines, failing the test with the parser's message when one throws.
void Parse(cMaterialParser& parser, std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        // The error is caught for each line, so a refused line is reported and the ones after it
        // still run.
        try {
            parser.ParseCommand(line);
        } catch (const nVXCommandParser::cError& error) {
            ADD_FAILURE() << line << ": " << error.What();
        }
    }
}

// The first line of the message the lines raise (the parser adds the command on the next), "" when none
// does.
std::string Raised(cMaterialParser& parser, std::initializer_list<const char*> lines) {
    for (const char* line : lines) {
        // Stops at the first line that raises and leaves the rest out, so the offending line is
        // put last. Lines before it are there to set the scene.
        try {
            parser.ParseCommand(line);
        } catch (const nVXCommandParser::cError& error) {
            const std::string text = error.What();
            // If the message has no line break, find returns npos and substr takes the whole text.
            return text.substr(0, text.find('\n'));
        }
    }
    return "";
}

size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search goes on one character behind the last hit, so overlapping hits count too: "aa" is
    // found twice in "aaa". The messages looked for in the log do not overlap themselves.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Keeps the order in which the manager walks its handles, so tests can compare with an exact list.
std::vector<uint32_t> Handles(const cMaterialManager& manager) {
    std::vector<uint32_t> handles;
    for (cIMaterialManager::tHandleRange range = manager.AllocatedHandles(); !range.AtEnd(); range.Next()) {
        handles.push_back(range.Current());
    }
    return handles;
}

TEST(VXSGMaterialManager, NamesShareHandlesAndUnknownNamesGetTheErrorShader) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        // Neither the scripts nor the package knows this name. It still gets a handle, and the
        // other spellings below must lead to that same one.
        const uint32_t skin = manager.HandleForMaterial("Skin");
        EXPECT_NE(skin, cIMaterialManager::kNullHandle);
        EXPECT_EQ(manager.HandleForMaterial("skin"), skin);
        EXPECT_EQ(manager.HandleForMaterial("SKIN"), skin);

        // A name of another group that the database does not hold is served by the record of its bare name.
        const uint32_t wood = manager.HandleForMaterial("wood");
        ASSERT_NE(manager.MaterialInfo(wood), nullptr);
        EXPECT_EQ(manager.MaterialInfo(wood)->flags, cMaterialManager::kPackageFlags);
        EXPECT_EQ(manager.HandleForMaterial("#0x12345678!wood"), wood);
        // The name with the group got wood's handle above but no entry of its own, so looking up
        // its record by that name finds nothing.
        EXPECT_EQ(manager.MaterialInfo("#0x12345678!wood"), nullptr);

        // The unknown name became a placeholder whose definition names no script.
        const cMaterialManager::cMaterialInfo* placeholder = manager.MaterialInfo(skin);
        ASSERT_NE(placeholder, nullptr);
        EXPECT_EQ(placeholder->flags, cMaterialManager::kPlaceholderFlags);
        EXPECT_EQ(placeholder->definition->Definition(), nullptr);
        // Logged once, although the name was asked for three times: the second and third request
        // found the placeholder.
        EXPECT_EQ(Count(run.Log(), "Unknown material definition 'skin', handle " + std::to_string(skin) +
                                       " -- substituting dummy material definition\n"),
                  1u)
            << run.Log();
        // A placeholder counts as neither registered nor valid. "stone" is valid because the
        // package holds it, yet it is not registered, since nobody has asked for its handle.
        // "scripted" was registered when the scripts were parsed.
        EXPECT_FALSE(manager.HasRegisteredMaterialDefinitionByName("skin"));
        EXPECT_FALSE(manager.IsValidMaterialDefinition("skin"));
        EXPECT_TRUE(manager.IsValidMaterialDefinition("stone"));
        EXPECT_FALSE(manager.HasRegisteredMaterialDefinitionByName("stone"));
        EXPECT_TRUE(manager.HasRegisteredMaterialDefinitionByName("scripted"));

        // The placeholder has no script to run and is served by the error shader, layer 77. "wood"
        // comes from the package and runs "Plain", layer 5.
        EXPECT_EQ(Layer(manager.ShaderFromHandle(skin, QuadContext(), false, 0, 0)), 77);
        EXPECT_EQ(Layer(manager.ShaderFromHandle(wood, QuadContext(), false, 0, 0)), 5);
        EXPECT_EQ(manager.MaterialInfoFromHandle(wood).shaderContextCount, 1u);
        EXPECT_STREQ(manager.MaterialInfoFromHandle(wood).name, "wood");
        cIMaterialManager::tRenderShaderContextRange contexts = manager.RenderShaderContexts(wood);
        ASSERT_FALSE(contexts.AtEnd());
        // The material remembers the context a shader was made for. After one request the range
        // has this single entry, and the step below must reach its end.
        EXPECT_TRUE(contexts.Current().first == QuadContext());
        EXPECT_EQ(Layer(contexts.Current().second), 5);
        contexts.Next();
        EXPECT_TRUE(contexts.AtEnd());
        // The registry holds the two shaders made.
        size_t shaders = 0;
        for (cIMaterialManager::tShaderRange all = manager.Shaders(); !all.AtEnd(); all.Next()) {
            EXPECT_TRUE(Layer(all.Current()) == 5 || Layer(all.Current()) == 77);
            ++shaders;
        }
        EXPECT_EQ(shaders, 2u);
    });
}

TEST(VXSGMaterialManager, BadHandlesAndSurplusReleasesChangeNothing) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        const uint32_t stone = manager.HandleForMaterial("stone");
        // The three script materials and stone make four handles, so this is 9, well past the last
        // one in use.
        const uint32_t beyond = static_cast<uint32_t>(Handles(manager).size()) + 5;
        // An unused number and the null handle must behave alike: no shader even with pre-creation
        // asked for, no name, and an empty range of contexts.
        for (uint32_t handle : {beyond, cIMaterialManager::kNullHandle}) {
            manager.DuplicateHandle(handle);
            manager.ReleaseHandle(handle);
            EXPECT_EQ(manager.ShaderFromHandle(handle, QuadContext(), true, 0, 0), nullptr);
            EXPECT_EQ(manager.MaterialInfoFromHandle(handle).name, nullptr);
            const cIMaterialManager::tRenderShaderContextRange none = manager.RenderShaderContexts(handle);
            EXPECT_TRUE(none.AtEnd());
        }
        // A release without a reference neither wraps the count nor queues the material.
        manager.ReleaseHandle(stone);
        // The count is unsigned. Taken below zero it would become 2^32 - 1, and the material would
        // look referenced for good. It stays at 0 instead, and the next reference makes it 1.
        EXPECT_EQ(manager.MaterialInfoFromHandle(stone).referenceCount, 0u);
        EXPECT_EQ(manager.NumQueuedForDestruction(), 0u);
        manager.DuplicateHandle(stone);
        EXPECT_EQ(manager.MaterialInfoFromHandle(stone).referenceCount, 1u);

        // A freed slot is no handle either.
        manager.ReleaseHandle(stone);
        // The flush destroys the queued material at once, without the ten ticks. The old handle
        // then points to an empty slot, and the calls below must treat it as they treat a bad one.
        manager.FlushMaterialDestructionQueue();
        EXPECT_EQ(manager.MaterialInfo(stone), nullptr);
        manager.DuplicateHandle(stone);
        manager.ReleaseHandle(stone);
        EXPECT_EQ(manager.ShaderFromHandle(stone, QuadContext(), false, 0, 0), nullptr);
        EXPECT_EQ(manager.MaterialInfoFromHandle(stone).referenceCount, 0u);
    });
}

TEST(VXSGMaterialManager, PackageMaterialsGoTenTicksAfterTheirLastReference) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        // The three script materials hold handles 0 to 2.
        EXPECT_EQ(Handles(manager), (std::vector<uint32_t>{0, 1, 2}));
        // Asking for a handle takes no reference, so the test has to add one before it can release
        // one.
        const uint32_t stone = manager.HandleForMaterial("stone");
        const uint32_t scripted = manager.HandleForMaterial("scripted");
        ASSERT_EQ(stone, 3u);
        EXPECT_EQ(manager.MaterialInfo(scripted)->flags, cMaterialManager::kScriptFlags);

        // Referenced again within ten ticks: the handle and the shader stay.
        manager.DuplicateHandle(stone);
        // Kept to compare with the shader returned later: the same pointer and an unchanged
        // counter together show that nothing was rebuilt.
        const cIShader* shader = manager.ShaderFromHandle(stone, QuadContext(), false, 0, 0);
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(gCountedRuns, 1);
        manager.ReleaseHandle(stone);
        EXPECT_EQ(manager.NumQueuedForDestruction(), 1u);
        // One tick short of the limit, so that the new reference below comes at the last moment at
        // which it can still save the material.
        for (int tick = 0; tick < 9; ++tick) {
            manager.Tick();
        }
        manager.DuplicateHandle(stone);
        // A new reference takes the material off the queue. The next release must therefore start
        // the ten ticks afresh, which the second half of the test depends on.
        EXPECT_EQ(manager.NumQueuedForDestruction(), 0u);
        EXPECT_EQ(manager.HandleForMaterial("stone"), stone);
        EXPECT_EQ(manager.ShaderFromHandle(stone, QuadContext(), false, 0, 0), shader);
        EXPECT_EQ(gCountedRuns, 1);

        // Untouched, it is flushed at the tenth tick; the script material stays however long.
        manager.ReleaseHandle(stone);
        // Taking and giving back a reference brings the script material to zero as well, the same
        // way as stone. What saves it is its flags, not a reference.
        manager.DuplicateHandle(scripted);
        manager.ReleaseHandle(scripted);
        for (int tick = 0; tick < 9; ++tick) {
            manager.Tick();
        }
        // After nine ticks stone is still there, and the single tick that follows removes it. The
        // two checks pin the limit from both sides.
        EXPECT_NE(manager.MaterialInfo(stone), nullptr);
        manager.Tick();
        EXPECT_EQ(manager.MaterialInfo(stone), nullptr);
        EXPECT_EQ(manager.MaterialInfoFromHandle(stone).name, nullptr);
        // Twice the waiting time again, so a script material that was merely late in going would
        // be caught.
        for (int tick = 0; tick < 20; ++tick) {
            manager.Tick();
        }
        EXPECT_NE(manager.MaterialInfo(scripted), nullptr);

        // The freed handle 3 is the next new name's; the one freed last is taken first.
        EXPECT_EQ(Handles(manager), (std::vector<uint32_t>{0, 1, 2}));
        // "wood" takes the freed handle 3. No freed one is left after that, so "stone" returns
        // with the new handle 4.
        EXPECT_EQ(manager.HandleForMaterial("wood"), 3u);
        EXPECT_EQ(manager.HandleForMaterial("stone"), 4u);
    });
}

TEST(VXSGMaterialManager, ShutdownReportsReferencedMaterialsOnceAndEmptiesEverything) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        const uint32_t held = manager.HandleForMaterial("wood");
        // Stone gets a handle and no reference, and wood gets both. The shutdown must name wood
        // and keep silent about stone.
        manager.HandleForMaterial("stone");
        manager.DuplicateHandle(held);
        ASSERT_NE(manager.ShaderFromHandle(held, QuadContext(), false, 0, 0), nullptr);
        manager.Shutdown();
        // The first count has no material name in it and would also catch a message about stone;
        // the second makes sure that the one message is wood's.
        EXPECT_EQ(Count(run.Log(), "was not released before material manager shutdown"), 1u) << run.Log();
        EXPECT_EQ(Count(run.Log(), "Material 'wood' was not released before material manager shutdown\n"), 1u);
        EXPECT_TRUE(Handles(manager).empty());
        EXPECT_EQ(manager.MaterialInfo("wood"), nullptr);
        EXPECT_EQ(manager.Registry().NumShaders(), 0u);
        EXPECT_FALSE(manager.IsInitialized());
        // Handles held past the end are ignored.
        manager.ReleaseHandle(held);
        EXPECT_EQ(manager.MaterialInfoFromHandle(held).name, nullptr);
        // WithManager shuts the manager down after the body. It is initialised again here so that
        // this second shutdown finds it in its usual state.
        manager.Init();
    });
}

// The expected queue of the pre-creation case: for each viewer render type the lighting variant (one
// directional light), the base without deformations, the variant with 4 pose transforms and the lighting
// variant of that; duplicates once; the asked context (viewer type 0's base) left out.
std::vector<tKey> ExpectedPreCreated(const cRenderShaderContext& asked) {
    std::vector<tKey> expected;
    // Type 0 is the one asked for; 1 and 2 come from the material's script. Each type adds three
    // keys, and types 1 and 2 add their base as well, which makes 3 x 3 + 2 = 11.
    for (uint32_t viewer : {0u, 1u, 2u}) {
        cRenderShaderContext base = asked;
        base.SetViewerRenderType(viewer);
        cRenderShaderContext posed = base;
        // Four is the transform count the test passes with its request. The skinning flag goes
        // with it, since the posed variants must read as skinned geometry.
        posed.SetNumTransforms(4);
        posed.SetFlag(cRenderShaderContext::kFlagSkinning, true);
        // The first two words hold the one directional light, written out as numbers so that the
        // expectation does not lean on the code under test. The third word is taken over from the
        // context and carries the rest.
        expected.push_back({{0x11111110, 0x00001111, base.Word(2)}});
        expected.push_back({{0x11111110, 0x00001111, posed.Word(2)}});
        expected.push_back(posed.Key());
        if (viewer != 0) {
            expected.push_back(base.Key());
        }
    }
    // Sorted by the manager's own ordering, because the test compares the queue with this list
    // position by position.
    std::sort(expected.begin(), expected.end(), cMaterialManager::cLessRSC());
    return expected;
}

TEST(VXSGMaterialManager, PreCreationQueuesRelatedContextsAndTicksWorkThemOffWithinTheBudget) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        // The block is added to the parsed scripts at run time, and its definition is the one that
        // asks for pre-creation.
        Parse(run.parser, {"materialDefinition early", "setDefinition PreCreating", "end"});
        const uint32_t early = manager.HandleForMaterial("early");
        const cMaterialManager::cMaterialInfo* record = manager.MaterialInfo(early);
        ASSERT_NE(record, nullptr);
        // The wishes are on record before a shader has been made, so the first request can already
        // queue the variants.
        EXPECT_EQ(record->preCreateViewerRenderTypes, (std::vector<uint32_t>{1, 2}));
        ASSERT_EQ(record->preCreateLightCounts.size(), 1u);
        EXPECT_TRUE(record->preCreateDeformations);

        const cRenderShaderContext asked = QuadContext();
        // Pre-creation is asked for with four transforms. The request builds its own shader at
        // once, one run on the counter, and leaves the variants to the ticks.
        ASSERT_NE(manager.ShaderFromHandle(early, asked, true, 4, 0), nullptr);
        EXPECT_EQ(gCountedRuns, 1);
        std::vector<tKey> queued;
        for (const cMaterialManager::cPreParseQueueEntry& entry : manager.PreCreateQueue()) {
            EXPECT_STREQ(entry.materialName.String(), "early");
            EXPECT_EQ(entry.vertexFormat, nVXSGShaderTest::QuadVertexFormat());
            queued.push_back(entry.context);
        }
        const std::vector<tKey> expected = ExpectedPreCreated(asked);
        // An assertion, because the loop below indexes the queued keys by the length of the
        // expected list and would read past the end of a shorter one.
        ASSERT_EQ(queued.size(), 11u);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_TRUE(cMaterialManager::cEqualRSCKey()(queued[i], expected[i]))
                << i << ": " << std::hex << queued[i].words[0] << " " << queued[i].words[1] << " "
                << queued[i].words[2] << ", expected " << expected[i].words[2];
        }
        // Asking again queues nothing more.
        manager.ShaderFromHandle(early, asked, true, 4, 0);
        EXPECT_EQ(manager.PreCreateQueue().size(), 11u);

        // Each shader takes at least 20 ms: a tick starts shaders while less than 50 ms have passed.
        int ticks = 0;
        // The limit of 20 ticks ends the loop if the queue does not shrink; the check for an empty
        // queue then fails instead of the test hanging.
        while (!manager.PreCreateQueue().empty() && ticks < 20) {
            const size_t before = manager.PreCreateQueue().size();
            const int runs = gCountedRuns;
            manager.Tick();
            ++ticks;
            EXPECT_GE(gCountedRuns - runs, 1);
            // With at least 20 ms for a shader, the starts come at 0, 20 and 40 ms at the
            // earliest. At 60 ms the budget of 50 is used up, so three is the most. One is made
            // even if it overruns the budget alone.
            EXPECT_LE(gCountedRuns - runs, 3);
            // Each queue entry worked off must have built one shader; an entry dropped without a
            // run would break the balance.
            EXPECT_EQ(before - manager.PreCreateQueue().size(), static_cast<size_t>(gCountedRuns - runs));
        }
        EXPECT_TRUE(manager.PreCreateQueue().empty());
        // Eleven entries at three a tick at most need four ticks or more.
        EXPECT_GE(ticks, 4);
        // One shader from the first request and eleven from the queue.
        EXPECT_EQ(gCountedRuns, 12);
        EXPECT_EQ(manager.MaterialInfoFromHandle(early).shaderContextCount, 12u);
        const tKey& lit = expected.front();
        // This context was made by a tick, so asking for it must find its shader and leave the
        // counter at 12.
        EXPECT_EQ(Layer(manager.ShaderFromHandle(early, cRenderShaderContext(lit), false, 0, 0)), 8);
        EXPECT_EQ(gCountedRuns, 12);
    });
}

TEST(VXSGMaterialManager, ReloadsReplaceMissingScriptMaterialsAndDeviceSetUpsRemakeShaders) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        const uint32_t oak = manager.HandleForMaterial("oak");
        const uint32_t lonely = manager.HandleForMaterial("lonely");
        // "oak" is in the scripts as well as in the package, and the script wins.
        EXPECT_EQ(manager.MaterialInfo(oak)->flags, cMaterialManager::kScriptFlags);
        // Fills the parser's default material and states, so that the flush below has something to
        // clear.
        Parse(run.parser, {"defaultMaterial Plain", "defaultState 0", "end"});
        ASSERT_FALSE(run.parser.mDefaultStates.empty());
        ASSERT_NE(manager.ShaderFromHandle(oak, QuadContext(), false, 0, 0), nullptr);

        // A reload without oak and lonely: oak is the package's now, lonely a placeholder.
        Parse(run.parser, {"flushMaterials"});
        EXPECT_TRUE(run.parser.mDefaultStates.empty());
        EXPECT_TRUE(run.parser.mDefaultMaterialDefinition.IsNullHandle());
        // The flush takes the shaders and the script registration, while the handle stays
        // allocated. Whoever holds it can go on using it after the reload.
        EXPECT_EQ(manager.MaterialInfoFromHandle(oak).shaderContextCount, 0u);
        EXPECT_FALSE(manager.HasRegisteredMaterialDefinitionByName("oak"));
        // The new scripts name just "scripted". The bind command then finds a source for the
        // handles left without one, first in the package and, failing that, in a placeholder.
        Parse(run.parser, {"materialDefinition scripted", "setDefinition Plain", "end", "bindMaterials"});
        EXPECT_TRUE(run.parser.mDefaultStates.empty());
        EXPECT_TRUE(run.parser.mDefaultMaterialDefinition.IsNullHandle());
        EXPECT_EQ(manager.HandleForMaterial("oak"), oak);
        EXPECT_EQ(manager.MaterialInfo(oak)->flags, cMaterialManager::kPackageFlags);
        // The package's oak runs "Plain" (layer 5) where the script's ran "Counted".
        EXPECT_EQ(Layer(manager.ShaderFromHandle(oak, QuadContext(), false, 0, 0)), 5);
        // The package has no "lonely" either, so its handle gets a placeholder and with it the
        // error shader, layer 77, instead of turning invalid.
        EXPECT_EQ(manager.MaterialInfo(lonely)->flags, cMaterialManager::kPlaceholderFlags);
        EXPECT_EQ(manager.MaterialInfo("scripted")->flags, cMaterialManager::kScriptFlags);
        EXPECT_EQ(Count(run.Log(), "Substituting dummy material definition for 'lonely', handle " +
                                       std::to_string(lonely) + "\n"),
                  1u)
            << run.Log();
        EXPECT_EQ(Layer(manager.ShaderFromHandle(lonely, QuadContext(), false, 0, 0)), 77);
    });
}

TEST(VXSGMaterialManager, DeviceSetUpsRemakeEveryShaderAndEqualShadersAreShared) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        Parse(run.parser, {"materialDefinition failing", "setDefinition Failing", "end"});
        const uint32_t stone = manager.HandleForMaterial("stone");
        const uint32_t failing = manager.HandleForMaterial("failing");
        const cIShader* counted = manager.ShaderFromHandle(stone, QuadContext(), false, 0, 0);
        const cIShader* failed = manager.ShaderFromHandle(failing, QuadContext(), false, 0, 0);
        // The failing script yields a shader all the same, from its error state with layer 78, so
        // the caller is not left with null.
        EXPECT_EQ(Layer(counted), 6);
        EXPECT_EQ(Layer(failed), 78);
        // Stone's script is the one with the counting command; the failing one adds nothing to the
        // counter here or after the device set-up.
        EXPECT_EQ(gCountedRuns, 1);

        // Two materials whose scripts build equal shaders share one instance.
        const uint32_t wood = manager.HandleForMaterial("wood");
        const uint32_t scripted = manager.HandleForMaterial("scripted");
        const cIShader* plain = manager.ShaderFromHandle(wood, QuadContext(), false, 0, 0);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(manager.ShaderFromHandle(scripted, QuadContext(), false, 0, 0), plain);
        // Four materials have asked for a shader, but wood and scripted share one, which leaves
        // stone's, the failing one's and the shared one.
        EXPECT_EQ(manager.Registry().NumShaders(), 3u);

        const uint32_t event = nVXGraphic4::nEvents::kCurrentDeviceEvent.id;
        nVXGraphic4::cIGraphicSystem* graphics = run.host.system;
        // The events are sent by hand and the device itself is left alone. The notice of a
        // shutdown must neither drop a shader nor build one.
        graphics->SendNotification(event, 0, nVXGraphic4::cDeviceEvent(nVXGraphic4::cDeviceEvent::kAboutToShutdown));
        EXPECT_EQ(manager.ShaderFromHandle(stone, QuadContext(), false, 0, 0), counted);
        EXPECT_EQ(gCountedRuns, 1);

        // Set up again: every shader is made anew, the failing one through its error state again.
        graphics->SendNotification(event, 0, nVXGraphic4::cDeviceEvent(nVXGraphic4::cDeviceEvent::kCreatedOrReset));
        // The count has risen before a shader is asked for, so the remaking happens during the
        // event and not at the next request.
        EXPECT_EQ(gCountedRuns, 2);
        const cIShader* remade = manager.ShaderFromHandle(stone, QuadContext(), false, 0, 0);
        // The manager hands out a new object after the set-up, so a shader pointer kept from
        // before it must not be used on.
        EXPECT_NE(remade, counted);
        EXPECT_EQ(Layer(remade), 6);
        EXPECT_EQ(Layer(manager.ShaderFromHandle(failing, QuadContext(), false, 0, 0)), 78);
        // Sharing is worked out again during the remaking. Two separate instances would show here,
        // and as a fourth shader in the registry below.
        EXPECT_EQ(manager.ShaderFromHandle(wood, QuadContext(), false, 0, 0),
                  manager.ShaderFromHandle(scripted, QuadContext(), false, 0, 0));
        EXPECT_EQ(manager.Registry().NumShaders(), 3u);
        EXPECT_EQ(gCountedRuns, 2);
    });
}

TEST(VXSGMaterialManager, MaterialDefinitionBlocksRegisterScriptMaterials) {
    WithManager([](tRun& run) {
        cMaterialManager& manager = run.manager;
        // The block has a parameter and no setDefinition. It must be registered even so, under the
        // folded name "bare", and its definition reads as null.
        Parse(run.parser, {"materialDefinition Bare", "addParam tint 0,1,0", "end"});
        const cMaterialManager::cMaterialInfo* bare = manager.MaterialInfo("bare");
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(bare->flags, cMaterialManager::kScriptFlags);
        EXPECT_EQ(bare->definition->Definition(), nullptr);
        EXPECT_STREQ(bare->definition->ParameterValue("tint"), "0,1,0");
        EXPECT_STREQ(manager.MaterialInfo("scripted")->definition->ParameterValue("colour"), "1,0,0");

        // The second setDefinition raises before the block's end, so "twice" is not registered.
        // The block parsed next starts at the top level again, which shows that the error also
        // left the unfinished one.
        EXPECT_EQ(Raised(run.parser, {"materialDefinition twice", "setDefinition Plain", "setDefinition Counted"}),
                  "Multiple setShaders encountered");
        EXPECT_EQ(manager.MaterialInfo("twice"), nullptr);

        // While a shader is being made, or inside another block: refused before anything is made.
        Parse(run.parser, {"materialDefinition declares", "setDefinition DeclaresInside", "end"});
        // Parsing the block stores the name "DeclaresInside" without running that script, so
        // "inner" cannot exist yet. The script runs when the shader is asked for below.
        EXPECT_EQ(manager.MaterialInfo("inner"), nullptr);
        const uint32_t declares = manager.HandleForMaterial("declares");
        // The refusal inside the script does not reach the caller as an error. It goes to the log,
        // and the request is answered with the shader of layer 79.
        EXPECT_EQ(Layer(manager.ShaderFromHandle(declares, QuadContext(), false, 0, 0)), 79);
        EXPECT_EQ(manager.MaterialInfo("inner"), nullptr);
        EXPECT_EQ(Count(run.Log(), "Must appear as a top level command"), 2u) << run.Log();
        // The same refusal from an open defaultState block. Here the command is parsed directly,
        // so the message reaches the caller.
        EXPECT_EQ(Raised(run.parser, {"defaultState 0", "materialDefinition inner"}),
                  "Must appear as a top level command");
        EXPECT_EQ(manager.MaterialInfo("inner"), nullptr);
    });
}

TEST(VXSGMaterialManager, DeviceCommandsSetTheirConfigurationFlags) {
    WithManager([](tRun& run) {
        nVXGraphic4::cIDevice* device = run.host.Device();
        // The flags are compared with their first value and not with fixed ones, because the host
        // decides how the device starts.
        const uint32_t before = device->SetupParam().configFlags;
        EXPECT_EQ(Raised(run.parser, {"enableShaderProgramDebugging"}), "Must specify one or more switches");
        EXPECT_EQ(Raised(run.parser, {"enableShaderProgramDebugging -vertex extra"}),
                  "Not expecting any arguments for switch 'vertex'");
        // A search backwards from position 0 can match there alone, which makes this a test for
        // the beginning of the message. What follows the colon is left open.
        EXPECT_EQ(Raised(run.parser, {"enableShaderProgramDebugging -shaders"}).rfind("Unhandled switches:", 0), 0u);
        EXPECT_EQ(Raised(run.parser, {"enableSoftwareVertexPrograms now"}), "Wrong number of arguments");
        EXPECT_EQ(Raised(run.parser, {"flushMaterials now"}), "Wrong number of arguments");
        EXPECT_EQ(Raised(run.parser, {"bindMaterials now"}), "Wrong number of arguments");
        // The refused commands must have changed nothing, neither the parser's switch nor the
        // device's flags. This includes the one with a valid switch and a surplus argument.
        EXPECT_FALSE(run.parser.mProgramDebugging);
        EXPECT_EQ(device->SetupParam().configFlags, before);

        Parse(run.parser, {"enableShaderProgramDebugging -vertex -pixel"});
        EXPECT_TRUE(run.parser.mProgramDebugging);
        // With both switches given, bit 8 is set and bit 2 keeps whatever value it had before.
        EXPECT_EQ(device->SetupParam().configFlags & 8u, 8u);
        EXPECT_EQ(device->SetupParam().configFlags & 2u, before & 2u);
        Parse(run.parser, {"enableSoftwareVertexPrograms"});
        EXPECT_EQ(device->SetupParam().configFlags & 4u, 4u);
        // The flags belong to the device's set-up, so this makes sure the device still works after
        // both changes.
        EXPECT_TRUE(device->IsOperational());
    });
}

// Functions.

// The expression's value; its component count must be 1.
float Evaluate(cMaterialParser& parser, const char* text) {
    try {
        const tExpressionValue value = parser.Expression()->Parse(text);
        // The count is an expectation, so a vector is reported and its first component is still
        // returned for the comparison.
        EXPECT_EQ(value.mCount, 1) << text;
        return value.mElements[0];
    } catch (const nVXCommandParser::cError& error) {
        ADD_FAILURE() << text << ": " << error.What();
        // A value none of the cases expects, so the comparison in the caller fails as well.
        return -1000.0f;
    }
}

// A vertex format of the elements (data type, element id, index).
cKJAutoRefCount<nVXGraphic4::cIVertexFormat> Format(
    std::initializer_list<std::tuple<nVXGraphic4::cVertexElement::tDataType, uint32_t, uint8_t>> elements) {
    nVXGraphic4::cIVertexFormatsManager* formats = nKJGraphic4::VertexFormatsManager();
    cKJAutoRefCount<nVXGraphic4::cIVertexFormat> format;
    // Returns null along with the failure; the callers assert on the result before they use its
    // id.
    if (formats == nullptr) {
        ADD_FAILURE() << "no vertex formats manager";
        return format;
    }
    // The manager builds one format at a time between these two calls, so the elements must be
    // added without another format begun in between. They all go to stream 0 in the order given.
    formats->BeginVertexFormat();
    for (const auto& [type, id, index] : elements) {
        formats->AddElement(0, type, id, index);
    }
    formats->EndVertexFormat(format.AsPPTypeParam());
    return format;
}

TEST(VXSGMaterialScriptFunctions, ContextFunctionsReadTheContextBeingBuiltFor) {
    WithManager([](tRun& run) {
        using nVXGraphic4::cVertexElement;
        cMaterialParser& parser = run.parser;
        // Outside shader creation the context is zero.
        EXPECT_EQ(Evaluate(parser, "numLightsOfType(ambient) + numTransforms + viewerRenderType"), 0.0f);
        // No element gives -1, because 0 would mean an element with index 0.
        EXPECT_EQ(Evaluate(parser, "vertexFormatRange(texcoord)"), -1.0f);

        // Two ambient, one directional, no point and three spot lights, one user-4 light.
        const uint32_t counts[cRenderShaderContext::kLightTypeCount] = {2, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 1};
        cRenderShaderContext context;
        ASSERT_TRUE(cRenderShaderContext::FromLightCounts(counts, &context));
        context.SetNumTransforms(37);
        context.SetNumMorphTargets(9);
        context.SetViewerRenderType(3);
        // Set directly, this stands for the context the manager puts in place while a shader is
        // built, so the functions can be tried without making one.
        parser.mRenderShaderContext = context;
        const struct {
            const char* text;
            float value;
        } kCases[] = {
            {"numLightsOfType(ambient)", 2.0f},      {"numLightsOfType( spot )", 3.0f},
            {"numLightsOfType(point)", 0.0f},        {"numLightsOfType(directional)", 1.0f},
            {"numLightsOfType(user4)", 1.0f},        {"numTransforms", 37.0f},
            {"numPoseTransforms", 37.0f},            {"numMorphTargets", 9.0f},
            {"viewerRenderType", 3.0f},              {"isEnabled(skinning)", 0.0f},
            {"isEnabled(morphing)", 0.0f},
        };
        for (const auto& c : kCases) {
            EXPECT_EQ(Evaluate(parser, c.text), c.value) << c.text;
        }
        // Lights are kept as boundaries between the types. The spot lights, type 3, lie between
        // boundaries 2 and 3, and that distance is their number.
        EXPECT_EQ(context.LightBoundary(3) - context.LightBoundary(2), 3u);
        parser.mRenderShaderContext.SetFlag(cRenderShaderContext::kFlagSkinning, true);
        // The shift binds tighter than the mask, so this reads bit 30 of the third word. The flag
        // shares that word with other parts of the context, and morphing must stay off beside it.
        EXPECT_EQ(parser.mRenderShaderContext.Word(2) >> 30 & 1u, 1u);
        EXPECT_EQ(Evaluate(parser, "isEnabled(skinning)"), 1.0f);
        EXPECT_EQ(Evaluate(parser, "isEnabled(morphing)"), 0.0f);
        // Tried with skinning switched on, which must not change the count. Both names read the
        // same number.
        for (uint32_t transforms : {0u, 1u, 127u}) {
            parser.mRenderShaderContext.SetNumTransforms(transforms);
            EXPECT_EQ(Evaluate(parser, "numPoseTransforms"), static_cast<float>(transforms));
            EXPECT_EQ(Evaluate(parser, "numTransforms"), static_cast<float>(transforms));
        }

        // Vertex formats.
        const uint32_t kTexcoord = 0xBB8307AB, kWeights = 0x3BD70105, kBlendIndices = 0xFBD70111;
        const uint32_t kTargets = 0xDCF2CFDC, kPosition = 0x5B830781;
        // The formats differ in what the functions look at: the first has two texture coordinates,
        // weights and blend indices; the second has one coordinate, weights without indices, and a
        // target; the third has a position alone.
        const auto two = Format({{cVertexElement::kFloat3, kPosition, 0}, {cVertexElement::kFloat2, kTexcoord, 0},
                                 {cVertexElement::kFloat2, kTexcoord, 1}, {cVertexElement::kFloat3, kWeights, 0},
                                 {cVertexElement::kUByte4, kBlendIndices, 0}});
        const auto one = Format({{cVertexElement::kFloat3, kPosition, 0}, {cVertexElement::kFloat2, kTexcoord, 0},
                                 {cVertexElement::kFloat4, kWeights, 0}, {cVertexElement::kFloat1, kTargets, 0}});
        const auto plain = Format({{cVertexElement::kFloat3, kPosition, 0}});
        ASSERT_NE(two, nullptr);
        ASSERT_NE(one, nullptr);
        ASSERT_NE(plain, nullptr);
        // A fractional index is cut off: 1.5 asks for index 1, which the first format has and the
        // second lacks, and 0.9 asks for index 0. The range is the highest index, so two
        // coordinates give 1. Bones need blend indices beside the weights: three weights with
        // indices give 4, four weights without them give 0.
        const struct {
            nVXGraphic4::cIVertexFormat* format;
            const char* text;
            float value;
        } kFormatCases[] = {
            {two, "hasVertexFormat(texcoord, 1.5)", 1.0f},  {one, "hasVertexFormat(texcoord, 1.5)", 0.0f},
            {one, "hasVertexFormat(texcoord, 0.9)", 1.0f},  {two, "hasVertexFormat(normal, 0)", 0.0f},
            {two, "hasVertexFormat (position , 2 - 2)", 1.0f},
            {two, "maxBonesPerVertex", 4.0f},               {one, "maxBonesPerVertex", 0.0f},
            {plain, "maxBonesPerVertex", 0.0f},             {two, "vertexFormatRange(texcoord)", 1.0f},
            {plain, "vertexFormatRange(texcoord)", -1.0f},  {two, "hasDeformations", 1.0f},
            {one, "hasDeformations", 1.0f},                 {plain, "hasDeformations", 0.0f},
        };
        for (const auto& c : kFormatCases) {
            parser.mRenderShaderContext.SetVertexFormatID(c.format->FormatID());
            EXPECT_EQ(Evaluate(parser, c.text), c.value) << c.text;
        }
        // The loop ended on the plain format. This one has texture coordinates, so the error below
        // can come from the index and not from a missing element.
        parser.mRenderShaderContext.SetVertexFormatID(two->FormatID());
        // An index of two components.
        try {
            // The next line is reached when nothing was raised, and it turns that into a failure.
            parser.Expression()->Parse("hasVertexFormat(texcoord, 1, 2)");
            ADD_FAILURE() << "a vector index did not raise";
        } catch (const nVXCommandParser::cError& error) {
            EXPECT_STREQ(error.What(), "not a scalar expression");
        }
        try {
            parser.Expression()->Parse("numLightsOfType(sun)");
            ADD_FAILURE() << "an unknown light type did not raise";
        } catch (const nVXCommandParser::cError& error) {
            EXPECT_STREQ(error.What(), "Unknown enum 'sun'");
        }
        // Back to an empty context, so the capability checks do not run with the formats tried
        // above.
        parser.mRenderShaderContext = cRenderShaderContext();

        // Device capabilities.
        const nVXGraphic4::cIDeviceEnum* device = run.host.Device()->AsIDeviceEnum();
        // The expected values are read from the device by number, so the test fits whatever device
        // it runs on. What it fixes is which capability a name in a script stands for.
        EXPECT_EQ(Evaluate(parser, "queryIntegerGraphicsDeviceCap(numSimultaneousRTs)"), static_cast<float>(device->IntCap(1)));
        EXPECT_GE(device->IntCap(1), 1u);
        EXPECT_EQ(Evaluate(parser, "queryIntegerGraphicsDeviceCap(maxSimultaneousTextures)"), static_cast<float>(device->IntCap(3)));
        EXPECT_EQ(Evaluate(parser, "queryIntegerGraphicsDeviceCap(maxPixelProgramVersionMajor)"), static_cast<float>(device->IntCap(8)));
        EXPECT_EQ(Evaluate(parser, "queryBooleanGraphicsDeviceCap(hasCubeMapSupport)"), device->BoolCap(6) ? 1.0f : 0.0f);
        EXPECT_EQ(Evaluate(parser, "queryBooleanGraphicsDeviceCap(hasProgrammableVPHW)"), device->BoolCap(2) ? 1.0f : 0.0f);
    });
}

TEST(VXSGMaterialScriptFunctions, CapabilitiesAreZeroWithoutADevice) {
    const int status = vx::testing::RunInChild([] {
        {
            // The inner block ends the parser and the framework before the result is read, so a
            // failure during their clean-up is counted too.
            vx::testing::FakeFrameWork framework;
            cKJAutoRefCount<cMaterialParser> parser(new cMaterialParser());
            EXPECT_TRUE(parser->Init(true));
            // Makes sure there really is no device; otherwise the zeros below would prove nothing.
            EXPECT_EQ(nKJGraphic4::CurrentDeviceEnum(), nullptr);
            EXPECT_EQ(Evaluate(*parser, "queryIntegerGraphicsDeviceCap(numSimultaneousRTs)"), 0.0f);
            EXPECT_EQ(Evaluate(*parser, "queryBooleanGraphicsDeviceCap(hasCubeMapSupport)"), 0.0f);
            // Three functions in one sum. None of them gives a negative number, so 0 means that
            // each gave 0.
            EXPECT_EQ(Evaluate(*parser, "hasVertexFormat(position, 0) + maxBonesPerVertex + hasDeformations"), 0.0f);
            EXPECT_EQ(Evaluate(*parser, "vertexFormatRange(position)"), -1.0f);
            // The switches need no device either.
            parser->ParseCommand("enableShaderProgramDebugging -pixel");
            EXPECT_TRUE(parser->mProgramDebugging);
        }
        // Failures recorded in the child stay in its memory. The exit status is what carries them
        // to the parent, where the last line checks it.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

TEST(VXSGMaterialScriptFunctions, FunctionsDescribeThemselves) {
    using namespace nMaterialScript;
    // The names are what scripts call the functions by, so a changed one would break them. The
    // descriptions are compared in full, and numTransforms and numPoseTransforms share the same
    // text.
    const struct {
        nVXCommandParser::cIExpressionFunction* (*make)();
        const char* name;
        const char* description;
    } kFunctions[] = {
        {&MakeFunction<cQueryIntegerDeviceCapFunction>, "queryIntegerGraphicsDeviceCap",
         "retrieves the desired integer property from the GPU capability list"},
        {&MakeFunction<cQueryBooleanDeviceCapFunction>, "queryBooleanGraphicsDeviceCap",
         "retrieves the desired boolean property from the GPU capability list"},
        {&MakeFunction<cRSCNumLightsOfTypeFunction>, "numLightsOfType",
         "Returns number of lights of the given type in the current render shader context"},
        {&MakeFunction<cRSCHasVertexFormatElementFunction>, "hasVertexFormat",
         "Returns true if the given vertex format exists"},
        {&MakeFunction<cRSCMaxBonesPerVertexFunction>, "maxBonesPerVertex",
         "Returns the maximum number of bones used for a single vertex within the current geometry"},
        {&MakeFunction<cRSCVertexFormatElementRangeFunction>, "vertexFormatRange",
         "Returns element range of given vertex format"},
        {&MakeFunction<cRSCHasDeformationsFunction>, "hasDeformations",
         "Returns true if there are deformations in the current geometry"},
        {&MakeFunction<cRSCNumTransformsFunction>, "numTransforms", "Returns number of transforms in the current geometry"},
        {&MakeFunction<cRSCNumPoseTransformsFunction>, "numPoseTransforms",
         "Returns number of transforms in the current geometry"},
        {&MakeFunction<cRSCNumMorphTargetsFunction>, "numMorphTargets",
         "Returns number of morph targets in the current geometry"},
        {&MakeFunction<cRSCViewerRenderTypeFunction>, "viewerRenderType", "Returns render type of the current viewer"},
        {&MakeFunction<cRSCIsEnabledFunction>, "isEnabled", "Returns the state of the given render shader context flag"},
    };
    for (const auto& f : kFunctions) {
        // The maker returns a plain pointer. The counted one keeps the function alive for the
        // checks and lets it go at the end of the round.
        cKJAutoRefCount<nVXCommandParser::cIExpressionFunction> function(f.make());
        EXPECT_STREQ(function->Name(), f.name);
        EXPECT_STREQ(function->Description(nVXCommandParser::kHelpBrief), f.description) << f.name;
    }
}

} // namespace
