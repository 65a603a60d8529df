#pragma once

#include <cstdint>

#include "shell/KRNGameDisplay.h"
#include "shell/KRNStartup.h"

namespace vx::host {
class Preferences;
}

// The application's own part of the start: the build records, the later-build check, the display
// preferences at start, the language switch of the command line, and `main`'s sequence. Main thread.

namespace Morphery {

// The preference domains: the application's own, and the family's main game's, which the later-build
// check also reads.
constexpr const char* kApplicationDomain = "Morphery";
constexpr const char* kGameDomain = "The Kivos 2";
// The editor's four-character process signature, held for the process's whole life
// (KRN::HoldProcessSignature).
constexpr uint32_t kProcessSignature = 0x4B324D52; // 'K2MR'

// The game's preferences (borrowed, read only). Null: the check reads only the application's own.
void SetGamePreferencesStore(const vx::host::Preferences* preferences);

// True when the program's data folder holds an entry named "MRData" (any extension). Looked up once.
bool IsPreview();
void ForgetPreviewForTesting();

// "MorpheryReleaseBuild" = true, flushed.
void WriteReleaseBuildTag();
// "TolvaBuildNumber" = KRN::mBuildNumber, flushed.
void WriteApplicationBuildNumber();
// True when a later build has run: the stored "TolvaBuildNumber" (the application's, or the
// game's when the application's is 0 or missing), as an unsigned 32-bit number, is greater than
// KRN::mBuildNumber; in the preview edition also when "MorpheryReleaseBuild" is stored.
bool LaterBuildHasRun();
// Asks with a stop alert (OK, Cancel) when a later build has run; Cancel ends the process with
// status 0.
void CheckForLaterBuild();

// Offers only 32-bit modes of 800 x 600 and 1024 x 768.
bool ResolutionFilter(uint32_t display, int32_t width, int32_t height, int32_t depth, int32_t refresh,
                      bool stretched);
// The stored display preferences (the current description as fallback) through the dialog; on OK
// stored, true.
bool DoPreferences();
// With "PrefsDialogAlways" or the Command key held, DoPreferences; Cancel ends the process with
// status 0.
void CheckPreferences();

// 'pref' runs DoPreferences; 'quit' posts WM_CLOSE to the main window (not taken without one).
bool CommandHandler(uint32_t command);

// Appends the language switch (" -l:English", " -l:German", " -l:French", " -l:Japanese") to
// `extra` (a terminated text in a buffer of `extraSize` bytes) and composes the command line.
void BuildCommandLine(int argc, char** argv, char* extra, size_t extraSize);

// The file extensions the program opens, registered with creator and type 0.
void RegisterFileExtensions();

// `main`'s sequence: enter the shell, register the nib and string file, the extensions, the
// open-file limit, the configuration check, the first-run copy, the build records, the display
// preferences, the command line, then WinMain; returns WinMain's result.
int RunMorphery(int argc, char** argv, WinMainProc winMain);

// The program's `main`: the process signature held, the information values of this build, the SDL host handed
// to the shell (cursors and clipboard among them), the session's end signals watched, the preference
// stores, then RunMorphery.
int ProgramMain(int argc, char** argv, WinMainProc winMain, int32_t buildNumber);

} // namespace Morphery
