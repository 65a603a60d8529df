/*
 * Tests the configuration manager from the rules run to the log file: which devices count as
 * valid, how options are read and set, how a remembered card is found again, and what is logged or
 * offered for upload. Most cases share a fixture with three scripted cards, whose order in the
 * graphic system decides their device numbers. A case usually calls Run first, which fills the
 * table of device states, and then examines those states, the global property set or the log
 * folder. Two further tests repeat the main path on an emulated device and on a graphic system
 * with three adapters.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "QVConfigRealGraphicsSupport.h"
#include "QVConfigRulesTestSupport.h"
#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "system/VXLogService.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "testing/VXGraphicsStandIns.h"
#include "testing/VXTestDevice.h"
#include "text/VXPropertyManager.h"

using nQVConfigRulesTest::ReadAll;
using nQVConfigRulesTest::RulesFixture;
using nQVConfigRulesTest::WriteAll;
using vx::testing::ScriptedAdapter;
using vx::testing::ScriptedDevice;
using vx::testing::ShaderCaps;

namespace {

using tKey = ibasic_string<char>;

// Fills in a card whose driver version is 6.14.10 followed by `build`, so the build number alone
// decides how it compares with the 6.14.10.5000 limit of the rules.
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
    adapter.monitorAspect = 1.3333334f;
    return adapter;
}

// The sample rules, with drivers before 6.14.10.5000 refused.
constexpr const char* kRefuseOldDrivers = "if (compareDriverBuild(6.14.10.5000) > 0)\n"
                                          "    uintProp configParserErrorCode 1\n"
                                          "endif\n";

// A graphic system over scripted devices: asking for a device makes its adapter the one Direct3D shows.
class ScriptedGraphicSystem : public vx::testing::FakeEnumGraphicSystem {
public:
    // An index outside `scripted` throws from at() instead of answering null. The shown device is
    // mutable because asking for a device is a const call that still has to change what Direct3D()
    // answers next.
    nVXGraphic4::cIDevice* Device(int32_t i) const override {
        mShown = scripted.at(static_cast<size_t>(i));
        return mShown;
    }
    // Null until a device has been asked for, and null for a device type that the system does not
    // support.
    IDirect3D9* Direct3D(D3DDEVTYPE type) const override {
        return mShown != nullptr && supportedTypes.count(type) != 0 ? &mShown->Direct3D() : nullptr;
    }
    // Has to hold the same devices in the same order as the base class's `devices`, since an index
    // into either is the device number. Order() fills both.
    std::vector<ScriptedDevice*> scripted;

private:
    mutable ScriptedDevice* mShown = nullptr;
};

// Three scripted cards (Radeon 9600, GeForce FX 5200, Intel 865G with an old driver) shown through one
// graphic system, the global property set and a manager.
class ConfigurationManager : public RulesFixture {
protected:
    // The order matters. The property set is registered before the devices are made, the shared
    // graphic system only after each device's own one has been removed, and the caches are emptied
    // once more so that the service getters find the shared system. The manager comes last and is
    // held by an explicit reference.
    void SetUp() override {
        RulesFixture::SetUp();
        mProperties = new cVXPropertyManager();
        ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        // Each device reads its adapter through its own graphic system while it is made; then one graphic
        // system shows all three.
        mRadeon = Make(Adapter(0x1002, 0x4150, "RADEON 9600", 6458, 128, ShaderCaps(2, 0, 2, 0)));
        mGeForce = Make(Adapter(0x10DE, 0x0322, "NVIDIA GeForce FX 5200", 5673, 64, ShaderCaps(1, 1, 1, 1)));
        mIntel = Make(
            Adapter(0x8086, 0x2572, "Intel(R) 82865G Graphics Controller", 4300, 32, ShaderCaps(0, 0, 1, 1)));
        ASSERT_TRUE(mRadeon->Ok() && mGeForce->Ok() && mIntel->Ok());
        ASSERT_TRUE(mFramework.AddSystemService(&mSystem));
        KJ::ResetServiceCaches();
        Order({mRadeon.get(), mGeForce.get(), mIntel.get()});
        // The refusal is appended so that it runs after the sample's own rules and can overwrite
        // the error code they set. Of the builds 6458, 5673 and 4300 only the Intel's 4300 lies
        // below 5000, so device 2 ends with error code 1 and is not valid.
        WriteRules(ReadAll(RulesPath()) + kRefuseOldDrivers);
        mManager = new cQVConfigurationManager();
        mManager->AddRef();
    }
    // Takes things down against the order of SetUp. The manager goes first, then the graphic
    // system, and only then the devices it pointed to; the framework the devices were built on is
    // shut down last. The null check covers a SetUp that stopped at an assertion before the
    // manager was made.
    void TearDown() override {
        if (mManager != nullptr) {
            mManager->Shutdown();
            mManager->Release();
        }
        mFramework.RemoveSystemService(&mSystem);
        mSystem.scripted.clear();
        mIntel.reset();
        mGeForce.reset();
        mRadeon.reset();
        mFramework.RemoveSystemService(mProperties);
        RulesFixture::TearDown();
    }

    // Making a ScriptedDevice leaves a graphic system registered in the framework. It is looked up
    // and removed here so that the next device, and later mSystem, can take the place. The
    // reference gained by the lookup is released first, and the caches are cleared because they
    // may still name the removed service.
    std::unique_ptr<ScriptedDevice> Make(const ScriptedAdapter& adapter) {
        auto device = std::make_unique<ScriptedDevice>(adapter, mFramework);
        void* service = nullptr;
        if (mFramework.GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID, cIVXSystemService::kIID,
                                        &service)) {
            auto* registered = static_cast<cIVXSystemService*>(service);
            registered->Release();
            mFramework.RemoveSystemService(registered);
        }
        KJ::ResetServiceCaches();
        return device;
    }
    // The position in the list becomes the device number. The first list is copied before the
    // vector is moved into the second; the other way round would leave `devices` empty.
    void Order(std::vector<ScriptedDevice*> devices) {
        mSystem.devices.assign(devices.begin(), devices.end());
        mSystem.scripted = std::move(devices);
    }
    const cQVConfigParserState& State(size_t i) const { return *mManager->Devices().at(i); }
    cIVXPropertySetString& Global() { return *mProperties; }
    template <class Any> bool Global(const char* key, Any& value) { return mProperties->Value(tKey(key), &value); }
    // The path ends with a separator, so callers append file names directly.
    static std::string LogFolder() {
        cKJString folder;
        QV::Dir(cQVConfigurationManager::kLogDirID, &folder, true, false);
        return std::string(folder);
    }

    cKJAutoRefCount<cVXPropertyManager> mProperties;
    std::unique_ptr<ScriptedDevice> mRadeon;
    std::unique_ptr<ScriptedDevice> mGeForce;
    std::unique_ptr<ScriptedDevice> mIntel;
    ScriptedGraphicSystem mSystem;
    // Hides the manager object of RulesFixture. The base class's Run(state) still works on its own
    // manager, whereas the tests below use this one, which is created on the heap and freed by
    // Release.
    cQVConfigurationManager* mManager = nullptr;
};

// The final Release answers 0, so the reference added by QueryInterface was the only one: the
// factory hands out an object with no reference counted. Before Run there are no devices, hence no
// valid device 0 and the old device number -1.
TEST_F(ConfigurationManager, MadeByItsFactoryAndAnswersItsInterface) {
    cIVXUnknown* made = VXCOM_CreatecQVConfigurationManager();
    void* asManager = nullptr;
    ASSERT_TRUE(made->QueryInterface(cIQVConfigurationManager::kIID, &asManager));
    auto* manager = static_cast<cIQVConfigurationManager*>(asManager);
    EXPECT_EQ(VXCOM_cQVConfigurationManagerCLSID(), 0x0A1D8285u);
    EXPECT_EQ(manager->GetOldDeviceNum(), -1);
    EXPECT_FALSE(manager->IsValidDevice(0));
    EXPECT_TRUE(manager->Init());
    EXPECT_TRUE(manager->Shutdown());
    EXPECT_EQ(manager->Release(), 0u);
}

// Follows all three cards through one run. A refused card keeps its entry in the table, so device
// numbers stay those of the graphic system, but neither its device properties nor its option
// properties are passed on.
TEST_F(ConfigurationManager, RunKeepsEveryDeviceAndRefusesTheOldDriver) {
    mManager->Run();
    ASSERT_EQ(mManager->Devices().size(), 3u);
    const struct Case {
        const char* key;
        bool valid;
        nVXGraphic4::cIDevice* device;
    } cases[] = {
        {"0;RADEON 9600;1002;4150;6458;", true, mRadeon.get()},
        {"1;NVIDIA GeForce FX 5200;10de;0322;5673;", true, mGeForce.get()},
        {"2;Intel(R) 82865G Graphics Controller;8086;2572;4300;", false, mIntel.get()},
    };
    for (size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.key);
        // rfind with position 0 is a prefix test. The key begins with device number, card name,
        // vendor, device and driver build; the rest, the full driver version and GUID, is left out
        // of the comparison.
        EXPECT_EQ(std::string(State(i).GetKey()).rfind(c.key, 0), 0u) << State(i).GetKey();
        EXPECT_EQ(mManager->IsValidDevice(static_cast<long>(i)), c.valid);
        cIVXPropertySetString& own = *c.device->AsIDeviceEnum()->DevicePropertySet();
        // The starting value 7 does not matter, since the check is on the result of Value(), which
        // tells whether the property is there at all.
        AnyUint32 code(7);
        EXPECT_EQ(own.Value(tKey("configParserErrorCode"), &code), c.valid) << "device properties reach the device";
        // Only valid devices have their settings turned into properties.
        AnyUint32 shadows(9);
        EXPECT_EQ(State(i).mOptionProperties.Value(tKey("optionShadows"), &shadows), c.valid);
    }
    // The machine is the same for every device; the card is each device's own.
    cQVConfigParserState alone;
    // A state gathered by itself for device 1 must agree with what the manager collected in its
    // loop over the devices, which would fail if data of a neighbouring card were kept.
    alone.GatherInformation(1, *mGeForce);
    for (uint32_t text : {0u, 1u, 2u, 3u, 4u, 5u, 12u}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(State(1).mTexts[text], alone.mTexts[text]);
    }
    EXPECT_EQ(State(1).mFlags, alone.mFlags);
    EXPECT_EQ(State(1).mNumbers[0], alone.mNumbers[0]);
    EXPECT_EQ(State(1).mNumbers[2], alone.mNumbers[2]);
    EXPECT_NE(State(1).mTexts[12], State(0).mTexts[12]);
    AnyBoolean oldDriver(false);
    EXPECT_FALSE(mIntel->AsIDeviceEnum()->DevicePropertySet()->Value(tKey("oldDriver"), &oldDriver));
    // The script's choices become the defaults.
    AnyUint32 size(0);
    // Shadows is option 0 of the sample rules. They choose setting 2 for the Radeon, which carries
    // a shadowMapSize of 1024, and setting 1 for the GeForce.
    EXPECT_TRUE(State(0).mOptionProperties.Value(tKey("shadowMapSize"), &size));
    EXPECT_EQ(size.Get(), 1024u);
    EXPECT_EQ(State(0).mOptions[0].mDefaultSetting, 2u);
    EXPECT_EQ(State(1).mOptions[0].mCurrentSetting, 1u);
    // Numbers outside the table are no devices.
    EXPECT_FALSE(mManager->IsValidDevice(-1));
    EXPECT_FALSE(mManager->IsValidDevice(3));
    // Copying for a number outside 0 to 2 must leave the global set alone. The missing
    // shadowMapSize below proves it, because a successful copy for the Radeon would have written
    // it.
    mManager->CopyCurrentOptionProperties(-1);
    mManager->CopyCurrentOptionProperties(3);
    mManager->CopyDefaultOptionProperties(3);
    AnyUint32 any(0);
    EXPECT_FALSE(Global("shadowMapSize", any));
}

// Saves a card, then runs the rules with the cards in other places, and checks both that the card
// is recognised and that the user's setting wins over the script's.
TEST_F(ConfigurationManager, RemembersTheDeviceAndFindsItAgainInAnotherOrder) {
    mManager->Run();
    EXPECT_EQ(mManager->GetOldDeviceNum(), -1) << "nothing remembered yet";
    EXPECT_FALSE(mManager->OldDeviceFound());
    AnyString list;
    EXPECT_FALSE(Global("activeDeviceList", list));

    mManager->SaveOldDevice(*mGeForce);
    AnySint32 number(-5);
    ASSERT_TRUE(Global("activeDeviceNum", number));
    EXPECT_EQ(number.Get(), 1);
    AnyBoolean software(false);
    ASSERT_TRUE(Global("activeDeviceUseSoftwareRasterizer", software));
    EXPECT_TRUE(software.Get());
    ASSERT_TRUE(Global("activeDeviceList", list));
    // The list is the number of devices followed by every device's key in device order, each item
    // closed by a semicolon. The refused Intel is included, so an index into the list is a device
    // number.
    EXPECT_EQ(std::string(list.String().ToChar()), "3;" + std::string(State(0).GetKey()) + ";" +
                                                       std::string(State(1).GetKey()) + ";" +
                                                       std::string(State(2).GetKey()) + ";");

    // The GeForce chose Shadows 1; the remembered 0 wins on the next run, with the cards reordered.
    Global().SetValue(tKey("optionShadows"), AnyUint32(0));
    // The GeForce stays in the middle, so its number is still 1 and its whole key is unchanged.
    Order({mIntel.get(), mGeForce.get(), mRadeon.get()});
    mManager->Run();
    EXPECT_TRUE(mManager->OldDeviceFound());
    EXPECT_EQ(mManager->GetOldDeviceNum(), 1) << "the remembered number names the same card";
    // Now the GeForce moves to number 0. The key starts with the device number, so the stored
    // "1;NVIDIA GeForce FX 5200;..." equals none of the new keys and the card name has to decide.
    Order({mGeForce.get(), mRadeon.get(), mIntel.get()});
    mManager->Run();
    ASSERT_EQ(mManager->GetOldDeviceNum(), 0) << "found by card name at its new number";
    EXPECT_EQ(State(0).mOptions[0].mName, "Shadows");
    EXPECT_EQ(State(0).mOptions[0].mCurrentSetting, 0u);
    AnyUint32 size(99);
    // Setting 0 has the size 0, so the remembered choice also replaced the properties of the
    // script's setting 1. The start value 99 makes sure the 0 was really read.
    EXPECT_TRUE(State(0).mOptionProperties.Value(tKey("shadowMapSize"), &size));
    EXPECT_EQ(size.Get(), 0u);

    // A changed software-rasterizer flag discards the remembered settings.
    Global().SetValue(tKey("activeDeviceUseSoftwareRasterizer"), AnyBoolean(false));
    mManager->Run();
    EXPECT_EQ(mManager->GetOldDeviceNum(), 0);
    EXPECT_EQ(State(0).mOptions[0].mCurrentSetting, 1u);
}

// The first half cuts a key out of a list of text, the second turns lists into device numbers. A
// list is a count followed by six fields per device, so the key of device n starts 6 x n fields
// after the count.
TEST_F(ConfigurationManager, RememberedKeyOfAList) {
    const std::string one = "1;0;Some Card;1002;4150;6458;6.14.10.6458, GUID: {D7B71EE2-4150-11CF-5A64-0020AFC2CB35};";
    const std::string two = "2;0;Card A;1002;4150;6458;6.14.10.6458, GUID: {A};"
                            "1;Card B;10de;0322;5673;6.14.10.5673, GUID: {B};";
    // For `two` and number 1 the count and the six fields of Card A are skipped, and the next six
    // are returned without the closing semicolon. A count that is no number, is 0 or is 65 is
    // refused, as is a number that is negative or not below the count. A list that passes these
    // checks but ends too early still answers true, with an empty key.
    const struct Case {
        const char* label;
        std::string list;
        long long active;
        bool match;
        std::string key;
    } cases[] = {
        {"one device", one, 0, true, "0;Some Card;1002;4150;6458;6.14.10.6458, GUID: {D7B71EE2-4150-11CF-5A64-0020AFC2CB35}"},
        {"second of two", two, 1, true, "1;Card B;10de;0322;5673;6.14.10.5673, GUID: {B}"},
        {"no count", "x;0;Some Card;1002;4150;6458;6;", 0, false, ""},
        {"count 0", "0;", 0, false, ""},
        {"number past the count", one, 7, false, ""},
        {"negative number", one, -1, false, ""},
        {"count past the bound", "65;" + one.substr(2), 0, false, ""},
        {"too few separators", "3;a;b;", 2, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The key starts with old text to show that a refused list empties it instead of leaving
        // it as it was.
        std::string key = "stale";
        EXPECT_EQ(cQVConfigurationManager::RememberedKey(c.list, c.active, key), c.match);
        EXPECT_EQ(key, c.key);
    }

    // Over the scripted cards: exact key, card name, remembered number, and lists that give no device.
    mManager->Run();
    const std::string radeon = State(0).GetKey();
    // The lookup tries the exact key, then the card name, then the device number written in the
    // key. In the third row the active number is 0, yet the answer is 2, because the number comes
    // from the first field of "2;Unknown Card;...". The same step with 5 gives -1, as there are
    // only three devices.
    const struct Lookup {
        const char* label;
        std::string list;
        int32_t active;
        int32_t expected;
    } lookups[] = {
        {"exact key", "3;x;x;x;x;x;x;" + radeon + ";x;x;x;x;x;x;", 1, 0},
        {"card name", "1;0;NVIDIA GeForce FX 5200;10de;0322;1;other;", 0, 1},
        {"remembered number", "1;2;Unknown Card;1;1;1;1;", 0, 2},
        {"remembered number outside", "1;5;Unknown Card;1;1;1;1;", 0, -1},
        {"number past the count", one, 7, -1},
        {"not a list", "x;" + one, 0, -1},
        {"empty list", "0;", 0, -1},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.label);
        cVXPropertySetString global;
        global.SetValue(tKey("activeDeviceNum"), AnySint32(l.active));
        global.SetValue(tKey("activeDeviceList"), AnyString(l.list.c_str()));
        mManager->LookupOldDeviceNum(global);
        // OldDeviceFound tells that a number and a list were stored, not that a card matched, so
        // it is true even in the rows that expect -1. Below, a number without a list leaves it
        // false.
        EXPECT_TRUE(mManager->OldDeviceFound());
        EXPECT_EQ(mManager->GetOldDeviceNum(), l.expected);
    }
    cVXPropertySetString onlyNumber;
    onlyNumber.SetValue(tKey("activeDeviceNum"), AnySint32(0));
    mManager->LookupOldDeviceNum(onlyNumber);
    EXPECT_FALSE(mManager->OldDeviceFound());
    EXPECT_EQ(mManager->GetOldDeviceNum(), -1);
}

// Works on the Radeon, where the rules chose Shadows 2. The steps build on each other: the setting
// 1 made here is what the later reads and copies expect.
TEST_F(ConfigurationManager, OptionsOfTheStartupDevice) {
    mManager->Run();
    mManager->SetStartupDeviceNum(0);
    int setting = -1;
    mManager->GetOption("Shadows", setting);
    EXPECT_EQ(setting, 2);

    // A setting the option does not have changes nothing.
    mManager->SetOption("Shadows", 3);
    AnyUint32 chosen(77);
    EXPECT_FALSE(Global("optionShadows", chosen));
    mManager->GetOption("Shadows", setting);
    EXPECT_EQ(setting, 2);

    // Setting an option stores the choice under "option" plus its name and also writes the
    // properties of the new setting to the global set: setting 1 brings a shadowMapSize of 512.
    // The default stays at the script's 2.
    mManager->SetOption("Shadows", 1);
    ASSERT_TRUE(Global("optionShadows", chosen));
    EXPECT_EQ(chosen.Get(), 1u);
    AnyUint32 size(0);
    ASSERT_TRUE(Global("shadowMapSize", size));
    EXPECT_EQ(size.Get(), 512u);
    mManager->GetOption("Shadows", setting);
    EXPECT_EQ(setting, 1);
    mManager->GetOptionDefault("Shadows", setting);
    EXPECT_EQ(setting, 2);
    // An unknown name does not leave the variable as it was. It is set to 0, which a caller cannot
    // tell from a real setting 0.
    setting = 5;
    mManager->GetOption("shadows", setting);
    EXPECT_EQ(setting, 0) << "names are exact";

    // Properties come from the current setting only.
    AnyUint32 property(0);
    EXPECT_TRUE(mManager->GetOptionProperty("Shadows", "shadowMapSize", &property));
    EXPECT_EQ(property.Get(), 512u);
    AnyFloat32 fade(0.0f);
    // shadowFade is not among the properties of the current setting, and a name without an option
    // fails in the same way, with false.
    EXPECT_FALSE(mManager->GetOptionProperty("Shadows", "shadowFade", &fade));
    EXPECT_FALSE(mManager->GetOptionProperty("Nothing", "shadowMapSize", &property));

    // Default properties go to the global set without the device properties.
    mManager->CopyDefaultOptionProperties(0);
    ASSERT_TRUE(Global("shadowMapSize", size));
    EXPECT_EQ(size.Get(), 1024u);
    AnyUint32 code(5);
    EXPECT_FALSE(Global("configParserErrorCode", code));
    mManager->CopyCurrentOptionProperties(0);
    ASSERT_TRUE(Global("shadowMapSize", size));
    EXPECT_EQ(size.Get(), 512u);
    EXPECT_TRUE(Global("configParserErrorCode", code));

    // A startup device outside the table is addressed by nothing.
    mManager->SetStartupDeviceNum(3);
    mManager->SetOption("Shadows", 0);
    mManager->GetOption("Shadows", setting);
    EXPECT_EQ(setting, 0);
    ASSERT_TRUE(Global("optionShadows", chosen));
    EXPECT_EQ(chosen.Get(), 1u);
}

// The count of "Problem parsing config file" lines without a device number.
size_t Plain(const std::string& logged) {
    const std::string line = "ConfigurationManager|Problem parsing config file";
    size_t count = 0;
    // Each hit is tested by the four characters after it: " for" marks the line that names a
    // device, which is not counted. The search resumes one character further on, so the loop ends
    // at npos.
    for (size_t at = logged.find(line); at != std::string::npos; at = logged.find(line, at + 1)) {
        count += logged.compare(at + line.size(), 4, " for") != 0 ? 1 : 0;
    }
    return count;
}

// Each device logs two lines for a broken script, one with its number and one without, so three
// devices give three plain lines. The log service runs only around Run, so that just the manager's
// own messages are captured.
TEST_F(ConfigurationManager, ScriptErrorsAreLoggedAndMakeTheDeviceInvalid) {
    cKJAutoRefCount<vx::testing::CaptureStream> capture(new vx::testing::CaptureStream());
    cKJAutoRefCount<nVXLog::cService> log = vx::testing::CapturingLog(capture);
    ASSERT_TRUE(mFramework.AddSystemService(log));
    log->SetServiceRunning(true);
    KJ::ResetServiceCaches();

    // The first line sets the error code 0, which would make a device valid if the unknown command
    // on the second line did not stop the script.
    WriteRules("uintProp configParserErrorCode 0\nnoSuchCommand\n");
    mManager->Run();
    log->SetServiceRunning(false);
    mFramework.RemoveSystemService(log);
    KJ::ResetServiceCaches();

    const std::string& logged = capture->mText;
    for (int device = 0; device < 3; ++device) {
        SCOPED_TRACE(device);
        EXPECT_NE(logged.find("ConfigurationManager|Problem parsing config file for device num: " +
                              std::to_string(device) + ", "),
                  std::string::npos)
            << logged;
    }
    EXPECT_EQ(Plain(logged), 3u) << logged;
    // A script that stopped at an error does not count as run through, whatever code it set before.
    EXPECT_FALSE(mManager->IsValidDevice(0));

    // Clears the captured text so that the count starts again, then uses a script that fails
    // before any error code is set. There is then no code to pass on, and none is found on the
    // Radeon.
    capture->mText.clear();
    WriteRules("noSuchCommand\n");
    ASSERT_TRUE(mFramework.AddSystemService(log));
    log->SetServiceRunning(true);
    KJ::ResetServiceCaches();
    mManager->Run();
    log->SetServiceRunning(false);
    mFramework.RemoveSystemService(log);
    KJ::ResetServiceCaches();
    EXPECT_FALSE(mManager->IsValidDevice(0));
    EXPECT_EQ(Plain(capture->mText), 3u);
    AnyUint32 code(5);
    EXPECT_FALSE(mRadeon->AsIDeviceEnum()->DevicePropertySet()->Value(tKey("configParserErrorCode"), &code));
}

// The two Twin options are handled differently by the calls. GetOption and SetOption go on to the
// second one, which has settings, so choosing 1 writes twin = 11 to the global set.
// GetOptionProperty stops at the first one, finds no setting there and answers false.
TEST_F(ConfigurationManager, OptionsOfTheSameName) {
    WriteRules("option Twin\nend\noption Twin\nsetting 0\nuintProp twin 10\nsetting 1\nuintProp twin 11\nend\n"
               "setOption Twin 1\nuintProp configParserErrorCode 0\n");
    mManager->Run();
    int setting = -1;
    mManager->GetOption("Twin", setting);
    EXPECT_EQ(setting, 0) << "the option without settings is passed over";
    mManager->SetOption("Twin", 1);
    mManager->GetOption("Twin", setting);
    EXPECT_EQ(setting, 1);
    AnyUint32 value(0);
    EXPECT_FALSE(mManager->GetOptionProperty("Twin", "twin", &value)) << "the first option has no setting 1";
    ASSERT_TRUE(Global("twin", value));
    EXPECT_EQ(value.Get(), 11u);
}

// A default is written only when the set has the key; otherwise the caller's value is left as it
// was. This holds with no set at all, with an unknown key and after the set is taken away with
// null.
TEST_F(ConfigurationManager, PropertyDefaults) {
    AnyUint32 value(3);
    mManager->GetPropertyDefault("size", value);
    EXPECT_EQ(value.Get(), 3u);
    cKJAutoRefCount<cVXPropertySetString> defaults(new cVXPropertySetString());
    defaults->SetValue(tKey("size"), AnyUint32(8));
    mManager->SetAllPropertyDefaults(defaults);
    // Giving the set that is already in place must not lose it; the next read still finds size 8.
    mManager->SetAllPropertyDefaults(defaults);
    mManager->GetPropertyDefault("size", value);
    EXPECT_EQ(value.Get(), 8u);
    value.Set(4);
    mManager->GetPropertyDefault("other", value);
    EXPECT_EQ(value.Get(), 4u);
    mManager->SetAllPropertyDefaults(nullptr);
    mManager->GetPropertyDefault("size", value);
    EXPECT_EQ(value.Get(), 4u);
}

// Splits at "\r\n" and drops the separators. An empty line in the middle is kept, so "a\r\n\r\nb"
// gives three entries, but a closing "\r\n" adds no empty entry at the end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Places one global property of each type, runs the rules, changes an option and writes the log
// again, then compares the text line by line.
TEST_F(ConfigurationManager, LogOfARun) {
    Global().SetValue(tKey("aBool"), AnyBoolean(true));
    Global().SetValue(tKey("aSint"), AnySint32(-3));
    // Larger than a signed 32-bit number can hold, so a value printed as signed would show up as
    // negative.
    Global().SetValue(tKey("aUint"), AnyUint32(4000000000u));
    Global().SetValue(tKey("aFloat"), AnyFloat32(0.5f));
    Global().SetValue(tKey("aString"), AnyString("two words"));
    Global().SetValue(tKey("aSet"), AnyStringSet());
    // The folder is made before Run, because Run writes a log by itself when no switch prevents
    // it.
    std::filesystem::create_directories(LogFolder());
    mManager->Run();
    mManager->SetStartupDeviceNum(0);
    mManager->SetOption("Shadows", 1);
    mManager->LogToFile();

    const std::string path = mManager->LogPath();
    ASSERT_EQ(path, LogFolder() + cQVConfigurationManager::LogFileName(State(0).mTexts[4]));
    const std::string text = ReadAll(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = Lines(text);
    // Only the beginning is compared, since what follows changes with the time of the run.
    EXPECT_EQ(lines[0].rfind("Log generated on ", 0), 0u);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Graphics rules for device 0: RADEON 9600");
    EXPECT_EQ(lines[4], "Graphics rules for device 2: Intel(R) 82865G Graphics Controller");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Global properties");
    EXPECT_EQ(lines[7], "-----------------");
    // The type is padded to ten characters and followed by a space: "boolProp" gets three spaces
    // and "stringProp" one. The search for " a" therefore gives index 10 in every line. The option
    // lines further down are not padded.
    for (const char* line : {"boolProp   aBool true", "sintProp   aSint -3", "uintProp   aUint 4000000000",
                             "floatProp  aFloat 0.5", "stringProp aString two words"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(Has(lines, line));
        EXPECT_EQ(std::string(line).find(" a"), 10u) << "the key starts in column 12";
    }
    // A string set is not among the types written, so its property is left out without leaving a
    // trace in the file.
    EXPECT_EQ(text.find("aSet"), std::string::npos);
    // Each heading is underlined with as many dashes as it has letters. Shadows shows 1 beside the
    // default 2, because the option was changed after the run.
    for (const char* line : {"Device 0", "--------", "Options", "-------", "uintProp Shadows 1 #default: 2",
                             "uintProp TextureQuality 2 #default: 2", "Option properties", "Device properties",
                             "uintProp   configParserErrorCode 0", "Device 2"}) {
        SCOPED_TRACE(line);
        EXPECT_TRUE(Has(lines, line));
    }

    // A second run replaces the file.
    ASSERT_TRUE(WriteAll(path, text + text + "stale tail\r\n"));
    mManager->Run();
    const std::string again = ReadAll(path);
    EXPECT_EQ(again.find("stale tail"), std::string::npos);
    EXPECT_LT(again.size(), text.size() + 200);
}

// The log is stopped by writeLog with the value off, in capitals too, and by the presence of
// cardConfig. Another value of writeLog, such as yes, does not stop it.
TEST_F(ConfigurationManager, SwitchesThatStopTheLog) {
    const struct Case {
        const char* label;
        const char* argument;
        bool written;
    } cases[] = {
        {"no switch", nullptr, true},
        {"writeLog off", "-writeLog:OFF", false},
        {"writeLog other", "-writeLog:yes", true},
        {"cardConfig", "-cardConfig:2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(LogFolder());
        std::filesystem::create_directories(LogFolder());
        cKJCmdLine& line = mFramework.mCommandLine;
        // Erases the switches of the case before but keeps argument 0, the program name.
        while (line.argc() > 1) {
            line.EraseArgument(1);
        }
        if (c.argument != nullptr) {
            AddSwitch(c.argument);
        }
        mManager->Run();
        EXPECT_EQ(std::filesystem::is_empty(LogFolder()), !c.written);
    }
}

TEST_F(ConfigurationManager, UnwritableLogFolderWritesNothing) {
    std::filesystem::remove_all(LogFolder());
    const std::string folder = LogFolder();
    // Without its closing separator the path names the folder itself. A plain file of that name
    // then stands where the folder should be, so no log can be opened below it. Run still has to
    // finish with all three devices.
    const std::string asFile = folder.substr(0, folder.size() - 1);
    ASSERT_TRUE(WriteAll(asFile, "not a folder"));
    mManager->Run();
    EXPECT_EQ(ReadAll(asFile), "not a folder");
    EXPECT_EQ(mManager->Devices().size(), 3u);
}

// Dots and both kinds of slash each become one underscore, so "../up" turns into "___up" and the
// result cannot name another folder. A hyphen is kept, and an empty name leaves just the fixed
// ending.
TEST_F(ConfigurationManager, ComputerNameStaysInTheLogFolder) {
    const struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"plain-host", "plain-host-config-log.txt"},
        {"../up", "___up-config-log.txt"},
        {"a/b\\c", "a_b_c-config-log.txt"},
        {"..", "__-config-log.txt"},
        {"", "-config-log.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cQVConfigurationManager::LogFileName(c.name), c.file);
    }
    std::filesystem::create_directories(LogFolder());
    mManager->Run();
    // The name is changed after Run and before LogToFile, so the path shows that the file name is
    // made anew from the state on each write and passes through the same replacement.
    const_cast<cQVConfigParserState&>(State(0)).mTexts[4].FromChar("../escaped");
    mManager->LogToFile();
    EXPECT_EQ(std::string(mManager->LogPath()), LogFolder() + "___escaped-config-log.txt");
    EXPECT_FALSE(ReadAll(LogFolder() + "___escaped-config-log.txt").empty());
}

// The three strings are results that GetFtpInfo fills in. It needs a log already written and
// either the uploadLog switch or the testing cheats; configLog may then change the target or turn
// the upload off.
TEST_F(ConfigurationManager, UploadTarget) {
    cKJString host("h");
    cKJString directory("d");
    cKJString file("f");
    AddSwitch("-uploadLog:on");
    EXPECT_FALSE(mManager->GetFtpInfo(host, directory, file)) << "no log yet";
    std::filesystem::create_directories(LogFolder());
    EXPECT_EQ(host, "");
    mManager->Run();
    const std::string path = mManager->LogPath();
    ASSERT_FALSE(path.empty());

    // The value of configLog is split at its first slash: "myhost/upload/dir/" gives the host
    // "myhost" and the folder "upload/dir/". Without a slash the default folder stays, and ON
    // keeps both defaults. Off answers false and leaves the strings untouched, which is why that
    // row expects the h, d and f set before the call.
    const struct Case {
        const char* label;
        const char* configLog;
        bool result;
        const char* host;
        const char* directory;
        const char* file;
    } cases[] = {
        {"defaults", nullptr, true, "configs.invalid", "pub/incoming/configs/", path.c_str()},
        {"host and folder", "-configLog:myhost/upload/dir/", true, "myhost", "upload/dir/", path.c_str()},
        {"host only", "-configLog:myhost", true, "myhost", "pub/incoming/configs/", path.c_str()},
        {"on", "-configLog:ON", true, "configs.invalid", "pub/incoming/configs/", path.c_str()},
        {"off", "-configLog:Off", false, "h", "d", "f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cKJCmdLine& line = mFramework.mCommandLine;
        // Index 0 is the program name and 1 the uploadLog switch. Only the configLog switch of the
        // case before, at index 2, is removed.
        while (line.argc() > 2) {
            line.EraseArgument(2);
        }
        if (c.configLog != nullptr) {
            AddSwitch(c.configLog);
        }
        host.FromChar("h");
        directory.FromChar("d");
        file.FromChar("f");
        EXPECT_EQ(mManager->GetFtpInfo(host, directory, file), c.result);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(file, c.file);
    }

    // Without the switch the testing cheats ask for the upload.
    cKJCmdLine& line = mFramework.mCommandLine;
    while (line.argc() > 1) {
        line.EraseArgument(1);
    }
    EXPECT_FALSE(mManager->GetFtpInfo(host, directory, file));
    // Unlike the case with configLog off, a refusal for want of the switch empties the host, which
    // still held "h" from the last row.
    EXPECT_EQ(host, "");
    Global().SetValue(tKey("testingCheatsEnabled"), AnyBoolean(true));
    EXPECT_TRUE(mManager->GetFtpInfo(host, directory, file));
    EXPECT_EQ(host, "configs.invalid");
}

// The real device of the emulation on Mesa's llvmpipe, alone.
class ConfigurationManagerOnLlvmpipe : public RulesFixture {};

// The test device brings its own framework, so the application and the properties are registered
// there rather than in the fixture's, and the caches are emptied around the change of framework.
TEST_F(ConfigurationManagerOnLlvmpipe, OneValidDeviceAndItsLog) {
    vx::testing::TestDevice::Options options;
    options.record = false;
    vx::testing::TestDevice device(options);
    ASSERT_TRUE(device.Ok()) << device.Error();
    device.Framework().SetApplication(mApp.get());
    QV::ResetServiceCaches();
    cKJAutoRefCount<cVXPropertyManager> properties(new cVXPropertyManager());
    ASSERT_TRUE(device.Framework().AddSystemService(properties));
    // The device's graphic system shows the device alone.
    void* service = nullptr;
    ASSERT_TRUE(device.Framework().GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                                    cIVXSystemService::kIID, &service));
    static_cast<cIVXSystemService*>(service)->Release();
    // The lookup returns a void pointer to the interface that was asked for, so it is first cast
    // back to exactly that type. Only then can dynamic_cast reach the derived graphic system, or
    // give null if it is another class.
    auto* system = dynamic_cast<vx::testing::FakeEnumGraphicSystem*>(static_cast<cIVXSystemService*>(service));
    ASSERT_NE(system, nullptr);
    system->devices = {&device};

    cKJString folder;
    QV::Dir(cQVConfigurationManager::kLogDirID, &folder, true, false);
    std::filesystem::remove_all(std::string(folder));
    std::filesystem::create_directories(std::string(folder));
    auto* manager = new cQVConfigurationManager();
    manager->AddRef();
    manager->Run();
    // The results are copied while the manager still exists. They are checked after everything has
    // been removed again, so a failed expectation does not change the order of cleaning up.
    const size_t count = manager->Devices().size();
    const bool valid = manager->IsValidDevice(0);
    const std::string path = manager->LogPath();
    manager->Shutdown();
    manager->Release();
    system->devices.clear();
    device.Framework().RemoveSystemService(properties);
    device.Framework().SetApplication(nullptr);
    QV::ResetServiceCaches();

    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(valid);
    EXPECT_EQ(path.rfind(std::string(folder), 0), 0u) << path;
    EXPECT_NE(ReadAll(path).find("Device 0\r\n"), std::string::npos);
}

// The three cards on the real graphic system: three adapters of MultiAdapterDirect3D, each carrying one
// card, with the sample rules refusing drivers before 6.14.10.5000.
void RunsTheRulesForEveryAdapter() {
    namespace rg = nQVConfigRealGraphics;
    rg::Program program = rg::StartProgram({rg::kRadeon9600, rg::kGeForceFX5200, rg::kIntel865G});
    program.WriteRules(rg::kRefuseOldDrivers);
    auto* manager = new cQVConfigurationManager();
    manager->AddRef();
    RG_REQUIRE(manager->Init());
    manager->Run();
    RG_REQUIRE(manager->Devices().size() == 3u);
    const struct Case {
        const char* key;
        bool valid;
    } cases[] = {
        {"0;RADEON 9600;1002;4150;6458;", true},
        {"1;NVIDIA GeForce FX 5200;10de;0322;5673;", true},
        {"2;Intel(R) 82865G Graphics Controller;8086;2572;4300;", false},
    };
    for (int32_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const std::string label = c.key;
        const cQVConfigParserState& state = *manager->Devices()[static_cast<size_t>(i)];
        rg::Check(std::string(state.GetKey()).rfind(c.key, 0) == 0, label + ": key " + state.GetKey().ToChar());
        rg::Check(state.mDevice == program.system->Device(i), label + ": in device order");
        rg::CheckEqual(manager->IsValidDevice(i), c.valid, label + ": valid");
        cIVXPropertySetString& own = *program.system->Device(i)->AsIDeviceEnum()->DevicePropertySet();
        AnyUint32 code(7);
        rg::CheckEqual(own.Value(tKey("configParserErrorCode"), &code), c.valid,
                       label + ": the device properties reach the device");
        AnyBoolean oldDriver(false);
        rg::Check(!own.Value(tKey("oldDriver"), &oldDriver), label + ": no old-driver mark on the device");
        AnyUint32 shadows(9);
        rg::CheckEqual(state.mOptionProperties.Value(tKey("optionShadows"), &shadows), c.valid,
                       label + ": settings turned into properties");
    }

    // Device 1 remembered, with the keys of all three.
    manager->SaveOldDevice(*program.system->Device(1));
    AnySint32 number(-5);
    RG_CHECK(program.Global("activeDeviceNum", number));
    RG_CHECK_EQ(number.Get(), 1);
    AnyBoolean software(false);
    RG_CHECK(program.Global("activeDeviceUseSoftwareRasterizer", software));
    AnyString list;
    RG_CHECK(program.Global("activeDeviceList", list));
    std::string expected = "3;";
    for (const auto& state : manager->Devices()) {
        expected += std::string(state->GetKey()) + ";";
    }
    RG_CHECK_EQ(std::string(list.String().ToChar()), expected);
    const uint32_t chosen = manager->Devices()[1]->GetOptionSetting("Shadows");
    // Picks a setting other than the script's from the three that Shadows has: 1 becomes 2 and 2
    // becomes 0. Had both been equal, the later check could not tell a remembered setting from a
    // chosen one.
    const uint32_t remembered = (chosen + 1) % 3;
    program.properties->SetValue(tKey("optionShadows"), AnyUint32(remembered));

    // The adapters enumerated in another order, as new hardware: the card is found by name at its new
    // number, with its remembered setting.
    program.system->Shutdown();
    rg::PutCards(*program.direct3D, {rg::kGeForceFX5200, rg::kRadeon9600, rg::kIntel865G});
    ++program.direct3D->generation;
    RG_REQUIRE(program.system->Init());
    manager->Run();
    RG_REQUIRE(manager->Devices().size() == 3u);
    RG_CHECK(std::string(manager->Devices()[0]->GetKey()).rfind("0;NVIDIA GeForce FX 5200;", 0) == 0);
    RG_CHECK(manager->OldDeviceFound());
    RG_CHECK_EQ(manager->GetOldDeviceNum(), 0L);
    RG_CHECK_EQ(manager->Devices()[0]->GetOptionSetting("Shadows"), remembered);
    // A changed software-rasterizer flag drops the remembered settings.
    program.properties->SetValue(tKey("activeDeviceUseSoftwareRasterizer"), AnyBoolean(!software.Get()));
    manager->Run();
    RG_CHECK_EQ(manager->GetOldDeviceNum(), 0L);
    RG_CHECK_EQ(manager->Devices()[0]->GetOptionSetting("Shadows"), chosen);
    // Nothing remembered.
    program.ReplaceProperties();
    RG_REQUIRE(manager->Init());
    manager->Run();
    RG_CHECK_EQ(manager->GetOldDeviceNum(), -1L);
    manager->Shutdown();
    manager->Release();
}

TEST(ConfigurationManagerOnTheGraphicSystem, ThreeAdaptersWithTheirCards) {
    nQVConfigRealGraphics::InFreshProgram(RunsTheRulesForEveryAdapter);
}

} // namespace
