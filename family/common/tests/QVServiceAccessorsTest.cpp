/*
 * Tests that the QV accessors remember a service once found, ask again after a miss, and forget
 * what they hold when the framework shuts down. The first test uses a fake framework that counts
 * look-ups, which makes caching visible. The second starts and stops the real framework twice and
 * compares the accessors with a direct look-up in each run.
 */
#include "family/common/QVServiceAccessors.h"

#include <memory>

#include <gtest/gtest.h>

#include "family/common/QVAppCommon.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "framework/VXFrameworkObject.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJLanguageManager.h"
#include "text/KJLanguageManagerService.h"

namespace {

// An application that adds a fresh language manager at every start, as the programs add their services.
class RestartingApp : public cQVSampleGameApp {
public:
    explicit RestartingApp(const nQVSampleGame::tLayout& layout) : cQVSampleGameApp(layout) {}
    void AddApplicationServicesHere() override {
        AddApplicationService(new cKJLanguageManager());
        SetUpDirectories();
    }
};

// Asks the framework directly, bypassing the QV accessors, so the result can serve as the
// reference they are compared with.
cIVXLanguageManager* LookUpLanguageManager() {
    void* found = nullptr;
    if (!KJGetFramework()->GetSystemService(cIVXLanguageManager::kServiceID, cIVXLanguageManager::kIID,
                                            &found)) {
        return nullptr;
    }
    // The look-up's reference is given back at once, so the returned pointer is borrowed and valid
    // only while the framework keeps the service.
    static_cast<cIVXUnknown*>(found)->Release();
    return static_cast<cIVXLanguageManager*>(found);
}

} // namespace

TEST(QVServiceAccessors, GlobalsIsNullAndALaterRegistrationIsFound) {
    vx::testing::FakeFrameWork framework;
    EXPECT_EQ(QV::Globals(), nullptr);
    // This miss must not be remembered, or the service registered below would not be found.
    EXPECT_EQ(QV::LanguageManager(), nullptr);
    cKJLanguageManager* service = new cKJLanguageManager();
    ASSERT_TRUE(framework.AddSystemService(service));
    EXPECT_EQ(QV::LanguageManager(), static_cast<cIVXLanguageManager*>(service));
    const int lookUps = framework.LookUps();
    EXPECT_EQ(QV::LanguageManager(), static_cast<cIVXLanguageManager*>(service));
    // An unchanged count shows that the second call was answered from the cache.
    EXPECT_EQ(framework.LookUps(), lookUps);
    EXPECT_EQ(QV::Globals(), nullptr);
    // Globals is still missing, so asking for it goes to the framework each time and raises the
    // count.
    EXPECT_GT(framework.LookUps(), lookUps);
    // Drops the cached pointer before the fake framework goes out of scope, so later tests do not
    // receive it.
    QV::ResetServiceCaches();
}

TEST(QVServiceAccessors, FindTheNewServicesAfterAFrameworkRestart) {
    const nQVSampleGame::tLayout layout = nQVSampleGame::MakeLayout("/sample/one", "/sample/documents");
    const nQVSampleGame::tLayout otherLayout = nQVSampleGame::MakeLayout("/sample/two", "/sample/documents");
    std::vector<cIVXLanguageManager*> seen;
    // The two layouts differ in their installation folder, so a directory kept from the first run
    // would show up as a mismatch in the second.
    for (const nQVSampleGame::tLayout* run : {&layout, &otherLayout}) {
        // The application outlives the framework that holds it as a service.
        RestartingApp app(*run);
        auto framework = std::make_unique<cVXFramework>();
        cVXFramework::sSetFrameWork(framework.get());
        cVXFramework::sSetApplication(&app);
        cKJCmdLine commandLine;
        ASSERT_TRUE(cVXFramework::sInit(commandLine, false));
        cIVXLanguageManager* current = LookUpLanguageManager();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(QV::LanguageManager(), current);
        EXPECT_STREQ(QV::GameDataDir(), run->gameDataDir.c_str());
        seen.push_back(current);
        EXPECT_TRUE(cVXFramework::sShutdown());
        // Nothing kept survives the shutdown.
        EXPECT_EQ(QV::LanguageManager(), nullptr);
        EXPECT_EQ(QV::GameDataDir(), nullptr);
        // The static pointer must not outlast app, which is destroyed at the end of this pass.
        cVXFramework::mpApp = nullptr;
    }
    // Only the count is checked, not that the pointers differ: the allocator may give the second
    // manager the address of the freed first one.
    ASSERT_EQ(seen.size(), 2u);
}
