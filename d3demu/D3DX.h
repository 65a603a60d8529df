#pragma once

#include "d3demu/D3DTexture.h"

// The D3DX surface and texture helpers over the emulated objects: loading a surface from memory or
// from another surface (format conversion, resizing, DXTn compression), filling a mipmap chain and
// saving a surface to a file. Everything they refuse themselves is D3DERR_INVALIDCALL; errors of the
// objects' GetDesc, GetLevelDesc and LockRect come back unchanged.

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFF;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6
};

struct D3DXIMAGE_INFO;

// `sourceRect` must start at (0, 0); its right and bottom are the source's size. A colour key other
// than 0 turns 32-bit ARGB pixels equal to it into 0x00000000.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                  const RECT* destRect, const void* source, D3DFORMAT sourceFormat,
                                  UINT sourcePitch, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                  DWORD filter, D3DCOLOR colorKey);
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* source,
                                   const PALETTEENTRY* sourcePalette, const RECT* sourceRect, DWORD filter,
                                   D3DCOLOR colorKey);
// Builds the levels below `sourceLevel` (D3DX_DEFAULT: 0) with the 2 x 2 box filter.
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette, UINT sourceLevel,
                          DWORD filter);
// BMP, JPEG and PNG from D3DFMT_X8R8G8B8 surfaces, DDS from D3DFMT_DXT1 ones. The file is written
// under a temporary name in its folder and renamed over `path` once complete.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* sourceRect);
// Only so that callers link.
HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, const void* source, UINT size,
                                        const RECT* sourceRect, DWORD filter, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* info);
HRESULT D3DXComputeNormalMap(IDirect3DTexture9* texture, IDirect3DTexture9* source,
                             const PALETTEENTRY* palette, DWORD flags, DWORD channel, float amplitude);

// The bytes of one vertex of an FVF: the size of the declaration ConvertFVFToDeclaration makes of
// it (0 for an FVF it refuses).
UINT D3DXGetFVFVertexSize(DWORD fvf);
// Fills `elements` (room for MAXD3DDECLLENGTH + 1) with the FVF's declaration, end element included.
HRESULT D3DXDeclaratorFromFVF(DWORD fvf, D3DVERTEXELEMENT9* elements);
