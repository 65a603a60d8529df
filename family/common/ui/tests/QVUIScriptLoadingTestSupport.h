#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXTempHome.h"
#include "ui/scripts/tests/VXScriptPackage.h"
#include "ui/scripts/tests/program/VXScriptKindProgram.h"

namespace vx::uiloadtest {

using tScripts = vx::scripttest::tScriptRecords;

// The real program with the control factory and the UI-script service (the script kinds' program host), a
// resource manager as a service, and UI scripts in real packages registered in front of it.
class UIScriptLoadingTest : public vx::scriptkinds::KindProgramTest {
protected:
    void SetUp() override {
        KindProgramTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(sProgram->Framework().AddSystemService(mPackages));
        KJ::ResetServiceCaches();
        nQVUI::ResetUIScriptLoadResolution();
    }
    void TearDown() override {
        main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
        nQVUI::ResetUIScriptLoadResolution();
        mPackages->Shutdown();
        sProgram->Framework().RemoveSystemService(mPackages);
        KJ::ResetServiceCaches();
        KindProgramTest::TearDown();
    }

    // Writes the scripts into a package and registers it in front of the resource manager.
    void AddPackage(const tScripts& scripts) {
        vx::scripttest::AddScriptPackage(mPackages, mDir / ("ui" + std::to_string(mCount++) + ".package"),
                                         scripts);
    }
    static cVXPersistResourceKey Key(uint32_t group, uint32_t script) {
        return cVXPersistResourceKey(0, group, script, 0);
    }

    vx::testing::TempDir mDir;
    int mCount = 0;
    cKJAutoRefCount<cVXPersistResourceManager> mPackages{new cVXPersistResourceManager()};
};

} // namespace vx::uiloadtest
