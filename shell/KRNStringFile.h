#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The shell's localized texts: string tables (".strings" files) in the program's resources
// folder, looked up through the chain of registered tables, newest first. Texts are UTF-8.
//
// A table is read from the first of these folders that holds "<name>.strings": the user's
// language's folder ("de.lproj", "German.lproj" and so on, by the message language of the
// environment), then "en.lproj", "English.lproj", "Base.lproj", then the resources folder itself.
// Tables are read once and kept. A table that cannot be read counts as empty. Main thread.

namespace KRN {

// The folder of the program's own data; by default "Resources" beside the executable.
void SetResourcesFolder(const std::string& folder);
std::string ResourcesFolder();

// Registration puts a copy of the name at the front of the chain; unregistering removes the first
// entry equal to the name.
void RegisterStringFile(const char* name);
void UnregisterStringFile(const char* name);
std::vector<std::string> StringFileChain();
// Forgets the tables read so far (they are read again when next used).
void ForgetStringTables();
// Whether a table of the chain was found in the resources folder and read; false when none was (the
// folder is missing or unreadable, or holds none of them), so that every text reads as empty.
bool AnyStringTableRead();

// The text of the key in the first table of the chain that has it; empty when none has it.
std::string GetResString(const char* key);
std::string GetResStringAsMutable(const char* key);
// The text of the key in one table, registered or not; empty when it has none.
std::string GetResStringFromTable(const char* table, const char* key);
// The text in Mac Roman, cut to fit `size` bytes and terminated; an empty text when it cannot be
// converted. False only for a null buffer or a size of 0.
bool GetResStringAsCString(const char* key, char* buffer, size_t size);
// The text in Mac Roman as a length-prefixed string in `size` bytes (at most 255 characters), or
// null when it does not fit or cannot be converted.
unsigned char* GetResStringAsPascalString(const char* key, unsigned char* buffer, size_t size);

} // namespace KRN
