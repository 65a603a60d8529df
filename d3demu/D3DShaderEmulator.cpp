/*
 * Runs shader tokens on the CPU and converts vertex elements to and from the four-float registers
 * it works on. Execute walks the stream, gathers copies of the source registers and calls the
 * operation that optable holds for the opcode, which writes the masked result into its
 * destination. Registers and constants belong to the caller; a changed constant is also reported
 * through a callback. CanEmulateSoftwareShader walks with the same step sizes without running
 * anything, and tells whether a version 3 stream uses just the operations in the table and reaches
 * its end token. LoadVec4 and StoreVec4 are the way between raw vertex bytes and registers.
 */
#include "d3demu/D3DShaderEmulator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"

// The interpreter: operations, element conversions and the instruction walk.

namespace PVE {

namespace {

constexpr uint32_t kDeclaration = 31;
constexpr uint32_t kDefinition = 81;
constexpr uint32_t kRelativeBit = 1u << 13;

// Register types the emulator has registers for.
enum : uint32_t { kTemp = 0, kInput = 1, kConst = 2, kAddress = 3, kOutput = 6 };

bool Masked(uint32_t mask, int component) { return (mask >> component) & 1; }

// Calls value(i) for the components in the mask and leaves the rest of d as it was; partial writes
// such as r0.xy rely on this.
template <typename F>
void Each(vec4& d, uint32_t mask, F value) {
    for (int i = 0; i < 4; ++i) {
        if (Masked(mask, i))
            d[i] = value(i);
    }
}

// The z product is fused into the sum of the first two and so is rounded once with it. Reordering
// the terms can change the last bits of a result.
float Dot3(const vec4& a, const vec4& b) { return std::fma(a.z, b.z, a.x * b.x + a.y * b.y); }
float Dot4(const vec4& a, const vec4& b) { return std::fma(a.w, b.w, Dot3(a, b)); }

// Toward zero, within the 32-bit range (NaN gives 0).
int32_t ToInt(float value) {
    if (!(value == value))
        return 0;
    // As a float, 2147483647 rounds up to 2147483648, so the test catches every value that is too
    // large. The limits must be checked before the cast, which is undefined outside the range.
    if (value >= 2147483647.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The copy works at any alignment, which an element offset inside a vertex does not guarantee. The
// short readers do the same.
float ReadFloat(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
int16_t ReadShort(const uint8_t* at) {
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
uint16_t ReadUShort(const uint8_t* at) {
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}
void WriteFloat(uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }
// Keeps the low 16 bits, so one function serves signed and unsigned elements: -1 and 65535 both
// store 0xFFFF.
void WriteShort(uint8_t* at, int32_t value) {
    const auto bits = static_cast<uint16_t>(static_cast<uint32_t>(value));
    std::memcpy(at, &bits, sizeof bits);
}

// How many rows a matrix operation appends after its second source.
int ExtraRows(uint32_t opcode) {
    switch (opcode) {
    case 24:
        return 1; // m3x2
    case 21:
    case 23:
        return 2; // m4x3, m3x3
    case 20:
    case 22:
        return 3; // m4x4, m3x4
    default:
        return 0;
    }
}

// The index is signed and 64 bits wide so that a matrix row past the last register, or a negative
// index, can be tested here instead of wrapping.
vec4 ConstantAt(const Constants& constants, int64_t index) {
    if (index < 0 || index >= kConstantRegisters)
        return {};
    const float* c = constants.values[index];
    return {c[0], c[1], c[2], c[3]};
}

// Register files are bounds checked one by one, and an outside number reads as an empty vec4.
// There is one address register, so its number is ignored.
vec4 ReadRegister(const Registers& r, const Constants& constants, uint32_t type, int64_t number) {
    switch (type) {
    case kTemp:
        return number >= 0 && number < kTemporaryRegisters ? r.r[number] : vec4{};
    case kInput:
        return number >= 0 && number < kInputRegisters ? r.v[number] : vec4{};
    case kConst:
        return ConstantAt(constants, number);
    case kAddress:
        return r.a0;
    case kOutput:
        return number >= 0 && number < kOutputRegisters ? r.o[number] : vec4{};
    default:
        return {};
    }
}

// The register a destination names, or null for none (it then writes nothing).
vec4* WritableRegister(Registers& r, uint32_t type, uint32_t number) {
    switch (type) {
    case kTemp:
        return number < kTemporaryRegisters ? &r.r[number] : nullptr;
    case kInput:
        return number < kInputRegisters ? &r.v[number] : nullptr;
    case kAddress:
        return &r.a0;
    case kOutput:
        return number < kOutputRegisters ? &r.o[number] : nullptr;
    default:
        return nullptr;
    }
}

void WriteConstant(const Constants& constants, uint32_t number, const vec4& value) {
    if (number >= kConstantRegisters)
        return;
    float* c = constants.values[number];
    const float next[4] = {value.x, value.y, value.z, value.w};
    // Compares bits, not values: a rewrite of the same bits, even a NaN, is silent, while a change
    // from 0.0 to -0.0 counts. The callback therefore fires after the new value is in place, and
    // just for real changes.
    if (std::memcmp(c, next, sizeof next) == 0)
        return;
    std::memcpy(c, next, sizeof next);
    if (constants.written)
        constants.written(constants.context, number);
}

// Each result component picks its input by two bits: selectors 0x54 turn (1, 2, 3, 4) into (1, 2,
// 2, 2).
vec4 Swizzled(const vec4& value, uint32_t token) {
    const uint32_t swizzle = D3DShader_Swizzle(token);
    vec4 out;
    for (int i = 0; i < 4; ++i)
        out[i] = value[static_cast<int>((swizzle >> (2 * i)) & 3)];
    return out;
}

} // namespace

// The operations share one signature so that they fit in optable: destination, write mask, then
// the sources Execute has gathered.
void nop(vec4&, uint32_t, const vec4*) {}
void mov(vec4& d, uint32_t mask, const vec4* s) {
    Each(d, mask, [&](int i) { return s[0][i]; });
}
void add(vec4& d, uint32_t mask, const vec4* s) {
    Each(d, mask, [&](int i) { return s[0][i] + s[1][i]; });
}
// Multiplies and adds with a single rounding, unlike a mul followed by an add.
void mad(vec4& d, uint32_t mask, const vec4* s) {
    Each(d, mask, [&](int i) { return std::fma(s[0][i], s[1][i], s[2][i]); });
}
void mul(vec4& d, uint32_t mask, const vec4* s) {
    Each(d, mask, [&](int i) { return s[0][i] * s[1][i]; });
}
// The product is computed once, and the same value goes to each masked component.
void dp3(vec4& d, uint32_t mask, const vec4* s) {
    const float value = Dot3(s[0], s[1]);
    Each(d, mask, [&](int) { return value; });
}
void dp4(vec4& d, uint32_t mask, const vec4* s) {
    const float value = Dot4(s[0], s[1]);
    Each(d, mask, [&](int) { return value; });
}
// A comparison with NaN is false, so the second source is returned if either one is NaN.
void max(vec4& d, uint32_t mask, const vec4* s) {
    Each(d, mask, [&](int i) { return s[0][i] >= s[1][i] ? s[0][i] : s[1][i]; });
}
void slt(vec4& d, uint32_t mask, const vec4* s) {
    Each(d, mask, [&](int i) { return s[0][i] < s[1][i] ? 1.0f : 0.0f; });
}
// Matrix operations take the vector in s[0] and one row per result component from s[1] on; Execute
// appends the rows after the first. They write a fixed set of components whatever the mask says.
void m4x4(vec4& d, uint32_t, const vec4* s) {
    for (int i = 0; i < 4; ++i)
        d[i] = Dot4(s[0], s[1 + i]);
}
// Writes x, y and z; w keeps its old value.
void m4x3(vec4& d, uint32_t, const vec4* s) {
    for (int i = 0; i < 3; ++i)
        d[i] = Dot4(s[0], s[1 + i]);
}
void m3x4(vec4& d, uint32_t, const vec4* s) {
    for (int i = 0; i < 4; ++i)
        d[i] = Dot3(s[0], s[1 + i]);
}
void m3x3(vec4& d, uint32_t, const vec4* s) {
    for (int i = 0; i < 3; ++i)
        d[i] = Dot3(s[0], s[1 + i]);
}
// Uses two rows and writes x and y, leaving z and w alone.
void m3x2(vec4& d, uint32_t, const vec4* s) {
    for (int i = 0; i < 2; ++i)
        d[i] = Dot3(s[0], s[1 + i]);
}
void mova(vec4& d, uint32_t mask, const vec4* s) { mov(d, mask, s); }

// Indexed directly by opcode, so an entry's position is its meaning and a new operation must go
// into its exact slot. A null entry marks an opcode that CanEmulateSoftwareShader refuses and
// Execute steps over.
const Operation optable[kOpcodeCount] = {
    nop,     mov,     add,     nullptr, mad,     mul,     nullptr, nullptr, dp3,     dp4,     // 0-9
    nullptr, max,     slt,     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 10-19
    m4x4,    m4x3,    m3x4,    m3x3,    m3x2,    nullptr, nullptr, nullptr, nullptr, nullptr, // 20-29
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, // 30-39
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, mova,    nullptr, nullptr,          // 40-48
};

// Expands a vertex element to four floats. Types with fewer than four components are filled up
// with 0 for y and z and 1 for w, so a FLOAT2 of (5, 6) loads as (5, 6, 0, 1). An unlisted type
// leaves out unchanged.
void LoadVec4(const uint8_t* vertex, const D3DVERTEXELEMENT9* element, vec4& out) {
    if (!vertex || !element) {
        out = {};
        return;
    }
    const uint8_t* at = vertex + element->Offset;
    switch (element->Type) {
    case D3DDECLTYPE_FLOAT1:
        out = {ReadFloat(at), 0, 0, 1};
        break;
    case D3DDECLTYPE_FLOAT2:
        out = {ReadFloat(at), ReadFloat(at + 4), 0, 1};
        break;
    case D3DDECLTYPE_FLOAT3:
        out = {ReadFloat(at), ReadFloat(at + 4), ReadFloat(at + 8), 1};
        break;
    case D3DDECLTYPE_FLOAT4:
        out = {ReadFloat(at), ReadFloat(at + 4), ReadFloat(at + 8), ReadFloat(at + 12)};
        break;
    case D3DDECLTYPE_D3DCOLOR:
        // The word 0xAARRGGBB, stored blue first: (red, green, blue, alpha).
        out = {at[2] / 255.0f, at[1] / 255.0f, at[0] / 255.0f, at[3] / 255.0f};
        break;
    case D3DDECLTYPE_UBYTE4N:
        out = {at[0] / 255.0f, at[1] / 255.0f, at[2] / 255.0f, at[3] / 255.0f};
        break;
    case D3DDECLTYPE_UBYTE4:
        out = {static_cast<float>(at[3]), static_cast<float>(at[2]), static_cast<float>(at[1]),
               static_cast<float>(at[0])};
        break;
    case D3DDECLTYPE_SHORT2:
        out = {static_cast<float>(ReadShort(at)), static_cast<float>(ReadShort(at + 2)), 0, 1};
        break;
    case D3DDECLTYPE_SHORT4:
        out = {static_cast<float>(ReadShort(at)), static_cast<float>(ReadShort(at + 2)),
               static_cast<float>(ReadShort(at + 4)), static_cast<float>(ReadShort(at + 6))};
        break;
    case D3DDECLTYPE_SHORT2N:
        // Divides by the largest positive short, so 32767 becomes exactly 1.
        out = {ReadShort(at) / 32767.0f, ReadShort(at + 2) / 32767.0f, 0, 1};
        break;
    case D3DDECLTYPE_SHORT4N:
        out = {ReadShort(at) / 32767.0f, ReadShort(at + 2) / 32767.0f, ReadShort(at + 4) / 32767.0f,
               ReadShort(at + 6) / 32767.0f};
        break;
    case D3DDECLTYPE_USHORT2N:
        out = {ReadUShort(at) / 65535.0f, ReadUShort(at + 2) / 65535.0f, 0, 1};
        break;
    case D3DDECLTYPE_USHORT4N:
        out = {ReadUShort(at) / 65535.0f, ReadUShort(at + 2) / 65535.0f, ReadUShort(at + 4) / 65535.0f,
               ReadUShort(at + 6) / 65535.0f};
        break;
    default:
        break;
    }
}

void StoreVec4(uint8_t* vertex, const D3DVERTEXELEMENT9* element, const vec4& value) {
    if (!vertex || !element)
        return;
    uint8_t* at = vertex + element->Offset;
    switch (element->Type) {
    // The cases fall through from the widest type down, each adding its last component: FLOAT3
    // writes z, then y, then x.
    case D3DDECLTYPE_FLOAT4:
        WriteFloat(at + 12, value.w);
        [[fallthrough]];
    case D3DDECLTYPE_FLOAT3:
        WriteFloat(at + 8, value.z);
        [[fallthrough]];
    case D3DDECLTYPE_FLOAT2:
        WriteFloat(at + 4, value.y);
        [[fallthrough]];
    case D3DDECLTYPE_FLOAT1:
        WriteFloat(at, value.x);
        break;
    case D3DDECLTYPE_D3DCOLOR:
        for (int i = 0; i < 4; ++i)
            at[i < 3 ? 2 - i : 3] = static_cast<uint8_t>(static_cast<uint32_t>(ToInt(255.0f * value[i])));
        break;
    case D3DDECLTYPE_UBYTE4N:
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t>(static_cast<uint32_t>(ToInt(255.0f * value[i])));
        break;
    case D3DDECLTYPE_UBYTE4:
        for (int i = 0; i < 4; ++i)
            at[i] = static_cast<uint8_t>(static_cast<uint32_t>(ToInt(value[i])));
        break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT4:
        for (int i = 0; i < (element->Type == D3DDECLTYPE_SHORT2 ? 2 : 4); ++i)
            WriteShort(at + 2 * i, ToInt(value[i]));
        break;
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_SHORT4N:
        for (int i = 0; i < (element->Type == D3DDECLTYPE_SHORT2N ? 2 : 4); ++i)
            WriteShort(at + 2 * i, ToInt(32767.0f * value[i]));
        break;
    case D3DDECLTYPE_USHORT2N:
    case D3DDECLTYPE_USHORT4N:
        for (int i = 0; i < (element->Type == D3DDECLTYPE_USHORT2N ? 2 : 4); ++i)
            WriteShort(at + 2 * i, ToInt(65535.0f * value[i]));
        break;
    default:
        break;
    }
}

// Runs the stream once, front to back, without branching. Token 0 is the version and is not
// examined here. Register contents carry over from instruction to instruction and remain for the
// caller to read afterwards.
void Execute(const DWORD* tokens, size_t tokenCount, Registers& registers, const Constants& constants) {
    // Room for the sources of any instruction: three, or two and a matrix's three further rows.
    constexpr size_t kMaxSources = 16;
    vec4 sources[kMaxSources];
    size_t i = 1;
    while (i < tokenCount && tokens[i] != kShaderEndToken) {
        const DWORD token = tokens[i];
        const uint32_t opcode = token & 0xFFFF;
        if (D3DShader_IsComment(token)) {
            i += 1 + D3DShader_CommentLength(token);
            continue;
        }
        if (opcode == kDeclaration) {
            i += 3;
            continue;
        }
        if (opcode == kDefinition) {
            // The last float is at i + 5, so a cut-off definition is skipped rather than read past
            // the end.
            if (i + 5 < tokenCount) {
                const DWORD destination = tokens[i + 1];
                vec4 value;
                for (int k = 0; k < 4; ++k) {
                    float f;
                    std::memcpy(&f, &tokens[i + 2 + k], sizeof f);
                    value[k] = f;
                }
                const uint32_t number = D3DShader_RegisterNumber(destination);
                // Definitions are carried out on each run, but WriteConstant stays silent when the
                // constant already has these bits.
                if (D3DShader_RegisterType(destination) == kConst)
                    WriteConstant(constants, number, value);
                else if (number < kTemporaryRegisters)
                    registers.r[number] = value;
            }
            i += 6;
            continue;
        }
        // Counts the tokens after the instruction token, address tokens included: a mov from a
        // relative constant has three and takes four in all. The end is clamped so that a cut-off
        // instruction can't read past the stream.
        const size_t parameters = (token >> 24) & 0xF;
        const size_t end = std::min(i + 1 + parameters, tokenCount);
        size_t at = i + 1;
        // An instruction without parameters, such as nop, has no destination to fetch.
        if (at >= end) {
            i += 1 + parameters;
            continue;
        }
        const DWORD destination = tokens[at++];
        size_t gathered = 0;
        while (at < end && gathered < kMaxSources) {
            const DWORD source = tokens[at++];
            const uint32_t type = D3DShader_RegisterType(source);
            const uint32_t number = D3DShader_RegisterNumber(source);
            int64_t index = number;
            if (type == kConst && (source & kRelativeBit)) {
                // The address token follows; an index outside the constants falls back to the register.
                if (at < end) {
                    const DWORD address = tokens[at++];
                    const float offset = registers.a0[static_cast<int>((address >> 16) & 3)];
                    // The range test also fails for NaN and infinity, which keeps the cast to an
                    // integer defined.
                    if (offset > -4096.0f && offset < 4096.0f) {
                        // With register 10, an address value of 3 selects 13 if that register
                        // exists; a value of -12 would give -2, so 10 is used.
                        const int64_t relative = number + static_cast<int64_t>(offset);
                        index = relative >= 0 && relative < kConstantRegisters ? relative : number;
                    }
                }
            }
            vec4 value = Swizzled(ReadRegister(registers, constants, type, index), source);
            if (((source >> 24) & 0xF) == 1)
                value = {-value.x, -value.y, -value.z, -value.w};
            // The sources are copies, so an operation may overwrite a register it also reads: mov
            // r0.xy, r0.yx swaps the two components correctly.
            sources[gathered++] = value;
            // The second source of a matrix operation is its first row. The others follow from the
            // resolved index, so a relative base moves the whole matrix: m4x4 at c10 puts c10 to
            // c13 into sources[1] to sources[4].
            if (gathered == 2) {
                for (int row = 1; row <= ExtraRows(opcode) && gathered < kMaxSources; ++row)
                    sources[gathered++] = ReadRegister(registers, constants, type, index + row);
            }
        }
        if (opcode < kOpcodeCount && optable[opcode]) {
            const uint32_t type = D3DShader_RegisterType(destination);
            const uint32_t number = D3DShader_RegisterNumber(destination);
            const uint32_t mask = D3DShader_WriteMask(destination);
            if (type == kConst) {
                // Starts from the current constant so that components outside the mask keep their
                // values when all four are written back.
                vec4 value = ConstantAt(constants, number);
                optable[opcode](value, mask, sources);
                WriteConstant(constants, number, value);
            } else if (vec4* target = WritableRegister(registers, type, number)) {
                optable[opcode](*target, mask, sources);
            }
        }
        // Steps by the stated count, not by what was consumed, so the walk stays in line with
        // CanEmulateSoftwareShader.
        i += 1 + parameters;
    }
}

} // namespace PVE

// Accepts major version 3 alone. The result is false for null or empty input, for an opcode
// without an operation, and for a stream that ends, or whose last step runs past the count, before
// an end token is met.
bool CanEmulateSoftwareShader(const DWORD* tokens, size_t tokenCount) {
    if (!tokens || tokenCount == 0 || ((tokens[0] >> 8) & 0xFF) != 3)
        return false;
    size_t i = 1;
    while (i < tokenCount) {
        const DWORD token = tokens[i];
        if (token == kShaderEndToken)
            return true;
        const uint32_t opcode = token & 0xFFFF;
        // Comments have to be recognised before the opcode is looked at, since their length is
        // stored differently from an instruction's.
        if (D3DShader_IsComment(token))
            i += 1 + D3DShader_CommentLength(token);
        else if (opcode == 31)
            i += 3;
        else if (opcode == 81)
            i += 6;
        else if (opcode < PVE::kOpcodeCount && PVE::optable[opcode])
            i += 1 + ((token >> 24) & 0xF);
        else
            return false;
    }
    return false;
}
