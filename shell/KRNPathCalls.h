#pragma once

#include <cstdio>

#include <sys/stat.h>
#include <sys/types.h>

// The C library's file calls for DOS-style paths (shell/KRNPath.h: drive letters, backslashes,
// folder tokens, letter case resolved). They carry names of our own and are called by them: the C
// library's own symbols stay untouched, since the host libraries call those with POSIX paths.
// Paths are in the program's encoding (UTF-8). Results and errno are those of the C library call;
// a path that cannot be converted (null or too long) gives -1 (or null) with errno EINVAL or
// ENAMETOOLONG. Any thread.

int open_DOS(const char* path, int flags, mode_t mode = 0);
int unlink_DOS(const char* path);
int access_DOS(const char* path, int mode);
int stat_DOS(const char* path, struct stat* info);
int mkdir_DOS(const char* path, mode_t mode);
// When opening for writing or appending ("w" or "a" in the mode) fails, the folders of the path
// are made and the open is tried once more. Calls are serialised by one process-wide lock, so that
// an open and the folders it makes happen as one step for the other callers of fopen_DOS; the lock
// is recursive.
FILE* fopen_DOS(const char* path, const char* mode);
// Deletes a file or an empty folder: 0, or -1 on failure.
int remove_DOS(const char* path);
// chdir with the POSIX path as it is.
int internal_chdir(const char* path);
