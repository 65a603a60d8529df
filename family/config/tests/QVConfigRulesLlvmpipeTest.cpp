#include <gtest/gtest.h>

#include <string>

#include "QVConfigRulesTestSupport.h"
#include "graphics/device/VXGraphic4DeviceEnumDX.h"
#include "testing/VXTestDevice.h"

using nQVConfigRulesTest::RulesFixture;

namespace {

// The sample rules over the real device of the emulation on Mesa's llvmpipe, which shows no PCI display
// controller: the card is unknown and the script's unknown-card branch chooses the settings.
class GraphicsRulesOnLlvmpipe : public RulesFixture {};

TEST_F(GraphicsRulesOnLlvmpipe, SampleRulesRunOverTheRealDevice) {
    vx::testing::TestDevice::Options options;
    options.record = false;
    vx::testing::TestDevice device(options);
    ASSERT_TRUE(device.Ok()) << device.Error();
    // The device brings a framework of its own; the installation's directories go with it.
    device.Framework().SetApplication(mApp.get());
    QV::ResetServiceCaches();

    cQVConfigParserState state;
    Prepare(state, device);
    const std::string error = Run(state);
    device.Framework().SetApplication(nullptr);
    QV::ResetServiceCaches();
    ASSERT_EQ(error, "");

    D3DADAPTER_IDENTIFIER9 identifier{};
    device.Enumeration().Direct3DAdapterIdentifier(&identifier);
    EXPECT_EQ(state.mTexts[12], identifier.Description);
    EXPECT_STRNE(identifier.Description, "");
    EXPECT_EQ(state.mVendorID, 0u);
    EXPECT_EQ(state.mDeviceID, 0u);
    EXPECT_EQ(state.mTexts[13], "Vendor: 0000, Device: 0000, Board: 00000000, Chipset: 0000");
    EXPECT_EQ(state.mNumbers[1], 0.0f);
    EXPECT_EQ(state.mNumbers[10],
              static_cast<float>(device.Enumeration().IntCap(nVXGraphic4::nDeviceEnumCaps::kLocalVideoMemory) /
                                 1048576.0));
    EXPECT_GT(state.mNumbers[10], 0.0f);
    EXPECT_EQ(state.mTexts[9], "<<UNRECOGNIZED>>") << "the device shows no monitor";

    EXPECT_FALSE(state.mCardFound);
    EXPECT_EQ(state.GetOptionSetting("Shadows"), 0u);
    EXPECT_EQ(state.GetOptionSetting("TextureQuality"), 0u);
    AnyBoolean unknown(false);
    EXPECT_TRUE(Read(state.mDeviceProperties, "unknownCard", unknown));
    AnyUint32 code(1);
    EXPECT_TRUE(Read(state.mDeviceProperties, "configParserErrorCode", code));
    EXPECT_EQ(code.Get(), 0u);
    EXPECT_EQ(state.GetKey(), std::string("0;") + identifier.Description + ";0000;0000;0;" + state.mTexts[11]);
}

} // namespace
