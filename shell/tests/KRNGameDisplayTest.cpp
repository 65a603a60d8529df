/*
 * Checks how the game takes over a display and gives it back. SetGameDisplay receives a
 * description and brings the screen mode, menu bar, blanking window and main window in line with
 * it; toggling, suspending and resuming then move between that state and the desktop's. Other
 * tests cover the list of resolutions, the comparison of descriptions, their storage in the
 * preferences and the fading of the gamma. The module is a set of functions over shared state, so
 * the fixture gives each test a display with known modes and a preference store of its own.
 */
#include "shell/KRNGameDisplay.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "host/VXPreferences.h"
#include "shell/KRNPreferences.h"
#include "shell/tests/Win32WindowTestSupport.h"
#include "testing/VXTempHome.h"

using GameDisplay::GameDisplayInfo;
using GameDisplay::Res;
using vx::host::DisplayMode;
using vx::host::ScreenRect;
using vx::testing::HostWindowTest;

namespace {

// A window without a location is centred on the screen, and the place found is then written into
// the description in force.
constexpr POINT kNoLocation{GameDisplay::kLocationNotSet, GameDisplay::kLocationNotSet};

// Display and refresh rate are 0, which leaves the choice to SetGameDisplay. The description read
// back afterwards holds the real values, here display 1 and 60 << 16.
GameDisplayInfo FullScreen(int16_t width, int16_t height, uint32_t flags = 0) {
    return GameDisplayInfo{GameDisplay::kModeFullScreen, 0, width, height, 32, 0, kNoLocation, flags, 0};
}

GameDisplayInfo Windowed(int16_t width, int16_t height, POINT location = kNoLocation, uint32_t flags = 0) {
    return GameDisplayInfo{GameDisplay::kModeWindow, 0, width, height, 32, 0, location, flags, 0};
}

// The field of the display key `key` (mode, display, width, height or depth).
int32_t FieldOf(const GameDisplayInfo& description, const std::string& key) {
    // A key not named here falls through to the mode, so a new kind of key needs its own branch.
    if (key == "GameDisplayWidth")
        return description.width;
    if (key == "GameDisplayHeight")
        return description.height;
    if (key == "GameDisplayDepth")
        return description.depth;
    if (key == "GameDisplayID")
        return static_cast<int32_t>(description.display);
    return description.mode;
}

// A filter for BuildResolutionList, which leaves out the sizes for which it returns false.
bool OnlyWide(uint32_t, int32_t width, int32_t, int32_t, int32_t, bool) {
    return width >= 1024;
}

} // namespace

class KRNGameDisplay : public HostWindowTest {
protected:
    void SetUp() override {
        HostWindowTest::SetUp();
        KRN::SetPreferencesStore(&mPreferences);
        // Stretched modes are preferred unless the preference says otherwise; these displays have none.
        KRN::SetPrefAsBoolean("Kivos2PreferStretched", false);
        // The modes are chosen for their edge cases: one size at two rates, one size at two
        // depths, and one stretched mode.
        vx::host::NullDisplayServices::NullDisplay display;
        display.id = 1;
        display.bounds = ScreenRect{0, 0, 1024, 768};
        display.modes = {{640, 480, 32, 60, false},  {800, 600, 32, 60, false}, {800, 600, 32, 75, false},
                         {1024, 768, 32, 60, false}, {1024, 768, 16, 60, false}, {1280, 800, 32, 60, true}};
        // The desktop's mode, which has to come back whenever full screen ends or is suspended.
        display.current = {1024, 768, 32, 60, false};
        mDisplay.SetDisplays({display});
    }
    void TearDown() override {
        HostWindowTest::TearDown();
        // The store is a member of this fixture and goes away with it, so the global pointer must
        // not outlast the test.
        KRN::SetPreferencesStore(nullptr);
    }

    DisplayMode CurrentMode() {
        DisplayMode mode;
        mDisplay.CurrentMode(1, mode);
        return mode;
    }

    // Declared before the store, so that the temporary home is made first and removed last.
    vx::testing::TempHome mHome;
    vx::host::Preferences mPreferences{"vxtest.display.test"};
};

TEST_F(KRNGameDisplay, WindowModeListIsBuiltIn) {
    // Without an array the function only counts, which tells the caller how much room to provide
    // for the second call.
    EXPECT_EQ(GameDisplay::BuildResolutionList(GameDisplay::kNoDisplay, nullptr, nullptr), 8);
    Res entries[8];
    ASSERT_EQ(GameDisplay::BuildResolutionList(GameDisplay::kNoDisplay, entries, nullptr), 8);
    EXPECT_EQ(entries[0], (Res{640, 480, 32, 0}));
    EXPECT_EQ(entries[3], (Res{1152, 768, 32, 0}));
    EXPECT_EQ(entries[7], (Res{1440, 900, 32, 0}));
    // Two of the eight sizes are narrower than 1024, which leaves 6. The filter applies when only
    // counting, too.
    EXPECT_EQ(GameDisplay::BuildResolutionList(GameDisplay::kNoDisplay, nullptr, &OnlyWide), 6);
}

TEST_F(KRNGameDisplay, DisplayListKeepsOneEntryPerSize) {
    Res entries[8];
    // Display 0 gives the modes of the real display, unlike kNoDisplay above. Of its six modes one
    // repeats a size and one has 16 bits, so 4 remain.
    ASSERT_EQ(GameDisplay::BuildResolutionList(0, entries, nullptr), 4)
        << "two rates of 800 x 600 make one entry; the 16-bit mode is left out";
    EXPECT_EQ(entries[0], (Res{640, 480, 32, 0}));
    EXPECT_EQ(entries[1], (Res{800, 600, 32, 0}));
    EXPECT_EQ(entries[2], (Res{1024, 768, 32, 0}));
    EXPECT_EQ(entries[3], (Res{1280, 800, 32, 1})) << "stretched";
}

TEST_F(KRNGameDisplay, FullScreenSwitchesTheDisplayAndGivesItBack) {
    // The request names no rate, and of the two modes of this size the one with 60 Hz is taken.
    EXPECT_EQ(GameDisplay::SetGameDisplay(FullScreen(800, 600, GameDisplay::kFlagBlankingWindow)), 0);
    EXPECT_EQ(CurrentMode(), (DisplayMode{800, 600, 32, 60, false}));
    GameDisplayInfo info;
    GameDisplay::GetGameDisplayInfo(&info);
    EXPECT_EQ(info.mode, GameDisplay::kModeFullScreen);
    EXPECT_EQ(info.display, 1u);
    EXPECT_EQ(info.refreshRate, 60 << 16);
    EXPECT_TRUE(GameDisplay::IsMenuBarHidden());
    EXPECT_EQ(mFactory.FrontToBack().size(), 1u) << "the blanking window covers the desktop";
    // The description read back has its display and rate filled in. Setting it again must be
    // recognised as the state in force, or the screen would switch for nothing.
    EXPECT_EQ(GameDisplay::SetGameDisplay(info), 0);
    EXPECT_EQ(mDisplay.ModeSwitchCount(), 1) << "the description in force changes nothing";

    EXPECT_EQ(GameDisplay::SetGameDisplay(FullScreen(640, 480, GameDisplay::kFlagBlankingWindow)), 0);
    EXPECT_EQ(CurrentMode().width, 640) << "switched in place";
    // The display returns to the mode it had before the first switch, not to the 800 x 600 in
    // between. The desktop's mode must therefore not be recorded again when one full-screen mode
    // replaces another.
    EXPECT_EQ(GameDisplay::SetGameDisplay(Windowed(640, 480)), 0);
    EXPECT_EQ(CurrentMode(), (DisplayMode{1024, 768, 32, 60, false})) << "the mode before full screen";
    EXPECT_FALSE(GameDisplay::IsMenuBarHidden());
    EXPECT_TRUE(mFactory.FrontToBack().empty());
    EXPECT_TRUE(GameDisplay::IsWindow());
}

TEST_F(KRNGameDisplay, RefusedModeEndsFullScreen) {
    // A refused switch gives -1 and leaves the game out of full screen. The later calls give -50
    // because of their arguments or because no mode is in force.
    mDisplay.RefuseModeSwitches(true);
    EXPECT_EQ(GameDisplay::SetGameDisplay(FullScreen(800, 600)), -1);
    EXPECT_FALSE(GameDisplay::IsFullScreen());
    GameDisplayInfo bad = FullScreen(800, 600);
    bad.mode = 7;
    EXPECT_EQ(GameDisplay::SetGameDisplay(bad), -50);
    EXPECT_EQ(GameDisplay::SetDisplayMode(GameDisplay::kModeWindow), -50) << "no mode in force";
    EXPECT_EQ(GameDisplay::ToggleDisplayMode(), -50);
}

TEST_F(KRNGameDisplay, MainWindowIsCentredAndKeepsItsPlaceAcrossFullScreen) {
    HWND hwnd = Create(0, 0, 100, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    // The window is centred on the 1024 x 768 desktop: (1024 - 801) / 2 is 111.5, cut to 111, and
    // (768 - 600) / 2 is 84.
    ASSERT_EQ(GameDisplay::SetGameDisplay(Windowed(801, 600)), 0);
    EXPECT_EQ(Bounds(hwnd), (ScreenRect{111, 84, 801, 600})) << "(1024 - 801) / 2 rounds toward zero";
    GameDisplayInfo info;
    GameDisplay::GetGameDisplayInfo(&info);
    EXPECT_EQ(info.windowLocation.x, 111);

    // Moves the window directly through the host, without telling GameDisplay.
    HWND_Mac::FromHandle(hwnd)->HostWindow()->SetContentBounds(ScreenRect{50, 60, 801, 600});
    // Toggling needs a screen mode of exactly the window's size. Without one it beeps and reports
    // an error.
    ASSERT_EQ(GameDisplay::ToggleDisplayMode(), -50) << "no exact full-screen mode of 801 x 600";
    EXPECT_EQ(mDisplay.BeepCount(), 1);
    ASSERT_EQ(GameDisplay::SetGameDisplay(Windowed(800, 600, POINT{50, 60})), 0);
    ASSERT_EQ(GameDisplay::ToggleDisplayMode(), 0);
    EXPECT_TRUE(GameDisplay::IsFullScreen());
    // In full screen the window goes to the corner of the display. Its earlier place has to be
    // remembered for the toggle back.
    EXPECT_EQ(Bounds(hwnd), (ScreenRect{0, 0, 800, 600})) << "the main window fills the game screen";
    ASSERT_EQ(GameDisplay::ToggleDisplayMode(), 0);
    EXPECT_EQ(Bounds(hwnd), (ScreenRect{50, 60, 800, 600})) << "back where it was before full screen";
    RECT screen;
    // The bounds are measured from the game screen itself, so left is 0 although the window stands
    // at 50.
    ASSERT_TRUE(GameDisplay::GetGameScreenBounds(&screen));
    EXPECT_EQ(screen.right, 800);
    EXPECT_EQ(screen.left, 0);
}

// No window is created here, so there is nothing to place. The description is still kept as given,
// but the game screen has no bounds.
TEST_F(KRNGameDisplay, WindowWithoutMainWindowIsOnlyRecorded) {
    ASSERT_EQ(GameDisplay::SetGameDisplay(Windowed(640, 480, POINT{5, 6})), 0);
    GameDisplayInfo info;
    GameDisplay::GetGameDisplayInfo(&info);
    EXPECT_EQ(info.mode, GameDisplay::kModeWindow);
    EXPECT_EQ(info.windowLocation.y, 6);
    RECT screen;
    EXPECT_FALSE(GameDisplay::GetGameScreenBounds(&screen));
}

TEST_F(KRNGameDisplay, SuspensionsNest) {
    // Asked for before the switch, so that entering full screen also captures the display.
    GameDisplay::SetCaptureDisplays(true);
    ASSERT_EQ(GameDisplay::SetGameDisplay(FullScreen(800, 600)), 0);
    ASSERT_TRUE(GameDisplay::IsDisplayCaptured());
    ASSERT_TRUE(GameDisplay::GetFullscreenPort(nullptr));
    GameDisplay::SuspendGameDisplay();
    GameDisplay::SuspendGameDisplay();
    EXPECT_EQ(CurrentMode().width, 1024) << "the screen is given back";
    EXPECT_FALSE(GameDisplay::IsDisplayCaptured());
    // Two suspensions need two resumptions: the count goes from 2 to 1 here and the desktop stays.
    // Only the step to 0 brings back the game's mode, the capture and the port.
    GameDisplay::ResumeGameDisplay();
    EXPECT_EQ(GameDisplay::SuspendCount(), 1);
    EXPECT_EQ(CurrentMode().width, 1024) << "one resumption is not enough";
    GameDisplay::ResumeGameDisplay();
    EXPECT_EQ(CurrentMode().width, 800);
    EXPECT_TRUE(GameDisplay::IsDisplayCaptured());
    EXPECT_TRUE(GameDisplay::GetFullscreenPort(nullptr));
    GameDisplay::ResumeGameDisplay();
    EXPECT_EQ(GameDisplay::SuspendCount(), 0) << "an extra resumption stays at 0";
    // Had the extra resumption taken the count to -1, this suspension would only bring it to 0.
    // The 1 proves that it stops at 0.
    GameDisplay::SuspendGameDisplay();
    EXPECT_EQ(GameDisplay::SuspendCount(), 1);
    // Evens the count out again, since it is shared state.
    GameDisplay::ResumeGameDisplay();
}

TEST_F(KRNGameDisplay, SuspensionShowsTheMenuBar) {
    ASSERT_EQ(GameDisplay::SetGameDisplay(FullScreen(800, 600)), 0);
    ASSERT_TRUE(GameDisplay::IsMenuBarHidden());
    GameDisplay::SuspendGameDisplay();
    EXPECT_FALSE(GameDisplay::IsMenuBarHidden());
    GameDisplay::ResumeGameDisplay();
    EXPECT_TRUE(GameDisplay::IsMenuBarHidden());
}

// The mode decides which fields are compared. Full screen skips the window's place and a window
// skips rate and resolution flags. With mode 0 the size does not count either, and an unknown mode
// such as 9 is not even equal to itself.
TEST_F(KRNGameDisplay, EqualityLooksAtTheFieldsOfTheMode) {
    GameDisplayInfo a = FullScreen(800, 600);
    GameDisplayInfo b = a;
    b.windowLocation = POINT{1, 2};
    EXPECT_TRUE(GameDisplay::EqualGameDisplayInfo(a, b)) << "full screen ignores the window's place";
    b.refreshRate = 1;
    EXPECT_FALSE(GameDisplay::EqualGameDisplayInfo(a, b));
    GameDisplayInfo w = Windowed(800, 600);
    GameDisplayInfo v = w;
    v.refreshRate = 5;
    v.resolutionFlags = 1;
    EXPECT_TRUE(GameDisplay::EqualGameDisplayInfo(w, v)) << "a window ignores rate and resolution flags";
    v.windowLocation.x = 3;
    EXPECT_FALSE(GameDisplay::EqualGameDisplayInfo(w, v));
    GameDisplayInfo none{};
    GameDisplayInfo other = FullScreen(1, 1);
    other.mode = 0;
    EXPECT_TRUE(GameDisplay::EqualGameDisplayInfo(none, other));
    none.mode = 9;
    EXPECT_FALSE(GameDisplay::EqualGameDisplayInfo(none, none));
}

TEST_F(KRNGameDisplay, PreferencesHoldTheTenKeys) {
    GameDisplayInfo defaults;
    GameDisplay::GetDefaults(&defaults);
    EXPECT_EQ(defaults.mode, GameDisplay::kModeFullScreen);
    EXPECT_EQ(defaults.width, 800);
    EXPECT_EQ(defaults.flags, 1u);
    GameDisplayInfo read;
    // With an empty store and no fallback, the built-in defaults are what comes back.
    GameDisplay::GetPreferences(&read, nullptr);
    EXPECT_TRUE(GameDisplay::EqualGameDisplayInfo(read, defaults));

    // The values include hard cases for storage: a negative coordinate, and flags with the top bit
    // set, which do not fit a signed 32-bit number as a positive value.
    const GameDisplayInfo stored{
        GameDisplay::kModeWindow, 1, 1280, 1024, 16, 75 << 16, POINT{-3, 9}, 6, 0x80000001u};
    GameDisplay::SetPreferences(stored);
    vx::host::Preferences reread("vxtest.display.test");
    ASSERT_TRUE(reread.Load()) << "SetPreferences saves";
    KRN::SetPreferencesStore(&reread);
    GameDisplay::GetPreferences(&read, nullptr);
    EXPECT_EQ(read.display, 1u);
    EXPECT_EQ(read.height, 1024);
    EXPECT_EQ(read.depth, 16);
    EXPECT_EQ(read.refreshRate, 75 << 16);
    EXPECT_EQ(read.windowLocation.x, -3);
    EXPECT_EQ(read.resolutionFlags, 0x80000001u);
    EXPECT_EQ(*reread.Find("GameDisplayFlags")->AsInteger(), 6);
    // The second store is a local of this test, so the fixture's own is put back before it goes.
    KRN::SetPreferencesStore(&mPreferences);
}

// A key that holds what no display can take reads as missing, so the fallback's field applies and is what
// the next save writes; the numbers are read whole, never cut to 16 bits.
TEST_F(KRNGameDisplay, PreferencesNoDisplayCanTakeReadAsMissing) {
    // Every field holds a usable value, so a rejected key can be told from a kept one by what is
    // read.
    const GameDisplayInfo fallback{GameDisplay::kModeWindow, 0, 800, 600, 32, 0, kNoLocation, 1, 0};
    struct Case {
        const char* key;
        int32_t stored;
        bool kept;
    };
    // The cases sit at the edges. 32767 is the largest width a 16-bit field holds and 32768 is
    // refused. 65536 + 1024 would turn into a plausible 1024, and 65536 + 32 into a depth of 32,
    // if the number were cut to 16 bits before the check.
    const Case cases[] = {
        {"GameDisplayWidth", 0, false},      {"GameDisplayWidth", -5, false},
        {"GameDisplayWidth", 100000, false}, {"GameDisplayWidth", 65536 + 1024, false},
        {"GameDisplayWidth", 1024, true},    {"GameDisplayWidth", 32767, true},
        {"GameDisplayHeight", 0, false},     {"GameDisplayHeight", -600, false},
        {"GameDisplayHeight", 32768, false}, {"GameDisplayHeight", 768, true},
        {"GameDisplayDepth", 0, false},      {"GameDisplayDepth", 7, false},
        {"GameDisplayDepth", 24, false},     {"GameDisplayDepth", 65536 + 32, false},
        {"GameDisplayDepth", 16, true},      {"GameDisplayID", 99, false},
        {"GameDisplayID", -1, false},        {"GameDisplayID", 1, true},
        {"GameDisplayMode", 3, false},       {"GameDisplayMode", 99, false},
        {"GameDisplayMode", -1, false},      {"GameDisplayMode", 0, true},
        {"GameDisplayMode", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.stored));
        mPreferences.Set(c.key, vx::host::PreferenceValue::MakeInteger(c.stored));
        GameDisplayInfo read;
        GameDisplay::GetPreferences(&read, &fallback);
        const int32_t field = FieldOf(read, c.key);
        EXPECT_EQ(field, c.kept ? c.stored : FieldOf(fallback, c.key));
        // Saving what was read replaces the unusable number in the file, so the next start finds a
        // good one.
        GameDisplay::SetPreferences(read);
        vx::host::Preferences saved("vxtest.display.test");
        ASSERT_TRUE(saved.Load());
        ASSERT_NE(saved.Find(c.key), nullptr);
        EXPECT_EQ(*saved.Find(c.key)->AsInteger(), field) << "written back";
        mPreferences.Remove(c.key);
    }
}

TEST_F(KRNGameDisplay, FadesChangeTheGamma) {
    GameDisplay::FadeGammaDown(true, true);
    EXPECT_TRUE(GameDisplay::IsFadedDown());
    EXPECT_EQ(mDisplay.Gamma(), 0.0f);
    // A second fade down does not count up. One fade up is enough afterwards, unlike the nested
    // suspensions.
    GameDisplay::FadeGammaDown(true, true);
    GameDisplay::FadeGammaUp(true, true);
    EXPECT_FALSE(GameDisplay::IsFadedDown());
    EXPECT_EQ(mDisplay.Gamma(), 1.0f);
}

// A faded screen comes back however the process ends.
TEST_F(KRNGameDisplay, GammaComesBackAtExitAndOnACrash) {
    enum class Ending { kExit, kAbort, kSegmentationFault };
    for (Ending ending : {Ending::kExit, Ending::kAbort, Ending::kSegmentationFault}) {
        SCOPED_TRACE(static_cast<int>(ending));
        // The child reports each gamma level as a character through this pipe, since its memory
        // cannot be looked at after it has ended.
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const int status = vx::testing::RunInChild([&] {
            close(pipeEnds[0]);
            // The sanitizers' reports of the deliberate crash would only clutter the output.
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            // Static, so that the observer can reach it without capturing anything. The observer
            // may run while the process is crashing, and a plain write is allowed even inside a
            // signal handler.
            static int sOut;
            sOut = pipeEnds[1];
            mDisplay.SetGammaObserver([](float level) {
                // A level between the two ends would show up as a question mark and spoil the
                // expected text.
                const char c = level == 0.0f ? '0' : level == 1.0f ? '1' : '?';
                (void)!write(sOut, &c, 1);
            });
            GameDisplay::FadeGammaDown(true, true);
            switch (ending) {
            case Ending::kExit:
                std::exit(3);
            case Ending::kAbort:
                std::abort();
            case Ending::kSegmentationFault:
                raise(SIGSEGV);
                break;
            }
            // Reached only if raise returns, that is, if the signal did not end the process.
            return 4;
        });
        // The parent has to close its own writing end, or the loop below would wait forever for
        // the end of the data.
        close(pipeEnds[1]);
        std::string seen;
        char c;
        while (read(pipeEnds[0], &c, 1) == 1)
            seen += c;
        close(pipeEnds[0]);
        // The 0 comes from the fade down and the 1 from the restoring at the end. Just one of each
        // means that the gamma is put back once and not twice.
        EXPECT_EQ(seen, "01");
        // Restoring the gamma must not hide the failure: the ending still has to reach the parent
        // as a status other than 0.
        EXPECT_NE(status, 0);
    }
}
