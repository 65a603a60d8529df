#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The tables the shader translator, assembler and disassembler share: shader opcodes, shader
// registers, declaration usages, sampler types and comparisons, with the Direct3D token fields.

struct D3DShaderOpcode {
    const char* mnemonic;    // null in the terminating row
    const char* arbMnemonic; // null for most rows
    int32_t operandCount;    // the destination included
    uint32_t opcode;
    uint32_t flags;
};

// Sources of these instructions are scalar (written with one swizzle component).
constexpr uint32_t kShaderOpcodeScalar = 0x01000000;

struct D3DShaderRegister {
    const char* name;    // null in the terminating row
    uint32_t type;       // 0x7FFFFFFF in the terminating row
    int32_t fixedNumber; // -1 for register files written with a number
};

// 75 rows and a terminating row.
extern const D3DShaderOpcode kShaderOpcodes[76];
constexpr size_t kShaderOpcodeRows = 75;
// 21 rows and a terminating row.
extern const D3DShaderRegister kShaderRegisters[22];
constexpr size_t kShaderRegisterRows = 21;

// Register types are five bits wide, so 32 can be encoded.
constexpr uint32_t kShaderRegisterTypes = 32;
constexpr uint32_t kShaderRegisterNumbers = 2048;

// Lookups take the first matching row; null when none matches.
const D3DShaderOpcode* D3DShader_FindOpcode(uint32_t opcode);
const D3DShaderOpcode* D3DShader_FindMnemonic(const char* mnemonic);
// The row naming a register of this type and number: the first row of the type, except that among
// the rows with fixed numbers the one whose number matches is taken. Null when the type has no row.
const D3DShaderRegister* D3DShader_FindRegister(uint32_t type, uint32_t number);
const D3DShaderRegister* D3DShader_FindRegisterName(const char* name);

// Declaration usages: "position" 0 to "sample" 13.
constexpr uint32_t kShaderUsageCount = 14;
// Null for values outside the table.
const char* D3DShader_UsageName(uint32_t usage);
// The usage of a name (exact, case-sensitive), or -1.
int32_t D3DShader_UsageByName(const char* name, size_t length);

// Sampler types of a declaration ("2d", "cube", "volume"): the value ORed into its usage token,
// 0 when the name is not one of them.
uint32_t D3DShader_SamplerTypeByName(const char* name);
// Comparisons ("gt" 1 to "le" 6) for bits 16 to 18 of an instruction token; 0 when not one.
uint32_t D3DShader_ComparisonByName(const char* name);

// Token fields.
constexpr uint32_t kShaderParameterBit = 0x80000000u;
inline uint32_t D3DShader_RegisterType(uint32_t token) {
    return ((token >> 28) & 7) | (((token >> 11) & 3) << 3);
}
inline uint32_t D3DShader_RegisterNumber(uint32_t token) {
    return token & 0x7FF;
}
inline uint32_t D3DShader_WriteMask(uint32_t token) {
    return (token >> 16) & 0xF;
}
inline uint32_t D3DShader_Swizzle(uint32_t token) {
    return (token >> 16) & 0xFF;
}
inline bool D3DShader_IsVersionToken(uint32_t token) {
    return (token & 0xFFFE0000u) == 0xFFFE0000u;
}
inline bool D3DShader_IsComment(uint32_t token) {
    return (token & 0xFFFF) == 0xFFFE;
}
inline uint32_t D3DShader_CommentLength(uint32_t token) {
    return (token >> 16) & 0x7FFF;
}
inline uint32_t D3DShader_ByteReverse(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}
// A stream whose first token reads this way is in the other byte order.
inline bool D3DShader_IsReversed(uint32_t firstToken) {
    return (firstToken & 0xFEFF) == 0xFEFF;
}

// "%f" of the value (six decimals) in the C locale, whatever the process's locale. Values too large
// for the buffer do not occur: a float has at most 39 integer digits.
std::string D3DShader_FormatFloat(float value);
// The "%f" conversion of the text's start in the C locale. False, `*value` untouched, when nothing
// converts.
bool D3DShader_ParseFloat(const char* text, float* value);
