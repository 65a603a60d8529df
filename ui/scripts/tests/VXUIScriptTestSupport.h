#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXTempHome.h"
#include "ui/core/library/tests/VXWinLibraryTestSupport.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tests/VXScriptPackage.h"

namespace vx::scripttest {

// The window library's test framework with the script directors chained, a resource manager, and the
// UI-script service added by the UI-script director's OnStart.
class ScriptTest : public vx::librarytest::LibraryTest {
protected:
    void SetUp() override {
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
            return true;
        }();
        (void)sChained;
        LibraryTest::SetUp();
        ASSERT_TRUE(mFramework.AddSystemService(mResources));
        // The test framework keeps no references, so the fixture holds the service it adds.
        cIVXSystemService* service = nullptr;
        ASSERT_TRUE(VXCOM()->GetClassObject(cVXUIScriptService::kCLSID, cIVXSystemService::kIID,
                                            reinterpret_cast<void**>(&service)));
        mService = dynamic_cast<cVXUIScriptService*>(service);
        ASSERT_NE(mService, nullptr);
        ASSERT_TRUE(mFramework.AddSystemService(service));
        mService->Init();
    }
    void TearDown() override {
        if (mService != nullptr) {
            mService->Shutdown();
            mFramework.RemoveSystemService(mService);
            mService->Release();
        }
        mResources->Shutdown();
        mFramework.RemoveSystemService(mResources);
        LibraryTest::TearDown();
    }

    // Writes the scripts into a real package and registers it in front of the resource manager.
    void AddPackage(const std::vector<std::pair<cVXPersistResourceKey, std::string>>& records) {
        AddScriptPackage(mResources, mDir / ("ui" + std::to_string(mPackages++) + ".package"), records);
    }

    // The run's set of a script string (held), or empty.
    cKJAutoRefCount<cIVXScriptableControlSet> Run(const std::string& script) {
        cKJAutoRefCount<cIVXScriptableControlSet> set;
        *set.AsPPTypeParam() = mService->ExecuteScriptString(cKJString(script));
        return set;
    }

    vx::testing::TempDir mDir;
    int mPackages = 0;
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    // One reference, the fixture's.
    cVXUIScriptService* mService = nullptr;
};

} // namespace vx::scripttest
