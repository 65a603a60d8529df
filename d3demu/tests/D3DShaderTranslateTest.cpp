/*
 * Compares the ARB program text made from shader tokens with the expected text, character for
 * character, and checks which streams are refused. Four pairs of tokens and text form a shared
 * table: one test translates the tokens in both byte orders, another loads the expected texts into
 * GL, and together they show that the translation of those streams compiles. A fixture with a
 * decimal-comma locale repeats the number printing and covers the assembler and disassembler too.
 * Refusal is a null text, which a helper turns into a printable word.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "d3demu/D3DGL.h"
#include "d3demu/D3DXMesh.h"
#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"
#include "d3demu/tests/D3DTestSupport.h"
#include "testing/VXTestData.h"

namespace {

using Tokens = std::vector<DWORD>;

// The translator's text is released with std::free, so the default delete of unique_ptr would not
// match it.
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};
using Text = std::unique_ptr<char, FreeText>;

Text Translate(const Tokens& tokens) {
    return Text(D3DShader_CompileToARB(tokens.data(), tokens.size()));
}

// Gives a refused stream a printable value, so one string comparison covers success and failure
// and shows the text when it differs.
std::string TextOf(const Tokens& tokens) {
    const Text text = Translate(tokens);
    return text ? std::string(text.get()) : std::string("<null>");
}

DWORD FloatBits(float value) {
    DWORD bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// vs_1_1: dcl_position v0; m4x4 oPos, v0, c0; mov oD0, v0.
const Tokens kTransform = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000, 0x00000014, 0xC00F0000,
                           0x90E40000, 0xA0E40000, 0x00000001, 0xD00F0000, 0x90E40000, 0x0000FFFF};
// m4x4 has no ARB counterpart and becomes four DP4, one per component, reading c0 to c3. That is
// why the array has four entries although the tokens name only c0.
const char kTransformText[] = "!!ARBvp1.0\n"
                              "ATTRIB v0 = vertex.attrib[0];\n"
                              "OUTPUT oD0 = result.color.primary;\n"
                              "OUTPUT oPos = result.position;\n"
                              "PARAM c[4] = { program.env[0..3] };\n"
                              "#pragma dcl_position0 0\n"
                              "DP4 oPos.x, v0, c[0];\n"
                              "DP4 oPos.y, v0, c[1];\n"
                              "DP4 oPos.z, v0, c[2];\n"
                              "DP4 oPos.w, v0, c[3];\n"
                              "MOV oD0, v0;\n"
                              "END\n";

// def c5, 1, 0.5, -2, 0.25; add r0, -v1, c5.
const Tokens kDefinedConstant = {0xFFFE0101,      0x00000051,       0xA00F0005,       FloatBits(1.0f),
                                 FloatBits(0.5f), FloatBits(-2.0f), FloatBits(0.25f), 0x00000002,
                                 0x800F0000,      0x91E40001,       0xA0E40005,       0x0000FFFF};
// A constant set by def becomes a parameter of its own, and as no other constant is read there is
// no c array. The spacing, such as two blanks after PARAM and one after the minus sign, is part of
// the comparison.
const char kDefinedConstantText[] = "!!ARBvp1.0\n"
                                    "PARAM  c5 = { 1.000000, 0.500000, -2.000000, 0.250000 };\n"
                                    "TEMP r0;\n"
                                    "ATTRIB v1 = vertex.attrib[1];\n"
                                    "ADD r0,- v1, c5;\n"
                                    "END\n";

// mov a0.x, c2.y; mov oPos, c[a0.x + 56]; rcp r1.w, c4.x; mov oPos.x, r1.w.
const Tokens kAddressed = {0xFFFE0101, 0x00000001, 0xB0010000, 0xA0550002, 0x00000001,
                           0xC00F0000, 0xA0E42038, 0x00000006, 0x80080001, 0xA0000004,
                           0x00000001, 0xC0010000, 0x80FF0001, 0x0000FFFF};
// A source with one repeated component is written as a single letter for the scalar ARL and RCP,
// but as four letters for MOV.
const char kAddressedText[] = "!!ARBvp1.0\n"
                              "ADDRESS a0;\n"
                              "TEMP r1;\n"
                              "OUTPUT oPos = result.position;\n"
                              "PARAM c[57] = { program.env[0..56] };\n"
                              "ARL a0.x, c[2].y;\n"
                              "MOV oPos, c[a0.x + 56];\n"
                              "RCP r1.w, c[4].x;\n"
                              "MOV oPos.x, r1.wwww;\n"
                              "END\n";

// mov oT0.xy, v0 and mov oT1.xyz, v0: the coordinates not written get their fixed values.
const Tokens kTextureOutputs = {0xFFFE0101, 0x00000001, 0xE0030000, 0x90E40000,
                                0x00000001, 0xE0070001, 0x90E40000, 0x0000FFFF};
// oT0 has only x and y written, so w gets 1.0 and z gets 0.0; oT1 lacks only w. These moves come
// after the program's own instructions, just before END.
const char kTextureOutputsText[] = "!!ARBvp1.0\n"
                                   "ATTRIB v0 = vertex.attrib[0];\n"
                                   "OUTPUT oT0 = result.texcoord[0];\n"
                                   "OUTPUT oT1 = result.texcoord[1];\n"
                                   "MOV oT0.xy, v0;\n"
                                   "MOV oT1.xyz, v0;\n"
                                   "MOV oT0.w, 1.0;\n"
                                   "MOV oT0.z, 0.0;\n"
                                   "MOV oT1.w, 1.0;\n"
                                   "END\n";

// Swaps the bytes inside each token and keeps the token order: 0xFFFE0101 becomes 0x0101FEFF, by
// which a reader can tell the other byte order.
Tokens Reversed(const Tokens& tokens) {
    Tokens reversed;
    for (DWORD token : tokens)
        reversed.push_back(D3DShader_ByteReverse(token));
    return reversed;
}

struct TextCase {
    const char* name;
    const Tokens* tokens;
    const char* text;
};

// Shared by the translation test and the GL test, so a pair added here is checked by both.
const TextCase kTextCases[] = {
    {"transform", &kTransform, kTransformText},
    {"defined constant", &kDefinedConstant, kDefinedConstantText},
    {"address register", &kAddressed, kAddressedText},
    {"texture outputs", &kTextureOutputs, kTextureOutputsText},
};

TEST(D3DShaderTranslate, WritesTheProgramTextInBothByteOrders) {
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOf(*c.tokens), c.text);
        EXPECT_EQ(TextOf(Reversed(*c.tokens)), c.text);
    }
}

// A read relative to the address register may reach any constant register of the device, whatever the
// highest register the program names; programs without such a read keep the array they name.
TEST(D3DShaderTranslate, RelativeReadsSizeTheConstantArrayByTheDevicesConstants) {
    // With a relative read the array has the larger of two sizes, the device's constant count and
    // the highest named register plus one. For kAddressed, 256 gives 256, while 8 and 0 both give
    // 57.
    struct {
        const char* name;
        const Tokens* tokens;
        uint32_t deviceConstants;
        const char* array;
    } const cases[] = {
        {"relative read, 256 constants", &kAddressed, 256, "PARAM c[256] = { program.env[0..255] };\n"},
        {"relative read, 96 constants", &kAddressed, 96, "PARAM c[96] = { program.env[0..95] };\n"},
        {"relative read, fewer constants than it names", &kAddressed, 8,
         "PARAM c[57] = { program.env[0..56] };\n"},
        {"relative read, no device", &kAddressed, 0, "PARAM c[57] = { program.env[0..56] };\n"},
        {"no relative read", &kTransform, 256, "PARAM c[4] = { program.env[0..3] };\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Tokens& tokens : {*c.tokens, Reversed(*c.tokens)}) {
            char* text = D3DShader_CompileToARB(tokens.data(), tokens.size(), c.deviceConstants);
            ASSERT_NE(text, nullptr);
            const std::string program(text);
            std::free(text);
            EXPECT_NE(program.find(c.array), std::string::npos) << program;
            // The first and the last match coincide only if the array is declared once; a second
            // declaration of c would be an error in the program.
            EXPECT_EQ(program.find("PARAM c["), program.rfind("PARAM c[")) << "one array";
        }
    }
    // The array is declared for a relative read even when every constant the program names is defined.
    const Tokens defined = {0xFFFE0101, 0x00000051, 0xA00F0005, FloatBits(1.0f), FloatBits(0.5f),
                            FloatBits(-2.0f),  FloatBits(0.25f), 0x00000001, 0xB0010000, 0xA0000005,
                            0x00000001, 0xC00F0000, 0xA0E42005, 0x0000FFFF};
    char* text = D3DShader_CompileToARB(defined.data(), defined.size(), 128);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text).find("PARAM c[128] = { program.env[0..127] };\nARL a0.x, c5.x;\nMOV oPos, c[a0.x + 5];\n"),
              std::string::npos)
        << text;
    std::free(text);
}

TEST(D3DShaderTranslate, PixelShaderVersionsGetTheFragmentProgramHead) {
    // ps_1_1; mov r0, v0.
    EXPECT_EQ(TextOf({0xFFFF0101, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF}),
              "!!ARBfp1.0\nATTRIB v0 = vertex.attrib[0];\nTEMP r0;\nMOV r0, v0;\nEND\n");
}

TEST(D3DShaderTranslate, SkipsCommentsNopsAndWritesEveryGenericInstruction) {
    // The second word of the comment equals the def opcode 0x51, so a comment that is not skipped
    // by its length would swallow the instructions after it. The zero token that follows is a nop.
    const Tokens tokens = {0xFFFE0101, 0x0002FFFE, 0x42415443, 0x00000051, 0x00000000, 0x00000008,
                           0x80070000, 0x90E40000, 0xA0E40001, 0x00000004, 0x800F0002, 0x80E40000,
                           0x80000001, 0x80550002, 0x0000000F, 0x80010003, 0x90AA0000, 0x0000FFFF};
    // r1 is only read but still declared, and the temporaries are listed by number. The scalar LG2
    // takes 0xAA, z in all four places, as a single .z.
    EXPECT_EQ(TextOf(tokens), "!!ARBvp1.0\n"
                              "ATTRIB v0 = vertex.attrib[0];\n"
                              "TEMP r0;\n"
                              "TEMP r1;\n"
                              "TEMP r2;\n"
                              "TEMP r3;\n"
                              "PARAM c[2] = { program.env[0..1] };\n"
                              "DP3 r0.xyz, v0, c[1];\n"
                              "MAD r2, r0, r1.xxxx, r2.yyyy;\n"
                              "LG2 r3.x, v0.z;\n"
                              "END\n");
}

struct RefusedCase {
    const char* name;
    Tokens tokens;
};

TEST(D3DShaderTranslate, RefusesWhatItCannotTranslate) {
    // Each stream should fail for one reason. The mov with 0x02 in its top byte, for example, is a
    // known opcode, but version 1.x tokens have no length field. The comment past the end claims
    // 16 words where one is left.
    const RefusedCase cases[] = {
        {"no version token", {0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF}},
        {"vs_2_0", {0xFFFE0200, 0x00000001, 0x800F0000, 0x90E40000, 0x0000FFFF}},
        {"a second version token above 1.x", {0xFFFE0101, 0xFFFE0300, 0x0000FFFF}},
        {"lrp", {0xFFFE0101, 0x00000012, 0x800F0000, 0x90E40000, 0x90E40001, 0x90E40002, 0x0000FFFF}},
        {"pow", {0xFFFE0101, 0x00000020, 0x80010000, 0x90000000, 0x90000001, 0x0000FFFF}},
        {"sincos", {0xFFFE0101, 0x00000025, 0x80030000, 0x90000000, 0x0000FFFF}},
        {"texld", {0xFFFE0101, 0x00000042, 0x800F0000, 0xB0E40000, 0x0000FFFF}},
        {"if", {0xFFFE0101, 0x00000028, 0xE0E40000, 0x0000002B, 0x0000FFFF}},
        {"rep", {0xFFFE0101, 0x00000026, 0xF0E40000, 0x00000027, 0x0000FFFF}},
        {"mov with a length field", {0xFFFE0101, 0x02000001, 0x800F0000, 0x90E40000, 0x0000FFFF}},
        {"no end token", {0xFFFE0101, 0x00000001, 0x800F0000, 0x90E40000}},
        {"operands past the end", {0xFFFE0101, 0x00000004, 0x800F0000}},
        {"comment past the end", {0xFFFE0101, 0x0010FFFE, 0x0000FFFF}},
        {"reversed without end token", {0x0101FEFF, 0x01000000}},
        {"empty", {}},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextOf(c.tokens), "<null>");
    }
    EXPECT_EQ(D3DShader_CompileToARB(nullptr), nullptr);
}

TEST(D3DShaderTranslate, EveryRegisterTypeWithoutANameFailsTheTranslation) {
    for (uint32_t type = 0; type < kShaderRegisterTypes; ++type) {
        SCOPED_TRACE(type);
        // Spreads the type over two fields: type 19 is 3 plus 2 << 3, so it sets 0x30000000 and
        // 0x1000.
        const DWORD source = 0x80E40000u | ((type & 7) << 28) | ((type >> 3) << 11);
        const Text text = Translate({0xFFFE0101, 0x00000001, 0x800F0000, source, 0x0000FFFF});
        // The loop ties translation to the register table: a type translates exactly when the
        // lookup knows it.
        EXPECT_EQ(text != nullptr, D3DShader_FindRegister(type, 0) != nullptr);
    }
    // Pins some unnamed types by number, because the loop alone would also pass if the table
    // wrongly gained a name for them.
    for (uint32_t type : {11u, 12u, 13u, 16u, 20u, 31u})
        EXPECT_EQ(D3DShader_FindRegister(type, 0), nullptr) << type;
    // Register 2047 of the highest named type (19, "p") is recorded inside the use table.
    EXPECT_EQ(TextOf({0xFFFE0101, 0x00000001, 0xB00F17FF, 0x90E40000, 0x0000FFFF}),
              "!!ARBvp1.0\nATTRIB v0 = vertex.attrib[0];\nMOV p2047, v0;\nEND\n");
}

TEST(D3DShaderTranslate, ABarePointerIsReadAtMostTheTokenLimit) {
    // Exactly the limit of nops and no end token: the walk stops at the buffer's end (ASan checks).
    Tokens tokens(kShaderBareTokenLimit, 0);
    tokens[0] = 0xFFFE0101;
    EXPECT_EQ(D3DShader_CompileToARB(tokens.data()), nullptr);
    // An end token in the last permitted place still counts, so the limit includes it.
    tokens.back() = 0x0000FFFF;
    const Text text(D3DShader_CompileToARB(tokens.data()));
    EXPECT_STREQ(text.get(), "!!ARBvp1.0\nEND\n");
}

// A locale with a decimal comma, built for the test with localedef.
class D3DShaderTranslateLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        mFolder = std::filesystem::temp_directory_path() / ("d3dshader-locale-" + std::to_string(getpid()));
        std::filesystem::create_directories(mFolder);
        const std::string command = "localedef -f UTF-8 -i '" + vx::testing::DataPath("comma_numeric.def") +
                                    "' '" + (mFolder / "comma").string() + "' >/dev/null 2>&1";
        // localedef reports failure for the categories the definition copies.
        [[maybe_unused]] const int status = std::system(command.c_str());
        // Has to be set before setlocale, since glibc looks there for the compiled locale. Whether
        // setlocale succeeds is the real check on the build, as the exit status above is ignored.
        setenv("LOCPATH", mFolder.c_str(), 1);
        ASSERT_NE(std::setlocale(LC_ALL, "comma"), nullptr) << "localedef could not build the test locale";
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
        std::filesystem::remove_all(mFolder);
    }
    std::filesystem::path mFolder;
};

TEST_F(D3DShaderTranslateLocale, ConstantsArePrintedWithAPoint) {
    // Proves that the comma is in force; without it the comparison below would pass while testing
    // nothing about locales.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");
    EXPECT_EQ(TextOf(kDefinedConstant), kDefinedConstantText);
}

TEST_F(D3DShaderTranslateLocale, AssemblyReadsAndWritesNumbersWithAPoint) {
    // Under this locale strtod would stop at the point and read 0.5 as 0, so the exact bits of 0.5
    // and 0.25 show that the parsing does not depend on it.
    ID3DXBuffer_Mac* buffer = D3DShader_Assemble("vs_1_1\ndef c5, 1.0, 0.5, -2.0, 0.25\n");
    ASSERT_NE(buffer, nullptr);
    const Tokens expected = {0xFFFE0101,      0x00000051,       0xA00F0005,       FloatBits(1.0f),
                             FloatBits(0.5f), FloatBits(-2.0f), FloatBits(0.25f), 0x0000FFFF};
    ASSERT_EQ(buffer->GetBufferSize(), expected.size() * sizeof(DWORD));
    EXPECT_EQ(std::memcmp(buffer->GetBufferPointer(), expected.data(), buffer->GetBufferSize()), 0);
    // The same pointer receives the disassembly next, so the first buffer has to be released
    // before it is overwritten.
    buffer->Release();
    ASSERT_TRUE(D3DShader_Disassemble(expected.data(), &buffer, expected.size()));
    EXPECT_STREQ(static_cast<const char*>(buffer->GetBufferPointer()),
                 "vs_1_1\ndef  c5 1.000000, 0.500000, -2.000000, 0.250000\n");
    buffer->Release();
}

// The texts load into Mesa's ARB program compiler without an error position.
using D3DShaderTranslateGL = d3dtest::D3DFixture;

TEST_F(D3DShaderTranslateGL, TranslatedTextsLoadAsVertexPrograms) {
    // The GL entry points below need the context that comes with a device.
    MakeDevice(64, 64);
    using d3demu::gGL;
    GLuint program = 0;
    gGL.GenProgramsARB(1, &program);
    gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, program);
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE(c.name);
        // Loads the expected text, not a fresh translation; the text test above ties the two
        // together. Each load replaces the program string, so one program object serves all cases.
        gGL.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                             static_cast<GLsizei>(std::strlen(c.text)), c.text);
        GLint position = 0;
        gGL.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        // The error position is -1 after a successful load and otherwise the offset at which the
        // text was rejected.
        EXPECT_EQ(position, -1) << reinterpret_cast<const char*>(gGL.GetString(GL_PROGRAM_ERROR_STRING_ARB));
    }
    gGL.DeleteProgramsARB(1, &program);
}

} // namespace
