#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/KRNGameDisplay.h"

// What the display preferences dialog and the monitor picker show and do, apart from any window:
// the record of the choice, the resolution and refresh-rate menus with their enabled items and
// selections, the commands, and the picker's miniature desktop. Main thread.

namespace KRN {

// Commands of the dialog (four-character codes).
constexpr uint32_t kCommandFullScreen = 0x46756C6C; // 'Full'
constexpr uint32_t kCommandWindow = 0x57696E64;     // 'Wind'
constexpr uint32_t kCommandResolution = 0x5265736F; // 'Reso'
constexpr uint32_t kCommandRefresh = 0x52656672;    // 'Refr'
constexpr uint32_t kCommandMonitor = 0x4D6F6E69;    // 'Moni'
constexpr uint32_t kCommandOK = 0x6F6B2020;         // 'ok  '
constexpr uint32_t kCommandCancel = 0x6E6F7421;     // 'not!'

struct ResolutionItem {
    std::string text; // "%d x %d %@" with "(Stretched)" or an empty text
    GameDisplay::Res res;
    bool enabled = true;
};

class DisplayPrefsModel {
public:
    // The two fixed items of the refresh menu: item 1 "any rate" and item 2 a separator.
    static constexpr int32_t kFixedRefreshItems = 2;

    // Fills the record from the description and the shell settings (the display made the main one
    // when it is not active, 0 when there is only one to pick) and sets the controls up.
    void Open(const GameDisplay::GameDisplayInfo& description, GameDisplay::ResolutionFilter filter);

    // Runs a command; `item` is the chosen menu item (1-based) for 'Reso' and 'Refr' and the picked
    // display for 'Moni'. True when the command was taken (the others go on to standard handling).
    bool Command(uint32_t command, int32_t item = 0);
    void SetCheckBoxes(bool alwaysShow, bool commandClickIsRightClick, bool remapCommandToControl);

    // The resolution menu for the display (the built-in window list in window mode), the enabled
    // items and the selection, and the refresh menu for the chosen size.
    void AdjustDisplayControls();

    // True once OK or Cancel ended the dialog; Accepted tells which.
    bool Ended() const { return mEnded; }
    bool Accepted() const { return mAccepted; }
    // On OK the choice goes into the description (true); otherwise it stays unchanged (false).
    bool Result(GameDisplay::GameDisplayInfo* description) const;

    int32_t Mode() const { return mMode; }
    uint32_t Display() const { return mDisplay; }
    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    int32_t RefreshRate() const { return mRefreshRate; }
    uint32_t ResolutionFlags() const { return mResolutionFlags; }
    bool AlwaysShow() const { return mAlwaysShow; }
    bool CommandClickIsRightClick() const { return mCommandClickIsRightClick; }
    bool RemapCommandToControl() const { return mRemapCommandToControl; }

    const std::vector<ResolutionItem>& ResolutionItems() const { return mResolutions; }
    // 1-based; 0 when no item equals the record's resolution.
    int32_t SelectedResolution() const { return mSelectedResolution; }
    // The rates of the refresh menu from item 3 on (16.16 Hz) and their texts ("%g Hz").
    const std::vector<int32_t>& RefreshList() const { return mRefreshList; }
    std::vector<std::string> RefreshTexts() const;
    int32_t SelectedRefresh() const { return mRefreshItem; }
    bool RefreshEnabled() const { return mRefreshEnabled; }
    bool CanPickDisplay() const { return mCanPickDisplay; }

    // The rates (16.16 Hz) of the display's 32-bit modes of that size that the filter keeps, without
    // 0, ascending, without duplicates. Display 0 is the main display.
    static std::vector<int32_t> BuildRefreshList(uint32_t display, int32_t width, int32_t height,
                                                 GameDisplay::ResolutionFilter filter);
    // The menu item (3 for the first entry) of the first rate equal to `rate`, else 1.
    static int32_t FindRefreshPopupMenuItem(const std::vector<int32_t>& list, int32_t rate);

private:
    void SelectRefreshFor(bool resetWhenEmpty);

    int32_t mMode = GameDisplay::kModeFullScreen;
    uint32_t mDisplay = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mDepth = 32;
    int32_t mRefreshRate = 0;
    uint32_t mResolutionFlags = 0;
    bool mAlwaysShow = false;
    bool mCommandClickIsRightClick = false;
    bool mRemapCommandToControl = false;
    bool mAccepted = false;
    bool mEnded = false;
    GameDisplay::ResolutionFilter mFilter = nullptr;
    bool mCanPickDisplay = false;
    std::vector<int32_t> mRefreshList;
    int32_t mRefreshItem = 1;
    bool mRefreshEnabled = false;
    std::vector<ResolutionItem> mResolutions;
    int32_t mSelectedResolution = 0;
};

// More than one active display can be picked.
bool CanUserPickMonitor();

// The monitor picker's miniature desktop.
struct PickerScreen {
    uint32_t display;
    vx::host::ScreenRect global;
    RECT pane; // in the pane's coordinates
    bool isMain;
};

class MonitorPicker {
public:
    static constexpr size_t kMaxScreens = 16;

    // Lays the active displays (at most 16) out in a pane of that size, the display's screen
    // selected (the main one for 0 or a display that is gone). False (-50 in the original) when
    // there is no display: the pane stays empty.
    bool Setup(int32_t paneWidth, int32_t paneHeight, uint32_t display);
    // The layout for given screens (the first being the main one); what Setup does after asking the
    // display services.
    bool Layout(int32_t paneWidth, int32_t paneHeight,
                const std::vector<std::pair<uint32_t, vx::host::ScreenRect>>& screens, uint32_t selected);
    // A click: the first screen whose rectangle holds the point becomes the selection. True when the
    // selection changed (the pane must be drawn again).
    bool Click(int32_t x, int32_t y);
    void TearDown();

    const std::vector<PickerScreen>& Screens() const { return mScreens; }
    // The selected display, 0 for none.
    uint32_t Selected() const { return mSelected; }
    // The scaled desktop's size.
    int32_t DesktopWidth() const { return mDesktopWidth; }
    int32_t DesktopHeight() const { return mDesktopHeight; }

private:
    std::vector<PickerScreen> mScreens;
    uint32_t mSelected = 0;
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
};

} // namespace KRN
