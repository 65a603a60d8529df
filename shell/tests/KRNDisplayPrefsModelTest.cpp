/*
 * Checks the logic behind the display preferences dialog and its monitor picture without opening a
 * window. A test gives the fake display service a set of modes, opens the model on a description,
 * sends it the commands a user's clicks would send and reads back the menus and choices. Menu
 * items count from 1, and refresh rates are held as hertz shifted left by 16. OK stores the
 * settings and hands out the result; Cancel does neither.
 */
#include "shell/KRNDisplayPrefsModel.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/VXHostDisplay.h"
#include "host/VXPreferences.h"
#include "shell/KRNHost.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStartup.h"
#include "shell/Win32MessageEvents.h"
#include "testing/VXTempHome.h"

namespace {

using vx::host::DisplayMode;
using vx::host::NullDisplayServices;

// The shell keeps pointers to the fixture's display service and preference store, and some
// settings are process-wide, so each test has to attach, reset and detach them.
class KRNDisplayPrefsModel : public ::testing::Test {
protected:
    void SetUp() override {
        KRN::SetDisplayServices(&mDisplays);
        KRN::SetPreferencesStore(&mPreferences);
        GameDisplay::ResetForTesting();
        // The list holds a repeated mode, a rate of 0 and a rate that only one size offers, so the
        // menus must merge and filter it.
        SetModes({{640, 480, 32, 60},
                  {800, 600, 32, 60},
                  {800, 600, 32, 60},
                  {800, 600, 32, 0},
                  {800, 600, 32, 75},
                  {1024, 768, 32, 60},
                  {1024, 768, 16, 85},
                  {1280, 1024, 32, 60}});
    }
    void TearDown() override {
        // Detached here because the members are destroyed after TearDown and the shell's pointers
        // would then dangle.
        KRN::SetPreferencesStore(nullptr);
        KRN::SetDisplayServices(nullptr);
        KRN::mRemapCommandToControl = false;
        KRN::mCommandClickIsRightClick = true;
    }

    // One 1024 x 768 display (or two side by side) with the given modes.
    void SetModes(std::vector<DisplayMode> modes, bool second = false) {
        std::vector<NullDisplayServices::NullDisplay> displays;
        displays.push_back({1, {0, 0, 1024, 768}, modes, {1024, 768, 32, 60}});
        // The bounds are left, top, width and height: this display starts where the first one
        // ends, at x = 1024, and is 1280 wide.
        if (second)
            displays.push_back({2, {1024, 0, 1280, 1024}, modes, {1280, 1024, 32, 60}});
        mDisplays.SetDisplays(displays);
    }

    static GameDisplay::GameDisplayInfo Description(int32_t mode, int16_t width, int16_t height,
                                                    int32_t refreshHz) {
        GameDisplay::GameDisplayInfo description;
        // Fills the fields that the tests do not set themselves.
        GameDisplay::GetDefaults(&description);
        description.mode = mode;
        description.width = width;
        description.height = height;
        // The rate's whole part sits in the upper 16 bits: 60 Hz is stored as 3932160.
        description.refreshRate = refreshHz << 16;
        return description;
    }

    // Declared before the preference store, so it is constructed first and outlives it.
    vx::testing::TempHome mHome;
    vx::host::Preferences mPreferences{"Morphery"};
    NullDisplayServices mDisplays;
};

TEST_F(KRNDisplayPrefsModel, RepeatedAndZeroRatesGiveOneItemEach) {
    SetModes({{800, 600, 32, 60}, {800, 600, 32, 60}, {800, 600, 32, 0}, {1024, 768, 32, 60}});
    // Four modes leave one rate: the two equal ones merge, the 0 is dropped and the last belongs
    // to another size.
    EXPECT_EQ(KRN::DisplayPrefsModel::BuildRefreshList(0, 800, 600, nullptr), std::vector<int32_t>{60 << 16});
    KRN::DisplayPrefsModel model;
    model.Open(Description(GameDisplay::kModeFullScreen, 800, 600, 60), nullptr);
    EXPECT_EQ(model.RefreshTexts(), std::vector<std::string>{"60 Hz"});
    // The two fixed items, then the one rate: item 3 is selected.
    EXPECT_EQ(model.SelectedRefresh(), 3);
    EXPECT_TRUE(model.RefreshEnabled());
}

TEST_F(KRNDisplayPrefsModel, ResolutionMenuAndRefreshFollowTheChoice) {
    KRN::DisplayPrefsModel model;
    model.Open(Description(GameDisplay::kModeFullScreen, 800, 600, 75), nullptr);
    std::vector<std::string> texts;
    for (const KRN::ResolutionItem& item : model.ResolutionItems())
        texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"640 x 480 ", "800 x 600 ", "1024 x 768 ", "1280 x 1024 "}));
    // 800 x 600 is the second size in the menu, though it fills four entries of the mode list.
    EXPECT_EQ(model.SelectedResolution(), 2);
    EXPECT_EQ(model.RefreshTexts(), (std::vector<std::string>{"60 Hz", "75 Hz"}));
    // Items 1 and 2 are fixed, so 60 Hz is item 3 and 75 Hz item 4; RefreshTexts leaves the fixed
    // ones out.
    EXPECT_EQ(model.SelectedRefresh(), 4);

    // 1024 x 768 has no 75 Hz: the rate goes back to any.
    model.Command(KRN::kCommandResolution, 3);
    EXPECT_EQ(model.Width(), 1024);
    // A rate of 0 stands for any rate and is shown as item 1.
    EXPECT_EQ(model.RefreshRate(), 0);
    EXPECT_EQ(model.SelectedRefresh(), 1);
    model.Command(KRN::kCommandRefresh, 3);
    EXPECT_EQ(model.RefreshRate(), 60 << 16);
    model.Command(KRN::kCommandRefresh, 1);
    EXPECT_EQ(model.RefreshRate(), 0);
    // Items past the list change nothing.
    model.Command(KRN::kCommandRefresh, 9);
    EXPECT_EQ(model.RefreshRate(), 0);
}

TEST_F(KRNDisplayPrefsModel, WindowModeDisablesWhatTheDisplayCannotHold) {
    KRN::DisplayPrefsModel model;
    // 1280 x 1024 is larger than the fixture's 1024 x 768 display, so the stored size cannot be
    // kept.
    model.Open(Description(GameDisplay::kModeWindow, 1280, 1024, 0), nullptr);
    // The built-in window list; sizes beyond 1024 x 768 are disabled and the stored one was among
    // them, so the first enabled item is taken.
    for (const KRN::ResolutionItem& item : model.ResolutionItems())
        EXPECT_EQ(item.enabled, item.res.width <= 1024 && item.res.height <= 768) << item.text;
    EXPECT_EQ(model.SelectedResolution(), 1);
    EXPECT_EQ(model.Width(), 640);
    EXPECT_EQ(model.Height(), 480);
    // The refresh rate can be chosen only in full screen mode.
    EXPECT_FALSE(model.RefreshEnabled());
    // A disabled item cannot be chosen.
    model.Command(KRN::kCommandResolution, static_cast<int32_t>(model.ResolutionItems().size()));
    EXPECT_EQ(model.Width(), 640);

    model.Command(KRN::kCommandFullScreen);
    EXPECT_EQ(model.Mode(), GameDisplay::kModeFullScreen);
    EXPECT_TRUE(model.RefreshEnabled());
}

TEST_F(KRNDisplayPrefsModel, OneDisplayCannotBePickedAndStoresDisplayZero) {
    GameDisplay::GameDisplayInfo description = Description(GameDisplay::kModeFullScreen, 800, 600, 60);
    // Not 0, so the 0 expected at the end must have been written by the model.
    description.display = 1;
    KRN::DisplayPrefsModel model;
    model.Open(description, nullptr);
    EXPECT_FALSE(model.CanPickDisplay());
    // In order: show the dialog each time, treat a command-click as a right click, and remap
    // Command to Control.
    model.SetCheckBoxes(true, false, true);
    // Command returns true when it ends the dialog; only after that does Result have something to
    // give.
    EXPECT_TRUE(model.Command(KRN::kCommandOK));
    ASSERT_TRUE(model.Result(&description));
    EXPECT_EQ(description.display, 0u);
    // The three settings are stored and flushed on OK.
    EXPECT_TRUE(KRN::GetPrefAsBoolean("PrefsDialogAlways", false));
    EXPECT_FALSE(KRN::mCommandClickIsRightClick);
    EXPECT_TRUE(KRN::mRemapCommandToControl);
    // A second store reads the file afresh, which proves that the settings were saved and not
    // merely set in memory.
    vx::host::Preferences saved("Morphery");
    ASSERT_TRUE(saved.Load());
    EXPECT_NE(saved.Find("PrefsDialogAlways"), nullptr);
    KRN::SetRemapCommandToControl(false);
}

TEST_F(KRNDisplayPrefsModel, CancelLeavesTheDescriptionAndSettings) {
    SetModes({{800, 600, 32, 60}, {1024, 768, 32, 60}}, true);
    GameDisplay::GameDisplayInfo description = Description(GameDisplay::kModeFullScreen, 800, 600, 60);
    description.display = 7; // gone: the main display instead
    // Taken after the display is set to 7, so the final comparison also shows that the caller's
    // unknown display number is left alone.
    const GameDisplay::GameDisplayInfo before = description;
    KRN::DisplayPrefsModel model;
    model.Open(description, nullptr);
    EXPECT_TRUE(model.CanPickDisplay());
    EXPECT_EQ(model.Display(), 1u);
    // The changes from here on give Cancel something to discard: the display, the check boxes and
    // the size.
    model.Command(KRN::kCommandMonitor, 2);
    EXPECT_EQ(model.Display(), 2u);
    model.SetCheckBoxes(true, false, true);
    model.Command(KRN::kCommandResolution, 2);
    EXPECT_TRUE(model.Command(KRN::kCommandCancel));
    EXPECT_TRUE(model.Ended());
    EXPECT_FALSE(model.Result(&description));
    EXPECT_TRUE(GameDisplay::EqualGameDisplayInfo(description, before));
    // The key must be absent altogether, not just false.
    EXPECT_FALSE(KRN::HasPref("PrefsDialogAlways"));
    EXPECT_TRUE(KRN::mCommandClickIsRightClick);
}

TEST_F(KRNDisplayPrefsModel, TheFilterNarrowsBothMenus) {
    // The filter gets the rate in its shifted form, so 75 Hz has to be shifted for the comparison.
    // It lets the mode with rate 0 pass, yet that mode adds no menu text.
    auto only800 = [](uint32_t, int32_t width, int32_t, int32_t, int32_t refresh, bool) {
        return width == 800 && refresh != (75 << 16);
    };
    KRN::DisplayPrefsModel model;
    model.Open(Description(GameDisplay::kModeFullScreen, 800, 600, 75), only800);
    ASSERT_EQ(model.ResolutionItems().size(), 1u);
    EXPECT_EQ(model.RefreshTexts(), std::vector<std::string>{"60 Hz"});
    // The description asked for the rate that the filter rejects, so the model falls back to any
    // rate.
    EXPECT_EQ(model.RefreshRate(), 0) << "75 Hz is not offered";
}

TEST(KRNMonitorPicker, OneScreenIsScaledIntoThePaneAndCentred) {
    KRN::MonitorPicker picker;
    // The height limits the scale: 100 / 768 turns the width 1024 into 133. The remaining 67
    // pixels are split, which puts the left side at 33.
    ASSERT_TRUE(picker.Layout(200, 100, {{1, {0, 0, 1024, 768}}}, 0));
    EXPECT_EQ(picker.DesktopWidth(), 133);
    EXPECT_EQ(picker.DesktopHeight(), 100);
    ASSERT_EQ(picker.Screens().size(), 1u);
    const RECT pane = picker.Screens()[0].pane;
    EXPECT_EQ(pane.left, 33);
    EXPECT_EQ(pane.top, 0);
    EXPECT_EQ(pane.right - pane.left, 133);
    EXPECT_EQ(pane.bottom - pane.top, 99);
    EXPECT_TRUE(picker.Screens()[0].isMain);
    // Layout was given 0 as the selection, which picks the main screen.
    EXPECT_EQ(picker.Selected(), 1u);
}

TEST(KRNMonitorPicker, ClicksPickTheScreenUnderThem) {
    KRN::MonitorPicker picker;
    // Two screens side by side: a wide desktop in a squarer pane.
    ASSERT_TRUE(picker.Layout(200, 150, {{1, {0, 0, 1024, 768}}, {2, {1024, 0, 1024, 768}}}, 1));
    // The desktop is 2048 x 768, so here the width limits the scale: 200 / 2048 gives a height of
    // 75, and half of the remaining 75 pixels puts the top at 37.
    EXPECT_EQ(picker.DesktopWidth(), 200);
    EXPECT_EQ(picker.DesktopHeight(), 75);
    const RECT second = picker.Screens()[1].pane;
    EXPECT_EQ(second.left, 100);
    EXPECT_EQ(second.top, 37);
    // Click returns true only when the selection changes; the corner (0, 0) lies above the
    // screens, which start at 37.
    EXPECT_TRUE(picker.Click(second.left + 5, second.top + 5));
    EXPECT_EQ(picker.Selected(), 2u);
    EXPECT_FALSE(picker.Click(second.left + 6, second.top + 5)) << "already selected";
    EXPECT_FALSE(picker.Click(0, 0)) << "outside every screen";
    EXPECT_EQ(picker.Selected(), 2u);
    // Without screens Layout fails, and it also drops those of the earlier layout.
    EXPECT_FALSE(picker.Layout(200, 150, {}, 0));
    EXPECT_TRUE(picker.Screens().empty());
}

} // namespace
