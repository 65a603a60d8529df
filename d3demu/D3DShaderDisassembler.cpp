/*
 * Turns a shader token stream back into assembly text. D3DShader_Disassemble is the entry: it
 * brings byte-reversed input into host order, checks the version token and hands the stream to
 * Disassemble, which steps from instruction to instruction and has D3DShader_DasmOperand write
 * each register. The version read at the start governs how operand counts are found and how
 * relative addresses are written. A stream counts as good only if the walk meets the end token
 * inside the given count, and text is handed out in that case alone.
 */
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "d3demu/D3DXMesh.h"
#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"

// The disassembler writes one line per instruction, declaration, definition or comment.

namespace {

constexpr uint32_t kNegateModifier = 0x01000000;
constexpr uint32_t kRelativeBit = 0x2000;
constexpr char kComponents[] = "xyzw";

// The attribute makes the compiler check the arguments against the format. Output beyond 255
// characters is cut off, so this suits short pieces; operands are built with std::string instead.
std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    return line;
}

// The operand text; consumes the relative-address token (at `*next`) where the version has one.
std::string D3DShader_DasmOperand(uint32_t version, uint32_t token, const DWORD* next, bool destination,
                                  bool* usedRelativeToken) {
    *usedRelativeToken = false;
    const uint32_t major = (version >> 8) & 0xFF;
    const uint32_t type = D3DShader_RegisterType(token);
    const uint32_t number = D3DShader_RegisterNumber(token);
    std::string text;
    if (token & kNegateModifier)
        text += "-";
    text += " ";
    const D3DShaderRegister* row = D3DShader_FindRegister(type, number);
    // In major version 3 type 6 is the numbered output register file, written o0, o1 and so on, so
    // the table name is passed over.
    if (type == 6 && major == 3)
        text += "o";
    else if (row)
        text += row->name;
    // A register with a fixed number is fully named by its table entry; the others need a number
    // or an address after the name.
    if (!row || row->fixedNumber < 0) {
        if (!(token & kRelativeBit)) {
            text += std::to_string(number);
        } else {
            std::string address = "a0.";
            // Before version 2 a relative address has no token of its own and means a0.x. Later
            // the component is in the lowest selector of the following token, and the flag tells
            // the caller to step over it.
            if (major < 2) {
                address += "x";
            } else if (next) {
                address += kComponents[(*next >> 16) & 3];
                *usedRelativeToken = true;
            }
            // Constant 5 comes out as c5[a0.x], while another register type puts the offset inside
            // the brackets, as in [a0.x + 5].
            if (type == 2)
                text += std::to_string(number) + "[" + address + "]";
            else
                text += "[" + address + " + " + std::to_string(number) + "]";
        }
    }
    if (destination) {
        const uint32_t mask = D3DShader_WriteMask(token);
        // A full mask is the default when no suffix is written, so it is left out.
        if (mask != 0xF) {
            text += ".";
            for (uint32_t i = 0; i < 4; ++i) {
                if (mask & (1u << i))
                    text += kComponents[i];
            }
        }
    } else {
        const uint32_t swizzle = D3DShader_Swizzle(token);
        // The selectors are written as four letters unless they are the identity: 0x54 gives
        // .xyyy, which the assembler encodes to the same bits as .xy.
        if (swizzle != 0xE4) {
            text += ".";
            for (uint32_t i = 0; i < 4; ++i)
                text += kComponents[(swizzle >> (2 * i)) & 3];
        }
    }
    return text;
}

float FloatOf(DWORD bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Disassembles tokens[0 .. count); false when the end token is not reached within them.
bool Disassemble(const DWORD* tokens, size_t count, std::string& text) {
    const uint32_t version = tokens[0];
    // Bit 16 tells the kinds apart: 0xFFFF in the upper half is a pixel shader, 0xFFFE a vertex
    // shader.
    text = (version & 0x10000) ? "ps_" : "vs_";
    text += Printf("%d_%d\n", static_cast<int>((version >> 8) & 0xFF), static_cast<int>(version & 0xFF));
    // From major version 2 on, the instruction token carries a count in bits 24 to 27. For older
    // streams the count has to come from the opcode table, where an unknown opcode counts as
    // having no operands.
    const bool lengthField = ((version >> 8) & 0xFF) >= 2;
    size_t at = 1;
    while (at < count) {
        const uint32_t token = tokens[at];
        if (token == kShaderEndToken)
            return true;
        if (D3DShader_IsComment(token)) {
            const uint32_t length = D3DShader_CommentLength(token);
            // The fifth byte stays zero, so the four copied bytes are terminated for printing.
            char tag[5] = {};
            if (length > 0 && at + 1 < count)
                std::memcpy(tag, &tokens[at + 1], 4);
            text += Printf("; COMMENT '%s', size: %d\n", tag, static_cast<int>(length));
            // Steps over the comment token and its payload; with a length of 3 that is four
            // tokens. A length past the end ends the loop, and the result is false.
            at += 1 + length;
            continue;
        }
        bool relative = false;
        if ((token & 0xFFFF) == 31) {
            // The usage and register tokens must both be in range before either is read.
            if (at + 2 >= count)
                return false;
            const uint32_t usage = tokens[at + 1];
            text += "dcl_";
            if (const char* name = D3DShader_UsageName(usage & 0xF))
                text += name;
            // The usage index is written even when it is 0.
            text += std::to_string((usage >> 16) & 0xF);
            text += D3DShader_DasmOperand(version, tokens[at + 2], nullptr, true, &relative) + "\n";
            at += 3;
            continue;
        }
        if ((token & 0xFFFF) == 81) {
            // A definition is six tokens long, so the last float is at index at + 5.
            if (at + 5 >= count)
                return false;
            const std::string operand =
                D3DShader_DasmOperand(version, tokens[at + 1], nullptr, true, &relative);
            text += "def " + operand;
            text += " " + D3DShader_FormatFloat(FloatOf(tokens[at + 2])) + ", " +
                    D3DShader_FormatFloat(FloatOf(tokens[at + 3])) + ", " +
                    D3DShader_FormatFloat(FloatOf(tokens[at + 4])) + ", " +
                    D3DShader_FormatFloat(FloatOf(tokens[at + 5])) + "\n";
            at += 6;
            continue;
        }
        const D3DShaderOpcode* row = D3DShader_FindOpcode(token & 0xFFFF);
        if (row)
            text += row->mnemonic;
        const uint32_t operands =
            lengthField ? ((token >> 24) & 0xF) : (row ? static_cast<uint32_t>(row->operandCount) : 0);
        ++at;
        for (uint32_t i = 0; i < operands; ++i) {
            if (at >= count)
                return false;
            const DWORD* next = at + 1 < count ? &tokens[at + 1] : nullptr;
            if (i > 0)
                text += ",";
            text += D3DShader_DasmOperand(version, tokens[at], next, i == 0, &relative);
            at += relative ? 2 : 1;
        }
        text += "\n";
    }
    return false;
}

} // namespace

bool D3DShader_Disassemble(const DWORD* tokens, ID3DXBuffer_Mac** out, size_t tokenCount) {
    if (out)
        *out = nullptr;
    if (!tokens || tokenCount == 0)
        return false;
    // Declared at function level because tokens is redirected into it and read until the walk is
    // over.
    std::vector<DWORD> reversed;
    if (D3DShader_IsReversed(tokens[0])) {
        for (size_t i = 0; i < tokenCount; ++i) {
            reversed.push_back(D3DShader_ByteReverse(tokens[i]));
            // This is the end token with its bytes still reversed. Copying stops after it, so
            // nothing beyond the shader is read even if tokenCount is larger.
            if (tokens[i] == 0xFFFF0000u)
                break;
        }
        tokens = reversed.data();
        tokenCount = reversed.size();
    }
    // Accepts a version token only if its upper half is 0xFFFE or 0xFFFF.
    if (tokens[0] <= 0xFFFDFFFFu)
        return false;
    std::string text;
    if (!Disassemble(tokens, tokenCount, text))
        return false;
    // With a null out the function just reports whether the stream can be walked to its end. The
    // buffer is one byte longer than the text to hold the terminating zero.
    if (out) {
        auto* buffer = new ID3DXBuffer_Mac(static_cast<DWORD>(text.size() + 1));
        buffer->AddRef();
        std::memcpy(buffer->GetBufferPointer(), text.c_str(), text.size() + 1);
        *out = buffer;
    }
    return true;
}
