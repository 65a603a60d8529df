// The program's entry: the shell starts and runs the application's WinMain.

#include "shell/MorpheryStartup.h"

// The application's entry, from the application library.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

namespace {

// This build's number, compared with the number a later build leaves in the preferences.
constexpr int32_t kBuildNumber = 1;

} // namespace

int main(int argc, char** argv) {
    return Morphery::ProgramMain(argc, argv, &WinMain, kBuildNumber);
}
