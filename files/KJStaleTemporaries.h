#pragma once

#include <cstdint>

// The temporary files that killed processes left in a folder, known by their names, which give the id of
// the writing process: such a file is stale once that process is gone and nobody holds it locked (flock; a
// writer in another process-id namespace, which this process cannot see, still holds its lock).
namespace nKJStaleTemporaries {

// Whether no process of that id exists (an id out of the range of process ids counts as gone).
bool IsProcessGone(int64_t pid);

// Removes, in an open folder, the regular files (never a link or a folder) whose names `isTemporary` accepts
// (giving the writer's id), whose writer is another process that is gone and that nobody holds locked, each
// only while it is still the file that was checked. The count removed.
uint32_t RemoveIn(int folderDescriptor, bool (*isTemporary)(const char* name, int64_t* pid));

} // namespace nKJStaleTemporaries
