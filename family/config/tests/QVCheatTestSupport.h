/*
 * Builds a working framework around one cheat system for each test and takes it down again. The
 * log and the properties are registered before the cheat system starts, and leave after it has
 * shut down. The fixture holds its own references beside the framework's, so a test may remove a
 * service and add it back. The derived fixture adds COM, a game home and an application on top of
 * the base set-up.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "cmdparser/VXLogConfig.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/config/QVCheatSystem.h"
#include "files/KJTextOStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "system/VXLogService.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace nQVCheatTest {

using vx::testing::CaptureStream;
using vx::testing::RecordingCommand;

// A framework with a real log service (every record as "group|message"), the real property manager and a
// started cheat system registered as a service.
class CheatFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Service getters remember what they found beyond a single test; without the reset they
        // could hand out services of an earlier framework.
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        mCapture = new CaptureStream();
        mLog = vx::testing::CapturingLog(mCapture);
        mFramework.AddSystemService(mLog);
        mLog->SetServiceRunning(true);
        mProperties = new cVXPropertyManager();
        mFramework.AddSystemService(mProperties);
        mCheats = new cQVCheatSystem();
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(mCheats->Init());
        mFramework.AddSystemService(mCheats);
    }
    void TearDown() override {
        // The global log configuration keeps plain pointers; the service goes with the test.
        nVXLog::cVXLogConfig::Global().SetLogService(nullptr);
        mCheats->Shutdown();
        mFramework.RemoveSystemService(mCheats);
        mFramework.RemoveSystemService(mProperties);
        mLog->SetServiceRunning(false);
        mFramework.RemoveSystemService(mLog);
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
    }

    // This refers to the live buffer, so later records and ClearLog change it; copy the text to
    // keep it.
    const std::string& Logged() const { return mCapture->mText; }
    void ClearLog() { mCapture->mText.clear(); }
    cIVXPropertySetString& Properties() { return *mProperties; }
    template <class Any> bool Read(const char* key, Any& value) {
        return mProperties->Value(ibasic_string<char>(key), &value);
    }

    // Declared first and therefore destroyed last, after the service pointers below have let go.
    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<CaptureStream> mCapture;
    cKJAutoRefCount<nVXLog::cService> mLog;
    cKJAutoRefCount<cVXPropertyManager> mProperties;
    cKJAutoRefCount<cQVCheatSystem> mCheats;
};

// The cheat fixture over the sample game installation, with the application's registered directories.
class CheatHomeFixture : public CheatFixture {
protected:
    void SetUp() override {
        CheatFixture::SetUp();
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
    }
    void TearDown() override {
        // The framework outlives mApp, since base members are destroyed after derived ones, so its
        // plain pointer must be cleared here.
        mFramework.SetApplication(nullptr);
        CheatFixture::TearDown();
        mFramework.COM().RealShutdown();
    }

    // Declared before mApp, so the home outlasts the application built from its layout.
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
};

} // namespace nQVCheatTest
