#include "scenegraph/module/VXSGSystemService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "framework/VXApp.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/module/tests/VXSGModuleTestSupport.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "shell/Win32Message.h"
#include "system/KJCmdLine.h"
#include "testing/VXQueryInterfaceCases.h"

namespace {

using namespace nVXSceneGraph;
using nVXSGModuleTest::StandIns;

// Scene nodes are only counted, never called: any distinct addresses do.
cISceneNode* SceneAt(char* marker) {
    return reinterpret_cast<cISceneNode*>(marker);
}

// Takes the sequence by value, so the walk moves its own copy and leaves the caller's position
// where it was.
std::vector<cISceneNode*> Walk(cISceneGraphSystem::tSceneSequence scenes) {
    std::vector<cISceneNode*> found;
    for (; !scenes.AtEnd(); scenes.Next()) {
        found.push_back(scenes.Current());
    }
    return found;
}

TEST(VXSGSystemService, AnswersBothOfItsInterfacesAsOneObject) {
    cKJAutoRefCount<cSceneGraphSystem> service(new cSceneGraphSystem());
    EXPECT_EQ(service->GetServiceID(), 0xE5074B6Bu);
    EXPECT_EQ(service->GetServicePriority(), 200000);
    EXPECT_EQ(service->GetServiceTickPriority(), 200000);
    cISceneGraphSystemPrivate* self = service;
    // The null-out case asks for an id the service does answer, so only the missing out pointer
    // can make it fail.
    vx::testing::ExpectQueryInterface(self, self,
                                      {{"system", 0x25074B4D, true, true},
                                       {"private", 0x894978CD, true, true},
                                       {"null out", 0x25074B4D, false, false},
                                       {"other", 0x4CAA9810, true, false}});
    // The service has two interface bases, so this conversion may give a different address from
    // `self`. The query starts at one base and must return the pointer of the other.
    cIVXSystemService* asService = service;
    vx::testing::ExpectQueryInterface(self, asService, {{"system service", 0x287FB697, true, true}});
    // The factory is held from construction; the pool is the process's.
    EXPECT_EQ(service->SceneGraphFactory(),
              static_cast<cISceneGraphFactory*>(cSceneGraphFactory::Instance()));
    EXPECT_EQ(service->StringPool(), cStringPool::Instance());
}

TEST(VXSGSystemService, KeepsEachSceneNodeOnce) {
    cKJAutoRefCount<cSceneGraphSystem> service(new cSceneGraphSystem());
    // In an empty set the first position is also the end, so both ends are reported at once.
    cISceneGraphSystem::tSceneSequence empty = service->Scenes();
    EXPECT_TRUE(empty.AtEnd());
    EXPECT_TRUE(empty.AtBegin());

    // Elements of one array have ascending addresses, and the service's set orders nodes by
    // pointer. Adding third, first, second, first must therefore walk as first, second, third.
    char markers[3];
    cISceneNode* first = SceneAt(&markers[0]);
    cISceneNode* second = SceneAt(&markers[1]);
    cISceneNode* third = SceneAt(&markers[2]);
    for (cISceneNode* scene : {third, first, second, first}) {
        service->AddSceneNode(scene);
    }
    EXPECT_EQ(Walk(service->Scenes()), (std::vector<cISceneNode*>{first, second, third}));
    service->RemoveSceneNode(first);
    // Null was never added, so removing it must leave the set as it is.
    service->RemoveSceneNode(SceneAt(nullptr));
    EXPECT_EQ(Walk(service->Scenes()), (std::vector<cISceneNode*>{second, third}));
    // A copy of a sequence walks on its own.
    cISceneGraphSystem::tSceneSequence scenes = service->Scenes();
    cISceneGraphSystem::tSceneSequence copy = scenes;
    // With first removed, both sequences stand at second; advancing one to third must not move the
    // other.
    scenes.Next();
    EXPECT_EQ(scenes.Current(), third);
    EXPECT_EQ(copy.Current(), second);
}

// Gives each test a service that is constructed but not initialised, with COM running so that Init
// can create classes. Tests call Init and Shutdown themselves.
class VXSGSystemServiceInit : public ::testing::Test {
protected:
    void SetUp() override {
        nVXSGModuleTest::ChainDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        StandIns() = {};
        mService = new cSceneGraphSystem();
    }
    void TearDown() override {
        StandIns() = {};
        // Released before COM shuts down: a test that stopped at a failed ASSERT may leave the
        // service still holding objects made through COM.
        mService = nullptr;
        mFramework.COM().RealShutdown();
    }
    // Holds both before Init and after Shutdown, so one check serves both ends. The process-wide
    // managers are left out because their accessors do not go null.
    void ExpectNoManagers() {
        EXPECT_EQ(mService->RenderGroupManager(), nullptr);
        EXPECT_EQ(mService->DisplayList(), nullptr);
        EXPECT_EQ(mService->LODLevelsStore(), nullptr);
        EXPECT_EQ(mService->MaterialFileParser(), nullptr);
        EXPECT_EQ(mService->MaterialParser(), nullptr);
    }

    nVXSGModuleTest::cTickListFrameWork mFramework;
    cKJAutoRefCount<cSceneGraphSystem> mService;
};

TEST_F(VXSGSystemServiceInit, StartsWhatIsThereAndCallsNothingThatIsNot) {
    ExpectNoManagers();
    // The texture and material managers are the process's, there before Init.
    EXPECT_EQ(mService->TextureManager(), cTextureManager::Instance());
    cMaterialManager* materials = cMaterialManager::Instance();
    EXPECT_EQ(mService->MaterialManager(), static_cast<cIMaterialManager*>(materials));
    EXPECT_FALSE(materials->IsInitialized());
    // The render group manager, the display list and the level-of-detail store come from the geometry
    // library's rows of the class table; no material class is registered, and there is no resource manager
    // to register the factory with.
    ASSERT_TRUE(mService->Init());
    EXPECT_TRUE(cTextureManager::Instance()->IsInitialized());
    ASSERT_NE(mService->RenderGroupManager(), nullptr);
    EXPECT_EQ(mService->RenderGroupManager()->RenderGroupBit("practical"), 0u);
    ASSERT_NE(mService->DisplayList(), nullptr);
    EXPECT_FALSE(mService->DisplayList()->InRenderScene());
    ASSERT_NE(mService->LODLevelsStore(), nullptr);
    EXPECT_FALSE(mService->LODLevelsStore()->AreLODsEnabled());
    EXPECT_TRUE(materials->IsInitialized());
    // The command parser's file parser is there, with the material parser, which it set up.
    ASSERT_NE(mService->MaterialFileParser(), nullptr);
    cIMaterialParser* parser = mService->MaterialParser();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(mService->MaterialFileParser()->Parser(), static_cast<nVXCommandParser::cIBaseParser*>(parser));
    EXPECT_TRUE(parser->IsInitialized());
    EXPECT_TRUE(parser->IsCaseSensitive());
    EXPECT_TRUE(parser->CommandExists("material"));
    EXPECT_TRUE(parser->CommandExists("defaultState"));
    // The same lookup tells the pool's two states apart: it gives a real handle while the pool is
    // started and the null handle after Shutdown.
    EXPECT_NE(cStringPool::Instance()->HandleFromString("bone", cIStringPool::kCaseSensitive),
              cIStringPool::kNullHandle);
    EXPECT_EQ(mFramework.mTick, (std::vector<cIVXSystemService*>{mService}));
    EXPECT_TRUE(mService->OnTick(1));

    // The service's ticks count an unreferenced transient material down to its destruction. Names are
    // pooled in the service's string pool, which the framework does not hand out here.
    nKJSceneGraph::nManagerCache::gStringPool.store(cStringPool::Instance());
    cKJAutoRefCount<cMaterialDefinition> definition(new cMaterialDefinition());
    definition->SetMaterialName("fleeting");
    const uint32_t fleeting = materials->RegisterMaterialDefinition(definition, cMaterialManager::kPackageFlags);
    ASSERT_NE(fleeting, cIMaterialManager::kNullHandle);
    // The duplicate takes a reference and the release gives it back, so the material is
    // unreferenced although the test still holds the definition object.
    materials->DuplicateHandle(fleeting);
    materials->ReleaseHandle(fleeting);
    // Frames 2 to 10 are nine ticks after the release, and the material must survive them; the
    // tenth, frame 11, removes it. The tick of frame 1 came before registration and does not
    // count.
    for (uint32_t frame = 2; frame < 11; ++frame) {
        EXPECT_TRUE(mService->OnTick(frame));
    }
    EXPECT_NE(materials->MaterialInfo("fleeting"), nullptr);
    EXPECT_TRUE(mService->OnTick(11));
    EXPECT_EQ(materials->MaterialInfo("fleeting"), nullptr);
    // Shut down still referenced: reported, and emptied with the manager.
    const uint32_t kept = materials->RegisterMaterialDefinition(definition, cMaterialManager::kScriptFlags);
    materials->DuplicateHandle(kept);

    ASSERT_TRUE(mService->Shutdown());
    ExpectNoManagers();
    EXPECT_FALSE(materials->IsInitialized());
    // The manager object outlives its own shutdown, so an old handle can still be passed to it; it
    // must find nothing rather than the former material.
    EXPECT_EQ(materials->MaterialInfoFromHandle(kept).name, nullptr);
    EXPECT_EQ(materials->MaterialInfo(kept), nullptr);
    // The definition goes while the pool pointer is still set. The pointer is global and would
    // otherwise carry over into later tests.
    definition = nullptr;
    nKJSceneGraph::nManagerCache::gStringPool.store(nullptr);
    EXPECT_FALSE(cTextureManager::Instance()->IsInitialized());
    // The constructor took the factory, not Init, yet Shutdown drops it as well.
    EXPECT_EQ(mService->SceneGraphFactory(), nullptr);
    EXPECT_TRUE(mFramework.mTick.empty());
    EXPECT_EQ(cStringPool::Instance()->HandleFromString("bone", cIStringPool::kCaseSensitive),
              cIStringPool::kNullHandle);
}

TEST_F(VXSGSystemServiceInit, MakesTheManagersInInitAndDropsThemInShutdown) {
    StandIns().offered = true;
    EXPECT_EQ(mService->RenderGroupManager(), nullptr);
    ASSERT_TRUE(mService->Init());
    ASSERT_NE(mService->RenderGroupManager(), nullptr);
    EXPECT_STREQ(mService->RenderGroupManager()->GroupName(0), "Practical");
    ASSERT_NE(mService->LODLevelsStore(), nullptr);
    // The counts live in StandIns() rather than in the store, so they can still be read once
    // Shutdown has released it.
    EXPECT_EQ(StandIns().lodInits, 1);
    EXPECT_EQ(StandIns().lodShutdowns, 0);
    ASSERT_TRUE(mService->Shutdown());
    EXPECT_EQ(mService->RenderGroupManager(), nullptr);
    EXPECT_EQ(mService->LODLevelsStore(), nullptr);
    EXPECT_EQ(StandIns().lodShutdowns, 1);
}

// An application that starts the resource database and the scene graph the way the program does.
class cSceneGraphApp : public cVXApp {
public:
    cSceneGraphApp() : cVXApp(0x0C3F5A01, "SceneGraphTest") {}

    void AddCOMDirectorsHere() override {
        // Chaining takes effect only once per process, but OnStart has to run for each framework,
        // since it adds the service to the one now running.
        nVXSGModuleTest::ChainDirectors();
        cIVXCOM* com = KJGetFramework()->GetCOMObject();
        GetVXResManCOMDirector()->OnStart(com);
        GetVXSceneGraphCOMDllDirector()->OnStart(com);
    }
};

TEST(VXSGSystemServiceStart, StartsOnTheFrameworkAndRegistersTheFactory) {
    // The return code and the message queue belong to the process, so they are reset before the
    // run and again after it.
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
    StandIns() = {};
    StandIns().offered = true;
    // Declared outside the block so that this reference keeps the service alive after the
    // framework is gone and its state can be checked.
    cKJAutoRefCount<cISceneGraphSystem> system;
    {
        cSceneGraphApp app;
        cVXFramework framework;
        // Both are set as plain pointers to locals and must be in place before sInit, which works
        // on them.
        cVXFramework::sSetFrameWork(&framework);
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), true));

        ASSERT_TRUE(framework.GetSystemService(0xE5074B6B, 0x25074B4D, system.AsPPVoidParam()));
        EXPECT_NE(system->RenderGroupManager(), nullptr);
        cKJAutoRefCount<cIVXPersistResourceManager> manager;
        ASSERT_TRUE(framework.GetSystemService(cVXPersistResourceManager::kServiceID,
                                               cIVXPersistResourceManager::kIID, manager.AsPPVoidParam()));
        for (uint32_t type : cSceneGraphSystem::kFactoryTypes) {
            SCOPED_TRACE(type);
            cKJAutoRefCount<cIVXPersistResourceFactory> factory;
            ASSERT_TRUE(manager->FindObjectFactory(type, factory.AsPPTypeParam()));
            EXPECT_EQ(factory.operator->(), cSceneGraphFactory::Instance()->AsIVXResourceFactory());
        }
        cKJAutoRefCount<cIVXPersistResourceFactory> none;
        // This class is in the module's class table but not in kFactoryTypes, so being creatable
        // does not give it a resource factory.
        EXPECT_FALSE(manager->FindObjectFactory(0x65246462, none.AsPPTypeParam()));
        // Dropped before the shutdown so that the test does not keep the resource manager alive
        // through it.
        manager = nullptr;

        cVXFramework::sShutdown();
        // The application is a local about to be destroyed, so the static pointer must not keep
        // its address.
        cVXFramework::mpApp = nullptr;
    }
    // Shutdown dropped what Init made.
    EXPECT_EQ(system->RenderGroupManager(), nullptr);
    EXPECT_EQ(system->SceneGraphFactory(), nullptr);
    EXPECT_EQ(StandIns().lodShutdowns, 1);
    system = nullptr;
    StandIns() = {};
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
}

} // namespace
