#pragma once

#include <string>

class cIVXString;

namespace nKJStreamPath {

// The host path of a program path (DOS style in the framework encoding, slashes accepted), with letter
// case resolved against what is on disk. False for a path that holds a NUL byte, which would name
// another file once cut there, and for one too long to convert; `hostPath` is written only on success.
bool ToHostPath(const cIVXString& path, std::string* hostPath);

} // namespace nKJStreamPath
