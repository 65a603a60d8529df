#pragma once

#include <cstdint>

namespace vx::host {
class Preferences;
}

// The later-build check that a program of the family makes at start: a build with a higher number ran
// before (and may have left data this build does not know), so the user is warned. The program's own
// domain is the shell's preference store (KRN::SetPreferencesStore); the family's main game's domain is
// given. Main thread.
namespace KRN {

// True when a later build has run: the stored "TolvaBuildNumber" (the program's own, or the game's
// when the program's is 0 or missing), as an unsigned 32-bit number, is greater than KRN::mBuildNumber;
// in the preview edition also when the program's domain holds `releaseBuildKey` (a release build ran).
// `game` may be null: then only the program's own domain is read.
bool LaterBuildHasRun(const vx::host::Preferences* game, const char* releaseBuildKey, bool preview);

// Asks with a stop alert (the shell strings "LaterVersionFound_err" and "LaterVersionFound_explain",
// OK and Cancel) when LaterBuildHasRun; Cancel ends the process with status 0.
void CheckForLaterBuild(const vx::host::Preferences* game, const char* releaseBuildKey, bool preview);

} // namespace KRN
