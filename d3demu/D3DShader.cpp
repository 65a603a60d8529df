#include "d3demu/D3DShader.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "d3demu/D3DDevice.h"
#include "d3demu/D3DShaderEmulator.h"
#include "d3demu/internal/D3DShaderTables.h"
#include "d3demu/internal/D3DShaderTranslate.h"

// The shader objects and the creation path of vertex shaders: ARB text, translated tokens, the
// software path, the built-in programs; and the binding declarations of both text and tokens.

using d3demu::gGL;

const IID IID_IDirect3DVertexShader9 = {0xEFC5557E, 0x6265, 0x4613, {0x8A, 0x94, 0x43, 0x85, 0x78, 0x89, 0xEB, 0x36}};
const IID IID_IDirect3DPixelShader9 = {0x6D3BDBDC, 0x5B02, 0x4415, {0xB8, 0x52, 0xCE, 0x5E, 0x8B, 0xCC, 0xB2, 0x89}};

namespace {

constexpr uint32_t kHashSeed = 1315423911u;
// The end token 0x0000FFFF with its four bytes in the opposite order.
constexpr DWORD kReversedEndToken = 0xFFFF0000u;
constexpr char kDeclarationPrefix[] = "#pragma dcl_";

// The translator's text is released with free, so a unique_ptr holding it needs this in place of
// its default delete.
struct FreeText {
    void operator()(char* text) const { std::free(text); }
};

// The set ignores an element it already holds, so the first declaration of a usage and index
// stands and later ones are dropped.
void AddBinding(ShaderAttribBindings& set, uint32_t usage, uint32_t usageIndex, uint32_t attribute) {
    // The device has 16 attributes; a binding past them names no array or register.
    if (attribute < kShaderAttributeCount)
        set.insert(ShaderAttribBinding{usage, usageIndex, attribute});
}

// A run of at most `limit` characters of the class at `at`, advanced past.
template <typename Predicate>
size_t Run(const char*& at, size_t limit, Predicate accept) {
    size_t length = 0;
    // The NUL test stops the run at the end of the text even when the limit is SIZE_MAX. The cast
    // matters because the ctype functions are undefined for negative char values.
    while (length < limit && at[length] != '\0' && accept(static_cast<unsigned char>(at[length])))
        ++length;
    at += length;
    return length;
}

// An empty run gives 0. Callers pass at most three digits, so the value stays at or below 999 and
// cannot overflow.
uint32_t Decimal(const char* digits, size_t length) {
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = value * 10 + static_cast<uint32_t>(digits[i] - '0');
    return value;
}

} // namespace

const ShaderAttribBinding* MacFindShaderBinding(const ShaderAttribBindings& bindings, uint32_t usage,
                                                uint32_t usageIndex) {
    // The 0 is only a filler, since the ordering ignores the attribute. The returned pointer
    // refers into the set and lasts as long as that element does.
    const auto found = bindings.find(ShaderAttribBinding{usage, usageIndex, 0});
    return found == bindings.end() ? nullptr : &*found;
}

void MacParseShaderBindings(const char* text, ShaderAttribBindings& inputs) {
    if (!text)
        return;
    const size_t prefixLength = sizeof kDeclarationPrefix - 1;
    for (const char* line = text; *line != '\0';) {
        if (std::strncmp(line, kDeclarationPrefix, prefixLength) == 0) {
            const char* at = line + prefixLength;
            const char* name = at;
            const size_t nameLength = Run(at, 31, [](unsigned char c) { return std::isalpha(c) != 0; });
            const char* index = at;
            const size_t indexLength = Run(at, 3, [](unsigned char c) { return std::isdigit(c) != 0; });
            // Newlines are not skipped, otherwise a line without an attribute would take digits
            // from the start of the next one.
            Run(at, SIZE_MAX, [](unsigned char c) { return c != '\n' && std::isspace(c) != 0; });
            const char* attribute = at;
            const size_t attributeLength = Run(at, 3, [](unsigned char c) { return std::isdigit(c) != 0; });
            const int32_t usage = D3DShader_UsageByName(name, nameLength);
            if (usage >= 0)
                AddBinding(inputs, static_cast<uint32_t>(usage), Decimal(index, indexLength),
                           Decimal(attribute, attributeLength));
        }
        const char* end = std::strchr(line, '\n');
        if (!end)
            break;
        line = end + 1;
    }
}

size_t MacShaderTokenCount(const DWORD* tokens, size_t tokenCount) {
    if (!tokens || tokenCount == 0)
        return 0;
    // The first word decides the byte order for the whole scan, so only one form of the end token
    // is looked for.
    const DWORD end = D3DShader_IsReversed(tokens[0]) && !D3DShader_IsVersionToken(tokens[0]) ? kReversedEndToken
                                                                                                : kShaderEndToken;
    for (size_t i = 0; i < tokenCount; ++i) {
        if (tokens[i] == end)
            return i + 1;
    }
    return 0;
}

uint32_t MacShaderTokenHash(const DWORD* tokens, size_t count) {
    // The arithmetic is unsigned and wraps at 32 bits. A stream with nothing before its end token
    // hashes to the seed itself.
    uint32_t hash = kHashSeed;
    for (size_t i = 0; i < count && tokens[i] != kShaderEndToken; ++i)
        hash ^= (hash << 5) + tokens[i] + (hash >> 2);
    return hash;
}

size_t MacParseShaderBindings(const DWORD* tokens, ShaderAttribBindings& inputs, ShaderAttribBindings& outputs,
                              size_t tokenCount) {
    if (!tokens || tokenCount == 0)
        return 0;
    if ((tokens[0] >> 16) != 0xFFFE)
        return 4;
    // Word 0 is the version token. From here each step must advance by a whole instruction or
    // comment, so that operand words are not mistaken for opcodes.
    size_t i = 1;
    while (i < tokenCount && tokens[i] != kShaderEndToken) {
        const DWORD token = tokens[i];
        if (D3DShader_IsComment(token)) {
            i += 1 + D3DShader_CommentLength(token);
        } else if ((token & 0xFFFF) == 31) {
            // A declaration is three words: opcode 31, usage, register. If it is cut off, nothing
            // is read, and the step of 3 carries the index past the limit so that the result is 0.
            if (i + 2 < tokenCount) {
                const DWORD usageToken = tokens[i + 1];
                const DWORD registerToken = tokens[i + 2];
                const uint32_t usage = usageToken & 0xF;
                const uint32_t usageIndex = (usageToken >> 16) & 0xF;
                const uint32_t number = registerToken & 0x7FF;
                // Register type 1 is an input and 6 an output. For example, usage word 0x80010005
                // with register word 0x90000001 binds usage 5, index 1 to input 1, while register
                // word 0xE0000002 means output 2.
                const uint32_t type = (registerToken >> 28) & 7;
                if (type == 1)
                    AddBinding(inputs, usage, usageIndex, number);
                else if (type == 6)
                    AddBinding(outputs, usage, usageIndex, number);
            }
            i += 3;
        } else {
            // Bits 24-27 hold the number of words after the opcode: 0x03000002 moves on by four.
            i += 1 + ((token >> 24) & 0xF);
        }
    }
    // Bindings found before the stream ran out stay in the sets, so a caller that gets 0 must not
    // rely on them.
    if (i >= tokenCount)
        return 0;
    return (i + 1) * sizeof(DWORD);
}

HRESULT IDirect3DVertexShader_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DVertexShader9>(this, riid, object,
                                                        {&IID_IUnknown, &IID_IDirect3DVertexShader9});
}

HRESULT IDirect3DVertexShader_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    // The caller receives its own reference and must release it.
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DVertexShader_Mac::GetFunction(void*, UINT*) { return D3D_OK; }

HRESULT IDirect3DVertexShader_Mac::Create(IDirect3DDevice_Mac* device, const void* source) {
    if (!source)
        return D3DERR_INVALIDCALL;
    // Stored without adding a reference, so the shader does not keep the device alive.
    mDevice = device;
    const char* text = nullptr;
    std::unique_ptr<char, FreeText> translated;
    const DWORD* tokenSource = nullptr;
    size_t tokenCount = 0;
    const auto* bytes = static_cast<const char*>(source);
    if (std::strncmp(bytes, "!!ARB", 5) == 0) {
        text = bytes;
    } else if (std::strncmp(bytes, "vs_", 3) == 0) {
        // Assembly text must be assembled first.
        return D3DERR_INVALIDCALL;
    } else {
        const auto* tokens = static_cast<const DWORD*>(source);
        const DWORD first = tokens[0];
        if (!D3DShader_IsVersionToken(first) && !D3DShader_IsReversed(first))
            return D3DERR_INVALIDCALL;
        // The source comes without a length, so the search for the end token is bounded by a fixed
        // limit.
        const size_t count = MacShaderTokenCount(tokens, kShaderBareTokenLimit);
        if (count == 0)
            return D3DERR_INVALIDCALL;
        // Tokens seen before skip translation and GL loading. Their text was remembered after its
        // program entered the cache, and the bindings are parsed again because each shader object
        // holds its own.
        if (const std::string* known = device->MacTokenProgramText(tokens, count)) {
            mProgram = device->MacCachedProgram(*known);
            MacParseShaderBindings(known->c_str(), mInputs);
            return D3D_OK;
        }
        tokenSource = tokens;
        tokenCount = count;
        translated.reset(D3DShader_CompileToARB(tokens, count, device->MacMaxVertexShaderConstants()));
        text = translated.get();
        if (!text) {
            // The count less one leaves out the end token, including a reversed one, which the
            // hash loop would not recognise.
            const uint32_t hash = MacShaderTokenHash(tokens, count - 1);
            // The software path is tried before the built-in programs. It returns with the program
            // name still 0 and keeps its own copy of the tokens, so the caller's memory is not
            // needed afterwards.
            if (CanEmulateSoftwareShader(tokens, count)) {
                mSoftware = true;
                mHash = hash;
                const size_t length = MacParseShaderBindings(tokens, mInputs, mOutputs, count);
                if (length == 0)
                    return D3DERR_INVALIDCALL;
                mTokens.emplace(static_cast<DWORD>(length));
                std::memcpy(mTokens->GetBufferPointer(), tokens, length);
                return D3D_OK;
            }
            text = HardcodedTranslationToARB(hash);
        }
    }
    if (!text)
        return D3DERR_INVALIDCALL;

    std::string program(text);
    // The full text is the cache key, so shaders with identical text share one GL program; 0 means
    // it must be loaded now.
    GLuint name = device->MacCachedProgram(program);
    if (name == 0) {
        gGL.GenProgramsARB(1, &name);
        gGL.BindProgramARB(GL_VERTEX_PROGRAM_ARB, name);
        gGL.ProgramStringARB(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(program.size()),
                             program.data());
        GLint position = 0;
        // GL reports -1 when the program was accepted, otherwise the offset of the error in the
        // text.
        gGL.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
        // The current shader's program is bound again: setting a shader binds only a changed one.
        device->MacRestoreProgramBinding(GL_VERTEX_PROGRAM_ARB);
        if (position != -1) {
            // A refused program is deleted before it reaches the cache or this object, so no later
            // shader can pick it up.
            gGL.DeleteProgramsARB(1, &name);
            return D3DERR_INVALIDCALL;
        }
        device->MacCacheProgram(program, name);
    }
    mProgram = name;
    MacParseShaderBindings(program.c_str(), mInputs);
    // Only token sources are remembered, with the text that finally loaded, whether translated or
    // built in. ARB text needs no such entry, being its own cache key.
    if (tokenSource)
        device->MacRememberTokenProgram(tokenSource, tokenCount, program);
    return D3D_OK;
}

IDirect3DPixelShader_Mac::~IDirect3DPixelShader_Mac() {
    // The name is this object's alone, unlike a vertex shader's, which the device's cache holds.
    // It is 0 if creation never got as far as generating one.
    if (mProgram)
        gGL.DeleteProgramsARB(1, &mProgram);
    mProgram = 0;
}

HRESULT IDirect3DPixelShader_Mac::QueryInterface(REFIID riid, void** object) {
    return AnswerQueryInterface<IDirect3DPixelShader9>(this, riid, object,
                                                       {&IID_IUnknown, &IID_IDirect3DPixelShader9});
}

HRESULT IDirect3DPixelShader_Mac::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = mDevice;
    if (mDevice)
        mDevice->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DPixelShader_Mac::GetFunction(void*, UINT*) { return D3D_OK; }

HRESULT IDirect3DPixelShader_Mac::Create(IDirect3DDevice_Mac* device, const void* source) {
    if (!source)
        return D3DERR_INVALIDCALL;
    mDevice = device;
    const auto* text = static_cast<const char*>(source);
    // No cache is consulted, so two pixel shaders with the same text get separate programs, each
    // deleted with its object.
    gGL.GenProgramsARB(1, &mProgram);
    gGL.BindProgramARB(GL_FRAGMENT_PROGRAM_ARB, mProgram);
    gGL.ProgramStringARB(GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                         static_cast<GLsizei>(std::strlen(text)), text);
    GLint position = 0;
    gGL.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
    // Loading needed the new program bound; this puts the current shader's program back, whether
    // or not GL accepted the text.
    device->MacRestoreProgramBinding(GL_FRAGMENT_PROGRAM_ARB);
    return position == -1 ? D3D_OK : D3DERR_INVALIDCALL;
}
