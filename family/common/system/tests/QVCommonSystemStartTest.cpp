// The common system in a started framework over the sample installation, with every common director
// chained the way the programs chain them.

#include <gtest/gtest.h>

#include <memory>

#include "family/cameras/QVCameraControllerManager.h"
#include "family/cameras/QVRenderTargetTextureManager.h"
#include "family/common/QVCommonCOMDirector.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/system/QVCommonSystem.h"
#include "family/common/system/QVCommonSystemCOMDirector.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/module/VXSGModuleDirector.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestEffects.h"

namespace {

// Stands in for a program's application object: its hook chains the directors to the module's root
// director and starts them by hand, and the test reads the result from the flag.
class cCommonApp : public cQVSampleGameApp {
public:
    explicit cCommonApp(const nQVSampleGame::tLayout& layout) : cQVSampleGameApp(layout) {}

    void AddApplicationServicesHere() override { SetUpDirectories(); }
    void AddCOMDirectorsHere() override {
        // The test runs twice in one process and the root director outlives each framework, so a
        // static initializer does the chaining once. The comma operators run the calls from left
        // to right, and the closing true gives the variable its value.
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()),
                                      KJGetCOMDllDirector()->AddDirector(GetVXSceneGraphCOMDllDirector()),
                                      nQVCommonSystem::AddCommonDirectors(KJGetCOMDllDirector()), true);
        (void)sChained;
        cIVXCOM* com = KJGetFramework()->GetCOMObject();
        // Unlike the chaining, this runs for each framework, since services belong to the one that
        // is starting. A director that fails stops those after it and leaves the flag false. The
        // common director comes last; its start adds the common system.
        started = GetQVPersistCOMDirector()->OnStart(com) && GetVXSceneGraphCOMDllDirector()->OnStart(com) &&
                  GetQVCommonCOMDirector()->OnStart(com);
    }

    // Stays false if the hook is never reached, so the check after sInit also covers that.
    bool started = false;
};

// Without an effects manager (the programs have none) the service is not ticked; with one, it is.
class QVCommonSystemStart : public ::testing::TestWithParam<bool> {};

// Two frameworks run one after the other: a fake one under which the sample installation is
// written, then a real one that starts over it. The reference to the common system is declared
// outside the second block so that the service can still be examined after the framework is gone.
TEST_P(QVCommonSystemStart, TheStartedServiceHoldsItsManagersAndRegistersTheRecipeFactory) {
    const bool withEffects = GetParam();
    nQVSampleGame::AddComponentDirectors();
    vx::testing::cTestEffectsManager effects;
    if (withEffects) {
        // Has to come before sInit, because the service looks for an effects manager while it
        // starts.
        vx::testing::cTestEffectsManager::Install(&effects);
    }
    std::unique_ptr<vx::testing::SampleGameHome> home;
    {
        vx::testing::FakeFrameWork writer;
        ASSERT_TRUE(writer.COM().RealInit());
        home = std::make_unique<vx::testing::SampleGameHome>();
        // Lookups made while writing may have cached services of this short-lived framework. The
        // caches are emptied before it goes, so the real framework's services are looked up anew.
        QV::ResetServiceCaches();
        writer.COM().RealShutdown();
        // Checked after RealShutdown, so a failed installation does not leave the fake's object
        // factory running.
        ASSERT_TRUE(home->Ok());
    }
    cCommonApp app(home->Layout());
    cKJAutoRefCount<cIQVCommonSystem> common;
    {
        auto framework = std::make_unique<cVXFramework>();
        // sInit works on the framework and application set here, so both have to be in place
        // before it.
        cVXFramework::sSetFrameWork(framework.get());
        cVXFramework::sSetApplication(&app);
        ASSERT_TRUE(cVXFramework::sInit(cKJCmdLine(), false));
        EXPECT_TRUE(app.started);

        ASSERT_TRUE(framework->GetSystemService(0x8AF76DC8, 0x4AF76D8C, common.AsPPVoidParam()));
        EXPECT_NE(common->CameraControllerManager(), nullptr);
        EXPECT_NE(common->RenderTargetTextureManager(), nullptr);
        cKJAutoRefCount<cIVXSystemService> service;
        ASSERT_TRUE(
            framework->GetSystemService(0x8AF76DC8, cIVXSystemService::kIID, service.AsPPVoidParam()));
        EXPECT_TRUE(service->IsServiceRunning());
        if (withEffects) {
            EXPECT_EQ(common->EffectsManager(), static_cast<cIQVEffectsManager*>(&effects));
            // Whether the removal succeeds tells if the service was being ticked. It is put back
            // at once, so that shutdown finds the framework as the start left it.
            EXPECT_TRUE(framework->RemoveFromTick(service)) << "ticked with an effects manager";
            EXPECT_TRUE(framework->AddToTick(service));
        } else {
            EXPECT_EQ(common->EffectsManager(), nullptr);
            EXPECT_FALSE(framework->RemoveFromTick(service)) << "not ticked without an effects manager";
        }

        // Texture-recipe images are read by the scene graph's factory.
        cKJAutoRefCount<nVXSceneGraph::cISceneGraphSystem> sceneGraph;
        ASSERT_TRUE(framework->GetSystemService(nVXSceneGraph::cISceneGraphSystem::kServiceID,
                                                nVXSceneGraph::cISceneGraphSystem::kIID,
                                                sceneGraph.AsPPVoidParam()));
        cKJAutoRefCount<cIVXPersistResourceFactory> expected;
        // Asked for by the same interface as the resource manager's answer below, so that the two
        // pointers can be compared.
        ASSERT_TRUE(sceneGraph->SceneGraphFactory()->QueryInterface(cIVXPersistResourceFactory::kIID,
                                                                    expected.AsPPVoidParam()));
        cKJAutoRefCount<cIVXPersistResourceManager> resources;
        ASSERT_TRUE(framework->GetSystemService(0x056B906E, cIVXPersistResourceManager::kIID,
                                                resources.AsPPVoidParam()));
        cKJAutoRefCount<cIVXPersistResourceFactory> factory;
        // 0x6AEDE879 is the class id of the texture-recipe image data; the manager answers with
        // the factory registered for that type.
        ASSERT_TRUE(resources->FindObjectFactory(0x6AEDE879, factory.AsPPTypeParam()));
        EXPECT_EQ(static_cast<cIVXPersistResourceFactory*>(factory),
                  static_cast<cIVXPersistResourceFactory*>(expected));
        // The local references are let go before the shutdown, so that they neither keep these
        // services alive through it nor release them after the framework is gone. The one to the
        // common system stays on purpose.
        factory = nullptr;
        expected = nullptr;
        resources = nullptr;
        sceneGraph = nullptr;
        service = nullptr;

        EXPECT_TRUE(cVXFramework::sShutdown());
        // The application is a local object of this test, so the static pointer to it must not
        // outlast the test.
        cVXFramework::mpApp = nullptr;
    }
    // The service outlived the framework through this reference, with its managers gone.
    EXPECT_EQ(common->CameraControllerManager(), nullptr);
    EXPECT_EQ(common->RenderTargetTextureManager(), nullptr);
    EXPECT_EQ(common->EffectsManager(), nullptr);
    // Released by hand, so that the service is let go before the caches are cleared for the next
    // run.
    common = nullptr;
    QV::ResetServiceCaches();
}

// With an empty prefix the suite keeps its plain name, and the parameter gives the ending, as in
// "/WithEffectsManager".
INSTANTIATE_TEST_SUITE_P(, QVCommonSystemStart, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithEffectsManager" : "WithoutEffectsManager";
                         });

} // namespace
