/*
 * Each entry point here returns D3DERR_INVALIDCALL without touching its arguments or the device.
 * An out pointer therefore keeps whatever the caller had in it, not null, so the result must be
 * tested before a shader pointer or constant is read. The integer and boolean constant calls, and
 * GetVertexShaderConstantF, are answered in D3DDevicePresent.cpp, with D3D_OK instead.
 */
#include "d3demu/D3DDevice.h"

// The shader calls and ProcessVertices come with the shaders; until then each is refused and
// writes nothing.

HRESULT IDirect3DDevice_Mac::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*,
                                             DWORD) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetVertexShader(IDirect3DVertexShader9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetVertexShader(IDirect3DVertexShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantF(UINT, const float*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetPixelShader(IDirect3DPixelShader9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetPixelShader(IDirect3DPixelShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantF(UINT, const float*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantF(UINT, float*, UINT) { return D3DERR_INVALIDCALL; }
