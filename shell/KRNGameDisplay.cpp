/*
 * Holds the game's display state and brings the host's display mode and main window in line with
 * it. SetGameDisplay ends the mode in force before it begins another, and BeginFullScreen and
 * BeginWindow then record in mCurrent what they set up. The display mode found before going full
 * screen is remembered so that EndFullScreen can put it back, and suspending and resuming nest
 * through a counter. All of this lives in file-level variables without a lock, so the calls must
 * not overlap between threads.
 */
#include "shell/KRNGameDisplay.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "host/VXHostWindow.h"
#include "shell/KRNHost.h"
#include "shell/KRNPreferences.h"
#include "shell/Win32Window.h"

using vx::host::DisplayMode;
using vx::host::ScreenRect;

namespace GameDisplay {

namespace {

constexpr int32_t kParamErr = -50;
constexpr GameDisplayInfo kStartState{kModeNone, 0, 0, 0, 0, 0, POINT{kLocationNotSet, kLocationNotSet}, 1, 0};

// The state in force, which can differ from the one asked for: BeginFullScreen stores the size,
// depth and rate of the mode it chose.
GameDisplayInfo mCurrent = kStartState;
// The display mode to return to after full screen, belonging to mPreviousDisplay. Empty means
// there is nothing to put back.
std::optional<DisplayMode> mPreviousDisplayMode;
uint32_t mPreviousDisplay = 0;
// Set only while a captured display is full screen; GetFullscreenPort answers false otherwise.
std::optional<ScreenRect> mFullscreenPort;
std::unique_ptr<vx::host::Window> mBlankingWindow;
// Also read by the exit and fatal-signal handlers.
volatile sig_atomic_t mFadedDown = false;
bool mFadeEnabled = false;
// This is the wish, set by SetCaptureDisplays; mCaptured is the state, which BeginFullScreen
// derives from it.
bool mCaptureDisplays = false;
bool mCaptured = false;
bool mMenuBarHidden = false;
int32_t mSuspendCount = 0;
// This and the two fields below hold what SuspendGameDisplay found, for ResumeGameDisplay to put
// back.
std::optional<DisplayMode> mSuspendedDisplayMode;
bool mSuspendedCapture = false;
bool mSuspendedMenuBar = false;

vx::host::DisplayServices& Displays() {
    return KRN::GetDisplayServices();
}

bool IsActive(uint32_t display) {
    const std::vector<uint32_t> displays = Displays().ActiveDisplays();
    return std::find(displays.begin(), displays.end(), display) != displays.end();
}

// Display 0 means the preferred display; one that is not connected means the main display.
uint32_t ResolveDisplay(uint32_t display) {
    if (display == 0)
        display = KRN::GetPrefAsUInt32("GameDisplayID", Displays().MainDisplay());
    // Tested after the preference is read, so a stored display that has since been disconnected
    // also ends up as the main display.
    if (!IsActive(display))
        display = Displays().MainDisplay();
    return display;
}

vx::host::Window* MainHostWindow() {
    HWND_Mac* main = HWND_Mac::FromHandle(HWND_Mac::GetMainHWND());
    return main ? main->HostWindow() : nullptr;
}

int32_t RefreshHz(int32_t fixed) {
    // Rates are stored in Hz as 16.16 fixed point while DisplayMode counts whole Hz: 3932160 gives
    // 60, and the fraction of a rate such as 59.94 is dropped, giving 59.
    return fixed >> 16;
}

struct Choice {
    DisplayMode mode;
    // True when size and depth match and, if a rate was given, the rate too. Callers use it to
    // turn down a mode that is only close.
    bool exact;
};

// The mode closest to the parameters: an exact match of size, depth, rate (when given) and the
// stretched property (when asked for); else the smallest mode of that depth that holds the size;
// else the largest one. Modes of other depths count only when the display has none of that depth.
std::optional<Choice> BestMode(uint32_t display, int32_t depth, int32_t width, int32_t height, int32_t refreshHz,
                               std::optional<bool> stretched) {
    std::vector<DisplayMode> modes = Displays().Modes(display);
    std::vector<DisplayMode> candidates;
    for (const DisplayMode& mode : modes) {
        if (mode.bitsPerPixel == depth && (!stretched || mode.stretched == *stretched))
            candidates.push_back(mode);
    }
    // Only the depth is relaxed here. The stretched property still filters, so the result can be
    // empty for a display that has modes, and BeginFullScreen then asks again without it.
    if (candidates.empty()) {
        for (const DisplayMode& mode : modes) {
            if (!stretched || mode.stretched == *stretched)
                candidates.push_back(mode);
        }
    }
    if (candidates.empty())
        return std::nullopt;
    for (const DisplayMode& mode : candidates) {
        if (mode.width == width && mode.height == height && mode.bitsPerPixel == depth &&
            (refreshHz == 0 || mode.refreshHz == refreshHz))
            return Choice{mode, true};
    }
    // Areas are compared in 64 bits so that the product cannot overflow. For 1000x700, with
    // 1024x768 and 1280x1024 on offer, both hold the size and the smaller area, 786432, wins.
    // Between equal areas the first one listed stays.
    const DisplayMode* best = nullptr;
    for (const DisplayMode& mode : candidates) {
        if (mode.width >= width && mode.height >= height &&
            (!best || static_cast<int64_t>(mode.width) * mode.height < static_cast<int64_t>(best->width) * best->height))
            best = &mode;
    }
    // No candidate holds the size: a request for 3000x2000 would get 1280x1024 from the same two
    // modes.
    if (!best) {
        for (const DisplayMode& mode : candidates) {
            if (!best || static_cast<int64_t>(mode.width) * mode.height > static_cast<int64_t>(best->width) * best->height)
                best = &mode;
        }
    }
    return Choice{*best, false};
}

void HideMenuBar() {
    mMenuBarHidden = true;
}

void ShowMenuBar() {
    mMenuBarHidden = false;
}

// Gamma guards: once a fade has darkened the screen, the end of the process gives it back, whether
// the process exits or dies of a fatal signal.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction sPreviousActions[std::size(kFatalSignals)];

// Only while a fade has darkened the screen: the display services in use may be gone by the time
// the process ends, after they gave the gamma back themselves.
void RestoreGammaAtExit() {
    // The flag is tested before the display services are fetched, so after a normal fade up
    // nothing is called on them at exit.
    if (mFadedDown)
        KRN::GetDisplayServices().RestoreGammaForExit();
}

void RestoreGammaOnFatalSignal(int signal) {
    if (mFadedDown)
        KRN::GetDisplayServices().RestoreGammaForExit();
    // The earlier action must be back before the signal is raised again; otherwise the raise would
    // lead straight into this handler once more, without end.
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == signal)
            sigaction(signal, &sPreviousActions[i], nullptr);
    }
    // Delivered again once this handler returns, now to whoever handled it before.
    raise(signal);
}

void InstallGammaGuards() {
    // A second installation would store this file's own handler in sPreviousActions and lose the
    // ones that were there before.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    std::atexit(&RestoreGammaAtExit);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        struct sigaction action {};
        action.sa_handler = &RestoreGammaOnFatalSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kFatalSignals[i], &action, &sPreviousActions[i]);
    }
}

bool Fade(float from, float to, bool instant) {
    vx::host::DisplayServices& displays = Displays();
    if (instant)
        return displays.SetGamma(to);
    constexpr int kSteps = 60;
    constexpr auto kDuration = std::chrono::milliseconds(2000);
    // Counting from 1 to 60 makes the last step land on `to` itself: fading from 1 to 0, step 30
    // sets 0.5 and step 60 sets 0. Each pause is 2000 / 60 = 33 whole milliseconds, so the caller
    // is blocked for about two seconds.
    for (int step = 1; step <= kSteps; ++step) {
        if (!displays.SetGamma(from + (to - from) * static_cast<float>(step) / kSteps))
            return false;
        std::this_thread::sleep_for(kDuration / kSteps);
    }
    return true;
}

// A stored display preference that no display can take counts as missing, so that one wrong number in
// the file cannot keep the program from opening its screen, nor be written back: a mode other than the
// three, a display that is not connected, a size that is not a positive 16-bit number (read whole, never
// cut to 16 bits), a depth other than the two the device draws in.
int32_t StoredMode(int32_t fallback) {
    const int32_t mode = KRN::GetPrefAsSInt32("GameDisplayMode", fallback);
    return mode == kModeNone || mode == kModeFullScreen || mode == kModeWindow ? mode : fallback;
}

uint32_t StoredDisplay(uint32_t fallback) {
    const uint32_t display = KRN::GetPrefAsUInt32("GameDisplayID", fallback);
    // 0 passes without a check because it names no display: ResolveDisplay later turns it into the
    // preferred or the main one.
    return display == 0 || IsActive(display) ? display : fallback;
}

int16_t StoredSize(const char* key, int16_t fallback) {
    const int32_t size = KRN::GetPrefAsSInt32(key, fallback);
    // The value is tested at its full 32 bits before the cast. A stored 70000 gives the fallback,
    // where cutting it first would have produced a plausible 4464.
    return size > 0 && size <= INT16_MAX ? static_cast<int16_t>(size) : fallback;
}

int16_t StoredDepth(int16_t fallback) {
    const int32_t depth = KRN::GetPrefAsSInt32("GameDisplayDepth", fallback);
    return depth == 16 || depth == 32 ? static_cast<int16_t>(depth) : fallback;
}

} // namespace

bool Res::operator<(const Res& other) const {
    // This order decides how BuildResolutionList sorts its result, by width first and then height.
    // All four fields take part, so the set there merges only entries that agree in every one.
    if (width != other.width)
        return width < other.width;
    if (height != other.height)
        return height < other.height;
    if (flags != other.flags)
        return flags < other.flags;
    return depth < other.depth;
}

bool EqualGameDisplayInfo(const GameDisplayInfo& a, const GameDisplayInfo& b) {
    // Only the fields that matter to the mode are compared: the refresh rate counts in full
    // screen, the window location in a window, and two records without a mode are equal whatever
    // else they hold.
    switch (a.mode) {
    case kModeNone:
        return b.mode == kModeNone;
    case kModeFullScreen:
        return b.mode == kModeFullScreen && a.display == b.display && a.width == b.width && a.height == b.height &&
               a.depth == b.depth && a.refreshRate == b.refreshRate && a.resolutionFlags == b.resolutionFlags &&
               a.flags == b.flags;
    case kModeWindow:
        return b.mode == kModeWindow && a.display == b.display && a.width == b.width && a.height == b.height &&
               a.depth == b.depth && a.windowLocation.x == b.windowLocation.x &&
               a.windowLocation.y == b.windowLocation.y && a.flags == b.flags;
    default:
        // An unknown mode equals nothing, not even itself, so SetGameDisplay goes on with it and
        // reports kParamErr.
        return false;
    }
}

int32_t SetGameDisplay(const GameDisplayInfo& description) {
    // Asking for the state already in force succeeds without touching the display or the window.
    if (EqualGameDisplayInfo(description, mCurrent))
        return 0;
    const bool fade =
        mFadeEnabled && (description.mode == kModeFullScreen || mCurrent.mode == kModeFullScreen);
    const bool instant = (description.flags & kFlagInstantFades) != 0;
    if (fade)
        FadeGammaDown(instant, true);

    int32_t result = 0;
    switch (mCurrent.mode) {
    case kModeFullScreen:
        // From one full-screen mode to another nothing is ended, so the display mode remembered
        // before the first one stays the one to return to.
        if (description.mode != kModeFullScreen)
            result = EndFullScreen();
        break;
    case kModeWindow:
        result = EndWindow();
        break;
    case kModeNone:
        break;
    default:
        result = kParamErr;
        break;
    }
    // The new mode begins only when the old one ended without an error.
    if (result == 0) {
        switch (description.mode) {
        case kModeFullScreen:
            result = BeginFullScreen(description.display, description.width, description.height, description.depth,
                                     description.refreshRate, (description.flags & kFlagBlankingWindow) != 0,
                                     description.resolutionFlags);
            // BeginFullScreen takes no location, so it is recorded here, ready for a later change
            // to a window.
            mCurrent.windowLocation = description.windowLocation;
            break;
        case kModeWindow:
            result = BeginWindow(description.display, description.width, description.height, description.depth,
                                 description.windowLocation, (description.flags & kFlagKeepPosition) != 0);
            // A window has no use for these two values. They are kept so that SetDisplayMode,
            // which builds its request from mCurrent, asks for them again on the way back to full
            // screen.
            mCurrent.refreshRate = description.refreshRate;
            mCurrent.resolutionFlags = description.resolutionFlags;
            break;
        case kModeNone:
            break;
        default:
            result = kParamErr;
            break;
        }
    }
    if (fade)
        FadeGammaUp(instant, true);
    return result;
}

int32_t SetGameDisplay(int32_t mode, uint32_t display, int16_t width, int16_t height, int16_t depth, int32_t refresh,
                       POINT windowLocation, uint32_t flags, uint32_t resolutionFlags) {
    return SetGameDisplay(
        GameDisplayInfo{mode, display, width, height, depth, refresh, windowLocation, flags, resolutionFlags});
}

int32_t SetDisplayMode(int32_t mode) {
    if (mode == mCurrent.mode)
        return 0;
    // The request below is a copy of mCurrent with another mode, so some mode must already have
    // supplied the display, size and depth.
    if (mCurrent.mode == kModeNone)
        return kParamErr;
    // Tested while the window is still up. Without this, BestMode would settle for a mode of
    // another size, and the window would already have been ended.
    if (mode == kModeFullScreen && !HasFullscreenDisplayMode(GetDisplayID(), mCurrent)) {
        Displays().Beep();
        return kParamErr;
    }
    // Takes in the place the user has moved the window to before mCurrent is copied, so that the
    // next return to a window finds it there.
    UpdateWindowLoc();
    GameDisplayInfo next = mCurrent;
    next.mode = mode;
    return SetGameDisplay(next);
}

int32_t ToggleDisplayMode() {
    switch (mCurrent.mode) {
    case kModeWindow:
        return SetDisplayMode(kModeFullScreen);
    case kModeFullScreen:
        return SetDisplayMode(kModeWindow);
    default:
        return kParamErr;
    }
}

int32_t BeginFullScreen(uint32_t display, int16_t width, int16_t height, int16_t depth, int32_t refresh, bool blanking,
                        uint32_t resolutionFlags) {
    // The preference overrides the stretched bit the caller passed; the other flag bits stay as
    // given.
    if (KRN::GetPrefAsBoolean("Kivos2PreferStretched", true))
        resolutionFlags |= kResFlagStretched;
    else
        resolutionFlags &= ~kResFlagStretched;
    display = ResolveDisplay(display);
    if (display == 0)
        return -1;

    // Up to three tries, each looser. The first asks for the stretched property as flagged and
    // counts only when exact; with no flag set it is skipped. The second ignores that property but
    // keeps the rate, and also accepts a mode that is merely close. So when a rate is given, the
    // third is reached only if the display lists no mode at all.
    std::optional<Choice> choice;
    if (resolutionFlags != 0) {
        choice = BestMode(display, depth, width, height, RefreshHz(refresh), (resolutionFlags & kResFlagStretched) != 0);
        if (choice && !choice->exact)
            choice.reset();
    }
    if (!choice && refresh != 0)
        choice = BestMode(display, depth, width, height, RefreshHz(refresh), std::nullopt);
    if (!choice)
        choice = BestMode(display, depth, width, height, 0, std::nullopt);
    if (!choice)
        return -1;

    // Remembered once and kept until EndFullScreen clears it. Saving again at a change of
    // resolution would replace the desktop's mode with one of the game's.
    if (!mPreviousDisplayMode) {
        DisplayMode current;
        if (Displays().CurrentMode(display, current)) {
            mPreviousDisplayMode = current;
            mPreviousDisplay = display;
        }
    }
    if (!mCaptured && mCaptureDisplays)
        mCaptured = true;

    bool switched = Displays().SetMode(display, choice->mode);
    // The display refused the mode chosen with a rate, so one more is tried with the rate left
    // open.
    if (!switched && refresh != 0) {
        choice = BestMode(display, depth, width, height, 0, std::nullopt);
        switched = choice && Displays().SetMode(display, choice->mode);
    }
    if (!switched) {
        EndFullScreen();
        return -1;
    }
    if (mCaptured) {
        ScreenRect bounds;
        if (Displays().Bounds(display, bounds))
            mFullscreenPort = bounds;
    }
    // Read before the mode is overwritten: below it tells entering full screen from a mere change
    // of resolution, which leaves the menu bar flag and the blanking window's existence alone.
    const int32_t previousMode = mCurrent.mode;
    mCurrent.display = display;
    mCurrent.mode = kModeFullScreen;
    // The chosen mode's values go in, not the requested ones, so a later comparison with mCurrent
    // is against what the display really shows.
    mCurrent.width = static_cast<int16_t>(choice->mode.width);
    mCurrent.height = static_cast<int16_t>(choice->mode.height);
    mCurrent.depth = static_cast<int16_t>(choice->mode.bitsPerPixel);
    mCurrent.refreshRate = choice->mode.refreshHz << 16;
    mCurrent.resolutionFlags = choice->mode.stretched ? 1 : 0;

    if (!mCaptured) {
        if (previousMode != kModeFullScreen) {
            HideMenuBar();
            if (blanking) {
                // Made once and then reused, since EndFullScreen only hides it. The size of
                // 100x100 is provisional: AdaptBlankingWindowToDesktop stretches it over the
                // desktop before it is shown.
                if (!mBlankingWindow) {
                    vx::host::WindowStyle style;
                    style.decorated = false;
                    mBlankingWindow = KRN::GetWindowFactory().Create("", ScreenRect{0, 0, 100, 100}, style);
                }
                mCurrent.flags |= kFlagBlankingWindow;
                if (!mBlankingWindow) {
                    EndFullScreen();
                    return 0;
                }
            } else {
                mCurrent.flags &= ~kFlagBlankingWindow;
            }
        }
        if (blanking && mBlankingWindow) {
            AdaptBlankingWindowToDesktop();
            // Lowered both before and after it is shown, so that it ends up underneath even if
            // showing it brings it forward.
            mBlankingWindow->Lower();
            mBlankingWindow->Show();
            mBlankingWindow->Lower();
        }
    }
    // Comes last because AdaptHWNDToFullScreen reads the mode and the display from mCurrent and
    // the bounds of the switched display.
    if (MainHostWindow())
        AdaptHWNDToFullScreen(HWND_Mac::GetMainHWND());
    return 0;
}

int32_t EndFullScreen() {
    if (mCurrent.mode != kModeFullScreen)
        return kParamErr;
    mFullscreenPort.reset();
    int32_t result = 0;
    if (mPreviousDisplayMode) {
        result = Displays().SetMode(mPreviousDisplay, *mPreviousDisplayMode) ? 0 : -1;
        // Forgotten even when the display refused it, so the next BeginFullScreen takes a fresh
        // look at the mode then in force.
        mPreviousDisplayMode.reset();
    }
    // The state leaves full screen in either case; a failure to restore the display shows only in
    // the result.
    mCurrent.mode = kModeNone;
    if (!mCaptured) {
        if (mBlankingWindow)
            mBlankingWindow->Hide();
        ShowMenuBar();
    } else if (mCaptureDisplays) {
        mCaptured = false;
        if (mMenuBarHidden)
            ShowMenuBar();
    }
    return result;
}

int32_t BeginWindow(uint32_t display, int16_t width, int16_t height, int16_t depth, POINT location, bool keepPosition) {
    // A window in force has to be ended first, as SetGameDisplay does through EndWindow, even if
    // only its size changes.
    if (mCurrent.mode == kModeWindow)
        return kParamErr;
    display = ResolveDisplay(display);
    DisplayMode current;
    // The display's depth is changed only if it offers the same size and rate at the wanted depth.
    // Otherwise the desktop stays as it is and the window opens at the present depth, though
    // mCurrent records the one asked for.
    if (Displays().CurrentMode(display, current) && current.bitsPerPixel != depth) {
        const std::optional<Choice> choice =
            BestMode(display, depth, current.width, current.height, current.refreshHz, std::nullopt);
        if (choice && choice->exact)
            Displays().SetMode(display, choice->mode);
    }
    vx::host::Window* window = MainHostWindow();
    // Without a main window there is nothing to place, so the request is recorded as it stands and
    // counts as success.
    if (!window) {
        mCurrent.display = display;
        mCurrent.mode = kModeWindow;
        mCurrent.width = width;
        mCurrent.height = height;
        mCurrent.depth = depth;
        mCurrent.windowLocation = location;
        return 0;
    }
    mCurrent.width = width;
    mCurrent.height = height;
    mCurrent.windowLocation = location;
    ScreenRect bounds;
    Displays().Bounds(display, bounds);
    ScreenRect content = window->ContentBounds();
    // Three ways to place the content: keep its corner and change only the size, use the stored
    // location, or centre it. Locations are relative to the display's corner, so 100 on a display
    // that starts at 1920 becomes 2020. Centring 800x600 on a 1280x1024 display at the origin
    // gives (240, 212).
    if (keepPosition) {
        content.width = width;
        content.height = height;
    } else if (location.x != kLocationNotSet && location.y != kLocationNotSet) {
        content = ScreenRect{bounds.x + location.x, bounds.y + location.y, width, height};
    } else {
        content = ScreenRect{bounds.x + (bounds.width - width) / 2, bounds.y + (bounds.height - height) / 2, width,
                             height};
    }
    window->SetContentBounds(content);
    // Read back because the host may have adjusted the place; what it really granted is stored,
    // again relative to the display.
    content = window->ContentBounds();
    mCurrent.windowLocation = POINT{content.x - bounds.x, content.y - bounds.y};
    mCurrent.display = display;
    mCurrent.mode = kModeWindow;
    mCurrent.depth = depth;
    return 0;
}

int32_t EndWindow() {
    if (mCurrent.mode != kModeWindow)
        return kParamErr;
    // Must come before the mode is cleared, since UpdateWindowLoc does nothing outside window
    // mode.
    UpdateWindowLoc();
    mCurrent.mode = kModeNone;
    return 0;
}

void UpdateWindowLoc() {
    if (mCurrent.mode != kModeWindow)
        return;
    vx::host::Window* window = MainHostWindow();
    ScreenRect bounds;
    // Without a window or known bounds the last stored location stays.
    if (!window || !Displays().Bounds(GetDisplayID(), bounds))
        return;
    const ScreenRect content = window->ContentBounds();
    mCurrent.windowLocation = POINT{content.x - bounds.x, content.y - bounds.y};
}

void FadeGammaDown(bool instant, bool) {
    if (mFadedDown)
        return;
    // The guards go in before the first step darkens anything, and the flag that arms them is set
    // once the whole fade has succeeded.
    InstallGammaGuards();
    if (Fade(1.0f, 0.0f, instant))
        mFadedDown = true;
}

void FadeGammaUp(bool instant, bool) {
    if (!mFadedDown)
        return;
    // If the fade fails the flag stays set, so a later call tries again and the guards still give
    // the gamma back when the process ends.
    if (Fade(0.0f, 1.0f, instant))
        mFadedDown = false;
}

bool IsFadedDown() {
    return mFadedDown != 0;
}

void RestoreGamma() {
    Displays().RestoreGammaForExit();
    // Cleared so that the exit and signal guards do not restore the gamma a second time.
    mFadedDown = false;
}

void SuspendGameDisplay() {
    // Only the outermost pair acts: two suspensions and two resumptions take the counter through
    // 1, 2, 1, 0, and work is done at the first and the last.
    if (++mSuspendCount != 1)
        return;
    // A windowed game has changed nothing that the desktop needs back, so only the counter moves.
    if (mCurrent.mode != kModeFullScreen && mCurrent.mode != kModeNone)
        return;
    DisplayMode current;
    if (Displays().CurrentMode(GetDisplayID(), current))
        mSuspendedDisplayMode = current;
    mSuspendedCapture = mCaptured;
    if (mCaptured) {
        if (mCurrent.mode == kModeFullScreen)
            AdaptBlankingWindowToDesktop();
        mFullscreenPort.reset();
        // The desktop's mode is applied but not forgotten: ResumeGameDisplay checks that it
        // exists, and EndFullScreen still needs it.
        if (mPreviousDisplayMode)
            Displays().SetMode(mPreviousDisplay, *mPreviousDisplayMode);
        mCaptured = false;
    }
    // Saved before ShowMenuBar clears the flag.
    mSuspendedMenuBar = mMenuBarHidden;
    ShowMenuBar();
}

void ResumeGameDisplay() {
    // A resumption without a matching suspension is ignored, and the counter is set back to 0 so
    // that the next pair balances.
    if (--mSuspendCount < 0) {
        mSuspendCount = 0;
        return;
    }
    if (mSuspendCount != 0)
        return;
    if (mCurrent.mode == kModeFullScreen || mCurrent.mode == kModeNone) {
        if (mSuspendedMenuBar)
            HideMenuBar();
        if (mSuspendedCapture) {
            mCaptured = true;
            // The game's mode is set again only after a captured suspension, the one case in which
            // SuspendGameDisplay switched the display back.
            if (mSuspendedDisplayMode && mPreviousDisplayMode)
                Displays().SetMode(GetDisplayID(), *mSuspendedDisplayMode);
            if (mCurrent.mode == kModeFullScreen) {
                ScreenRect bounds;
                if (Displays().Bounds(GetDisplayID(), bounds))
                    mFullscreenPort = bounds;
            }
        }
    }
    // Cleared in window mode as well, so nothing saved by one suspension reaches the next.
    mSuspendedDisplayMode.reset();
    mSuspendedCapture = false;
    mSuspendedMenuBar = false;
}

int32_t SuspendCount() {
    return mSuspendCount;
}

void GetGameDisplayInfo(GameDisplayInfo* out) {
    // The user may have moved the window since the last call, so its location is refreshed first,
    // even when `out` is null.
    UpdateWindowLoc();
    if (out)
        *out = mCurrent;
}

bool IsFullScreen() {
    return mCurrent.mode == kModeFullScreen;
}

bool IsWindow() {
    return mCurrent.mode == kModeWindow;
}

bool GetFullscreenPort(ScreenRect* bounds) {
    if (!mFullscreenPort)
        return false;
    if (bounds)
        *bounds = *mFullscreenPort;
    return true;
}

uint32_t GetDisplayID() {
    // The recorded display is returned without a check that it is still connected, which is why
    // GetDisplayBounds goes on to the main display when this one has no bounds.
    if (mCurrent.display != 0)
        return mCurrent.display;
    const uint32_t main = Displays().MainDisplay();
    const uint32_t preferred = KRN::GetPrefAsUInt32("GameDisplayID", main);
    return IsActive(preferred) ? preferred : main;
}

bool GetDisplayBounds(ScreenRect* bounds) {
    ScreenRect found;
    if (!Displays().Bounds(GetDisplayID(), found) && !Displays().Bounds(Displays().MainDisplay(), found))
        return false;
    if (bounds)
        *bounds = found;
    return true;
}

bool GetGameScreenBounds(RECT* bounds) {
    // `bounds` receives this empty rectangle when nothing is found, so callers need the return
    // value to tell the cases apart.
    RECT result{0, 0, 0, 0};
    bool found = false;
    if (mCurrent.mode == kModeFullScreen) {
        ScreenRect display;
        if (Displays().Bounds(mCurrent.display, display)) {
            // Full screen answers in desktop coordinates with right and bottom exclusive: a 1280
            // wide display that starts at 1920 runs from 1920 to 3200. A window answers with its
            // content size from (0, 0).
            result = RECT{display.x, display.y, display.x + display.width, display.y + display.height};
            found = true;
        }
    } else if (mCurrent.mode == kModeWindow) {
        if (vx::host::Window* window = MainHostWindow()) {
            const ScreenRect content = window->ContentBounds();
            result = RECT{0, 0, content.width, content.height};
            found = true;
        }
    }
    if (bounds)
        *bounds = result;
    return found;
}

bool ValidDisplayID(uint32_t display) {
    return IsActive(display);
}

bool IsDisplayCaptured() {
    return mCaptured;
}

bool IsMenuBarHidden() {
    return mMenuBarHidden;
}

bool HasFullscreenDisplayMode(uint32_t display, const GameDisplayInfo& description) {
    for (const DisplayMode& mode : Displays().Modes(ResolveDisplay(display))) {
        // Rate and stretching do not count here, so a match does not promise that BeginFullScreen
        // gets the rate stored in the description.
        if (mode.bitsPerPixel == description.depth && mode.width == description.width &&
            mode.height == description.height)
            return true;
    }
    return false;
}

int32_t BuildResolutionList(uint32_t display, Res* out, ResolutionFilter filter) {
    static constexpr Res kBuiltIn[] = {{640, 480, 32, 0},   {800, 600, 32, 0},   {1024, 768, 32, 0},
                                       {1152, 768, 32, 0},  {1280, 854, 32, 0},  {1280, 960, 32, 0},
                                       {1280, 1024, 32, 0}, {1440, 900, 32, 0}};
    // The set sorts the entries and merges modes that differ only in rate: 800x600 at 60 and at 75
    // Hz is one entry, while a stretched 800x600 is another.
    std::set<Res> entries;
    if (display == kNoDisplay) {
        for (const Res& entry : kBuiltIn) {
            if (!filter || filter(display, entry.width, entry.height, 32, 0, false))
                entries.insert(entry);
        }
    } else {
        // Here 0 means the main display; the preference that ResolveDisplay would look up is not
        // consulted.
        if (display == 0)
            display = Displays().MainDisplay();
        for (const DisplayMode& mode : Displays().Modes(display)) {
            if (mode.bitsPerPixel != 32)
                continue;
            if (!filter || filter(display, mode.width, mode.height, 32, 0, mode.stretched))
                entries.insert(Res{mode.width, mode.height, 32, mode.stretched ? 1u : 0u});
        }
    }
    // Nothing limits the copy, so `out` must have room for every entry. A call with null returns
    // the count, which holds as long as the modes and the filter's answers stay the same.
    if (out)
        std::copy(entries.begin(), entries.end(), out);
    return static_cast<int32_t>(entries.size());
}

void GetDefaults(GameDisplayInfo* out) {
    // Display 0 and rate 0 leave the choice open: ResolveDisplay picks the display, and BestMode
    // accepts any rate.
    if (out)
        *out = GameDisplayInfo{kModeFullScreen, 0, 800, 600, 32, 0, POINT{kLocationNotSet, kLocationNotSet}, 1, 0};
}

void GetPreferences(GameDisplayInfo* out, const GameDisplayInfo* fallback) {
    if (!out)
        return;
    GameDisplayInfo defaults;
    GetDefaults(&defaults);
    // The fallback works key by key, so one missing or unusable entry does not discard the stored
    // values beside it.
    const GameDisplayInfo& f = fallback ? *fallback : defaults;
    // Filled in completely before `out` is written, so `out` and `fallback` may be the same
    // record.
    GameDisplayInfo result;
    result.mode = StoredMode(f.mode);
    result.display = StoredDisplay(f.display);
    result.width = StoredSize("GameDisplayWidth", f.width);
    result.height = StoredSize("GameDisplayHeight", f.height);
    result.depth = StoredDepth(f.depth);
    result.refreshRate = KRN::GetPrefAsSInt32("GameDisplayFrequency", f.refreshRate);
    result.windowLocation.x = KRN::GetPrefAsSInt32("GameDisplayWindowLocX", f.windowLocation.x);
    result.windowLocation.y = KRN::GetPrefAsSInt32("GameDisplayWindowLocY", f.windowLocation.y);
    result.flags = KRN::GetPrefAsUInt32("GameDisplayFlags", f.flags);
    result.resolutionFlags = KRN::GetPrefAsUInt32("GameDisplayResFlags", f.resolutionFlags);
    *out = result;
}

void SetPreferences(const GameDisplayInfo& d) {
    KRN::SetPrefAsSInt32("GameDisplayMode", d.mode);
    KRN::SetPrefAsUInt32("GameDisplayID", d.display);
    KRN::SetPrefAsSInt16("GameDisplayWidth", d.width);
    KRN::SetPrefAsSInt16("GameDisplayHeight", d.height);
    KRN::SetPrefAsSInt16("GameDisplayDepth", d.depth);
    KRN::SetPrefAsSInt32("GameDisplayFrequency", d.refreshRate);
    KRN::SetPrefAsSInt32("GameDisplayWindowLocX", d.windowLocation.x);
    KRN::SetPrefAsSInt32("GameDisplayWindowLocY", d.windowLocation.y);
    KRN::SetPrefAsUInt32("GameDisplayFlags", d.flags);
    KRN::SetPrefAsUInt32("GameDisplayResFlags", d.resolutionFlags);
    // Flushed once, after all ten keys are set.
    KRN::FlushPreferencesToDisk();
}

void AdaptBlankingWindowToDesktop() {
    // No blanking window is used on a captured display, so it is left alone then.
    if (!mCaptured && mBlankingWindow)
        mBlankingWindow->SetContentBounds(Displays().DesktopBounds());
}

void AdaptMacWindowToFullScreen(vx::host::Window* window) {
    if (!window || mCurrent.mode != kModeFullScreen)
        return;
    RECT screen;
    if (!GetGameScreenBounds(&screen))
        return;
    const ScreenRect wanted{screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top};
    // A window that already fits is not touched, which spares it a needless resize.
    if (!(window->ContentBounds() == wanted))
        window->SetContentBounds(wanted);
}

void AdaptHWNDToFullScreen(HWND hwnd) {
    HWND_Mac* record = HWND_Mac::FromHandle(hwnd);
    if (!record || !record->HostWindow() || mCurrent.mode != kModeFullScreen)
        return;
    RECT screen;
    if (!GetGameScreenBounds(&screen))
        return;
    const ScreenRect wanted{screen.left, screen.top, screen.right - screen.left, screen.bottom - screen.top};
    // Moves by handle through MoveWindow_Win32, where AdaptMacWindowToFullScreen sets the bounds
    // on the host window itself.
    if (!(record->HostWindow()->ContentBounds() == wanted))
        MoveWindow_Win32(hwnd, wanted.x, wanted.y, wanted.width, wanted.height, FALSE);
}

void SetCaptureDisplays(bool capture) {
    // Takes effect at the next BeginFullScreen; a display already captured or not stays so for
    // now.
    mCaptureDisplays = capture;
}

void ResetForTesting() {
    // Only the recorded state is reset. The display keeps its present mode and gamma, and gamma
    // guards once installed stay installed, though with mFadedDown false they leave the gamma
    // alone.
    mCurrent = kStartState;
    mPreviousDisplayMode.reset();
    mPreviousDisplay = 0;
    mFullscreenPort.reset();
    mBlankingWindow.reset();
    mFadedDown = false;
    mFadeEnabled = false;
    mCaptureDisplays = false;
    mCaptured = false;
    mMenuBarHidden = false;
    mSuspendCount = 0;
    mSuspendedDisplayMode.reset();
    mSuspendedCapture = false;
    mSuspendedMenuBar = false;
}

} // namespace GameDisplay
