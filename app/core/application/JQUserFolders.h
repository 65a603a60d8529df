#pragma once

#include <cstdint>

#include "text/KJString.h"

// The folders of the user data that the editor fills from the game's default user data, and the rules by
// which it fills them. Paths are folder paths ending in a separator (file paths for the group cache). The
// removals and the making writable work on open folders and never follow a symbolic link: a link inside a
// folder is removed (or left) as a link, and nothing outside the folder is ever changed.
namespace nPendra {

enum class eUserFolderKind : uint8_t {
    // Copied from its template when missing; the switch deletes it first.
    kFolder,
    // One file copied, never over an existing one, from the file of the same name in the default user data.
    kFile,
    // Created at every start and given the template files it lacks, without overwriting.
    kConfiguration,
};

struct tUserFolder {
    uint32_t userId;
    // The template's directory id; 0 for kFile, whose template is beside the other templates.
    uint32_t templateId;
    const char* forceSwitch;
    eUserFolderKind kind;
};

// The default user data (game data "Res/UserData/").
constexpr uint32_t kDefaultUserDataDir = 0xCCE45144;

// In the order the editor fills them.
inline constexpr tUserFolder kUserFolders[] = {
    {0x4C4324C5, 0x8CE453ED, "forceNeighborhoodReInstall", eUserFolderKind::kFolder},
    {0xCD93CB0D, 0, "forceGroupsCacheReInstall", eUserFolderKind::kFile},
    {0x0BE3CA74, 0x6D93ABE7, "forceGlobalThumbnailReInstall", eUserFolderKind::kFolder},
    {0x8CE431EE, 0xAD62B375, "forceStorytellingReInstall", eUserFolderKind::kFolder},
    {0x8D470E6B, 0x2D4852CE, "forceCollectionsReInstall", eUserFolderKind::kFolder},
    {0x6D9B87BC, 0x4DBDDA90, "forceQX4TerrainsReInstall", eUserFolderKind::kFolder},
    {0x4DD17C4C, 0x8DD48787, "forceCamerasInstall", eUserFolderKind::kFolder},
    {0xADE2E3BA, 0xCDE2E39B, "forceConfigInstall", eUserFolderKind::kConfiguration},
};

// Fills one user folder (or the group-cache file) from its template by the kind's rule; `forced` is the
// row's switch. Copy and delete failures are ignored: the caller goes on with what exists.
void InstallUserFolder(eUserFolderKind kind, const cKJString& templatePath, const cKJString& userPath,
                       bool forced);

// Gives the owner write access to every file and folder below `folder` (not to `folder` itself), skipping
// links. False when the folder cannot be opened (a link in its place included) or an entry could not be
// changed; the walk goes on after a failed entry.
bool MakeFolderContentsWritable(const cKJString& folder);

// Removes the folder with everything in it after making it writable; a link in the folder's place is
// removed as a link. True when nothing is left at the path.
bool RemoveUserFolder(const cKJString& folder);

// Whether `name` can be one folder name: not empty, not "." or "..", no '/', '\', NUL or control character,
// at most 255 bytes.
bool IsOneFolderName(const cIVXString& name);

} // namespace nPendra
