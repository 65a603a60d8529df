#pragma once

#include <cstdint>

#include "text/KJString.h"

class cIVXPersistDBSegment;
class cIVXRegistry;

// What the editor's start-up shares with the installer: reading the game's registry values, turning the
// resource-registration file's factories into resource-manager factories, and the game's language values.
// Links no application object.
namespace nPendra {

// A string value of the game's registry key (the "Game Registry" value of the "Kivos2.exe" application-paths
// entry), with `subKey` appended to the key's path when given. `value` gets the text read, without its
// terminator. False, with `value` untouched, for no name, a key path and sub-key longer than 258 bytes
// together (the key is then not opened), a key that cannot be opened, a missing value, one of another type
// than a string, or one longer than 259 bytes.
bool ReadKivos2RegValue(const char* name, cIVXString& value, const char* subKey = nullptr);
// The number form: a DWORD value of the same key, under the same rules; false for a value of another type.
bool ReadKivos2RegValue(const char* name, uint32_t& value, const char* subKey = nullptr);

// One entry of the registry category "CN_PRF" (the callback form of the registry's EnumCategory): the
// resource type is the key, the factory class the value, each "0x" and hexadecimal or else decimal; the
// factory is registered with the resource manager, which makes it by class id. Nothing happens without a
// resource manager or when the class cannot be made.
void CreateResourceFactoryCallback(const cIVXString& key, const cIVXString& value, void* context);

// The registry categories the three sections of the resource-registration file fill.
constexpr const char* kFactoriesCategory = "CN_PRF";
constexpr const char* kSegmentsCategory = "CN_PDBS";
constexpr const char* kDirectoryFilesCategory = "CN_DBSDF";
// The words a "DBSegments" path may hold.
constexpr const char* kDataDirectoryWord = "%DataDirectory%";
constexpr const char* kLanguageWord = "%Language%";

// The framework's registry service, borrowed (the framework keeps it); null without one.
cIVXRegistry* FrameworkRegistry();

// Adds the entry (category, key, value) to the framework's registry, with every '/' of the value made
// '': the registry keeps a value only up to its first '/'. False without a registry service or when the
// registry refuses the entry.
bool AddRegistration(const char* category, const cIVXString& key, const cIVXString& value);

// The segment id of a "DBSegments" key: hexadecimal, after optional blanks and an optional "0x". False,
// with `id` untouched, for a key of more than eight digits, which would otherwise be cut into the id of
// another segment.
bool SegmentIDFromKey(const char* key, uint32_t& id);

// A segment of the class made through VXCOM (interface 0x656B8F0C), initialised, with the segment id and,
// for a folder segment, ids allowed at either end of its file names. `*segment` gets a new reference; false,
// with `*segment` untouched, when the class cannot be made as a segment or does not initialise.
bool CreateInitialisedSegment(uint32_t classId, uint32_t segmentId, cIVXPersistDBSegment** segment);

// Replaces the first occurrence of `word` in `text` by `by`; nothing when `text` does not hold it.
void ReplaceFirst(cKJString& text, const char* word, const cIVXString& by);

// The folder name of the language manager's current language, or "English" without a language manager
// or when it names none.
cKJString CurrentLanguageFolderName();

// The language id the game's registry value "Language" (1 to 23) selects; -1 for any other value and for
// the values that select none.
int32_t LanguageFromGameValue(uint32_t value);

} // namespace nPendra
