#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/VXHostEvents.h"
#include "shell/KRNStartup.h"

class cInstallerApp;
class cKJCmdLine;
class cVXFramework;

namespace vx::host {
class Preferences;
}

// The installer program's own part of the start: the build records and the later-build check, the
// composed command line, the files dropped on its window, and `main`'s sequence on the shell. Main thread.
namespace Parcelor {

// The preference domains: the installer's own, and the game's, which the later-build check also reads.
constexpr const char* kApplicationDomain = "Parcelor";
constexpr const char* kGameDomain = "The Kivos 2";
// The nib and the string file of the installer in its data folder.
constexpr const char* kApplicationTables = "Parcelor";
// The entry of the program's data folder that makes the preview edition.
constexpr const char* kPreviewMarker = "ParcelorPreview.txt";
constexpr const char* kReleaseBuildKey = "ParcelorReleaseBuild";
// The text shown when a dropped file's path cannot be handed over.
constexpr const char* kUnexpectedErrorText =
    "An unexpected error has occurred while processing your request.";
// The longest path handed over from a drop, in bytes (a path's buffer holds one byte more).
constexpr size_t kLongestDroppedPath = 1023;

// The game's preferences (borrowed, read only). Null: the check reads only the installer's own.
void SetGamePreferencesStore(const vx::host::Preferences* preferences);

// True when the program's data folder holds "ParcelorPreview.txt". Looked up once.
bool IsPreview();
void ForgetPreviewForTesting();
// "ParcelorReleaseBuild" = true, flushed.
void WriteReleaseBuildTag();
// "TolvaBuildNumber" = KRN::mBuildNumber, flushed.
void WriteApplicationBuildNumber();
// The family's later-build check on the domains "Parcelor" and "The Kivos 2" with "ParcelorReleaseBuild";
// Cancel ends the process with status 0.
void CheckForLaterBuild();

// Appends " -l:German" (shell language 2), " -l:French" (3) or " -l:English" (any other) to `extra` (a
// terminated text in a buffer of `extraSize` bytes) and composes the shell's command line.
void BuildCommandLine(int argc, char** argv, char* extra, size_t extraSize);

// The drop of files on the window: while the installer is busy a beep and nothing read; else every path
// in order to cInstallerApp::ProcessArchiveWithPath, the walk stopping at the first one longer than
// kLongestDroppedPath, which shows kUnexpectedErrorText. True for a drop (taken), false for other events.
bool OpenDocumentsEventHandler(const vx::host::Event& event, void* context);
void InstallOpenDocumentsEventHandler();
void RemoveOpenDocumentsEventHandler();

// `main`'s sequence: enter the shell, register the nib and string file, the extensions, the open-file
// limit, the configuration check, the build records and the later-build check, the command line, the drop
// handler, then WinMain; returns WinMain's result.
int RunParcelor(int argc, char** argv, WinMainProc winMain);
// The program's `main`: the information values of this build, the SDL host, the session's end signals
// watched, the preference stores (the installer's own also holds the emulated registry), then RunParcelor.
int ProgramMain(int argc, char** argv, WinMainProc winMain, int32_t buildNumber);

// The shell's command line as one framework text.
std::string GetCommandLineString();
// Installs the framework and the application and runs the framework's whole start, loop and shutdown
// with `commandLine`; the framework's return code.
int32_t RunFramework(cVXFramework& framework, cInstallerApp& application, const cKJCmdLine& commandLine,
                     bool consoleMode);

} // namespace Parcelor
