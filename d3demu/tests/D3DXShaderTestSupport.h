/*
 * Assembles test input in memory by appending little-endian 16-bit and 32-bit words to a growing
 * byte vector. ConstantTable turns a list of entries into a block whose offsets count from its own
 * start, so they stay right wherever the block is embedded. PutTableComment wraps that block as a
 * shader comment. Precompiled takes a finished block from its caller, while Collection builds one
 * for each fragment from the fragment's own entries.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Builders of the little-endian files the D3DX shader functions read: constant-table blocks,
// precompiled shaders and fragment collections.

namespace d3dxshadertest {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& bytes, uint32_t value) {
    bytes.push_back(static_cast<uint8_t>(value));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}
inline void Put32(Bytes& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// Overwrites four bytes that are already there and never grows the vector, so at + 3 must lie
// below its size.
inline void Set32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Appends at least one zero, then pads the whole vector to a multiple of four: "frag" takes 8
// bytes and "abc" takes 4 when the vector was aligned before.
inline void PutText(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    do
        bytes.push_back(0);
    while (bytes.size() % 4);
}
inline uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct Entry {
    std::string name;
    uint16_t registerSet = 2;
    uint16_t registerIndex = 0;
    uint16_t registerCount = 1;
    uint16_t reserved = 0;
    uint16_t type[6] = {1, 3, 1, 4, 1, 0}; // a float4 vector
    std::vector<uint32_t> defaults;
    int sharedTypeWith = -1; // another entry whose type info this one points at
};

// A constant-table block: the seven header fields, the entries, their type infos, the defaults,
// the names and the creator; offsets count from the block's start.
inline Bytes ConstantTable(const std::vector<Entry>& entries, uint32_t version, const std::string& creator) {
    const size_t n = entries.size();
    const size_t entriesAt = 28;
    // Two entries put the type infos at 28 + 40 = 68 and the tail at 68 + 32 = 100.
    const size_t typesAt = entriesAt + 20 * n;
    Bytes tail;
    std::vector<uint32_t> defaultOffsets;
    std::vector<uint32_t> nameOffsets;
    const size_t tailAt = typesAt + 16 * n;
    for (const Entry& entry : entries) {
        // Offset 0 stands for an entry without defaults; otherwise the offset is taken before its
        // words are appended.
        defaultOffsets.push_back(entry.defaults.empty() ? 0 : static_cast<uint32_t>(tailAt + tail.size()));
        for (uint32_t word : entry.defaults)
            Put32(tail, word);
    }
    for (const Entry& entry : entries) {
        nameOffsets.push_back(static_cast<uint32_t>(tailAt + tail.size()));
        PutText(tail, entry.name);
    }
    const auto creatorAt = static_cast<uint32_t>(tailAt + tail.size());
    PutText(tail, creator);

    Bytes block;
    for (uint32_t field : {28u, creatorAt, version, static_cast<uint32_t>(n), 28u, 0x00000104u, 0u})
        Put32(block, field);
    for (size_t i = 0; i < n; ++i) {
        const Entry& entry = entries[i];
        Put32(block, nameOffsets[i]);
        Put16(block, entry.registerSet);
        Put16(block, entry.registerIndex);
        Put16(block, entry.registerCount);
        Put16(block, entry.reserved);
        // A sharing entry's own type info is still written below, which keeps info i at typesAt +
        // 16 * i for every i.
        const size_t typeIndex = entry.sharedTypeWith >= 0 ? static_cast<size_t>(entry.sharedTypeWith) : i;
        Put32(block, static_cast<uint32_t>(typesAt + 16 * typeIndex));
        Put32(block, defaultOffsets[i]);
    }
    for (const Entry& entry : entries) {
        for (uint16_t field : entry.type)
            Put16(block, field);
        Put32(block, 0);
    }
    block.insert(block.end(), tail.begin(), tail.end());
    return block;
}

// The comment token, "CTAB" and the block.
inline void PutTableComment(Bytes& bytes, const Bytes& block) {
    Put16(bytes, 0xFFFE);
    // The length counts four-byte words including the tag: a 100-byte block gives 26. The padding
    // in PutText keeps the block size divisible by four.
    Put16(bytes, static_cast<uint32_t>(block.size() / 4 + 1));
    bytes.insert(bytes.end(), {'C', 'T', 'A', 'B'});
    bytes.insert(bytes.end(), block.begin(), block.end());
}

// A precompiled shader: the version, the table comment, the code and the end token.
inline Bytes Precompiled(uint32_t version, const Bytes& block, const std::vector<uint32_t>& code) {
    Bytes bytes;
    Put32(bytes, version);
    if (!block.empty())
        PutTableComment(bytes, block);
    for (uint32_t token : code)
        Put32(bytes, token);
    Put32(bytes, 0x0000FFFF);
    return bytes;
}

struct FragmentSpec {
    std::string name;
    uint32_t version = 0xFFFE0101;
    std::vector<Entry> entries;
    std::vector<uint32_t> code; // without version and end token
};

inline Bytes Collection(const std::vector<FragmentSpec>& fragments) {
    Bytes bytes;
    Put32(bytes, 0x46524147);
    for (const FragmentSpec& fragment : fragments) {
        Put16(bytes, 0xFFFE);
        Put16(bytes, 0); // the length is not read
        Put32(bytes, 0x47415246);
        const size_t base = bytes.size();
        Put32(bytes, 8);
        Put32(bytes, 0);
        PutText(bytes, fragment.name);
        // The second word is known only once the name is in place: it holds the distance from base
        // to the version, 8 + 4 = 12 for the name "abc".
        Set32(bytes, base + 4, static_cast<uint32_t>(bytes.size() - base));
        Put32(bytes, fragment.version);
        PutTableComment(bytes, ConstantTable(fragment.entries, fragment.version, "frag"));
        for (uint32_t token : fragment.code)
            Put32(bytes, token);
        Put32(bytes, 0x0000FFFF);
    }
    Put32(bytes, 0x0000FFFF);
    return bytes;
}

} // namespace d3dxshadertest
