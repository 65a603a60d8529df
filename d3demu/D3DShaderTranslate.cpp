/*
 * Turns a shader model 1.x token stream into ARB program text in one pass. Translate fills two
 * strings: the head takes the program header, constant definitions and declarations, the body
 * takes the instructions. AddOperand renders each parameter and marks its register in a shared
 * table; at the end token WriteDeclarations turns those marks into declarations, and only then is
 * the body joined to the head. The table and the relative-read flag are cleared at the start of
 * each translation, so two translations must not overlap. A byte-reversed stream is first swapped
 * into a copy.
 */
#include "d3demu/internal/D3DShaderTranslate.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "d3demu/internal/D3DShaderTables.h"

namespace {

// Register-use values of non-output registers; output registers hold the OR of their write masks.
constexpr uint8_t kUseReferenced = 0x10;
// Marks a constant that the stream itself gives a value. Such a constant has a PARAM line of its
// own and does not count towards the size of the array c.
constexpr uint8_t kUseDefined = 0x80;

// The process-wide scratch table of one translation: every encodable register type by every
// encodable register number.
uint8_t sRegisterUse[kShaderRegisterTypes][kShaderRegisterNumbers];
// Whether the translation reads a constant register relative to the address register.
bool sRelativeConstant = false;

constexpr uint32_t kRegisterTemp = 0;
constexpr uint32_t kRegisterInput = 1;
constexpr uint32_t kRegisterConst = 2;
constexpr uint32_t kRegisterAddress = 3;
constexpr uint32_t kRegisterRasterOut = 4;
constexpr uint32_t kRegisterColorOut = 5;
constexpr uint32_t kRegisterTextureOut = 6;

constexpr uint32_t kRelativeBit = 0x2000;
constexpr uint32_t kNegateBit = 0x01000000;
constexpr uint32_t kFullMask = 0xF;
// Two bits per component from the lowest up: 0xE4 is 11 10 01 00 in binary, which selects x, y, z,
// w in order and so needs no suffix.
constexpr uint32_t kIdentitySwizzle = 0xE4;
constexpr char kComponents[] = "xyzw";

enum OperandFlags : unsigned {
    kOperandSource = 0,
    kOperandDefinition = 1,
    kOperandDestination = 2,
    kOperandScalar = 4,
};

// Renders one operand and records the register's use. False for a register type without a name.
bool AddOperand(uint32_t token, unsigned flags, std::string& text) {
    // Callers reuse their strings from one operand to the next, so the old text has to go first.
    text.clear();
    if (!(token & kShaderParameterBit))
        return true;
    const uint32_t type = D3DShader_RegisterType(token);
    const uint32_t number = D3DShader_RegisterNumber(token);
    const D3DShaderRegister* row = D3DShader_FindRegister(type, number);
    if (!row)
        return false;
    if (token & kNegateBit)
        text += "-";
    uint8_t& use = sRegisterUse[type][number];
    // A definition overrides whatever was marked before. Output registers collect their masks over
    // all instructions: writing .xy (3) and later .z (4) leaves 7, from which WriteDeclarations
    // sees that w is missing. Other registers are marked at their first use only, so a defined
    // constant stays defined when it is read later.
    if (flags & kOperandDefinition)
        use = kUseDefined;
    else if (D3DShader_IsOutputReg(type))
        use = static_cast<uint8_t>(use | D3DShader_WriteMask(token));
    else if (use == 0)
        use = kUseReferenced;
    // The space parts the first operand from the mnemonic in front of it: "MOV" and " r0" make
    // "MOV r0".
    text += " ";
    text += row->name;
    // A negative fixedNumber means that the name still needs the register number; otherwise the
    // row's name is already complete.
    if (row->fixedNumber < 0) {
        const bool relative = (token & kRelativeBit) != 0;
        if (relative && type == kRegisterConst)
            sRelativeConstant = true;
        // A constant from the environment is an element of the array c, as in c[12], while one
        // defined in the stream is a variable of its own, as in c12. A relative read needs the
        // array form in either case: c[a0.x + 12].
        if ((type == kRegisterConst && use == kUseReferenced) || relative) {
            text += "[";
            if (relative)
                text += "a0.x + ";
            text += std::to_string(number);
            text += "]";
        } else {
            text += std::to_string(number);
        }
    }
    if (flags & kOperandDestination) {
        const uint32_t mask = D3DShader_WriteMask(token);
        // A full mask is written as no suffix; mask 3 gives ".xy".
        if (mask != kFullMask) {
            text += ".";
            for (uint32_t i = 0; i < 4; ++i) {
                if (mask & (1u << i))
                    text += kComponents[i];
            }
        }
        // A destination ends here because the bits read as a swizzle below hold its write mask
        // instead.
        return true;
    }
    const uint32_t swizzle = D3DShader_Swizzle(token);
    const bool scalar = (flags & kOperandScalar) != 0;
    if (swizzle == kIdentitySwizzle) {
        // ARB scalar operands must name exactly one component, so the identity swizzle is cut down
        // to its first.
        if (scalar)
            text += ".x";
        return true;
    }
    // For example, 0x1B is 00 01 10 11 in binary and gives ".wzyx" when read from the lowest pair;
    // a scalar operand takes only that lowest pair and gives ".w".
    text += ".";
    for (uint32_t i = 0; i < (scalar ? 1u : 4u); ++i)
        text += kComponents[(swizzle >> (2 * i)) & 3];
    return true;
}

// ARB programs have no matrix instruction, so each one is replaced by a dot product per matrix
// row. The line count is both the number of components written and the number of consecutive row
// registers read.
struct MatrixShape {
    uint32_t opcode;
    const char* mnemonic;
    uint32_t lines;
};

constexpr MatrixShape kMatrices[] = {
    {20, "DP4", 4}, // m4x4
    {21, "DP4", 3}, // m4x3
    {22, "DP3", 4}, // m3x4
    {23, "DP3", 3}, // m3x3
    {24, "DP3", 2}, // m3x2
};

// Writes the dot products of a matrix instruction at tokens[0] (three parameters follow). Each line
// writes one component of the destination, whatever the instruction's own write mask, and reads the
// row register after the previous one.
bool ExpandMacro(const DWORD* tokens, const MatrixShape& shape, std::string& body) {
    std::string destination;
    std::string source;
    std::string row;
    for (uint32_t i = 0; i < shape.lines; ++i) {
        const uint32_t destinationToken = (tokens[1] & ~(kFullMask << 16)) | ((1u << i) << 16);
        // The register number is the low 11 bits. Masking the sum keeps a carry out of the higher
        // bits, which would change the register type. A matrix at c4 with four lines reads c4 to
        // c7, and AddOperand marks each of them, so the constant array covers them all.
        const uint32_t rowToken = (tokens[3] & ~0x7FFu) | ((D3DShader_RegisterNumber(tokens[3]) + i) & 0x7FF);
        if (!AddOperand(destinationToken, kOperandDestination, destination) ||
            !AddOperand(tokens[2], kOperandSource, source) || !AddOperand(rowToken, kOperandSource, row))
            return false;
        body += shape.mnemonic;
        body += destination + "," + source + "," + row + ";\n";
    }
    return true;
}

const MatrixShape* FindMatrix(uint32_t token) {
    for (const MatrixShape& shape : kMatrices) {
        if (shape.opcode == token)
            return &shape;
    }
    return nullptr;
}

// Opcodes translated straight from the opcode table. Translate uses the table row without a null
// check, so an opcode added here must also have a row there. The whole word is compared, so an
// instruction token with extra bits set above its opcode is not matched.
bool IsGeneric(uint32_t token) {
    switch (token) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 16:
    case 17:
    case 19:
    case 78:
    case 79:
        return true;
    default:
        return false;
    }
}

// Appends the declarations of every register the instructions used. The constant array reaches the
// highest constant register read, or, when a read is relative to the address register, every one of the
// `relativeConstants` registers such a read may reach.
void WriteDeclarations(std::string& head, std::string& body, uint32_t relativeConstants) {
    uint32_t highestConstant = 0;
    bool anyConstant = false;
    for (uint32_t j = 0; j < kShaderRegisterNumbers; ++j) {
        // Numbers rise through the loop, so the last match is the highest. Constants defined in
        // the stream are passed over.
        if (sRegisterUse[kRegisterConst][j] == kUseReferenced) {
            anyConstant = true;
            highestConstant = j;
        }
        // Most register numbers are used by nothing: only those that are get their text.
        if (!sRegisterUse[kRegisterInput][j] && !sRegisterUse[kRegisterTemp][j] &&
            !sRegisterUse[kRegisterAddress][j] && !sRegisterUse[kRegisterTextureOut][j])
            continue;
        const std::string number = std::to_string(j);
        if (sRegisterUse[kRegisterInput][j])
            head += "ATTRIB v" + number + " = vertex.attrib[" + number + "];\n";
        if (sRegisterUse[kRegisterTemp][j])
            head += "TEMP r" + number + ";\n";
        if (sRegisterUse[kRegisterAddress][j])
            head += "ADDRESS a" + number + ";\n";
        // Bits 8 and 4 of the collected mask stand for w and z. A shader that writes only .xy has
        // mask 3 and gets both defaults. They go at the end of the body, before END is added.
        if (const uint8_t mask = sRegisterUse[kRegisterTextureOut][j]) {
            head += "OUTPUT oT" + number + " = result.texcoord[" + number + "];\n";
            // Texture coordinates the shader leaves out read as in the fixed pipeline.
            if (!(mask & 8))
                body += "MOV oT" + number + ".w, 1.0;\n";
            if (!(mask & 4))
                body += "MOV oT" + number + ".z, 0.0;\n";
        }
    }
    if (sRegisterUse[kRegisterColorOut][0])
        head += "OUTPUT oD0 = result.color.primary;\n";
    if (sRegisterUse[kRegisterColorOut][1])
        head += "OUTPUT oD1 = result.color.secondary;\n";
    if (sRegisterUse[kRegisterRasterOut][0])
        head += "OUTPUT oPos = result.position;\n";
    if (sRegisterUse[kRegisterRasterOut][1])
        head += "OUTPUT oFog = result.fogcoord;\n";
    if (sRegisterUse[kRegisterRasterOut][2])
        head += "OUTPUT oPts = result.pointsize;\n";
    // The register reached through a0 is known only when the program runs. With 96 device
    // constants the highest index becomes 95, unless a direct read goes higher still.
    if (sRelativeConstant && relativeConstants > 0) {
        anyConstant = true;
        highestConstant = std::max(highestConstant, relativeConstants - 1);
    }
    // The array size is one more than the highest index: 7 gives c[8] bound to program.env[0..7].
    if (anyConstant)
        head += "PARAM c[" + std::to_string(highestConstant + 1) + "] = { program.env[0.." +
                std::to_string(highestConstant) + "] };\n";
}

// Translates tokens[0 .. count), which hold an end token. Null on any unsupported token.
char* Translate(const DWORD* tokens, size_t count, uint32_t relativeConstants) {
    // Marks left by the previous translation would otherwise declare registers this program does
    // not use.
    std::memset(sRegisterUse, 0, sizeof sRegisterUse);
    sRelativeConstant = false;
    std::string head;
    std::string body;
    // Only a check: the loop meets the same token again and writes the header line for it.
    if (!D3DShader_IsVersionToken(tokens[0]))
        return nullptr;
    std::string operands[4];
    size_t at = 0;
    while (at < count) {
        const uint32_t token = tokens[at];
        if (token == kShaderEndToken) {
            // Must come before END, because it can still add instructions to the body.
            WriteDeclarations(head, body, relativeConstants);
            body += "END\n";
            head += body;
            char* text = static_cast<char*>(std::malloc(head.size() + 1));
            if (text)
                std::memcpy(text, head.c_str(), head.size() + 1);
            return text;
        }
        // Every instruction reads its parameters within the stream, before its end token.
        auto fits = [&](size_t parameters) { return at + parameters < count; };
        if (D3DShader_IsComment(token)) {
            // Skips the comment's words together with its token, so that they are not taken for
            // instructions. A length running past the stream ends the loop, and the result is
            // null.
            at += 1 + D3DShader_CommentLength(token);
            continue;
        }
        if (D3DShader_IsVersionToken(token)) {
            // Bits 8 to 11 hold the major version: 0xFFFE0101 gives 1 and passes, 0xFFFE0200 gives
            // 2 and is refused. Bit 16 tells a pixel shader (0xFFFF....) from a vertex shader
            // (0xFFFE....).
            if (((token >> 8) & 0xF) > 1)
                return nullptr;
            head += (token & 0x10000) ? "!!ARBfp1.0\n" : "!!ARBvp1.0\n";
            ++at;
            continue;
        }
        if (token == 0) {
            ++at;
            continue;
        }
        if (token == 1) {
            if (!fits(2) || !AddOperand(tokens[at + 1], kOperandDestination, operands[0]))
                return nullptr;
            // ARB loads the address register with ARL, which takes a scalar source, so the
            // destination has to be rendered before the source. A move of c3.x to a0.x becomes
            // "ARL a0.x, c[3].x;".
            const bool address = operands[0].find("a0") != std::string::npos;
            if (!AddOperand(tokens[at + 2], address ? kOperandScalar : kOperandSource, operands[1]))
                return nullptr;
            body += address ? "ARL" : "MOV";
            body += operands[0] + "," + operands[1] + ";\n";
            at += 3;
            continue;
        }
        if (IsGeneric(token)) {
            const D3DShaderOpcode* row = D3DShader_FindOpcode(token);
            const unsigned scalar = (row->flags & kShaderOpcodeScalar) ? kOperandScalar : 0u;
            const size_t operandCount = static_cast<size_t>(row->operandCount);
            if (!fits(operandCount))
                return nullptr;
            // Text added before a failing operand does no harm, since a failure drops both
            // strings.
            body += row->arbMnemonic;
            for (size_t i = 0; i < operandCount; ++i) {
                if (!AddOperand(tokens[at + 1 + i], (i == 0 ? kOperandDestination : 0u) | scalar,
                                operands[0]))
                    return nullptr;
                if (i > 0)
                    body += ",";
                body += operands[0];
            }
            body += ";\n";
            at += 1 + operandCount;
            continue;
        }
        if (const MatrixShape* shape = FindMatrix(token)) {
            if (!fits(3) || !ExpandMacro(tokens + at, *shape, body))
                return nullptr;
            at += 4;
            continue;
        }
        if (token == 31) {
            if (!fits(2))
                return nullptr;
            const uint32_t usage = tokens[at + 1];
            // A line starting with # is a comment to the ARB assembler. It carries the usage name,
            // usage index and register number for a reader of the text, and leaves the register
            // unmarked in the table.
            body += "#pragma dcl_";
            if (const char* name = D3DShader_UsageName(usage & 0xF))
                body += name;
            body += std::to_string((usage >> 16) & 0xF);
            body += " ";
            body += std::to_string(D3DShader_RegisterNumber(tokens[at + 2]));
            body += "\n";
            at += 3;
            continue;
        }
        if (token == 81) {
            if (!fits(5) ||
                !AddOperand(tokens[at + 1], kOperandDefinition | kOperandDestination, operands[0]))
                return nullptr;
            // Goes into the head so that the constant is declared before any instruction names it.
            head += "PARAM " + operands[0] + " = { ";
            for (size_t i = 0; i < 4; ++i) {
                float value;
                // The four words are the raw bits of floats, so they are copied rather than
                // converted.
                std::memcpy(&value, &tokens[at + 2 + i], sizeof value);
                if (i > 0)
                    head += ", ";
                head += D3DShader_FormatFloat(value);
            }
            head += " };\n";
            at += 6;
            continue;
        }
        // One unknown instruction refuses the whole program.
        return nullptr;
    }
    return nullptr;
}

} // namespace

// For these register types the use table holds write masks instead of use marks. Types 8 and 9 are
// the colour and depth outputs of pixel shaders.
bool D3DShader_IsOutputReg(uint32_t registerType) {
    return registerType == 4 || registerType == 5 || registerType == 6 || registerType == 8 ||
           registerType == 9;
}

char* D3DShader_CompileToARB(const DWORD* tokens, size_t tokenCount, uint32_t relativeConstants) {
    if (!tokens || tokenCount == 0)
        return nullptr;
    if (D3DShader_IsReversed(tokens[0])) {
        // Reverse up to and including the end token, as read in the other byte order.
        std::vector<DWORD> copy;
        // 0xFFFF0000 is the end token 0x0000FFFF with its bytes reversed. Nothing after it is
        // copied, and the caller's tokens stay as they are.
        for (size_t i = 0; i < tokenCount; ++i) {
            copy.push_back(D3DShader_ByteReverse(tokens[i]));
            if (tokens[i] == 0xFFFF0000u)
                return Translate(copy.data(), copy.size(), relativeConstants);
        }
        return nullptr;
    }
    return Translate(tokens, tokenCount, relativeConstants);
}
