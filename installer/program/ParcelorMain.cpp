// The installer program's entry: the framework and the application object, static objects made before
// `main` (framework first), the shell's start and WinMain.

#include <string>

#include "framework/VXFrameworkObject.h"
#include "installer/InstallerApp.h"
#include "installer/ParcelorStartup.h"
#include "system/KJCmdLine.h"

namespace Vexo {

// Made by static initialisation, framework first, and never destroyed: the services the framework holds
// use objects of other libraries that the end of the process destroys before it would reach these two.
// The end of the process also gives up the instance lock.
cVXFramework& sTheFrameWork = *new cVXFramework();
cInstallerApp& sTheApp = *new cInstallerApp(kApplicationFileName);

// Installs the two objects and runs the framework with the command line.
int32_t _vx_start(const cKJCmdLine& commandLine, bool consoleMode) {
    return Parcelor::RunFramework(sTheFrameWork, sTheApp, commandLine, consoleMode);
}

} // namespace Vexo

namespace {

// This build's number, compared with the number a later build leaves in the preferences.
constexpr int32_t kBuildNumber = 1;

} // namespace

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string text = Parcelor::GetCommandLineString();
    const cKJCmdLine commandLine(text.c_str());
    return Vexo::_vx_start(commandLine, false);
}

int main(int argc, char** argv) {
    return Parcelor::ProgramMain(argc, argv, &WinMain, kBuildNumber);
}
