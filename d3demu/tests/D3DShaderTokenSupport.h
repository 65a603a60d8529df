/*
 * Builds vs_3_0 token streams and matching vertex declarations. Shader() wraps a body in version,
 * declarations and end token, and HashedShader() adds a word that steers the hash. Registers and
 * vertex elements both use texture coordinate k for number k, so a stream from Shader() and a
 * layout from Float4s() fit together without a mapping.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "d3demu/D3D9Types.h"

// Shader model 3.0 token streams for the tests of the software vertex shaders.
namespace d3dtest::tokens {

using Tokens = std::vector<DWORD>;

// Writes only the low three type bits, so types must stay within 0 to 7; the register types named
// below reach 6.
inline DWORD Register(uint32_t type, uint32_t number) {
    return 0x80000000u | ((type & 7) << 28) | number;
}
inline DWORD Dst(uint32_t type, uint32_t number, uint32_t mask = 0xF) {
    return Register(type, number) | (mask << 16);
}
inline DWORD Src(uint32_t type, uint32_t number, uint32_t swizzle = 0xE4) {
    return Register(type, number) | (swizzle << 16);
}
// Sets the source modifier to 1, which is negation. It is ORed in, so the source must not carry
// another modifier.
inline DWORD Neg(DWORD source) {
    return source | (1u << 24);
}
inline DWORD Usage(uint32_t usage, uint32_t index = 0) {
    return 0x80000000u | usage | (index << 16);
}
// The parameter count leaves out the opcode token itself: Op(31, 2) is 0x0200001F, followed by two
// tokens.
inline DWORD Op(uint32_t opcode, uint32_t parameters) {
    return (parameters << 24) | opcode;
}
// Copies the bits rather than converting the value, so 1.0f becomes 0x3F800000.
inline DWORD Bits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

enum : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kAddress = 3, kOutput = 6 };

// vs_3_0 declaring inputs and outputs as texture coordinates k for register k, then the body.
inline Tokens Shader(std::vector<uint32_t> inputs, std::vector<uint32_t> outputs, const Tokens& body) {
    Tokens tokens = {0xFFFE0300};
    for (uint32_t k : inputs)
        tokens.insert(tokens.end(), {Op(31, 2), Usage(5, k), Dst(kInput, k)});
    for (uint32_t k : outputs)
        tokens.insert(tokens.end(), {Op(31, 2), Usage(5, k), Dst(kOutput, k)});
    tokens.insert(tokens.end(), body.begin(), body.end());
    tokens.push_back(0x0000FFFF);
    return tokens;
}

inline std::vector<uint32_t> Range(uint32_t count) {
    std::vector<uint32_t> list;
    for (uint32_t k = 0; k < count; ++k)
        list.push_back(k);
    return list;
}

// Hashes each token it is given, an end token too, so callers pass the stream without one.
inline uint32_t Hash(const Tokens& tokens) {
    uint32_t h = 1315423911u;
    for (DWORD t : tokens)
        h ^= (h << 5) + t + (h >> 2);
    return h;
}

// The declarations and a one-word comment that gives the stream the hash `target`.
inline Tokens HashedShader(uint32_t registers, uint32_t target) {
    Tokens tokens = Shader(Range(registers), {0, 1, 2}, {});
    // Takes off the end token that Shader() added, since the comment has to come before it and the
    // hash must not cover it.
    tokens.pop_back();
    tokens.push_back(0x0001FFFE);
    const uint32_t h = Hash(tokens);
    tokens.push_back((target ^ h) - (h << 5) - (h >> 2));
    tokens.push_back(0x0000FFFF);
    return tokens;
}

inline D3DVERTEXELEMENT9 Element(BYTE type, WORD offset, BYTE usageIndex, WORD stream = 0) {
    return {stream, offset, type, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, usageIndex};
}
constexpr D3DVERTEXELEMENT9 kEnd = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

// FLOAT4 elements, texture coordinates 0 to count - 1, one after another.
inline std::vector<D3DVERTEXELEMENT9> Float4s(uint32_t count) {
    // FLOAT4 takes 16 bytes, so element 2 starts at offset 32. The list ends with kEnd and has
    // count + 1 entries.
    std::vector<D3DVERTEXELEMENT9> list;
    for (uint32_t k = 0; k < count; ++k)
        list.push_back(Element(D3DDECLTYPE_FLOAT4, static_cast<WORD>(16 * k), static_cast<BYTE>(k)));
    list.push_back(kEnd);
    return list;
}

} // namespace d3dtest::tokens
