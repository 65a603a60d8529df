#include "shell/MorpheryStartup.h"

#include <cstring>

#include <string>

#include "shell/KRNBundleInfo.h"
#include "shell/KRNFileTypes.h"
#include "host/VXHostSignals.h"
#include "host/VXPreferences.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNHostSetup.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNProcessSignature.h"
#include "shell/KRNFirstRun.h"
#include "shell/KRNGameName.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStringFile.h"
#include "shell/KRNSystemCheck.h"
#include "shell/Win32Registry.h"

namespace Morphery {

namespace {

constexpr const char* kApplicationTables = "Morphery";
constexpr size_t kExtraSize = 1024;
constexpr uint64_t kOpenFileLimit = 2048;

void AppendText(char* buffer, size_t size, const char* text) {
    const size_t used = std::strlen(buffer);
    const size_t length = std::strlen(text);
    if (used + length < size)
        std::memcpy(buffer + used, text, length + 1);
}

bool StartCommandHandler(uint32_t command) {
    return CommandHandler(command);
}

} // namespace

int RunMorphery(int argc, char** argv, WinMainProc winMain) {
    char extra[kExtraSize] = {};
    KRN::mCommandClickIsRightClick = true;
    KRN::EnterKRN();
    KRN::InitMacToolbox(true);
    LocalizeGameNameVariable();
    KRN::RegisterStringFile(kApplicationTables);
    KRN::RegisterStartupNib();
    RegisterFileExtensions();
    KRN::SetOSXOpenFileLimit(kOpenFileLimit);
    KRN::GetHDInfo();
    KRN::CheckConfig();
    if (IsPreview())
        Kivos2::FinishMorpheryPreviewInstallation();
    else
        Kivos2::FinishInstallation();
    if (!IsPreview())
        WriteReleaseBuildTag();
    CheckForLaterBuild();
    if (!IsPreview())
        WriteApplicationBuildNumber();
    CheckPreferences();
    AppendText(extra, sizeof extra, " -w");
    AppendText(extra, sizeof extra, " -noExceptionUpload -noShaders");
    BuildCommandLine(argc, argv, extra, sizeof extra);
    // The application's command handler is asked before the shell's default one.
    KRN::InstallCommandHandler(&KRN::DefaultCommandHandler);
    KRN::InstallCommandHandler(&StartCommandHandler);
    const int result = KRN::InstallEventsAndRunGameLoop(winMain);
    KRN::RemoveCommandHandler(&StartCommandHandler);
    KRN::ExitKRN();
    return result;
}

int ProgramMain(int argc, char** argv, WinMainProc winMain, int32_t buildNumber) {
    // Held until the process ends, so that the installer and the game see the editor running.
    KRN::HoldProcessSignature(kProcessSignature);
    KRN::SetBundleInfoValue("TolvaBuildNumber", std::to_string(buildNumber));
    KRN::SetBundleInfoValue("CFBundleName", "Morphery");
    KRN::SetBundleInfoValue("CFBundleExecutable", "Morphery");
    // Without a display the shell's headless facilities stay; the start goes on.
    KRN::InstallSDLHost();
    // From here the signals of an ending session reach the program's quit rather than end it at once.
    vx::host::WatchTerminationSignals();
    KRN::InstallEventTranslation();
    static vx::host::Preferences preferences(kApplicationDomain);
    preferences.Load();
    KRN::SetPreferencesStore(&preferences);
    // The emulated registry (the iDisk account among its values) is kept in the program's own store.
    SetMacRegistryPreferences(&preferences);
    static vx::host::Preferences game(kGameDomain);
    game.Load();
    SetGamePreferencesStore(&game);
    return RunMorphery(argc, argv, winMain);
}

} // namespace Morphery
