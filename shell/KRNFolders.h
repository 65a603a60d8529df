#pragma once

#include <string>

// The user's and the machine's special folders on this host. Each one can be redirected by an
// environment variable, so that tests run in a temporary home:
//
//   documents            $VX_DOCUMENTS_DIR, else XDG_DOCUMENTS_DIR of the user-dirs file, else ~/Documents
//   desktop              $VX_DESKTOP_DIR, else XDG_DESKTOP_DIR, else ~/Desktop
//   music                $VX_MUSIC_DIR, else XDG_MUSIC_DIR, else ~/Music
//   shared user data     $VX_PUBLICSHARE_DIR, else XDG_PUBLICSHARE_DIR, else ~/Public
//   application support  $XDG_DATA_HOME, else ~/.local/share (user); the first of $XDG_DATA_DIRS,
//                        else /usr/local/share (local)
//   applications         "applications" inside the application-support folder of the domain
//   home                 $HOME, else the home folder of the user's account
//
// The user-dirs file is $XDG_CONFIG_HOME/user-dirs.dirs (else ~/.config/user-dirs.dirs), read as
// xdg-user-dir reads it; ~ is $HOME, else the home folder of the user's account. Variables that
// are empty or not absolute paths are passed over.

namespace KRN {

enum class FolderDomain { kUser, kLocal };
enum class FolderKind {
    kApplications,
    kDocuments,
    kMusic,
    kDesktop,
    kApplicationSupport,
    kSharedUserData,
    kHome
};

// The POSIX path of a folder. With `create` a missing folder is made (with its parents). False when
// the folder does not exist afterwards; `path` is written only on success.
bool FindFolder(FolderDomain domain, FolderKind kind, bool create, std::string* path);

// The preferences folder ($XDG_CONFIG_HOME, else ~/.config) and the temporary folder ($VX_TEMP_DIR,
// else $TMPDIR, else /tmp). Variables that are empty or not absolute are passed over. With `create` a
// missing folder is made with its parents. False when the folder does not exist afterwards; `path` is
// written only on success.
bool FindPreferencesFolder(bool create, std::string* path);
bool FindTemporaryFolder(bool create, std::string* path);

} // namespace KRN

// The folder a CSIDL value (without CSIDL_FLAG_CREATE) stands for. An unknown value gives the
// user's documents folder and false.
bool ConvertCSIDLToMacFolders(int csidl, KRN::FolderDomain* domain, KRN::FolderKind* kind);
