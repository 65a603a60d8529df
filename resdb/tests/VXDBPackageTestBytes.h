#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include "testing/VXTestFiles.h"

// Byte helpers of the package tests: whole files, and data that the fast compressor cannot shrink.
namespace nVXDBPackageTestBytes {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) { return vx::testing::ReadFileBytes(path); }

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes Noise(size_t size, uint32_t seed) {
    Bytes bytes(size);
    for (auto& byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

} // namespace nVXDBPackageTestBytes
