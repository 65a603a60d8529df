#include <gtest/gtest.h>

#include "GraphicsTestEnvironment.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"

using namespace nVXGraphic4;
using namespace nKJGraphic4;
using vx::testing::StandInDevice;

namespace {

// Tests compare formats by address, which relies on the manager giving the same pointer for the
// same id.
cIPixelFormat* Format(uint32_t id) { return cPixelFormatsManagerDX::Instance().FromID(id); }

// Two devices in the shared graphic system, device 0 current and set up in a window.
class CurrentDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& system = Environment().system;
        system.devices = {&first, &second};
        system.current = 0;
        system.canvasDevice = 0;
        Environment().canvas.centredOn.clear();
        cDeviceSetupParam param;
        param.backbufferFormat = Format(22);
        // The flag test builds on this starting value of 1.
        param.configFlags = 1;
        first.Setup(param);
        // Forgets the Setup made here, so a test can compare the whole call list with what its own
        // helper caused.
        first.calls.clear();
    }
    void TearDown() override {
        // The devices are members of the fixture and die with it, so the shared system must not
        // keep their addresses.
        Environment().system.devices.clear();
        Environment().system.current = -1;
    }
    static GraphicsTestEnvironment& Environment() { return GraphicsTestEnvironment::Get(); }

    StandInDevice first{"first"};
    StandInDevice second{"second"};
};

} // namespace

TEST_F(CurrentDeviceTest, NoCurrentDevice) {
    // Both devices stay in the list; only the index says that none is current, and the helpers
    // must then leave the first one alone.
    Environment().system.current = -1;
    EXPECT_EQ(CurrentDevice(), nullptr);
    EXPECT_EQ(CurrentDeviceEnum(), nullptr);
    EXPECT_FALSE(CurrentDeviceSetConfigFlags(4, true));
    EXPECT_FALSE(CurrentDeviceToggleFullscreen());
    EXPECT_FALSE(SetupDeviceAsWindowed(0xFFFFFFFF, nullptr, nullptr, 1, 0, 0, 0));
    EXPECT_TRUE(first.calls.empty());
}

TEST_F(CurrentDeviceTest, GettersReachTheGraphicSystem) {
    EXPECT_EQ(CurrentDevice(), &first);
    EXPECT_EQ(CurrentDeviceEnum(), &first.deviceEnum);
    // Changing the index shows at once, so the current device is looked up afresh, unlike the
    // managers below.
    Environment().system.current = 1;
    EXPECT_EQ(CurrentDevice(), &second);
    EXPECT_EQ(PixelFormatsManager(), &cPixelFormatsManagerDX::Instance());
    EXPECT_EQ(VertexFormatsManager(), &cVertexFormatsManager::Instance());
    EXPECT_EQ(Draw2D(), static_cast<cIDraw2D*>(&Environment().draw2D));
    // The cached pointers hold no reference.
    const int lookUps = Environment().framework.LookUps();
    // The count was taken after the first call, so a repeated call must add no service look-up.
    EXPECT_EQ(PixelFormatsManager(), &cPixelFormatsManagerDX::Instance());
    EXPECT_EQ(Environment().framework.LookUps(), lookUps);
}

TEST_F(CurrentDeviceTest, WindowedSetUpOfTheCurrentDeviceDoesNotShutItDown) {
    // Adapter 0xFFFFFFFF selects the device that is already current. It is set up again in place,
    // and the canvas stays where it is.
    EXPECT_TRUE(SetupDeviceAsWindowed(0xFFFFFFFF, Format(21), Format(75), 2, 0, 0, 1));
    EXPECT_EQ(first.calls, (std::vector<std::string>{"Setup"}));
    EXPECT_EQ(first.param.backbufferFormat, Format(21));
    EXPECT_EQ(first.param.backbufferCount, 2u);
    EXPECT_TRUE(Environment().canvas.centredOn.empty());
}

TEST_F(CurrentDeviceTest, SwitchingAdapterMovesTheCanvas) {
    EXPECT_TRUE(SetupDeviceAsWindowed(1, Format(21), nullptr, 1, 0, 0, 1));
    EXPECT_EQ(Environment().system.current, 1);
    EXPECT_EQ(first.calls, (std::vector<std::string>{"Shutdown"}));
    // Stops the test before element 0 is read from an empty list.
    ASSERT_EQ(Environment().canvas.centredOn.size(), 1u);
    EXPECT_EQ(Environment().canvas.centredOn[0], second.DisplayMonitor());
    EXPECT_TRUE(second.setUp);
}

TEST_F(CurrentDeviceTest, AdapterOutOfRangeChangesNothing) {
    // With two devices the valid adapters are 0 and 1. The index must be refused before the old
    // device is shut down, or the test would find a Shutdown in its calls.
    EXPECT_FALSE(SetupDeviceAsWindowed(2, Format(21), nullptr, 1, 0, 0, 1));
    EXPECT_EQ(Environment().system.current, 0);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_TRUE(first.setUp);
}

TEST_F(CurrentDeviceTest, FailingSetUpOnANewAdapterRestoresTheOldOne) {
    // Copied because the restoring Setup writes first.param again.
    const cDeviceSetupParam before = first.param;
    second.failSetups = 1;
    EXPECT_FALSE(SetupDeviceAsWindowed(1, Format(21), nullptr, 1, 0, 0, 1));
    EXPECT_EQ(Environment().system.current, 0);
    // The old device is shut down before the new one is tried, so going back takes a full Setup
    // with its earlier parameters.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"Shutdown", "Setup"}));
    EXPECT_TRUE(first.setUp);
    EXPECT_FALSE(first.lost);
    EXPECT_EQ(first.param.backbufferFormat, before.backbufferFormat);
    EXPECT_FALSE(second.setUp);
}

TEST_F(CurrentDeviceTest, FailingRestoreLeavesTheOldDeviceLost) {
    second.failSetups = 1;
    first.failSetups = 1;
    EXPECT_FALSE(SetupDeviceAsWindowed(1, Format(21), nullptr, 1, 0, 0, 1));
    EXPECT_EQ(Environment().system.current, 0);
    // When the restore fails as well, the first device becomes current again but is put into the
    // lost state, and the helper still reports failure.
    EXPECT_EQ(first.calls, (std::vector<std::string>{"Shutdown", "Setup", "EnterLostState"}));
    EXPECT_TRUE(first.lost);
}

TEST_F(CurrentDeviceTest, ConfigFlags) {
    // Flags are changed bit by bit: 1 with 4 added is 5, and 5 with 1 removed is 4.
    EXPECT_TRUE(CurrentDeviceSetConfigFlags(4, true));
    EXPECT_EQ(first.param.configFlags, 5u);
    EXPECT_TRUE(CurrentDeviceSetConfigFlags(1, false));
    EXPECT_EQ(first.param.configFlags, 4u);
    // A rejected flag leaves both the parameters and the device as they were, whereas a failing
    // configure below leaves the device lost.
    first.rejectedFlags = 8;
    EXPECT_FALSE(CurrentDeviceSetConfigFlags(8, true));
    EXPECT_EQ(first.param.configFlags, 4u);
    EXPECT_FALSE(first.lost);
    first.failConfigure = true;
    EXPECT_FALSE(CurrentDeviceSetConfigFlags(2, true));
    EXPECT_TRUE(first.lost);
}

TEST_F(CurrentDeviceTest, ToggleFullscreenPicksTheSmallestFittingMode) {
    auto& modes = first.deviceEnum.displayModes;
    first.deviceEnum.currentMode = {1024, 768, 1.0f, 60, Format(22)};
    // Three entries are 640 by 480. The first has another format than the current mode and the
    // second has 75 where that mode has 60, so the third is chosen, ahead of the larger modes.
    modes = {{800, 600, 1.0f, 60, Format(22)},  {640, 480, 1.0f, 60, Format(23)}, {640, 480, 1.0f, 75, Format(22)},
             {640, 480, 1.0f, 60, Format(22)},  {1024, 768, 1.0f, 60, Format(22)}};
    EXPECT_TRUE(CurrentDeviceToggleFullscreen());
    EXPECT_EQ(first.param.displayMode, (cDisplayMode{640, 480, 1.0f, 60, Format(22)}));
    EXPECT_TRUE(first.IsFullscreen());
    EXPECT_EQ(first.param.backbufferFormat, Format(22));
    // And back to the window.
    EXPECT_TRUE(CurrentDeviceToggleFullscreen());
    EXPECT_EQ(first.param.displayMode, kWindowedDisplayMode);
}

TEST_F(CurrentDeviceTest, ToggleWithoutALargeEnoughModeStaysInTheWindow) {
    // The only mode is too small, so the toggle must fail before it makes any call on the device.
    first.deviceEnum.displayModes = {{320, 200, 1.0f, 60, Format(22)}};
    first.calls.clear();
    EXPECT_FALSE(CurrentDeviceToggleFullscreen());
    EXPECT_TRUE(first.calls.empty());
    EXPECT_FALSE(first.IsFullscreen());
}

TEST_F(CurrentDeviceTest, BackbufferInfo) {
    first.deviceEnum.currentMode = {1280, 1024, 1.25f, 60, Format(22)};
    // While the device is lost, size and format come from the current display mode.
    first.lost = true; // not operational
    tBackbufferInfo info = CurrentDeviceBackbufferInfo();
    EXPECT_EQ(info.width, 1280);
    EXPECT_EQ(info.height, 1024);
    EXPECT_EQ(info.format, Format(22));
    first.lost = false;
    vx::testing::StandInLockableSurface backbuffer(Format(21), 320, 240);
    first.backbuffer = &backbuffer;
    // With the device working, size and format come from the backbuffer surface, but the aspect is
    // still the display mode's 1.25.
    info = CurrentDeviceBackbufferInfo();
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 240);
    EXPECT_EQ(info.aspect, 1.25f);
    EXPECT_EQ(info.format, Format(21));
}
