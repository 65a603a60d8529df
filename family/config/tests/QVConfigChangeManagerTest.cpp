#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "QVConfigRealGraphicsSupport.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "event/VXEventHeader.h"
#include "family/config/QVConfigCOMDirector.h"
#include "family/config/QVConfigStats.h"
#include "family/config/QVConfigTargets.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/materials/tests/VXSGShaderDeviceSupport.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "testing/VXTestData.h"
#include "text/KJString.h"

// The configuration change manager and its targets on the real graphic system and canvas (a windowed
// device on the real adapter, see QVConfigRealGraphicsSupport.h), with the scene graph's real viewer,
// shape, shape-reference node, display list and material manager, and the material script
// tests/data/postprocessing.matscript read through the material parser. Every body runs in a fresh copy of
// the program.
namespace {

using namespace nQVConfigRealGraphics;
using namespace nVXSceneGraph;
using tKey = ibasic_string<char>;

constexpr uint32_t kCurrentDeviceEventID = nVXEvent::nAttributes::kCurrentDeviceEvent.id;

nVXGraphic4::cIPixelFormat* Argb32() {
    return nKJGraphic4::PixelFormatsManager()->PixelFormatARGB(32, 0, 8, 8, 8);
}

// The replacement render strategy no module of the program provides: a test module registers it here to
// see what the targets do with one. It counts its surface set-ups.
class CensorStrategy final : public cIQVCensorRenderStrategy {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr ||
            (iid != cIVXUnknown::kIID && iid != kIID && iid != cIDisplayListRenderStrategy::kIID)) {
            return false;
        }
        *out = static_cast<cIQVCensorRenderStrategy*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        const uint32_t left = --mCount;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    void AddCompositingPassGeometries(const cRenderContext&) override {}
    void RenderParts(cRenderContext&, const cGeomPartRenderInfo*, int32_t) override {}
    void InitSurfaces() override { ++Surfaces(); }

    static int& Surfaces() {
        static int surfaces = 0;
        return surfaces;
    }
    static cIVXUnknown* Create() { return static_cast<cIQVCensorRenderStrategy*>(new CensorStrategy()); }

private:
    ~CensorStrategy() = default;
    uint32_t mCount = 0;
};

class CensorDirector : public cKJCOMDllDirector {
public:
    CensorDirector() { AddCls(cIQVCensorRenderStrategy::kCLSID, &CensorStrategy::Create); }
    uint32_t GetDirectorID() override { return 0x7E57CE05; }
};

// The geometry library's classes: the shape and the shape-reference node are made by class id.
class GeometryDirector : public cKJCOMDllDirector {
public:
    GeometryDirector() {
        for (const tClassEntry& entry : GeometryClasses()) {
            AddCls(entry.clsid, entry.create);
        }
    }
    uint32_t GetDirectorID() override { return 0x7E57CE06; }
};

// The scene-graph service as the targets reach it: a real display list and material manager, and the
// material parser with its file parser.
class SceneGraphSystem : public cISceneGraphSystem, public cKJSystemService {
public:
    SceneGraphSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    tSceneSequence Scenes() override { std::abort(); }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return materials; }
    cITextureManager* TextureManager() override { return cTextureManager::Instance(); }
    cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    cIStringPool* StringPool() override { return nullptr; }
    cIDisplayList* DisplayList() override { return displayList; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return files; }
    cIMaterialParser* MaterialParser() override { return parser; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cKJAutoRefCount<cMaterialManager> materials;
    cKJAutoRefCount<cMaterialParser> parser;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> files;
    cKJAutoRefCount<cDisplayList> displayList;

protected:
    ~SceneGraphSystem() override = default;
};

// A change manager that counts the device set-up and shutdown hooks it reaches.
class CountingChangeManager : public cQVConfigurationChangeManager {
public:
    int setups = 0;
    int shutdowns = 0;

protected:
    void HandleDeviceSetup() override { ++setups; }
    void HandleDeviceShutdown() override { ++shutdowns; }
};

// The program with a windowed device on the real adapter (vertical sync off, the copy swap effect on),
// the configuration's classes and the scene graph; with `censor` the replacement strategy's class too.
struct World {
    Program program;
    cKJAutoRefCount<SceneGraphSystem> sceneGraph;
    nVXGraphic4::cIDevice* device = nullptr;

    explicit World(bool censor = false) : program(StartProgram({})) {
        static GeometryDirector sGeometry;
        static CensorDirector sCensor;
        KJGetCOMDllDirector()->AddDirector(GetQVConfigCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sGeometry);
        if (censor) {
            KJGetCOMDllDirector()->AddDirector(&sCensor);
        }
        RG_REQUIRE(nKJGraphic4::SetupDeviceAsWindowed(0, Argb32(), nullptr, 1, 0, 0,
                                                      cQVConfigTargets::kDeviceCopySwapEffect));
        device = nKJGraphic4::CurrentDevice();
        RG_REQUIRE(device != nullptr && device->IsOperational());

        nVXSGBlockTest::UseProcessStringPool();
        sceneGraph = new SceneGraphSystem();
        sceneGraph->materials = new cMaterialManager();
        sceneGraph->displayList = new cDisplayList();
        RG_REQUIRE(program.framework->AddSystemService(sceneGraph));
        KJ::ResetServiceCaches();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(sceneGraph->materials);
        nKJSceneGraph::nManagerCache::gTextureManager.store(cTextureManager::Instance());
        sceneGraph->materials->Init();
        sceneGraph->parser = new cMaterialParser();
        sceneGraph->files = new nVXCommandParser::cFileParser();
        sceneGraph->files->Init();
        RG_REQUIRE(sceneGraph->files->SetParser(static_cast<cIMaterialParser*>(sceneGraph->parser), true));
        nKJSceneGraph::nManagerCache::gMaterialParser.store(sceneGraph->parser);
        sceneGraph->files->AddInputFilePath(vx::testing::DataPath("postprocessing.matscript").c_str(),
                                            nVXCommandParser::cIFileParser::kMustSucceed);
        RG_REQUIRE(sceneGraph->files->ParseFiles());
        RG_REQUIRE(sceneGraph->materials->HasRegisteredMaterialDefinitionByName("postprocessingmaterial"));
    }

    uint32_t CanvasFlags() const { return program.canvas->ConfigFlags(); }
    uint32_t DeviceFlags() const { return device->SetupParam().configFlags; }
    std::string GlobalOverride(const char* name) const {
        for (const auto& [key, value] : sceneGraph->parser->mGlobalParameterOverrides) {
            if (std::strcmp(key.String(), name) == 0) {
                return value.String() != nullptr ? value.String() : "";
            }
        }
        return "<none>";
    }
    // The material's shader for the quad context, made now; how many contexts the material has shaders for.
    uint32_t MakeShader() const {
        const uint32_t handle = sceneGraph->materials->HandleForMaterial("postprocessingmaterial");
        cRenderShaderContext context;
        nVXGraphic4::cIVertexFormat* format = nVXSGShaderTest::QuadVertexFormat();
        context.SetVertexFormatID(format != nullptr ? format->FormatID() : 0);
        context.SetFlag(cRenderShaderContext::kFlagHardwareVertexProcessing, true);
        sceneGraph->materials->ShaderFromHandle(handle, context, false, 0, 0);
        return ShaderContexts();
    }
    uint32_t ShaderContexts() const {
        const uint32_t handle = sceneGraph->materials->HandleForMaterial("postprocessingmaterial");
        return sceneGraph->materials->MaterialInfoFromHandle(handle).shaderContextCount;
    }
};

// The change manager made by class id, as the application makes it.
cKJAutoRefCount<cIQVConfigurationChangeManager> MakeByClassID() {
    cKJAutoRefCount<cIQVConfigurationChangeManager> made;
    cIVXCOM* com = VXCOM();
    RG_REQUIRE(com != nullptr &&
               com->GetClassObject(cIQVConfigurationChangeManager::kManagerCLSID,
                                   cIQVConfigurationChangeManager::kIID, made.AsPPVoidParam()));
    RG_REQUIRE(made != nullptr);
    return made;
}

void SendDeviceEvent(World& world, uint32_t kind) {
    world.program.system->SendNotification(kCurrentDeviceEventID, 0, nVXGraphic4::cDeviceEvent(kind));
}

int Children(cICompositionTreeNode* node) {
    int count = 0;
    for (cICompositionTreeNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
        ++count;
    }
    return count;
}

void StartsAndShutsDown() {
    World world;
    cIDisplayListRenderStrategy* ownStrategy = world.sceneGraph->displayList->RenderStrategy();
    {
        cKJAutoRefCount<cIQVConfigurationChangeManager> made = MakeByClassID();
        RG_CHECK(made->Init());
        RG_CHECK(made->GetConfigurationManager() != nullptr);
        RG_CHECK(made->Shutdown());
    }

    cKJAutoRefCount<CountingChangeManager> manager(new CountingChangeManager());
    RG_CHECK(manager->Init());
    cIQVConfigurationManager* configuration = manager->GetConfigurationManager();
    RG_REQUIRE(configuration != nullptr);
    // Borrowed: the change manager's reference is the only one.
    configuration->AddRef();
    RG_CHECK_EQ(configuration->Release(), 1u);
    RG_CHECK(manager->Targets() != nullptr);

    // Connected to the graphic system's current-device event: the hooks hear kinds 2 and 3 only.
    for (uint32_t kind : {0u, 2u, 3u, 4u, 2u}) {
        SendDeviceEvent(world, kind);
    }
    RG_CHECK_EQ(manager->setups, 2);
    RG_CHECK_EQ(manager->shutdowns, 1);
    // Kind 1 without a replacement strategy makes nothing and breaks nothing.
    SendDeviceEvent(world, nVXGraphic4::cDeviceEvent::kCreatedOrReset);
    RG_CHECK(manager->GetCensorRenderStrategy() == nullptr);
    RG_CHECK(world.sceneGraph->displayList->RenderStrategy() == ownStrategy);
    RG_CHECK(world.device->IsOperational());

    uint32_t texture = 0x5EED;
    cKJSize size{3, 4};
    cKJRect rect{1, 2, 3, 4};
    RG_CHECK(!manager->GetReflectionTexture(&texture, &size, &rect));
    RG_CHECK_EQ(texture, 0x5EEDu);
    RG_CHECK(size.cx == 3 && size.cy == 4);
    RG_CHECK(rect.left == 1 && rect.top == 2 && rect.right == 3 && rect.bottom == 4);

    RG_CHECK(manager->Shutdown());
    RG_CHECK(manager->Targets() == nullptr);
    RG_CHECK(manager->GetConfigurationManager() == configuration);
    SendDeviceEvent(world, nVXGraphic4::cDeviceEvent::kAfterCreatedOrReset);
    RG_CHECK_EQ(manager->setups, 2);

    // Without targets the forwarding operations do nothing.
    CensorStrategy::Surfaces() = 0;
    cViewerRefNode* viewer = new cViewerRefNode();
    cKJAutoRefCount<cViewerRefNode> held(viewer);
    manager->RegisterProperties();
    manager->SetViewer(viewer);
    manager->SetCameraBloom(1, 2, 3, 4);
    manager->SetCameraVignette(1, 2, 3);
    manager->SetCameraFilmGrain(1);
    manager->SetCameraLetterBox(1);
    RG_CHECK(manager->GetCensorRenderStrategy() == nullptr);
    RG_CHECK_EQ(Children(viewer), 0);
    AnyBoolean vsync;
    RG_CHECK(!world.program.Global("deviceVsynch", vsync));
}

TEST(ConfigChangeManager, StartsConnectedAndShutsDownKeepingTheConfigurationManager) {
    InFreshProgram(StartsAndShutsDown);
}

void RegistersTheWatchedProperties() {
    World world;
    world.program.ReplaceProperties();
    // The window keeps running in the background and does not sleep before the registration.
    world.program.canvas->SetConfigFlags((world.CanvasFlags() | 0x10) & ~0x04u);
    RG_REQUIRE((world.DeviceFlags() & 0x41) == 0x40);

    cKJAutoRefCount<cQVConfigurationChangeManager> manager(new cQVConfigurationChangeManager());
    manager->Init();
    manager->RegisterProperties();
    const struct Stored {
        const char* key;
        int kind; // 0 bool, 1 unsigned, 2 float
        double value;
    } defaults[] = {
        {"kivoInBackground", 0, 0},      {"sleepInBackground", 0, 1},    {"deviceVsynch", 0, 1},
        {"enablePostProcessing", 0, 0},  {"antialiasingSupport", 1, 1},  {"antialiasingQuality", 1, 0},
        {"dynamicRenderStrategy", 1, 0}, {"nhoodWaterReflection", 0, 0}, {"reflectionWithExtraViewer", 0, 0},
        {"useTurboRect", 0, 0},          {"debugRenderRes", 2, 1.0},
    };
    for (const Stored& stored : defaults) {
        const std::string label = std::string("default of ") + stored.key;
        if (stored.kind == 0) {
            AnyBoolean value(stored.value == 0);
            Check(world.program.Global(stored.key, value), label + " stored");
            CheckEqual(value.Get(), stored.value != 0, label);
        } else if (stored.kind == 1) {
            AnyUint32 value(77);
            Check(world.program.Global(stored.key, value), label + " stored");
            CheckEqual(value.Get(), static_cast<uint32_t>(stored.value), label);
        } else {
            AnyFloat32 value(0.0f);
            Check(world.program.Global(stored.key, value), label + " stored");
            CheckEqual(value.Get(), static_cast<float>(stored.value), label);
        }
    }
    RG_CHECK_EQ(world.CanvasFlags() & 0x14, 0x04u);
    RG_CHECK_EQ(world.DeviceFlags() & 0x41, 0x01u);
    RG_CHECK_EQ(world.GlobalOverride("mirrorReflectionsEnabled"), std::string("false"));

    // The reactions to changes, on the real canvas and device.
    const struct Change {
        const char* key;
        bool flag;
        uint32_t value;
        uint32_t canvasMask;
        uint32_t canvas;
        uint32_t deviceMask;
        uint32_t device;
    } changes[] = {
        {"kivoInBackground", true, 1, 0x10, 0x10, 0, 0},
        {"sleepInBackground", true, 0, 0x04, 0x00, 0, 0},
        {"deviceVsynch", true, 0, 0, 0, 0x01, 0x00},
        {"dynamicRenderStrategy", false, 1, 0, 0, 0x40, 0x40},
        {"dynamicRenderStrategy", false, 2, 0, 0, 0x40, 0x00},
        {"dynamicRenderStrategy", false, 1, 0, 0, 0x40, 0x40},
        {"dynamicRenderStrategy", false, 0, 0, 0, 0x40, 0x00},
        {"deviceVsynch", true, 1, 0, 0, 0x01, 0x01},
        {"kivoInBackground", true, 0, 0x10, 0x00, 0, 0},
    };
    for (const Change& change : changes) {
        const std::string label = std::string(change.key) + " " + std::to_string(change.value);
        if (change.flag) {
            world.program.properties->SetValue(tKey(change.key), AnyBoolean(change.value != 0));
        } else {
            world.program.properties->SetValue(tKey(change.key), AnyUint32(change.value));
        }
        CheckEqual(world.CanvasFlags() & change.canvasMask, change.canvas, label + ": canvas");
        CheckEqual(world.DeviceFlags() & change.deviceMask, change.device, label + ": device");
        Check(world.device->IsOperational(), label + ": device working");
    }
    world.program.properties->SetValue(tKey("reflectionWithExtraViewer"), AnyBoolean(true));
    RG_CHECK_EQ(world.GlobalOverride("mirrorReflectionsEnabled"), std::string("true"));

    // The summary of the real device, with the registered settings: windowed, vertical sync on.
    cKJString summary("left over");
    manager->ReportSettings(summary);
    cQVConfigStats stats;
    cKJString expected;
    stats.ReportSettings(expected);
    const std::string text = summary.ToChar();
    RG_CHECK_EQ(text, std::string(expected.ToChar()));
    RG_CHECK_EQ(text.substr(0, 22), std::string("AA:0,DR:0,RFL:y,FAD:n,"));
    RG_CHECK(text.size() > 30 && text[22] == 'W' && text[25] == 'V' && text[26] == 'D' &&
             text.compare(27, 4, ",RT:") == 0);
    manager->Shutdown();
}

TEST(ConfigChangeManager, RegisteredPropertiesDriveTheCanvasTheDeviceAndTheMaterialParser) {
    InFreshProgram(RegistersTheWatchedProperties);
}

// With the replacement strategy present: it takes the display list's place while a viewer is set, its
// surfaces follow the watched properties and the device event, and the registration happens once.
void KeepsTheReplacementStrategy() {
    World world(true);
    world.program.ReplaceProperties();
    cDisplayList& list = *world.sceneGraph->displayList;
    cIDisplayListRenderStrategy* own = list.RenderStrategy();
    cKJAutoRefCount<cViewerRefNode> first(new cViewerRefNode());
    cKJAutoRefCount<cViewerRefNode> second(new cViewerRefNode());

    cKJAutoRefCount<cQVConfigurationChangeManager> manager(new cQVConfigurationChangeManager());
    manager->Init();
    CensorStrategy::Surfaces() = 0;
    manager->SetViewer(first);
    cIDisplayListRenderStrategy* censor = manager->GetCensorRenderStrategy();
    RG_REQUIRE(censor != nullptr);
    RG_CHECK(list.RenderStrategy() == censor);
    RG_CHECK_EQ(CensorStrategy::Surfaces(), 1);

    // Keys first stored as text keep that type: their flags are left alone, the surfaces are made anew.
    world.program.properties->SetValue(tKey("kivoInBackground"), AnyString("true"));
    world.program.properties->SetValue(tKey("dynamicRenderStrategy"), AnyString("2"));
    const uint32_t background = world.CanvasFlags() & 0x10;
    // Every watched key but the two canvas flags and the vertical sync makes the surfaces anew (a device
    // reset for the device flags may add its own).
    manager->RegisterProperties();
    RG_CHECK_EQ(world.CanvasFlags() & 0x10, background);
    RG_CHECK_EQ(world.DeviceFlags() & 0x40, 0x40u);
    const int registered = CensorStrategy::Surfaces();
    RG_CHECK(registered >= 1 + 8);
    manager->RegisterProperties();
    RG_CHECK_EQ(CensorStrategy::Surfaces(), registered);
    world.program.properties->SetValue(tKey("useTurboRect"), AnyBoolean(true));
    RG_CHECK_EQ(CensorStrategy::Surfaces(), registered + 1);
    SendDeviceEvent(world, nVXGraphic4::cDeviceEvent::kCreatedOrReset);
    RG_CHECK_EQ(CensorStrategy::Surfaces(), registered + 2);
    manager->Targets()->UnregisterProperties();
    world.program.properties->SetValue(tKey("useTurboRect"), AnyBoolean(false));
    RG_CHECK_EQ(CensorStrategy::Surfaces(), registered + 2);
    manager->RegisterProperties();
    RG_CHECK(CensorStrategy::Surfaces() >= registered + 2 + 8);

    // A second viewer: the display list's own strategy is the one kept, and the one given back.
    manager->SetViewer(second);
    RG_CHECK(list.RenderStrategy() == censor);
    manager->SetViewer(nullptr);
    RG_CHECK(list.RenderStrategy() == own);
    RG_CHECK(manager->Targets()->Viewer() == nullptr);
    manager->Shutdown();
    RG_CHECK(manager->GetCensorRenderStrategy() == nullptr);
}

TEST(ConfigChangeManager, AReplacementStrategyTakesTheDisplayListsPlaceWhileAViewerIsSet) {
    InFreshProgram(KeepsTheReplacementStrategy);
}

// The effect node and its parameters under a real viewer, driven by "enablePostProcessing".
void BuildsThePostProcessingEffect() {
    World world;
    world.program.ReplaceProperties();
    cKJAutoRefCount<cQVConfigurationChangeManager> manager(new cQVConfigurationChangeManager());
    manager->Init();
    manager->RegisterProperties();
    cQVConfigTargets& targets = *manager->Targets();
    cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
    const auto set = [&](bool on) {
        world.program.properties->SetValue(tKey("enablePostProcessing"), AnyBoolean(on));
    };

    // Without a viewer nothing changes, not even the shaders.
    RG_CHECK_EQ(world.MakeShader(), 1u);
    set(true);
    set(false);
    RG_CHECK_EQ(world.ShaderContexts(), 1u);
    RG_CHECK_EQ(targets.BloomIndex(), -1);

    manager->SetViewer(viewer);
    set(true);
    set(false);
    set(true);
    targets.EnablePostProcessing();
    RG_CHECK_EQ(Children(viewer), 1);
    cKJAutoRefCount<cIShapeRefNode> node = targets.FindPostProcessingNode();
    RG_REQUIRE(node != nullptr);
    RG_CHECK(node->Parent() == static_cast<cICompositionTreeNode*>(viewer));
    RG_CHECK_EQ(std::string(nKJSceneGraph::Tag(node)), std::string("PostProcessingShapeRef"));
    RG_REQUIRE(node->NumShapes() == 1);
    cIShape* shape = node->Shapes().Current();
    RG_CHECK_EQ(std::string(shape->BoundMaterialName("subset0")), std::string("postprocessingmaterial"));
    cIGeometryNode* box = shape->GeometryRepresentationForLOD(0);
    RG_CHECK(box != nullptr && shape->GeometryRepresentationForHighestLOD() == box);

    // The indices, by name, type and size.
    RG_CHECK_EQ(targets.BloomIndex(), 1);
    RG_CHECK_EQ(targets.VignetteIndex(), -1);
    RG_CHECK_EQ(targets.FilmGrainIndex(), 1);
    RG_CHECK_EQ(targets.LetterBoxIndex(), 2);

    const auto read4 = [&](uint32_t index) {
        nVXEvent::cVector4fEvent body;
        node->ReadAttribute(&body, nVXEvent::nAttributes::kMaterialFloat4.id, index);
        return body.value;
    };
    const auto read1 = [&](uint32_t index) {
        nVXEvent::cScalarEventFloat body;
        node->ReadAttribute(&body, nVXEvent::nAttributes::kMaterialFloat1.id, index);
        return body.value;
    };
    manager->SetCameraBloom(0.5f, 1.5f, 2.5f, 3.5f);
    RG_CHECK(read4(1) == nVXNumerics::cVector4f(0.5f, 1.5f, 2.5f, 3.5f));
    RG_CHECK(read4(0) == nVXNumerics::cVector4f(0.0f));
    manager->SetCameraVignette(7.0f, 8.0f, 9.0f);
    RG_CHECK(read4(2) == nVXNumerics::cVector4f(0.0f));
    RG_CHECK(read4(0) == nVXNumerics::cVector4f(0.0f));
    manager->SetCameraFilmGrain(0.25f);
    manager->SetCameraLetterBox(0.75f);
    RG_CHECK_EQ(read1(0), 0.0f);
    RG_CHECK_EQ(read1(1), 0.25f);
    RG_CHECK_EQ(read1(2), 0.75f);

    // Off: the node goes and so do the material's shaders; also when there is no node.
    RG_CHECK_EQ(world.MakeShader(), 1u);
    set(false);
    RG_CHECK_EQ(Children(viewer), 0);
    RG_CHECK(targets.FindPostProcessingNode() == nullptr);
    RG_CHECK_EQ(world.ShaderContexts(), 0u);
    RG_CHECK_EQ(world.MakeShader(), 1u);
    targets.DisablePostProcessing();
    RG_CHECK_EQ(world.ShaderContexts(), 0u);
    // Without the node the setters write nothing anywhere.
    manager->SetCameraBloom(1, 1, 1, 1);
    RG_CHECK_EQ(Children(viewer), 0);

    // On again: a new node whose parameters are found again.
    set(true);
    cKJAutoRefCount<cIShapeRefNode> again = targets.FindPostProcessingNode();
    RG_REQUIRE(again != nullptr);
    node = again;
    RG_CHECK(read4(1) == nVXNumerics::cVector4f(0.0f));
    manager->SetCameraBloom(4.0f, 3.0f, 2.0f, 1.0f);
    manager->SetCameraLetterBox(0.5f);
    RG_CHECK(read4(1) == nVXNumerics::cVector4f(4.0f, 3.0f, 2.0f, 1.0f));
    RG_CHECK_EQ(read1(2), 0.5f);
    RG_CHECK_EQ(targets.FilmGrainIndex(), 1);

    manager->SetViewer(nullptr);
    set(false);
    RG_CHECK_EQ(Children(viewer), 1);
    manager->Shutdown();
}

TEST(ConfigChangeManager, PostProcessingNodeAndItsParametersUnderTheViewer) {
    InFreshProgram(BuildsThePostProcessingEffect);
}

} // namespace
