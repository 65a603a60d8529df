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

// How a user's machine damages a file, as the tests of the program's own files do it.
enum class tFileDamage {
    kCutToNothing,
    kCutToHalf,
    // Eight bytes from the given offset on changed (each with its bits 0x5A flipped).
    kBytesChanged,
    // Every byte replaced by a fixed pseudo-random sequence; the length is kept.
    kGarbage,
};

inline std::vector<uint8_t> DamagedBytes(std::vector<uint8_t> bytes, tFileDamage damage, size_t at = 0) {
    switch (damage) {
    case tFileDamage::kCutToNothing:
        bytes.clear();
        break;
    case tFileDamage::kCutToHalf:
        bytes.resize(bytes.size() / 2);
        break;
    case tFileDamage::kBytesChanged:
        for (size_t i = at; i < at + 8 && i < bytes.size(); ++i) {
            bytes[i] ^= 0x5A;
        }
        break;
    case tFileDamage::kGarbage: {
        uint32_t state = 0x2545F491u;
        for (uint8_t& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        break;
    }
    }
    return bytes;
}

// Damages the file in place.
inline void DamageFile(const std::string& path, tFileDamage damage, size_t at = 0) {
    const std::vector<uint8_t> bytes = DamagedBytes(ReadFileBytes(path), damage, at);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
