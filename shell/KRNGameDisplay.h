#pragma once

#include <cstdint>

#include "host/VXHostDisplay.h"
#include "host/VXHostWindow.h"
#include "shell/Win32Types.h"

// How the program occupies the screen: full screen on one display at a chosen mode, or a window of a
// chosen size on one display; the display state kept in the preferences; suspensions around alerts
// and dialogs; gamma fades. Over the shell's display services (shell/KRNHost.h). Main thread.
//
// Display ids are those of the display services; 0 stands for the default display.

namespace GameDisplay {

enum GameDisplayMode : int32_t { kModeNone = 0, kModeFullScreen = 1, kModeWindow = 2 };

constexpr int32_t kLocationNotSet = static_cast<int32_t>(0x80000000);
constexpr uint32_t kFlagBlankingWindow = 0x1; // cover the desktop in full screen
constexpr uint32_t kFlagKeepPosition = 0x2;   // only resize the window
constexpr uint32_t kFlagInstantFades = 0x4;
constexpr uint32_t kResFlagStretched = 0x1;
constexpr uint32_t kNoDisplay = 0xFFFFFFFF; // BuildResolutionList: the window-mode list

struct GameDisplayInfo {
    int32_t mode;
    uint32_t display;
    int16_t width;
    int16_t height;
    int16_t depth;
    int32_t refreshRate; // 16.16 fixed point Hz, 0: any
    POINT windowLocation; // content top-left relative to the display; kLocationNotSet: not set
    uint32_t flags;
    uint32_t resolutionFlags;
};

struct Res {
    int32_t width;
    int32_t height;
    int32_t depth;
    uint32_t flags; // bit 0: stretched
    bool operator<(const Res& other) const;
    bool operator==(const Res& other) const = default;
};

// Answers whether a resolution is offered: (display, width, height, depth, refresh 0, stretched).
typedef bool (*ResolutionFilter)(uint32_t display, int32_t width, int32_t height, int32_t depth, int32_t refresh,
                                 bool stretched);

// 0, -50 for a bad mode, -1 when no display mode could be set.
int32_t SetGameDisplay(const GameDisplayInfo& description);
int32_t SetGameDisplay(int32_t mode, uint32_t display, int16_t width, int16_t height, int16_t depth, int32_t refresh,
                       POINT windowLocation, uint32_t flags, uint32_t resolutionFlags);
int32_t SetDisplayMode(int32_t mode);
int32_t ToggleDisplayMode();
int32_t BeginFullScreen(uint32_t display, int16_t width, int16_t height, int16_t depth, int32_t refresh, bool blanking,
                        uint32_t resolutionFlags);
int32_t EndFullScreen();
int32_t BeginWindow(uint32_t display, int16_t width, int16_t height, int16_t depth, POINT location, bool keepPosition);
int32_t EndWindow();

// Fades finish before the call returns; `synchronous` is accepted for the callers' sake.
void FadeGammaDown(bool instant, bool synchronous);
void FadeGammaUp(bool instant, bool synchronous);
bool IsFadedDown();
// Puts the gamma back to normal. Also runs at exit and from the handler of fatal signals once a
// fade has darkened the screen, so that no ending leaves the screen black.
void RestoreGamma();

void SuspendGameDisplay();
void ResumeGameDisplay();
int32_t SuspendCount();

void GetGameDisplayInfo(GameDisplayInfo* out);
bool IsFullScreen();
bool IsWindow();
// The full-screen port's bounds (global); false when there is none (the display is not captured).
bool GetFullscreenPort(vx::host::ScreenRect* bounds);
uint32_t GetDisplayID();
// The bounds of the display the game uses (GetDisplayID), global; the main display's when that
// display is gone. False when there is no display at all.
bool GetDisplayBounds(vx::host::ScreenRect* bounds);
bool GetGameScreenBounds(RECT* bounds);
bool ValidDisplayID(uint32_t display);
bool IsDisplayCaptured();
bool IsMenuBarHidden();
bool EqualGameDisplayInfo(const GameDisplayInfo& a, const GameDisplayInfo& b);
bool HasFullscreenDisplayMode(uint32_t display, const GameDisplayInfo& description);
int32_t BuildResolutionList(uint32_t display, Res* out, ResolutionFilter filter);

void GetDefaults(GameDisplayInfo* out);
// Each of the ten keys, or the fallback's field (the defaults without a fallback) when the key is missing
// or holds what no display can take: a mode other than 0, 1 and 2, a display that is not connected, a
// width or height outside 1 to 32767, a depth other than 16 and 32.
void GetPreferences(GameDisplayInfo* out, const GameDisplayInfo* fallback);
void SetPreferences(const GameDisplayInfo& description);

void AdaptBlankingWindowToDesktop();
void AdaptMacWindowToFullScreen(vx::host::Window* window);
void AdaptHWNDToFullScreen(HWND hwnd);
void UpdateWindowLoc();

// Capturing the displays in full screen; off unless a caller turns it on.
void SetCaptureDisplays(bool capture);
// Back to the start state (mode 0, nothing recorded, no suspensions). Tests.
void ResetForTesting();

} // namespace GameDisplay
