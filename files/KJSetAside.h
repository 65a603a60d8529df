#pragma once

#include <string>

#include "text/KJString.h"

// Keeps a damaged file for the user to recover by hand before the program makes it anew: the file is
// renamed to the first free name of "<name>.corrupt", "<name>.corrupt-2", "<name>.corrupt-3", … in its
// folder, so that a later damaged copy never replaces an earlier one.
//
// `path` is a program path (DOS-style, as cKJFile takes). The rename never replaces an existing file, even
// when another process makes one of these names at the same moment (vx::host::MoveAside, which the
// preferences file uses too). True when the file was moved; then `asidePath` holds the host path it now
// has. False, with nothing moved, when the file does not exist, is not a regular file, or cannot be
// renamed (an unwritable folder, every name up to the thousandth taken).
namespace nKJSetAside {

inline constexpr const char* kSuffix = ".corrupt";

bool SetFileAside(const cIVXString& path, std::string& asidePath);

} // namespace nKJSetAside
