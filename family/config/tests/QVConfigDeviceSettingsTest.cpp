/*
 * Checks how the configuration device settings choose a graphics device, set it up in a window or
 * full screen, publish the resulting mode and react to a changed device list. A test function
 * starts a Program, makes a manager that counts its runs, and drives a settings object that notes
 * each set-up attempt before passing it to the inherited set-up code. PickStartingDevice ties them
 * together: it runs the manager once, tries devices through SetupDevice until one succeeds, and
 * has the manager copy the option properties of that device. Expectations are then read from the
 * recorded calls, the manager's counters and the state of the graphic system. Properties, rules
 * and the command line belong to the program and outlive a single case, so the table loops reset
 * what they use before each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QVConfigRealGraphicsSupport.h"
#include "event/VXConnectionManager.h"
#include "family/config/QVConfigDeviceSettings.h"
#include "family/config/QVConfigStats.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "shell/KRNGameDisplay.h"
#include "testing/VXGraphicsStandIns.h"

// The device settings over the real graphic system (see QVConfigRealGraphicsSupport.h): every test body runs
// in a fresh copy of the program.
namespace {

using namespace nQVConfigRealGraphics;
using tKey = ibasic_string<char>;

// A manager that counts its runs and records the devices whose current option properties it hands over.
class WatchedManager : public cQVConfigurationManager {
public:
    // The count covers runs started by a pick as well as runs started by a device list
    // notification, which is how the tests tell that the wire works.
    void Run() override {
        ++runs;
        cQVConfigurationManager::Run();
    }
    // Notes the device number before forwarding. A successful pick adds one entry, for the device
    // that was set up, and a pick that finds no device adds none.
    void CopyCurrentOptionProperties(long device) const override {
        copied.push_back(device);
        cQVConfigurationManager::CopyCurrentOptionProperties(device);
    }
    int runs = 0;
    // Mutable because the const override above appends to it.
    mutable std::vector<long> copied;
};

// One SetupDevice call: the device's number and whether it was preferred.
struct SetupCall {
    // The number Program::IndexOf gives for the device, comparable with the numbers used in -dev
    // and in the rules.
    int32_t device;
    bool preferred;
    bool operator==(const SetupCall&) const = default;
};

// Turns the calls into text so that order, device and preference are compared in one check. {{1,
// true}, {0, false}} becomes "1p 0 ", with a space after the last entry too, and no calls give an
// empty string.
std::string Describe(const std::vector<SetupCall>& calls) {
    std::string text;
    for (const SetupCall& call : calls) {
        text += std::to_string(call.device) + (call.preferred ? "p " : " ");
    }
    return text;
}

// The application's settings as the tests need them: every SetupDevice call is recorded; a refused device
// fails, the others are set up at the test's size in a window or full screen, as the application's own
// settings do it.
class RecordingSettings : public cQVConfigDeviceSettings {
public:
    explicit RecordingSettings(const Program& program) : mProgram(program) {}

    // Stands between the picking code and the real set-up. The attempt is recorded before the
    // refusal is considered, so a refused device still shows up in calls, and the false result
    // sends the pick on to its next candidate.
    bool SetupDevice(cIQVConfigurationManager*, nVXGraphic4::cIDevice* device, bool preferred) override {
        const int32_t index = mProgram.IndexOf(device);
        calls.push_back({index, preferred});
        if (refused.count(index) != 0) {
            return false;
        }
        // The two set-up helpers receive only the device, so the size and refresh rate have to be
        // in these inherited members before either is called.
        mWidth = width;
        mHeight = height;
        mRefreshRate = refreshRate;
        return fullscreen ? SetupDeviceAsFullscreen(device) : SetupDeviceAsWindowed(device);
    }

    std::vector<SetupCall> calls;
    // Devices that fail inside SetupDevice. A device refused by the rules never gets that far and
    // leaves no entry in calls.
    std::set<int32_t> refused;
    uint32_t width = 800;
    uint32_t height = 600;
    uint32_t refreshRate = 0;
    bool fullscreen = false;

private:
    // Held by reference, so the Program has to outlive the settings.
    const Program& mProgram;
};

// Returns an initialised manager with one reference taken for the caller, who gives it up through
// DropManager.
WatchedManager* MakeManager() {
    auto* manager = new WatchedManager();
    manager->AddRef();
    RG_REQUIRE(manager->Init());
    return manager;
}

// Shuts down while the reference is still held, because Release may destroy the object. The
// pointer must not be used afterwards.
void DropManager(WatchedManager* manager) {
    manager->Shutdown();
    manager->Release();
}

// The rules, with the listed device numbers refused.
std::string RefusingRules(const std::set<int32_t>& invalid) {
    // Adds one block per number: {1} yields a test for $deviceNumber = 1 that sets
    // configParserErrorCode to 1. An empty set yields an empty string, so no device is refused.
    std::string extra;
    for (int32_t device : invalid) {
        extra += "if ($deviceNumber = " + std::to_string(device) +
                 ")\n    uintProp configParserErrorCode 1\nendif\n";
    }
    return extra;
}

// Leaves the given switch as the sole argument after entry 0, or no argument at all for null.
// Without the clearing, a -dev value from an earlier case would still be on the line.
void SetDeviceSwitch(const Program& program, const char* argument) {
    cKJCmdLine& line = program.framework->commandLine;
    // Erasing entry 1 moves the later ones down, so the same index is removed until only entry 0
    // remains.
    while (line.argc() > 1) {
        line.EraseArgument(1);
    }
    if (argument != nullptr) {
        program.AddSwitch(argument);
    }
}

// A 32-bit format with no alpha bits and 8 bits each for red, green and blue. The tests compare
// the returned pointer itself with the format a device reports.
nVXGraphic4::cIPixelFormat* Argb32() {
    return nKJGraphic4::PixelFormatsManager()->PixelFormatARGB(32, 0, 8, 8, 8);
}

// Runs the table against two adapters. The order is the -dev device, then the remembered one, both
// as preferred, then the rest from 0 upward as not preferred, with no device tried twice. For
// "-dev:5" with device 1 remembered and refused, 5 is out of range, 1 is tried and fails, and the
// scan takes 0 without returning to 1, giving "1p 0 ".
void PicksTheDeviceInOrder() {
    Program program = StartProgram({kRadeon9600, kGeForceFX5200});
    const struct Case {
        const char* label;
        const char* deviceSwitch;
        // -1 means that no earlier device is saved for the case.
        int32_t remembered;
        // Numbers the rules turn down, which keeps them from reaching SetupDevice; the numbers in
        // refused do reach it and fail there.
        std::set<int32_t> invalid;
        std::set<int32_t> refused;
        bool picked;
        std::vector<SetupCall> calls;
        std::vector<long> copied;
    } cases[] = {
        {"the dev device first", "-dev:1", -1, {}, {}, true, {{1, true}}, {1}},
        {"dev past the devices: the remembered one, then the others from 0",
         "-dev:5",
         1,
         {},
         {1},
         true,
         {{1, true}, {0, false}},
         {0}},
        {"dev past the devices, nothing remembered: from 0 upward",
         "-dev:5",
         -1,
         {},
         {0},
         true,
         {{0, false}, {1, false}},
         {1}},
        {"the remembered device equal to dev is tried once",
         "-dev:1",
         1,
         {},
         {1},
         true,
         {{1, true}, {0, false}},
         {0}},
        {"a failed dev device is skipped in the scan",
         "-dev:0",
         -1,
         {},
         {0},
         true,
         {{0, true}, {1, false}},
         {1}},
        {"a dev device the rules refuse is not set up", "-dev:1", -1, {1}, {}, true, {{0, false}}, {0}},
        {"the remembered device without dev", nullptr, 1, {}, {}, true, {{1, true}}, {1}},
        {"a dev value that is no number is ignored", "-dev:one", -1, {}, {}, true, {{0, false}}, {0}},
        {"a negative dev value is ignored", "-dev:-1", 0, {}, {0}, true, {{0, true}, {1, false}}, {1}},
        {"no valid device", "-dev:0", 1, {0, 1}, {}, false, {}, {}},
        {"no device can be set up", nullptr, -1, {}, {0, 1}, false, {{0, false}, {1, false}}, {}},
    };
    for (const Case& c : cases) {
        const std::string label = c.label;
        program.ReplaceProperties();
        program.WriteRules(RefusingRules(c.invalid));
        SetDeviceSwitch(program, c.deviceSwitch);
        // A separate manager saves the device and is dropped before the pick, as if left by an
        // earlier session. The manager under test therefore has to find the choice outside itself,
        // and its own run count still starts at 0.
        if (c.remembered >= 0) {
            WatchedManager* earlier = MakeManager();
            earlier->Run();
            earlier->SaveOldDevice(*program.system->Device(c.remembered));
            DropManager(earlier);
        }
        WatchedManager* manager = MakeManager();
        {
            // The inner block destroys the settings, and with them their wire to the graphic
            // system, before the manager they hold is dropped.
            RecordingSettings settings(program);
            settings.refused = c.refused;
            CheckEqual(settings.PickStartingDevice(manager), c.picked, label + ": picked");
            CheckEqual(Describe(settings.calls), Describe(c.calls), label + ": set-ups");
            CheckEqual(manager->copied.size(), c.copied.size(), label + ": copies");
            // The first elements are read only when both lists have one and their sizes agree; a
            // differing size is already reported by the check above.
            if (!c.copied.empty() && manager->copied.size() == c.copied.size()) {
                CheckEqual(manager->copied[0], c.copied[0], label + ": copied device");
                CheckEqual(program.system->CurrentDeviceNum(), static_cast<int32_t>(c.copied[0]),
                           label + ": the chosen device is current");
                Check(program.system->Device(static_cast<int32_t>(c.copied[0]))->IsOperational(),
                      label + ": the chosen device works");
            }
            // One run serves the whole pick, however many devices are tried and even when none can
            // be used.
            CheckEqual(manager->runs, 1, label + ": runs");
            CheckEqual(settings.Manager(), static_cast<cIQVConfigurationManager*>(manager), label + ": held");
        }
        DropManager(manager);
    }
    // Nothing but the settings' own wire was ever left behind.
    RG_CHECK_EQ(program.system->ConnectionManager()->NumOutputConnections(
                    program.system, nVXGraphic4::nEvents::kDevicesChanged.id),
                0u);
}

TEST(ConfigDeviceSettings, PicksTheCommandLineDeviceThenTheRememberedThenTheOthers) {
    InFreshProgram(PicksTheDeviceInOrder);
}

// Windowed at 800 x 600 on the real adapter: the device, the published mode, the display preferences, the
// summary of the chosen settings, and the flags and antialiasing the global properties ask for.
void SetsUpAWindowAndItsDisplayMode() {
    Program program = StartProgram({});
    WatchedManager* manager = MakeManager();
    RecordingSettings settings(program);
    RG_REQUIRE(settings.PickStartingDevice(manager));
    // Device 0 was reached by the scan, not as a preferred device, so there is no "p"; the space
    // comes from Describe.
    RG_CHECK_EQ(Describe(settings.calls), std::string("0 "));
    nVXGraphic4::cIDevice* device = program.system->Device(0);
    RG_CHECK(device->IsOperational());
    RG_CHECK(!device->IsFullscreen());
    const nKJGraphic4::tBackbufferInfo backbuffer = nKJGraphic4::CurrentDeviceBackbufferInfo();
    RG_CHECK_EQ(backbuffer.width, 800);
    RG_CHECK_EQ(backbuffer.height, 600);
    RG_CHECK(backbuffer.format == Argb32());
    AnyString mode;
    RG_CHECK(program.Global("activeDeviceDisplayMode", mode));
    // The text starts with width and height and ends with the refresh rate, which is 0 here
    // because the settings ask for none.
    RG_CHECK_EQ(std::string(mode.String().ToChar()), std::string("800x600x0x0"));
    GameDisplay::GameDisplayInfo preferences{};
    GameDisplay::GetPreferences(&preferences, nullptr);
    RG_CHECK_EQ(preferences.width, 800);
    RG_CHECK_EQ(preferences.height, 600);
    RG_CHECK_EQ(preferences.refreshRate, 0);

    cQVConfigStats stats;
    cKJString summary;
    stats.ReportSettings(summary);
    const std::string text = summary.ToChar();
    RG_CHECK_EQ(text.substr(0, 5), std::string("AA:0,"));
    // The summary has to end with a slash and the capability value in units of 2^20: 268435456
    // shifted right by 20 gives "/256".
    const std::string memory = "/" + std::to_string(device->AsIDeviceEnum()->IntCap(0) >> 20);
    // The length is tested first because the subtraction is unsigned and would wrap around for a
    // text shorter than the suffix.
    RG_CHECK(text.size() > memory.size() &&
             text.compare(text.size() - memory.size(), memory.size(), memory) == 0);
    // Guarantees that the shifted number above is at least 1, so the suffix check does not merely
    // match "/0".
    RG_CHECK(device->AsIDeviceEnum()->IntCap(0) >= 1u << 20);

    // A zero size sets nothing up and leaves the canvas as it was.
    nVXGraphic4::cDisplayMode window{800, 600, 0.0f, 0,
                                     nKJGraphic4::PixelFormatsManager()->PixelFormatUnknown()};
    // Taken before the failing calls, so that the canvas size can be compared once both have been
    // refused.
    const cKJRect client = program.canvas->ScreenSpaceClientRect();
    // One dimension is zero at a time, so each has to be refused on its own.
    for (nVXGraphic4::cDisplayMode empty : {nVXGraphic4::cDisplayMode{0, 600, 0.0f, 0, window.format},
                                            nVXGraphic4::cDisplayMode{800, 0, 0.0f, 0, window.format}}) {
        RG_CHECK(!cQVConfigDeviceSettings::SetDisplayMode(device, empty, Argb32(), false));
    }
    RG_CHECK_EQ(program.canvas->ScreenSpaceClientRect().Width(), client.Width());
    RG_CHECK_EQ(program.canvas->ScreenSpaceClientRect().Height(), client.Height());
    // A device the graphic system does not list.
    vx::testing::StandInDevice stranger;
    RG_CHECK(!cQVConfigDeviceSettings::SetDisplayMode(&stranger, window, Argb32(), false));
    // The refusal comes before the device is touched: not one call reached it.
    RG_CHECK(stranger.calls.empty());

    // The set-up parameters the global properties ask for, over flags that had the copy swap effect (0x40)
    // and flushing (0x20) on.
    const struct Case {
        const char* label;
        // When false, deviceVsynch is not set at all, and the expected flags are then the same as
        // for an explicit true.
        bool setVsync;
        bool vsync;
        // -1 leaves the property absent. The signed 64-bit type keeps that marker apart from every
        // value an unsigned 32-bit property can hold.
        int64_t support;
        int64_t quality;
        // Antialiasing is on when support is 1 or absent and quality is above 0. The level is then
        // the quality less one, with quality capped at 16: quality 3 gives level 2, and 200 counts
        // as 16 and gives 15.
        uint32_t multisample;
        uint32_t level;
        // Starting from 0x60, the 0x40 bit is cleared, 0x20 is kept and 0x04 is added, which gives
        // 0x24; vertical sync adds 0x01 and makes it 0x25.
        uint32_t flags;
    } cases[] = {
        {"defaults", false, true, -1, -1, 0, 0, 0x25},
        {"support 1, quality 3", false, true, 1, 3, 1, 2, 0x25},
        {"support 2 keeps antialiasing off", false, true, 2, 3, 0, 0, 0x25},
        {"support absent, quality 2", false, true, -1, 2, 1, 1, 0x25},
        {"support 1, quality 0", false, true, 1, 0, 0, 0, 0x25},
        {"a quality above 16 counts as 16", false, true, 1, 200, 1, 15, 0x25},
        {"vertical sync off", true, false, -1, -1, 0, 0, 0x24},
        {"vertical sync on", true, true, -1, -1, 0, 0, 0x25},
    };
    for (const Case& c : cases) {
        const std::string label = c.label;
        // Fresh properties keep a value set by one case from counting in the next, where absence
        // is itself part of the test.
        program.ReplaceProperties();
        if (c.setVsync) {
            program.properties->SetValue(tKey("deviceVsynch"), AnyBoolean(c.vsync));
        }
        if (c.support >= 0) {
            program.properties->SetValue(tKey("antialiasingSupport"),
                                         AnyUint32(static_cast<uint32_t>(c.support)));
        }
        if (c.quality >= 0) {
            program.properties->SetValue(tKey("antialiasingQuality"),
                                         AnyUint32(static_cast<uint32_t>(c.quality)));
        }
        // Puts the device back to flags 0x60 each time. SetDisplayMode builds on the flags already
        // there, so without this step a case would start from the result of the one before.
        Check(nKJGraphic4::SetupDeviceAsWindowed(0, Argb32(), nullptr, 1, 0, 0, 0x60), label + ": prepared");
        Check(cQVConfigDeviceSettings::SetDisplayMode(device, window, Argb32(), false), label + ": set up");
        const nVXGraphic4::cDeviceSetupParam param = device->SetupParam();
        CheckEqual(param.multisampleLevel, c.multisample, label + ": antialias");
        CheckEqual(param.multisampleQuality, c.level, label + ": multisample level");
        CheckEqual(param.configFlags, c.flags, label + ": flags");
        Check(param.depthStencilFormat ==
                  nKJGraphic4::PixelFormatsManager()->PixelFormatDepthStencil(32, 24, 8, false),
              label + ": D24S8");
        Check(param.displayMode == nVXGraphic4::kWindowedDisplayMode && device->IsOperational(),
              label + ": windowed and working");
    }
    DropManager(manager);
}

TEST(ConfigDeviceSettings, SetsUpAWindowAndPublishesItsMode) {
    InFreshProgram(SetsUpAWindowAndItsDisplayMode);
}

// Full screen takes the adapter's listed mode of the size and format; a refresh rate of 0 matches any.
void SetsUpFullScreenInAListedMode() {
    Program program = StartProgram({}, 1);
    WatchedManager* manager = MakeManager();
    RecordingSettings settings(program);
    RG_REQUIRE(settings.PickStartingDevice(manager));
    nVXGraphic4::cIDevice* device = program.system->Device(0);
    std::vector<nVXGraphic4::cDisplayMode> listed;
    for (nVXGraphic4::tDisplayModeSequence modes = device->AsIDeviceEnum()->DisplayModes(Argb32());
         !modes.AtEnd(); modes.Next()) {
        listed.push_back(modes.Current());
    }
    RG_REQUIRE(!listed.empty());
    const nVXGraphic4::cDisplayMode first = listed.front();
    // The first listed mode of that size is the one taken.
    nVXGraphic4::cDisplayMode sameSize = first;
    for (const nVXGraphic4::cDisplayMode& mode : listed) {
        if (mode.width == first.width && mode.height == first.height && mode.format == first.format) {
            sameSize = mode;
            break;
        }
    }
    // Ends up above every listed rate for this size in a single pass, since it only ever rises.
    // With 60, 75 and 70 listed it starts at 61, becomes 76 at 75, and stays there because 70 is
    // lower.
    uint32_t unlistedRate = first.refreshRate + 1;
    for (const nVXGraphic4::cDisplayMode& mode : listed) {
        if (mode.width == first.width && mode.height == first.height && mode.refreshRate >= unlistedRate) {
            unlistedRate = mode.refreshRate + 1;
        }
    }
    const struct Case {
        const char* label;
        uint32_t width;
        uint32_t height;
        uint32_t refreshRate;
        bool ok;
    } cases[] = {
        {"refresh rate 0 takes the first mode of the size", first.width, first.height, 0, true},
        {"the listed refresh rate", first.width, first.height, first.refreshRate, true},
        {"a refresh rate the adapter does not list", first.width, first.height, unlistedRate, false},
        {"a size the adapter does not list", 333, 222, 0, false},
    };
    for (const Case& c : cases) {
        const std::string label = c.label;
        settings.fullscreen = true;
        settings.width = c.width;
        settings.height = c.height;
        settings.refreshRate = c.refreshRate;
        // Also drops the mode text published by the previous set-up; otherwise the failing cases
        // would still find activeDeviceDisplayMode.
        program.ReplaceProperties();
        // The number of device creations so far. A refused mode must leave it unchanged, which
        // shows that the request was turned down before Direct3D was asked for anything.
        const size_t creations = program.direct3D->creations.size();
        // Called directly instead of through a pick, so the result depends on this mode alone and
        // no other device is tried.
        const bool set = settings.SetupDevice(manager, device, true);
        CheckEqual(set, c.ok, label + ": result");
        if (c.ok) {
            const nVXGraphic4::cDeviceSetupParam param = device->SetupParam();
            Check(device->IsFullscreen() && device->IsOperational(), label + ": full screen");
            CheckEqual(param.displayMode.width, c.width, label + ": width");
            CheckEqual(param.displayMode.height, c.height, label + ": height");
            CheckEqual(param.displayMode.aspect, sameSize.aspect, label + ": the listed mode's aspect");
            AnyString mode;
            Check(program.Global("activeDeviceDisplayMode", mode), label + ": published");
            // The published rate is the requested one, not the one the adapter uses: a request for
            // 0 ends in "x0" even though a listed mode was taken.
            CheckEqual(std::string(mode.String().ToChar()),
                       std::to_string(c.width) + "x" + std::to_string(c.height) + "x0x" +
                           std::to_string(c.refreshRate),
                       label + ": published mode");
        } else {
            CheckEqual(program.direct3D->creations.size(), creations, label + ": nothing set up");
            Check(!device->IsFullscreen(), label + ": still in a window");
            AnyString mode;
            Check(!program.Global("activeDeviceDisplayMode", mode), label + ": nothing published");
        }
        // Returns to an 800 x 600 window after each case, so the next one starts outside full
        // screen and "still in a window" has a meaning.
        settings.fullscreen = false;
        settings.width = 800;
        settings.height = 600;
        settings.refreshRate = 0;
        Check(settings.SetupDevice(manager, device, true) && !device->IsFullscreen(),
              label + ": back in a window");
    }
    DropManager(manager);
}

TEST(ConfigDeviceSettings, FullScreenTakesAListedMode) {
    InFreshProgram(SetsUpFullScreenInAListedMode);
}

// A change of the device list runs the manager again without another set-up; the destroyed settings leave
// no wire behind.
void RunsTheManagerWhenTheDevicesChange() {
    Program program = StartProgram({kRadeon9600, kGeForceFX5200});
    program.WriteRules("");
    const uint32_t changed = nVXGraphic4::nEvents::kDevicesChanged.id;
    nVXEvent::cIConnectionManager* connections = program.system->ConnectionManager();
    RG_REQUIRE(connections != nullptr);
    WatchedManager* manager = MakeManager();
    // Held by pointer so that the settings can be destroyed in the middle of the test while the
    // manager and the graphic system live on.
    auto settings = std::make_unique<RecordingSettings>(program);
    RG_REQUIRE(settings->PickStartingDevice(manager));
    RG_CHECK_EQ(connections->NumOutputConnections(program.system, changed), 1u);
    // The wire carries the same event id at both ends, from the graphic system to the settings.
    RG_CHECK(connections->AreConnected(program.system, changed, settings.get(), changed));
    RG_CHECK_EQ(manager->runs, 1);
    RG_CHECK_EQ(settings->calls.size(), 1u);
    // A second pick keeps one wire.
    RG_CHECK(settings->PickStartingDevice(manager));
    RG_CHECK_EQ(connections->NumOutputConnections(program.system, changed), 1u);
    RG_CHECK_EQ(manager->runs, 2);
    // Both counts are taken after the second pick, so any growth later on could come only from the
    // notification.
    const size_t calls = settings->calls.size();
    const size_t copies = manager->copied.size();

    // The notification is handled before the call returns, so the counts can be read at once. The
    // manager runs again and lists both devices, but no device is set up and no option properties
    // are copied.
    program.system->SendNotification(changed, 0, nVXEvent::cNullEvent());
    RG_CHECK_EQ(manager->runs, 3);
    RG_CHECK_EQ(manager->Devices().size(), 2u);
    RG_CHECK_EQ(settings->calls.size(), calls);
    RG_CHECK_EQ(manager->copied.size(), copies);

    // Destroying the settings has to remove the wire, or the next notification would be delivered
    // to a dead object. The run count staying at 3 shows that nothing else forwards the event to
    // the manager.
    settings.reset();
    RG_CHECK_EQ(connections->NumOutputConnections(program.system, changed), 0u);
    program.system->SendNotification(changed, 0, nVXEvent::cNullEvent());
    RG_CHECK_EQ(manager->runs, 3);
    DropManager(manager);
}

TEST(ConfigDeviceSettings, DeviceListChangesRunTheManagerAgain) {
    InFreshProgram(RunsTheManagerWhenTheDevicesChange);
}

} // namespace
