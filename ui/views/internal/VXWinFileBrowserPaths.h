#pragma once

// Helpers shared by the file browser's sources: paths, names and held references.

#include <algorithm>
#include <cstdint>

#include "files/KJFile.h"
#include "files/KJPathFunctions.h"
#include "text/KJString.h"

namespace vx::filebrowser {

// Holds a reference to `fresh` (null allowed) in place of the one held.
template <typename T> void Replace(T*& held, T* fresh) {
    if (fresh != nullptr) {
        fresh->AddRef();
    }
    if (held != nullptr) {
        held->Release();
    }
    held = fresh;
}

template <typename T> void Drop(T*& held) {
    if (held != nullptr) {
        held->Release();
        held = nullptr;
    }
}

inline bool EndsWithSeparator(const cKJString& text) {
    return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

inline bool IsSeparator(char character) {
    return character == '\\' || character == '/';
}

inline char LowerAscii(char character) {
    return character >= 'A' && character <= 'Z' ? char(character - 'A' + 'a') : character;
}

// -1, 0 or 1: the names as unsigned bytes after ASCII lower-casing.
inline int CompareFolded(const cKJString& first, const cKJString& second) {
    const size_t common = std::min(first.size(), second.size());
    for (size_t index = 0; index < common; ++index) {
        const auto a = static_cast<unsigned char>(LowerAscii(first[index]));
        const auto b = static_cast<unsigned char>(LowerAscii(second[index]));
        if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}

inline cKJString Extension(const cKJString& name) {
    cKJString extension;
    cKJFile::GetPathExtension(name, extension);
    return extension;
}

// The number of folders that SplitDirectory finds, up to `limit`; 0 for a text it cannot split.
inline uint32_t CountParts(const cKJString& directory, uint32_t limit,
                           char (*slots)[kKJSplitDirectorySlotSize]) {
    uint32_t count = limit;
    return SplitDirectory(directory.c_str(), slots, count) ? count : 0;
}

} // namespace vx::filebrowser
