#pragma once

#include <cstdint>

class cIVXString;

// Free functions on DOS-style path texts in the framework encoding (UTF-8). A separator is '\' or '/';
// functions that add one add '\'. A path splits into drive, directory, name and extension; splitting
// never yields a drive and joining never writes one, since this platform has no drive letters. A full
// path begins with a separator. Character tests and case folding touch ASCII letters only.
//
// None of these functions reports a message. Out-parameters are written only on success unless a
// function says otherwise. The character forms work in fixed buffers on the stack and allocate nothing,
// except Fullpath when it is asked to allocate its result. Every function may be called from any thread;
// the forms that resolve against the current directory see whatever directory the process has then.

// The size of each output buffer of the character form of Splitpath; a piece longer than
// kKJPathPieceSize - 1 bytes is cut to that length.
constexpr uint32_t kKJPathPieceSize = 256;
// The longest text that Fullpath works on, joined base and path included.
constexpr uint32_t kKJFullpathLength = 520;
// The size of each slot of SplitDirectory.
constexpr uint32_t kKJSplitDirectorySlotSize = 260;
// The size of the output buffer of the character form of Makepath; a longer result is cut to
// kKJMakepathSize - 1 bytes.
constexpr uint32_t kKJMakepathSize = 284;

// Splits `path` into its pieces, each written NUL-terminated into its buffer of kKJPathPieceSize bytes:
// the drive (always empty), the directory up to and with its last separator, the name, and the
// extension from the last '.' of the name on, dot included (".profile" has an empty name). A null
// buffer is a piece not wanted; a null path gives empty pieces.
void Splitpath(const char* path, char* drive, char* directory, char* name, char* extension);
// The same pieces as strings (a null string is a piece not wanted), never cut, whatever their length;
// an output may be the path itself.
void Splitpath(const cIVXString& path, cIVXString* drive, cIVXString* directory, cIVXString* name,
               cIVXString* extension);

// Joins a directory (a '\' is added unless it ends with a separator), a name and an extension (a '.' is
// put before it unless it begins with one). The drive is ignored; null pieces are left out. `out` must
// hold kKJMakepathSize bytes. Returns `out`.
char* Makepath(char* out, const char* drive, const char* directory, const char* name, const char* extension);
// The same into a string, with no limit on the length.
void Makepath(cIVXString& out, const cIVXString* drive, const cIVXString* directory, const cIVXString* name,
              const cIVXString* extension);

// Splits a folder path into its folders, last folder first, each NUL-terminated in a slot with exactly
// one trailing separator ("\ab\cd" gives "cd\", then "ab\"). `count` holds the number of slots on entry;
// when one slot is left, the whole rest of the front goes into it. True with `count` = pieces stored.
// False with `count` = 0, and no slot written, for an empty text, no slots, or a piece of 255 or more
// bytes.
bool SplitDirectory(const char* directory, char (*slots)[kKJSplitDirectorySlotSize], uint32_t& count);

// Joins `base` (a '\' is added unless it is empty or ends with a separator) and `path`, and removes the
// "." components and the ".." components with the folder before them. A trailing separator of the
// joined text is kept as '\'; other separators are kept as they are. A ".." never climbs above the root
// of a full path or above a drive ("X:\..") and fails there instead; in a relative text it removes the
// folder before it, or is kept when there is none.
//
// With `out` the result is written there and `out` is returned; a result of `capacity` or more bytes
// fails. With a null `out` the result goes into a new buffer from malloc, which the caller frees with
// free. Null on failure: a null path, a joined text longer than kKJFullpathLength bytes, or a ".." that
// would climb too far.
char* Fullpath(char* out, const char* path, uint32_t capacity, const char* base);
// The same against the current directory: a path that begins with a separator is joined to the root
// "\" instead. Also fails when the current directory can't be read or is too long.
char* Fullpath(char* out, const char* path, uint32_t capacity);
// The four-argument form with a capacity of kKJFullpathLength; a null base is an empty one, so a
// relative path stays relative. `out` is assigned only on success.
bool Fullpath(cIVXString& out, const cIVXString& path, const cIVXString* base = nullptr);

// True when the text begins with a separator and no component is "." or "..". A component that merely
// begins with a dot (".config", ".profile", "...") is an ordinary name. A null text is not full.
bool IsFullPath(const char* path);
bool IsFullPath(const cIVXString& path);

// A full path unchanged (true); otherwise Fullpath against `base`, or against the current directory
// when `base` is null. `out` may be `path` itself.
bool ResolvePath(cIVXString& out, const cIVXString& path, const cIVXString* base = nullptr);

// Turns every '\' and '/' into `separator` and ends the text with one (an empty text becomes the
// separator alone).
void CanonicalizeDirectory(cIVXString& directory, char separator);

// True when `path` is `parent` or lies inside it: separators of either kind match, other bytes match
// without case, and the parent must end at a separator of the path ("\a" holds "\A/b" but not "\ab").
// An empty parent holds every path.
bool IsSubdirectory(const cIVXString& parent, const cIVXString& path);

// Whether the whole name matches the pattern, where '*' matches any run of bytes and '?' any one byte;
// there are no classes or escapes and separators are ordinary bytes. The pattern "*" alone matches the
// empty name too, but "**" and "a**" need at least one byte after what precedes them. Time is bounded by
// the product of the two lengths and the stack use is constant.
constexpr bool kWildcardCaseSensitive = true;
constexpr bool kWildcardIgnoreCase = false;
bool WildcardMatch(const char* name, const char* pattern, bool caseSensitive);
bool WildcardMatch(const cIVXString& name, const cIVXString& pattern, bool caseSensitive);

// False for '"', '*', '/', ':', '<', '>', '?', '\' and '|'; true for every other byte. The string is
// not used.
bool IsValidFileNameChar(char character, const cIVXString* unused = nullptr);

// Whether `name` can be one file name: at most 256 bytes, no byte that IsValidFileNameChar refuses and
// no NUL, not only dots and spaces (nor empty), and for the file systems "FAT" (the default), "HPFS" and
// "NTFS" none of the device names "con", "prn", "aux", "clock$", "nul", "com1"-"com9", "lpt1"-"lpt9",
// compared without case and up to the first '.' ("CON.txt" is refused).
bool IsFileNameValid(const cIVXString& name, const cIVXString* fileSystem = nullptr);
