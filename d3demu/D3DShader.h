#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>

#include "d3demu/D3DGL.h"
#include "d3demu/D3DUnknown.h"
#include "d3demu/D3DXMesh.h"

class IDirect3DDevice_Mac;

// The vertex and pixel shaders of the emulated device. A shader's real form is an ARB program; a
// vertex shader that cannot become one may instead run on the processor (the software path, see
// d3demu/D3DShaderEmulator.h) or be matched by its token hash to a built-in program.

// Which vertex-declaration element (usage, usage index) feeds which ARB vertex attribute (also the
// Direct3D input or output register number).
struct ShaderAttribBinding {
    uint32_t usage = 0;
    uint32_t usageIndex = 0;
    uint32_t attribute = 0;

    // Usage first, then usage index; the attribute takes no part, so a second binding of the same
    // element is not taken.
    struct less {
        bool operator()(const ShaderAttribBinding& a, const ShaderAttribBinding& b) const {
            return a.usage != b.usage ? a.usage < b.usage : a.usageIndex < b.usageIndex;
        }
    };
};
using ShaderAttribBindings = std::set<ShaderAttribBinding, ShaderAttribBinding::less>;

// Attributes and registers at or above this are not bound: the device has 16 vertex attributes.
constexpr uint32_t kShaderAttributeCount = 16;

// The binding of one element, or null.
const ShaderAttribBinding* MacFindShaderBinding(const ShaderAttribBindings& bindings, uint32_t usage,
                                                uint32_t usageIndex);

// Reads the "#pragma dcl_<usage><index> <attribute>" lines of ARB program text into `inputs`.
void MacParseShaderBindings(const char* text, ShaderAttribBindings& inputs);

// Reads the declaration tokens of a vertex shader: input registers into `inputs`, output registers
// into `outputs`. Returns the byte length of the stream up to and including the end token (4 for a
// stream that is not a vertex shader), or 0 when no end token lies within `tokenCount` words.
size_t MacParseShaderBindings(const DWORD* tokens, ShaderAttribBindings& inputs, ShaderAttribBindings& outputs,
                              size_t tokenCount);

// The number of tokens up to and including the end token, 0 when none lies within `tokenCount`
// words. A stream in the other byte order ends at the end token read that way.
size_t MacShaderTokenCount(const DWORD* tokens, size_t tokenCount);

// The 32-bit hash of the tokens before the end token (of the first `count` tokens at most).
uint32_t MacShaderTokenHash(const DWORD* tokens, size_t count);

// The built-in ARB vertex program for a token hash (0x0EFC024E unskinned, 0x88D497D4 skinned), or
// null. The text is constant.
const char* HardcodedTranslationToARB(uint32_t hash);
constexpr uint32_t kUnskinnedProgramHash = 0x0EFC024E;
constexpr uint32_t kSkinnedProgramHash = 0x88D497D4;

class IDirect3DVertexShader_Mac : public IUnknown_Mac, public IDirect3DVertexShader9 {
public:
    ~IDirect3DVertexShader_Mac() override = default;

    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    // The tokens are not handed back: nothing is written.
    HRESULT GetFunction(void* data, UINT* size) override;

    // Builds the shader from ARB program text ("!!ARB...") or Direct3D tokens. D3DERR_INVALIDCALL
    // when there is no program and no software path for them; the caller then releases the object.
    HRESULT Create(IDirect3DDevice_Mac* device, const void* source);

    // The GL program (0 on the software path); the program belongs to the device's program cache.
    GLuint MacProgram() const { return mProgram; }
    bool MacSoftware() const { return mSoftware; }
    uint32_t MacHash() const { return mHash; }
    const ShaderAttribBindings& MacInputs() const { return mInputs; }
    const ShaderAttribBindings& MacOutputs() const { return mOutputs; }
    // The token copy of the software path (end token included); null and 0 otherwise.
    const DWORD* MacTokens() const {
        return mTokens ? static_cast<const DWORD*>(mTokens->GetBufferPointer()) : nullptr;
    }
    size_t MacTokenBytes() const { return mTokens ? mTokens->GetBufferSize() : 0; }

private:
    IDirect3DDevice_Mac* mDevice = nullptr;
    GLuint mProgram = 0;
    ShaderAttribBindings mInputs;
    bool mSoftware = false;
    uint32_t mHash = 0;
    ShaderAttribBindings mOutputs;
    // Mutable: the buffer interface has no const reads.
    mutable std::optional<ID3DXBuffer_Mac> mTokens;
};

class IDirect3DPixelShader_Mac : public IUnknown_Mac, public IDirect3DPixelShader9 {
public:
    // Deletes the program (the device's context must be current).
    ~IDirect3DPixelShader_Mac() override;

    VX_D3D_FORWARD_UNKNOWN(IUnknown_Mac)
    HRESULT GetDevice(IDirect3DDevice9** device) override;
    HRESULT GetFunction(void* data, UINT* size) override;

    // Loads NUL-terminated ARB fragment program text. D3DERR_INVALIDCALL when GL refuses it (the
    // program name stays and is deleted with the object).
    HRESULT Create(IDirect3DDevice_Mac* device, const void* source);

    GLuint MacProgram() const { return mProgram; }

private:
    IDirect3DDevice_Mac* mDevice = nullptr;
    GLuint mProgram = 0;
};
