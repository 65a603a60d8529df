// Reads constant tables from arbitrary token streams and asks for every entry's description.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3demu/D3DXShader.h"

// Builds a constant table from the input's whole DWORDs, then walks it by index, touching the
// creator string and each described constant's name and default bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DWORD> tokens(size / sizeof(DWORD));
    // An empty vector may have a null data pointer, which memcpy must not receive.
    if (!tokens.empty())
        std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
    ID3DXConstantTable* table = nullptr;
    if (D3DXGetShaderConstantTableSized(tokens.data(), tokens.size(), &table) != D3D_OK)
        return 0;
    D3DXCONSTANTTABLE_DESC desc{};
    table->GetDesc(&desc);
    if (desc.Creator)
        (void)std::strlen(desc.Creator);
    for (UINT i = 0; i < desc.Constants; ++i) {
        D3DXHANDLE handle = table->GetConstant(nullptr, i);
        D3DXCONSTANT_DESC constant{};
        UINT count = 1;
        if (table->GetConstantDesc(handle, &constant, &count) == D3D_OK) {
            (void)std::strlen(constant.Name);
            volatile uint8_t sink = 0;
            // The volatile sink keeps these reads from being optimised away, so all declared Bytes
            // are really read.
            for (UINT b = 0; constant.DefaultValue && b < constant.Bytes; ++b)
                sink = static_cast<const uint8_t*>(constant.DefaultValue)[b];
            (void)sink;
        }
        // The earlier call may have changed count, so it is reset before trying a shifted handle.
        count = 1;
        table->GetConstantDesc(handle + 4, &constant, &count);
    }
    table->Release();
    return 0;
}
