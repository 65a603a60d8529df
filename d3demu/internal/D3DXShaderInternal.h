#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "d3demu/D3D9Types.h"

// What the D3DX shader sources share.

// Reads the file `name` of the program's resources folder whole. D3DXERR_INVALIDDATA when the name
// is not one plain component or the file cannot be found, measured, opened or read, or is larger
// than kD3DXShaderFileLimit bytes.
HRESULT D3DXShader_LoadResource(const std::string& name, std::vector<uint8_t>* bytes);
constexpr size_t kD3DXShaderFileLimit = 16u << 20;

// True when `name` can name a file of the resources folder: one component, no separators, no "..",
// no control characters, 1 to 255 bytes.
bool D3DXShader_IsPlainFileName(const std::string& name);

// The size of the buffer whose data `data` is, when D3DXGatherFragments handed it out and it is
// still alive; 0 otherwise.
size_t D3DXShader_GatheredSize(const void* data);

// A new buffer of the bytes, with one reference; the registered kind for gathered fragments.
class ID3DXBuffer_Mac;
ID3DXBuffer_Mac* D3DXShader_MakeBuffer(const void* bytes, size_t size);
ID3DXBuffer_Mac* D3DXShader_MakeGatheredBuffer(const void* bytes, size_t size);
