#pragma once

#include <cstdint>
#include <vector>

#include "text/KJString.h"

// One loaded module: an executable or shared library mapped into a process.
struct cKJModuleEntry {
    cKJString mName;     // the file name of the module
    cKJString mPath;     // the full path of the mapped file
    uintptr_t mBase = 0; // lowest mapped address
    uint32_t mSize = 0;  // bytes from the base to the end of the highest mapping
};

// Empties `modules` and fills it with the modules of the process `processId` (0: the calling process),
// read from its /proc maps file: every mapped file that has an executable mapping, in address order.
// True when the list is not empty. Any thread.
bool KJGetModuleList(std::vector<cKJModuleEntry>& modules, int32_t processId);

// The module, load segment (numbered from 1) and offset within it of a code address. False, with an
// empty name and 0 section and offset, when no loaded module holds the address.
bool KJGetLogicalAddress(const void* address, cKJString& moduleName, uint32_t& section, uint32_t& offset);

// The line at `index` (from 0; a negative index counts as 0) of a text file. Clears `line` first; false
// when the file can't be opened or has fewer lines.
bool KJReadSourceLine(const cIVXString& path, int32_t index, cKJString& line);
