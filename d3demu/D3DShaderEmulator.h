#pragma once

#include <cstddef>
#include <cstdint>

#include "d3demu/D3D9Types.h"

// The software vertex-shader emulator: shader model 3.0 tokens that cannot become ARB programs run
// here, once per vertex, through the device's ProcessVertices. Thirteen frequent shaders, known by
// their token hash, have straight-line routines instead of the interpreter.

// Whether the tokens (at most `tokenCount`) can run here: version 3 and nothing but comments,
// declarations, constant definitions and the operations of PVE::optable before the end token.
bool CanEmulateSoftwareShader(const DWORD* tokens, size_t tokenCount);

namespace PVE {

struct vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    float& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    float operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
};

// Register files of the emulator; numbers outside them read zero and write nothing.
constexpr uint32_t kInputRegisters = 16;
constexpr uint32_t kOutputRegisters = 16;
constexpr uint32_t kTemporaryRegisters = 32;
constexpr uint32_t kConstantRegisters = 1024;

// An operation: the result goes to the components of the write mask (x = 1 ... w = 8) of the
// destination; the sources were gathered (swizzled, negated) before, so the destination may be
// one of them.
using Operation = void (*)(vec4& destination, uint32_t writeMask, const vec4* sources);
constexpr uint32_t kOpcodeCount = 49;
extern const Operation optable[kOpcodeCount];

void nop(vec4& d, uint32_t mask, const vec4* s);
void mov(vec4& d, uint32_t mask, const vec4* s);
void add(vec4& d, uint32_t mask, const vec4* s);
void mad(vec4& d, uint32_t mask, const vec4* s);
void mul(vec4& d, uint32_t mask, const vec4* s);
void dp3(vec4& d, uint32_t mask, const vec4* s);
void dp4(vec4& d, uint32_t mask, const vec4* s);
void max(vec4& d, uint32_t mask, const vec4* s);
void slt(vec4& d, uint32_t mask, const vec4* s);
// The matrix operations take the rows after the first source and write their components whatever
// the mask.
void m4x4(vec4& d, uint32_t mask, const vec4* s);
void m4x3(vec4& d, uint32_t mask, const vec4* s);
void m3x4(vec4& d, uint32_t mask, const vec4* s);
void m3x3(vec4& d, uint32_t mask, const vec4* s);
void m3x2(vec4& d, uint32_t mask, const vec4* s);
void mova(vec4& d, uint32_t mask, const vec4* s);

// Reads one declaration element of the vertex (the element's offset is added). No element or no
// vertex gives (0, 0, 0, 0); types from 13 up leave `out` as it was.
void LoadVec4(const uint8_t* vertex, const D3DVERTEXELEMENT9* element, vec4& out);
// Writes one element; types from 13 up write nothing. Conversions to integers go toward zero and
// keep the low bits; values outside the 32-bit range (and NaN) are taken as the nearest limit (0).
void StoreVec4(uint8_t* vertex, const D3DVERTEXELEMENT9* element, const vec4& value);

// The registers of one ProcessVertices call: zero at its start, kept across its vertices.
struct Registers {
    vec4 a0;
    vec4 v[kInputRegisters];
    vec4 o[kOutputRegisters];
    vec4 r[kTemporaryRegisters];
};

// Where constants are read and written: the device's float constants. `Written` is told of every
// constant an instruction or a definition changed.
struct Constants {
    float (*values)[4] = nullptr;
    void (*written)(void* context, uint32_t index) = nullptr;
    void* context = nullptr;
};

// Runs the instructions of the tokens (after the version token, at most `tokenCount` tokens) once.
void Execute(const DWORD* tokens, size_t tokenCount, Registers& registers, const Constants& constants);

// What a straight-line routine works on.
struct FastPathInput {
    UINT count = 0;
    const uint8_t* streams[2] = {};
    UINT strides[2] = {};
    // The stream each input register is read from.
    uint8_t registerStreams[kInputRegisters] = {};
    uint8_t* destination = nullptr;
    UINT destinationStride = 0;
    const float (*constants)[4] = nullptr;
    const D3DVERTEXELEMENT9* inputs[kInputRegisters] = {};
    const D3DVERTEXELEMENT9* outputs[kOutputRegisters] = {};
};
using FastPath = void (*)(const FastPathInput& input, Registers& registers);

// The routine for a token hash, or null.
FastPath FindFastPath(uint32_t hash);
// The hash whose routine reads registers 9 and 10 through the stream of register 8.
constexpr uint32_t kBorrowedStreamHash = 0x715F0D0F;

} // namespace PVE
