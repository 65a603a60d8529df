#pragma once

#include <cstdint>

#include "shell/Win32File.h"
#include "shell/Win32Process.h"

// Translations between the file object's values and the host's Win32 ones.
namespace nKJFileHost {

// The framework code kept for a host error: access denied and already exists get codes of their own,
// success reads as "none", every other number is kept as the host gave it.
uint32_t FrameworkError(DWORD hostError);

// The host creation disposition of a creation mode; false for a mode that has none.
bool Disposition(int32_t creation, DWORD& disposition);

} // namespace nKJFileHost
