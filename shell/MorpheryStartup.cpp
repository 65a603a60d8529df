/*
 * Supplies the application's own steps of the start, among them the build check and records, the
 * display preferences and the command line. The steps share two values, the borrowed game
 * preferences and the cached preview answer, and both are handed to the later-build check. That
 * check and the build record use KRN::mBuildNumber, so KRN::CheckConfig has to run before them.
 * The later-build check and the display dialog can each end the process.
 */
#include "shell/MorpheryStartup.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/VXHostMessageBox.h"
#include "host/VXPreferences.h"
#include "shell/KRNAlert.h"
#include "shell/KRNDisplayDialog.h"
#include "shell/KRNEventTranslation.h"
#include "shell/KRNFileTypes.h"
#include "shell/KRNGameName.h"
#include "shell/KRNLanguage.h"
#include "shell/KRNLaterBuild.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNStringFile.h"
#include "shell/KRNSystemCheck.h"
#include "shell/Win32Message.h"
#include "shell/Win32Window.h"

namespace Morphery {

namespace {

constexpr const char* kBuildNumberKey = "TolvaBuildNumber";
constexpr const char* kReleaseBuildKey = "MorpheryReleaseBuild";
constexpr uint8_t kCommandKeyCode = 55;

const vx::host::Preferences* sGamePreferences = nullptr;
int sPreview = -1; // unknown

// Appends the whole text or nothing. The strict comparison leaves room for the terminator: with
// 1000 of 1024 bytes used, 23 characters fit and 24 are dropped.
void AppendText(char* buffer, size_t size, const char* text) {
    const size_t used = std::strlen(buffer);
    const size_t length = std::strlen(text);
    if (used + length < size)
        std::memcpy(buffer + used, text, length + 1);
}

} // namespace

void SetGamePreferencesStore(const vx::host::Preferences* preferences) {
    sGamePreferences = preferences;
}

bool IsPreview() {
    if (sPreview < 0) {
        // Stored before the scan, so a folder that cannot be opened counts as not a preview. The
        // answer is kept, and a later change of the resources folder goes unnoticed until
        // ForgetPreviewForTesting.
        sPreview = 0;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(KRN::ResourcesFolder(), error)) {
            if (entry.path().stem() == "MRData") {
                sPreview = 1;
                break;
            }
        }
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

// Must come after CheckForLaterBuild: writing first would replace the stored number with this
// build's own, and a later build recorded there would no longer be found.
void WriteApplicationBuildNumber() {
    KRN::SetPrefAsSInt32(kBuildNumberKey, KRN::mBuildNumber);
    KRN::FlushPreferencesToDisk();
}

bool LaterBuildHasRun() {
    return KRN::LaterBuildHasRun(sGamePreferences, kReleaseBuildKey, IsPreview());
}

void CheckForLaterBuild() {
    KRN::CheckForLaterBuild(sGamePreferences, kReleaseBuildKey, IsPreview());
}

bool ResolutionFilter(uint32_t, int32_t width, int32_t height, int32_t depth, int32_t, bool) {
    return depth == 32 && ((width == 800 && height == 600) || (width == 1024 && height == 768));
}

bool DoPreferences() {
    GameDisplay::GameDisplayInfo current;
    GameDisplay::GetGameDisplayInfo(&current);
    GameDisplay::GameDisplayInfo description;
    GameDisplay::GetPreferences(&description, &current);
    if (!KRN::RunDisplayPreferences(&description, &ResolutionFilter))
        return false;
    GameDisplay::SetPreferences(description);
    return true;
}

void CheckPreferences() {
    if (!KRN::GetPrefAsBoolean("PrefsDialogAlways", false) && !IsPressed(kCommandKeyCode))
        return;
    if (!DoPreferences())
        std::exit(0);
}

bool CommandHandler(uint32_t command) {
    switch (command) {
    case KRN::kCommandPreferences:
        // The result is dropped because the command counts as handled even when the dialog is
        // cancelled.
        DoPreferences();
        return true;
    case KRN::kCommandQuit:
        // The close message is posted, not sent, so the window handles it when its messages are
        // next processed. Without a main window the command is left for another handler.
        if (const HWND main = HWND_Mac::GetMainHWND()) {
            PostMessageA(main, WM_CLOSE, 0, 0);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void BuildCommandLine(int argc, char** argv, char* extra, size_t extraSize) {
    const char* language = " -l:English";
    switch (KRN::GetCurrentLanguage()) {
    case 2:
        language = " -l:German";
        break;
    case 3:
        language = " -l:French";
        break;
    case 4:
        language = " -l:Japanese";
        break;
    default:
        break;
    }
    AppendText(extra, extraSize, language);
    KRN::BuildCommandLine(argc, argv, extra);
}

void RegisterFileExtensions() {
    static const char* const kExtensions[] = {".log", ".txt", ".tmp",     ".xml",   ".qx4", ".inf",
                                              ".ini", ".jpg", ".package", ".cache", ".png", ".reia"};
    for (const char* extension : kExtensions)
        KRN::RegisterFilenameExtension(extension, 0, 0);
}

} // namespace Morphery
