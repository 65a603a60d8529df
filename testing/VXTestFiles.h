#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vx::testing {

// The whole file as text; empty when it is missing.
inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The whole file as bytes; empty when it is missing.
inline std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Links `program` into `folder` (or copies it, where a link cannot be made) with its "Resources/" folder
// beside it, as an installation holds them; false when either could not be placed there.
inline bool PlaceProgram(const std::string& program, const std::string& folder) {
    const std::filesystem::path source(program);
    const std::filesystem::path target = std::filesystem::path(folder) / source.filename();
    std::error_code error;
    std::filesystem::create_hard_link(source, target, error);
    if (error) {
        error.clear();
        std::filesystem::copy_file(source, target, error);
    }
    if (error) {
        return false;
    }
    std::filesystem::copy(source.parent_path() / "Resources", std::filesystem::path(folder) / "Resources",
                          std::filesystem::copy_options::recursive, error);
    return !error;
}

// Replaces the file's contents with the given bytes.
inline void WriteFileText(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The names in a folder, sorted.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace vx::testing
