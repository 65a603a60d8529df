/*
 * Checks that the animation module's director offers exactly the classes of a fixed table, can
 * create each of them, and adds the animation system as a service when it is started. The first
 * tests talk to the director directly or through a fake framework. The last one starts a real
 * framework with the resource database, the scene graph and the animation module, in that order,
 * and sends a compact animation through a package file and back. Directors, framework pointers and
 * the message queue are shared by the whole process, so the tests chain directors into the global
 * one and the last test resets the state it touches.
 */
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "anim/resources/VXAnimResourceConst.h"
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "framework/VXApp.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/module/VXSGModuleDirector.h"
#include "shell/Win32Message.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"

namespace {

using namespace nVXSceneDBAnim;

// The module's class table, in order.
const uint32_t kTable[62] = {
    0x5AFEED72, 0x3C163443, 0x6D41B703, 0x9B071A30, 0x1B115A91, 0x5B0AFF38, 0x1B115B24, 0xDBD60B2F,
    0x3B11AF68, 0x9B11AF6F, 0x3B071A5B, 0x3B427765, 0x9B427BF9, 0xBB426C5D, 0xDB4265EC, 0x5D35D710,
    0x5B1AA574, 0x8C1EB8DC, 0x7D55B13E, 0xEB2A8E03, 0x48EE7A41, 0x09F9E87E, 0x2BB6BFB3, 0x4BB92FF3,
    0x6CE2F84C, 0x0BB543A3, 0x6BB93007, 0x8CE2E07B, 0xCC1E854C, 0xDC1D30CB, 0xFC1E349A, 0xBC27C513,
    0x1D110377, 0x1C1D06AD, 0x1C38B7A0, 0x5C38D2D4, 0xCD332895, 0x3C154630, 0xBC15313F, 0x49F5F8AB,
    0x3D558FF8, 0x6A6FD053, 0xC8EBFF4D, 0xAAC27E64, 0xCB05B68B, 0xA9DE45BA, 0xFB00791D, 0xFB00791E,
    0x499743E5, 0x4D51F042, 0x8B969D64, 0x4B96AA16, 0xC9DE69B6, 0x9C1D008C, 0x2A6F2E97, 0xA9DE6C9C,
    0x7C152DC7, 0x68ECE76A, 0xC8EBF859, 0xDAFF3BDA, 0xFAFEF2F2, 0x5AFEEF66,
};

// Collects the class ids through the director's callback. The lambda captures nothing, so that it
// can serve as a plain function pointer, and reaches the set through the context argument. A set
// makes the comparison independent of the order in which the director reports the classes.
std::set<uint32_t> EnumeratedClasses(cKJCOMDllDirector* director) {
    std::set<uint32_t> classes;
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::set<uint32_t>*>(context)->insert(clsid);
        },
        &classes);
    return classes;
}

TEST(AnimModuleDirector, RegistersTheModulesClassTableOnce) {
    cKJCOMDllDirector* director = GetVXSceneDBAnimCOMDllDirector();
    EXPECT_EQ(director->GetDirectorID(), 0xFB50AF8Fu);
    const std::set<uint32_t> classes = EnumeratedClasses(director);

    const std::vector<nVXSceneGraph::tClassEntry> table = AnimModuleClassTable();
    // Stops the test on a wrong size, because the loop below indexes 62 rows without a further
    // check.
    ASSERT_EQ(table.size(), 62u);
    for (uint32_t row = 1; row <= 62; ++row) {
        SCOPED_TRACE(row);
        // Rows are numbered from 1 while the vector starts at 0, so row 1 is table[0].
        EXPECT_EQ(table[row - 1].row, row);
        EXPECT_EQ(table[row - 1].clsid, kTable[row - 1]);
        // The flag in the table and the reader's own list of persistable classes must agree for
        // every row, in both directions: a class marked as not persisted must be unknown to the
        // reader.
        EXPECT_EQ(cVXPersistBinaryReader::IsPersistableClass(table[row - 1].clsid), table[row - 1].persisted);
    }
    EXPECT_EQ(classes, std::set<uint32_t>(std::begin(kTable), std::end(kTable)));
    // The resources, their targets and the IK records come from records.
    for (uint32_t clsid : {0xFB00791Du, 0xFB00791Eu, 0xA9DE45BAu, 0x7D55B13Eu, 0x5D35D710u}) {
        EXPECT_TRUE(cVXPersistBinaryReader::IsPersistableClass(clsid)) << std::hex << clsid;
    }

    // The same director again, with nothing registered twice.
    EXPECT_EQ(GetVXSceneDBAnimCOMDllDirector(), director);
    EXPECT_EQ(EnumeratedClasses(GetVXSceneDBAnimCOMDllDirector()), classes);
}

TEST(AnimModuleDirector, MakesEveryClassOfTheTableAndNoOther) {
    vx::testing::FakeFrameWork framework;
    // The initialiser of a local static runs once per process, so repeating this test does not
    // chain the director again.
    static const bool sChained = [] {
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        return true;
    }();
    (void)sChained;
    ASSERT_TRUE(framework.COM().RealInit());
    for (uint32_t clsid : kTable) {
        SCOPED_TRACE(clsid);
        cKJAutoRefCount<cIVXUnknown> object;
        // Goes through the global COM object, so this covers the chaining as well as the module's
        // own table. Each object is released at the end of its round, before COM is shut down.
        EXPECT_TRUE(VXCOM()->GetClassObject(clsid, cIVXUnknown::kIID, object.AsPPVoidParam()));
        EXPECT_NE(object, nullptr);
    }
    // The request base and the editable animation's interface id are no classes of the module.
    for (uint32_t clsid : {0x5AFF30D6u, 0x7B007916u, 0xFAFEED6Cu}) {
        SCOPED_TRACE(clsid);
        cKJAutoRefCount<cIVXUnknown> none;
        EXPECT_FALSE(
            GetVXSceneDBAnimCOMDllDirector()->GetClassObject(clsid, cIVXUnknown::kIID, none.AsPPVoidParam()));
        EXPECT_EQ(none, nullptr);
    }
    framework.COM().RealShutdown();
}

TEST(AnimModuleDirector, StartAddsTheSystemServiceOrNothing) {
    vx::testing::FakeFrameWork framework;
    KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
    ASSERT_TRUE(framework.COM().RealInit());
    // Without a COM object nothing can be made, and nothing is added.
    EXPECT_FALSE(GetVXSceneDBAnimCOMDllDirector()->OnStart(nullptr));
    cKJAutoRefCount<cISceneDBAnimSystem> system;
    // The failed start must leave no service behind. The same query succeeds after the real start
    // below, which shows that the ids asked for are the right ones.
    EXPECT_FALSE(framework.GetSystemService(0xBAFEED76, 0xFAFEED6C, system.AsPPVoidParam()));

    EXPECT_TRUE(GetVXSceneDBAnimCOMDllDirector()->OnStart(&framework.COM()));
    ASSERT_TRUE(framework.GetSystemService(0xBAFEED76, 0xFAFEED6C, system.AsPPVoidParam()));
    EXPECT_NE(system, nullptr);
    // Drops the test's reference while COM is still running.
    system = nullptr;
    framework.COM().RealShutdown();
}

// An application that starts the resource database, the scene graph and the animation module the way
// the program's director does: the module directors adopted as children, then started.
class cAnimApp : public cVXApp {
public:
    cAnimApp() : cVXApp(0x0C3F5A37, "AnimSystemTest") {}

    // The framework calls this hook during sInit. The order of the three starts matters: the
    // animation service registers its types with the scene graph's factory, so the scene graph
    // comes before it.
    void AddCOMDirectorsHere() override {
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXSceneGraphCOMDllDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
            return true;
        }();
        (void)sChained;
        cIVXCOM* com = KJGetFramework()->GetCOMObject();
        GetVXResManCOMDirector()->OnStart(com);
        GetVXSceneGraphCOMDllDirector()->OnStart(com);
        // The hook returns nothing, so the result is kept for the test to read. It starts as
        // false, which means that true also proves the hook was called.
        mAnimationStarted = GetVXSceneDBAnimCOMDllDirector()->OnStart(com);
    }

    bool mAnimationStarted = false;
};

// Runs the full path: start the framework, look at the services and factories, save a compact
// animation, load it again, then take everything down in reverse.
TEST(AnimSystemStart, StartsAfterTheSceneGraphAndLoadsCompactAnimationsFromAPackage) {
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
    // Declared outside the inner block, so the folder outlives the framework and the package file
    // in it.
    vx::testing::TempDir folder;
    const cVXPersistResourceKey key(cAnimResourceConst::kCLSID, 0x6B00A000, 0x37, 0x38);
    cKJAutoRefCount<cIAnimResource> loaded;
    {
        cAnimApp app;
        cVXFramework framework;
        // The framework and the application are registered by address but live on the stack of
        // this block, so both must stay in place until sShutdown has run.
        cVXFramework::sSetFrameWork(&framework);
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), true));
        EXPECT_TRUE(app.mAnimationStarted);

        cKJAutoRefCount<cIVXSystemService> animation;
        ASSERT_TRUE(
            framework.GetSystemService(0xBAFEED76, cIVXSystemService::kIID, animation.AsPPVoidParam()));
        cKJAutoRefCount<cIVXSystemService> sceneGraph;
        ASSERT_TRUE(
            framework.GetSystemService(0xE5074B6B, cIVXSystemService::kIID, sceneGraph.AsPPVoidParam()));
        EXPECT_TRUE(animation->IsServiceRunning());
        // The service with the higher priority starts first, so the animation system has to stay
        // below the scene graph. Raising its priority above that would let Init run before the
        // factory is ready.
        EXPECT_LT(animation->GetServicePriority(), sceneGraph->GetServicePriority());

        // The animation types were registered in Init, which needs the scene graph's factory: the
        // scene-graph service had started first.
        cKJAutoRefCount<cIVXPersistResourceManager> manager;
        ASSERT_TRUE(framework.GetSystemService(cVXPersistResourceManager::kServiceID,
                                               cIVXPersistResourceManager::kIID, manager.AsPPVoidParam()));
        for (uint32_t type : cSceneDBAnimSystem::kResourceClasses) {
            SCOPED_TRACE(type);
            cKJAutoRefCount<cIVXPersistResourceFactory> factory;
            ASSERT_TRUE(manager->FindObjectFactory(type, factory.AsPPTypeParam()));
            EXPECT_EQ(factory.operator->(),
                      nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory());
        }

        // A compact animation saved into a package reads back through the resource manager.
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        ASSERT_TRUE(package->Init());
        ASSERT_TRUE(package->SetPath(cKJString((folder / "Animations.package").c_str())));
        ASSERT_TRUE(package->Open(true, true));
        // The manager finds resources only in registered segments, so this has to come before the
        // load by key.
        ASSERT_TRUE(manager->RegisterDBSegment(package));
        {
            // One target with a single rotation channel, keyed at 0 and 1000 ticks. The duration
            // and the tag are what the checks after the load look for.
            cKJAutoRefCount<cIAnimTarget> target = runtimetest::Target(
                1, "skeleton",
                {runtimetest::Rotation("l_upperarm", {{0.0f, {0, 0, 0}}, {1000.0f, {0, 0, 90}}})});
            cKJAutoRefCount<cIAnimResource> editable = runtimetest::Animation(1000.0f, {target});
            cKJAutoRefCount<cAnimResourceConst> compact(new cAnimResourceConst());
            cKJString error;
            ASSERT_TRUE(compact->Init(editable, true, &error)) << error.ToChar();
            // The key is set on the resource and also passed to the save. Its last two words, 0x37
            // and 0x38, come back as the animation id; the group 0x6B00A000 is no part of that id.
            ASSERT_TRUE(compact->SetKey(key));
            ASSERT_TRUE(manager->SaveResource(static_cast<nVXSceneGraph::cSGResource*>(compact.operator->()),
                                              key, package));
        }
        // The source objects went out of scope above, so the checks from here on look at what was
        // read by key.
        ASSERT_TRUE(
            manager->GetPrivateResource(key, cIAnimResource::kIID, loaded.AsPPVoidParam(), 0, nullptr));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->DurationTicks(), 1000.0f);
        EXPECT_EQ(loaded->AnimID(), (tAnimID{0x37, 0x38}));
        ASSERT_EQ(loaded->NumAnimTargets(), 1u);
        EXPECT_STREQ(loaded->AnimTarget(0u)->TargetTag(), "skeleton");
        // The interface query shows that the loaded object is the compact kind and was not turned
        // into an editable animation.
        cKJAutoRefCount<cIAnimResourceConst> isCompact;
        EXPECT_TRUE(loaded->QueryInterface(cIAnimResourceConst::kIID, isCompact.AsPPVoidParam()));
        // Every reference to a loaded object goes before the package is unregistered and closed,
        // and every reference to a service before the framework shuts down.
        isCompact = nullptr;
        loaded = nullptr;

        manager->UnregisterDBSegment(package);
        package->Close();
        package->Shutdown();
        manager = nullptr;
        animation = nullptr;
        sceneGraph = nullptr;
        cVXFramework::sShutdown();
        // The application object dies at the end of this block, and the static pointer must not
        // outlive it.
        cVXFramework::mpApp = nullptr;
    }
    // Clears the process-wide return code and queue again, so that a later test does not start
    // with what this shutdown left.
    cVXFramework::mnReturnCode = 0;
    PurgeMSGQueue(nullptr);
}

} // namespace
