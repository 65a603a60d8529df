/*
 * Checks cVXApp as a system service: its ids and priorities, the answers of its default hooks, its
 * counting and how it registers further services with the framework. The apps live on the stack,
 * which works because a release to zero does not destroy them. The framework is found through
 * whichever FakeFrameWork is alive, so a test controls it by opening and closing a scope.
 */
#include "framework/VXApp.h"

#include <gtest/gtest.h>

#include "testing/VXFakeFrameWork.h"

namespace {

constexpr uint32_t kAppServiceId = 0x0C3F4084;

} // namespace

TEST(cVXApp, IsASecondBandServiceWhoseHooksDoNothing) {
    cVXApp app(kAppServiceId, "Morphery");
    EXPECT_EQ(app.GetServiceID(), kAppServiceId);
    EXPECT_EQ(app.GetServicePriority(), -2000000);
    EXPECT_EQ(app.GetServiceTickPriority(), -2000000);
    EXPECT_STREQ(app.ModuleName(), "Morphery");
    EXPECT_EQ(app.AsIVXSystemService(), static_cast<cIVXSystemService*>(&app));
    EXPECT_FALSE(app.VXRun());
    EXPECT_TRUE(app.PreFrameWorkInit());
    EXPECT_TRUE(app.PostFrameWorkInit());
    EXPECT_TRUE(app.PreFrameWorkShutdown());
    EXPECT_TRUE(app.LoadRegistry());
    EXPECT_TRUE(app.Init());
    EXPECT_TRUE(app.Shutdown());

    // A null module name is stored as an empty one, so ModuleName can be read without a null
    // check.
    cVXApp unnamed(1, nullptr);
    EXPECT_STREQ(unnamed.ModuleName(), "");
}

TEST(cVXApp, CountNeverEndsTheApplication) {
    cVXApp app(kAppServiceId, "Morphery");
    // Releasing at 0 neither wraps nor deletes; a delete would hit a stack object.
    EXPECT_EQ(app.Release(), 0u);
    void* asApp = nullptr;
    ASSERT_TRUE(app.QueryInterface(cIVXApp::kIID, &asApp));
    EXPECT_EQ(asApp, static_cast<cIVXApp*>(&app));
    void* asService = nullptr;
    ASSERT_TRUE(app.QueryInterface(cIVXSystemService::kIID, &asService));
    EXPECT_EQ(app.RefCount(), 2u);
    // A void pointer loses the base-class offset, so each answer is cast back to the interface it
    // was asked for.
    EXPECT_EQ(static_cast<cIVXApp*>(asApp)->Release(), 1u);
    EXPECT_EQ(static_cast<cIVXSystemService*>(asService)->Release(), 0u);
    EXPECT_EQ(app.Release(), 0u);
    EXPECT_EQ(app.RefCount(), 0u);
}

TEST(cVXApp, AddsServicesThroughTheFramework) {
    cVXApp app(kAppServiceId, "Morphery");
    auto* service = new cKJSystemService(0x25076B9E, 10000010);
    // The test's own reference keeps the service alive after the framework is gone, until the last
    // line.
    service->AddRef();
    EXPECT_EQ(app.FrameWork(), nullptr);
    EXPECT_FALSE(app.AddApplicationService(service));
    {
        vx::testing::FakeFrameWork framework;
        // The app was built before this framework and has already answered null once, so the
        // framework is looked up again and not remembered from construction.
        EXPECT_EQ(app.FrameWork(), &framework);
        EXPECT_TRUE(app.AddApplicationService(service));
        void* found = nullptr;
        ASSERT_TRUE(framework.GetSystemService(0x25076B9E, cIVXSystemService::kIID, &found));
        EXPECT_EQ(found, static_cast<cIVXSystemService*>(service));
        static_cast<cIVXSystemService*>(found)->Release();
        // A second service under the same id is refused.
        auto* duplicate = new cKJSystemService(0x25076B9E, 0);
        // Because the add is refused, this is the only reference, and the Release below frees the
        // duplicate.
        duplicate->AddRef();
        EXPECT_FALSE(app.AddApplicationService(duplicate));
        duplicate->Release();
    }
    service->Release();
}

TEST(InstallerFormApp, ModuleNameAloneGivesTheApplicationServiceId) {
    cVXApp app("Parcelor.exe");
    EXPECT_EQ(app.GetServiceID(), 102u);
    EXPECT_EQ(app.GetServicePriority(), -2000000);
    EXPECT_STREQ(app.ModuleName(), "Parcelor.exe");
    for (uint32_t iid : {cIVXApp::kIID, cIVXSystemService::kIID}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(app.QueryInterface(iid, &out));
        // Both branches are brought to cIVXUnknown so that they share a type, but only after the
        // cast to the interface that was really returned.
        static_cast<cIVXUnknown*>(iid == cIVXApp::kIID ? static_cast<cIVXUnknown*>(static_cast<cIVXApp*>(out))
                                                       : static_cast<cIVXSystemService*>(out))
            ->Release();
    }
    EXPECT_EQ(cIVXSystemService::kIID, 0x287FB697u);
}
