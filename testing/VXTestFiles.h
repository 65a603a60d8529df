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

// How a user's machine damages a file, as the tests of the program's own files do it.
enum class tFileDamage {
    kCutToNothing,
    kCutToHalf,
    // Eight bytes from the given offset on changed (each with its bits 0x5A flipped).
    kBytesChanged,
    // Every byte replaced by a fixed pseudo-random sequence; the length is kept.
    kGarbage,
    kRemoved,
};

// The offset of kBytesChanged that stands for the middle of the file.
inline constexpr size_t kMiddleOfFile = ~size_t(0);

inline std::vector<uint8_t> DamagedBytes(std::vector<uint8_t> bytes, tFileDamage damage, size_t at = 0) {
    switch (damage) {
    case tFileDamage::kCutToNothing:
    case tFileDamage::kRemoved:
        bytes.clear();
        break;
    case tFileDamage::kCutToHalf:
        bytes.resize(bytes.size() / 2);
        break;
    case tFileDamage::kBytesChanged:
        at = at == kMiddleOfFile ? bytes.size() / 2 : at;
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

// Damages the file in place (or removes it).
inline void DamageFile(const std::string& path, tFileDamage damage, size_t at = 0) {
    if (damage == tFileDamage::kRemoved) {
        std::filesystem::remove(path);
        return;
    }
    const std::vector<uint8_t> bytes = DamagedBytes(ReadFileBytes(path), damage, at);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One row of a table of damages: what befalls the file, where its bytes change, and the name its damaged
// copy is kept under beside it (empty when the program keeps none).
struct tDamageCase {
    const char* name;
    tFileDamage damage;
    size_t at;
    std::string aside;
};

// The damages that a package file of the user's data meets, to be applied in turn to one file that the
// program makes anew each time: the names of the copies kept count up as the program gives them.
inline std::vector<tDamageCase> PackageDamages(const std::string& fileName) {
    // The header's index offset.
    constexpr size_t kIndexOffsetField = 40;
    const std::string aside = fileName + ".corrupt";
    return {
        {"cut to half", tFileDamage::kCutToHalf, 0, aside},
        {"the header's bytes changed", tFileDamage::kBytesChanged, kIndexOffsetField, aside + "-2"},
        {"a record's bytes changed", tFileDamage::kBytesChanged, kMiddleOfFile, aside + "-3"},
        {"garbage", tFileDamage::kGarbage, 0, aside + "-4"},
        {"cut to nothing", tFileDamage::kCutToNothing, 0, ""},
        {"removed", tFileDamage::kRemoved, 0, ""},
    };
}

// What is wrong with `folder` after the program met `damage` (empty when nothing): its names must be
// `before`'s and the damaged copy's, which holds `damaged`.
inline std::string SetAsideProblem(const std::string& folder, const std::vector<std::string>& before,
                                   const tDamageCase& damage, const std::vector<uint8_t>& damaged) {
    std::vector<std::string> after = FolderNames(folder);
    if (!damage.aside.empty()) {
        const auto kept = std::find(after.begin(), after.end(), damage.aside);
        if (kept == after.end()) {
            return "no " + damage.aside;
        }
        after.erase(kept);
        if (ReadFileBytes(folder + "/" + damage.aside) != damaged) {
            return damage.aside + " does not hold the damaged bytes";
        }
    }
    return after == before ? std::string() : "other names came or went in " + folder;
}

} // namespace vx::testing
