/*
 * Exercises the state that the configuration parser works on: the texts and numbers gathered from
 * a device, the ids and the key derived from them, and the options with their settings. Gathering
 * fills fixed slots in mTexts and mNumbers; ClearState then derives ids and driver version from
 * those slots, and SetKey joins them into one line. The option tests share a small set of two
 * options and follow settings into property sets and back out of remembered ones. The state is
 * plain data here, so several tests fill the slots by hand in place of gathering.
 */
#include <gtest/gtest.h>

#include <string>

#include "family/config/QVConfigParserState.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXScriptedDevice.h"
#include "text/VXAny.h"

namespace {

using tKey = ibasic_string<char>;

// Wraps the key conversion and passes on whether the lookup succeeded. Callers join the result
// with a check of the value, so a value left over from an earlier read cannot pass for a found
// one.
template <class Any> bool Read(const cIVXPropertySetString& set, const char* key, Any& value) {
    return set.Value(tKey(key), &value);
}

TEST(ConfigParserState, MonitorAspectTexts) {
    struct Case {
        float aspect;
        const char* text;
    };
    // A ratio is matched with some slack: 1.7277778 lies 0.05 below 16/9 and still gives "16:9",
    // and 1.3 gives "4:3". 1.6 is too far from each of the three ratios and gets the fallback
    // text, as does 0.
    const Case cases[] = {{1.3f, "4:3"},     {1.3333334f, "4:3"}, {1.25f, "5:4"},  {1.78f, "16:9"},
                          {1.7277778f, "16:9"}, {1.6f, "<<UNRECOGNIZED>>"}, {0.0f, "<<UNRECOGNIZED>>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect);
        EXPECT_STREQ(QVMonitorAspectText(c.aspect), c.text);
    }
}

// The gathering over a scripted device: the monitor's aspect reaches both its number and its text.
TEST(ConfigParserState, GatheringTakesTheDeviceAndMonitor) {
    vx::testing::FakeFrameWork framework;
    vx::testing::ScriptedAdapter adapter;
    adapter.vendorId = 0x1002;
    adapter.deviceId = 0x4150;
    adapter.description = "RADEON 9600";
    // The four parts are joined with dots in text 11, and the last one, 6458, also stands alone in
    // number 1.
    adapter.driverVersion[0] = 6;
    adapter.driverVersion[1] = 14;
    adapter.driverVersion[2] = 10;
    adapter.driverVersion[3] = 6458;
    adapter.videoMemoryMiB = 96;
    adapter.caps = vx::testing::ShaderCaps(2, 0, 3, 0);
    adapter.monitorAspect = 1.25f;
    adapter.monitorName = "Wide";
    vx::testing::ScriptedDevice device(adapter, framework);
    ASSERT_TRUE(device.Ok()) << device.Error();
    cQVConfigParserState state;
    state.GatherInformation(3, device);
    ASSERT_EQ(state.mTexts.size(), 17u);
    ASSERT_EQ(state.mNumbers.size(), 16u);
    EXPECT_EQ(state.mTexts[8], "Wide");
    EXPECT_EQ(state.mTexts[9], "5:4");
    EXPECT_EQ(state.mNumbers[9], 1.25f);
    EXPECT_EQ(state.mTexts[12], "RADEON 9600");
    // The ids are written as hexadecimal digits without a prefix, so 0x1002 becomes "1002".
    // ClearState relies on this layout when it reads them back.
    EXPECT_EQ(state.mTexts[13], "Vendor: 1002, Device: 4150, Board: 00000000, Chipset: 0000");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and leaves the rest of the text open.
    EXPECT_EQ(state.mTexts[11].rfind("6.14.10.6458, GUID: 00000000-0000-0000-0000-000000000000", 0), 0u);
    EXPECT_EQ(state.mTexts[14], "Unknown");
    EXPECT_EQ(state.mTexts[15], "Unknown");
    EXPECT_EQ(state.mTexts[16], "ReleaseSRT");
    EXPECT_EQ(state.mNumbers[1], 6458.0f);
    EXPECT_EQ(state.mNumbers[4], 1024.0f);
    EXPECT_EQ(state.mNumbers[5], 768.0f);
    EXPECT_EQ(state.mNumbers[6], 32.0f);
    EXPECT_EQ(state.mNumbers[8], 3.0f);
    EXPECT_EQ(state.mNumbers[10], 96.0f);
    // Numbers 12 and 14 carry the major shader versions 2 and 3 given to ShaderCaps above.
    EXPECT_EQ(state.mNumbers[12], 2.0f);
    EXPECT_EQ(state.mNumbers[14], 3.0f);
    EXPECT_NE(state.mFlags & cQVConfigParserState::kFixedFunctionHWTnL, 0u);
    EXPECT_EQ(state.mFlags & cQVConfigParserState::kAppControlledAA, 0u);
    EXPECT_GT(state.mNumbers[2], 0.0f) << "total memory";
    // Besides resetting, ClearState derives fields from the gathered slots: the ids from text 13
    // and the driver version from text 11. It therefore has to run after the gathering.
    state.ClearState();
    EXPECT_EQ(state.mVendorID, 0x1002u);
    EXPECT_EQ(state.mDeviceID, 0x4150u);
    EXPECT_EQ(state.mDriverVersion, state.mTexts[11]);
    EXPECT_EQ(state.mErrorCode, 1u);
}

TEST(ConfigParserState, IdsComeOnlyFromAChipsetTextLongerThan26) {
    struct Case {
        const char* chipset;
        uint32_t vendor;
        uint32_t device;
    };
    // "Vendor: 10de, Device: 0322" has exactly 26 characters and gives no ids, although both are
    // complete in it. One more character makes 27, and the digits at offsets 8 and 22 are read as
    // 0x10DE and 0x0322.
    const Case cases[] = {
        {"Vendor: 1002, Device: 4150, Board: 00000000, Chipset: 0000", 0x1002, 0x4150},
        {"Vendor: 10de, Device: 0322", 0, 0},
        {"Vendor: 10de, Device: 0322x", 0x10DE, 0x0322},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chipset);
        cQVConfigParserState state;
        // ClearState reads fixed slots, so the lists need their full size even when most entries
        // stay empty.
        state.mTexts.resize(17);
        state.mNumbers.resize(16);
        state.mTexts[13] = c.chipset;
        // Leftover values that the reset must replace: with a short text the vendor becomes 0 and
        // does not stay at 7. The log line is the exception and survives.
        state.mVendorID = 7;
        state.mCardFound = true;
        state.mOptions.emplace_back();
        state.mLogLines.emplace_back("kept");
        state.ClearState();
        EXPECT_EQ(state.mVendorID, c.vendor);
        EXPECT_EQ(state.mDeviceID, c.device);
        EXPECT_FALSE(state.mCardFound);
        EXPECT_TRUE(state.mOptions.empty());
        EXPECT_EQ(state.mLogLines.size(), 1u);
    }
}

TEST(ConfigParserState, KeyHasSixFields) {
    cQVConfigParserState state;
    state.mTexts.resize(17);
    state.mNumbers.resize(16);
    // The semicolon separates the fields of the key, so one inside the card's name is turned into
    // a space. Otherwise the key would seem to have seven fields.
    state.mTexts[12] = "A;B";
    state.mTexts[11] = "6.14.10.6458, GUID: {x}";
    state.mTexts[13] = "Vendor: 1002, Device: 4150, Board: 00000000, Chipset: 0000";
    state.mNumbers[1] = 6458.0f;
    state.mDeviceNumber = 1;
    // Must come before SetKey, because the vendor, device and driver version fields of the key are
    // filled from the texts here.
    state.ClearState();
    state.SetKey();
    EXPECT_EQ(state.GetKey(), "1;A B;1002;4150;6458;6.14.10.6458, GUID: {x}");
}

// Two options: "Shadows" with two settings, "Detail" with one.
void WithOptions(cQVConfigParserState& state) {
    state.mDeviceNumber = 2;
    cQVOption shadows;
    shadows.mName = "Shadows";
    shadows.mSettings.resize(2);
    shadows.mSettings[0].mBools.emplace_back("shadows", false);
    shadows.mSettings[1].mBools.emplace_back("shadows", true);
    shadows.mSettings[1].mUints.emplace_back("size", 512);
    shadows.mSettings[1].mSints.emplace_back("bias", -1);
    shadows.mSettings[1].mFloats.emplace_back("fade", 0.5f);
    state.mOptions.push_back(shadows);
    cQVOption detail;
    detail.mName = "Detail";
    detail.mSettings.resize(1);
    detail.mSettings[0].mUints.emplace_back("detail", 3);
    state.mOptions.push_back(detail);
}

TEST(ConfigParserState, ConvertingSettingsToProperties) {
    cQVConfigParserState state;
    WithOptions(state);
    // The current and the default setting differ, so the two conversions below can be told apart
    // by the value of "shadows".
    state.mOptions[0].mCurrentSetting = 1;
    state.mOptions[0].mDefaultSetting = 0;
    // The current setting equals the number of settings: only its key is written.
    state.mOptions[1].mCurrentSetting = 1;
    state.ConvertOptionSettingsToProps(false);
    AnyBoolean shadows(false);
    AnyUint32 value;
    AnySint32 signedValue;
    AnyFloat32 fade;
    EXPECT_TRUE(Read(state.mOptionProperties, "shadows", shadows) && shadows.Get());
    EXPECT_TRUE(Read(state.mOptionProperties, "size", value) && value.Get() == 512u);
    EXPECT_TRUE(Read(state.mOptionProperties, "bias", signedValue) && signedValue.Get() == -1);
    EXPECT_TRUE(Read(state.mOptionProperties, "fade", fade) && fade.Get() == 0.5f);
    // "Detail" has one setting, so index 1 is past its end. No property of it is applied, yet
    // optionDetail still records the 1.
    EXPECT_FALSE(state.mOptionProperties.HasValue(tKey("detail")));
    EXPECT_TRUE(Read(state.mOptionProperties, "optionDetail", value) && value.Get() == 1u);
    EXPECT_TRUE(Read(state.mOptionProperties, "optionShadows", value) && value.Get() == 1u);
    EXPECT_TRUE(Read(state.mOptionProperties, "activeDeviceNum", signedValue) && signedValue.Get() == 2);
    // Four properties from setting 1 of "Shadows", two option keys and activeDeviceNum make seven.
    EXPECT_EQ(state.mOptionProperties.NumValues(), 7u);

    // Defaults: setting 0 is applied over what is there, the keys still hold the current settings.
    state.ConvertOptionSettingsToProps(true);
    EXPECT_TRUE(Read(state.mOptionProperties, "shadows", shadows) && !shadows.Get());
    EXPECT_TRUE(Read(state.mOptionProperties, "size", value) && value.Get() == 512u) << "earlier keys stay";
    // The default setting of "Detail" is 0, which exists, so its property appears now although the
    // current index 1 produced none.
    EXPECT_TRUE(Read(state.mOptionProperties, "detail", value) && value.Get() == 3u);
    EXPECT_TRUE(Read(state.mOptionProperties, "optionShadows", value) && value.Get() == 1u);
}

TEST(ConfigParserState, ApplyKeepsListOrderAndKinds) {
    cQVPropertySet set;
    set.mFloats.emplace_back("f", 1.5f);
    set.mUints.emplace_back("u", 1);
    // The same key twice in one list: pairs are applied in list order, so 2 replaces 1.
    set.mUints.emplace_back("u", 2);
    set.mBools.emplace_back("b", true);
    set.mSints.emplace_back("s", -4);
    cVXPropertySetString out;
    set.Apply(out);
    AnyUint32 u;
    EXPECT_TRUE(Read(out, "u", u));
    EXPECT_EQ(u.Get(), 2u) << "the later pair wins";
    AnyBoolean b;
    EXPECT_TRUE(Read(out, "b", b) && b.Get());
    AnySint32 s;
    EXPECT_TRUE(Read(out, "s", s) && s.Get() == -4);
    AnyFloat32 f;
    EXPECT_TRUE(Read(out, "f", f) && f.Get() == 1.5f);
}

TEST(ConfigParserState, RememberedSettingsNeedAnUnsignedOptionKey) {
    struct Case {
        const char* label;
        const char* key;
        int kind; // 0 unsigned, 1 signed, 2 text
        uint32_t shadows;
    };
    // The prefix may be in any case, but the name after it must match exactly, and the value must
    // be unsigned. The rows with a signed or a text value carry the same 1, so only its kind makes
    // them fail.
    const Case cases[] = {
        {"prefix in any case", "OPTIONShadows", 0, 1},
        {"exact prefix", "optionShadows", 0, 1},
        {"signed value", "OPTIONShadows", 1, 0},
        {"text value", "OPTIONShadows", 2, 0},
        {"name in another case", "optionshadows", 0, 0},
        {"no prefix", "Shadows", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cQVConfigParserState state;
        WithOptions(state);
        cVXPropertySetString global;
        if (c.kind == 0) {
            global.SetValue(tKey(c.key), AnyUint32(1));
        } else if (c.kind == 1) {
            global.SetValue(tKey(c.key), AnySint32(1));
        } else {
            global.SetValue(tKey(c.key), AnyString("1"));
        }
        // A remembered setting for an option the state does not have. It must be passed over
        // without adding an option, so asking for "Missing" still gives 0.
        global.SetValue(tKey("optionMissing"), AnyUint32(4));
        state.ReadOldOptionSettings(global);
        EXPECT_EQ(state.GetOptionSetting("Shadows"), c.shadows);
        EXPECT_EQ(state.GetOptionSetting("Missing"), 0u);
    }
}

// Names are compared exactly and the first match is taken. Setting an unknown name returns false,
// but reading one gives 0, which a caller cannot tell from a real setting 0.
TEST(ConfigParserState, OptionSettingsByName) {
    cQVConfigParserState state;
    WithOptions(state);
    // A second option with the same name, copied while its current setting is still 0.
    state.mOptions.push_back(state.mOptions[0]);
    EXPECT_TRUE(state.SetOptionSetting("Shadows", 5));
    EXPECT_EQ(state.mOptions[0].mCurrentSetting, 5u) << "may exceed the settings";
    EXPECT_EQ(state.mOptions[2].mCurrentSetting, 0u) << "only the first of a name";
    EXPECT_FALSE(state.SetOptionSetting("shadows", 1));
    EXPECT_EQ(state.GetOptionSetting("Shadows"), 5u);
    EXPECT_EQ(state.GetOptionSetting("None"), 0u);
    cVXPropertySetString out;
    // Stores the device number as a signed value under the same key that the conversion of the
    // options uses.
    state.SaveOldDevice(out);
    AnySint32 number;
    EXPECT_TRUE(Read(out, "activeDeviceNum", number) && number.Get() == 2);
    // Puts a value into the state's device properties, which SetDeviceProps must carry over into
    // the given set.
    state.mDeviceProperties.SetValue(tKey("d"), AnyUint32(9));
    state.SetDeviceProps(out);
    AnyUint32 d;
    EXPECT_TRUE(Read(out, "d", d) && d.Get() == 9u);
}

} // namespace
