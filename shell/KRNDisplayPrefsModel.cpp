/*
 * Keeps the state behind the display preferences dialog and the monitor picker, without any
 * drawing. Open copies a display description into a record, and AdjustDisplayControls derives the
 * resolution and refresh menus from it. Command changes the record and refreshes what depends on
 * the change, and Result copies the record out once OK has been taken. Menu items are 1-based, and
 * a refresh rate of 0 stands for any rate. Apart from that, the picker scales the desktop's
 * rectangles into a pane and turns clicks there into a selected display.
 */
#include "shell/KRNDisplayPrefsModel.h"

#include <algorithm>
#include <cstdio>

#include "shell/KRNHost.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStartup.h"
#include "shell/Win32MessageEvents.h"

namespace KRN {

namespace {

// Bit 0 of the flags marks a stretched mode. Without it the text keeps its trailing space, as in
// "800 x 600 ".
std::string ResolutionText(const GameDisplay::Res& res) {
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d %s", res.width, res.height,
                  (res.flags & 1) ? "(Stretched)" : "");
    return text;
}

bool IsActiveDisplay(uint32_t display) {
    const std::vector<uint32_t> displays = GetDisplayServices().ActiveDisplays();
    return std::find(displays.begin(), displays.end(), display) != displays.end();
}

// The display's current pixel size (display 0: the main display); false when it has none.
bool DisplaySize(uint32_t display, int32_t* width, int32_t* height) {
    vx::host::DisplayServices& displays = GetDisplayServices();
    if (display == 0)
        display = displays.MainDisplay();
    vx::host::DisplayMode mode;
    if (displays.CurrentMode(display, mode)) {
        *width = mode.width;
        *height = mode.height;
        return true;
    }
    // Without a current mode the display's bounds stand in. When both fail, the caller's width and
    // height stay untouched.
    vx::host::ScreenRect bounds;
    if (!displays.Bounds(display, bounds))
        return false;
    *width = bounds.width;
    *height = bounds.height;
    return true;
}

} // namespace

// The whole record and the filter must be in place before the final AdjustDisplayControls, which
// reads them to build both menus.
void DisplayPrefsModel::Open(const GameDisplay::GameDisplayInfo& description,
                             GameDisplay::ResolutionFilter filter) {
    mMode = description.mode;
    mDisplay = description.display;
    mWidth = description.width;
    mHeight = description.height;
    mDepth = description.depth;
    mRefreshRate = description.refreshRate;
    mResolutionFlags = description.resolutionFlags;
    mAccepted = false;
    mEnded = false;
    mAlwaysShow = GetPrefAsBoolean("PrefsDialogAlways", false);
    // The KRN:: qualifier is needed on these two lines: the members have the same names as the
    // namespace's settings and hide them, so without it each member would be assigned to itself.
    mRemapCommandToControl = KRN::mRemapCommandToControl;
    mCommandClickIsRightClick = KRN::mCommandClickIsRightClick;
    mFilter = filter;
    // Display 0 already means the main display, so it skips the check.
    if (mDisplay != 0 && !IsActiveDisplay(mDisplay))
        mDisplay = GetDisplayServices().MainDisplay();
    mCanPickDisplay = CanUserPickMonitor();
    if (!mCanPickDisplay)
        mDisplay = 0;
    AdjustDisplayControls();
}

void DisplayPrefsModel::AdjustDisplayControls() {
    const bool fullScreen = mMode == GameDisplay::kModeFullScreen;
    // Full screen lists the modes of the chosen display; window mode passes kNoDisplay instead.
    const uint32_t listDisplay = fullScreen ? mDisplay : GameDisplay::kNoDisplay;
    // The first call, without a buffer, only counts, and the second fills a vector of that size.
    // The clamp to 0 keeps a negative count from turning into a huge size_t.
    const int32_t count = GameDisplay::BuildResolutionList(listDisplay, nullptr, mFilter);
    std::vector<GameDisplay::Res> entries(static_cast<size_t>(std::max(count, 0)));
    if (count > 0)
        GameDisplay::BuildResolutionList(listDisplay, entries.data(), mFilter);
    mResolutions.clear();
    for (const GameDisplay::Res& res : entries)
        mResolutions.push_back({ResolutionText(res), res, true});

    int32_t limitWidth = 0;
    int32_t limitHeight = 0;
    // Only window mode limits the sizes, to what fits the display. If the display's size cannot be
    // found, every item stays enabled.
    const bool limited = !fullScreen && DisplaySize(mDisplay, &limitWidth, &limitHeight);
    mSelectedResolution = 0;
    for (size_t i = 0; i < mResolutions.size(); ++i) {
        ResolutionItem& item = mResolutions[i];
        item.enabled = !limited || (item.res.width <= limitWidth && item.res.height <= limitHeight);
        // Width, height, depth and flags must all agree. The test for 0 lets the first match win
        // over later duplicates.
        if (item.res.width == mWidth && item.res.height == mHeight && item.res.depth == mDepth &&
            item.res.flags == mResolutionFlags && mSelectedResolution == 0)
            mSelectedResolution = static_cast<int32_t>(i) + 1;
    }
    // A selected size too large for the display gives way to the first enabled item, and the
    // record follows so that menu and record agree. For example, 1600 x 1200 in window mode on a
    // 1280 x 800 display moves to the first entry that fits. When nothing matched, the selection
    // stays 0 and the record keeps its size.
    if (mSelectedResolution > 0 && !mResolutions[static_cast<size_t>(mSelectedResolution) - 1].enabled) {
        for (size_t i = 0; i < mResolutions.size(); ++i) {
            if (!mResolutions[i].enabled)
                continue;
            mSelectedResolution = static_cast<int32_t>(i) + 1;
            mWidth = mResolutions[i].res.width;
            mHeight = mResolutions[i].res.height;
            mDepth = mResolutions[i].res.depth;
            mResolutionFlags = mResolutions[i].res.flags;
            break;
        }
    }
    // This has to follow the fallback above, which may have changed the size the rates are looked
    // up for.
    mRefreshList = BuildRefreshList(mDisplay, mWidth, mHeight, mFilter);
    SelectRefreshFor(true);
    mRefreshEnabled = fullScreen && !mRefreshList.empty();
}

// Keeps the current rate if the list has it. Otherwise the selection falls back to item 1 and the
// rate to 0, so the record never holds a rate the menu lacks.
void DisplayPrefsModel::SelectRefreshFor(bool resetWhenEmpty) {
    if (!mRefreshList.empty() || !resetWhenEmpty) {
        mRefreshItem = FindRefreshPopupMenuItem(mRefreshList, mRefreshRate);
        if (mRefreshItem == 1)
            mRefreshRate = 0;
    } else {
        mRefreshItem = 1;
        mRefreshRate = 0;
    }
}

bool DisplayPrefsModel::Command(uint32_t command, int32_t item) {
    switch (command) {
    case kCommandFullScreen:
    case kCommandWindow:
        mMode = command == kCommandFullScreen ? GameDisplay::kModeFullScreen : GameDisplay::kModeWindow;
        AdjustDisplayControls();
        return true;
    // Here the item is a display id, not a menu position. The controls are rebuilt because both
    // the resolutions and the rates depend on the display.
    case kCommandMonitor:
        if (mCanPickDisplay && item > 0)
            mDisplay = static_cast<uint32_t>(item);
        AdjustDisplayControls();
        return false;
    // An item out of range or disabled is ignored; the range test comes first because it guards
    // the index. Only the refresh menu is rebuilt, as the resolution list does not depend on the
    // chosen size.
    case kCommandResolution:
        if (item >= 1 && item <= static_cast<int32_t>(mResolutions.size()) &&
            mResolutions[static_cast<size_t>(item) - 1].enabled) {
            const GameDisplay::Res& res = mResolutions[static_cast<size_t>(item) - 1].res;
            mWidth = res.width;
            mHeight = res.height;
            mDepth = 32;
            mResolutionFlags = res.flags;
            mSelectedResolution = item;
            mRefreshList = BuildRefreshList(mDisplay, mWidth, mHeight, mFilter);
            mRefreshItem = FindRefreshPopupMenuItem(mRefreshList, mRefreshRate);
            if (mRefreshItem == 1)
                mRefreshRate = 0;
            mRefreshEnabled = mMode == GameDisplay::kModeFullScreen && !mRefreshList.empty();
        }
        return false;
    case kCommandRefresh:
        if (item == 1) {
            mRefreshRate = 0;
            mRefreshItem = 1;
        } else if (item >= 2) {
            // Item 2 is the separator under "any rate"; it stands for the first entry.
            const size_t index = static_cast<size_t>(std::max(item - 3, 0));
            // Item 3 gives index 0 and item 4 index 1. An item past the end changes nothing, nor
            // does item 2 when the list is empty.
            if (index < mRefreshList.size()) {
                mRefreshRate = mRefreshList[index];
                mRefreshItem = static_cast<int32_t>(index) + 3;
            }
        }
        return false;
    // OK stores the three shell settings at once, while the display choice waits in the record
    // until Result is called. The flush comes last so that it includes the value set just before.
    case kCommandOK:
        mAccepted = true;
        mEnded = true;
        SetPrefAsBoolean("PrefsDialogAlways", mAlwaysShow);
        SetCommandClickIsRightClick(mCommandClickIsRightClick);
        SetRemapCommandToControl(mRemapCommandToControl);
        FlushPreferencesToDisk();
        return true;
    // With mAccepted false, Result refuses to write, and the check box values are never stored.
    case kCommandCancel:
        mAccepted = false;
        mEnded = true;
        return true;
    default:
        return false;
    }
}

// Changes the record only. The values must be set before the OK command, which is what stores
// them.
void DisplayPrefsModel::SetCheckBoxes(bool alwaysShow, bool commandClickIsRightClick,
                                      bool remapCommandToControl) {
    mAlwaysShow = alwaysShow;
    mCommandClickIsRightClick = commandClickIsRightClick;
    mRemapCommandToControl = remapCommandToControl;
}

bool DisplayPrefsModel::Result(GameDisplay::GameDisplayInfo* description) const {
    if (!mAccepted || !description)
        return false;
    description->mode = mMode;
    // Sizes and depth are narrowed to 16 bits, so they must not exceed 32767.
    description->width = static_cast<int16_t>(mWidth);
    description->height = static_cast<int16_t>(mHeight);
    description->depth = static_cast<int16_t>(mDepth);
    description->refreshRate = mRefreshRate;
    description->resolutionFlags = mResolutionFlags;
    description->display = mDisplay;
    return true;
}

// Text i belongs to menu item i + 3. Rates are 16.16 fixed point, so 3932160 / 65536 gives "60
// Hz".
std::vector<std::string> DisplayPrefsModel::RefreshTexts() const {
    std::vector<std::string> texts;
    for (int32_t rate : mRefreshList) {
        char text[32];
        std::snprintf(text, sizeof text, "%g Hz", rate / 65536.0);
        texts.push_back(text);
    }
    return texts;
}

std::vector<int32_t> DisplayPrefsModel::BuildRefreshList(uint32_t display, int32_t width, int32_t height,
                                                         GameDisplay::ResolutionFilter filter) {
    vx::host::DisplayServices& displays = GetDisplayServices();
    if (display == 0)
        display = displays.MainDisplay();
    std::vector<int32_t> rates;
    for (const vx::host::DisplayMode& mode : displays.Modes(display)) {
        if (mode.bitsPerPixel != 32 || mode.width != width || mode.height != height)
            continue;
        // The conversion truncates: 59.94 Hz becomes 3928227, which %g still shows as 59.94.
        const int32_t rate = static_cast<int32_t>(65536.0 * mode.refreshHz);
        if (filter && !filter(display, width, height, 32, rate, mode.stretched))
            continue;
        rates.push_back(rate);
    }
    // A rate of 0 is reserved for "any rate" and must not appear as an entry. Sorting has to
    // precede unique, which drops only neighbouring equals: 60, 0, 50, 60 ends as 50, 60.
    std::erase(rates, 0);
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

// The comparison is exact in 16.16 units, so a rate that differs by a single unit counts as not
// found.
int32_t DisplayPrefsModel::FindRefreshPopupMenuItem(const std::vector<int32_t>& list, int32_t rate) {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i] == rate)
            return static_cast<int32_t>(i) + 3;
    }
    return 1;
}

bool CanUserPickMonitor() {
    return GetDisplayServices().ActiveDisplays().size() > 1;
}

bool MonitorPicker::Setup(int32_t paneWidth, int32_t paneHeight, uint32_t display) {
    vx::host::DisplayServices& displays = GetDisplayServices();
    std::vector<std::pair<uint32_t, vx::host::ScreenRect>> screens;
    // Displays without bounds are skipped and do not use up the limit. The order is kept, since
    // Layout takes the first entry as the main display.
    for (uint32_t id : displays.ActiveDisplays()) {
        vx::host::ScreenRect bounds;
        if (screens.size() < kMaxScreens && displays.Bounds(id, bounds))
            screens.push_back({id, bounds});
    }
    return Layout(paneWidth, paneHeight, screens, display);
}

bool MonitorPicker::Layout(int32_t paneWidth, int32_t paneHeight,
                           const std::vector<std::pair<uint32_t, vx::host::ScreenRect>>& screens,
                           uint32_t selected) {
    // Clearing first means that a failed layout leaves no screens from an earlier one.
    TearDown();
    if (screens.empty() || paneWidth <= 0 || paneHeight <= 0)
        return false;
    int32_t left = screens[0].second.x, top = screens[0].second.y;
    int32_t right = left + screens[0].second.width, bottom = top + screens[0].second.height;
    // Grows a box around all screens. Its left and top can be negative when a display lies left of
    // or above the origin.
    for (const auto& [id, bounds] : screens) {
        left = std::min(left, bounds.x);
        top = std::min(top, bounds.y);
        right = std::max(right, bounds.x + bounds.width);
        bottom = std::max(bottom, bounds.y + bounds.height);
    }
    const double desktopWidth = right - left;
    const double desktopHeight = bottom - top;
    if (desktopWidth <= 0 || desktopHeight <= 0)
        return false;
    const double desktopAspect = desktopWidth / desktopHeight;
    double scale;
    // Fits the desktop into the pane with its aspect kept. Two 1920 x 1080 screens side by side in
    // a 400 x 200 pane have aspect 3.56 against 2, so the width fills 400 and the height becomes
    // 112. The scale comes from the truncated side, 112 / 1080, so the screens do not outgrow the
    // pane.
    if (desktopAspect < static_cast<double>(paneWidth) / paneHeight) {
        mDesktopWidth = static_cast<int32_t>(desktopAspect * paneHeight);
        mDesktopHeight = paneHeight;
        scale = mDesktopWidth / desktopWidth;
    } else {
        mDesktopWidth = paneWidth;
        mDesktopHeight = static_cast<int32_t>(paneWidth / desktopAspect);
        scale = mDesktopHeight / desktopHeight;
    }
    // Centres the scaled desktop; in the example above offsetY is (200 - 112) / 2 = 44.
    const int32_t offsetX = (paneWidth - mDesktopWidth) / 2;
    const int32_t offsetY = (paneHeight - mDesktopHeight) / 2;
    for (size_t i = 0; i < screens.size() && i < kMaxScreens; ++i) {
        const auto& [id, bounds] = screens[i];
        // Subtracting left and top moves the desktop's corner to 0 before scaling, so negative
        // coordinates also land inside the pane. The second screen of the example starts at x =
        // 199.
        const int32_t x = static_cast<int32_t>((bounds.x - left) * scale) + offsetX;
        const int32_t y = static_cast<int32_t>((bounds.y - top) * scale) + offsetY;
        const RECT pane{x, y, x + static_cast<int32_t>(bounds.width * scale),
                        y + static_cast<int32_t>(bounds.height * scale)};
        mScreens.push_back({id, bounds, pane, i == 0});
    }
    mSelected = screens[0].first;
    // Searches the screens laid out, so one beyond kMaxScreens cannot be selected.
    for (const PickerScreen& screen : mScreens) {
        if (screen.display == selected)
            mSelected = selected;
    }
    return true;
}

bool MonitorPicker::Click(int32_t x, int32_t y) {
    for (const PickerScreen& screen : mScreens) {
        // Right and bottom edges are excluded, so a point on a shared edge belongs to one screen:
        // x = 199 in the example hits the second. A click outside every screen keeps the
        // selection.
        if (x >= screen.pane.left && x < screen.pane.right && y >= screen.pane.top &&
            y < screen.pane.bottom) {
            const bool changed = screen.display != mSelected;
            mSelected = screen.display;
            return changed;
        }
    }
    return false;
}

// Leaves mSelected alone; a successful Layout sets it anew.
void MonitorPicker::TearDown() {
    mScreens.clear();
    mDesktopWidth = 0;
    mDesktopHeight = 0;
}

} // namespace KRN
