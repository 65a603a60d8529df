#pragma once

#include <cstdint>

#include "framework/VXFrameworkObject.h"
#include "shell/Win32Types.h"

class cKJCmdLine;

namespace nPendra {

class cJQAppFW;

// Morphery's framework: the common framework with its own message pump. One per process, made by WinMain
// (or by a test) before the application object; main thread only.
class cJQFramework : public cVXFramework {
public:
    cJQFramework() = default;
    ~cJQFramework() override = default;

    // Installs both objects, runs the start-up, the main loop and the shutdown, and returns
    // cVXFramework::mnReturnCode. An exception that escapes the run gives -1.
    static int32_t JQStart(cJQFramework* framework, cJQAppFW* application, cKJCmdLine& commandLine);
    // The frame JQStart guards: JQInnerMain with the same arguments.
    static void JQOuterMain(cJQFramework* framework, cJQAppFW* application, cKJCmdLine& commandLine);
    // The run with the graphics-error handlers: a graphics error or Direct3D exception shows its text in a
    // stop box captioned with the application name and sets the return code to -1; the framework is shut
    // down in every case.
    static void JQInnerMain(cJQFramework* framework, cJQAppFW* application, cKJCmdLine& commandLine);

    // The text a graphics error of `code` shows.
    static const char* GraphicsErrorText(int32_t code);

    // Drains the message queue, then runs one frame while ticking is on; with ticking off it waits for a
    // message first. Returns when WM_QUIT arrives, its wParam becoming the return code.
    void Run() override;
};

} // namespace nPendra

// The program's entry, called once by the shell. Only the instance and the command line are used.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
