#pragma once

#include "app/core/application/JQFramework.h"
#include "shell/Win32Types.h"

// The instance handle WinMain was given.
extern HINSTANCE g_Instance;

namespace nPendra {

// Makes the application object WinMain runs. Null (the default): the program's own cJQAppFW.
using tApplicationMaker = cJQAppFW* (*)();
// Tests run WinMain on an application of their own; set before the first WinMain of the process.
void SetApplicationMakerForTesting(tApplicationMaker maker);

} // namespace nPendra
