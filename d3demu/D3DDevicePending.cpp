#include "d3demu/D3DDevice.h"

// The vertex streams, drawing, shaders and state blocks of the device are built with the vertex
// streams; until then each of these calls is refused and writes nothing.

HRESULT IDirect3DDevice_Mac::CreateVertexBuffer(UINT, DWORD, DWORD, D3DPOOL, IDirect3DVertexBuffer9**, HANDLE*) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::CreateIndexBuffer(UINT, DWORD, D3DFORMAT, D3DPOOL, IDirect3DIndexBuffer9**, HANDLE*) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::StretchRect(IDirect3DSurface9*, const RECT*, IDirect3DSurface9*, const RECT*,
                                         D3DTEXTUREFILTERTYPE) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::BeginStateBlock() { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::EndStateBlock(IDirect3DStateBlock9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::DrawPrimitive(D3DPRIMITIVETYPE, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::DrawIndexedPrimitive(D3DPRIMITIVETYPE, INT, UINT, UINT, UINT, UINT) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::DrawPrimitiveUP(D3DPRIMITIVETYPE, UINT, const void*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT,
                                                    const void*, UINT) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::ProcessVertices(UINT, UINT, UINT, IDirect3DVertexBuffer9*, IDirect3DVertexDeclaration9*,
                                             DWORD) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::CreateVertexDeclaration(const D3DVERTEXELEMENT9*, IDirect3DVertexDeclaration9**) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::SetVertexDeclaration(IDirect3DVertexDeclaration9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetVertexDeclaration(IDirect3DVertexDeclaration9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::CreateVertexShader(const DWORD*, IDirect3DVertexShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetVertexShader(IDirect3DVertexShader9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetVertexShader(IDirect3DVertexShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetVertexShaderConstantF(UINT, const float*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetStreamSource(UINT, IDirect3DVertexBuffer9*, UINT, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetStreamSource(UINT, IDirect3DVertexBuffer9**, UINT*, UINT*) {
    return D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice_Mac::SetIndices(IDirect3DIndexBuffer9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetIndices(IDirect3DIndexBuffer9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::CreatePixelShader(const DWORD*, IDirect3DPixelShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetPixelShader(IDirect3DPixelShader9*) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetPixelShader(IDirect3DPixelShader9**) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::SetPixelShaderConstantF(UINT, const float*, UINT) { return D3DERR_INVALIDCALL; }
HRESULT IDirect3DDevice_Mac::GetPixelShaderConstantF(UINT, float*, UINT) { return D3DERR_INVALIDCALL; }
