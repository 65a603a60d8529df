#pragma once

#include <memory>

#include "host/VXHostClipboard.h"
#include "host/VXHostCursor.h"
#include "host/VXHostDisplay.h"
#include "host/VXHostEvents.h"
#include "host/VXHostKeyboard.h"
#include "host/VXHostWindow.h"

// The program's host: SDL's event source, displays, windows, keyboard layout, cursors and clipboard,
// handed to the shell at the start of the program. Main thread.

namespace KRN {

struct HostFacilities {
    std::unique_ptr<vx::host::EventSource> events;
    std::unique_ptr<vx::host::DisplayServices> displays;
    std::unique_ptr<vx::host::WindowFactory> windows;
    std::unique_ptr<vx::host::KeyboardLayout> keyboard;
    std::unique_ptr<vx::host::CursorServices> cursors;
    std::unique_ptr<vx::host::ClipboardServices> clipboard;
};

// Makes the SDL facilities (once; they stay for the process) and hands every one that could be made
// to the shell. Null when SDL's video cannot start (no display): the shell keeps its built-in
// headless facilities.
const HostFacilities* InstallSDLHost();
// Gives the shell its built-in facilities back; the SDL ones stay alive. Tests.
void UninstallSDLHost();

} // namespace KRN
