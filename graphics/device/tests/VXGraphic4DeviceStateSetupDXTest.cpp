#include <gtest/gtest.h>

#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/tests/DeviceStateTestSupport.h"

// Set-up, reset to the defaults and the device-dependent defaults.
namespace devstatetest {
namespace {

using Fixture = DeviceStateFixture;

TEST_F(Fixture, SetUpSendsTheWholeDefaultStateWithoutComparing) {
    mDevice->SetupState();
    // 89 modelled render states, 10 outside the model, clipping and ambient.
    EXPECT_EQ(Recorder().Count("SetRenderState"), 89u + 10 + 2);
    EXPECT_EQ(Recorder().Count("SetTextureStageState"), 8u * 18);
    EXPECT_EQ(Recorder().Count("SetSamplerState"), 16u * 13);
    const auto textures = Recorder().CallsOf("SetTexture");
    ASSERT_EQ(textures.size(), 16u + 5);
    EXPECT_EQ(textures[16].args[0], 256u);
    EXPECT_EQ(textures[20].args[0], 260u);
    const uint32_t streams = mDevice->Enumeration().IntCap(10);
    const uint32_t lights = mDevice->Enumeration().IntCap(25);
    EXPECT_EQ(Recorder().Count("SetStreamSource"), std::min(streams, 16u));
    EXPECT_EQ(Recorder().Count("SetLight"), std::min(lights, 16u));
    // Once with the lights, once more by the reset of the lights category that ends the set-up.
    EXPECT_EQ(Recorder().Count("LightEnable"), 2 * std::min(lights, 16u));
    // Texture transforms, view, projection and world; the reset of the transforms sends the projection.
    EXPECT_EQ(Recorder().Count("SetTransform"), 8u + 3 + 1);
    // Nothing is left to send: the device and the state both hold the defaults.
    Recorder().Clear();
    State().CommitState(kCategoryAll);
    State().ResetToDefaultState(kCategoryMaterial | kCategoryGeometry);
    EXPECT_TRUE(Recorder().CallsOf("SetRenderState").empty());
    // The texture-blend kind's defaults (every stage disabled) come after the table's stage-0 exceptions.
    EXPECT_EQ(State().Current().stageStates[0][kTSSColorOp], static_cast<uint32_t>(D3DTOP_DISABLE));
    EXPECT_EQ(State().Current().stageStates[0][kTSSAlphaOp], static_cast<uint32_t>(D3DTOP_DISABLE));
    EXPECT_EQ(State().Current().stageStates[5][kTSSTexCoordIndex], 5u);
    EXPECT_EQ(State().Defaults().renderStates[kRSZEnable], 1u) << "the device has an automatic depth buffer";
    EXPECT_EQ(State().Defaults().targetWidth, 64u);
}

TEST_F(Fixture, FailedSetUpCallThrowsTheResult) {
    Recorder().Inject("SetSamplerState", D3DERR_INVALIDCALL);
    try {
        mDevice->SetupState();
        FAIL() << "no exception";
    } catch (const nKJGraphic4::cD3DException& error) {
        EXPECT_EQ(error.Result(), D3DERR_INVALIDCALL);
    }
    // A later set-up completes.
    mDevice->SetupState();
    State().CommitState(kCategoryAll);
}

TEST_F(Fixture, SecondSetUpKeepsTheDefaultsAndRefreshesTheTarget) {
    State().SetRenderState(kRSFogEnable, 1);
    State().SetViewportRectState(0.0f, 0.0f, 0.5f, 0.5f);
    const cDefaultDevStateStruct before = State().Defaults();
    mDevice->SetupState();
    EXPECT_EQ(std::memcmp(&before, &State().Defaults(), sizeof(before)), 0);
    EXPECT_EQ(State().Current().renderStates[kRSFogEnable], 0u);
    EXPECT_EQ(State().Current().viewport[2], 1.0f);
    EXPECT_FALSE(State().AnyPending());
}

TEST(DeviceStateMixed, MixedDeviceResetsWithSoftwareLimitsAndEndsInHardware) {
    TestDevice::Options options;
    options.behaviour = 0x80; // mixed vertex processing
    TestDevice device(options);
    ASSERT_TRUE(device.Ok()) << device.Error();
    EXPECT_EQ(device.State().Defaults().softwareVertexProcessing, 0u);
    device.Recorder()->Clear();
    device.State().ResetToDefaultState(kCategoryGeometry);
    std::vector<uint64_t> modes;
    for (const auto& call : device.Recorder()->CallsOf("SetSoftwareVertexProcessing")) {
        modes.push_back(call.args[0]);
    }
    EXPECT_EQ(modes, (std::vector<uint64_t>{1, 0}));
    EXPECT_FALSE(device.Real()->GetSoftwareVertexProcessing());
}

} // namespace
} // namespace devstatetest
