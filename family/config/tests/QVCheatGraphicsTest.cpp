/*
 * Checks the vsync command and the capability functions against a real emulated device. Each test
 * creates its own device but shows it through one process-wide graphic system, swapped in for the
 * device's own before the cheat system starts and swapped back afterwards. Expected values are
 * read from the device, so they do not depend on a particular driver. Setting the shared system's
 * current index to -1 plays the case of no device.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cmdparser/VXCommandParserError.h"
#include "family/config/QVCheatCommands.h"
#include "family/config/QVCheatSystem.h"
#include "testing/VXTestDevice.h"

// "vsync" and the capability functions on a real device of the Direct3D emulation (Mesa llvmpipe).
namespace {

using ::testing::HasSubstr;

// The graphic system the device layer finds. The device layer keeps the first one it finds for the rest
// of the process, so every test of this program shows its devices through this one object.
vx::testing::FakeEnumGraphicSystem& GraphicSystem() {
    // Never deleted, because the device layer keeps its pointer until the process ends.
    static auto* system = new vx::testing::FakeEnumGraphicSystem();
    return *system;
}

class CheatGraphics : public ::testing::Test {
protected:
    void SetUp() override {
        vx::testing::TestDevice::Options options;
        options.record = false;
        mDevice = std::make_unique<vx::testing::TestDevice>(options);
        ASSERT_TRUE(mDevice->Ok()) << mDevice->Error();
        // The device's own graphic system gives way to the shared one, with the device current.
        void* own = nullptr;
        ASSERT_TRUE(mDevice->Framework().GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                                          cIVXSystemService::kIID, &own));
        // The reference that came with the answer is returned at once. From here mOwnSystem is a
        // plain pointer, kept so that TearDown can put the service back.
        mOwnSystem = static_cast<cIVXSystemService*>(own);
        mOwnSystem->Release();
        mDevice->Framework().RemoveSystemService(mOwnSystem);
        GraphicSystem().devices = {mDevice.get()};
        GraphicSystem().current = 0;
        // The shared system has to be in place before the cheat system starts and the commands
        // that look for a current device are registered.
        ASSERT_TRUE(mDevice->Framework().AddSystemService(&GraphicSystem()));

        mCheats = new cQVCheatSystem();
        ASSERT_TRUE(mCheats->Init());
        RegisterCommonGraphic4Commands(mCheats);
    }
    // Also runs when an assertion in SetUp failed, hence the null checks. The shared system
    // outlives the test, so it must forget this device before the device is destroyed. The cheat
    // system is shut down first and released before the device goes.
    void TearDown() override {
        if (mCheats) {
            mCheats->Shutdown();
        }
        GraphicSystem().devices.clear();
        GraphicSystem().current = -1;
        if (mDevice && mOwnSystem != nullptr) {
            mDevice->Framework().RemoveSystemService(&GraphicSystem());
            mDevice->Framework().AddSystemService(mOwnSystem);
        }
        mCheats = nullptr;
        mDevice.reset();
    }

    // The value of an expression, or the error text.
    std::string Evaluate(nVXCommandParser::cIBaseParser* parser, const char* expression) {
        // Casting to an integer drops the fraction and gives "1" instead of "1.000000". Turning an
        // error into text lets one table hold both values and failures.
        try {
            return std::to_string(static_cast<int64_t>(parser->ParseFloatExpression(expression)));
        } catch (const nVXCommandParser::cError& error) {
            return error.What();
        }
    }
    nVXGraphic4::cIDeviceEnum& Enumeration() { return *mDevice->AsIDeviceEnum(); }
    uint32_t ConfigFlags() const { return mDevice->SetupParam().configFlags; }

    std::unique_ptr<vx::testing::TestDevice> mDevice;
    cIVXSystemService* mOwnSystem = nullptr;
    cKJAutoRefCount<cQVCheatSystem> mCheats;
};

// The numbers passed to BoolCap and IntCap are the device's own indices for the names in the
// expressions. The last rows cover misuse: a name given to the function of the other kind is
// unknown there, and the parenthesis is required.
TEST_F(CheatGraphics, CapabilityFunctionsAskTheCurrentDevice) {
    struct Case {
        const char* expression;
        std::string result;
    };
    const Case cases[] = {
        {"queryBooleanGraphicsDeviceCap(hasCubeMapSupport)", Enumeration().BoolCap(6) ? "1" : "0"},
        {"queryBooleanGraphicsDeviceCap( hasProgrammableVPHW )", Enumeration().BoolCap(2) ? "1" : "0"},
        {"queryBooleanGraphicsDeviceCap(hasFixedFunctionVPHW)", Enumeration().BoolCap(0) ? "1" : "0"},
        {"queryBooleanGraphicsDeviceCap(hasUByte4VertexType)", Enumeration().BoolCap(4) ? "1" : "0"},
        {"queryIntegerGraphicsDeviceCap(maxPixelProgramVersionMajor)",
         std::to_string(Enumeration().IntCap(8))},
        {"queryIntegerGraphicsDeviceCap(maxPixelProgramVersionMinor)",
         std::to_string(Enumeration().IntCap(9))},
        {"queryIntegerGraphicsDeviceCap(maxVertexProgramVersionMajorHW)",
         std::to_string(Enumeration().IntCap(4))},
        {"queryIntegerGraphicsDeviceCap(maxVertexProgramVersionMinorHW)",
         std::to_string(Enumeration().IntCap(5))},
        {"queryIntegerGraphicsDeviceCap(numSimultaneousRTs)", std::to_string(Enumeration().IntCap(1))},
        {"queryIntegerGraphicsDeviceCap(maxSimultaneousTextures)", std::to_string(Enumeration().IntCap(3))},
        {"queryBooleanGraphicsDeviceCap(numSimultaneousRTs)", "Unknown enum 'numSimultaneousRTs'"},
        {"queryIntegerGraphicsDeviceCap(hasCubeMapSupport)", "Unknown enum 'hasCubeMapSupport'"},
        {"queryIntegerGraphicsDeviceCap maxSimultaneousTextures", "expected '('"},
    };
    // A real device answers a pixel-program version and at least one texture stage.
    EXPECT_GE(Enumeration().IntCap(8), 1u);
    EXPECT_GE(Enumeration().IntCap(3), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // Looks for a part of the text because an error message may hold more than the words
        // listed.
        EXPECT_THAT(Evaluate(mCheats, c.expression), HasSubstr(c.result));
    }
}

TEST_F(CheatGraphics, WithoutAnyDeviceTheFunctionsFail) {
    // The device stays in the list; it is just no longer the current one.
    GraphicSystem().current = -1;
    EXPECT_THAT(Evaluate(mCheats, "queryBooleanGraphicsDeviceCap(hasCubeMapSupport)"),
                HasSubstr("no graphics device"));
    EXPECT_THAT(Evaluate(mCheats, "queryIntegerGraphicsDeviceCap(numSimultaneousRTs)"),
                HasSubstr("no graphics device"));
    // Functions bound to a device ask it whatever is current.
    cKJAutoRefCount<nVXCommandParser::cBaseParser> parser(new nVXCommandParser::cBaseParser());
    parser->Init(false);
    // Passing a device ties the functions of this second parser to it. They answer although the
    // current index is still -1.
    RegisterCommonGraphic4CapCommands(parser, mDevice.get());
    EXPECT_EQ(Evaluate(parser, "queryIntegerGraphicsDeviceCap(maxPixelProgramVersionMajor)"),
              std::to_string(Enumeration().IntCap(8)));
    parser->Shutdown();
    // With nothing current, vsync changes nothing.
    const uint32_t flags = ConfigFlags();
    // The line still counts as run, so its result does not tell whether a device was there; the
    // flags do.
    EXPECT_TRUE(mCheats->ParseCheat("vsync on"));
    EXPECT_EQ(ConfigFlags(), flags);
}

// The rows share one device, so each starts from the flag the previous one left. The failing rows
// expect the flag still set by "v_sync 1+1", whose expression gives 2 and counts as on like any
// non-zero value would here.
TEST_F(CheatGraphics, VSyncSwitchesConfigurationFlagOne) {
    struct Case {
        const char* line;
        bool ran;
        bool flagAfter;
    };
    const Case cases[] = {
        {"vsync on", true, true},     {"vsync off", true, false},   {"v_sync 1+1", true, true},
        {"vsync", false, true},       {"vsync -x on", false, true}, {"vsync on off", false, true},
        {"vsync false", true, false},
    };
    // 6 is binary 110: the vsync bit starts clear and two neighbours are set. Switching on gives 7
    // and switching off gives 6 again, so damage to either neighbour shows.
    mDevice->param.configFlags = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(mCheats->ParseCheat(c.line), c.ran);
        // Checked for rejected lines too, which must leave the flag as it was.
        EXPECT_EQ((ConfigFlags() & 1) != 0, c.flagAfter);
        // The other flags stay.
        EXPECT_EQ(ConfigFlags() & ~1u, 6u);
    }
}

} // namespace
