/*
 * Runs graphics rules scripts over scripted display adapters and checks what the parser state
 * holds afterwards: log lines, card match, options with their settings, device properties and the
 * key. A test builds a device from an adapter description, writes a script to the rules path (or
 * leaves the sample there), lets Prepare tie a fresh state to the device, and then has Run return
 * the error text, empty on success. The rules file, the command line and the resources folder
 * outlive a single run, so tests that change one in passing put it back before the next step that
 * depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "QVConfigRulesTestSupport.h"
#include "shell/KRNStringFile.h"
#include "testing/VXTempHome.h"

using nQVConfigRulesTest::ReadAll;
using nQVConfigRulesTest::RulesFixture;
using nQVConfigRulesTest::WriteAll;
using vx::testing::ScriptedAdapter;
using vx::testing::ScriptedDevice;
using vx::testing::ShaderCaps;

namespace {

// A macro rather than a constant, so that the compiler joins it to the string literals before it
// in the expected keys.
#define kZeroGUID "00000000-0000-0000-0000-000000000000"

// The variables a probe script logs, "|"-separated, in this order.
constexpr const char* kProbe =
    "logSystemInfo \"${cardChipset}|${driverBuild}|${textureMemory}|${fixedFunctionHWTnL}|${cardNameText}|"
    "${monitorAspectString}|${isCardFound}|${cardConfig}\"\n";

// Describes an adapter whose driver version is 6.14.10 followed by `build`; a build of 6458
// therefore shows up as 6.14.10.6458 in the key. Fields not set here keep the defaults of
// ScriptedAdapter, which is why the expected texts show zero for board and chipset.
ScriptedAdapter Adapter(uint32_t vendor, uint32_t device, const char* description, uint16_t build,
                        uint32_t memory, D3DCAPS9 caps) {
    ScriptedAdapter adapter;
    adapter.vendorId = vendor;
    adapter.deviceId = device;
    adapter.description = description;
    adapter.driverVersion[0] = 6;
    adapter.driverVersion[1] = 14;
    adapter.driverVersion[2] = 10;
    adapter.driverVersion[3] = build;
    adapter.videoMemoryMiB = memory;
    adapter.caps = caps;
    // This ratio is what the probe's monitor field reports as "4:3".
    adapter.monitorAspect = 1.3333334f;
    return adapter;
}

// No hardware transform and lighting and no vertex shaders.
D3DCAPS9 WithoutHardwareVertexProcessing(D3DCAPS9 caps) {
    // Clears just the hardware transform and lighting bit and leaves the other device capabilities
    // as they were. The probe's fourth field then reads 0 instead of 1.
    caps.DevCaps &= ~0x00010000u;
    caps.VertexShaderVersion = 0;
    return caps;
}

// Adds to the shared fixture a way to see the variables a device gives to a script, apart from
// what the sample rules make of them.
class GraphicsRules : public RulesFixture {
protected:
    // The probe's logged line over `device`, on a state of its own.
    std::string Probe(nVXGraphic4::cIDevice& device) {
        // The probe takes the place of the rules file for one run, so the current script is read
        // first and written back afterwards. Without that, a caller's next Run would parse the
        // probe instead of the sample.
        const std::string sample = ReadAll(RulesPath());
        WriteRules(kProbe);
        cQVConfigParserState state;
        Prepare(state, device);
        const std::string error = Run(state);
        // Restored before the error is looked at, so the file is back in place whatever the run
        // returned.
        WriteRules(sample);
        EXPECT_EQ(error, "");
        // An empty result stands for a run that logged nothing; the caller's comparison then fails
        // without back() being called on an empty list.
        return state.mLogLines.empty() ? std::string() : std::string(state.mLogLines.back());
    }
};

TEST_F(GraphicsRules, SampleScriptOverScriptedDevices) {
    struct Case {
        const char* label;
        ScriptedAdapter adapter;
        const char* variables;
        bool cardFound;
        const char* cardName;
        const char* cardVendor;
        uint32_t shadows;
        uint32_t textureQuality;
        bool unknownCard;
        bool oldDriver;
        const char* key;
    };
    // The `variables` texts follow the field order of kProbe. Their last two fields are 0 even for
    // cards the sample rules know, because the probe script has no vendor block to find a card and
    // no switch has chosen a configuration. The remaining columns come from the sample script,
    // where the unknown vendor ends with empty names and setting 0 for both options.
    const Case cases[] = {
        {"Radeon 9600", Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)),
         "Vendor: 1002, Device: 4150, Board: 00000000, Chipset: 0000|6458|128|1|RADEON 9600|4:3|0|0", true,
         "Radeon 9600 (RV350)", "ATI", 2, 2, false, false, "0;RADEON 9600;1002;4150;6458;6.14.10.6458, GUID: " kZeroGUID},
        {"GeForce FX 5200", Adapter(0x10DE, 0x0322, "NVIDIA GeForce FX 5200", 5673, 64, ShaderCaps(1, 1, 1, 1)),
         "Vendor: 10de, Device: 0322, Board: 00000000, Chipset: 0000|5673|64|1|NVIDIA GeForce FX 5200|4:3|0|0",
         true, "GeForce FX 5200", "NVIDIA", 1, 1, false, false,
         "0;NVIDIA GeForce FX 5200;10de;0322;5673;6.14.10.5673, GUID: " kZeroGUID},
        {"Intel 865G",
         Adapter(0x8086, 0x2572, "Intel(R) 82865G Graphics Controller", 4300, 32,
                 WithoutHardwareVertexProcessing(ShaderCaps(0, 0, 1, 1))),
         "Vendor: 8086, Device: 2572, Board: 00000000, Chipset: 0000|4300|32|0|Intel(R) 82865G Graphics "
         "Controller|4:3|0|0",
         true, "Intel 865G", "Intel", 0, 0, false, true,
         "0;Intel(R) 82865G Graphics Controller;8086;2572;4300;6.14.10.4300, GUID: " kZeroGUID},
        {"unknown vendor", Adapter(0x5333, 0x8D04, "S3 UniChrome", 6100, 256, ShaderCaps(2, 0, 2, 0)),
         "Vendor: 5333, Device: 8d04, Board: 00000000, Chipset: 0000|6100|256|1|S3 UniChrome|4:3|0|0", false,
         "", "", 0, 0, true, false, "0;S3 UniChrome;5333;8d04;6100;6.14.10.6100, GUID: " kZeroGUID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The device is rebuilt for each row, since its identity, driver version and capabilities
        // come from that row's adapter.
        ScriptedDevice device(c.adapter, mFramework);
        ASSERT_TRUE(device.Ok()) << device.Error();
        EXPECT_EQ(Probe(device), c.variables);

        // A second state, separate from the one inside Probe, so the single log line expected
        // below is the sample script's own.
        cQVConfigParserState state;
        Prepare(state, device);
        ASSERT_EQ(Run(state), "");
        EXPECT_EQ(state.mCardFound, c.cardFound);
        EXPECT_EQ(state.mCardName, c.cardName);
        EXPECT_EQ(state.mCardVendor, c.cardVendor);
        EXPECT_EQ(state.GetKey(), c.key);
        ASSERT_EQ(state.mOptions.size(), 2u);
        EXPECT_EQ(state.GetOptionSetting("Shadows"), c.shadows);
        EXPECT_EQ(state.GetOptionSetting("TextureQuality"), c.textureQuality);
        // The option keeps its three settings whichever one was chosen; choosing changes the
        // current index, not the list.
        EXPECT_EQ(Option(state, "Shadows")->mSettings.size(), 3u);
        ASSERT_EQ(state.mLogLines.size(), 1u);
        EXPECT_EQ(state.mLogLines[0], "Graphics rules for device 0: " + c.adapter.description);

        // Starts at 1 so that the 0 expected below has to come from the property and not from the
        // initial value.
        AnyUint32 code(1);
        EXPECT_TRUE(Read(state.mDeviceProperties, "configParserErrorCode", code));
        EXPECT_EQ(code.Get(), 0u);
        AnyBoolean flag(false);
        // Read's result tells whether the property exists, and that is what is compared here; the
        // value placed in `flag` is not looked at.
        EXPECT_EQ(Read(state.mDeviceProperties, "unknownCard", flag), c.unknownCard);
        EXPECT_EQ(Read(state.mDeviceProperties, "oldDriver", flag), c.oldDriver);
        // The error code is present in each row and each true flag adds one property. The Intel
        // row gives 1 + 0 + 1 = 2, the Radeon row 1 + 0 + 0 = 1. This also catches a property the
        // script should not have set.
        EXPECT_EQ(state.mDeviceProperties.NumValues(), 1u + c.unknownCard + c.oldDriver);

        // The chosen settings as properties: setting 2 of "Shadows" carries three, the others two.
        state.ConvertOptionSettingsToProps(false);
        // One variable serves several reads, so each read is asserted; a failed one would
        // otherwise leave the previous value to be compared.
        AnyUint32 size;
        ASSERT_TRUE(Read(state.mOptionProperties, "shadowMapSize", size));
        // Setting 0 gives 0, setting 1 gives 512 and setting 2 gives 512 << 1 = 1024. Zero needs
        // its own branch because the shift count would wrap around below zero.
        EXPECT_EQ(size.Get(), c.shadows == 0 ? 0u : 512u << (c.shadows - 1));
        ASSERT_TRUE(Read(state.mOptionProperties, "maxTextureSize", size));
        // Texture quality 0, 1 and 2 give 256, 512 and 1024.
        EXPECT_EQ(size.Get(), 256u << c.textureQuality);
        AnySint32 bias;
        ASSERT_TRUE(Read(state.mOptionProperties, "textureLodBias", bias));
        // The bias falls as quality rises: 2, 1, 0. The cast keeps the subtraction signed.
        EXPECT_EQ(bias.Get(), 2 - static_cast<int32_t>(c.textureQuality));
        ASSERT_TRUE(Read(state.mOptionProperties, "optionShadows", size));
        // Besides the properties of the chosen setting, the conversion adds the setting's index
        // under "option" followed by the option's name.
        EXPECT_EQ(size.Get(), c.shadows);
    }
}

TEST_F(GraphicsRules, SwitchesChooseCardConfig) {
    ScriptedDevice device(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)), mFramework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    // Switches add up on the framework's command line, so the second probe sees both. Its result
    // of 1 shows that -softwareRendering wins over the 2 asked for by -cardConfig.
    AddSwitch("-cardConfig:2");
    std::string logged = Probe(device);
    // The card configuration is the last field of the probe, so the text after the final separator
    // is its value.
    EXPECT_EQ(logged.substr(logged.rfind('|') + 1), "2");
    AddSwitch("-softwareRendering");
    logged = Probe(device);
    EXPECT_EQ(logged.substr(logged.rfind('|') + 1), "1");
}

// A script of the test's own, one case per row: the lines, the error it ends with (empty for none) and
// what it leaves.
TEST_F(GraphicsRules, ScriptCases) {
    // `error` is matched as a part of the reported text, and `logged` against the last line alone,
    // so a script may log more before it.
    struct Case {
        const char* label;
        const char* script;
        const char* error;
        // What the probe lines log at the end, or null when the case does not look.
        const char* logged;
    };
    // Some expected values need working out. Decimal 4098 and 16720 are 0x1002 and 0x4150, the
    // test device's ids. In the getOption row v is 1 + 1 = 2 and the missing option reads as 0,
    // logged side by side as "20". The capability row gives 2 * 10 + 1 = 21 from pixel shader
    // version 2.0 and hardware vertex processing. Setting indices stop at 1023, so 1024 is the
    // first one refused.
    const Case cases[] = {
        {"an ATI block names the card before its card lines",
         "vendor ATI 0x10DE 0x1002\n"
         "logSystemInfo \"${isCardFound}|${cardName}|${cardVendor}\"\n"
         "end\n",
         "", "1|Radeon 9600 (RV350)|ATI"},
        {"a later block does nothing once the card is found",
         "vendor ATI 0x1002\nend\nvendor Other 0x1002\ncard 0x4150 \"Other card\"\nend\n"
         "logSystemInfo \"${cardName}|${cardVendor}\"\n",
         "", "Radeon 9600 (RV350)|ATI"},
        {"a block of another vendor ignores its card lines",
         "vendor Other 0x8086 1234\ncard 0x4150 \"Wrong card\"\nend\nlogSystemInfo \"${isCardFound}|${cardName}\"\n",
         "", "0|"},
        {"a vendor of decimal ids finds its card line",
         "vendor Maker 4098\ncard 16720 \"Maker card\"\nend\nlogSystemInfo \"${isCardFound}|${cardName}|${cardVendor}\"\n",
         "", "1|Maker card|Maker"},
        {"a property before any setting",
         "option Shadows\nboolProp a true\nend\n", "no setting command specified", nullptr},
        {"a property at top level sets a device property",
         "boolProp top true\nseti v (boolProp(top))\nlogSystemInfo ${v}\n", "", "1"},
        {"compareDriverBuild of a short text", "seti v (compareDriverBuild(6.14))\nlogSystemInfo ${v}\n",
         "invalid driver format - must be of form 6.1.2.4520", nullptr},
        {"compareDriverBuild of a text that is no build", "seti v (compareDriverBuild(6.14.x.1))\n",
         "invalid driver format - must be of form 6.1.2.4520", nullptr},
        {"compareDriverBuild of numbers past the range",
         "seti v (compareDriverBuild(99999999999.0.0.0))\nlogSystemInfo ${v}\n", "", "1"},
        {"setOption before the option", "setOption Shadows 1\noption Shadows\nsetting 0\nend\n",
         "Unknown option: 'Shadows'", nullptr},
        {"getOption in an expression",
         "option Shadows\nsetting 0\nsetting 1\nend\nsetOption Shadows 1\nseti v (getOption(Shadows) + 1)\nlogSystemInfo ${v}\n"
         "seti w (getOption( Missing ))\nlogSystemInfo ${v}${w}\n",
         "", "20"},
        {"a setting index past the bound", "option O\nsetting 1024\nend\n", "setting index too large", nullptr},
        {"the largest setting index", "option O\nsetting 1023\nend\n", "", nullptr},
        {"the capability functions ask the state's device",
         "seti v (queryIntegerGraphicsDeviceCap(maxPixelProgramVersionMajor) * 10 + "
         "queryBooleanGraphicsDeviceCap(hasFixedFunctionVPHW))\nlogSystemInfo ${v}\n",
         "", "21"},
        {"a wrong argument count", "setOption Shadows\n", "Expecting at least 2 arguments", nullptr},
    };
    // One device serves all rows; the script and the parser state are renewed per row, so options
    // and card matches do not carry over.
    ScriptedDevice device(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)), mFramework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteRules(c.script);
        cQVConfigParserState state;
        Prepare(state, device);
        const std::string error = Run(state);
        // An expected success needs its own branch: searching for an empty text succeeds in any
        // string, so find() would accept every error.
        if (c.error[0] == '\0') {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
        if (c.logged != nullptr) {
            // Asserted because back() on an empty list is undefined; a failure here ends the whole
            // test, not just the row.
            ASSERT_FALSE(state.mLogLines.empty());
            EXPECT_EQ(state.mLogLines.back(), c.logged);
        }
    }
}

// The argument against drivers below, equal to and above it.
TEST_F(GraphicsRules, CompareDriverBuildAgainstTheDriver) {
    struct Case {
        uint16_t version[4];
        const char* result;
    };
    // The sign is that of the script's argument against the driver: 6458 against 6500 gives -1. In
    // the last row the third part decides, 10 against 9, although the driver's final part 9999 is
    // larger than 6458.
    const Case cases[] = {{{6, 14, 10, 6500}, "-1"}, {{6, 14, 10, 6458}, "0"}, {{6, 14, 9, 9999}, "1"}};
    WriteRules("seti v (compareDriverBuild( 6.14.10.6458 ))\nlogSystemInfo ${v}\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        // The build of 0 is a filler; the next line overwrites all four parts of the version.
        ScriptedAdapter adapter = Adapter(0x1002, 0x4150, "RADEON 9600", 0, 128, ShaderCaps(2, 0, 2, 0));
        std::copy(std::begin(c.version), std::end(c.version), std::begin(adapter.driverVersion));
        ScriptedDevice device(adapter, mFramework);
        ASSERT_TRUE(device.Ok()) << device.Error();
        cQVConfigParserState state;
        Prepare(state, device);
        ASSERT_EQ(Run(state), "");
        ASSERT_EQ(state.mLogLines.size(), 1u);
        EXPECT_EQ(state.mLogLines[0], c.result);
    }
}

TEST_F(GraphicsRules, OptionBlocksFillTheirSettings) {
    ScriptedDevice device(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)), mFramework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    // Setting 2 comes before setting 0 and setting 1 is left out, so the list has to grow by index
    // and not by order of appearance. The second "option O" block makes a separate, empty option
    // of the same name.
    WriteRules("option O\nsetting 2\nintProp x 2.9\nsintProp y -2.9\nuintProp z 7\nfloatProp f 0.5\n"
               "boolProp b 0\nsetting 0\nboolProp b 1\nend\n"
               "option O\nend\n"
               "setOption O 2\nboolProp top true\n"
               "seti v (getOption(O)+1)\nlogSystemInfo ${v}\n");
    cQVConfigParserState state;
    Prepare(state, device);
    ASSERT_EQ(Run(state), "");
    ASSERT_EQ(state.mOptions.size(), 2u);
    const cQVOption& option = state.mOptions[0];
    EXPECT_EQ(option.mCurrentSetting, 2u);
    EXPECT_EQ(state.mOptions[1].mCurrentSetting, 0u) << "only the first option of a name is set";
    // The highest index is 2, so there are three settings, and the unnamed one in the middle
    // exists but is empty.
    ASSERT_EQ(option.mSettings.size(), 3u);
    EXPECT_TRUE(option.mSettings[1].mBools.empty());
    const cQVPropertySet& two = option.mSettings[2];
    ASSERT_EQ(two.mUints.size(), 2u);
    // intProp and uintProp both store into the unsigned list, in script order, and 2.9 loses its
    // fraction.
    EXPECT_EQ(two.mUints[0].second, 2u);
    EXPECT_EQ(two.mUints[1].second, 7u);
    ASSERT_EQ(two.mSints.size(), 1u);
    // Truncation goes towards zero: -2.9 becomes -2, not -3.
    EXPECT_EQ(two.mSints[0].second, -2);
    ASSERT_EQ(two.mFloats.size(), 1u);
    EXPECT_EQ(two.mFloats[0].second, 0.5f);
    ASSERT_EQ(two.mBools.size(), 1u);
    EXPECT_FALSE(two.mBools[0].second);
    ASSERT_EQ(option.mSettings[0].mBools.size(), 1u);
    // The closing "end" leaves no option open; this is what sends the later top-level boolProp to
    // the device properties.
    EXPECT_EQ(state.mCurrentOption, -1);
    // getOption returns the current setting 2, and the script adds 1.
    EXPECT_EQ(state.mLogLines.back(), "3");
    AnyBoolean top(false);
    EXPECT_TRUE(Read(state.mDeviceProperties, "top", top));
    EXPECT_FALSE(Read(state.mDeviceProperties, "b", top)) << "option properties stay in their setting";
}

TEST_F(GraphicsRules, CommandErrorKeepsEarlierLines) {
    ScriptedDevice device(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)), mFramework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    // The failing command sits between two log lines, so the state shows where the run stopped:
    // "before" is logged, "after" is not.
    WriteRules("uintProp configParserErrorCode 0\nlogSystemInfo before\noption A\nsetting 0\nend\n"
               "setOption Missing 1\nlogSystemInfo after\n");
    cQVConfigParserState state;
    Prepare(state, device);
    EXPECT_NE(Run(state).find("Unknown option: 'Missing'"), std::string::npos);
    ASSERT_EQ(state.mLogLines.size(), 1u);
    EXPECT_EQ(state.mLogLines[0], "before");
    // An error does not roll back what was parsed; option A and the error code property stay in
    // the state.
    EXPECT_EQ(state.mOptions.size(), 1u);
    AnyUint32 code(1);
    EXPECT_TRUE(Read(state.mDeviceProperties, "configParserErrorCode", code));
    EXPECT_EQ(code.Get(), 0u);
}

TEST_F(GraphicsRules, MissingScriptIsReported) {
    ScriptedDevice device(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)), mFramework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    // Asserted, since a script left on disk would make the run succeed and the test would say
    // nothing about a missing one.
    ASSERT_EQ(std::remove(RulesPath().c_str()), 0);
    cQVConfigParserState state;
    Prepare(state, device);
    EXPECT_EQ(Run(state), "configuration script could not be found");
    EXPECT_TRUE(state.mOptions.empty());
}

TEST_F(GraphicsRules, TheLastExistingRegisteredScriptIsParsed) {
    ScriptedDevice device(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)), mFramework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    // A second registration comes first in the list; the sample's script stays its last path.
    QV::RegisterDir(cQVConfigurationManager::kRulesDirID, 0xCC9F7591, "Other Rules.sgr", false);
    // Must match the name registered above, in the same Config directory as the sample's script.
    const std::string other = mHome->Layout().resDir + "Config/Other Rules.sgr";
    ASSERT_TRUE(WriteAll(other, "logSystemInfo other\n"));
    WriteRules("logSystemInfo sample\n");
    cQVConfigParserState state;
    Prepare(state, device);
    ASSERT_EQ(Run(state), "");
    EXPECT_EQ(state.mLogLines.back(), "sample");
    // With the last path gone the other one is parsed, not reported missing.
    ASSERT_EQ(std::remove(RulesPath().c_str()), 0);
    // Runs again on the same state; back() below takes the newest line, so it does not matter
    // whether the first run's line is still there.
    ASSERT_EQ(Run(state), "");
    EXPECT_EQ(state.mLogLines.back(), "other");
}

TEST_F(GraphicsRules, TheProgramsOwnCopyComesFirst) {
    ScriptedDevice device(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)), mFramework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    vx::testing::TempDir data;
    // The script has to lie in Config below the resources folder under the same file name as the
    // installed one; that folder is set a few lines down.
    ASSERT_TRUE(std::filesystem::create_directories(data.Path() + "/Resources/Config"));
    ASSERT_TRUE(WriteAll(data.Path() + "/Resources/Config/Graphics Rules.sgr", "logSystemInfo bundled\n"));
    // The resources folder is set for the whole process, so the old value is kept to be put back.
    const std::string previous = KRN::ResourcesFolder();
    KRN::SetResourcesFolder(data.Path() + "/Resources");
    cQVConfigParserState state;
    Prepare(state, device);
    const std::string error = Run(state);
    // Restored before the assertion, because a failed ASSERT returns at once and would leave later
    // tests with this folder.
    KRN::SetResourcesFolder(previous);
    ASSERT_EQ(error, "");
    // The sample script is still at its usual path, so this line shows which of the two was
    // chosen.
    EXPECT_EQ(state.mLogLines.back(), "bundled");
}

} // namespace
