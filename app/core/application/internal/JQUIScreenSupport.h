#pragma once

#include <cstdint>

class cIVXWin;

namespace nPendra {

class cIJQUIController;

// What the top screens share. Main thread only.
namespace nScreens {

// The button press command of the window controls; the button id is the command's second value.
inline constexpr uintptr_t kCmdButtonPressed = 0x287259F6;
// The frame script every top screen loads into itself, and the frame's window that takes the screen's own.
inline constexpr uint32_t kFrameScript = 0xEECA0005;
inline constexpr uint32_t kScreenAreaID = 256;
inline constexpr uint32_t kArrowCursor = 1;
inline constexpr uint32_t kBusyCursor = 15;

// The application's UI controller (the framework's application asked for the application interface),
// borrowed; null without an application or controller.
cIJQUIController* FindUIController();
// Runs the UI script under `parent` in the variant of the screen size, leaving its windows there; true
// when the script made its windows. False for a null parent.
bool LoadScript(uint32_t scriptId, cIVXWin* parent);
// The building and parts screens' set-up after their window's Init (whose result is `windowReady`): finds
// the controller when none is held, lighting off, the frame script into the screen and `screenScript`
// into the frame's screen area, then the age and gender buttons disabled and the camera on an adult's
// body. The or of the window's and the scripts' results.
bool SetUpFramedScreen(cIVXWin* screen, bool windowReady, uint32_t screenScript,
                       cIJQUIController*& controller);
// Sets the window manager's cursor by id; nothing without a window manager.
void SetCursor(uint32_t cursorId);

} // namespace nScreens
} // namespace nPendra
