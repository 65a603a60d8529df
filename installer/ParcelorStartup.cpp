/*
 * Runs the installer's start on the shell, from ProgramMain through RunParcelor to the game loop
 * and back. ProgramMain fills the bundle values and loads two preference stores before the
 * later-build check needs them. RunParcelor registers the nib and string file, settles the build
 * records, composes the command line in one local buffer and keeps the drop handler installed only
 * while the loop runs. The preview answer and the game's store are file-wide state, so the store
 * has to be set before CheckForLaterBuild for the game's preferences to count.
 */
#include "installer/ParcelorStartup.h"

#include <cstring>
#include <filesystem>
#include <string>

#include "host/VXHostSignals.h"
#include "host/VXPreferences.h"
#include "installer/InstallerApp.h"
#include "shell/KRNBundleInfo.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNFileTypes.h"
#include "shell/KRNGameName.h"
#include "shell/KRNHostSetup.h"
#include "shell/KRNLanguage.h"
#include "shell/KRNLaterBuild.h"
#include "shell/KRNNib.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNStringFile.h"
#include "shell/KRNSystemCheck.h"
#include "shell/Win32Process.h"
#include "shell/Win32Registry.h"

namespace Parcelor {

namespace {

constexpr const char* kBuildNumberKey = "TolvaBuildNumber";
constexpr size_t kExtraSize = 1024;
constexpr uint64_t kOpenFileLimit = 2048;

const vx::host::Preferences* sGamePreferences = nullptr;
// Otherwise 0 or 1, kept from IsPreview's first lookup until ForgetPreviewForTesting resets it.
int sPreview = -1; // unknown

void AppendText(char* buffer, size_t size, const char* text) {
    const size_t used = std::strlen(buffer);
    const size_t length = std::strlen(text);
    // Appends the whole text or nothing: the strict comparison leaves a byte for the terminator,
    // so a 1024-byte buffer holds at most 1023 characters.
    if (used + length < size)
        std::memcpy(buffer + used, text, length + 1);
}

int32_t BuildMenuBar(KRN::MenuBar* menuBar) {
    menuBar->clear();
    menuBar->push_back(
        {"<<<kGameName>>>", {{KRN::kAboutCommand, "About <<<kGameName>>>"}, {KRN::kCommandQuit, "Quit"}}});
    return 0;
}

const KRN::NibMenuBarBuilder kMenuBars[] = {{"MenuBar", &BuildMenuBar}};
const KRN::Nib kNib = {kApplicationTables, nullptr, 0, kMenuBars, sizeof kMenuBars / sizeof kMenuBars[0]};

void RegisterFileExtensions() {
    for (const char* extension : {".log", ".txt", ".tmp", ".xml"})
        KRN::RegisterFilenameExtension(extension, 0, 0);
}

} // namespace

void SetGamePreferencesStore(const vx::host::Preferences* preferences) {
    sGamePreferences = preferences;
}

bool IsPreview() {
    if (sPreview < 0) {
        // With an error code the lookup does not throw on a file-system error but yields false,
        // which is then cached as no preview.
        std::error_code error;
        sPreview =
            std::filesystem::exists(std::filesystem::path(KRN::ResourcesFolder()) / kPreviewMarker, error);
    }
    return sPreview == 1;
}

void ForgetPreviewForTesting() {
    sPreview = -1;
}

void WriteReleaseBuildTag() {
    KRN::SetPrefAsBoolean(kReleaseBuildKey, true);
    KRN::FlushPreferencesToDisk();
}

void WriteApplicationBuildNumber() {
    KRN::SetPrefAsSInt32(kBuildNumberKey, KRN::mBuildNumber);
    KRN::FlushPreferencesToDisk();
}

void CheckForLaterBuild() {
    KRN::CheckForLaterBuild(sGamePreferences, kReleaseBuildKey, IsPreview());
}

void BuildCommandLine(int argc, char** argv, char* extra, size_t extraSize) {
    switch (KRN::GetCurrentLanguage()) {
    case 2:
        AppendText(extra, extraSize, " -l:German");
        break;
    case 3:
        AppendText(extra, extraSize, " -l:French");
        break;
    default:
        AppendText(extra, extraSize, " -l:English");
        break;
    }
    // The caller's earlier switches are still in front, so RunParcelor's text reads " -w
    // -noExceptionUpload -noShaders -l:German" for language 2.
    KRN::BuildCommandLine(argc, argv, extra);
}

int RunParcelor(int argc, char** argv, WinMainProc winMain) {
    // Zeroed, because AppendText finds the end with strlen and needs a terminated text from the
    // first call.
    char extra[kExtraSize] = {};
    KRN::EnterKRN();
    KRN::InitMacToolbox(true);
    Morphery::LocalizeGameNameVariable();
    KRN::UnregisterNib(&kNib);
    KRN::RegisterNib(&kNib);
    KRN::RegisterStringFile(kApplicationTables);
    RegisterFileExtensions();
    KRN::SetMenuBarFromNib("MenuBar");
    KRN::SetOSXOpenFileLimit(kOpenFileLimit);
    KRN::GetHDInfo();
    KRN::CheckConfig();
    if (!IsPreview())
        WriteReleaseBuildTag();
    CheckForLaterBuild();
    // Cancel in the check ends the process, so this build's number is recorded only when the start
    // goes on.
    if (!IsPreview())
        WriteApplicationBuildNumber();
    AppendText(extra, sizeof extra, " -w");
    AppendText(extra, sizeof extra, " -noExceptionUpload -noShaders");
    BuildCommandLine(argc, argv, extra, sizeof extra);
    InstallOpenDocumentsEventHandler();
    const int result = KRN::InstallEventsAndRunGameLoop(winMain);
    RemoveOpenDocumentsEventHandler();
    KRN::UnregisterNib(&kNib);
    KRN::ExitKRN();
    return result;
}

int ProgramMain(int argc, char** argv, WinMainProc winMain, int32_t buildNumber) {
    KRN::SetBundleInfoValue("TolvaBuildNumber", std::to_string(buildNumber));
    KRN::SetBundleInfoValue("CFBundleName", "Parcelor");
    KRN::SetBundleInfoValue("CFBundleExecutable", "Parcelor");
    // Without a display the shell's headless facilities stay; the start goes on.
    KRN::InstallSDLHost();
    // From here the signals of an ending session reach the program's quit rather than end it at once.
    vx::host::WatchTerminationSignals();
    KRN::InstallEventTranslation();
    static vx::host::Preferences preferences(kApplicationDomain);
    preferences.Load();
    KRN::SetPreferencesStore(&preferences);
    SetMacRegistryPreferences(&preferences);
    // Static, because sGamePreferences keeps only the address and the check reads through it
    // later.
    static vx::host::Preferences game(kGameDomain);
    game.Load();
    SetGamePreferencesStore(&game);
    return RunParcelor(argc, argv, winMain);
}

std::string GetCommandLineString() {
    // The 8-bit form of the shell's line is already in the framework's encoding (UTF-8).
    const char* text = GetCommandLineA();
    // A null line gives an empty text, as a std::string must not be built from a null pointer.
    return text != nullptr ? std::string(text) : std::string();
}

} // namespace Parcelor
