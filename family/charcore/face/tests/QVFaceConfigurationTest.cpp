#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVAppCommon.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;

// The face system over the sample installation's persistence, with the face configuration record written
// by the sample's own code.
class FaceConfiguration : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        mSystem = new cQVMKRFaceSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    }
    void TearDown() override {
        if (mSystem != nullptr) {
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        mSample.Stop();
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVMKRFaceSystem> mSystem;
};

TEST_F(FaceConfiguration, WithoutThePackageNothingLoads) {
    mSystem->LoadData(nullptr);
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    EXPECT_TRUE(steps.empty());
}

TEST_F(FaceConfiguration, LoadDataReadsTheRecordBesideThePackageAndAppends) {
    ASSERT_TRUE(nQVSampleGame::WriteFaceConfiguration(*mSample.Persistence()));
    cKJString package;
    ASSERT_TRUE(QV::Dir(nQVSampleGame::kFaceInfoDir, &package, true, false));
    EXPECT_NE(std::string(package.ToChar()).find("Skins/FaceInfo.package"), std::string::npos) << package.ToChar();
    EXPECT_TRUE(std::filesystem::is_directory(
        std::filesystem::path(package.ToChar()).parent_path() / "FaceInfo.files"));

    mSystem->LoadData("ignored");
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], "eyes,nose,nose,eyes");
    EXPECT_EQ(steps[1], "mouth,nose,mouth,nose");
    float lower = 0.0F;
    float upper = 0.0F;
    mSystem->GetBlendLimits(3, 1, "eyes", "mouth", &lower, &upper);
    EXPECT_FLOAT_EQ(lower, 0.02F);
    EXPECT_FLOAT_EQ(upper, 0.08F);

    mSystem->LoadData(nullptr);
    mSystem->GetBlendSteps(&steps);
    EXPECT_EQ(steps.size(), 4u);
    mSystem->RemoveMasks();
    mSystem->LoadData(nullptr);
    mSystem->GetBlendSteps(&steps);
    EXPECT_EQ(steps.size(), 2u);
}

TEST_F(FaceConfiguration, InitRegistersTheFacialDataFactoryAndLoads) {
    ASSERT_TRUE(nQVSampleGame::WriteFaceConfiguration(*mSample.Persistence()));
    ASSERT_TRUE(mSystem->Init());
    ivector<std::string> steps;
    mSystem->GetBlendSteps(&steps);
    EXPECT_EQ(steps.size(), 2u);
    EXPECT_TRUE(mSystem->Shutdown());
}

} // namespace
