// The program's entry: the shell starts and runs the application's WinMain.

#include <cstdio>
#include <cstdlib>

#include "shell/MorpheryStartup.h"

// The application's entry, from the application library.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

// This build's number, compared with the number a later build leaves in the preferences.
constexpr int32_t kBuildNumber = 1;

// The editor runs only in a window: without a display to open one there it says so once and fails, rather
// than starting without a window. A video driver named in SDL_VIDEODRIVER counts as a display.
bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (!HasDisplay()) {
        std::fprintf(stderr, "Morphery: no display to open its window on (DISPLAY is not set)\n");
        return 1;
    }
    return Morphery::ProgramMain(argc, argv, &WinMain, kBuildNumber);
}
