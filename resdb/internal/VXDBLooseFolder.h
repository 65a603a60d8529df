#pragma once

#include <string>
#include <vector>

class cIVXString;

// The folder listing of the directory-backed segment: the names of the files directly in a folder (a
// DOS-style program path, its letter case resolved), from the directory entries alone, so that a large
// folder costs one pass over its entries. Names beginning with "." are left out, as every folder listing
// of the program leaves them out, and so are names holding a backslash, which no program path can name;
// a link counts as a file unless it leads to a folder. The names come in the folder's own order. Any
// thread.
namespace nVXLooseFolder {

// False when the folder cannot be read (the list is then unchanged).
bool ListFiles(const cIVXString& folder, std::vector<std::string>& names);
bool Exists(const cIVXString& folder);
// The order in which the program's folder listings give names: without regard to ASCII letter case, then
// shorter first, then by bytes.
bool ListsBefore(const std::string& first, const std::string& second);

} // namespace nVXLooseFolder
