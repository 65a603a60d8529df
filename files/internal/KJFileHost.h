#pragma once

#include <cstdint>
#include <string>

#include "shell/Win32File.h"
#include "shell/Win32Process.h"

class cIVXString;

// Translations between the file object's values and the host's Win32 ones, and the host's folder syncs.
namespace nKJFileHost {

// The host path of a program path (letter case resolved as the file system has it); false when it has none.
bool ToHostPath(const cIVXString& path, std::string& hostPath);

// Puts a change of the folder that holds `hostPath` (a new name in it) on disk, so that it survives a
// power loss. A folder that cannot be synced weakens durability only: nothing is reported.
void SyncFolderOf(const std::string& hostPath);

// The framework code kept for a host error: access denied and already exists get codes of their own,
// success reads as "none", every other number is kept as the host gave it.
uint32_t FrameworkError(DWORD hostError);

// The host creation disposition of a creation mode; false for a mode that has none.
bool Disposition(int32_t creation, DWORD& disposition);

} // namespace nKJFileHost
