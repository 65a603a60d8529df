#pragma once

#include <string>

namespace vx::preview {

// The application id of the utility; its settings file is named after it.
inline constexpr const char* kApplicationID = "com.verovev.MorpheryPreviewUtility";

// The user's documents folder: the XDG documents directory of the user-dirs configuration, else
// "$HOME/Documents", created (with its parents) when missing. False when there is no home, or when the
// folder cannot be made or something other than a folder is in its place; `path` is written only on
// success.
bool FindDocumentsFolder(std::string* path);

// Moves the entry to the freedesktop trash (GIO's trash: the home trash under $XDG_DATA_HOME/Trash for
// entries on the home file system), with its .trashinfo record. Never deletes: when the entry cannot be
// moved it stays where it is. False when it was not moved; `missing` tells whether it did not exist.
bool MoveToTrash(const std::string& path, bool* missing);

// The utility's settings file, "<application id>.xml" in $XDG_CONFIG_HOME (else ~/.config).
std::string SettingsFilePath(const std::string& applicationID);

// Deletes the settings file of the application id; true when it is gone (also when there was none).
bool RemoveSettings(const std::string& applicationID);

// The running program's own file, from /proc/self/exe; empty when it cannot be read. On this platform the
// program is its own bundle: the folder that holds it is the one an installation names "Morphery Preview".
std::string ProgramPath();

// The parent folder and the last component of a path ("/a/b" gives "/a" and "b"; a trailing '/' is
// ignored).
std::string ParentPath(const std::string& path);
std::string LastPathComponent(const std::string& path);

} // namespace vx::preview
