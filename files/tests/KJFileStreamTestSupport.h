/*
 * Writes and reads whole files through the standard library, for tests that need a view of the
 * disk apart from the code they check; a file that cannot be opened reads as empty.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vx::testing {

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Binary mode keeps line ends unchanged, and trunc drops the previous contents.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteWholeFile(const std::string& path, const std::string& text) {
    WriteWholeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace vx::testing
