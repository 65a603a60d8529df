#pragma once

#include "host/VXHostDisplay.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"

// The host facilities behind the shell's displays, windows and keyboard tables. The program entry
// hands over the SDL ones; until then (and in tests that hand over nothing) built-in headless ones
// serve: one 1024 x 768 display, windows in memory, the US layout. Each is borrowed and must outlive
// its use (hand over null before destroying one); null restores the built-in one. Main thread.

namespace KRN {

void SetDisplayServices(vx::host::DisplayServices* services);
vx::host::DisplayServices& GetDisplayServices();

void SetWindowFactory(vx::host::WindowFactory* factory);
vx::host::WindowFactory& GetWindowFactory();

void SetKeyboardLayout(vx::host::KeyboardLayout* layout);
vx::host::KeyboardLayout& GetKeyboardLayout();

} // namespace KRN
