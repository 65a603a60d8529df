#pragma once

namespace KRN {

constexpr int kCommandLineSize = 1024;

// The program's full command line: the double-quoted path of the program, then its arguments
// (UTF-8, terminated). The program entry fills it once, before WinMain runs; empty until then.
// Read by GetCommandLineA and GetCommandLineW.
extern char mAppCmdLine[kCommandLineSize];

constexpr int kGameNameSize = 1024;

// The program's display name (UTF-8, terminated): "The Kivos 2 Morphery" until the shell puts the
// localized name there at start-up. Special-folder paths and the shell's texts use it.
extern char mGameName[kGameNameSize];

} // namespace KRN
