// Reads arbitrary fragment collections and links every fragment, alone and all together.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "d3demu/D3DXShader.h"

// Loads the input into a linker, collects handles for its first fragments, then links them singly
// and together. Each shader that links also goes through the constant table reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IDirect3DFragmentLinker_Mac linker;
    linker.MacAddFragments(data, size);
    const UINT count = linker.GetNumberOfFragments();
    std::vector<D3DXHANDLE> handles;
    // The cap of 16 bounds the links made per input.
    for (UINT i = 0; i < count && i < 16; ++i)
        handles.push_back(linker.GetFragmentHandleByIndex(i));
    // The extra last pass links everything: with three handles, i = 0 to 2 link one each and i = 3
    // links all three.
    for (size_t i = 0; i <= handles.size() && !handles.empty(); ++i) {
        const D3DXHANDLE* first = i < handles.size() ? &handles[i] : handles.data();
        const UINT n = i < handles.size() ? 1 : static_cast<UINT>(handles.size());
        ID3DXBuffer* shader = nullptr;
        if (linker.LinkShader(nullptr, 0, first, n, &shader, nullptr) == D3D_OK) {
            ID3DXConstantTable* table = nullptr;
            if (D3DXGetShaderConstantTableSized(static_cast<const DWORD*>(shader->GetBufferPointer()),
                                                shader->GetBufferSize() / 4, &table) == D3D_OK)
                table->Release();
            shader->Release();
        }
    }
    return 0;
}
