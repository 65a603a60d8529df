// Feeds the shader disassembler arbitrary token streams with their length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3demu/D3DShaderText.h"
#include "d3demu/D3DXMesh.h"

// Disassembles the input's whole DWORDs, dropping one to three trailing bytes, and aborts if the
// text returned on success does not end in a null.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DWORD> tokens(size / sizeof(DWORD));
    if (!tokens.empty())
        std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
    ID3DXBuffer_Mac* text = nullptr;
    if (D3DShader_Disassemble(tokens.data(), &text, tokens.size())) {
        const auto* bytes = static_cast<const char*>(text->GetBufferPointer());
        // Success must give a nonempty buffer, because the index subtracts one.
        if (bytes[text->GetBufferSize() - 1] != '\0')
            std::abort();
        text->Release();
    }
    return 0;
}
