// Feeds the shader assembler arbitrary text and disassembles what it makes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "d3demu/D3DShaderText.h"
#include "d3demu/D3DXMesh.h"

// Assembles the input and, when that yields a buffer, disassembles its tokens, passing the length
// in whole DWORDs. Each buffer obtained is released here.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The copy supplies the terminating null; an embedded null byte ends the text early.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ID3DXBuffer_Mac* tokens = D3DShader_Assemble(text.c_str());
    if (!tokens)
        return 0;
    ID3DXBuffer_Mac* disassembly = nullptr;
    if (D3DShader_Disassemble(static_cast<const DWORD*>(tokens->GetBufferPointer()), &disassembly,
                              tokens->GetBufferSize() / sizeof(DWORD)))
        disassembly->Release();
    tokens->Release();
    return 0;
}
