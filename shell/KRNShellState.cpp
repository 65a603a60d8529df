/*
 * Defines the shell's shared global variables and their start values; there is no logic here, so
 * code elsewhere must keep them current.
 */
#include "shell/KRNShellState.h"

namespace KRN {

char mAppCmdLine[kCommandLineSize] = {};
char mGameName[kGameNameSize] = "The Kivos 2 Morphery";

uint8_t mKeyMap[16] = {};
bool mLeftMouseButton = false;
bool mRightMouseButton = false;
bool mMiddleMouseButton = false;
bool mXMouseButton1 = false;
bool mXMouseButton2 = false;
bool mSimulatingRightClick = false;
bool mCommandClickIsRightClick = true;

int32_t mCursorLevel = 0;

} // namespace KRN
