/*
 * Turns shader assembly text into a stream of DWORD tokens. D3DShader_Assemble looks at the first
 * part of each statement word and hands over to the version, declaration or definition parser, or
 * looks up a mnemonic and parses its operands. The parsing functions share one parser_t and one
 * token vector, so the order of calls is both the order in which words are consumed and the order
 * of the output. The version line has to come before the instructions, because its major version
 * decides whether a relative operand takes a second token. The finished tokens are copied into a
 * buffer object.
 */
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "d3demu/D3DXMesh.h"
#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"

// The assembler reads the text word by word and emits tokens for what it recognises; it checks
// nothing and skips what it does not know.

namespace {

// Modifier value 1 in bits 24 to 27 of a source token; the interpreter tests the same four bits
// for 1.
constexpr uint32_t kNegateModifier = 0x01000000;
constexpr uint32_t kRelativeBit = 0x2000;
// Write mask bits 16 to 19, one each for x, y, z and w.
constexpr uint32_t kFullMask = 0xF0000;
// Two bits per component from bit 16 up: 0xE4 is 11 10 01 00, which picks x, y, z, w in that
// order.
constexpr uint32_t kIdentitySwizzle = 0xE40000;

// The cursor and the version state carried from one statement to the next. The text is a view, so
// the caller's string must outlive the parser. The version stays 0.0 until a version word has been
// parsed.
struct parser_t {
    std::string_view text;
    size_t position = 0;
    bool pixelShader = false;
    uint32_t major = 0;
    uint32_t minor = 0;
};

// One slash is enough to start a comment.
bool IsCommentStart(char c) {
    return c == '#' || c == '/' || c == ';';
}

// Commas and comment starts count as blanks, so "r0,c1;note" splits into r0 and c1. The cast
// matters because std::isspace is undefined for negative char values.
bool D3DShader_IsWhiteSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) || c == ',' || IsCommentStart(c);
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Stops on the newline rather than after it; the blank skipper then consumes it as white space.
void D3DShader_SkipRestOfLine(parser_t& parser) {
    while (parser.position < parser.text.size() && parser.text[parser.position] != '\n')
        ++parser.position;
}

void D3DShader_SkipWhiteSpace(parser_t& parser) {
    while (parser.position < parser.text.size()) {
        const char c = parser.text[parser.position];
        if (IsCommentStart(c))
            D3DShader_SkipRestOfLine(parser);
        else if (D3DShader_IsWhiteSpace(c))
            ++parser.position;
        else
            break;
    }
}

// The next word. A bracketed part (a relative address such as c[5 + a0.x]) belongs to the word
// whatever blanks it holds.
std::string D3DShader_GetNextWord(parser_t& parser) {
    // Once blanks and comments are skipped, the cursor is on a character that belongs to a word or
    // at the end of the text. An empty result therefore means the text is used up.
    D3DShader_SkipWhiteSpace(parser);
    const size_t start = parser.position;
    bool bracketed = false;
    while (parser.position < parser.text.size()) {
        const char c = parser.text[parser.position];
        if (c == '[')
            bracketed = true;
        else if (c == ']')
            bracketed = false;
        else if (!bracketed && D3DShader_IsWhiteSpace(c))
            break;
        ++parser.position;
    }
    return std::string(parser.text.substr(start, parser.position - start));
}

// The part of `word` from `*at` up to the next "_" or "."; `*at` moves past that separator.
std::string D3DShader_GetNextSubToken(const std::string& word, size_t* at) {
    // Lets callers ask for more parts than the word has: for "vs_2_x" the calls give vs, 2, x and
    // then empty strings.
    if (*at >= word.size())
        return {};
    const size_t end = word.find_first_of("_.", *at);
    const size_t stop = end == std::string::npos ? word.size() : end;
    std::string part = word.substr(*at, stop - *at);
    *at = stop == word.size() ? stop : stop + 1;
    return part;
}

// Takes what follows the last dot, so a bracketed address has to be cut out first, or the
// component of a0.x could pass for the operand's own suffix.
std::string D3DShader_GetSwizzle(const std::string& word) {
    const size_t dot = word.rfind('.');
    return dot == std::string::npos ? std::string() : word.substr(dot + 1);
}

// The text between the first "[" and the last "]"; `found` tells whether there was one.
std::string D3DShader_GetAddressReg(const std::string& word, bool* found) {
    const size_t open = word.find('[');
    const size_t close = word.rfind(']');
    *found = open != std::string::npos && close != std::string::npos && close > open;
    return *found ? word.substr(open + 1, close - open - 1) : std::string();
}

// The text between the last "_" and the first digit after it.
std::string D3DShader_GetDecl(const std::string& word) {
    const size_t underscore = word.rfind('_');
    const size_t start = underscore == std::string::npos ? 0 : underscore + 1;
    size_t end = start;
    while (end < word.size() && !IsDigit(word[end]))
        ++end;
    return word.substr(start, end - start);
}

// The run from the first digit to the last digit, or empty.
std::string D3DShader_GetNumber(const std::string& word) {
    size_t first = 0;
    while (first < word.size() && !IsDigit(word[first]))
        ++first;
    if (first == word.size())
        return {};
    size_t last = word.size() - 1;
    while (!IsDigit(word[last]))
        --last;
    return word.substr(first, last - first + 1);
}

// The run from the first letter to the last, or empty. Digits and brackets at the ends drop off,
// so "r10" gives r and "c]" gives c.
std::string D3DShader_GetName(const std::string& word) {
    size_t first = 0;
    while (first < word.size() && !IsLetter(word[first]))
        ++first;
    if (first == word.size())
        return {};
    size_t last = word.size() - 1;
    while (!IsLetter(word[last]))
        --last;
    return word.substr(first, last - first + 1);
}

// The decimal value of the text's leading digits (0 without any); wraps rather than overflowing.
uint32_t Decimal(const std::string& text) {
    uint32_t value = 0;
    for (char c : text) {
        if (!IsDigit(c))
            break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return value;
}

// Maps position and colour letters to a component index; x, r and unknown letters give 0.
uint32_t ComponentOf(char c) {
    switch (c) {
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        return 0;
    }
}

// Encodes the suffix for bits 16 and up, as a write mask for a destination and as four two-bit
// selectors for a source. Without a suffix all components are written, or read in their own order.
uint32_t D3DShader_CalculateSwizzle(const std::string& suffix, bool destination) {
    if (suffix.empty())
        return destination ? kFullMask : kIdentitySwizzle;
    uint32_t bits = 0;
    // Letter order has no effect in a mask: "xz" and "zx" both give 0x50000.
    if (destination) {
        for (char c : suffix) {
            switch (c) {
            case 'x':
            case 'r':
                bits |= 1u << 16;
                break;
            case 'y':
            case 'g':
                bits |= 1u << 17;
                break;
            case 'z':
            case 'b':
                bits |= 1u << 18;
                break;
            case 'w':
            case 'a':
                bits |= 1u << 19;
                break;
            default:
                break;
            }
        }
        return bits;
    }
    // A short source suffix repeats its last letter. For "xy" the selectors are 0, 1, 1, 1, which
    // gives 0x540000; letters after the fourth are ignored.
    for (size_t i = 0; i < 4; ++i) {
        const char c = suffix[i < suffix.size() ? i : suffix.size() - 1];
        bits |= ComponentOf(c) << (16 + 2 * i);
    }
    return bits;
}

// Reads one operand and appends its token, plus an address token for a relative operand from major
// version 2 on. The word is taken apart in a fixed order: sign, bracketed address, suffix, then
// name and number, each step removing text that would mislead the next.
void D3DShader_ParseOperand(parser_t& parser, bool destination, std::vector<DWORD>& tokens) {
    uint32_t token = kShaderParameterBit;
    std::string word = D3DShader_GetNextWord(parser);
    // The sign may be a word of its own, as in the "- c1" that the disassembler prints, or be
    // attached to the register name.
    if (word == "-" || word == "+") {
        if (word == "-")
            token |= kNegateModifier;
        word = D3DShader_GetNextWord(parser);
    } else if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        if (word[0] == '-')
            token |= kNegateModifier;
        word.erase(0, 1);
    }

    bool haveNumber = false;
    uint32_t number = 0;
    bool relativeToken = false;
    bool bracketed = false;
    std::string address = D3DShader_GetAddressReg(word, &bracketed);
    if (bracketed) {
        const size_t open = word.find('[');
        // Leaves the closing bracket behind, so "c[5].xy" becomes "c].xy". That does no harm,
        // since the name search trims everything after the last letter.
        word.erase(open, word.rfind(']') - open);
        const size_t dot = address.find('.');
        if (dot != std::string::npos) {
            // An address register with its component, the offset before it (5 + a0.x), after it
            // (a0.x + 5) or left out: the register and its component go, the offset's digits stay.
            const size_t letter = address.rfind('a', dot);
            const size_t from = letter == std::string::npos ? dot : letter;
            size_t end = dot + 1;
            while (end < address.size() && IsLetter(address[end]))
                ++end;
            address.erase(from, end - from);
            token |= kRelativeBit;
            relativeToken = true;
            number = Decimal(D3DShader_GetNumber(address));
        } else {
            number = Decimal(D3DShader_GetNumber(address));
        }
        haveNumber = true;
    }

    token |= D3DShader_CalculateSwizzle(D3DShader_GetSwizzle(word), destination);
    // The suffix has to go before the name is looked up, because its letters would otherwise be
    // part of the run that D3DShader_GetName returns.
    const size_t dot = word.find('.');
    if (dot != std::string::npos)
        word.erase(dot);

    const std::string name = D3DShader_GetName(word);
    if (const D3DShaderRegister* row = D3DShader_FindRegisterName(name.c_str())) {
        // The five-bit register type is stored in two pieces, the low three bits at 28 and the
        // high two at 11. Type 10, for example, becomes 0x20000000 plus 0x800.
        token |= ((row->type & 7) << 28) | (((row->type >> 3) & 3) << 11);
        // Registers with a fixed number take it from the table, not from digits in the text.
        if (!haveNumber && row->fixedNumber >= 0) {
            number = static_cast<uint32_t>(row->fixedNumber);
            haveNumber = true;
        }
    } else {
        // An unknown name still yields a token, with all five type bits set, so the operand count
        // stays right.
        token |= (7u << 28) | (3u << 11);
    }
    if (!haveNumber)
        number = Decimal(D3DShader_GetNumber(word));
    // The register number has eleven bits; higher bits are cut off so that they can't spill into
    // the type.
    tokens.push_back(token | (number & 0x7FF));
    if (relativeToken && parser.major >= 2)
        tokens.push_back(kShaderParameterBit);
}

// Splits a version word and appends the version token. "vs_1_1" gives 0xFFFE0101 and "vs_3_0"
// gives 0xFFFE0300.
void D3DShader_ParseType(parser_t& parser, const std::string& word, bool pixel, std::vector<DWORD>& tokens) {
    size_t at = 0;
    D3DShader_GetNextSubToken(word, &at);
    parser.major = Decimal(D3DShader_GetNextSubToken(word, &at));
    const std::string minor = D3DShader_GetNextSubToken(word, &at);
    // The named minor versions map to numbers by shader kind: vs_1_x becomes 1.2, ps_1_x becomes
    // 1.5, and major 2 becomes 2.1 for both kinds.
    if (minor == "x" || minor == "sw") {
        if (!pixel && parser.major == 1)
            parser.minor = 2;
        else if (parser.major == 2)
            parser.minor = 1;
        else if (pixel && parser.major == 1)
            parser.minor = 5;
    } else {
        parser.minor = Decimal(minor);
    }
    // Stays set once a pixel version has been seen, even if a vertex version follows.
    parser.pixelShader = parser.pixelShader || pixel;
    tokens.push_back((pixel ? 0xFFFF0000u : 0xFFFE0000u) | (parser.major << 8) | parser.minor);
}

// Emits three tokens: the opcode, the usage and the destination register. The name decides the
// layout of the second one: a known usage carries its index in bits 16 to 19, so the 3 of
// "dcl_texcoord3" adds 0x30000, and any other name is looked up as a sampler type.
void D3DShader_ParseDCL(parser_t& parser, const std::string& word, std::vector<DWORD>& tokens) {
    tokens.push_back(31);
    uint32_t usage = kShaderParameterBit;
    const std::string name = D3DShader_GetDecl(word);
    const int32_t value = D3DShader_UsageByName(name.data(), name.size());
    if (value >= 0)
        usage |= static_cast<uint32_t>(value) | ((Decimal(D3DShader_GetNumber(word)) & 0xF) << 16);
    else
        usage |= D3DShader_SamplerTypeByName(name.c_str());
    tokens.push_back(usage);
    D3DShader_ParseOperand(parser, true, tokens);
}

// Emits six tokens: the opcode, the destination and four floats. The floats are stored as raw
// bits, which is why they are copied with memcpy and not converted.
void D3DShader_ParseDEF(parser_t& parser, std::vector<DWORD>& tokens) {
    tokens.push_back(81);
    D3DShader_ParseOperand(parser, true, tokens);
    for (int i = 0; i < 4; ++i) {
        float value = 0.0f;
        D3DShader_ParseFloat(D3DShader_GetNextWord(parser).c_str(), &value);
        DWORD bits;
        std::memcpy(&bits, &value, sizeof bits);
        tokens.push_back(bits);
    }
}

// Takes the part after the mnemonic, such as the gt of "setp_gt", and places its comparison code
// at bit 16 of the instruction token.
uint32_t D3DShader_ParseConditional(const std::string& word) {
    size_t at = 0;
    D3DShader_GetNextSubToken(word, &at);
    return D3DShader_ComparisonByName(D3DShader_GetNextSubToken(word, &at).c_str()) << 16;
}

} // namespace

// Returns null for null text and for text with a pixel shader version. Other text gives a buffer
// with a reference taken on it, even when no tokens came out.
ID3DXBuffer_Mac* D3DShader_Assemble(const char* text) {
    if (!text)
        return nullptr;
    parser_t parser;
    parser.text = text;
    std::vector<DWORD> tokens;
    bool versionSeen = false;
    for (;;) {
        const std::string word = D3DShader_GetNextWord(parser);
        size_t at = 0;
        const std::string statement = D3DShader_GetNextSubToken(word, &at);
        // At the end of the text the word is empty, and so is its first part; that ends the loop.
        if (statement.empty())
            break;
        if (statement == "vs" || statement == "ps") {
            D3DShader_ParseType(parser, word, statement == "ps", tokens);
            versionSeen = true;
        } else if (statement == "dcl") {
            D3DShader_ParseDCL(parser, word, tokens);
        } else if (statement == "def") {
            D3DShader_ParseDEF(parser, tokens);
        } else if (const D3DShaderOpcode* row = D3DShader_FindMnemonic(statement.c_str())) {
            tokens.push_back(row->opcode | D3DShader_ParseConditional(word));
            // The first operand is the destination and gets a write mask; the others are sources
            // and get selectors.
            for (int32_t i = 0; i < row->operandCount; ++i)
                D3DShader_ParseOperand(parser, i == 0, tokens);
        }
    }
    // Without a version line the stream gets no end token.
    if (versionSeen)
        tokens.push_back(kShaderEndToken);
    if (parser.pixelShader)
        return nullptr;
    auto* buffer = new ID3DXBuffer_Mac(static_cast<DWORD>(tokens.size() * sizeof(DWORD)));
    buffer->AddRef();
    // An empty vector may hand out a null pointer, which must not reach memcpy.
    if (!tokens.empty())
        std::memcpy(buffer->GetBufferPointer(), tokens.data(), tokens.size() * sizeof(DWORD));
    return buffer;
}
