/*
 * Holds the tables that relate shader token numbers to their assembly names, with lookups in both
 * directions, and converts floats to and from shader text. The opcode and register tables end in a
 * row with a null name, which stops their searches, while the other tables are walked by array
 * size or count. Searches are linear, so row order decides wherever a number occurs twice.
 * Returned rows and names lie in constant tables and must not be freed. Both float conversions use
 * one shared C locale.
 */
#include "d3demu/internal/D3DShaderTables.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <locale.h>

// Opcodes 64 and 66 occur twice. A search by opcode gives the earlier rows, texcoord and tex,
// while texcrd and texld are reached only by name, so swapping such rows changes the name a token
// gets.
const D3DShaderOpcode kShaderOpcodes[76] = {
    {"def", nullptr, 5, 81, 0},
    {"dcl", nullptr, 2, 31, 0},
    {"add", "ADD", 3, 2, 0},
    {"dp3", "DP3", 3, 8, 0},
    {"dp4", "DP4", 3, 9, 0},
    {"dst", "DST", 3, 17, 0},
    {"frc", "FRC", 2, 19, 0},
    {"lit", "LIT", 2, 16, 0},
    {"mad", "MAD", 4, 4, 0},
    {"max", "MAX", 3, 11, 0},
    {"min", "MIN", 3, 10, 0},
    {"mov", "MOV", 2, 1, 0},
    {"mul", "MUL", 3, 5, 0},
    {"nop", nullptr, 0, 0, 0},
    {"rcp", "RCP", 2, 6, kShaderOpcodeScalar},
    {"rsq", "RSQ", 2, 7, kShaderOpcodeScalar},
    {"sge", "SGE", 3, 13, 0},
    {"slt", "SLT", 3, 12, 0},
    {"sub", "SUB", 3, 3, 0},
    {"exp", "EX2", 2, 14, kShaderOpcodeScalar},
    {"expp", "EXP", 2, 78, kShaderOpcodeScalar},
    {"log", "LG2", 2, 15, kShaderOpcodeScalar},
    {"logp", "LOG", 2, 79, kShaderOpcodeScalar},
    {"m3x2", nullptr, 3, 24, 0},
    {"m3x3", nullptr, 3, 23, 0},
    {"m3x4", nullptr, 3, 22, 0},
    {"m4x3", nullptr, 3, 21, 0},
    {"m4x4", nullptr, 3, 20, 0},
    {"abs", nullptr, 2, 35, 0},
    {"break", nullptr, 0, 44, 0},
    {"breakp", nullptr, 1, 96, 0},
    {"crs", nullptr, 3, 33, 0},
    {"lrp", nullptr, 4, 18, 0},
    {"mova", nullptr, 2, 46, kShaderOpcodeScalar},
    {"nrm", nullptr, 2, 36, 0},
    {"pow", nullptr, 3, 32, 0},
    {"sgn", nullptr, 4, 34, 0},
    {"call", nullptr, 1, 25, 0},
    {"callnz", nullptr, 2, 26, 0},
    {"else", nullptr, 0, 42, 0},
    {"endif", nullptr, 0, 43, 0},
    {"endloop", nullptr, 0, 29, 0},
    {"endrep", nullptr, 0, 39, 0},
    {"if", nullptr, 1, 40, 0},
    {"label", nullptr, 1, 30, 0},
    {"loop", nullptr, 2, 27, 0},
    {"rep", nullptr, 1, 38, 0},
    {"ret", nullptr, 0, 28, 0},
    {"setp", nullptr, 1, 94, 0},
    {"texldl", nullptr, 3, 95, 0},
    {"bem", nullptr, 3, 89, 0},
    {"cmp", nullptr, 4, 88, 0},
    {"cnd", nullptr, 4, 80, 0},
    {"phase", nullptr, 0, 65533, 0},
    {"tex", nullptr, 1, 66, 0},
    {"texbem", nullptr, 2, 67, 0},
    {"texbeml", nullptr, 2, 68, 0},
    {"texcoord", nullptr, 1, 64, 0},
    {"texcrd", nullptr, 2, 64, 0},
    {"texdepth", nullptr, 1, 87, 0},
    {"texdp3", nullptr, 2, 85, 0},
    {"texdp3tex", nullptr, 2, 83, 0},
    {"texkill", nullptr, 1, 65, 0},
    {"texld", nullptr, 2, 66, 0},
    {"texm3x2depth", nullptr, 2, 84, 0},
    {"texm3x2pad", nullptr, 2, 71, 0},
    {"texm3x2tex", nullptr, 2, 72, 0},
    {"texm3x3", nullptr, 2, 86, 0},
    {"texm3x3pad", nullptr, 2, 73, 0},
    {"texm3x3spec", nullptr, 3, 76, 0},
    {"texm3x3tex", nullptr, 2, 74, 0},
    {"texm3x3vspec", nullptr, 2, 77, 0},
    {"texreg2ar", nullptr, 2, 69, 0},
    {"texreg2gb", nullptr, 2, 70, 0},
    {"texreg2rgb", nullptr, 2, 82, 0},
    {nullptr, nullptr, 0, 0, 0},
};

// The last number is the one register number a name stands for, or -1 if the name goes with any
// number. Type 3 resolves to a and type 6 to oT, because those rows come first; t and o are
// reached only by name.
const D3DShaderRegister kShaderRegisters[22] = {
    {"r", 0, -1},    {"v", 1, -1},
    {"c", 2, -1},    {"a", 3, -1},
    {"t", 3, -1},    {"oPos", 4, 0},
    {"oFog", 4, 1},  {"oPts", 4, 2},
    {"oD", 5, -1},   {"oT", 6, -1},
    {"o", 6, -1},    {"i", 7, -1},
    {"oC", 8, -1},   {"oDepth", 9, 0},
    {"s", 10, -1},   {"b", 14, -1},
    {"aL", 15, 0},   {"vFace", 17, 1},
    {"vPos", 17, 0}, {"l", 18, -1},
    {"p", 19, -1},   {nullptr, 0x7FFFFFFF, -1},
};

namespace {

const char* const kUsageNames[kShaderUsageCount] = {
    "position", "blendweight", "blendindices", "normal", "psize", "texcoord", "tangent",
    "binormal", "tessfactor",  "positiont",    "color",  "fog",   "depth",    "sample",
};

struct NamedValue {
    const char* name;
    uint32_t value;
};

// The values are already in their bit position: 2, 3 and 4 shifted left by 27. No row here or in
// kComparisons may hold 0, because FindNamed returns that for an unknown or null name.
const NamedValue kSamplerTypes[] = {{"2d", 0x10000000}, {"cube", 0x18000000}, {"volume", 0x20000000}};
const NamedValue kComparisons[] = {{"gt", 1}, {"eq", 2}, {"ge", 3}, {"lt", 4}, {"ne", 5}, {"le", 6}};

template <size_t N> uint32_t FindNamed(const NamedValue (&table)[N], const char* name) {
    if (!name)
        return 0;
    for (const NamedValue& row : table) {
        if (std::strcmp(row.name, name) == 0)
            return row.value;
    }
    return 0;
}

} // namespace

const D3DShaderOpcode* D3DShader_FindOpcode(uint32_t opcode) {
    for (const D3DShaderOpcode* row = kShaderOpcodes; row->mnemonic; ++row) {
        if (row->opcode == opcode)
            return row;
    }
    return nullptr;
}

const D3DShaderOpcode* D3DShader_FindMnemonic(const char* mnemonic) {
    if (!mnemonic)
        return nullptr;
    for (const D3DShaderOpcode* row = kShaderOpcodes; row->mnemonic; ++row) {
        if (std::strcmp(row->mnemonic, mnemonic) == 0)
            return row;
    }
    return nullptr;
}

// Type 17 with number 0 passes over vFace, which is kept as the fallback, and returns vPos; number
// 5 fits neither row and falls back to vFace. A type that no row has gives null.
const D3DShaderRegister* D3DShader_FindRegister(uint32_t type, uint32_t number) {
    const D3DShaderRegister* first = nullptr;
    for (const D3DShaderRegister* row = kShaderRegisters; row->name; ++row) {
        if (row->type != type)
            continue;
        if (row->fixedNumber < 0)
            return row;
        if (static_cast<uint32_t>(row->fixedNumber) == number)
            return row;
        if (!first)
            first = row;
    }
    return first;
}

const D3DShaderRegister* D3DShader_FindRegisterName(const char* name) {
    if (!name)
        return nullptr;
    for (const D3DShaderRegister* row = kShaderRegisters; row->name; ++row) {
        if (std::strcmp(row->name, name) == 0)
            return row;
    }
    return nullptr;
}

const char* D3DShader_UsageName(uint32_t usage) {
    return usage < kShaderUsageCount ? kUsageNames[usage] : nullptr;
}

// The name need not end in a null character, so a caller can pass texcoord3 with a length of 8.
// Comparing lengths first keeps position from matching positiont. Failure is -1 because 0 is a
// valid usage, position.
int32_t D3DShader_UsageByName(const char* name, size_t length) {
    if (!name)
        return -1;
    for (uint32_t usage = 0; usage < kShaderUsageCount; ++usage) {
        if (std::strlen(kUsageNames[usage]) == length && std::memcmp(kUsageNames[usage], name, length) == 0)
            return static_cast<int32_t>(usage);
    }
    return -1;
}

uint32_t D3DShader_SamplerTypeByName(const char* name) {
    return FindNamed(kSamplerTypes, name);
}

uint32_t D3DShader_ComparisonByName(const char* name) {
    return FindNamed(kComparisons, name);
}

namespace {

locale_t CLocale() {
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

} // namespace

std::string D3DShader_FormatFloat(float value) {
    // Shader text is the same whatever locale the process runs in.
    const locale_t previous = uselocale(CLocale());
    // The longest finite result is the largest negative float: a sign, 39 digits, a point, 6
    // decimals and the terminator make 48 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    // uselocale affects the calling thread only, and that thread must get its earlier locale back
    // before the function returns.
    uselocale(previous);
    return text;
}

bool D3DShader_ParseFloat(const char* text, float* value) {
    char* end = nullptr;
    // Parsing stops at the first character that cannot belong to the number, so "1.5)" succeeds
    // with 1.5. If nothing was converted, end equals text and the caller's value stays as it was.
    const float parsed = strtof_l(text, &end, CLocale());
    if (end == text)
        return false;
    *value = parsed;
    return true;
}
