#pragma once

#include <cstdint>

#include "text/KJString.h"

// File-name components made from game-data text (the names of items, skins and tones that the project
// kinds put into the paths of their exported files).
namespace nPendra {

// The longest component MakeFileComponent gives, in bytes.
constexpr uint32_t kMaxFileComponentBytes = 120;

// One file-name component from any text: '/', '\', NUL, control bytes and every byte IsValidFileNameChar
// refuses become '_', a leading '.' becomes '_', a name that is still no valid file name (a device name
// such as "CON") gets a '_' appended, the empty text gives "_", and the result is cut to at most 120
// bytes, never inside a UTF-8 sequence. Deterministic, so that export and import name the same file.
cKJString MakeFileComponent(const char* bytes, uint32_t length);
cKJString MakeFileComponent(const cIVXString& text);
cKJString MakeFileComponent(const char* text);

} // namespace nPendra
