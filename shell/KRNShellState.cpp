#include "shell/KRNShellState.h"

namespace KRN {

char mAppCmdLine[kCommandLineSize] = {};
char mGameName[kGameNameSize] = "The Kivos 2 Morphery";

} // namespace KRN
