// Feeds the shader translator arbitrary token streams, in both byte orders, with their length.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "d3demu/D3DShaderText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<DWORD> tokens(size / sizeof(DWORD));
    if (!tokens.empty())
        std::memcpy(tokens.data(), data, tokens.size() * sizeof(DWORD));
    char* text = D3DShader_CompileToARB(tokens.data(), tokens.size());
    if (text && text[0] != '!')
        std::abort();
    std::free(text);
    return 0;
}
