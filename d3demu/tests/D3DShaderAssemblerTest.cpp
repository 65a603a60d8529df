/*
 * Checks the vertex-shader text assembler and its disassembler against hand-written token streams.
 * Assemble and Disassemble copy the result out of the returned buffer, release it and turn a
 * refusal into a marker value, so that tests can compare plain vectors and strings. Fixed cases
 * pin each direction on its own, and the last test feeds the output of one into the other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "d3demu/D3DXMesh.h"
#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"

namespace {

using Tokens = std::vector<DWORD>;

// Copies the bit pattern, since a cast would convert the number: 1.0f gives 0x3F800000.
DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The tokens of the text, or a single 0xDEADBEEF when the assembler gives no buffer.
Tokens Assemble(const char* text) {
    ID3DXBuffer_Mac* buffer = D3DShader_Assemble(text);
    // A missing buffer must stay distinct from an empty one: the empty text assembles to a buffer
    // of no tokens.
    if (!buffer)
        return {0xDEADBEEF};
    Tokens tokens(buffer->GetBufferSize() / sizeof(DWORD));
    if (!tokens.empty())
        std::memcpy(tokens.data(), buffer->GetBufferPointer(), tokens.size() * sizeof(DWORD));
    EXPECT_EQ(buffer->GetBufferSize() % sizeof(DWORD), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
    return tokens;
}

// The text, or "<false>" when the disassembler refuses the tokens.
std::string Disassemble(const Tokens& tokens) {
    // The pointer starts as non-null junk, so a refusal has to clear it to pass the check below.
    ID3DXBuffer_Mac* buffer = reinterpret_cast<ID3DXBuffer_Mac*>(0x1);
    if (!D3DShader_Disassemble(tokens.data(), &buffer, tokens.size())) {
        EXPECT_EQ(buffer, nullptr);
        return "<false>";
    }
    const char* bytes = static_cast<const char*>(buffer->GetBufferPointer());
    std::string text(bytes);
    // The buffer size counts the terminating zero.
    EXPECT_EQ(buffer->GetBufferSize(), text.size() + 1);
    EXPECT_EQ(bytes[text.size()], '\0');
    buffer->Release();
    return text;
}

const char kTransformText[] = "vs_1_1\n"
                              "dcl_position v0\n"
                              "m4x4 oPos, v0, c0\n"
                              "mov oD0, v0\n";
// The top digit of a parameter token selects the register: 9 is v, A is c, C is oPos and D is oD.
// A destination carries a write mask, 0xF for xyzw, and a source a swizzle, 0xE4 for xyzw.
// 0x0000FFFF ends the stream.
const Tokens kTransform = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000014, 0xC00F0000,
                           0x90E40000, 0xA0E40000, 0x00000001, 0xD00F0000, 0x90E40000, 0x0000FFFF};

struct AssemblyCase {
    const char* name;
    const char* text;
    Tokens tokens;
};

// Whole streams are compared, so an extra or dropped token fails too. A short swizzle repeats its
// last letter: .gb becomes y, z, z, z, which is 0xA9. In 1.x a relative source just sets bit 13,
// as in 0xA0E42005 for c[5 + a0.x], while 2.0 adds the token 0x80000000 after it. The unknown word
// frobnicate yields no token, and a text without a version statement gets no end token.
TEST(D3DShaderAssembler, AssemblesStatementsToTokens) {
    const AssemblyCase cases[] = {
        {"transform", kTransformText, kTransform},
        {"comments and separators",
         "vs_1_1 # the version\nmov r0, v0 // mov r1, v1\nmov r2 v2 ; add r3, r3, r3\n/ mul r4, r4, r4\n",
         {0xFFFE0101, 0x00000001, 0x800F0000, 0x90E40000, 0x00000001, 0x800F0002, 0x90E40002, 0x0000FFFF}},
        {"swizzles and masks",
         "vs_1_1\nmov r0.xz, r1.x\nmov r2.ga, r3.gb\n",
         {0xFFFE0101, 0x00000001, 0x80050000, 0x80000001, 0x00000001, 0x800A0002, 0x80A90003, 0x0000FFFF}},
        // The offset may stand before or after the address register, or be left out.
        {"relative in 1.x",
         "vs_1_1\nmov r0, c[5 + a0.x]\nmov r1, c[a0.x + 5]\nmov r2, c[a0.x+ 96]\nmov r3, c[a0.x]\n",
         {0xFFFE0101, 0x00000001, 0x800F0000, 0xA0E42005, 0x00000001, 0x800F0001, 0xA0E42005, 0x00000001,
          0x800F0002, 0xA0E42060, 0x00000001, 0x800F0003, 0xA0E42000, 0x0000FFFF}},
        {"relative in 2.0",
         "vs_2_0\nmov r0, c[5 + a0.x]\nmov r1, c[7]\nmov r2, c[a0.x + 9]\n",
         {0xFFFE0200, 0x00000001, 0x800F0000, 0xA0E42005, 0x80000000, 0x00000001, 0x800F0001, 0xA0E40007,
          0x00000001, 0x800F0002, 0xA0E42009, 0x80000000, 0x0000FFFF}},
        {"def, dcl with an index, negation, suffixes",
         "vs_1_1\ndef c5, 1.0, 0.5, -2.0, 0.25\ndcl_texcoord1 v3\nmov_sat r0, -v1\nadd r1, - v2, + v3\n",
         {0xFFFE0101, 0x00000051, 0xA00F0005, FloatBits(1.0f), FloatBits(0.5f), FloatBits(-2.0f),
          FloatBits(0.25f), 0x0000001F, 0x80010005, 0x900F0003, 0x00000001, 0x800F0000, 0x91E40001,
          0x00000002, 0x800F0001, 0x91E40002, 0x90E40003, 0x0000FFFF}},
        {"fixed registers, unknown names and words",
         "vs_1_1\nfrobnicate\nmov oFog.x, v0.w\nmov q7, r0\nmov oPts, vFace\n",
         {0xFFFE0101, 0x00000001, 0xC0010001, 0x90FF0000, 0x00000001, 0xF00F1807, 0x80E40000, 0x00000001,
          0xC00F0002, 0x90E41001, 0x0000FFFF}},
        {"comparison and sampler declaration",
         "vs_3_0\nif_gt b0\ndcl_cube s1\nendif\n",
         {0xFFFE0300, 0x00010028, 0xE00F0800, 0x0000001F, 0x98000000, 0xA00F0801, 0x0000002B, 0x0000FFFF}},
        {"minor versions x and sw",
         "vs_1_x vs_2_sw vs_3_sw",
         {0xFFFE0102, 0xFFFE0201, 0xFFFE0301, 0x0000FFFF}},
        {"no version statement", "mov r0, r1", {0x00000001, 0x800F0000, 0x80E40001}},
        {"empty", "", {}},
    };
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assemble(c.text), c.tokens);
    }
}

// A pixel-shader version refuses the whole text, both at its start and after a valid vertex-shader
// part.
TEST(D3DShaderAssembler, RefusesNullAndPixelShaderTexts) {
    EXPECT_EQ(D3DShader_Assemble(nullptr), nullptr);
    EXPECT_EQ(Assemble("ps_2_0\nmov r0, v0\n"), Tokens{0xDEADBEEF});
    EXPECT_EQ(Assemble("vs_1_1\nmov r0, v0\nps_1_1\n"), Tokens{0xDEADBEEF});
}

TEST(D3DShaderDisassembler, WritesOneLinePerInstruction) {
    EXPECT_EQ(Disassemble(kTransform), "vs_1_1\n"
                                       "dcl_position0 v0\n"
                                       "m4x4 oPos, v0, c0\n"
                                       "mov oD0, v0\n");
    // The comment token 0x0002FFFE holds its length, 2, in the upper half, so the two tokens after
    // it are data. 0x80030000 has write mask 3, printed as .xy.
    const Tokens tokens = {0xFFFE0101, 0x0002FFFE,      0x42415443,      0x00000000,       0x00000051,
                           0xA00F0005, FloatBits(1.0f), FloatBits(0.5f), FloatBits(-2.0f), FloatBits(0.25f),
                           0x0000001F, 0x80010005,      0x900F0003,      0x00000001,       0x80030000,
                           0xA0E42005, 0x00000001,      0x80010001,      0x91E42003,       0x00000000,
                           0x00000001, 0x80080002,      0xC0E40001,      0x0000FFFF};
    const char text[] = "vs_1_1\n"
                        "; COMMENT 'CTAB', size: 2\n"
                        "def  c5 1.000000, 0.500000, -2.000000, 0.250000\n"
                        "dcl_texcoord1 v3\n"
                        "mov r0.xy, c5[a0.x]\n"
                        "mov r1.x,- v[a0.x + 3]\n"
                        "nop\n"
                        "mov r2.w, oFog\n";
    EXPECT_EQ(Disassemble(tokens), text);
    // Reversing the bytes of the whole stream must not change the text, so the disassembler has to
    // recognise the byte order itself.
    Tokens reversed;
    for (DWORD token : tokens)
        reversed.push_back(D3DShader_ByteReverse(token));
    EXPECT_EQ(Disassemble(reversed), text);
}

TEST(D3DShaderDisassembler, LaterVersionsReadTheLengthFieldAndTheAddressToken) {
    EXPECT_EQ(Disassemble({0xFFFE0200, 0x02000001, 0x800F0000, 0xA0E42005, 0x80010000, 0x03000002, 0x800F0001,
                           0x80E40000, 0x90E40000, 0x0000FFFF}),
              "vs_2_0\nmov r0, c5[a0.y]\nadd r1, r0, v0\n");
    EXPECT_EQ(Disassemble({0xFFFE0300, 0x02000001, 0xE00F0003, 0x90E40000, 0x0000FFFF}),
              "vs_3_0\nmov o3, v0\n");
    EXPECT_EQ(Disassemble({0xFFFF0104, 0x0000FFFF}), "ps_1_4\n");
}

// The refused streams have, in order, no version token, no end token, a def whose constants are
// cut off, and a length field of 15 that runs past the stream.
TEST(D3DShaderDisassembler, RefusesStreamsWithoutVersionOrEndToken) {
    EXPECT_EQ(Disassemble({0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF}), "<false>");
    EXPECT_EQ(Disassemble({0xFFFE0101, 0x00000001, 0x800F0000, 0x90E40000}), "<false>");
    EXPECT_EQ(Disassemble({0xFFFE0101, 0x00000051, 0xA00F0005, 0x0000FFFF}), "<false>");
    EXPECT_EQ(Disassemble({0xFFFE0300, 0x0F000001, 0x800F0000, 0x0000FFFF}), "<false>");
    EXPECT_FALSE(D3DShader_Disassemble(nullptr, nullptr));
    // Without a buffer pointer the answer is still given.
    EXPECT_TRUE(D3DShader_Disassemble(kTransform.data(), nullptr, kTransform.size()));
}

// Tokens are compared instead of texts because the disassembler normalises: dcl_position comes
// back as dcl_position0. The def values print exactly with six decimals, so their bits survive the
// round trip.
TEST(D3DShaderAssembler, DisassembledTextAssemblesToTheSameTokens) {
    const char* texts[] = {
        kTransformText,
        "vs_1_1\ndcl_normal0 v1\ndcl_texcoord2 v2\ndef c9, 0.5, 1.0, 2.0, -1.0\nmul r0.xyz, v1, c9.x\n"
        "mad r1, r0, c3, -v2.wzyx\nmov a0.x, r1.y\ndp3 oT0.xy, r1, c9\nm3x3 r2.xyz, v1, c4\nrcp r3.w, r2.z\n"
        "slt r4, r0, r1\nlit oD1, r4\nmov oFog.x, r4.w\nexpp r5, v2.x\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Tokens tokens = Assemble(text);
        EXPECT_EQ(Assemble(Disassemble(tokens).c_str()), tokens);
    }
}

} // namespace
