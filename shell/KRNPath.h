#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "shell/KRNConvertEncoding.h"
#include "shell/KRNFolders.h"
#include "shell/KRNPathCase.h"

// DOS-style paths of the platform-neutral code and the POSIX paths of this host.
//
// A DOS-style path uses backslashes (forward slashes pass as they are), may begin with a drive
// letter, which is dropped ("C:\Data\File.txt" is "/Data/File.txt"), and is relative to the
// current folder unless it begins with a separator. At its very start it may carry a token:
//
//   "{kDocumentsFolderType}"            the documents folder
//   "{kApplicationSupportFolderType}"   the application-data folder
//   "{kPreferencesFolderType}"          the preferences folder
//   "{kTemporaryFolderType}"            the temporary folder
//   "{kSharedUserDataFolderType}"       the shared user-data folder
//   "{kMacVolumeName}NAME"              the folder where the volume NAME is mounted
//
// A folder token stands for the program's own folder inside that folder (the folder's path, "/"
// and KRN::mGameName); the folder itself is made when it is missing. A token whose folder cannot
// be found stays in the path as text, so that the file call that follows fails with "not found".
//
// The converters resolve letter case (shell/KRNPathCase.h): a path whose spelling does not exist
// names the entry that differs from it only in ASCII letter case, and a component that has no
// such entry keeps the spelling asked for.
//
// Every converter writes into a caller buffer of kPathBufferSize bytes. A result that would not
// fit (more than kPathBufferSize - 1 bytes) is written as an empty text, never cut, so that it
// cannot name another file. Null arguments do nothing. Any thread.
//
// Encodings are those of shell/KRNConvertEncoding.h. On this host the program's 8-bit texts are
// UTF-8, as the POSIX paths are, so the file functions convert with UTF-8 on both sides; a caller
// that names two different encodings gets the text re-encoded, and a text that the encodings
// refuse is left in the source encoding.

constexpr size_t kPathBufferSize = 1024;
// The encoding of the program-side paths that the Win32 file functions hand to the converters.
constexpr uint32_t kProgramPathEncoding = kTextEncodingUTF8;

// Path styles of ConvertPathStyle.
constexpr int kPOSIXPathStyle = 0;
constexpr int kHFSPathStyle = 1;

// DOS-style source to a POSIX path. Nothing happens when source and destination are the same buffer.
void DOS2MacPath(const char* source, char* destination, uint32_t sourceEncoding,
                 uint32_t destinationEncoding);
void DOS2POSIXPath(const char* source, char* destination, uint32_t sourceEncoding);
// POSIX path to DOS style: every "/" becomes "\". Source and destination may be the same buffer.
void Mac2DOSPath(const char* source, char* destination, uint32_t sourceEncoding,
                 uint32_t destinationEncoding);
void POSIX2DOSPath(const char* source, char* destination, uint32_t destinationEncoding);
void Mac2DOSPathi(char* buffer, uint32_t sourceEncoding, uint32_t destinationEncoding);

// Between the HFS style ("Volume:folder:file") and POSIX paths. An HFS volume name stands for the
// mount point of that name (the mount whose last path component it is, as listed in
// /proc/self/mounts); a POSIX path under such a mount point gives its name and the rest with ":"
// separators. A volume that is not mounted, a path on no named volume, or a result that does not
// fit gives an empty destination.
void ConvertPathStyle(const char* source, int sourceStyle, char* destination, int destinationStyle);

namespace KRN {

// The conversion of DOS2MacPath into a string, with a choice of how much of the path has its case
// resolved. False for a null source and for a result longer than kPathBufferSize - 1 bytes;
// `posixPath` is written only on success.
bool ConvertDOSPath(const char* dosPath, uint32_t sourceEncoding, uint32_t destinationEncoding,
                    CaseMatch match, std::string* posixPath);

// Whether the path begins with one of the tokens above (such a path is absolute).
bool StartsWithPathToken(const char* path);

} // namespace KRN
